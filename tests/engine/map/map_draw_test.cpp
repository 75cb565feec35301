// The draw pass: the pick list, the dirty regions, the animation counter,
// the editor's highlights and boxes, the overlay pass, and the draw calls
// of whole frames against golden logs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/display/draw_context.h"
#include "engine/profile/profile.h"
#include "tests/support/byte_streams.h"
#include "tests/support/map_view.h"
#include "tests/support/report_capture.h"

namespace {

using namespace map_view;

TEST(MapPickList, PointsAndRectanglesPickAsTheirRulesSay) {
  struct Case {
    const char* what;
    Rect pick;
    bool placed;
    std::uint16_t flags;
    Rect rect;
    float coverage;
    bool picked;
    bool pixelTested;
  };
  const Case cases[] = {
      {"a point inside an opaque tile", Rect(10, 5, 11, 6), true, 0, Rect(0, 0, 20, 10), 0.5f, true, true},
      {"a point over a tile's faint pixel", Rect(10, 5, 11, 6), true, 0, Rect(0, 0, 20, 10), 0.3f, false,
       true},
      {"a point on the right edge", Rect(10, 5, 11, 6), true, 0, Rect(0, 0, 10, 10), 1.0f, false, false},
      {"a point on the bottom edge", Rect(5, 10, 5, 10), true, 0, Rect(0, 0, 10, 10), 1.0f, false, false},
      {"a ladder anywhere inside", Rect(10, 5, 11, 6), true, MapObjectCore::ladderFlag, Rect(0, 0, 20, 10),
       0.0f, true, false},
      {"a 15 x 15 entity", Rect(10, 5, 11, 6), false, 0, Rect(0, 0, 15, 15), 0.0f, true, false},
      {"a 16 x 15 entity, faint", Rect(10, 5, 11, 6), false, 0, Rect(0, 0, 16, 15), 0.3f, false, true},
      {"a 16 x 15 entity, opaque", Rect(10, 5, 11, 6), false, 0, Rect(0, 0, 16, 15), 0.31f, true, true},
      {"a drag of two pixels overlapping", Rect(10, 5, 12, 6), true, 0, Rect(11, 0, 20, 10), 0.0f, true,
       false},
      {"a drag of two pixels touching", Rect(10, 5, 12, 6), true, 0, Rect(12, 0, 20, 10), 1.0f, false, false},
      {"a drag of two pixels, entity", Rect(10, 5, 12, 6), false, 0, Rect(0, 0, 11, 10), 0.0f, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ViewScene scene;
    scene.map.pickRect = c.pick;
    scene.render.tileCoverage[3] = c.coverage;
    ViewEntity entity;
    entity.coverage = c.coverage;
    MapObjectCore placement;
    placement.mapFlags = MapObjectCore::placedBit;
    placement.tileIndex = 3;
    placement.flags = c.flags;
    MapObjectCore* object = c.placed ? &placement : &entity;
    scene.map.addToPickList(&scene.render, object, c.rect);
    EXPECT_EQ(scene.map.pickList.count(), c.picked ? 1 : 0);
    EXPECT_EQ(scene.render.tilePixelTests + entity.pixelTests, c.pixelTested ? 1 : 0);
  }
}

TEST(MapPickList, TheTopmostObjectComesLast) {
  ViewScene scene;
  const std::uint16_t floor = scene.addTile(8, 1, 8);
  scene.render.tileCoverage[floor] = 1.0f;
  MapObject& placement = scene.place(floor, 0, 0, 0);
  ViewEntity& entity = scene.addEntity(2, 1, 2);
  entity.coverage = 1.0f;
  // A point straight above the view's centre lies on both.
  scene.map.pickRect = Rect(0, -30, 1, -29);
  scene.prepare();
  ASSERT_EQ(scene.map.pickList.count(), 2);
  EXPECT_EQ(scene.map.pickList.at(0), &placement);
  EXPECT_EQ(scene.map.pickList.at(1), &entity);
}

TEST(MapPickList, AnEntityTakenOffTheMapLeavesThePickList) {
  // The list is read between frames; an entity taken away may be deleted
  // before the next one.
  ViewScene scene;
  ViewEntity& entity = scene.addEntity(2, 1, 2);
  scene.map.pickRect = Rect(-100, -100, 100, 100);
  scene.prepare();
  ASSERT_EQ(scene.map.pickList.count(), 1);
  scene.map.removeObject(&entity);
  EXPECT_EQ(scene.map.pickList.count(), 0);
}

TEST(MapDirtyRects, RectanglesAreMovedToTheViewportAndClipped) {
  ViewScene scene;
  scene.render.setViewCentred(Rect(0, 0, 801, 601));
  scene.map.invalidateRect(Rect(-500, -10, -390, 10));
  scene.map.invalidateRect(Rect(500, 0, 600, 10));
  ASSERT_EQ(scene.map.dirtyRects.size(), 1u);
  EXPECT_EQ(scene.map.dirtyRects[0], Rect(0, 290, 10, 310));
  scene.map.dirtyRects.clear();
  scene.map.invalidateView();
  ASSERT_EQ(scene.map.dirtyRects.size(), 1u);
  EXPECT_EQ(scene.map.dirtyRects[0], Rect(0, 0, 801, 601));
  scene.map.scrollDirtyRects(5, -7);
  EXPECT_EQ(scene.map.dirtyRects[0], Rect(5, -7, 806, 594));
  // A view of no size takes nothing.
  scene.map.dirtyRects.clear();
  scene.render.setViewCentred(Rect(0, 0, 0, 0));
  scene.map.invalidateView();
  scene.map.invalidateRect(Rect(-5, -5, 5, 5));
  EXPECT_TRUE(scene.map.dirtyRects.empty());
}

TEST(MapDirtyRects, AnEntityDirtiesWhereItWasAndWhereItIs) {
  ViewScene scene;
  ViewEntity& entity = scene.addEntity(4, 0, 4);
  scene.prepare();
  ObjectDrawRecord& record = *scene.recordOf(entity);
  const Rect now = record.screenRect;
  const Rect grown(now.left - 20, now.top - 20, now.right + 20, now.bottom + 20);
  // Its first drawing remembered its place.
  EXPECT_EQ(record.lastDirtyRect, grown);

  // Filed: the previous and the current place, the current remembered.
  scene.map.dirtyRects.clear();
  record.lastDirtyRect = Rect(-100, -100, -90, -90);
  scene.map.invalidateEntity(&entity);
  RectList expected;
  expected.addRect(Rect(300, 200, 310, 210));
  expected.addRect(Rect(grown.left + 400, grown.top + 300, grown.right + 400, grown.bottom + 300));
  EXPECT_EQ(scene.map.dirtyRects.area(), expected.area());
  EXPECT_EQ(record.lastDirtyRect, grown);

  // Not filed: only the previous place.
  scene.map.removeObject(&entity);
  scene.map.dirtyRects.clear();
  scene.map.invalidateEntity(&entity);
  ASSERT_EQ(scene.map.dirtyRects.size(), 1u);
  EXPECT_EQ(scene.map.dirtyRects[0],
            Rect(grown.left + 400, grown.top + 300, grown.right + 400, grown.bottom + 300));
  EXPECT_TRUE(record.lastDirtyRect.isEmpty());
  scene.map.dirtyRects.clear();
  scene.map.invalidateEntity(&entity);
  EXPECT_TRUE(scene.map.dirtyRects.empty());
  // The projection's offset does not move what is remembered.
  scene.map.updateObject(&entity, entity.box);
  scene.map.projection.setOffset(Point(10, 0));
  scene.world.moved.insert(&entity);
  scene.prepare();
  EXPECT_EQ(scene.recordOf(entity)->lastDirtyRect, grown);
}

TEST(MapDirtyRects, AnEntityThatLeavesTheViewHasItsLastPictureRedrawn) {
  // It walks or flies out of the view by itself: the World only marks it
  // as changed, and an entity out of view is not prepared again. The
  // place it was last drawn in is redrawn when its record goes, or its
  // picture would stay on the screen.
  ViewScene scene;
  ViewEntity& entity = scene.addEntity(4, 0, 4);
  ViewEntity& standing = scene.addEntity(8, 0, 8);
  scene.prepare();
  const Rect last = scene.recordOf(entity)->lastDirtyRect;
  ASSERT_FALSE(last.isEmpty());
  scene.map.dirtyRects.clear();
  scene.moveEntity(entity, 4, 0, 3000);
  scene.world.moved.insert(&entity);
  scene.prepare();
  EXPECT_EQ(scene.recordOf(entity), nullptr);
  ASSERT_NE(scene.recordOf(standing), nullptr);
  RectList expected;
  expected.addRect(Rect(last.left + 400, last.top + 300, last.right + 400, last.bottom + 300));
  EXPECT_EQ(scene.map.dirtyRects.area(), expected.area());
  // Nothing is left to redraw once it is gone.
  scene.map.dirtyRects.clear();
  scene.prepare();
  EXPECT_TRUE(scene.map.dirtyRects.empty());
}

TEST(MapDrawRecords, TheFrameCounterRunsOnPastItsLargestValue) {
  // A host left running for years draws more frames than the counter
  // holds. It is only ever compared for equality: across the end of its
  // range the records of what stays in view are kept and each object is
  // listed once a frame.
  ViewScene scene;
  ViewEntity& entity = scene.addEntity(4, 0, 4);
  scene.place(scene.addTile(8, 1, 8), 8, 0, 8);
  scene.prepare();
  const ObjectDrawRecord* kept = scene.recordOf(entity);
  ASSERT_NE(kept, nullptr);
  scene.map.renderState->frameCounter = std::numeric_limits<std::int32_t>::max() - 1;
  for (std::int32_t frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    scene.world.moved.insert(&entity);
    scene.prepare();
    EXPECT_EQ(scene.recordOf(entity), kept);
    EXPECT_EQ(scene.map.renderState->records.size(), 2u);
    EXPECT_EQ(entity.visibleQueryStamp, scene.map.renderState->frameCounter);
  }
  EXPECT_EQ(scene.map.renderState->frameCounter, std::numeric_limits<std::int32_t>::min() + 1);
}

TEST(MapDirtyRects, ARendererLetGoIsNoLongerMeasuredAgainst) {
  // As at the World's teardown: the renderer goes first, then entities
  // that are destroyed ask for their rectangles to be redrawn.
  ViewScene scene;
  ViewEntity& entity = scene.addEntity(4, 0, 4);
  scene.prepare();
  scene.map.setRender(nullptr);
  EXPECT_EQ(scene.map.renderState->renderer, nullptr);
  scene.map.dirtyRects.clear();
  scene.map.invalidateObject(&entity);
  scene.map.invalidateView();
  EXPECT_TRUE(scene.map.dirtyRects.empty());
}

TEST(MapAnimation, TheCounterStepsAtMostOnceIn166Milliseconds) {
  ViewScene scene;
  const std::uint16_t water = scene.addTile(8, 1, 8, MapObjectCore::animatedFlag);
  scene.place(water, 0, 0, 0);
  std::uint64_t lastStep = 0;
  std::int32_t steps = 0;
  for (int frame = 0; frame < 200; ++frame) {
    const std::int32_t before = scene.map.animationCounter;
    scene.prepare();
    scene.draw();
    // A second draw in the same frame does not step again.
    scene.draw();
    if (scene.map.animationCounter != before) {
      EXPECT_EQ(scene.map.animationCounter, before + 1);
      if (steps > 0) {
        EXPECT_GE(map_view::clockNow - lastStep, 167u);
      }
      lastStep = map_view::clockNow;
      ++steps;
    }
    map_view::clockNow += frame % 3 == 0 ? 5 : 40;
  }
  EXPECT_GE(steps, 25);
  // The animated tile is drawn with the counter.
  const std::string& last = scene.render.log[scene.render.log.size() - 2];
  EXPECT_NE(last.find(" anim " + std::to_string(scene.map.animationCounter) + " "), std::string::npos)
      << last;
}

TEST(MapAnimation, TheCounterGoesOnAfterTheClockIsSetBack) {
  // A clock set back far (restarted) must not leave the next step where
  // the old clock would have reached it: the tiles would stand still.
  const std::uint64_t savedClock = map_view::clockNow;
  ViewScene scene;
  const std::uint16_t water = scene.addTile(8, 1, 8, MapObjectCore::animatedFlag);
  scene.place(water, 0, 0, 0);
  map_view::clockNow = 1000000000;
  scene.frame();
  map_view::clockNow = 1000;
  const std::int32_t before = scene.map.animationCounter;
  scene.map.dirtyRects.clear();
  scene.frame();
  EXPECT_EQ(scene.map.animationCounter, before + 1);
  // The animated tile is redrawn at that step too.
  EXPECT_FALSE(scene.map.dirtyRects.empty());
  // And from there every 166 ms as usual.
  for (int frame = 0; frame < 5; ++frame) scene.frame();
  const std::int32_t after = scene.map.animationCounter;
  map_view::clockNow += 200;
  scene.frame();
  EXPECT_EQ(scene.map.animationCounter, after + 1);
  map_view::clockNow = savedClock;
}

TEST(MapDraw, OnlyWhatMeetsTheClipRegionIsDrawn) {
  ViewScene scene;
  const std::uint16_t floor = scene.addTile(8, 1, 8);
  scene.place(floor, 0, 0, 0);
  scene.place(floor, 64, 0, 0);
  scene.prepare();
  scene.render.wholeView = false;
  RectList clip;
  clip.addRect(Rect(390, 290, 410, 310));
  DrawContext context(nullptr, clip, Point(0, 0));
  scene.render.drawContext = &context;
  scene.draw();
  scene.render.drawContext = nullptr;
  ASSERT_EQ(scene.render.log.size(), 2u);
  EXPECT_EQ(scene.render.log[0].rfind("tile 1 at ", 0), 0u);
  EXPECT_EQ(scene.render.log[1], "end");
}

TEST(MapDraw, TheEditorHighlightsAndBoxes) {
  OptionScope restore;
  options.editor.editorActive = true;
  options.editor.viewGraphic = true;
  options.editor.viewFlags = true;
  options.editor.viewBBox = true;
  struct Case {
    std::uint16_t flags;
    std::uint8_t kind;
    const char* colour;
  };
  const Case cases[] = {
      {MapObjectCore::outsideLimitsFlag | MapObjectCore::lowObjectFlag, 0, "404040"},
      {MapObjectCore::lowObjectFlag | MapObjectCore::flag0800, 0, "0000ff"},
      {MapObjectCore::flag0800, 0, "000080"},
      {MapObjectCore::ladderFlag, 0, "e6e600"},
      {MapObjectCore::tintedFlag | MapObjectCore::flag0001, 0, "00ff00"},
      {MapObjectCore::flag0001, 0, "008080"},
      {0, 0, "ffffff"},
      {MapObjectCore::lowObjectFlag | MapObjectCore::softObstacleFlag, 0, "8080ff"},
      {MapObjectCore::ladderFlag, 3, "ffff00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    ViewScene scene;
    const std::uint16_t tile = scene.addTile(8, 1, 8, c.flags, c.kind);
    scene.place(tile, 0, 0, 0);
    scene.frame();
    ASSERT_EQ(scene.render.log.size(), 3u);
    EXPECT_NE(scene.render.log[0].find(std::string("tint ") + c.colour + " 0.500"), std::string::npos)
        << scene.render.log[0];
    EXPECT_EQ(scene.render.log[1], std::string("box 0 0 0 8 1 8 colour ") + c.colour + " outline");
  }

  // Other levels are ghosted toward grey: 0.44 with the weight 0.7, blended
  // with the object's own tint.
  options.editor.viewFlags = false;
  options.editor.viewBBox = false;
  options.editor.viewLevelGhosting = true;
  ViewScene scene;
  scene.map.focus = Vec3{0.0f, 0.0f, 0.0f};
  TestLight fog;
  fog.colour = ColorVector{1.0f, 0.0f, 0.0f};
  fog.weight = 0.5f;
  scene.world.fogLights = {&fog};
  const std::uint16_t tile = scene.addTile(8, 1, 8);
  scene.place(tile, 0, 0, 0);
  scene.place(tile, 16, 2, 0);
  scene.frame();
  ASSERT_EQ(scene.render.log.size(), 3u);
  // Level 2, drawn first, is ghosted: (0.7 · 0.44 + 0.5 · red) / 1.2 with
  // the strength 0.7 + 0.5 - 0.35. Level 0 is the focus's.
  EXPECT_NE(scene.render.log[0].find("tint ac4141 0.850"), std::string::npos) << scene.render.log[0];
  EXPECT_NE(scene.render.log[1].find("tint ff0000 0.500"), std::string::npos) << scene.render.log[1];
}

TEST(MapDraw, AnEntityWithTheOverlayMarkIsDrawnTwice) {
  ViewScene scene;
  ViewEntity& entity = scene.addEntity(4, 0, 4);
  entity.entityFlags = MapEntity::overlayMarkBit;
  TestLight fog;
  fog.weight = 0.5f;
  scene.world.fogLights = {&fog};
  scene.frame();
  ASSERT_EQ(scene.render.log.size(), 3u);
  EXPECT_NE(scene.render.log[0].find("tint ffffff 0.500 fade 1.000 overlay 1/0"), std::string::npos)
      << scene.render.log[0];
  EXPECT_NE(scene.render.log[1].find("tint 000000 0.000 fade 1.000 overlay 1/1"), std::string::npos)
      << scene.render.log[1];
}

TEST(MapRender, EveryStepHasItsTimingSection) {
  ViewScene scene;
  scene.frame();
  for (const char* name : {"PreRender", "PreRender - Get Lights", "PreRender - Pass1", "PreRender - Pass2",
                           "PreRender - Lighting", "Render - Render", "RoofPoppingPop", "getVisibleTiles",
                           "getVisibleEntities", "** Render Test"}) {
    SCOPED_TRACE(name);
    bool found = false;
    for (Profile* p = Profile::first(); p != nullptr; p = p->next()) found = found || p->name() == name;
    EXPECT_TRUE(found);
  }
}

TEST(MapRender, WithoutARenderStateNothingHappens) {
  ViewScene scene;
  scene.place(scene.addTile(8, 1, 8), 0, 0, 0);
  scene.map.destroyRenderState();
  scene.prepare();
  scene.draw();
  EXPECT_TRUE(scene.render.log.empty());
  EXPECT_EQ(scene.map.preRenderMap(&scene.render, nullptr), nullptr);
}

TEST(MapRender, AMapPictureNoImageCanHoldIsRefusedWithAWarning) {
  const struct {
    const char* name;
    std::int32_t left, top, right, bottom;
    const char* told;
  } cases[] = {
      // Each side within the largest a picture may have, the two together
      // past the bytes one image can address.
      {"sides within the limit", 0, 0, 30000, 30000, "30000 x 30000 pixels: not drawn"},
      // A damaged map's placement spanning the whole coordinate range: its
      // sides multiplied overflow any integer.
      {"sides across the whole range", std::numeric_limits<std::int32_t>::min(),
       std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
       std::numeric_limits<std::int32_t>::max(), "4294967295 x 4294967295 pixels: not drawn"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ViewScene scene;
    MapObject& near = scene.place(scene.addTile(8, 1, 8), 0, 0, 0);
    near.screenBox.left = c.left;
    near.screenBox.top = c.top;
    near.screenBox.right = c.right;
    near.screenBox.bottom = c.bottom;
    ReportCapture warnings;
    EXPECT_EQ(scene.map.preRenderMap(&scene.render, nullptr), nullptr);
    EXPECT_EQ(warnings.countContaining(c.told), 1u);
  }
}

}  // namespace
