// Record readers and writers stream one value per call through BIStream /
// BOStream and the file underneath. Each benchmark moves 10^7 int32 values
// and runs the plain loop over the same memory (a 4-byte memcpy per value)
// in the same run; "ratio" is the reference's time over ours.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "engine/file/ram_file.h"
#include "engine/file/win32/buffered_file.h"
#include "engine/stream/binary_stream.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t valueCount = 10000000;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void setCounters(benchmark::State& state, double ours, double reference) {
  const double values = static_cast<double>(valueCount) * static_cast<double>(state.iterations());
  state.counters["values/s"] = values / ours;
  state.counters["reference_values/s"] = values / reference;
  state.counters["ratio"] = reference / ours;
}

std::vector<std::uint8_t>& block() {
  static std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> b(valueCount * 4);
    for (std::size_t i = 0; i < valueCount; ++i) {
      const auto v = static_cast<std::int32_t>(i * 2654435761u);
      std::memcpy(b.data() + i * 4, &v, 4);
    }
    return b;
  }();
  return bytes;
}

std::int64_t sumDirect(const std::uint8_t* p) {
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < valueCount; ++i) {
    std::int32_t v;
    std::memcpy(&v, p + i * 4, 4);
    benchmark::DoNotOptimize(v);
    sum += v;
  }
  return sum;
}

std::int64_t sumStream(BIStream& in) {
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < valueCount; ++i) {
    std::int32_t v;
    in >> v;
    sum += v;
  }
  return sum;
}

// A stream over the block: a RamFile, or a 4096-byte BufferedFile in front of
// one (the disk file's buffer without the system calls).
BIStream* openStream(bool buffered) {
  auto* ram = new RamFile;
  ram->open(block().data(), static_cast<std::int32_t>(block().size()));
  if (!buffered) return new BIStream(false, ram);
  auto* file = new BufferedFile;
  file->attach(ram, 4096);
  ram->release();
  return new BIStream(false, file);
}

void BM_BIStreamInt32(benchmark::State& state) {
  const bool buffered = state.range(0) != 0;
  block();  // made once, outside the timed loop
  double ours = 0, reference = 0;
  for (auto _ : state) {
    BIStream* in = openStream(buffered);
    auto t0 = Clock::now();
    const std::int64_t a = sumDirect(block().data());
    auto t1 = Clock::now();
    const std::int64_t b = sumStream(*in);
    auto t2 = Clock::now();
    reference += seconds(t1 - t0);
    ours += seconds(t2 - t1);
    if (a != b || in->state() != 0) state.SkipWithError("values differ");
    delete in;
  }
  state.SetLabel(buffered ? "BufferedFile" : "RamFile");
  setCounters(state, ours, reference);
}
BENCHMARK(BM_BIStreamInt32)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BOStreamInt32(benchmark::State& state) {
  std::vector<std::uint8_t> out(valueCount * 4);
  double ours = 0, reference = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (std::size_t i = 0; i < valueCount; ++i) {
      const auto v = static_cast<std::int32_t>(i);
      std::memcpy(out.data() + i * 4, &v, 4);
      benchmark::ClobberMemory();
    }
    auto t1 = Clock::now();
    auto* ram = new RamFile;
    ram->open(out.data(), static_cast<std::int32_t>(out.size()));
    BOStream stream(false, ram);
    for (std::size_t i = 0; i < valueCount; ++i) stream << static_cast<std::int32_t>(i);
    benchmark::ClobberMemory();
    auto t2 = Clock::now();
    reference += seconds(t1 - t0);
    ours += seconds(t2 - t1);
    if (stream.state() != 0) state.SkipWithError("write failed");
  }
  setCounters(state, ours, reference);
}
BENCHMARK(BM_BOStreamInt32)->Unit(benchmark::kMillisecond);

}  // namespace
