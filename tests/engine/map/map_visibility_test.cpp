// Visible sets: the viewport test of placements and entities, an entity
// met in several regions, the floor an entity takes its group from, the
// region range and the order in which regions are walked.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/support/map_view.h"

namespace {

using namespace map_view;

TEST(MapVisibility, APlacementTouchingTheViewportsEdgeIsNotVisible) {
  // The view is 800 × 600 centred on the map's origin: view coordinates
  // -400..400 and -300..300 lie inside.
  ViewScene scene;
  struct Case {
    const char* what;
    ScreenBox screen;
    bool visible;
  };
  const Case cases[] = {
      {"left on the right edge", ScreenBox{400, 0, 0, 420, 10, 0}, false},
      {"left a pixel inside", ScreenBox{399, 0, 0, 420, 10, 0}, true},
      {"right on the left edge", ScreenBox{-420, 0, 0, -400, 10, 0}, false},
      {"right a pixel inside", ScreenBox{-420, 0, 0, -399, 10, 0}, true},
      {"top on the bottom edge", ScreenBox{0, 300, 0, 10, 320, 0}, false},
      {"bottom on the top edge", ScreenBox{0, -320, 0, 10, -300, 0}, false},
      {"bottom a pixel inside", ScreenBox{0, -320, 0, 10, -299, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapObjectCore placement;
    placement.screenBox = c.screen;
    EXPECT_EQ(MapRegion::isTileOnScreen(placement, scene.render, scene.map.projection), c.visible);
  }
  // The projection's offset moves the placement too.
  MapObjectCore placement;
  placement.screenBox = ScreenBox{410, 0, 0, 420, 10, 0};
  scene.map.projection.setOffset(Point(-20, 0));
  EXPECT_TRUE(MapRegion::isTileOnScreen(placement, scene.render, scene.map.projection));
}

TEST(MapVisibility, AnEntityFiledInThreeRegionsIsListedOnce) {
  ViewScene scene(MapBox{0, 0, 0, 768, 256, 256});
  scene.addTile(8, 8, 8);
  ViewEntity& entity = scene.addEntity(250, 0, 100, 270);
  std::int32_t regions = 0;
  for (MapRegion* region : scene.map.grid)
    regions +=
        static_cast<std::int32_t>(std::count(region->entities.begin(), region->entities.end(), &entity));
  ASSERT_EQ(regions, 3);
  scene.map.projection.setCentre(entity.worldPosition());
  scene.prepare();
  const std::vector<MapObjectCore*>& list = scene.map.renderState->drawList;
  EXPECT_EQ(std::count(list.begin(), list.end(), &entity), 1);
  // The next frame takes it once again.
  scene.prepare();
  EXPECT_EQ(std::count(list.begin(), list.end(), &entity), 1);
}

TEST(MapVisibility, AHiddenEntityIsLeftOutButInTheEditorOnRequest) {
  OptionScope restore;
  ViewScene scene;
  ViewEntity& entity = scene.addEntity(4, 0, 4);
  entity.hidden = 1;
  scene.prepare();
  const std::vector<MapObjectCore*>& list = scene.map.renderState->drawList;
  EXPECT_EQ(std::count(list.begin(), list.end(), &entity), 0);
  options.editor.editorActive = true;
  options.editor.viewInvisibleEntities = true;
  scene.prepare();
  EXPECT_EQ(std::count(list.begin(), list.end(), &entity), 1);
}

TEST(MapVisibility, AnEntityTakesTheGroupOfTheHighestFloorAboveHeightZero) {
  ViewScene scene;
  const std::uint16_t floor = scene.addTile(8, 1, 8, 0, Tile::floorKind);
  const std::uint16_t crate = scene.addTile(8, 4, 8);
  scene.place(floor, 0, 0, 0).groupA = 7;

  // Above a floor at height 0 only: the entity keeps its group.
  ViewEntity& ground = scene.addEntity(2, 1, 2);
  ground.groupA = 5;
  scene.prepare();
  EXPECT_EQ(ground.groupA, 5);

  // Above floors at heights 1 and 2 (and a crate that is no floor): the
  // floor at 2.
  scene.place(floor, 16, 1, 0).groupA = 8;
  scene.place(floor, 16, 2, 0).groupA = 9;
  scene.place(crate, 16, 3, 0).groupA = 10;
  ViewEntity& upstairs = scene.addEntity(18, 2, 2);
  upstairs.groupA = 5;
  scene.prepare();
  EXPECT_EQ(upstairs.groupA, 9);
}

TEST(MapVisibility, AStandingEntitySeesAFloorPlacedMovedOrRemovedUnderIt) {
  // The probe's answer is kept while the entity stands and no placement
  // is filed or unfiled; each change under it must be seen the next frame.
  ViewScene scene;
  const std::uint16_t floor = scene.addTile(8, 1, 8, 0, Tile::floorKind);
  ViewEntity& entity = scene.addEntity(18, 2, 2);
  entity.groupA = 5;
  MapObject* low = nullptr;
  MapObject* high = nullptr;
  const auto takeAway = [&](MapObject* placement) {
    std::vector<MapObjectCore*>& list = scene.map.regionAt(0, 0)->placements;
    list.erase(std::find(list.begin(), list.end(), placement));
    scene.map.unfileFromSubcells(placement);
  };
  struct Step {
    const char* change;
    std::function<void()> apply;
    std::uint16_t group;
  };
  const Step steps[] = {
      {"nothing under it", [] {}, 5},
      {"a floor placed under it", [&] { (low = &scene.place(floor, 16, 1, 0))->groupA = 8; }, 8},
      {"a higher floor placed", [&] { (high = &scene.place(floor, 16, 2, 0))->groupA = 9; }, 9},
      {"the higher floor moved away",
       [&] {
         scene.map.unfileFromSubcells(high);
         high->box = MapBox{100, 2, 100, 108, 3, 108};
         high->updateScreenRect();
         scene.map.fileInSubcells(high);
       },
       8},
      {"the higher floor moved back",
       [&] {
         scene.map.unfileFromSubcells(high);
         high->box = MapBox{16, 2, 0, 24, 3, 8};
         high->updateScreenRect();
         scene.map.fileInSubcells(high);
       },
       9},
      {"the higher floor removed", [&] { takeAway(high); }, 8},
      {"the entity walked off the floors", [&] { scene.moveEntity(entity, 200, 2, 200); }, 8},
      {"the entity back on the lower floor", [&] { scene.moveEntity(entity, 18, 2, 2); }, 8},
      {"the lower floor removed too", [&] { takeAway(low); }, 8},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.change);
    step.apply();
    scene.prepare();
    EXPECT_EQ(scene.map.keptFloorUnder(entity), scene.map.floorUnder(entity));
    EXPECT_EQ(entity.groupA, step.group);
  }
  EXPECT_EQ(scene.map.keptFloorUnder(entity), nullptr);
  delete high;
  delete low;
}

TEST(MapVisibility, ANewGridDropsTheCachedPlacements) {
  // The placements in view are kept from frame to frame; a grid made anew
  // (as a map read does before its regions arrive) takes them with it.
  ViewScene scene;
  scene.place(scene.addTile(8, 1, 8), 0, 0, 0);
  scene.prepare();
  ASSERT_EQ(scene.map.renderState->visiblePlacements.size(), 1u);
  scene.map.filingChanged = 0;
  scene.map.buildGrid();
  scene.prepare();
  EXPECT_TRUE(scene.map.renderState->visiblePlacements.empty());
  EXPECT_TRUE(scene.map.renderState->drawList.empty());
}

TEST(MapVisibility, ARegionClearedDropsItsCachedPlacements) {
  // The placements in view are kept from frame to frame; a region emptied
  // (as a region read again does first) destroys the placements the cache
  // names.
  ViewScene scene;
  scene.place(scene.addTile(8, 1, 8), 0, 0, 0);
  scene.frame();
  ASSERT_EQ(scene.map.renderState->visiblePlacements.size(), 1u);
  scene.map.regionAt(0, 0)->clear();
  scene.frame();
  EXPECT_TRUE(scene.map.renderState->visiblePlacements.empty());
  EXPECT_TRUE(scene.map.renderState->drawList.empty());
}

TEST(MapVisibility, TheCachedPlacementsFollowAResizedOrMovedView) {
  // The focus stays where it is while the window grows, or while the view
  // is moved on the screen: the placements in view change all the same.
  struct Case {
    const char* what;
    Rect view;
    Point shift;
  };
  const Case cases[] = {{"grown", Rect(0, 0, 1600, 1200), Point(0, 0)},
                        {"shrunk", Rect(0, 0, 200, 150), Point(0, 0)},
                        {"none", Rect(0, 0, 0, 0), Point(0, 0)},
                        {"moved", Rect(0, 0, 800, 600), Point(300, -200)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ViewScene scene;
    scene.map.projection.setCentre(Vec3{64.0f, 0.0f, 64.0f});
    const std::uint16_t tile = scene.addTile(8, 1, 8);
    std::vector<MapObject*> placed;
    for (std::int32_t x = 0; x < 512; x += 24)
      for (std::int32_t z = 0; z < 512; z += 24) placed.push_back(&scene.place(tile, x, 0, z));
    scene.frame();
    scene.render.setViewCentred(c.view);
    scene.map.projection.setOffset(scene.map.projection.offset() + c.shift);
    scene.frame();
    std::size_t inView = 0;
    const std::vector<MapObjectCore*>& visible = scene.map.renderState->visiblePlacements;
    for (const MapObject* p : placed) {
      const bool listed = std::find(visible.begin(), visible.end(), p) != visible.end();
      const bool onScreen = MapRegion::isTileOnScreen(*p, scene.render, scene.map.projection);
      EXPECT_EQ(listed, onScreen) << p->box.x0 << "," << p->box.z0;
      if (onScreen) ++inView;
    }
    if (c.view.width() > 0) {
      EXPECT_GT(inView, 0u);
    }
  }
}

TEST(MapVisibility, AnEmptyGridGivesAnEmptyRange) {
  MapManager map;
  RecordingRender render;
  render.setViewCentred(Rect(0, 0, 800, 600));
  map.setRender(&render);
  EXPECT_EQ(map.visibleRegionRange(), MapManager::RegionRange{});
  WorldDouble world;
  map.preRender(&render, nullptr, 0, &world, {}, nullptr);
  EXPECT_TRUE(map.renderState->drawList.empty());
  map.setRender(nullptr);
}

TEST(MapVisibility, RegionsAreWalkedFromTheLastColumnAndRowToTheFirst) {
  ViewScene scene;
  const std::uint16_t tile = scene.addTile(8, 8, 8);
  // One placement near the shared corner in each region, all in view.
  MapObject& p00 = scene.place(tile, 248, 0, 248);
  MapObject& p10 = scene.place(tile, 256, 0, 248);
  MapObject& p01 = scene.place(tile, 248, 0, 256);
  MapObject& p11 = scene.place(tile, 256, 0, 256);
  scene.map.projection.setCentre(Vec3{64.0f, 0.0f, 64.0f});
  scene.prepare();
  const MapManager::RegionRange range = scene.map.visibleRegionRange();
  EXPECT_EQ(range.x0, 0);
  EXPECT_EQ(range.z0, 0);
  EXPECT_EQ(range.x1, 2);
  EXPECT_EQ(range.z1, 2);
  EXPECT_EQ(range.y1, 1);
  EXPECT_EQ(scene.map.renderState->visiblePlacements, (std::vector<MapObjectCore*>{&p11, &p10, &p01, &p00}));
}

}  // namespace
