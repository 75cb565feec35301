// The sentry brain and the sneak marker on the search fixture's map (100
// regions, 50,000 placements), with real visibility tests (the World's line
// of sight through the map, its cache emptied before every test as a tick
// does).
// - BM_SentryThink: one think of a robot guard's sentry that scans (its
//   scan time passed) among 4 squads of 6 within 100 units, 3 of them
//   hostile. The reference is a plain nearest-enemy loop over the 24
//   members: the relation, the squared distance and the same visibility
//   test. The goal is a ratio of at most 10.
// - BM_SneakDetect: one detection test of the sneak marker with 20
//   observers of an enemy side within 100 units. The reference is the
//   same range formula looped over them with the same visibility calls.
//   The goal is a ratio of at most 2.
// "us" is our time per test, "ratio" ours over the reference.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/bench_actors.h"
#include "bench/reference_ratio.h"
#include "bench/search_fixture.h"
#include "engine/math/lockstep_math.h"
#include "game/core/attribute_groups.h"
#include "game/entity/actor/actor.h"
#include "game/entity/ai/sentry_ai.h"
#include "game/entity/unusable/sneak.h"
#include "game/world/world.h"

namespace {

using namespace search_fixture;
struct SentryBench {
  World world;
  Fixture fixture{world.mapManager()};
  Actor* guard = nullptr;
  SentryAI* sentry = nullptr;
  std::vector<Actor*> members;
  Actor* sneaker = nullptr;
  Sneak* marker = nullptr;
  std::vector<Actor*> observers;

  SentryBench() {
    theWorld = &world;
    world.players.resize(7);
    for (std::int32_t p = 1; p <= 6; ++p) {
      world.players[static_cast<std::size_t>(p)].setType(Player::typeAI);
      world.players[static_cast<std::size_t>(p)].team = static_cast<std::uint16_t>(p);
    }
    // The guard's side (1) against sides 2, 3 and 4. The sneaker's side (5)
    // against the observers' (6); neither of them concerns the guard.
    for (std::int32_t p = 2; p <= 4; ++p) world.alignment[1][p] = world.alignment[p][1] = -10;
    world.alignment[5][6] = world.alignment[6][5] = -10;
    const Vec3 centre{1280.0f / 4.0f, 0.0f, 1280.0f / 4.0f};
    Lcg rng;
    rng.x = 777;
    guard = make(centre, 1);
    sentry = SentryAI::create(true);
    guard->setAttached(sentry->handle);
    sentry->setAttached(guard->handle);
    sentry->setSentryMode(3);
    // Squads 1 to 4 of 6: the guard's five mates and three hostile squads.
    for (std::int32_t squad = 1; squad <= 4; ++squad) {
      for (int i = squad == 1 ? 1 : 0; i < 6; ++i) members.push_back(make(around(centre, rng), squad));
    }
    sneaker = make(centre + Vec3{3.0f, 0.0f, 3.0f}, 5);
    sneaker->attributes.effective.skills[Skills::sneak] = 200;
    sneaker->posture = "Crouch";
    for (int i = 0; i < 20; ++i) {
      Actor* o = make(around(centre, rng), 6);
      // Far and dim-sighted enough that no one notices: every observer is
      // asked.
      o->attributes.effective.stats[Stats::perception] = 1;
      o->attributes.effective.skills[Skills::sneak] = 10;
      observers.push_back(o);
    }
    marker = Sneak::create();
    marker->setAttached(sneaker->handle);
  }

  static Vec3 around(const Vec3& centre, Lcg& rng) {
    const float angle = static_cast<float>(rng.next(628)) * 0.01f;
    const float distance = 20.0f + static_cast<float>(rng.next(75));
    return centre + Vec3{distance * std::cos(angle), 0.0f, distance * std::sin(angle)};
  }

  Actor* make(const Vec3& position, std::int32_t player) {
    return bench_actors::placeSquadActor(world, position, player);
  }
};

SentryBench& sentryBench() {
  static SentryBench* b = new SentryBench;
  return *b;
}

// The nearest enemy actor in sight, plainly.
EntityHandle plainNearestEnemy(SentryBench& b) {
  EntityHandle best;
  float bestDistance = 0.0f;
  for (Actor* m : b.members) {
    // Squads 2 to 4 are the guard's enemies.
    if (!m->isAlive() || m->playerIndex == 1) continue;
    const Vec3 d = m->position - b.guard->position;
    const float distance = d.x * d.x + d.y * d.y + d.z * d.z;
    if (distance > 10000.0f || !b.guard->canSee(m->handle)) continue;
    if (best.isNull() || distance < bestDistance) {
      best = m->handle;
      bestDistance = distance;
    }
  }
  return best;
}

// The detection range formula over the same observers, plainly.
bool plainDetect(SentryBench& b) {
  Actor& s = *b.sneaker;
  const float skill = static_cast<float>(s.attributes.effective.skills[Skills::sneak]);
  const float light = (s.getLightLevel() + 0.5f) * (2.0f / 3.0f);
  const float edge = static_cast<float>((s.box.x1 - s.box.x0) + (s.box.z1 - s.box.z0)) * 0.0625f;
  for (Actor* o : b.observers) {
    if (o->checkVisibility(s.handle, true, true) != 1) continue;
    const float factor =
        80.0f / (skill - 0.5f * static_cast<float>(o->attributes.effective.skills[Skills::sneak]) + 100.0f);
    const Vec3 facing = o->orientation.row(2);
    const Vec3 toTarget = s.position - o->position;
    float angle =
        std::fabs(lockstep::atan2(facing.x, facing.z) - lockstep::atan2(toTarget.x, toTarget.z)) * 57.29578f;
    if (angle > 180.0f) angle = 360.0f - angle;
    const float view = angle <= 60.0f ? 1.0f : 1.0f - (angle - 60.0f) / 120.0f;
    const float range = (static_cast<float>(o->attributes.effective.stats[Stats::perception]) + 4.0f) * 3.0f *
                        view * factor * light * 0.8f;
    const float apart = length(toTarget);
    const Vec3 nearEdge = s.position - toTarget * (edge / apart);
    if (range > length(o->position - nearEdge)) return false;
  }
  return true;
}

void BM_SentryThink(benchmark::State& state) {
  SentryBench& b = sentryBench();
  bench_ratio::compareToReference(
      state, 100, 10.0,
      [&b](int) {
        b.world.clearLineOfSight();
        b.sentry->scanTime = -1.0f;
        b.sentry->think();
        return b.sentry->currentTarget.index;
      },
      [&b](int) {
        b.world.clearLineOfSight();
        return plainNearestEnemy(b).index;
      });
  state.SetLabel(b.sentry->currentTarget == plainNearestEnemy(b) ? "same target" : "targets differ");
}
BENCHMARK(BM_SentryThink)->Unit(benchmark::kMillisecond);

void BM_SneakDetect(benchmark::State& state) {
  SentryBench& b = sentryBench();
  bench_ratio::compareToReference(
      state, 100, 2.0,
      [&b](int) {
        b.world.clearLineOfSight();
        return b.marker->detect() ? 1 : 0;
      },
      [&b](int) {
        b.world.clearLineOfSight();
        return plainDetect(b) ? 1 : 0;
      });
  state.SetLabel(b.marker->detect() ? "hidden" : "revealed");
}
BENCHMARK(BM_SneakDetect)->Unit(benchmark::kMillisecond);

}  // namespace
