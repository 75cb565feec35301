#include "engine/image/quantizer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/image/image16.h"
#include "engine/image/image24.h"
#include "engine/image/image32.h"
#include "engine/image/palette.h"
#include "tests/engine/image/image_test_classes.h"
#include "tests/support/report_capture.h"

namespace {

using image_test::CountingSurface;

// Ten colours in ten different cells (see quantize_golden.py): pixel i of a
// 23 × 1 image has colour i mod 10, then three more of colours 2, 5 and 5.
const std::array<Color32, 10> ten = {
    Color32::rgb(0, 0, 0),     Color32::rgb(255, 255, 255), Color32::rgb(200, 10, 10), Color32::rgb(10, 200, 10),
    Color32::rgb(10, 10, 200), Color32::rgb(128, 64, 32),   Color32::rgb(32, 128, 64), Color32::rgb(64, 32, 128),
    Color32::rgb(250, 250, 0), Color32::rgb(0, 250, 250)};

std::vector<Color32> tenColourPixels() {
  std::vector<Color32> pixels;
  for (int i = 0; i < 20; ++i) pixels.push_back(ten[static_cast<std::size_t>(i % 10)]);
  pixels.push_back(ten[2]);
  pixels.push_back(ten[5]);
  pixels.push_back(ten[5]);
  return pixels;
}

template <typename ImageClass>
ImageClass* rowImage(ImageClass* image, const std::vector<Color32>& pixels) {
  ImageLock hold(image);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    image->setPixel(Point(static_cast<std::int32_t>(i), 0), pixels[i]);
  return image;
}

Image32* image32Of(const std::vector<Color32>& pixels) {
  return rowImage(Image32::create(Point(static_cast<std::int32_t>(pixels.size()), 1)), pixels);
}

TEST(Quantizer, ExactColoursWhenTheyFit) {
  ReportCapture capture;
  Image32* image = image32Of(tenColourPixels());
  Quantizer quantizer;
  const Palette& palette = quantizer.generatePalette(image, 256);
  EXPECT_FALSE(quantizer.tooManyColours());
  EXPECT_EQ(quantizer.exactCount(), 10);
  ASSERT_EQ(palette.count(), 256u);
  for (std::uint32_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(palette.entry(i), ten[i]);  // order of first appearance, alpha 255
  }
  for (std::uint32_t i = 10; i < 256; ++i) ASSERT_EQ(palette.entry(i).word(), 0u) << i;
  // The fast path reads the rows: no warning.
  EXPECT_EQ(capture.count(), 0u);
  image->release();
}

TEST(Quantizer, TwentyFourBitImagesTakeTheFastPathToo) {
  ReportCapture capture;
  Image24* image = rowImage(Image24::create(Point(23, 1)), tenColourPixels());
  Quantizer quantizer;
  const Palette& palette = quantizer.generatePalette(image, 256);
  EXPECT_EQ(quantizer.exactCount(), 10);
  for (std::uint32_t i = 0; i < 10; ++i) EXPECT_EQ(palette.entry(i), ten[i]) << i;
  EXPECT_EQ(capture.count(), 0u);
  image->release();
}

TEST(Quantizer, MedianCutOfTenColoursToEight) {
  Image32* image = image32Of(tenColourPixels());
  Quantizer quantizer;
  const Palette& palette = quantizer.generatePalette(image, 8);
  EXPECT_TRUE(quantizer.tooManyColours());
  EXPECT_EQ(quantizer.boxes().size(), 8u);
  // From quantize_golden.py: the weighted cell-centre averages of the boxes.
  const Color32 expected[8] = {Color32::rgb(2, 2, 4),     Color32::rgb(34, 130, 68), Color32::rgb(202, 10, 12),
                               Color32::rgb(252, 252, 128), Color32::rgb(38, 22, 168), Color32::rgb(10, 202, 12),
                               Color32::rgb(130, 66, 36),   Color32::rgb(2, 250, 252)};
  ASSERT_EQ(palette.count(), 8u);
  for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(palette.entry(i), expected[i]) << i;
  const QuantBox& merged = quantizer.boxes()[3];  // white and yellow
  EXPECT_EQ(merged.redMin, 62);
  EXPECT_EQ(merged.redMax, 63);
  EXPECT_EQ(merged.blueMin, 0);
  EXPECT_EQ(merged.blueMax, 31);
  EXPECT_EQ(merged.cellCount, 2);
  image->release();
}

TEST(Quantizer, CountsAbove256AndBelowOne) {
  Image32* image = image32Of(tenColourPixels());
  Quantizer quantizer;
  EXPECT_EQ(quantizer.generatePalette(image, 1000).count(), 256u);
  EXPECT_EQ(quantizer.generatePalette(image, 0).count(), 0u);
  EXPECT_EQ(quantizer.generatePalette(image, -5).count(), 0u);
  // A second run starts afresh.
  EXPECT_EQ(quantizer.generatePalette(image, 256).entry(0), ten[0]);
  EXPECT_EQ(quantizer.exactCount(), 10);
  image->release();
}

TEST(Quantizer, ColoursSharingACellLeaveScannedEntries) {
  // Three reds in cell 0: three exact colours, one histogram cell, so the
  // cut ends with one box and entry 1 keeps the scanned colour.
  Image32* image = image32Of({Color32::rgb(1, 0, 0), Color32::rgb(2, 0, 0), Color32::rgb(3, 0, 0)});
  Quantizer quantizer;
  const Palette& palette = quantizer.generatePalette(image, 2);
  EXPECT_TRUE(quantizer.tooManyColours());
  EXPECT_EQ(quantizer.boxes().size(), 1u);
  EXPECT_EQ(quantizer.histogram(0), 3u);
  EXPECT_EQ(palette.entry(0), Color32::rgb(2, 2, 4));  // the cell's centre
  EXPECT_EQ(palette.entry(1), Color32::rgb(2, 0, 0));
  image->release();
}

TEST(Quantizer, EqualBoxesSplitTheEarliestFirst) {
  // Four colours at the corners of the red-green square, one pixel each:
  // the first cut halves green (the longest weighted axis), leaving two
  // boxes of equal population; the first of them is cut next, along red.
  Image32* image = image32Of({Color32::rgb(0, 0, 0), Color32::rgb(252, 0, 0), Color32::rgb(0, 252, 0),
                              Color32::rgb(252, 252, 0)});
  Quantizer quantizer;
  quantizer.generatePalette(image, 3);
  ASSERT_EQ(quantizer.boxes().size(), 3u);
  const QuantBox& first = quantizer.boxes()[0];
  EXPECT_EQ(first.greenMax, 0);
  EXPECT_EQ(first.redMax, 0);  // cut along red
  const QuantBox& second = quantizer.boxes()[1];
  EXPECT_EQ(second.greenMin, 63);
  EXPECT_EQ(second.redMin, 0);  // untouched
  EXPECT_EQ(second.redMax, 63);
  image->release();
}

TEST(Quantizer, ErrorIsBoundedByTheBoxes) {
  // A smooth picture of 4096 colours to 256: every pixel lies in one box,
  // and the box's colour (a weighted average of cell centres inside it)
  // lies in the same box, so no channel is farther off than the box's
  // extent plus a cell.
  Image32* image = Image32::create(Point(64, 64));
  {
    ImageLock hold(image);
    for (std::int32_t y = 0; y < 64; ++y)
      for (std::int32_t x = 0; x < 64; ++x)
        image->setPixel(Point(x, y), Color32::rgb(static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 4),
                                                  static_cast<std::uint8_t>((x + y) * 2)));
  }
  Quantizer quantizer;
  const Palette& palette = quantizer.generatePalette(image, 256);
  ASSERT_TRUE(quantizer.tooManyColours());
  const auto& boxes = quantizer.boxes();
  EXPECT_EQ(boxes.size(), 256u);
  std::int32_t worst = 0;
  auto* hold = new ImageLock(image);
  for (std::int32_t y = 0; y < 64; ++y)
    for (std::int32_t x = 0; x < 64; ++x) {
      Color32 c = image->getPixel(Point(x, y));
      std::int32_t r = c.r / 4, g = c.g / 4, b = c.b / 8;
      std::size_t found = boxes.size();
      for (std::size_t i = 0; i < boxes.size(); ++i) {
        const QuantBox& q = boxes[i];
        if (r >= q.redMin && r <= q.redMax && g >= q.greenMin && g <= q.greenMax && b >= q.blueMin &&
            b <= q.blueMax) {
          EXPECT_EQ(found, boxes.size()) << "boxes overlap";
          found = i;
        }
      }
      ASSERT_LT(found, boxes.size()) << x << "," << y;
      const QuantBox& q = boxes[found];
      Color32 e = palette.entry(static_cast<std::uint32_t>(found));
      EXPECT_LE(std::abs(e.r - c.r), (q.redMax - q.redMin + 1) * 4);
      EXPECT_LE(std::abs(e.g - c.g), (q.greenMax - q.greenMin + 1) * 4);
      EXPECT_LE(std::abs(e.b - c.b), (q.blueMax - q.blueMin + 1) * 8);
      // And the nearest entry of the whole palette is close in absolute terms:
      // 256 boxes over 64 × 64 occupied cells leave about 16 cells a box.
      std::int32_t best = 1 << 30;
      for (std::uint32_t i = 0; i < palette.count(); ++i) {
        Color32 p = palette.entry(i);
        best = std::min(best, std::max({std::abs(p.r - c.r), std::abs(p.g - c.g), std::abs(p.b - c.b)}));
      }
      worst = std::max(worst, best);
    }
  EXPECT_LE(worst, 16);
  delete hold;
  image->release();
}

TEST(Quantizer, OtherFormatsAreReadPixelByPixelWithAWarning) {
  ReportCapture capture;
  Image16* image = Image16::create(Point(2, 1), PixelFormat::rgb565());
  {
    ImageLock hold(image);
    image->setPixel(Point(0, 0), Color32::rgb(248, 0, 0));
    image->setPixel(Point(1, 0), Color32::rgb(0, 0, 248));
  }
  Quantizer quantizer;
  const Palette& palette = quantizer.generatePalette(image, 4);
  EXPECT_EQ(capture.countContaining("Performance issue: unoptimized generatePalette()"), 1u);
  EXPECT_EQ(quantizer.exactCount(), 2);
  EXPECT_EQ(palette.entry(0), Color32::rgb(248, 0, 0));
  EXPECT_EQ(palette.entry(1), Color32::rgb(0, 0, 248));
  image->release();
}

TEST(Quantizer, AnImageThatDoesNotLockGivesAZeroPalette) {
  CountingSurface* surface = new CountingSurface(Point(4, 4));
  surface->failLock = true;
  Quantizer quantizer;
  const Palette& palette = quantizer.generatePalette(surface, 16);
  EXPECT_EQ(palette.count(), 16u);
  for (std::uint32_t i = 0; i < 16; ++i) EXPECT_EQ(palette.entry(i).word(), 0u);
  EXPECT_EQ(surface->lockCount(), 0);
  surface->release();
}

TEST(Quantizer, ListOfImagesSharesOneHistogram) {
  ReportCapture capture;
  Image32* first = image32Of({ten[0], ten[1], ten[2]});
  Image24* second = rowImage(Image24::create(Point(3, 1)), {ten[2], ten[3], ten[4]});
  Quantizer quantizer;
  const Palette& palette = quantizer.generatePalette({first, nullptr, second}, 256);
  EXPECT_EQ(quantizer.exactCount(), 5);
  for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(palette.entry(i), ten[i]);
  EXPECT_EQ(quantizer.histogram(Quantizer::cellIndex(ten[2])), 2u);
  // Only the image that is not standard 32-bit is named, by its list index.
  ASSERT_EQ(capture.count(), 1u);
  EXPECT_NE(capture.last().find("Performance issue: unoptimized generatePalette(), image no: 2"), std::string::npos);
  first->release();
  second->release();
}

TEST(Quantizer, ImageGeneratePaletteCopiesIntoTheCallersPalette) {
  Image32* image = image32Of(tenColourPixels());
  auto* palette = new Palette;
  palette->setMultiplyColor(ColorVector::red);
  EXPECT_EQ(image->generatePalette(12, palette), 12);
  ASSERT_EQ(palette->count(), 12u);
  EXPECT_EQ(palette->entry(9), ten[9]);
  EXPECT_EQ(palette->entry(10).word(), 0u);
  EXPECT_EQ(image->generatePalette(300, nullptr), 256);
  palette->release();
  image->release();
}

}  // namespace
