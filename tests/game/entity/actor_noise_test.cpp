// The noise of an attack (who of the AI-run actors around hears it) and
// the reaction of a missed target (its controller hears it, an idle one
// may dodge), with the draws replayed on a generator of the test's own.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine/math/random.h"
#include "tests/game/entity/actor_combat_fixture.h"
#include "tests/support/report_capture.h"

namespace {

using namespace actor_combat;

struct Noise {
  Noise() : attacker(w.actor(Vec3{40.0f, 0.0f, 40.0f}, 1)), gun(w.arm(attacker)) {
    w.world().answers.lineOfSight = true;
    message.attacker = attacker.handle;
    message.weapon = gun.handle;
    message.shots = 1;
  }
  // An actor of the player with an AI brain whose controller listens.
  EarController& hearer(const Vec3& at, std::int32_t player, bool ai = true) {
    TestActor& made = w.actor(at, player);
    return giveEars(made, ai);
  }

  // First: it hears the World's last words too.
  ReportCapture warnings;
  CombatWorld w;
  TestActor& attacker;
  TestGun& gun;
  CombatMessage message;
};

TEST(ActorNoise, AnAttackIsHeardWithinItsRangeHeldToTenToThirty) {
  struct Case {
    float range;
    float radius;
  };
  // A range that is no number (damaged item data) is heard as the least.
  for (const Case& c : {Case{5.0f, 10.0f}, Case{50.0f, 30.0f}, Case{20.0f, 20.0f},
                        Case{std::numeric_limits<float>::quiet_NaN(), 10.0f}}) {
    SCOPED_TRACE(c.range);
    Noise n;
    n.gun.modes[0].maximumRange = c.range;
    EarController& inside = n.hearer(Vec3{40.0f + c.radius - 0.5f, 0.0f, 40.0f}, 2);
    EarController& outside = n.hearer(Vec3{40.0f, 0.0f, 40.0f + c.radius + 0.5f}, 2);
    n.attacker.broadcastCombatNoise(n.message);
    ASSERT_EQ(inside.events.size(), 1u);
    EXPECT_TRUE(outside.events.empty());
    const GameEvent& heard = inside.events[0];
    EXPECT_EQ(heard.name, "hearCombat");
    EXPECT_EQ(heard.subject, n.attacker.handle);
    EXPECT_EQ(heard.position, n.attacker.position);
    EXPECT_FLOAT_EQ(heard.value, 1.0f);
  }
}

TEST(ActorNoise, OnlyAnAIThatSeesTheFightAndIsAnEnemyOfASideHearsIt) {
  struct Case {
    const char* what;
    bool sight;
    std::int32_t player;
    bool ai;
    std::int8_t alignment;
    bool hears;
  };
  const Case cases[] = {
      {"an enemy that sees", true, 2, true, -10, true},
      {"an enemy that sees nothing", false, 2, true, -10, false},
      {"a player's own sentry", true, 2, false, -10, false},
      {"a neutral", true, 2, true, 0, false},
      {"a friend", true, 1, true, -10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Noise n;
    n.w.setAlignment(c.alignment);
    n.w.world().answers.lineOfSight = c.sight;
    EarController& ear = n.hearer(Vec3{45.0f, 0.0f, 40.0f}, c.player, c.ai);
    n.attacker.broadcastCombatNoise(n.message);
    EXPECT_EQ(ear.events.size(), c.hears ? 1u : 0u);
  }
}

// A corpse hears nothing, nor does an actor knocked out: neither the
// noise of a fight it lies in sight of nor a shot that missed it (a blast
// of the same burst killed it first, or knocked it out). Its controller
// would otherwise pass what it "heard" to the squad around it, and an idle
// one would draw for a dodge.
TEST(ActorNoise, NeitherACorpseNorAnActorKnockedOutHearsAnything) {
  for (const bool dead : {true, false}) {
    SCOPED_TRACE(dead ? "dead" : "knocked out");
    Noise n;
    TestActor& guard = n.w.actor(Vec3{45.0f, 0.0f, 40.0f}, 2);
    EarController& ear = giveEars(guard);
    if (dead) {
      guard.kill(String());
      ASSERT_FALSE(guard.isAlive());
      ASSERT_EQ(guard.getCurrentAction(), "");
    } else {
      // Out cold where it stood: a sprite set without the fall leaves the
      // plain action.
      guard.unconscious = 1;
      guard.setSequence("Breathe", String());
      ASSERT_TRUE(guard.isUnconscious());
    }
    n.attacker.broadcastCombatNoise(n.message);
    EXPECT_TRUE(ear.events.empty());
    CombatMessage missed = n.message;
    missed.target = guard.handle;
    missed.shots = 0;
    const std::uint32_t before = n.w.world().random.seed();
    for (int i = 0; i < 20; ++i) guard.hearCombat(missed);
    EXPECT_TRUE(ear.events.empty());
    EXPECT_EQ(n.w.world().random.seed(), before);
    if (!dead) {
      EXPECT_EQ(guard.getCurrentAction(), "Breathe");
    }
  }
}

TEST(ActorNoise, AShotThatLandsFarFromItsTargetIsHeardWhereItLands) {
  Noise n;
  n.gun.modes[0].maximumRange = 5.0f;
  TestActor& target = n.w.actor(Vec3{44.0f, 0.0f, 40.0f}, 2);
  EarController& far = n.hearer(Vec3{70.0f, 0.0f, 41.0f}, 2);
  n.message.target = target.handle;
  // The aim point lies 26 units past the target: beyond the radius of 10.
  n.message.aimPoint = Vec3{70.0f, 0.0f, 40.0f};
  n.attacker.broadcastCombatNoise(n.message);
  EXPECT_EQ(far.events.size(), 1u);
  // So is it by a target whose box spans the int range (an entity read with
  // a position far off the map): its reach is measured without overflow.
  far.events.clear();
  const MapBox filed = target.box;
  constexpr std::int32_t low = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t high = std::numeric_limits<std::int32_t>::max();
  target.box = MapBox{low, filed.y0, low, high, filed.y1, high};
  n.attacker.broadcastCombatNoise(n.message);
  target.box = filed;
  EXPECT_EQ(far.events.size(), 1u);
  // A miss (no rounds) or an aim near the target is heard only at the
  // attacker.
  far.events.clear();
  n.message.shots = 0;
  n.attacker.broadcastCombatNoise(n.message);
  n.message.shots = 1;
  n.message.aimPoint = Vec3{48.0f, 0.0f, 40.0f};
  n.attacker.broadcastCombatNoise(n.message);
  EXPECT_TRUE(far.events.empty());
}

TEST(ActorNoise, AWitnessNearTheAttackerAndWhereTheShotLandsHearsItOnce) {
  // Radius 10. The aim point lies 14 past the target, so the noise is
  // heard round it as well; the witness stands 9 from the attacker and 9
  // from the aim point, inside both spheres.
  Noise n;
  n.gun.modes[0].maximumRange = 5.0f;
  TestActor& target = n.w.actor(Vec3{44.0f, 0.0f, 40.0f}, 2);
  EarController& both = n.hearer(Vec3{49.0f, 0.0f, 40.0f}, 2);
  EarController& landing = n.hearer(Vec3{62.0f, 0.0f, 40.0f}, 2);
  n.message.target = target.handle;
  n.message.aimPoint = Vec3{58.0f, 0.0f, 40.0f};
  n.attacker.broadcastCombatNoise(n.message);
  EXPECT_EQ(both.events.size(), 1u);
  EXPECT_EQ(landing.events.size(), 1u);
}

TEST(ActorNoise, AnIdleMissedTargetDodgesHalfTheTimeABusyOneNever) {
  ReportCapture warnings;
  CombatWorld w;
  TestActor& shooter = w.actor(Vec3{10.0f, 0.0f, 10.0f}, 1);
  TestActor& target = w.actor(Vec3{14.0f, 0.0f, 10.0f}, 2);
  EarController& ear = giveEars(target);
  CombatMessage missed;
  missed.attacker = shooter.handle;
  missed.target = target.handle;
  missed.shots = 0;
  w.world().random.setSeed(4242);
  Random reference(0);
  reference.setSeed(4242);
  int one = 0, two = 0;
  const int tries = 400;
  for (int i = 0; i < tries; ++i) {
    target.setSequence("Breathe", String());
    target.hearCombat(missed);
    String expected = "Breathe";
    if (reference.range(0.0f, 1.0f) > 0.5f)
      expected = reference.range(0.0f, 1.0f) > 0.5f ? "DodgeOne" : "DodgeTwo";
    ASSERT_EQ(target.getCurrentAction(), expected) << i;
    one += expected == "DodgeOne";
    two += expected == "DodgeTwo";
  }
  EXPECT_EQ(ear.events.size(), static_cast<std::size_t>(tries));
  EXPECT_EQ(ear.events[0].name, "hearCombat");
  EXPECT_EQ(ear.events[0].position, target.position);
  // About half dodge, the two dodges alike.
  EXPECT_NEAR(one + two, tries / 2, tries / 8);
  EXPECT_NEAR(one, two, tries / 8);
  // Busy: no dodge and no draw.
  target.setSequence("Pickup", String());
  const std::uint32_t before = w.world().random.seed();
  for (int i = 0; i < 20; ++i) target.hearCombat(missed);
  EXPECT_EQ(target.getCurrentAction(), "Pickup");
  EXPECT_EQ(w.world().random.seed(), before);
}

}  // namespace
