// Mission files and line of sight, each against its reference run in the
// same iterations:
// - loading a mission of 5,000 entities (and a map of 16 regions) from disk
//   through the file manager, against zlib's uncompress of the same body;
//   goal within 8×; its MB/s of body and the peak of memory taken through
//   operator new while it loads;
// - saving that mission, against zlib's compress2 of the same body at the
//   default level; goal within 3×; its peak of memory;
// - uncached World::lineOfSight between entities 25, 50 and 100 units apart
//   on the search benchmarks' map (walls, crates, bushes) and on open ground,
//   against a textbook 3-D DDA (Amanatides and Woo) over a plain occupancy
//   array of the same cells; goal within 10×;
// - a cached answer, against a std::map find in a map of the same size;
//   goal within 2×.
// "vs_reference" is the ratio, "limit" the goal.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/reference_ratio.h"
#include "bench/search_fixture.h"
#include "engine/file/string_file.h"
#include "engine/map/map_object.h"
#include "engine/map/map_region.h"
#include "engine/map/placement_record.h"
#include "engine/map/tile.h"
#include "engine/report/error_record.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"
#include "tests/support/map_data_tree.h"
#include "tests/support/scripted_entity.h"

namespace {

// Bytes taken through operator new now, and the most since the last reset.
std::atomic<std::int64_t> liveBytes{0};
std::atomic<std::int64_t> peakBytes{0};

void noteAllocation(void* p) {
  const std::int64_t now =
      liveBytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed) +
      static_cast<std::int64_t>(malloc_usable_size(p));
  std::int64_t peak = peakBytes.load(std::memory_order_relaxed);
  while (now > peak && !peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

}  // namespace

// Every allocation through operator new is measured; the replacements pair
// malloc with free, which the compiler cannot see through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  noteAllocation(p);
  return p;
}
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  liveBytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
#pragma GCC diagnostic pop

namespace {

// The figures under this file's own names: "vs_reference" the ratio,
// "limit" the goal.
bench_ratio::Counters missionCounters(const char* ours, const char* reference, double unitsPerSecond) {
  return bench_ratio::Counters{.ours = ours,
                               .reference = reference,
                               .ratio = "vs_reference",
                               .goal = "limit",
                               .unitsPerSecond = unitsPerSecond};
}

// Peak bytes above what was live when the measure began.
class PeakMeasure {
 public:
  PeakMeasure() : base_(liveBytes.load()) { peakBytes.store(base_); }
  double megabytes() const { return static_cast<double>(peakBytes.load() - base_) / (1024.0 * 1024.0); }

 private:
  std::int64_t base_;
};

class AcceptingHandler : public WorldHandler {
 public:
  bool onEntitySpeech(EntityHandle, const String&, std::uint32_t) override { return true; }
};

AcceptingHandler& handler() {
  static AcceptingHandler h;
  return h;
}

// A World made current for the fixture's life, the previous one put back.
struct CurrentWorld {
  CurrentWorld() : saved(theWorld), world(std::make_unique<World>()) {
    theWorld = world.get();
    world->worldHandler = &handler();
  }
  ~CurrentWorld() {
    world.reset();
    theWorld = saved;
  }
  World* saved;
  std::unique_ptr<World> world;
};

constexpr const char* missionPath = "missions/bench.mission";

std::string readDisk(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The mission of the load and save benchmarks on disk, with its body.
struct MissionFixture {
  map_data::MountedTree tree;
  std::string file;
  std::string body;
  std::string deflated;

  MissionFixture() {
    warningRecord.handler = nullptr;
    CurrentWorld current;
    World& world = *current.world;
    // A map of 4 × 4 regions of 200 placements each.
    MapManager& map = world.mapManager();
    map.setBounds(MapBox{0, 0, 0, 1024, 0, 1024});
    map.buildGrid();
    for (std::uint16_t i = 1; i <= 8; ++i) {
      auto* tile = new Tile;
      tile->setSize(8, static_cast<std::uint8_t>(i), 8);
      map.tileNames.push_back(("tiles/bench_" + std::to_string(i) + ".til").c_str());
      map.tiles.push_back(tile);
    }
    search_fixture::Lcg rng;
    for (MapRegion* region : map.grid) {
      for (int i = 0; i < 200; ++i) {
        PlacementRecord r;
        r.tileIndex = static_cast<std::uint16_t>(1 + rng.next(8));
        const std::int32_t x = region->origin.x + rng.next(240), z = region->origin.z + rng.next(240);
        r.box = MapBox{x, 0, z, x + 8, 1 + rng.next(16), z + 8};
        r.screenExtents = Rect(-48, -120, 48, 8);
        auto* placement = new MapObject;
        placement->initFromRecord(r);
        region->placements.push_back(placement);
        map.fileInSubcells(placement);
      }
    }
    for (int i = 0; i < 5000; ++i) {
      auto* e = static_cast<ScriptedEntity*>(ScriptedEntity::classType.create(true));
      e->counter = rng.next(10000);
      e->weight = static_cast<float>(rng.next(100)) * 0.5f;
      e->label = ("entity_" + std::to_string(i)).c_str();
      e->internalName = "bench_entity";
      e->position = Vec3{static_cast<float>(rng.next(250)), 0.0f, static_cast<float>(rng.next(250))};
    }
    for (int i = 0; i < 20; ++i) {
      Zone zone;
      zone.name = ("zone_" + std::to_string(i)).c_str();
      world.zones.push_back(zone);
      world.timers.setTimer(zone.name, i, true);
      world.variables.setVariable(zone.name, "value");
    }
    if (!world.writeMission(missionPath, nullptr, false, nullptr)) std::abort();
    file = readDisk(tree.root() / missionPath);
    // Header "<world>\0" "59\0", L, then the zlib stream.
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
      length |= static_cast<std::uint32_t>(static_cast<unsigned char>(file[11 + i])) << (8 * i);
    deflated = file.substr(15);
    body.assign(length, '\0');
    uLongf size = length;
    if (uncompress(reinterpret_cast<Bytef*>(body.data()), &size,
                   reinterpret_cast<const Bytef*>(deflated.data()),
                   static_cast<uLong>(deflated.size())) != Z_OK)
      std::abort();
  }
};

MissionFixture& missionFixture() {
  static MissionFixture fixture;
  return fixture;
}

void MissionLoad(benchmark::State& state) {
  MissionFixture& f = missionFixture();
  double peak = 0;
  std::string out(f.body.size(), '\0');
  // Each load into a World of its own, made and checked outside the timing.
  auto current = std::make_unique<CurrentWorld>();
  bench_ratio::compareToReference(
      state, 1, 8.0,
      [&](int) {
        const PeakMeasure measure;
        current->world->loadMission(missionPath, true, nullptr, false, nullptr);
        peak = std::max(peak, measure.megabytes());
        return 0;
      },
      [&](int) {
        uLongf size = static_cast<uLongf>(out.size());
        uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                   reinterpret_cast<const Bytef*>(f.deflated.data()), static_cast<uLong>(f.deflated.size()));
        benchmark::DoNotOptimize(out.data());
        return size;
      },
      missionCounters("load_ms", "reference_ms", 1e3),
      [&] {
        state.PauseTiming();
        current->world->checkLeaks();
        current.reset();
        current = std::make_unique<CurrentWorld>();
        state.ResumeTiming();
      });
  const double loadSeconds = state.counters["load_ms"] / 1e3;
  state.counters["body_MB_per_s"] = static_cast<double>(f.body.size()) / loadSeconds / 1e6;
  state.counters["peak_MB"] = peak;
  state.counters["body_MB"] = static_cast<double>(f.body.size()) / 1e6;
}

void MissionSave(benchmark::State& state) {
  MissionFixture& f = missionFixture();
  CurrentWorld current;
  current.world->loadMission(missionPath, true, nullptr, false, nullptr);
  double peak = 0;
  std::string out(compressBound(static_cast<uLong>(f.body.size())), '\0');
  bench_ratio::compareToReference(
      state, 1, 3.0,
      [&](int) {
        const PeakMeasure measure;
        if (!current.world->writeMission("missions/saved.mission", nullptr, false, nullptr))
          state.SkipWithError("the mission was not written");
        peak = std::max(peak, measure.megabytes());
        return 0;
      },
      [&](int) {
        uLongf size = static_cast<uLongf>(out.size());
        compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(f.body.data()),
                  static_cast<uLong>(f.body.size()), Z_DEFAULT_COMPRESSION);
        benchmark::DoNotOptimize(out.data());
        return size;
      },
      missionCounters("save_ms", "reference_ms", 1e3));
  const double saveSeconds = state.counters["save_ms"] / 1e3;
  state.counters["body_MB_per_s"] = static_cast<double>(f.body.size()) / saveSeconds / 1e6;
  state.counters["peak_MB"] = peak;
}

// ---- Line of sight.

// The cells of the search map up to 32 high, one bit a cell, from its
// blocking placements (soft obstacles and flagged objects are passed, as
// the block search passes them).
class Occupancy {
 public:
  static constexpr std::int32_t size = search_fixture::mapSize;
  static constexpr std::int32_t height = 32;

  // Empty without a fixture: open ground.
  explicit Occupancy(const search_fixture::Fixture* fixture)
      : bits_(std::size_t{size} * size * height / 64 + 1) {
    if (fixture == nullptr) return;
    for (const MapObject& o : fixture->scene.placements) {
      if ((o.flags & (MapObjectCore::softObstacleFlag | MapObjectCore::flag0800)) != 0) continue;
      for (std::int32_t x = std::max(o.box.x0, 0); x < std::min(o.box.x1, size); ++x)
        for (std::int32_t y = std::max(o.box.y0, 0); y < std::min(o.box.y1, height); ++y)
          for (std::int32_t z = std::max(o.box.z0, 0); z < std::min(o.box.z1, size); ++z) set(x, y, z);
    }
  }
  bool at(std::int32_t x, std::int32_t y, std::int32_t z) const {
    if (x < 0 || y < 0 || z < 0 || x >= size || y >= height || z >= size) return false;
    const std::size_t i =
        (std::size_t{static_cast<std::uint32_t>(y)} * size + static_cast<std::uint32_t>(z)) * size +
        static_cast<std::uint32_t>(x);
    return (bits_[i / 64] >> (i % 64)) & 1u;
  }

  // Amanatides and Woo: the cells from a's to b's, in order; true when none
  // is occupied.
  bool clear(const MapPoint& a, const MapPoint& b) const {
    std::int32_t cell[3] = {a.x, a.y, a.z};
    const std::int32_t end[3] = {b.x, b.y, b.z};
    double tMax[3], tDelta[3];
    std::int32_t step[3];
    for (int i = 0; i < 3; ++i) {
      const double d = static_cast<double>(end[i] - cell[i]);
      step[i] = d > 0 ? 1 : d < 0 ? -1 : 0;
      tDelta[i] = step[i] != 0 ? 1.0 / std::fabs(d) : INFINITY;
      tMax[i] = step[i] != 0 ? 0.5 * tDelta[i] : INFINITY;
    }
    for (;;) {
      if (at(cell[0], cell[1], cell[2])) return false;
      if (cell[0] == end[0] && cell[1] == end[1] && cell[2] == end[2]) return true;
      const int axis = tMax[0] < tMax[1] ? (tMax[0] < tMax[2] ? 0 : 2) : (tMax[1] < tMax[2] ? 1 : 2);
      if (tMax[axis] > 1.0) return true;
      cell[axis] += step[axis];
      tMax[axis] += tDelta[axis];
    }
  }

 private:
  void set(std::int32_t x, std::int32_t y, std::int32_t z) {
    const std::size_t i =
        (std::size_t{static_cast<std::uint32_t>(y)} * size + static_cast<std::uint32_t>(z)) * size +
        static_cast<std::uint32_t>(x);
    bits_[i / 64] |= std::uint64_t{1} << (i % 64);
  }
  std::vector<std::uint64_t> bits_;
};

struct SightFixture {
  CurrentWorld current;
  std::unique_ptr<search_fixture::Fixture> map;
  std::unique_ptr<Occupancy> occupancy;
  std::map<float, std::vector<std::pair<EntityHandle, EntityHandle>>> pairs_;

  // On the search benchmarks' map, or with open set on open ground (every
  // line is walked to its end).
  explicit SightFixture(bool open) {
    warningRecord.handler = nullptr;
    if (open) {
      current.world->mapManager().setBounds(search_fixture::mapBounds);
      current.world->mapManager().buildGrid();
    } else {
      map = std::make_unique<search_fixture::Fixture>(current.world->mapManager());
    }
    occupancy = std::make_unique<Occupancy>(map.get());
  }
  ~SightFixture() {
    current.world->checkLeaks();
    map.reset();
  }

  // Pairs of standing actor-sized entities whose eye and feet lie the
  // distance apart, in every direction, away from the map's edge; made once
  // for each distance.
  const std::vector<std::pair<EntityHandle, EntityHandle>>& pairs(float distance, int count) {
    auto& out = pairs_[distance];
    if (!out.empty()) return out;
    search_fixture::Lcg rng;
    const float ground = std::sqrt(distance * distance - eyeHeight * eyeHeight);
    for (int i = 0; i < count; ++i) {
      const float angle = static_cast<float>(rng.next(3600)) * 0.1f * 0.017453292f;
      const Vec3 a{120.0f + static_cast<float>(rng.next(400)), 0.0f,
                   120.0f + static_cast<float>(rng.next(400))};
      const Vec3 b = a + Vec3{std::cos(angle) * ground, 0.0f, std::sin(angle) * ground};
      out.emplace_back(standing(a), standing(b));
    }
    return out;
  }

  // 0.95 of an actor's 12 map units.
  static constexpr float eyeHeight = 12 * 0.25f * 0.95f;

 private:
  // Actors: the block search passes them, so that no pair stands in the
  // way of another.
  class Standing : public Entity {
   public:
    bool isActor() override { return true; }
  };

  EntityHandle standing(const Vec3& at) {
    auto* e = new Standing;
    current.world->allocateEntity(e);
    e->initDefaults();
    e->position = at;
    const std::int32_t x = static_cast<std::int32_t>(at.x * 4), z = static_cast<std::int32_t>(at.z * 4);
    e->box = MapBox{x - 2, 0, z - 2, x + 2, 12, z + 2};
    current.world->mapManager().updateObject(e, e->box);
    return e->handle;
  }
};

// Made current for the benchmark that asks for it.
SightFixture& sightFixture(bool open) {
  static SightFixture crowded(false);
  static SightFixture openGround(true);
  SightFixture& fixture = open ? openGround : crowded;
  theWorld = fixture.current.world.get();
  return fixture;
}

MapPoint eyeCell(EntityHandle handle) {
  Entity* e = handle.get();
  const float eye = e->position.y + static_cast<float>(e->box.y1 - e->box.y0) * 0.25f * 0.95f;
  return MapPoint{static_cast<std::int32_t>(e->position.x * 4), static_cast<std::int32_t>(eye * 4),
                  static_cast<std::int32_t>(e->position.z * 4)};
}

void LineOfSightUncached(benchmark::State& state) {
  SightFixture& f = sightFixture(state.range(1) != 0);
  World& world = *f.current.world;
  const auto& pairs = f.pairs(static_cast<float>(state.range(0)) - 0.001f, 256);
  std::vector<std::pair<MapPoint, MapPoint>> cells;
  for (const auto& [a, b] : pairs) cells.emplace_back(eyeCell(a), eyeCell(b));
  std::int64_t seen = 0, referenceSeen = 0;
  bench_ratio::compareToReference(
      state, static_cast<int>(pairs.size()), 10.0,
      [&](int i) {
        world.clearLineOfSight();
        const int clear = world.lineOfSight(pairs[i].first, pairs[i].second) ? 1 : 0;
        seen += clear;
        return clear;
      },
      [&](int i) {
        const int clear = f.occupancy->clear(cells[i].first, cells[i].second) ? 1 : 0;
        referenceSeen += clear;
        return clear;
      },
      missionCounters("query_us", "reference_us", 1e6));
  const double queries = static_cast<double>(state.iterations()) * static_cast<double>(pairs.size());
  state.counters["clear_share"] = static_cast<double>(seen) / queries;
  state.counters["reference_clear_share"] = static_cast<double>(referenceSeen) / queries;
}

// A fight of 30 entities: every pair asked once a tick, then asked again.
void LineOfSightCached(benchmark::State& state) {
  SightFixture& f = sightFixture(false);
  World& world = *f.current.world;
  const auto& pairs = f.pairs(20.0f, 435);
  std::map<std::uint32_t, bool> reference;
  world.clearLineOfSight();
  for (const auto& [a, b] : pairs) {
    world.lineOfSight(a, b);
    reference.emplace(LineOfSightCache::key(a.index, b.index), true);
  }
  bench_ratio::compareToReference(
      state, static_cast<int>(pairs.size()), 2.0,
      [&](int i) { return world.lineOfSight(pairs[i].second, pairs[i].first) ? 1 : 0; },
      [&](int i) {
        auto at = reference.find(LineOfSightCache::key(pairs[i].second.index, pairs[i].first.index));
        return at != reference.end() && at->second ? 1 : 0;
      },
      missionCounters("query_ns", "reference_ns", 1e9));
}

BENCHMARK(MissionLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(MissionSave)->Unit(benchmark::kMillisecond);
// Arguments: the distance; 0 the crowded map, 1 open ground.
BENCHMARK(LineOfSightUncached)->ArgsProduct({{25, 50, 100}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(LineOfSightCached)->Unit(benchmark::kMicrosecond);

}  // namespace
