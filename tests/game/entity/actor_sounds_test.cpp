// The actor's sounds: the file each code plays from the sound set, the
// death set, the action and the weapon, on which channel and as which kind
// of sound; the reload and empty-click names; the warnings of a weapon
// without a sound type and of an attack sound that does not play (as on a
// machine without a sound driver); recoil ignoring footsteps; footsteps
// heard only from visible walkers and from runners, with their volumes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/entity/actor/actor_names.h"
#include "tests/game/core/rules_fixture.h"
#include "tests/game/entity/actor_sound_fixture.h"
#include "tests/support/report_capture.h"

namespace actor_sounds_test {

using actor_sound_test::ListeningActor;
using actor_sound_test::PlayedSound;
using actor_test::ActorWorld;

class ActorSounds : public ::testing::Test {
 protected:
  ActorSounds() { setRace("KEZ", 0); }
  void setRace(const char* race, std::int32_t sex) {
    actor.itemType = race;
    actor.attributes.base.traits[Traits::sex] = sex;
    actor.attributes.changeRace(race, false);
  }
  Weapon& weapon(const char* soundType, const char* animation, bool unarmed = false) {
    Weapon& made = w.weapon(unarmed ? "Unarmed" : "Pistol", 10.0f);
    made.displayName = unarmed ? "Fists" : "Gun";
    made.soundType = soundType;
    made.modes[0].animationName = animation;
    made.unarmed = unarmed;
    return made;
  }
  // The actor attacks with the weapon.
  void attackWith(Weapon& used) {
    actor.currentAction = ActorNames::Attack;
    actor.attackMessage.weapon = used.handle;
  }
  PlayedSound on(const char* path, std::int32_t type) const {
    return PlayedSound{actor.entryIndex, path, type};
  }

  ActorWorld w;
  rules_test::GameDataScope tables;
  ListeningActor& actor = ListeningActor::make(w);
};

TEST_F(ActorSounds, TheReloadAndTheEmptyClickAreNamedByTheActiveWeapon) {
  const struct {
    const char* soundType;
    std::int32_t code;
    const char* path;
  } cases[] = {
      {"SMGLight", 1, "sound/SMGReload.wav"},
      {"heavySMGburst", 1, "sound/SMGReload.wav"},
      {"pistolLight", 1, "sound/pistolLightReload.wav"},
      {"pistolLight", 2, "sound/pistolLightOutofAmmo.wav"},
      {"SMGLight", 2, "sound/SMGLightOutofAmmo.wav"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    actor.played.clear();
    actor.handSlots[0].item = weapon(c.soundType, "Single").handle;
    actor.playSound(c.code);
    EXPECT_EQ(actor.played, (std::vector<PlayedSound>{on(c.path, 3)}));
  }
  // Recoiling, the reload still sounds; nothing else does.
  actor.played.clear();
  actor.currentAction = ActorNames::Recoil;
  actor.playSound(1);
  EXPECT_EQ(actor.played, (std::vector<PlayedSound>{on("sound/SMGReload.wav", 3)}));
}

TEST_F(ActorSounds, AnAttackSoundsAtItsSoundPoint) {
  const struct {
    const char* name;
    const char* soundType;
    const char* animation;
    bool unarmed;
    const char* path;
  } cases[] = {
      {"unarmed One", "punch", "One", true, "sound/NormalMaleAttack1.wav"},
      {"unarmed Two", "punch", "Two", true, "sound/NormalMaleAttack2.wav"},
      {"pistol", "pistolLight", "Single", false, "sound/pistolLightSingle.wav"},
      {"knife", "knife", "Swing", false, "sound/knifeHtH.wav"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    actor.played.clear();
    attackWith(weapon(c.soundType, c.animation, c.unarmed));
    // Only the sound point of the attack sounds.
    for (std::int32_t code : {-41, -40, 0, 7}) actor.playSound(code);
    EXPECT_TRUE(actor.played.empty());
    ReportCapture warnings;
    actor.playSound(-44);
    EXPECT_EQ(actor.played, (std::vector<PlayedSound>{on(c.path, 3)}));
    EXPECT_EQ(warnings.count(), 0u);
  }
}

TEST_F(ActorSounds, AWeaponWithoutASoundTypeOrASoundThatDoesNotPlayIsReported) {
  ReportCapture warnings;
  Weapon& silent = weapon("None", "Single");
  attackWith(silent);
  actor.playSound(-44);
  EXPECT_TRUE(actor.played.empty());
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_EQ(warnings.countContaining(": warning: weapon: Gun has no sound type\n"), 1u);
  // A negative magazine size is quiet on purpose.
  silent.magazineCapacity = -1;
  actor.playSound(-44);
  EXPECT_EQ(warnings.count(), 1u);

  attackWith(weapon("pistolLight", "Single"));
  actor.channelPlays = false;
  actor.playSound(-44);
  EXPECT_EQ(actor.played.size(), 1u);
  ASSERT_EQ(warnings.count(), 2u);
  EXPECT_EQ(warnings.countContaining(": warning: weapon attack: Gun is not playing\n"), 1u);

  // Without a sound driver nothing plays, so every attack warns.
  actor_test::TestActor& plain = w.actor();
  plain.currentAction = ActorNames::Attack;
  plain.attackMessage.weapon = weapon("punch", "One", true).handle;
  plain.playSound(-44);
  ASSERT_EQ(warnings.count(), 3u);
  EXPECT_EQ(warnings.countContaining(": warning: weapon attack: Fists is not playing\n"), 1u);
}

// An empty hand, or an attack whose weapon is gone (thrown, destroyed),
// resolves to the null entity, which has no sound type: nothing is named
// after it, so nothing plays ("sound/Reload.wav", "sound/.wav") and no
// warning speaks of a nameless weapon.
TEST_F(ActorSounds, NoWeaponMakesNoWeaponSound) {
  ReportCapture warnings;
  actor.handSlots[0].item = EntityHandle();
  actor.playSound(1);
  actor.playSound(2);
  Weapon& gone = weapon("pistolLight", "Single");
  attackWith(gone);
  gone.destroy();
  w.ticks(1);
  actor.currentAction = ActorNames::Attack;
  actor.playSound(-44);
  EXPECT_EQ(actor.played, std::vector<PlayedSound>{});
  EXPECT_EQ(warnings.count(), 0u);
}

TEST_F(ActorSounds, TheDeathCryAndTheVariantsSound) {
  actor.posture = ActorNames::Death;
  actor.currentAction = "Fire";
  actor.playSound(-44);
  EXPECT_EQ(actor.played, (std::vector<PlayedSound>{on("sound/HumanFire.wav", 4)}));
  actor.played.clear();
  actor.currentAction = String();
  actor.playSound(-41);
  EXPECT_EQ(actor.played, (std::vector<PlayedSound>{on("sound/HumanDeath.wav", 4)}));

  // The cry when the kill starts plays on channel 0: a female of a light
  // build.
  setRace("KEZScribe", 1);
  actor.played.clear();
  actor.playSound(0);
  EXPECT_EQ(actor.played, (std::vector<PlayedSound>{PlayedSound{0, "sound/LightFemaleDeath.wav", 4}}));
  // A critter's variant.
  setRace("Wasp", 0);
  actor.played.clear();
  actor.currentAction = "Explode";
  actor.playSound(-44);
  EXPECT_EQ(actor.played, (std::vector<PlayedSound>{on("sound/CritterExplode.wav", 4)}));

  // Once made dead the death sequence is over: silence.
  actor.makeDead = 1;
  actor.played.clear();
  for (std::int32_t code : {0, -44, -41}) actor.playSound(code);
  EXPECT_TRUE(actor.played.empty());
}

// The names are built from texts that files carry: a death variant (the
// saved "CurrentAction") or a weapon's sound type that climbs out of the
// data folders plays nothing and is warned about.
TEST_F(ActorSounds, ANameThatLeavesTheDataFoldersPlaysNothing) {
  ReportCapture warnings;
  actor.posture = ActorNames::Death;
  actor.currentAction = "/../../../../outside";
  actor.playSound(-44);
  actor.posture = ActorNames::Stand;
  actor.handSlots[0].item = weapon("/../../../../outside", "Single").handle;
  actor.playSound(1);
  EXPECT_TRUE(actor.played.empty());
  EXPECT_EQ(warnings.countContaining("outside the data folders refused"), 2u);
}

// A refused name is warned about once for each name, not at every shot
// and every reload of the weapon that carries it; a good name still plays.
TEST_F(ActorSounds, ARefusedNameIsWarnedAboutOncePerName) {
  ReportCapture warnings;
  Weapon& bad = weapon("/../../../../outside", "Single");
  actor.handSlots[0].item = bad.handle;
  attackWith(bad);
  for (int shot = 0; shot < 4; ++shot) {
    actor.currentAction = ActorNames::Attack;
    actor.playSound(-44);
    actor.playSound(-44);
    actor.currentAction = ActorNames::Stand;
    actor.playSound(1);
  }
  EXPECT_TRUE(actor.played.empty());
  EXPECT_EQ(warnings.countContaining("outside the data folders refused"), 2u);
  Weapon& good = weapon("pistolLight", "Single");
  actor.handSlots[0].item = good.handle;
  actor.playSound(1);
  EXPECT_EQ(actor.played, (std::vector<PlayedSound>{on("sound/pistolLightReload.wav", 3)}));
  EXPECT_EQ(warnings.countContaining("outside the data folders refused"), 2u);
}

TEST_F(ActorSounds, ARecoilCriesOutAndIgnoresFootsteps) {
  actor.currentAction = ActorNames::Recoil;
  actor.entityFlags |= MapEntity::visibleBit;
  for (std::int32_t code : {-41, -40, 0}) actor.playSound(code);
  EXPECT_TRUE(actor.played.empty());
  EXPECT_TRUE(actor.volumes.empty());
  actor.playSound(-44);
  EXPECT_EQ(actor.played, (std::vector<PlayedSound>{on("sound/NormalMaleHit.wav", 4)}));
}

TEST_F(ActorSounds, FootstepsAreHeardFromVisibleWalkersAndFromRunners) {
  Entity& marker = *Entity::classType.create(true);
  const struct {
    const char* name;
    const String& action;
    bool visible;
    bool sneaking;
    bool heard;
    std::int32_t volume;
  } cases[] = {
      {"visible walker", ActorNames::Walk, true, false, true, 15},
      {"unseen walker", ActorNames::Walk, false, false, false, 0},
      {"visible runner", ActorNames::Run, true, false, true, 20},
      {"unseen runner", ActorNames::Run, false, false, true, 20},
      {"visible sneaker", ActorNames::Walk, true, true, true, 10},
      {"unseen sneaking runner", ActorNames::Run, false, true, true, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    actor.played.clear();
    actor.volumes.clear();
    actor.currentAction = c.action;
    actor.entityFlags = static_cast<std::uint8_t>(c.visible ? actor.entityFlags | MapEntity::visibleBit
                                                            : actor.entityFlags & ~MapEntity::visibleBit);
    actor.sneakLink = c.sneaking ? marker.handle : EntityHandle();
    actor.playSound(-41);
    actor.playSound(-40);
    // Neither the sound point nor another code makes a step.
    actor.playSound(-44);
    actor.playSound(-30);
    if (c.heard) {
      EXPECT_EQ(actor.played,
                (std::vector<PlayedSound>{on("sound/FootRight.wav", 8), on("sound/FootLeft.wav", 8)}));
      EXPECT_EQ(actor.volumes, (std::vector<std::int32_t>{c.volume, c.volume}));
    } else {
      EXPECT_TRUE(actor.played.empty());
      EXPECT_TRUE(actor.volumes.empty());
    }
  }
  actor.sneakLink = EntityHandle();

  // An idle actor makes no sound of its own.
  actor.currentAction = ActorNames::Breathe;
  actor.played.clear();
  for (std::int32_t code : {-44, -41, -40, 0}) actor.playSound(code);
  EXPECT_TRUE(actor.played.empty());
}

}  // namespace actor_sounds_test
