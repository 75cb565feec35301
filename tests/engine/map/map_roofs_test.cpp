// Roof popping and object visibility: the roof probe round the focus, the
// hold of a popped roof, the groups' effect on what is drawn, the editor's
// filters, and the fog of war of entities.

#include <gtest/gtest.h>

#include "tests/support/map_view.h"

namespace {

using namespace map_view;

constexpr std::uint16_t roofGroup = 1;

// A view centred on the focus at map (108, 0, 108), with one group.
struct RoofScene : ViewScene {
  RoofScene() {
    map.groups.resize(2);
    map.groupValues.assign(2, 1);
    setFocus(Vec3{27.0f, 0.0f, 27.0f});
    roof = addTile(8, 1, 8);
    piece = addTile(8, 8, 8);
  }
  void setFocus(const Vec3& at) {
    map.focus = at;
    map.projection.setCentre(at);
  }
  // The probe alone: the frame's focus, then the roof popping.
  void probe() {
    map.renderState->renderer = &render;
    map.updateFrameState();
    map.popRoofs();
  }
  MapObject& roofAt(std::int32_t x, std::int32_t y, std::int32_t z) {
    MapObject& p = place(roof, x, y, z);
    p.groupA = roofGroup;
    return p;
  }
  std::int32_t roofState() { return map.getGroupState(roofGroup, true); }
  bool culled(const MapObjectCore& object) {
    return recordOf(object) == nullptr || recordOf(object)->culled != 0;
  }

  std::uint16_t roof = 0;
  std::uint16_t piece = 0;
};

TEST(MapRoofs, TheProbeNeedsARoofAboveAllFourCorners) {
  // Probes at x and z 105 and 110; roof pieces of 8 × 8 at height 20.
  RoofScene scene;
  scene.roofAt(100, 20, 100);
  scene.roofAt(108, 20, 100);
  scene.roofAt(100, 20, 108);
  scene.probe();
  EXPECT_EQ(scene.roofState(), 0);
  scene.roofAt(108, 20, 108);
  scene.probe();
  EXPECT_EQ(scene.roofState(), 1);
}

TEST(MapRoofs, ARoofMustStandMoreThanFourUnitsAboveTheFocus) {
  RoofScene scene;
  scene.roofAt(104, 4, 104);
  scene.probe();
  EXPECT_EQ(scene.roofState(), 0);
  RoofScene higher;
  higher.roofAt(104, 5, 104);
  higher.probe();
  EXPECT_EQ(higher.roofState(), 1);
}

TEST(MapRoofs, ALeftRoofIsHeldTwoHundredFramesThenRedrawn) {
  RoofScene scene;
  scene.roofAt(104, 20, 104);
  scene.frame();
  ASSERT_EQ(scene.roofState(), 1);
  // Away from the roof: neither rule pops it any more.
  scene.setFocus(Vec3{100.0f, 0.0f, 100.0f});
  for (int frame = 1; frame < 200; ++frame) {
    scene.map.dirtyRects.clear();
    scene.frame();
    ASSERT_EQ(scene.roofState(), 1) << frame;
  }
  scene.map.dirtyRects.clear();
  scene.frame();
  EXPECT_EQ(scene.roofState(), 0);
  EXPECT_EQ(scene.map.dirtyRects.area(), 800 * 600);
}

TEST(MapRoofs, GroupsDecideWhatIsDrawn) {
  OptionScope restore;
  RoofScene scene;
  MapObject& roofPiece = scene.roofAt(104, 20, 104);
  MapObject& keeps = scene.roofAt(112, 20, 104);
  keeps.flags = MapObjectCore::keepsShowingFlag;
  MapObject& inside = scene.place(scene.piece, 112, 1, 112);
  inside.auxValue = roofGroup;
  // Away from the roof first: it stands, what it hides is hidden.
  scene.setFocus(Vec3{40.0f, 0.0f, 40.0f});
  scene.map.projection.setCentre(Vec3{27.0f, 0.0f, 27.0f});
  scene.frame();
  EXPECT_FALSE(scene.culled(roofPiece));
  EXPECT_FALSE(scene.culled(keeps));
  EXPECT_TRUE(scene.culled(inside));
  // Under it: the roof goes, what it hid shows, a piece flagged to stay
  // stays.
  scene.setFocus(Vec3{27.0f, 0.0f, 27.0f});
  scene.frame();
  ASSERT_EQ(scene.roofState(), 1);
  EXPECT_TRUE(scene.culled(roofPiece));
  EXPECT_FALSE(scene.culled(keeps));
  EXPECT_FALSE(scene.culled(inside));
}

TEST(MapRoofs, InvisibleTilesShowOnlyInTheEditorOnRequest) {
  OptionScope restore;
  RoofScene scene;
  MapObject& invisible = scene.place(scene.piece, 100, 0, 100);
  invisible.flags = MapObjectCore::invisibleFlag;
  struct Case {
    bool editor;
    bool view;
    bool drawn;
  };
  for (const Case c : {Case{false, true, false}, Case{true, false, false}, Case{true, true, true}}) {
    SCOPED_TRACE(testing::Message() << c.editor << c.view);
    options.editor.editorActive = c.editor;
    options.editor.viewInvisibleTiles = c.view;
    scene.frame();
    EXPECT_EQ(!scene.culled(invisible), c.drawn);
  }
}

TEST(MapFogOfWar, AHiddenEntitySeenOnlyPartlyStaysHidden) {
  RoofScene scene;
  ViewEntity& entity = scene.addEntity(108, 0, 108);
  entity.entityFlags = MapEntity::hiddenUntilSeenBit;
  scene.world.sight[&entity] = 2;
  scene.frame(0, localPlayer);
  EXPECT_TRUE(scene.culled(entity));
  EXPECT_EQ(entity.entityFlags & MapEntity::hiddenUntilSeenBit, MapEntity::hiddenUntilSeenBit);
  EXPECT_EQ(entity.draws, 0);

  // Seen fully once: revealed for good, and no sight test after.
  scene.world.sight[&entity] = 1;
  scene.frame(0, localPlayer);
  EXPECT_FALSE(scene.culled(entity));
  EXPECT_EQ(entity.entityFlags & (MapEntity::hiddenUntilSeenBit | MapEntity::revealedBit),
            MapEntity::revealedBit);
  scene.world.sight[&entity] = 0;
  const std::int32_t tests = scene.world.sightTests;
  scene.frame(0, localPlayer);
  EXPECT_EQ(scene.world.sightTests, tests);
  EXPECT_FALSE(scene.culled(entity));
}

TEST(MapFogOfWar, AnEntityInSightStartsFullyFaded) {
  RoofScene scene;
  ViewEntity& entity = scene.addEntity(108, 0, 108);
  scene.frame(0, localPlayer);
  EXPECT_EQ(scene.recordOf(entity)->fade, 1.0f);
  EXPECT_EQ(entity.draws, 1);
}

TEST(MapFogOfWar, AnEntityLeavingSightFadesOutAndIsDrawnUntilItsFadeIsZero) {
  RoofScene scene;
  ViewEntity& entity = scene.addEntity(108, 0, 108);
  scene.frame(0, localPlayer);
  ASSERT_EQ(scene.recordOf(entity)->fade, 1.0f);
  scene.world.sight[&entity] = 0;
  // 1/8 second a frame: eight frames from 1 to 0, each drawn.
  for (int frame = 1; frame <= 8; ++frame) {
    map_view::clockNow += 125 - 16;
    scene.frame(0, localPlayer);
    EXPECT_NEAR(scene.recordOf(entity)->fade, 1.0f - 0.125f * static_cast<float>(frame), 1e-4f) << frame;
    EXPECT_FALSE(scene.culled(entity)) << frame;
  }
  map_view::clockNow += 125 - 16;
  scene.frame(0, localPlayer);
  EXPECT_TRUE(scene.culled(entity));
}

TEST(MapFogOfWar, AFadeSnapsToZeroAtOneTwentieth) {
  RoofScene scene;
  ViewEntity& entity = scene.addEntity(108, 0, 108);
  scene.prepare(0, localPlayer);
  scene.world.sight[&entity] = 0;
  const std::int32_t steps[] = {930, 15, 10};
  const float fades[] = {0.07f, 0.055f, 0.0f};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    map_view::clockNow += static_cast<std::uint64_t>(steps[i]);
    scene.prepare(0, localPlayer);
    EXPECT_NEAR(scene.recordOf(entity)->fade, fades[i], 1e-4f);
    EXPECT_FALSE(scene.culled(entity));
  }
}

TEST(MapFogOfWar, AnUnseenEntityIsCulledInTheGameAndDrawnInTheEditor) {
  OptionScope restore;
  for (const bool editor : {false, true}) {
    SCOPED_TRACE(editor);
    options.editor.editorActive = editor;
    options.editor.viewGraphic = true;
    RoofScene scene;
    ViewEntity& entity = scene.addEntity(108, 0, 108);
    scene.world.sight[&entity] = 0;
    scene.frame(0, localPlayer);
    EXPECT_EQ(scene.recordOf(entity)->fade, 0.0f);
    EXPECT_EQ(scene.culled(entity), !editor);
    EXPECT_EQ(entity.draws, editor ? 1 : 0);
  }
  // Without a local player everything is seen.
  options.editor.editorActive = false;
  RoofScene scene;
  ViewEntity& entity = scene.addEntity(108, 0, 108);
  scene.world.sight[&entity] = 0;
  scene.frame(0, nullptr);
  EXPECT_FALSE(scene.culled(entity));
}

TEST(MapFogOfWar, APartlySeenEntityIsMarkedAndDrawnSo) {
  RoofScene scene;
  ViewEntity& entity = scene.addEntity(108, 0, 108);
  scene.world.sight[&entity] = 2;
  scene.frame(0, localPlayer);
  EXPECT_EQ(entity.entityFlags & MapEntity::partlySeenBit, MapEntity::partlySeenBit);
  ASSERT_FALSE(scene.render.log.empty());
  EXPECT_NE(scene.render.log[0].find("partly 1"), std::string::npos) << scene.render.log[0];
  scene.world.sight[&entity] = 1;
  scene.frame(0, localPlayer);
  EXPECT_EQ(entity.entityFlags & MapEntity::partlySeenBit, 0);
}

}  // namespace
