// Depth ordering: the rules of drawsBefore one by one, the repair of the
// far-depth order where objects overlap, and cycles that must end.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/map/depth_order.h"
#include "engine/map/map_object.h"
#include "engine/map/map_object_list.h"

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

// The depth order as the steps say it, walk by walk, over the public
// findDepthBlocker: what depthSort's shortcuts must give position for
// position.
std::vector<MapObjectCore*> walkedOrder(std::vector<MapObjectCore*> objects) {
  sortByFarKey(objects);
  const std::size_t end = objects.size();
  std::vector<int> stamps(end, 0);
  std::vector<std::size_t> at(end);
  for (std::size_t k = 0; k < end; ++k) at[k] = k;
  int stamp = 1;
  std::size_t i = 0, limit = 0;
  bool relaxed = false;
  while (i != end) {
    const std::size_t p = findDepthBlocker(objects, i, end, limit, relaxed);
    if (p == end) {
      ++stamp;
      ++i;
      relaxed = false;
      continue;
    }
    limit = std::max(limit, p);
    stamps[at[i]] = stamp;
    std::swap(objects[i], objects[p]);
    std::swap(at[i], at[p]);
    if (stamps[at[i]] != stamp) continue;
    ++stamp;
    if (!relaxed) {
      relaxed = true;
    } else {
      ++i;
      relaxed = false;
    }
  }
  return objects;
}

TEST(DepthSort, TheShortcutsGiveTheWalksOrder) {
  // Crowded scenes of numbered placements (some numbers shared, some
  // negative), placements without numbers, entities and overlays, a few
  // boxes inside out.
  struct Lcg {
    std::uint32_t x = 99;
    std::int32_t next(std::int32_t n) {
      x = x * 214013u + 2531011u;
      return static_cast<std::int32_t>((x >> 16) & 0x7fff) % n;
    }
  } rng;
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE(trial);
    std::vector<MapObjectCore> objects(static_cast<std::size_t>(20 + rng.next(200)));
    for (MapObjectCore& o : objects) {
      const std::int32_t x = rng.next(64), y = rng.next(8), z = rng.next(64);
      o.box = MapBox{x, y, z, x + 1 + rng.next(12), y + 1 + rng.next(20), z + 1 + rng.next(12)};
      if (rng.next(40) == 0) std::swap(o.box.x0, o.box.x1);
      o.screenExtents = Rect(-rng.next(40), -rng.next(60), rng.next(40), rng.next(10));
      o.updateScreenRect();
      const std::int32_t kind = rng.next(10);
      o.mapFlags = static_cast<std::uint8_t>(kind < 7 ? MapObjectCore::placedBit : 0);
      if (kind == 9) o.mapFlags |= MapObjectCore::overlayBit;
      o.drawOrder = kind < 5 ? 1 + rng.next(400) : kind == 5 ? -1 - rng.next(3) : 0;
      o.tileIndex = static_cast<std::uint16_t>(rng.next(6));
    }
    std::vector<MapObjectCore*> list = pointers(objects);
    const std::vector<MapObjectCore*> expected = walkedOrder(list);
    depthSort(list);
    EXPECT_EQ(list, expected);
  }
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

}  // namespace
