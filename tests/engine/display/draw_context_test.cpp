// The drawing context's derived contexts: a child area's context sees the
// same pixels through its own coordinates.

#include "engine/display/draw_context.h"

#include <gtest/gtest.h>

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

}  // namespace
