// The brain's cover questions on the search fixture's map (100 regions,
// 50,000 placements), asked by 64 actors each 20 units from its target.
// - BM_FindCoverPosition: the cover search over a 64 x 64-cell box around
//   the actor (the widest a tactical move asks for). The reference walks
//   every static placement of the map plainly: the same box test, filters
//   and score.
// - BM_HasCover: the cover test of the actor from its target. The
//   reference tests the same four lines against every placement's box.
// Both goals are a ratio of at most 1. "us" is our time per question, the
// label says whether both gave the same answers.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/bench_actors.h"
#include "bench/reference_ratio.h"
#include "bench/search_fixture.h"
#include "game/core/combat_geometry.h"
#include "game/entity/actor/actor.h"
#include "game/entity/ai/base_ai.h"
#include "game/entity/ai/controller.h"
#include "game/world/world.h"

namespace {

using namespace search_fixture;

struct Pair {
  Actor* actor;
  Actor* target;
  BaseAI* brain;
};

struct CoverBench {
  World world;
  Fixture fixture{world.mapManager()};
  std::vector<Pair> pairs;

  CoverBench() {
    theWorld = &world;
    world.players.resize(3);
    world.alignment[1][2] = world.alignment[2][1] = -10;
    Lcg rng;
    rng.x = 4242;
    for (int i = 0; i < 64; ++i) {
      // Away from the map's edge, so that every box lies inside it.
      const Vec3 at{20.0f + static_cast<float>(rng.next(560)), 0.0f,
                    20.0f + static_cast<float>(rng.next(580))};
      Pair p;
      p.actor = make(at, 2);
      p.target = make(at + Vec3{20.0f, 0.0f, 0.0f}, 1);
      p.brain = BaseAI::createInWorld();
      p.actor->attached = p.brain->handle;
      p.brain->attached = p.actor->handle;
      p.brain->currentTarget = p.target->handle;
      pairs.push_back(p);
    }
  }

  Actor* make(const Vec3& position, std::int32_t player) {
    return bench_actors::placeSquadActor(world, position, player);
  }
};

CoverBench& coverBench() {
  static CoverBench* b = new CoverBench;
  return *b;
}

constexpr float halfBox = 8.0f;  // 64 cells across

// The cover search written plainly over every static placement.
Vec3 plainCoverPosition(CoverBench& b, const Pair& p) {
  Actor& actor = *p.actor;
  Actor& target = *p.target;
  const Vec3 low = actor.position - Vec3{halfBox, 0.0f, halfBox};
  const Vec3 high = actor.position + Vec3{halfBox, 2.0f, halfBox};
  const MapBox box{
      static_cast<std::int32_t>(low.x * 4.0f),      static_cast<std::int32_t>(low.y * 4.0f),
      static_cast<std::int32_t>(low.z * 4.0f),      static_cast<std::int32_t>(high.x * 4.0f) + 1,
      static_cast<std::int32_t>(high.y * 4.0f) + 1, static_cast<std::int32_t>(high.z * 4.0f) + 1};
  const float gap = entityGap(actor.handle, target.handle);
  const float limit = actor.position.y + 0.3f;
  const MapObject* best = nullptr;
  float bestScore = 0.0f;
  for (const MapObject& o : b.fixture.scene.placements) {
    if (!o.box.overlaps(box)) continue;
    const Vec3 lo{o.box.x0 * 0.25f, o.box.y0 * 0.25f, o.box.z0 * 0.25f};
    const Vec3 hi{o.box.x1 * 0.25f, o.box.y1 * 0.25f, o.box.z1 * 0.25f};
    const Vec3 centre = (lo + hi) * 0.5f;
    if (hi.y < limit) continue;
    const float toTarget = length(centre - target.position);
    if (toTarget < 11.0f || std::fabs(gap - toTarget) < 3.0f) continue;
    const float score = 5.0f / length(centre - actor.position);
    if (best == nullptr || score > bestScore) {
      best = &o;
      bestScore = score;
    }
  }
  if (best == nullptr) return Vec3{};
  const Vec3 lo{best->box.x0 * 0.25f, best->box.y0 * 0.25f, best->box.z0 * 0.25f};
  const Vec3 hi{best->box.x1 * 0.25f, best->box.y1 * 0.25f, best->box.z1 * 0.25f};
  const Vec3 v = normalised(actor.position - target.position);
  float x = v.x > 0.0f ? hi.x : lo.x;
  float z = v.z > 0.0f ? hi.z : lo.z;
  if (std::fabs(v.x) > 2.0f * std::fabs(v.z))
    z = (lo.z + hi.z) * 0.5f;
  else if (std::fabs(v.z) > 2.0f * std::fabs(v.x))
    x = (lo.x + hi.x) * 0.5f;
  const float r = footprintRadius(actor);
  return Vec3{x + r * v.x, lo.y + r * v.y, z + r * v.z};
}

// Whether the segment between two cell points passes through the box (a
// slab test over the half-open cells the segment visits).
bool segmentMeetsBox(const MapPoint& a, const MapPoint& b, const MapBox& box) {
  float t0 = 0.0f, t1 = 1.0f;
  const float from[3] = {a.x + 0.5f, a.y + 0.5f, a.z + 0.5f};
  const float to[3] = {b.x + 0.5f, b.y + 0.5f, b.z + 0.5f};
  const float lo[3] = {static_cast<float>(box.x0), static_cast<float>(box.y0), static_cast<float>(box.z0)};
  const float hi[3] = {static_cast<float>(box.x1), static_cast<float>(box.y1), static_cast<float>(box.z1)};
  for (int i = 0; i < 3; ++i) {
    const float d = to[i] - from[i];
    if (d == 0.0f) {
      if (from[i] < lo[i] || from[i] >= hi[i]) return false;
      continue;
    }
    float ta = (lo[i] - from[i]) / d, tb = (hi[i] - from[i]) / d;
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  return true;
}

// The cover test's four lines against every placement, plainly.
bool plainHasCover(CoverBench& b, const Pair& p) {
  Actor& tested = *p.actor;
  const Vec3 other = p.target->position;
  if (length(other - tested.position) < 3.0f) return false;
  const MapPoint end = toMapPoint(tested.position + normalised(other - tested.position) * 3.0f);
  const MapBox& t = tested.box;
  const std::int32_t h = (t.y1 - t.y0) / 3;
  const std::int32_t cx = (t.x0 + t.x1) / 2, cz = (t.z0 + t.z1) / 2;
  const MapPoint upper{end.x, t.y0 + 2 * h, end.z};
  const MapPoint starts[4] = {
      {t.x0 - 1, t.y0, t.z0 - 1}, {t.x1 + 1, t.y0, t.z0 - 1}, {cx, t.y0 + h, cz}, {cx, t.y0 + 2 * h, cz}};
  const MapPoint ends[4] = {end, end, upper, upper};
  for (int i = 0; i < 4; ++i)
    for (const MapObject& o : b.fixture.scene.placements)
      if (segmentMeetsBox(starts[i], ends[i], o.box)) return true;
  return false;
}

void BM_FindCoverPosition(benchmark::State& state) {
  CoverBench& b = coverBench();
  bench_ratio::compareToReference(
      state, static_cast<int>(b.pairs.size()), 1.0,
      [&b](int i) {
        const Pair& p = b.pairs[i];
        const Vec3 at = p.actor->position;
        const Vec3 c = p.brain->findCoverPosition(at - Vec3{halfBox, 0.0f, halfBox},
                                                  at + Vec3{halfBox, 2.0f, halfBox}, 0);
        return c.x + c.z;
      },
      [&b](int i) {
        const Vec3 c = plainCoverPosition(b, b.pairs[i]);
        return c.x + c.z;
      });
  bool same = true;
  for (const Pair& p : b.pairs) {
    const Vec3 at = p.actor->position;
    const Vec3 c =
        p.brain->findCoverPosition(at - Vec3{halfBox, 0.0f, halfBox}, at + Vec3{halfBox, 2.0f, halfBox}, 0);
    if (!(c == plainCoverPosition(b, p))) same = false;
  }
  state.SetLabel(same ? "same spots" : "spots differ");
}
BENCHMARK(BM_FindCoverPosition)->Unit(benchmark::kMillisecond);

void BM_HasCover(benchmark::State& state) {
  CoverBench& b = coverBench();
  bench_ratio::compareToReference(
      state, static_cast<int>(b.pairs.size()), 1.0,
      [&b](int i) { return b.pairs[i].brain->hasCover(b.pairs[i].actor->handle) ? 1 : 0; },
      [&b](int i) { return plainHasCover(b, b.pairs[i]) ? 1 : 0; });
  std::int32_t covered = 0, agree = 0;
  for (const Pair& p : b.pairs) {
    const bool c = p.brain->hasCover(p.actor->handle);
    covered += c ? 1 : 0;
    agree += c == plainHasCover(b, p) ? 1 : 0;
  }
  state.counters["covered"] = covered;
  state.counters["agree"] = agree;
  state.SetLabel(agree == static_cast<std::int32_t>(b.pairs.size()) ? "same answers" : "answers differ");
}
BENCHMARK(BM_HasCover)->Unit(benchmark::kMillisecond);

}  // namespace
