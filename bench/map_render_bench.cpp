// The map view's frame: the depth sort, the visible entities with their
// floor probe, the preparation (first, steady and tick frames) and the draw
// pass of a frame in which one entity walks. Each case runs its reference
// in the same run and prints the ratio against the goal:
// - BM_DepthSort/n: depthSort of n objects of a dense scene (floors, walls,
//   crates, entities; the list as the view gathers it) against std::sort
//   of the same list by far depth; "ratio" goal below 4, "drawsBefore" the
//   comparisons the repair made per object; "us_median" and "ratio_median"
//   the same from the median time of one sort, which other work on a busy
//   machine moves far less than the means; the list is the same every
//   frame, as in a view where nothing moves, so the repair made on the
//   first is used again;
// - BM_DepthSortChanged/n: the same with a list that changed since the
//   last sort, so that the whole repair runs;
// - BM_DepthSortStepped/n: the same list while one entity steps before
//   each sort, as in a view where one walks;
// - BM_DepthSortRebuilt/n: lists of three lengths in turn (objects come
//   into view and leave it), so that the repair builds everything anew;
// - BM_VisibleEntities/probe: getVisibleEntities over the regions of the
//   view for 200 standing entities against the bare viewport test of the
//   same entities; "ns" per entity; with probe 1 a placement changed before
//   each frame, so every entity probes for its floor, with 0 nothing did
//   and each keeps its last answer;
// - BM_Prepare: a screen of about 2,000 placements, 100 entities and 20
//   lights; "first", "steady" and "tick" are the milliseconds of a first
//   frame (every record made, every shadow sampled), of a frame with
//   nothing changed and of a frame on a new World tick (everything relit);
//   "steady_per_tick" goal below 0.1;
// - BM_WalkingEntity: one entity steps each frame; "drawn_share" is the
//   share of the full redraw's objects the dirty regions draw (goal below
//   0.05), "ratio" the time of such a frame over a full redraw's.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/display/draw_context.h"
#include "tests/support/byte_streams.h"
#include "tests/support/map_view.h"

namespace {

using byte_streams::ByteInput;
using byte_streams::ByteOutput;
using map_view::TestLight;
using map_view::ViewEntity;
using map_view::ViewScene;
using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The engine's generator: fixtures are the same in every run.
struct Lcg {
  std::uint32_t x = 12345;
  std::int32_t next(std::int32_t n) {
    x = x * 214013u + 2531011u;
    return static_cast<std::int32_t>((x >> 16) & 0x7fff) % n;
  }
};

// Counts what it is asked to draw.
class CountingRender : public Render {
 public:
  CountingRender() { setReferenceCount(1); }
  void drawTile(TileDrawRecord&) override { ++drawn; }
  void precacheTiles(Status*) override {}
  float tileAlphaAt(std::uint32_t, Point) override { return 1.0f; }
  void drawSprite(SpriteDrawRecord&) override { ++drawn; }
  float spriteAlphaAt(SpriteDrawRecord&, Point) override { return 1.0f; }
  void drawBox3D(const Box3D&, const IsoProjection&, const ColorVector&, bool) override {}
  void drawText(DrawContext*, const FontHolder*, const String&, Point, const ColorVector&) override {}
  void drawSpriteToContext(DrawContext*, SpriteDrawRecord&) override {}
  void purge() override {}
  bool needsFullRedraw() override { return whole; }

  std::int64_t drawn = 0;
  bool whole = true;
};

// A dense scene round the middle of a 2 × 2-region map: a floor of 4 × 4
// tiles, and on half the cells a crate, a post or a wall piece; walls
// stand taller than the rest, so that their depth ranges overlap many.
struct DenseScene {
  ViewScene scene;
  CountingRender counting;
  std::vector<std::unique_ptr<TestLight>> lights;

  DenseScene() {
    counting.setViewCentred(Rect(0, 0, 800, 600));
    Lcg rng;
    {
      // Built, numbered in far-depth order and stored as a map is, then
      // read: the placements lie in their regions' blocks as in a game.
      ViewScene builder;
      const std::uint16_t floor = builder.addTile(4, 1, 4, 0, Tile::floorKind);
      const std::uint16_t crate = builder.addTile(4, 4, 4);
      const std::uint16_t post = builder.addTile(1, 12, 1);
      const std::uint16_t wallX = builder.addTile(4, 16, 1);
      const std::uint16_t wallZ = builder.addTile(1, 16, 4);
      for (std::int32_t x = 96; x < 416; x += 4)
        for (std::int32_t z = 96; z < 416; z += 4) {
          builder.place(floor, x, 0, z);
          switch (rng.next(8)) {
            case 0:
            case 1:
              builder.place(crate, x, 1, z);
              break;
            case 2:
              builder.place(post, x, 1, z);
              break;
            case 3:
              builder.place(wallX, x, 1, z);
              break;
            case 4:
              builder.place(wallZ, x, 1, z);
              break;
            default:
              break;
          }
        }
      std::vector<MapObjectCore*> all;
      for (MapRegion* region : builder.map.grid)
        for (MapObjectCore* p : region->placements) all.push_back(p);
      std::stable_sort(all.begin(), all.end(), [](const MapObjectCore* a, const MapObjectCore* b) {
        return a->screenBox.farDepth > b->screenBox.farDepth;
      });
      for (std::size_t i = 0; i < all.size(); ++i) all[i]->drawOrder = static_cast<std::int32_t>(i + 1);
      ByteOutput out;
      builder.map.write(out.stream, nullptr, 0, 200, 1000);
      ByteInput in(out.bytes());
      scene.map.read(in.stream, nullptr, 0, 200, 1000);
    }
    const Vec3 centre{64.0f, 0.0f, 64.0f};
    scene.map.focus = centre;
    scene.map.projection.setCentre(centre);
    for (int i = 0; i < 100; ++i) scene.addEntity(230 + rng.next(52), 1, 230 + rng.next(52));
    for (int i = 0; i < 20; ++i) {
      auto light = std::make_unique<TestLight>();
      light->position =
          Vec3{57.0f + static_cast<float>(rng.next(14)), 2.0f, 57.0f + static_cast<float>(rng.next(14))};
      light->colour = ColorVector{0.3f, 0.25f, 0.2f};
      light->rangeSquared = 36.0f;
      scene.world.lights.push_back(light.get());
      lights.push_back(std::move(light));
    }
  }
  void prepare(std::int32_t tick) {
    scene.map.preRender(&counting, nullptr, tick, &scene.world, {}, nullptr);
  }
};

DenseScene& dense() {
  static DenseScene scene;
  return scene;
}

// n objects of the dense scene as the view gathers them: the placements of
// a square round the middle, region by region in far-depth order, then the
// entities.
std::vector<MapObjectCore*> sortInput(std::size_t n) {
  DenseScene& d = dense();
  std::vector<MapObjectCore*> out;
  std::vector<MapObjectCore*> all;
  for (MapRegion* region : d.scene.map.grid)
    for (MapObjectCore* p : region->placements) all.push_back(p);
  // Nearest the middle first, then put back into the gathered order.
  std::vector<std::pair<std::int64_t, MapObjectCore*>> byDistance;
  for (MapObjectCore* p : all) {
    const std::int64_t dx = p->box.x0 - 256, dz = p->box.z0 - 256;
    byDistance.emplace_back(dx * dx + dz * dz, p);
  }
  std::stable_sort(byDistance.begin(), byDistance.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::size_t entities = std::min<std::size_t>(d.scene.entities.size(), n / 20);
  for (std::size_t i = 0; i + entities < n && i < byDistance.size(); ++i) out.push_back(byDistance[i].second);
  std::stable_sort(out.begin(), out.end(), [](const MapObjectCore* a, const MapObjectCore* b) {
    const std::int32_t ra = (a->box.x0 >> 8) * 2 + (a->box.z0 >> 8),
                       rb = (b->box.x0 >> 8) * 2 + (b->box.z0 >> 8);
    if (ra != rb) return ra > rb;
    return a->screenBox.farDepth > b->screenBox.farDepth;
  });
  for (std::size_t i = 0; i < entities; ++i) out.push_back(d.scene.entities[i].get());
  return out;
}

// Times depthSort against std::sort by far depth over the given lists in
// turn, and prints the ratio and the repair's comparisons per object.
// beforeEach, where given, changes the scene before each sort.
void compareDepthSort(benchmark::State& state, const std::vector<std::vector<MapObjectCore*>>& inputs,
                      const std::function<void()>& beforeEach = {}) {
  double ours = 0, reference = 0;
  std::uint64_t calls = 0;
  std::int64_t checksum = 0;
  std::size_t frame = 0;
  // Each sort's time, for the medians.
  std::vector<double> oursEach, referenceEach;
  for (auto _ : state) {
    const std::vector<MapObjectCore*>& input = inputs[frame++ % inputs.size()];
    if (beforeEach) beforeEach();
    std::vector<MapObjectCore*> a = input;
    std::vector<MapObjectCore*> b = input;
    drawsBeforeCalls = 0;
    const auto t0 = Clock::now();
    depthSort(a);
    const auto t1 = Clock::now();
    std::sort(b.begin(), b.end(), [](const MapObjectCore* x, const MapObjectCore* y) {
      return x->screenBox.farDepth > y->screenBox.farDepth;
    });
    const auto t2 = Clock::now();
    calls += drawsBeforeCalls;
    ours += seconds(t1 - t0);
    reference += seconds(t2 - t1);
    oursEach.push_back(seconds(t1 - t0));
    referenceEach.push_back(seconds(t2 - t1));
    checksum += a.front()->screenBox.farDepth + b.front()->screenBox.farDepth;
  }
  benchmark::DoNotOptimize(checksum);
  const double runs = static_cast<double>(state.iterations());
  const double objects = static_cast<double>(inputs.front().size());
  state.counters["objects"] = objects;
  state.counters["us"] = ours / runs * 1e6;
  state.counters["reference_us"] = reference / runs * 1e6;
  state.counters["ratio"] = ours / reference;
  const auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  const double oursMedian = median(oursEach);
  const double referenceMedian = median(referenceEach);
  state.counters["us_median"] = oursMedian * 1e6;
  state.counters["ratio_median"] = oursMedian / referenceMedian;
  state.counters["drawsBefore"] = static_cast<double>(calls) / runs / objects;
}

void BM_DepthSort(benchmark::State& state) {
  compareDepthSort(state, {sortInput(static_cast<std::size_t>(state.range(0)))});
}
BENCHMARK(BM_DepthSort)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same on a list that differs from the last ones sorted (three lists
// in turn, two of them with two entities in the other order): the whole
// repair runs.
void BM_DepthSortChanged(benchmark::State& state) {
  std::vector<std::vector<MapObjectCore*>> inputs(3, sortInput(static_cast<std::size_t>(state.range(0))));
  std::swap(inputs[1][inputs[1].size() - 1], inputs[1][inputs[1].size() - 2]);
  std::swap(inputs[2][inputs[2].size() - 3], inputs[2][inputs[2].size() - 4]);
  compareDepthSort(state, inputs);
}
BENCHMARK(BM_DepthSortChanged)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same list while its last entity walks four steps one way and four
// back: the repair is patched from the last one.
void BM_DepthSortStepped(benchmark::State& state) {
  const std::vector<MapObjectCore*> input = sortInput(static_cast<std::size_t>(state.range(0)));
  MapObjectCore* walker = input.back();
  const MapBox home = walker->box;
  std::int32_t step = 1;
  std::int32_t taken = 0;
  compareDepthSort(state, {input}, [&] {
    if (++taken % 4 == 0) step = -step;
    walker->box.x0 += step;
    walker->box.x1 += step;
    walker->updateScreenRect();
  });
  walker->box = home;
  walker->updateScreenRect();
}
BENCHMARK(BM_DepthSortStepped)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_DepthSortRebuilt(benchmark::State& state) {
  const std::vector<MapObjectCore*> input = sortInput(static_cast<std::size_t>(state.range(0)));
  compareDepthSort(state, {input, {input.begin() + 1, input.end()}, {input.begin() + 2, input.end()}});
}
BENCHMARK(BM_DepthSortRebuilt)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_VisibleEntities(benchmark::State& state) {
  ViewScene scene;
  Lcg rng;
  const std::uint16_t floor = scene.addTile(4, 1, 4, 0, Tile::floorKind);
  for (std::int32_t x = 200; x < 312; x += 4)
    for (std::int32_t z = 200; z < 312; z += 4) scene.place(floor, x, rng.next(3), z);
  std::vector<ViewEntity*> entities;
  for (int i = 0; i < 200; ++i)
    entities.push_back(&scene.addEntity(204 + rng.next(100), 3, 204 + rng.next(100)));
  scene.map.projection.setCentre(Vec3{64.0f, 0.0f, 64.0f});
  std::vector<MapObjectCore*> out;
  out.reserve(256);
  std::int32_t frame = 0;
  double ours = 0, reference = 0;
  std::int64_t found = 0;
  for (auto _ : state) {
    out.clear();
    ++frame;
    if (state.range(0) != 0) scene.map.notePlacementChange();
    const auto t0 = Clock::now();
    for (MapRegion* region : scene.map.grid) region->getVisibleEntities(scene.render, out, frame);
    const auto t1 = Clock::now();
    for (const ViewEntity* e : entities)
      found += MapRegion::isEntityOnScreen(*e, scene.render, scene.map.projection) ? 1 : 0;
    const auto t2 = Clock::now();
    found += static_cast<std::int64_t>(out.size());
    ours += seconds(t1 - t0);
    reference += seconds(t2 - t1);
  }
  benchmark::DoNotOptimize(found);
  const double runs = static_cast<double>(state.iterations());
  state.counters["listed"] = static_cast<double>(out.size());
  state.counters["ns"] = ours / runs / 200.0 * 1e9;
  state.counters["reference_ns"] = reference / runs / 200.0 * 1e9;
  state.counters["ratio"] = ours / reference;
}
BENCHMARK(BM_VisibleEntities)->ArgName("probe")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Prepare(benchmark::State& state) {
  DenseScene& d = dense();
  MapManager& map = d.scene.map;
  std::int32_t tick = 1000;
  double first = 0, steady = 0, ticked = 0;
  // The view takes the dirty regions after each frame.
  const auto timed = [&](std::int32_t at) {
    map.dirtyRects.clear();
    const auto t0 = Clock::now();
    d.prepare(at);
    return seconds(Clock::now() - t0);
  };
  for (auto _ : state) {
    map.createRenderState();
    map.filingChanged = 1;
    first += timed(tick);
    for (int i = 0; i < 4; ++i) {
      steady += timed(tick);
      ticked += timed(++tick);
    }
  }
  std::int64_t placements = 0, entities = 0;
  for (const ObjectDrawRecord* r : map.renderState->records)
    (r->object->isPlaced() ? placements : entities) += 1;
  const double runs = static_cast<double>(state.iterations());
  state.counters["placements"] = static_cast<double>(placements);
  state.counters["entities"] = static_cast<double>(entities);
  state.counters["lights"] = static_cast<double>(map.renderState->colourLights.size());
  state.counters["first"] = first / runs * 1e3;
  state.counters["steady"] = steady / runs / 4 * 1e3;
  state.counters["tick"] = ticked / runs / 4 * 1e3;
  state.counters["steady_per_tick"] = steady / ticked;
}
BENCHMARK(BM_Prepare)->Unit(benchmark::kMillisecond);

void BM_WalkingEntity(benchmark::State& state) {
  DenseScene& d = dense();
  ViewScene& s = d.scene;
  ViewEntity& walker = *s.entities.front();
  const MapBox start = walker.box;
  s.world.moved = {&walker};
  d.prepare(1);
  d.scene.map.render(&d.counting, nullptr);
  std::int64_t partial = 0, full = 0;
  double partialTime = 0, fullTime = 0;
  std::int32_t step = 0;
  for (auto _ : state) {
    ++step;
    s.moveEntity(walker, start.x0 + (step % 8), start.y0, start.z0);
    s.map.dirtyRects.clear();
    d.prepare(1);
    RectList dirty = s.map.dirtyRects;
    DrawContext context(nullptr, dirty, Point(0, 0));
    d.counting.drawContext = &context;
    d.counting.whole = false;
    d.counting.drawn = 0;
    const auto t0 = Clock::now();
    s.map.render(&d.counting, nullptr);
    const auto t1 = Clock::now();
    partial += d.counting.drawn;
    d.counting.whole = true;
    d.counting.drawn = 0;
    const auto t2 = Clock::now();
    s.map.render(&d.counting, nullptr);
    const auto t3 = Clock::now();
    full += d.counting.drawn;
    d.counting.drawContext = nullptr;
    partialTime += seconds(t1 - t0);
    fullTime += seconds(t3 - t2);
  }
  s.moveEntity(walker, start.x0, start.y0, start.z0);
  s.world.moved.clear();
  const double runs = static_cast<double>(state.iterations());
  state.counters["drawn"] = static_cast<double>(partial) / runs;
  state.counters["full"] = static_cast<double>(full) / runs;
  state.counters["drawn_share"] = static_cast<double>(partial) / static_cast<double>(full);
  state.counters["ratio"] = partialTime / fullTime;
}
BENCHMARK(BM_WalkingEntity)->Unit(benchmark::kMicrosecond);

}  // namespace
