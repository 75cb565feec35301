// The search base: stamps, the two constructions, the common admission and
// the segment clipping against a box.

#include "engine/map/map_search.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/map/map_object.h"
#include "tests/engine/map/map_test_support.h"

namespace {

using map_test::AdmissionRecorder;
using map_test::WalkRecorder;

// Read before any test runs: the counter is constant-initialised.
const std::int32_t stampCounterAtStart = searchStampCounter;

TEST(MapSearch, EachConstructionTakesTheNextStampAndACopySharesIt) {
  EXPECT_EQ(stampCounterAtStart, 1);
  const std::int32_t saved = searchStampCounter;
  searchStampCounter = 1;
  WalkRecorder first(MapBox{0, 0, 0, 1, 1, 1});
  EXPECT_EQ(first.stamp, 2);
  WalkRecorder second(MapPoint{0, 0, 0}, MapPoint{1, 1, 1}, MapBox{0, 0, 0, 2, 2, 2});
  EXPECT_EQ(second.stamp, 3);
  WalkRecorder copy(second);
  EXPECT_EQ(copy.stamp, 3);
  EXPECT_EQ(searchStampCounter, 3);
  searchStampCounter = saved;
}

// Objects start with stamp 0, and the depth sort draws from the same
// counter every frame, so it wraps within hours of play. The search that
// took 0 would pass over every object no search had examined yet (and at
// a point of the game that differs from peer to peer, with the frame rate).
TEST(MapSearch, NoSearchTakesTheStampObjectsStartWith) {
  const std::int32_t saved = searchStampCounter;
  for (const std::int32_t counter : {-1, -2, std::numeric_limits<std::int32_t>::max()}) {
    SCOPED_TRACE(counter);
    MapObjectCore fresh;
    fresh.box = MapBox{0, 0, 0, 10, 10, 10};
    MapObjectCore fresh2 = fresh;
    searchStampCounter = counter;
    AdmissionRecorder box(MapBox{0, 0, 0, 20, 20, 20});
    AdmissionRecorder line(MapPoint{-5, 5, 5}, MapPoint{30, 5, 5}, MapBox{-5, 5, 5, 31, 6, 6});
    EXPECT_NE(box.stamp, 0);
    EXPECT_NE(line.stamp, 0);
    EXPECT_NE(box.stamp, line.stamp);
    box.visit(&fresh);
    line.visit(&fresh2);
    EXPECT_EQ(box.found, std::vector<MapObjectCore*>{&fresh});
    EXPECT_EQ(line.found, std::vector<MapObjectCore*>{&fresh2});
  }
  searchStampCounter = saved;
}

TEST(MapSearch, ConstructionsSetTheirSwitchesAndNormaliseTheBox) {
  MapObjectCore excluded;
  MapObjectCore excludedToo;
  WalkRecorder box(MapBox{10, 5, 8, 0, -5, 2}, &excluded);
  EXPECT_EQ(box.box, (MapBox{0, -5, 2, 10, 5, 8}));
  EXPECT_EQ(box.withFlag0800, 1);
  EXPECT_EQ(box.withFlag0001, 0);
  EXPECT_EQ(box.done, 0);
  EXPECT_EQ(box.useBox, 1);
  EXPECT_EQ(excluded.searchStamp, box.stamp);

  WalkRecorder line(MapPoint{1, 2, 3}, MapPoint{-4, 5, 6}, MapBox{2, 6, 7, -4, 2, 3}, &excluded,
                    &excludedToo);
  EXPECT_EQ(line.segment, (MapSegment{{1, 2, 3}, {-4, 5, 6}}));
  EXPECT_EQ(line.box, (MapBox{-4, 2, 3, 2, 6, 7}));
  EXPECT_EQ(line.withFlag0800, 0);
  EXPECT_EQ(line.withFlag0001, 0);
  EXPECT_EQ(line.useBox, 0);
  EXPECT_EQ(excluded.searchStamp, line.stamp);
  EXPECT_EQ(excludedToo.searchStamp, line.stamp);
}

struct AdmissionCase {
  const char* name;
  MapBox searchBox;
  MapBox objectBox;
  std::uint16_t flags;
  std::uint8_t withFlag0001;
  std::uint8_t withFlag0800;
  bool admitted;
};

const AdmissionCase admissionCases[] = {
    {"overlapping", {0, 0, 0, 10, 10, 10}, {9, 9, 9, 20, 20, 20}, 0, 0, 1, true},
    {"sharing the x face", {0, 0, 0, 10, 10, 10}, {10, 0, 0, 20, 10, 10}, 0, 0, 1, false},
    {"sharing the y face", {0, 0, 0, 10, 10, 10}, {0, 10, 0, 10, 20, 10}, 0, 0, 1, false},
    {"sharing the z face", {0, 0, 0, 10, 10, 10}, {0, 0, -5, 10, 10, 0}, 0, 0, 1, false},
    // 5 × 12 / 12 = 5: the object counts from 0 to 5.
    {"low, height 12, above 5", {0, 5, 0, 10, 20, 10}, {0, 0, 0, 10, 12, 10}, 0x0004, 0, 1, false},
    {"low, height 12, from 4", {0, 4, 0, 10, 20, 10}, {0, 0, 0, 10, 12, 10}, 0x0004, 0, 1, true},
    // 5 × 11 / 12 = 4 (55 / 12 truncates).
    {"low, height 11, from 4", {0, 4, 0, 10, 20, 10}, {0, 0, 0, 10, 11, 10}, 0x0004, 0, 1, false},
    {"low, height 11, from 3", {0, 3, 0, 10, 20, 10}, {0, 0, 0, 10, 11, 10}, 0x0004, 0, 1, true},
    {"low at full height with 0001", {0, 11, 0, 10, 20, 10}, {0, 0, 0, 10, 12, 10}, 0x0004, 1, 1, true},
    // The lowering starts from y0, not from 0.
    {"low and raised", {0, 104, 0, 10, 120, 10}, {0, 100, 0, 10, 112, 10}, 0x0004, 0, 1, true},
    {"low and raised, above", {0, 105, 0, 10, 120, 10}, {0, 100, 0, 10, 112, 10}, 0x0004, 0, 1, false},
    {"0001 ignored", {0, 0, 0, 10, 10, 10}, {0, 0, 0, 10, 10, 10}, 0x0001, 0, 1, false},
    {"0001 taken", {0, 0, 0, 10, 10, 10}, {0, 0, 0, 10, 10, 10}, 0x0001, 1, 1, true},
    {"0800 ignored", {0, 0, 0, 10, 10, 10}, {0, 0, 0, 10, 10, 10}, 0x0800, 0, 0, false},
    {"0800 taken", {0, 0, 0, 10, 10, 10}, {0, 0, 0, 10, 10, 10}, 0x0800, 0, 1, true},
};

TEST(MapSearch, CommonAdmissionOfABoxSearch) {
  for (const AdmissionCase& c : admissionCases) {
    SCOPED_TRACE(c.name);
    MapObjectCore object;
    object.box = c.objectBox;
    object.flags = c.flags;
    AdmissionRecorder search(c.searchBox);
    search.withFlag0001 = c.withFlag0001;
    search.withFlag0800 = c.withFlag0800;
    search.visit(&object);
    EXPECT_EQ(search.found.size(), c.admitted ? 1u : 0u);
  }
}

TEST(MapSearch, AnObjectIsExaminedOnceAndTheExcludedNever) {
  MapObjectCore missed;
  missed.box = MapBox{50, 0, 0, 60, 10, 10};
  MapObjectCore hit;
  hit.box = MapBox{0, 0, 0, 10, 10, 10};
  MapObjectCore excluded;
  excluded.box = hit.box;
  AdmissionRecorder search(MapBox{0, 0, 0, 20, 20, 20}, &excluded);
  for (int i = 0; i < 3; ++i) {
    search.visit(&hit);
    search.visit(&missed);
    search.visit(&excluded);
  }
  EXPECT_EQ(search.found, std::vector<MapObjectCore*>{&hit});
  // The stamp is set before the geometric test: a miss is not tested again.
  EXPECT_EQ(missed.searchStamp, search.stamp);
  // A copy passes over what the copied search examined.
  AdmissionRecorder copy(search);
  copy.found.clear();
  copy.visit(&hit);
  EXPECT_TRUE(copy.found.empty());
}

TEST(MapSearch, SegmentAdmissionClipsAgainstTheObjectsBox) {
  MapObjectCore near;
  near.box = MapBox{4, -1, -1, 6, 1, 1};
  MapObjectCore beside;
  beside.box = MapBox{4, 2, -1, 6, 4, 1};
  MapObjectCore flagged;
  flagged.box = near.box;
  flagged.flags = 0x0800;
  AdmissionRecorder search(MapPoint{0, 0, 0}, MapPoint{10, 0, 0}, MapBox{0, 0, 0, 11, 1, 1});
  search.visit(&near);
  search.visit(&beside);
  search.visit(&flagged);
  EXPECT_EQ(search.found, std::vector<MapObjectCore*>{&near});
}

struct BoxClipCase {
  const char* name;
  MapSegment segment;
  MapBox box;
  bool met;
  MapSegment clipped;
};

const BoxClipCase boxClipCases[] = {
    {"clipped at the min x plane",
     {{0, 0, 0}, {10, 0, 0}},
     {5, -1, -1, 20, 1, 1},
     true,
     {{5, 0, 0}, {10, 0, 0}}},
    {"wholly before the box", {{0, 0, 0}, {10, 0, 0}}, {11, -1, -1, 20, 1, 1}, false, {}},
    {"clipped at the max x plane",
     {{0, 0, 0}, {10, 0, 0}},
     {0, -1, -1, 5, 1, 1},
     true,
     {{0, 0, 0}, {4, 0, 0}}},
    // At x = 0 from P0: y = z = -10 + 10 × 20 / 20 = 0; at x = 4 from P0:
    // y = z = -10 + 14 × 20 / 20 = 4.
    {"diagonal through", {{-10, -10, -10}, {10, 10, 10}}, {0, 0, 0, 5, 5, 5}, true, {{0, 0, 0}, {4, 4, 4}}},
    // x = 0 from P0: z = 3 + 5 × -8 / 8 = -2; z = 0 from P0: x = -5 + (-3)(8) / (-8) = -2;
    // z = 0 from P1: x = 3 + 5 × -8 / 8 = -2: both ends left of the box.
    {"passes the corner outside", {{-5, 0, 3}, {3, 0, -5}}, {0, -1, 0, 8, 1, 8}, false, {}},
    // x = 0 from P0: z = 5 + 5 × -10 / 10 = 0; z = 0 from P1: x = 5 + 5 × -10 / 10 = 0.
    {"meets only at the origin",
     {{-5, 0, 5}, {5, 0, -5}},
     {0, -1, 0, 10, 1, 10},
     true,
     {{0, 0, 0}, {0, 0, 0}}},
    {"a point inside", {{3, 3, 3}, {3, 3, 3}}, {0, 0, 0, 5, 5, 5}, true, {{3, 3, 3}, {3, 3, 3}}},
    {"a point on the max face", {{5, 3, 3}, {5, 3, 3}}, {0, 0, 0, 5, 5, 5}, false, {}},
    // At z = 0 from P0: y = 10 + (0 - -6)(3 - 10) / (6 - -6) = 10 + -42 / 12 =
    // 10 - 3 (rounding down would give 10 - 4).
    {"truncates toward zero", {{1, 10, -6}, {1, 3, 6}}, {0, 0, 0, 8, 20, 8}, true, {{1, 7, 0}, {1, 3, 6}}},
};

TEST(MapSearch, ClipSegmentToBoxTable) {
  for (const BoxClipCase& c : boxClipCases) {
    SCOPED_TRACE(c.name);
    MapSegment clipped{{9, 9, 9}, {9, 9, 9}};
    EXPECT_EQ(clipSegmentToBox(c.segment, c.box, clipped), c.met);
    EXPECT_EQ(clipped, c.clipped);
  }
}

TEST(MapSearch, FarApartEndsClipWithoutOverflow) {
  const MapSegment s{{INT32_MIN, 0, 0}, {INT32_MAX, 0, 0}};
  MapSegment clipped;
  ASSERT_TRUE(clipSegmentToBox(s, MapBox{-5, -1, -1, 5, 1, 1}, clipped));
  EXPECT_EQ(clipped, (MapSegment{{-5, 0, 0}, {4, 0, 0}}));
  const MapSegment diagonal{{INT32_MIN, INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX, INT32_MAX}};
  ASSERT_TRUE(clipSegmentToBox(diagonal, MapBox{0, 0, 0, 10, 10, 10}, clipped));
  EXPECT_EQ(clipped.end, (MapPoint{9, 9, 9}));
}

}  // namespace
