// The inventory is asked by the screens and the AI many times a tick, and
// every query first validates its list. With 200 stacks held: addItem that
// merges into the last stack of the list, removeItem of one item of the
// last stack (split off into an entity of its own, destroyed again outside
// the timing), and getWeight; each against a plain std::vector of the same
// (key, weight, count, NLCount) records doing the same scan or sum in the
// same run. "ratio" is our time over the reference's; the goal is within
// 20x each. The absolute times are printed too (microseconds expected);
// the removal also prints the time of the split it makes (an entity copied
// through the entity stream) and its ratio without it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/item_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int stackCount = 200;
constexpr int batch = 100;
constexpr double limit = 20.0;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Record {
  std::string key;
  float weight;
  std::int32_t count;
  std::int32_t nonLootableCount;
};

// The reference's records: what the inventory's stacks hold.
std::vector<Record> referenceRecords() {
  std::vector<Record> records;
  for (int i = stackCount - 1; i >= 0; --i)
    records.push_back({"stack " + std::to_string(i), 0.25f * static_cast<float>(i % 7 + 1), 1000000, i % 3});
  return records;
}

// 200 stacks "stack 0" .. "stack 199", listed newest first, so "stack 0"
// is the last of the list.
Inventory& inventoryOf200(item_test::ItemWorld& w) {
  Inventory& inventory = w.inventory();
  EntityHandle held;
  for (int i = 0; i < stackCount; ++i) {
    const std::string name = "stack " + std::to_string(i);
    Collectable& stack = w.item(name.c_str(), 1000000, 0.25f * static_cast<float>(i % 7 + 1));
    stack.nonLootableCount = i % 3;
    inventory.addItem(stack.handle, held, 1000000, false);
  }
  return inventory;
}

// The record of the key, as the inventory's scan finds a stack that takes
// the item.
Record* findRecord(std::vector<Record>& records, const std::string& key) {
  for (Record& record : records)
    if (record.key == key) return &record;
  return nullptr;
}

void report(benchmark::State& state, double ours, double reference, const char* what) {
  const double operations = static_cast<double>(batch) * static_cast<double>(state.iterations());
  state.counters[std::string("us/") + what] = ours / operations * 1e6;
  state.counters["us/reference"] = reference / operations * 1e6;
  state.counters["ratio"] = ours / reference;
  state.counters["limit"] = limit;
}

void BM_AddItemMergingIntoTheLastStack(benchmark::State& state) {
  ReportCapture leakReport;  // the World's report of the stacks it holds as leaks
  item_test::ItemWorld w;
  Inventory& inventory = inventoryOf200(w);
  std::vector<Record> records = referenceRecords();
  Collectable& source = w.item("stack 0", 2000000000, 0.25f);
  const std::string key = "stack 0";
  double ours = 0, reference = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < batch; ++i) {
      Record* record = findRecord(records, key);
      record->count += 1;
      benchmark::DoNotOptimize(record);
    }
    benchmark::ClobberMemory();
    auto t1 = Clock::now();
    for (int i = 0; i < batch; ++i) {
      EntityHandle held;
      benchmark::DoNotOptimize(inventory.addItem(source.handle, held, 1, false));
    }
    benchmark::ClobberMemory();
    auto t2 = Clock::now();
    reference += seconds(t1 - t0);
    ours += seconds(t2 - t1);
  }
  report(state, ours, reference, "add");
}
BENCHMARK(BM_AddItemMergingIntoTheLastStack)->Unit(benchmark::kMicrosecond);

void BM_RemoveItemFromTheLastStack(benchmark::State& state) {
  ReportCapture leakReport;  // the World's report of the stacks it holds as leaks
  item_test::ItemWorld w;
  Inventory& inventory = inventoryOf200(w);
  std::vector<Record> records = referenceRecords();
  const EntityHandle last = inventory.items.back();
  const std::string key = "stack 0";
  std::vector<EntityHandle> taken(batch);
  std::vector<Record> split;
  split.reserve(batch);
  // The split that every removal makes copies the stack into a new entity
  // through the entity stream; timed alone on a stack of the same kind, it
  // shows what the removal adds to it.
  Collectable& loose = w.item("stack 0", 2000000000, 0.25f);
  std::vector<EntityHandle> copies(batch);
  double ours = 0, reference = 0, splitting = 0;
  for (auto _ : state) {
    auto s0 = Clock::now();
    for (int i = 0; i < batch; ++i) copies[static_cast<std::size_t>(i)] = loose.split(1);
    auto s1 = Clock::now();
    splitting += seconds(s1 - s0);
    for (EntityHandle& item : copies) item.get()->destroy();
    split.clear();
    auto t0 = Clock::now();
    for (int i = 0; i < batch; ++i) {
      Record* record = findRecord(records, key);
      record->count -= 1;
      split.push_back({record->key, record->weight, 1, 0});
    }
    benchmark::ClobberMemory();
    auto t1 = Clock::now();
    for (int i = 0; i < batch; ++i) inventory.removeItem(last, taken[static_cast<std::size_t>(i)], 1);
    benchmark::ClobberMemory();
    auto t2 = Clock::now();
    reference += seconds(t1 - t0);
    ours += seconds(t2 - t1);
    for (EntityHandle& item : taken) item.get()->destroy();
    w.world().drainRemovalQueue();
  }
  report(state, ours, reference, "remove");
  const double operations = static_cast<double>(batch) * static_cast<double>(state.iterations());
  state.counters["us/split"] = splitting / operations * 1e6;
  state.counters["ratio_beyond_split"] = (ours - splitting) / reference;
}
BENCHMARK(BM_RemoveItemFromTheLastStack)->Unit(benchmark::kMicrosecond);

void BM_GetWeight(benchmark::State& state) {
  ReportCapture leakReport;  // the World's report of the stacks it holds as leaks
  item_test::ItemWorld w;
  Inventory& inventory = inventoryOf200(w);
  const std::vector<Record> records = referenceRecords();
  double ours = 0, reference = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < batch; ++i) {
      float sum = 0.0f;
      for (const Record& record : records)
        sum += record.weight * static_cast<float>(std::max(record.count - record.nonLootableCount, 0));
      benchmark::DoNotOptimize(sum);
    }
    auto t1 = Clock::now();
    for (int i = 0; i < batch; ++i) benchmark::DoNotOptimize(inventory.getWeight());
    auto t2 = Clock::now();
    reference += seconds(t1 - t0);
    ours += seconds(t2 - t1);
  }
  report(state, ours, reference, "weight");
}
BENCHMARK(BM_GetWeight)->Unit(benchmark::kMicrosecond);

}  // namespace
