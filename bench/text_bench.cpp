// Configuration and content tables are parsed whole at start-up and looked
// up by key while the game runs. Each benchmark runs a plain reference over
// the same data in the same run; "ratio" is the reference's time over ours.
//
// - Parse: a 1 MB table generated here. Reference: splitting the same text
//   at white space into std::string pairs in a std::multimap.
// - Find: lookups of existing keys in a 20 000-entry table. Reference:
//   std::map<std::string, std::string>::find and a copy of the value.
// - Integers: decimal integers through TIStream. Reference: strtol over
//   the same text.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/lookup_keys.h"
#include "engine/file/ram_file.h"
#include "engine/text/dictionary.h"
#include "engine/text/text_input_stream.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void setCounters(benchmark::State& state, const char* unit, double items, double ours, double reference) {
  const double total = items * static_cast<double>(state.iterations());
  state.counters[unit] = total / ours;
  state.counters[std::string("reference_") + unit] = total / reference;
  state.counters["ratio"] = reference / ours;
}

std::string keyName(std::size_t i) { return "section" + std::to_string(i % 37) + ".key" + std::to_string(i); }

// About 1 MB in the writer's layout, with a mix of plain, quoted and
// braced values and a comment now and then.
const std::string& table() {
  static const std::string text = [] {
    std::string t;
    for (std::size_t i = 0; t.size() < (1u << 20); ++i) {
      const std::string key = keyName(i);
      switch (i % 4) {
        case 0:
          t += key + " = " + std::to_string(i * 7919 % 100000) + "\r\n";
          break;
        case 1:
          t += key + " = \"Text value number " + std::to_string(i) + ", with words\"\r\n";
          break;
        case 2:
          t += "{" + key + "} = {nested { block " + std::to_string(i) + " } and more text}\r\n";
          break;
        default:
          t += "// comment line " + std::to_string(i) + "\r\n" + key + " value" + std::to_string(i) + "\r\n";
          break;
      }
    }
    return t;
  }();
  return text;
}

std::size_t referenceParse(const std::string& text) {
  std::multimap<std::string, std::string> entries;
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto token = [&](std::string& out) {
    while (i < n && std::strchr(" \t\r\n,;=", text[i]) != nullptr) ++i;
    const std::size_t start = i;
    while (i < n && std::strchr(" \t\r\n,;=", text[i]) == nullptr) ++i;
    out.assign(text, start, i - start);
    return i > start;
  };
  std::string key, value;
  while (token(key) && token(value)) entries.emplace(key, value);
  return entries.size();
}

void BM_DictionaryParse(benchmark::State& state) {
  const std::string& text = table();
  double ours = 0, reference = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(referenceParse(text));
    auto t1 = Clock::now();
    Dictionary d;
    const bool ok = d.parse(text.data(), text.size(), "bench.cfg");
    benchmark::DoNotOptimize(d.size());
    auto t2 = Clock::now();
    reference += seconds(t1 - t0);
    ours += seconds(t2 - t1);
    if (!ok) state.SkipWithError("parse failed");
  }
  setCounters(state, "MB/s", static_cast<double>(text.size()) / 1e6, ours, reference);
}
BENCHMARK(BM_DictionaryParse)->Unit(benchmark::kMillisecond);

void BM_DictionaryFind(benchmark::State& state) {
  constexpr std::size_t entryCount = 20000;
  constexpr std::size_t lookups = 1000000;
  Dictionary d;
  std::map<std::string, std::string> plain;
  std::vector<String> keys;
  std::vector<std::string> plainKeys;
  for (std::size_t i = 0; i < entryCount; ++i) {
    const std::string key = keyName(i);
    const std::string value = "value of " + key;
    d.insert(key.c_str(), value.c_str());
    plain.emplace(key, value);
  }
  // The same pseudo-random order of keys for both.
  bench_lookup::drawKeys(entryCount, lookups, keyName, keys, plainKeys);
  double ours = 0, reference = 0;
  for (auto _ : state) {
    std::size_t a = 0, b = 0;
    auto t0 = Clock::now();
    for (const std::string& key : plainKeys) {
      std::string value = plain.find(key)->second;
      a += value.size();
    }
    auto t1 = Clock::now();
    for (const String& key : keys) b += d.Find(key).length();
    auto t2 = Clock::now();
    reference += seconds(t1 - t0);
    ours += seconds(t2 - t1);
    if (a != b) state.SkipWithError("values differ");
  }
  setCounters(state, "finds/s", static_cast<double>(lookups), ours, reference);
}
BENCHMARK(BM_DictionaryFind)->Unit(benchmark::kMillisecond);

void BM_TIStreamIntegers(benchmark::State& state) {
  constexpr std::size_t count = 1000000;
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += std::to_string(static_cast<std::int32_t>(i * 2654435761u)) + " ";
  double ours = 0, reference = 0;
  for (auto _ : state) {
    std::int64_t a = 0, b = 0;
    auto t0 = Clock::now();
    const char* p = text.c_str();
    for (std::size_t i = 0; i < count; ++i) {
      char* end;
      a += std::strtol(p, &end, 10);
      p = end;
    }
    auto t1 = Clock::now();
    auto* file = new RamFile;
    file->open(text.data(), static_cast<std::int32_t>(text.size()));
    TIStream in(false, file);
    for (std::size_t i = 0; i < count; ++i) {
      int v = 0;
      in >> v;
      b += v;
    }
    auto t2 = Clock::now();
    reference += seconds(t1 - t0);
    ours += seconds(t2 - t1);
    if (a != b) state.SkipWithError("values differ");
  }
  setCounters(state, "values/s", static_cast<double>(count), ours, reference);
}
BENCHMARK(BM_TIStreamIntegers)->Unit(benchmark::kMillisecond);

}  // namespace
