// The layer rules: what every character, each race type and each optional
// trait add to the adjusted layer; the effective layer with the modifiers,
// the racial caps and the stat terms; the level table and the skill-point
// prices. Expected values are written out from the rules' own tables.

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "game/core/attributes.h"
#include "tests/game/core/rules_fixture.h"

namespace {

using D = Derived;
using K = Skills;
using O = OTraits;
using S = Stats;

// What every character gets in the adjusted layer.
Attributes everyone() {
  // Built on an empty layer, so this is what computeDerivedAttributes gives for an empty base
  // without race type or optional trait. The race cases add their amounts to it, so a change to a
  // common value is made here once.
  Attributes a;
  a.derived[D::maxCarryWeight] = 25;
  a.derived[D::maxActionPoints] = 5;
  a.derived[D::healRate] = 1;
  a.derived[D::meleeDamage] = 1;
  a.derived[D::skillPerLevel] = 5;
  a.derived[D::levelsPerPerk] = 4;
  a.skills[K::smallGuns] = 5;
  a.skills[K::unarmed] = 30;
  a.skills[K::meleeWeapons] = 20;
  a.skills[K::firstAid] = 30;
  a.skills[K::lockpick] = 10;
  a.skills[K::traps] = 10;
  return a;
}

using Changes = std::map<std::size_t, std::int32_t>;

// What the Human and the Skarnel add: the cases where another race type
// is set beside them expect the same.
const Changes humanAdds = {{D::maxHitPoints, 15}, {D::levelsPerPerk, -1}, {D::electricalResist, 10}};
const Changes skarnelAdds = {{D::maxHitPoints, 30},     {D::bonusDamage, 3},   {D::normalResist, 15},
                             {D::energyResist, 10},     {D::gasResist, 25},    {D::explodeResist, 10},
                             {D::electricalResist, 10}, {D::normalThresh, 5},  {D::energyThresh, 3},
                             {D::gasThresh, 5},         {D::explodeThresh, 2}, {D::electricalThresh, 2},
                             {D::radiationResist, 10}};

// Each expected value is what the base brings, plus the common value, plus what the race type
// adds. For Dog, levelsPerPerk is 1 + 4 - 2 = 3.
TEST(AttributeLayers, RaceTypesAdjustTheDerivedValues) {
  const struct {
    const char* name;
    // The order in this list does not matter, as the flags are all set before the call. "Dog and
    // Human" names dog first and still gets the Human's 15 hit points, neither 8 nor 23.
    std::vector<std::size_t> flags;
    Changes added;  // to the derived values
    // These replace the value instead of adding to it. A Robot has poisonResist 100, not 103,
    // although the base brings 3, and levelsPerPerk 99 whatever the base and the common 4 would
    // give.
    Changes set;
  } cases[] = {
      {"no race type", {}, {}, {}},
      {"Human", {O::human}, humanAdds, {}},
      {"Grevan",
       {O::grevan},
       {{D::maxHitPoints, 10}, {D::radiationResist, 40}, {D::poisonResist, 10}, {D::electricalResist, 10}},
       {}},
      {"Mutant",
       {O::mutant},
       {{D::maxHitPoints, 25},
        {D::bonusDamage, 6},
        {D::normalResist, 25},
        {D::energyResist, 10},
        {D::fireResist, 15},
        {D::gasResist, 30},
        {D::explodeResist, 10},
        {D::electricalResist, 10},
        {D::normalThresh, 5},
        {D::energyThresh, 2},
        {D::fireThresh, 5},
        {D::gasThresh, 5},
        {D::explodeThresh, 3},
        {D::electricalThresh, 2},
        {D::radiationResist, 20},
        {D::poisonResist, 20}},
       {}},
      {"Skarnel", {O::skarnel}, skarnelAdds, {}},
      {"Robot",
       {O::robot},
       {{D::skillPerLevel, 5},
        {D::normalResist, 50},
        {D::energyResist, 15},
        {D::fireResist, 55},
        {D::gasResist, 100},
        {D::explodeResist, 15},
        {D::electricalResist, -50},
        {D::normalThresh, 16},
        {D::energyThresh, 4},
        {D::fireThresh, 20},
        {D::explodeThresh, 4}},
       {{D::levelsPerPerk, 99}, {D::poisonResist, 100}, {D::radiationResist, 100}}},
      {"Dog", {O::dog}, {{D::maxHitPoints, 8}, {D::levelsPerPerk, -2}, {D::electricalResist, 10}}, {}},
      // Only the first race type found in the order counts.
      {"Dog and Human", {O::dog, O::human}, humanAdds, {}},
      {"Robot and Skarnel", {O::robot, O::skarnel}, skarnelAdds, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Attributes base;
    // Values the base brings are kept or replaced.
    base.derived[D::poisonResist] = 3;
    base.derived[D::levelsPerPerk] = 1;
    base.stats[S::luck] = 4;
    // No race type changes this counter, the luck or the temporaryEffect flag, so they must come
    // through from the base as they are.
    base.levSincePerk = 2;
    base.temporaryEffect = false;
    for (std::size_t flag : c.flags) base.oTraits.flags[flag] = true;
    Attributes expected = everyone();
    expected.derived[D::poisonResist] += 3;
    expected.derived[D::levelsPerPerk] += 1;
    expected.stats[S::luck] = 4;
    expected.levSincePerk = 2;
    expected.temporaryEffect = false;
    // The flags are carried into the adjusted layer, where computeEffectiveAttributes reads the
    // perk switches and some traits again.
    expected.oTraits = base.oTraits;
    for (const auto& [index, amount] : c.added) expected.derived[index] += amount;
    // Replacements come after the additions so that they win over both the base and the common
    // values.
    for (const auto& [index, value] : c.set) expected.derived[index] = value;
    Attributes adjusted;
    // Stands for the remains of an earlier computation. The expected strength is 0, so the
    // function has to write the whole result and not build on what it finds there.
    adjusted.stats[S::strength] = 99;
    computeDerivedAttributes(adjusted, base);
    // Comparing whole layers also catches a race type that changes a value its row does not list.
    EXPECT_EQ(adjusted, expected);
  }
}

TEST(AttributeLayers, OptionalTraitsAdjustStatsDerivedValuesAndSkills) {
  const std::vector<std::size_t> combat = {K::smallGuns, K::bigGuns,      K::energyWeapons,
                                           K::unarmed,   K::meleeWeapons, K::throwing};
  const struct {
    const char* name;
    std::size_t flag;
    // The amounts are differences between a run with the flag and one without it, so the common
    // values do not appear in the rows. An empty row means that the trait changes nothing in this
    // layer.
    Changes stats, derived, skills;
  } cases[] = {
      {"bruiser", O::bruiser, {{S::strength, 2}}, {{D::maxActionPoints, -2}}, {}},
      {"fastMetabolism", O::fastMetabolism, {}, {{D::healRate, 2}}, {}},
      {"smallFrame", O::smallFrame, {{S::agility, 1}}, {{D::maxCarryWeight, -50}}, {}},
      {"finesse", O::finesse, {}, {{D::criticalChance, 10}, {D::bonusDamage, -25}}, {}},
      {"kamikaze", O::kamikaze, {}, {{D::bonusDamage, 25}}, {}},
      {"heavyHanded", O::heavyHanded, {}, {{D::meleeDamage, 4}}, {}},
      {"goodNatured",
       O::goodNatured,
       {},
       {},
       {{K::smallGuns, -10},
        {K::bigGuns, -10},
        {K::energyWeapons, -10},
        {K::unarmed, -10},
        {K::meleeWeapons, -10},
        {K::throwing, -10},
        {K::firstAid, 20},
        {K::doctor, 20},
        {K::barter, 20}}},
      {"skilled", O::skilled, {}, {{D::skillPerLevel, 5}, {D::levelsPerPerk, 1}}, {}},
      {"shimmerKin", O::shimmerKin, {}, {{D::radiationResist, 35}}, {}},
      {"techWizard",
       O::techWizard,
       {{S::perception, -1}},
       {},
       {{K::science, 20}, {K::repair, 20}, {K::lockpick, 20}}},
      {"fearTheReaper", O::fearTheReaper, {}, {{D::levelsPerPerk, -1}}, {}},
      {"vatSkin", O::vatSkin, {}, {{D::armorClass, 10}}, {}},
      {"hamFisted",
       O::hamFisted,
       {},
       {},
       {{K::firstAid, -10},
        {K::doctor, -10},
        {K::lockpick, -10},
        {K::traps, -10},
        {K::science, -10},
        {K::repair, -10}}},
      {"domesticated", O::domesticated, {{S::intelligence, 2}}, {}, {}},
      // The first robot slot doubles the five resistances the base holds.
      {"first Skimrod slot",
       O::skimrod1,
       {},
       {{D::normalResist, 7},
        {D::energyResist, 3},
        {D::fireResist, 5},
        {D::gasResist, 2},
        {D::explodeResist, 1}},
       {}},
      {"second Skimrod slot", O::skimrod2, {}, {}, {}},
      {"third Skimrod slot", O::skimrod3, {}, {}, {}},
      {"fourth Skimrod slot", O::skimrod4, {{S::agility, -2}}, {{D::electricalResist, 50}}, {}},
      {"jinxed", O::jinxed, {}, {}, {}},
      {"rabid", O::rabid, {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Attributes base;
    // Five different numbers, so that the doubling shows as each one's own amount: 7 gains 7 and 3
    // gains 3. With zeros in the base the first robot slot would seem to do nothing.
    base.derived[D::normalResist] = 7;
    base.derived[D::energyResist] = 3;
    base.derived[D::fireResist] = 5;
    base.derived[D::gasResist] = 2;
    base.derived[D::explodeResist] = 1;
    base.stats.values = {5, 5, 5, 5, 5, 5, 5};
    Attributes without;
    // The reference run has to come before the flag is set, because both runs use the same base.
    computeDerivedAttributes(without, base);
    base.oTraits.flags[c.flag] = true;
    Attributes with;
    computeDerivedAttributes(with, base);
    Attributes expected = without;
    // The flag itself is copied into the result. Without this line each case would differ from its
    // expected layer in that flag.
    expected.oTraits = base.oTraits;
    for (const auto& [i, amount] : c.stats) expected.stats[i] += amount;
    for (const auto& [i, amount] : c.derived) expected.derived[i] += amount;
    for (const auto& [i, amount] : c.skills) expected.skills[i] += amount;
    EXPECT_EQ(with, expected);
  }
  // Gifted: every stat +1, every skill -10, skillPerLevel -5.
  Attributes base;
  // Gifted is checked apart because it touches every stat and every skill. Skills are not held at
  // zero in this layer: smallGuns ends at 5 - 10 = -5.
  Attributes without;
  computeDerivedAttributes(without, base);
  base.oTraits.flags[O::gifted] = true;
  Attributes with;
  computeDerivedAttributes(with, base);
  for (std::size_t i = 0; i < S::count; ++i) EXPECT_EQ(with.stats[i], without.stats[i] + 1);
  for (std::size_t i = 0; i < K::count; ++i) EXPECT_EQ(with.skills[i], without.skills[i] - 10);
  EXPECT_EQ(with.derived[D::skillPerLevel], without.derived[D::skillPerLevel] - 5);
}

// The effective layer of a Human (race 0: every maximum 10), worked out by
// hand from the rules.
TEST(AttributeLayers, EffectiveLayerOfAHuman) {
  // The caps depend on the race's maximum stats in the game data, so this object has to exist
  // before the first call and live through the last.
  rules_test::GameDataScope data;
  Attributes adjusted;
  adjusted.traits[Traits::race] = 0;
  adjusted.stats.values = {7, 6, 8, 4, 9, 5, 6};
  // The layer is filled by hand, without the common values of everyone(). The derived results
  // below are therefore mostly bare stat terms, such as 2 action points and not 7.
  adjusted.derived[D::skillPerLevel] = 10;
  adjusted.derived[D::armorClass] = 1;
  adjusted.skills[K::unarmed] = 40;
  // A rank in these two perks does nothing by itself. Their switches among the optional traits are
  // off in the first run and on in the second.
  adjusted.perks[Perks::hthEvade] = 1;
  adjusted.perks[Perks::adrenalineRush] = 1;
  adjusted.levSincePerk = 2;
  Attributes modifiers;
  modifiers.stats[S::strength] = 2;
  modifiers.stats[S::intelligence] = 3;
  modifiers.derived[D::armorClass] = 2;
  modifiers.skills[K::unarmed] = 8;
  modifiers.chems[Chems::drunk] = 1;
  modifiers.traits[Traits::bonusAC] = 3;
  // Not added: the modifiers' traits other than bonusAC, optional traits and
  // perks.
  modifiers.traits[Traits::experience] = 500;
  modifiers.oTraits.flags[O::kamikaze] = true;
  modifiers.perks[Perks::dieHard] = 4;
  modifiers.levSincePerk = 9;

  Attributes effective;
  computeEffectiveAttributes(effective, adjusted, modifiers, false);
  // S = 9, P = 6, E = 8, C = 4, I = 12 (within 12), A = 5, L = 6.
  EXPECT_EQ(std::vector<std::int32_t>(effective.stats.values.begin(), effective.stats.values.end()),
            (std::vector<std::int32_t>{9, 6, 8, 4, 12, 5, 6}));
  // With the modified intelligence of 12 this would be 34 instead of 28, so a modifier on
  // intelligence does not change the skill points of a level.
  EXPECT_EQ(effective.derived[D::skillPerLevel], 10 + 2 * 9);  // the adjusted intelligence
  // This and the terms below use the modified and capped stats: strength is 9 here, not the
  // adjusted 7.
  EXPECT_EQ(effective.derived[D::maxCarryWeight], 25 * 9);
  EXPECT_EQ(effective.derived[D::criticalChance], 6);
  EXPECT_EQ(effective.derived[D::maxActionPoints], 2);
  EXPECT_EQ(effective.derived[D::healRate], 1);
  // Strength plus twice the endurance, 9 + 2 x 8 = 25. The two resistances that follow are 2 x 8
  // and 5 x 8.
  EXPECT_EQ(effective.derived[D::maxHitPoints], 9 + 16);
  EXPECT_EQ(effective.derived[D::radiationResist], 16);
  EXPECT_EQ(effective.derived[D::poisonResist], 40);
  // 1 + 2 modified, + 5 agility, + 3 bonusAC; hthEvade not switched on.
  EXPECT_EQ(effective.derived[D::armorClass], 11);
  // Strength gives melee damage by what it has above 6, so 9 gives 3.
  EXPECT_EQ(effective.derived[D::meleeDamage], 3);
  EXPECT_EQ(effective.derived[D::normalResist], 0);
  EXPECT_EQ(effective.chems[Chems::drunk], 1);
  EXPECT_EQ(effective.traits[Traits::experience], 0);
  EXPECT_FALSE(effective.oTraits[O::kamikaze]);
  EXPECT_EQ(effective.perks[Perks::dieHard], 0);
  // Comes from the adjusted layer alone; the 9 in the modifiers is left out.
  EXPECT_EQ(effective.levSincePerk, 2);
  // The skills: adjusted and modified, then what the stats give.
  EXPECT_EQ(effective.skills[K::unarmed], 48 + 2 * (9 + 5));
  EXPECT_EQ(effective.skills[K::science], 4 * 12);
  EXPECT_EQ(effective.skills[K::gambling], 3 * 6 + 2 * 12);

  // The perk switches.
  adjusted.oTraits.flags[O::doAdrenalineRush] = true;
  adjusted.oTraits.flags[O::doHthEvade] = true;
  adjusted.oTraits.flags[O::doDieHard] = true;
  adjusted.perks[Perks::dieHard] = 2;
  adjusted.oTraits.flags[O::fastMetabolism] = true;
  // The same flag stood in the modifiers during the first run and had no effect there. Optional
  // traits count when they are in the adjusted layer.
  adjusted.oTraits.flags[O::kamikaze] = true;
  adjusted.oTraits.flags[O::domesticated] = true;
  // Writes into the result of the first run without clearing it, so nothing from that run may be
  // left over.
  computeEffectiveAttributes(effective, adjusted, modifiers, false);
  EXPECT_EQ(effective.stats[S::strength], 10);  // 7 + 2 + 1 rank
  // With these flags on, endurance of 8 no longer gives radiation or poison resistance. In the
  // same way agility drops out of the armour class, and a strength of 10 gives no melee damage
  // where it would otherwise give 4.
  EXPECT_EQ(effective.derived[D::radiationResist], 0);
  EXPECT_EQ(effective.derived[D::poisonResist], 0);
  // 1 + 2, no agility, 1 x 48 / 8 evading, + 3 bonusAC.
  EXPECT_EQ(effective.derived[D::armorClass], 12);
  EXPECT_EQ(effective.derived[D::meleeDamage], 0);
  for (std::size_t i :
       {D::normalResist, D::energyResist, D::fireResist, D::gasResist, D::explodeResist, D::electricalResist})
    EXPECT_EQ(effective.derived[i], 20);
}

TEST(AttributeLayers, RacialCapsAndTheirSkipping) {
  rules_test::GameDataScope data;
  const struct {
    const char* name;
    std::int32_t race;
    // The modifier is added before the cap is applied: 15 + 5 = 20 comes down to 12. Capping first
    // would give 12 + 5 = 17.
    std::int32_t stat, modifier;
    // Skipping leaves out both limits, the racial maximum above and the 1 below, so a stat of 0
    // stays 0.
    bool skipCaps;
    std::int32_t expected;
  } cases[] = {
      {"a maximum of 10 caps at 12", 0, 15, 5, false, 12},
      {"exactly at the cap", 0, 10, 2, false, 12},
      {"a stat of 0 becomes 1", 0, 0, 0, false, 1},
      {"negative becomes 1", 0, 3, -9, false, 1},
      {"skipped, above the cap", 0, 15, 5, true, 20},
      {"skipped, 0 stays", 0, 0, 0, true, 0},
      // Dog's strength maximum 8: 120 % is 9.6, truncated.
      {"a maximum of 8 caps at 9", 28, 11, 0, false, 9},
      // A race without stat records caps everything at 0, then 1.
      {"a race without records", 18, 6, 0, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Attributes adjusted;
    adjusted.traits[Traits::race] = c.race;
    adjusted.stats[S::strength] = c.stat;
    Attributes modifiers;
    modifiers.stats[S::strength] = c.modifier;
    Attributes effective;
    computeEffectiveAttributes(effective, adjusted, modifiers, c.skipCaps);
    // The cap comes first and the lower limit of 1 second. For the race without records, 6 is cut
    // to 0 and then raised to 1; the other order would end at 0.
    EXPECT_EQ(effective.stats[S::strength], c.expected);
    // The stat terms are worked out after the caps: in the first case 25 x 12 = 300 and not 25 x
    // 20 = 500.
    EXPECT_EQ(effective.derived[D::maxCarryWeight], 25 * c.expected);
  }
}

TEST(AttributeLayers, ARaceMaximumPastTheIntRangeDoesNotCapTheStats) {
  // A maximum whose 120 % no 32-bit number holds caps nothing: the stat
  // stays as it is (a wrapped cap was negative and left every stat at 1).
  // Stats stay small: the skills computed from them are plain int sums.
  rules_test::GameDataScope data;
  const struct {
    // 1800000000 is the close case: its 120 % is 2160000000, a little above the largest int of
    // 2147483647.
    std::int32_t maximum, stat, expected;
  } cases[] = {
      {2000000000, 15, 15},
      {INT32_MAX, 7, 7},
      {1800000000, 15, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maximum);
    // Changes the shared game data for race 0, which a fresh layer has. Just luck gets the huge
    // maximum; the other stats keep their caps.
    gameData.raceStats[0].maximum[S::luck] = c.maximum;
    Attributes adjusted;
    adjusted.stats[S::luck] = c.stat;
    Attributes effective;
    computeEffectiveAttributes(effective, adjusted, Attributes(), false);
    EXPECT_EQ(effective.stats[S::luck], c.expected);
  }
}

TEST(AttributeLayers, DamagedLayersStopAtTheEndsOfTheIntRange) {
  // A character file or saved game may bring any int in any value: every
  // value the layer rules compute stays at the end of the range it would
  // pass, as far as the rules' terms reach, instead of wrapping to the
  // other end (a resistance of 2^31 - 1 turned into one far below zero).
  rules_test::GameDataScope data;
  const std::int32_t top = INT32_MAX, bottom = INT32_MIN;

  Attributes base;
  // These three flags make several rules meet in one value, so the result depends on each step
  // being held at the end of the range and not just the last one.
  base.oTraits.flags[O::mutant] = true;    // normalResist +25, maxHitPoints +25
  base.oTraits.flags[O::skimrod1] = true;  // the five resistances doubled
  base.oTraits.flags[O::gifted] = true;    // stats +1, skills -10
  base.derived[D::normalResist] = top - 10;
  base.derived[D::energyResist] = 1500000000;
  base.derived[D::fireResist] = -1500000000;
  base.derived[D::maxHitPoints] = top;
  base.derived[D::maxCarryWeight] = top - 3;
  base.stats[S::luck] = top;
  base.skills[K::unarmed] = top - 5;
  base.skills[K::doctor] = bottom + 4;
  Attributes adjusted;
  computeDerivedAttributes(adjusted, base);
  EXPECT_EQ(adjusted.derived[D::normalResist], top);
  // Doubled, 1500000000 would be 3000000000 and -1500000000 would be -3000000000. Each is held at
  // the end it passes, so fireResist below must be the lowest int.
  EXPECT_EQ(adjusted.derived[D::energyResist], top);
  EXPECT_EQ(adjusted.derived[D::fireResist], bottom);
  EXPECT_EQ(adjusted.derived[D::maxHitPoints], top);
  EXPECT_EQ(adjusted.derived[D::maxCarryWeight], top);
  EXPECT_EQ(adjusted.stats[S::luck], top);
  // The order of the steps shows here: top - 5 + 30 is held at top, and the 10 of gifted then
  // comes off that. A single sum limited at the end would give top, since -5 + 30 - 10 is above
  // zero.
  EXPECT_EQ(adjusted.skills[K::unarmed], top - 10);  // + 30, held, then - 10
  EXPECT_EQ(adjusted.skills[K::doctor], bottom);
  // In range the sums are as ever: lockpick 10 - 10.
  EXPECT_EQ(adjusted.skills[K::lockpick], 0);

  const struct {
    const char* name;
    std::int32_t stat;      // every stat, the caps skipped
    std::int32_t modifier;  // added to every derived value and skill
    // The action points and melee damage of the stat cases stay within the range, as half of a
    // stat and a stat less 6 both fit. At the bottom a low strength takes nothing away, so the 1
    // that is there remains.
    std::int32_t hitPoints, carryWeight, actionPoints, meleeDamage, armorClass, unarmed, skillPerLevel;
  } cases[] = {
      {"stats at the top", top, 0, top, top, 5 + top / 2, top - 6 + 1, top, top, top},
      {"stats at the bottom", bottom, 0, bottom, bottom, 5 + bottom / 2, 1, bottom, bottom, bottom},
      {"modifiers at the top", 5, top, top, top, top, top, top, top, top},
      // Sums in range stay exact; only the armour class (bottom + 5 agility
      // + bottom bonusAC) passes the range.
      {"modifiers at the bottom", 5, bottom, bottom + 15, bottom + 125, bottom + 7, bottom + 1, bottom,
       bottom + 50, bottom + 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Attributes adjustedLayer;
    // All stats are equal, so each term can be followed by hand. With 5 and the modifiers at the
    // bottom, the hit points gain 5 + 2 x 5 = 15, and unarmed has 30 plus 2 x (5 + 5) above the
    // bottom.
    adjustedLayer.stats.values = {c.stat, c.stat, c.stat, c.stat, c.stat, c.stat, c.stat};
    adjustedLayer.derived[D::maxActionPoints] = 5;
    adjustedLayer.derived[D::meleeDamage] = 1;
    adjustedLayer.derived[D::skillPerLevel] = 5;
    adjustedLayer.skills[K::unarmed] = 30;
    Attributes modifiers;
    modifiers.derived.values.fill(c.modifier);
    modifiers.skills.values.fill(c.modifier);
    // The armour class takes this on top of its own modifier, so it gets the extreme number twice.
    modifiers.traits[Traits::bonusAC] = c.modifier;
    Attributes effective;
    // The caps are skipped here, because they would bring the stats back to between 1 and the
    // racial maximum and the extreme numbers would not reach the terms.
    computeEffectiveAttributes(effective, adjustedLayer, modifiers, true);
    EXPECT_EQ(effective.derived[D::maxHitPoints], c.hitPoints);
    EXPECT_EQ(effective.derived[D::maxCarryWeight], c.carryWeight);
    EXPECT_EQ(effective.derived[D::maxActionPoints], c.actionPoints);
    EXPECT_EQ(effective.derived[D::meleeDamage], c.meleeDamage);
    EXPECT_EQ(effective.derived[D::armorClass], c.armorClass);
    EXPECT_EQ(effective.skills[K::unarmed], c.unarmed);
    EXPECT_EQ(effective.derived[D::skillPerLevel], c.skillPerLevel);
  }
}

TEST(AttributeLayers, StatTermsTruncateTowardZero) {
  // Skipping the caps lets stats go below 1.
  const struct {
    // Odd and negative numbers, where the ways of rounding differ: agility -3 gives -3 / 2 = -1
    // and -1 gives 0, while rounding down would give -2 and -1.
    std::int32_t agility, endurance, strength;
    std::int32_t actionPoints, healRate, meleeDamage;
  } cases[] = {
      {-3, 1, 2, -1, 0, 0},
      {7, 12, 7, 3, 3, 1},
      {1, 5, 6, 0, 0, 0},
      {-1, 6, 20, 0, 1, 14},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.agility);
    Attributes adjusted;
    adjusted.stats[S::agility] = c.agility;
    adjusted.stats[S::endurance] = c.endurance;
    adjusted.stats[S::strength] = c.strength;
    Attributes effective;
    computeEffectiveAttributes(effective, adjusted, Attributes(), true);
    EXPECT_EQ(effective.derived[D::maxActionPoints], c.actionPoints);
    // The healing figures fit (endurance - 3) / 3: 12 gives 3, 6 gives 1, 5 gives 0, and 1 gives
    // -2 / 3, which truncates to 0.
    EXPECT_EQ(effective.derived[D::healRate], c.healRate);
    EXPECT_EQ(effective.derived[D::meleeDamage], c.meleeDamage);
  }
}

TEST(AttributeLayers, ExperienceForLevel) {
  // Levels 16 on: 170000 x 1.25^(n - 15) rounded down to two significant
  // digits (computed with Python's doubles); past 2^31 the largest 32-bit
  // number.
  const std::int32_t table[] = {
      0,          1000,       2000,       4000,      7000,      10000,     15000,     20000,     30000,
      45000,      60000,      80000,      100000,    130000,    170000,    210000,    260000,    330000,
      410000,     510000,     640000,     810000,    1000000,   1200000,   1500000,   1900000,   2400000,
      3000000,    3800000,    4800000,    6000000,   7500000,   9400000,   11000000,  14000000,  18000000,
      23000000,   28000000,   35000000,   44000000,  56000000,  70000000,  87000000,  100000000, 130000000,
      170000000,  210000000,  260000000,  330000000, 410000000, 520000000, 650000000, 810000000, 1000000000,
      1200000000, 1500000000, 1900000000, INT32_MAX, INT32_MAX};
  // The table starts with level 1 at place 0. For level 16, 170000 x 1.25 = 212500 becomes 210000;
  // for level 17, 265625 becomes 260000, so the power is taken from 170000 and not from the
  // rounded level before.
  for (std::int32_t level = 1; level <= 59; ++level) {
    SCOPED_TRACE(level);
    EXPECT_EQ(experienceForLevel(level), table[level - 1]);
  }
  // Level 0 and negative levels cost nothing, and a very high level stays at the largest int, so
  // the argument needs no check by the caller.
  EXPECT_EQ(experienceForLevel(0), 0);
  EXPECT_EQ(experienceForLevel(-7), 0);
  EXPECT_EQ(experienceForLevel(100), INT32_MAX);
  EXPECT_EQ(experienceForLevel(INT32_MAX), INT32_MAX);
}

TEST(AttributeLayers, LevelForExperience) {
  const struct {
    // Negative experience gives level 0 and 0 gives level 1. The level stops at 50, although
    // experienceForLevel goes on rising after that: 2000000000 would be enough for level 57.
    std::int32_t experience, level;
  } cases[] = {
      {-1, 0},      {INT32_MIN, 0},  {0, 1},          {999, 1},         {1000, 2},       {169999, 14},
      {170000, 15}, {209999, 15},    {210000, 16},    {259999, 16},     {260000, 17},    {329999, 17},
      {330000, 18}, {409999999, 49}, {410000000, 50}, {2000000000, 50}, {INT32_MAX, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.experience);
    EXPECT_EQ(levelForExperience(c.experience), c.level);
  }
  // Each level's experience reaches it, one point less does not.
  for (std::int32_t level = 2; level <= 50; ++level) {
    // Ends at 50 because the two functions are no longer inverse above it: the experience for
    // level 51 still gives level 50.
    SCOPED_TRACE(level);
    EXPECT_EQ(levelForExperience(experienceForLevel(level)), level);
    EXPECT_EQ(levelForExperience(experienceForLevel(level) - 1), level - 1);
  }
}

TEST(AttributeLayers, SkillPointPrices) {
  const struct {
    // The count left is how many points can still be bought at this price: at 124 one, at 125 the
    // price is 3 and 25 are left. Below 0 the first band just gets longer, so -20 has 100 + 20 =
    // 120.
    std::int32_t value, price, left;
  } cases[] = {
      {-20, 1, 120}, {0, 1, 100},    {99, 1, 1},      {100, 2, 25},
      {124, 2, 1},   {125, 3, 25},   {149, 3, 1},     {150, 4, 25},
      {174, 4, 1},   {175, 5, 25},   {199, 5, 1},     {200, 6, 100},
      {299, 6, 1},   {300, 1000, 0}, {5000, 1000, 0}, {INT32_MIN, 1, INT32_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // A number that no case expects, so a call that leaves the output untouched fails, also where
    // 0 is the right answer.
    std::int32_t left = -5;
    EXPECT_EQ(skillPointCost(c.value, left), c.price);
    // From 300 on the price stays at 1000 and no further band follows, which is what 0 means here.
    // For the lowest int the distance to 100 does not fit and is held at the largest int.
    EXPECT_EQ(left, c.left);
    // Gives the price alone and must agree with skillPointCost in every band, so a changed limit
    // has to reach both.
    EXPECT_EQ(skillPointCostBand(c.value), c.price);
  }
}

}  // namespace
