// The attribute set: buying skill percents, experience and levels (with the
// per-level gains, perks every levelsPerPerk levels and the 32-bit
// ceiling), races and new characters.

#include "game/core/attribute_set.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "tests/game/core/rules_fixture.h"
#include "tests/support/report_capture.h"

namespace {

using rules_test::GameDataScope;

// A KEZ character (Human, maxima 10) with every stat 5: "doctor" gains
// perception + intelligence = 10 from the stats, and 20 more when tagged.
AttributeSet doctorAt(std::int32_t baseValue, bool tagged, std::int32_t skillPoints) {
  AttributeSet set;
  set.applyRace("KEZ");
  set.base.stats.values = {5, 5, 5, 5, 5, 5, 5};
  set.base.skills[Skills::doctor] = baseValue;
  set.base.skills.tags[Skills::doctor] = tagged;
  set.base.traits[Traits::skillPoints] = skillPoints;
  set.recompute();
  return set;
}

TEST(AttributeSet, SpendingSkillPointsBandByBand) {
  GameDataScope data;
  const struct {
    const char* name;
    bool tagged;
    std::int32_t points;
    std::int32_t skill;
    std::int32_t gained, left;
  } cases[] = {
      // 2 percents at price 1 to 100, then 4 at price 2: 104, nothing left.
      {"untagged at 98", false, 10, Skills::doctor, 6, 0},
      // 1 step at price 1 (2 left, halved to 1) gains 2; at 100, 25 left
      // halved to 13, 9 / 2 = 4 steps gain 8: 108 with 1 point left.
      {"tagged at 98", true, 10, Skills::doctor, 10, 1},
      {"too few points for a percent", false, 0, Skills::doctor, 0, 0},
      {"another skill index", false, 10, -1, 0, 10},
      {"past the last skill", false, 10, 18, 0, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AttributeSet set = doctorAt(c.tagged ? 68 : 88, c.tagged, 10);
    // What items add does not lower the prices.
    set.modifiers.skills[Skills::doctor] = 50;
    const AttributeSet before = set;
    EXPECT_EQ(set.spendSkillPoints(c.skill, c.points), c.left);
    EXPECT_EQ(set.base.skills[Skills::doctor], before.base.skills[Skills::doctor] + c.gained);
    EXPECT_EQ(set.base.traits[Traits::skillPoints], 10 - (c.points - c.left));
    // Only the base layer changes.
    EXPECT_EQ(set.effective, before.effective);
  }
  // Six bands at most: from 0 the skill stops at 300, where a percent
  // costs 1000.
  AttributeSet set = doctorAt(-10, false, 10000);
  EXPECT_EQ(set.spendSkillPoints(Skills::doctor, 10000), 10000 - (100 + 50 + 75 + 100 + 125 + 600));
  EXPECT_EQ(set.base.skills[Skills::doctor], 290);
}

TEST(AttributeSet, ASkillBoughtAgainBeforeARecomputeIsPricedFromWhereItStands) {
  // A level-up spends on one skill several times and recomputes the layers
  // only at the end: each purchase starts from the value the one before
  // left, not from the value at the last recompute.
  GameDataScope data;
  AttributeSet set = doctorAt(88, false, 20);
  // From 98: 2 percents at price 1, then 4 at price 2, to 104.
  EXPECT_EQ(set.spendSkillPoints(Skills::doctor, 10), 0);
  // From 104: 5 percents at price 2, to 109.
  EXPECT_EQ(set.spendSkillPoints(Skills::doctor, 10), 0);
  EXPECT_EQ(set.base.skills[Skills::doctor], 88 + 6 + 5);
  EXPECT_EQ(set.base.traits[Traits::skillPoints], 0);

  // From 292 the last band has 8 percents at price 6; at 300 nothing more
  // can be bought, however often the skill is asked for.
  AttributeSet top = doctorAt(282, false, 3000);
  EXPECT_EQ(top.spendSkillPoints(Skills::doctor, 1000), 1000 - 8 * 6);
  EXPECT_EQ(top.spendSkillPoints(Skills::doctor, 1000), 1000);
  EXPECT_EQ(top.spendSkillPoints(Skills::doctor, 1000), 1000);
  EXPECT_EQ(top.base.skills[Skills::doctor], 290);
  EXPECT_EQ(top.base.traits[Traits::skillPoints], 3000 - 8 * 6);
}

TEST(AttributeSet, SpentPointsStopAtTheBottomOfTheIntRange) {
  // A count of skill points at the bottom of the range (a damaged saved
  // game) with points to spend handed in: the count stays at the bottom
  // instead of wrapping to the top.
  GameDataScope data;
  AttributeSet set = doctorAt(88, false, INT32_MIN + 5);
  EXPECT_EQ(set.spendSkillPoints(Skills::doctor, 10), 0);
  EXPECT_EQ(set.base.skills[Skills::doctor], 88 + 6);
  EXPECT_EQ(set.base.traits[Traits::skillPoints], INT32_MIN);

  // A tagged skill far below zero: the first band has more percents left
  // than an int holds, half of them (rounded up) is 2^30, and a tagged
  // skill gains twice that. The value climbs from 2^31 below 40 to 40,
  // then the five bands after it as ever (60, 26, 24, 26, 24 gained at
  // prices 1, 2, 3, 4, 5).
  AttributeSet far = doctorAt(INT32_MIN + 10, true, INT32_MAX);
  const std::int32_t spent = (1 << 30) + 30 + 2 * 13 + 3 * 12 + 4 * 13 + 5 * 12;
  EXPECT_EQ(far.spendSkillPoints(Skills::doctor, INT32_MAX), INT32_MAX - spent);
  EXPECT_EQ(far.base.skills[Skills::doctor], 10 + 60 + 26 + 24 + 26 + 24);
  EXPECT_EQ(far.base.traits[Traits::skillPoints], INT32_MAX - spent);
}

// A new character of the race with its layers built.
AttributeSet character(const char* race) {
  AttributeSet set;
  set.initNewCharacter(race);
  set.recompute();
  return set;
}

TEST(AttributeSet, ExperienceBonusAndTheThirtyTwoBitCeiling) {
  GameDataScope data;
  const struct {
    std::int32_t rank;
    bool applyBonus;
    std::int32_t amount, added;
  } cases[] = {
      {1, true, 1000, 1050}, {1, false, 1000, 1000}, {3, true, 1000, 1150}, {0, true, 1000, 1000},
      {2, true, 15, 16},     {1, true, 0, 0},        {1, true, -50, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rank << " " << c.amount);
    AttributeSet set = character("KEZ");
    set.effective.perks[Perks::swiftLearner] = c.rank;
    set.addExperience(c.amount, c.applyBonus);
    EXPECT_EQ(set.base.traits[Traits::experience], c.added);
    // With or without a new level, the layers built on the base carry it.
    EXPECT_EQ(set.adjusted.traits[Traits::experience], c.added);
    EXPECT_EQ(set.effective.traits[Traits::experience], c.added);
  }
  // Held at the top instead of wrapping round.
  AttributeSet set = character("KEZ");
  set.base.traits[Traits::experience] = INT32_MAX - 10;
  set.effective.perks[Perks::swiftLearner] = INT32_MAX;
  EXPECT_FALSE(set.addExperience(INT32_MAX, true));
  EXPECT_EQ(set.base.traits[Traits::experience], INT32_MAX);
  EXPECT_EQ(levelForExperience(set.base.traits[Traits::experience]), 50);
}

TEST(AttributeSet, LevelsGiveSkillPointsHitPointsAndPerks) {
  GameDataScope data;
  // KEZ starts with endurance 7 and intelligence 8: 7 / 2 + 3 = 6 hit
  // points and 5 + 2 x 8 = 21 skill points a level.
  AttributeSet set = character("KEZ");
  ASSERT_EQ(set.effective.derived[Derived::skillPerLevel], 21);
  ASSERT_EQ(set.effective.derived[Derived::levelsPerPerk], 3);
  const std::int32_t maxHitPoints = set.effective.derived[Derived::maxHitPoints];
  // Two levels at once (level 1 to 3): the gains twice, the perk at 3.
  EXPECT_TRUE(set.addExperience(2000, false));
  EXPECT_EQ(set.base.traits[Traits::skillPoints], 42);
  EXPECT_EQ(set.base.derived[Derived::maxHitPoints], 12);
  EXPECT_EQ(set.base.traits[Traits::perksToTake], 1);
  EXPECT_EQ(set.base.levSincePerk, 0);
  // The layers were rebuilt.
  EXPECT_EQ(set.effective.derived[Derived::maxHitPoints], maxHitPoints + 12);
  // Within the level: experience only.
  EXPECT_FALSE(set.addExperience(500, false));
  EXPECT_EQ(set.base.traits[Traits::experience], 2500);
  EXPECT_EQ(set.base.traits[Traits::skillPoints], 42);

  // brutishHulk doubles the hit points, lifegiver adds 4 a rank a level.
  AttributeSet hulk = character("KEZ");
  hulk.effective.perks[Perks::brutishHulk] = 1;
  hulk.effective.perks[Perks::lifegiver] = 2;
  EXPECT_TRUE(hulk.addExperience(2000, false));
  EXPECT_EQ(hulk.base.derived[Derived::maxHitPoints], 2 * (12 + 8));
}

TEST(AttributeSet, LevelGainsStopAtTheTopOfTheIntRange) {
  // Counts and layers at the top of the range, as a damaged saved game may
  // bring them: two levels' gains stay there instead of wrapping below
  // zero.
  GameDataScope data;
  AttributeSet set = character("KEZ");
  set.base.traits[Traits::skillPoints] = INT32_MAX - 5;
  set.base.traits[Traits::perksToTake] = INT32_MAX;
  set.base.derived[Derived::maxHitPoints] = INT32_MAX - 100;
  set.base.levSincePerk = INT32_MAX;
  set.adjusted.stats[Stats::endurance] = INT32_MAX;
  set.effective.perks[Perks::brutishHulk] = 1;
  set.effective.perks[Perks::lifegiver] = INT32_MAX;
  EXPECT_TRUE(set.addExperience(2000, false));
  EXPECT_EQ(set.base.traits[Traits::skillPoints], INT32_MAX);
  EXPECT_EQ(set.base.traits[Traits::perksToTake], INT32_MAX);
  EXPECT_EQ(set.base.derived[Derived::maxHitPoints], INT32_MAX);
  // The count past every levelsPerPerk gave its perk at the first level
  // and started again: one level since.
  EXPECT_EQ(set.base.levSincePerk, 1);

  // A learning rank below zero that takes the whole gain away loses no
  // experience and gains no level.
  AttributeSet unlearning = character("KEZ");
  unlearning.base.traits[Traits::experience] = 5000;
  unlearning.effective.perks[Perks::swiftLearner] = -100;
  EXPECT_FALSE(unlearning.addExperience(1000, true));
  EXPECT_EQ(unlearning.base.traits[Traits::experience], 5000);
  // A smaller one only lessens it: 1000 - 1000 x 10 x 5 / 100.
  unlearning.effective.perks[Perks::swiftLearner] = -10;
  EXPECT_FALSE(unlearning.addExperience(1000, true));
  EXPECT_EQ(unlearning.base.traits[Traits::experience], 5500);
}

std::vector<std::int32_t> perkLevels(const char* race, std::int32_t upTo) {
  AttributeSet set = character(race);
  std::vector<std::int32_t> levels;
  for (std::int32_t level = 2; level <= upTo; ++level) {
    const std::int32_t before = set.base.traits[Traits::perksToTake];
    EXPECT_TRUE(set.addExperience(experienceForLevel(level) - set.base.traits[Traits::experience], false));
    if (set.base.traits[Traits::perksToTake] != before) levels.push_back(level);
  }
  return levels;
}

TEST(AttributeSet, PerksComeEveryLevelsPerPerkLevels) {
  GameDataScope data;
  EXPECT_EQ(perkLevels("KEZ", 12), (std::vector<std::int32_t>{3, 6, 9, 12}));
  EXPECT_EQ(perkLevels("Wolf", 8), (std::vector<std::int32_t>{2, 4, 6, 8}));
  // A robot's 99 levels a perk: never in practice.
  AttributeSet robot = character("KEZ");
  robot.base.oTraits.flags[OTraits::human] = false;
  robot.base.oTraits.flags[OTraits::robot] = true;
  robot.recompute();
  EXPECT_EQ(robot.effective.derived[Derived::levelsPerPerk], 99);
  EXPECT_TRUE(robot.addExperience(experienceForLevel(50), false));
  EXPECT_EQ(robot.base.traits[Traits::perksToTake], 0);
}

TEST(AttributeSet, NewCharactersAndRaces) {
  GameDataScope data;
  AttributeSet set;
  set.adjusted.stats[Stats::luck] = 77;
  set.base.skills[Skills::pilot] = 40;
  set.initNewCharacter("Wolf");
  EXPECT_EQ(set.base.traits[Traits::race], 41);
  EXPECT_TRUE(set.base.oTraits[OTraits::dog]);
  EXPECT_EQ(std::vector<std::int32_t>(set.base.stats.values.begin(), set.base.stats.values.end()),
            (std::vector<std::int32_t>{4, 8, 5, 1, 2, 9, 5}));
  EXPECT_EQ(set.base.traits[Traits::sex], 0);
  EXPECT_EQ(set.base.traits[Traits::age], 19);
  EXPECT_EQ(set.base.traits[Traits::statsAvailable], 5);
  EXPECT_EQ(set.base.traits[Traits::tagsAvailable], 3);
  EXPECT_EQ(set.base.levSincePerk, 1);
  EXPECT_EQ(set.base.skills[Skills::pilot], 0);
  // Not recomputed.
  EXPECT_EQ(set.adjusted.stats[Stats::luck], 77);

  // applyRace keeps the other flags; the Skimrod trait type sets all four
  // slots.
  set.base.oTraits.flags[OTraits::jinxed] = true;
  set.applyRace("Skimrod");
  EXPECT_EQ(set.base.traits[Traits::race], 20);
  for (std::size_t i : {OTraits::jinxed, OTraits::dog, OTraits::skimrod1, OTraits::skimrod2,
                        OTraits::skimrod3, OTraits::skimrod4})
    EXPECT_TRUE(set.base.oTraits[i]) << i;

  // An unknown race: index -1, and the trait-type lookup says so.
  ReportCapture warnings;
  AttributeSet stranger;
  stranger.applyRace("Martian");
  EXPECT_EQ(stranger.base.traits[Traits::race], -1);
  EXPECT_EQ(stranger.base.oTraits, OTraits());
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_NE(warnings.last().find("Invalid race index given to GameData::getTraitType"), std::string::npos);
}

TEST(AttributeSet, ChangeRaceCanSkipTheCaps) {
  GameDataScope data;
  AttributeSet set = character("KEZ");
  set.base.stats[Stats::strength] = 15;
  set.changeRace("KEZ", true);
  EXPECT_EQ(set.effective.stats[Stats::strength], 15);
  set.changeRace("KEZ", false);
  EXPECT_EQ(set.effective.stats[Stats::strength], 12);
  set.recomputeEffective();
  EXPECT_EQ(set.effective.stats[Stats::strength], 12);
  // recompute hands the adjusted layer's race back to the base.
  set.base.traits[Traits::race] = 28;
  set.recompute();
  EXPECT_EQ(set.base.traits[Traits::race], 28);
  EXPECT_EQ(set.effective.stats[Stats::strength], 9);
}

}  // namespace
