#include "game/entity/unusable/effect_spawn.h"

#include "engine/map/map_entity.h"
#include "engine/math/matrix34.h"
#include "engine/report/error_record.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/entity/estream.h"
#include "game/entity/unusable/periphery.h"
#include "game/entity/unusable/unusable.h"
#include "game/entity/unusable/weapon_light_table.h"

EffectSpawn::ClassTypeEffectSpawn EffectSpawn::classType;

namespace {

const ClassRegistration effectSpawnRegistration(EffectSpawn::classType);

}  // namespace

extern "C" const int kezEffectSpawnClassLinked = 1;

Entity* EffectSpawn::ClassTypeEffectSpawn::create(bool addToWorld) const {
  return finishCreate(new EffectSpawn, addToWorld);
}

std::uint32_t EffectSpawn::ClassTypeEffectSpawn::getFlags() const { return entityClassFlags("EffectSpawn"); }

EffectSpawn::EffectSpawn() { className = "EffectSpawn"; }

void EffectSpawn::initDefaults() {
  Entity::initDefaults();
  spriteToUse = String();
  sequenceToShow = "default";
  lightToAttach = String();
  wavToPlay = String();
  randomDelay = 0;
  on = false;
  markAsMarker();
  entityFlags |= MapEntity::revealedBit;
}

void EffectSpawn::markAsMarker() { flags |= MapObjectCore::flag0001 | MapObjectCore::invisibleFlag; }

void EffectSpawn::stream(EntityStream& s) {
  constexpr std::int32_t both = FieldFlags::instance | FieldFlags::classTemplate;
  s.group("EffectSpawn");
  s.stringField("Sprite to use", spriteToUse, "", StreamType::sprite, both);
  s.stringField("Sequence to show", sequenceToShow, "default", StreamType::text, both);
  s.stringField("Light to attach", lightToAttach, "", StreamType::text, both);
  s.stringField("Wav to play", wavToPlay, "", StreamType::soundFile, both);
  s.intField("Random delay", randomDelay, 0, both);
  s.boolField("On", on, false, 0);
  Entity::stream(s);
  markAsMarker();
  if (s.mode == StreamMode::read) warnOfSpawningNothing();
}

void EffectSpawn::warnOfSpawningNothing() {
  // The light and the sound belong to the effect: the light is attached to
  // it and goes as it ends, the sound plays at its sequence's sound codes.
  // Without a sprite the effect runs no sequence and ends at its first
  // think, so a spawner of a light or a sound alone lights for a tick and
  // is never heard, with no word of why. The modder hears of it as it is
  // read in.
  if (!spriteToUse.isEmpty()) return;
  const bool light = !lightToAttach.isEmpty();
  const bool sound = !wavToPlay.isEmpty();
  if (!light && !sound) {
    reportWarning("game/entity/unusable/effect_spawn", __LINE__,
                  "EffectSpawn %s: no Sprite to use, Light to attach or Wav to play: it spawns nothing",
                  displayName.text());
    return;
  }
  const char* lost = !sound   ? "its Light to attach goes out with it"
                     : !light ? "its Wav to play, heard at the effect's sound codes, is never played"
                              : "its Light to attach goes out with it and its Wav to play is never played";
  reportWarning("game/entity/unusable/effect_spawn", __LINE__,
                "EffectSpawn %s: no Sprite to use: the effect ends at its first think; %s",
                displayName.text(), lost);
}

void EffectSpawn::think() {
  if (!on) return;
  // Every start switches the spawner off, also one that finds no room for
  // the effect (a full entity table, warned about there): left on with no
  // think, it would wait for ever and the next use would switch it off.
  on = false;
  Unusable* mover = Unusable::create();
  if (mover == nullptr) return;
  mover->setAttached(handle);
  effect = mover->handle;
  Matrix34 transform(position);
  transform.r = orientation;
  const String sprite =
      periphery::acceptDataName(*this, "Sprite to use", spriteToUse) ? spriteToUse : String();
  mover->startEffect(transform, sprite, sequenceToShow, 1);
  // An empty name loads nothing and says nothing. A file that holds no
  // light gives none: what it made would outlive the effect.
  if (lightToAttach.isEmpty() || !periphery::acceptDataName(*this, "Light to attach", lightToAttach)) return;
  attachWeaponLight(lightToAttach.text(), effect, Matrix34());
}

void EffectSpawn::playSound(std::int32_t) {
  if (wavToPlay.isEmpty() || !wavName_.accept(*this, "Wav to play", wavToPlay)) return;
  periphery::sounds().play(entryIndex, wavToPlay, false, 0);
}

ActionResult EffectSpawn::use(EntityHandle, EntityHandle) {
  setActivated(!on);
  return ActionResult{};
}

void EffectSpawn::setActivated(bool turnOn) {
  on = turnOn;
  if (on) {
    const float delay = periphery::worldGenerator().range(0.0f, static_cast<float>(randomDelay));
    setNextEngineThink(periphery::worldTime() + delay);
  }
}
