// Polygon fill and the isometric projection.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/image/draw_polygon.h"
#include "engine/image/image16.h"
#include "engine/image/image32.h"
#include "engine/image/image8_gray.h"
#include "engine/image/iso_projection.h"
#include "tests/engine/image/image_test_classes.h"

namespace {

// Per row, the filled columns [from, to) of an image that started blank;
// (0, 0) for an empty row. Fills are checked to be single spans.
std::vector<std::pair<std::int32_t, std::int32_t>> spans(Image* image) {
  std::vector<std::pair<std::int32_t, std::int32_t>> rows;
  ImageLock hold(image);
  for (std::int32_t y = 0; y < image->height(); ++y) {
    std::int32_t from = -1;
    std::int32_t to = -1;
    for (std::int32_t x = 0; x < image->width(); ++x)
      if (image->getPixel(Point(x, y)).word() != 0) {
        if (from < 0) from = x;
        EXPECT_TRUE(to < 0 || to == x) << "gap in row " << y;
        to = x + 1;
      }
    rows.push_back(from < 0 ? std::pair{0, 0} : std::pair{from, to});
  }
  return rows;
}

std::int32_t filledCount(Image* image) {
  std::int32_t n = 0;
  for (auto [from, to] : spans(image)) n += to - from;
  return n;
}

TEST(Polygon, TriangleRows) {
  Image32* image = Image32::create(Point(12, 12));
  drawPolygonVector(image, {Point(5, 0), Point(10, 10), Point(0, 10)}, Color32::white);
  const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {
      {5, 6}, {5, 6}, {4, 7}, {4, 7}, {3, 8}, {3, 8}, {2, 9}, {2, 9}, {1, 10}, {1, 10}, {0, 0}, {0, 0}};
  EXPECT_EQ(spans(image), expected);
  EXPECT_EQ(image->getPixelClipped(Point(5, 0)), Color32::white);
  EXPECT_EQ(image->lockCount(), 0);
  image->release();
}

TEST(Polygon, NothingForTheOtherOrderFlatOrFewVertices) {
  struct Case {
    const char* name;
    std::vector<Point> vertices;
  };
  const Case cases[] = {
      {"counter-clockwise", {Point(5, 0), Point(0, 10), Point(10, 10)}},
      {"all on one row", {Point(0, 4), Point(5, 4), Point(9, 4)}},
      {"two vertices", {Point(0, 0), Point(9, 9)}},
      {"none", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image32* image = Image32::create(Point(12, 12));
    drawPolygonVector(image, c.vertices, Color32::white);
    EXPECT_EQ(filledCount(image), 0);
    image->release();
  }
}

TEST(Polygon, SquareAndItsClips) {
  const std::vector<Point> square = {Point(0, 0), Point(10, 0), Point(10, 10), Point(0, 10)};
  Image32* image = Image32::create(Point(12, 12));
  drawPolygonVector(image, square, Color32::white);
  for (std::int32_t y = 0; y < 12; ++y)
    EXPECT_EQ(spans(image)[static_cast<std::size_t>(y)], y < 10 ? std::pair(0, 10) : std::pair(0, 0)) << y;
  image->release();

  image = Image32::create(Point(12, 12));
  Rect zero(0, 0, 0, 0);
  drawPolygonVector(image, square, Color32::white, &zero);
  EXPECT_EQ(filledCount(image), 0);
  Rect clip(3, 4, 7, 30);
  drawPolygonVector(image, square, Color32::white, &clip);
  for (std::int32_t y = 0; y < 12; ++y)
    EXPECT_EQ(spans(image)[static_cast<std::size_t>(y)], y >= 4 && y < 10 ? std::pair(3, 7) : std::pair(0, 0)) << y;
  image->release();
}

TEST(Polygon, RowsAboveTheClipAreSteppedNotSkipped) {
  // A tall sloped polygon drawn whole and drawn with its first 180 rows
  // clipped away: the rows below the clip's top are the same.
  const std::vector<Point> shape = {Point(3, 0), Point(40, 37), Point(57, 291), Point(31, 299), Point(0, 120)};
  Image32* whole = Image32::create(Point(64, 300));
  Image32* cut = Image32::create(Point(64, 300));
  drawPolygonVector(whole, shape, Color32::white);
  Rect clip(0, 180, 64, 300);
  drawPolygonVector(cut, shape, Color32::white, &clip);
  auto a = spans(whole);
  auto b = spans(cut);
  for (std::size_t y = 0; y < 300; ++y) EXPECT_EQ(b[y], y < 180 ? std::pair(0, 0) : a[y]) << y;
  EXPECT_GT(filledCount(cut), 0);
  whole->release();
  cut->release();
}

TEST(Polygon, SharedEdgesAreDrawnOnce) {
  // Triangles of a convex quadrilateral split along a diagonal, and fans
  // of a convex polygon: every pixel of the whole shape once, no other.
  struct Case {
    const char* name;
    std::vector<Point> whole;
  };
  const Case cases[] = {
      {"quadrilateral", {Point(0, 0), Point(20, 3), Point(17, 25), Point(2, 18)}},
      {"hexagon", {Point(10, 1), Point(27, 5), Point(30, 19), Point(18, 30), Point(3, 24), Point(1, 9)}},
      {"steep", {Point(15, 0), Point(17, 2), Point(16, 31), Point(14, 29)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image32* reference = Image32::create(Point(32, 32));
    drawPolygonVector(reference, c.whole, Color32::white);
    std::vector<std::int32_t> coverage(32 * 32, 0);
    for (std::size_t i = 1; i + 1 < c.whole.size(); ++i) {
      Image32* piece = Image32::create(Point(32, 32));
      drawPolygonVector(piece, {c.whole[0], c.whole[i], c.whole[i + 1]}, Color32::white);
      for (std::int32_t p = 0; p < 32 * 32; ++p)
        coverage[static_cast<std::size_t>(p)] += piece->getPixelClipped(Point(p % 32, p / 32)).word() != 0;
      piece->release();
    }
    for (std::int32_t p = 0; p < 32 * 32; ++p) {
      bool inside = reference->getPixelClipped(Point(p % 32, p / 32)).word() != 0;
      ASSERT_EQ(coverage[static_cast<std::size_t>(p)], inside ? 1 : 0) << p % 32 << "," << p / 32;
    }
    reference->release();
  }
}

TEST(Polygon, SixteenBitImagesGetTheFormatsValue) {
  for (PixelFormat format : {PixelFormat::rgb565(), PixelFormat::rgb555()}) {
    SCOPED_TRACE(format.greenMask);
    Image16* image = Image16::create(Point(9, 4), format);
    // Odd and even spans at odd and even starts.
    drawPolygonVector(image, {Point(1, 0), Point(8, 0), Point(8, 2), Point(1, 2)}, Color32::rgb(255, 128, 8));
    drawPolygonVector(image, {Point(2, 2), Point(8, 2), Point(8, 4), Point(2, 4)}, Color32::rgb(255, 128, 8));
    const std::uint16_t value = static_cast<std::uint16_t>(format.fromColor32(Color32::rgb(255, 128, 8)));
    {
      ImageLock hold(image);
      for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 9; ++x) {
          std::uint16_t v;
          std::memcpy(&v, image->pixels() + y * image->pitch() + x * 2, 2);
          bool inside = x < 8 && (y < 2 ? x >= 1 : x >= 2);
          EXPECT_EQ(v, inside ? value : 0) << x << "," << y;
        }
    }
    image->release();
  }
}

TEST(Polygon, OnlySixteenAndThirtyTwoBitImages) {
  Image8Gray* grey = Image8Gray::create(Point(4, 4));
  drawPolygonVector(grey, {Point(0, 0), Point(4, 0), Point(4, 4), Point(0, 4)}, Color32::white);
  for (std::int32_t i = 0; i < 16; ++i) EXPECT_EQ(grey->pixels()[i], 0) << i;
  grey->release();
  auto* surface = new image_test::CountingSurface(Point(4, 4));
  surface->failLock = true;
  drawPolygonVector(surface, {Point(0, 0), Point(4, 0), Point(4, 4), Point(0, 4)}, Color32::white);
  EXPECT_EQ(surface->locks, 1);
  EXPECT_EQ(surface->lockCount(), 0);
  surface->release();
}

TEST(Polygon, FarVerticesAreCheap) {
  // Rows above the clip are stepped over in one go: a polygon two billion
  // rows tall fills its visible rows at once.
  Image32* image = Image32::create(Point(8, 4));
  drawPolygonVector(image, {Point(-2000000000, -2000000000), Point(2000000000, -2000000000),
                            Point(2000000000, 2000000000), Point(-2000000000, 2000000000)},
                    Color32::white);
  EXPECT_EQ(filledCount(image), 32);
  image->release();
}

// --- The isometric projection.

TEST(IsoProjection, DefaultScale) {
  IsoProjection p;
  EXPECT_EQ(p.heightScale(), 7.5f);
  EXPECT_EQ(p.unit(), 3);
  EXPECT_EQ(p.heightFactor(), 30.0f);
  EXPECT_EQ(p.unitFactor(), 12.0f);
  EXPECT_EQ(p.offset(), Point(0, 0));
  struct Case {
    Vec3 world;
    Point screen;
  };
  const Case cases[] = {
      {{1, 0, 0}, Point(24, -12)}, {{0, 0, 1}, Point(-24, -12)}, {{0, 1, 0}, Point(0, -30)},
      {{0, 0, 0}, Point(0, 0)},    {{0.5f, 0.25f, -0.1f}, Point(14, -12)},  // 14.4 and -12.3 toward zero
      {{-0.5f, 0, 0}, Point(-12, 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.world.x << "," << c.world.y << "," << c.world.z);
    EXPECT_EQ(p.worldToScreen(c.world), c.screen);
    Vec3 f = p.worldToScreenFloat(c.world);
    EXPECT_EQ(static_cast<std::int32_t>(f.x), c.screen.x);
    EXPECT_EQ(static_cast<std::int32_t>(f.y), c.screen.y);
    EXPECT_EQ(f.z, 0.0f);
  }
  EXPECT_EQ(p.worldToScreenQuarter(4, 0, 0), Point(24, -12));
  EXPECT_EQ(p.worldToScreenQuarter(0, 4, 0), Point(0, -30));
  EXPECT_EQ(p.worldToScreenQuarter(0, 1, 0), Point(0, -7));  // -7.5 toward zero
  Vec3 q = p.worldToScreenQuarterFloat(Vec3{0, 1, 0});
  EXPECT_EQ(q.y, -7.5f);
}

TEST(IsoProjection, CentreOffsetsAreEven) {
  IsoProjection p;
  // (0, -0.24, 0.3) projects to (trunc(-7.2), trunc(3.6)) = (-7, 3).
  p.setCentre(Vec3{0, -0.24f, 0.3f});
  EXPECT_EQ(p.offset(), Point(6, -4));
  EXPECT_EQ(p.worldToScreen(Vec3{0, 0, 0}), Point(6, -4));
  // The scale keeps the centre.
  p.setScale(15.0f, 6);
  EXPECT_EQ(p.heightFactor(), 60.0f);
  EXPECT_EQ(p.unitFactor(), 24.0f);
  EXPECT_EQ(p.centre(), (Vec3{0, -0.24f, 0.3f}));
  // Now (trunc(-14.4), trunc(7.2)) = (-14, 7): offset (14, -8).
  EXPECT_EQ(p.offset(), Point(14, -8));
}

TEST(IsoProjection, ScreenToWorldRoundTrip) {
  IsoProjection p;
  EXPECT_EQ(p.screenToWorld(p.worldToScreenQuarter(8, 4, 0), 4), (QuarterPoint{8, 4, 0}));
  // Map cells whose screen point is met again on their own height plane.
  // The inverse runs in single precision, so the test keeps to cells whose
  // coordinates the float arithmetic carries exactly: x and z from 0 to 40
  // in the default projection and one centred elsewhere.
  for (bool moved : {false, true}) {
    if (moved) p.setCentre(Vec3{3.25f, 1.0f, 7.5f});
    for (std::int32_t y = 0; y <= 8; y += 4)
      for (std::int32_t x = 0; x <= 40; ++x)
        for (std::int32_t z = 0; z <= 40; ++z) {
          Point s = p.worldToScreenQuarter(x, y, z);
          ASSERT_EQ(p.screenToWorld(s, y), (QuarterPoint{x, y, z})) << moved << ": " << x << "," << y << "," << z;
        }
  }
  // The float forms invert each other on a height plane.
  IsoProjection d;
  Vec3 w{2.5f, 1.0f, -1.25f};
  Point s = d.worldToScreen(w);
  Vec3 back = d.screenToWorldFloat(s, 1.0f);
  EXPECT_NEAR(back.x, 2.5f, 1e-5f);
  EXPECT_NEAR(back.z, -1.25f, 1e-5f);
  EXPECT_EQ(back.y, 1.0f);
}

// Screen points and their way back worked out apart from this code in
// single precision from the projection's formulas: the far corners of the
// widest map a grid can hold (32,767 regions of 256 units), cells below
// zero and heights far up or down, from the origin and from a view centred
// elsewhere. The way back truncates toward zero: where an odd height puts
// the screen point half a pixel off (7.5 pixels a height unit), a cell
// below zero comes back one nearer zero and one above zero one lower.
TEST(IsoProjection, ScreenToWorldAtTheMapsCornersBelowZeroAndHighUp) {
  struct Case {
    QuarterPoint cell;
    Point fromOrigin;
    Point fromElsewhere;
    QuarterPoint back;
  };
  const Case cases[] = {
      {{0, 0, 0}, Point(0, 0), Point(-19516, 2586), {0, 0, 0}},
      {{8388352, 0, 8388352}, Point(0, -50330112), Point(-19516, -50327526), {8388352, 0, 8388352}},
      {{8388352, 255, 0}, Point(50330112, -25166968), Point(50310596, -25164382), {8388352, 255, 0}},
      {{0, 255, 8388352}, Point(-50330112, -25166968), Point(-50349628, -25164382), {0, 255, 8388352}},
      {{-40, 0, -12}, Point(-168, 156), Point(-19684, 2742), {-40, 0, -12}},
      {{100, -1000, 100}, Point(0, 6900), Point(-19516, 9486), {100, -1000, 100}},
      {{8, 4, 0}, Point(48, -54), Point(-19468, 2532), {8, 4, 0}},
      {{-41, 3, 17}, Point(-348, 49), Point(-19864, 2635), {-40, 3, 17}},
      {{37, 37, -14}, Point(306, -346), Point(-19210, 2240), {36, 37, -14}},
  };
  IsoProjection origin;
  IsoProjection elsewhere;
  elsewhere.setCentre(Vec3{512.3f, 1.7f, -300.9f});
  EXPECT_EQ(elsewhere.offset(), Point(-19516, 2586));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cell.x << "," << c.cell.y << "," << c.cell.z);
    EXPECT_EQ(origin.worldToScreenQuarter(c.cell.x, c.cell.y, c.cell.z), c.fromOrigin);
    EXPECT_EQ(elsewhere.worldToScreenQuarter(c.cell.x, c.cell.y, c.cell.z), c.fromElsewhere);
    EXPECT_EQ(origin.screenToWorld(c.fromOrigin, c.cell.y), c.back);
    EXPECT_EQ(elsewhere.screenToWorld(c.fromElsewhere, c.cell.y), c.back);
  }
}

TEST(IsoProjection, TheViewsProjectionExists) {
  EXPECT_EQ(isoProjection.unit(), 3);
  EXPECT_EQ(isoProjection.worldToScreenQuarter(4, 0, 0), Point(24, -12));
}

}  // namespace
