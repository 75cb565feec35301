// Attack resolution: the entry point's clamps and critical-failure roll
// with its five draws, the fumble chance by luck and traits, the single
// shot against the projectile at a tie, the projectile's scatter, the
// burst at a target and at a point with its shares of the shots, the spray
// without candidates and the cone's scale at both ends. Every case checks
// the World's generator against the reference replaying the same draws.

#include "game/core/attack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "game/core/combat_text.h"
#include "game/core/hit_chance.h"
#include "game/entity/unusable/combat_fx.h"
#include "tests/game/core/combat_fixture.h"
#include "tests/support/report_capture.h"

namespace {

using namespace combat_test;

// The shot with the weapon active (chance 45 + skill; see the hit-chance
// tests).
struct Fight : Shot {
  Fight() { a.activeItem = w.handle; }
  World& world() { return cw.world(); }
  void seed(std::uint32_t s) { world().random.setSeed(s); }

  // The combat effects in the World, oldest first.
  std::vector<CombatFX*> effects() {
    std::vector<CombatFX*> out;
    for (const World::EntityEntry& entry : world().entities)
      if (auto* fx = dynamic_cast<CombatFX*>(entry.entity); fx != nullptr && fx->pendingRemoval == 0)
        out.push_back(fx);
    return out;
  }
  // Lands every effect; a miss shown without texts is reported, quietly.
  void landAll() {
    ReportCapture quiet;
    for (CombatFX* fx : effects()) fx->projectileArrived();
  }
};

// The first seed from 1 whose reference draws satisfy the test.
std::uint32_t findSeed(const std::function<bool(RefRandom&)>& wanted) {
  for (std::uint32_t seed = 1;; ++seed) {
    RefRandom ref(seed);
    if (wanted(ref)) return seed;
  }
}

// The first seed whose first draw is no fumble and whose second, the
// to-hit roll, lies in 50..90 (a chance the skill can meet), with that roll.
struct ToHitSeed {
  std::uint32_t seed;
  std::int32_t roll;
};
ToHitSeed seedWithToHitRoll() {
  const std::uint32_t seed = findSeed([](RefRandom& r) {
    const std::int32_t fumble = r.roll();
    const std::int32_t roll = r.roll();
    return fumble >= 3 && roll >= 50 && roll <= 90;
  });
  RefRandom probe(seed);
  probe.raw();
  return {seed, probe.roll()};
}

TEST(FumbleChance, ByLuckAndTraits) {
  struct Case {
    const char* what;
    std::int32_t luck;
    void (*set)(Fighter& a, Fighter& t);
    std::int32_t f;
  };
  const Case cases[] = {
      {"luck 10", 10, [](Fighter&, Fighter&) {}, 1},
      {"luck 8", 8, [](Fighter&, Fighter&) {}, 2},
      {"luck 5", 5, [](Fighter&, Fighter&) {}, 3},
      {"luck 0", 0, [](Fighter&, Fighter&) {}, 4},
      {"luck -4", -4, [](Fighter&, Fighter&) {}, 4},
      {"a jinxed attacker, luck 10", 10,
       [](Fighter& a, Fighter&) { a.attributes.oTraits.flags[OTraits::jinxed] = true; }, 5},
      {"a jinxed attacker, luck 0", 0,
       [](Fighter& a, Fighter&) { a.attributes.oTraits.flags[OTraits::jinxed] = true; }, 8},
      {"a jinxed target", 8, [](Fighter&, Fighter& t) { t.attributes.oTraits.flags[OTraits::jinxed] = true; },
       5},
      {"fearing the reaper", 2,
       [](Fighter& a, Fighter&) { a.attributes.oTraits.flags[OTraits::fearTheReaper] = true; }, 8},
      {"a robot", 0, [](Fighter& a, Fighter&) { a.attributes.oTraits.flags[OTraits::robot] = true; }, 0},
      {"a jinxed robot", 0,
       [](Fighter& a, Fighter&) {
         a.attributes.oTraits.flags[OTraits::robot] = true;
         a.attributes.oTraits.flags[OTraits::jinxed] = true;
       },
       0},
      {"a robot with its third slot", 0,
       [](Fighter& a, Fighter&) {
         a.attributes.oTraits.flags[OTraits::robot] = true;
         a.attributes.oTraits.flags[OTraits::skimrod3] = true;
       },
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fight f;
    f.a.attributes.stats[Stats::luck] = c.luck;
    c.set(f.a, f.t);
    EXPECT_EQ(fumbleChance(f.a, f.t), c.f);
  }
}

TEST(ResolveAttack, ACriticalFailureFiresNothingAndCostsFiveDraws) {
  // Luck 0: f = 4; a roll of 3 fails, a roll of 4 does not.
  for (std::int32_t roll : {0, 3, 4}) {
    SCOPED_TRACE(roll);
    Fight f;
    f.a.attributes.stats[Stats::luck] = 0;
    f.a.attributes.skills[Skills::smallGuns] = 90;
    const std::uint32_t seed = seedGivingRaw(rawForRoll(roll));
    f.seed(seed);
    f.msg.shots = 3;
    // Turns on: the attack starts combat whether it fires or not.
    f.world().gameSettings.turnBased = 1;
    f.world().players[1].squad = {f.a.handle};
    resolveAttack(f.msg, "None");
    if (roll < 4) {
      EXPECT_EQ(f.msg.shots, 0);
      EXPECT_EQ(f.msg.critical.hitEffects(), 0);
      EXPECT_EQ(f.msg.critical.fumbleFlags, 0);
      EXPECT_EQ(f.msg.critical.extraEffects(), 0u);
      EXPECT_TRUE(f.t.taken.empty());
      EXPECT_TRUE(f.t.heard.empty());
      EXPECT_EQ(f.world().random.seed(), advanced(seed, 5));
    } else {
      EXPECT_TRUE(!f.t.taken.empty() || !f.t.heard.empty());
      EXPECT_NE(f.world().random.seed(), advanced(seed, 5));
    }
    EXPECT_EQ(f.world().turnMode, 1);
    EXPECT_EQ(f.world().getTurnEntity(), f.a.handle);
  }
}

TEST(ResolveAttack, AnAttackStartsCombatOnlyWhileTheSettingTurnsItOn) {
  for (std::int32_t setting : {0, 1, 2}) {
    SCOPED_TRACE(setting);
    Fight f;
    f.world().gameSettings.turnBased = setting;
    f.world().players[1].squad = {f.a.handle, f.t.handle};
    resolveAttack(f.msg, "None");
    EXPECT_EQ(f.world().turnMode, setting);
    // Setting 1: a group a character; 2: the human squad is one group.
    EXPECT_EQ(f.world().turnGroups.size(), setting == 1 ? 2u : setting == 2 ? 1u : 0u);
  }
}

TEST(ResolveAttack, AVehicleNeverFailsButStillDrawsTheRoll) {
  Fight f;
  f.a.attributes.stats[Stats::luck] = 0;
  const std::uint32_t seed = seedGivingRaw(rawForRoll(0));
  f.seed(seed);
  f.msg.shots = 7;
  resolveAttack(f.msg, "vehicle");
  // The ram: one shot, knock-over; the damage is filled in and nobody
  // takes it here. Draws: the roll, the critical roll, one damage.
  EXPECT_EQ(f.msg.shots, 1);
  EXPECT_EQ(f.msg.critical.hitFlags & CriticalResult::KnockOver, CriticalResult::KnockOver);
  EXPECT_EQ(f.msg.damage, 10);
  EXPECT_TRUE(f.t.taken.empty());
  EXPECT_EQ(f.world().random.seed(), advanced(seed, 3));
}

TEST(ResolveAttack, PreparesTheMessage) {
  {
    // A dead target: the attack goes to its point; a target that is not a
    // body loses the aimed location.
    Fight f;
    f.t.alive = false;
    f.msg.location = 2;
    f.msg.shots = -5;
    f.w.modes[0].hasProjectile = true;
    f.seed(findSeed([](RefRandom& r) { return r.roll() >= 3; }));
    resolveAttack(f.msg, "None");
    EXPECT_TRUE(f.msg.target.isNull());
    EXPECT_EQ(f.msg.location, 0);
    EXPECT_EQ(f.msg.shots, 1);
    EXPECT_EQ(f.effects().size(), 1u);
    f.landAll();
  }
  {
    // A live target: the aim point becomes its position; 800 shots become
    // 500 projectiles.
    Fight f;
    f.w.modes[0].hasProjectile = true;
    f.msg.aimPoint = {0.0f, 0.0f, 0.0f};
    f.msg.location = 2;
    f.msg.shots = 800;
    f.seed(findSeed([](RefRandom& r) { return r.roll() >= 3; }));
    resolveAttack(f.msg, "Straight");
    EXPECT_EQ(f.msg.aimPoint, f.t.position);
    EXPECT_EQ(f.msg.location, 2);
    EXPECT_EQ(f.msg.shots, 500);
    EXPECT_EQ(f.effects().size(), 500u);
    f.landAll();
  }
}

TEST(SingleAttack, HitsOnlyBelowTheChanceAndTheMissIsHeard) {
  // The second draw is the to-hit roll r; the chance is set to r (a tie:
  // miss) or r + 1 (hit) through the skill (chance = 45 + skill).
  const auto [seed, roll] = seedWithToHitRoll();
  for (const std::int32_t chance : {roll, roll + 1}) {
    SCOPED_TRACE(chance);
    Fight f;
    f.a.attributes.skills[Skills::smallGuns] = chance - 45;
    ASSERT_EQ(calcHitChance(f.a, f.t, f.t.position, f.w, "").chance, chance);
    f.seed(seed);
    resolveAttack(f.msg, "None");
    if (chance == roll) {
      EXPECT_EQ(f.msg.shots, 0);
      EXPECT_EQ(f.t.heard.size(), 1u);
      EXPECT_TRUE(f.t.taken.empty());
      EXPECT_EQ(f.world().random.seed(), advanced(seed, 2));
    } else {
      EXPECT_EQ(f.msg.shots, 1);
      ASSERT_EQ(f.t.taken.size(), 1u);
      EXPECT_EQ(f.t.taken[0].damage, 10);
      // The roll, the to-hit roll, the critical roll, the damage.
      EXPECT_EQ(f.world().random.seed(), advanced(seed, 4));
    }
  }
}

TEST(ProjectileAttack, ATieHitsAndEveryShotFliesOnItsOwn) {
  const auto [seed, roll] = seedWithToHitRoll();
  Fight f;
  f.w.modes[0].hasProjectile = true;
  f.a.attributes.skills[Skills::smallGuns] = roll - 45;
  f.msg.shots = 3;
  f.seed(seed);
  resolveAttack(f.msg, "None");
  // Margin 0 hits: three copies of one shot each, aimed at the target,
  // launched from the attacker's eye point; no draw beyond the two rolls.
  EXPECT_EQ(f.msg.shots, 3);
  EXPECT_EQ(f.msg.launchPoint, (Vec3{10.0f, 12 * 0.25f * 0.95f, 10.0f}));
  const std::vector<CombatFX*> fx = f.effects();
  ASSERT_EQ(fx.size(), 3u);
  for (CombatFX* e : fx) {
    EXPECT_EQ(e->impact.shots, 1);
    EXPECT_EQ(e->impact.aimPoint, f.t.position);
    EXPECT_FALSE(e->blocked);
  }
  EXPECT_EQ(f.world().random.seed(), advanced(seed, 2));
  // Each lands on the next tick: one critical roll and one damage draw.
  for (CombatFX* e : fx) {
    EXPECT_GT(e->nextEngineThink(), f.world().tickTime);
    e->projectileArrived();
    EXPECT_EQ(e->pendingRemoval, 1);
  }
  ASSERT_EQ(f.t.taken.size(), 3u);
  EXPECT_EQ(f.world().random.seed(), advanced(seed, 2 + 3 * 2));
}

TEST(ProjectileAttack, AMissScattersIntoOneQuadrant) {
  struct Case {
    const char* what;
    float targetX;
    float range;
    float radius;
    std::int32_t missBy;
  };
  const Case cases[] = {
      {"a near miss", 14.0f, 20.0f, 0.0f, 30},
      {"a grenade", 14.0f, 20.0f, 2.0f, 10},
      // Gap 99: min(m x 99 x 0.005, 20) is 20 for m of 41 or more.
      {"far", 110.0f, 200.0f, 0.0f, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint32_t seed = findSeed([&c](RefRandom& r) {
      const std::int32_t fumble = r.roll();
      const std::int32_t roll = r.roll();
      return fumble >= 3 && roll >= c.missBy + 1 && roll <= 95;
    });
    RefRandom ref(seed);
    ref.raw();
    const std::int32_t roll = ref.roll();
    Fight f;
    f.w.modes[0].hasProjectile = true;
    f.w.modes[0].maximumRange = c.range;
    f.w.damageRadius = c.radius;
    f.cw.place(f.t, {c.targetX, 0.0f, 10.0f});
    f.msg = attackMessage(f.a, f.t, f.w);
    f.msg.shots = 4;
    const std::int32_t raw = calcHitChance(f.a, f.t, f.t.position, f.w, "").rawChance;
    // Hold the chance below the roll by missBy with the skill.
    f.a.attributes.skills[Skills::smallGuns] += roll - c.missBy - raw;
    ASSERT_EQ(calcHitChance(f.a, f.t, f.t.position, f.w, "").chance, roll - c.missBy);
    f.seed(seed);
    resolveAttack(f.msg, "None");

    const float d = combatDistance(f.a, f.t, f.t.position);
    const float deviation = std::min(static_cast<float>(c.missBy) * d * 0.005f, 20.0f);
    const std::vector<CombatFX*> fx = f.effects();
    ASSERT_EQ(fx.size(), 4u);
    for (CombatFX* e : fx) {
      const float a = ref.unit();
      const float b = ref.unit();
      const bool reversed = ref.unit() > 0.5f;
      const Vec3 offset = e->impact.aimPoint - f.t.position;
      EXPECT_NEAR(length(offset), deviation, 1e-3f);
      EXPECT_FLOAT_EQ(offset.y, 0.0f);
      const float sign = reversed ? -1.0f : 1.0f;
      EXPECT_GE(offset.x * sign, 0.0f);
      EXPECT_GE(offset.z * sign, 0.0f);
      EXPECT_NEAR(offset.x * sign * a, offset.z * sign * b, 1e-3f);
      // A miss without a blast does nothing where it lands.
      EXPECT_EQ(e->impact.shots, c.radius > 0.0f ? 1 : 0);
    }
    EXPECT_EQ(f.world().random.seed(), ref.state());
    EXPECT_EQ(c.what == std::string("far"), deviation == 20.0f);
    f.landAll();
  }
}

TEST(ProjectileAttack, AMissLandingOnALiveTargetIsShownAsAMiss) {
  Fight f;
  TableScope combat(language.combatTable, "CombatMissTarget = \"<attacker> misses <target>.\"\n");
  f.t.playerIndex = CombatWorld::computer;
  f.w.modes[0].hasProjectile = true;
  f.a.attributes.skills[Skills::smallGuns] = -200;
  f.seed(findSeed([](RefRandom& r) { return r.roll() >= 3; }));
  resolveAttack(f.msg, "None");
  f.landAll();
  ASSERT_EQ(f.cw.listener.entityLines.size(), 2u);
  EXPECT_EQ(f.cw.listener.entityLines[0].text, "Fighter misses Fighter.");
  EXPECT_EQ(f.cw.listener.entityLines[0].entity, f.t.handle);
  EXPECT_EQ(f.cw.listener.entityLines[1].entity, f.a.handle);
  EXPECT_TRUE(f.t.taken.empty());
}

// A burst weapon of range 20 held by a shooter at (10, 0, 10) with skill
// 50 (a miss pool of 50).
struct Burst : Fight {
  Burst() { w.modes[0].spread = "Burst"; }
};

// Replays the second pass of a spread: n shots for each candidate, the
// hits among them, and for a candidate with hits the critical roll and a
// damage draw per hit.
struct Share {
  Fighter* f;
  std::int32_t chance;
};
std::vector<std::int32_t> replayShares(RefRandom& ref, const std::vector<Share>& shares, std::int32_t total,
                                       std::int32_t shots, std::int32_t cap) {
  std::vector<std::int32_t> hits;
  std::int32_t left = shots;
  for (const Share& s : shares) {
    if (left < 1) break;
    const std::int32_t c = std::min(s.chance, cap);
    std::int32_t n =
        total == 0
            ? 1
            : static_cast<std::int32_t>(
                  static_cast<float>(c) * static_cast<float>(shots) / static_cast<float>(total) + 0.5f);
    n = std::max(1, std::min(n, left));
    left -= n;
    std::int32_t h = 0;
    for (std::int32_t i = 0; i < n; ++i)
      if (ref.roll() < c) ++h;
    if (h > 0) {
      ref.raw();
      for (std::int32_t i = 0; i < h; ++i) ref.raw();
    }
    hits.push_back(h);
  }
  return hits;
}

TEST(BurstAttack, AtALiveTargetTheOthersGetStrayChances) {
  for (std::uint32_t seed : {11u, 12u, 13u, 14u}) {
    SCOPED_TRACE(seed);
    Burst b;
    // The target 10 along x; a bystander just beyond it, in front of it
    // (no critical chance), and one far off the line.
    b.cw.place(b.t, {20.0f, 0.0f, 10.0f});
    Fighter& by = b.cw.fighter({24.0f, 0.0f, 9.5f});
    Fighter& off = b.cw.fighter({20.0f, 0.0f, 22.0f});
    b.msg = attackMessage(b.a, b.t, b.w);
    b.msg.shots = 10;
    b.seed(seed);
    RefRandom ref(seed);
    if (ref.roll() < 3) continue;

    const LineOfFireResult target = calcHitChance(b.a, b.t, b.t.position, b.w, "");
    const LineOfFireResult stray = strayChance(b.a, b.t.position, by, b.w);
    const LineOfFireResult wide = strayChance(b.a, b.t.position, off, b.w);
    ASSERT_EQ(target.failFlags, 0);
    ASSERT_EQ(stray.failFlags, 0);
    ASSERT_NE(wide.failFlags, 0);
    // The shooter (flagged: its own target), the target, the bystander.
    const std::int32_t total = 50 + target.chance + stray.chance;
    const std::vector<std::int32_t> hits =
        replayShares(ref, {{&b.t, target.chance}, {&by, stray.chance}}, total, 10, 70);
    resolveAttack(b.msg, "Burst");
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(b.t.damageTaken.empty() ? 0 : b.t.damageTaken[0], hits[0] * 10);
    EXPECT_EQ(by.damageTaken.empty() ? 0 : by.damageTaken[0], hits[1] * 10);
    EXPECT_EQ(b.t.heard.size(), hits[0] == 0 ? 1u : 0u);
    EXPECT_TRUE(off.taken.empty() && off.heard.empty());
    EXPECT_TRUE(b.a.heard.empty());
    EXPECT_EQ(b.msg.shots, hits[0] + hits[1] > 0 ? 10 : 0);
    EXPECT_EQ(b.world().random.seed(), ref.state());
  }
}

TEST(BurstAttack, AtAPointTheShooterCountsWithChanceZero) {
  // Aimed along x, the shooter lies exactly on its candidate sphere.
  const std::uint32_t seed = findSeed([](RefRandom& r) { return r.roll() >= 3; });
  Burst b;
  b.cw.place(b.t, {20.0f, 0.0f, 10.5f});
  b.msg.target = EntityHandle();
  b.msg.aimPoint = {20.0f, 0.0f, 10.0f};
  b.msg.shots = 6;
  b.seed(seed);
  RefRandom ref(seed);
  ref.raw();
  // A single shot without a target entity bursts at its point: the
  // shooter first, with chance 0 and one shot, then the fighter by
  // calcHitChance with the aim point.
  const LineOfFireResult near = calcHitChance(b.a, b.t, b.msg.aimPoint, b.w, "");
  ASSERT_EQ(near.failFlags, 0);
  const std::int32_t total = 50 + 0 + near.chance;
  const std::vector<std::int32_t> hits = replayShares(ref, {{&b.a, 0}, {&b.t, near.chance}}, total, 6, 70);
  resolveAttack(b.msg, "None");
  EXPECT_EQ(hits[0], 0);
  EXPECT_EQ(b.a.heard.size(), 1u);
  EXPECT_TRUE(b.a.taken.empty());
  EXPECT_EQ(b.t.taken.size(), hits[1] > 0 ? 1u : 0u);
  EXPECT_EQ(b.world().random.seed(), ref.state());
}

TEST(BurstAttack, SkillOf100WithOnlyZeroChancesGivesEachOneShot) {
  const std::uint32_t seed = findSeed([](RefRandom& r) { return r.roll() >= 3; });
  Burst b;
  b.a.attributes.skills[Skills::smallGuns] = 100;
  b.t.attributes.derived[Derived::armorClass] = 400;
  Fighter& other = b.cw.fighter({15.0f, 0.0f, 9.0f});
  other.attributes.derived[Derived::armorClass] = 400;
  b.msg.target = EntityHandle();
  b.msg.aimPoint = {14.0f, 0.0f, 10.0f};
  b.msg.shots = 9;
  ASSERT_EQ(calcHitChance(b.a, b.t, b.msg.aimPoint, b.w, "").chance, 0);
  b.seed(seed);
  resolveAttack(b.msg, "Burst");
  // Total 0: the shooter, the target and the other one shot each, none
  // can hit.
  EXPECT_EQ(b.msg.shots, 0);
  EXPECT_EQ(b.a.heard.size(), 1u);
  EXPECT_EQ(b.t.heard.size(), 1u);
  EXPECT_EQ(other.heard.size(), 1u);
  EXPECT_EQ(b.world().random.seed(), advanced(seed, 1 + 3));
}

TEST(SprayAttack, WithoutAChanceNothingIsFired) {
  const std::uint32_t seed = findSeed([](RefRandom& r) { return r.roll() >= 3; });
  Fight f;
  f.w.modes[0].spread = "Spray";
  f.a.attributes.skills[Skills::smallGuns] = 100;
  f.t.attributes.derived[Derived::armorClass] = 400;
  f.msg.shots = 9;
  f.seed(seed);
  resolveAttack(f.msg, "Spray");
  EXPECT_EQ(f.msg.shots, 0);
  EXPECT_TRUE(f.t.heard.empty());
  EXPECT_EQ(f.world().random.seed(), advanced(seed, 1));
}

TEST(SprayAttack, ASkillAtTheBottomOfTheIntRangeMissesWithEveryShot) {
  // A skill from a damaged file: what it lacks of 100 passes an int, all
  // misses; the target's share is still one shot, which cannot hit.
  const std::uint32_t seed = findSeed([](RefRandom& r) { return r.roll() >= 3; });
  Fight f;
  f.w.modes[0].spread = "Spray";
  f.a.attributes.skills[Skills::smallGuns] = std::numeric_limits<std::int32_t>::min();
  f.msg.shots = 9;
  f.seed(seed);
  resolveAttack(f.msg, "Spray");
  EXPECT_EQ(f.msg.shots, 0);
  EXPECT_EQ(f.t.heard.size(), 1u);
  EXPECT_TRUE(f.t.damageTaken.empty());
  EXPECT_EQ(f.world().random.seed(), advanced(seed, 1 + 1));
}

TEST(SprayAttack, SharesTheShotsByTheSprayChances) {
  for (std::uint32_t seed : {21u, 22u, 23u}) {
    SCOPED_TRACE(seed);
    Fight f;
    f.w.modes[0].spread = "Spray";
    Fighter& beside = f.cw.fighter({15.0f, 0.0f, 8.5f});
    f.msg.shots = 8;
    f.seed(seed);
    RefRandom ref(seed);
    if (ref.roll() < 3) continue;
    const LineOfFireResult first = sprayChance(f.a, f.t.position, f.t, f.w);
    const LineOfFireResult second = sprayChance(f.a, f.t.position, beside, f.w);
    ASSERT_EQ(first.failFlags, 0);
    ASSERT_EQ(second.failFlags, 0);
    const std::int32_t total = 50 + first.chance + second.chance;
    const std::vector<std::int32_t> hits =
        replayShares(ref, {{&f.t, first.chance}, {&beside, second.chance}}, total, 8, 100);
    resolveAttack(f.msg, "Spray");
    EXPECT_EQ(f.t.damageTaken.empty() ? 0 : f.t.damageTaken[0], hits[0] * 10);
    EXPECT_EQ(beside.damageTaken.empty() ? 0 : beside.damageTaken[0], hits[1] * 10);
    EXPECT_EQ(f.world().random.seed(), ref.state());
  }
}

TEST(ConeAttack, ScaleFromFullForceAtTheMuzzleToTheFloor) {
  struct Case {
    const char* what;
    float range;
    float distance;
    std::int32_t damage;
  };
  const Case cases[] = {
      {"at the muzzle", 2.0f, 0.0f, 25},
      // 2.5 - 2 x 2.5 / 2 = 0, beyond 1.15 times the range: raised to 0.2.
      {"past 1.15 times the range", 2.0f, 2.5f, 2},
      // 2.5 - 2 x 1 / 2 = 1.5.
      {"half way", 2.0f, 1.0f, 15},
      // A mode without range: 2.5 rather than a division by zero.
      {"a mode without range", 0.0f, 0.0f, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fight f;
    f.w.modes[0].spread = "Cone";
    f.w.modes[0].maximumRange = c.range;
    f.cw.place(f.t, {10.0f + c.distance, 0.0f, 10.0f});
    f.msg = attackMessage(f.a, f.t, f.w);
    f.msg.aimPoint = {20.0f, 0.0f, 10.0f};
    f.msg.target = EntityHandle();
    f.msg.shots = 3;
    const LineOfFireResult r = calcHitChance(f.a, f.t, f.msg.aimPoint, f.w, "");
    ASSERT_EQ(r.failFlags, 0);
    const std::uint32_t seed = findSeed([](RefRandom& ref) { return ref.roll() >= 3; });
    f.seed(seed);
    RefRandom ref(seed);
    ref.raw();
    std::int32_t hits = 0;
    for (int i = 0; i < 3; ++i)
      if (ref.roll() < r.chance) ++hits;
    if (hits > 0) {
      ref.raw();
      for (int i = 0; i < hits; ++i) ref.raw();
    }
    resolveAttack(f.msg, "Cone");
    EXPECT_EQ(f.t.damageTaken.empty() ? 0 : f.t.damageTaken[0], hits * c.damage);
    EXPECT_EQ(f.msg.shots, hits > 0 ? 3 : 0);
    EXPECT_EQ(f.world().random.seed(), ref.state());
  }
}

TEST(ConeAttack, PassesOverCrouchingFriendsBesideTheShooter) {
  const std::uint32_t seed = findSeed([](RefRandom& ref) { return ref.roll() >= 3; });
  Fight f;
  f.w.modes[0].spread = "Cone";
  f.t.crouching = true;
  f.cw.place(f.t, {11.5f, 0.0f, 10.0f});
  f.msg.target = EntityHandle();
  f.msg.aimPoint = {20.0f, 0.0f, 10.0f};
  f.msg.shots = 5;
  f.seed(seed);
  resolveAttack(f.msg, "Cone");
  EXPECT_EQ(f.msg.shots, 0);
  EXPECT_TRUE(f.t.heard.empty());
  EXPECT_EQ(f.world().random.seed(), advanced(seed, 1));
}

TEST(Spreads, NeedALiveAttackerAndAWeapon) {
  Fight f;
  f.msg.shots = 4;
  f.a.alive = false;
  burstAttack(f.msg);
  sprayAttack(f.msg);
  coneAttack(f.msg);
  EXPECT_EQ(f.msg.shots, 4);
  f.a.alive = true;
  f.msg.weapon = f.t.handle;
  burstAttack(f.msg);
  EXPECT_EQ(f.msg.shots, 4);
  EXPECT_EQ(f.world().random.seed(), 1u);
  EXPECT_TRUE(isHittableBody(f.t.handle));
  EXPECT_FALSE(isHittableBody(f.w.handle));
  EXPECT_FALSE(isHittableBody(EntityHandle()));
}

}  // namespace
