// The World's lights, each against its reference run in the same
// iterations:
// - the per-frame light collection (World::gatherLights) over 50 and 500
//   Light entities, a third of them in the view, against a plain loop over
//   an array of the same boxes doing the same corner projections and
//   overlap test; goal within 3×;
// - an uncached light level (World::getLightIndex) of an entity on the
//   search benchmarks' map, against one bare LineSearch of the same line
//   toward the sun; goal within 1.5×.
// "vs_reference" is the ratio, "limit" the goal.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/reference_ratio.h"
#include "bench/search_fixture.h"
#include "engine/image/iso_projection.h"
#include "engine/map/map_searches.h"
#include "engine/render/render.h"
#include "game/entity/unusable/light.h"
#include "game/world/world.h"

namespace {

// The figures under this file's own names: "vs_reference" the ratio,
// "limit" the goal.
bench_ratio::Counters lightCounters(const char* ours) {
  return bench_ratio::Counters{.ours = ours, .ratio = "vs_reference", .goal = "limit"};
}

// Draws nothing: the collection only reads its view.
class ViewOnlyRender : public Render {
 public:
  ViewOnlyRender() { setReferenceCount(1); }
  void drawTile(TileDrawRecord&) override {}
  void precacheTiles(Status*) override {}
  float tileAlphaAt(std::uint32_t, Point) override { return 1.0f; }
  void drawSprite(SpriteDrawRecord&) override {}
  float spriteAlphaAt(SpriteDrawRecord&, Point) override { return 1.0f; }
  void drawBox3D(const Box3D&, const IsoProjection&, const ColorVector&, bool) override {}
  void drawText(DrawContext*, const FontHolder*, const String&, Point, const ColorVector&) override {}
  void drawSpriteToContext(DrawContext*, SpriteDrawRecord&) override {}
  void purge() override {}
  bool needsFullRedraw() override { return true; }
};

struct Box {
  float b[6];
};

// The reference: the same four corner projections and strict overlap test
// over a plain array.
std::size_t referenceCollect(const std::vector<Box>& boxes, const IsoProjection& projection, const Rect& view,
                             Point offset, std::vector<const Box*>& out) {
  out.clear();
  for (const Box& box : boxes) {
    const float* b = box.b;
    const Point l = projection.worldToScreen(Vec3{b[0], b[1], b[5]});
    const Point r = projection.worldToScreen(Vec3{b[3], b[1], b[2]});
    const Point t = projection.worldToScreen(Vec3{b[3], b[4], b[5]});
    const Point d = projection.worldToScreen(Vec3{b[0], b[1], b[2]});
    if (l.x + offset.x < view.right && r.x + offset.x > view.left && t.y + offset.y < view.bottom &&
        d.y + offset.y > view.top)
      out.push_back(&box);
  }
  return out.size();
}

void LightCollection(benchmark::State& state) {
  World world;
  World* const saved = theWorld;
  theWorld = &world;
  const auto count = static_cast<std::size_t>(state.range(0));
  std::vector<Box> boxes;
  search_fixture::Lcg lcg;
  for (std::size_t i = 0; i < count; ++i) {
    auto* light = static_cast<Light*>(Light::classType.create(true));
    light->position = Vec3{static_cast<float>(lcg.next(120)), static_cast<float>(lcg.next(8)),
                           static_cast<float>(lcg.next(120))};
    light->radius = 2.0f + static_cast<float>(lcg.next(6));
    light->radiusSquared = light->radius * light->radius;
    Box box;
    light->getBounds(box.b);
    boxes.push_back(box);
  }
  ViewOnlyRender render;
  render.viewRect = Rect{0, 0, 800, 600};
  // The view over the middle of the lights' spread.
  const Point middle = world.mapManager().projection.worldToScreen(Vec3{60.0f, 0.0f, 60.0f});
  render.viewOffset = Point(400 - middle.x, 300 - middle.y);
  std::vector<MapEntity*> plain;
  std::vector<MapEntity*> fog;
  std::vector<const Box*> referenceOut;
  bench_ratio::compareToReference(
      state, 100, 3.0,
      [&](int i) {
        world.gatherLights(&render, plain, fog, i);
        return plain.size();
      },
      [&](int) {
        return referenceCollect(boxes, world.mapManager().projection, render.viewRect, render.viewOffset,
                                referenceOut);
      },
      lightCounters("collect_us"));
  state.counters["in_view"] = static_cast<double>(plain.size());
  state.counters["reference_in_view"] = static_cast<double>(referenceOut.size());
  for (EntityHandle light : std::vector<EntityHandle>(world.lightSources.begin(), world.lightSources.end()))
    light.get()->destroy();
  world.drainRemovalQueue();
  world.clear();
  theWorld = saved;
}

void LightIndexUncached(benchmark::State& state) {
  World world;
  World* const saved = theWorld;
  theWorld = &world;
  search_fixture::Fixture fixture(world.mapManager());
  // Entities standing among the fixture's walls and crates.
  std::vector<Entity*> standing;
  search_fixture::Lcg lcg;
  for (int i = 0; i < 64; ++i) {
    auto* entity = new Entity;
    world.allocateEntity(entity);
    entity->initDefaults();
    entity->box = MapBox{0, 0, 0, 4, 12, 4};
    entity->position =
        Vec3{static_cast<float>(20 + lcg.next(560)), 0.25f, static_cast<float>(20 + lcg.next(560))};
    entity->updateMapPosition();
    standing.push_back(entity);
  }
  const Vec3 d = world.mapManager().sunDirection;
  std::int64_t blocked = 0;
  bench_ratio::compareToReference(
      state, static_cast<int>(standing.size()), 1.5,
      [&](int i) { return world.getLightIndex(standing[static_cast<std::size_t>(i)]); },
      [&](int i) {
        Entity* entity = standing[static_cast<std::size_t>(i)];
        const Vec3 p = entity->position;
        const Vec3 from = p - d * 60.0f;
        const Vec3 to = p - d * 0.25f;
        const MapPoint f{static_cast<std::int32_t>(from.x * 4), static_cast<std::int32_t>(from.y * 4),
                         static_cast<std::int32_t>(from.z * 4)};
        const MapPoint t{static_cast<std::int32_t>(to.x * 4), static_cast<std::int32_t>(to.y * 4),
                         static_cast<std::int32_t>(to.z * 4)};
        const MapBox box{std::min(f.x, t.x),     std::min(f.y, t.y),     std::min(f.z, t.z),
                         std::max(f.x, t.x) + 1, std::max(f.y, t.y) + 1, std::max(f.z, t.z) + 1};
        LineSearch search(f, t, box, entity);
        world.mapManager().search(search);
        const int shadowed = search.hit != nullptr ? 1 : 0;
        blocked += shadowed;
        return shadowed;
      },
      lightCounters("query_us"));
  const double queries = static_cast<double>(state.iterations()) * static_cast<double>(standing.size());
  state.counters["shadowed_share"] = static_cast<double>(blocked) / queries;
  for (Entity* entity : standing) entity->destroy();
  world.drainRemovalQueue();
  world.clear();
  theWorld = saved;
}

}  // namespace

BENCHMARK(LightCollection)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(LightIndexUncached)->Unit(benchmark::kMicrosecond);
