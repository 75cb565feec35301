#pragma once
// Small game tables for the rules' tests, and the global gameData created
// from them in memory for one test.

#include <string>
#include <utility>

#include "game/core/game_data.h"
#include "tests/support/memory_files.h"

namespace rules_test {

// Two natures, two events, three demeanours; the first event row is one
// cell short.
inline const std::string aiTable =
    "natures = { Calm Wary }\n"
    "events = { SawEnemy HeardNoise }\n"
    "demeanours = { Relaxed Alert Aggressive }\n"
    "starting_demeanours = { 6 3 1 }\n"
    "demeanours_versus_natures = { { 5 3 2 } { 2 6 2 } }\n"
    "demeanours_versus_events = { { 1 5 4 } { 3 6 } }\n";

// Stat records for the trait types the tests use (minimum, starting,
// maximum: strength, perception, endurance, charisma, intelligence,
// agility, luck), a hit-location map for two physical types, and one race
// with two punch rows and one kick row.
inline const std::string raceTable =
    "{statbase_Human} = { {1,1,1,1,1,1,1}, {5,6,7,4,8,6,5}, {10,10,10,10,10,10,10} }\n"
    "{statbase_Dog} = { {1,1,1,1,1,1,1}, {4,8,5,1,2,9,5}, {8,12,9,3,4,14,10} }\n"
    "{statbase_Mutant} = { {3,1,3,1,1,1,1}, {9,5,8,3,4,5,5}, {13,9,12,7,8,9,10} }\n"
    "{statbase_Grevan} = { {1,2,1,1,2,1,1}, {4,7,5,5,7,6,6}, {9,11,9,10,11,10,10} }\n"
    "{statbase_Skarnel} = { {4,1,4,1,1,1,1}, {10,4,9,2,3,5,4}, {16,8,14,5,6,9,9} }\n"
    "{statbase_Skimrod} = { {1,1,1,1,1,1,1}, {6,6,6,1,6,4,1}, {12,10,12,1,10,8,1} }\n"
    "{statbase_Hand Held Nuke} = { {1,1,1,1,1,1,1}, {2,2,2,2,2,2,2}, {3,3,3,3,3,3,3} }\n"
    "{locmap_Humanoid} = { 1, 2, 3, 4, 5, 6, 7, 8 }\n"
    "{locmap_Hand Held Nuke} = { 1, 1, 1, 1, 2, 2, 2, 2 }\n"
    "usable_races = { KEZ Tribal }\n"
    "punch_entities = { jab hook }\n"
    "punch_table = { { 0 0 0 0 0 0 } { 0 1 5 0 0 0 } }\n"
    "kick_entities = { kick }\n"
    "kick_table = { { 0 0 0 0 0 0 } }\n";

// The punch and kick files the race table above names, where an actor's
// rebuild of its bare-handed attacks looks for them.
inline const char* const unarmedFiles[] = {"entities/weapons/Punches/jab.ent", "entities/weapons/Punches/hook.ent",
                                           "entities/weapons/Kicks/kick.ent"};

// Every list of the game data, from one object to the other.
inline void copyTables(const GameData& from, GameData& to) {
  to.raceTypes = from.raceTypes;
  to.physicalTypes = from.physicalTypes;
  to.traitTypes = from.traitTypes;
  to.builds = from.builds;
  to.kickEntities = from.kickEntities;
  to.punchEntities = from.punchEntities;
  to.racialTaunts = from.racialTaunts;
  to.raceStats = from.raceStats;
  to.hitLocationMaps = from.hitLocationMaps;
  to.usableRaces = from.usableRaces;
  to.natures = from.natures;
  to.demeanours = from.demeanours;
  to.events = from.events;
  to.startingDemeanours = from.startingDemeanours;
  to.punchTable = from.punchTable;
  to.kickTable = from.kickTable;
  to.demeanoursVersusNatures = from.demeanoursVersusNatures;
  to.demeanoursVersusEvents = from.demeanoursVersusEvents;
}

// gameData created from the given tables (missing ones left out) while
// alive. Afterwards it holds again what it held before (its lists, and
// trait masks only if it had them) and reads through the scope around this
// one, else through the file manager: no test runs on the tables that an
// earlier test read, whatever order the tests run in.
class GameDataScope {
 public:
  explicit GameDataScope(const std::string* ai = &aiTable, const std::string* races = &raceTable)
      : outer_(innermost()), hadTraitMasks_(gameData.raceTraitMask("Mutant") != nullptr) {
    copyTables(gameData, found_);
    innermost() = this;
    if (ai != nullptr) files.files["tables/aitable.txt"] = *ai;
    if (races != nullptr) files.files["tables/races.txt"] = *races;
    gameData.setFileOpener(opener());
    created = gameData.create();
  }
  ~GameDataScope() {
    innermost() = outer_;
    if (!hadTraitMasks_) gameData.clear();
    copyTables(found_, gameData);
    gameData.setFileOpener(outer_ != nullptr ? outer_->opener() : Dictionary::FileOpener());
  }
  GameDataScope(const GameDataScope&) = delete;
  GameDataScope& operator=(const GameDataScope&) = delete;

  MemoryFiles files;
  bool created = false;

 private:
  static GameDataScope*& innermost() {
    static GameDataScope* scope = nullptr;
    return scope;
  }
  Dictionary::FileOpener opener() {
    return [this](const String& path) { return files.open(path); };
  }

  GameDataScope* outer_;
  bool hadTraitMasks_;
  GameData found_;
};

}  // namespace rules_test
