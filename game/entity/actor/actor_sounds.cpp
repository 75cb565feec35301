// The sounds an actor makes. They come from the sprite sequences (sound
// points and footsteps in the step scripts), from the weapon code (reload
// and empty click) and from the kill (the death cry), and all arrive at
// playSound as a code. The file is "sound/" + a name made of the race's
// sound set, the action and the weapon + ".wav" (a data contract with the
// game's sound files); it plays at the actor on the actor's own channel,
// whose volume footsteps set by gait. Without a sound driver nothing plays.

#include "engine/report/error_record.h"
#include "engine/sound/sound_manager.h"
#include "game/core/tables.h"
#include "game/entity/actor/actor.h"
#include "game/entity/actor/actor_names.h"
#include "game/entity/collectable/weapon_mode.h"

namespace {

constexpr const char* source = "game/entity/actor/actor-sounds";

// The sound manager's categories.
constexpr std::int32_t weaponSound = 3;
constexpr std::int32_t bodySound = 4;
constexpr std::int32_t footstepSound = 8;

// The channel volumes of footsteps (0..127): sneaking in view, walking,
// running.
constexpr std::int32_t sneakingVolume = 10;
constexpr std::int32_t walkingVolume = 15;
constexpr std::int32_t runningVolume = 20;

String soundPath(const String& name) { return String("sound/") + name + ".wav"; }

}  // namespace

void Actor::playPositionedSound(std::int32_t channel, const String& path, std::int32_t type) {
  soundManager.play3DSound(channel, path, position.x, position.y, position.z, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                           false, type);
}

bool Actor::isSoundChannelPlaying() { return soundManager.isPlaying(entryIndex); }

void Actor::setSoundChannelVolume(std::int32_t volume) { soundManager.setChannelVolume(entryIndex, volume); }

void Actor::playSound(std::int32_t code) {
  const std::int32_t channel = entryIndex;
  // The death variant and the weapon's sound type come from files: a name
  // that leaves the data folders is refused, with a warning the first time
  // (a shot or a reload repeats it).
  const auto play = [this](std::int32_t on, const String& name, std::int32_t type) {
    const String path = soundPath(name);
    if (!refusedSounds_.accept(*this, "Actor sound", path)) return;
    playPositionedSound(on, path, type);
  };

  // The weapon code's two sounds, named by the active weapon's sound type.
  // An empty hand (the null entity) has no sound type and nothing to name.
  if (code == 2 || code == 1) {
    const String soundType = getActiveItem().get()->getSoundType();
    if (code == 2 && !soundType.isEmpty()) {
      play(channel, soundType + "OutofAmmo", weaponSound);
    } else if (code == 1 && !soundType.isEmpty()) {
      String name = soundType + "Reload";
      // Every submachine gun shares one reload sound.
      if (name.find("SMG") >= 0) name = "SMGReload";
      play(channel, name, weaponSound);
    }
  }

  // A recoiling actor only cries out at the sound point of its recoil.
  if (currentAction == ActorNames::Recoil) {
    if (code == -44) play(channel, soundSetName() + "Hit", bodySound);
    return;
  }

  // The death sequence is playing: the cry when the kill starts it, then
  // the variant's sound (HumanExplode ...) at its sound points.
  if (posture == ActorNames::Death && makeDead == 0) {
    if (code == 0) {
      play(0, soundSetName() + "Death", bodySound);
    } else if (!currentAction.isEmpty()) {
      play(channel, soundCategory() + currentAction, bodySound);
    } else {
      play(channel, soundCategory() + "Death", bodySound);
    }
  }

  if (currentAction == ActorNames::Attack) {
    if (code != -44) return;
    Entity* weapon = attackMessage.weapon.get();
    const String soundType = weapon->getSoundType();
    // A weapon that is gone (thrown, used up) resolves to the null entity,
    // which has no sound type: there is nothing to play or to warn about.
    if (soundType.isEmpty()) return;
    if (soundType == "None") {
      // A negative magazine size marks a weapon that is meant to be
      // silent.
      if (weapon->getMagazineSize() >= 0)
        reportWarning(source, __LINE__, "weapon: %s has no sound type", weapon->getDisplayName().text());
      return;
    }
    const String animation = weapon->getWeaponMode().animationName;
    String name;
    if (weapon->isUnarmed()) {
      name = soundSetName() + "Attack" + (animation == "One" ? "1" : "2");
    } else {
      name = weaponSoundType(soundType, animation);
    }
    play(channel, name, weaponSound);
    if (!isSoundChannelPlaying())
      reportWarning(source, __LINE__, "weapon attack: %s is not playing", weapon->getDisplayName().text());
    return;
  }

  const bool walking = currentAction == ActorNames::Walk;
  const bool runningNow = currentAction == ActorNames::Run;
  if ((walking || runningNow) && code != -44) {
    // A walker out of the local player's view is silent; a runner is heard.
    const bool visible = (entityFlags & MapEntity::visibleBit) != 0;
    if (!visible && !runningNow) return;
    if (code == -41) {
      play(channel, "FootRight", footstepSound);
    } else if (code == -40) {
      play(channel, "FootLeft", footstepSound);
    } else {
      return;
    }
    if (visible && sneakLink.isValid()) {
      setSoundChannelVolume(sneakingVolume);
    } else {
      setSoundChannelVolume(walking ? walkingVolume : runningVolume);
    }
  }
}
