// String against std::string in the same run. Each paired benchmark times both
// sides with one clock, in alternating rounds, and reports
// ratio_vs_std_string = String time / std::string time (below 1: String is
// faster).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "engine/string/string.h"

namespace {

constexpr int kRound = 256;

std::string sampleText(std::size_t size) {
  std::string text;
  text.reserve(size);
  for (std::size_t i = 0; i < size; ++i) text.push_back(static_cast<char>('a' + (i * 7 + i / 13) % 26));
  return text;
}

double secondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each side runs `operations` operations per benchmark iteration (kRound
// unless said otherwise); sets the per-operation times and their ratio.
void comparePair(benchmark::State& state, const std::function<void()>& ours,
                 const std::function<void()>& reference, double operationsPerIteration = kRound) {
  double oursTime = 0;
  double referenceTime = 0;
  for (auto _ : state) {
    oursTime += secondsOf(ours);
    referenceTime += secondsOf(reference);
  }
  const double operations = static_cast<double>(state.iterations()) * operationsPerIteration;
  state.counters["string_ns"] = oursTime / operations * 1e9;
  state.counters["std_string_ns"] = referenceTime / operations * 1e9;
  state.counters["ratio_vs_std_string"] = referenceTime > 0 ? oursTime / referenceTime : 0;
}

// Copying shares the block: no characters move, whatever the length.
void BM_CopyKiB(benchmark::State& state) {
  const std::string text = sampleText(1024);
  const String ours(text.c_str());
  comparePair(
      state,
      [&] {
        for (int i = 0; i < kRound; ++i) {
          String copy(ours);
          benchmark::DoNotOptimize(copy.text());
          benchmark::ClobberMemory();
        }
      },
      [&] {
        for (int i = 0; i < kRound; ++i) {
          std::string copy(text);
          benchmark::DoNotOptimize(copy.data());
          benchmark::ClobberMemory();
        }
      });
}
BENCHMARK(BM_CopyKiB);

void BM_HashKiB(benchmark::State& state) {
  const std::string text = sampleText(1024);
  const String ours(text.c_str());
  comparePair(
      state,
      [&] {
        for (int i = 0; i < kRound; ++i) {
          benchmark::DoNotOptimize(ours);
          benchmark::DoNotOptimize(ours.hash());
        }
      },
      [&] {
        for (int i = 0; i < kRound; ++i) {
          benchmark::DoNotOptimize(text);
          benchmark::DoNotOptimize(std::hash<std::string_view>{}(text));
        }
      });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kRound * 1024);
}
BENCHMARK(BM_HashKiB);

// Growing by one short piece at a time: capacity doubling keeps it linear.
void BM_AppendGrowth(benchmark::State& state) {
  const std::uint32_t pieces = static_cast<std::uint32_t>(state.range(0));
  const String piece("abcd");
  const std::string stdPiece("abcd");
  comparePair(
      state,
      [&] {
        for (int i = 0; i < kRound; ++i) {
          String s;
          for (std::uint32_t n = 0; n < pieces; ++n) s.append(piece);
          benchmark::DoNotOptimize(s.text());
        }
      },
      [&] {
        for (int i = 0; i < kRound; ++i) {
          std::string s;
          for (std::uint32_t n = 0; n < pieces; ++n) s.append(stdPiece);
          benchmark::DoNotOptimize(s.data());
        }
      });
}
BENCHMARK(BM_AppendGrowth)->Arg(16)->Arg(1024);

// A million one-character appends: amortised doubling, one allocation per
// doubling.
void BM_MillionCharAppends(benchmark::State& state) {
  constexpr std::uint32_t kCount = 1000000;
  const String one("x");
  comparePair(
      state,
      [&] {
        String s;
        for (std::uint32_t n = 0; n < kCount; ++n) s.append(one);
        benchmark::DoNotOptimize(s.text());
      },
      [&] {
        std::string s;
        for (std::uint32_t n = 0; n < kCount; ++n) s.push_back('x');
        benchmark::DoNotOptimize(s.data());
      },
      kCount);
}
BENCHMARK(BM_MillionCharAppends)->Unit(benchmark::kMillisecond);

// Two equal 1 KiB texts in separate blocks: the whole length is compared.
void BM_CompareKiB(benchmark::State& state) {
  const std::string text = sampleText(1024);
  const std::string otherText = text;
  const String a(text.c_str());
  const String b(otherText.c_str());
  comparePair(
      state,
      [&] {
        for (int i = 0; i < kRound; ++i) {
          benchmark::DoNotOptimize(a);
          benchmark::DoNotOptimize(a.compare(b));
        }
      },
      [&] {
        for (int i = 0; i < kRound; ++i) {
          benchmark::DoNotOptimize(text);
          benchmark::DoNotOptimize(text.compare(otherText));
        }
      });
}
BENCHMARK(BM_CompareKiB);

// format goes through its static buffer, the reference through a stack
// buffer; both end in a string value.
void BM_FormatShort(benchmark::State& state) {
  String out;
  std::string stdOut;
  comparePair(
      state,
      [&] {
        for (int i = 0; i < kRound; ++i) {
          String::format(out, "%s_%04d.%s", "vkez", i, "bmp");
          benchmark::DoNotOptimize(out.text());
        }
      },
      [&] {
        char buffer[4096];
        for (int i = 0; i < kRound; ++i) {
          std::snprintf(buffer, sizeof buffer, "%s_%04d.%s", "vkez", i, "bmp");
          stdOut = buffer;
          benchmark::DoNotOptimize(stdOut.data());
        }
      });
}
BENCHMARK(BM_FormatShort);

}  // namespace
