// The sneak test of one command with 40 observers of an enemy side within
// 100 units, on the search fixture's map (100 regions, 50,000 placements).
// - BM_SneakCheckTable: what each observer sees comes from one fixed table
//   (0 unseen, 1 seen, 2 seen behind cover), in both runs. Ours is
//   Actor::sneakCheck: the search for the observers among the players'
//   squads, then the detection radius of each. The reference is a plain
//   loop over the same 40 observers computing the same radius formula
//   (the field of view, the near edge, the enemy count) from the same
//   table. The goal is a ratio of at most 5.
// - BM_SneakCheckSight: the same with real visibility tests (the World's
//   line of sight through the map, its cache emptied before every test as
//   a tick does); the reference loop makes the same visibility tests.
// "us" is our time per test, "ratio" ours over the reference.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/reference_ratio.h"
#include "bench/search_fixture.h"
#include "engine/math/lockstep_math.h"
#include "game/core/attribute_groups.h"
#include "game/entity/actor/actor.h"
#include "game/world/world.h"

namespace {

using namespace search_fixture;

constexpr int observerCount = 40;

// The sneaking actor; its observers' visibility comes from the table when
// one is given.
class BenchSneaker : public Actor {
 public:
  std::int32_t sneakVisibility(Entity& observer) override {
    if (table == nullptr) return Actor::sneakVisibility(observer);
    return (*table)[static_cast<std::size_t>(observer.getGuiSlot())];
  }
  const std::vector<std::int32_t>* table = nullptr;
};

// One observer as the plain loop reads it.
struct Watcher {
  Actor* actor;
  float perception;
  float sneak;
};

struct Bench {
  World world;
  Fixture fixture{world.mapManager()};
  BenchSneaker* sneaker = nullptr;
  std::vector<Watcher> watchers;
  std::vector<std::int32_t> table;
  Command walk;

  Bench() {
    theWorld = &world;
    world.players.resize(3);
    world.players[1].setType(Player::typeHuman);
    world.players[2].setType(Player::typeAI);
    world.players[1].team = 1;
    world.players[2].team = 2;
    world.alignment[1][2] = world.alignment[2][1] = -10;
    const Vec3 centre{1280.0f / 4.0f, 0.0f, 1280.0f / 4.0f};
    sneaker = new BenchSneaker;
    world.allocateEntity(sneaker);
    sneaker->initDefaults();
    sneaker->onCreated();
    place(*sneaker, centre, 1);
    sneaker->attributes.effective.skills[Skills::sneak] = 60;
    sneaker->posture = "Crouch";
    Lcg rng;
    rng.x = 4242;
    for (int i = 0; i < observerCount; ++i) {
      auto* observer = static_cast<Actor*>(Actor::classType.create(true));
      // 20 to 95 units away in every direction, facing anywhere.
      const float angle =
          static_cast<float>(i) * 0.15707963f * 4.0f + static_cast<float>(rng.next(100)) * 0.01f;
      const float distance = 20.0f + static_cast<float>(rng.next(75));
      place(*observer, centre + Vec3{distance * std::cos(angle), 0.0f, distance * std::sin(angle)}, 2);
      const float facing = static_cast<float>(rng.next(628)) * 0.01f;
      observer->orientation.setDirection(Vec3{std::cos(facing), 0.0f, std::sin(facing)});
      observer->attributes.effective.stats[Stats::perception] = 4 + rng.next(5);
      observer->attributes.effective.skills[Skills::sneak] = 10 + rng.next(60);
      observer->guiSlot = i;
      watchers.push_back(Watcher{observer,
                                 static_cast<float>(observer->attributes.effective.stats[Stats::perception]),
                                 static_cast<float>(observer->attributes.effective.skills[Skills::sneak])});
      table.push_back(rng.next(3));
    }
    walk.opcode = static_cast<std::uint8_t>(CommandType::Move);
    walk.issuer = sneaker->entryIndex;
  }

  void place(Actor& actor, const Vec3& position, std::int32_t player) {
    actor.playerIndex = player;
    actor.position = position;
    const auto x = static_cast<std::int32_t>(position.x * 4.0f),
               z = static_cast<std::int32_t>(position.z * 4.0f);
    actor.box = at(actorBox, x - 2, 0, z - 2);
    world.mapManager().updateObject(&actor, actor.box);
    actor.status.hitPoints = 20;
    world.players[static_cast<std::size_t>(player)].squad.push_back(actor.handle);
  }

  void lit() {
    sneaker->lightCacheTick = world.tickCount;
    sneaker->lightCacheValue = 1.0f;
  }
};

Bench& bench() {
  static Bench* b = new Bench;
  return *b;
}

// The same formula over the same observers, plainly: the visibility from
// the table (or the observer's own visibility test), the radius of the
// observer's perception and skill, its field of view and the near edge.
std::int32_t plainLoop(Bench& b, bool realSight) {
  BenchSneaker& s = *b.sneaker;
  const float skill = static_cast<float>(s.attributes.effective.skills[Skills::sneak]);
  const float lit = (1.0f + 0.5f) * 0.6666667f;
  const float posed = 0.8f;
  const float edge = static_cast<float>((s.box.x1 - s.box.x0) + (s.box.z1 - s.box.z0)) * 0.0625f;
  std::int32_t enemies = 0;
  for (std::size_t i = 0; i < b.watchers.size(); ++i) {
    const Watcher& w = b.watchers[i];
    const std::int32_t v = realSight ? w.actor->checkVisibility(s.handle, true, true) : b.table[i];
    if (v == 0) continue;
    const float odds = 80.0f / (100.0f + skill - 0.5f * w.sneak);
    const float cover = v == 2 ? 0.75f : 1.0f;
    const Vec3 facing = w.actor->orientation.row(2);
    const Vec3 toTarget = s.position - w.actor->position;
    float angle =
        std::fabs(lockstep::atan2(facing.z, facing.x) - lockstep::atan2(toTarget.z, toTarget.x)) * 57.29578f;
    if (angle > 180.0f) angle = 360.0f - angle;
    const float view = angle <= 60.0f ? 1.0f : 1.0f - (angle - 60.0f) / 120.0f;
    const float radius = (w.perception + 4.0f) * 3.0f * view * cover * odds * lit * posed;
    const float apart = length(toTarget);
    const Vec3 nearEdge = s.position - toTarget * (edge / apart);
    const float distance = length(w.actor->position - nearEdge);
    if (distance < 4.0f * radius) ++enemies;
    if (distance < radius) return -1;
  }
  return enemies;
}

void run(benchmark::State& state, bool realSight) {
  Bench& b = bench();
  b.sneaker->table = realSight ? nullptr : &b.table;
  bench_ratio::compareToReference(
      state, 100, realSight ? bench_ratio::noGoal : 5.0,
      [&b](int) {
        b.world.clearLineOfSight();
        b.lit();
        return b.sneaker->sneakCheck(b.walk).flags;
      },
      [&b, realSight](int) {
        b.world.clearLineOfSight();
        b.lit();
        return plainLoop(b, realSight);
      });
  // Every observer was asked: nobody detected the walk on the way.
  b.lit();
  state.SetLabel(b.sneaker->sneakCheck(b.walk).key.text());
}

void BM_SneakCheckTable(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_SneakCheckTable)->Unit(benchmark::kMillisecond);

void BM_SneakCheckSight(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_SneakCheckSight)->Unit(benchmark::kMillisecond);

}  // namespace
