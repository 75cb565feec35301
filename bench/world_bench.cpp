// The World's hot paths, each against its reference run in the same
// process:
// - a tick over tables of 1,000, 10,000 and 65,534 entities, idle and with
//   5 % of them thinking every tick, against a plain loop over a
//   std::vector of the same (pointer, float) pairs doing the same compare and
//   the same thinks; goal within 3×;
// - EntityHandle::get of a valid, a stale and the null handle, against an
//   indexed vector read and a 16-bit compare; goal within 2×;
// - the table's growth from 32,000 to 64,000 entries, against a memcpy of
//   the entry records into a new block; goal within 2×.
// "vs_reference" is the ratio, "limit" the goal.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/report/error_record.h"
#include "game/world/frame_source.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"
#include "tests/support/scripted_entity.h"

namespace {

using Clock = std::chrono::steady_clock;

double nanosSince(Clock::time_point start, std::int64_t count) {
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / static_cast<double>(count);
}

// Every call has a frame for exactly one more tick.
class OneTickFrames : public FrameClient {
 public:
  OneTickFrames() { acceptCommands = 1; }
  bool update() override { return ready; }
  bool runFrames() override {
    ready = false;
    return true;
  }
  bool ready = false;
};

// Takes the leak reports of the fixture's teardown.
class AcceptingHandler : public WorldHandler {
 public:
  bool onEntitySpeech(EntityHandle, const String&, std::uint32_t) override { return true; }
};

// A World made current, its map loaded, holding `count` scripted entities of
// which every `thinkEvery`-th thinks every tick (0: none thinks).
struct TickFixture {
  TickFixture(std::int64_t count, std::int64_t thinkEvery) : saved(theWorld) {
    // The entities are never placed on a map: the teardown reports each as
    // a leak, which the benchmark does not want to print.
    warningRecord.handler = nullptr;
    world.worldHandler = &handler;
    theWorld = &world;
    world.mapManager().mapReady = 1;
    world.lastRealTime = 0;
    for (std::int64_t i = 0; i < count; ++i) {
      auto* entity = static_cast<ScriptedEntity*>(ScriptedEntity::classType.create(true));
      if (thinkEvery > 0 && i % thinkEvery == 0) {
        // Due again at the next tick, whatever the rounding of tick times.
        entity->period = 0.001f;
        entity->setNextEngineThink(0.0001f);
      }
      entities.push_back(entity);
    }
  }
  ~TickFixture() { theWorld = saved; }

  World* saved;
  AcceptingHandler handler;
  World world;
  std::vector<ScriptedEntity*> entities;
};

// The floor of a think pass: the same pairs in a plain vector, the same
// compare, the same thinks.
double referenceNanosPerPass(const std::vector<ScriptedEntity*>& entities, std::int64_t passes) {
  std::vector<std::pair<ScriptedEntity*, float>> pairs;
  pairs.reserve(entities.size());
  for (ScriptedEntity* entity : entities) pairs.emplace_back(entity, entity->nextEngineThink());
  float tickTime = theWorld->tickTime;
  const auto start = Clock::now();
  for (std::int64_t p = 0; p < passes; ++p) {
    tickTime += 0.07f;
    for (auto& [entity, due] : pairs) {
      if (due != 0.0f && due <= tickTime) {
        due = 0.0f;
        entity->think();
        due = tickTime + entity->period;
      }
    }
    benchmark::ClobberMemory();
  }
  return nanosSince(start, passes);
}

void tickPass(benchmark::State& state) {
  const std::int64_t count = state.range(0);
  const std::int64_t thinkEvery = state.range(1);
  TickFixture fixture(count, thinkEvery);
  OneTickFrames frames;
  std::int64_t now = 0;
  std::int64_t ticks = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    frames.ready = true;
    now += 100;
    fixture.world.frame(now, &frames, nullptr);
    ++ticks;
  }
  const double nanos = nanosSince(start, ticks);
  state.counters["ns/tick"] = nanos;
  state.counters["vs_reference"] =
      nanos / referenceNanosPerPass(fixture.entities, std::min<std::int64_t>(ticks, 2000));
  state.counters["limit"] = 3.0;
}

// Handles in a table of 10,000 entities; kinds: 0 valid, 1 stale, 2 null.
void handleGet(benchmark::State& state) {
  constexpr std::size_t handleCount = 1024;
  TickFixture fixture(10000, 0);
  World& world = fixture.world;
  std::vector<EntityHandle> handles;
  std::uint32_t seed = 7;
  for (std::size_t i = 0; i < handleCount; ++i) {
    seed = seed * 214013u + 2531011u;
    const EntityHandle valid =
        EntityHandle::fromEntity(fixture.entities[(seed >> 8) % fixture.entities.size()]);
    switch (state.range(0)) {
      case 0:
        handles.push_back(valid);
        break;
      case 1:
        handles.emplace_back(static_cast<std::int16_t>(valid.serial + 1), valid.index);
        break;
      default:
        handles.emplace_back();
        break;
    }
  }
  std::uintptr_t sink = 0;
  std::int64_t gets = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    for (std::size_t i = 0; i < handleCount; ++i) {
      // A copy each time: a stale handle resets itself where it is kept.
      EntityHandle handle = handles[i];
      sink += reinterpret_cast<std::uintptr_t>(handle.get());
    }
    gets += handleCount;
  }
  benchmark::DoNotOptimize(sink);
  const double nanos = nanosSince(start, gets);

  // The floor: the same entries in a plain vector, one read and one 16-bit
  // compare per handle.
  struct Entry {
    Entity* entity;
    std::int16_t serial;
  };
  std::vector<Entry> table;
  for (const World::EntityEntry& entry : world.entities) table.push_back(Entry{entry.entity, entry.serial});
  Entity* null = world.nullEntity;
  const std::int64_t rounds = std::min<std::int64_t>(gets / handleCount, 200000);
  const auto referenceStart = Clock::now();
  for (std::int64_t r = 0; r < rounds; ++r) {
    for (std::size_t i = 0; i < handleCount; ++i) {
      EntityHandle handle = handles[i];
      const Entry& entry = table[handle.index];
      sink += reinterpret_cast<std::uintptr_t>(entry.serial == handle.serial ? entry.entity : null);
    }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(sink);
  const double reference = nanosSince(referenceStart, rounds * static_cast<std::int64_t>(handleCount));
  state.counters["ns/get"] = nanos;
  state.counters["vs_reference"] = nanos / reference;
  state.counters["limit"] = 2.0;
}

// The allocation that grows a full table of 32,000 entries to 64,000. The
// table is cut back to 32,000 entries between runs and keeps the room its
// own growth reserved, as a table of that size has it.
void growth(benchmark::State& state) {
  TickFixture fixture(31999, 0);
  World& world = fixture.world;
  ScriptedEntity extra;
  double nanos = 0.0;
  std::int64_t grows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    world.entities.resize(32000);
    world.freeEntry = 0;
    state.ResumeTiming();
    const auto start = Clock::now();
    world.allocateEntity(&extra);
    nanos += nanosSince(start, 1);
    ++grows;
    benchmark::DoNotOptimize(world.entities.data());
  }
  // The extra entity lives on the stack: out of the table before it goes.
  world.entities.resize(32000);
  world.freeEntry = 0;
  nanos /= static_cast<double>(grows);

  // The floor: a new block and a copy of the 32,000 records.
  const std::size_t bytes = 32000 * sizeof(World::EntityEntry);
  double reference = 0.0;
  const std::int64_t copies = std::min<std::int64_t>(grows, 2000);
  for (std::int64_t c = 0; c < copies; ++c) {
    const auto start = Clock::now();
    void* block = std::malloc(2 * bytes);
    std::memcpy(block, world.entities.data(), bytes);
    benchmark::DoNotOptimize(block);
    reference += nanosSince(start, 1);
    std::free(block);
  }
  reference /= static_cast<double>(copies);
  state.counters["us/growth"] = nanos / 1000.0;
  state.counters["vs_reference"] = nanos / reference;
  state.counters["limit"] = 2.0;
}

BENCHMARK(tickPass)
    ->ArgNames({"entities", "think_every"})
    ->Args({1000, 0})
    ->Args({1000, 20})
    ->Args({10000, 0})
    ->Args({10000, 20})
    ->Args({65534, 0})
    ->Args({65534, 20});
BENCHMARK(handleGet)->ArgName("valid_stale_null")->DenseRange(0, 2);
BENCHMARK(growth)->Iterations(200);

}  // namespace
