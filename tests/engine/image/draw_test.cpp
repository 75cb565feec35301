// The drawing primitives: lines, rectangles, round rectangles, ellipses and
// text through a font.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/font/font.h"
#include "engine/image/image.h"
#include "engine/image/image32.h"
#include "engine/image/image8_gray.h"
#include "tests/engine/image/image_test_classes.h"
#include "tests/engine/image/image_test_util.h"
#include "tests/support/report_capture.h"

namespace {

using image_test::PlainImage;
using PixelSet = std::set<std::pair<std::int32_t, std::int32_t>>;

// The pixels that differ from the cleared image (all zero bytes).
PixelSet drawn(Image* image) {
  PixelSet set;
  ImageLock hold(image);
  for (std::int32_t y = 0; y < image->height(); ++y)
    for (std::int32_t x = 0; x < image->width(); ++x)
      if (image->getPixel(Point(x, y)).word() != 0) set.insert({x, y});
  return set;
}

std::vector<std::string> picture(Image* image) {
  std::vector<std::string> rows;
  PixelSet set = drawn(image);
  for (std::int32_t y = 0; y < image->height(); ++y) {
    std::string row;
    for (std::int32_t x = 0; x < image->width(); ++x) row += set.count({x, y}) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

Image32* blank(Point size) { return Image32::create(size); }

// A line from, to on a blank 8 x 8 image and the pixels it sets.
struct LineCase {
  Point from, to;
  PixelSet pixels;
};

void expectLines(const std::vector<LineCase>& cases) {
  for (const LineCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y);
    Image32* image = blank(Point(8, 8));
    image->line(c.from, c.to, Color32::white);
    EXPECT_EQ(drawn(image), c.pixels);
    image->release();
  }
}

TEST(ImageDraw, HorizontalAndVerticalRunsIncludeBothEnds) {
  expectLines({
      {Point(6, 5), Point(2, 5), {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}}},
      {Point(2, 5), Point(6, 5), {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}}},
      {Point(3, 4), Point(3, 1), {{3, 1}, {3, 2}, {3, 3}, {3, 4}}},
      {Point(4, 4), Point(4, 4), {{4, 4}}},
      {Point(-3, 0), Point(2, 0), {{0, 0}, {1, 0}, {2, 0}}},  // cut at the border
      {Point(7, -2), Point(7, 20), {{7, 0}, {7, 1}, {7, 2}, {7, 3}, {7, 4}, {7, 5}, {7, 6}, {7, 7}}},
  });
}

TEST(ImageDraw, SlopedLinesStepInFixedPoint) {
  expectLines({
      // 65536 / 5 = 13107 per pixel never reaches 1.
      {Point(0, 0), Point(4, 1), {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
      // Drawn from the smaller major coordinate: the same pixels, so (4, 1)
      // itself is never reached.
      {Point(4, 1), Point(0, 0), {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
      // y major: step = 3 × 65536 / 7 = 28086: x = 0, 0, 0, 1, 1, 2, 2.
      {Point(0, 0), Point(3, 6), {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}, {2, 5}, {2, 6}}},
      // Negative minor steps round down: step = -2 × 65536 / 3 = -43690:
      // y = 2, 1.33 -> 1, 0.67 -> 0.
      {Point(0, 2), Point(2, 0), {{0, 2}, {1, 1}, {2, 0}}},
  });
}

TEST(ImageDraw, LinesAreClippedAndOpaque) {
  Image32* image = blank(Point(5, 5));
  // Clipped to (0, 0)-(4, 4) first; then 4 × 65536 / 5 = 52428 per pixel.
  image->line(Point(-10, -10), Point(10, 10), Color32::rgb(9, 9, 9, 0));
  EXPECT_EQ(drawn(image), (PixelSet{{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 3}}));
  EXPECT_EQ(image->getPixelClipped(Point(2, 1)), Color32::rgb(9, 9, 9, 255));
  image->release();

  // Against a clip rectangle, and wholly outside it.
  image = blank(Point(10, 10));
  Rect clip(2, 2, 6, 6);
  // Cut to (2, 2)-(5, 5), then 3 × 65536 / 4 = 49152 per pixel: y = 2,
  // 2.75, 3.5, 4.25.
  image->line(Point(0, 0), Point(9, 9), Color32::white, &clip);
  EXPECT_EQ(drawn(image), (PixelSet{{2, 2}, {3, 2}, {4, 3}, {5, 4}}));
  image->line(Point(0, 9), Point(1, 0), Color32::white, &clip);
  image->line(Point(7, 0), Point(9, 9), Color32::white, &clip);
  EXPECT_EQ(drawn(image).size(), 4u);
  image->release();
}

// A nearly flat line whose near end lies just below the clip and whose far
// end lies at the range's end: the clipper moves the near end onto the last
// row where the whole line meets it, some 2^31 columns away. The walk from
// there draws one pixel inside; it must not step through the columns
// outside to reach it (which took seconds a line): the pixels are those the
// walk from the start puts there.
TEST(ImageDraw, FarClippedEndsAreNotWalkedTo) {
  constexpr std::int32_t lo = INT32_MIN;
  const Rect clip(2, 2, 6, 6);
  struct FarCase {
    Point from, to;
    const Rect* clip;
    PixelSet pixels;
  };
  const FarCase cases[] = {
      {Point(3, 8), Point(lo, 7), nullptr, {{0, 7}}},
      {Point(lo, 7), Point(3, 8), nullptr, {{0, 7}}},
      {Point(5, 6), Point(lo, 5), &clip, {{2, 5}}},
      {Point(lo + 1, 4), Point(4, 6), &clip, {{2, 5}}},
  };
  for (const FarCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y);
    Image32* image = blank(Point(8, 8));
    image->line(c.from, c.to, Color32::white, c.clip);
    EXPECT_EQ(drawn(image), c.pixels);
    image->release();
  }
}

TEST(ImageDraw, RandomLinesStayInsideTheClip) {
  std::mt19937 random(3);
  std::uniform_int_distribution<std::int32_t> coordinate(-30, 40);
  Image32* image = blank(Point(12, 9));
  for (int i = 0; i < 3000; ++i) {
    std::memset(image->pixels(), 0, static_cast<std::size_t>(image->pitch()) * image->height());
    Rect clip(coordinate(random) / 3, coordinate(random) / 3, coordinate(random) / 2, coordinate(random) / 2);
    Point a(coordinate(random), coordinate(random));
    Point b(coordinate(random), coordinate(random));
    image->line(a, b, Color32::white, &clip);
    Rect area = clip.intersect(image->bounds());
    for (auto [x, y] : drawn(image)) ASSERT_TRUE(area.contains(Point(x, y))) << i << ": " << x << "," << y;
  }
  image->release();
}

TEST(ImageDraw, RectOutlinesCoverEachBorderPixelOnce) {
  ReportCapture capture;
  Image32* image = blank(Point(4, 4));
  image->rect(Rect(0, 0, 1, 1), Color32::rgb(200, 200, 200, 128), false);
  // One blend over black: 200 × 128 >> 8.
  EXPECT_EQ(image->getPixelClipped(Point(0, 0)), Color32::rgb(100, 100, 100));
  EXPECT_EQ(drawn(image).size(), 1u);
  image->release();

  image = blank(Point(4, 4));
  image->rect(Rect(0, 0, 3, 3), Color32::rgb(200, 200, 200, 128), false);
  EXPECT_EQ(picture(image), (std::vector<std::string>{"###.", "#.#.", "###.", "...."}));
  for (auto [x, y] : drawn(image)) EXPECT_EQ(image->getPixelClipped(Point(x, y)).r, 100);
  image->release();

  // One pixel high or wide: the two long sides are the same pixels, still
  // blended once each.
  for (const Rect& area : {Rect(0, 1, 4, 2), Rect(1, 0, 2, 4), Rect(0, 0, 2, 1), Rect(2, 1, 3, 3)}) {
    SCOPED_TRACE(testing::Message() << area.left << "," << area.top << "," << area.right << ","
                                    << area.bottom);
    image = blank(Point(4, 4));
    image->rect(area, Color32::rgb(200, 200, 200, 128), false);
    EXPECT_EQ(drawn(image).size(), static_cast<std::size_t>(area.width() * area.height()));
    for (auto [x, y] : drawn(image)) EXPECT_EQ(image->getPixelClipped(Point(x, y)).r, 100);
    image->release();
  }
}

TEST(ImageDraw, TranslucentFillOverGreyBlendsInColour) {
  Image8Gray* grey = Image8Gray::create(Point(2, 1));
  grey->putPixelClipped(Point(0, 0), Color32::rgb(100, 100, 100));
  grey->rect(Rect(0, 0, 2, 1), Color32::rgb(255, 0, 0, 128), true);
  // (255 × 128 + 100 × 127) >> 8 = 177 red, 100 × 127 >> 8 = 49 green and
  // blue, stored as grey (183 × 49 + 54 × 177 + 19 × 49) >> 8 = 76.
  EXPECT_EQ(grey->getPixelClipped(Point(0, 0)).r, 76);
  // Over black: red 127, then grey 54 × 127 >> 8 = 26.
  EXPECT_EQ(grey->getPixelClipped(Point(1, 0)).r, 26);
  grey->release();
}

struct ShapeCase {
  const char* name;
  Rect area;
  Point radii;
  bool filled;
  bool cornersOnly;
  std::vector<std::string> rows;
};

// From ellipse_golden.py.
const ShapeCase shapeCases[] = {
    {"7x5 outline", Rect(0, 0, 7, 5), Point(3, 2), false, false,
     {".#####.", "#.....#", "#.....#", "#.....#", ".#####."}},
    {"7x5 filled", Rect(0, 0, 7, 5), Point(3, 2), true, false,
     {".#####.", "#######", "#######", "#######", ".#####."}},
    {"10x8 outline", Rect(0, 0, 10, 8), Point(5, 4), false, false,
     {"...####...", "..#....#..", ".#......#.", "#........#", "#........#", ".#......#.", "..#....#..",
      "...####..."}},
    {"10x8 filled", Rect(0, 0, 10, 8), Point(5, 4), true, false,
     {"...####...", "..######..", ".########.", "##########", "##########", ".########.", "..######..",
      "...####..."}},
    {"rounded 9x7", Rect(0, 0, 9, 7), Point(3, 2), false, false,
     {".#######.", "#.......#", "#.......#", "#.......#", "#.......#", "#.......#", ".#######."}},
    {"corners only", Rect(0, 0, 9, 7), Point(3, 2), false, true,
     {".##...##.", "#.......#", ".........", ".........", ".........", "#.......#", ".##...##."}},
    {"single pixel", Rect(0, 0, 1, 1), Point(0, 0), false, false, {"#"}},
    {"square corners close", Rect(0, 0, 4, 3), Point(0, 0), false, false, {"####", "#..#", "####"}},
    {"radii limited to half", Rect(0, 0, 7, 5), Point(40, 40), true, false,
     {".#####.", "#######", "#######", "#######", ".#####."}},
};

TEST(ImageDraw, RoundRectsAndEllipses) {
  for (const ShapeCase& c : shapeCases) {
    SCOPED_TRACE(c.name);
    Point size(c.area.right, c.area.bottom);
    Image32* image = blank(size);
    image->roundRect(c.area, c.radii, Color32::white, c.filled, nullptr, c.cornersOnly);
    EXPECT_EQ(picture(image), c.rows);
    EXPECT_EQ(image->lockCount(), 0);
    image->release();
  }
  Image32* image = blank(Point(1, 1));
  image->ellipse(Rect(0, 0, 1, 1), Color32::white, false);
  EXPECT_EQ(picture(image), std::vector<std::string>{"#"});
  image->release();
}

TEST(ImageDraw, EllipsesAreSymmetric) {
  for (std::int32_t w = 1; w <= 24; w += 1)
    for (std::int32_t h = 1; h <= 17; h += 2)
      for (bool filled : {false, true}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h << (filled ? " filled" : " outline"));
        Image32* image = blank(Point(w, h));
        image->ellipse(Rect(0, 0, w, h), Color32::white, filled);
        PixelSet set = drawn(image);
        ASSERT_FALSE(set.empty());
        for (auto [x, y] : set) {
          ASSERT_TRUE(set.count({w - 1 - x, y})) << x << "," << y;
          ASSERT_TRUE(set.count({x, h - 1 - y})) << x << "," << y;
        }
        // The outline lies within the filled shape.
        if (!filled) {
          Image32* full = blank(Point(w, h));
          full->ellipse(Rect(0, 0, w, h), Color32::white, true);
          PixelSet inside = drawn(full);
          for (auto p : set) ASSERT_TRUE(inside.count(p)) << p.first << "," << p.second;
          full->release();
        }
        image->release();
      }
}

TEST(ImageDraw, ShapesAreCutAtTheBordersAndTheClip) {
  // The 10 × 8 ellipse drawn at (-3, -2) of a 6 × 5 image, and with a clip.
  for (bool filled : {false, true}) {
    SCOPED_TRACE(filled);
    Image32* whole = blank(Point(10, 8));
    whole->ellipse(Rect(0, 0, 10, 8), Color32::white, filled);
    Image32* part = blank(Point(6, 5));
    part->ellipse(Rect(-3, -2, 7, 6), Color32::white, filled);
    Image32* clipped = blank(Point(10, 8));
    Rect clip(1, 1, 5, 9);
    clipped->ellipse(Rect(0, 0, 10, 8), Color32::white, filled, &clip);
    PixelSet expectPart;
    PixelSet expectClipped;
    for (auto [x, y] : drawn(whole)) {
      if (x >= 3 && x < 9 && y >= 2 && y < 7) expectPart.insert({x - 3, y - 2});
      if (clip.contains(Point(x, y))) expectClipped.insert({x, y});
    }
    EXPECT_EQ(drawn(part), expectPart);
    EXPECT_EQ(drawn(clipped), expectClipped);
    whole->release();
    part->release();
    clipped->release();
  }
  // Far outside, huge and empty shapes: nothing, and no trouble.
  Image32* image = blank(Point(4, 4));
  image->ellipse(Rect(100, 100, 120, 130), Color32::white, true);
  image->roundRect(Rect(-2000000000, -2000000000, 2000000000, 5), Point(3, 3), Color32::white, false);
  image->ellipse(Rect(3, 3, 3, 9), Color32::white, true);
  image->line(Point(2147483647, 0), Point(2147483647, 5), Color32::white);
  // Clips beside the image or inverted leave nothing to draw.
  for (const Rect& clip : {Rect(10, 10, 20, 20), Rect(3, 3, 1, 1), Rect(-5, 0, -1, 4)})
    for (bool filled : {false, true}) {
      image->roundRect(Rect(-2, -2, 7, 7), Point(2, 2), Color32::white, filled, &clip);
      image->ellipse(Rect(0, 0, 4, 4), Color32::white, filled, &clip);
    }
  EXPECT_EQ(picture(image), (std::vector<std::string>{"....", "....", "....", "...."}));
  EXPECT_EQ(image->lockCount(), 0);
  image->release();
}

// A shape drawn into a window of the picture, through a clip, is the shape
// drawn whole (every step of its corners walked, as the whole shape lies in
// the picture) cut to the window and the clip.
TEST(ImageDraw, ClippedShapesAreTheWholeShapeCut) {
  std::mt19937 random(20261216);
  auto pick = [&](std::int32_t low, std::int32_t high) {
    return std::uniform_int_distribution<std::int32_t>(low, high)(random);
  };
  // Small shapes and a few big ones whose corners take long skips.
  struct Kind {
    std::int32_t reach, radius, rounds;
  };
  for (const Kind kind : {Kind{20, 12, 3000}, Kind{200, 110, 40}}) {
    const std::int32_t size = 2 * kind.reach + 16;
    for (std::int32_t round = 0; round < kind.rounds; ++round) {
      const Rect area(pick(0, kind.reach), pick(0, kind.reach), pick(0, size), pick(0, size));
      const Point radii(pick(-1, kind.radius), pick(-1, kind.radius));
      const bool ellipse = pick(0, 3) == 0;
      const bool filled = pick(0, 1) == 1;
      const bool cornersOnly = pick(0, 1) == 1;
      auto draw = [&](Image* image, const Rect& shape, const Rect* clip) {
        if (ellipse)
          image->ellipse(shape, Color32::white, filled, clip);
        else
          image->roundRect(shape, radii, Color32::white, filled, clip, cornersOnly);
      };
      Image32* whole = blank(Point(size, size));
      draw(whole, area, nullptr);
      const PixelSet all = drawn(whole);
      whole->release();
      // A 16 x 16 window, often on the shape's border, and a clip in it
      // that may cut any quarter.
      const std::int32_t wx = pick(-8, area.right - 4);
      const std::int32_t wy = pick(-8, area.bottom - 4);
      const Rect clip(pick(-2, 16), pick(-2, 16), pick(-2, 18), pick(-2, 18));
      const bool clipped = pick(0, 3) != 0;
      SCOPED_TRACE(testing::Message()
                   << area.left << "," << area.top << "," << area.right << "," << area.bottom << " radii "
                   << radii.x << "," << radii.y << (ellipse ? " ellipse" : "") << (filled ? " filled" : "")
                   << (cornersOnly ? " corners" : "") << " window " << wx << "," << wy << " clip "
                   << clip.left << "," << clip.top << "," << clip.right << "," << clip.bottom
                   << (clipped ? "" : " none"));
      Image32* window = blank(Point(16, 16));
      draw(window, Rect(area.left - wx, area.top - wy, area.right - wx, area.bottom - wy),
           clipped ? &clip : nullptr);
      PixelSet expected;
      for (auto [x, y] : all) {
        const Point p(x - wx, y - wy);
        if (p.x >= 0 && p.x < 16 && p.y >= 0 && p.y < 16 && (!clipped || clip.contains(p)))
          expected.insert({p.x, p.y});
      }
      ASSERT_EQ(drawn(window), expected);
      window->release();
    }
  }
}

// Shapes a few pixels from the ends of the 32-bit range, whose corners have
// billions of steps outside the picture: near the middle of such an ellipse
// the outline is a straight column and the filled shape covers everything on
// its inner side.
TEST(ImageDraw, HugeShapesDrawOnlyWhatTheyShowAndReturn) {
  constexpr std::int32_t lo = INT32_MIN;
  constexpr std::int32_t hi = INT32_MAX;
  const std::vector<std::string> empty(8, "........");
  const std::vector<std::string> full(8, "########");
  const std::vector<std::string> column(8, "...#....");
  const std::vector<std::string> fromColumn(8, "...#####");
  struct HugeCase {
    Rect area;
    Point radii;  // none: an ellipse
    bool ellipse;
    std::vector<std::string> outline, filled;
  };
  // The first two are centred near (-1, -1) with the picture inside; the
  // third's left side is at column 3 and its middle row at -1, and eight
  // rows from there its curve is still within 1e-8 of a pixel of column 3.
  const HugeCase cases[] = {
      {Rect(lo + 2, lo + 2, hi - 2, hi - 2), Point(), true, empty, full},
      {Rect(lo, lo, hi, hi), Point(), true, empty, full},
      {Rect(3, lo + 2, hi - 1, hi - 2), Point(), true, column, fromColumn},
      {Rect(3, lo + 2, hi - 1, hi - 2), Point(hi, hi), false, column, fromColumn},
      // Corners far above and below with a straight left side at column 3.
      {Rect(3, lo + 2, hi - 1, hi - 2), Point(1 << 30, 1 << 30), false, column, fromColumn},
      // Corners of radius 2^30 far left and right; the top side at row 3.
      {Rect(lo + 2, 3, hi - 2, hi - 1),
       Point(1 << 30, 1 << 30),
       false,
       {"........", "........", "........", "########", "........", "........", "........", "........"},
       {"........", "........", "........", "########", "########", "########", "########", "########"}},
  };
  for (const HugeCase& c : cases) {
    for (bool filled : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.area.left << "," << c.area.top << "," << c.area.right << ","
                                      << c.area.bottom << (filled ? " filled" : " outline"));
      Image32* image = blank(Point(8, 8));
      if (c.ellipse)
        image->ellipse(c.area, Color32::white, filled);
      else
        image->roundRect(c.area, c.radii, Color32::white, filled);
      EXPECT_EQ(picture(image), filled ? c.filled : c.outline);
      image->release();
    }
  }
}

// Outlines whose sides lie at the ends of the 32-bit range: every border
// pixel inside the picture is drawn once, nothing else, whatever the corners.
TEST(ImageDraw, OutlinesAtTheRangesEndsDrawOnlyTheirVisibleBorder) {
  constexpr std::int32_t lo = INT32_MIN;
  constexpr std::int32_t hi = INT32_MAX;
  // The last row has no width or no height: no border at all.
  const Rect areas[] = {
      Rect(1, 1, 3, 4),       Rect(lo, lo, hi, hi), Rect(lo, 1, 2, 3),    Rect(2, lo, hi, 2),
      Rect(-5, lo, hi, 2),    Rect(hi, 0, hi, 4),   Rect(lo, lo, lo, lo), Rect(hi - 1, 0, hi, 4),
      Rect(lo, 0, lo + 1, 4), Rect(3, 3, 1, 1),     Rect(hi, hi, lo, lo), Rect(0, lo, 1, hi),
      Rect(2, 0, 2, 3),       Rect(0, 2, 3, 2),     Rect(1, 1, 1, 1),     Rect(lo, 1, hi, 1),
  };
  const Rect whole(lo, lo, hi, hi);
  for (const Rect& area : areas) {
    for (const Rect* clip : {static_cast<const Rect*>(nullptr), &whole}) {
      SCOPED_TRACE(testing::Message() << area.left << "," << area.top << "," << area.right << ","
                                      << area.bottom << (clip ? " clipped" : ""));
      // The border rule in wide arithmetic: inside, and on the first or last
      // column or row.
      PixelSet expected;
      for (std::int64_t y = 0; y < 4; ++y) {
        for (std::int64_t x = 0; x < 4; ++x) {
          const bool inside = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
          const bool border = x == area.left || x == std::int64_t{area.right} - 1 || y == area.top ||
                              y == std::int64_t{area.bottom} - 1;
          if (inside && border) expected.insert({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
        }
      }
      Image32* image = blank(Point(4, 4));
      image->rect(area, Color32::white, false, clip);
      EXPECT_EQ(drawn(image), expected);
      image->release();
    }
  }
}

TEST(ImageDraw, PlainImagesDrawThroughThePixelOperations) {
  ReportCapture capture;
  Image32* fast = blank(Point(10, 8));
  PlainImage* plain = new PlainImage(Point(10, 8));
  for (Image* image : {static_cast<Image*>(fast), static_cast<Image*>(plain)}) {
    image->roundRect(Rect(1, 1, 9, 7), Point(2, 2), Color32::white, true);
    image->line(Point(0, 7), Point(9, 0), Color32::red);
  }
  EXPECT_EQ(image_test::pixelsOf(fast), image_test::pixelsOf(plain));
  EXPECT_GT(capture.countContaining("Performance issue: unoptimized rect()"), 0u);
  plain->release();
  fast->release();
}

class FakeFont : public Font {
 public:
  std::int32_t drawString(Image* image, Point at, const String& text, const Rect* clip) override {
    calls.push_back({image, at, std::string(text.text(), text.length()), clip});
    // Stands in for glyphs: one pixel per character.
    for (std::uint32_t i = 0; i < text.length(); ++i)
      image->putPixelClipped(Point(at.x + static_cast<std::int32_t>(i), at.y), Color32::white, clip);
    return at.x + static_cast<std::int32_t>(text.length());
  }
  struct Call {
    Image* image;
    Point at;
    std::string text;
    const Rect* clip;
  };
  std::vector<Call> calls;
};

TEST(ImageDraw, DrawStringAsksTheFont) {
  Image32* image = blank(Point(6, 3));
  auto* font = new FakeFont;
  EXPECT_EQ(font->className(), String("Font"));
  Rect clip(0, 0, 4, 3);
  EXPECT_EQ(image->drawString(Point(1, 2), font, "hello", &clip), image);
  ASSERT_EQ(font->calls.size(), 1u);
  EXPECT_EQ(font->calls[0].image, image);
  EXPECT_EQ(font->calls[0].at, Point(1, 2));
  EXPECT_EQ(font->calls[0].text, "hello");
  EXPECT_EQ(font->calls[0].clip, &clip);
  EXPECT_EQ(picture(image), (std::vector<std::string>{"......", "......", ".###.."}));
  // No font: nothing.
  EXPECT_EQ(image->drawString(Point(0, 0), nullptr, "x"), image);
  font->release();
  image->release();
}

}  // namespace
