// The line-of-fire test, one row per failure bit; the to-hit sum term by
// term against a baseline worked out from the rules; the long-shot
// scaling, the caps and the kept raw sum; the stray and spray chances with
// the arc of each spread; the difficulty factor per setting and side; and
// the guard that keeps an aim point on the shooter from dividing by zero.

#include "game/core/hit_chance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/core/combat_geometry.h"
#include "tests/game/core/combat_fixture.h"
#include "tests/support/report_capture.h"

namespace {

using namespace combat_test;

// Attacker at (10, 0, 10), target 4 units along x: edge gap 4 - 16/16 = 3,
// d15 4.5 (close bonus 30, no range penalty: perception 5 x m 2 = 10 > 4.5),
// both 4 x 12 x 4 map units (size bonus 15), skill 20, full light, no cover:
// 30 + 15 + 20 = 65.
struct Duel {
  CombatWorld cw;
  Fighter& a = cw.fighter({10.0f, 0.0f, 10.0f});
  Fighter& t = cw.fighter({14.0f, 0.0f, 10.0f}, CombatWorld::human);
  Weapon& w = cw.weapon();

  Duel() {
    a.attributes.skills[Skills::smallGuns] = 20;
    a.activeItem = w.handle;
    a.handSlots[0].item = w.handle;
  }
  LineOfFireResult chance(const String& location = "") {
    return calcHitChance(a, t, t.position, w, location);
  }
  LineOfFireResult line(bool allowBusy = true) {
    return checkLineOfFire(a, t, t.position, w, "", allowBusy, !t.isAlive());
  }
};

TEST(LineOfFire, EachFailureHasItsBit) {
  struct Case {
    const char* what;
    void (*set)(Duel&);
    bool allowBusy;
    std::uint16_t flags;
  };
  const Case cases[] = {
      {"clear", [](Duel&) {}, true, 0},
      {"a wall at eye height",
       [](Duel& d) {
         d.cw.wall(MapBox{46, 0, 30, 48, 20, 50});
       },
       true, 0x001},
      {"a dead target", [](Duel& d) { d.t.alive = false; }, true, 0x002},
      {"a target off the map",
       [](Duel& d) {
         d.cw.world().mapManager().removeObject(&d.t);
         d.a.handSlots[1].item = d.t.handle;
       },
       true, 0x002},
      {"a disabled mode", [](Duel& d) { d.w.modes[0].enabled = false; }, true, 0x004 | 0x008},
      {"a weapon it may not use", [](Duel& d) { d.a.mayEquip = false; }, true, 0x004},
      {"no ammunition", [](Duel& d) { d.w.modes[0].ammoUsage = 1; }, true, 0x008},
      {"out of range", [](Duel& d) { d.w.modes[0].maximumRange = 2.0f; }, true, 0x010},
      // A damaged weapon file's range reaches nothing.
      {"a range that is not a number",
       [](Duel& d) { d.w.modes[0].maximumRange = std::numeric_limits<float>::quiet_NaN(); }, true, 0x010},
      {"at itself", [](Duel&) {}, true, 0x020},
      {"climbing", [](Duel& d) { d.a.climbing = true; }, true, 0x040},
      {"busy", [](Duel& d) { d.a.interruptible = false; }, false, 0x040},
      {"busy but allowed", [](Duel& d) { d.a.interruptible = false; }, true, 0},
      {"short of action points", [](Duel& d) { d.a.actionPoints = 3.0f; }, true, 0x080},
      {"both arms crippled", [](Duel& d) { d.a.rightArm = d.a.leftArm = true; }, true, 0x200},
      {"one arm crippled", [](Duel& d) { d.a.rightArm = true; }, true, 0},
      {"unconscious", [](Duel& d) { d.a.unconscious = true; }, true, 0x200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Duel d;
    c.set(d);
    const LineOfFireResult r = std::string(c.what) == "at itself"
                                   ? checkLineOfFire(d.a, d.a, d.a.position, d.w, "", c.allowBusy, false)
                                   : d.line(c.allowBusy);
    EXPECT_EQ(r.failFlags, c.flags);
    EXPECT_EQ(r.chance, 0);
    EXPECT_EQ(r.rawChance, 0);
  }
  // The weapon as its own target, and an item that is no weapon.
  Duel d;
  EXPECT_EQ(checkLineOfFire(d.a, d.w, d.t.position, d.w, "", true, false).failFlags & 0x020, 0x020);
  EXPECT_EQ(checkLineOfFire(d.a, d.t, d.t.position, d.t, "", true, false).failFlags & 0x004, 0x004);
  // An attack on a point: the null entity is off the map, so neither a
  // wall nor the missing target counts.
  d.cw.wall(MapBox{46, 0, 30, 48, 20, 50});
  Entity& none = *d.cw.world().nullEntity;
  EXPECT_EQ(checkLineOfFire(d.a, none, d.t.position, d.w, "", true, true).failFlags, 0);
}

TEST(HitChance, EachTermMovesTheSumFromTheBaseline) {
  struct Case {
    const char* what;
    void (*set)(Duel&);
    std::int32_t chance;
  };
  const Case cases[] = {
      {"baseline", [](Duel&) {}, 65},
      // 10 units away: gap 9, d15 13.5, no close bonus, range penalty
      // trunc((13.5 - 10) x 4) = 14.
      {"far",
       [](Duel& d) {
         d.cw.place(d.t, {20.0f, 0.0f, 10.0f});
       },
       65 - 30 - 14},
      // "Long" below d15 6: m = 0, penalty trunc(4.5 x 4) = 18.
      {"long up close", [](Duel& d) { d.w.modes[0].rangeClass = "Long"; }, 65 - 18},
      // Gap 4.5, d15 6.75: m = 4, no penalty, no close bonus.
      {"long at 6.75",
       [](Duel& d) {
         d.w.modes[0].rangeClass = "Long";
         d.cw.place(d.t, {15.5f, 0.0f, 10.0f});
       },
       65 - 30},
      {"scoped up close", [](Duel& d) { d.w.modes[0].rangeClass = "Scoped"; }, 65 - 18},
      // Gap 7, d15 10.5: m = 5.
      {"scoped at 10.5",
       [](Duel& d) {
         d.w.modes[0].rangeClass = "Scoped";
         d.cw.place(d.t, {18.0f, 0.0f, 10.0f});
       },
       65 - 30},
      // Gap 1, d15 1.5: prone 20.
      {"prone within d15 2",
       [](Duel& d) {
         d.t.prone = true;
         d.cw.place(d.t, {12.0f, 0.0f, 10.0f});
       },
       65 + 20},
      {"prone at d15 4.5", [](Duel& d) { d.t.prone = true; }, 65},
      // The four cover lines from the target's box toward P = (44, 0, 40),
      // 3 units toward the attacker: from (53, 0, 37) and (59, 0, 37) to P
      // along the ground, and from the box centre at heights 4 and 8 to
      // (44, 8, 40). Near the target the two upper lines are 3 units apart,
      // and the two lower ones meet only at P.
      {"cover of the top line",
       [](Duel& d) {
         d.cw.wall(MapBox{52, 7, 39, 53, 9, 41});
       },
       65 - 7},
      {"cover of the two upper lines",
       [](Duel& d) {
         d.cw.wall(MapBox{52, 4, 39, 53, 9, 41});
       },
       65 - 15},
      {"cover of three lines",
       [](Duel& d) {
         d.cw.wall(MapBox{50, 0, 36, 53, 1, 40});
         d.cw.wall(MapBox{52, 7, 39, 53, 9, 41});
       },
       65 - 22},
      {"cover of four lines",
       [](Duel& d) {
         d.cw.wall(MapBox{50, 0, 36, 53, 9, 41});
       },
       65 - 30},
      {"darkness 0.4", [](Duel& d) { d.cw.world().answers.lightIndex = 0.4f; }, 65 - 15},
      {"darkness 0.6", [](Duel& d) { d.cw.world().answers.lightIndex = 0.6f; }, 65 - 10},
      {"darkness 0.8", [](Duel& d) { d.cw.world().answers.lightIndex = 0.8f; }, 65 - 5},
      {"dusk 0.9", [](Duel& d) { d.cw.world().answers.lightIndex = 0.9f; }, 65},
      {"night vision",
       [](Duel& d) {
         d.cw.world().answers.lightIndex = 0.3f;
         d.a.attributes.perks[Perks::indexOf("nightVision")] = 1;
       },
       65 - 10},
      {"night scope",
       [](Duel& d) {
         d.cw.world().answers.lightIndex = 0.1f;
         d.w.weaponPerk = "Night Scope";
       },
       65},
      {"shimmer-kin attacker",
       [](Duel& d) {
         d.cw.world().answers.lightIndex = 0.1f;
         d.a.attributes.oTraits.flags[OTraits::shimmerKin] = true;
       },
       65},
      {"shimmer-kin target",
       [](Duel& d) {
         d.cw.world().answers.lightIndex = 0.1f;
         d.t.attributes.oTraits.flags[OTraits::shimmerKin] = true;
       },
       65},
      // Armour 30 leaves room below the cap: 35.
      {"immobile target",
       [](Duel& d) {
         d.t.attributes.derived[Derived::armorClass] = 30;
         d.t.immobile = true;
       },
       35 + 40},
      {"immobile and concussed target",
       [](Duel& d) {
         d.t.attributes.derived[Derived::armorClass] = 30;
         d.t.immobile = d.t.concussed = true;
       },
       35 + 50},
      {"a crippled leg", [](Duel& d) { d.t.leftLeg = true; }, 65 + 20},
      {"a winded target", [](Duel& d) { d.t.winded = true; }, 65 + 10},
      {"a crippled arm", [](Duel& d) { d.a.rightArm = true; }, 65 - 20},
      {"blinded", [](Duel& d) { d.a.blinded = true; }, 65 - 50},
      {"concussed", [](Duel& d) { d.a.concussed = true; }, 65 - 30},
      {"armour", [](Duel& d) { d.t.attributes.derived[Derived::armorClass] = 12; }, 65 - 12},
      {"accuracy", [](Duel& d) { d.w.modes[0].accuracyBonus = 10; }, 65 + 10},
      {"aimed at the head", [](Duel&) {}, 65 - 20},
      {"a small target", [](Duel& d) { d.cw.place(d.t, d.t.position, 2, 2, 2); }, 65 - 15},
      {"the second robot slot", [](Duel& d) { d.a.attributes.oTraits.flags[OTraits::skimrod2] = true; },
       65 + 15},
      {"a fire line through two actors",
       [](Duel& d) {
         d.cw.fighter({11.5f, 2.5f, 10.0f});
         d.cw.fighter({12.5f, 2.5f, 10.0f});
       },
       65 - 10},
      {"capped at 95", [](Duel& d) { d.a.attributes.skills[Skills::smallGuns] = 80; }, 95},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Duel d;
    c.set(d);
    const LineOfFireResult r = d.chance(std::string(c.what) == "aimed at the head" ? "Head" : "");
    EXPECT_EQ(r.chance, c.chance);
    EXPECT_EQ(r.failFlags, 0);
  }
}

TEST(HitChance, MovingVehicleHeightAndSidesChangeTheSum) {
  {
    // The attacker's vehicle moves: 10, nothing with the gunner perk.
    class Car : public Entity {
     public:
      bool isMoving() override { return true; }
    };
    Duel d;
    auto* car = new Car;
    d.cw.world().allocateEntity(car);
    car->initDefaults();
    d.a.vehicle = car->handle;
    d.cw.place(*car, {30.0f, 0.0f, 30.0f});
    EXPECT_EQ(d.chance().chance, 65 - 10);
    d.a.attributes.perks[Perks::indexOf("gunner")] = 1;
    EXPECT_EQ(d.chance().chance, 65);
  }
  {
    // Aimed 1.5 units below the attacker's feet: trunc(1.5 x 4) = 6;
    // 10 units below is held to 30.
    Duel d;
    EXPECT_EQ(calcHitChance(d.a, d.t, d.t.position - Vec3{0.0f, 1.5f, 0.0f}, d.w, "").chance, 65 + 6);
    EXPECT_EQ(calcHitChance(d.a, d.t, d.t.position - Vec3{0.0f, 10.0f, 0.0f}, d.w, "").chance, 95);
  }
  {
    // A human shooting a computer side's fighter at difficulty 2: factor
    // 1/1.3, term trunc(-0.2307 x 40) = -9. The other way the factor is
    // 1.3, which in single precision is 1.29999995: trunc(11.999998) = 11
    // on the computer fighter's 30 + 15 + 50.
    Duel d;
    d.t.playerIndex = CombatWorld::computer;
    d.cw.world().gameSettings.difficulty = 2;
    EXPECT_EQ(d.chance().chance, 65 - 9);
    EXPECT_EQ(calcHitChance(d.t, d.a, d.a.position, d.w, "").rawChance, 95 + 11);
  }
}

// Shots between floors. A roof under the shooter's feet (y 2..3) and a
// target on the ground 4 along x beyond its edge: the gap is 5 - 1 = 4,
// d15 6 (no close bonus, no range penalty), the height bonus trunc(3 x 4)
// = 12, no cover (the cover lines end at (46, 7..8, 40), past the roof):
// 15 + 20 + 12 = 47. A roof reaching over the target stands between them
// either way; two fighters on one floor see each other over it as on the
// ground.
TEST(HitChance, AShotFromARoofGainsItsHeightAndNoShotPassesAFloor) {
  {
    Duel d;
    d.cw.wall(MapBox{36, 8, 36, 44, 12, 44});
    d.cw.place(d.a, {10.0f, 3.0f, 10.0f});
    EXPECT_EQ(d.line().failFlags, 0);
    EXPECT_EQ(d.chance().chance, 47);
  }
  {
    Duel d;
    d.cw.wall(MapBox{20, 8, 20, 80, 12, 80});
    d.cw.place(d.a, {10.0f, 3.0f, 10.0f});
    EXPECT_EQ(d.line().failFlags, 0x001);
    EXPECT_EQ(checkLineOfFire(d.t, d.a, d.a.position, d.w, "", true, false).failFlags, 0x001);
  }
  Duel d;
  d.cw.wall(MapBox{20, 8, 20, 80, 12, 80});
  d.cw.place(d.a, {10.0f, 3.0f, 10.0f});
  d.cw.place(d.t, {14.0f, 3.0f, 10.0f});
  EXPECT_EQ(d.line().failFlags, 0);
  EXPECT_EQ(d.chance().chance, 65);
}

TEST(HitChance, AnImmobileAttackerIsReportedAndStillGetsAChance) {
  Duel d;
  d.a.immobile = true;
  ReportCapture warnings;
  EXPECT_EQ(d.chance().chance, 65);
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_NE(warnings.last().find("Immobile attacker not allowed?!"), std::string::npos);
}

TEST(HitChance, CapsLongShotsAndTheRawSum) {
  {
    // Hard core: the difficulty factor doubles (1 x 2: +40, the kept rule
    // for two human sides), the cap falls to 95 - (0 + 12 + 0) / 2 = 89.
    Duel d;
    d.cw.world().gameSettings.hardCore = true;
    d.t.attributes.derived[Derived::armorClass] = 12;
    const LineOfFireResult r = d.chance();
    EXPECT_EQ(r.chance, 89);
    EXPECT_EQ(r.rawChance, 65 - 12 + 40);
  }
  {
    // Gap 9 of a mode range of 10: ratio 0.9; the sum 80 (skill 65,
    // perception 7 leaves no range penalty) becomes trunc(0.1 x 80 x 5).
    Duel d;
    d.w.modes[0].maximumRange = 10.0f;
    d.a.attributes.stats[Stats::perception] = 7;
    d.a.attributes.skills[Skills::smallGuns] = 65;
    d.cw.place(d.t, {20.0f, 0.0f, 10.0f});
    const LineOfFireResult r = d.chance();
    EXPECT_EQ(r.chance, 40);
    EXPECT_EQ(r.rawChance, 40);
    EXPECT_EQ(r.failFlags, 0);
    // Gap 10.02, ratio 1.002: not scaled, and out of range; the range
    // penalty is trunc((15.03 - 14) x 4) = 4.
    d.cw.place(d.t, {21.02f, 0.0f, 10.0f});
    const LineOfFireResult past = d.chance();
    EXPECT_EQ(past.failFlags, 0x010);
    EXPECT_EQ(past.chance, 76);
  }
  {
    // A sum at or below 0 gives 0 and keeps the sum.
    Duel d;
    d.a.attributes.skills[Skills::smallGuns] = 0;
    d.a.blinded = true;
    d.a.concussed = true;
    const LineOfFireResult r = d.chance();
    EXPECT_EQ(r.chance, 0);
    EXPECT_EQ(r.rawChance, 45 - 80);
  }
}

TEST(HitChance, ASightAtAnEndOfTheIntRangeStopsThere) {
  // 10 units away (d15 13.5, no close bonus): a sight past 13.5 leaves no
  // range penalty, 65 - 30; a sight far below none takes every chance. The
  // perception and the sharpshooter rank are a damaged file's.
  constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t least = std::numeric_limits<std::int32_t>::min();
  struct Case {
    std::int32_t perception, rank;
    const char* rangeClass;
    std::int32_t chance;
  };
  const Case cases[] = {
      {5, most, "", 35}, {most, 0, "", 35}, {most, most, "Scoped", 35}, {5, least, "", 0}, {least, 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.perception << " " << c.rank << " " << c.rangeClass);
    Duel d;
    d.cw.place(d.t, {20.0f, 0.0f, 10.0f});
    d.w.modes[0].rangeClass = c.rangeClass;
    d.a.attributes.stats[Stats::perception] = c.perception;
    d.a.attributes.perks[Perks::indexOf("sharpshooter")] = c.rank;
    EXPECT_EQ(d.chance().chance, c.chance);
  }
}

TEST(HitChance, AHardCoreCapOfAnArmourAtTheEndOfTheIntRangeStaysBelowZero) {
  // A damaged file's armour and skill: the sum is 30 + 20 (prone at gap 1)
  // + 15 + 40 (hard core doubles the difficulty factor) + skill - armour =
  // 105, while the cap 95 - (20 + armour) / 2 lies far below zero, so no
  // chance is left at all.
  constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
  Duel d;
  d.cw.world().gameSettings.hardCore = true;
  d.t.prone = true;
  d.cw.place(d.t, {12.0f, 0.0f, 10.0f});
  d.t.attributes.derived[Derived::armorClass] = most;
  d.a.attributes.skills[Skills::smallGuns] = most;
  const LineOfFireResult r = d.chance();
  EXPECT_EQ(r.rawChance, 105);
  EXPECT_EQ(r.chance, 0);
}

TEST(HitChance, ATargetAtAnEndOfTheMapRangeHasNoCover) {
  // An entity read with a position far off the map and not filed there:
  // its box follows the position and is held at an end of the 32-bit
  // range. The cover lines start one cell outside that box and at its
  // middle; nothing stands on them, so there is no cover, and the shot is
  // far out of range.
  constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t least = std::numeric_limits<std::int32_t>::min();
  const struct {
    float x;
    MapBox box;
  } cases[] = {
      {1.0e12f, MapBox{most, 0, most, most, 12, most}},
      {-1.0e12f, MapBox{least, 0, least, least + 4, 12, least + 4}},
      {1.0e12f, MapBox{least, 0, least, most, most, most}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    Duel d;
    d.cw.world().mapManager().removeObject(&d.t);
    d.t.position = Vec3{c.x, 0.0f, c.x};
    d.t.box = c.box;
    EXPECT_EQ(coverPenalty(d.t, d.a.position), 0);
    const LineOfFireResult r = d.chance();
    EXPECT_EQ(r.chance, 0);
    EXPECT_NE(r.failFlags & 0x010, 0);
  }
}

TEST(HitChance, AnAttackerWhoseBoxSpansTheMapRangeMeasuresToAPoint) {
  // A dead target leaves the distance to the aim point less a sixteenth of
  // the attacker's ground extents: a box from one end of the int range to
  // the other spans 2 x (2^32 - 1) map units, so no distance is left but
  // the far side of that reach, |4 - 536870911.875|.
  constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t least = std::numeric_limits<std::int32_t>::min();
  Duel d;
  d.t.alive = false;
  d.a.box = MapBox{least, 0, least, most, 12, most};
  EXPECT_FLOAT_EQ(combatDistance(d.a, d.t, d.t.position), 536870911.875f - 4.0f);
}

TEST(HitChance, GetHitChanceUsesTheActiveItemAtTheTargetsPosition) {
  Duel d;
  EXPECT_EQ(getHitChance(d.a, d.t).chance, 65);
  d.a.activeItem = EntityHandle();
  EXPECT_EQ(getHitChance(d.a, d.t).failFlags & 0x004, 0x004);
}

TEST(HitChance, ATargetAtAPositionThatIsNoNumberIsNowhereOnTheMap) {
  // A damaged saved game may leave a target at a position that is no
  // number or infinite: it is nowhere to be shot at, as a target off the
  // map, and not a sure thing at point-blank range.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const Vec3& at : {Vec3{nan, 0.0f, 10.0f}, Vec3{14.0f, nan, 10.0f}, Vec3{14.0f, 0.0f, nan},
                         Vec3{inf, 0.0f, 10.0f}, Vec3{14.0f, -inf, 10.0f}}) {
    SCOPED_TRACE(testing::Message() << at.x << " " << at.y << " " << at.z);
    Duel d;
    d.t.position = at;
    EXPECT_NE(getHitChance(d.a, d.t).failFlags & 0x002, 0);
    EXPECT_NE(d.line().failFlags & 0x002, 0);
  }
  // A finite position far off is still a target, only out of range.
  Duel d;
  d.t.position = Vec3{1.0e30f, 0.0f, 10.0f};
  EXPECT_EQ(getHitChance(d.a, d.t).failFlags & 0x002, 0);
}

// A candidate at angle theta (in units of pi) off the aim line, 6 units
// from the attacker.
Vec3 offLine(float theta) {
  const float angle = theta * 3.14159265f;
  return Vec3{10.0f + 6.0f * std::cos(angle), 0.0f, 10.0f + 6.0f * std::sin(angle)};
}

TEST(Spreads, ArcOfBurstAndSpray) {
  const struct {
    float theta;
    const char* spread;
    bool flagged;
  } cases[] = {
      {0.10f, "Spray", false}, {0.15f, "Spray", true}, {0.15f, "Burst", false},
      {0.15f, "Cone", true},   {0.20f, "Burst", true}, {0.20f, "Spray", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.theta << " " << c.spread);
    Duel d;
    d.w.modes[0].spread = c.spread;
    d.cw.place(d.t, offLine(c.theta));
    const Vec3 aim{20.0f, 0.0f, 10.0f};
    EXPECT_EQ((calcHitChance(d.a, d.t, aim, d.w, "").failFlags & 0x010) != 0, c.flagged);
    // The spray's own chance applies the spray's arc whatever the mode.
    EXPECT_EQ(sprayChance(d.a, aim, d.t, d.w).failFlags != 0, c.theta > 0.14f);
  }
}

TEST(Spreads, ABystanderStraightBehindTheShooterIsOutsideEveryArc) {
  // Directly opposite the aim, where the float cosine of the two unit
  // vectors comes out a hair below -1: the angle is a half turn, not none.
  Duel d;
  d.cw.place(d.t, {8.5f, 0.0f, 7.5f});
  const Vec3 aim{16.0f, 0.0f, 20.0f};
  EXPECT_FLOAT_EQ(arcFraction(d.a, d.t, aim), 1.0f);
  d.w.modes[0].spread = "Burst";
  EXPECT_EQ(calcHitChance(d.a, d.t, aim, d.w, "").failFlags, 0x010);
  EXPECT_EQ(strayChance(d.a, aim, d.t, d.w).failFlags, 0x010);
  EXPECT_EQ(sprayChance(d.a, aim, d.t, d.w).failFlags, 0x010);
  // Straight ahead on the same line stays inside.
  d.cw.place(d.t, {11.5f, 0.0f, 12.5f});
  EXPECT_NEAR(arcFraction(d.a, d.t, aim), 0.0f, 0.001f);
  EXPECT_EQ(sprayChance(d.a, aim, d.t, d.w).failFlags, 0);
}

TEST(Spreads, StrayChanceIsHeldTo40) {
  // Aim 10 units along x; the bystander 14 along it: dB 13, dAim 10, ratio
  // 0.3 on the line (align 30), size 15, skill 60 leaves 40 missing:
  // -40 + 15 + 30 = 5.
  struct Case {
    const char* what;
    void (*set)(Duel&);
    std::int32_t chance;
    std::int32_t raw;
  };
  const Case cases[] = {
      {"on the line", [](Duel&) {}, 5, 5},
      {"a blinded shooter strays more", [](Duel& d) { d.a.blinded = true; }, 40, 55},
      {"no skill", [](Duel& d) { d.a.attributes.skills[Skills::smallGuns] = 0; }, 0, -55},
      {"two crippled arms", [](Duel& d) { d.a.rightArm = d.a.leftArm = true; }, 40, 85},
      {"dark", [](Duel& d) { d.cw.world().answers.lightIndex = 0.5f; }, 30, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Duel d;
    d.a.attributes.skills[Skills::smallGuns] = 60;
    d.cw.place(d.t, {24.0f, 0.0f, 10.0f});
    c.set(d);
    const LineOfFireResult r = strayChance(d.a, {20.0f, 0.0f, 10.0f}, d.t, d.w);
    EXPECT_EQ(r.failFlags & ~0x200, 0);
    EXPECT_EQ(r.chance, c.chance);
    EXPECT_EQ(r.rawChance, c.raw);
  }
  {
    // More than twice the aim distance away: out of the burst's reach.
    Duel d;
    d.cw.place(d.t, {19.0f, 0.0f, 10.0f});
    EXPECT_EQ(strayChance(d.a, {12.0f, 0.0f, 10.0f}, d.t, d.w).failFlags, 0x010);
  }
  {
    // A crouching friend next to the shooter, near the aim distance, is
    // fired over.
    Duel d;
    d.t.crouching = true;
    d.cw.place(d.t, {12.5f, 0.0f, 10.0f});
    EXPECT_EQ(strayChance(d.a, {12.0f, 0.0f, 10.0f}, d.t, d.w).failFlags, 0x010);
    d.t.crouching = false;
    EXPECT_EQ(strayChance(d.a, {12.0f, 0.0f, 10.0f}, d.t, d.w).failFlags, 0);
  }
}

TEST(Spreads, AnAimPointOnTheShooterGivesRatioOne) {
  // dAim 0: no division; the bystander counts as on the line (ratio 1,
  // align 100) and is flagged as beyond twice the aim distance.
  Duel d;
  d.a.attributes.skills[Skills::smallGuns] = 60;
  d.cw.place(d.t, {24.0f, 0.0f, 10.0f});
  const LineOfFireResult r = strayChance(d.a, d.a.position, d.t, d.w);
  EXPECT_EQ(r.failFlags, 0x010);
  EXPECT_EQ(r.rawChance, -40 + 15 + 100);
  EXPECT_EQ(r.chance, 40);
}

TEST(Spreads, SprayChanceIsHeldTo70AndSkipsFlaggedCandidates) {
  Duel d;
  d.a.attributes.skills[Skills::smallGuns] = 45;
  EXPECT_EQ(sprayChance(d.a, d.t.position, d.t, d.w).chance, 70);
  EXPECT_EQ(calcSprayHitChance(d.a, d.t.position, d.w, d.t).chance, 70);
  d.a.attributes.skills[Skills::smallGuns] = 20;
  EXPECT_EQ(sprayChance(d.a, d.t.position, d.t, d.w).chance, 65);
  // A crouching friend right beside the shooter: passed over by spray and
  // cone alike.
  d.t.crouching = true;
  d.cw.place(d.t, {11.5f, 0.0f, 10.0f});
  const LineOfFireResult spray = sprayChance(d.a, {20.0f, 0.0f, 10.0f}, d.t, d.w);
  EXPECT_EQ(spray.failFlags, 0x010);
  EXPECT_EQ(spray.chance, 0);
  EXPECT_EQ(calcAreaHitChance(d.a, {20.0f, 0.0f, 10.0f}, d.w, d.t).failFlags, 0x010);
  // The cone's own target is never passed over.
  EXPECT_EQ(coneCandidateChance(d.a, {20.0f, 0.0f, 10.0f}, d.w, d.t, true).failFlags, 0);
}

TEST(CombatDistance, EdgeGapOrDistanceToTheAimPoint) {
  Duel d;
  EXPECT_FLOAT_EQ(combatDistance(d.a, d.t, Vec3{}), 3.0f);
  // Touching boxes still leave 0.001.
  d.cw.place(d.t, {10.5f, 0.0f, 10.0f});
  EXPECT_FLOAT_EQ(combatDistance(d.a, d.t, Vec3{}), 0.001f);
  d.cw.place(d.t, d.a.position);
  EXPECT_EQ(combatDistance(d.a, d.t, Vec3{}), 0.0f);
  // Not alive: from the attacker's edge (8 map units / 16) to the point.
  d.t.alive = false;
  EXPECT_FLOAT_EQ(combatDistance(d.a, d.t, Vec3{13.0f, 0.0f, 14.0f}), 4.5f);
  EXPECT_EQ(combatDistance(d.a, d.t, Vec3{}), 0.0f);
}

TEST(DifficultyFactor, PerSettingSideAndHardCore) {
  const float k[] = {0.7f, 1.0f, 1.3f, 2.0f, 5.0f, 1.0f};
  for (int difficulty = 0; difficulty < 6; ++difficulty) {
    for (bool hardCore : {false, true}) {
      SCOPED_TRACE(testing::Message() << difficulty << " " << hardCore);
      Duel d;
      d.cw.world().gameSettings.difficulty = difficulty;
      d.cw.world().gameSettings.hardCore = hardCore;
      d.t.playerIndex = CombatWorld::computer;
      const float doubled = hardCore ? 2.0f : 1.0f;
      EXPECT_FLOAT_EQ(difficultyFactor(d.a, d.t), 1.0f / k[difficulty] * doubled);
      EXPECT_FLOAT_EQ(difficultyFactor(d.t, d.a), k[difficulty] * doubled);
      // Two human sides, and an entity with no player at its index.
      EXPECT_FLOAT_EQ(difficultyFactor(d.a, d.a), doubled);
      d.t.playerIndex = 7;
      EXPECT_FLOAT_EQ(difficultyFactor(d.a, d.t), doubled);
      // A network game has no single-player scaling at all.
      d.cw.world().multiplayer = 1;
      d.t.playerIndex = CombatWorld::computer;
      EXPECT_FLOAT_EQ(difficultyFactor(d.a, d.t), 1.0f);
    }
  }
}

}  // namespace
