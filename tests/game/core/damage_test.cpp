// What a hit does: the damage of each shot after thresholds and
// resistances, the perks and the side scaling around it, the point-blank
// bypass, the critical roll's table walked row by row, the multiplier of
// mega damage at its two ends, the effects the target carries out, the
// special damage, the blast with its falloff and shelter, each case with
// its draws counted against the reference generator.

#include "game/core/damage.h"

#include <gtest/gtest.h>

#include <limits>

#include "game/core/game_data.h"
#include "game/core/hit_chance.h"
#include "tests/game/core/combat_fixture.h"
#include "tests/support/report_capture.h"

namespace {

using namespace combat_test;

TEST(ResolveShot, ThresholdAndResistanceThenPerksAndSides) {
  struct Case {
    const char* what;
    void (*set)(Shot&);
    std::int32_t shots;
    std::int32_t damage;
  };
  // Each shot: raw 10, d1 = 10, d2 = 10 - 4 = 6, d3 = 6 - 50 x 6 x 0.01 = 3.
  const Case cases[] = {
      {"one shot", [](Shot&) {}, 1, 3},
      {"three shots", [](Shot&) {}, 3, 9},
      {"armour-piercing rounds", [](Shot& s) { s.w.ammoVariant = "Armour Piercing"; }, 1,
       // d1 = trunc(10 x 0.6) = 6, d2 = trunc(6 - 4 x 0.2) = 5, d3 = trunc(5 - 50 x 5 x 0.2 x 0.01) = 4.
       4},
      {"a threshold stops it", [](Shot& s) { s.t.attributes.derived[Derived::normalThresh] = 20; }, 2, 0},
      {"living anatomy after the threshold stopped every shot",
       [](Shot& s) {
         s.t.attributes.derived[Derived::normalThresh] = 20;
         s.a.attributes.perks[Perks::indexOf("livingAnatomy")] = 1;
       },
       2, 5},
      {"living anatomy on a robot",
       [](Shot& s) {
         s.t.attributes.traits[Traits::race] = gameData.getRaceIndex("Skimrod");
         s.a.attributes.perks[Perks::indexOf("livingAnatomy")] = 1;
       },
       1, 3},
      {"bonus damage", [](Shot& s) { s.a.attributes.derived[Derived::bonusDamage] = 50; }, 1, 4},
      // A loss of 100 % or more takes the damage away: trunc(max(0, 1 - 2) x 3) = 0, not a heal of 3.
      {"a bonus damage of -200 %", [](Shot& s) { s.a.attributes.derived[Derived::bonusDamage] = -200; }, 1,
       0},
      {"a bonus damage at the bottom of the int range",
       [](Shot& s) {
         s.a.attributes.derived[Derived::bonusDamage] = std::numeric_limits<std::int32_t>::min();
       },
       1, 0},
      {"against a computer side at difficulty 3",
       [](Shot& s) {
         s.t.playerIndex = CombatWorld::computer;
         s.cw.world().gameSettings.difficulty = 3;
       },
       3, 4},
      {"another damage type's values", [](Shot& s) { s.w.damageBaseType = "fire"; }, 1, 10},
      {"an unknown damage type", [](Shot& s) { s.w.damageBaseType = "spite"; }, 1, 10},
      {"an aim point within 3 of the target brings no cover",
       [](Shot& s) {
         s.cw.wall(MapBox{50, 0, 36, 53, 9, 41});
         s.msg.aimPoint = {12.0f, 0.0f, 10.0f};
       },
       1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Shot s;
    s.t.attributes.derived[Derived::normalThresh] = 4;
    s.t.attributes.derived[Derived::normalResist] = 50;
    c.set(s);
    s.msg.shots = c.shots;
    const std::uint32_t seed = 77;
    s.cw.world().random.setSeed(seed);
    resolveShot(s.msg, 1.0f);
    EXPECT_EQ(s.msg.damage, c.damage);
    EXPECT_EQ(s.msg.critical.hitEffects(), 0);
    // The critical roll, then one draw a shot.
    EXPECT_EQ(s.cw.world().random.seed(), advanced(seed, 1 + c.shots));
  }
}

TEST(ResolveShot, CoverOfADirectHitIsSeenFromTheAimPoint) {
  // The four cover lines toward (11, 0, 10) all blocked: 30 % off each
  // shot of 10, trunc(0.7 x 10) x 2; a blast weapon ignores cover. A
  // negative radius (damaged item data) makes no blast: its hit is a
  // direct one, and the cover counts.
  for (const auto& [radius, damage] : {std::pair{0.0f, 14}, {-4.0f, 14}, {4.0f, 20}}) {
    SCOPED_TRACE(radius);
    Shot s;
    s.w.damageRadius = radius;
    s.cw.wall(MapBox{50, 0, 36, 53, 9, 41});
    s.msg.aimPoint = {10.0f, 0.0f, 10.0f};
    s.msg.shots = 2;
    resolveShot(s.msg, 1.0f);
    EXPECT_EQ(s.msg.damage, damage);
  }
}

TEST(ResolveShot, PointBlankAtATargetOnTheGroundBypassesArmour) {
  for (const float x : {12.0f, 13.5f}) {
    for (int posture = 0; posture < 3; ++posture) {
      SCOPED_TRACE(testing::Message() << x << " " << posture);
      Shot s;
      s.cw.place(s.t, {x, 0.0f, 10.0f});
      s.t.prone = posture == 1;
      s.t.crouching = posture == 2;
      s.t.attributes.derived[Derived::normalThresh] = 4;
      s.t.attributes.derived[Derived::normalResist] = 50;
      s.msg.aimPoint = s.t.position;
      resolveShot(s.msg, 1.0f);
      // Gap 1 below 2 bypasses; gap 2.5 does not.
      const bool bypass = posture != 0 && x == 12.0f;
      EXPECT_EQ(s.msg.critical.hitFlags, bypass ? CriticalResult::BypassArmour : 0);
      EXPECT_EQ(s.msg.damage, bypass ? 10 : 3);
    }
  }
}

TEST(ResolveShot, ScaleIsHeldToItsRange) {
  for (const auto& c : {std::pair{0.05f, 2}, {1.0f, 10}, {4.0f, 25}}) {
    Shot s;
    resolveShot(s.msg, c.first);
    EXPECT_EQ(s.msg.damage, c.second) << c.first;
  }
}

TEST(ResolveShot, ACriticalRollDrawsItsSeverity) {
  // Critical chance 100: margin = 100 - roll > 0 for any roll. The
  // severity trunc(draw(1, margin + 1) + draw(0, 100)), held to 1..100,
  // walks the not-aimed row; heavy-handed draws once more.
  for (bool heavy : {false, true}) {
    SCOPED_TRACE(heavy);
    Shot s;
    s.a.attributes.derived[Derived::criticalChance] = 100;
    s.a.attributes.oTraits.flags[OTraits::heavyHanded] = heavy;
    const std::uint32_t seed = 4242;
    s.cw.world().random.setSeed(seed);
    RefRandom ref(seed);
    const std::int32_t margin = 100 - ref.roll();
    const float first = ref.range(1.0f, static_cast<float>(margin) + 1.0f);
    std::int32_t severity = static_cast<std::int32_t>(first + ref.range(0.0f, 100.0f));
    if (heavy) severity = static_cast<std::int32_t>(ref.range(1.0f, static_cast<float>(severity)));
    severity = std::clamp(severity, 1, 100);
    CriticalResult expected;
    // Row 0 totals 97: below it, one effect and no draw.
    ASSERT_LT(severity, 97) << "a seed whose severity stays inside the row";
    rollCritical(expected, 0, severity);
    resolveShot(s.msg, 1.0f);
    EXPECT_EQ(s.msg.critical.hitEffects(), expected.hitEffects());
    // The damage draw follows.
    ref.raw();
    EXPECT_EQ(s.cw.world().random.seed(), ref.state());
  }
}

TEST(ResolveShot, ASniperWhoPassesItsLuckCheckRollsACriticalAfterAll) {
  // Critical chance 0: every roll leaves margin <= 0. With a long-range
  // mode the sniper's luck check (one draw of 0..10 against luck 10, which
  // any draw passes) gives a margin of 1..99 and so a critical effect.
  for (const std::uint32_t seed : {5u, 77u, 4242u}) {
    SCOPED_TRACE(seed);
    Shot s;
    s.w.modes[0].rangeClass = "Long";
    s.a.attributes.perks[Perks::indexOf("sniper")] = 1;
    s.a.Actor::attributes.effective.stats[Stats::luck] = 10;
    s.cw.world().random.setSeed(seed);
    resolveShot(s.msg, 1.0f);
    EXPECT_NE(s.msg.critical.hitEffects(), 0);
  }
  // Without the perk no critical comes of it.
  Shot s;
  s.w.modes[0].rangeClass = "Long";
  s.a.Actor::attributes.effective.stats[Stats::luck] = 10;
  resolveShot(s.msg, 1.0f);
  EXPECT_EQ(s.msg.critical.hitEffects(), 0);
}

TEST(CriticalRoll, ARollEqualToARunningSumTakesTheNextEffect) {
  const struct {
    std::int32_t location, roll;
    std::uint16_t effects;
  } cases[] = {
      {1, 0, 0x001},  {1, 24, 0x001}, {1, 25, 0x002}, {1, 49, 0x002}, {1, 50, 0x004}, {1, 80, 0x008},
      {1, 92, 0x008}, {1, 93, 0x040}, {1, 97, 0x040}, {2, 96, 0x100}, {3, 98, 0x100}, {6, 90, 0x100},
      {4, 93, 0x010}, {5, 93, 0x020}, {4, 99, 0x080}, {9, 69, 0x040}, {9, 70, 0x100}, {9, 100, 0x100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.location << " " << c.roll);
    CombatWorld cw;
    CriticalResult r;
    rollCritical(r, c.location, c.roll);
    EXPECT_EQ(r.hitEffects(), c.effects);
    EXPECT_EQ(cw.world().random.seed(), 1u);
  }
}

TEST(CriticalRoll, ARollPastTheRowTotalGivesTwoEffects) {
  // Row 1 totals 98: r2 = trunc(draw(50, 97)) from the upper part, then
  // r3 = trunc(draw(1, 49)) from the lower part.
  for (std::uint32_t seed : {3u, 99u, 12345u}) {
    SCOPED_TRACE(seed);
    CombatWorld cw;
    cw.world().random.setSeed(seed);
    RefRandom ref(seed);
    CriticalResult expected;
    rollCritical(expected, 1, static_cast<std::int32_t>(ref.range(50.0f, 97.0f)));
    rollCritical(expected, 1, static_cast<std::int32_t>(ref.range(1.0f, 49.0f)));
    CriticalResult r;
    rollCritical(r, 1, 98);
    EXPECT_EQ(r.hitEffects(), expected.hitEffects());
    EXPECT_EQ(cw.world().random.seed(), ref.state());
  }
}

TEST(CriticalRoll, MegaDamageComesOnlyFromTheHeadEyesGroinAndRowNine) {
  // Rolls below each row's total: one effect each, no draw. Rolls past it
  // draw their two effects from the same row, so they can give mega damage
  // only where the row has weight for it.
  const std::int32_t megaRolls[10] = {0, 0, 1, 1, 0, 0, 1, 0, 0, 31};
  for (std::int32_t row = 0; row < 10; ++row) {
    SCOPED_TRACE(row);
    CombatWorld cw;
    std::int32_t total = 0;
    for (std::uint8_t weight : criticalWeights[static_cast<std::size_t>(row)]) total += weight;
    std::int32_t mega = 0;
    for (std::int32_t roll = 0; roll < total; ++roll) {
      CriticalResult r;
      rollCritical(r, row, roll);
      if (r.megaFlags) ++mega;
    }
    EXPECT_EQ(mega, megaRolls[row]);
    EXPECT_EQ(cw.world().random.seed(), 1u);
  }
}

TEST(CriticalRoll, AnInvalidLocationIsReportedAndChangesNothing) {
  CombatWorld cw;
  for (std::int32_t location : {-1, 10}) {
    ReportCapture warnings;
    CriticalResult r;
    rollCritical(r, location, 5);
    EXPECT_EQ(r.hitEffects(), 0);
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_NE(warnings.last().find("Invalid Body Location passed into critical roll"), std::string::npos);
  }
  EXPECT_EQ(cw.world().random.seed(), 1u);
}

TEST(CriticalDamageMultiplier, MegaDamageRunsFrom4To103AndDoubles) {
  CombatWorld cw;
  CriticalResult plain;
  EXPECT_EQ(criticalDamageMultiplier(plain), 1);
  CriticalResult doubled;
  doubled.hitFlags = CriticalResult::DoubleDamage;
  EXPECT_EQ(criticalDamageMultiplier(doubled), 2);
  EXPECT_EQ(cw.world().random.seed(), 1u);
  const struct {
    std::int32_t raw;
    bool doubleDamage;
    std::int32_t multiplier;
  } cases[] = {
      {0, false, 4},
      {32767, false, 103},
      {0, true, 8},
      {32767, true, 207},
      // u = 16384 / 32767.5 = 0.50002: u^4 x 100 = 6.251, + 4.
      {16384, false, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    CriticalResult mega;
    mega.megaFlags = CriticalResult::MegaDamage;
    if (c.doubleDamage) mega.hitFlags = CriticalResult::DoubleDamage;
    cw.world().random.setSeed(seedGivingRaw(c.raw));
    EXPECT_EQ(criticalDamageMultiplier(mega), c.multiplier);
  }
}

TEST(CriticalEffects, OnlyWhatTheTargetCarriedOutStays) {
  Shot s;
  s.t.fallen = true;
  // A knife in the right hand, a broken gun in the left (the active hand).
  Weapon& knife = s.cw.weapon();
  Weapon& gun = s.cw.weapon();
  knife.count = gun.count = 1;
  gun.broken = 1;
  s.t.handSlots[1].item = knife.handle;
  s.t.handSlots[0].item = gun.handle;
  s.t.crippledLocations = 1u << 3;
  CriticalResult r;
  r.hitFlags = 0xFF;
  r.megaFlags = CriticalResult::MegaDamage;
  {
    // The fighters have no sprites to restart their actions with.
    ReportCapture silent;
    EXPECT_EQ(applyCriticalEffects(r, s.t.handle, 3), 0);
  }
  // Knock-over (already fallen), crippling (already crippled) and weapon
  // damage (the hand is empty once its gun fell) are cleared; the drops
  // and the knock-out were done; what the target is not asked about stays.
  EXPECT_EQ(r.hitFlags, CriticalResult::BypassArmour | CriticalResult::DoubleDamage |
                            CriticalResult::DropRightWeapon | CriticalResult::DropLeftWeapon |
                            CriticalResult::Knockout);
  EXPECT_EQ(r.megaFlags, CriticalResult::MegaDamage);
  EXPECT_TRUE(s.t.handSlots[1].item.isNull());
  EXPECT_TRUE(s.t.handSlots[0].item.isNull());
  // Both lie at the target's feet.
  int lying = 0;
  for (const World::EntityEntry& entry : s.cw.world().entities) {
    Entity* e = entry.entity;
    if (e == nullptr || e->pendingRemoval != 0 || !e->isWeapon() || !e->isOnMap()) continue;
    ++lying;
    EXPECT_FLOAT_EQ(e->position.x, s.t.position.x);
  }
  EXPECT_EQ(lying, 2);
  EXPECT_EQ(s.t.Actor::unconscious, 1);
  EXPECT_FLOAT_EQ(s.t.unconsciousTime, 25.0f);
  EXPECT_EQ(r.crippledMask, 0);
  EXPECT_EQ(r.effectValue, 0);
  EXPECT_EQ(s.cw.world().random.seed(), 1u);

  // Crippling an aimed location marks it; the active hand's weapon is the
  // one damaged.
  Shot aimed;
  aimed.t.hand2Active = true;
  Weapon& held = aimed.cw.weapon();
  aimed.t.handSlots[1].item = held.handle;
  CriticalResult c;
  c.hitFlags = CriticalResult::CrippleLocation | CriticalResult::WeaponDamage;
  applyCriticalEffects(c, aimed.t.handle, 5);
  EXPECT_EQ(c.crippledMask, 1u << 4);
  EXPECT_EQ(aimed.t.crippledLocations, 1u << 5);
  EXPECT_EQ(c.hitFlags, CriticalResult::CrippleLocation | CriticalResult::WeaponDamage);
  EXPECT_TRUE(held.isBroken());

  // No effects: nothing asked, nothing drawn.
  CriticalResult none;
  EXPECT_EQ(applyCriticalEffects(none, aimed.t.handle, 0), 0);
  EXPECT_EQ(aimed.cw.world().random.seed(), 1u);
}

TEST(CriticalEffects, AHitNotAimedCripplesALocationFromThreeBits) {
  // The low three bits of one raw value: 0 and 1 give location 1, 7 gives
  // 7; location 8 is never drawn.
  const struct {
    std::int32_t raw;
    std::uint8_t mask;
  } cases[] = {{0, 0x01}, {1, 0x01}, {2, 0x02}, {7, 0x40}, {15, 0x40}, {8 + 5, 0x10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    Shot s;
    s.cw.world().random.setSeed(seedGivingRaw(c.raw));
    CriticalResult r;
    r.hitFlags = CriticalResult::CrippleLocation;
    applyCriticalEffects(r, s.t.handle, 0);
    EXPECT_EQ(r.crippledMask, c.mask);
    // The target was asked with location 0.
    EXPECT_EQ(s.t.crippledLocations, 1u);
  }
  // A raw draw is made even when the crippling was refused.
  Shot s;
  s.t.crippledLocations = 1u;
  const std::uint32_t seed = seedGivingRaw(3);
  s.cw.world().random.setSeed(seed);
  CriticalResult r;
  r.hitFlags = CriticalResult::CrippleLocation | CriticalResult::BypassArmour;
  applyCriticalEffects(r, s.t.handle, 0);
  EXPECT_EQ(r.crippledMask, 0);
  EXPECT_EQ(r.hitFlags, CriticalResult::BypassArmour);
  EXPECT_EQ(s.cw.world().random.seed(), advanced(seed, 1));
  EXPECT_EQ(applyFumbleEffects(r, s.a.handle), 0);
}

TEST(SpecialDamage, ByTheWeaponsSpecialType) {
  for (const char* special : {"normal", "", "radiation", "poison", "stun", "knockover", "acid"}) {
    SCOPED_TRACE(special);
    Shot s;
    s.w.damageSpecialType = special;
    s.msg.damage = 7;
    s.t.knockDownChance = 0.5f;
    const std::uint32_t seed = 321;
    s.cw.world().random.setSeed(seed);
    RefRandom ref(seed);
    applySpecialDamage(s.msg);
    const std::string kind = special;
    EXPECT_EQ(s.t.radiation, kind == "radiation" ? 7 : 0);
    EXPECT_EQ(s.t.poison, kind == "poison" ? 7 : 0);
    EXPECT_EQ(s.t.stunned, kind == "stun");
    if (kind == "stun") {
      EXPECT_EQ(s.t.stunEnd, s.cw.world().gameTime + 7000);
    }
    if (kind == "knockover") {
      const bool over = 50 - ref.roll() > 0;
      EXPECT_EQ((s.msg.critical.hitFlags & CriticalResult::KnockOver) != 0, over);
    }
    EXPECT_EQ(s.cw.world().random.seed(), ref.state());
  }
  // A dead target takes none of it.
  Shot s;
  s.w.damageSpecialType = "poison";
  s.msg.damage = 7;
  s.t.alive = false;
  applySpecialDamage(s.msg);
  EXPECT_EQ(s.t.poison, 0);
}

// A knock-down chance given as a whole percent is that percent: 0.53 knocks
// over on a roll of 52 and not on one of 53 (trunc(0.53 x 100) is 53, while
// the float nearest 0.53 lies a hair below it). The percents are worked by
// hand from the decimal chances.
TEST(SpecialDamage, AKnockDownChanceIsItsWholePercent) {
  const struct {
    float chance;
    std::int32_t percent;
  } cases[] = {{0.53f, 53}, {0.59f, 59}, {0.5f, 50}, {0.1f, 10}, {0.57f, 57}, {0.005f, 0}, {1.0f, 100}};
  for (const auto& c : cases) {
    for (const std::int32_t roll : {c.percent - 1, c.percent}) {
      if (roll < 0 || roll > 99) continue;
      SCOPED_TRACE(testing::Message() << c.chance << " against a roll of " << roll);
      Shot s;
      s.w.damageSpecialType = "knockover";
      s.t.knockDownChance = c.chance;
      s.cw.world().random.setSeed(seedGivingRaw(rawForRoll(roll)));
      applySpecialDamage(s.msg);
      EXPECT_EQ((s.msg.critical.hitFlags & CriticalResult::KnockOver) != 0, roll < c.percent);
    }
  }
}

TEST(CriticalChance, TermsOfTheAttackerTargetAndLocation) {
  struct Case {
    const char* what;
    void (*set)(Shot&);
    std::int32_t skill;
    const char* location;
    std::int32_t chance;
  };
  const Case cases[] = {
      {"derived and mode", [](Shot& s) { s.a.attributes.derived[Derived::criticalChance] = 4; }, 50, "",
       4 + 3},
      {"the eyes", [](Shot&) {}, 50, "Eyes", 3 + 30},
      {"prone within a short range",
       [](Shot& s) {
         s.t.prone = true;
         s.w.modes[0].maximumRange = 2.0f;
       },
       50, "", 3 + 5},
      {"prone with a long range", [](Shot& s) { s.t.prone = true; }, 50, "", 3},
      {"from behind",
       [](Shot& s) {
         s.t.orientation = Matrix3({0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
       },
       50, "", 3 + 2},
      {"hidden", [](Shot& s) { s.a.sneaking = true; }, 50, "", 3 + 5},
      {"skill above 100", [](Shot&) {}, 139, "", 3 + 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Shot s;
    c.set(s);
    EXPECT_EQ(criticalChance(s.a, s.w, s.t, 3, c.skill, c.location), c.chance);
  }
  Shot s;
  Thing& crate = s.cw.thing({12.0f, 0.0f, 12.0f});
  EXPECT_EQ(criticalChance(s.a, s.w, crate, 50, 200, "Eyes"), 0);
}

TEST(CriticalChance, AChanceAtAnEndOfTheIntRangeStopsThere) {
  // A mode's critical chance from a damaged weapon file: the largest is a
  // critical every shot, the least never one.
  constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t least = std::numeric_limits<std::int32_t>::min();
  {
    Shot s;
    s.a.sneaking = true;
    EXPECT_EQ(criticalChance(s.a, s.w, s.t, most, most, "Eyes"), most);
    s.a.attributes.derived[Derived::criticalChance] = -5;
    EXPECT_EQ(criticalChance(s.a, s.w, s.t, least, 50, ""), least);
  }
  for (const auto& c : {std::pair{most, true}, {least, false}}) {
    SCOPED_TRACE(c.first);
    Shot s;
    s.w.modes[0].criticalChance = c.first;
    resolveShot(s.msg, 1.0f);
    EXPECT_EQ(s.msg.critical.hitEffects() != 0, c.second);
  }
}

TEST(ApplyHit, ADirectHitResolvesAndHandsTheTargetItsDamage) {
  Shot s;
  s.msg.shots = 0;
  EXPECT_EQ(applyHit(s.msg, 1.0f), 0);
  EXPECT_TRUE(s.t.taken.empty());
  EXPECT_EQ(s.cw.world().random.seed(), 1u);
  s.msg.shots = 2;
  s.w.damageSpecialType = "poison";
  EXPECT_EQ(applyHit(s.msg, 1.0f), 2);
  ASSERT_EQ(s.t.taken.size(), 1u);
  EXPECT_EQ(s.t.taken[0].damage, 20);
  EXPECT_EQ(s.t.poison, 20);
  EXPECT_EQ(s.cw.world().random.seed(), advanced(1, 3));
}

TEST(ApplyHit, ABlastRollsForEachVictimNearestTheAttackerFirst) {
  // A blast of radius 4 at (24, 0, 10): victims at the point (distance
  // held to 0.2: falloff 1.15, damage 11), 2 away (0.7: 7, halved by
  // hitting the deck) and 4 away at the edge (0.2: 2); one 2 away behind a
  // wall is sheltered; one 5 away is out of reach. The shooter stands far
  // off at (10, 0, 10), in front of every victim (no critical chance).
  for (std::uint32_t seed : {1u, 5u, 77u, 2024u}) {
    SCOPED_TRACE(seed);
    Shot s;
    s.w.damageRadius = 4.0f;
    s.a.attributes.skills[Skills::smallGuns] = 60;
    const Vec3 aim{24.0f, 0.0f, 10.0f};
    s.cw.place(s.t, aim);
    Fighter& two = s.cw.fighter({22.0f, 0.0f, 10.0f});
    Fighter& edge = s.cw.fighter({24.0f, 0.0f, 6.0f});
    Fighter& sheltered = s.cw.fighter({24.0f, 0.0f, 12.0f});
    s.cw.wall(MapBox{90, 0, 43, 100, 40, 44});
    Fighter& far = s.cw.fighter({29.0f, 0.0f, 10.0f});
    two.attributes.perks[Perks::indexOf("hitTheDeck")] = 1;
    s.msg.aimPoint = aim;
    s.msg.target = EntityHandle();
    s.msg.shots = 1;

    // Nearest to the shooter first: two (12), t (14), edge (14.56); the
    // sheltered one (14.14) draws nothing.
    struct Victim {
      Fighter* f;
      std::int32_t damage;
    };
    const Victim order[] = {{&two, 7 / 2}, {&s.t, 11}, {&edge, 2}};
    s.cw.world().random.setSeed(seed);
    RefRandom ref(seed);
    bool anyHit = false;
    std::vector<bool> hit;
    for (const Victim& v : order) {
      const std::int32_t chance = calcHitChance(s.a, *v.f, aim, s.w, "").chance;
      const bool h = chance - ref.roll() >= 0;
      hit.push_back(h);
      if (h) {
        ref.raw();  // the critical roll (no chance of one: not behind)
        ref.raw();  // the damage
        anyHit = true;
      }
    }
    const std::int32_t shots = applyHit(s.msg, 1.0f);
    EXPECT_EQ(shots, anyHit ? 1 : 0);
    for (std::size_t i = 0; i < 3; ++i) {
      ASSERT_EQ(order[i].f->taken.size(), 1u);
      EXPECT_EQ(order[i].f->taken[0].damage, hit[i] ? order[i].damage : 0);
      EXPECT_EQ(order[i].f->taken[0].target, order[i].f->handle);
    }
    EXPECT_LT(two.takenAt[0], s.t.takenAt[0]);
    EXPECT_LT(s.t.takenAt[0], edge.takenAt[0]);
    EXPECT_TRUE(sheltered.taken.empty());
    EXPECT_TRUE(far.taken.empty());
    EXPECT_EQ(s.cw.world().random.seed(), ref.state());
  }
}

// A blast of radius 5 on a floor (y 3..3.5) at (24, 3.5, 10), a second
// floor above it (y 7..7.5): a victim on the blast's floor 2 away takes
// its roll; one on the ground under the floor (4.03 away, its eye at
// 2.85) and one on the floor above (4 away) are sheltered by the floors
// and take nothing.
TEST(ApplyHit, ABlastOnAFloorSparesThoseBelowAndAboveIt) {
  Shot s;
  s.w.damageRadius = 5.0f;
  s.cw.wall(MapBox{40, 12, 0, 160, 14, 80});
  s.cw.wall(MapBox{40, 28, 0, 160, 30, 80});
  const Vec3 aim{24.0f, 3.5f, 10.0f};
  s.cw.place(s.t, {26.0f, 3.5f, 10.0f});
  Fighter& below = s.cw.fighter({24.0f, 0.0f, 12.0f});
  Fighter& above = s.cw.fighter({24.0f, 7.5f, 10.0f});
  s.msg.aimPoint = aim;
  s.msg.target = EntityHandle();
  applyHit(s.msg, 1.0f);
  EXPECT_EQ(s.t.taken.size(), 1u);
  EXPECT_TRUE(below.taken.empty());
  EXPECT_TRUE(above.taken.empty());
}

TEST(ApplyHit, ABlastVictimIsHitWhenTheRollEqualsTheChance) {
  // One victim: its roll is the only draw before the damage. A roll equal
  // to the chance hits (the margin is 0); one above it misses.
  for (const int above : {0, 1}) {
    SCOPED_TRACE(above);
    Shot s;
    s.w.damageRadius = 2.0f;
    s.msg.target = EntityHandle();
    s.msg.aimPoint = s.t.position;
    const std::int32_t chance = calcHitChance(s.a, s.t, s.t.position, s.w, "").chance;
    ASSERT_GT(chance, 0);
    ASSERT_LT(chance, 99);
    s.cw.world().random.setSeed(seedGivingRaw(rawForRoll(chance + above)));
    EXPECT_EQ(applyHit(s.msg, 1.0f), above == 0 ? 1 : 0);
    ASSERT_EQ(s.t.taken.size(), 1u);
    EXPECT_EQ(s.t.taken[0].damage, above == 0 ? 11 : 0);
  }
}

}  // namespace
