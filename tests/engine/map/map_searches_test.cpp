// The search kinds on small scenes: what each admits, what it records and
// where its walk stops. Objects sit inside single 8 x 8 sub-cells unless a
// case says otherwise, so the walk order is the sub-cell order and, within
// a sub-cell, the reverse of the order of filing.

#include "engine/map/map_searches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/map/map_search.h"
#include "tests/support/map_scene.h"

namespace {

// A box inside the sub-cell (gx, gz) of the first region, 1 unit in from
// its edges.
MapBox inSubcell(int gx, int gz, int y0 = 0, int y1 = 8) {
  return MapBox{gx * 8 + 1, y0, gz * 8 + 1, gx * 8 + 7, y1, gz * 8 + 7};
}

TEST(TouchSearch, TakesTheLastTouchingObjectOfTheFirstSubcell) {
  MapScene scene;
  MapObject& filedFirst = scene.place(inSubcell(0, 0));
  scene.place(inSubcell(0, 0));  // met first in the walk
  scene.place(inSubcell(0, 1));  // a later sub-cell
  TouchSearch search(MapBox{0, 0, 0, 16, 8, 16});
  scene.map.search(search);
  EXPECT_EQ(search.hit, &filedFirst);
  EXPECT_EQ(search.done, 1);
}

TEST(TouchSearch, WithoutEntitiesOnlyPlacementsCount) {
  MapScene scene;
  scene.add(inSubcell(0, 0));
  {
    TouchSearch search(inSubcell(0, 0));
    search.includeEntities = 0;
    scene.map.search(search);
    EXPECT_EQ(search.hit, nullptr);
  }
  TouchSearch search(inSubcell(0, 0));
  scene.map.search(search);
  EXPECT_EQ(search.hit, scene.entities[0].get());
}

TEST(TouchSearch, FullHeightLiftsTheLowObjectRule) {
  MapScene scene;
  // Height 12: a low object counts as 5 units high, so a box from 6 up
  // misses it unless fullHeight is set.
  scene.place(MapBox{1, 0, 1, 7, 12, 7}, MapObjectCore::lowObjectFlag);
  TouchSearch low(MapBox{0, 6, 0, 8, 20, 8});
  scene.map.search(low);
  EXPECT_EQ(low.hit, nullptr);
  TouchSearch full(MapBox{0, 6, 0, 8, 20, 8});
  full.fullHeight = 1;
  scene.map.search(full);
  EXPECT_NE(full.hit, nullptr);
}

TEST(ListCollision, CollectsInVisitingOrderAndSkipsPlacedOnRequest) {
  MapScene scene;
  MapObject& a = scene.place(inSubcell(0, 0));
  MapObject& b = scene.place(inSubcell(0, 0));
  SceneEntity& e = scene.add(inSubcell(0, 1));
  MapObject& c = scene.place(inSubcell(1, 0));
  {
    ListCollision search(MapBox{0, 0, 0, 16, 8, 16});
    scene.map.search(search);
    EXPECT_EQ(search.results, (std::vector<MapObjectCore*>{&b, &a, &e, &c}));
    EXPECT_FALSE(search.isEmpty());
  }
  ListCollision search(MapBox{0, 0, 0, 16, 8, 16});
  search.skipPlaced = 1;
  scene.map.search(search);
  EXPECT_EQ(search.results, (std::vector<MapObjectCore*>{&e}));
}

TEST(ListCollision, AnObjectInSeveralSubcellsIsListedOnce) {
  MapScene scene;
  MapObject& wide = scene.place(MapBox{2, 0, 2, 30, 8, 30});
  ListCollision search(MapBox{0, 0, 0, 32, 8, 32});
  scene.map.search(search);
  EXPECT_EQ(search.results, (std::vector<MapObjectCore*>{&wide}));
}

TEST(SphereSearch, TakesEntitiesWithinTheRadiusOnly) {
  MapScene scene;
  // Centre (4, 1, 4) world units, radius 3.
  SceneEntity& atRadius = scene.add(inSubcell(1, 1), Vec3{7, 1, 4});
  SceneEntity& inside = scene.add(inSubcell(2, 2), Vec3{4, 2, 5});
  scene.add(inSubcell(3, 1), Vec3{7.01f, 1, 4});  // just outside
  // A placement well inside the sphere is never taken.
  scene.place(MapBox{14, 0, 14, 18, 8, 18});
  SphereSearch search(Vec3{4, 1, 4}, 3.0f, MapBox{0, -8, 0, 32, 24, 32});
  scene.map.search(search);
  ASSERT_EQ(search.results.size(), 2u);
  EXPECT_NE(std::find(search.results.begin(), search.results.end(), &atRadius), search.results.end());
  EXPECT_NE(std::find(search.results.begin(), search.results.end(), &inside), search.results.end());
}

TEST(SphereSearch, SortByDistanceKeepsTheWalkOrderForTies) {
  MapScene scene;
  // Forty entities on a circle of radius 5 around (40, 0, 40) and one at
  // distance 1, filed all over the region; far more ties than a sort's
  // small-range path handles, so an unstable sort would show.
  for (int i = 0; i < 40; ++i) {
    const float angle = static_cast<float>(i) * 0.157f;
    const Vec3 p{40.0f + 5.0f * std::cos(angle), 0.0f, 40.0f + 5.0f * std::sin(angle)};
    const int gx = (i * 7) % 32, gz = (i * 13) % 32;
    scene.add(inSubcell(gx, gz), p);
  }
  SceneEntity& nearest = scene.add(inSubcell(5, 9), Vec3{41, 0, 40});
  SphereSearch search(Vec3{40, 0, 40}, 6.0f, MapBox{0, -8, 0, 256, 24, 256});
  scene.map.search(search);
  ASSERT_EQ(search.results.size(), 41u);
  // The circle's points tie only where float rounding lets them; the
  // expected order is a stable sort of the walk order, computed apart.
  std::vector<MapObjectCore*> expected = search.results;
  std::vector<float> keys;
  for (MapObjectCore* o : expected) {
    const Vec3 d = MapEntity::fromObject(o)->position - Vec3{40, 0, 40};
    keys.push_back(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
  }
  std::vector<std::size_t> order(expected.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Insertion sort: stable by construction.
  for (std::size_t i = 1; i < order.size(); ++i)
    for (std::size_t j = i; j > 0 && keys[order[j]] < keys[order[j - 1]]; --j)
      std::swap(order[j], order[j - 1]);
  std::vector<MapObjectCore*> stable;
  for (std::size_t i : order) stable.push_back(expected[i]);

  search.sortByDistance(Vec3{40, 0, 40});
  EXPECT_EQ(search.results.front(), &nearest);
  EXPECT_EQ(search.results, stable);
}

TEST(SphereSearch, SortByDistanceWithExactTies) {
  MapScene scene;
  // Exact ties: the same distance on each axis.
  SceneEntity& a = scene.add(inSubcell(0, 0), Vec3{2, 0, 0});
  SceneEntity& b = scene.add(inSubcell(0, 1), Vec3{0, 0, 2});
  SceneEntity& c = scene.add(inSubcell(0, 2), Vec3{1, 0, 0});
  SceneEntity& d = scene.add(inSubcell(0, 3), Vec3{0, 2, 0});
  SphereSearch search(Vec3{}, 3.0f, MapBox{0, -8, 0, 64, 24, 64});
  scene.map.search(search);
  ASSERT_EQ(search.results, (std::vector<MapObjectCore*>{&a, &b, &c, &d}));
  search.sortByDistance(Vec3{});
  EXPECT_EQ(search.results, (std::vector<MapObjectCore*>{&c, &a, &b, &d}));
}

TEST(CheckIntersect, MarksBothObjectsAndLeavesALoneSubjectClear) {
  MapScene scene;
  MapObject& subject = scene.place(MapBox{1, 0, 1, 6, 8, 6});
  MapObject& other = scene.place(MapBox{4, 4, 4, 12, 12, 12});
  MapObject& faceOnly = scene.place(MapBox{6, 0, 1, 7, 8, 6});  // shares a face: no overlap
  {
    CheckIntersect search(&subject);
    scene.map.search(search);
    EXPECT_EQ(search.count, 1);
    EXPECT_TRUE(subject.mapFlags & MapObjectCore::intersectsBit);
    EXPECT_TRUE(other.mapFlags & MapObjectCore::intersectsBit);
    EXPECT_FALSE(faceOnly.mapFlags & MapObjectCore::intersectsBit);
  }
  MapObject& alone = scene.place(MapBox{100, 0, 100, 104, 8, 104});
  alone.mapFlags |= MapObjectCore::intersectsBit;  // left from an earlier check
  CheckIntersect search(&alone);
  scene.map.search(search);
  EXPECT_EQ(search.count, 0);
  EXPECT_FALSE(alone.mapFlags & MapObjectCore::intersectsBit);
}

TEST(CheckIntersect, TakesBothFlaggedKinds) {
  MapScene scene;
  MapObject& subject = scene.place(MapBox{1, 0, 1, 6, 8, 6});
  scene.place(MapBox{2, 0, 2, 4, 8, 4}, MapObjectCore::flag0001);
  scene.place(MapBox{2, 0, 2, 4, 8, 4}, MapObjectCore::flag0800);
  CheckIntersect search(&subject);
  scene.map.search(search);
  EXPECT_EQ(search.count, 2);
}

TEST(LineSearch, TakesTheLastStopperOfTheFirstSubcellNotTheNearest) {
  MapScene scene;
  // Along z = 4 from x = 0; both boxes inside sub-cell (0, 0).
  MapObject& far = scene.place(MapBox{5, 0, 2, 7, 8, 6});
  scene.place(MapBox{1, 0, 2, 3, 8, 6});   // nearer the start, filed last: met first
  scene.place(MapBox{9, 0, 2, 11, 8, 6});  // next sub-cell
  LineSearch search(MapPoint{0, 4, 4}, MapPoint{30, 4, 4}, MapBox{0, 4, 4, 31, 5, 5});
  scene.map.search(search);
  EXPECT_EQ(search.hit, &far);
  EXPECT_EQ(search.done, 1);
}

TEST(LineSearch, WithoutStopAtEntitiesPassesEntities) {
  MapScene scene;
  scene.add(MapBox{1, 0, 2, 3, 8, 6});
  MapObject& wall = scene.place(MapBox{17, 0, 2, 19, 8, 6});
  {
    LineSearch search(MapPoint{0, 4, 4}, MapPoint{30, 4, 4}, MapBox{0, 4, 4, 31, 5, 5});
    scene.map.search(search);
    EXPECT_EQ(search.hit, scene.entities[0].get());
  }
  LineSearch search(MapPoint{0, 4, 4}, MapPoint{30, 4, 4}, MapBox{0, 4, 4, 31, 5, 5});
  search.stopAtEntities = 0;
  scene.map.search(search);
  EXPECT_EQ(search.hit, &wall);
}

TEST(LineSearch, SegmentKindsPassFlagged0800Objects) {
  MapScene scene;
  scene.place(MapBox{1, 0, 2, 3, 8, 6}, MapObjectCore::flag0800);
  LineSearch search(MapPoint{0, 4, 4}, MapPoint{30, 4, 4}, MapBox{0, 4, 4, 31, 5, 5});
  scene.map.search(search);
  EXPECT_EQ(search.hit, nullptr);
}

// A wall in the last unit of a region, crossed by a steep line through it:
// along x (the wall in region 0 of a row of two) and along z (a column).
TEST(LineSearch, FindsAWallInTheLastUnitOfARegion) {
  {
    MapScene scene(MapBox{0, 0, 0, 512, 256, 256});
    MapObject& wall = scene.place(MapBox{248, 0, 160, 256, 40, 200});
    // x = 254 + 2z / 255 lies between 255.2 and 255.6 along the wall.
    LineSearch search(MapPoint{254, 10, 0}, MapPoint{256, 10, 255}, MapBox{254, 10, 0, 257, 11, 256});
    scene.map.search(search);
    EXPECT_EQ(search.hit, &wall);
  }
  MapScene scene(MapBox{0, 0, 0, 256, 256, 512});
  MapObject& wall = scene.place(MapBox{160, 0, 248, 200, 40, 256});
  LineSearch search(MapPoint{0, 10, 254}, MapPoint{255, 10, 256}, MapBox{0, 10, 254, 256, 11, 257});
  scene.map.search(search);
  EXPECT_EQ(search.hit, &wall);
}

TEST(FlagSearch, FiltersByMask) {
  MapScene scene;
  scene.place(inSubcell(0, 0), 0x0020);
  MapObject& ladder = scene.place(inSubcell(0, 1), 0x0010);
  MapObject& both = scene.place(inSubcell(0, 2), 0x0030 | MapObjectCore::flag0001);
  scene.place(inSubcell(0, 3), 0);
  FlagSearch search(MapBox{0, 0, 0, 8, 8, 32}, 0x0010);
  scene.map.search(search);
  EXPECT_EQ(search.results, (std::vector<MapObjectCore*>{&ladder, &both}));
}

TEST(BlockSearch, PassesActorsAndSoftObstaclesAndCountsThem) {
  MapScene scene;
  scene.addActor(MapBox{3, 0, 2, 5, 8, 6});
  scene.place(MapBox{12, 0, 2, 14, 8, 6}, MapObjectCore::softObstacleFlag);
  scene.addActor(MapBox{20, 0, 2, 22, 8, 6});
  BlockSearch search(MapPoint{0, 4, 4}, MapPoint{30, 4, 4}, MapBox{0, 4, 4, 31, 5, 5});
  scene.map.search(search);
  EXPECT_EQ(search.done, 0);
  EXPECT_EQ(search.passCount, 3);
}

TEST(BlockSearch, KeepsCountingInTheSubcellWhereItWasBlocked) {
  MapScene scene;
  scene.place(MapBox{1, 0, 2, 2, 8, 6}, MapObjectCore::softObstacleFlag);    // met last in the sub-cell
  scene.place(MapBox{4, 0, 2, 5, 8, 6});                                     // blocks
  scene.add(MapBox{6, 0, 2, 7, 8, 6});                                       // a non-actor entity blocks too
  scene.place(MapBox{12, 0, 2, 14, 8, 6}, MapObjectCore::softObstacleFlag);  // next sub-cell: not reached
  BlockSearch search(MapPoint{0, 4, 4}, MapPoint{30, 4, 4}, MapBox{0, 4, 4, 31, 5, 5});
  scene.map.search(search);
  EXPECT_EQ(search.done, 1);
  EXPECT_EQ(search.passCount, 1);
}

// The stamp counter runs round within hours of drawing (the depth sort takes
// stamps every frame); an object still marked with a stamp from the last
// round would be passed over by the search that takes that stamp again, at
// a point of the game that depends on how many frames each peer drew.
TEST(ListCollision, FindsEveryObjectAfterTheStampCounterHasGoneRound) {
  struct Case {
    const char* name;
    // Stamps taken after the first search, in takes of at most `take`
    // (a frame's depth sort takes a few thousand), before the searches
    // that follow take one each: the first of them takes the first
    // search's stamp again after a whole round.
    std::uint32_t between;
    std::uint32_t take;
  };
  constexpr int searchesAfter = 3;
  const Case cases[] = {
      {"a whole round in small takes", 0xffffffffu, 0x1000000u},
      {"a whole round in the largest takes", 0xffffffffu, 0x7fffffffu},
      {"half a round", 0x80000000u, 0x10000000u},
      {"a whole round in one take", 0xffffffffu, 0xffffffffu},
      // Up to the last stamp of the range, so that the first search after
      // takes stamp 0 (the stamp of objects never searched).
      {"a round ending at stamp 0", 0, 0x10000000u},
  };
  const std::int32_t saved = searchStampCounter;
  for (const bool offTheMap : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(offTheMap ? "moved off the grid and back" : "taken off the map and filed again");
      if (c.between == 0) searchStampCounter = 5;
      MapScene scene;
      MapObject& placed = scene.place(inSubcell(0, 0));
      SceneEntity& staying = scene.add(inSubcell(0, 1));
      SceneEntity& away = scene.add(inSubcell(1, 0));
      std::vector<MapObjectCore*> all{&placed, &staying, &away};
      std::sort(all.begin(), all.end());
      {
        ListCollision first(MapBox{0, 0, 0, 16, 8, 16});
        scene.map.search(first);
        ASSERT_EQ(first.results.size(), 3u);
      }
      // One entity leaves the map while the counter runs on (carried, say,
      // or moved to a place beyond the grid, where it stays filed but in no
      // region) and comes back after.
      const MapBox home = away.box;
      if (offTheMap) {
        away.box = MapBox{4000, 0, 4000, 4006, 8, 4006};
        scene.map.updateObject(&away, away.box);
        away.box = home;
      } else {
        scene.map.removeObject(&away);
      }
      const std::uint32_t between =
          c.between != 0 ? c.between : 0xffffffffu - static_cast<std::uint32_t>(searchStampCounter);
      for (std::uint32_t left = between; left > 0;) {
        const std::uint32_t n = std::min(left, c.take);
        takeSearchStamps(n);
        left -= n;
      }
      scene.map.updateObject(&away, away.box);
      int incomplete = 0;
      for (int i = 0; i < searchesAfter; ++i) {
        ListCollision again(MapBox{0, 0, 0, 16, 8, 16});
        scene.map.search(again);
        std::vector<MapObjectCore*> found = again.results;
        std::sort(found.begin(), found.end());
        if (found != all) ++incomplete;
      }
      EXPECT_EQ(incomplete, 0);
    }
  searchStampCounter = saved;
}

}  // namespace
