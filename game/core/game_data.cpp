// The game data: reading the two table files, the built-in race rows, the
// lookups with their warnings and neutral answers, and the unarmed-attack
// selection.

#include "game/core/game_data.h"

#include "engine/report/error_record.h"
#include "engine/text/text_input_stream.h"

GameData gameData;

namespace {

// The reports of the game rules name their file with its folder.
constexpr const char* gameDataSource = "game/core/game_data";

constexpr const char* aiFile = "tables/aitable.txt";
constexpr const char* racesFile = "tables/races.txt";

struct RaceRow {
  const char* raceType;
  const char* physicalType;
  const char* traitType;
  const char* build;
  const char* taunts;
};

// The race index is the row. Every cell is compared as text, spaces
// included; rows 20 to 26 share their race type, so a lookup by name finds
// 20 and the others are reached by index only.
constexpr RaceRow raceRows[GameData::raceCount] = {
    {"KEZ", "Humanoid", "Human", "Normal", "Generic"},
    {"Grevan", "Humanoid", "Grevan", "Grevan", "Grevan"},
    {"Tribal", "Humanoid", "Human", "Normal", "Tribal"},
    {"TribalLarge", "Humanoid", "Human", "Heavy", "Tribal"},
    {"Raider", "Humanoid", "Human", "Normal", "Generic"},
    {"RaiderLarge", "Humanoid", "Human", "Heavy", "Generic"},
    {"RaiderHuge", "Humanoid", "Human", "Heavy", "Generic"},
    {"Reaver", "Humanoid", "Human", "Normal", "Generic"},
    {"ReaverHuge", "Humanoid", "Human", "Heavy", "Generic"},
    {"Mutant", "Humanoid", "Mutant", "Mutant", "Mutant"},
    {"KEZScribe", "Humanoid", "Human", "Light", "Generic"},
    {"KEZElder", "Humanoid", "Human", "Light", "Generic"},
    {"CitizenAlpha", "Humanoid", "Human", "Light", "Wimpy"},
    {"CitizenThin", "Humanoid", "Human", "Light", "Wimpy"},
    {"CitizenMedium", "Humanoid", "Human", "Light", "Wimpy"},
    {"CrystZero", "Humanoid", "Human", "Light", "Wimpy"},
    {"Skarnel", "Skarnel", "Skarnel", "Skarnel", "Skarnel"},
    {"SkarnelBaby", "Skarnel", "Skarnel", "babySkarnel", "None"},
    {"QTRSmall", "Cockroach", "Critter", "zpm", "None"},
    {"QTRLarge", "Cockroach", "Critter", "qtr", "None"},
    {"Skimrod", "Skimrod", "Skimrod", "Humanoid", "Skimrod"},
    {"Skimrod", "Skimrod", "Skimrod", "Pacification", "None"},
    {"Skimrod", "Skimrod", "Skimrod", "Skimrod", "None"},
    {"Skimrod", "Skimrod", "Skimrod", "Skimrod", "None"},
    {"Skimrod", "Skimrod", "Skimrod", "Skimrod", "None"},
    {"Skimrod", "Skimrod", "Skimrod", "Skimrod", "None"},
    {"Skimrod", "Skimrod", "Skimrod", "Skimrod", "None"},
    {"Hand Held Nuke", "Hand Held Nuke", "Hand Held Nuke", "Hand Held Nuke", "None"},
    {"Dog", "Dog", "Dog", "Dog", "None"},
    {"Wasp", "Wasp", "Critter", "Wasp", "None"},
    {"Vexback", "Vexback", "Critter", "Scorpion", "None"},
    {"Rat", "GiantRat", "Critter", "Rat", "None"},
    {"Oxlow", "Oxlow", "Critter", "Oxlow", "None"},
    {"Komodo", "Komodo", "Critter", "Lizard", "None"},
    {"GunTurret01", "GunTurret01", "Critter", "Turret", "None"},
    {"Tank", "Tank", "Critter", "Tank", "None"},
    {"Trekker", "Trekker", "Critter", "Trekker", "None"},
    {"Scouter", "Scouter", "Critter", "Scouter", "None"},
    {"APC", "APC", "Critter", "APC", "None"},
    {"DuneBuggy", "DuneBuggy", "Critter", "Scouter", "None"},
    {"KolRig", "Humanoid", "Human", "Light", "None"},
    {"Wolf", "Dog", "Dog", "Dog", "None"},
    {"Dummy", "Humanoid", "Human", "Dummy", "None"},
    {"Object", "Object", "Object", "Object", "None"},
    {"UniqueHumanoid", "Humanoid", "Human", "Heavy", "Generic"},
    {"UniqueOther", "Object", "Object", "Heavy", "None"},
};

std::int32_t indexIn(const std::vector<String>& list, const String& name) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == name) return static_cast<std::int32_t>(i);
  return -1;
}

// A value cut into tokens as the dictionary reads them. The cut's warnings
// (a brace or quote left open) name source, with the value's lines counted
// from 1.
std::vector<String> split(const String& value, const String& source) {
  std::vector<String> tokens;
  Dictionary::splitTokens(value, tokens, source, 1);
  return tokens;
}

// What names a value of a table file in warnings: the file and the key.
String valueSource(const char* file, const char* key) { return String(file) + " (" + key + ")"; }

// A list value of a table file.
std::vector<String> readList(const Dictionary& table, const char* file, const char* key) {
  return split(table.Find(key), valueSource(file, key));
}

// One integer from a text; 0 when it holds none.
std::int32_t readInteger(const String& text) {
  TIStringStream input(text);
  int value = 0;
  input >> value;
  return input.failed() ? 0 : value;
}

// Rows of cells: one token a row, one integer a cell token; rows may
// differ in length. A row's warnings name it too (counted from 1).
IntTable readTable(const Dictionary& file, const char* path, const char* key) {
  IntTable table;
  const String source = valueSource(path, key);
  for (const String& row : split(file.Find(key), source)) {
    std::vector<std::int32_t>& cells = table.emplace_back();
    String rowSource;
    String::format(rowSource, "%s row %zu", source.text(), table.size());
    for (const String& cell : split(row, rowSource)) cells.push_back(readInteger(cell));
  }
  return table;
}

// A cell, or -1 when the row or the cell is not there (a negative index is
// taken as a large one).
std::int32_t cellOf(const IntTable& table, std::int32_t row, std::int32_t cell) {
  const auto r = static_cast<std::uint32_t>(row), c = static_cast<std::uint32_t>(cell);
  if (r >= table.size() || c >= table[r].size()) return -1;
  return table[r][c];
}

// The unarmed selection stops at a row too short to hold a race, an entity
// and four minima: it is never chosen, and the rows after it do not join
// those above it. Nothing else would show a modder why, so the load says
// so, naming the file and the row (counted from 1).
void warnShortUnarmedRows(const IntTable& table, const char* key) {
  for (std::size_t r = 0; r < table.size(); ++r) {
    if (table[r].size() >= GameData::unarmedRowCells) continue;
    reportWarning(gameDataSource, __LINE__,
                  "%s row %zu holds %zu numbers, not %zu: it is never chosen, and the rows after it do not join "
                  "those above it",
                  valueSource(racesFile, key).text(), r + 1, table[r].size(), GameData::unarmedRowCells);
  }
}

// A nature or event added to its list without a row of its reaction
// table reads -1 for every demeanour: a brain of that nature, or one that
// meets that event, ranks its demeanours on nothing. Nothing else would
// show a modder why, so the load names the table and the names left
// without a row.
void warnNamesWithoutRows(const IntTable& table, const std::vector<String>& names, const char* key,
                          const char* listKey) {
  if (table.empty() || table.size() >= names.size()) return;
  String missing;
  for (std::size_t i = table.size(); i < names.size(); ++i) missing += (missing.isEmpty() ? "" : " ") + names[i];
  reportWarning(gameDataSource, __LINE__, "%s holds %zu rows for the %zu %s: %s read -1 for every demeanour",
                valueSource(aiFile, key).text(), table.size(), names.size(), listKey, missing.text());
}

bool badIndex(const std::vector<String>& list, std::int32_t index, const char* getter) {
  if (index >= 0 && static_cast<std::size_t>(index) < list.size()) return false;
  reportWarning(gameDataSource, __LINE__, "Invalid race index given to GameData::%s", getter);
  return true;
}

}  // namespace

// ---- Reading ----

bool GameData::load(Dictionary& table, const char* path) {
  if (opener_) table.setFileOpener(opener_);
  return table.Load(path);
}

bool GameData::create() {
  // Everything anew: a second create does not add to the first.
  clear();

  Dictionary ai;
  if (!load(ai, aiFile)) {
    reportWarning(gameDataSource, __LINE__, "Couldnt find file aitables.txt");
    return false;
  }
  natures = readList(ai, aiFile, "natures");
  events = readList(ai, aiFile, "events");
  demeanours = readList(ai, aiFile, "demeanours");
  for (const String& token : readList(ai, aiFile, "starting_demeanours"))
    startingDemeanours.push_back(readInteger(token));
  demeanoursVersusEvents = readTable(ai, aiFile, "demeanours_versus_events");
  demeanoursVersusNatures = readTable(ai, aiFile, "demeanours_versus_natures");
  warnNamesWithoutRows(demeanoursVersusNatures, natures, "demeanours_versus_natures", "natures");
  warnNamesWithoutRows(demeanoursVersusEvents, events, "demeanours_versus_events", "events");
  if (natures.empty() || events.empty() || demeanours.empty() || demeanoursVersusEvents.empty() ||
      demeanoursVersusNatures.empty())
    reportWarning(gameDataSource, __LINE__, "GameData read in empty AI Table!");

  Dictionary races;
  if (!load(races, racesFile)) {
    reportWarning(gameDataSource, __LINE__, "Couldnt find file races.txt");
    return false;
  }
  for (const RaceRow& row : raceRows) {
    raceTypes.emplace_back(row.raceType);
    physicalTypes.emplace_back(row.physicalType);
    traitTypes.emplace_back(row.traitType);
    builds.emplace_back(row.build);
    racialTaunts.emplace_back(row.taunts);
  }
  readRaceTables(races);
  usableRaces = readList(races, racesFile, "usable_races");
  punchEntities = readList(races, racesFile, "punch_entities");
  punchTable = readTable(races, racesFile, "punch_table");
  warnShortUnarmedRows(punchTable, "punch_table");
  kickEntities = readList(races, racesFile, "kick_entities");
  kickTable = readTable(races, racesFile, "kick_table");
  warnShortUnarmedRows(kickTable, "kick_table");
  if (raceTypes.empty() || usableRaces.empty() || punchEntities.empty() || kickEntities.empty() ||
      punchTable.empty() || kickTable.empty() || racialTaunts.empty())
    reportWarning(gameDataSource, __LINE__, "GameData read in empty Table!");

  setUpTraitMasks();
  return true;
}

void GameData::clear() {
  for (std::vector<String>* list :
       {&raceTypes, &physicalTypes, &traitTypes, &builds, &kickEntities, &punchEntities, &racialTaunts,
        &usableRaces, &natures, &demeanours, &events})
    list->clear();
  raceStats.clear();
  hitLocationMaps.clear();
  startingDemeanours.clear();
  for (IntTable* table : {&punchTable, &kickTable, &demeanoursVersusNatures, &demeanoursVersusEvents})
    table->clear();
  traitMasks_ = {};
  badStatsRaces_.clear();
}

void GameData::readRaceTables(const Dictionary& races) {
  // Numbers come through one text stream a value: a separator that is not
  // the one expected fails the rest of that value, which keeps what was
  // read before.
  raceStats.assign(traitTypes.size(), RaceStats());
  for (std::size_t i = 0; i < traitTypes.size(); ++i) {
    TIStringStream input(races.Find("statbase_" + traitTypes[i]));
    RaceStats& stats = raceStats[i];
    stats.minimum.read(input);
    if (!readSeparator(input, ',')) continue;
    stats.starting.read(input);
    if (!readSeparator(input, ',')) continue;
    stats.maximum.read(input);
  }
  hitLocationMaps.assign(physicalTypes.size(), HitLocationMap{});
  for (std::size_t i = 0; i < physicalTypes.size(); ++i) {
    TIStringStream input(races.Find("locmap_" + physicalTypes[i]));
    HitLocationMap& map = hitLocationMaps[i];
    for (std::size_t j = 0; j < map.size(); ++j) {
      if (j > 0 && !readSeparator(input, ',')) break;
      int value = 0;
      input >> value;
      if (input.failed()) break;
      map[j] = value;
    }
  }
}

void GameData::setUpTraitMasks() {
  const struct {
    const char* traitType;
    std::initializer_list<std::size_t> cleared, set;
  } changes[] = {
      {"Grevan",
       {OTraits::fastMetabolism, OTraits::bruiser, OTraits::heavyHanded},
       {OTraits::shimmerKin, OTraits::techWizard, OTraits::fearTheReaper}},
      {"Mutant", {OTraits::smallFrame, OTraits::finesse}, {OTraits::vatSkin, OTraits::hamFisted}},
      {"Skarnel", {OTraits::fastShot, OTraits::goodNatured}, {OTraits::domesticated, OTraits::rabid}},
      {"RobotHumanoid",
       {OTraits::fastMetabolism, OTraits::goodNatured, OTraits::chemReliant, OTraits::chemResistant,
        OTraits::nightPerson, OTraits::skilled, OTraits::gifted},
       {OTraits::skimrod1, OTraits::skimrod2, OTraits::skimrod3, OTraits::skimrod4}},
  };
  for (std::size_t m = 0; m < traitMasks_.size(); ++m) {
    TraitMask& entry = traitMasks_[m];
    entry.traitType = changes[m].traitType;
    entry.mask = OTraits();
    for (std::size_t i = 0; i < 16; ++i) entry.mask.flags[i] = true;
    for (std::size_t i : changes[m].cleared) entry.mask.flags[i] = false;
    for (std::size_t i : changes[m].set) entry.mask.flags[i] = true;
  }
}

// ---- Lookups ----

std::int32_t GameData::getRaceIndex(const String& raceType) const { return indexIn(raceTypes, raceType); }
std::int32_t GameData::getNatureIndex(const String& name) const { return indexIn(natures, name); }
std::int32_t GameData::getDemeanourIndex(const String& name) const { return indexIn(demeanours, name); }
std::int32_t GameData::getEventIndex(const String& name) const { return indexIn(events, name); }

String GameData::getRaceType(std::int32_t raceIndex) const {
  if (badIndex(raceTypes, raceIndex, "getRaceType")) return "Humanoid";
  return raceTypes[static_cast<std::size_t>(raceIndex)];
}

String GameData::getPhysicalType(std::int32_t raceIndex) const {
  if (badIndex(physicalTypes, raceIndex, "getPhysicalType")) return "Humanoid";
  return physicalTypes[static_cast<std::size_t>(raceIndex)];
}

String GameData::getTraitType(std::int32_t raceIndex) const {
  if (badIndex(traitTypes, raceIndex, "getTraitType")) return "None";
  return traitTypes[static_cast<std::size_t>(raceIndex)];
}

String GameData::getRacialTaunt(std::int32_t raceIndex) const {
  if (badIndex(racialTaunts, raceIndex, "getRacialTaunt")) return "None";
  return racialTaunts[static_cast<std::size_t>(raceIndex)];
}

const RaceStats& GameData::getRaceBaseStats(std::int32_t raceIndex) const {
  if (raceIndex < 0 || static_cast<std::size_t>(raceIndex) >= raceStats.size()) {
    if (badStatsRaces_.first(raceIndex))
      reportWarning(gameDataSource, __LINE__, "Invalid race index given to GameData::getRaceBaseStats");
    static const RaceStats zero;
    return zero;
  }
  return raceStats[static_cast<std::size_t>(raceIndex)];
}

const HitLocationMap& GameData::getHitLocationMap(std::int32_t raceIndex) const {
  if (raceIndex < 0 || static_cast<std::size_t>(raceIndex) >= hitLocationMaps.size()) {
    reportWarning(gameDataSource, __LINE__, "Invalid race index given to GameData::getHitLocationMap");
    static const HitLocationMap zero{};
    return zero;
  }
  return hitLocationMaps[static_cast<std::size_t>(raceIndex)];
}

std::int32_t GameData::getDemeanourVersusNature(std::int32_t demeanour, std::int32_t nature) const {
  return cellOf(demeanoursVersusNatures, nature, demeanour);
}

std::int32_t GameData::getDemeanourVersusEvent(std::int32_t demeanour, std::int32_t event) const {
  return cellOf(demeanoursVersusEvents, event, demeanour);
}

const OTraits* GameData::raceTraitMask(const String& traitType) const {
  for (const TraitMask& entry : traitMasks_)
    if (entry.traitType != nullptr && traitType == entry.traitType) return &entry.mask;
  return nullptr;
}

// ---- Unarmed attacks ----

std::int32_t GameData::selectUnarmed(const IntTable& table, const std::vector<String>& entityNames,
                                     const UnarmedQuery& query) const {
  const std::int32_t race = getRaceIndex(query.race);
  if (race < 0) {
    if (query.race.isEmpty()) {
      reportWarning(gameDataSource, __LINE__, "No race set for entity:%s", query.displayName.text());
    } else {
      reportWarning(gameDataSource, __LINE__, "Unable to find race %s, in race table. Entity:%s", query.race.text(),
                    query.displayName.text());
    }
    return -1;
  }
  // A row too short to say all it must is no row of the race.
  const auto ofRace = [&](const std::vector<std::int32_t>& row) {
    return row.size() >= unarmedRowCells && row[0] == race;
  };
  std::size_t first = 0;
  while (first < table.size() && !ofRace(table[first])) ++first;
  if (first == table.size()) {
    reportWarning(gameDataSource, __LINE__, "Unable to find race %s, in unarmed table", query.race.text());
    return -1;
  }
  // The rows of the race that follow the first; the last whose minima are
  // met wins.
  std::size_t chosen = first;
  for (std::size_t r = first; r < table.size() && ofRace(table[r]); ++r) {
    const std::vector<std::int32_t>& row = table[r];
    if (row[2] <= query.level && row[3] <= query.unarmed && row[4] <= query.strength &&
        row[5] <= query.agility)
      chosen = r;
  }
  const std::int32_t entity = table[chosen][1];
  return entity >= 0 && static_cast<std::size_t>(entity) < entityNames.size() ? entity : -1;
}

const RaceStats& raceBaseStats(std::int32_t raceIndex) { return gameData.getRaceBaseStats(raceIndex); }

const OTraits* raceTraitMask(const String& traitType) { return gameData.raceTraitMask(traitType); }
