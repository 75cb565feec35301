// Dirty regions: rectangles that never overlap, added, subtracted, moved
// and cut.

#include <gtest/gtest.h>

#include <vector>

#include "engine/display/rect_list.h"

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

  RectList b = a;
  b.addList(holes);
  EXPECT_TRUE(overlapFree(b));
  expectCovers(b, [&](Point p) { return inA(p) || Rect(10, 10, 20, 20).contains(p) || Rect(25, -5, 40, 5).contains(p); });
  b.addList(b);
  EXPECT_EQ(b.area(), a.area() + 100 + 150);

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

}  // namespace
