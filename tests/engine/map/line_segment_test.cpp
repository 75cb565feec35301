#include "engine/map/line_segment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

struct ClipCase {
  const char* name;
  LineSegment in;
  LineSegment out;
};

// Against the rectangle (0, 0, 8, 8); expected values worked out by hand
// from the edge rules (products first, division truncating toward zero).
const ClipCase clipCases[] = {
    {"inside untouched", {1, 2, 6, 7}, {1, 2, 6, 7}},
    {"corners inside stay", {0, 0, 7, 7}, {0, 0, 7, 7}},
    {"horizontal across", {-10, 5, 10, 5}, {0, 5, 7, 5}},
    {"wholly right and below", {20, 20, 30, 30}, {0, 0, 0, 0}},
    {"both left", {-5, 1, -1, 6}, {0, 0, 0, 0}},
    {"both above", {1, -5, 6, -1}, {0, 0, 0, 0}},
    {"both at the right edge", {8, 1, 9, 6}, {0, 0, 0, 0}},
    {"both at the bottom edge", {1, 8, 6, 12}, {0, 0, 0, 0}},
    // y0 = 4 + (0 - -4)(0 - 4) / (4 - -4) = 4 - 2 = 2.
    {"crosses left", {-4, 4, 4, 0}, {0, 2, 4, 0}},
    // y1 = 1 + (8 - 2 - 1)(9 - 1) / (12 - 2) = 1 + 40 / 10 = 5.
    {"crosses right", {2, 1, 12, 9}, {2, 1, 7, 5}},
    // x0 = 3 + (0 - -3)(6 - 3) / (5 - -3) = 3 + 9 / 8 = 4.
    {"crosses top", {3, -3, 6, 5}, {4, 0, 6, 5}},
    // x1 = 2 + (8 - 2 - 1)(9 - 2) / (11 - 2) = 2 + 35 / 9 = 5.
    {"crosses bottom", {2, 2, 9, 11}, {2, 2, 5, 7}},
    // Right: y0 = 1 + (8 - 1 - 1)(-3 - 1) / (10 - 1) = 1 - 24 / 9 = -1, then
    // top: x0 = 10 + (0 - -3)(1 - 10) / (1 - -3) = 10 - 27 / 4 = 4.
    {"right then top", {10, -3, 1, 1}, {4, 0, 1, 1}},
    // Left: y0 = -6 + (0 - -2)(10 - -6) / (6 - -2) = -2; top:
    // x0 = -2 + (0 - -6)(6 - -2) / (10 - -6) = -2 + 48 / 16 = 1;
    // bottom: x1 = -2 + (8 - -6 - 1)(6 - -2) / (10 - -6) = -2 + 104 / 16 = 4.
    {"through two corners", {-2, -6, 6, 10}, {1, 0, 4, 7}},
    // Passes the top-left corner outside: left gives y0 = 3 + 5 × -8 / 8 = -2,
    // top gives x0 = -5 + (0 - 3)(8) / (-8) = -2, and x1 = 3 + 5 × -8 / 8 = -2:
    // both end points left of the rectangle after the cut.
    {"misses the corner", {-5, 3, 3, -5}, {0, 0, 0, 0}},
    // y0 = 6 + (0 - -3)(1 - 6) / (4 - -3) = 6 + -15 / 7 = 6 - 2 (rounding
    // down would give 6 - 3).
    {"truncates toward zero", {-3, 6, 4, 1}, {0, 4, 4, 1}},
    {"single point inside", {3, 4, 3, 4}, {3, 4, 3, 4}},
    {"single point outside", {9, 4, 9, 4}, {0, 0, 0, 0}},
    {"vertical through", {5, -3, 5, 20}, {5, 0, 5, 7}},
};

TEST(LineSegment, ClipTable) {
  for (const ClipCase& c : clipCases) {
    SCOPED_TRACE(c.name);
    LineSegment s = c.in;
    LineSegment& returned = s.clipTo(0, 0, 8, 8);
    EXPECT_EQ(&returned, &s);
    EXPECT_EQ(s.x0, c.out.x0);
    EXPECT_EQ(s.y0, c.out.y0);
    EXPECT_EQ(s.x1, c.out.x1);
    EXPECT_EQ(s.y1, c.out.y1);
  }
}

TEST(LineSegment, EmptyRectangleClipsEverything) {
  LineSegment s{1, 1, 3, 3};
  s.clipTo(2, 2, 2, 2);
  EXPECT_EQ(s, LineSegment{});
}

TEST(LineSegment, OffsetRectangle) {
  // The map's regions clip to (origin, origin + 256).
  LineSegment s{100, 300, 400, 300};
  s.clipTo(256, 256, 512, 512);
  EXPECT_EQ(s, (LineSegment{256, 300, 400, 300}));
}

TEST(LineSegment, FarApartEndsDoNotOverflow) {
  // The products of such ends pass 32 bits; the cut points must still be
  // the interpolated ones.
  constexpr std::int32_t big = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t small = std::numeric_limits<std::int32_t>::min();
  LineSegment s{small, 0, big, 0};
  s.clipTo(0, -5, 10, 5);
  EXPECT_EQ(s, (LineSegment{0, 0, 9, 0}));
  LineSegment diagonal{small + 1, small + 1, big, big};
  diagonal.clipTo(0, 0, 10, 10);
  EXPECT_EQ(diagonal, (LineSegment{0, 0, 9, 9}));
}

TEST(LineSegment, AnEndCanLandOutsideAgain) {
  // Every cut point is taken from the original ends, so a later edge can
  // move an end back out: here the right edge gives (8, 11), then the
  // bottom edge puts x back at the start's -21. The segment survives, since
  // its other end is not left of the rectangle; users cut what they draw.
  LineSegment s{-21, 10, 13, 12};
  s.clipTo(-5, -3, 9, 11);
  EXPECT_EQ(s, (LineSegment{-5, 10, -21, 10}));
}

}  // namespace

namespace {

TEST(LineSegment, ClipMeetsAnswersAHitAtTheOrigin) {
  // Ends on (0, 0) only: the plain form's four zeros cannot tell this from a
  // miss; the answer can.
  LineSegment corner{-4, 4, 4, -4};
  EXPECT_TRUE(corner.clipMeets(0, 0, 8, 8));
  EXPECT_EQ(corner, LineSegment{});
  LineSegment miss{20, 20, 30, 30};
  EXPECT_FALSE(miss.clipMeets(0, 0, 8, 8));
  EXPECT_EQ(miss, LineSegment{});
  for (const ClipCase& c : clipCases) {
    SCOPED_TRACE(c.name);
    LineSegment plain = c.in;
    LineSegment flagged = c.in;
    plain.clipTo(0, 0, 8, 8);
    const bool met = flagged.clipMeets(0, 0, 8, 8);
    EXPECT_EQ(flagged, plain);
    EXPECT_EQ(met, !(plain == LineSegment{}));
  }
}

}  // namespace

namespace {

LineSegment reversed(const LineSegment& s) { return LineSegment{s.x1, s.y1, s.x0, s.y0}; }

TEST(LineSegment, AReversedSegmentIsCutToTheReversedSegment) {
  // Each end's rule for an edge is the other end's with the ends swapped,
  // and every cut point comes from the ends as they came in: so the table's
  // segments taken the other way round must come out the other way round,
  // which runs the rules of the end the table mostly leaves alone (the
  // second end crossing the left edge, the first crossing the bottom).
  for (const ClipCase& c : clipCases) {
    SCOPED_TRACE(c.name);
    LineSegment s = reversed(c.in);
    s.clipTo(0, 0, 8, 8);
    EXPECT_EQ(s, reversed(c.out));
  }
  // Each end moved back out by a later edge, as above, the other way round.
  LineSegment s{13, 12, -21, 10};
  EXPECT_TRUE(s.clipMeets(-5, -3, 9, 11));
  EXPECT_EQ(s, (LineSegment{-21, 10, -5, 10}));
}

}  // namespace
