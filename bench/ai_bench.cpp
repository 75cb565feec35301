// The brain's deciding think on the search fixture's map (100 regions,
// 50,000 placements), with real actors, a real squad Controller and real
// visibility tests (the World's line of sight through the map, its cache
// emptied before every think as a tick does).
// - BM_DecidingThink/<enemies>: one think of an AI actor's brain whose
//   perception time has passed, among 0, 8 or 32 hostile actors within 30
//   units: the scan, the target choice, the demeanours' ranking and the
//   winner's act.
// - BM_Scan/<enemies>: the scan alone.
//   The reference of both is a plain loop over the same enemies computing
//   the gap, the relation and the rating formula, with the same visibility
//   test the scan needs to see a target, keeping the best. The goal is a
//   ratio of at most 10 at 32 enemies.
// - BM_TickShare: 64 AI actors among 32 enemies each thinking once, as a
//   share of one 0.07 s tick ("share"); the goal is at most 0.1.
// "us" is our time per think, "ratio" ours over the reference.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "bench/bench_actors.h"
#include "bench/reference_ratio.h"
#include "bench/search_fixture.h"
#include "game/core/attribute_groups.h"
#include "game/core/game_data.h"
#include "game/entity/actor/actor.h"
#include "game/entity/ai/base_ai.h"
#include "game/entity/ai/controller.h"
#include "game/world/world.h"

namespace {

using namespace search_fixture;
using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr float tickSeconds = 0.07f;

struct AiBench {
  World world;
  Fixture fixture{world.mapManager()};
  std::vector<Actor*> brains;
  std::vector<Actor*> enemies;

  AiBench(int brainCount, int enemyCount) {
    theWorld = &world;
    gameData.events = {"seeTarget", "seeCorpse", "tookDamage", "hearCombat"};
    world.players.resize(3);
    world.players[1].setTypeAI();
    world.players[1].team = 1;
    world.players[2].setType(Player::typeAI);
    world.players[2].team = 2;
    world.alignment[1][2] = world.alignment[2][1] = -10;
    const Vec3 centre{1280.0f / 4.0f, 0.0f, 1280.0f / 4.0f};
    Lcg rng;
    rng.x = 4242;
    for (int i = 0; i < brainCount; ++i) {
      // The first brain stands at the centre; the others within 10 units.
      const Vec3 at = i == 0 ? centre : around(centre, rng, 2.0f, 8.0f);
      Actor* actor = make(at, 1);
      // A perception sphere (radius 42, its centre 16.8 ahead) that holds
      // every enemy: each is a candidate of the scan.
      actor->attributes.effective.stats[Stats::perception] = 16;
      brains.push_back(actor);
    }
    for (int i = 0; i < enemyCount; ++i) enemies.push_back(make(around(centre, rng, 5.0f, 20.0f), 2));
  }

  static Vec3 around(const Vec3& centre, Lcg& rng, float nearest, float spread) {
    const float angle = static_cast<float>(rng.next(628)) * 0.01f;
    const float distance = nearest + static_cast<float>(rng.next(static_cast<std::int32_t>(spread * 10.0f))) * 0.1f;
    return centre + Vec3{distance * std::cos(angle), 0.0f, distance * std::sin(angle)};
  }

  Actor* make(const Vec3& position, std::int32_t player) {
    Actor* actor = bench_actors::placeActor(world, position, player);
    world.players[static_cast<std::size_t>(player)].addMember(actor->handle);
    return actor;
  }

  BaseAI& brainOf(Actor* actor) { return *static_cast<BaseAI*>(actor->attached.get()); }

  // One deciding think: the perception time has passed.
  void think(Actor* actor) {
    world.clearLineOfSight();
    BaseAI& brain = brainOf(actor);
    brain.nextPerceptionTime = -1.0f;
    brain.think();
  }

  void scan(Actor* actor) {
    world.clearLineOfSight();
    brainOf(actor).scanTargets();
  }

  // The plain loop: gap, relation, rating and sight of every enemy; the best.
  EntityHandle plainBest(Actor* actor) {
    world.clearLineOfSight();
    Entity* group = brainOf(actor).controller.get();
    const String killTag = group->getKillTargetTag();
    const float ownRadius = static_cast<float>((actor->box.x1 - actor->box.x0) + (actor->box.z1 - actor->box.z0)) *
                            0.0625f;
    EntityHandle best;
    float bestRating = 0.0f;
    for (Actor* e : enemies) {
      const float radius = static_cast<float>((e->box.x1 - e->box.x0) + (e->box.z1 - e->box.z0)) * 0.0625f;
      const float distance = length(e->position - actor->position);
      const float gap = std::max(distance - ownRadius - radius, 0.001f);
      if (gap * gap > 10000.0f) continue;
      const std::int32_t relation = actor->getRelationTo(e->handle);
      if (relation >= 0 || e->isHidden()) continue;
      float rating = 0.5f - 0.05f * static_cast<float>(relation) + 0.5f * (1.0f - distance / 30.0f) +
                     group->getMemberPriority(e->handle) / 3.0f;
      const String tag = e->getTagName();
      if (!tag.isEmpty() && tag == killTag) rating += 10.0f;
      if (!actor->canSee(e->handle)) continue;
      if (rating > bestRating) {
        best = e->handle;
        bestRating = rating;
      }
    }
    return best;
  }
};

AiBench& aiBench(int brains, int enemies) {
  static std::map<std::pair<int, int>, AiBench*> made;
  AiBench*& b = made[{brains, enemies}];
  if (b == nullptr) b = new AiBench(brains, enemies);
  theWorld = &b->world;
  return *b;
}

template <typename Ours>
void compare(benchmark::State& state, AiBench& b, Ours ours) {
  Actor* actor = b.brains.front();
  bench_ratio::compareToReference(
      state, 50, 10.0,
      [&](int) {
        ours(actor);
        return b.brainOf(actor).currentTarget.index;
      },
      [&](int) { return b.plainBest(actor).index; });
  state.counters["seen"] = static_cast<double>(b.brainOf(actor).visibleList.size());
  state.SetLabel(b.brainOf(actor).currentTarget == b.plainBest(actor) ? "same target" : "targets differ");
}

void BM_DecidingThink(benchmark::State& state) {
  AiBench& b = aiBench(1, static_cast<int>(state.range(0)));
  compare(state, b, [&b](Actor* actor) { b.think(actor); });
}
BENCHMARK(BM_DecidingThink)->Arg(0)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_Scan(benchmark::State& state) {
  AiBench& b = aiBench(1, static_cast<int>(state.range(0)));
  compare(state, b, [&b](Actor* actor) { b.scan(actor); });
}
BENCHMARK(BM_Scan)->Arg(0)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_TickShare(benchmark::State& state) {
  AiBench& b = aiBench(64, 32);
  double total = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (Actor* actor : b.brains) b.think(actor);
    total += seconds(Clock::now() - t0);
  }
  const double perTick = total / static_cast<double>(state.iterations());
  state.counters["tick_ms"] = perTick * 1e3;
  state.counters["share"] = perTick / tickSeconds;
  state.counters["goal"] = 0.1;
}
BENCHMARK(BM_TickShare)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
