// Whole frames of the map view against golden logs of their draw calls:
// a map of 2 × 2 regions written by the map's writer and read back (a room
// under a roof of two groups, a crate the roof hides, walls, water, a tile
// past the limits), one light and two entities. The first frame redraws
// the whole view; in the second one entity has moved and only the dirty
// regions are drawn.
//
// tests/data/map/make_map_goldens.sh writes the logs anew (on purpose
// only: a changed log is a changed picture, to be looked at first).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/display/draw_context.h"
#include "tests/support/byte_streams.h"
#include "tests/support/map_view.h"

namespace {

using namespace map_view;
using byte_streams::ByteInput;
using byte_streams::ByteOutput;

constexpr std::uint16_t roofWest = 1;
constexpr std::uint16_t roofEast = 2;

// The section of the fixture map, as the map's writer stores it.
std::string fixtureSection() {
  ViewScene builder;
  MapManager& map = builder.map;
  map.ambient = ColorVector{0.3f, 0.3f, 0.35f};
  map.sunColour = ColorVector{0.4f, 0.37f, 0.3f};
  map.setLimits(MapBox{200, 0, 200, 320, 0, 320});
  const std::uint16_t floor = builder.addTile(16, 1, 16, 0, Tile::floorKind);
  const std::uint16_t wallX = builder.addTile(16, 16, 2);
  const std::uint16_t wallZ = builder.addTile(2, 16, 16);
  const std::uint16_t roof = builder.addTile(16, 1, 16);
  const std::uint16_t crate = builder.addTile(6, 6, 6, MapObjectCore::noShadowFlag);
  const std::uint16_t water = builder.addTile(16, 1, 16, MapObjectCore::animatedFlag, Tile::floorKind);
  const std::uint16_t edge = builder.addTile(16, 1, 16, MapObjectCore::outsideLimitsFlag, Tile::floorKind);
  for (std::int32_t x = 240; x < 272; x += 16)
    for (std::int32_t z = 240; z < 272; z += 16) {
      builder.place(floor, x, 0, z);
      builder.place(roof, x, 20, z).groupA = x < 256 ? roofWest : roofEast;
    }
  builder.place(wallX, 240, 1, 272);
  builder.place(wallX, 256, 1, 272);
  builder.place(wallZ, 272, 1, 240);
  builder.place(wallZ, 272, 1, 256);
  builder.place(crate, 244, 1, 260).auxValue = roofWest;
  builder.place(water, 224, 0, 240);
  builder.place(edge, 184, 0, 240);
  map.groups.resize(3);
  map.groups[roofWest].name = "roof_west";
  map.groups[roofWest].children = {roofEast};
  map.groups[roofEast].name = "roof_east";
  map.groupValues.assign(3, 1);
  // Numbered in the map's far-depth order, as a stored map is.
  std::vector<MapObjectCore*> all;
  for (MapRegion* region : map.grid)
    for (MapObjectCore* p : region->placements) all.push_back(p);
  std::stable_sort(all.begin(), all.end(), [](const MapObjectCore* a, const MapObjectCore* b) {
    return a->screenBox.farDepth > b->screenBox.farDepth;
  });
  for (std::size_t i = 0; i < all.size(); ++i) all[i]->drawOrder = static_cast<std::int32_t>(i + 1);
  ByteOutput out;
  EXPECT_TRUE(map.write(out.stream, nullptr, 0, 200, 1000));
  return out.bytes();
}

std::string goldenPath(const char* name) {
  const char* root = std::getenv("KEZ_SOURCE_DIR");
  return std::string(root ? root : ".") + "/tests/data/map/" + name;
}

// The log against the golden file, line by line; with KEZ_WRITE_GOLDEN set
// the file is written instead.
void expectGolden(const std::vector<std::string>& log, const char* name) {
  std::string text;
  for (const std::string& line : log) text += line + "\n";
  if (std::getenv("KEZ_WRITE_GOLDEN") != nullptr) {
    std::ofstream(goldenPath(name), std::ios::binary) << text;
    return;
  }
  std::ifstream in(goldenPath(name), std::ios::binary);
  ASSERT_TRUE(in) << goldenPath(name);
  std::stringstream golden;
  golden << in.rdbuf();
  std::istringstream a(golden.str()), b(text);
  std::string expected, actual;
  int line = 1;
  while (std::getline(a, expected)) {
    if (!std::getline(b, actual)) actual = "(nothing)";
    EXPECT_EQ(actual, expected) << name << " line " << line;
    ++line;
  }
  EXPECT_FALSE(std::getline(b, actual)) << name << " has more lines than its golden file, from: " << actual;
}

TEST(MapRenderGolden, AFullFrameAndAFrameWhereOneEntityMoved) {
  OptionScope restore;
  options.render.dynamicLight = true;
  options.render.dynamicShadow = true;
  map_view::clockNow = 500000;
  ViewScene scene;
  ByteInput in(fixtureSection());
  ASSERT_TRUE(scene.map.read(in.stream, nullptr, 0, 200, 1000));

  TestLight light;
  light.position = Vec3{64.0f, 1.0f, 64.0f};
  light.colour = ColorVector{0.5f, 0.35f, 0.2f};
  light.rangeSquared = 64.0f;
  scene.world.lights = {&light};
  ViewEntity& inside = scene.addEntity(250, 1, 250);
  inside.sprite = 7;
  ViewEntity& outside = scene.addEntity(230, 1, 262);
  outside.sprite = 8;

  // The focus in the room, under both roofs.
  scene.map.focus = Vec3{63.0f, 0.25f, 63.0f};
  scene.map.projection.setCentre(scene.map.focus);
  scene.prepare(1);
  scene.draw();
  ASSERT_EQ(scene.map.getGroupState(roofEast, true), 1);
  expectGolden(scene.render.log, "frame_full.txt");

  // The entity outside steps a unit along x; only what meets the dirty
  // regions is drawn.
  map_view::clockNow += 40;
  scene.render.log.clear();
  scene.map.dirtyRects.clear();
  scene.moveEntity(outside, 234, 1, 262);
  scene.world.moved = {&outside};
  scene.prepare(1);
  for (const Rect& r : scene.map.dirtyRects)
    scene.render.log.push_back(format("dirty %d %d %d %d", r.left, r.top, r.right, r.bottom));
  scene.render.wholeView = false;
  DrawContext context(nullptr, scene.map.dirtyRects, Point(0, 0));
  scene.render.drawContext = &context;
  scene.draw();
  scene.render.drawContext = nullptr;
  expectGolden(scene.render.log, "frame_moved.txt");
}

}  // namespace
