// The game data: the two table files read into their lists, the built-in
// race rows, the getters with their warnings and neutral answers, the
// reaction cells, the stat and hit-location records with their separator
// rule, the unarmed-attack selection and the choosable-trait masks.

#include "game/core/game_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/core/rules_fixture.h"
#include "tests/support/report_capture.h"

namespace {

using rules_test::GameDataScope;

std::vector<std::string> textsOf(const std::vector<String>& list) {
  std::vector<std::string> out;
  for (const String& s : list) out.emplace_back(s.text(), s.length());
  return out;
}

std::vector<std::int32_t> valuesOf(const Stats& stats) { return {stats.values.begin(), stats.values.end()}; }

TEST(GameData, CreateReadsTheAiTableAndBuildsTheRaceRows) {
  ReportCapture warnings;
  GameDataScope scope;
  ASSERT_TRUE(scope.created);
  EXPECT_TRUE(warnings.empty()) << (warnings.empty() ? "" : warnings.last());

  EXPECT_EQ(textsOf(gameData.natures), (std::vector<std::string>{"Calm", "Wary"}));
  EXPECT_EQ(textsOf(gameData.events), (std::vector<std::string>{"SawEnemy", "HeardNoise"}));
  EXPECT_EQ(textsOf(gameData.demeanours), (std::vector<std::string>{"Relaxed", "Alert", "Aggressive"}));
  EXPECT_EQ(gameData.startingDemeanours, (std::vector<std::int32_t>{6, 3, 1}));
  EXPECT_EQ(gameData.demeanoursVersusNatures, (IntTable{{5, 3, 2}, {2, 6, 2}}));
  EXPECT_EQ(gameData.demeanoursVersusEvents, (IntTable{{1, 5, 4}, {3, 6}}));
  EXPECT_EQ(gameData.getNatureIndex("Wary"), 1);
  EXPECT_EQ(gameData.getDemeanourIndex("Aggressive"), 2);
  EXPECT_EQ(gameData.getEventIndex("HeardNoise"), 1);
  EXPECT_EQ(gameData.getEventIndex("Nothing"), -1);
  // The same representation is equal without a comparison of its text.
  EXPECT_EQ(gameData.getNatureIndex(gameData.natures[0]), 0);

  // 46 parallel rows.
  for (const auto* list : {&gameData.raceTypes, &gameData.physicalTypes, &gameData.traitTypes,
                           &gameData.builds, &gameData.racialTaunts})
    EXPECT_EQ(list->size(), 46u);
  EXPECT_EQ(gameData.raceStats.size(), 46u);
  EXPECT_EQ(gameData.hitLocationMaps.size(), 46u);
  const struct {
    std::int32_t index;
    const char *race, *physical, *trait, *build, *taunts;
  } rows[] = {
      {0, "KEZ", "Humanoid", "Human", "Normal", "Generic"},
      {17, "SkarnelBaby", "Skarnel", "Skarnel", "babySkarnel", "None"},
      {21, "Skimrod", "Skimrod", "Skimrod", "Pacification", "None"},
      {27, "Hand Held Nuke", "Hand Held Nuke", "Hand Held Nuke", "Hand Held Nuke", "None"},
      {31, "Rat", "GiantRat", "Critter", "Rat", "None"},
      {45, "UniqueOther", "Object", "Object", "Heavy", "None"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.race);
    EXPECT_EQ(gameData.getRaceType(row.index), row.race);
    EXPECT_EQ(gameData.getPhysicalType(row.index), row.physical);
    EXPECT_EQ(gameData.getTraitType(row.index), row.trait);
    EXPECT_EQ(gameData.builds[static_cast<std::size_t>(row.index)], row.build);
    EXPECT_EQ(gameData.getRacialTaunt(row.index), row.taunts);
  }
  // Rows 20 to 26 share their name: a lookup finds the first.
  EXPECT_EQ(gameData.getRaceIndex("Skimrod"), 20);
  EXPECT_EQ(gameData.getRaceIndex("Hand Held Nuke"), 27);
  EXPECT_EQ(gameData.getRaceIndex("Wolf"), 41);
  EXPECT_EQ(gameData.getRaceIndex("Nobody"), -1);

  EXPECT_EQ(textsOf(gameData.usableRaces), (std::vector<std::string>{"KEZ", "Tribal"}));
  EXPECT_EQ(textsOf(gameData.punchEntities), (std::vector<std::string>{"jab", "hook"}));
  EXPECT_EQ(gameData.punchTable, (IntTable{{0, 0, 0, 0, 0, 0}, {0, 1, 5, 0, 0, 0}}));
  EXPECT_EQ(textsOf(gameData.kickEntities), (std::vector<std::string>{"kick"}));

  // A second create reads anew rather than adding.
  GameDataScope again;
  EXPECT_EQ(gameData.raceTypes.size(), 46u);
  EXPECT_EQ(gameData.natures.size(), 2u);
}

TEST(GameData, StatAndHitLocationRecordsByTraitAndPhysicalType) {
  std::string races = rules_test::raceTable;
  // A second value under a key that the file already has.
  races += "{statbase_Mutant} = { {2,2,2,2,2,2,2}, {5,5,5,5,5,5,5}, {9,9,9,9,9,9,9} }\n";
  GameDataScope scope(&rules_test::aiTable, &races);
  ASSERT_TRUE(scope.created);
  const RaceStats& human = gameData.getRaceBaseStats(0);
  EXPECT_EQ(valuesOf(human.minimum), (std::vector<std::int32_t>{1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(valuesOf(human.starting), (std::vector<std::int32_t>{5, 6, 7, 4, 8, 6, 5}));
  EXPECT_EQ(valuesOf(human.maximum), (std::vector<std::int32_t>{10, 10, 10, 10, 10, 10, 10}));
  // Rows of one trait type read the same key.
  EXPECT_EQ(valuesOf(gameData.getRaceBaseStats(44).starting), valuesOf(human.starting));
  // The braced key with spaces.
  EXPECT_EQ(valuesOf(gameData.getRaceBaseStats(27).maximum),
            (std::vector<std::int32_t>{3, 3, 3, 3, 3, 3, 3}));
  // The first value of a repeated key is the one read: the file's own.
  EXPECT_EQ(valuesOf(gameData.getRaceBaseStats(9).starting),
            (std::vector<std::int32_t>{9, 5, 8, 3, 4, 5, 5}));
  // No key: zeros.
  EXPECT_EQ(gameData.getRaceBaseStats(18).maximum, Stats());
  EXPECT_EQ(gameData.getRaceBaseStats(43).minimum, Stats());

  // Humanoid's map; a physical type without a key stays zero.
  EXPECT_EQ(gameData.getHitLocationMap(0), (HitLocationMap{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(gameData.getHitLocationMap(27), (HitLocationMap{1, 1, 1, 1, 2, 2, 2, 2}));
  EXPECT_EQ(gameData.getHitLocationMap(28), HitLocationMap{});
}

TEST(GameData, ValuesCutByAWrongSeparatorKeepWhatWasRead) {
  const struct {
    const char* name;
    std::string value;
    std::vector<std::int32_t> minimum, starting, maximum;
  } cases[] = {
      {"';' after the first group",
       "{ {2,2,2,2,2,2,2}; {5,5,5,5,5,5,5}, {9,9,9,9,9,9,9} }",
       {2, 2, 2, 2, 2, 2, 2},
       {0, 0, 0, 0, 0, 0, 0},
       {0, 0, 0, 0, 0, 0, 0}},
      {"a missing comma in the maximum",
       "{ {2,2,2,2,2,2,2}, {5,5,5,5,5,5,5}, {9,9 9,9,9,9,9} }",
       {2, 2, 2, 2, 2, 2, 2},
       {5, 5, 5, 5, 5, 5, 5},
       {9, 9, 0, 0, 0, 0, 0}},
      {"two groups",
       "{ {2,2,2,2,2,2,2}, {5,5,5,5,5,5,5} }",
       {2, 2, 2, 2, 2, 2, 2},
       {5, 5, 5, 5, 5, 5, 5},
       {0, 0, 0, 0, 0, 0, 0}},
      {"not numbers", "{ {a,b} }", {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string races = "{statbase_Dog} = " + c.value +
                              "\n{locmap_Dog} = { 4, 4, 4; 4, 4, 4, 4, 4 }\n" + rules_test::raceTable;
    ReportCapture warnings;
    GameDataScope scope(&rules_test::aiTable, &races);
    ASSERT_TRUE(scope.created);
    EXPECT_TRUE(warnings.empty());
    const RaceStats& dog = gameData.getRaceBaseStats(28);
    EXPECT_EQ(valuesOf(dog.minimum), c.minimum);
    EXPECT_EQ(valuesOf(dog.starting), c.starting);
    EXPECT_EQ(valuesOf(dog.maximum), c.maximum);
    EXPECT_EQ(gameData.getHitLocationMap(28), (HitLocationMap{4, 4, 4, 0, 0, 0, 0, 0}));
  }
}

TEST(GameData, BadRaceIndexesWarnAndGiveNeutralAnswers) {
  GameDataScope scope;
  for (std::int32_t index : {-1, 46, 1000}) {
    SCOPED_TRACE(index);
    ReportCapture warnings;
    EXPECT_EQ(gameData.getRaceType(index), "Humanoid");
    EXPECT_EQ(gameData.getPhysicalType(index), "Humanoid");
    EXPECT_EQ(gameData.getTraitType(index), "None");
    EXPECT_EQ(gameData.getRacialTaunt(index), "None");
    // The stat records are asked for at every working out of an actor's
    // attributes: a bad index is reported the first time only.
    const RaceStats& stats = gameData.getRaceBaseStats(index);
    EXPECT_EQ(&stats, &gameData.getRaceBaseStats(-1));
    EXPECT_EQ(stats.maximum, Stats());
    EXPECT_EQ(&raceBaseStats(index), &stats);
    EXPECT_EQ(gameData.getHitLocationMap(index), HitLocationMap{});
    const std::vector<std::string> expected = {"getRaceType",    "getPhysicalType",  "getTraitType",
                                               "getRacialTaunt", "getRaceBaseStats", "getHitLocationMap"};
    ASSERT_EQ(warnings.count(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(warnings.reports()[i].source, "game/core/game_data");
      EXPECT_NE(
          warnings.texts()[i].find("warning: Invalid race index given to GameData::" + expected[i] + "\n"),
          std::string::npos)
          << warnings.texts()[i];
    }
  }
  // Tables read anew may know the race, or still not: reported again.
  ReportCapture warnings;
  ASSERT_TRUE(gameData.create());
  for (std::int32_t index : {46, 46, -5, -5}) gameData.getRaceBaseStats(index);
  EXPECT_EQ(warnings.countContaining("Invalid race index given to GameData::getRaceBaseStats\n"), 2u);
}

TEST(GameData, ReactionCellsOutsideTheTablesAreMinusOne) {
  GameDataScope scope;
  const struct {
    std::int32_t demeanour, row, versusNature, versusEvent;
  } cases[] = {
      {0, 0, 5, 1},
      {2, 1, 2, -1},
      {1, 1, 6, 6},
      // The first event row has three cells, the second two.
      {3, 0, -1, -1},
      {2, 2, -1, -1},
      {-1, 0, -1, -1},
      {0, -1, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.demeanour << " " << c.row);
    EXPECT_EQ(gameData.getDemeanourVersusNature(c.demeanour, c.row), c.versusNature);
    EXPECT_EQ(gameData.getDemeanourVersusEvent(c.demeanour, c.row), c.versusEvent);
  }
}

TEST(GameData, MissingFilesAndEmptyTables) {
  {
    ReportCapture warnings;
    GameDataScope scope(nullptr, &rules_test::raceTable);
    EXPECT_FALSE(scope.created);
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_NE(warnings.last().find("game/core/game_data("), std::string::npos);
    EXPECT_NE(warnings.last().find("warning: Couldnt find file aitables.txt"), std::string::npos);
    // The race file is not even asked for.
    EXPECT_EQ(scope.files.opened, std::vector<std::string>{"tables/aitable.txt"});
  }
  {
    ReportCapture warnings;
    GameDataScope scope(&rules_test::aiTable, nullptr);
    EXPECT_FALSE(scope.created);
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_NE(warnings.last().find("warning: Couldnt find file races.txt"), std::string::npos);
    // The AI lists are filled, the race lists empty.
    EXPECT_EQ(gameData.natures.size(), 2u);
    EXPECT_TRUE(gameData.raceTypes.empty());
    EXPECT_TRUE(gameData.raceStats.empty());
  }
  const struct {
    const char* name;
    std::string ai, races;
    std::vector<std::string> warnings;
  } cases[] = {
      {"no natures",
       "events = { a }\ndemeanours = { b }\ndemeanours_versus_natures = { {1} }\n"
       "demeanours_versus_events = { {1} }\n",
       rules_test::raceTable,
       {"GameData read in empty AI Table!"}},
      {"no reaction table",
       "natures = { a }\nevents = { a }\ndemeanours = { b }\n"
       "demeanours_versus_natures = { {1} }\n",
       rules_test::raceTable,
       {"GameData read in empty AI Table!"}},
      {"no kicks",
       rules_test::aiTable,
       "usable_races = { KEZ }\npunch_entities = { jab }\npunch_table = { {0 0 0 0 0 0} }\n"
       "kick_entities = { kick }\n",
       {"GameData read in empty Table!"}},
      {"both empty", "", "", {"GameData read in empty AI Table!", "GameData read in empty Table!"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReportCapture warnings;
    GameDataScope scope(&c.ai, &c.races);
    EXPECT_TRUE(scope.created);
    ASSERT_EQ(warnings.count(), c.warnings.size());
    for (std::size_t i = 0; i < c.warnings.size(); ++i)
      EXPECT_NE(warnings.texts()[i].find("warning: " + c.warnings[i]), std::string::npos)
          << warnings.texts()[i];
  }
}

// A modder who adds a nature or an event to its list and forgets its row
// of the reaction table is told which names have none (they read -1 for
// every demeanour); what is read stays as it is.
TEST(GameData, NaturesAndEventsWithoutARowAreNamed) {
  const std::string natures = "natures = { Calm Wary }", events = "events = { SawEnemy HeardNoise }";
  const struct {
    const char* name;
    std::string from, to;
    std::vector<std::string> warnings;
  } cases[] = {
      {"a nature added", natures, "natures = { Calm Wary Brave Sly }",
       {"tables/aitable.txt (demeanours_versus_natures) holds 2 rows for the 4 natures: Brave Sly read -1 for "
        "every demeanour"}},
      {"an event added", events, "events = { SawEnemy HeardNoise Smelt }",
       {"tables/aitable.txt (demeanours_versus_events) holds 2 rows for the 3 events: Smelt read -1 for every "
        "demeanour"}},
      {"a row more than names", natures, "natures = { Calm }", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string ai = rules_test::aiTable;
    ai.replace(ai.find(c.from), c.from.size(), c.to);
    ReportCapture warnings;
    GameDataScope scope(&ai);
    ASSERT_TRUE(scope.created);
    ASSERT_EQ(warnings.count(), c.warnings.size()) << (warnings.empty() ? "" : warnings.last());
    for (std::size_t i = 0; i < c.warnings.size(); ++i)
      EXPECT_NE(warnings.texts()[i].find("warning: " + c.warnings[i] + "\n"), std::string::npos)
          << warnings.texts()[i];
    EXPECT_EQ(gameData.demeanoursVersusNatures, (IntTable{{5, 3, 2}, {2, 6, 2}}));
  }
}

// A brace left open inside a value is told by the cut of the value too:
// that warning names the file and the key (the lines counted within the
// value), as every other warning about a table file names its file. What
// the value holds is read as before.
TEST(GameData, ABraceLeftOpenInAValueNamesItsFile) {
  std::string races = rules_test::raceTable;
  const std::string punchRows = "punch_table = { { 0 0 0 0 0 0 } { 0 1 5 0 0 0 } }\n";
  races.erase(races.find(punchRows), punchRows.size());
  std::string ai = rules_test::aiTable;
  const std::string natureRows = "demeanours_versus_natures = { { 5 3 2 } { 2 6 2 } }";
  ai.replace(ai.find(natureRows), natureRows.size(), "demeanours_versus_natures = \"{ 5 3 2 } { 2 6 2\"");
  const struct {
    const char* name;
    std::string ai, races;
    std::vector<std::string> warnings;
  } cases[] = {
      // The file's own block is left open too, and the parse says so first.
      {"the last row of the file",
       rules_test::aiTable,
       races + "punch_table = { { 0 0 0 0 0 0 } { 0 1 5 0 0 0\n",
       {"tables/races.txt:15: missing closing brace for opening brace from line: 14",
        "tables/races.txt (punch_table):1: missing closing brace for opening brace from line: 1"}},
      // Quoted, the value holds a brace that only the cut finds.
      {"a quoted value",
       ai,
       rules_test::raceTable,
       {"tables/aitable.txt (demeanours_versus_natures):1: missing closing brace for opening brace from "
        "line: 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReportCapture warnings;
    GameDataScope scope(&c.ai, &c.races);
    EXPECT_TRUE(scope.created);
    ASSERT_EQ(warnings.count(), c.warnings.size()) << (warnings.empty() ? "" : warnings.last());
    for (std::size_t i = 0; i < c.warnings.size(); ++i)
      EXPECT_NE(warnings.texts()[i].find("warning: " + c.warnings[i] + "\n"), std::string::npos)
          << warnings.texts()[i];
    EXPECT_EQ(gameData.punchTable, (IntTable{{0, 0, 0, 0, 0, 0}, {0, 1, 5, 0, 0, 0}}));
    EXPECT_EQ(gameData.demeanoursVersusNatures, (IntTable{{5, 3, 2}, {2, 6, 2}}));
  }
}

GameData::UnarmedQuery query(const char* race, std::int32_t level, std::int32_t unarmed = 0,
                             std::int32_t strength = 0, std::int32_t agility = 0) {
  GameData::UnarmedQuery q;
  q.race = race;
  q.displayName = "Joe";
  q.level = level;
  q.unarmed = unarmed;
  q.strength = strength;
  q.agility = agility;
  return q;
}

TEST(GameData, UnarmedSelectionTakesTheLastRowWhoseMinimaAreMet) {
  GameDataScope scope;
  ReportCapture warnings;
  const std::vector<String> names = {"jab", "hook", "uppercut"};
  // Rows of KEZ (0) split by a Grevan (1) row; a row of Tribal (2) too short
  // to hold its minima; rows of Raider (4) naming entities the list lacks.
  const IntTable table = {
      {0, 0, 0, 0, 0, 0},    {0, 1, 5, 0, 0, 0},      {0, 2, 8, 50, 6, 6},
      {1, 1, 0, 0, 0, 0},    {0, 2, 0, 0, 0, 0},      {2, 1, 0, 0, 0},
      {4, 3, 0, 0, 0, 0},    {4, -1, 2, 0, 0, 0, 99}, {3},
      {3, 1, 0, 0, 0, 0, 7},
  };
  const struct {
    const char* name;
    GameData::UnarmedQuery q;
    std::int32_t expected;
  } cases[] = {
      {"level 4", query("KEZ", 4), 0},
      {"level 5", query("KEZ", 5), 1},
      {"level 9 without the unarmed skill", query("KEZ", 9, 49, 6, 6), 1},
      {"every minimum met", query("KEZ", 9, 50, 6, 6), 2},
      {"level -1 keeps the first row", query("KEZ", -1), 0},
      {"the second group of a race does not count", query("Grevan", 20, 100, 10, 10), 1},
      {"an index past the list", query("Raider", 0), -1},
      {"a negative index", query("Raider", 2), -1},
      {"extra cells are not read", query("TribalLarge", 0), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(gameData.selectUnarmed(table, names, c.q), c.expected);
  }
  EXPECT_TRUE(warnings.empty()) << (warnings.empty() ? "" : warnings.last());

  const struct {
    const char* name;
    GameData::UnarmedQuery q;
    const char* warning;
  } failures[] = {
      {"no race", query("", 3), "No race set for entity:Joe"},
      {"unknown race", query("Martian", 3), "Unable to find race Martian, in race table. Entity:Joe"},
      {"no rows", query("Dog", 3), "Unable to find race Dog, in unarmed table"},
      {"only a short row", query("Tribal", 3), "Unable to find race Tribal, in unarmed table"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    ReportCapture failureWarnings;
    EXPECT_EQ(gameData.selectUnarmed(table, names, f.q), -1);
    ASSERT_EQ(failureWarnings.count(), 1u);
    EXPECT_EQ(failureWarnings.reports()[0].source, "game/core/game_data");
    EXPECT_NE(failureWarnings.last().find(std::string("warning: ") + f.warning + "\n"), std::string::npos)
        << failureWarnings.last();
  }

  // The file's own tables: rows (0, 0, 0 0 0 0) and (0, 1, 5 0 0 0).
  EXPECT_EQ(gameData.selectUnarmed(gameData.punchTable, gameData.punchEntities, query("KEZ", 4)), 0);
  EXPECT_EQ(gameData.selectUnarmed(gameData.punchTable, gameData.punchEntities, query("KEZ", 5)), 1);
}

// A punch or kick row too short for its minima stops its race's rows there,
// as it always has; the load tells the modder which file and row it is.
TEST(GameData, ShortUnarmedRowsAreToldAtTheLoad) {
  std::string races = rules_test::raceTable;
  const std::string punchRows = "punch_table = { { 0 0 0 0 0 0 } { 0 1 5 0 0 0 } }";
  races.replace(races.find(punchRows), punchRows.size(),
                "punch_table = { { 0 0 0 0 0 0 } { 0 1 5 } { 0 1 5 0 0 0 } }");
  const std::string kickRows = "kick_table = { { 0 0 0 0 0 0 } }";
  races.replace(races.find(kickRows), kickRows.size(), "kick_table = { { 0 0 0 0 0 0 } {} }");
  ReportCapture warnings;
  GameDataScope scope(&rules_test::aiTable, &races);
  ASSERT_TRUE(scope.created);
  const std::string rest =
      " numbers, not 6: it is never chosen, and the rows after it do not join those above it\n";
  ASSERT_EQ(warnings.count(), 2u);
  EXPECT_EQ(warnings.reports()[0].source, "game/core/game_data");
  EXPECT_NE(warnings.texts()[0].find("warning: tables/races.txt (punch_table) row 2 holds 3" + rest),
            std::string::npos)
      << warnings.texts()[0];
  EXPECT_NE(warnings.texts()[1].find("warning: tables/races.txt (kick_table) row 2 holds 0" + rest),
            std::string::npos)
      << warnings.texts()[1];
  // The selection is as before: the third punch row is never reached.
  EXPECT_EQ(gameData.selectUnarmed(gameData.punchTable, gameData.punchEntities, query("KEZ", 9)), 0);
}

TEST(GameData, ChoosableTraitMasksByTraitType) {
  GameDataScope scope;
  const struct {
    const char* traitType;
    std::vector<std::size_t> cleared, set;
  } masks[] = {
      {"Grevan", {0, 1, 6}, {16, 17, 18}},
      {"Mutant", {2, 4}, {19, 20}},
      {"Skarnel", {7, 10}, {21, 22}},
      {"RobotHumanoid", {0, 10, 11, 12, 13, 14, 15}, {23, 24, 25, 26}},
  };
  for (const auto& m : masks) {
    SCOPED_TRACE(m.traitType);
    const OTraits* mask = raceTraitMask(m.traitType);
    ASSERT_NE(mask, nullptr);
    for (std::size_t i = 0; i < OTraits::count; ++i) {
      bool expected = i < 16;
      for (std::size_t c : m.cleared)
        if (c == i) expected = false;
      for (std::size_t s : m.set)
        if (s == i) expected = true;
      EXPECT_EQ((*mask)[i], expected) << i;
    }
  }
  for (const char* other : {"Human", "Dog", "Critter", "None", ""}) EXPECT_EQ(raceTraitMask(other), nullptr);
}

// A test that reads tables of its own leaves gameData as it found it:
// otherwise the tests after it run on its tables, and pass or fail by the
// order they run in. Scopes nest; an outer one reads its own files again.
TEST(GameData, AScopeLeavesTheTablesItFound) {
  // Events named by hand, as the actors' tests name the events they send.
  const std::vector<String> savedEvents = gameData.events;
  gameData.events = {"Shout"};
  const std::vector<std::string> foundNatures = textsOf(gameData.natures), foundRaces = textsOf(gameData.raceTypes);
  const bool foundMasks = raceTraitMask("Mutant") != nullptr;
  std::string boldAi = rules_test::aiTable;
  boldAi.replace(boldAi.find("Calm Wary"), 9, "Bold");
  {
    GameDataScope outer;
    ASSERT_TRUE(outer.created);
    {
      GameDataScope inner(&boldAi);
      ASSERT_TRUE(inner.created);
      EXPECT_EQ(textsOf(gameData.natures), (std::vector<std::string>{"Bold"}));
    }
    EXPECT_EQ(textsOf(gameData.natures), (std::vector<std::string>{"Calm", "Wary"}));
    EXPECT_EQ(textsOf(gameData.events), (std::vector<std::string>{"SawEnemy", "HeardNoise"}));
    EXPECT_NE(raceTraitMask("Mutant"), nullptr);
    outer.files.files["tables/aitable.txt"] = boldAi;
    ASSERT_TRUE(gameData.create());
    EXPECT_EQ(textsOf(gameData.natures), (std::vector<std::string>{"Bold"}));
  }
  EXPECT_EQ(textsOf(gameData.events), (std::vector<std::string>{"Shout"}));
  EXPECT_EQ(textsOf(gameData.natures), foundNatures);
  EXPECT_EQ(textsOf(gameData.raceTypes), foundRaces);
  EXPECT_EQ(raceTraitMask("Mutant") != nullptr, foundMasks);
  gameData.events = savedEvents;

  // The program starts with no tables: a scope opened then leaves none.
  if (!foundMasks && foundRaces.empty()) {
    { GameDataScope scope; }
    EXPECT_TRUE(gameData.raceTypes.empty());
    EXPECT_TRUE(gameData.raceStats.empty());
    EXPECT_TRUE(gameData.punchTable.empty());
    EXPECT_EQ(raceTraitMask("Mutant"), nullptr);
  }
}

}  // namespace
