// Drifting scenery: one step of 50 drifting movers (ScenaryMove::moveStep,
// its map line search included) on the search benchmarks' map, against a
// brute-force loop that tests the same 50 segments against the box of
// every object of that map (a slab test per box) in the same iterations.
// "vs_reference" is the ratio, "limit" the goal (no slower: 1×).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/reference_ratio.h"
#include "bench/search_fixture.h"
#include "game/entity/unusable/scenary.h"
#include "game/world/world.h"

namespace {

// Whether the segment from a to b (cells) meets the box (min inclusive, max
// exclusive), by the slab test.
bool segmentMeetsBox(const float a[3], const float b[3], const MapBox& box) {
  const float lo[3] = {float(box.x0), float(box.y0), float(box.z0)};
  const float hi[3] = {float(box.x1), float(box.y1), float(box.z1)};
  float t0 = 0.0f, t1 = 1.0f;
  for (int axis = 0; axis < 3; ++axis) {
    const float d = b[axis] - a[axis];
    if (d == 0.0f) {
      if (a[axis] < lo[axis] || a[axis] >= hi[axis]) return false;
      continue;
    }
    float n = (lo[axis] - a[axis]) / d;
    float f = (hi[axis] - a[axis]) / d;
    if (n > f) std::swap(n, f);
    t0 = std::max(t0, n);
    t1 = std::min(t1, f);
    if (t0 > t1) return false;
  }
  return true;
}

struct Segment {
  float a[3];
  float b[3];
};

void DriftStep(benchmark::State& state) {
  World world;
  World* const saved = theWorld;
  theWorld = &world;
  {
    search_fixture::Fixture fixture(world.mapManager());
    world.mapManager().extent = MapManager::Limits{0.0f, 0.0f, 640.0f, 640.0f};
    std::vector<ScenaryMove*> movers;
    std::vector<Vec3> starts;
    std::vector<Segment> segments;
    search_fixture::Lcg lcg;
    const Vec3 wind{1.0f, 0.0f, 0.5f};
    for (int i = 0; i < 50; ++i) {
      auto* mover = static_cast<ScenaryMove*>(ScenaryMove::classType.create(true));
      mover->box = MapBox{0, 0, 0, 2, 2, 2};
      mover->animationValues = {0.5f};
      mover->position =
          Vec3{static_cast<float>(20 + lcg.next(560)), 0.5f, static_cast<float>(20 + lcg.next(560))};
      mover->updateMapPosition();
      mover->startMove(wind, 1.0f);
      movers.push_back(mover);
      starts.push_back(mover->position);
      // The same line in cells as the mover's search: its box's corner to
      // the corner moved by one step.
      const Vec3 move = wind * 0.5f;
      Segment s{};
      s.a[0] = float(mover->box.x0);
      s.a[1] = float(mover->box.y0);
      s.a[2] = float(mover->box.z0);
      s.b[0] = s.a[0] + move.x * 4.0f;
      s.b[1] = s.a[1] + move.y * 4.0f;
      s.b[2] = s.a[2] + move.z * 4.0f;
      segments.push_back(s);
    }
    std::int64_t blocked = 0;
    std::int64_t referenceHits = 0;
    // One call is a step of all 50 movers: the figures are per step.
    bench_ratio::compareToReference(
        state, 1, 1.0,
        [&movers](int) {
          for (ScenaryMove* mover : movers) mover->moveStep();
          return 0;
        },
        [&](int) {
          for (std::size_t i = 0; i < segments.size(); ++i) {
            for (MapObjectCore* object : fixture.all) {
              if (segmentMeetsBox(segments[i].a, segments[i].b, object->box)) {
                ++referenceHits;
                break;
              }
            }
          }
          return 0;
        },
        bench_ratio::Counters{.ours = "step_us", .ratio = "vs_reference", .goal = "limit"},
        [&] {
          // Back to the start.
          for (std::size_t i = 0; i < movers.size(); ++i) {
            if (!movers[i]->drifting) ++blocked;
            movers[i]->position = starts[i];
            movers[i]->updateMapPosition();
            movers[i]->blockedStepsLeft = ScenaryMove::blockedStepLimit;
          }
        });
    const double rounds = static_cast<double>(state.iterations());
    state.counters["blocked"] = static_cast<double>(blocked) / rounds;
    state.counters["reference_blocked"] = static_cast<double>(referenceHits) / rounds;
    for (ScenaryMove* mover : movers) mover->destroy();
    world.drainRemovalQueue();
  }
  world.clear();
  theWorld = saved;
}

BENCHMARK(DriftStep)->Unit(benchmark::kMicrosecond);

}  // namespace
