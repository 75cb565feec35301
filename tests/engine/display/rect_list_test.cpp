// Dirty regions: rectangles that never overlap, added, subtracted, moved
// and cut.

#include "engine/display/rect_list.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

bool overlapFree(const RectList& list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    for (std::size_t j = i + 1; j < list.size(); ++j) {
      if (!list[i].intersect(list[j]).isEmpty()) return false;
    }
  }
  return true;
}

// Whether the list covers exactly the points that the reference rule says.
template <class Inside>
void expectCovers(const RectList& list, Inside inside) {
  for (std::int32_t y = -2; y < 40; ++y) {
    for (std::int32_t x = -2; x < 40; ++x) {
      bool covered = false;
      for (const Rect& r : list) covered = covered || r.contains(Point(x, y));
      ASSERT_EQ(covered, inside(Point(x, y))) << x << "," << y;
    }
  }
}

TEST(RectList, AddingKeepsTheRectanglesApart) {
  RectList list;
  list.addRect(Rect(0, 0, 10, 10));
  list.addRect(Rect(5, 5, 20, 20));
  list.addRect(Rect(2, 2, 4, 4));      // inside: adds nothing
  list.addRect(Rect(30, 30, 30, 35));  // empty: ignored
  list.addRect(Rect(8, 0, 3, 5));      // left not below right: ignored
  EXPECT_TRUE(overlapFree(list));
  EXPECT_EQ(list.area(), 100 + 225 - 25);
  expectCovers(list, [](Point p) { return Rect(0, 0, 10, 10).contains(p) || Rect(5, 5, 20, 20).contains(p); });
  EXPECT_EQ(list[0], Rect(0, 0, 10, 10));
}

TEST(RectList, AddListSubtractTranslateAndClip) {
  RectList a;
  a.addRect(Rect(0, 0, 30, 30));
  RectList holes;
  holes.addRect(Rect(10, 10, 20, 20));
  holes.addRect(Rect(25, -5, 40, 5));
  a.subtractList(holes);
  EXPECT_TRUE(overlapFree(a));
  auto inA = [](Point p) {
    return Rect(0, 0, 30, 30).contains(p) && !Rect(10, 10, 20, 20).contains(p) && !Rect(25, -5, 40, 5).contains(p);
  };
  expectCovers(a, inA);

  // Joining neighbours may take in a strip more than was added, never less.
  RectList b = a;
  b.addList(holes);
  EXPECT_TRUE(overlapFree(b));
  EXPECT_GE(b.area(), a.area() + 100 + 150);
  for (const Rect& added : {Rect(0, 0, 30, 30), Rect(25, -5, 40, 5)}) {
    RectList missing;
    missing.addRect(added);
    missing.subtractList(b);
    EXPECT_TRUE(missing.empty());
  }
  const std::int64_t joined = b.area();
  b.addList(b);
  EXPECT_TRUE(overlapFree(b));
  EXPECT_EQ(b.area(), joined);

  RectList moved = a.translated(Point(5, -3));
  EXPECT_EQ(moved.size(), a.size());
  expectCovers(moved, [&](Point p) { return inA(Point(p.x - 5, p.y + 3)); });

  RectList cut = a;
  cut.clipTo(Rect(5, 5, 15, 15));
  expectCovers(cut, [&](Point p) { return inA(p) && Rect(5, 5, 15, 15).contains(p); });
  cut.clipTo(Rect(100, 100, 200, 200));
  EXPECT_TRUE(cut.empty());
}

}  // namespace

namespace {

TEST(RectList, IntersectsOnlyWhatOverlaps) {
  RectList list;
  EXPECT_FALSE(list.intersects(Rect(0, 0, 100, 100)));
  list.addRect(Rect(0, 0, 10, 10));
  list.addRect(Rect(20, 0, 30, 10));
  struct Case {
    Rect probe;
    bool expected;
  };
  const Case cases[] = {
      {Rect(5, 5, 6, 6), true},       // inside the first
      {Rect(9, 9, 21, 10), true},     // across both
      {Rect(10, 0, 20, 10), false},   // the gap, touching both edges
      {Rect(0, 10, 30, 20), false},   // touching the bottoms
      {Rect(29, -5, 40, 1), true},    // one corner pixel
      {Rect(5, 5, 5, 9), false},      // empty
      {Rect(-10, -10, 0, 0), false},  // touching a corner
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.probe.left << "," << c.probe.top << "," << c.probe.right << ","
                                    << c.probe.bottom);
    EXPECT_EQ(list.intersects(c.probe), c.expected);
  }
}

std::vector<Rect> rectsOf(const RectList& list) { return std::vector<Rect>(list.begin(), list.end()); }

// Neighbours that share a whole side become one rectangle; one beside a
// taller one sharing its top or bottom is taken in with the strip beside
// it when the joined rectangle is larger than the one held.
TEST(RectList, TouchingNeighboursAreMerged) {
  struct Case {
    const char* name;
    std::vector<Rect> added;
    std::vector<Rect> expected;
  };
  const Case cases[] = {
      {"right neighbour", {Rect(0, 0, 10, 10), Rect(10, 0, 20, 10)}, {Rect(0, 0, 20, 10)}},
      {"left neighbour", {Rect(10, 0, 20, 10), Rect(0, 0, 10, 10)}, {Rect(0, 0, 20, 10)}},
      {"below", {Rect(0, 0, 10, 10), Rect(0, 10, 10, 20)}, {Rect(0, 0, 10, 20)}},
      {"above", {Rect(0, 10, 10, 20), Rect(0, 0, 10, 10)}, {Rect(0, 0, 10, 20)}},
      // (0, 0, 20, 30) has area 600 > 100: the strip (0, 10, 10, 30) joins.
      {"taller beside, same top", {Rect(0, 0, 10, 10), Rect(10, 0, 20, 30)}, {Rect(0, 0, 20, 30)}},
      // (0, 0, 40, 10) has area 400 > 10 * 30: what is left of the taller
      // one below the new rectangle stays.
      {"shorter beside, same top",
       {Rect(0, 0, 10, 30), Rect(10, 0, 40, 10)},
       {Rect(0, 10, 10, 30), Rect(0, 0, 40, 10)}},
      // (0, 0, 15, 10) has area 150, not above 10 * 30: kept apart.
      {"narrow beside, same top",
       {Rect(0, 0, 10, 30), Rect(10, 0, 15, 10)},
       {Rect(0, 0, 10, 30), Rect(10, 0, 15, 10)}},
      // (0, 20, 30, 30) has area 300 > 10 * 20: the part above stays.
      {"same bottom",
       {Rect(20, 10, 30, 30), Rect(0, 20, 20, 30)},
       {Rect(20, 10, 30, 20), Rect(0, 20, 30, 30)}},
      // (0, 20, 30, 30) has area 300, not above 10 * 30.
      {"same bottom, not larger",
       {Rect(20, 0, 30, 30), Rect(0, 20, 20, 30)},
       {Rect(20, 0, 30, 30), Rect(0, 20, 20, 30)}},
      {"overlap",
       {Rect(0, 0, 10, 10), Rect(5, 5, 15, 15)},
       {Rect(0, 0, 10, 10), Rect(10, 5, 15, 10), Rect(5, 10, 15, 15)}},
      {"a row of three",
       {Rect(0, 0, 10, 10), Rect(20, 0, 30, 10), Rect(10, 0, 20, 10)},
       {Rect(0, 0, 30, 10)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RectList list;
    for (const Rect& r : c.added) list.addRect(r);
    EXPECT_EQ(rectsOf(list), c.expected);
  }
}

// Whatever the merges join, the list covers at least what was added and
// its rectangles never overlap.
TEST(RectList, MergedListsCoverWhatWasAddedWithoutOverlap) {
  std::uint32_t seed = 12345;
  auto next = [&seed](std::int32_t limit) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::int32_t>((seed >> 16) % static_cast<std::uint32_t>(limit));
  };
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    RectList list;
    std::vector<Rect> added;
    for (int i = 0; i < 8; ++i) {
      const std::int32_t l = next(8) * 4, t = next(8) * 4;
      added.emplace_back(l, t, l + 4 + next(4) * 4, t + 4 + next(4) * 4);
      list.addRect(added.back());
    }
    ASSERT_TRUE(overlapFree(list));
    for (const Rect& r : added) {
      for (std::int32_t y = r.top; y < r.bottom; ++y) {
        for (std::int32_t x = r.left; x < r.right; ++x) {
          bool covered = false;
          for (const Rect& held : list) covered = covered || held.contains(Point(x, y));
          ASSERT_TRUE(covered) << x << "," << y;
        }
      }
    }
  }
}

// The summed area of rectangles spanning the whole 32-bit plane is beyond
// a signed 64-bit count: it is held at the largest one.
TEST(RectList, AreaOfTheWholePlaneIsHeldAtTheLargestCount) {
  constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
  const std::int64_t side = std::int64_t{hi} - lo;  // 2^32 - 1
  struct Case {
    std::vector<Rect> added;
    std::int64_t expected;
  };
  const Case cases[] = {
      {{Rect(lo, 0, hi, 2)}, 2 * side},
      {{Rect(lo, lo, hi, 0)}, side * (std::int64_t{1} << 31)},
      {{Rect(lo, lo, hi, 0), Rect(lo, 1, hi, hi)}, most},
      {{Rect(lo, lo, hi, hi)}, most},
  };
  for (const Case& c : cases) {
    RectList list;
    for (const Rect& r : c.added) list.addRect(r);
    EXPECT_EQ(list.area(), c.expected);
  }
}

}  // namespace
