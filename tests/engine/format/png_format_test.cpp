// PNG reading against files written by libpng itself.

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <zlib.h>

#include "engine/format/png_format.h"
#include "engine/image/image24.h"
#include "engine/image/image32.h"
#include "engine/image/image8_gray.h"
#include "engine/image/image8_pal.h"
#include "engine/image/palette.h"
#include "tests/engine/format/format_test_util.h"
#include "tests/support/report_capture.h"

namespace {

// At 5 by 3 the sample formulas stay inside a byte: 40 * x + y peaks at 162, x * y * 17 at 136, x
// * 50 + y * 3 at 206, and 255 - 50 * x goes no lower than 55. A larger picture can make the casts
// wrap.
constexpr std::uint32_t width = 5;
constexpr std::uint32_t height = 3;

// The picture every colour type stores: colour, alpha.
Color32 sampleColour(std::uint32_t x, std::uint32_t y) {
  // Each channel has its own formula, so swapped channels or a wrong row offset change the pixels:
  // at (1, 1) red is 41, green 170, blue 17 and alpha 205.
  return Color32::rgb(static_cast<std::uint8_t>(40 * x + y), static_cast<std::uint8_t>(200 - 30 * y),
                      static_cast<std::uint8_t>(x * y * 17), static_cast<std::uint8_t>(255 - 50 * x));
}
std::uint8_t sampleGrey(std::uint32_t x, std::uint32_t y) { return static_cast<std::uint8_t>(x * 50 + y * 3); }

// One sample at the depth; 16-bit samples carry noise in the low byte, which
// reading drops.
void putSample(Bytes& row, std::uint8_t v, std::int32_t depth) {
  // PNG stores a 16-bit sample high byte first, so v goes in front. At depth 16, 0x28 becomes 0x28
  // 0x72, and a reader that kept the wrong byte would give 0x72.
  row.push_back(v);
  if (depth == 16) row.push_back(static_cast<std::uint8_t>(v ^ 0x5A));
}

// Lays out the sample picture for makePng at 8 or 16 bits a sample. Nothing here packs smaller
// samples, so the tests of depths 1 to 4 write their rows by hand. A palette pixel is one index
// byte, which fits depth 8 alone.
PngLayout layoutFor(std::int32_t colourType, std::int32_t depth) {
  PngLayout layout;
  layout.width = width;
  layout.height = height;
  layout.colourType = colourType;
  layout.depth = depth;
  for (std::uint32_t y = 0; y < height; ++y) {
    Bytes row;
    for (std::uint32_t x = 0; x < width; ++x) {
      Color32 c = sampleColour(x, y);
      std::uint8_t g = sampleGrey(x, y);
      switch (colourType) {
        case PNG_COLOR_TYPE_GRAY:
          putSample(row, g, depth);
          break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
          putSample(row, g, depth);
          putSample(row, c.a, depth);
          break;
        case PNG_COLOR_TYPE_RGB:
        case PNG_COLOR_TYPE_RGB_ALPHA:
          putSample(row, c.r, depth);
          putSample(row, c.g, depth);
          putSample(row, c.b, depth);
          if (colourType == PNG_COLOR_TYPE_RGB_ALPHA) putSample(row, c.a, depth);
          break;
        case PNG_COLOR_TYPE_PALETTE:
          // Indexes run from 0 to 6 (4 + 2 at the last pixel), inside the 16 entries filled in
          // below.
          row.push_back(static_cast<std::uint8_t>((x + y) % 16));
          break;
      }
    }
    layout.rows.push_back(row);
  }
  // Filled whatever the colour type, though makePng stores it for the palette type alone. Entry 15
  // comes to (240, 3, 240), the value PaletteIsPaddedToExactly256 looks up.
  for (int i = 0; i < 16; ++i) layout.palette.push_back(Color32::rgb(static_cast<std::uint8_t>(i * 16), 3, static_cast<std::uint8_t>(255 - i)));
  return layout;
}

// What read gives for the colour type at each pixel.
Color32 expectedPixel(const PngLayout& layout, std::uint32_t x, std::uint32_t y) {
  // Calls the same sample functions as layoutFor, so the layout must come from there. The depth
  // plays no part, because a 16-bit sample reads back as its high byte, the v given to putSample.
  // The braces below list blue, green, red, alpha, hence c.b in front.
  Color32 c = sampleColour(x, y);
  std::uint8_t g = sampleGrey(x, y);
  switch (layout.colourType) {
    case PNG_COLOR_TYPE_GRAY:
      return Color32{g, g, g, 255};
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return Color32{g, g, g, c.a};
    case PNG_COLOR_TYPE_RGB:
      return Color32{c.b, c.g, c.r, 255};
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return c;
    default:
      return layout.palette[(x + y) % 16];
  }
}

TEST(PngFormat, MatchesTheSignature) {
  PngFormat png;
  const std::uint8_t signature[] = {137, 'P', 'N', 'G', 13, 10, 26, 10};
  std::uint8_t broken[8];
  std::copy(signature, signature + 8, broken);
  // Byte 4 is the carriage return. Turned into a line feed it is the single difference, so a match
  // that looked at the letters alone would fail here.
  broken[4] = 10;
  EXPECT_TRUE(png.matches(signature));
  EXPECT_FALSE(png.matches(broken));
  EXPECT_EQ(png.headerSize(), 8u);
  EXPECT_STREQ(png.extension().text(), "png");
}

TEST(PngFormat, ColourTypesAndDepths) {
  struct Case {
    const char* name;
    std::int32_t colourType;
    std::int32_t depth;
    bool interlaced;
    std::uint8_t bits;  // of the image read
  } cases[] = {
      {"grey 8", PNG_COLOR_TYPE_GRAY, 8, false, 8},
      {"grey 16", PNG_COLOR_TYPE_GRAY, 16, false, 8},
      {"RGB 8", PNG_COLOR_TYPE_RGB, 8, false, 24},
      {"RGB 16", PNG_COLOR_TYPE_RGB, 16, false, 24},
      {"RGB 8 interlaced", PNG_COLOR_TYPE_RGB, 8, true, 24},
      {"palette 8", PNG_COLOR_TYPE_PALETTE, 8, false, 8},
      {"grey and alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, 32},
      {"grey and alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, 32},
      {"RGB and alpha 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 32},
      {"RGB and alpha 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, 32},
      {"RGB and alpha 16 interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 16, true, 32},
  };
  // The pixels expected depend on the colour type alone, so 16-bit and interlaced files must read
  // back the same as plain ones. Grey with alpha becomes a 32-bit image, since the 8-bit grey
  // image has no room for alpha.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PngLayout layout = layoutFor(c.colourType, c.depth);
    layout.interlaced = c.interlaced;
    ReportCapture capture;
    PngFormat png;
    Held image(readBytes(png, makePng(layout)));
    ASSERT_NE(image.image, nullptr);
    EXPECT_TRUE(capture.empty());
    EXPECT_EQ(image.image->size(), Point(width, height));
    EXPECT_EQ(image.image->pixelFormat().bitsPerPixel, c.bits);
    switch (c.colourType) {
      case PNG_COLOR_TYPE_GRAY:
        EXPECT_NE(dynamic_cast<Image8Gray*>(image.image), nullptr);
        break;
      case PNG_COLOR_TYPE_PALETTE:
        EXPECT_NE(dynamic_cast<Image8Pal*>(image.image), nullptr);
        break;
      case PNG_COLOR_TYPE_RGB:
        EXPECT_NE(dynamic_cast<Image24*>(image.image), nullptr);
        break;
      default:
        EXPECT_NE(dynamic_cast<Image32*>(image.image), nullptr);
    }
    // Collected row by row from the top, left to right, because the vectors are compared element
    // by element with what pixelsOf returns.
    std::vector<Color32> expected;
    for (std::uint32_t y = 0; y < height; ++y)
      for (std::uint32_t x = 0; x < width; ++x) expected.push_back(expectedPixel(layout, x, y));
    EXPECT_EQ(pixelsOf(image.image), expected);
  }
}

// The file stores 16 entries, yet the palette read has 256, so that any 8-bit index finds one. The
// added entries are zero in all four bytes, alpha included, and not opaque black.
TEST(PngFormat, PaletteIsPaddedToExactly256) {
  PngFormat png;
  Held image(readBytes(png, makePng(layoutFor(PNG_COLOR_TYPE_PALETTE, 8))));
  ASSERT_NE(image.image, nullptr);
  Palette* palette = image.image->palette();
  ASSERT_EQ(palette->count(), 256u);
  EXPECT_EQ(palette->entry(15), Color32::rgb(240, 3, 240));
  for (std::uint32_t i = 16; i < 256; ++i) ASSERT_EQ(palette->entry(i), (Color32{0, 0, 0, 0})) << i;
}

// Grey below 8 bits is scaled to 0-255 (a sample v of d bits becomes
// v * 255 / (2^d - 1)); palette indexes below 8 bits are unpacked unchanged.
TEST(PngFormat, SmallDepthsGreyIsScaledPaletteIsUnpacked) {
  // row holds the packed samples with the first pixel in the highest bits, and samples is the same
  // row unpacked. Ten 1-bit pixels take two bytes; the last six bits of 0x80 are padding and must
  // not turn into pixels.
  struct Case {
    std::int32_t depth;
    std::uint32_t width;
    Bytes row;
    std::vector<int> samples;
  } cases[] = {
      {1, 10, {0xA5, 0x80}, {1, 0, 1, 0, 0, 1, 0, 1, 1, 0}},  // 1010 0101 10
      {2, 5, {0x1B, 0x80}, {0, 1, 2, 3, 2}},                  // 00 01 10 11 10
      {4, 4, {0x0F, 0x38}, {0, 15, 3, 8}},
  };
  PngFormat png;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    PngLayout layout;
    layout.width = c.width;
    layout.height = 1;
    layout.colourType = PNG_COLOR_TYPE_GRAY;
    layout.depth = c.depth;
    layout.rows = {c.row};
    Held image(readBytes(png, makePng(layout)));
    ASSERT_NE(image.image, nullptr);
    std::vector<int> expected;
    // The division is exact at these depths, since 255 is a multiple of 1, 3 and 15: at depth 2
    // the sample 2 gives 2 * 255 / 3 = 170, at depth 4 the sample 8 gives 136.
    for (int v : c.samples) expected.push_back(v * 255 / ((1 << c.depth) - 1));
    std::vector<int> samples;
    // The lock is held while pixels() is read. The picture has one row, so x indexes it without
    // the pitch.
    ImageLock lock(image.image);
    for (std::uint32_t x = 0; x < c.width; ++x) samples.push_back(image.image->pixels()[x]);
    EXPECT_EQ(samples, expected);
  }

  // Three 4-bit indexes in two bytes: 0x21 is 2 then 1, and 0x00 is 0 followed by padding. The
  // pixels are therefore the palette backwards. An index scaled the way grey is would turn 2 into
  // 34, past the three colours.
  PngLayout four;
  four.width = 3;
  four.height = 1;
  four.colourType = PNG_COLOR_TYPE_PALETTE;
  four.depth = 4;
  four.palette = {Color32::red, Color32::green, Color32::blue};
  four.rows = {{0x21, 0x00}};
  Held paletted(readBytes(png, makePng(four)));
  ASSERT_NE(paletted.image, nullptr);
  EXPECT_EQ(pixelsOf(paletted.image), (std::vector<Color32>{Color32::blue, Color32::green, Color32::red}));
}

// Bilevel pictures of several rows whose width is no whole number of bytes,
// plain and interlaced, through read and readAll: grey gives 0 and 255, a
// palette gives its two colours.
TEST(PngFormat, OneBitGreyAndPalettePictures) {
  const std::vector<Bytes> rows = {{0xA5, 0x80}, {0x3C, 0x40}, {0xFF, 0x00}};  // 10 wide
  const std::vector<Color32> twoColours = {Color32::rgb(200, 10, 20), Color32::rgb(5, 90, 250)};
  for (std::int32_t colourType : {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_PALETTE}) {
    for (bool interlaced : {false, true}) {
      SCOPED_TRACE(testing::Message() << "colour type " << colourType << (interlaced ? ", interlaced" : ""));
      PngLayout layout;
      layout.width = 10;
      layout.height = 3;
      layout.colourType = colourType;
      layout.depth = 1;
      layout.rows = rows;
      // The rows are the same either way: png_write_image splits them into the Adam7 passes
      // itself, so the expected pixels do not depend on this flag.
      layout.interlaced = interlaced;
      if (colourType == PNG_COLOR_TYPE_PALETTE) layout.palette = twoColours;
      std::vector<Color32> expected;
      for (const Bytes& row : rows) {
        for (std::uint32_t x = 0; x < layout.width; ++x) {
          // The first pixel is the top bit of its byte. For x = 9 this takes row[1] shifted right
          // by 6, which gives 0 for 0x80 and 1 for 0x40.
          const bool set = (row[x / 8] >> (7 - x % 8) & 1) != 0;
          const std::uint8_t grey = set ? 255 : 0;
          expected.push_back(colourType == PNG_COLOR_TYPE_GRAY ? Color32{grey, grey, grey, 255}
                                                               : twoColours[set ? 1 : 0]);
        }
      }
      const Bytes file = makePng(layout);
      PngFormat png;
      ReportCapture capture;
      Held image(readBytes(png, file));
      ASSERT_NE(image.image, nullptr);
      EXPECT_EQ(image.image->size(), Point(10, 3));
      EXPECT_EQ(pixelsOf(image.image), expected);
      // Without an alpha channel readAll gives one image, equal to what read gave. The capture
      // spans both calls, so neither may report anything.
      std::vector<Image*> all = readAllBytes(png, file);
      ASSERT_EQ(all.size(), 1u);
      Held first(all[0]);
      EXPECT_EQ(pixelsOf(first.image), expected);
      EXPECT_TRUE(capture.empty()) << capture.last();
    }
  }
}

// readAll gives the colour first and, where the file has alpha, the alpha as a second, grey image;
// read puts both into one 32-bit image. Grey with alpha thus splits into two grey images.
TEST(PngFormat, ReadAllSplitsAlpha) {
  struct Case {
    const char* name;
    std::int32_t colourType;
    std::int32_t depth;
    std::size_t images;
  } cases[] = {{"RGB and alpha", PNG_COLOR_TYPE_RGB_ALPHA, 8, 2},
               {"RGB and alpha 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, 2},
               {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2},
               {"RGB", PNG_COLOR_TYPE_RGB, 8, 1},
               {"grey", PNG_COLOR_TYPE_GRAY, 16, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PngLayout layout = layoutFor(c.colourType, c.depth);
    PngFormat png;
    std::vector<Image*> images = readAllBytes(png, makePng(layout));
    ASSERT_EQ(images.size(), c.images);
    Held colour(images[0]);
    // Null for a file without alpha, in which case the alpha checks below are skipped.
    Held alpha(images.size() > 1 ? images[1] : nullptr);
    const bool grey = c.colourType == PNG_COLOR_TYPE_GRAY || c.colourType == PNG_COLOR_TYPE_GRAY_ALPHA;
    if (grey) {
      EXPECT_NE(dynamic_cast<Image8Gray*>(colour.image), nullptr);
    } else {
      EXPECT_NE(dynamic_cast<Image24*>(colour.image), nullptr);
    }
    if (alpha.image != nullptr) {
      EXPECT_NE(dynamic_cast<Image8Gray*>(alpha.image), nullptr);
    }
    ImageLock lockColour(colour.image);
    ImageLock lockAlpha(alpha.image);
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) {
        Color32 expected = expectedPixel(layout, x, y);
        Color32 got = colour.image->getPixel(Point(x, y));
        // Alpha is left out of this comparison: expected.a runs from 255 down to 55 across a row
        // for the types with alpha, and those values are in the second image.
        ASSERT_TRUE(got.sameRgb(expected)) << x << "," << y;
        if (alpha.image != nullptr) {
          ASSERT_EQ(alpha.image->pixels()[y * alpha.image->pitch() + x], expected.a) << x << "," << y;
        }
      }
    }
  }
}

// A header whose size the deflated data left cannot fill (deflate unpacks
// at most about 1032 bytes from one) is refused before rows are allocated;
// the most compressible picture of about that size still reads.
TEST(PngFormat, SizesTheDataCannotFillAreRefused) {
  // Four megabytes of zeros pack close to the best ratio deflate reaches, 4 * 1024 * 1024 / 1032
  // or about 4064 bytes. A size check much stricter than that ratio would refuse this readable
  // picture.
  PngLayout flat;
  flat.width = 1024;
  flat.height = 1024;
  flat.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  flat.rows.assign(1024, Bytes(4 * 1024, 0));
  const Bytes readable = makePng(flat);
  {
    PngFormat png;
    ReportCapture capture;
    Held image(readBytes(png, readable));
    ASSERT_NE(image.image, nullptr);
    EXPECT_TRUE(capture.empty());
  }
  // The same bytes claiming 16384 x 16384: 1 GB from a few kilobytes.
  Bytes claims = readable;
  // The header keeps the width at byte 16 and the height at byte 20, high byte first, so 00 00 40
  // 00 makes each of them 16384.
  for (std::size_t at : {16u, 20u}) {
    claims[at] = 0;
    claims[at + 1] = 0;
    claims[at + 2] = 0x40;
    claims[at + 3] = 0;
  }
  // The header checksum covers 4 type bytes and 13 data bytes, 17 from byte 12 on, and lies at
  // byte 29, high byte first. With the old checksum the file would be refused for that and the
  // size check would go untested.
  const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, claims.data() + 12, 17));  // type and data
  for (int i = 0; i < 4; ++i) claims[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  PngFormat png;
  ReportCapture capture;
  EXPECT_EQ(readBytes(png, claims), nullptr);
  ASSERT_EQ(capture.count(), 1u);
  EXPECT_NE(capture.last().find("size 16384 x 16384 needs more data than the"), std::string::npos)
      << capture.last();
}

TEST(PngFormat, CorruptAndTruncatedFilesGiveNull) {
  const Bytes good = makePng(layoutFor(PNG_COLOR_TYPE_RGB_ALPHA, 8));
  Bytes badHeaderCrc = good;
  badHeaderCrc[29] ^= 0xFF;  // the IHDR CRC (8 signature + 8 + 13 data)
  Bytes badData = good;
  // The header chunk ends at byte 33 and the length and type of the data chunk take 8 more, so the
  // packed pixels start at 41. The last 20 bytes stay as they are: 12 of the end chunk, 4 of the
  // data chunk's checksum and the 4 that close the zlib stream.
  for (std::size_t i = 41; i < badData.size() - 20; ++i) badData[i] ^= 0x55;
  Bytes huge = good;
  huge[16] = 0x7F;  // width 2^31 - ish: refused before any allocation
  // The cut at 40 keeps the whole header and 7 of the 8 bytes that open the data chunk, so the
  // file ends inside a chunk's type.
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"header CRC", badHeaderCrc},
      {"scrambled data", badData},
      {"cut after the header", Bytes(good.begin(), good.begin() + 40)},
      {"cut in the data", Bytes(good.begin(), good.end() - 20)},
      {"signature only", Bytes(good.begin(), good.begin() + 8)},
      {"huge size", huge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PngFormat png;
    for (bool all : {false, true}) {
      // A fresh capture for read and for readAll: each call must report its failure exactly once,
      // neither staying silent nor reporting again at a second level.
      ReportCapture capture;
      if (all) {
        std::vector<Image*> images = readAllBytes(png, c.bytes);
        EXPECT_TRUE(images.empty());
      } else {
        EXPECT_EQ(readBytes(png, c.bytes), nullptr);
      }
      ASSERT_EQ(capture.count(), 1u);
      EXPECT_NE(capture.last().find("Cannot read png"), std::string::npos);
      EXPECT_EQ(capture.reports()[0].source, "format-png");
    }
  }
}

// The process's peak resident size, in kilobytes.
long peakKilobytes() {
  // ru_maxrss is a high-water mark, in kilobytes on Linux. It does not fall when memory is freed,
  // so the difference of two readings still shows a buffer that has come and gone, as far as it
  // rose past the earlier peak.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A text chunk is read whole into memory: a length field claiming 1 GB in
// a file of 101 bytes had libpng allocate and clear the gigabyte before
// the read ran out of bytes. The chunk is skipped unread: the file is
// refused as cut short, and the process never grows by the gigabyte.
TEST(PngFormat, AChunkClaimingAGigabyteInATinyFileIsNeverAllocated) {
  const Bytes claims{
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
      0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x55, 0x08, 0x06, 0x00, 0x00, 0x01, 0xF2, 0x13, 0xCE, 0xB9, 0x00,
      0x00, 0x00, 0x20, 0x63, 0x48, 0x52, 0x4D, 0x00, 0x00, 0xFA, 0x00, 0x00, 0x00, 0x80, 0xE8, 0x00, 0x00,
      0x75, 0x30, 0x00, 0x00, 0xEA, 0x60, 0x00, 0x00, 0x3A, 0x98, 0x00, 0xFF, 0x00, 0x00, 0x77, 0xA4, 0x90,
      0x7B, 0x00, 0x00, 0x00, 0xA2, 0x47, 0xFA, 0x3C, 0x24, 0x40, 0x00, 0x00, 0x25, 0x74, 0x45, 0x58, 0x74,
      0x64, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x58, 0x74, 0x64, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  PngFormat png;
  ReportCapture capture;
  const long before = peakKilobytes();
  EXPECT_EQ(readBytes(png, claims), nullptr);
  // The bound is 256 MB in kilobytes. A gigabyte allocated and cleared would add up to 1048576,
  // four times as much, while the ordinary growth of a small read stays far below.
  EXPECT_LT(peakKilobytes() - before, 256L * 1024L);
  ASSERT_EQ(capture.count(), 1u);
  EXPECT_NE(capture.last().find("Cannot read png: the data ends early"), std::string::npos) << capture.last();
}

}  // namespace
