// Conversions between images: palettised, grey and alpha copies, removal of
// a black background, resizing, crop rectangles and alpha layers.

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include "engine/image/image.h"
#include "engine/image/image16.h"
#include "engine/image/image24.h"
#include "engine/image/image32.h"
#include "engine/image/image8_gray.h"
#include "engine/image/image8_pal.h"
#include "engine/image/palette.h"
#include "tests/engine/image/image_test_classes.h"
#include "tests/engine/image/image_test_util.h"
#include "tests/support/report_capture.h"

namespace {

using image_test::PlainImage;
using image_test::pixelsOf;

// Checks conversions on small images whose expected pixels are worked out by hand. The usual path
// is to write pixels with put(), convert, read the result back with at() and release the images.
// Where a format has its own version of a conversion, PlainImage runs the generic version on the
// same pixels and the two results are compared. ReportCapture records the performance reports that
// tell the versions apart, so where a capture begins decides which calls it counts.
Color32 at(Image* image, std::int32_t x, std::int32_t y) { return image->getPixelClipped(Point(x, y)); }

void put(Image* image, std::int32_t x, std::int32_t y, Color32 c) { image->putPixelClipped(Point(x, y), c); }

TEST(ImageConvert, GrayscaleWeighsTheChannels) {
  ReportCapture capture;
  Image32* image = Image32::create(Point(4, 1));
  put(image, 0, 0, Color32::red);
  put(image, 1, 0, Color32::green);
  put(image, 2, 0, Color32::blue);
  put(image, 3, 0, Color32::rgb(100, 150, 200));
  Image8Gray* grey = image->createGrayscale();
  ASSERT_NE(grey, nullptr);
  EXPECT_EQ(grey->size(), image->size());
  // The weights sum to 256, so a full channel gives weight × 255 >> 8.
  EXPECT_EQ(at(grey, 0, 0).r, 54 * 255 >> 8);
  EXPECT_EQ(at(grey, 1, 0).r, 183 * 255 >> 8);
  EXPECT_EQ(at(grey, 2, 0).r, 19 * 255 >> 8);
  // Green, red and blue give 27450 + 5400 + 3800 = 36650, and 36650 >> 8 is 143. The sum is
  // shifted once: shifting the products separately would give 107 + 21 + 14 = 142.
  EXPECT_EQ(at(grey, 3, 0).r, (183 * 150 + 54 * 100 + 19 * 200) >> 8);
  // One report for the whole call, not one per pixel. It also shows that Image32 takes the generic
  // path here, unlike in createAlpha() below.
  EXPECT_EQ(capture.countContaining("Performance issue: unoptimized createGrayscale()"), 1u);
  grey->release();
  image->release();
}

TEST(ImageConvert, AlphaPlanes) {
  Image32* image = Image32::create(Point(3, 2));
  PlainImage* plain = new PlainImage(Point(3, 2));
  for (std::int32_t y = 0; y < 2; ++y)
    for (std::int32_t x = 0; x < 3; ++x) {
      // The six alphas are 0, 100, 200 in the first row and 7, 107, 207 in the second. They all
      // differ and fit a byte, so swapped coordinates or a skipped pixel show up.
      Color32 c = Color32::rgb(10, 20, 30, static_cast<std::uint8_t>(x * 100 + y * 7));
      put(image, x, y, c);
      put(plain, x, y, c);
    }
  ReportCapture capture;
  Image8Gray* fast = image->createAlpha();
  // Must be checked before the plain image is converted, because the same capture then receives
  // that call's report.
  EXPECT_EQ(capture.count(), 0u);
  Image8Gray* slow = plain->createAlpha();
  EXPECT_EQ(capture.countContaining("Performance issue: unoptimized createAlpha()"), 1u);
  for (std::int32_t y = 0; y < 2; ++y)
    for (std::int32_t x = 0; x < 3; ++x) {
      EXPECT_EQ(at(fast, x, y).r, x * 100 + y * 7);
      EXPECT_EQ(at(slow, x, y).r, x * 100 + y * 7);
    }
  fast->release();
  slow->release();
  plain->release();
  image->release();
}

TEST(ImageConvert, ExtractAlphaSnapsAndUnpremultiplies) {
  struct Case {
    Color32 in;
    std::uint8_t grey;
    Color32 out;
  };
  // Between the two limits alpha is first raised to the largest channel, so that dividing by it
  // cannot push a channel far past 255. For (20, 40, 60, 26) alpha becomes 60, and c × 256 / 60
  // gives 85, 170 and 256, the last held at 255. In the last row 200 already exceeds 30, so it
  // stays, and 10 × 256 / 200 = 12.8 is cut to 12.
  const Case cases[] = {
      {Color32::rgb(120, 80, 40, 240), 255, Color32::rgb(120, 80, 40, 255)},  // above 229: opaque, unchanged
      {Color32::rgb(120, 80, 40, 230), 255, Color32::rgb(120, 80, 40, 255)},
      {Color32::rgb(120, 80, 40, 25), 0, Color32::rgb(0, 0, 0, 255)},  // 25 or below: clear, black
      {Color32::rgb(20, 40, 60, 26), 60, Color32::rgb(85, 170, 255, 255)},  // raised to the largest channel
      {Color32::rgb(40, 80, 120, 100), 120, Color32::rgb(85, 170, 255, 255)},
      {Color32::rgb(10, 20, 30, 200), 200, Color32::rgb(12, 25, 38, 255)},  // c × 256 / 200
  };
  Image32* image = Image32::create(Point(6, 1));
  for (std::int32_t i = 0; i < 6; ++i) put(image, i, 0, cases[i].in);
  // The call has two results: the new grey image holds the adjusted alpha, and the source itself
  // is rewritten with the divided colours and alpha 255. Hence both images are compared below.
  Image8Gray* alpha = image->extractAlpha();
  ASSERT_NE(alpha, nullptr);
  for (std::int32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(at(alpha, i, 0).r, cases[i].grey);
    EXPECT_EQ(at(image, i, 0), cases[i].out);
  }
  alpha->release();
  image->release();
}

TEST(ImageConvert, ReplaceAlpha) {
  Image32* image = Image32::create(Point(2, 2));
  Image8Gray* grey = Image8Gray::create(Point(2, 2));
  Image8Gray* wrong = Image8Gray::create(Point(3, 2));
  put(image, 1, 0, Color32::rgb(1, 2, 3, 4));
  put(grey, 1, 0, Color32::rgb(77, 77, 77));
  {
    ReportCapture capture;
    // A mask of another size is refused with a report, and the image keeps its old alpha of 4.
    image->replaceAlpha(wrong);
    EXPECT_EQ(capture.countContaining("cannot replace alpha, grayscale is wrong size"), 1u);
    EXPECT_EQ(at(image, 1, 0), Color32::rgb(1, 2, 3, 4));
  }
  ReportCapture capture;
  image->replaceAlpha(grey);
  EXPECT_EQ(capture.countContaining("Performance issue: incredibly slow version of replaceAlpha()"), 1u);
  EXPECT_EQ(at(image, 1, 0), Color32::rgb(1, 2, 3, 77));
  // Neither image was written at (0, 1), so this relies on create() handing out zeroed pixels:
  // grey 0 becomes alpha 0.
  EXPECT_EQ(at(image, 0, 1), Color32::rgb(0, 0, 0, 0));
  EXPECT_EQ(image->lockCount(), 0);
  wrong->release();
  grey->release();
  image->release();
}

TEST(ImageConvert, RemoveAlphaBlack) {
  Image32* image = Image32::create(Point(3, 1));
  Image8Gray* alpha = Image8Gray::create(Point(3, 1));
  // With mask 100 the largest channel, 120, replaces the mask value. Then 120 × 256 / 120 = 256 is
  // held at 255, 80 gives 170 and 40 gives 85.
  put(image, 0, 0, Color32::rgb(120, 80, 40));
  put(image, 1, 0, Color32::rgb(50, 60, 70));
  put(image, 2, 0, Color32::rgb(9, 9, 9));
  {
    // The lock covers the direct writes to the bytes and ends with this block, before the
    // conversion runs.
    ImageLock hold(alpha);
    alpha->pixels()[0] = 100;
    alpha->pixels()[1] = 255;
    alpha->pixels()[2] = 0;
  }
  ReportCapture capture;
  Image8Gray* small = Image8Gray::create(Point(2, 1));
  EXPECT_EQ(image->createRemoveAlphaBlack(small), nullptr);
  Image32* colour = Image32::create(Point(3, 1));
  EXPECT_EQ(image->createRemoveAlphaBlack(colour), nullptr);  // not 8-bit
  EXPECT_EQ(at(alpha, 0, 0).r, 100);                          // nothing changed
  Image32* result = image->createRemoveAlphaBlack(alpha);
  ASSERT_NE(result, nullptr);
  // The two refused calls report as well, so the count is 3 and not 1.
  EXPECT_EQ(capture.countContaining("Performance issue: unoptimized createRemoveAlphaBlack()"), 3u);
  EXPECT_EQ(at(result, 0, 0), Color32::rgb(255, 170, 85));  // alpha raised to 120
  // The raised value is written back into the caller's mask, so the mask and the new colours still
  // belong together.
  EXPECT_EQ(at(alpha, 0, 0).r, 120);
  EXPECT_EQ(at(result, 1, 0), Color32::rgb(50, 60, 70));
  // Mask 0 has to be handled before the raise to the largest channel. Otherwise (9, 9, 9) would
  // get alpha 9 and come out white.
  EXPECT_EQ(at(result, 2, 0), Color32::black);
  result->release();
  colour->release();
  small->release();
  alpha->release();
  image->release();
}

TEST(ImageConvert, ResizeIsNearestNeighbour) {
  Image32* image = Image32::create(Point(5, 5));
  image_test::fillPattern(image, 3);
  PlainImage* plain = new PlainImage(Point(5, 5));
  // Both images start from the same pixels, so a difference between the results can come only from
  // the resizing.
  image->copyTo(plain, Point(0, 0));

  struct Case {
    float fx, fy;
    Point size;
  };
  // Sizes are cut, not rounded: 5 × 0.5 = 2.5 gives 2, 5 × 0.3 = 1.5 gives 1 and 5 × 1.7 = 8.5
  // gives 8. A factor of 0 is allowed and gives an image without columns, not null.
  const Case cases[] = {{0.5f, 0.5f, Point(2, 2)}, {2.0f, 1.0f, Point(10, 5)}, {0.3f, 1.7f, Point(1, 8)},
                        {0.0f, 1.0f, Point(0, 5)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fx << " x " << c.fy);
    Image* fast = image->createScaled(c.fx, c.fy);
    ReportCapture capture;
    Image* slow = plain->createScaled(c.fx, c.fy);
    // The report names createResized(), so createScaled() works out the size and leaves the
    // copying to it.
    EXPECT_EQ(capture.countContaining("Performance issue: badly unoptimized createResized()"), 1u);
    ASSERT_NE(fast, nullptr);
    ASSERT_NE(slow, nullptr);
    EXPECT_TRUE(fast->pixelFormat().isStandard32());
    EXPECT_EQ(fast->size(), c.size);
    EXPECT_EQ(slow->size(), c.size);
    // Destination (x, y) takes source (trunc(x × 5 / w), trunc(y × 5 / h)).
    for (std::int32_t y = 0; y < c.size.y; ++y)
      for (std::int32_t x = 0; x < c.size.x; ++x) {
        // The ratio is formed first and then multiplied, as single-precision rounding depends on
        // the order. At width 2 the ratio is 2.5, so columns 0 and 1 read source columns 0 and 2.
        // At width 0 the loop body does not run, so nothing is divided by 0.
        auto sx = static_cast<std::int32_t>(static_cast<float>(x) * (5.0f / static_cast<float>(c.size.x)));
        auto sy = static_cast<std::int32_t>(static_cast<float>(y) * (5.0f / static_cast<float>(c.size.y)));
        EXPECT_EQ(at(fast, x, y), at(image, sx, sy)) << x << "," << y;
      }
    EXPECT_EQ(pixelsOf(fast), pixelsOf(slow));
    fast->release();
    slow->release();
  }
  // Negative sizes and sizes too large to address cannot be made.
  EXPECT_EQ(image->createScaled(-1.0f, 1.0f), nullptr);
  EXPECT_EQ(image->createScaled(1e30f, 1e30f), nullptr);
  EXPECT_EQ(plain->createResized(Point(2147483647, 2147483647)), nullptr);
  plain->release();
  image->release();
}

TEST(ImageConvert, ResizeNeverReadsPastTheSource) {
  // Upscaling one pixel a long way: the single-precision ratio times the
  // last column must still land on column 0.
  Image32* image = Image32::create(Point(1, 1));
  put(image, 0, 0, Color32::cyan);
  // 16777215 is 2^24 - 1, so the last column, 16777214, is still exact in a float. The ratio 1 /
  // 16777215 rounds up, and its product with 16777214 rounds to exactly 1.0. Cut to an integer
  // that is column 1, one past the source, so the conversion has to limit the column itself.
  Image* wide = image->createResized(Point(16777215, 1));
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(at(wide, 16777214, 0), Color32::cyan);
  wide->release();
  image->release();
}

TEST(ImageConvert, CropRectangles) {
  Image32* image = Image32::create(Point(8, 6));
  Image8Gray* grey = Image8Gray::create(Point(8, 6));
  PlainImage* plain = new PlainImage(Point(8, 6));
  // Runs the three versions with one threshold. Image32 and Image8Gray stay silent, so the single
  // report comes from the plain image.
  auto crops = [&](std::int32_t threshold) {
    ReportCapture capture;
    std::vector<Rect> r = {image->findOptimalCropRect(threshold), grey->findOptimalCropRect(threshold),
                           plain->findOptimalCropRect(threshold)};
    EXPECT_EQ(capture.countContaining("Performance issue: unoptimized findOptimalCropRect()"), 1u);
    return r;
  };
  // An empty result is an inverted rectangle, not a zero one. Left and top keep the last column
  // and row, 7 and 5, while right and bottom keep 0 + 1. A caller can tell it by right being less
  // than left.
  for (const Rect& r : crops(0)) EXPECT_EQ(r, Rect(7, 5, 1, 1));  // nothing above the threshold

  // Gives the three images the same level at one point: as alpha in the colour images, as the grey
  // value in the grey one.
  auto mark = [&](std::int32_t x, std::int32_t y, std::uint8_t v) {
    put(image, x, y, Color32::rgb(1, 1, 1, v));
    put(plain, x, y, Color32::rgb(1, 1, 1, v));
    put(grey, x, y, Color32::rgb(v, v, v));
  };
  mark(3, 4, 255);
  // Right and bottom are exclusive, so the single pixel (3, 4) gives 4 and 5.
  for (const Rect& r : crops(0)) EXPECT_EQ(r, Rect(3, 4, 4, 5));
  mark(1, 2, 40);
  mark(6, 1, 41);
  for (const Rect& r : crops(0)) EXPECT_EQ(r, Rect(1, 1, 7, 5));
  // The mark of 40 at (1, 2) drops out, which moves left from 1 to 3. The mark of 41 at (6, 1)
  // still counts and holds top at 1 and right at 7.
  for (const Rect& r : crops(40)) EXPECT_EQ(r, Rect(3, 1, 7, 5));  // strictly above

  // The rectangle crops the picture to what shows.
  Rect r = image->findOptimalCropRect(0);
  // The crop is 7 - 1 by 5 - 1 pixels and its origin is (1, 1), so the mark at (3, 4) moves to (2,
  // 3) and the one at (1, 2) to (0, 1).
  Image* cropped = image->createCropped(r);
  ASSERT_NE(cropped, nullptr);
  EXPECT_EQ(cropped->size(), Point(6, 4));
  EXPECT_EQ(at(cropped, 2, 3), Color32::rgb(1, 1, 1, 255));
  EXPECT_EQ(at(cropped, 0, 1), Color32::rgb(1, 1, 1, 40));
  cropped->release();
  plain->release();
  grey->release();
  image->release();
}

TEST(ImageConvert, PalettisedWithAGivenPalette) {
  Image32* image = Image32::create(Point(3, 1));
  put(image, 0, 0, Color32::red);
  // Lies close to white, as the next colour does to red, so the expected indexes are the same with
  // and without dithering.
  put(image, 1, 0, Color32::rgb(250, 240, 245));
  put(image, 2, 0, Color32::rgb(200, 30, 10));
  auto* palette = new Palette;
  palette->resize(2);
  palette->setEntry(0, Color32::white);
  palette->setEntry(1, Color32::red);
  for (bool dither : {false, true}) {
    SCOPED_TRACE(dither);
    Image8Pal* result = image->createPalettised(palette, dither);
    ASSERT_NE(result, nullptr);
    ASSERT_NE(result->palette(), palette);  // a copy, not the caller's
    ASSERT_EQ(result->palette()->count(), 256u);
    EXPECT_EQ(result->palette()->entry(0), Color32::white);
    EXPECT_EQ(result->palette()->entry(1), Color32::red);
    // Padding repeats the last entry: no black appears.
    EXPECT_EQ(result->palette()->entry(255), Color32::red);
    // The conversion must end the colour matching it begins on the copied palette; a count left
    // above 0 would show an unbalanced pair.
    EXPECT_EQ(result->palette()->matchUsers(), 0);
    // In-memory images always have their pixels.
    EXPECT_EQ(result->pixels()[0], 1);
    EXPECT_EQ(result->pixels()[1], 0);
    EXPECT_EQ(result->pixels()[2], 1);
    result->release();
  }
  // Still two entries after both conversions: the padding to 256 went into the copies.
  EXPECT_EQ(palette->count(), 2u);
  palette->release();
  image->release();
}

TEST(ImageConvert, PalettisedCopiesOfFewColoursAreExact) {
  // At most 256 colours: the generated palette holds them all and both the
  // plain and the dithered copy give back every pixel.
  Image32* image = Image32::create(Point(16, 16));
  {
    ImageLock hold(image);
    // Blue tells the columns apart and green the rows. For y = 14 and 15 green wraps to 10 and 29,
    // which no other row has. The 256 pixels therefore have 256 different colours, exactly what a
    // palette can hold.
    for (std::int32_t y = 0; y < 16; ++y)
      for (std::int32_t x = 0; x < 16; ++x)
        image->setPixel(Point(x, y), Color32::rgb(static_cast<std::uint8_t>((x * 7 + y) % 17 * 15),
                                                  static_cast<std::uint8_t>(y * 19), static_cast<std::uint8_t>(x * 3)));
  }
  for (bool dither : {false, true}) {
    SCOPED_TRACE(dither);
    Image8Pal* result = image->createPalettised(dither);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->size(), image->size());
    // With each colour in the palette the match leaves no error to pass on, so dithering changes
    // nothing.
    EXPECT_EQ(pixelsOf(result), pixelsOf(image));
    result->release();
  }
  image->release();
}

TEST(ImageConvert, MakeLayersExclusive) {
  struct Case {
    std::uint8_t standard;
    std::vector<std::uint8_t> layers;
    std::uint8_t standardAfter;
    std::vector<std::uint8_t> layersAfter;
  };
  // The rules apply in order. Standard 0 clears even a layer of 255. Next, a whole layer clears
  // the standard and the layers before it but not those after it: 9 survives behind 255, while 90
  // in front of one is lost. Otherwise one partial layer is adjusted, 200 × 100 >> 8 = 78, and the
  // 50 beside it stays.
  const Case cases[] = {
      {0, {255, 30, 7}, 0, {0, 0, 0}},            // nothing shows: every layer cleared
      {255, {0, 0, 0}, 255, {0, 0, 0}},           // all standard
      {200, {0, 255, 9}, 0, {0, 255, 9}},         // a whole layer takes the pixel
      {200, {90, 255, 255}, 0, {0, 0, 255}},      // the last whole layer wins
      {200, {0, 100, 50}, 200, {0, 78, 50}},      // partial: 200 × 100 >> 8, standard kept
      {200, {0, 180, 50}, 0, {0, 200, 50}},       // at or above m - 20: takes m and the pixel
      {255, {0, 100, 0}, 255, {0, 100, 0}},       // a fully standard pixel is not adjusted
      {21, {0, 1, 0}, 0, {0, 21, 0}},             // 1 is not below 21 - 20
  };
  const std::int32_t n = static_cast<std::int32_t>(std::size(cases));
  // Each case is one column of images a single row high, so one call handles the whole table and
  // pixels()[i] needs no pitch.
  Image8Gray* standard = Image8Gray::create(Point(n, 1));
  std::vector<Image8Gray*> layers;
  for (int i = 0; i < 3; ++i) layers.push_back(Image8Gray::create(Point(n, 1)));
  for (std::int32_t i = 0; i < n; ++i) {
    standard->pixels()[i] = cases[i].standard;
    for (int l = 0; l < 3; ++l) layers[static_cast<std::size_t>(l)]->pixels()[i] = cases[i].layers[static_cast<std::size_t>(l)];
  }
  standard->makeLayersExclusive(layers);
  for (std::int32_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(standard->pixels()[i], cases[i].standardAfter);
    for (int l = 0; l < 3; ++l)
      EXPECT_EQ(layers[static_cast<std::size_t>(l)]->pixels()[i], cases[i].layersAfter[static_cast<std::size_t>(l)]) << l;
  }
  EXPECT_EQ(standard->lockCount(), 0);

  {
    // The capture takes the fatal errors and the test runs on after them, so one capture counts
    // both bad calls, first 1 and then 2.
    ReportCapture fatal(fatalErrorRecord, 1);
    std::vector<Image8Gray*> missing = {layers[0], nullptr};
    standard->makeLayersExclusive(missing);
    ASSERT_EQ(fatal.count(), 1u);
    EXPECT_NE(fatal.last().find("An alpha image does not exist"), std::string::npos);
    Image8Gray* other = Image8Gray::create(Point(n + 1, 1));
    // The first layer fits and the second is one column too wide, so checking just the first would
    // miss it. The vectors hold plain pointers, which is why other is released separately.
    std::vector<Image8Gray*> mismatched = {layers[0], other};
    standard->makeLayersExclusive(mismatched);
    ASSERT_EQ(fatal.count(), 2u);
    EXPECT_NE(fatal.last().find("One of the alpha images was not the same size as the standard image"),
              std::string::npos);
    other->release();
  }
  for (Image8Gray* layer : layers) layer->release();
  standard->release();
}

}  // namespace
