// Entity filing: MapManager::updateObject for a move inside a sub-cell,
// across a sub-cell edge, across a region edge, and with an unchanged
// ground rectangle, on a region furnished like a map (placements in its
// sub-cells, other entities in its entity list).
//
// Reference, run in the same process: the same number of single-node erases
// and front insertions on std::lists, the least any filing in linked lists
// can do. Goal: a move within 2× of the reference ("vs_reference" below
// "limit"), an unchanged rectangle under 5 ns.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "engine/map/map_entity.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_region.h"

namespace {

using Clock = std::chrono::steady_clock;

class BenchEntity : public MapEntity {};

// A 10 × 10 map whose first two regions hold 500 placements each (8 to 40
// units wide, scattered by a fixed generator) and 20 standing entities.
struct FurnishedMap {
  FurnishedMap() {
    map.setBounds(map.bounds);
    map.buildGrid();
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t range) {
      seed = seed * 214013u + 2531011u;
      return static_cast<std::int32_t>((seed >> 16) % range);
    };
    for (std::int32_t region = 0; region < 2; ++region) {
      for (int i = 0; i < 500; ++i) {
        auto placement = std::make_unique<MapObject>();
        const std::int32_t x = region * 256 + next(240);
        const std::int32_t z = next(240);
        placement->box = MapBox{x, 0, z, x + 8 + next(32), 16, z + 8 + next(32)};
        placement->mapFlags = MapObjectCore::placedBit;
        map.fileInSubcells(placement.get());
        placements.push_back(std::move(placement));
      }
      for (int i = 0; i < 20; ++i) {
        auto entity = std::make_unique<BenchEntity>();
        const std::int32_t x = region * 256 + next(240);
        const std::int32_t z = next(240);
        map.updateObject(entity.get(), MapBox{x, 0, z, x + 4, 24, z + 4});
        standing.push_back(std::move(entity));
      }
    }
  }
  ~FurnishedMap() {
    for (auto& entity : standing) map.removeObject(entity.get());
    // The placements are the fixture's: take them out before they go.
    for (auto& placement : placements) map.unfileFromSubcells(placement.get());
  }
  MapManager map;
  std::vector<std::unique_ptr<MapObject>> placements;
  std::vector<std::unique_ptr<BenchEntity>> standing;
};

// The floor of one move: each node erased by its iterator and one inserted
// at the front, for every list the move leaves and enters.
double referenceNanosPerMove(std::int32_t listsPerMove, std::int64_t moves) {
  std::vector<std::list<void*>> lists(static_cast<std::size_t>(listsPerMove));
  std::vector<std::list<void*>::iterator> nodes;
  int marker = 0;
  for (auto& list : lists) {
    for (int i = 0; i < 4; ++i) list.push_front(&lists);
    list.push_front(&marker);
    nodes.push_back(list.begin());
  }
  const auto start = Clock::now();
  for (std::int64_t m = 0; m < moves; ++m) {
    for (std::size_t i = 0; i < lists.size(); ++i) {
      lists[i].erase(nodes[i]);
      lists[i].push_front(&marker);
      nodes[i] = lists[i].begin();
    }
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / static_cast<double>(moves);
}

// listsPerMove: the lists a move leaves and enters (sub-cell lists and the
// region's entity list), on average over the two directions.
void fileMoves(benchmark::State& state, const MapBox& a, const MapBox& b, double listsPerMove) {
  FurnishedMap fixture;
  BenchEntity entity;
  fixture.map.updateObject(&entity, a);
  std::int64_t moves = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    fixture.map.updateObject(&entity, (moves & 1) == 0 ? b : a);
    ++moves;
  }
  const double nanos =
      std::chrono::duration<double, std::nano>(Clock::now() - start).count() / static_cast<double>(moves);
  fixture.map.removeObject(&entity);
  state.counters["ns/move"] = nanos;
  const std::int64_t referenceMoves = std::min<std::int64_t>(moves, 2000000);
  // Lists are whole: a fractional average is the mean of its two neighbours.
  const auto lower = static_cast<std::int32_t>(listsPerMove);
  const double reference = lower == listsPerMove ? referenceNanosPerMove(lower, referenceMoves)
                                                 : (referenceNanosPerMove(lower, referenceMoves) +
                                                    referenceNanosPerMove(lower + 1, referenceMoves)) /
                                                       2.0;
  state.counters["vs_reference"] = nanos / reference;
  state.counters["limit"] = 2.0;
}

// One sub-cell and the entity list either way.
void moveInsideASubcell(benchmark::State& state) {
  fileMoves(state, MapBox{129, 0, 129, 131, 24, 131}, MapBox{130, 0, 129, 132, 24, 131}, 2);
}
// x 126..128 lies in column 15; 127..129 reaches column 16 too: 2 and 3 lists.
void moveAcrossASubcellEdge(benchmark::State& state) {
  fileMoves(state, MapBox{126, 0, 129, 128, 24, 131}, MapBox{127, 0, 129, 129, 24, 131}, 2.5);
}
// Column 31 of region 0 and column 0 of region 1: each with its entity list.
void moveAcrossARegionEdge(benchmark::State& state) {
  fileMoves(state, MapBox{250, 0, 129, 254, 24, 131}, MapBox{258, 0, 129, 262, 24, 131}, 2);
}

void unchangedRectangle(benchmark::State& state) {
  FurnishedMap fixture;
  BenchEntity entity;
  fixture.map.updateObject(&entity, MapBox{129, 0, 129, 131, 24, 131});
  std::int32_t height = 0;
  std::int64_t calls = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    // Only the height changes: nothing to re-file.
    fixture.map.updateObject(&entity, MapBox{129, height, 129, 131, height + 24, 131});
    height = (height + 1) & 63;
    ++calls;
  }
  const double nanos =
      std::chrono::duration<double, std::nano>(Clock::now() - start).count() / static_cast<double>(calls);
  fixture.map.removeObject(&entity);
  state.counters["ns/call"] = nanos;
  state.counters["limit_ns"] = 5.0;
}

BENCHMARK(moveInsideASubcell);
BENCHMARK(moveAcrossASubcellEdge);
BENCHMARK(moveAcrossARegionEdge);
BENCHMARK(unchangedRectangle);

}  // namespace
