// Map searches run many times per tick: every movement step, every path
// finder node, every line of fire. This measures them on a map of 100
// regions with 500 placements each (a floor of 256 tiles, walls, crates,
// low objects, bushes and ladders) and 200 entities:
// - TouchSearch and ListCollision over a small box (an actor's footprint);
// - LineSearch and BlockSearch along segments of 10, 100 and 1000 map units;
// - one DirSearch node (build, walk, evaluate) in open ground, beside walls
//   and at ladders.
//
// Reference, in the same run: a brute-force pass that hands every object of
// the map to a search of the same kind, so each object goes through the same
// admission. "ratio" is our time over the reference's (the goal for the small
// boxes is below 0.02); "allocs" counts allocations per search (only the
// result lists may allocate). DirSearch reports "vs5us", its time per node
// over 5 microseconds (goal below 1).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/reference_ratio.h"
#include "bench/search_fixture.h"
#include "engine/map/dir_search.h"
#include "engine/map/map_searches.h"

namespace {

std::atomic<std::uint64_t> allocations{0};

}  // namespace

// Every allocation of the program is counted; the replacements pair
// malloc with free, which the compiler cannot see through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace search_fixture;

// The figures in nanoseconds per search, with no goal counter (the goals are
// read off "ratio" and "vs5us").
const bench_ratio::Counters searchCounters{.ours = "ns", .reference = "reference_ns", .unitsPerSecond = 1e9};

// Allocations made by one call of search(), counted around it.
template <typename Search>
std::int64_t countingAllocations(std::uint64_t& counted, Search search) {
  const std::uint64_t before = allocations.load();
  const std::int64_t answer = search();
  counted += allocations.load() - before;
  return answer;
}

Fixture& fixture() {
  static Fixture f;
  return f;
}

// Search boxes: actor footprints over the whole map.
std::vector<MapBox> smallBoxes() {
  Lcg rng;
  std::vector<MapBox> boxes;
  for (int i = 0; i < 256; ++i)
    boxes.push_back(at(actorBox, rng.next(mapSize - 8), 0, rng.next(mapSize - 8)));
  return boxes;
}

struct Segment {
  MapPoint start, end;
  MapBox bounds;
};

// Segments of a given length at head height in every direction.
std::vector<Segment> segments(std::int32_t length) {
  Lcg rng;
  std::vector<Segment> out;
  for (int i = 0; i < 256; ++i) {
    const std::int32_t margin = length + 1;
    const std::int32_t x = margin + rng.next(mapSize - 2 * margin),
                       z = margin + rng.next(mapSize - 2 * margin);
    const float angle = static_cast<float>(i) * 0.7853982f / 4.0f;
    const MapPoint s{x, 10, z};
    const MapPoint e{x + static_cast<std::int32_t>(static_cast<float>(length) * std::cos(angle)), 10,
                     z + static_cast<std::int32_t>(static_cast<float>(length) * std::sin(angle))};
    const MapBox bounds{std::min(s.x, e.x),     10, std::min(s.z, e.z),
                        std::max(s.x, e.x) + 1, 11, std::max(s.z, e.z) + 1};
    out.push_back(Segment{s, e, bounds});
  }
  return out;
}

// Runs ours (through the grid) and the reference (every object) on the same
// inputs and reports both.
template <typename Make, typename Input>
void compare(benchmark::State& state, const std::vector<Input>& inputs, Make make) {
  Fixture& f = fixture();
  std::uint64_t ourAllocations = 0;
  bench_ratio::compareToReference(
      state, static_cast<int>(inputs.size()), bench_ratio::noGoal,
      [&](int i) {
        return countingAllocations(ourAllocations, [&] {
          auto search = make(inputs[static_cast<std::size_t>(i)]);
          f.scene.map.search(search);
          return static_cast<std::int64_t>(search.done);
        });
      },
      [&](int i) {
        auto search = make(inputs[static_cast<std::size_t>(i)]);
        for (MapObjectCore* o : f.all) search.visit(o);
        return static_cast<std::int64_t>(search.done);
      },
      searchCounters);
  const double searches = static_cast<double>(inputs.size()) * static_cast<double>(state.iterations());
  state.counters["allocs"] = static_cast<double>(ourAllocations) / searches;
}

void BM_TouchSearch(benchmark::State& state) {
  compare(state, smallBoxes(), [](const MapBox& b) { return TouchSearch(b); });
}
BENCHMARK(BM_TouchSearch)->Unit(benchmark::kMillisecond);

void BM_ListCollision(benchmark::State& state) {
  compare(state, smallBoxes(), [](const MapBox& b) { return ListCollision(b); });
}
BENCHMARK(BM_ListCollision)->Unit(benchmark::kMillisecond);

void BM_LineSearch(benchmark::State& state) {
  compare(state, segments(static_cast<std::int32_t>(state.range(0))),
          [](const Segment& s) { return LineSearch(s.start, s.end, s.bounds); });
}
BENCHMARK(BM_LineSearch)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_BlockSearch(benchmark::State& state) {
  compare(state, segments(static_cast<std::int32_t>(state.range(0))),
          [](const Segment& s) { return BlockSearch(s.start, s.end, s.bounds); });
}
BENCHMARK(BM_BlockSearch)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// One path-finder node: build, walk, evaluate.
void BM_DirSearchNode(benchmark::State& state) {
  Fixture& f = fixture();
  const std::vector<MapBox>& walkers = state.range(0) == 0   ? f.openGround
                                       : state.range(0) == 1 ? f.besideWalls
                                                             : f.atLadders;
  std::uint64_t ourAllocations = 0;
  bench_ratio::compareToReference(
      state, static_cast<int>(walkers.size()), bench_ratio::noGoal,
      [&](int i) {
        return countingAllocations(ourAllocations, [&] {
          DirSearch search(walkers[static_cast<std::size_t>(i)], nullptr, false, true, true);
          f.scene.map.search(search);
          search.evaluate();
          return static_cast<std::int64_t>(search.firstPassable);
        });
      },
      [&](int i) {
        DirSearch search(walkers[static_cast<std::size_t>(i)], nullptr, false, true, true);
        for (MapObjectCore* o : f.all) search.visit(o);
        search.evaluate();
        return static_cast<std::int64_t>(search.firstPassable);
      },
      searchCounters);
  const double nodes = static_cast<double>(walkers.size()) * static_cast<double>(state.iterations());
  state.counters["vs5us"] = state.counters["ns"] / 5e3;
  state.counters["allocs"] = static_cast<double>(ourAllocations) / nodes;
}
BENCHMARK(BM_DirSearchNode)
    ->ArgName("open0_walls1_ladders2")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace
