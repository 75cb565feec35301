// Builds the game data from arbitrary table files kept in memory: the bytes
// up to the first zero byte are "tables/aitable.txt", the rest
// "tables/races.txt" (the same bytes for both without a zero byte). Then
// asks every lookup the game asks, with indexes and entity values taken
// from the input: the answers must stay within the tables.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/report/error_record.h"
#include "game/core/game_data.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/memory_files.h"

namespace {

using fuzz::check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  warningRecord.handler = nullptr;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t split = bytes.find('\0');
  MemoryFiles files;
  files.files["tables/aitable.txt"] = bytes.substr(0, split);
  files.files["tables/races.txt"] = split == std::string::npos ? bytes : bytes.substr(split + 1);

  GameData tables;
  tables.setFileOpener([&files](const String& path) { return files.open(path); });
  if (!tables.create()) return 0;
  check(tables.raceTypes.size() == static_cast<std::size_t>(GameData::raceCount));
  check(tables.raceStats.size() == tables.traitTypes.size());
  check(tables.hitLocationMaps.size() == tables.physicalTypes.size());

  // Values for the questions, from the input's bytes.
  std::size_t at = 0;
  auto next = [&]() -> std::int32_t {
    if (size == 0) return 0;
    const std::int32_t v = static_cast<std::int8_t>(data[at % size]) * 7 + static_cast<std::int32_t>(at);
    ++at;
    return v;
  };
  for (std::int32_t race = -1; race <= GameData::raceCount; ++race) {
    tables.getRaceBaseStats(race);
    tables.getHitLocationMap(race);
    tables.getTraitType(race);
    GameData::UnarmedQuery query;
    query.race = tables.getRaceType(race);
    query.level = next();
    query.unarmed = next();
    query.strength = next();
    query.agility = next();
    const std::int32_t punch = tables.selectUnarmed(tables.punchTable, tables.punchEntities, query);
    check(punch == -1 || (punch >= 0 && static_cast<std::size_t>(punch) < tables.punchEntities.size()));
    const std::int32_t kick = tables.selectUnarmed(tables.kickTable, tables.kickEntities, query);
    check(kick == -1 || (kick >= 0 && static_cast<std::size_t>(kick) < tables.kickEntities.size()));
  }
  for (int i = 0; i < 16; ++i) {
    const std::int32_t a = next() % 8, b = next() % 8;
    const std::int32_t nature = tables.getDemeanourVersusNature(a, b);
    const std::int32_t event = tables.getDemeanourVersusEvent(a, b);
    if (a < 0 || b < 0) check(nature == -1 && event == -1);
  }
  for (const String& name : tables.natures) check(tables.getNatureIndex(name) >= 0);
  for (const char* mask : {"Grevan", "Mutant", "Skarnel", "RobotHumanoid"})
    check(tables.raceTraitMask(mask) != nullptr);
  return 0;
}
