// The World's placement, vision and lookup services on a map of single
// tiles, so that each case shows the cells that matter.

#include <gtest/gtest.h>

#include <limits>

#include "game/world/world.h"
#include "tests/game/world/world_fixtures.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/map_scene.h"

namespace {

// A World with an empty map of 128 × 128 cells and one 2 × 8 × 2 entity
// standing off the map at the middle.
class PlacementTest : public ::testing::Test {
 protected:
  PlacementTest() {
    entity = placeInWorld(world(), new Entity);
    entity->box = MapBox{39, 1, 39, 41, 9, 41};
    entity->anchor = Vec3{-0.25f, 0.0f, -0.25f};
    entity->position = Vec3{10.0f, 0.25f, 10.0f};
  }
  World& world() { return scope.world; }

  WorldScope scope;
  MapScene scene{scope.world.mapManager(), MapBox{0, 0, 0, 128, 64, 128}};
  Entity* entity = nullptr;
};

TEST_F(PlacementTest, TryPlaceAtWantsAFreeBoxWithFloorBelow) {
  Vec3 out;
  EXPECT_FALSE(world().tryPlaceAt(entity->handle, 20, 1, 20, out));  // no floor
  scene.place(MapBox{19, 0, 19, 21, 1, 21});
  ASSERT_TRUE(world().tryPlaceAt(entity->handle, 20, 1, 20, out));
  EXPECT_EQ(out, (Vec3{5.0f, 0.25f, 5.0f}));
  // Asked one cell too high, the height a quarter lower stands on it.
  ASSERT_TRUE(world().tryPlaceAt(entity->handle, 20, 2, 20, out));
  EXPECT_EQ(out, (Vec3{5.0f, 0.25f, 5.0f}));
  // Something in the box: the heights above are tried, and one stands on it.
  scene.place(MapBox{20, 1, 20, 21, 2, 21});
  ASSERT_TRUE(world().tryPlaceAt(entity->handle, 20, 1, 20, out));
  EXPECT_EQ(out, (Vec3{5.0f, 0.5f, 5.0f}));
}

TEST_F(PlacementTest, FindFreeSpotWalksEightRingsAtMost) {
  struct Case {
    const char* name;
    MapBox tile;
    bool found;
    Vec3 at;
  };
  // The target's cell is (40, 1, 40). Ring r's first side is the row z =
  // 40 - r; its first cell x = 40 - r. The one-cell tile lies under that
  // cell's footprint only (the footprint spans the cell and the one before).
  const Case cases[] = {
      {"ring 1", MapBox{38, 0, 38, 39, 1, 39}, true, Vec3{39 * 0.25f, 0.25f, 39 * 0.25f}},
      {"ring 8", MapBox{31, 0, 31, 32, 1, 32}, true, Vec3{32 * 0.25f, 0.25f, 32 * 0.25f}},
      {"ring 9", MapBox{30, 0, 30, 31, 1, 31}, false, Vec3{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapObject& tile = scene.place(c.tile);
    entity->position = Vec3{10.0f, 0.25f, 10.0f};
    entity->box = MapBox{39, 1, 39, 41, 9, 41};
    EXPECT_EQ(world().findFreeSpot(entity->handle, Vec3{10.0f, 0.25f, 10.0f}), c.found);
    if (c.found) {
      EXPECT_EQ(entity->position, c.at);
      // Off the map, only the box moves, by the same cells.
      EXPECT_FALSE(entity->isOnMap());
      EXPECT_EQ(entity->box.x0, static_cast<std::int32_t>(c.at.x * 4) - 1);
    } else {
      EXPECT_EQ(entity->position, (Vec3{10.0f, 0.25f, 10.0f}));
      EXPECT_EQ(entity->box, (MapBox{39, 1, 39, 41, 9, 41}));
    }
    scene.map.unfileFromSubcells(&tile);
    tile.box = MapBox{};
  }
}

// Points near both ends of the 32-bit cell range: an entity kept off the map
// has its box moved by the wide difference of the held cells, each edge held
// to the range; searches around such points find nothing and change nothing.
TEST_F(PlacementTest, MovesAndSearchesNearTheRangesEndsStopAtTheEnds) {
  constexpr std::int32_t lo = INT32_MIN;
  constexpr std::int32_t hi = INT32_MAX;
  const MapBox start{39, 1, 39, 41, 9, 41};
  struct Case {
    const char* name;
    Vec3 from;
    MapBox fromBox;
    Vec3 to;
    MapBox expected;
  };
  // The anchor is (-0.25, 0, -0.25): (10, 0.25, 10) is the cell (39, 1, 39).
  const Case cases[] = {
      {"plain", Vec3{10.0f, 0.25f, 10.0f}, start, Vec3{20.0f, 0.25f, 10.0f}, MapBox{79, 1, 39, 81, 9, 41}},
      {"to the high end", Vec3{10.0f, 0.25f, 10.0f}, start, Vec3{1e10f, 1e10f, 1e10f},
       MapBox{hi, hi, hi, hi, hi, hi}},
      {"to the low end", Vec3{10.0f, 0.25f, 10.0f}, start, Vec3{-1e10f, -1e10f, -1e10f},
       MapBox{lo, lo, lo, lo + 2, lo + 8, lo + 2}},
      {"back from the high end", Vec3{1e10f, 1e10f, 1e10f}, MapBox{hi - 2, hi - 8, hi - 2, hi, hi, hi},
       Vec3{10.0f, 0.25f, 10.0f}, MapBox{37, -7, 37, 39, 1, 39}},
      // From one end to the other the cells lie 2^32 - 1 apart.
      {"low end to high end", Vec3{-1e10f, -1e10f, -1e10f}, MapBox{lo, lo, lo, lo + 2, lo + 8, lo + 2},
       Vec3{1e10f, 1e10f, 1e10f}, MapBox{hi, hi, hi, hi, hi, hi}},
      {"high end to low end", Vec3{1e10f, 1e10f, 1e10f}, MapBox{hi - 2, hi - 8, hi - 2, hi, hi, hi},
       Vec3{-1e10f, -1e10f, -1e10f}, MapBox{lo, lo, lo, lo, lo, lo}},
  };
  entity->offMap = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    entity->position = c.from;
    entity->box = c.fromBox;
    EXPECT_EQ(world().putOnGround(entity->handle, 1, c.to), entity->handle);
    EXPECT_FALSE(entity->isOnMap());
    EXPECT_EQ(entity->position, c.to);
    EXPECT_EQ(entity->box, c.expected);
  }

  // Free spots around far points: the rings there hold nothing.
  scene.place(MapBox{0, 0, 0, 128, 1, 128});
  const Vec3 farPoints[] = {Vec3{1e10f, 1e10f, 1e10f}, Vec3{-1e10f, -1e10f, -1e10f},
                            Vec3{1e10f, 0.25f, -1e10f}};
  for (const Vec3& target : farPoints) {
    entity->position = Vec3{10.0f, 0.25f, 10.0f};
    entity->box = start;
    EXPECT_FALSE(world().findFreeSpot(entity->handle, target));
    EXPECT_EQ(entity->position, (Vec3{10.0f, 0.25f, 10.0f}));
    EXPECT_EQ(entity->box, start);
  }
  Vec3 out;
  EXPECT_FALSE(world().tryPlaceAt(entity->handle, hi, hi, lo, out));
  EXPECT_FALSE(world().tryPlaceAt(entity->handle, lo, lo, hi, out));
  // Boxes spanning the range may or may not find room; what matters is that
  // their sizes and edges stay defined (the sanitizer builds check that).
  for (const MapBox& box : {MapBox{lo, lo, lo, hi, hi, hi}, MapBox{hi, hi, hi, lo, lo, lo}}) {
    entity->box = box;
    world().tryPlaceAt(entity->handle, hi, 1, lo, out);
    world().tryPlaceAt(entity->handle, lo, hi, hi, out);
  }
}

// A target at no place (a spawn point from a damaged mission) has no cells
// around it: the search finds nothing there rather than taking the cells
// its no-number reads as, at the map's origin where a floor lies.
TEST_F(PlacementTest, NoSpotIsFoundAroundATargetAtNoPlace) {
  scene.place(MapBox{0, 0, 0, 128, 1, 128});
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  const Vec3 targets[] = {Vec3{nan, nan, nan}, Vec3{nan, 0.25f, 1.0f}, Vec3{1.0f, nan, 1.0f},
                          Vec3{1.0f, 0.25f, nan}};
  for (const Vec3& target : targets) {
    SCOPED_TRACE(::testing::Message() << target.x << " " << target.y << " " << target.z);
    entity->position = Vec3{10.0f, 0.25f, 10.0f};
    entity->box = MapBox{39, 1, 39, 41, 9, 41};
    EXPECT_FALSE(world().findFreeSpot(entity->handle, target));
    EXPECT_EQ(entity->position, (Vec3{10.0f, 0.25f, 10.0f}));
    EXPECT_EQ(entity->box, (MapBox{39, 1, 39, 41, 9, 41}));
  }
}

TEST_F(PlacementTest, AWalledInEntityStaysWhereItIs) {
  scene.place(MapBox{0, 0, 0, 128, 1, 128});
  // Walls all round the entity's own box, 10 units high.
  scene.place(MapBox{20, 1, 20, 60, 40, 39});
  scene.place(MapBox{20, 1, 41, 60, 40, 60});
  scene.place(MapBox{20, 1, 39, 39, 40, 41});
  scene.place(MapBox{41, 1, 39, 60, 40, 41});
  entity->updateMapPosition();
  ASSERT_TRUE(entity->isOnMap());
  EXPECT_FALSE(world().findFreeSpot(entity->handle, entity->position));
  EXPECT_EQ(entity->position, (Vec3{10.0f, 0.25f, 10.0f}));
  // With the walls gone the first cell of ring 1 takes it, and it is filed
  // there.
  MapScene open{world().mapManager(), MapBox{0, 0, 0, 128, 64, 128}};
  open.place(MapBox{0, 0, 0, 128, 1, 128});
  entity->updateMapPosition();
  ASSERT_TRUE(world().findFreeSpot(entity->handle, entity->position));
  EXPECT_EQ(entity->position, (Vec3{39 * 0.25f, 0.25f, 39 * 0.25f}));
  EXPECT_EQ(entity->box.x0, 38);
  EXPECT_TRUE(entity->isOnMap());
}

TEST_F(PlacementTest, TheLightIndexBlendsTheAmbientLightInShadow) {
  scene.place(MapBox{0, 0, 0, 128, 1, 128});
  entity->updateMapPosition();
  MapManager& map = world().mapManager();
  map.setLight1(ColorVector{0.5f, 0.5f, 0.5f});
  map.setLight0(ColorVector{0.2f, 0.2f, 0.2f});
  // Under the open sky: (0.5 × 3) × 0.5.
  EXPECT_FLOAT_EQ(world().getLightIndex(entity), 0.75f);
  // A roof over it, toward the sun: (2 × 0.2 + 0.5) ÷ 3 per colour.
  scene.place(MapBox{0, 30, 0, 128, 31, 128});
  EXPECT_FLOAT_EQ(world().getLightIndex(entity), 0.45f);
  world().answers.lightIndex = 0.125f;
  EXPECT_FLOAT_EQ(world().getLightIndex(entity), 0.125f);
}

// An entity filed at an infinite position (a damaged saved game): the
// shadow line's points lie at the end of the map's range, and the box
// around them must not wrap past it.
TEST_F(PlacementTest, TheLightIndexOfAnEntityAtAnInfinitePositionIsALevel) {
  scene.place(MapBox{0, 0, 0, 128, 1, 128});
  entity->position =
      Vec3{std::numeric_limits<float>::infinity(), 0.25f, std::numeric_limits<float>::infinity()};
  entity->updateMapPosition();
  ASSERT_TRUE(entity->isOnMap());
  const float level = world().getLightIndex(entity);
  EXPECT_GE(level, 0.0f);
  EXPECT_LE(level, 1.0f);
}

TEST_F(PlacementTest, VisionAndLookups) {
  World& w = world();
  auto* viewer = placeInWorld(w, new ActorEntity);
  auto* target = placeInWorld(w, new ActorEntity);
  w.answers.lineOfSight = true;
  Player& player = w.players[1];
  EXPECT_EQ(w.canAnySee(&player, {viewer->handle}, target->handle, true), 1);
  EXPECT_EQ(w.canAnySee(&player, {}, target->handle, true), 0);
  target->alive = false;
  EXPECT_EQ(w.canAnySee(&player, {viewer->handle}, target->handle, true), 0);
  viewer->alive = false;
  EXPECT_EQ(w.canAnySee(&player, {viewer->handle}, target->handle, false), 0);
  // An observer, and nobody, see everything.
  player.setup.observer = 1;
  EXPECT_EQ(w.canAnySee(&player, {}, target->handle, true), 1);
  EXPECT_EQ(w.canAnySee(nullptr, {}, target->handle, true), 1);
  player.setup.observer = 0;
  // Open vision in a network game: what does not hide is seen.
  w.multiplayer = 1;
  w.gameSettings.lineOfSightType = 2;
  w.answers.lineOfSight = false;
  EXPECT_EQ(w.canAnySee(&player, {viewer->handle}, target->handle, false), 1);

  // Tags: once each, in table order, never empty.
  auto* a = placeInWorld(w, new Entity);
  auto* b = placeInWorld(w, new Entity);
  auto* c = placeInWorld(w, new Entity);
  a->tagName = "gate";
  b->tagName = "";
  c->tagName = "gate";
  viewer->tagName = "squad";
  std::vector<String> tags;
  w.getTagNames(tags);
  EXPECT_EQ(tags, (std::vector<String>{"squad", "gate"}));

  w.players[1].setup.networkId = 77;
  EXPECT_EQ(w.findPlayerByNetId(77), &w.players[1]);
  EXPECT_EQ(w.findPlayerByNetId(78), nullptr);
}

TEST_F(PlacementTest, SharedVisionFollowsTheTeamInTeamVision) {
  World& w = world();
  w.players.resize(4);
  scene.place(MapBox{0, 0, 0, 128, 1, 128});
  ActorEntity* members[4] = {};
  for (std::size_t p = 1; p < 4; ++p) {
    members[p] = placeInWorld(w, new ActorEntity);
    members[p]->box =
        MapBox{static_cast<std::int32_t>(p * 4), 1, 4, static_cast<std::int32_t>(p * 4 + 2), 9, 6};
    members[p]->position = Vec3{static_cast<float>(p), 0.25f, 1.0f};
    members[p]->updateMapPosition();
    w.players[p].squad.push_back(members[p]->handle);
    w.players[p].type = Player::typeHuman;
  }
  w.players[1].team = 1;
  w.players[2].team = 1;
  w.players[3].team = 2;
  std::vector<Entity*> seen;
  w.getSharedVisionEntities(&w.players[1], seen);
  EXPECT_EQ(seen, (std::vector<Entity*>{members[1]}));
  w.multiplayer = 1;
  w.gameSettings.lineOfSightType = 1;
  seen.clear();
  w.getSharedVisionEntities(&w.players[1], seen);
  EXPECT_EQ(seen, (std::vector<Entity*>{members[1], members[2]}));
  seen.clear();
  w.getSharedVisionEntities(nullptr, seen);
  EXPECT_TRUE(seen.empty());
}

}  // namespace
