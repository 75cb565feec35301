// Depth ordering: the rules of drawsBefore one by one, the repair of the
// far-depth order where objects overlap, and cycles that must end.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <thread>
#include <vector>

#include "engine/map/depth_order.h"
#include "engine/map/map_object.h"
#include "engine/map/map_object_list.h"
#include "engine/map/map_search.h"
#include "tests/engine/map/depth_scenes.h"
#include "tests/engine/map/depth_walk_reference.h"

namespace {

struct Shape {
  MapBox box;
  ScreenBox screen;
  bool placed = true;
  bool overlay = false;
  std::uint16_t tile = 0;
  std::int32_t drawOrder = 0;
};

MapObjectCore make(const Shape& s) {
  MapObjectCore o;
  o.box = s.box;
  o.screenBox = s.screen;
  o.mapFlags = static_cast<std::uint8_t>((s.placed ? MapObjectCore::placedBit : 0) |
                                         (s.overlay ? MapObjectCore::overlayBit : 0));
  o.tileIndex = s.tile;
  o.drawOrder = s.drawOrder;
  return o;
}

// Screen rectangles that overlap, and one apart from both.
constexpr ScreenBox screenA{0, 0, 50, 40, 40, 100};
constexpr ScreenBox screenB{20, 10, 50, 60, 50, 100};
constexpr ScreenBox screenApart{200, 200, 50, 240, 240, 100};
// Intersecting boxes with equal tops.
constexpr MapBox boxA{0, 0, 0, 10, 10, 10};
constexpr MapBox boxB{5, 0, 5, 15, 10, 15};

TEST(DrawsBefore, EachRuleDecidesInItsOrder) {
  struct Case {
    const char* rule;
    Shape a;
    Shape b;
    bool relaxed;
    bool expected;
  };
  const Case cases[] = {
      {"1: both numbered, the smaller first",
       {boxB, screenB, true, false, 0, 3},
       {boxA, screenA, true, false, 0, 5},
       false,
       true},
      {"1: both numbered, the larger second",
       {boxA, screenA, true, false, 0, 5},
       {boxB, screenB, true, false, 0, 3},
       false,
       false},
      {"1: only one numbered goes on",
       {boxA, screenA, true, false, 1, 5},
       {boxB, screenB, true, false, 2, 0},
       false,
       true},
      {"2a: a placement below an entity, screens apart",
       {MapBox{0, 0, 0, 10, 4, 10}, screenApart},
       {MapBox{0, 4, 0, 4, 12, 4}, screenA, false},
       false,
       true},
      {"2b: the entity above the placement, screens apart",
       {MapBox{0, 4, 0, 4, 12, 4}, screenA, false},
       {MapBox{0, 0, 0, 10, 4, 10}, screenApart},
       false,
       false},
      {"2b relaxed: screens apart decide",
       {MapBox{0, 4, 0, 4, 12, 4}, screenA, false},
       {MapBox{0, 0, 0, 10, 4, 10}, screenApart},
       true,
       true},
      {"3: screens apart", {boxB, screenApart}, {boxA, screenA}, false, true},
      {"3: screens apart, the other way", {boxA, screenA}, {boxB, screenApart}, false, true},
      {"4: a behind b in x", {MapBox{20, 0, 0, 30, 10, 10}, screenA}, {boxA, screenB}, false, true},
      {"4: a behind b in z", {MapBox{0, 0, 20, 10, 10, 30}, screenA}, {boxA, screenB}, false, true},
      {"5: b behind a in x", {boxA, screenA}, {MapBox{20, 0, 0, 30, 10, 10}, screenB}, false, false},
      {"5: b below a", {MapBox{0, 10, 0, 10, 20, 10}, screenA}, {boxA, screenB}, false, false},
      {"6: intersecting, relaxed",
       {boxA, screenA, true, false, 9},
       {boxB, screenB, true, false, 1},
       true,
       true},
      {"7: a lower top", {MapBox{0, 0, 0, 10, 8, 10}, screenA}, {boxB, screenB}, false, true},
      {"7: a higher top", {MapBox{0, 0, 0, 10, 12, 10}, screenA}, {boxB, screenB}, false, false},
      {"8: a nearer depth larger", {boxA, ScreenBox{0, 0, 60, 40, 40, 100}}, {boxB, screenB}, false, true},
      {"8: a nearer depth smaller", {boxA, ScreenBox{0, 0, 40, 40, 40, 100}}, {boxB, screenB}, false, false},
      {"9: placement before entity", {boxA, screenA, true}, {boxB, screenB, false}, false, true},
      {"9: entity after placement", {boxA, screenA, false}, {boxB, screenB, true}, false, false},
      {"10: without overlay before overlay",
       {boxA, screenA, false, false},
       {boxB, screenB, false, true},
       false,
       true},
      {"10: overlay after", {boxA, screenA, false, true}, {boxB, screenB, false, false}, false, false},
      {"11: smaller tile index first",
       {boxA, screenA, true, false, 1},
       {boxB, screenB, true, false, 2},
       false,
       true},
      {"11: equal tile indices: false",
       {boxA, screenA, true, false, 2},
       {boxB, screenB, true, false, 2},
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    const MapObjectCore a = make(c.a);
    const MapObjectCore b = make(c.b);
    EXPECT_EQ(drawsBefore(a, b, c.relaxed), c.expected);
  }
}

std::vector<MapObjectCore*> pointers(std::vector<MapObjectCore>& objects) {
  std::vector<MapObjectCore*> list;
  for (MapObjectCore& o : objects) list.push_back(&o);
  return list;
}

TEST(DepthSort, NumberedPlacementsKeepTheirNumbersWhateverTheirBoxes) {
  // The one numbered 3 lies further forward on every count, yet draws
  // first.
  std::vector<MapObjectCore> objects = {make({boxA, ScreenBox{0, 0, 10, 40, 40, 150}, true, false, 0, 3}),
                                        make({boxB, ScreenBox{20, 10, 80, 60, 50, 200}, true, false, 0, 5})};
  std::vector<MapObjectCore*> list = pointers(objects);
  depthSort(list);
  EXPECT_EQ(list[0], &objects[0]);
  EXPECT_EQ(list[1], &objects[1]);
}

TEST(DepthSort, AnObjectBehindALaterOneMovesBeforeIt) {
  // a is further back by far depth, but b lies behind it in x.
  std::vector<MapObjectCore> objects = {
      make({boxA, ScreenBox{0, 0, 50, 40, 40, 100}}),
      make({MapBox{20, 0, 0, 30, 10, 10}, ScreenBox{20, 10, 40, 60, 50, 90}})};
  std::vector<MapObjectCore*> list = pointers(objects);
  depthSort(list);
  EXPECT_EQ(list[0], &objects[1]);
  EXPECT_EQ(list[1], &objects[0]);
}

TEST(DepthSort, ATwoObjectCycleKeepsTheFirst) {
  // Two entities that intersect every way, equal on every rule: neither
  // may precede the other, so they are swapped and swapped back; the
  // relaxed retry accepts the first.
  std::vector<MapObjectCore> objects = {make({boxA, ScreenBox{0, 0, 50, 40, 40, 101}, false}),
                                        make({boxB, ScreenBox{20, 10, 50, 60, 50, 100}, false})};
  ASSERT_FALSE(drawsBefore(objects[0], objects[1], false));
  ASSERT_FALSE(drawsBefore(objects[1], objects[0], false));
  std::vector<MapObjectCore*> list = pointers(objects);
  depthSort(list);
  EXPECT_EQ(list[0], &objects[0]);
  EXPECT_EQ(list[1], &objects[1]);
}

TEST(DepthSort, AThreeObjectCycleEnds) {
  // a before b by their numbers, b before c and c before a by tile index:
  // each must precede the next.
  const ScreenBox screen{0, 0, 50, 40, 40, 100};
  std::vector<MapObjectCore> objects = {make({boxA, screen, true, false, 3, 1}),
                                        make({boxA, screen, true, false, 1, 2}),
                                        make({boxA, screen, true, false, 2, 0})};
  ASSERT_TRUE(drawsBefore(objects[0], objects[1], false));
  ASSERT_TRUE(drawsBefore(objects[1], objects[2], false));
  ASSERT_TRUE(drawsBefore(objects[2], objects[0], false));
  ASSERT_FALSE(drawsBefore(objects[0], objects[2], false));
  for (int start = 0; start < 3; ++start) {
    SCOPED_TRACE(start);
    std::vector<MapObjectCore*> list = pointers(objects);
    std::rotate(list.begin(), list.begin() + start, list.end());
    depthSort(list);
    std::vector<MapObjectCore*> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<MapObjectCore*>{&objects[0], &objects[1], &objects[2]}));
  }
}

TEST(SortByFarKey, FarDepthFallsThenNumbersRiseAndTiesKeepTheirOrder) {
  // Lists as the view gathers them: runs in order (regions) of several
  // lengths, then loose objects, with far depths and numbers repeating;
  // then the same with objects swapped from afar into the runs.
  std::uint32_t x = 5;
  for (const std::size_t runs : {1u, 2u, 5u, 40u})
    for (const bool swapped : {false, true}) {
      SCOPED_TRACE(runs);
      SCOPED_TRACE(swapped);
      std::vector<MapObjectCore> objects(600);
      for (std::size_t i = 0; i < objects.size(); ++i) {
        const auto k = static_cast<std::int32_t>(i);
        // Falling far depths within each run, a few repeated, then loose.
        const std::int32_t far =
            i < 560 ? 1000 - (k % (560 / static_cast<std::int32_t>(runs))) / 2 : (k * 37) % 500;
        objects[i] = make({boxA, ScreenBox{0, 0, far - 10, 40, 40, far}});
        objects[i].drawOrder = (k * 7) % 3 == 0 ? 0 : 1 + k % 3;
      }
      std::vector<MapObjectCore*> list = pointers(objects);
      for (int k = 0; swapped && k < 30; ++k) {
        x = x * 214013u + 2531011u;
        const std::size_t a = (x >> 16) % list.size();
        x = x * 214013u + 2531011u;
        std::swap(list[a], list[(x >> 16) % list.size()]);
      }
      std::vector<MapObjectCore*> expected = list;
      std::stable_sort(expected.begin(), expected.end(), [](const MapObjectCore* a, const MapObjectCore* b) {
        if (a->screenBox.farDepth != b->screenBox.farDepth)
          return a->screenBox.farDepth > b->screenBox.farDepth;
        return static_cast<std::uint32_t>(a->drawOrder) < static_cast<std::uint32_t>(b->drawOrder);
      });
      sortByFarKey(list);
      EXPECT_EQ(list, expected);
    }
}

// Numbered objects only, out of order, sorted on a thread that never
// sorted before: the buffers for objects without a number are still empty
// (no storage at all) when the order through the numbers runs.
TEST(SortByFarKey, NumberedObjectsOnlySortOnAThreadThatNeverSortedBefore) {
  std::vector<MapObjectCore> objects(40);
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const auto k = static_cast<std::int32_t>(i);
    objects[i] = make({boxA, ScreenBox{0, 0, 990 - 10 * k, 40, 40, 1000 - 10 * k}});
    objects[i].drawOrder = k + 1;
  }
  std::vector<MapObjectCore*> list = pointers(objects);
  std::reverse(list.begin(), list.end());
  std::thread([&] { sortByFarKey(list); }).join();
  EXPECT_EQ(list, pointers(objects));
}

TEST(DepthSort, ObjectsApartInDepthAreNeverCompared) {
  // Depth ranges that do not overlap: the far-depth order stands and the
  // repair stops at the first neighbour.
  std::vector<MapObjectCore> objects(100);
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const auto d = static_cast<std::int32_t>(10 * i);
    objects[i] = make({boxA, ScreenBox{0, 0, d, 40, 40, d + 5}});
  }
  std::vector<MapObjectCore*> list = pointers(objects);
  drawsBeforeCalls = 0;
  depthSort(list);
  EXPECT_EQ(drawsBeforeCalls, 0u);
  for (std::size_t i = 0; i + 1 < list.size(); ++i)
    EXPECT_GT(list[i]->screenBox.farDepth, list[i + 1]->screenBox.farDepth);
}

// The engine's generator: every run builds the same scenes.
struct Lcg {
  std::uint32_t x;
  std::int32_t next(std::int32_t n) {
    x = x * 214013u + 2531011u;
    return static_cast<std::int32_t>((x >> 16) & 0x7fff) % n;
  }
};

// Objects scattered at random over a small map: boxes of random sizes,
// screen rectangles of random extents round them, a share of numbered
// placements, placements without numbers, entities and overlays.
struct ScatteredScene {
  std::int32_t most;            // up to 20 + most objects
  std::int32_t across;          // x and z of the boxes' corners below this
  std::int32_t high;            // y of the boxes' bottoms below this
  std::int32_t wide;            // boxes up to this much wider and deeper than 1
  std::int32_t tall;            // and this much taller
  std::int32_t flipXOneIn;      // one box in this many inside out in x; 0: none
  bool overlays;                // a tenth of the objects are overlay entities
  std::int32_t numberedTenths;  // tenths of the objects with a number
  std::int32_t numbers;         // numbers from 1 to this
  bool negativeNumbers;         // a further tenth with a number below 0
  std::int32_t tiles;           // tile indexes below this
};

std::vector<MapObjectCore> scatteredScene(Lcg& rng, const ScatteredScene& s) {
  std::vector<MapObjectCore> objects(static_cast<std::size_t>(20 + rng.next(s.most)));
  for (MapObjectCore& o : objects) {
    const std::int32_t x = rng.next(s.across), y = rng.next(s.high), z = rng.next(s.across);
    o.box = MapBox{x, y, z, x + 1 + rng.next(s.wide), y + 1 + rng.next(s.tall), z + 1 + rng.next(s.wide)};
    if (s.flipXOneIn != 0 && rng.next(s.flipXOneIn) == 0) std::swap(o.box.x0, o.box.x1);
    o.screenExtents = Rect(-rng.next(40), -rng.next(60), rng.next(40), rng.next(10));
    o.updateScreenRect();
    const std::int32_t kind = rng.next(10);
    o.mapFlags = static_cast<std::uint8_t>(kind < 7 ? MapObjectCore::placedBit : 0);
    if (s.overlays && kind == 9) o.mapFlags |= MapObjectCore::overlayBit;
    o.drawOrder = kind < s.numberedTenths                         ? 1 + rng.next(s.numbers)
                  : s.negativeNumbers && kind == s.numberedTenths ? -1 - rng.next(3)
                                                                  : 0;
    o.tileIndex = static_cast<std::uint16_t>(rng.next(s.tiles));
  }
  return objects;
}

// The list as the view gathers it: the first `placements` objects region by
// region from the last column and row, each region by far depth (equal far
// depths, when shuffleTies, in the order the region happens to hold them),
// then the rest (the entities) as they stand.
std::vector<MapObjectCore*> gatheredByRegion(std::vector<MapObjectCore>& objects, std::size_t placements,
                                             std::int32_t side, std::int32_t regionSide, Lcg& rng,
                                             bool shuffleTies) {
  std::vector<MapObjectCore*> list;
  for (std::int32_t rx = side * 4 / regionSide; rx >= 0; --rx)
    for (std::int32_t rz = side * 4 / regionSide; rz >= 0; --rz) {
      std::vector<MapObjectCore*> region;
      for (std::size_t k = 0; k < placements; ++k)
        if (objects[k].box.x0 / regionSide == rx && objects[k].box.z0 / regionSide == rz)
          region.push_back(&objects[k]);
      std::stable_sort(region.begin(), region.end(), [](const MapObjectCore* a, const MapObjectCore* b) {
        return a->screenBox.farDepth > b->screenBox.farDepth;
      });
      for (std::size_t k = 1; shuffleTies && k < region.size(); ++k)
        if (region[k]->screenBox.farDepth == region[k - 1]->screenBox.farDepth && rng.next(2) == 0)
          std::swap(region[k], region[k - 1]);
      list.insert(list.end(), region.begin(), region.end());
    }
  for (std::size_t k = placements; k < objects.size(); ++k) list.push_back(&objects[k]);
  return list;
}

// A map's placements as a map stores them: a floor on every 4 × 4 cell of
// a side × side square and on most cells a crate, a tall post or a wall
// piece (one in insideOutOneIn of them inside out in height, 0: none),
// numbered in far-depth order, one in unnumberedOneIn without a number
// (0: none).
std::vector<MapObjectCore> placementGrid(Lcg& rng, std::int32_t side, std::int32_t tall,
                                         std::int32_t insideOutOneIn, std::int32_t unnumberedOneIn) {
  std::vector<MapObjectCore> objects = depth_scenes::placementSquare(rng, side, tall, insideOutOneIn);
  std::vector<MapObjectCore*> numbered = depth_scenes::byFarDepth(objects);
  for (std::size_t k = 0; k < numbered.size(); ++k)
    numbered[k]->drawOrder =
        unnumberedOneIn != 0 && rng.next(unnumberedOneIn) == 0 ? 0 : static_cast<std::int32_t>(k + 1);
  return objects;
}

// Runs depthSort and the walk over the same list, in the order given and
// shuffled.
void expectTheWalksOrder(std::vector<MapObjectCore>& objects, Lcg& rng) {
  std::vector<MapObjectCore*> list = pointers(objects);
  for (int shuffled = 0; shuffled < 2; ++shuffled) {
    SCOPED_TRACE(shuffled);
    if (shuffled == 1)
      for (std::size_t k = list.size(); k > 1; --k)
        std::swap(list[k - 1], list[static_cast<std::size_t>(rng.next(static_cast<std::int32_t>(k)))]);
    const std::vector<MapObjectCore*> expected = depth_walk::referenceWalk(list);
    std::vector<MapObjectCore*> sorted = list;
    depthSort(sorted);
    ASSERT_EQ(sorted, expected);
  }
}

TEST(DepthSort, TheShortcutsGiveTheWalksOrder) {
  // Crowded scenes of numbered placements (some numbers shared, some
  // negative), placements without numbers, entities and overlays, a few
  // boxes inside out.
  Lcg rng{99};
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE(trial);
    std::vector<MapObjectCore> objects =
        scatteredScene(rng, ScatteredScene{200, 64, 8, 12, 20, 40, true, 5, 400, true, 6});
    expectTheWalksOrder(objects, rng);
  }
}

// Each object's stamp as the distance back from the counter, 0 for one
// the sort left alone (every stamp cleared before).
std::vector<std::uint32_t> stampsBack(const std::vector<MapObjectCore>& objects) {
  std::vector<std::uint32_t> back;
  for (const MapObjectCore& o : objects)
    back.push_back(o.searchStamp == 0 ? 0u
                                      : static_cast<std::uint32_t>(searchStampCounter) -
                                            static_cast<std::uint32_t>(o.searchStamp) + 1u);
  return back;
}

TEST(DepthSort, AListSortedAgainOrChangedGivesTheWalksOrder) {
  // The view sorts the same lists frame after frame (the objects under the
  // pointer and those drawn): a list sorted again takes the same order and
  // leaves the same stamps (as many taken) without a comparison, and one
  // whose object moved in between is sorted anew.
  Lcg rng{5};
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE(trial);
    std::vector<MapObjectCore> objects =
        scatteredScene(rng, ScatteredScene{150, 40, 6, 10, 16, 0, false, 4, 300, false, 4});
    const std::vector<MapObjectCore*> list = pointers(objects);
    std::vector<std::uint32_t> firstStamps;
    std::uint32_t firstTaken = 0;
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(round);
      if (round == 1) {
        // The few objects under the pointer, in between.
        std::vector<MapObjectCore*> picked(list.begin(), list.begin() + 5);
        const std::vector<MapObjectCore*> expected = depth_walk::referenceWalk(picked);
        depthSort(picked);
        ASSERT_EQ(picked, expected);
      }
      if (round == 2) {
        // An entity steps (the same objects, the same list).
        MapObjectCore& moved =
            objects[static_cast<std::size_t>(rng.next(static_cast<std::int32_t>(objects.size())))];
        moved.mapFlags = 0;
        moved.drawOrder = 0;
        moved.box.x0 += 3;
        moved.box.x1 += 3;
        moved.box.y1 += 2;
        moved.updateScreenRect();
      }
      for (MapObjectCore& o : objects) o.searchStamp = 0;
      const std::vector<MapObjectCore*> expected = depth_walk::referenceWalk(list);
      std::vector<MapObjectCore*> sorted = list;
      const std::uint32_t before = static_cast<std::uint32_t>(searchStampCounter);
      drawsBeforeCalls = 0;
      depthSort(sorted);
      ASSERT_EQ(sorted, expected);
      const std::uint32_t taken = static_cast<std::uint32_t>(searchStampCounter) - before;
      if (round == 0) {
        firstStamps = stampsBack(objects);
        firstTaken = taken;
      } else if (round == 1) {
        EXPECT_EQ(stampsBack(objects), firstStamps);
        EXPECT_EQ(taken, firstTaken);
        EXPECT_EQ(drawsBeforeCalls, 0u);
      }
    }
  }
}

TEST(DepthSort, ALoadedMapGivesTheWalksOrder) {
  // Floors, crates, posts and walls numbered in far-depth order as a map
  // stores them, a few placements without numbers, and entities standing
  // on the floors in crowds, some on the crates and some overlays: the
  // entities are swapped behind every floor in their depth band and the
  // floors walk back one by one.
  Lcg rng{7};
  for (int trial = 0; trial < 60; ++trial) {
    SCOPED_TRACE(trial);
    const std::int32_t side = 8 + rng.next(16);
    const std::int32_t tall = 4 + rng.next(24);
    std::vector<MapObjectCore> objects = placementGrid(rng, side, tall, 0, trial % 3 == 2 ? 10 : 0);
    const std::int32_t entities = 1 + rng.next(static_cast<std::int32_t>(objects.size() / 4));
    const std::int32_t crowd = 4 + rng.next(side * 4 - 4);
    for (std::int32_t k = 0; k < entities; ++k) {
      MapObjectCore e;
      const std::int32_t x = rng.next(crowd), z = rng.next(crowd), y = rng.next(6) == 0 ? 5 : 1;
      e.box = MapBox{x, y, z, x + 1 + rng.next(2), y + 6 + rng.next(4), z + 1 + rng.next(2)};
      e.screenExtents = Rect(-12 - rng.next(8), -48 - rng.next(16), 12 + rng.next(8), 4);
      e.mapFlags = static_cast<std::uint8_t>(rng.next(8) == 0 ? MapObjectCore::overlayBit : 0);
      e.updateScreenRect();
      objects.push_back(e);
    }
    expectTheWalksOrder(objects, rng);
  }
}

TEST(DepthSort, AnyKeysGiveTheWalksOrder) {
  // Keys drawn at random from small ranges, whatever a box would give:
  // equal far depths, empty and inside-out depth ranges and screen
  // rectangles, few numbers shared by many, numbered entities, and the
  // cycles all that makes.
  Lcg rng{2024};
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(trial);
    const std::int32_t span = 1 + rng.next(40);
    const std::int32_t numbers = 1 + rng.next(30);
    std::vector<MapObjectCore> objects(static_cast<std::size_t>(2 + rng.next(150)));
    for (MapObjectCore& o : objects) {
      const std::int32_t x = rng.next(16), y = rng.next(6), z = rng.next(16);
      o.box = MapBox{x, y, z, x + rng.next(6), y + rng.next(8), z + rng.next(6)};
      if (rng.next(30) == 0) std::swap(o.box.y0, o.box.y1);
      const std::int32_t far = rng.next(200);
      const std::int32_t left = rng.next(60), top = rng.next(60);
      o.screenBox = ScreenBox{left,
                              top,
                              far - rng.next(span) + (rng.next(25) == 0 ? span : 0),
                              left + rng.next(30) - (rng.next(30) == 0 ? 5 : 0),
                              top + rng.next(30),
                              far};
      const std::int32_t kind = rng.next(10);
      o.mapFlags = static_cast<std::uint8_t>(kind < 6 ? MapObjectCore::placedBit : 0);
      if (rng.next(6) == 0) o.mapFlags |= MapObjectCore::overlayBit;
      o.drawOrder = rng.next(3) != 0 ? rng.next(numbers) - (rng.next(10) == 0 ? 2 : 0) : 0;
      o.tileIndex = static_cast<std::uint16_t>(rng.next(4));
    }
    expectTheWalksOrder(objects, rng);
  }
}

TEST(DepthSort, AViewsListWithCrowdsGivesTheWalksOrder) {
  // The list as the view gathers it: the placements region by region,
  // each region by far depth alone (equal far depths in any order of
  // numbers), then the entities. Entities come in crowds on the same
  // cells, so that several with one depth range sink past the same floors
  // together; some stand on crates, some are flat or inside out in
  // height, and so are a few placements.
  Lcg rng{31};
  for (int trial = 0; trial < 80; ++trial) {
    SCOPED_TRACE(trial);
    const std::int32_t side = 6 + rng.next(14);
    const std::int32_t regionSide = 4 * (2 + rng.next(6));
    std::vector<MapObjectCore> objects = placementGrid(rng, side, 16, 50, trial % 4 == 3 ? 20 : 0);
    const std::size_t placements = objects.size();
    const std::int32_t crowds = 1 + rng.next(12);
    for (std::int32_t c = 0; c < crowds; ++c) {
      const std::int32_t x = rng.next(side * 4 - 2), z = rng.next(side * 4 - 2);
      const std::int32_t y = rng.next(5) == 0 ? 5 : 1;
      for (std::int32_t k = 1 + rng.next(5); k > 0; --k) {
        MapObjectCore e;
        e.box = MapBox{x, y, z, x + 2, y + 8, z + 2};
        const std::int32_t odd = rng.next(12);
        if (odd == 0) e.box.y1 = e.box.y0;
        if (odd == 1) std::swap(e.box.y0, e.box.y1);
        e.screenExtents = Rect(-16, -56, 16, 4);
        e.mapFlags = static_cast<std::uint8_t>(rng.next(10) == 0 ? MapObjectCore::overlayBit : 0);
        e.drawOrder = rng.next(15) == 0 ? 1 + rng.next(static_cast<std::int32_t>(placements)) : 0;
        e.tileIndex = static_cast<std::uint16_t>(rng.next(3));
        e.updateScreenRect();
        objects.push_back(e);
      }
    }
    std::vector<MapObjectCore*> list = gatheredByRegion(objects, placements, side, regionSide, rng, true);
    ASSERT_EQ(list.size(), objects.size());
    const std::vector<MapObjectCore*> expected = depth_walk::referenceWalk(list);
    depthSort(list);
    ASSERT_EQ(list, expected);
  }
}

// Floors, crates, posts and walls as a map numbers them, and entities in
// crowds standing on them, as the view gathers them (by region), with the
// shapes that make the walk's repair run long or break off.
struct CrowdScene {
  const char* name;
  std::int32_t unnumberedOneIn;  // placements without a number; 0: none
  std::int32_t crowds;           // up to this many crowds
  std::int32_t crowdSize;        // up to this many entities in one
  bool twins;                    // a crowd's entities share one box and screen (each pair a cycle)
  bool farTies;                  // a region's equal far depths in any order of numbers
  std::int32_t stampOffsets;     // stamps set up to this far ahead of the counter; 0: none
};

TEST(DepthSort, StampsAndStampCountAreTheWalks) {
  const CrowdScene scenes[] = {
      {"lone entities through floors and walls", 0, 8, 1, false, false, 0},
      {"crowds sinking through the same floors", 0, 10, 6, false, true, 0},
      {"twins in crowds: entity-entity cycles", 0, 6, 4, true, true, 0},
      {"placements without numbers", 6, 8, 3, false, true, 0},
      {"stamps the sort will take", 0, 8, 3, false, false, 400},
      {"everything at once", 5, 12, 5, true, true, 300},
  };
  Lcg rng{4242};
  for (const CrowdScene& c : scenes) {
    SCOPED_TRACE(c.name);
    for (int trial = 0; trial < 40; ++trial) {
      SCOPED_TRACE(trial);
      const std::int32_t side = 4 + rng.next(10);
      std::vector<MapObjectCore> objects = placementGrid(rng, side, 8 + rng.next(16), 0, c.unnumberedOneIn);
      const std::size_t placements = objects.size();
      for (std::int32_t k = 1 + rng.next(c.crowds); k > 0; --k) {
        const std::int32_t x = rng.next(side * 4 - 2), z = rng.next(side * 4 - 2);
        for (std::int32_t m = 1 + rng.next(c.crowdSize); m > 0; --m) {
          MapObjectCore e;
          const std::int32_t dx = c.twins ? 0 : rng.next(5) - 2, dz = c.twins ? 0 : rng.next(5) - 2;
          e.box = MapBox{x + dx, 1, z + dz, x + dx + 2, 9, z + dz + 2};
          e.screenExtents = Rect(-16, -56, 16, 4);
          e.updateScreenRect();
          objects.push_back(e);
        }
      }
      const std::vector<MapObjectCore*> list = gatheredByRegion(objects, placements, side, 8, rng, c.farTies);
      std::vector<std::int32_t> offsets(objects.size(), -7);
      for (std::int32_t& o : offsets)
        if (c.stampOffsets != 0 && rng.next(4) == 0) o = 1 + rng.next(c.stampOffsets);
      depth_walk::expectTheWalksOutcome(objects, list, offsets);
    }
  }
}

TEST(DepthSort, StampsAcrossTheCountersWrapAreTheWalks) {
  // The repair counts the stamps it takes: from just below the largest
  // stamp or just below 0 on, they run over the counter's wrap as the
  // counter does. The scenes have long stretches the repair passes over
  // at once, and numbers shared by neighbours that hold each other back.
  struct Wrap {
    const char* name;
    std::int32_t counter;
    bool sharedNumbers;
  };
  const Wrap wraps[] = {
      {"past the largest stamp", std::numeric_limits<std::int32_t>::max() - 40, false},
      {"past the largest stamp, shared numbers", std::numeric_limits<std::int32_t>::max() - 300, true},
      {"past -1", -200, true},
  };
  Lcg rng{77};
  const std::int32_t saved = searchStampCounter;
  for (const Wrap& w : wraps) {
    SCOPED_TRACE(w.name);
    for (int trial = 0; trial < 30; ++trial) {
      SCOPED_TRACE(trial);
      const std::int32_t side = 4 + rng.next(10);
      std::vector<MapObjectCore> objects =
          placementGrid(rng, side, 8 + rng.next(16), 0, trial % 3 == 2 ? 8 : 0);
      if (w.sharedNumbers)
        for (MapObjectCore& o : objects) o.drawOrder = (o.drawOrder + 1) / 2;
      const std::size_t placements = objects.size();
      for (std::int32_t k = 1 + rng.next(6); k > 0; --k) {
        const std::int32_t x = rng.next(side * 4 - 2), z = rng.next(side * 4 - 2);
        for (std::int32_t m = 1 + rng.next(4); m > 0; --m) {
          MapObjectCore e;
          e.box = MapBox{x + rng.next(3), 1, z + rng.next(3), x + 3, 9, z + 3};
          e.screenExtents = Rect(-16, -56, 16, 4);
          e.updateScreenRect();
          objects.push_back(e);
        }
      }
      const std::vector<MapObjectCore*> list = gatheredByRegion(objects, placements, side, 8, rng, true);
      std::vector<std::int32_t> offsets(objects.size(), -7);
      for (std::int32_t& o : offsets)
        if (rng.next(5) == 0) o = 1 + rng.next(static_cast<std::int32_t>(objects.size()));
      searchStampCounter = w.counter;
      const depth_walk::Outcome expected =
          depth_walk::stampedRun(objects, list, offsets, depth_walk::referenceWalk);
      searchStampCounter = w.counter;
      const depth_walk::Outcome sorted =
          depth_walk::stampedRun(objects, list, offsets, depth_walk::sortedByDepthSort);
      ASSERT_EQ(sorted.order, expected.order);
      ASSERT_EQ(sorted.stamps, expected.stamps);
      ASSERT_EQ(sorted.taken, expected.taken);
    }
  }
  searchStampCounter = saved;
}

TEST(MapObjectList, AnIndexAtOrPastTheEndGivesTheLast) {
  MapObjectCore a, b;
  MapObjectList list;
  EXPECT_EQ(list.count(), 0);
  list.objects = {&a, &b};
  EXPECT_EQ(list.at(0), &a);
  EXPECT_EQ(list.at(1), &b);
  EXPECT_EQ(list.at(2), &b);
  EXPECT_EQ(list.at(99), &b);
}

TEST(DepthSort, CrowdsSinkingPastFloorsEndWhereTheWalkDoes) {
  // Crowds of entities sink past the floors under their feet one floor at
  // a time; each floor swapped to the front either settles there or is
  // held back by what the crowd holds: a numbered entity among them, a
  // floor sharing its number with the next, a floor whose depth range is
  // empty, crowds so large that they reach over many positions.
  struct Crowds {
    const char* name;
    std::int32_t crowds;      // up to this many crowds
    std::int32_t crowdSize;   // up to this many entities in one
    bool numberedEntities;    // one entity in four carries a number
    bool sharedNumbers;       // neighbouring placements share a number
    std::int32_t emptyOneIn;  // one floor in this many with an empty depth range; 0: none
  };
  const Crowds cases[] = {
      {"plain crowds", 10, 6, false, false, 0},
      {"numbered entities in the crowds", 8, 6, true, false, 0},
      {"shared numbers", 8, 5, false, true, 0},
      {"floors with empty depth ranges", 8, 5, false, false, 6},
      {"large crowds", 3, 70, false, false, 0},
      {"everything at once", 10, 40, true, true, 9},
  };
  Lcg rng{1313};
  for (const Crowds& c : cases) {
    SCOPED_TRACE(c.name);
    for (int trial = 0; trial < 30; ++trial) {
      SCOPED_TRACE(trial);
      const std::int32_t side = 5 + rng.next(10);
      std::vector<MapObjectCore> objects = placementGrid(rng, side, 8 + rng.next(16), 0, 0);
      const std::size_t placements = objects.size();
      for (MapObjectCore& o : objects) {
        if (c.sharedNumbers) o.drawOrder = (o.drawOrder + 1) / 2;
        if (c.emptyOneIn != 0 && o.box.y1 == 1 && rng.next(c.emptyOneIn) == 0)
          o.screenBox.nearDepth = o.screenBox.farDepth;
      }
      for (std::int32_t k = 1 + rng.next(c.crowds); k > 0; --k) {
        const std::int32_t x = rng.next(side * 4 - 2), z = rng.next(side * 4 - 2);
        for (std::int32_t m = 1 + rng.next(c.crowdSize); m > 0; --m) {
          MapObjectCore e;
          const std::int32_t dx = rng.next(3) - 1, dz = rng.next(3) - 1;
          e.box = MapBox{x + dx, 1, z + dz, x + dx + 2, 9, z + dz + 2};
          e.screenExtents = Rect(-16, -56, 16, 4);
          e.updateScreenRect();
          if (c.numberedEntities && rng.next(4) == 0)
            e.drawOrder = 1 + rng.next(static_cast<std::int32_t>(placements));
          objects.push_back(e);
        }
      }
      const std::vector<MapObjectCore*> list = gatheredByRegion(objects, placements, side, 8, rng, true);
      const std::vector<std::int32_t> offsets(objects.size(), -3);
      depth_walk::expectTheWalksOutcome(objects, list, offsets);
    }
  }
}

}  // namespace
