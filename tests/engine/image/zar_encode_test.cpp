// Converting other images into ZAR runs: palette, alpha classes, shadow
// colour, run lengths, and the conversions from other depths.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/file/string_file.h"
#include "engine/image/image16.h"
#include "engine/image/image32.h"
#include "engine/image/image8_gray.h"
#include "engine/image/image8_pal.h"
#include "engine/image/image_zar.h"
#include "engine/image/palette.h"
#include "engine/stream/binary_stream.h"
#include "tests/engine/image/image_test_classes.h"
#include "tests/engine/image/zar_test_util.h"

using namespace zar_test;

namespace {

// An 8-bit palettised image over the given entries and index bytes.
Image8Pal* palettised(const std::vector<Color32>& entries, Point size,
                      const std::vector<std::uint8_t>& indexes) {
  // The caller gets an image with one reference and no lock. The local palette reference is
  // dropped right after create, so from then on the image alone keeps the palette alive; tests
  // reach it later through image->palette().
  auto* palette = new Palette;
  if (!entries.empty()) palette->setEntries(entries.data(), static_cast<std::uint32_t>(entries.size()));
  Image8Pal* image = Image8Pal::create(size, palette);
  palette->release();
  // The lock lasts until the function returns, as pixels() may only be written while it is held.
  // Source bytes are packed at size.x a row, while the image's rows lie pitch() bytes apart, so
  // the two offsets differ whenever the pitch is padded.
  ImageLock hold(image);
  for (std::int32_t y = 0; y < size.y; ++y)
    for (std::int32_t x = 0; x < size.x; ++x)
      image->pixels()[y * image->pitch() + x] = indexes[static_cast<std::size_t>(y * size.x + x)];
  return image;
}

Image8Gray* grey(Point size, const std::vector<std::uint8_t>& values) {
  Image8Gray* image = Image8Gray::create(size);
  ImageLock hold(image);
  for (std::int32_t y = 0; y < size.y; ++y)
    for (std::int32_t x = 0; x < size.x; ++x)
      image->pixels()[y * image->pitch() + x] = values[static_cast<std::size_t>(y * size.x + x)];
  return image;
}

// Entries 0, 3 and 7 keep the filler (120, 60, 30), which is far from black, so tests that want no
// shadow pixels use index 0 or 3. A colour counts as near-black when each channel is below 10.
std::vector<Color32> testEntries() {
  std::vector<Color32> e(8, Color32::rgb(120, 60, 30));
  e[1] = Color32::rgb(9, 9, 9);     // near-black, sum 27
  e[2] = Color32::rgb(10, 0, 0);    // red 10: not near-black
  e[4] = Color32::rgb(0, 0, 9);     // sum 9
  e[5] = Color32::rgb(9, 0, 0);     // sum 9, met later
  e[6] = Color32::rgb(1, 1, 1, 7);  // opaque pixels ignore the entry's alpha
  return e;
}

}  // namespace

TEST(ZarEncode, AlphaClassesAtTheirLimits) {
  // Traced by alpha: 0 and 25 are transparent, 26 and 229 translucent, 230 and 255 opaque. A run
  // byte is count << 2 | kind. The transparent run has no payload, the translucent one has index
  // and alpha pairs (0, 26, 0, 229), and the opaque one has two indexes, which makes 1 + 5 + 3 = 9
  // bytes.
  Image8Pal* image = palettised(testEntries(), Point(6, 1), {0, 0, 0, 0, 0, 0});
  Image8Gray* alpha = grey(Point(6, 1), {0, 25, 26, 229, 230, 255});
  auto* zar = new ImageZAR(image, alpha, false);
  const std::vector<std::uint8_t> expected = {2 << 2 | 0, 2 << 2 | 2, 0, 26, 0, 229, 2 << 2 | 1, 0, 0};
  EXPECT_EQ(zar->runData(), expected);
  EXPECT_EQ(zar->width(), 6);
  EXPECT_EQ(zar->height(), 1);
  EXPECT_STREQ(zar->pixelFormat().name.text(), "zar");
  EXPECT_EQ(zar->pitch(), 0);
  EXPECT_EQ(zar->pixels(), zar->runData().data());
  // The index has height + 1 offsets, the last being the end of the final row. Nothing has drawn
  // or read a pixel yet, so the conversion itself leaves the index ready, unlike a record that was
  // just read from a stream.
  EXPECT_EQ(zar->rowOffsets(), (std::vector<std::int32_t>{0, 9}));
  zar->release();
  alpha->release();
  image->release();
}

TEST(ZarEncode, NearBlackTranslucentPixelsBecomeShadow) {
  // Pixel by pixel: entry 1 gives a shadow run holding just its alpha, entry 2 a translucent pair
  // (2, 100), entries 4 and 5 one shadow run of two alphas, and entry 6 an opaque index. Shadow
  // runs store no index, so one shadow colour has to serve the whole image.
  Image8Pal* image = palettised(testEntries(), Point(5, 1), {1, 2, 4, 5, 6});
  Image8Gray* alpha = grey(Point(5, 1), {100, 100, 100, 100, 255});
  auto* zar = new ImageZAR(image, alpha, false);
  // (9, 9, 9) is shadow, (10, 0, 0) stays translucent; of the two sums of 9
  // the first met wins.
  const std::vector<std::uint8_t> expected = {1 << 2 | 3, 100, 1 << 2 | 2, 2,          100,
                                              2 << 2 | 3, 100, 100,        1 << 2 | 1, 6};
  EXPECT_EQ(zar->runData(), expected);
  // Entry 6 has the smaller sum of 3 but is not chosen, because its pixel is opaque and takes no
  // part in the search for the darkest shadow colour.
  EXPECT_EQ(zar->shadowIndex(), 4);
  // Pixel 0 was (9, 9, 9) and comes back as entry 4's (0, 0, 9): a shadow pixel keeps its own
  // alpha but loses its own colour.
  EXPECT_EQ(zar->getPixel(Point(0, 0)).word(), Color32::rgb(0, 0, 9, 100).word());
  EXPECT_EQ(zar->getPixel(Point(4, 0)).word(), Color32::rgb(1, 1, 1, 255).word());
  zar->release();
  alpha->release();
  image->release();
}

// The count sits in the upper six bits of the run byte, so 63 is the longest run and a wider
// stretch is split. 130 transparent pixels become 63 + 63 + 4. Index 3 is not near-black, so alpha
// 128 gives kind 2 and not shadow.
TEST(ZarEncode, RunsEndAtSixtyThreePixels) {
  struct Case {
    std::int32_t width;
    std::uint8_t alpha;
    std::vector<std::uint8_t> runBytesExpected;  // the run bytes only
  };
  const Case cases[] = {
      {100, 255, {63 << 2 | 1, 37 << 2 | 1}}, {63, 255, {63 << 2 | 1}},
      {64, 255, {63 << 2 | 1, 1 << 2 | 1}},   {130, 0, {63 << 2, 63 << 2, 4 << 2}},
      {70, 128, {63 << 2 | 2, 7 << 2 | 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " pixels of alpha " << int(c.alpha));
    std::vector<std::uint8_t> indexes(static_cast<std::size_t>(c.width), 3);
    std::vector<std::uint8_t> alphas(static_cast<std::size_t>(c.width), c.alpha);
    Image8Pal* image = palettised(testEntries(), Point(c.width, 1), indexes);
    Image8Gray* alpha = grey(Point(c.width, 1), alphas);
    auto* zar = new ImageZAR(image, alpha, false);
    const auto& data = zar->runData();
    std::vector<std::uint8_t> runs;
    std::size_t at = 0;
    std::int32_t sum = 0;
    while (at < data.size()) {
      runs.push_back(data[at]);
      sum += data[at] >> 2;
      // Steps over the run byte and its payload, which is count times the stride of the kind. For
      // 70 pixels of alpha 128 the steps are 1 + 63 * 2 = 127 and 1 + 7 * 2 = 15 bytes. A wrong
      // stride would take a payload byte for a run byte, which the three checks after the loop
      // would show.
      at += 1 + static_cast<std::size_t>((data[at] >> 2) * zarRunStride(data[at] & 3));
    }
    EXPECT_EQ(runs, c.runBytesExpected);
    EXPECT_EQ(sum, c.width);
    EXPECT_EQ(at, data.size());
    zar->release();
    alpha->release();
    image->release();
  }
}

TEST(ZarEncode, EightBitPalettes) {
  // No palette: a grey ramp of 256; every pixel opaque.
  Image8Gray* greyImage = grey(Point(3, 2), {0, 7, 128, 200, 254, 255});
  // The conversion without an alpha image treats 8-bit pixels as opaque, so each of the two rows
  // is one run: a run byte and three indexes, four bytes a row.
  auto* fromGrey = new ImageZAR(greyImage, false);
  ASSERT_NE(fromGrey->palette(), nullptr);
  EXPECT_EQ(fromGrey->palette()->count(), 256u);
  for (std::uint32_t i = 0; i < 256; ++i) {
    auto v = static_cast<std::uint8_t>(i);
    ASSERT_EQ(fromGrey->palette()->entry(i).word(), (Color32{v, v, v, 255}).word());
  }
  EXPECT_EQ(fromGrey->getPixel(Point(2, 0)).word(), (Color32{128, 128, 128, 255}).word());
  EXPECT_EQ(fromGrey->runData().size(), 2u * 4u);
  fromGrey->release();
  greyImage->release();

  // 300 entries: the first 256 are kept.
  std::vector<Color32> many;
  for (int i = 0; i < 300; ++i)
    many.push_back(Color32::rgb(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 2), 77));
  // Index 255 is the last entry that survives the cut to 256, and its colour (255, 127, 77)
  // differs from that of entry 299, so keeping the wrong end of the palette would show.
  Image8Pal* big = palettised(many, Point(2, 1), {255, 3});
  auto* fromBig = new ImageZAR(big, false);
  EXPECT_EQ(fromBig->palette()->count(), 256u);
  EXPECT_EQ(fromBig->palette()->entry(255).word(), many[255].word());
  EXPECT_EQ(fromBig->getPixel(Point(0, 0)).word(), many[255].word());
  fromBig->release();
  big->release();

  // A short palette is filled up to 256 entries.
  Image8Pal* small = palettised({Color32::red, Color32::green}, Point(2, 1), {1, 0});
  // The effect is set on the source palette before converting. Had the conversion baked it into
  // the entries, green and red would read back at half strength.
  small->palette()->setMultiplyColor(ColorVector{0.5f, 0.5f, 0.5f});
  auto* fromSmall = new ImageZAR(small, true);
  EXPECT_EQ(fromSmall->palette()->count(), 256u);
  EXPECT_EQ(fromSmall->getPixel(Point(0, 0)).word(), Color32::green.word());
  EXPECT_EQ(fromSmall->getPixel(Point(1, 0)).word(), Color32::red.word());
  // The new palette starts without effects.
  EXPECT_EQ(fromSmall->palette()->multiplyColor(), ColorVector::white);
  fromSmall->release();
  small->release();
}

TEST(ZarEncode, FromThirtyTwoBitsWithAndWithoutAlphaOption) {
  // Few colours, so the generated palette holds them exactly.
  Image32* source = Image32::create(Point(4, 1));
  // The four alphas cover the classes: 255 and 240 are opaque, 26 is the lowest translucent value,
  // and 20 falls below it and turns transparent. The second colour has red 26, so it is not
  // near-black and keeps its own palette index.
  const Color32 pixels[4] = {Color32::rgb(200, 100, 50, 255), Color32::rgb(26, 13, 0, 26),
                             Color32::rgb(40, 40, 40, 20), Color32::rgb(60, 30, 90, 240)};
  {
    ImageLock hold(source);
    for (std::int32_t x = 0; x < 4; ++x) source->setPixel(Point(x, 0), pixels[x]);
  }
  // The plain conversion has to come first. The one with the option writes its result back into
  // the source, whose second pixel ends with alpha 255, so a later plain conversion would no
  // longer find the translucent pixel.
  auto* plain = new ImageZAR(source, false);
  EXPECT_EQ(plain->getPixel(Point(0, 0)).word(), pixels[0].word());
  EXPECT_EQ(plain->getPixel(Point(1, 0)).word(), Color32::rgb(26, 13, 0, 26).word());
  EXPECT_EQ(plain->getPixel(Point(2, 0)).word(), 0u);
  EXPECT_EQ(plain->getPixel(Point(3, 0)).word(), Color32::rgb(60, 30, 90, 255).word());
  // Without the option the source is not touched.
  EXPECT_EQ(source->getPixel(Point(1, 0)).word(), pixels[1].word());
  plain->release();

  // With it, the alpha is snapped and the colours un-premultiplied:
  // (26, 13, 0) at 26 becomes (255, 128, 0).
  auto* snapped = new ImageZAR(source, true);
  // Each channel is scaled by 255 / alpha and rounded: 26 * 255 / 26 = 255, and 13 * 255 / 26 =
  // 127.5, which gives 128.
  EXPECT_EQ(snapped->getPixel(Point(1, 0)).word(), Color32::rgb(255, 128, 0, 26).word());
  EXPECT_EQ(snapped->getPixel(Point(2, 0)).word(), 0u);
  EXPECT_EQ(source->getPixel(Point(1, 0)).a, 255);
  snapped->release();
  source->release();
}

TEST(ZarEncode, RemoveAlphaBlackAndForeignAlphaImages) {
  Image32* colour = Image32::create(Point(2, 1));
  {
    ImageLock hold(colour);
    colour->setPixel(Point(0, 0), Color32::rgb(64, 32, 0, 255));
    colour->setPixel(Point(1, 0), Color32::rgb(10, 20, 30, 255));
  }
  Image8Gray* alpha = grey(Point(2, 1), {128, 255});
  // Here the alpha comes from the separate plane, not from the colour image, whose own alpha is
  // 255 throughout. The first pixel is un-premultiplied at 128: 64 * 255 / 128 = 127.5 gives 128
  // and 32 * 255 / 128 = 63.75 gives 64. The second is opaque and stays as it is.
  auto* zar = new ImageZAR(colour, alpha, true);
  EXPECT_EQ(zar->getPixel(Point(0, 0)).word(), Color32::rgb(128, 64, 0, 128).word());
  EXPECT_EQ(zar->getPixel(Point(1, 0)).word(), Color32::rgb(10, 20, 30, 255).word());
  zar->release();

  // A 32-bit alpha image stands in through its grey levels.
  Image32* alpha32 = Image32::create(Point(2, 1));
  {
    ImageLock hold(alpha32);
    alpha32->setPixel(Point(0, 0), Color32::white);
    alpha32->setPixel(Point(1, 0), Color32::black);
  }
  // White reads as grey level 255 and makes an opaque pixel; black reads as 0 and makes a
  // transparent one, whatever the alpha bytes of the 32-bit image hold.
  auto* fromWide = new ImageZAR(colour, alpha32, false);
  EXPECT_EQ(fromWide->getPixel(Point(0, 0)).a, 255);
  EXPECT_EQ(fromWide->getPixel(Point(1, 0)).word(), 0u);
  fromWide->release();

  // Different sizes: an empty image.
  Image8Gray* wrong = grey(Point(3, 1), {1, 2, 3});
  // The alpha plane must match the picture exactly, here 3 x 1 against 2 x 1. A mismatch is
  // neither cropped nor padded; the constructor still yields an object that has to be released.
  auto* empty = new ImageZAR(colour, wrong, false);
  EXPECT_EQ(empty->width(), 0);
  EXPECT_EQ(empty->height(), 0);
  EXPECT_TRUE(empty->runData().empty());
  empty->release();
  wrong->release();
  alpha32->release();
  alpha->release();
  colour->release();
}

// A picture or alpha plane that cannot be locked has nothing to encode: the
// copies made of it would be zeros, taken for the picture.
TEST(ZarEncode, PicturesThatCannotBeLockedGiveAnEmptyImage) {
  Image32* colour = Image32::create(Point(3, 2));
  Image8Gray* alpha = grey(Point(3, 2), {255, 255, 255, 255, 255, 255});
  auto* surface = new image_test::CountingSurface(Point(3, 2));
  // The same surface serves as picture in four cases and as alpha plane in the last, so a failed
  // lock on either side is covered.
  surface->failLock = true;
  struct Case {
    const char* name;
    Image* colour;
    Image* alpha;  // null: the one-image conversion
    bool option;
  };
  const Case cases[] = {
      {"surface", surface, nullptr, false},
      {"surface, alpha option", surface, nullptr, true},
      {"surface with alpha", surface, alpha, false},
      {"surface with alpha, remove black", surface, alpha, true},
      {"alpha surface", colour, surface, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* zar =
        c.alpha == nullptr ? new ImageZAR(c.colour, c.option) : new ImageZAR(c.colour, c.alpha, c.option);
    EXPECT_EQ(zar->width(), 0);
    EXPECT_EQ(zar->height(), 0);
    EXPECT_TRUE(zar->runData().empty());
    // A failed lock must not leave a count behind. The surface is shared by the cases, so a stray
    // lock or a reference dropped by one conversion would spoil the next.
    EXPECT_EQ(surface->lockCount(), 0);
    zar->release();
  }
  surface->release();
  alpha->release();
  colour->release();
}

TEST(ZarEncode, FromSixteenBitsThroughAPalettisedCopy) {
  Image16* source = Image16::create(Point(3, 2), PixelFormat::rgb565());
  // Red and blue are multiples of 8 and green is a multiple of 4, so the five and six bits of
  // rgb565 hold them without loss. With three colours the generated palette is exact, and the
  // pixels can be compared for equality.
  const Color32 colours[3] = {Color32::rgb(248, 0, 0), Color32::rgb(0, 252, 0), Color32::rgb(8, 4, 248)};
  {
    ImageLock hold(source);
    // The second row starts one colour later than the first, so a mix-up of rows or columns
    // changes the result.
    for (std::int32_t y = 0; y < 2; ++y)
      for (std::int32_t x = 0; x < 3; ++x) source->setPixel(Point(x, y), colours[(x + y) % 3]);
  }
  auto* zar = new ImageZAR(source, false);
  ASSERT_EQ(zar->width(), 3);
  ASSERT_EQ(zar->height(), 2);
  for (std::int32_t y = 0; y < 2; ++y)
    for (std::int32_t x = 0; x < 3; ++x)
      EXPECT_EQ(zar->getPixel(Point(x, y)).word(), source->getPixel(Point(x, y)).word());
  // Every pixel opaque: one run per row.
  EXPECT_EQ(zar->runData().size(), 2u * 4u);
  zar->release();
  source->release();
}

TEST(ZarEncode, EncodedImagesWriteAndReadBack) {
  std::vector<std::uint8_t> indexes;
  std::vector<std::uint8_t> alphas;
  // The pattern reaches all four kinds: i = 0 has alpha 0 (transparent), i = 1 has 37 on
  // near-black entry 1 (shadow), i = 2 has 74 on entry 2 (translucent), and i = 27 has 999 mod 256
  // = 231 (opaque).
  for (int i = 0; i < 7 * 5; ++i) {
    indexes.push_back(static_cast<std::uint8_t>(i % 8));
    alphas.push_back(static_cast<std::uint8_t>((i * 37) % 256));
  }
  Image8Pal* image = palettised(testEntries(), Point(7, 5), indexes);
  Image8Gray* alpha = grey(Point(7, 5), alphas);
  auto* zar = new ImageZAR(image, alpha, false);
  auto* file = new StringFile;
  BOStream out(true, file);
  zar->write(out);
  EXPECT_FALSE(out.failed());
  String written = file->string();
  file->release();
  // The length bounds the copy, since the record has zero bytes from its header on and a copy up
  // to the first zero would stop after the tag.
  std::vector<std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(written.text()),
                                  reinterpret_cast<const std::uint8_t*>(written.text()) + written.length());
  auto* back = new ImageZAR;
  ASSERT_EQ(readZar(*back, bytes).state, 0);
  EXPECT_EQ(back->runData(), zar->runData());
  EXPECT_EQ(back->shadowIndex(), zar->shadowIndex());
  for (std::int32_t y = 0; y < 5; ++y)
    for (std::int32_t x = 0; x < 7; ++x)
      EXPECT_EQ(back->getPixel(Point(x, y)).word(), zar->getPixel(Point(x, y)).word());
  back->release();
  zar->release();
  alpha->release();
  image->release();
}

// The encoder sets aside room for the worst case (three bytes a pixel); a
// picture keeps only the runs it made. Otherwise a cache that bounds its
// pictures by memoryUsage, which counts the runs, holds several times its
// budget: a transparent 256 x 256 picture makes about 1 KB of runs in a
// 198 KB reservation.
TEST(ZarEncode, KeepsOnlyTheRunsItMade) {
  const Point size(256, 256);
  struct Case {
    const char* name;
    std::uint8_t alpha;
  };
  for (const Case& c : {Case{"transparent", 0}, Case{"opaque", 255}, Case{"translucent", 128}}) {
    SCOPED_TRACE(c.name);
    Image8Pal* image = palettised(testEntries(), size, std::vector<std::uint8_t>(256 * 256, 3));
    Image8Gray* alpha = grey(size, std::vector<std::uint8_t>(256 * 256, c.alpha));
    auto* zar = new ImageZAR(image, alpha, false);
    ASSERT_EQ(zar->size(), size);
    // With runs of at most 63, a row of 256 takes five run bytes. That makes 5 * 256 = 1280 bytes
    // for the transparent picture, 261 * 256 = 66816 for the opaque and 517 * 256 = 132352 for the
    // translucent one, so none of them fills three bytes a pixel.
    EXPECT_EQ(zar->runData().capacity(), zar->runData().size());
    // The sum has no term for the row offsets, although a converted image already holds them.
    EXPECT_EQ(zar->memoryUsage(), 16 + zar->pixelFormat().memoryUsage() + zar->palette()->memoryUsage() +
                                      zar->runData().capacity());
    zar->release();
    alpha->release();
    image->release();
  }
}
