// Combat queries on the search fixture (the World's map holding its 100
// regions, 50,000 placements and 200 entities), each timed with its
// reference in the same run:
// - getHitChance for 256 attacker and target pairs 4 to 15 units apart:
//   one fire segment and four cover lines of map searches, and the sum;
// - a burst of 10 shots at a target with 9 bystanders around it (the
//   shooter is a candidate too, flagged as its own target);
// - a blast of radius 3 over 10 victims.
// Reference: the same map searches on their own, run plainly (the fire
// segment as a BlockSearch, the cover lines as LineSearches, and for a
// blast the shelter segment of each victim). "us" is our time per query,
// "ratio" ours over the reference; the goal for getHitChance is below 1.5.
// - the noise of one attack release with 20 AI-run actors in range: ours
//   is the attacker's broadcastCombatNoise (the sphere search of the map
//   and each hearer's questions); the reference a plain loop over the same
//   20 actors with the same distance, visibility and enmity answers and
//   the same events sent. Each release clears the line-of-sight cache, as
//   the tick it comes in does. Goal: a ratio of at most 5.
// - one step of the physics entity past ten obstacles (its own small
//   World), against the textbook swept-box loop. Goal: at most 3.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/reference_ratio.h"
#include "bench/search_fixture.h"
#include "game/core/attack.h"
#include "game/core/attributes.h"
#include "game/core/combat_geometry.h"
#include "game/core/damage.h"
#include "game/core/game_data.h"
#include "game/core/hit_chance.h"
#include "game/entity/actor/actor.h"
#include "game/entity/actor/physics.h"
#include "game/entity/ai/game_event.h"
#include "game/entity/collectable/weapon.h"
#include "game/world/world.h"

namespace {

using namespace search_fixture;

// An actor with attributes of its own that forgets what it takes.
class Soldier : public Actor {
 public:
  const Attributes& getAttributes() override { return attributes; }
  EntityHandle getActiveItem() override { return weapon; }
  float getActionPoints() override { return 20.0f; }
  ActionResult canEquip(EntityHandle) override {
    ActionResult r;
    r.flags = 0;
    return r;
  }
  bool canBeInterrupted() override { return true; }
  bool isStanding() override { return true; }
  void takeDamage(CombatMessage&) override {}
  void hearCombat(CombatMessage&) override {}

  Attributes attributes;
  EntityHandle weapon;
};

// A brain that runs its actor for the AI, and the controller it reports
// to, which counts what it hears.
class Listening : public Entity {
 public:
  void notifyEvent(const GameEvent& event) override { heard += event.index + 2; }
  std::int64_t heard = 0;
};
class NoiseBrain : public Entity {
 public:
  bool isAI() override { return true; }
  EntityHandle getController() override { return controller; }
  EntityHandle controller;
};

struct Bench {
  World world;
  Fixture fixture{world.mapManager()};
  std::vector<std::pair<Soldier*, Soldier*>> pairs;
  struct Group {
    Soldier* attacker;
    std::vector<Soldier*> others;
    Vec3 aim;
  };
  std::vector<Group> bursts, blasts;
  // Attackers, each with 20 AI-run hearers within 9 units.
  std::vector<Group> noises;
  Listening* listening = nullptr;

  Bench() {
    theWorld = &world;
    world.players.resize(3);
    world.players[2].setType(Player::typeAI);
    Lcg rng;
    rng.x = 777;
    // The pairs on the west half of the map, the bursts and blasts apart
    // on the east half, so that each spread meets its own ten.
    for (int i = 0; i < 256; ++i) {
      const float x = 20.0f + static_cast<float>(rng.next(260)),
                  z = 20.0f + static_cast<float>(rng.next(560));
      const float dx = 4.0f + static_cast<float>(rng.next(11)), dz = static_cast<float>(rng.next(7)) - 3.0f;
      pairs.emplace_back(soldier({x, 0.0f, z}, 1, "Burst"), soldier({x + dx, 0.0f, z + dz}, 2, "None"));
    }
    for (int i = 0; i < 32; ++i) {
      const float x = 330.0f + static_cast<float>(i % 4) * 70.0f,
                  z = 30.0f + static_cast<float>(i / 4) * 70.0f;
      bursts.push_back(group({x, 0.0f, z}, {x + 10.0f, 0.0f, z}, 2.0f, "Burst", 0.0f));
      blasts.push_back(group({x, 0.0f, z + 35.0f}, {x + 10.0f, 0.0f, z + 35.0f}, 1.5f, "None", 3.0f));
    }
    // The event the hearers are told of is one of the AI table's.
    if (gameData.getEventIndex("hearCombat") < 0) gameData.events.push_back("hearCombat");
    listening = new Listening;
    world.allocateEntity(listening);
    listening->initDefaults();
    for (int i = 0; i < 4; ++i)
      noises.push_back(noiseGroup({340.0f + 70.0f * static_cast<float>(i), 0.0f, 600.0f}));
  }

  Group noiseGroup(const Vec3& from) {
    Group g{soldier(from, 1, "None"), {}, Vec3{}};
    for (int i = 0; i < 20; ++i) {
      const float angle = static_cast<float>(i) * 0.3141593f;
      const float r = 2.0f + static_cast<float>(i % 8);
      Soldier* hearer = soldier(from + Vec3{r * std::cos(angle), 0.0f, r * std::sin(angle)}, 2, "None");
      auto* brain = new NoiseBrain;
      world.allocateEntity(brain);
      brain->initDefaults();
      brain->controller = listening->handle;
      hearer->attached = brain->handle;
      g.others.push_back(hearer);
    }
    g.aim = g.others[0]->position;
    return g;
  }

  Soldier* soldier(const Vec3& position, std::int32_t player, const char* spread, float radius = 0.0f) {
    auto* s = static_cast<Soldier*>(new Soldier);
    world.allocateEntity(s);
    s->initDefaults();
    s->playerIndex = player;
    s->position = position;
    const auto x = static_cast<std::int32_t>(position.x * 4.0f),
               z = static_cast<std::int32_t>(position.z * 4.0f);
    s->box = at(actorBox, x - 2, 0, z - 2);
    world.mapManager().updateObject(s, s->box);
    s->attributes.skills[Skills::smallGuns] = 60;
    s->attributes.stats[Stats::perception] = 6;
    // Alive and able to carry its weapon: a dead or overloaded soldier is
    // immobile, a burst or a blast passes over the dead, and seeing the
    // dead takes no line of sight.
    s->status.hitPoints = 30;
    s->attributes.derived[Derived::maxCarryWeight] = 100;
    auto* w = static_cast<Weapon*>(Weapon::classType.create(true));
    w->modes[0].enabled = true;
    w->modes[0].rangeClass = "Short";
    w->modes[0].maximumRange = 25.0f;
    w->modes[0].spread = spread;
    w->modes[0].actionCost = "Ranged Single";
    w->minDamage = 5;
    w->maxDamage = 12;
    w->damageRadius = radius;
    s->weapon = w->handle;
    s->handSlots[0].item = w->handle;
    return s;
  }

  // An attacker and ten entities spread within `spread` of the aim point.
  Group group(const Vec3& from, const Vec3& aim, float spread, const char* mode, float radius) {
    Group g{soldier(from, 1, mode, radius), {}, aim};
    for (int i = 0; i < 10; ++i) {
      const float angle = static_cast<float>(i) * 0.6283185f;
      const float r = i == 0 ? 0.0f : spread;
      g.others.push_back(soldier(aim + Vec3{r * std::cos(angle), 0.0f, r * std::sin(angle)}, 2, "None"));
    }
    return g;
  }
};

Bench& bench() {
  static Bench* b = new Bench;
  return *b;
}

// The plain searches of one chance: the fire segment and the cover lines.
std::int32_t chanceSearches(Entity& attacker, Entity& target) {
  const BlockSearch segment = blockSegment(eyePoint(attacker), eyePoint(target), &attacker, &target);
  return segment.passCount + coverPenalty(target, attacker.position);
}

void BM_GetHitChance(benchmark::State& state) {
  Bench& b = bench();
  bench_ratio::compareToReference(
      state, static_cast<int>(b.pairs.size()), 1.5,
      [&b](int i) { return getHitChance(*b.pairs[i].first, *b.pairs[i].second).chance; },
      [&b](int i) { return chanceSearches(*b.pairs[i].first, *b.pairs[i].second); });
}
BENCHMARK(BM_GetHitChance)->Unit(benchmark::kMillisecond);

void BM_Burst10(benchmark::State& state) {
  Bench& b = bench();
  bench_ratio::compareToReference(
      state, static_cast<int>(b.bursts.size()), bench_ratio::noGoal,
      [&b](int i) {
        Bench::Group& g = b.bursts[i];
        CombatMessage m;
        m.attacker = g.attacker->handle;
        m.target = g.others[0]->handle;
        m.weapon = g.attacker->weapon;
        m.aimPoint = g.aim;
        m.shots = 10;
        burstAttack(m);
        return m.shots;
      },
      [&b](int i) {
        Bench::Group& g = b.bursts[i];
        std::int64_t sum = 0;
        for (Soldier* s : g.others) sum += chanceSearches(*g.attacker, *s);
        return sum;
      });
}
BENCHMARK(BM_Burst10)->Unit(benchmark::kMillisecond);

void BM_Blast10(benchmark::State& state) {
  Bench& b = bench();
  bench_ratio::compareToReference(
      state, static_cast<int>(b.blasts.size()), bench_ratio::noGoal,
      [&b](int i) {
        Bench::Group& g = b.blasts[i];
        CombatMessage m;
        m.attacker = g.attacker->handle;
        m.weapon = g.attacker->weapon;
        m.aimPoint = g.aim;
        m.shots = 1;
        return applyHit(m, 1.0f);
      },
      [&b](int i) {
        Bench::Group& g = b.blasts[i];
        std::int64_t sum = 0;
        for (Soldier* s : g.others) {
          sum += blockSegment(g.aim, eyePoint(*s), s).done;
          sum += chanceSearches(*g.attacker, *s);
        }
        return sum;
      });
}
BENCHMARK(BM_Blast10)->Unit(benchmark::kMillisecond);

// The noise of one release: the attacker's own broadcast against a plain
// loop over its 20 hearers asking the same questions.
void BM_CombatNoise20(benchmark::State& state) {
  Bench& b = bench();
  static const String hearCombat = "hearCombat";
  std::int64_t oursHeard = 0;
  const std::int64_t first = b.listening->heard;
  bench_ratio::compareToReference(
      state, static_cast<int>(b.noises.size()), 5.0,
      [&b, &oursHeard](int i) {
        Bench::Group& g = b.noises[i];
        const std::int64_t before = b.listening->heard;
        // A release comes in a tick of its own: the line-of-sight answers of
        // the last tick are gone.
        b.world.clearLineOfSight();
        CombatMessage m;
        m.attacker = g.attacker->handle;
        m.target = g.others[0]->handle;
        m.weapon = g.attacker->weapon;
        m.aimPoint = g.aim;
        g.attacker->broadcastCombatNoise(m);
        oursHeard += b.listening->heard - before;
        return b.listening->heard - before;
      },
      [&b](int i) {
        Bench::Group& g = b.noises[i];
        const std::int64_t before = b.listening->heard;
        b.world.clearLineOfSight();
        Soldier& attacker = *g.attacker;
        const float radius = std::clamp(attacker.weapon.get()->getModeRange(attacker.handle), 10.0f, 30.0f);
        EntityHandle target = g.others[0]->handle;
        for (Soldier* s : g.others) {
          if (length(s->position - attacker.position) > radius || !s->attached.get()->isAI()) continue;
          const bool seesAttacker = s->canSee(attacker.handle);
          const bool seesTarget = s->canSee(target);
          if (!seesAttacker && !seesTarget) continue;
          if (!s->isEnemyTo(attacker.handle) && !s->isEnemyTo(target)) continue;
          const Vec3& where = seesAttacker ? attacker.position : target.get()->position;
          s->attached.get()->getController().get()->notifyEvent(
              createGameEvent(hearCombat, s->handle, attacker.handle, where, 1.0f));
        }
        return b.listening->heard - before;
      });
  // Both halves told every hearer: the benchmark times real work.
  const double perEvent = static_cast<double>(gameData.getEventIndex("hearCombat") + 2);
  const double iterations = static_cast<double>(state.iterations());
  state.counters["events"] = static_cast<double>(oursHeard) / perEvent / iterations;
  state.counters["reference_events"] =
      static_cast<double>(b.listening->heard - first - oursHeard) / perEvent / iterations;
}
BENCHMARK(BM_CombatNoise20)->Unit(benchmark::kMillisecond);

// ---- The physics step.
//
// One step of a physics entity moving an entity of 2 x 8 x 2 cells that
// falls past ten obstacles around its path (five on each side, touching its
// box's sides, so the sweep tests each and hits none): the velocity step,
// the map search of the swept cells, the ten swept-box tests and the
// entity's refiling. Reference: the textbook loop over the same ten boxes,
// the slab test (entry and exit times per axis) on each, and the position
// update. "ratio" is ours over the reference; the goal is at most 3.
namespace physics_bench {

class Falling : public Entity {};

struct PhysicsWorld {
  World world;
  Falling* moved = nullptr;
  Physics* body = nullptr;
  std::vector<WorldBox> obstacles;
  const Vec3 start{10.0f, 5.0f, 10.0f};

  PhysicsWorld() {
    World* saved = theWorld;
    theWorld = &world;
    MapManager& map = world.mapManager();
    map.setBounds(MapBox{0, 0, 0, 512, 256, 512});
    map.buildGrid();
    map.mapReady = 1;
    moved = file(new Falling, start, MapBox{0, 0, 0, 2, 8, 2});
    for (int i = 0; i < 10; ++i) {
      const std::int32_t x = i < 5 ? 37 : 41;
      const std::int32_t y = 18 + (i % 5) * 2;
      const MapBox cells{x, y, 39, x + 2, y + 2, 41};
      const Vec3 at{static_cast<float>(x + 1) * 0.25f, static_cast<float>(y) * 0.25f, 10.0f};
      file(new Falling, at, MapBox{0, 0, 0, 2, 2, 2});
      obstacles.push_back(
          WorldBox{Vec3{static_cast<float>(cells.x0) * 0.25f, static_cast<float>(cells.y0) * 0.25f,
                        static_cast<float>(cells.z0) * 0.25f},
                   Vec3{static_cast<float>(cells.x1) * 0.25f, static_cast<float>(cells.y1) * 0.25f,
                        static_cast<float>(cells.z1) * 0.25f}});
    }
    body = Physics::create();
    body->setPhysicsFlags(true, true, false, true, true, true);
    body->setAttached(moved->handle);
    theWorld = saved;
  }

  Falling* file(Falling* entity, const Vec3& at, const MapBox& size) {
    world.allocateEntity(entity);
    entity->initDefaults();
    entity->anchor = Vec3{-static_cast<float>(size.x1) / 8.0f, 0.0f, -static_cast<float>(size.z1) / 8.0f};
    entity->box = size;
    entity->position = at;
    entity->updateMapPosition();
    return entity;
  }
};

PhysicsWorld& physicsWorld() {
  static PhysicsWorld* w = new PhysicsWorld;
  return *w;
}

// The textbook swept AABB test: per axis the distances to the obstacle's
// near and far faces, turned into entry and exit times (minus and plus
// infinity on an axis without motion, where the boxes must already
// overlap); the latest entry and the earliest exit; a hit when the entry
// comes before the exit and within the step.
bool textbookSweep(const WorldBox& a, const Vec3& v, const WorldBox& b, float dt, float& entry) {
  const float amin[3] = {a.min.x, a.min.y, a.min.z}, amax[3] = {a.max.x, a.max.y, a.max.z};
  const float bmin[3] = {b.min.x, b.min.y, b.min.z}, bmax[3] = {b.max.x, b.max.y, b.max.z};
  const float vel[3] = {v.x, v.y, v.z};
  float enter = -FLT_MAX, leave = FLT_MAX;
  for (int k = 0; k < 3; ++k) {
    const float nearGap = vel[k] > 0.0f ? bmin[k] - amax[k] : bmax[k] - amin[k];
    const float farGap = vel[k] > 0.0f ? bmax[k] - amin[k] : bmin[k] - amax[k];
    float t0, t1;
    if (vel[k] == 0.0f) {
      const bool overlapping = amax[k] > bmin[k] && amin[k] < bmax[k];
      t0 = overlapping ? -FLT_MAX : FLT_MAX;
      t1 = FLT_MAX;
    } else {
      t0 = nearGap / vel[k];
      t1 = farGap / vel[k];
    }
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
  }
  entry = enter;
  return enter < leave && enter >= 0.0f && enter < dt;
}

void BM_PhysicsStep(benchmark::State& state) {
  PhysicsWorld& w = physicsWorld();
  World* saved = theWorld;
  theWorld = &w.world;
  constexpr float dt = 0.07f;
  Vec3 position = w.start;
  Vec3 velocity;
  bench_ratio::compareToReference(
      state, 256, 3.0,
      [&w](int) {
        w.moved->position = w.start;
        w.body->velocity = Vec3{};
        w.body->integrate(dt);
        return static_cast<double>(w.moved->position.y);
      },
      [&w, &position, &velocity](int) {
        position = w.start;
        velocity = Vec3{0.0f, -9.8f * dt, 0.0f};
        const WorldBox box{Vec3{position.x - 0.25f, position.y, position.z - 0.25f},
                           Vec3{position.x + 0.25f, position.y + 2.0f, position.z + 0.25f}};
        float best = dt;
        for (const WorldBox& obstacle : w.obstacles) {
          float entry = 0.0f;
          if (textbookSweep(box, velocity, obstacle, dt, entry) && entry < best) best = entry;
        }
        position += velocity * best;
        return static_cast<double>(position.y);
      },
      bench_ratio::Counters{.goal = "goal_ratio"});
  theWorld = saved;
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMillisecond);

}  // namespace physics_bench

}  // namespace
