/*
 * Ties the usable class into the entity registry, fills and streams its one field after Entity's
 * own, and sends object sounds through a name check before they reach the sound manager.
 */
#include "game/entity/usable/usable.h"

#include "engine/map/map_entity.h"
#include "engine/sound/sound_manager.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/entity/estream.h"

Usable::ClassTypeUsable Usable::classType;

namespace {

// Must stay below classType's definition: within one file, globals are constructed in order, so
// the registration receives a finished object.
const ClassRegistration usableRegistration(Usable::classType);

// The value the entity files store for a revealed object in "motileflags".
constexpr std::uint16_t revealedMapFlag = 0x0008;

}  // namespace

extern "C" const int kezUsableClassLinked = 1;

Entity* Usable::ClassTypeUsable::create(bool addToWorld) const {
  return finishCreate(new Usable, addToWorld);
}

std::uint32_t Usable::ClassTypeUsable::getFlags() const { return entityClassFlags("Usable"); }

Usable::Usable() { className = "Usable"; }

void Usable::initDefaults() {
  Entity::initDefaults();
  isReuseable = true;
}

void Usable::stream(EntityStream& s) {
  Entity::stream(s);
  s.group("Re-Usable");
  s.boolField("Is Reuseable", isReuseable, true, FieldFlags::classTemplate);
}

void Usable::markRevealed() {
  // OR keeps the other bits of both words.
  flags |= revealedMapFlag;
  entityFlags |= MapEntity::revealedBit;
}

bool Usable::playObjectSound(const String& name, std::uint16_t channel) {
  // The bare name is checked before joining: "door" goes on as "sound/door.wav", while a refused
  // name never reaches sendObjectSound.
  if (!refusedSounds_.accept(name, "Sound name", displayName.text())) return false;
  sendObjectSound(channel, String("sound/") + name + String(".wav"));
  return true;
}

void Usable::sendObjectSound(std::uint16_t channel, const String& path) {
  soundManager.play3DSound(channel, path, position.x, position.y, position.z, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                           false, objectSoundType);
}
