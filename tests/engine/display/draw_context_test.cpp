// The drawing context's derived contexts: a child area's context sees the
// same pixels through its own coordinates.

#include "engine/display/draw_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace {

TEST(DrawContext, SubContextMovesClipAndOriginByTheAreasCorner) {
  RectList clip;
  clip.addRect(Rect(0, 0, 50, 40));
  clip.addRect(Rect(60, 0, 70, 10));
  DrawContext parent(nullptr, clip, Point(100, 200));

  std::unique_ptr<DrawContext> child(parent.subContext(Rect(10, 5, 30, 25)));
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->origin, Point(110, 205));
  EXPECT_EQ(child->target, parent.target);
  // Not cut to the area: both rectangles stay, moved by (-10, -5).
  ASSERT_EQ(child->clip.size(), 2u);
  EXPECT_EQ(child->clip[0], Rect(-10, -5, 40, 35));
  EXPECT_EQ(child->clip[1], Rect(50, -5, 60, 5));

  std::unique_ptr<DrawContext> copy(child->clone());
  EXPECT_EQ(copy->origin, child->origin);
  EXPECT_EQ(copy->clip.size(), child->clip.size());
}

// Origins and areas at the ends of the 32-bit range: every edge moves as in
// wide arithmetic and stops at the range's end, so that a far-off child
// never wraps round onto the target.
TEST(DrawContext, EdgesMovedPastTheRangesEndsStopThere) {
  constexpr std::int32_t lo = INT32_MIN;
  constexpr std::int32_t hi = INT32_MAX;
  auto held = [](std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, lo, hi)); };
  struct Case {
    Point origin;
    Rect area;
    Rect clip;
  };
  const Case cases[] = {
      {Point(100, 200), Rect(10, 5, 30, 25), Rect(0, 0, 50, 40)},
      {Point(hi, hi), Rect(hi, hi, hi, hi), Rect(lo, lo, hi, hi)},
      {Point(lo, lo), Rect(lo, lo, 0, 0), Rect(lo, lo, hi, hi)},
      {Point(hi - 5, lo + 5), Rect(10, -10, 20, 0), Rect(-3, -3, 3, 3)},
      {Point(0, 0), Rect(lo, hi, hi, lo), Rect(hi, hi, lo, lo)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.origin.x << "," << c.origin.y << " area " << c.area.left << ","
                                    << c.area.top);
    RectList clip;
    clip.addRect(c.clip);
    DrawContext parent(nullptr, clip, c.origin);
    std::unique_ptr<DrawContext> child(parent.subContext(c.area));
    EXPECT_EQ(child->origin, Point(held(std::int64_t{c.origin.x} + c.area.left),
                                   held(std::int64_t{c.origin.y} + c.area.top)));
    const Rect& r = c.clip;
    // The clip moves by the area's corner negated, itself held (-lo is hi).
    const std::int64_t dx = held(-std::int64_t{c.area.left}), dy = held(-std::int64_t{c.area.top});
    if (!r.isEmpty()) {
      ASSERT_EQ(child->clip.size(), 1u);
      EXPECT_EQ(child->clip[0],
                Rect(held(r.left + dx), held(r.top + dy), held(r.right + dx), held(r.bottom + dy)));
    }
    // No target: the bounds are the empty picture seen from the origin.
    Rect bounds;
    parent.bounds(bounds);
    EXPECT_EQ(bounds, Rect(held(-std::int64_t{c.origin.x}), held(-std::int64_t{c.origin.y}),
                           held(-std::int64_t{c.origin.x}), held(-std::int64_t{c.origin.y})));
  }
}

}  // namespace
