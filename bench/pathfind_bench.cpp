// Path searches run over several thinks of every moving actor, so their
// cost per node and per think decides how many actors can search at once.
// Measured on the World's map holding three areas, each on a floor one cell
// thick (walkers stand at height 1):
// - a 64 × 64 open area, searched for a goal that cannot be reached, so
//   that every cell is expanded;
// - a 64 × 64 maze of corridors three cells wide, corner to corner;
// - a 192 × 192 area with pillars, searched over d = 150 cells with the
//   budgets of a player's move order (850 nodes a think, 9000 in all).
// "think_ms" is the time of one think at budget 850 in the maze.
// - moveStep for 50 and 200 actors walking to and fro on an open area of
//   192 × 192 cells, every actor's step once a tick.
//
// Reference, in the same run: a textbook grid A* written here (a
// std::priority_queue, 8 neighbours, no corner cutting, the same step costs
// and heuristic) over an occupancy grid made from the same map: a cell is
// free when the walker's box there touches nothing. "ns_per_node" is our
// time per node created, "ratio" ours over the reference's per node (goal
// at most 20). The walk's reference is one bare TouchSearch of each
// walker's box a tick: "step_ms" is our time a tick, "ratio" ours over the
// reference's (goal at most 4).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <queue>
#include <vector>

#include "bench/reference_ratio.h"
#include "bench/search_fixture.h"
#include "engine/map/map_searches.h"
#include "game/entity/actor/actor.h"
#include "game/entity/actor/path_finder.h"
#include "game/world/world.h"
#include "tests/game/entity/walker_fixture.h"

namespace {

using search_fixture::Lcg;
using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr MapPoint walkerBox{2, 8, 2};
constexpr std::int32_t ground = 1;

// An area of the map: its origin and size in cells.
struct Area {
  std::int32_t x0, z0, size;
};
constexpr Area openArea{0, 0, 64};
constexpr Area mazeArea{256, 0, 64};
constexpr Area wideArea{512, 0, 192};
constexpr Area walkArea{768, 0, 192};

// The occupancy of an area for the reference: 1 where the walker's box
// touches nothing.
struct Occupancy {
  Area area;
  std::vector<std::uint8_t> free;
  bool at(std::int32_t x, std::int32_t z) const {
    return x >= 0 && z >= 0 && x < area.size && z < area.size &&
           free[static_cast<std::size_t>(x * area.size + z)] != 0;
  }
};

struct Bench {
  World world;
  MapScene scene{world.mapManager(), MapBox{0, 0, 0, 1024, 256, 256}};
  Occupancy open, maze, wide;

  Bench() {
    theWorld = &world;
    for (const Area& a : {openArea, mazeArea, wideArea, walkArea})
      scene.place(MapBox{a.x0, 0, a.z0, a.x0 + a.size, ground, a.z0 + a.size});
    buildMaze();
    buildPillars();
    open = occupancy(openArea);
    maze = occupancy(mazeArea);
    wide = occupancy(wideArea);
  }

  void wall(std::int32_t x0, std::int32_t z0, std::int32_t x1, std::int32_t z1) {
    scene.place(MapBox{x0, ground, z0, x1, ground + 16, z1});
  }

  // A maze of 16 × 16 rooms four cells apart: walls one cell thick leave
  // corridors three cells wide, carved by a depth-first walk.
  void buildMaze() {
    constexpr int rooms = 16;
    std::vector<std::uint8_t> seen(rooms * rooms, 0);
    // Open sides: bit 0 east (+x), bit 1 north (+z).
    std::vector<std::uint8_t> open(rooms * rooms, 0);
    Lcg rng;
    rng.x = 4242;
    std::vector<int> stack{0};
    seen[0] = 1;
    while (!stack.empty()) {
      const int room = stack.back();
      const int rx = room / rooms, rz = room % rooms;
      int choices[4], n = 0;
      const int dx[4] = {1, -1, 0, 0}, dz[4] = {0, 0, 1, -1};
      for (int d = 0; d < 4; ++d) {
        const int nx = rx + dx[d], nz = rz + dz[d];
        if (nx >= 0 && nz >= 0 && nx < rooms && nz < rooms && !seen[nx * rooms + nz]) choices[n++] = d;
      }
      if (n == 0) {
        stack.pop_back();
        continue;
      }
      const int d = choices[rng.next(n)];
      const int next = (rx + dx[d]) * rooms + (rz + dz[d]);
      if (d == 0) open[room] |= 1;
      if (d == 1) open[next] |= 1;
      if (d == 2) open[room] |= 2;
      if (d == 3) open[next] |= 2;
      seen[next] = 1;
      stack.push_back(next);
    }
    const std::int32_t x0 = mazeArea.x0, z0 = mazeArea.z0;
    for (int rx = 0; rx < rooms; ++rx) {
      for (int rz = 0; rz < rooms; ++rz) {
        const std::int32_t x = x0 + rx * 4, z = z0 + rz * 4;
        // The wall on the east and north side of each room, and the post
        // at their corner.
        if (!(open[rx * rooms + rz] & 1) && rx + 1 < rooms) wall(x + 3, z, x + 4, z + 3);
        if (!(open[rx * rooms + rz] & 2) && rz + 1 < rooms) wall(x, z + 3, x + 3, z + 4);
        if (rx + 1 < rooms && rz + 1 < rooms) wall(x + 3, z + 3, x + 4, z + 4);
      }
    }
  }

  // Pillars of 3 × 3 cells about every 12 cells.
  void buildPillars() {
    Lcg rng;
    rng.x = 99;
    for (std::int32_t x = 8; x + 8 < wideArea.size; x += 12)
      for (std::int32_t z = 8; z + 8 < wideArea.size; z += 12) {
        const std::int32_t px = wideArea.x0 + x + rng.next(5), pz = wideArea.z0 + z + rng.next(5);
        wall(px, pz, px + 3, pz + 3);
      }
  }

  Occupancy occupancy(const Area& a) {
    Occupancy o{a, std::vector<std::uint8_t>(static_cast<std::size_t>(a.size * a.size), 0)};
    for (std::int32_t x = 0; x + walkerBox.x <= a.size; ++x)
      for (std::int32_t z = 0; z + walkerBox.z <= a.size; ++z) {
        TouchSearch touch(MapBox{a.x0 + x, ground, a.z0 + z, a.x0 + x + walkerBox.x, ground + walkerBox.y,
                                 a.z0 + z + walkerBox.z});
        world.mapManager().search(touch);
        o.free[static_cast<std::size_t>(x * a.size + z)] = touch.hit == nullptr ? 1 : 0;
      }
    return o;
  }
};

Bench& bench() {
  static Bench* b = new Bench;
  return *b;
}

// The textbook A*: nodes created (cells first reached) are counted.
std::int64_t referenceSearch(const Occupancy& o, std::int32_t sx, std::int32_t sz, std::int32_t gx,
                             std::int32_t gz, std::int32_t& created) {
  const std::int32_t n = o.area.size;
  std::vector<std::int32_t> g(static_cast<std::size_t>(n * n), 0x7fffffff);
  std::vector<std::uint8_t> closed(static_cast<std::size_t>(n * n), 0);
  using Entry = std::pair<std::int32_t, std::int32_t>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
  const auto h = [gx, gz](std::int32_t x, std::int32_t z) {
    return 10 * (std::abs(x - gx) + std::abs(z - gz));
  };
  g[static_cast<std::size_t>(sx * n + sz)] = 0;
  queue.emplace(h(sx, sz), sx * n + sz);
  created = 1;
  while (!queue.empty()) {
    const std::int32_t cell = queue.top().second;
    queue.pop();
    if (closed[static_cast<std::size_t>(cell)]) continue;
    closed[static_cast<std::size_t>(cell)] = 1;
    const std::int32_t x = cell / n, z = cell % n;
    if (x == gx && z == gz) return g[static_cast<std::size_t>(cell)];
    for (std::int32_t dx = -1; dx <= 1; ++dx)
      for (std::int32_t dz = -1; dz <= 1; ++dz) {
        if ((dx == 0 && dz == 0) || !o.at(x + dx, z + dz)) continue;
        if (dx != 0 && dz != 0 && (!o.at(x + dx, z) || !o.at(x, z + dz))) continue;
        const std::int32_t next = (x + dx) * n + (z + dz);
        const std::int32_t ng = g[static_cast<std::size_t>(cell)] + (dx != 0 && dz != 0 ? 10 : 8);
        if (ng >= g[static_cast<std::size_t>(next)]) continue;
        if (g[static_cast<std::size_t>(next)] == 0x7fffffff) ++created;
        g[static_cast<std::size_t>(next)] = ng;
        queue.emplace(ng + h(x + dx, z + dz), next);
      }
  }
  return -1;
}

// Our search to its end, as its thinks would run it (the first think in
// the constructor, one search step a think, the working sets released at
// the end); the nodes it created, counted before the release.
std::int32_t ourSearch(const Area& a, std::int32_t sx, std::int32_t sz, std::int32_t gx, std::int32_t gz,
                       std::int32_t perThink, std::int32_t total) {
  // A first think of one node, so that the count is taken before the end.
  PathFinder finder(MapPoint{a.x0 + sx, ground, a.z0 + sz}, MapPoint{a.x0 + gx, ground, a.z0 + gz}, walkerBox,
                    nullptr, 1, total, true, 0.0f, false, false, false);
  std::int32_t created = 0;
  while (!finder.searchFinished) {
    finder.perThinkBudget = std::min(perThink, total - finder.nodesUsed());
    finder.search();
    created = static_cast<std::int32_t>(finder.nodeCount());
  }
  finder.reset();
  benchmark::DoNotOptimize(finder.finalPoint());
  return created;
}

void compare(benchmark::State& state, const Area& a, const Occupancy& o, std::int32_t sx, std::int32_t sz,
             std::int32_t gx, std::int32_t gz, std::int32_t perThink, std::int32_t total) {
  bench();
  double ours = 0, reference = 0;
  double ourNodes = 0, referenceNodes = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ourNodes += ourSearch(a, sx, sz, gx, gz, perThink, total);
    const auto t1 = Clock::now();
    std::int32_t created = 0;
    benchmark::DoNotOptimize(referenceSearch(o, sx, sz, gx, gz, created));
    const auto t2 = Clock::now();
    referenceNodes += created;
    ours += seconds(t1 - t0);
    reference += seconds(t2 - t1);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["nodes"] = ourNodes / iterations;
  state.counters["reference_nodes"] = referenceNodes / iterations;
  state.counters["nodes_per_s"] = ourNodes / ours;
  state.counters["ns_per_node"] = ours / ourNodes * 1e9;
  state.counters["reference_ns_per_node"] = reference / referenceNodes * 1e9;
  state.counters["ratio"] = (ours / ourNodes) / (reference / referenceNodes);
  state.counters["search_ms"] = ours / iterations * 1e3;
}

// Every cell of the open area: the goal lies off the floor.
void BM_OpenAreaExplored(benchmark::State& state) {
  compare(state, openArea, bench().open, 2, 2, 200, 200, 100000, 100000);
}
BENCHMARK(BM_OpenAreaExplored)->Unit(benchmark::kMillisecond);

void BM_MazeCornerToCorner(benchmark::State& state) {
  compare(state, mazeArea, bench().maze, 0, 0, 60, 60, 100000, 100000);
}
BENCHMARK(BM_MazeCornerToCorner)->Unit(benchmark::kMillisecond);

// A player's move order over 150 cells: 850 a think, 9000 in all.
void BM_WholeSearchOver150Cells(benchmark::State& state) {
  compare(state, wideArea, bench().wide, 20, 20, 170, 20, 850, 9000);
}
BENCHMARK(BM_WholeSearchOver150Cells)->Unit(benchmark::kMillisecond);

// One think of budget 850 in the maze: the constructor runs it.
void BM_ThinkAtBudget850(benchmark::State& state) {
  bench();
  double total = 0;
  double nodes = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    PathFinder finder(MapPoint{mazeArea.x0, ground, mazeArea.z0},
                      MapPoint{mazeArea.x0 + 60, ground, mazeArea.z0 + 60}, walkerBox, nullptr, 850, 9000,
                      true, 0.0f, false, false, false);
    const auto t1 = Clock::now();
    total += seconds(t1 - t0);
    nodes += finder.nodesUsed();
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["think_ms"] = total / iterations * 1e3;
  state.counters["nodes"] = nodes / iterations;
}
BENCHMARK(BM_ThinkAtBudget850)->Unit(benchmark::kMillisecond);

// Walkers in rows on the walk area, each going to and fro over 30 cells,
// clear of the others.
struct Walkers {
  map_data::MountedTree tree;
  std::vector<Actor*> actors;
  std::vector<Vec3> ends[2];
  std::vector<int> leg;

  explicit Walkers(int count) {
    bench();
    tree.write("sprites/walker.spr", walker_test::walkerSpriteBytes());
    for (int i = 0; i < count; ++i) {
      auto* actor = static_cast<Actor*>(Actor::classType.create(true));
      actor->status.hitPoints = 30;
      actor->attributes.recompute();
      actor->setSprite("sprites/walker.spr");
      const float row = static_cast<float>(walkArea.z0 + 4 + (i % 40) * 4);
      const float column = static_cast<float>(walkArea.x0 + 8 + (i / 40) * 36);
      actor->position = Vec3{column * 0.25f, ground * 0.25f, row * 0.25f};
      actor->updateMapPosition();
      actors.push_back(actor);
      ends[0].push_back(actor->position);
      ends[1].push_back(actor->position + Vec3{7.5f, 0.0f, 0.0f});
      leg.push_back(1);
    }
  }
  ~Walkers() {
    for (Actor* actor : actors) actor->destroy();
    bench().world.drainRemovalQueue();
  }
  Walkers(const Walkers&) = delete;
  Walkers& operator=(const Walkers&) = delete;

  // Orders the walkers whose walk is over on to the other end, and runs
  // the searches: none of it is timed.
  void prepare() {
    for (std::size_t i = 0; i < actors.size(); ++i) {
      Actor& a = *actors[i];
      if (a.pathFinder == nullptr) {
        leg[i] = 1 - leg[i];
        a.moveTo(ends[leg[i]][i], false, 0.0f, 1.0f, 0);
      }
      while (a.pathFinder != nullptr && !a.pathFinder->searchFinished) a.searchPath();
    }
  }
};

void BM_MoveStep(benchmark::State& state) {
  Walkers walkers(static_cast<int>(state.range(0)));
  MapManager& map = bench().world.mapManager();
  walkers.prepare();
  // One call is a tick of every walker's step; each walker is made ready for
  // the next tick outside the timing.
  bench_ratio::compareToReference(
      state, 1, bench_ratio::noGoal,
      [&walkers](int) {
        for (Actor* actor : walkers.actors) actor->moveStep();
        return 0;
      },
      [&](int) {
        std::int64_t touched = 0;
        for (Actor* actor : walkers.actors) {
          TouchSearch touch(actor->box, actor);
          map.search(touch);
          touched += touch.hit != nullptr ? 1 : 0;
        }
        return touched;
      },
      bench_ratio::Counters{.ours = "step_ms", .reference = "reference_ms", .unitsPerSecond = 1e3},
      [&walkers] { walkers.prepare(); });
}
BENCHMARK(BM_MoveStep)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
