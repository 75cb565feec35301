#pragma once
// The game's fixed tables, held by the one object `gameData`: the AI table
// (natures, events, demeanours, the demeanours characters start in and the
// two reaction tables, in tenths) and the race table (per race its type,
// physical type, trait type, build and taunt set, its three stat records and
// its hit-location map, and the unarmed attacks). The race rows are built
// into the program; everything else comes from "tables/aitable.txt" and
// "tables/races.txt", read once by create at start-up.
//
// races.txt holds, in the dictionary format:
//   {statbase_<trait type>} = { {7 minimum stats}, {7 starting}, {7 maximum} }
//   {locmap_<physical type>} = { 8 hit-location indexes }
//   usable_races, punch_entities, kick_entities = { names }
//   punch_table, kick_table = { {race, entity, level, unarmed, strength, agility} ... }
// (the stats in the order strength, perception, endurance, charisma,
// intelligence, agility, luck). aitable.txt holds natures, events,
// demeanours, starting_demeanours = { names or numbers } and
// demeanours_versus_natures, demeanours_versus_events = { {row} ... }, one
// row per nature or event with a cell per demeanour.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/object/object_manager.h"
#include "engine/report/once_per_name.h"
#include "engine/text/dictionary.h"
#include "game/core/attribute_groups.h"
#include "game/world/entity_handle.h"

// A race's stat limits: what character creation allows, where a new
// character starts, and what the effective stats are capped by.
struct RaceStats {
  Stats minimum;
  Stats starting;
  Stats maximum;
};

// Eight indexes into the hit-location table: the aimed-shot screen's
// buttons, four on the left, then four on the right.
using HitLocationMap = std::array<std::int32_t, 8>;

// A table read from the files: rows of integers, of any length each.
using IntTable = std::vector<std::vector<std::int32_t>>;

class GameData : public ObjectManager {
 public:
  // The built-in race table's rows.
  static constexpr std::int32_t raceCount = 46;
  // The cells of a punch or kick row the selection reads: race index,
  // entity index, then the minimum level, unarmed skill, strength and
  // agility.
  static constexpr std::size_t unarmedRowCells = 6;

  String className() const override { return "GameData"; }

  // Reads both files and builds every table, each list anew; false (with a
  // warning) when a file cannot be read. Empty tables are only warned
  // about.
  bool create() override;
  // The tables live until the program ends.
  void destroy() override {}
  // Every list empty and no trait masks, as before the first create: what
  // a test that read tables of its own leaves behind.
  void clear();

  // Where create opens its two files; by default the file manager.
  void setFileOpener(Dictionary::FileOpener opener) { opener_ = std::move(opener); }

  // ---- Lookups by name: the first equal entry, -1 when there is none.
  std::int32_t getRaceIndex(const String& raceType) const;
  std::int32_t getNatureIndex(const String& name) const;
  std::int32_t getDemeanourIndex(const String& name) const;
  std::int32_t getEventIndex(const String& name) const;

  // ---- A race row's columns. A bad index warns "Invalid race index given
  // to GameData::getX" and gives "Humanoid" (race and physical type) or
  // "None" (trait type, taunt set).
  String getRaceType(std::int32_t raceIndex) const;
  String getPhysicalType(std::int32_t raceIndex) const;
  String getTraitType(std::int32_t raceIndex) const;
  String getRacialTaunt(std::int32_t raceIndex) const;
  // A bad index gives a shared all-zero record, and warns the first time
  // it is given until the tables are read anew.
  const RaceStats& getRaceBaseStats(std::int32_t raceIndex) const;
  const HitLocationMap& getHitLocationMap(std::int32_t raceIndex) const;

  // A reaction table's cell (row = nature or event, cell = demeanour); -1
  // when there is no such row or cell.
  std::int32_t getDemeanourVersusNature(std::int32_t demeanour, std::int32_t nature) const;
  std::int32_t getDemeanourVersusEvent(std::int32_t demeanour, std::int32_t event) const;

  // The unarmed attack an entity uses: an index into punchEntities or
  // kickEntities, -1 (with a warning) when its race has no row, and -1
  // when the row names no entry of the list.
  std::int32_t getPunchIndex(EntityHandle entity) const;
  std::int32_t getKickIndex(EntityHandle entity) const;

  // What the unarmed selection asks of an entity.
  struct UnarmedQuery {
    String race;         // its race name
    String displayName;  // for the warnings
    std::int32_t level = -1;
    std::int32_t unarmed = 0;
    std::int32_t strength = 0;
    std::int32_t agility = 0;
  };
  // The selection on one table: the first group of rows of the race, the
  // last of them whose minima the query meets (else the first); its entity
  // index when the list has it, else -1. Rows too short to hold the six
  // cells never match.
  std::int32_t selectUnarmed(const IntTable& table, const std::vector<String>& entityNames,
                             const UnarmedQuery& query) const;

  // The optional traits a race of that trait type may choose ("Mutant",
  // "Skarnel", "Grevan", "RobotHumanoid"); null for other types. Set up by
  // create.
  const OTraits* raceTraitMask(const String& traitType) const;

  // ---- The lists, in their order. Race rows: 1 to 4, 7 to 9 are parallel,
  // element i belonging to race index i.
  std::vector<String> raceTypes;
  std::vector<String> physicalTypes;
  std::vector<String> traitTypes;
  std::vector<String> builds;
  std::vector<String> kickEntities;
  std::vector<String> punchEntities;
  std::vector<String> racialTaunts;
  std::vector<RaceStats> raceStats;
  std::vector<HitLocationMap> hitLocationMaps;
  std::vector<String> usableRaces;
  std::vector<String> natures;
  std::vector<String> demeanours;
  std::vector<String> events;
  std::vector<std::int32_t> startingDemeanours;
  IntTable punchTable;
  IntTable kickTable;
  IntTable demeanoursVersusNatures;
  IntTable demeanoursVersusEvents;

 private:
  bool load(Dictionary& table, const char* path);
  void readRaceTables(const Dictionary& races);
  void setUpTraitMasks();
  std::int32_t unarmedIndex(EntityHandle entity, const IntTable& table,
                            const std::vector<String>& entityNames) const;

  Dictionary::FileOpener opener_;
  struct TraitMask {
    const char* traitType;
    OTraits mask;
  };
  std::array<TraitMask, 4> traitMasks_{};
  // The bad race indexes getRaceBaseStats was given: an actor of a race
  // the table does not know has its attributes worked out at the start and
  // end of each of its turns, each asking again.
  mutable OncePerKey<std::int32_t> badStatsRaces_;
};

extern GameData gameData;

// The race's stat records, through gameData.
const RaceStats& raceBaseStats(std::int32_t raceIndex);
// The choosable-trait mask of a trait type, through gameData.
const OTraits* raceTraitMask(const String& traitType);
