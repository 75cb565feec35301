// The attribute layers are rebuilt whenever a character's modifiers change
// (items, drugs, effects, postures), many times a tick in a battle. One
// recompute (the adjusted layer from the base, the effective layer from the
// adjusted and the modifiers, within the racial caps) of 256 characters of
// different races and traits, against copying the same four layers with
// memcpy in the same run. "ratio" is our time over the reference's; the
// goal is within 10x.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "engine/file/string_file.h"
#include "game/core/attribute_set.h"
#include "game/core/game_data.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int characterCount = 256;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The race table's stat records for every trait type of the built-in rows.
void loadTables() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  std::string races;
  for (const char* trait :
       {"Human", "Grevan", "Mutant", "Skarnel", "Critter", "Skimrod", "Hand Held Nuke", "Dog", "Object"})
    races +=
        std::string("{statbase_") + trait + "} = { {1,1,1,1,1,1,1}, {5,5,5,5,5,5,5}, {10,9,10,8,10,9,10} }\n";
  const std::string ai = "natures = { a }\nevents = { b }\ndemeanours = { c }\n";
  gameData.setFileOpener([ai, races](const String& path) -> File* {
    const std::string& text = path == "tables/aitable.txt" ? ai : races;
    return new StringFile(String::fromBytes(text.data(), static_cast<std::uint32_t>(text.size())));
  });
  gameData.create();
  gameData.setFileOpener(nullptr);
}

std::vector<AttributeSet> characters() {
  loadTables();
  const char* races[] = {"KEZ", "Grevan", "Mutant", "Skarnel", "Dog", "Rat", "Skimrod", "Tribal"};
  std::vector<AttributeSet> sets(characterCount);
  for (int i = 0; i < characterCount; ++i) {
    AttributeSet& set = sets[static_cast<std::size_t>(i)];
    set.initNewCharacter(races[i % 8]);
    set.base.oTraits.flags[static_cast<std::size_t>(i % 27)] = true;
    set.base.oTraits.flags[static_cast<std::size_t>((i * 7) % 27)] = true;
    set.base.oTraits.flags[OTraits::doDieHard] = i % 3 == 0;
    set.base.perks[Perks::dieHard] = i % 2;
    for (std::size_t k = 0; k < Skills::count; ++k)
      set.base.skills[k] = static_cast<std::int32_t>((i + k) % 60);
    set.modifiers.stats[Stats::agility] = i % 5 - 2;
    set.modifiers.derived[Derived::armorClass] = i % 4;
    set.modifiers.skills[Skills::sneak] = 10;
    set.recompute();
  }
  return sets;
}

void BM_Recompute(benchmark::State& state) {
  std::vector<AttributeSet> sets = characters();
  std::vector<unsigned char> copies(sizeof(AttributeSet) * characterCount);
  double oursTime = 0, referenceTime = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < characterCount; ++i)
      std::memcpy(copies.data() + sizeof(AttributeSet) * static_cast<std::size_t>(i),
                  static_cast<const void*>(&sets[static_cast<std::size_t>(i)]), sizeof(AttributeSet));
    benchmark::ClobberMemory();
    auto t1 = Clock::now();
    for (AttributeSet& set : sets) set.recompute();
    benchmark::ClobberMemory();
    auto t2 = Clock::now();
    referenceTime += seconds(t1 - t0);
    oursTime += seconds(t2 - t1);
  }
  const double recomputes = static_cast<double>(characterCount) * static_cast<double>(state.iterations());
  state.counters["recomputes/s"] = recomputes / oursTime;
  state.counters["ns/recompute"] = oursTime / recomputes * 1e9;
  state.counters["ns/reference"] = referenceTime / recomputes * 1e9;
  state.counters["ratio"] = oursTime / referenceTime;
  state.counters["limit"] = 10.0;
}
BENCHMARK(BM_Recompute)->Unit(benchmark::kMicrosecond);

}  // namespace
