// The shared blast: who a blast reaches (radius, walls, the victim's own
// box, the dead) and the damage of one victim after the ammunition
// multipliers, threshold and resistance, checked against the formula with
// a generator of the same seed.

#include "game/entity/unusable/blast_victims.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/random.h"
#include "game/core/tables.h"
#include "tests/game/entity/blast_fixture.h"

namespace {

using namespace blast_test;

// The blast's expected damage from the formula, drawn from a copy of the
// generator: trunc(range), times the damage multiplier, less the threshold
// and the resisted part, each step truncated, at least 0.
std::int32_t expectedBlastDamage(Random& random, float lo, float hi, float damageMult, float armourMult,
                                 std::int32_t threshold, std::int32_t resist) {
  auto d = static_cast<std::int32_t>(std::trunc(random.range(lo, hi)));
  d = static_cast<std::int32_t>(std::trunc(static_cast<float>(d) * damageMult));
  d = static_cast<std::int32_t>(
      std::trunc(static_cast<float>(d) - static_cast<float>(threshold) * armourMult));
  d = static_cast<std::int32_t>(std::trunc(
      static_cast<float>(d) - static_cast<float>(d) * static_cast<float>(resist) * armourMult * 0.01f));
  return d < 0 ? 0 : d;
}

// A blast from the source's position, of radius 2 and the given damages.
BlastSettings blastFrom(BlastWall& source, std::int32_t minDamage, std::int32_t maxDamage) {
  BlastSettings settings;
  settings.source = &source;
  settings.centre = source.position;
  settings.radius = 2.0f;
  settings.minDamage = minDamage;
  settings.maxDamage = maxDamage;
  return settings;
}

TEST(BlastVictimsTest, DamageAfterMultipliersThresholdAndResistance) {
  struct Case {
    const char* variant;
    const char* baseType;
    std::int32_t minDamage, maxDamage, threshold, resist;
  };
  const Case cases[] = {
      {"None", "normal", 5, 15, 0, 0},    {"None", "explode", 20, 40, 4, 0},
      {"Ball", "explode", 20, 40, 4, 25}, {"Armour Piercing", "fire", 30, 31, 10, 50},
      {"None", "normal", 3, 4, 50, 0},    {"Large Explosive", "gas", 10, 20, 2, 90},
      {"None", "normal", 7, 7, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.variant << " " << c.baseType << " " << c.threshold << "/"
                                    << c.resist);
    ActorWorld w;
    BlastWall& source = BlastWall::make(Vec3{10.0f, 0.0f, 10.0f}, 0, 0, 0);
    BlastDummy& victim = BlastDummy::make(Vec3{11.0f, 0.0f, 10.0f});
    setDerivedStat(victim.attributes, String(c.baseType) + "Thresh", c.threshold);
    setDerivedStat(victim.attributes, String(c.baseType) + "Resist", c.resist);
    BlastSettings settings = blastFrom(source, c.minDamage, c.maxDamage);
    settings.damageBaseType = c.baseType;
    settings.ammoVariant = c.variant;
    Random copy = w.world().random;
    EXPECT_EQ(blastVictims(settings), 1);
    ASSERT_EQ(victim.taken.size(), 1u);
    const CombatMessage& m = victim.taken[0];
    EXPECT_EQ(m.damage,
              expectedBlastDamage(copy, static_cast<float>(c.minDamage), static_cast<float>(c.maxDamage),
                                  Tables::ammoDamageMultiplier(c.variant),
                                  Tables::ammoArmourMultiplier(c.variant), c.threshold, c.resist));
    EXPECT_EQ(w.world().random.seed(), copy.seed()) << "one draw per victim";
    EXPECT_EQ(m.attacker, source.handle);
    EXPECT_EQ(m.weapon, source.handle);
    EXPECT_EQ(m.target, victim.handle);
    EXPECT_EQ(m.shots, 1);
    EXPECT_EQ(m.location, Tables::hitLocationIndex("None"));
    EXPECT_EQ(m.aimPoint.x, 10.0f);
    EXPECT_EQ(m.launchPoint.x, 10.0f);
    EXPECT_EQ(m.critical.hitEffects(), 0);
  }
}

// A blast the threshold stops does nothing, whatever the resistance: the
// resisted share of a damage below zero is itself below zero, so taking it
// off would turn the stopped blast into a wound once the resistance times
// the rounds' armour factor passes 100 %, the more so the thicker the
// armour. Each case's blast is 10 (range 10..10), and the damage is 0.
TEST(BlastVictimsTest, ABlastTheThresholdStopsDoesNothingWhateverTheResistance) {
  const struct {
    const char* variant;  // its damage and armour factors
    std::int32_t threshold, resist;
  } cases[] = {
      {"None", 20, 150},             // -10 less -15 would be 5
      {"None", 100, 200},            // -90 less -180 would be 90
      {"Explosive", 20, 90},         // 18 - 24 = -6 less -6.48 would be 0 (0.48)
      {"Explosive", 40, 90},         // 18 - 48 = -30 less -32.4 would be 2
      {"Non-Lethal", 10, 80},        // 0 - 15 = -15 less -18 would be 3
      {"Large Explosive", 30, 100},  // 30 - 36 = -6 less -7.2 would be 1
      {"None", 10, 0},               // exactly stopped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.variant << " " << c.threshold << "/" << c.resist);
    ActorWorld w;
    BlastWall& source = BlastWall::make(Vec3{10.0f, 0.0f, 10.0f}, 0, 0, 0);
    BlastDummy& victim = BlastDummy::make(Vec3{11.0f, 0.0f, 10.0f});
    setDerivedStat(victim.attributes, "explodeThresh", c.threshold);
    setDerivedStat(victim.attributes, "explodeResist", c.resist);
    BlastSettings settings = blastFrom(source, 10, 10);
    settings.damageBaseType = "explode";
    settings.ammoVariant = c.variant;
    EXPECT_EQ(blastVictims(settings), 1);
    ASSERT_EQ(victim.taken.size(), 1u);
    EXPECT_EQ(victim.taken[0].damage, 0);
  }
}

// Who the blast reaches: beyond the radius, behind a wall, dead, or the
// source itself takes nothing; the victim's own (solid) box and the box of
// the source it starts in never block.
TEST(BlastVictimsTest, ReachRadiusWallsOwnBoxAndTheDead) {
  struct Case {
    const char* name;
    Vec3 victimAt;
    bool wall;  // a 2 x 16 x 8 block half-way between, across the line
    bool alive;
    float radius;
    bool hit;
  };
  const Case cases[] = {
      {"in range, open ground", {12.0f, 0.0f, 10.0f}, false, true, 3.0f, true},
      {"behind a wall", {12.0f, 0.0f, 10.0f}, true, true, 3.0f, false},
      {"beyond the radius", {14.0f, 0.0f, 10.0f}, false, true, 3.0f, false},
      {"radius 0", {10.5f, 0.0f, 10.0f}, false, true, 0.0f, false},
      {"dead", {12.0f, 0.0f, 10.0f}, false, false, 3.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ActorWorld w;
    // The source is a solid block too: the blast starts inside it.
    BlastWall& source = BlastWall::make(Vec3{10.0f, 0.0f, 10.0f}, 2, 4, 2);
    BlastDummy& victim = BlastDummy::make(c.victimAt);
    victim.alive = c.alive;
    if (c.wall) BlastWall::make(Vec3{11.0f, 0.0f, 10.0f}, 2, 16, 8);
    BlastSettings settings;
    settings.source = &source;
    settings.centre = Vec3{10.0f, 0.5f, 10.0f};
    settings.radius = c.radius;
    settings.minDamage = settings.maxDamage = 9;
    const std::uint32_t before = w.world().random.seed();
    EXPECT_EQ(blastVictims(settings), c.hit ? 1 : 0);
    EXPECT_EQ(victim.taken.size(), c.hit ? 1u : 0u);
    if (c.hit) {
      EXPECT_EQ(victim.taken[0].damage, 9);
    } else {
      EXPECT_EQ(w.world().random.seed(), before) << "no draw for a spared entity";
    }
  }
}

// An actor standing is hit in a leg by a mine (one 15-bit draw), a prone
// one is not; a trap's critical roll draws before the damage.
TEST(BlastVictimsTest, MineLegHitsAndTrapCriticalsDrawInOrder) {
  for (const bool prone : {false, true}) {
    SCOPED_TRACE(prone ? "prone" : "standing");
    ActorWorld w;
    BlastWall& source = BlastWall::make(Vec3{10.0f, 0.0f, 10.0f}, 0, 0, 0);
    BlastDummy& victim = BlastDummy::make(Vec3{11.0f, 0.0f, 10.0f}, true);
    victim.prone = prone;
    BlastSettings settings = blastFrom(source, 10, 20);
    settings.legHits = true;
    settings.rollsCriticals = true;
    settings.criticalChance = 0;  // c = 0 - draw: never above 0, one draw
    settings.location = "";
    Random copy = w.world().random;
    String location = "";
    if (!prone) location = static_cast<float>(copy.draw()) / 32768.0f > 0.5f ? "Left Leg" : "Right Leg";
    copy.range(0.0f, 100.0f);
    const std::int32_t damage = expectedBlastDamage(copy, 10.0f, 20.0f, 1.0f, 1.0f, 0, 0);
    blastVictims(settings);
    ASSERT_EQ(victim.taken.size(), 1u);
    EXPECT_EQ(victim.taken[0].location, Tables::hitLocationIndex(location));
    EXPECT_EQ(victim.taken[0].damage, damage);
    EXPECT_EQ(w.world().random.seed(), copy.seed());
  }
}

TEST(BlastVictimsTest, TheLeastCriticalChanceNeverRollsACritical) {
  // A critical chance at the bottom of the int range (a damaged trap file)
  // less the draw stays at the bottom: no critical, one draw, the plain
  // damage; it wrapped round to a certain critical.
  ActorWorld w;
  BlastWall& source = BlastWall::make(Vec3{10.0f, 0.0f, 10.0f}, 0, 0, 0);
  BlastDummy& victim = BlastDummy::make(Vec3{11.0f, 0.0f, 10.0f}, true);
  BlastSettings settings = blastFrom(source, 10, 20);
  settings.rollsCriticals = true;
  settings.criticalChance = INT32_MIN;
  // Seeds whose draw of the chance is above 0.
  for (const std::uint32_t seed : {4242u, 77777u, 123456u}) {
    SCOPED_TRACE(seed);
    w.world().random.setSeed(seed);
    victim.taken.clear();
    Random copy = w.world().random;
    copy.range(0.0f, 100.0f);
    const std::int32_t damage = expectedBlastDamage(copy, 10.0f, 20.0f, 1.0f, 1.0f, 0, 0);
    blastVictims(settings);
    ASSERT_EQ(victim.taken.size(), 1u);
    EXPECT_EQ(victim.taken[0].critical.hitEffects(), 0);
    EXPECT_EQ(victim.taken[0].damage, damage);
    EXPECT_EQ(w.world().random.seed(), copy.seed());
  }
}

// The search box: four cells a world unit, truncated toward zero, one more
// on the far side; a negative radius orders the ends.
TEST(BlastVictimsTest, SearchBoxCoversTheSphere) {
  const MapBox a = blastSearchBox(Vec3{10.0f, 0.0f, 2.3f}, 2.0f);
  EXPECT_EQ(a, (MapBox{32, -8, 1, 49, 9, 18}));
  const MapBox b = blastSearchBox(Vec3{1.0f, 1.0f, 1.0f}, -0.5f);
  EXPECT_EQ(b, (MapBox{2, 2, 2, 7, 7, 7}));
}

}  // namespace

namespace {

// A trap's blast over three victims, twice from the same seed: the same
// damages, critical results and generator state.
TEST(BlastVictimsTest, SameSeedSameBlast) {
  struct Outcome {
    std::vector<std::int32_t> damages;
    std::vector<std::uint16_t> effects;
    std::uint32_t seed = 0;
  };
  const auto blastOnce = [] {
    ActorWorld w;
    w.world().random.setSeed(424242);
    BlastWall& source = BlastWall::make(Vec3{10.0f, 0.0f, 10.0f}, 0, 0, 0);
    std::vector<BlastDummy*> victims;
    for (const float dx : {-1.0f, 0.7f, 1.5f})
      victims.push_back(&BlastDummy::make(Vec3{10.0f + dx, 0.0f, 10.3f}, true));
    BlastSettings settings = blastFrom(source, 5, 40);
    settings.legHits = true;
    settings.rollsCriticals = true;
    settings.criticalChance = 60;
    EXPECT_EQ(blastVictims(settings), 3);
    Outcome outcome;
    for (BlastDummy* v : victims) {
      EXPECT_EQ(v->taken.size(), 1u);
      if (v->taken.empty()) continue;
      outcome.damages.push_back(v->taken[0].damage);
      outcome.effects.push_back(v->taken[0].critical.hitEffects());
    }
    outcome.seed = w.world().random.seed();
    return outcome;
  };
  const Outcome a = blastOnce();
  const Outcome b = blastOnce();
  EXPECT_EQ(a.damages, b.damages);
  EXPECT_EQ(a.effects, b.effects);
  EXPECT_EQ(a.seed, b.seed);
  EXPECT_NE(a.seed, 424242u);
}

}  // namespace
