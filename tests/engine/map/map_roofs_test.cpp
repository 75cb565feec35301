// Roof popping and object visibility: the roof probe round the focus, the
// hold of a popped roof, the groups' effect on what is drawn, the editor's
// filters, and the fog of war of entities.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <iterator>
#include <string>

#include "engine/gui/status.h"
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

TEST(MapDirtyRects, AnEntityStepsOntoAPoppedFloorAndItsLastPictureIsRedrawn) {
  // It climbs onto a floor whose group is popped: from then on it is not
  // drawn, and not lit, so nothing else would redraw where it was last
  // drawn; its picture would stay on the screen.
  OptionScope restore;
  RoofScene scene;
  const std::uint16_t floorTile = scene.addTile(8, 1, 8, 0, Tile::floorKind);
  MapObject& upper = scene.place(floorTile, 100, 8, 100);
  upper.groupA = roofGroup;
  scene.map.setGroupState(roofGroup, 1, true, true);
  ViewEntity& entity = scene.addEntity(120, 0, 120);
  scene.frame();
  scene.frame();
  ASSERT_FALSE(scene.culled(entity));
  ASSERT_FALSE(scene.recordOf(entity)->lastDirtyRect.isEmpty());
  const Rect last = scene.recordOf(entity)->screenRect;
  scene.map.dirtyRects.clear();
  scene.moveEntity(entity, 102, 9, 102);
  scene.world.moved.insert(&entity);
  scene.frame();
  ASSERT_EQ(entity.groupA, roofGroup);
  EXPECT_TRUE(scene.culled(entity));
  EXPECT_TRUE(scene.map.dirtyRects.intersects(
      Rect(last.left + 400, last.top + 300, last.right + 400, last.bottom + 300)));
  // Nothing is left to redraw while it stays there.
  scene.map.dirtyRects.clear();
  scene.frame();
  EXPECT_TRUE(scene.map.dirtyRects.empty());
}

// Counts the progress steps a preparation reports.
class RoofProgressCount : public Status {
 public:
  using Status::setProgress;
  void setProgress(std::int32_t, std::int32_t) override { ++calls; }
  std::int32_t calls = 0;
};

TEST(MapRoofs, AFrameWithoutProgressDecidesAsTheTwoPassesDo) {
  // A frame without a progress and on the same tick lights each object as
  // it classifies it, up to the first one a roof hides; with a progress
  // the two passes run apart. Both must draw, pick, fade and make dirty
  // the same.
  struct Built {
    std::vector<const MapObjectCore*> objects;
    ViewEntity* leaving = nullptr;
  };
  // 0: the roof over the focus pops but hides nothing; 1: it hides the
  // object under it; 2: a roof in front, popped by distance while the
  // objects are classified, hides it.
  const auto build = [](RoofScene& scene, int roofs) {
    Built b;
    if (roofs == 2) {
      b.objects.push_back(&scene.roofAt(96, 20, 96));
      for (const auto& at : {std::pair{150, 150}, std::pair{160, 150}, std::pair{150, 160}})
        b.objects.push_back(&scene.place(scene.piece, at.first, 0, at.second));
    } else {
      for (const auto& at :
           {std::pair{100, 100}, std::pair{108, 100}, std::pair{100, 108}, std::pair{108, 108}})
        b.objects.push_back(&scene.roofAt(at.first, 20, at.second));
    }
    for (std::int32_t i = 0; i < 6; ++i) b.objects.push_back(&scene.place(scene.piece, 60 + 16 * i, 0, 90));
    MapObject& inside = scene.place(scene.piece, 112, 1, 112);
    inside.auxValue = roofs != 0 ? roofGroup : 0;
    b.objects.push_back(&inside);
    for (std::int32_t i = 0; i < 4; ++i) b.objects.push_back(&scene.place(scene.piece, 90, 0, 60 + 16 * i));
    b.objects.push_back(&scene.addEntity(100, 0, 100));
    b.leaving = &scene.addEntity(120, 0, 116);
    b.objects.push_back(b.leaving);
    scene.map.pickRect = Rect(-400, -300, 400, 300);
    scene.setFocus(Vec3{40.0f, 0.0f, 40.0f});
    return b;
  };
  for (const int roofs : {0, 1, 2}) {
    SCOPED_TRACE(roofs);
    RoofScene oneLoop;
    RoofScene twoPasses;
    const Built a = build(oneLoop, roofs);
    const Built b = build(twoPasses, roofs);
    RoofProgressCount progress;
    const auto indices = [](const Built& built, const std::vector<MapObjectCore*>& list) {
      std::vector<std::ptrdiff_t> out;
      for (const MapObjectCore* o : list)
        out.push_back(std::find(built.objects.begin(), built.objects.end(), o) - built.objects.begin());
      return out;
    };
    for (std::int32_t frame = 0; frame < 6; ++frame) {
      SCOPED_TRACE(frame);
      // The roof pops at the second frame; the entity leaves sight at the
      // third and fades out over the next.
      if (frame == 1) {
        oneLoop.setFocus(Vec3{27.0f, 0.0f, 27.0f});
        twoPasses.setFocus(Vec3{27.0f, 0.0f, 27.0f});
      }
      if (frame == 2) {
        oneLoop.world.sight[a.leaving] = 0;
        twoPasses.world.sight[b.leaving] = 0;
      }
      oneLoop.map.dirtyRects.clear();
      twoPasses.map.dirtyRects.clear();
      oneLoop.map.preRender(&oneLoop.render, localPlayer, 7, &oneLoop.world, oneLoop.viewers, nullptr);
      twoPasses.map.preRender(&twoPasses.render, localPlayer, 7, &twoPasses.world, twoPasses.viewers,
                              &progress);
      clockNow += 100;
      for (std::size_t i = 0; i < a.objects.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(oneLoop.culled(*a.objects[i]), twoPasses.culled(*b.objects[i]));
        const ObjectDrawRecord* ra = oneLoop.recordOf(*a.objects[i]);
        const ObjectDrawRecord* rb = twoPasses.recordOf(*b.objects[i]);
        ASSERT_EQ(ra == nullptr, rb == nullptr);
        if (ra != nullptr) {
          EXPECT_EQ(ra->fade, rb->fade);
        }
      }
      EXPECT_EQ(a.leaving->entityFlags, b.leaving->entityFlags);
      EXPECT_EQ(indices(a, oneLoop.map.pickList.objects), indices(b, twoPasses.map.pickList.objects));
      EXPECT_EQ(std::vector<Rect>(oneLoop.map.dirtyRects.begin(), oneLoop.map.dirtyRects.end()),
                std::vector<Rect>(twoPasses.map.dirtyRects.begin(), twoPasses.map.dirtyRects.end()));
      EXPECT_EQ(oneLoop.roofState(), twoPasses.roofState());
    }
    EXPECT_EQ(oneLoop.roofState(), 1);
    EXPECT_TRUE(oneLoop.culled(*a.objects[0]));
    EXPECT_FALSE(oneLoop.culled(*a.objects[10]));
    EXPECT_LT(oneLoop.recordOf(*a.leaving)->fade, 1.0f);
    EXPECT_GT(progress.calls, 0);
  }
}

TEST(MapRoofs, AFrameTakingTheLastDecisionsDecidesAsAFullPass) {
  // A steady frame takes the last frame's decisions for the placements in
  // view; each thing those decisions read changes in turn between two
  // frames, and the frame must draw, pick, pop and make dirty as a scene
  // that decides everything anew.
  OptionScope restore;
  constexpr std::uint16_t frontGroup = 2;
  constexpr std::uint16_t spareGroup = 3;
  constexpr std::uint16_t standingGroup = 4;
  struct Built {
    std::vector<const MapObjectCore*> objects;
    MapObject* extra = nullptr;
    TestLight fog;
  };
  const auto build = [](RoofScene& scene, Built& b) {
    scene.map.groups.resize(5);
    scene.map.groupValues.assign(5, 1);
    scene.map.groupSlots.resize(2);
    for (const auto& at :
         {std::pair{100, 100}, std::pair{108, 100}, std::pair{100, 108}, std::pair{108, 108}})
      b.objects.push_back(&scene.roofAt(at.first, 20, at.second));
    // In front of the focus and high: popped by distance as it is decided.
    MapObject& front = scene.roofAt(88, 20, 88);
    front.groupA = frontGroup;
    b.objects.push_back(&front);
    for (std::int32_t i = 0; i < 6; ++i) b.objects.push_back(&scene.place(scene.piece, 60 + 16 * i, 0, 90));
    const_cast<MapObjectCore*>(b.objects[6])->flags |= MapObjectCore::animatedFlag;
    const_cast<MapObjectCore*>(b.objects[7])->groupC = 1;
    const_cast<MapObjectCore*>(b.objects[8])->groupA = spareGroup;
    for (std::int32_t i = 0; i < 4; ++i) b.objects.push_back(&scene.place(scene.piece, 90, 0, 60 + 16 * i));
    // Nearest of all, so that the decisions kept end only here: a roof
    // hides it.
    MapObject& inside = scene.place(scene.piece, 52, 1, 52);
    inside.auxValue = roofGroup;
    b.objects.push_back(&inside);
    b.objects.push_back(&scene.addEntity(100, 0, 100));
    b.fog.position = Vec3{22.0f, 0.0f, 22.0f};
    scene.setFocus(Vec3{27.0f, 0.0f, 27.0f});
  };
  struct Change {
    const char* what;
    std::function<void(RoofScene&, Built&)> apply;
  };
  const Change changes[] = {
      {"nothing", [](RoofScene&, Built&) {}},
      {"the view scrolled",
       [](RoofScene& s, Built&) {
         s.map.projection.setCentre(Vec3{25.0f, 0.0f, 27.0f});
       }},
      {"the view back",
       [](RoofScene& s, Built&) {
         s.map.projection.setCentre(Vec3{27.0f, 0.0f, 27.0f});
       }},
      {"the pick rectangle dragged",
       [](RoofScene& s, Built&) { s.map.pickRect = Rect(-400, -300, 400, 300); }},
      {"a group slot hiding", [](RoofScene& s, Built&) { s.map.groupSlots[1].state = 1; }},
      {"a placement moved to the hidden group slot in place",
       [](RoofScene&, Built& b) { const_cast<MapObjectCore*>(b.objects[11])->groupC = 1; }},
      {"a group slot showing", [](RoofScene& s, Built&) { s.map.groupSlots[1].state = 0; }},
      {"a group popped", [](RoofScene& s, Built&) { s.map.setGroupState(spareGroup, 1, true, false); }},
      {"a placement made invisible in place",
       [](RoofScene&, Built& b) {
         const_cast<MapObjectCore*>(b.objects[9])->flags |= MapObjectCore::invisibleFlag;
       }},
      {"a placement put under a standing roof in place",
       [](RoofScene&, Built& b) { const_cast<MapObjectCore*>(b.objects[12])->auxValue = standingGroup; }},
      {"a placement moved to a popped group in place",
       [](RoofScene&, Built& b) { const_cast<MapObjectCore*>(b.objects[10])->groupA = spareGroup; }},

      {"the animation stepping", [](RoofScene&, Built&) { clockNow += 200; }},
      {"a placement filed", [](RoofScene& s, Built& b) { b.extra = &s.place(s.piece, 76, 0, 76); }},
      {"a placement unfiled", [](RoofScene& s, Built& b) { s.map.unfileFromSubcells(b.extra); }},
      {"a new World tick with a new light0",
       [](RoofScene& s, Built&) {
         options.render.dynamicLight = true;
         s.map.setLight0(ColorVector{0.5f, 0.25f, 0.5f});
       }},
      {"a fog light in view", [](RoofScene& s, Built& b) { s.world.fogLights.push_back(&b.fog); }},
      {"the fog light gone", [](RoofScene& s, Built&) { s.world.fogLights.clear(); }},
      {"the editor on", [](RoofScene&, Built&) { options.editor.editorActive = true; }},
      {"the editor off", [](RoofScene&, Built&) { options.editor.editorActive = false; }},
      {"the focus moved away",
       [](RoofScene& s, Built&) {
         s.setFocus(Vec3{40.0f, 0.0f, 40.0f});
       }},
  };
  RoofScene kept;
  RoofScene full;
  full.map.keepPlacementPass = false;
  Built a;
  Built b;
  build(kept, a);
  build(full, b);
  const auto indices = [](const Built& built, const std::vector<MapObjectCore*>& list) {
    std::vector<std::ptrdiff_t> out;
    for (const MapObjectCore* o : list)
      out.push_back(std::find(built.objects.begin(), built.objects.end(), o) - built.objects.begin());
    return out;
  };
  const auto drawn = [](const MapManager& map) {
    std::vector<MapObjectCore*> out;
    for (const ObjectDrawRecord* r : map.renderState->records) out.push_back(r->object);
    return out;
  };
  const auto groupStates = [](const MapManager& map) {
    std::vector<std::int32_t> out;
    for (const MapGroup& g : map.groups) {
      out.push_back(g.state);
      out.push_back(g.holdTimer);
    }
    for (const MapGroup& g : map.groupSlots) out.push_back(g.state);
    return out;
  };
  std::int32_t tick = 7;
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    change.apply(kept, a);
    change.apply(full, b);
    if (std::string(change.what) == "a new World tick with a new light0") ++tick;
    // The frame of the change and the steady one after it.
    for (int frame = 0; frame < 2; ++frame) {
      SCOPED_TRACE(frame);
      kept.map.dirtyRects.clear();
      full.map.dirtyRects.clear();
      kept.map.preRender(&kept.render, localPlayer, tick, &kept.world, kept.viewers, nullptr);
      full.map.preRender(&full.render, localPlayer, tick, &full.world, full.viewers, nullptr);
      EXPECT_EQ(indices(a, drawn(kept.map)), indices(b, drawn(full.map)));
      for (std::size_t i = 0; i < a.objects.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kept.culled(*a.objects[i]), full.culled(*b.objects[i]));
        if (kept.culled(*a.objects[i]) || full.culled(*b.objects[i])) continue;
        const ObjectDrawRecord& ra = *kept.recordOf(*a.objects[i]);
        const ObjectDrawRecord& rb = *full.recordOf(*b.objects[i]);
        EXPECT_EQ(ra.screenRect, rb.screenRect);
        EXPECT_TRUE(std::equal(ra.colours, ra.colours + 4, rb.colours));
      }
      EXPECT_EQ(indices(a, kept.map.pickList.objects), indices(b, full.map.pickList.objects));
      EXPECT_EQ(std::vector<Rect>(kept.map.dirtyRects.begin(), kept.map.dirtyRects.end()),
                std::vector<Rect>(full.map.dirtyRects.begin(), full.map.dirtyRects.end()));
      EXPECT_EQ(groupStates(kept.map), groupStates(full.map));
      kept.draw();
      full.draw();
      clockNow += 16;
    }
  }
  EXPECT_EQ(kept.roofState(), 1);
  // Most steady frames took the decisions; the other scene never did.
  EXPECT_GE(kept.map.renderState->keptPlacementFrames, 8u);
  EXPECT_EQ(full.map.renderState->keptPlacementFrames, 0u);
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

TEST(MapFogOfWar, FadesFollowTheClockFarFromItsStartAndNeverRunBack) {
  // The frame time is the clock's step: after weeks of running it is as
  // fine as at the start, and a clock set back gives no time at all
  // rather than fading a seen entity out.
  const std::uint64_t savedClock = map_view::clockNow;
  const std::uint64_t starts[] = {100000, std::uint64_t{1} << 32, std::uint64_t{1} << 40};
  for (const std::uint64_t start : starts) {
    SCOPED_TRACE(start);
    map_view::clockNow = start;
    RoofScene scene;
    ViewEntity& entity = scene.addEntity(108, 0, 108);
    scene.prepare(0, localPlayer);
    ASSERT_EQ(scene.recordOf(entity)->fade, 1.0f);
    // Set back half a second: the seen entity stays fully faded in.
    map_view::clockNow -= 500;
    scene.prepare(0, localPlayer);
    EXPECT_EQ(scene.recordOf(entity)->fade, 1.0f);
    EXPECT_EQ(scene.map.renderState->frameTime, 0.0f);
    // Out of sight, then 20 ms frames: 0.02 of fade each.
    scene.world.sight[&entity] = 0;
    for (int frame = 1; frame <= 5; ++frame) {
      map_view::clockNow += 20;
      scene.prepare(0, localPlayer);
      EXPECT_NEAR(scene.recordOf(entity)->fade, 1.0f - 0.02f * static_cast<float>(frame), 1e-4f) << frame;
    }
  }
  map_view::clockNow = savedClock;
}

TEST(MapRoofs, ARevealEndsWithTheEditorOrItsSwitch) {
  // A piece standing before the focus is revealed (drawn as its box, or
  // cut away) in the editor with "editor.viewReveal" on; once the game window opens, or
  // the switch goes off, it is a tile again.
  const std::function<void()> ends[] = {
      [] { options.editor.editorActive = false; },
      [] { options.editor.viewReveal = false; },
  };
  for (std::size_t i = 0; i < std::size(ends); ++i) {
    SCOPED_TRACE(i);
    OptionScope restore;
    options.editor.editorActive = true;
    options.editor.viewReveal = true;
    options.editor.viewGraphic = true;
    RoofScene scene;
    const MapObject& piece = scene.place(scene.piece, 96, 0, 96);
    scene.frame();
    ASSERT_NE(scene.recordOf(piece), nullptr);
    ASSERT_EQ(scene.recordOf(piece)->revealed, 1);
    ends[i]();
    scene.render.log.clear();
    scene.frame();
    EXPECT_EQ(scene.recordOf(piece)->revealed, 0);
    ASSERT_EQ(scene.render.log.size(), 2u);
    // Whole: neither its box nor cut away.
    EXPECT_EQ(scene.render.log[0].rfind("tile ", 0), 0u) << scene.render.log[0];
    EXPECT_NE(scene.render.log[0].find(" cut 0"), std::string::npos) << scene.render.log[0];
  }
}

TEST(MapRoofs, TheRevealMeasuresFarFromTheFocusWithoutOverflow) {
  // A view of the largest size and a focus far off it: an object in view
  // lies more than 2^31 pixels from the focus's screen point, whose
  // squared distance 64 bits do not hold. It is simply not revealed.
  OptionScope restore;
  options.editor.editorActive = true;
  options.editor.viewReveal = true;
  ViewScene scene;
  scene.render.setViewCentred(Rect(0, 0, INT32_MAX, INT32_MAX));
  ViewEntity& entity = scene.addEntity(100, 0, 100);
  entity.screenExtents = Rect(1000000000, 0, 1000000016, 30);
  scene.map.focus = Vec3{-1.0e12f, 0.0f, 1.0e12f};
  scene.frame();
  ASSERT_NE(scene.recordOf(entity), nullptr);
  EXPECT_EQ(scene.recordOf(entity)->revealed, 0);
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
