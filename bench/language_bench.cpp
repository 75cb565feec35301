// Screen texts are looked up by key while windows are built and redrawn;
// with the language filter on, every text found also passes through the
// bad-word table. This measures those lookups on a gui table of 2 000
// sentences with bad-word tables of 0, 100 and 1 000 entries.
//
// Reference, in the same run: std::map<std::string, std::string>::find, a
// copy of the value and, for each bad word in table order, a replace-all
// with std::string::find and std::string::replace. "ratio" is the
// reference's time over ours; "cost" is ours over the reference's. With
// 1 000 bad words "goal_cost" is the most it may be (1.5) and "meets_goal"
// 1 when it is within.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/lookup_keys.h"
#include "common/language.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr std::size_t entryCount = 2000;
constexpr std::size_t lookups = 200000;

std::string keyName(std::size_t i) { return "gui_text_" + std::to_string(i); }

// Bad words look like ordinary words; one text in eight holds one of them.
std::string badWord(std::size_t i) { return "blight" + std::to_string(i) + "x"; }

std::string sentence(std::size_t i, std::size_t badWords) {
  std::string text = "Press the button to continue with squad member " + std::to_string(i) + " now";
  if (badWords > 0 && i % 8 == 0) text += " you " + badWord(i % badWords) + " fool";
  return text;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  std::size_t at = text.find(from);
  while (at != std::string::npos) {
    text.replace(at, from.size(), to);
    at = text.find(from, at + to.size());
  }
}

void BM_FilteredFind(benchmark::State& state) {
  const auto badWords = static_cast<std::size_t>(state.range(0));
  Language& lang = language;
  lang.guiTable.clear();
  lang.badWordTable.clear();
  std::map<std::string, std::string> plain;
  // The reference walks the bad words in the table's own (byte) order.
  std::map<std::string, std::string> plainBadWords;
  for (std::size_t i = 0; i < entryCount; ++i) {
    const std::string key = keyName(i), value = sentence(i, badWords);
    lang.guiTable.insert(key.c_str(), value.c_str());
    plain.emplace(key, value);
  }
  for (std::size_t i = 0; i < badWords; ++i) {
    const std::string word = badWord(i), replacement = "b" + std::string(word.size() - 1, '*');
    lang.badWordTable.insert(word.c_str(), replacement.c_str());
    plainBadWords.emplace(word, replacement);
  }
  const std::vector<std::pair<std::string, std::string>> badWordList(plainBadWords.begin(),
                                                                     plainBadWords.end());
  lang.setSubstitutions(&lang.badWordTable);

  std::vector<String> keys;
  std::vector<std::string> plainKeys;
  bench_lookup::drawKeys(entryCount, lookups, keyName, keys, plainKeys);

  double ours = 0, reference = 0;
  for (auto _ : state) {
    std::size_t a = 0, b = 0;
    auto t0 = Clock::now();
    for (const std::string& key : plainKeys) {
      std::string value = plain.find(key)->second;
      for (const auto& [from, to] : badWordList) replaceAll(value, from, to);
      a += value.size() + static_cast<std::size_t>(value.back());
    }
    auto t1 = Clock::now();
    for (const String& key : keys) {
      const String value = textLookup(lang.guiTable, key);
      b += value.length() + static_cast<std::size_t>(value.text()[value.length() - 1]);
    }
    auto t2 = Clock::now();
    reference += seconds(t1 - t0);
    ours += seconds(t2 - t1);
    if (a != b) state.SkipWithError("texts differ");
  }
  const double total = static_cast<double>(lookups) * static_cast<double>(state.iterations());
  state.counters["finds/s"] = total / ours;
  state.counters["reference_finds/s"] = total / reference;
  state.counters["ratio"] = reference / ours;
  state.counters["cost"] = ours / reference;
  if (badWords == 1000) {
    constexpr double goalCost = 1.5;
    state.counters["goal_cost"] = goalCost;
    state.counters["meets_goal"] = ours / reference <= goalCost ? 1 : 0;
  }
  lang.setSubstitutions(&lang.badWordTable);
  lang.guiTable.clear();
  lang.badWordTable.clear();
}
BENCHMARK(BM_FilteredFind)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
