// Perks: the offer check case by case (levels, ranks, stat, race and skill
// conditions), taking a perk with its per-rank bonus and fixed effects,
// and the perk table's rows. Expected values are read off the perk table
// and its rules, not the code.

#include "game/core/perks.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/core/attributes.h"
#include "tests/game/core/rules_fixture.h"

namespace {

using D = Derived;
using K = Skills;
using S = Stats;

// Race indexes of the built-in race table and their trait types.
constexpr std::int32_t kez = 0;       // Human
constexpr std::int32_t grevan = 1;    // Grevan
constexpr std::int32_t mutant = 9;    // Mutant
constexpr std::int32_t skarnel = 16;  // Skarnel
constexpr std::int32_t dog = 28;      // Dog
constexpr std::int32_t wolf = 41;     // Dog

std::int32_t perk(const char* key) { return Perks::indexOf(key); }

// A character of the race with every stat at 5 and no skills.
Attributes character(std::int32_t race = kez) {
  Attributes a;
  for (auto& v : a.stats.values) v = 5;
  a.traits[Traits::race] = race;
  return a;
}

class PerkOffer : public testing::Test {
 protected:
  rules_test::GameDataScope tables;
};

TEST_F(PerkOffer, CasesFromThePerkTable) {
  ASSERT_TRUE(tables.created);
  using Change = std::function<void(Attributes&)>;
  const Change none = [](Attributes&) {};
  const struct Case {
    const char* what;
    const char* key;
    std::int32_t level;
    Change change;
    bool offered;
  } cases[] = {
      // Perception at least 5, from level 3, one rank.
      {"awareness at level 3", "awareness", 3, none, true},
      {"awareness at level 2", "awareness", 2, none, false},
      {"awareness far above level 4", "awareness", 40, none, true},
      {"awareness with perception 4", "awareness", 3, [](Attributes& a) { a.stats[S::perception] = 4; },
       false},
      {"awareness taken", "awareness", 3, [](Attributes& a) { a.perks[0] = 1; }, false},
      // Level 2; a negative level counts as 0.
      {"brownNoser at level 2", "brownNoser", 2, [](Attributes& a) { a.stats[S::intelligence] = 6; }, true},
      {"brownNoser at level 1", "brownNoser", 1, [](Attributes& a) { a.stats[S::intelligence] = 6; }, false},
      {"brownNoser at level -3", "brownNoser", -3, [](Attributes& a) { a.stats[S::intelligence] = 6; },
       false},
      // Charisma below 5 and outdoorsman at least 40, from level 4.
      {"loner", "loner", 4,
       [](Attributes& a) {
         a.stats[S::charisma] = 4;
         a.skills[K::outdoorsman] = 40;
       },
       true},
      {"loner with charisma 5", "loner", 4, [](Attributes& a) { a.skills[K::outdoorsman] = 40; }, false},
      {"loner with outdoorsman 39", "loner", 4,
       [](Attributes& a) {
         a.stats[S::charisma] = 4;
         a.skills[K::outdoorsman] = 39;
       },
       false},
      {"loner at level 3", "loner", 3,
       [](Attributes& a) {
         a.stats[S::charisma] = 4;
         a.skills[K::outdoorsman] = 40;
       },
       false},
      // Charisma at least 6, closed to "Skarnel Dog": both words are trait
      // types, and any trait type found in the text is closed.
      {"leader, Human", "leader", 4, [](Attributes& a) { a.stats[S::charisma] = 6; }, true},
      {"leader, Mutant", "leader", 4,
       [](Attributes& a) {
         a.stats[S::charisma] = 6;
         a.traits[Traits::race] = mutant;
       },
       true},
      {"leader, Skarnel", "leader", 4,
       [](Attributes& a) {
         a.stats[S::charisma] = 6;
         a.traits[Traits::race] = skarnel;
       },
       false},
      {"leader, Dog", "leader", 4,
       [](Attributes& a) {
         a.stats[S::charisma] = 6;
         a.traits[Traits::race] = dog;
       },
       false},
      {"leader, Wolf (trait type Dog)", "leader", 4,
       [](Attributes& a) {
         a.stats[S::charisma] = 6;
         a.traits[Traits::race] = wolf;
       },
       false},
      // Open to Grevan only, endurance at least 6.
      {"radChild, Grevan", "radChild", 3,
       [](Attributes& a) {
         a.stats[S::endurance] = 6;
         a.traits[Traits::race] = grevan;
       },
       true},
      {"radChild, Human", "radChild", 3, [](Attributes& a) { a.stats[S::endurance] = 6; }, false},
      {"radChild, Mutant", "radChild", 3,
       [](Attributes& a) {
         a.stats[S::endurance] = 6;
         a.traits[Traits::race] = mutant;
       },
       false},
      // Both skills: firstAid at least 75 and doctor at least 50 (agility 6).
      {"stat with both skills", "stat", 3,
       [](Attributes& a) {
         a.stats[S::agility] = 6;
         a.skills[K::firstAid] = 75;
         a.skills[K::doctor] = 50;
       },
       true},
      {"stat with firstAid 74", "stat", 3,
       [](Attributes& a) {
         a.stats[S::agility] = 6;
         a.skills[K::firstAid] = 74;
         a.skills[K::doctor] = 50;
       },
       false},
      {"stat with doctor 49", "stat", 3,
       [](Attributes& a) {
         a.stats[S::agility] = 6;
         a.skills[K::firstAid] = 75;
         a.skills[K::doctor] = 49;
       },
       false},
      // One skill: firstAid at least 40 (perception 7, intelligence 5,
      // agility 6).
      {"healer with firstAid 40", "healer", 3,
       [](Attributes& a) {
         a.stats[S::perception] = 7;
         a.stats[S::agility] = 6;
         a.skills[K::firstAid] = 40;
       },
       true},
      {"healer with firstAid 39", "healer", 3,
       [](Attributes& a) {
         a.stats[S::perception] = 7;
         a.stats[S::agility] = 6;
         a.skills[K::firstAid] = 39;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Attributes a = character();
    c.change(a);
    const std::int32_t index = perk(c.key);
    ASSERT_GE(index, 0);
    EXPECT_EQ(a.canTakePerk(index, c.level), c.offered);
  }
}

TEST_F(PerkOffer, StrongBackUpToItsThirdRank) {
  Attributes a = character();
  a.stats[S::strength] = 6;
  a.stats[S::endurance] = 6;
  const std::int32_t strongBack = perk("strongBack");
  for (std::int32_t rank = 0; rank < 3; ++rank) {
    SCOPED_TRACE(rank);
    ASSERT_TRUE(a.canTakePerk(strongBack, 3));
    a.addPerk(strongBack);
    EXPECT_EQ(a.perks.getRank("strongBack"), rank + 1);
    EXPECT_EQ(a.derived[D::maxCarryWeight], 50 * (rank + 1));
  }
  EXPECT_FALSE(a.canTakePerk(strongBack, 3));
  EXPECT_FALSE(a.canTakePerk(strongBack, 50));

  Attributes weak = character();
  weak.stats[S::endurance] = 6;
  EXPECT_FALSE(weak.canTakePerk(strongBack, 3));
}

// Perks from level 5 on are kept out of every offer, whatever the level:
// the level is held to 4 before it is compared. A character that meets
// every other condition shows it.
TEST_F(PerkOffer, PerksAboveLevelFourAreNeverOffered) {
  Attributes a = character();
  for (auto& v : a.stats.values) v = 1;  // below every race maximum
  for (auto& v : a.skills.values) v = 100;
  const char* keys[] = {"tag",          "gainStrength",     "gainPerception", "gainEndurance",
                        "gainCharisma", "gainIntelligence", "gainAgility",    "gainLuck",
                        "mrFixit",      "hereandNow"};
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    ASSERT_GE(perk(key), 0);
    for (std::int32_t level : {0, 4, 5, 12, 50, 1000}) EXPECT_FALSE(a.canTakePerk(perk(key), level)) << level;
  }
  // The same character is offered a perk of level 3 without conditions.
  EXPECT_TRUE(a.canTakePerk(perk("thief"), 3));
}

TEST_F(PerkOffer, IndexesOutsideTheTableAreNeverOffered) {
  Attributes a = character();
  for (std::int32_t index : {-1, 98, 1000}) EXPECT_FALSE(a.canTakePerk(index, 4)) << index;
}

TEST(PerkTaking, IndexesOutsideTheTableChangeNothing) {
  Attributes a = character();
  const Attributes before = a;
  a.addPerk(98);
  a.addPerk(-1);
  EXPECT_TRUE(a == before);
}

TEST(PerkTaking, BonusesAndFixedEffects) {
  // What one rank changes besides the rank itself: group values by name.
  using Changes = std::map<std::string, std::int32_t>;
  const struct {
    const char* key;
    Changes changes;
  } cases[] = {
      {"survivalist", {{"outdoorsman", 25}}},
      {"gainStrength", {{"strength", 1}}},
      {"actionBoy", {{"maxActionPoints", 1}}},
      {"mrFixit", {{"science", 10}, {"repair", 10}}},
      {"medic", {{"doctor", 10}, {"firstAid", 10}}},
      {"thief", {{"sneak", 10}, {"lockpick", 10}, {"steal", 10}, {"traps", 10}}},
      {"masterThief", {{"lockpick", 15}, {"steal", 15}}},
      {"negotiator", {{"barter", 20}}},
      {"toughHide",
       {{"armorClass", 15},
        {"radiationResist", 10},
        {"poisonResist", 10},
        {"normalResist", 10},
        {"energyResist", 10},
        {"fireResist", 10},
        {"gasResist", 10},
        {"explodeResist", 10},
        {"electricalResist", 10}}},
      // Everything but fire.
      {"hideOfScars",
       {{"radiationResist", 15},
        {"poisonResist", 15},
        {"normalResist", 15},
        {"energyResist", 15},
        {"gasResist", 15},
        {"explodeResist", 15},
        {"electricalResist", 15}}},
      // Kept as the table has them: "tag" grants no extra tag, and the
      // bonus of "dodger" names no attribute.
      {"tag", {}},
      {"dodger", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    Attributes taken = character();
    taken.addPerk(perk(c.key));

    Attributes expected = character();
    expected.perks[static_cast<std::size_t>(perk(c.key))] = 1;
    for (const auto& [name, amount] : c.changes) {
      const String n(name.c_str());
      if (S::indexOf(n) >= 0) expected.stats[static_cast<std::size_t>(S::indexOf(n))] += amount;
      if (K::indexOf(n) >= 0) expected.skills[static_cast<std::size_t>(K::indexOf(n))] += amount;
      if (D::indexOf(n) >= 0) expected.derived[static_cast<std::size_t>(D::indexOf(n))] += amount;
    }
    EXPECT_EQ(taken.stats.values, expected.stats.values);
    EXPECT_EQ(taken.skills.values, expected.skills.values);
    EXPECT_EQ(taken.derived.values, expected.derived.values);
    EXPECT_EQ(taken.perks.values, expected.perks.values);
    EXPECT_TRUE(taken == expected);
  }
}

TEST(PerkTaking, RanksAndBonusesStopAtTheTopOfTheIntRange) {
  // A character file may bring values at the top of the range: a rank and
  // its bonuses stay there instead of wrapping far below zero.
  Attributes a = character();
  a.stats[S::strength] = 6;
  a.stats[S::endurance] = 6;
  a.derived[D::maxCarryWeight] = INT32_MAX - 10;
  a.derived[D::armorClass] = INT32_MAX;
  a.perks[static_cast<std::size_t>(perk("hideOfScars"))] = INT32_MAX;
  ASSERT_TRUE(a.canTakePerk(perk("strongBack"), 3));
  a.addPerk(perk("strongBack"));
  a.addPerk(perk("toughHide"));
  a.addPerk(perk("hideOfScars"));
  EXPECT_EQ(a.derived[D::maxCarryWeight], INT32_MAX);
  EXPECT_EQ(a.derived[D::armorClass], INT32_MAX);
  EXPECT_EQ(a.perks.getRank("strongBack"), 1);
  EXPECT_EQ(a.perks.getRank("hideOfScars"), INT32_MAX);
  // The resistances in range take both perks' amounts exactly.
  EXPECT_EQ(a.derived[D::normalResist], 10 + 15);
  EXPECT_EQ(a.derived[D::fireResist], 10);
}

TEST(PerkTable, RowsByIndex) {
  for (std::int32_t i = 0; i < 98; ++i) {
    const PerkDefinition* row = perkDefinition(i);
    ASSERT_NE(row, nullptr) << i;
    EXPECT_EQ(row->key, Perks::names[static_cast<std::size_t>(i)]);
    EXPECT_GE(row->maxRank, 1);
  }
  EXPECT_EQ(perkDefinition(-1), nullptr);
  EXPECT_EQ(perkDefinition(98), nullptr);

  const PerkDefinition& loner = *perkDefinition(78);
  EXPECT_EQ(loner.key, "loner");
  EXPECT_EQ(loner.minLevel, 4);
  EXPECT_EQ(loner.skill1, "outdoorsman");
  EXPECT_EQ(loner.skill1Min, 40);
  EXPECT_EQ(loner.statRule, (std::array<std::int32_t, 7>{0, 0, 0, -5, 0, 0, 0}));

  const PerkDefinition& gainLuck = *perkDefinition(54);
  EXPECT_EQ(gainLuck.bonusName, "luck");
  EXPECT_EQ(gainLuck.statRule[S::luck], PerkDefinition::belowRaceMaximum);

  const PerkDefinition& mrFixit = *perkDefinition(27);
  EXPECT_EQ(mrFixit.skillRule, PerkDefinition::either);
  EXPECT_EQ(mrFixit.excludedRaces, "Skarnel Dog");
  EXPECT_EQ(perkDefinition(96)->requiredRace, "Skarnel");
}

TEST(PerkGroup, RanksByKeyAndElementWise) {
  EXPECT_EQ(Perks::indexOf("awareness"), 0);
  EXPECT_EQ(Perks::indexOf("bonusRateofFire"), 5);
  EXPECT_EQ(Perks::indexOf("snakeater"), 26);
  EXPECT_EQ(Perks::indexOf("hereandNow"), 56);
  EXPECT_EQ(Perks::indexOf("dovrenPath"), 97);
  EXPECT_EQ(Perks::indexOf("tag!"), -1);

  Perks a, b;
  a[11] = 2;
  a[97] = 1;
  b[11] = 1;
  b[0] = 3;
  EXPECT_EQ(a.getRank("strongBack"), 2);
  EXPECT_EQ(a.getRank("noSuchPerk"), 0);
  a.add(b);
  EXPECT_EQ(a[11], 3);
  EXPECT_EQ(a[0], 3);
  EXPECT_EQ(a[97], 1);
  a.subtract(b);
  a.subtract(b);
  EXPECT_EQ(a[11], 1);
  EXPECT_EQ(a[0], -3);
}

}  // namespace
