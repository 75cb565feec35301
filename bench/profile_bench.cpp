// A start/stop pair of a profiling section, with profiling on and off, against
// its natural floor: two cycle-counter reads and a push and pop.

#include <benchmark/benchmark.h>

#include <deque>

#include "engine/profile/profile.h"
#include "engine/time/clock.h"

namespace {

struct Entry {
  std::uint64_t start;
  void* section;
};

// Cycles for two counter reads with a push and a pop, per pair.
double floorCyclesPerPair(std::int64_t pairs) {
  std::deque<Entry> stack;
  std::uint64_t charged = 0;
  std::uint64_t begin = readCycleCounter();
  for (std::int64_t i = 0; i < pairs; ++i) {
    stack.push_back(Entry{readCycleCounter(), &stack});
    charged += readCycleCounter() - stack.back().start;
    stack.pop_back();
  }
  benchmark::DoNotOptimize(charged);
  return static_cast<double>(readCycleCounter() - begin) / static_cast<double>(pairs);
}

void startStop(benchmark::State& state) {
  static Profile section("bench");
  const bool on = state.range(0) != 0;
  if (on) enableProfiling();
  std::int64_t pairs = 0;
  std::uint64_t begin = readCycleCounter();
  for (auto _ : state) {
    ProfileScope scope(section);
    benchmark::ClobberMemory();
    ++pairs;
  }
  double cycles = static_cast<double>(readCycleCounter() - begin) / static_cast<double>(pairs);
  if (on) disableProfiling();
  state.counters["cycles/pair"] = cycles;
  state.counters["vs_floor"] = cycles / floorCyclesPerPair(std::min<std::int64_t>(pairs, 1000000));
  state.SetLabel(on ? "profiling on" : "profiling off");
}

BENCHMARK(startStop)->Arg(1)->Arg(0);

}  // namespace
