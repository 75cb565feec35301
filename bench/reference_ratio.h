#pragma once
// Ours against a reference in the same run: each iteration makes `calls`
// calls of ours, then as many of the reference; each call answers a number
// that goes into a checksum so that neither is optimised away. The counters
// are the time per call ("us", "reference_us"), the ratio of ours over the
// reference ("ratio") and the goal it is held to ("goal").
//
// A benchmark that prints its figures under names of its own, or in another
// unit, passes its Counters; one that has work to do between iterations
// that neither half may be timed with (putting movers back, freeing what a
// load filled) passes it as `untimed`, run after both halves.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <type_traits>

namespace bench_ratio {

// The names the figures print under, and the unit of the two times.
struct Counters {
  const char* ours = "us";
  const char* reference = "reference_us";
  const char* ratio = "ratio";
  const char* goal = "goal";
  // Time units in a second: 1e6 prints microseconds, 1e3 milliseconds.
  double unitsPerSecond = 1e6;
};

// For figures shown without a goal: no goal counter is printed.
inline constexpr double noGoal = 0.0;

struct NothingUntimed {
  void operator()() const {}
};

template <typename Ours, typename Reference, typename Untimed = NothingUntimed>
void compareToReference(benchmark::State& state, int calls, double goal, Ours ours, Reference reference,
                        const Counters& counters = {}, Untimed untimed = {}) {
  using Clock = std::chrono::steady_clock;
  // Wide enough for what either half answers: a count, a size or a coordinate.
  using Checksum = std::common_type_t<std::int64_t, std::invoke_result_t<Ours&, int>,
                                      std::invoke_result_t<Reference&, int>>;
  const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  double oursTime = 0, referenceTime = 0;
  Checksum checksum{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < calls; ++i) checksum += ours(i);
    const auto t1 = Clock::now();
    for (int i = 0; i < calls; ++i) checksum += reference(i);
    const auto t2 = Clock::now();
    oursTime += seconds(t1 - t0);
    referenceTime += seconds(t2 - t1);
    untimed();
  }
  benchmark::DoNotOptimize(checksum);
  const double count = static_cast<double>(calls) * static_cast<double>(state.iterations());
  state.counters[counters.ours] = oursTime / count * counters.unitsPerSecond;
  state.counters[counters.reference] = referenceTime / count * counters.unitsPerSecond;
  state.counters[counters.ratio] = oursTime / referenceTime;
  if (goal != noGoal) state.counters[counters.goal] = goal;
}

}  // namespace bench_ratio
