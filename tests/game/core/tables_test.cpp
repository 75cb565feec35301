// The rules tables: action costs with the perks and traits that change
// them, hit locations, ammunition, health status, difficulty, skill-use
// names, the modifier presets, the awareness sphere, the throwing range,
// living races, the value curves and the weapon sound sets.

#include "game/core/tables.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "game/core/attributes.h"
#include "tests/game/core/rules_fixture.h"

namespace {

// Compares the rules tables with literal values, at ordinary inputs and past the ends of their
// ranges. Tests that need a character build an Attributes record by value, write its stats, perks
// or trait flags directly and pass it to Tables; the living-race test alone holds a GameDataScope.
// For costs, an action name becomes an index, -1 when unknown, and the index picks the cost.
// textsOf copies String lists by text and length into std::string, so whole lists can be compared
// in order.
std::vector<std::string> textsOf(const std::vector<String>& list) {
  std::vector<std::string> out;
  for (const String& s : list) out.emplace_back(s.text(), s.length());
  return out;
}

TEST(Tables, ActionTypes) {
  ASSERT_EQ(Tables::actionTypeCount, 43);
  std::vector<String> attacks;
  Tables::attackActionNames(attacks);
  EXPECT_EQ(textsOf(attacks),
            (std::vector<std::string>{"H2H (Jab)", "H2H (Kick)", "H2H (Punch)", "H2H (Side Kick)",
                                      "H2H Expensive (Jab)", "H2H Expensive (Punch)",
                                      "H2H Expensive (Side Kick)", "Melee Cheap", "Melee", "Melee Expensive",
                                      "Ranged Burst", "Ranged Spray", "Ranged Single Cheap", "Ranged Single",
                                      "Ranged Single Expensive", "Set Trap", "Throw", "Throw Expensive"}));
  for (const char* name : {"firstAid", "doctor", "repair"}) EXPECT_TRUE(Tables::isSkillAction(name)) << name;
  for (const char* name : {"sneak", "Throw", "None", ""}) EXPECT_FALSE(Tables::isSkillAction(name)) << name;
  // Two entries bear the name None, at 41 and 42; the search by name gives the first.
  EXPECT_EQ(Tables::actionIndex("None"), 41);
  EXPECT_EQ(Tables::ActionTypes[42].name, std::string("None"));
  EXPECT_EQ(Tables::actionIndex("barter"), 40);
  EXPECT_EQ(Tables::actionIndex("Dance"), -1);
}

TEST(Tables, ActionCostModifiers) {
  // These enumerators only name the changes in the rows; the array indexes below are the qualified
  // constants of OTraits and Perks. stat1 and stat2 write two ranks of the same perk, so in one
  // row the later would overwrite the earlier.
  enum Change { fastShot, trait24, bonusHtH, rateOfFire, quickPockets, steadyArm, stat1, stat2 };
  const struct {
    const char* action;
    std::vector<Change> changes;
    // The full price, base plus modifier. For example, doctor has base 15, and two ranks of the
    // stat perk take off 4, leaving 11.
    std::int32_t cost;
  } cases[] = {
      {"Throw", {}, 3},
      {"Throw", {fastShot}, 2},
      {"Throw", {fastShot, trait24}, 3},
      {"Ranged Single", {fastShot, rateOfFire}, 2},
      {"Ranged Burst", {fastShot}, 5},
      {"Ranged Burst", {rateOfFire, steadyArm}, 3},
      {"Ranged Spray", {steadyArm}, 5},
      {"Ranged Single", {steadyArm}, 4},
      {"Set Trap", {rateOfFire}, 3},
      {"H2H (Jab)", {bonusHtH}, 5},
      {"Melee Expensive", {bonusHtH}, 4},
      {"Melee", {rateOfFire, quickPockets}, 4},
      {"equip", {quickPockets}, 1},
      {"unEquip", {quickPockets, fastShot}, 1},
      {"drop", {trait24}, 2},
      {"None", {trait24}, 1},
      {"doctor", {stat2}, 11},
      {"firstAid", {stat1}, 8},
      {"firstAid", {stat2, trait24}, 7},
      {"repair", {stat2}, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    Attributes actor;
    for (Change change : c.changes) {
      switch (change) {
        case fastShot:
          actor.oTraits.flags[OTraits::fastShot] = true;
          break;
        case trait24:
          actor.oTraits.flags[24] = true;
          break;
        case bonusHtH:
          actor.perks[Perks::bonusHtHAttacks] = 1;
          break;
        case rateOfFire:
          actor.perks[Perks::bonusRateofFire] = 1;
          break;
        case quickPockets:
          actor.perks[Perks::quickPockets] = 1;
          break;
        case steadyArm:
          actor.perks[Perks::steadyArm] = 1;
          break;
        case stat1:
          actor.perks[Perks::stat] = 1;
          break;
        case stat2:
          actor.perks[Perks::stat] = 2;
          break;
      }
    }
    const std::int32_t index = Tables::actionIndex(c.action);
    // An unknown action gives -1, which would read before the start of ActionTypes, so the test
    // stops first.
    ASSERT_GE(index, 0);
    EXPECT_EQ(Tables::ActionTypes[index].baseCost + Tables::actionCostModifier(index, actor), c.cost);
  }
  EXPECT_EQ(Tables::actionCostModifier(-1, Attributes()), 0);
  EXPECT_EQ(Tables::actionCostModifier(43, Attributes()), 0);
}

TEST(Tables, PerkRanksPastTheIntRangeKeepTheirSideOfTheCost) {
  // A rank from an entity file may be as large as an int holds: the
  // modifier goes on in the direction the rank takes it and stops at the
  // end of the int range.
  const std::int32_t doctor = Tables::actionIndex("doctor");
  ASSERT_GE(doctor, 0);
  Attributes actor;
  actor.perks[Perks::stat] = INT32_MAX;
  // Two points a rank, as in doctor's fall from 15 to 11 at rank 2, would take off 4294967294, far
  // below the int range, so the modifier stops at INT32_MIN.
  EXPECT_EQ(Tables::actionCostModifier(doctor, actor), INT32_MIN);
  // The cost: base 15 plus the modifier, held to the int range.
  EXPECT_EQ(Tables::actionCost(doctor, actor), INT32_MIN + 15);
  actor.perks[Perks::stat] = -2000000000;
  EXPECT_EQ(Tables::actionCostModifier(doctor, actor), INT32_MAX);
  EXPECT_EQ(Tables::actionCost(doctor, actor), INT32_MAX);
  EXPECT_EQ(Tables::actionCost(-1, actor), 0);
  EXPECT_EQ(Tables::actionCost(Tables::actionTypeCount, actor), 0);
}

TEST(Tables, ThrowRangeOfAHugePerkRank) {
  Attributes a;
  a.stats[Stats::strength] = 10;
  a.perks[Perks::heaveHo] = 1500000000;
  // (10 + 2 x 1500000000) x 2 + 10, as a float.
  EXPECT_EQ(Tables::throwRange(a), static_cast<float>(6000000030.0));
  a.perks[Perks::heaveHo] = -1500000000;
  EXPECT_EQ(Tables::throwRange(a), static_cast<float>(-5999999950.0));
}

TEST(Tables, HitLocations) {
  std::vector<String> names;
  Tables::hitLocationNames(names);
  // Entry 0 is the empty name, which also serves for a name the table lacks: Tail below gets index
  // 0 with no penalty and no bonus.
  EXPECT_EQ(textsOf(names), (std::vector<std::string>{"", "Torso", "Head", "Eyes", "Right Arm", "Left Arm",
                                                      "Groin", "Left Leg", "Right Leg"}));
  EXPECT_EQ(Tables::hitLocationName(-3), "");
  // Indexes are held to the ends of the list: -3 gives entry 0, and 12 gives the last, entry 8.
  EXPECT_EQ(Tables::hitLocationName(12), "Right Leg");
  EXPECT_EQ(Tables::hitLocationName(3), "Eyes");
  const struct {
    const char* name;
    std::int32_t index, penalty, bonus;
  } cases[] = {{"Eyes", 3, 30, 30},     {"Head", 2, 20, 10}, {"Torso", 1, 0, 3}, {"Groin", 6, 15, 8},
               {"Right Leg", 8, 10, 5}, {"Tail", 0, 0, 0},   {"", 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Tables::hitLocationIndex(c.name), c.index);
    EXPECT_EQ(Tables::hitLocationPenalty(c.name), c.penalty);
    EXPECT_EQ(Tables::hitLocationCriticalBonus(c.name), c.bonus);
  }
}

TEST(Tables, AmmunitionHealthAndDifficulty) {
  std::vector<String> ammo;
  Tables::ammoTypeNames(ammo);
  ASSERT_EQ(ammo.size(), 12u);
  EXPECT_EQ(ammo[11], "Depleted Uranuim");
  EXPECT_EQ(Tables::ammoDamageMultiplier("Non-Lethal"), 0.0f);
  EXPECT_EQ(Tables::ammoArmourMultiplier("Non-Lethal"), 1.5f);
  EXPECT_EQ(Tables::ammoDamageMultiplier("Large Explosive"), 3.0f);
  EXPECT_EQ(Tables::ammoArmourMultiplier("Armour Piercing"), 0.2f);
  EXPECT_EQ(Tables::ammoDamageMultiplier("Depleted Uranium"), 1.0f);
  EXPECT_EQ(Tables::ammoArmourMultiplier("Silver"), 1.0f);

  // The rows sit at the edges of the bands: 0.66 still has healthStatus1 and 0.65 the next, 0.33
  // still healthStatus2 and 0.32 the next. Even 1e-6 is healthStatus3, while zero, a negative and
  // NaN, which fails every ordered comparison, share healthStatus4.
  const struct {
    float fraction;
    const char* key;
  } health[] = {{1.5f, "healthStatus0"},  {1.0f, "healthStatus0"},         {0.99f, "healthStatus1"},
                {0.66f, "healthStatus1"}, {0.65f, "healthStatus2"},        {0.33f, "healthStatus2"},
                {0.32f, "healthStatus3"}, {1e-6f, "healthStatus3"},        {0.0f, "healthStatus4"},
                {-2.0f, "healthStatus4"}, {std::nanf(""), "healthStatus4"}};
  for (const auto& h : health) {
    SCOPED_TRACE(h.fraction);
    EXPECT_EQ(Tables::healthStatusKey(h.fraction), h.key);
  }

  std::vector<String> difficulties;
  Tables::difficultyNames(difficulties);
  EXPECT_EQ(textsOf(difficulties), (std::vector<std::string>{"None", "Simple", "Easy", "Low", "Average",
                                                             "Medium", "Hard", "Severe", "Insane"}));
  EXPECT_EQ(Tables::difficultyName(6), "Hard");
  // Unlike a hit location, an index past either end gives None and is not held to the last entry,
  // so 9 does not become Insane.
  EXPECT_EQ(Tables::difficultyName(9), "None");
  EXPECT_EQ(Tables::difficultyName(-1), "None");
  EXPECT_EQ(Tables::difficultyLevel("Insane"), 8);
  EXPECT_EQ(Tables::difficultyLevel("Nightmare"), 0);
}

TEST(Tables, SkillNames) {
  std::vector<std::string> combat;
  // The loop has no count to go by; a null pointer marks the end of the array, and without it the
  // loop would run on past the last name.
  for (const char* const* name = Tables::combatSkills; *name != nullptr; ++name) combat.emplace_back(*name);
  EXPECT_EQ(combat, (std::vector<std::string>{"smallGuns", "bigGuns", "energyWeapons", "unarmed",
                                              "meleeWeapons", "throwing"}));
  const char* uses[] = {"sneak", "lockpick", "steal", "traps", "firstAid", "doctor", "science", "repair"};
  for (std::int32_t i = 0; i < 8; ++i) EXPECT_EQ(Tables::skillUseName(i), uses[i]);
  // Here the index is held to 0 through 7, so -4 gives the first name and 1000 the last.
  EXPECT_EQ(Tables::skillUseName(-4), "sneak");
  EXPECT_EQ(Tables::skillUseName(8), "repair");
  EXPECT_EQ(Tables::skillUseName(1000), "repair");
}

TEST(Tables, ModifierPresets) {
  using Fill = void (*)(Attributes&);
  const struct {
    const char* name;
    Fill fill;
    // The list has to be complete: whole records are compared, so a field the preset changes and
    // the row omits fails the test.
    std::vector<std::pair<const char*, std::int32_t>> values;
  } presets[] = {
      {"crouch",
       Tables::crouchModifiers,
       {{"armorClass", 2},
        {"smallGuns", 5},
        {"bigGuns", 5},
        {"energyWeapons", 5},
        {"unarmed", -30},
        {"meleeWeapons", -20}}},
      {"prone",
       Tables::proneModifiers,
       {{"armorClass", 4},
        {"smallGuns", 15},
        {"bigGuns", 15},
        {"energyWeapons", 15},
        {"unarmed", -50},
        {"meleeWeapons", -50}}},
      {"perception and armour", Tables::perceptionArmourBonus, {{"perception", 1}, {"armorClass", 10}}},
      {"perception", Tables::perceptionPenalty, {{"perception", -2}}},
      {"stun", Tables::perceptionAgilityPenalty, {{"perception", -2}, {"agility", -2}}},
  };
  for (const auto& p : presets) {
    SCOPED_TRACE(p.name);
    Attributes record;
    // Whatever the record held before goes.
    record.stats[Stats::luck] = 9;
    record.temporaryEffect = false;
    p.fill(record);
    Attributes expected;
    for (const auto& [name, value] : p.values) expected.modify(name, value);
    EXPECT_EQ(record, expected);
  }
  Attributes all;
  Tables::allSkillsBonus(all);
  for (std::size_t i = 0; i < Skills::count; ++i) EXPECT_EQ(all.skills[i], 10);
  EXPECT_EQ(all.stats, Stats());
}

TEST(Tables, PerceptionSphereAndThrowRange) {
  Attributes a;
  a.stats[Stats::perception] = 6;
  Vec3 centre;
  float radius = 0;
  Tables::perceptionSphere(a, Vec3{10.0f, 2.0f, -4.0f}, Vec3{0.0f, 0.0f, 1.0f}, centre, radius);
  EXPECT_EQ(radius, 17.0f);
  EXPECT_FLOAT_EQ(centre.x, 10.0f);
  EXPECT_FLOAT_EQ(centre.y, 2.0f);
  // The centre moves along the given direction by 6.8, which is 0.4 of the radius 17.
  EXPECT_FLOAT_EQ(centre.z, -4.0f + 6.8f);
  // A slanted direction of length 1 (0.36 + 0.64 under the root) splits the same 6.8 between x and
  // z: -4.08 and 5.44.
  Tables::perceptionSphere(a, Vec3{}, Vec3{-0.6f, 0.0f, 0.8f}, centre, radius);
  EXPECT_FLOAT_EQ(centre.x, -0.6f * 6.8f);
  EXPECT_FLOAT_EQ(centre.z, 0.8f * 6.8f);

  a.stats[Stats::strength] = 6;
  EXPECT_EQ(Tables::throwRange(a), 22.0f);
  a.perks[Perks::heaveHo] = 2;
  // Each rank adds 2 to strength before the doubling: (6 + 2 x 2) x 2 + 10 = 30, against 6 x 2 +
  // 10 = 22 without the perk.
  EXPECT_EQ(Tables::throwRange(a), 30.0f);
}

TEST(Tables, LivingRaces) {
  rules_test::GameDataScope data;
  EXPECT_FALSE(Tables::isLivingRace(-1));
  for (std::int32_t race = 20; race <= 26; ++race) EXPECT_FALSE(Tables::isLivingRace(race)) << race;
  for (std::int32_t race : {34, 35, 36, 37, 38, 39}) EXPECT_FALSE(Tables::isLivingRace(race)) << race;
  for (std::int32_t race : {0, 9, 16, 18, 27, 28, 29, 41, 43, 45})
    EXPECT_TRUE(Tables::isLivingRace(race)) << race;
}

TEST(Tables, ValueCurves) {
  // Computed with Python's doubles: trunc(v ** 1.3), trunc(10 * v ** 1.3),
  // trunc(100 * v ** 1.2).
  const struct {
    // A v of zero or below gives 0 in the three curves; a negative base with a fractional power
    // would otherwise be NaN.
    std::int32_t v, curve, timesTen, timesHundred;
  } cases[] = {
      {0, 0, 0, 0},
      {-5, 0, 0, 0},
      {1, 1, 10, 100},
      {2, 2, 24, 229},
      {10, 19, 199, 1584},
      {100, 398, 3981, 25118},
      {1000, 7943, 79432, 398107},
      {12345, 208419, 2084195, 8124362},
      {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(Tables::valueCurve(c.v), c.curve);
    // The factor goes in before truncation: 1000 to the power 1.3 is about 7943.28, so ten times
    // it gives 79432 and not 79430. At INT32_MAX the results pass the int range and are held to
    // its top.
    EXPECT_EQ(Tables::valueCurveTimesTen(c.v), c.timesTen);
    EXPECT_EQ(Tables::valueCurveTimesHundred(c.v), c.timesHundred);
  }
}

TEST(Tables, WeaponSoundTypes) {
  const struct {
    // The animation matters only for some sound types. A knife stays knifeHtH even when thrown, a
    // spear switches to spearRanged for Throw, and throw gives Throw even for Lob. pistolLight has
    // the animation appended, and an empty sound type leaves just the animation, Fire.
    const char *soundType, *animation, *expected;
  } cases[] = {
      {"powerFist", "Punch", "powerFistHtH"},
      {"ripper", "Swing", "ripperHtH"},
      {"baton", "", "batonHtH"},
      {"club", "Throw", "clubHtH"},
      {"prod", "Stab", "prodHtH"},
      {"knife", "Throw", "knifeHtH"},
      {"spear", "Throw", "spearRanged"},
      {"spear", "Stab", "spearHtH"},
      {"throw", "Throw", "Throw"},
      {"throw", "Lob", "Throw"},
      {"pistolLight", "Fire", "pistolLightFire"},
      {"", "Fire", "Fire"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.soundType << " " << c.animation);
    EXPECT_EQ(weaponSoundType(c.soundType, c.animation), c.expected);
  }
}

}  // namespace
