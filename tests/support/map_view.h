#pragma once
// Test support for the map's scene render (its tests and benchmark): a
// renderer that records its draw
// calls as text, a World double that answers the lights, the sight and
// the ownership the render asks for, lights and entities whose answers the
// test sets, a clock the test steps, and a map of 2 × 2 regions with tiles
// held in memory into which placements and entities are put by hand.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/options.h"
#include "engine/image/iso_projection.h"
#include "engine/map/depth_order.h"
#include "engine/map/map_entity.h"
#include "engine/map/map_light_manager.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_region.h"
#include "engine/map/map_render_state.h"
#include "engine/map/map_world_view.h"
#include "engine/map/tile.h"
#include "engine/render/render.h"

namespace map_view {

// The frames' clock: tests set and step it.
inline std::uint64_t clockNow = 100000;
inline std::uint64_t testClock() { return clockNow; }

inline std::string format(const char* pattern, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, pattern, values...);
  return text;
}

// A colour as its three bytes, rounded: the records carry colours that are
// bytes / 255 already.
inline std::string bytesOf(const ColorVector& c) {
  const auto byte = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
  return format("%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
}

// Draws nothing; writes one line per draw call, answers the pixel tests
// from per-tile values and says whether it redraws the whole view.
class RecordingRender : public Render {
 public:
  RecordingRender() { setReferenceCount(1); }

  void drawTile(TileDrawRecord& r) override {
    const TileDrawRecord record = r;
    const ColorVector* c = record.cornerLights;
    const ColorVector tint = record.tint;
    log.push_back(format("tile %u at %d,%d corners %s %s %s %s tint %s %.3f top %u anim %u cut %u",
                         record.tileNumber, record.x, record.y, bytesOf(c[0]).c_str(), bytesOf(c[1]).c_str(),
                         bytesOf(c[2]).c_str(), bytesOf(c[3]).c_str(), bytesOf(tint).c_str(),
                         record.tintAmount, record.splitQuadrants, record.frameCounter, record.cutAway));
  }
  void precacheTiles(Status*) override {}
  float tileAlphaAt(std::uint32_t tileNumber, Point) override {
    ++tilePixelTests;
    const auto found = tileCoverage.find(tileNumber);
    return found == tileCoverage.end() ? 0.0f : found->second;
  }
  void drawSprite(SpriteDrawRecord& r) override {
    const SpriteDrawRecord record = r;
    const ColorVector* c = record.lights;
    const ColorVector tint = record.fadeColor;
    log.push_back(format("sprite %u at %d,%d corners %s tint %s %.3f fade %.3f overlay %u/%u partly %u",
                         record.spriteNumber, record.x, record.y, c ? bytesOf(c[0]).c_str() : "none",
                         bytesOf(tint).c_str(), record.fadeAmount, record.opacity, record.overlayMark,
                         record.overlayPass, record.partlySeen));
  }
  float spriteAlphaAt(SpriteDrawRecord&, Point) override { return 0.0f; }
  void drawBox3D(const Box3D& box, const IsoProjection&, const ColorVector& colour, bool filled) override {
    log.push_back(format("box %d %d %d %d %d %d colour %s %s", box.minX, box.minY, box.minZ, box.maxX,
                         box.maxY, box.maxZ, bytesOf(colour).c_str(), filled ? "filled" : "outline"));
  }
  void drawText(DrawContext*, const FontHolder*, const String&, Point, const ColorVector&) override {}
  void drawSpriteToContext(DrawContext*, SpriteDrawRecord&) override {}
  void purge() override {}
  void endMapPass() override { log.push_back("end"); }
  bool needsFullRedraw() override { return wholeView; }

  std::vector<std::string> log;
  std::map<std::uint32_t, float> tileCoverage;
  std::int32_t tilePixelTests = 0;
  bool wholeView = true;
};

// A map entity with a sprite number of its own; its pixel test answers
// what the test sets.
class ViewEntity : public MapEntity {
 public:
  void getDrawInfo(Render* render, SpriteDrawRecord& record) override {
    ++draws;
    record.spriteNumber = sprite;
    render->drawSprite(record);
  }
  float spritePixelTest(Render&, Point) override {
    ++pixelTests;
    return coverage;
  }

  std::uint16_t sprite = 1;
  float coverage = 0.0f;
  std::int32_t draws = 0;
  std::int32_t pixelTests = 0;
};

// A point light whose colour falls off linearly with the squared distance
// to its range; as a fog light it adds its colour with a fixed weight.
class TestLight : public MapEntity {
 public:
  ColorVector lightAt(const Vec3&, float squaredDistance) override {
    return colour * (1.0f - squaredDistance / rangeSquared);
  }
  bool getFogColor(const Vec3&, float, ColorVector& out, float& alpha) override {
    out = colour;
    alpha = weight;
    return true;
  }
  float lightRangeSquared() const override { return rangeSquared; }

  ColorVector colour{1.0f, 1.0f, 1.0f};
  float rangeSquared = 100.0f;
  float weight = 0.5f;
};

// What the World answers the render: its lights (fog lights apart), the
// sight of the local player's viewers (seen unless the test says
// otherwise), ownership and the entities moved in the last World frame.
class WorldDouble : public MapLightManager, public MapWorldView {
 public:
  void gatherLights(Render*, std::vector<MapEntity*>& colourLights, std::vector<MapEntity*>& tintLights,
                    std::int32_t) override {
    ++gathers;
    colourLights = lights;
    tintLights = fogLights;
  }
  std::int32_t canAnySee(const Player* player, const std::vector<MapEntity*>&, MapEntity* target) override {
    ++sightTests;
    if (player == nullptr) return 1;
    const auto found = sight.find(target);
    return found == sight.end() ? 1 : found->second;
  }
  bool isOwnedBy(const MapEntity* entity, const Player* player) override {
    return player != nullptr && owned.count(entity) != 0;
  }
  bool changedLastFrame(const MapEntity* entity) override { return moved.count(entity) != 0; }

  std::vector<MapEntity*> lights;
  std::vector<MapEntity*> fogLights;
  std::map<const MapEntity*, std::int32_t> sight;
  std::set<const MapEntity*> owned;
  std::set<const MapEntity*> moved;
  std::int32_t gathers = 0;
  std::int32_t sightTests = 0;
};

// The picture of a box of the given size bytes as the tiles' anchor and
// size give it: the box's projected outline relative to its min corner.
inline Rect boxPicture(std::int32_t sx, std::int32_t sy, std::int32_t sz) {
  const std::int32_t u = isoProjection.unit();
  const float h = isoProjection.heightScale();
  return Rect(-2 * u * sz, -(u * (sx + sz)) - static_cast<std::int32_t>(h * static_cast<float>(sy)),
              2 * u * sx, 0);
}

// A stand-in for the game's local player: only its address matters.
inline const Player* const localPlayer = reinterpret_cast<const Player*>(&clockNow);

class ViewScene {
 public:
  explicit ViewScene(const MapBox& bounds = MapBox{0, 0, 0, 512, 256, 512}) {
    map.millisecondSource = &testClock;
    map.worldView = &world;
    map.setBounds(bounds);
    map.buildGrid();
    render.setViewCentred(Rect(0, 0, 800, 600));
    map.setRender(&render);
  }
  ~ViewScene() {
    for (auto& entity : entities) map.removeObject(entity.get());
    map.clear();
    map.setRender(nullptr);
  }
  ViewScene(const ViewScene&) = delete;
  ViewScene& operator=(const ViewScene&) = delete;

  // A tile of the given size bytes, flags and kind in the map's table.
  std::uint16_t addTile(std::uint8_t sx, std::uint8_t sy, std::uint8_t sz, std::uint16_t flags = 0,
                        std::uint8_t kind = 0) {
    auto* tile = new Tile;
    tile->setSize(sx, sy, sz);
    tile->flags = flags;
    tile->kind = kind;
    map.tiles.push_back(tile);
    map.tileNames.push_back("tiles/memory.til");
    return static_cast<std::uint16_t>(map.tiles.size() - 1);
  }

  // A placement of the tile with its min corner at (x, y, z), kept by the
  // region of that corner in far-depth order.
  MapObject& place(std::uint16_t tileIndex, std::int32_t x, std::int32_t y, std::int32_t z) {
    const Tile& tile = *map.tiles[tileIndex];
    auto* placement = new MapObject;
    placement->tileIndex = tileIndex;
    placement->flags = tile.flags;
    placement->box = MapBox{x, y, z, x + tile.sizeX, y + tile.sizeY, z + tile.sizeZ};
    placement->screenExtents = boxPicture(tile.sizeX, tile.sizeY, tile.sizeZ);
    placement->mapFlags = MapObjectCore::placedBit;
    placement->updateScreenRect();
    MapRegion* region = map.regionAt(x >> 8, z >> 8);
    std::vector<MapObjectCore*>& list = region->placements;
    list.insert(std::upper_bound(list.begin(), list.end(), placement,
                                 [](const MapObjectCore* a, const MapObjectCore* b) {
                                   return a->screenBox.farDepth > b->screenBox.farDepth;
                                 }),
                placement);
    map.fileInSubcells(placement);
    return *placement;
  }

  // An entity with its box's min corner at (x, y, z) in map units, its
  // position there, a 16 × 30 picture standing on that point.
  ViewEntity& addEntity(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t size = 4) {
    auto entity = std::make_unique<ViewEntity>();
    entity->screenExtents = Rect(-8, -30, 8, 0);
    entity->visibleQueryStamp = -1;
    ViewEntity& e = *entity;
    entities.push_back(std::move(entity));
    moveEntity(e, x, y, z, size);
    return e;
  }
  void moveEntity(ViewEntity& entity, std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t size = 4) {
    entity.position =
        Vec3{static_cast<float>(x) * 0.25f, static_cast<float>(y) * 0.25f, static_cast<float>(z) * 0.25f};
    const MapBox box{x, y, z, x + size, y + 8, z + size};
    entity.box = box;
    entity.updateScreenRect();
    map.updateObject(&entity, box);
  }

  // One preparation at the World tick.
  void prepare(std::int32_t tick = 0, const Player* player = nullptr) {
    map.preRender(&render, player, tick, &world, viewers, nullptr);
  }
  void draw() { map.render(&render, nullptr); }
  // A preparation and a draw pass; the clock then moves on a frame.
  void frame(std::int32_t tick = 0, const Player* player = nullptr) {
    prepare(tick, player);
    draw();
    clockNow += 16;
  }

  ObjectDrawRecord* recordOf(const MapObjectCore& object) const { return drawRecordOf(object); }

  MapManager map;
  RecordingRender render;
  WorldDouble world;
  std::vector<MapEntity*> viewers;
  std::vector<std::unique_ptr<ViewEntity>> entities;
};

// Restores the option switches a test turns.
class OptionScope {
 public:
  OptionScope() : editor_(options.editor), render_(options.render) {}
  ~OptionScope() {
    options.editor = editor_;
    options.render = render_;
  }
  OptionScope(const OptionScope&) = delete;
  OptionScope& operator=(const OptionScope&) = delete;

 private:
  Options::Editor editor_;
  Options::Render render_;
};

}  // namespace map_view
