// The traps' hot paths, each against a plain reference in the same run:
// - BM_PressureMineScans: the think of 100 armed pressure mines among 1,000
//   standing entities of an enemy side spread over 256 x 256 units. Ours is
//   Trap::think (the map's sphere search, then the tests of each entity it
//   lists); the reference is a brute-force loop over all 1,000 entities
//   with the same distance and the same tests. The goal is a ratio of at
//   most 1.
// - BM_TriggerMineWalk: one frequency fired over 1,000 trigger mines of
//   which half are gone (no armed mine answers it). Ours is
//   World::detonateTriggerMines; the reference is one std::vector
//   erase-remove pass with the same test. Both start from a copy of the
//   list. The goal is a ratio of at most 3.
// "us" is our time per round, "ratio" ours over the reference.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/reference_ratio.h"
#include "engine/map/map_manager.h"
#include "game/entity/collectable/trap.h"
#include "game/world/world.h"

namespace {

constexpr int standerCount = 1000;
constexpr int mineCount = 100;
constexpr int triggerMineCount = 1000;

// Something standing on the map that a mine looks at: alive, with its
// turn, not walking.
class BenchStander : public Entity {
 public:
  bool isAlive() override { return true; }
  bool canTakeTurn() override { return true; }
};

// A small generator of the bench's own, so the layout never depends on
// the World's.
struct BenchLcg {
  std::uint32_t x = 4242;
  std::int32_t next(std::int32_t n) {
    x = x * 1664525u + 1013904223u;
    return static_cast<std::int32_t>((x >> 8) % static_cast<std::uint32_t>(n));
  }
};

struct Bench {
  World world;
  std::vector<Trap*> mines;
  std::vector<Entity*> standers;
  std::vector<EntityHandle> triggerList;

  Bench() {
    theWorld = &world;
    MapManager& map = world.mapManager();
    map.setBounds(MapBox{0, 0, 0, 1024, 64, 1024});
    map.buildGrid();
    map.mapReady = 1;
    world.players.resize(3);
    world.players[1].team = 1;
    world.players[2].team = 2;
    world.alignment[1][2] = world.alignment[2][1] = -10;
    BenchLcg rng;
    const auto spot = [&rng] {
      return Vec3{4.0f + static_cast<float>(rng.next(2480)) * 0.1f, 0.0f,
                  4.0f + static_cast<float>(rng.next(2480)) * 0.1f};
    };
    for (int i = 0; i < standerCount; ++i) {
      auto* stander = new BenchStander;
      world.allocateEntity(stander);
      stander->initDefaults();
      stander->playerIndex = 2;
      stander->box = MapBox{0, 0, 0, 2, 8, 2};
      stander->position = spot();
      stander->updateMapPosition();
      standers.push_back(stander);
    }
    for (int i = 0; i < mineCount; ++i) {
      auto* mine = static_cast<Trap*>(Trap::classType.create(true));
      mine->box = MapBox{0, 0, 0, 2, 1, 2};
      mine->position = spot();
      mine->updateMapPosition();
      mine->playerIndex = 1;
      mine->setTrapOwner(EntityHandle(), EntityHandle());
      // Spotted already: the scan's cost is the search and the tests.
      mine->trapHidden = false;
      mines.push_back(mine);
    }
    // Trigger mines off the map, every other one destroyed.
    for (int i = 0; i < triggerMineCount; ++i) {
      auto* mine = static_cast<Trap*>(Trap::classType.create(true));
      mine->itemType = "Trigger Mine";
      mine->frequency = static_cast<float>(1 + i % 9);
      mine->setTrapOwner(EntityHandle(), EntityHandle());
      if (i % 2 == 1) mine->destroy();
    }
    world.drainRemovalQueue();
    triggerList = world.triggerMines;
  }
};

Bench& bench() {
  static Bench* b = new Bench;
  return *b;
}

// The scan's per-entity tests over every entity, found by distance alone.
float plainScan(Bench& b, Trap& mine) {
  const float own = static_cast<float>((mine.box.x1 - mine.box.x0) + (mine.box.z1 - mine.box.z0));
  const float radius = own * 0.25f * 0.25f + 0.5f + 10.0f;
  float interval = 1.25f;
  for (Entity* other : b.standers) {
    const Vec3 d = other->position - mine.position;
    if (dot(d, d) > radius * radius) continue;
    if (!other->handle.isValid() || !other->isAlive() || mine.isFriendTo(other->handle) ||
        !other->canTakeTurn())
      continue;
    interval = 0.25f;
    const float contact =
        (static_cast<float>((other->box.x1 - other->box.x0) + (other->box.z1 - other->box.z0)) + own) *
        0.0625f;
    const float apart = length(d);
    const float gap = std::max(apart - contact, 0.001f);
    if (gap * gap <= 0.01f && other->isMoving()) return -1.0f;
  }
  return interval;
}

void BM_PressureMineScans(benchmark::State& state) {
  Bench& b = bench();
  // One call is the scan of every mine: the figures are per round.
  bench_ratio::compareToReference(
      state, 1, 1.0,
      [&b](int) {
        double sum = 0;
        for (Trap* mine : b.mines) {
          mine->think();
          sum += mine->nextEngineThink();
        }
        return sum;
      },
      [&b](int) {
        double sum = 0;
        for (Trap* mine : b.mines) sum += plainScan(b, *mine);
        return sum;
      });
}
BENCHMARK(BM_PressureMineScans)->Unit(benchmark::kMillisecond);

void BM_TriggerMineWalk(benchmark::State& state) {
  Bench& b = bench();
  bench_ratio::compareToReference(
      state, 1, 3.0,
      [&b](int) {
        b.world.triggerMines = b.triggerList;
        return static_cast<std::size_t>(b.world.detonateTriggerMines(100)) + b.world.triggerMines.size();
      },
      [&b](int) {
        std::vector<EntityHandle> list = b.triggerList;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](EntityHandle& h) { return !h.isValid() || !h.get()->isArmed(); }),
                   list.end());
        return list.size();
      });
  state.SetLabel(b.world.triggerMines.size() == triggerMineCount / 2 ? "half left" : "wrong list");
}
BENCHMARK(BM_TriggerMineWalk)->Unit(benchmark::kMicrosecond);

}  // namespace
