// An actor's attack: the order that checks the attack and fills its
// message, and the release that resolves it and does what an attack leaves
// behind (the user-killing weapon, the critical failure, thrown and
// single-use weapons, the sneak reveal, the alignment of a computer side).

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "game/core/hit_chance.h"
#include "tests/game/entity/actor_combat_fixture.h"
#include "tests/game/entity/entities_section.h"
#include "tests/support/report_capture.h"
#include "tests/support/weapon_rounds.h"

namespace {

using namespace actor_combat;

// A shooter of the human side facing a computer side's actor the given
// distance along +x.
struct Duel {
  explicit Duel(float distance = 5.0f, std::int32_t aim = 300)
      : shooter(w.actor(Vec3{10.0f, 0.0f, 10.0f}, 1)),
        target(w.actor(Vec3{10.0f + distance, 0.0f, 10.0f}, 2)),
        gun(w.arm(shooter)) {
    CombatWorld::setAim(shooter, aim);
  }
  LineOfFireResult order() { return shooter.attack(target.handle, String(), false); }
  // The release frame of the attack animation, with no offset.
  void release(const SequenceRelease& offset = SequenceRelease{}) { shooter.onSequenceRelease(offset); }

  // First: it hears the World's last words too.
  ReportCapture warnings;
  CombatWorld w;
  ReasonTexts reasons;
  TestActor& shooter;
  TestActor& target;
  TestGun& gun;
};

TEST(ActorAttack, AnItemTheActorCannotUseIsReportedAndStartsNothing) {
  Duel d;
  d.gun.broken = 1;
  d.shooter.attackMessage.damage = 77;
  const LineOfFireResult check = d.order();
  EXPECT_EQ(check.failFlags, 0);
  EXPECT_EQ(d.shooter.attackMessage.damage, 77);
  EXPECT_TRUE(d.shooter.attackMessage.attacker.isNull());
  EXPECT_NE(d.shooter.getCurrentAction(), "Attack");
  ASSERT_FALSE(d.w.listener.lines.empty());
  EXPECT_EQ(d.w.listener.lines.back(), "brokenItem");
}

TEST(ActorAttack, AnOrderFiresWhatIsLoadedAtMostTheModesUsage) {
  struct Case {
    std::int32_t loaded, usage;
    bool fireEmpty;
    std::int32_t rounds;
  };
  for (const Case& c :
       {Case{2, 10, false, 2}, Case{0, 10, true, 0}, Case{30, 10, false, 10}, Case{5, 0, false, 0}}) {
    SCOPED_TRACE(c.loaded * 100 + c.usage);
    Duel d(5.0f);
    setLoadedRounds(d.gun, c.loaded);
    d.gun.modes[0].ammoUsage = c.usage;
    d.gun.fireEmpty = c.fireEmpty;
    d.target.box.y1 = d.target.box.y0 + 8;
    const LineOfFireResult check = d.order();
    ASSERT_EQ(check.failFlags, 0);
    const CombatMessage& m = d.shooter.attackMessage;
    EXPECT_EQ(m.shots, c.rounds);
    EXPECT_EQ(m.attacker, d.shooter.handle);
    EXPECT_EQ(m.target, d.target.handle);
    EXPECT_EQ(m.weapon, d.gun.handle);
    EXPECT_EQ(m.location, 0);
    // Half the target's height above its feet: 8 cells of 0.25.
    EXPECT_EQ(m.aimPoint, (Vec3{15.0f, 1.0f, 10.0f}));
    EXPECT_EQ(d.shooter.getCurrentAction(), "Attack");
    // It faces the target.
    EXPECT_EQ(d.shooter.orientation.row(2), (Vec3{1.0f, 0.0f, 0.0f}));
  }
}

TEST(ActorAttack, AHiddenFoeIsRefusedAsAPeerOutOfStep) {
  Duel d;
  d.target.sneakLink = Entity::classType.create(true)->handle;
  const LineOfFireResult check = d.order();
  EXPECT_EQ(check.failFlags, LineOfFire::BadTarget);
  EXPECT_EQ(d.warnings.countContaining("Client side cheating will cause MP games to go out of sync"), 1u);
  EXPECT_NE(d.shooter.getCurrentAction(), "Attack");
  // A hidden friend is no inconsistency.
  d.w.setAlignment(10);
  EXPECT_EQ(d.order().failFlags, 0);
}

TEST(ActorAttack, ATargetThatIsGoneIsRefusedForAPlainAndAnAimedShot) {
  // An order that waited in the queue while its target left the World, or
  // a peer's order naming no one: the handle resolves to the null entity,
  // which an aimed shot took for a point to fire at, the map's origin.
  for (const bool gone : {false, true}) {
    for (const bool aimed : {false, true}) {
      SCOPED_TRACE(std::string(gone ? "destroyed target" : "no target") + (aimed ? ", aimed" : ", plain"));
      Duel d;
      const Vec3 facing = d.shooter.orientation.row(2);
      EntityHandle target;
      if (gone) {
        target = d.target.handle;
        d.target.destroy();
      }
      const LineOfFireResult check = d.shooter.attack(target, "Head", aimed);
      EXPECT_NE(check.failFlags & LineOfFire::Dead, 0);
      EXPECT_NE(d.shooter.getCurrentAction(), "Attack");
      EXPECT_TRUE(d.shooter.attackMessage.attacker.isNull());
      EXPECT_EQ(d.shooter.orientation.row(2), facing);
    }
  }
}

TEST(ActorAttack, ATargetWhereTheActorStandsLeavesTheFacing) {
  Duel d(0.0f);
  d.shooter.orientation.setDirection(Vec3{0.0f, 0.0f, -1.0f});
  const Vec3 before = d.shooter.orientation.row(2);
  ASSERT_EQ(d.order().failFlags, 0);
  EXPECT_EQ(d.shooter.orientation.row(2), before);
  // A point elsewhere is faced.
  d.shooter.stopActions(true);
  d.shooter.setSequence(String(), String());
  ASSERT_EQ(d.shooter.attackPoint(Vec3{10.0f, 0.0f, 14.0f}).failFlags, 0);
  EXPECT_EQ(d.shooter.orientation.row(2), (Vec3{0.0f, 0.0f, 1.0f}));
  EXPECT_TRUE(d.shooter.attackMessage.target.isNull());
  EXPECT_EQ(d.shooter.attackMessage.aimPoint, (Vec3{10.0f, 0.5f, 14.0f}));
}

// A body still selected takes the world view's order to fire at a place:
// with the punch it keeps, a place beside it is within reach, but a body
// neither turns to it nor prepares an attack.
TEST(ActorAttack, ABodyOrderedToFireAtAPlaceBesideItNeitherTurnsNorPreparesAnAttack) {
  Duel d;
  d.shooter.kill(String());
  ASSERT_FALSE(d.shooter.isAlive());
  TestGun& fist = TestGun::make(1, 2.0f);
  d.shooter.unarmedSlot1 = fist.handle;
  ASSERT_EQ(d.shooter.getActiveItem(), fist.handle);
  const Matrix3 before = d.shooter.orientation;
  const std::int8_t frame = d.shooter.animationRotation;
  for (const Vec3& place : {Vec3{10.0f, 0.0f, 11.0f}, Vec3{9.0f, 0.0f, 10.0f}}) {
    Command order = command(d.shooter, CommandType::AttackLocation);
    order.x = place.x;
    order.y = place.y;
    order.z = place.z;
    d.shooter.doAction(order);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(d.shooter.orientation.row(row), before.row(row)) << row;
    EXPECT_EQ(d.shooter.animationRotation, frame);
    EXPECT_TRUE(d.shooter.attackMessage.attacker.isNull());
  }
  d.release();
  EXPECT_EQ(fist.spent, 0);
}

TEST(ActorAttack, APointThatIsNoNumberLeavesTheFacing) {
  // A damaged saved game may leave what the actor turns to at a position
  // that is no number or infinite: there is no direction to it, and the
  // orientation stays as it was rather than becoming no number.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const Vec3& at : {Vec3{nan, 0.0f, 10.0f}, Vec3{15.0f, nan, 10.0f}, Vec3{15.0f, 0.0f, nan},
                         Vec3{inf, 0.0f, 10.0f}, Vec3{15.0f, 0.0f, -inf}}) {
    SCOPED_TRACE(testing::Message() << at.x << " " << at.y << " " << at.z);
    Duel d;
    d.shooter.orientation.setDirection(Vec3{0.0f, 0.0f, -1.0f});
    const Matrix3 before = d.shooter.orientation;
    const auto unchanged = [&] {
      for (int row = 0; row < 3; ++row) EXPECT_EQ(d.shooter.orientation.row(row), before.row(row)) << row;
    };
    d.shooter.faceTowards(at);
    unchanged();
    // Turning to an entity looks past its height: it may still turn, but
    // never to an orientation that is no number.
    d.target.position = at;
    d.shooter.faceEntity(d.target.handle);
    for (int row = 0; row < 3; ++row) EXPECT_TRUE(isFinite(d.shooter.orientation.row(row))) << row;
    // Turned again at the release of an attack ordered before.
    d.target.position = Vec3{15.0f, 0.0f, 10.0f};
    ASSERT_EQ(d.order().failFlags, 0);
    d.shooter.orientation = before;
    d.target.position = at;
    d.release();
    unchanged();
  }
}

TEST(ActorAttack, TheMuzzleIsTheReleaseOffsetTurnedWithTheFacingFrame) {
  Duel d(5.0f, 0);
  ASSERT_EQ(d.order().failFlags, 0);
  // Facing +x is the third of eight directions.
  ASSERT_NE(d.shooter.sprite(), nullptr);
  const std::int32_t n = d.shooter.sprite()->frameCount(d.shooter.animationIndex);
  const std::int32_t f = d.shooter.animationRotation;
  ASSERT_EQ(n, 8);
  ASSERT_EQ(f, 2);
  SequenceRelease offset;
  offset.values[0] = 4;
  offset.values[1] = 8;
  offset.values[2] = -6;
  d.release(offset);
  // (x, y, z) / 4 turned by a = 2 pi f / n about y: x' = x cos a + z sin a,
  // z' = z cos a - x sin a.
  const double a = 2.0 * 3.14159265358979 * f / n;
  const double x = 1.0, y = 2.0, z = -1.5;
  const Vec3 origin = d.shooter.attackMessage.launchPoint;
  EXPECT_NEAR(origin.x, 10.0 + x * std::cos(a) + z * std::sin(a), 1e-5);
  EXPECT_NEAR(origin.y, y, 1e-5);
  EXPECT_NEAR(origin.z, 10.0 + z * std::cos(a) - x * std::sin(a), 1e-5);
}

TEST(ActorAttack, AWeaponThatKillsItsUserKillsItAfterTheShot) {
  Duel d;
  d.gun.killsUser = true;
  ASSERT_EQ(d.order().failFlags, 0);
  d.release();
  EXPECT_FALSE(d.shooter.isAlive());
  EXPECT_EQ(d.shooter.getPosture(), "Death");
  // Hit points set to 1 first, then that plus one.
  EXPECT_EQ(d.shooter.lastHitMessage.damage, 2);
  EXPECT_EQ(d.shooter.lastHitMessage.target, d.shooter.handle);
  EXPECT_EQ(d.shooter.getHitPoints(), -1);
}

TEST(ActorAttack, ACriticalFailureIsShownAndSpendsNoAmmunition) {
  for (std::uint8_t failure : {std::uint8_t{0}, std::uint8_t{CriticalResult::HitSelf}}) {
    SCOPED_TRACE(static_cast<int>(failure));
    Duel d(5.0f, 0);
    setLoadedRounds(d.gun, 5);
    d.gun.modes[0].ammoUsage = 1;
    ASSERT_EQ(d.order().failFlags, 0);
    // The rules never set the flags; a crafted message reaches the branch.
    d.shooter.attackMessage.critical.fumbleFlags = failure;
    d.release();
    ASSERT_EQ(d.shooter.attackMessage.shots, 0);
    EXPECT_EQ(d.gun.spent, failure != 0 ? 0 : 1);
    EXPECT_EQ(d.gun.getAmmoCount(), failure != 0 ? 5 : 4);
    // The miss was composed (the test has no combat texts).
    EXPECT_EQ(d.warnings.countContaining("CombatCriticalMiss"), failure != 0 ? 1u : 0u);
    EXPECT_EQ(d.warnings.countContaining("CombatMissTarget"), failure != 0 ? 0u : 1u);
  }
}

TEST(ActorAttack, AThrownWeaponLeavesTheHandAndASingleUseOneIsDestroyed) {
  for (bool thrown : {true, false}) {
    SCOPED_TRACE(thrown);
    Duel d;
    WeaponMode& mode = d.gun.modes[0];
    if (thrown) {
      mode.hasProjectile = true;
      mode.animationName = "Throw";
    } else {
      mode.destroyOnUse = true;
    }
    ASSERT_EQ(d.order().failFlags, 0);
    d.release();
    EXPECT_TRUE(d.shooter.handSlots[Actor::hand1Slot].item.isNull());
    // A thrown weapon lands by its target; a single-use one is gone.
    int lying = 0;
    for (const auto& entry : d.w.world().entities) {
      Entity* e = entry.entity;
      if (e != nullptr && e->isWeapon() && e->pendingRemoval == 0 && e->position.x == 15.0f) ++lying;
    }
    EXPECT_EQ(lying, thrown ? 1 : 0);
    if (!thrown) {
      EXPECT_EQ(d.gun.pendingRemoval, 1);
    }
  }
}

// A single-use weapon whose shot flies (a thrown grenade, a one-shot
// launcher) goes off where the shot lands: its blast reaches the target,
// and only then is the weapon gone.
TEST(ActorAttack, ASingleUseWeaponsFlyingShotBlastsWhereItLands) {
  for (bool thrown : {true, false}) {
    SCOPED_TRACE(thrown);
    Duel d;
    WeaponMode& mode = d.gun.modes[0];
    mode.hasProjectile = true;
    if (thrown) mode.animationName = "Throw";
    mode.destroyOnUse = true;
    mode.ammoUsage = 0;
    d.gun.damageRadius = 3.0f;
    const std::int32_t before = d.target.status.hitPoints;
    const EntityHandle gun = d.gun.handle;
    ASSERT_EQ(d.order().failFlags, 0);
    d.release();
    EXPECT_TRUE(d.shooter.handSlots[Actor::hand1Slot].item.isNull());
    d.w.ticks(5);
    EXPECT_LT(d.target.status.hitPoints, before);
    // Gone with its blast.
    EXPECT_FALSE(gun.isValid());
  }
}

TEST(ActorAttack, ASneakingAttackerStaysHiddenOnlyWhenItKillsAndPassesItsCheck) {
  struct Case {
    std::int32_t damage;
    bool checkFails;
    bool hidden;
  };
  for (const Case& c : {Case{100, false, true}, Case{1, false, false}, Case{100, true, false}}) {
    SCOPED_TRACE(c.damage * 10 + c.checkFails);
    Duel d;
    d.gun.minDamage = d.gun.maxDamage = c.damage;
    d.shooter.sneakFails = c.checkFails;
    d.shooter.sneakLink = Entity::classType.create(true)->handle;
    ASSERT_EQ(d.order().failFlags, 0);
    d.release();
    ASSERT_GT(d.shooter.attackMessage.shots, 0) << "the shot missed";
    EXPECT_EQ(d.target.isAlive(), c.damage < 30);
    EXPECT_EQ(d.shooter.sneakChecks,
              std::vector<std::uint8_t>{static_cast<std::uint8_t>(CommandType::Attack)});
    EXPECT_EQ(d.shooter.sneakLink.isValid(), c.hidden);
    const bool revealed = std::find(d.w.listener.lines.begin(), d.w.listener.lines.end(), "sneakRevealed") !=
                          d.w.listener.lines.end();
    EXPECT_EQ(revealed, !c.hidden);
  }
}

TEST(ActorAttack, ShootingAtAFriendOfAComputerSideLowersItsAlignmentByFive) {
  struct Case {
    bool hits;
    bool alwaysFriend;
    std::int32_t after;
  };
  // Above 3 an alignment halves before the amount is taken. A miss: 10 ->
  // 5 - 5 = 0 at the release. A hit first angers the side by 1 when it
  // lands (from its 10: 5 - 1 = 4), then the release: 2 - 5.
  for (const Case& c : {Case{false, false, 0}, Case{false, true, 10}, Case{true, false, -3}}) {
    SCOPED_TRACE(c.hits * 10 + c.alwaysFriend);
    Duel d(5.0f, c.hits ? 300 : 0);
    d.w.setAlignment(10);
    d.w.world().alignment[1][2] = 10;
    d.target.alwaysFriend = c.alwaysFriend ? 1 : 0;
    ASSERT_TRUE(d.shooter.isFriendTo(d.target.handle));
    ASSERT_EQ(d.order().failFlags, 0);
    d.release();
    ASSERT_EQ(d.shooter.attackMessage.shots > 0, c.hits);
    EXPECT_EQ(d.w.world().getPlayerAlignment(2, 1), c.after);
  }
}

TEST(ActorAttack, AReleaseWithoutAnOrderDoesNothingAndTheMessagesReset) {
  Duel d;
  setLoadedRounds(d.gun, 5);
  d.gun.modes[0].ammoUsage = 1;
  const std::uint32_t before = d.w.world().random.seed();
  d.release();
  EXPECT_EQ(d.w.world().random.seed(), before);
  EXPECT_FLOAT_EQ(d.shooter.status.actionPoints, 10.0f);
  // The release frame of another animation does not fire the last attack
  // again.
  ASSERT_EQ(d.order().failFlags, 0);
  d.release();
  EXPECT_EQ(d.gun.spent, 1);
  d.shooter.setSequence("Pickup", String());
  const std::uint32_t afterShot = d.w.world().random.seed();
  d.release();
  EXPECT_EQ(d.gun.spent, 1);
  EXPECT_EQ(d.w.world().random.seed(), afterShot);
  d.shooter.setSequence(String(), String());
  ASSERT_EQ(d.order().failFlags, 0);
  d.shooter.lastHitMessage.damage = 5;
  d.shooter.resetCombatMessages();
  EXPECT_TRUE(d.shooter.attackMessage.attacker.isNull());
  EXPECT_EQ(d.shooter.lastHitMessage.damage, 0);
  EXPECT_EQ(d.shooter.attackMessage.shots, 1);
}

// A weapon knocked out of the hand between the order and the release fires
// nothing: not a copy that no longer exists, nor the weapon where it lies.
// The target hears of no attack, nothing is drawn and nothing is paid.
TEST(ActorAttack, AWeaponThatLeftTheHandsBeforeTheReleaseFiresNothing) {
  for (const bool unique : {false, true}) {
    SCOPED_TRACE(unique);
    Duel d(5.0f, 300);
    EarController& theirs = giveEars(d.target);
    d.gun.setUnique(unique);
    setLoadedRounds(d.gun, 5);
    d.gun.modes[0].ammoUsage = 1;
    ASSERT_EQ(d.order().failFlags, 0);
    ASSERT_EQ(d.shooter.dropHandWeapon(Actor::hand1Slot, 0).flags, 0);
    ASSERT_EQ(d.gun.handle.isValid(), unique);
    const std::uint32_t seed = d.w.world().random.seed();
    d.release();
    EXPECT_EQ(d.w.world().random.seed(), seed);
    EXPECT_TRUE(theirs.events.empty());
    EXPECT_EQ(d.target.getHitPoints(), 30);
    EXPECT_FLOAT_EQ(d.shooter.status.actionPoints, 10.0f);
    if (unique) {
      EXPECT_EQ(d.gun.spent, 0);
    }
  }
  // Moved to the other hand it is still the attacker's: it fires.
  Duel d(5.0f, 300);
  ASSERT_EQ(d.order().failFlags, 0);
  d.shooter.handSlots[Actor::hand2Slot].item = d.gun.handle;
  d.shooter.handSlots[Actor::hand1Slot].item.clear();
  d.release();
  EXPECT_EQ(d.gun.spent, 1);
}

// An attack animation whose artist gave it two release frames, or that
// loops, fires its order once: a second release would resolve, pay and
// spend again for the same order.
TEST(ActorAttack, AnOrderFiresOnceHoweverManyReleaseFramesItsAnimationHas) {
  constexpr std::int16_t releaseHere = -42;
  std::vector<SequenceLayout> layouts = combatSequences();
  for (SequenceLayout& layout : layouts)
    if (layout.name == "StandAttack") layout.steps = {0, releaseHere, 1, releaseHere, 2};
  ReportCapture warnings;
  CombatWorld w(layouts);
  TestActor& shooter = w.actor(Vec3{10.0f, 0.0f, 10.0f}, 1);
  TestActor& target = w.actor(Vec3{15.0f, 0.0f, 10.0f}, 2);
  TestGun& gun = w.arm(shooter);
  CombatWorld::setAim(shooter, 300);
  setLoadedRounds(gun, 5);
  gun.modes[0].ammoUsage = 1;
  ASSERT_EQ(shooter.attack(target.handle, String(), false).failFlags, 0);
  for (int tick = 0; tick < 40 && shooter.getCurrentAction() == "Attack"; ++tick) w.ticks(1);
  EXPECT_NE(shooter.getCurrentAction(), "Attack");
  EXPECT_EQ(gun.spent, 1);
  EXPECT_EQ(gun.getAmmoCount(), 4);
}

TEST(ActorAttack, AReleasePaysTheAttackAndTauntsThroughTheControllers) {
  Duel d(5.0f, 300);
  EarController& mine = giveEars(d.shooter, false);
  EarController& theirs = giveEars(d.target);
  ASSERT_EQ(d.order().failFlags, 0);
  const std::int32_t cost = d.gun.activate(d.shooter.handle);
  d.release();
  ASSERT_GT(d.shooter.attackMessage.shots, 0);
  EXPECT_FLOAT_EQ(d.shooter.status.actionPoints, 10.0f - static_cast<float>(cost));
  ASSERT_EQ(mine.taunts.size(), 1u);
  EXPECT_EQ(mine.taunts[0], std::make_pair(d.shooter.handle, 1));
  // The target's controller heard what hurt it and taunts back.
  ASSERT_FALSE(theirs.events.empty());
  EXPECT_EQ(theirs.events[0].name, "tookDamage");
  EXPECT_EQ(theirs.taunts.back(), std::make_pair(d.target.handle, 4));
  EXPECT_FALSE(d.shooter.isOnOverwatch());
}

}  // namespace

// ---- The muzzle light of the mode's Light FX.

#include "game/entity/unusable/light.h"
#include "tests/support/entity_fixtures.h"

namespace {

// The lights attached to the entity, with the offset each was given.
std::vector<Light*> muzzleLightsOf(World& world, EntityHandle to) {
  std::vector<Light*> found;
  for (EntityHandle h : world.lightSources) {
    auto* light = dynamic_cast<Light*>(h.get());
    if (light != nullptr && light->attached == to) found.push_back(light);
  }
  return found;
}

// The name with the case of some of its letters turned over, those the
// bits of the mask pick (the first letter by the lowest bit): with a mask
// that picks one, never the name's own spelling.
std::string otherCaseOf(std::string name, std::uint32_t mask) {
  for (char& ch : name) {
    const auto letter = static_cast<unsigned char>(ch);
    if (std::isalpha(letter) == 0) continue;
    if ((mask & 1u) != 0) ch = char(std::isupper(letter) != 0 ? std::tolower(letter) : std::toupper(letter));
    mask >>= 1;
  }
  return name;
}

}  // namespace

TEST(ActorAttack, TheModesLightFxPutsItsMuzzleLightAheadOfTheAttacker) {
  struct Case {
    std::string lightFx;
    std::size_t lights;
    std::size_t warnings;
  };
  // The table warns once per name for the life of the process: a repeated
  // run of this test needs names it has not warned about yet. Each run
  // makes up a name of its own, and spells the row's name in a case of its
  // own (its 17 letters give 131,071 such spellings).
  static std::uint32_t run = 0;
  const std::uint32_t thisRun = run++ % ((1u << 17) - 1);
  // A name in no row is "None" with one warning, and only one: the muzzle
  // light goes through the same lookup as every other light. Row names are
  // matched with their case.
  const Case cases[] = {{"SingleBulletSmall", 1, 0},
                        {"None", 0, 0},
                        {"SingleGrenadeNoSuchRow" + std::to_string(thisRun), 0, 1},
                        {otherCaseOf("SingleBulletSmall", thisRun + 1), 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lightFx);
    Duel d(5.0f, 300);
    {
      auto* made = static_cast<Light*>(Light::classType.create(true));
      made->color1 = ColorVector{1.0f, 0.8f, 0.4f};
      d.w.tree.write("entities/lights/weapons/SingleMuzzleSmall.ent",
                     entity_test::entityFileBytes(made->handle));
      made->destroy();
      d.w.world().drainRemovalQueue();
    }
    d.gun.modes[0].lightFx = c.lightFx.c_str();
    for (int shot = 0; shot < 2; ++shot) {
      d.shooter.setSequence(String(), String());
      ASSERT_EQ(d.order().failFlags, 0);
      d.release();
    }
    const std::vector<Light*> lights = muzzleLightsOf(d.w.world(), d.shooter.handle);
    EXPECT_EQ(lights.size(), 2 * c.lights);
    for (Light* light : lights) {
      EXPECT_EQ(light->offset.t, (Vec3{0.0f, 0.0f, 1.5f}));
      EXPECT_EQ(light->offset.r.row(0), (Vec3{1.0f, 0.0f, 0.0f}));
      EXPECT_FLOAT_EQ(light->color1.b, 0.4f);
      // The light stands 1.5 ahead of the attacker once it follows it.
      light->updateThinks();
      const Vec3 ahead = d.shooter.position + d.shooter.orientation.row(2) * 1.5f;
      EXPECT_NEAR(light->position.x, ahead.x, 1e-5f);
      EXPECT_NEAR(light->position.z, ahead.z, 1e-5f);
    }
    EXPECT_EQ(d.warnings.countContaining("is no weapon light"), c.warnings);
  }
}

// A muzzle flash lasts as long as the attack's animation. An attacker that
// its own shot killed (a weapon that kills its user, its own blast at close
// range) runs its death sequence at once, which never changes again: the
// flash attached to it burned on the corpse for the rest of the mission,
// lighting the ground around it.
TEST(ActorAttack, AMuzzleFlashEndsWithTheAttackEvenWhenTheShotKillsTheAttacker) {
  struct Case {
    const char* how;
    float distance;
    bool killsUser;
    float blastRadius;
    bool dies;
  };
  const Case cases[] = {{"a plain shot", 5.0f, false, 0.0f, false},
                        {"a weapon that kills its user", 5.0f, true, 0.0f, true},
                        {"its own blast at close range", 2.0f, false, 4.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Duel d(c.distance, 300);
    {
      auto* made = static_cast<Light*>(Light::classType.create(true));
      d.w.tree.write("entities/lights/weapons/SingleMuzzleSmall.ent",
                     entity_test::entityFileBytes(made->handle));
      made->destroy();
      d.w.world().drainRemovalQueue();
    }
    d.gun.modes[0].lightFx = "SingleBulletSmall";
    d.gun.killsUser = c.killsUser;
    d.gun.damageRadius = c.blastRadius;
    d.shooter.status.hitPoints = 1;
    ASSERT_EQ(d.order().failFlags, 0);
    d.release();
    ASSERT_EQ(d.shooter.isAlive(), !c.dies);
    // While the attack's animation runs, a shooter that lives has its
    // flash.
    EXPECT_EQ(muzzleLightsOf(d.w.world(), d.shooter.handle).size(), c.dies ? 0u : 1u);
    d.w.ticks(300);
    EXPECT_TRUE(muzzleLightsOf(d.w.world(), d.shooter.handle).empty());
  }
}

// A character sprite that shows no death (a modder's set without its death
// sequences) leaves the corpse on the sequence it died in: the attack's. A
// flash attached after the shot killed its shooter would burn on the
// corpse for good, though its name never changes.
TEST(ActorAttack, AMuzzleFlashEndsWithTheAttackOfAShooterWhoseSpriteShowsNoDeath) {
  std::vector<SequenceLayout> noDeath;
  for (const SequenceLayout& layout : combatSequences())
    if (layout.name.rfind("Death", 0) != 0) noDeath.push_back(layout);
  ReportCapture warnings;
  CombatWorld w(noDeath);
  TestActor& shooter = w.actor(Vec3{10.0f, 0.0f, 10.0f}, 1);
  TestActor& target = w.actor(Vec3{15.0f, 0.0f, 10.0f}, 2);
  TestGun& gun = w.arm(shooter);
  CombatWorld::setAim(shooter, 300);
  {
    auto* made = static_cast<Light*>(Light::classType.create(true));
    w.tree.write("entities/lights/weapons/SingleMuzzleSmall.ent", entity_test::entityFileBytes(made->handle));
    made->destroy();
    w.world().drainRemovalQueue();
  }
  gun.modes[0].lightFx = "SingleBulletSmall";
  gun.killsUser = true;
  shooter.status.hitPoints = 1;
  ASSERT_EQ(shooter.attack(target.handle, String(), false).failFlags, 0);
  const String attackSequence = shooter.sequenceName;
  shooter.onSequenceRelease(SequenceRelease{});
  ASSERT_FALSE(shooter.isAlive());
  // Nothing showed the death: the corpse is still on the attack's name.
  ASSERT_EQ(shooter.sequenceName, attackSequence);
  EXPECT_TRUE(muzzleLightsOf(w.world(), shooter.handle).empty());
  w.ticks(300);
  EXPECT_TRUE(muzzleLightsOf(w.world(), shooter.handle).empty());
}

// ---- A thrown weapon carried by its combat effect.

#include "game/entity/unusable/combat_fx.h"
#include "tests/support/sprite_parts.h"

namespace {

// A knife's flight: three frames of 0.5 forward each, looping.
std::string thrownKnifeSpriteBytes() {
  return map_data::unitSpriteBytes("sprites/thrownknife.spr", sprite_parts::blankAnimation(3, 8, 8, 8),
                                   {sprite_parts::record("default", 0, {0, 1, 2, -4}, 0.5f)});
}

// The duel's gun made a knife thrown at the target, with a flight of its
// own or none.
void makeThrownKnife(Duel& d, bool flies) {
  d.w.tree.write("sprites/thrownknife.spr", thrownKnifeSpriteBytes());
  WeaponMode& mode = d.gun.modes[0];
  mode.hasProjectile = true;
  mode.animationName = "Throw";
  if (flies) d.gun.projectileSprite = "sprites/thrownknife.spr";
}

}  // namespace

// Every weapon in the World that is not going.
std::vector<Entity*> weaponsLeft(World& world) {
  std::vector<Entity*> found;
  for (const auto& entry : world.entities) {
    Entity* e = entry.entity;
    if (e != nullptr && e->isWeapon() && e->destroying == 0 && e->pendingRemoval == 0) found.push_back(e);
  }
  return found;
}

TEST(ActorAttack, AThrownWeaponLiesInExactlyOnePlace) {
  // With a flight the effect carries it and puts it down where the flight
  // ends; without one the thrower puts it down by the target.
  for (const bool flies : {true, false}) {
    SCOPED_TRACE(flies);
    Duel d;
    makeThrownKnife(d, flies);
    const EntityHandle knife = d.gun.handle;
    ASSERT_EQ(d.order().failFlags, 0);
    d.release();
    EXPECT_TRUE(d.shooter.handSlots[Actor::hand1Slot].item.isNull());
    EXPECT_EQ(CombatFX::carrying(knife), flies);
    // Carried, it is not put down at the release: the knife itself flies.
    std::vector<Entity*> weapons = weaponsLeft(d.w.world());
    ASSERT_EQ(weapons.size(), 1u);
    if (flies) {
      EXPECT_EQ(weapons[0]->handle, knife);
    } else {
      EXPECT_EQ(weapons[0]->position.x, 15.0f);
    }
    const Vec3 putDown = weapons[0]->position;
    // The physics that brings it down, one for the weapon lying there. On
    // the bottom of this floorless map it ends at its first step, which
    // leaves the weapon in place.
    std::vector<EntityHandle> bodies;
    const auto noteBodies = [&d, &bodies] {
      for (const auto& entry : d.w.world().entities)
        if (entry.entity != nullptr && entry.entity->className == "Physics" &&
            std::find(bodies.begin(), bodies.end(), entry.entity->attached) == bodies.end())
          bodies.push_back(entry.entity->attached);
    };
    for (int i = 0; i < 80 && CombatFX::carrying(knife); ++i) {
      d.w.ticks(1);
      noteBodies();
    }
    d.w.ticks(2);
    EXPECT_FALSE(CombatFX::carrying(knife));
    weapons = weaponsLeft(d.w.world());
    ASSERT_EQ(weapons.size(), 1u);
    const Entity& lying = *weapons[0];
    if (flies) {
      // Where the flight ended: less than a step short of the target, with
      // its physics.
      EXPECT_LE(lying.position.x, d.target.position.x);
      EXPECT_GT(lying.position.x, d.target.position.x - 0.5f - 1e-4f);
      EXPECT_EQ(bodies, std::vector<EntityHandle>{lying.handle});
    } else {
      EXPECT_EQ(lying.position, putDown);
    }
  }
}

// A hand holding a stack of knives (as a file may give it) throws one of
// them and keeps the others: the one that flies is the one lying there at
// the end, and no knife is lost or made.
TEST(ActorAttack, AThrowFromAStackInTheHandThrowsOneAndKeepsTheRest) {
  for (const bool flies : {true, false}) {
    SCOPED_TRACE(flies);
    Duel d;
    makeThrownKnife(d, flies);
    d.gun.count = 3;
    const EntityHandle knife = d.gun.handle;
    ASSERT_EQ(d.order().failFlags, 0);
    d.release();
    for (int i = 0; i < 80 && CombatFX::carrying(knife); ++i) d.w.ticks(1);
    d.w.ticks(2);
    EntityHandle held = d.shooter.handSlots[Actor::hand1Slot].item;
    ASSERT_TRUE(held.isValid());
    EXPECT_NE(held, knife);
    EXPECT_EQ(held.get()->getCount(), 2);
    std::int32_t lyingKnives = 0;
    for (Entity* weapon : weaponsLeft(d.w.world()))
      if (!(weapon->handle == held)) lyingKnives += weapon->getCount();
    EXPECT_EQ(lyingKnives, 1);
  }
}

TEST(ActorAttack, AFumbledThrowKeepsTheWeaponInTheHandAndItsFlightPutsNoneDown) {
  Duel d;
  makeThrownKnife(d, true);
  const EntityHandle knife = d.gun.handle;
  ASSERT_EQ(d.order().failFlags, 0);
  // The rules never set the flags; a crafted message reaches the branch.
  d.shooter.attackMessage.critical.fumbleFlags = CriticalResult::Fumble;
  d.release();
  EXPECT_EQ(d.shooter.handSlots[Actor::hand1Slot].item, knife);
  EXPECT_FALSE(CombatFX::carrying(knife));
  d.w.ticks(80);
  const std::vector<Entity*> weapons = weaponsLeft(d.w.world());
  ASSERT_EQ(weapons.size(), 1u);
  EXPECT_EQ(weapons[0]->handle, knife);
  EXPECT_EQ(d.shooter.handSlots[Actor::hand1Slot].item, knife);
  for (const auto& entry : d.w.world().entities)
    EXPECT_FALSE(entry.entity != nullptr && entry.entity->className == "Physics" && entry.entity->attached == knife);
}

// A throw takes from a hand only the weapon thrown. Knocked out of the hand
// between the order and the release, it is in no hand: the other hand's
// weapon stays where it is rather than being thrown or destroyed in its
// place.
TEST(ActorAttack, AReleaseTakesFromTheHandsOnlyTheWeaponUsed) {
  for (const bool singleUse : {false, true}) {
    SCOPED_TRACE(singleUse);
    Duel d;
    TestGun& pistol = d.gun;
    TestGun& knife = TestGun::make();
    WeaponMode& mode = knife.modes[0];
    mode.hasProjectile = true;
    mode.animationName = "Throw";
    mode.destroyOnUse = singleUse;
    // Unique: dropped, it lies there itself rather than a copy of it.
    knife.setUnique(true);
    d.shooter.handSlots[Actor::hand2Slot].item = knife.handle;
    d.shooter.currentHand = 1;
    ASSERT_EQ(d.shooter.getActiveItem(), knife.handle);
    ASSERT_EQ(d.order().failFlags, 0);
    ASSERT_EQ(d.shooter.dropHandWeapon(Actor::hand2Slot, 0).flags, 0);
    ASSERT_EQ(d.shooter.getCurrentAction(), "Attack");
    d.release();
    EXPECT_EQ(d.shooter.handSlots[Actor::hand1Slot].item, pistol.handle);
    EXPECT_EQ(pistol.pendingRemoval, 0);
    EXPECT_FALSE(pistol.isOnMap());
  }
}

// An attacker killed by its own weapon at the release drops what it held
// into its corpse: the thrown weapon stays there and is not also put down
// by the target, with a flight or without one, where anyone could take it
// a second time.
TEST(ActorAttack, AThrowerKilledByItsWeaponKeepsItInTheCorpseOnly) {
  for (const bool flies : {true, false}) {
    SCOPED_TRACE(flies);
    Duel d;
    makeThrownKnife(d, flies);
    d.gun.killsUser = true;
    // Unique: the corpse keeps the knife itself rather than a copy of it.
    d.gun.setUnique(true);
    EntityHandle knife = d.gun.handle;
    ASSERT_EQ(d.order().failFlags, 0);
    d.release();
    ASSERT_FALSE(d.shooter.isAlive());
    d.w.ticks(80);
    ASSERT_TRUE(knife.isValid());
    EXPECT_EQ(weaponsLeft(d.w.world()).size(), 1u);
    EXPECT_TRUE(d.shooter.containsItem(knife));
    EXPECT_FALSE(knife.get()->isOnMap());
  }
}

// A single-use weapon that kills its user is spent all the same: the
// corpse, whose hands go into its pack, keeps no copy of it to be looted and
// used again; of a stack in the hand it keeps the rest.
TEST(ActorAttack, ASingleUseWeaponThatKillsItsUserIsSpentNotKeptByTheCorpse) {
  for (const std::int32_t count : {1, 3})
    for (const int kind : {0, 1, 2}) {
      SCOPED_TRACE(std::string(kind == 0 ? "used in the hand" : kind == 1 ? "thrown" : "thrown, flying") +
                   ", " + std::to_string(count) + " held");
      Duel d;
      if (kind != 0) makeThrownKnife(d, kind == 2);
      d.gun.modes[0].destroyOnUse = true;
      d.gun.killsUser = true;
      d.gun.count = count;
      ASSERT_EQ(d.order().failFlags, 0);
      d.release();
      d.w.ticks(80);
      EXPECT_FALSE(d.shooter.isAlive());
      std::int32_t left = 0;
      for (Entity* weapon : weaponsLeft(d.w.world())) {
        EXPECT_TRUE(d.shooter.containsItem(weapon->handle));
        left += weapon->getCount();
      }
      EXPECT_EQ(left, count - 1);
    }
}

// A single-use blast weapon whose blast reaches its user and kills it is
// spent as it is when the user lives: the death puts the hands' items into
// the corpse, but not the weapon being fired, which would be kept whole
// there after it went off, to be looted and fired again. The rest of a
// stack in the hand goes to the corpse.
TEST(ActorAttack, ASingleUseBlastThatKillsItsUserIsSpentNotKeptByTheCorpse) {
  for (const std::int32_t count : {1, 3})
    for (const bool thrown : {false, true}) {
      SCOPED_TRACE(std::string(thrown ? "thrown" : "used in the hand") + ", " + std::to_string(count) + " held");
      Duel d(2.0f);
      // Thrown, with no flight to show, it is spent alike.
      if (thrown) makeThrownKnife(d, false);
      d.gun.modes[0].destroyOnUse = true;
      d.gun.damageRadius = 4.0f;
      d.gun.count = count;
      d.shooter.status.hitPoints = 1;
      ASSERT_EQ(d.order().failFlags, 0);
      d.release();
      d.w.ticks(80);
      ASSERT_FALSE(d.shooter.isAlive());
      EXPECT_TRUE(d.shooter.handSlots[Actor::hand1Slot].item.isNull());
      std::int32_t left = 0;
      for (Entity* weapon : weaponsLeft(d.w.world())) {
        EXPECT_TRUE(d.shooter.containsItem(weapon->handle));
        left += weapon->getCount();
      }
      EXPECT_EQ(left, count - 1);
    }
}

// A thrown or single-use weapon that may not leave the hand (a file turned
// its "CanBeRemoved" off, or a script after the order) is not thrown or
// spent: the attack ends with "cannotRemove", the target is untouched,
// nothing is paid or fired, and the weapon is held once, in the hand, and
// lies nowhere else.
TEST(ActorAttack, AWeaponThatMayNotLeaveTheHandIsNotThrownOrSpent) {
  struct Case {
    bool thrown, flies, singleUse, afterOrder;
  };
  for (const bool afterOrder : {false, true})
    for (const Case& c : {Case{true, true, false, afterOrder}, Case{true, false, false, afterOrder},
                          Case{true, true, true, afterOrder}, Case{false, false, true, afterOrder}}) {
      SCOPED_TRACE(c.thrown * 1000 + c.flies * 100 + c.singleUse * 10 + c.afterOrder);
      Duel d;
      if (c.thrown) makeThrownKnife(d, c.flies);
      d.gun.modes[0].destroyOnUse = c.singleUse;
      d.gun.modes[0].ammoUsage = 1;
      d.gun.modes[0].actionCost = "Ranged Single";
      setLoadedRounds(d.gun, 3);
      if (!c.afterOrder) d.gun.setCanBeRemoved(false);
      const EntityHandle knife = d.gun.handle;
      const std::int32_t before = d.target.status.hitPoints;
      const float points = d.shooter.status.actionPoints;
      EXPECT_EQ(d.order().failFlags, 0);
      EXPECT_EQ(d.shooter.getCurrentAction() == "Attack", c.afterOrder);
      if (c.afterOrder) d.gun.setCanBeRemoved(false);
      d.release();
      ASSERT_FALSE(d.w.listener.lines.empty());
      EXPECT_EQ(d.w.listener.lines.back(), "cannotRemove");
      d.w.ticks(80);
      EXPECT_EQ(d.target.status.hitPoints, before);
      EXPECT_FLOAT_EQ(d.shooter.status.actionPoints, points);
      ASSERT_TRUE(knife.isValid());
      EXPECT_EQ(d.gun.pendingRemoval, 0);
      EXPECT_EQ(d.gun.spent, 0);
      EXPECT_EQ(d.gun.getAmmoCount(), 3);
      EXPECT_EQ(d.shooter.handSlots[Actor::hand1Slot].item, knife);
      EXPECT_FALSE(CombatFX::carrying(knife));
      EXPECT_FALSE(d.gun.isOnMap());
      const std::vector<Entity*> weapons = weaponsLeft(d.w.world());
      ASSERT_EQ(weapons.size(), 1u);
      EXPECT_EQ(weapons[0]->handle, knife);
      // The order is spent: a later release fires nothing.
      d.release();
      EXPECT_EQ(d.target.status.hitPoints, before);
      EXPECT_EQ(d.gun.spent, 0);
    }
  // A position is refused the same way.
  Duel d;
  makeThrownKnife(d, false);
  d.gun.setCanBeRemoved(false);
  EXPECT_EQ(d.shooter.attackPoint(Vec3{15.0f, 0.0f, 10.0f}).failFlags, 0);
  EXPECT_NE(d.shooter.getCurrentAction(), "Attack");
  ASSERT_FALSE(d.w.listener.lines.empty());
  EXPECT_EQ(d.w.listener.lines.back(), "cannotRemove");
}


namespace {

// Orders that take effect at once (a fire mode cycled, a reload, an equip)
// may change the weapon and the points while the attack animation runs.
// The release fires the weapon as it finds it: the rounds fired are those
// its current mode spends from what is loaded then, and a mode that cannot
// fire then, or that the points left cannot pay for, fires nothing, draws
// nothing and costs nothing, and is refused as the order would have been.
TEST(ActorAttack, TheReleaseFiresTheWeaponAsTheOrdersSinceLeftIt) {
  struct Case {
    const char* what;
    std::int32_t singleUsage, loaded;  // mode 0's usage; rounds at the order
    float points;                      // the shooter's points at the order
    bool cycle, reload;                // done between the order and the release
    std::int32_t fired;                // rounds fired (and spent); 0: refused
    const char* refusal;
  };
  // Mode 0 costs "Ranged Single" (4), mode 1 fires 3 rounds for
  // "Ranged Burst" (5); a reload costs 2 and fills the magazine of 12.
  const Case cases[] = {
      {"nothing changed", 1, 5, 10.0f, false, false, 1, nullptr},
      {"cycled to three rounds", 1, 5, 10.0f, true, false, 3, nullptr},
      {"cycled, one round left", 1, 1, 10.0f, true, false, 1, nullptr},
      {"cycled, reloaded", 1, 1, 10.0f, true, true, 3, nullptr},
      {"cycled from a blow to an empty gun", 0, 0, 10.0f, true, false, 0, "CombatFailBadAmmo"},
      {"cycled to a mode the points cannot pay", 1, 5, 4.0f, true, false, 0, "CombatFailBadAP"},
      {"reloaded with the attack's points", 1, 1, 5.0f, false, true, 0, "CombatFailBadAP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Duel d(5.0f, 300);
    d.gun.ammoType = "9mm";
    d.gun.magazineCapacity = 12;
    d.gun.modes[0].ammoUsage = c.singleUsage;
    d.gun.modes[1] = d.gun.modes[0];
    d.gun.modes[1].ammoUsage = 3;
    d.gun.modes[1].actionCost = "Ranged Burst";
    if (c.loaded > 0) setLoadedRounds(d.gun, c.loaded);
    auto& pack = *static_cast<Ammo*>(Ammo::classType.create(true));
    pack.ammoType = d.gun.ammoType;
    pack.count = 20;
    EntityHandle held;
    ASSERT_EQ(d.shooter.addItem(pack.handle, held, 20, false).flags, 0);
    d.shooter.status.actionPoints = c.points;
    ASSERT_EQ(d.order().failFlags, 0);

    Command cycle = command(d.shooter, CommandType::CycleFireMode);
    cycle.item = d.gun.handle;
    if (c.cycle) d.shooter.doAction(cycle);
    if (c.reload) d.shooter.doAction(command(d.shooter, CommandType::Reload));
    const std::int32_t loaded = d.gun.getAmmoCount();
    const float points = d.shooter.status.actionPoints;
    const std::uint32_t seed = d.w.world().random.seed();
    d.release();

    const std::int32_t usage = d.gun.getWeaponMode().ammoUsage;
    if (c.refusal == nullptr) {
      EXPECT_EQ(d.shooter.attackMessage.shots, c.fired);
      EXPECT_EQ(d.target.lastHitMessage.shots, c.fired);
      EXPECT_EQ(d.gun.getAmmoCount(), loaded - c.fired);
      EXPECT_FLOAT_EQ(d.shooter.status.actionPoints, points - (usage == 3 ? 5.0f : 4.0f));
    } else {
      EXPECT_EQ(d.warnings.countContaining(c.refusal), 1u);
      EXPECT_EQ(d.w.world().random.seed(), seed);
      EXPECT_EQ(d.target.status.hitPoints, 30);
      EXPECT_EQ(d.gun.spent, 0);
      EXPECT_EQ(d.gun.getAmmoCount(), loaded);
      EXPECT_FLOAT_EQ(d.shooter.status.actionPoints, points);
      // The order is spent: a later release fires nothing either.
      d.release();
      EXPECT_EQ(d.target.status.hitPoints, 30);
    }
  }
}


// A critical hit taken while the attack animation runs (another's shot, or
// the blast of the attacker's own earlier shot landing then) may break the
// weapon or cripple the limb that wields it.
enum class Harm { broken, leftArm, rightArm, leftLeg };
struct Disabling {
  const char* what;
  Harm harm;
  std::int32_t loaded;  // rounds at the order; 0: a blade, which needs none
  bool secondHand, unarmed, thrown, atPoint;
  const char* refusal;  // what the order answers for the weapon then
};
const Disabling disablings[] = {
    {"a blade broken", Harm::broken, 0, false, false, false, false, "brokenItem"},
    {"a loaded gun broken", Harm::broken, 5, false, false, false, false, "brokenItem"},
    {"a blade broken, a point attacked", Harm::broken, 0, false, false, false, true, "brokenItem"},
    {"the left arm holding it crippled", Harm::leftArm, 0, false, false, false, false, "leftArmBroken"},
    {"the right arm holding it crippled", Harm::rightArm, 0, true, false, false, false, "rightArmBroken"},
    {"a punch, the left arm crippled", Harm::leftArm, 0, false, true, false, false, "leftArmBroken"},
    {"a kick, a leg crippled", Harm::leftLeg, 0, true, true, false, false, "legBroken"},
    {"a thrown knife, the arm crippled", Harm::leftArm, 0, false, false, true, false, "leftArmBroken"},
};

// The attack animation releases at its second step.
std::vector<SequenceLayout> releasingSequences() {
  std::vector<SequenceLayout> layouts = combatSequences();
  for (SequenceLayout& layout : layouts)
    if (layout.name == "StandAttack") layout.steps = {0, -42, 1};
  return layouts;
}

// The shooter's turn in a turn-based game, the target's group next.
void playInTurns(World& world, Actor& shooter, Actor& target) {
  world.turnMode = 1;
  world.turnGroups.resize(2);
  world.turnGroups[0].members = {shooter.handle};
  world.turnGroups[1].members = {target.handle};
  shooter.havingTurn = 1;
}

// A shooter ordered to attack a target 2 along +x with the weapon the case
// names, and harmed as the case says before the release.
struct DisabledAttack {
  DisabledAttack(const Disabling& c, bool turns)
      : w(releasingSequences()),
        shooter(w.actor(Vec3{10.0f, 0.0f, 10.0f}, 1)),
        target(w.actor(Vec3{12.0f, 0.0f, 10.0f}, 2)),
        weapon(w.arm(shooter)) {
    CombatWorld::setAim(shooter, 300);
    weapon.modes[0].ammoUsage = 1;
    weapon.fireEmpty = c.loaded == 0;
    if (c.loaded > 0) setLoadedRounds(weapon, c.loaded);
    if (c.thrown) {
      weapon.modes[0].hasProjectile = true;
      weapon.modes[0].animationName = "Throw";
    }
    if (c.secondHand) {
      shooter.handSlots[Actor::hand1Slot].item.clear();
      shooter.handSlots[Actor::hand2Slot].item = weapon.handle;
      shooter.currentHand = 1;
    }
    if (c.unarmed) {
      shooter.handSlots[Actor::hand1Slot].item.clear();
      shooter.handSlots[Actor::hand2Slot].item.clear();
      (c.secondHand ? shooter.unarmedSlot2 : shooter.unarmedSlot1) = weapon.handle;
    }
    if (turns) playInTurns(w.world(), shooter, target);
    const LineOfFireResult check =
        c.atPoint ? shooter.attackPoint(target.position) : shooter.attack(target.handle, String(), false);
    EXPECT_EQ(check.failFlags, 0);
    EXPECT_EQ(shooter.getCurrentAction(), "Attack");
    linesBefore = w.listener.lines.size();
    const std::int32_t location[] = {0, 5, 4, 7};
    if (c.harm == Harm::broken) {
      EXPECT_EQ(shooter.damageHandWeapon(Actor::hand1Slot, 0).flags, 0);
    } else {
      EXPECT_EQ(shooter.crippleLocation(location[static_cast<int>(c.harm)], 0).flags, 0);
    }
    // The order's own check refuses the weapon now, with that reason.
    EXPECT_EQ(shooter.canEquip(weapon.handle).key, String(c.refusal));
    points = shooter.status.actionPoints;
  }
  // Ticks until the attack animation is over.
  static void finish(CombatWorld& world, Actor& shooter) {
    for (int tick = 0; tick < 40 && shooter.getCurrentAction() == "Attack"; ++tick) world.ticks(1);
    EXPECT_NE(shooter.getCurrentAction(), "Attack");
  }
  std::vector<std::string> saidSince() const {
    return {w.listener.lines.begin() + static_cast<std::ptrdiff_t>(linesBefore), w.listener.lines.end()};
  }

  ReportCapture warnings;
  ReasonTexts reasons;
  CombatWorld w;
  TestActor& shooter;
  TestActor& target;
  TestGun& weapon;
  std::size_t linesBefore = 0;
  float points = 0.0f;
};

// The release refuses a weapon the actor can no longer use as the order
// refuses it, with the same reason, in real time and in turns: nothing
// strikes, nothing is paid and the weapon stays where it is. A blade or a
// club struck at its full chance; a gun, unloaded as it broke, was refused
// for its rounds.
TEST(ActorAttack, AWeaponTheActorCanNoLongerUseSinceTheOrderStrikesNothing) {
  for (const bool turns : {false, true}) {
    for (const Disabling& c : disablings) {
      SCOPED_TRACE(std::string(c.what) + (turns ? ", in turns" : ", in real time"));
      DisabledAttack a(c, turns);
      DisabledAttack::finish(a.w, a.shooter);
      const std::vector<std::string> said = a.saidSince();
      EXPECT_EQ(std::count(said.begin(), said.end(), std::string(c.refusal)), 1);
      EXPECT_EQ(a.target.status.hitPoints, 30);
      EXPECT_EQ(a.weapon.spent, 0);
      EXPECT_FLOAT_EQ(a.shooter.status.actionPoints, a.points);
      EXPECT_FALSE(a.shooter.attackMessage.attacker.isValid());
      // Not thrown: the weapon is where it was.
      if (!c.unarmed) {
        EXPECT_EQ(a.shooter.handSlots[c.secondHand ? Actor::hand2Slot : Actor::hand1Slot].item, a.weapon.handle);
      }
    }
  }
}

// A game saved between the critical and the release, and read back, ends
// the attack as the game played on does: the order is not kept in a saved
// game, so the one read back fires nothing; the one played on no longer
// strikes either, and both leave the target and the points as they were.
TEST(ActorAttack, AGameSavedWithTheWeaponDisabledMidAttackReadsBackToTheSameEnd) {
  for (const bool turns : {false, true}) {
    for (const Disabling& c : disablings) {
      SCOPED_TRACE(std::string(c.what) + (turns ? ", in turns" : ", in real time"));
      DisabledAttack a(c, turns);
      World& played = a.w.world();
      const std::string section = entity_test::entitiesSection(played);
      const double accumulated = played.accumulatedTime;
      const auto tickCount = played.tickCount;
      const auto tickTime = played.tickTime;
      DisabledAttack::finish(a.w, a.shooter);

      CombatWorld loaded(releasingSequences());
      World& world = loaded.world();
      world.accumulatedTime = accumulated;
      world.tickCount = tickCount;
      world.tickTime = tickTime;
      loadingSavedGame = true;
      ASSERT_TRUE(entity_test::readEntitiesSection(world, section));
      world.postLoadEntities();
      loadingSavedGame = false;
      Actor* shooter = nullptr;
      Actor* target = nullptr;
      for (const World::EntityEntry& entry : world.entities)
        if (auto* actor = dynamic_cast<Actor*>(entry.entity)) (actor->playerIndex == 1 ? shooter : target) = actor;
      ASSERT_NE(shooter, nullptr);
      ASSERT_NE(target, nullptr);
      if (turns) playInTurns(world, *shooter, *target);
      DisabledAttack::finish(loaded, *shooter);
      EXPECT_EQ(target->status.hitPoints, a.target.status.hitPoints);
      EXPECT_EQ(target->status.hitPoints, 30);
      EXPECT_FLOAT_EQ(shooter->status.actionPoints, a.shooter.status.actionPoints);
      EXPECT_FLOAT_EQ(shooter->status.actionPoints, a.points);
    }
  }
}

// An attack takes its points at its release, and a turn may end while the
// attack animation runs (the player ends it, or puts the member on
// overwatch, right after the order). The points the attack will take are
// not left over: they guard the member as no armour, and they are points
// of this turn spent, which overwatch does not allow. The attack still
// fires and is paid. A release that found the weapon gone from the hands
// fired nothing and took nothing, while the animation plays on: nothing is
// under way any more.
TEST(ActorAttack, AnAttackUnderWayHasSpentItsPointsWhenTheTurnEnds) {
  const struct {
    const char* name;
    CommandType type;
    bool attacking;
    bool weaponLost;  // knocked out of the hand, and released, before the command
    std::int32_t armour;
    bool overwatch;
  } cases[] = {
      {"EndActorTurn, no attack", CommandType::EndActorTurn, false, false, 10, false},
      {"EndActorTurn", CommandType::EndActorTurn, true, false, 6, false},
      {"EndTurn", CommandType::EndTurn, true, false, 6, false},
      {"EndTurn, the weapon lost", CommandType::EndTurn, true, true, 10, false},
      {"Overwatch, no attack", CommandType::Overwatch, false, false, 10, true},
      {"Overwatch", CommandType::Overwatch, true, false, 0, false},
      {"Overwatch, the weapon lost", CommandType::Overwatch, true, true, 10, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Duel d(5.0f, 300);
    World& world = d.w.world();
    world.turnMode = 1;
    world.turnGroups.resize(2);
    world.turnGroups[0].members = {d.shooter.handle};
    world.turnGroups[1].members = {d.target.handle};
    d.shooter.havingTurn = 1;
    // "Ranged Single" costs 4 of the 10 points.
    if (c.attacking) {
      ASSERT_EQ(d.order().failFlags, 0);
    }
    if (c.weaponLost) {
      d.gun.setUnique(true);
      ASSERT_EQ(d.shooter.dropHandWeapon(Actor::hand1Slot, 0).flags, 0);
      d.release();
      ASSERT_EQ(d.shooter.getCurrentAction(), "Attack");
    }
    d.shooter.doAction(command(d.shooter, c.type));
    EXPECT_EQ(d.shooter.attributes.modifiers.traits[Traits::bonusAC], c.armour);
    EXPECT_EQ(d.shooter.isOnOverwatch(), c.overwatch);
    if (c.type == CommandType::Overwatch) {
      ASSERT_FALSE(d.w.listener.lines.empty());
      EXPECT_EQ(d.w.listener.lines.back(), c.overwatch ? "overwatchEnabled" : "overwatchRequiresAP");
      EXPECT_EQ(d.shooter.isHavingTurn(), !c.overwatch);
    }
    if (!c.attacking || c.weaponLost) continue;
    d.release();
    EXPECT_EQ(d.gun.spent, 1);
    EXPECT_FLOAT_EQ(d.shooter.status.actionPoints, 6.0f);
  }
}

}  // namespace

// ---- A level gained during an unarmed attack.

#include "tests/game/core/rules_fixture.h"

namespace {

// A duel whose shooter attacks with its bare hands: the gun stands in for
// the punch of its race ("KEZ" of the rules tables, whose rows give "jab"
// and from level 5 "hook", and "kick"), and a level gained rebuilds the
// punch and the kick from files that hold unarmed weapons. The shooter
// belongs to the human squad, which a kill in real time gives its
// experience at once.
struct BareHandedDuel {
  explicit BareHandedDuel(std::int32_t experience) {
    d.w.writeUnarmedWeapons([](Weapon& unarmed) {
      unarmed.modes[0].maximumRange = 2.0f;
      unarmed.modes[0].actionCost = "H2H (Punch)";
      unarmed.modes[0].weaponSkill = "unarmed";
      unarmed.minDamage = unarmed.maxDamage = 5;
    });
    World& world = d.w.world();
    world.turnMode = 0;
    world.players[1].addMember(d.shooter.handle);
    d.shooter.itemType = "KEZ";
    d.shooter.handSlots[Actor::hand1Slot].item = EntityHandle();
    d.shooter.unarmedSlot1 = d.gun.handle;
    d.shooter.attributes.base.skills[Skills::unarmed] = 300;
    d.shooter.attributes.base.traits[Traits::experience] = experience;
    d.shooter.attributes.recompute();
  }

  rules_test::GameDataScope tables;
  Duel d{1.0f, 300};
};

// In real time a kill gives the squad its experience at once, inside the
// release that struck; a level gained rebuilds the attacker's punch and
// kick, so the punch that killed is gone before the release takes the
// attack's points. The attack is paid all the same, as one that raised no
// level.
TEST(ActorAttack, APunchWhoseKillRaisesTheAttackerALevelIsPaidAsAnyOther) {
  for (const bool levelGained : {false, true}) {
    SCOPED_TRACE(levelGained ? "a level gained" : "no level gained");
    BareHandedDuel duel(levelGained ? experienceForLevel(2) - 1 : 0);
    ASSERT_TRUE(duel.tables.created);
    Duel& d = duel.d;
    ASSERT_EQ(d.shooter.getActiveItem(), d.gun.handle);
    d.target.status.hitPoints = 1;

    ASSERT_EQ(d.order().failFlags, 0);
    const std::int32_t cost = d.gun.activate(d.shooter.handle);
    ASSERT_GT(cost, 0);
    const EntityHandle punch = d.gun.handle;
    d.release();
    ASSERT_FALSE(d.target.isAlive());
    ASSERT_EQ(d.shooter.getExperienceLevel(), levelGained ? 2 : 1);
    // A level gained made new unarmed attacks in place of the one used.
    EXPECT_EQ(punch.isValid(), !levelGained);
    EXPECT_TRUE(d.shooter.unarmedSlot1.isValid());
    EXPECT_FLOAT_EQ(d.shooter.status.actionPoints, 10.0f - static_cast<float>(cost));
  }
}

// A level that comes while a punch is under way, ordered and not yet
// released (a squad-mate's kill in real time gives the whole squad its
// experience, the end of a turn the experience of its kills), rebuilds the
// punch before the release: the release strikes with the punch the actor
// has now and pays for it, rather than finding its weapon gone and
// striking nothing.
TEST(ActorAttack, APunchUnderWayWhenTheAttackerGainsALevelStrikesWithItsNewPunch) {
  BareHandedDuel duel(experienceForLevel(2) - 1);
  ASSERT_TRUE(duel.tables.created);
  Duel& d = duel.d;
  TestActor& mate = d.w.actor(Vec3{20.0f, 0.0f, 20.0f}, 1);
  d.w.world().players[1].addMember(mate.handle);
  TestActor& victim = d.w.actor(Vec3{40.0f, 0.0f, 40.0f}, 2);

  ASSERT_EQ(d.order().failFlags, 0);
  const EntityHandle punch = d.gun.handle;
  d.w.world().players[1].addKillExperience(victim.handle);
  ASSERT_EQ(d.shooter.getExperienceLevel(), 2);
  ASSERT_FALSE(punch.isValid());
  EntityHandle newPunch = d.shooter.unarmedSlot1;
  ASSERT_TRUE(newPunch.isValid());
  EXPECT_EQ(d.shooter.attackMessage.weapon, newPunch);
  const std::int32_t cost = newPunch.get()->activate(d.shooter.handle);
  ASSERT_GT(cost, 0);

  d.release();
  EXPECT_GT(d.shooter.attackMessage.shots, 0);
  EXPECT_LT(d.target.status.hitPoints, 30);
  EXPECT_FLOAT_EQ(d.shooter.status.actionPoints, 10.0f - static_cast<float>(cost));
}

}  // namespace

namespace {

// The order to fire at a place on the map, as a peer's frame brings it:
// an actor that can fire starts the attack and its release fires the weapon
// and takes the mode's points; a body or an actor knocked out fires nothing, the
// one knocked out told why.
TEST(ActorAttack, AnAttackOnAPlaceComesThroughTheDispatchOnlyFromAnActorThatCanFire) {
  enum class State { Able, Dead, KnockedOut };
  const struct {
    const char* name;
    State state;
    const char* refusal;
  } cases[] = {{"able", State::Able, nullptr},
               {"dead", State::Dead, nullptr},
               {"knocked out", State::KnockedOut, "CombatTooInjured"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Duel d;
    setLoadedRounds(d.gun, 5);
    if (c.state == State::Dead) d.shooter.kill(String());
    if (c.state == State::KnockedOut) d.shooter.unconscious = 1;
    const std::int32_t loaded = d.gun.getAmmoCount();
    const float points = d.shooter.status.actionPoints;
    Command order = command(d.shooter, CommandType::AttackLocation);
    order.x = 14.0f;
    order.y = 0.0f;
    order.z = 10.0f;
    d.shooter.doAction(order);
    if (c.state == State::Able) {
      EXPECT_EQ(d.shooter.getCurrentAction(), "Attack");
      EXPECT_EQ(d.shooter.attackMessage.attacker, d.shooter.handle);
      EXPECT_TRUE(d.shooter.attackMessage.target.isNull());
      EXPECT_EQ(d.shooter.attackMessage.aimPoint, (Vec3{14.0f, 0.5f, 10.0f}));
      // It faces the place: along +x.
      EXPECT_EQ(d.shooter.orientation.row(2), (Vec3{1.0f, 0.0f, 0.0f}));
      d.release();
      EXPECT_EQ(d.gun.spent, 1);
      // "Ranged Single" costs 4.
      EXPECT_FLOAT_EQ(d.shooter.status.actionPoints, points - 4.0f);
      continue;
    }
    EXPECT_NE(d.shooter.getCurrentAction(), "Attack");
    EXPECT_TRUE(d.shooter.attackMessage.attacker.isNull());
    if (c.refusal != nullptr) {
      EXPECT_EQ(d.warnings.countContaining(c.refusal), 1u);
    }
    d.release();
    EXPECT_EQ(d.gun.spent, 0);
    EXPECT_EQ(d.gun.getAmmoCount(), loaded);
    EXPECT_EQ(d.target.status.hitPoints, 30);
  }
}

}  // namespace
