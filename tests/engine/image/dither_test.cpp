// The dithered copy. Expected pixels come from dither_golden.py, which
// runs the error diffusion as defined over the same pictures.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/image/image.h"
#include "engine/image/image16.h"
#include "engine/image/image32.h"
#include "engine/image/image8_pal.h"
#include "engine/image/palette.h"
#include "tests/engine/image/image_test_classes.h"
#include "tests/engine/image/image_test_util.h"

namespace {

using image_test::PlainImage;
using image_test::pixelsOf;

// Runs copyToDithered() on small pictures and compares the result with fixed values or with a
// second way of making the same copy. sourceImage() places this picture in an image, sixColours()
// supplies the palette and indexes() reads back the bytes of a palettised destination. The
// remaining tests use pattern fills or flat grey to check the generic path, the overall brightness
// and copies within one image. Error passes from pixel to pixel, so changing one colour here can
// change several expected values.
const Color32 source4x4[4][4] = {
    {Color32::rgb(10, 20, 30), Color32::rgb(200, 40, 90), Color32::rgb(128, 128, 128), Color32::rgb(250, 250, 5)},
    {Color32::rgb(60, 180, 70), Color32::rgb(127, 127, 127), Color32::rgb(0, 90, 255), Color32::rgb(90, 90, 90)},
    {Color32::rgb(255, 0, 0), Color32::rgb(30, 30, 200), Color32::rgb(170, 170, 20), Color32::rgb(64, 64, 64)},
    {Color32::rgb(220, 120, 40), Color32::rgb(5, 5, 5), Color32::rgb(140, 60, 200), Color32::rgb(190, 190, 190)},
};

// The bytes of an 8-bit image, row by row.
std::vector<std::uint8_t> indexes(Image* image) {
  std::vector<std::uint8_t> out;
  ImageLock hold(image);
  // Rows are found through the pitch but stored without gaps, so callers index the result with y ×
  // width + x whatever the pitch is.
  for (std::int32_t y = 0; y < image->height(); ++y)
    for (std::int32_t x = 0; x < image->width(); ++x) out.push_back(image->pixels()[y * image->pitch() + x]);
  return out;
}

// The picture must fit: placed at (5, 3) it ends at column 8 and row 6, inside 12 × 9. Pixels
// around it stay as create() left them. The caller releases the image.
Image32* sourceImage(Point at = Point(0, 0), Point size = Point(4, 4)) {
  Image32* image = Image32::create(size);
  ImageLock hold(image);
  for (std::int32_t y = 0; y < 4; ++y)
    for (std::int32_t x = 0; x < 4; ++x) image->setPixel(Point(at.x + x, at.y + y), source4x4[y][x]);
  return image;
}

Palette* sixColours() {
  auto* palette = new Palette;
  // The order fixes the indexes in the expected tables: 0 black, 1 white, 2 red, 3 blue, 4 green,
  // 5 grey. Reordering the colours invalidates those tables.
  const Color32 colours[] = {Color32::rgb(0, 0, 0),   Color32::rgb(255, 255, 255), Color32::rgb(255, 0, 0),
                             Color32::rgb(0, 0, 255), Color32::rgb(0, 200, 0),     Color32::rgb(128, 128, 128)};
  palette->setEntries(colours, 6);
  return palette;
}

TEST(Dither, FourByFourIntoAPalette) {
  // Carried error shows in the second row: (0, 90, 255) differs from blue only by 90 in green, yet
  // 5 (grey) is expected instead of 3.
  const std::uint8_t expected[4][4] = {{0, 2, 5, 1}, {4, 5, 5, 5}, {2, 3, 5, 0}, {5, 0, 5, 1}};
  Image32* source = sourceImage();
  Palette* palette = sixColours();
  Image8Pal* dest = Image8Pal::create(Point(4, 4), palette);
  source->copyToDithered(dest, Point(0, 0));
  std::vector<std::uint8_t> got = indexes(dest);
  for (std::int32_t y = 0; y < 4; ++y)
    for (std::int32_t x = 0; x < 4; ++x) EXPECT_EQ(got[y * 4 + x], expected[y][x]) << x << "," << y;
  // The copy begins and ends the palette's colour matching.
  EXPECT_EQ(palette->matchUsers(), 0);
  EXPECT_FALSE(palette->hasInverseTable());
  dest->release();
  palette->release();
  source->release();
}

TEST(Dither, FourByFourInto565) {
  // The first pixel (10, 20, 30) becomes 1, 5, 3 in 5, 6 and 5 bits, which is 0x08A3. At (1, 1)
  // the value 127 alone would give 15 in red and blue. The expected 0x83F0 holds 16, raised by
  // error from earlier pixels.
  const std::uint16_t expected[4][4] = {{0x08A3, 0xC94B, 0x8410, 0xFFC0},
                                        {0x3DA9, 0x83F0, 0x02FF, 0x5ACB},
                                        {0xF800, 0x2119, 0xAD43, 0x4208},
                                        {0xE3C5, 0x0021, 0x91F9, 0xBDF7}};
  Image32* source = sourceImage();
  Image16* dest = Image16::create(Point(4, 4), PixelFormat::rgb565());
  source->copyToDithered(dest, Point(0, 0));
  {
    ImageLock hold(dest);
    for (std::int32_t y = 0; y < 4; ++y)
      for (std::int32_t x = 0; x < 4; ++x) {
        std::uint16_t v;
        // pixels() counts in bytes, hence x * 2. Copying the two bytes avoids reading them through
        // a pointer of another type.
        std::memcpy(&v, dest->pixels() + y * dest->pitch() + x * 2, 2);
        EXPECT_EQ(v, expected[y][x]) << x << "," << y;
      }
  }
  dest->release();
  source->release();
}

TEST(Dither, PalettisedFastPathMatchesTheGenericOne) {
  // A palettised destination is written directly; through a destination
  // that only has the two pixel operations the result must be the same.
  Image32* source = Image32::create(Point(37, 23));
  image_test::fillPattern(source, 11);
  Palette* palette = sixColours();
  Image8Pal* direct = Image8Pal::create(source->size(), palette);
  source->copyToDithered(direct, Point(0, 0));

  // Both pixel operations go to target, so the result is found there and not in the storage of the
  // PlainImage base. The destructor gives up target, which means it must be read before via is
  // released.
  class Via : public PlainImage {
   public:
    Via(Point size, Palette* p) : PlainImage(size), target(Image8Pal::create(size, p)) {}
    ~Via() override { target->release(); }
    Color32 getPixel(Point p) const override { return target->getPixel(p); }
    void setPixel(Point p, Color32 c) override { target->setPixel(p, c); }
    Image8Pal* target;
  };
  auto* via = new Via(source->size(), palette);
  // Via hides the palette behind its pixel operations, so the test begins and ends the matching
  // itself around this copy. The direct copy above does that on its own.
  palette->beginColorMatching();
  source->copyToDithered(via, Point(0, 0));
  palette->endColorMatching();
  EXPECT_EQ(pixelsOf(direct), pixelsOf(via->target));
  via->release();
  direct->release();
  palette->release();
  source->release();
}

TEST(Dither, FlatGreyBecomesHalfBlackHalfWhite) {
  Image32* source = Image32::create(Point(32, 32));
  source->rect(source->bounds(), Color32::rgb(128, 128, 128), true);
  auto* palette = new Palette;
  const Color32 bw[] = {Color32::black, Color32::white};
  palette->setEntries(bw, 2);
  Image8Pal* dest = Image8Pal::create(source->size(), palette);
  source->copyToDithered(dest, Point(0, 0));
  std::int32_t white = 0;
  // Black is index 0 and white index 1, so the sum of the indexes is the number of white pixels.
  // Grey 128 should give about 1024 × 128 / 255 = 514, and the limits are 409 and 614.
  for (std::uint8_t v : indexes(dest)) white += v;
  EXPECT_GT(white, 32 * 32 * 2 / 5);
  EXPECT_LT(white, 32 * 32 * 3 / 5);
  dest->release();
  palette->release();
  source->release();
}

TEST(Dither, ClipsLikeCopyTo) {
  // The same 4 × 4 picture placed at (5, 3) of a larger source and copied
  // from that rectangle to (2, 1) of a larger destination gives the same
  // indexes as the plain case; nothing else is written.
  const std::uint8_t expected[4][4] = {{0, 2, 5, 1}, {4, 5, 5, 5}, {2, 3, 5, 0}, {5, 0, 5, 1}};
  Image32* source = sourceImage(Point(5, 3), Point(12, 9));
  Palette* palette = sixColours();
  Image8Pal* dest = Image8Pal::create(Point(9, 7), palette);
  {
    ImageLock hold(dest);
    // 200 is not an index of the six-colour palette, so untouched bytes can be told from written
    // ones. Filling 9 × 7 bytes relies on a pitch equal to the width.
    std::memset(dest->pixels(), 200, 9 * 7);
  }
  // Right and bottom are exclusive: columns 5 to 8 and rows 3 to 6, exactly the picture.
  Rect from(5, 3, 9, 7);
  source->copyToDithered(dest, Point(2, 1), &from);
  std::vector<std::uint8_t> got = indexes(dest);
  for (std::int32_t y = 0; y < 7; ++y)
    for (std::int32_t x = 0; x < 9; ++x) {
      bool inside = x >= 2 && x < 6 && y >= 1 && y < 5;
      EXPECT_EQ(got[y * 9 + x], inside ? expected[y - 1][x - 2] : 200) << x << "," << y;
    }
  // Entirely outside: nothing happens.
  Rect away(0, 0, 3, 3);
  // The source rectangle is valid, but (50, 50) lies beyond the 9 × 7 destination. This call and
  // the one with a null destination just have to return.
  source->copyToDithered(dest, Point(50, 50), &away);
  source->copyToDithered(nullptr, Point(0, 0));
  dest->release();
  palette->release();
  source->release();
}

// A dithered copy inside one image reads the whole source before it writes:
// the result is that of a copy from an untouched twin of the image.
TEST(Dither, CopyInsideOneImageReadsBeforeItWrites) {
  struct Move {
    Point destPos;
    Rect src;
  };
  // The first two moves overlap their source down-right and up-left, so neither scan direction
  // alone would avoid reading written pixels. The third shifts seven pixels of one row by 3 and
  // loses the last at column 9. The fourth is cut at the left and bottom.
  const Move moves[] = {{Point(2, 1), Rect(0, 0, 6, 5)},
                        {Point(0, 0), Rect(2, 1, 8, 6)},
                        {Point(3, 0), Rect(0, 0, 7, 1)},
                        {Point(-1, 2), Rect(0, 0, 9, 7)}};
  Palette* palette = sixColours();
  const std::function<Image*()> makers[] = {
      [] { return Image32::create(Point(9, 7)); },
      [] { return Image16::create(Point(9, 7), PixelFormat::rgb565()); },
      [palette] { return Image8Pal::create(Point(9, 7), palette); }};
  for (const auto& make : makers) {
    for (const Move& m : moves) {
      SCOPED_TRACE(testing::Message() << m.destPos.x << "," << m.destPos.y);
      Image* image = make();
      Image* twin = make();
      Image* expected = make();
      // expected gets the same pattern too, because pixels outside the copied area must match
      // those that image keeps.
      for (Image* each : {image, twin, expected}) image_test::fillPattern(each, 5);
      twin->copyToDithered(expected, m.destPos, &m.src);
      image->copyToDithered(image, m.destPos, &m.src);
      EXPECT_EQ(pixelsOf(image), pixelsOf(expected));
      EXPECT_EQ(image->lockCount(), 0);
      for (Image* each : {image, twin, expected}) each->release();
    }
  }
  // Checked after the whole loop, so one unbalanced begin or end in the palettised copies would
  // still show here.
  EXPECT_EQ(palette->matchUsers(), 0);
  palette->release();
}

}  // namespace
