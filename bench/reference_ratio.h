#pragma once
// Ours against a reference in the same run: each iteration makes `calls`
// calls of ours, then as many of the reference; each call answers a number
// that goes into a checksum so that neither is optimised away. The counters
// are the time per call ("us", "reference_us"), the ratio of ours over the
// reference ("ratio") and the goal it is held to ("goal").

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace bench_ratio {

template <typename Ours, typename Reference>
void compareToReference(benchmark::State& state, int calls, double goal, Ours ours, Reference reference) {
  using Clock = std::chrono::steady_clock;
  const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  double oursTime = 0, referenceTime = 0;
  std::int64_t checksum = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < calls; ++i) checksum += ours(i);
    const auto t1 = Clock::now();
    for (int i = 0; i < calls; ++i) checksum += reference(i);
    const auto t2 = Clock::now();
    oursTime += seconds(t1 - t0);
    referenceTime += seconds(t2 - t1);
  }
  benchmark::DoNotOptimize(checksum);
  const double count = static_cast<double>(calls) * static_cast<double>(state.iterations());
  state.counters["us"] = oursTime / count * 1e6;
  state.counters["reference_us"] = referenceTime / count * 1e6;
  state.counters["ratio"] = oursTime / referenceTime;
  state.counters["goal"] = goal;
}

}  // namespace bench_ratio
