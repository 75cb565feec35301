// Entity files, missions and saved games read every weapon through the
// entity stream: a weapon is its own fields, the Collectable's and the
// Entity's, its modifiers and six nested mode records of up to nineteen
// fields each. The benchmark reads 300 weapons with six enabled modes from
// their tagged records; the reference, in the same run, parses the very
// same bytes (every record of every block, the nested mode blocks too) into
// a std::unordered_map<std::string, std::string> per block. "ratio" is our
// time over the reference's; the goal is within 5x. A second benchmark
// reads the Entities section of a 2,000-entity mission holding those 300
// weapons and prints its time.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/file/string_file.h"
#include "engine/gui/status.h"
#include "engine/stream/binary_stream.h"
#include "tests/support/report_capture.h"
#include "tests/support/weapon_fixtures.h"

namespace {

using Clock = std::chrono::steady_clock;
using Pairs = std::unordered_map<std::string, std::string>;

constexpr int weaponCount = 300;
constexpr int missionEntities = 2000;
constexpr double limit = 5.0;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A pistol with all six modes enabled, a little different each time.
Weapon& benchWeapon(int i) {
  Weapon& weapon = weapon_test::fixturePistol();
  weapon.displayName = String(("Pistol " + std::to_string(i)).c_str());
  weapon.minDamage = 2 + i % 5;
  weapon.maxDamage = 9 + i % 7;
  for (WeaponMode& mode : weapon.modes) {
    mode.enabled = true;
    mode.accuracyBonus = i % 11;
  }
  return weapon;
}

// ---- The reference: the tagged block's records, key to payload.

std::uint32_t word(const char* at) {
  std::uint32_t value;
  std::memcpy(&value, at, 4);
  return value;
}

// Parses the block at [at, end) into the last map of blocks, and every
// nested block (a blob whose text is a tagged block) into a map of its
// own. Answers where the block ended.
const char* parseBlock(const char* at, const char* end, std::vector<Pairs>& blocks) {
  // "<esh>" 0, the version text and 0.
  at += 6;
  while (at < end && *at != '\0') ++at;
  ++at;
  const std::uint32_t count = word(at);
  at += 4;
  // Reached by index: a nested block grows the list and would leave a
  // reference dangling.
  blocks.emplace_back();
  const std::size_t index = blocks.size() - 1;
  for (std::uint32_t i = 0; i < count && at + 12 <= end; ++i) {
    const std::uint32_t nameLength = word(at);
    std::string name(at + 4, nameLength);
    at += 4 + nameLength;
    const auto type = static_cast<std::int32_t>(word(at));
    const std::uint32_t size = word(at + 4);
    at += 8;
    if (type == 11 && size > 10 && std::memcmp(at + 4, "<esh>", 5) == 0)
      parseBlock(at + 4, at + size, blocks);
    blocks[index].emplace(std::move(name), std::string(at, size));
    at += size;
  }
  return at;
}

std::string weaponBytes(Weapon& weapon) { return item_test::taggedBytes(weapon); }

// Items lying nowhere and owned by nobody count as leaks when a World goes
// (a mission's real items lie on its map): the capture, made before the
// World, keeps that report out of the output until the World is gone.
void BM_Read300WeaponsWithSixModes(benchmark::State& state) {
  ReportCapture leakReport;
  item_test::ItemWorld w;
  std::vector<std::string> records;
  std::vector<Weapon*> targets;
  for (int i = 0; i < weaponCount; ++i) {
    records.push_back(weaponBytes(benchWeapon(i)));
    targets.push_back(static_cast<Weapon*>(Weapon::classType.create(true)));
  }
  std::vector<String> stored;
  for (const std::string& record : records)
    stored.push_back(String::fromBytes(record.data(), static_cast<std::uint32_t>(record.size())));
  std::vector<Pairs> blocks;
  blocks.reserve(8 * weaponCount);
  double ours = 0, reference = 0;
  std::size_t pairs = 0;
  for (auto _ : state) {
    blocks.clear();
    auto t0 = Clock::now();
    for (const std::string& record : records)
      parseBlock(record.data(), record.data() + record.size(), blocks);
    benchmark::ClobberMemory();
    auto t1 = Clock::now();
    for (int i = 0; i < weaponCount; ++i) {
      StringFile file(stored[static_cast<std::size_t>(i)]);
      BIStream in(true, &file);
      benchmark::DoNotOptimize(readEntityFields(*targets[static_cast<std::size_t>(i)], in, true));
    }
    benchmark::ClobberMemory();
    auto t2 = Clock::now();
    reference += seconds(t1 - t0);
    ours += seconds(t2 - t1);
    pairs = 0;
    for (const Pairs& block : blocks) pairs += block.size();
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["us/300_weapons"] = ours / iterations * 1e6;
  state.counters["us/reference"] = reference / iterations * 1e6;
  state.counters["pairs"] = static_cast<double>(pairs);
  state.counters["ratio"] = ours / reference;
  state.counters["limit"] = limit;
  if (targets.back()->getWeaponModeCount() != 6) state.SkipWithError("the weapons did not read back");
}
BENCHMARK(BM_Read300WeaponsWithSixModes)->Unit(benchmark::kMicrosecond);

// The Entities section of a mission: 300 weapons among 2,000 entities,
// written by the World and read into a World of its own.
void BM_MissionOf2000EntitiesWith300Weapons(benchmark::State& state) {
  // Both Worlds report their items as leaks when they go.
  ReportCapture leakReport;
  item_test::ItemWorld w;
  for (int i = 0; i < weaponCount; ++i) benchWeapon(i);
  for (int i = weaponCount; i < missionEntities; ++i) {
    Collectable& item = w.item(("item " + std::to_string(i % 50)).c_str(), 1 + i % 9, 0.5f);
    item.valueBase = i % 100;
  }
  std::string section;
  {
    Status silent;
    auto* file = new StringFile;
    {
      BOStream output(true, file);
      if (!w.world().writeEntities(output, silent)) state.SkipWithError("the section was not written");
    }
    section.assign(file->string().text(), file->string().length());
    file->release();
  }
  const String bytes = String::fromBytes(section.data(), static_cast<std::uint32_t>(section.size()));
  double total = 0;
  World* source = theWorld;
  for (auto _ : state) {
    auto* world = new World;
    theWorld = world;
    auto t0 = Clock::now();
    {
      Status silent;
      BIStream input(false, new StringFile(bytes));
      if (!world->readEntities(input, false, silent)) state.SkipWithError("the section did not read");
    }
    auto t1 = Clock::now();
    total += seconds(t1 - t0);
    delete world;
    theWorld = source;
  }
  state.counters["ms/mission_2000_entities"] = total / static_cast<double>(state.iterations()) * 1e3;
  state.counters["section_kb"] = static_cast<double>(section.size()) / 1024.0;
}
BENCHMARK(BM_MissionOf2000EntitiesWith300Weapons)->Unit(benchmark::kMillisecond);

}  // namespace
