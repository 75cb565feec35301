// BMP reading and writing against files built from the format's layout.

#include <gtest/gtest.h>

#include "engine/format/bmp_format.h"
#include "engine/image/image24.h"
#include "engine/image/image32.h"
#include "engine/image/image8_pal.h"
#include "engine/image/palette.h"
#include "tests/engine/format/format_test_util.h"
#include "tests/support/report_capture.h"

namespace {

// Entry i holds i, 3i and 255 - i, each kept to one byte, so a shifted index or swapped channels
// change the colour. Entry 100 is 100, 44, 155, because 300 wraps to 44. Past 255 the ramp
// repeats: entry 256 equals entry 0.
std::vector<Color32> rampPalette(std::uint32_t n) {
  std::vector<Color32> out;
  for (std::uint32_t i = 0; i < n; ++i)
    out.push_back(Color32{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 3), static_cast<std::uint8_t>(255 - i), 255});
  return out;
}

// Takes over the one reference that readBytes hands out and drops it at the end of the scope, so a
// fatal ASSERT that leaves the test early still releases the image. Null is allowed, since a
// failed read gives null.
struct Held {
  explicit Held(Image* i) : image(i) {}
  ~Held() {
    if (image) image->release();
  }
  Image* image;
};

TEST(BmpFormat, MatchesOnlyTheMagic) {
  BmpFormat bmp;
  const std::uint8_t yes[] = {'B', 'M'};
  // The same two letters in the other order, so a check that ignored the order would fail here.
  const std::uint8_t no[] = {'M', 'B'};
  EXPECT_TRUE(bmp.matches(yes));
  EXPECT_FALSE(bmp.matches(no));
  EXPECT_EQ(bmp.headerSize(), 2u);
  EXPECT_STREQ(bmp.extension().text(), "bmp");
  EXPECT_STREQ(bmp.className().text(), "BmpFormat");
}

// Palette sizes: colours used 0 means 256; fewer entries are padded with
// zero entries; more than 256 are read and cut.
TEST(BmpFormat, PaletteCounts) {
  // With 300 colours the pixels start after all 300 entries, so the 44 surplus ones have to be
  // passed over before the rows come out right.
  struct Case {
    std::uint32_t coloursUsed;
    std::uint32_t entriesInFile;
  } cases[] = {{0, 256}, {16, 16}, {300, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coloursUsed);
    BmpLayout layout;
    layout.width = 3;
    layout.height = 2;
    layout.coloursUsed = c.coloursUsed;
    layout.palette = rampPalette(c.entriesInFile);
    // The indexes stay below 16, so they name real entries even with the smallest palette. Rows of
    // three bytes also carry one padding byte each.
    layout.pixelData = bmpRows({{0, 1, 2}, {15, 14, 13}});
    BmpFormat bmp;
    Held image(readBytes(bmp, makeBmp(layout)));
    ASSERT_NE(image.image, nullptr);
    EXPECT_EQ(image.image->pixelFormat().bitsPerPixel, 8);
    Palette* palette = image.image->palette();
    ASSERT_NE(palette, nullptr);
    ASSERT_EQ(palette->count(), 256u);
    for (std::uint32_t i = 0; i < 256; ++i) {
      // makeBmp writes 0 as the fourth byte of an entry, yet the entries must come back with alpha
      // 255. Padding entries are zero throughout, alpha included: with 16 colours that is entries
      // 16 to 255.
      Color32 expected = i < c.entriesInFile ? layout.palette[i] : Color32{0, 0, 0, 0};
      ASSERT_EQ(palette->entry(i), expected) << i;
    }
    // Rows are stored bottom first: the file's first row is the image's last.
    ImageLock lock(image.image);
    const std::uint8_t* p = image.image->pixels();
    EXPECT_EQ(std::vector<int>(p, p + 3), (std::vector<int>{0, 1, 2}));
    // The second row is found through the pitch, as a row in memory may be longer than its three
    // pixels.
    EXPECT_EQ(std::vector<int>(p + image.image->pitch(), p + image.image->pitch() + 3), (std::vector<int>{15, 14, 13}));
  }
}

// The 12-byte header has 16-bit sizes and no field for the colours used, so the file carries a
// full palette of 256 entries, three bytes each.
TEST(BmpFormat, CoreHeaderReadsThreeByteEntriesAndShortSizes) {
  BmpLayout layout;
  layout.headerSize = 12;
  layout.width = 5;
  layout.height = 1;
  layout.palette = rampPalette(256);
  layout.pixelData = bmpRows({{9, 8, 7, 6, 255}});
  BmpFormat bmp;
  Held image(readBytes(bmp, makeBmp(layout)));
  ASSERT_NE(image.image, nullptr);
  EXPECT_EQ(image.image->size(), Point(5, 1));
  EXPECT_EQ(image.image->palette()->entry(200), layout.palette[200]);
  // The colour comes through the palette: x = 4 holds index 255 and x = 0 holds index 9.
  EXPECT_EQ(image.image->getPixelClipped(Point(4, 0)), layout.palette[255]);
  EXPECT_EQ(image.image->getPixelClipped(Point(0, 0)), layout.palette[9]);
}

// A longer information header: the palette follows the header at the size
// the header gives.
TEST(BmpFormat, LongInformationHeader) {
  BmpLayout layout;
  // makeBmp fills the 84 bytes after the first 40 with zeros, so the palette starts at 14 + 124 =
  // 138. A reader that assumed 40 bytes would take those zeros for colours.
  layout.headerSize = 124;
  layout.width = 2;
  layout.height = 1;
  layout.coloursUsed = 2;
  layout.palette = {Color32::red, Color32::blue};
  // The indexes run against the palette order, so blue comes out before red.
  layout.pixelData = bmpRows({{1, 0}});
  BmpFormat bmp;
  Held image(readBytes(bmp, makeBmp(layout)));
  ASSERT_NE(image.image, nullptr);
  EXPECT_EQ(pixelsOf(image.image), (std::vector<Color32>{Color32::blue, Color32::red}));
}

TEST(BmpFormat, TrueColourRowsArePadded) {
  // Width 3: 9 bytes of pixels and 3 of padding per row.
  BmpLayout layout;
  layout.bits = 24;
  layout.width = 3;
  layout.height = 2;
  layout.pixelData = bmpRows({{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}});
  // Two rows of 9 + 3 bytes. This checks the test's own data before the reader sees it.
  ASSERT_EQ(layout.pixelData.size(), 24u);
  BmpFormat bmp;
  Held image(readBytes(bmp, makeBmp(layout)));
  ASSERT_NE(image.image, nullptr);
  // The picture keeps its 24-bit form instead of being widened to 32 bits.
  EXPECT_NE(dynamic_cast<Image24*>(image.image), nullptr);
  // File pixels are blue, green, red, the order of Color32's members too, so the numbers carry
  // straight over. The file has no alpha, and 255 is filled in.
  std::vector<Color32> expected = {{1, 2, 3, 255},    {4, 5, 6, 255},    {7, 8, 9, 255},
                                   {10, 11, 12, 255}, {13, 14, 15, 255}, {16, 17, 18, 255}};
  EXPECT_EQ(pixelsOf(image.image), expected);
}

TEST(BmpFormat, TopDownRows) {
  BmpLayout layout;
  layout.width = 1;
  // A negative height means the first row in the file is the top one. bmpRows would reverse the
  // rows, so the pixel data is written by hand, one index and three padding bytes per row.
  layout.height = -2;
  layout.coloursUsed = 2;
  layout.palette = {Color32::red, Color32::green};
  layout.pixelData = {0, 0, 0, 0, 1, 0, 0, 0};  // first file row is the top
  BmpFormat bmp;
  Held image(readBytes(bmp, makeBmp(layout)));
  ASSERT_NE(image.image, nullptr);
  EXPECT_EQ(pixelsOf(image.image), (std::vector<Color32>{Color32::red, Color32::green}));
}

// Depths, plane counts, header sizes and compressions outside what the
// reader handles give null without a message.
TEST(BmpFormat, UnsupportedFilesAreRefusedSilently) {
  // Each case departs in one field from 8 bits, one plane, no compression and a 40-byte header, so
  // a refusal can be traced to that field.
  struct Case {
    const char* name;
    std::uint16_t bits;
    std::uint16_t planes;
    std::uint32_t compression;
    std::uint32_t headerSize;
  } cases[] = {{"1-bit", 1, 1, 0, 40},   {"4-bit", 4, 1, 0, 40},      {"16-bit", 16, 1, 0, 40},
               {"32-bit", 32, 1, 0, 40}, {"two planes", 8, 2, 0, 40}, {"RLE4 on 8 bits", 8, 1, 2, 40},
               {"header of 20 bytes", 8, 1, 0, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BmpLayout layout;
    layout.width = 4;
    layout.height = 4;
    layout.bits = c.bits;
    layout.planes = c.planes;
    layout.compression = c.compression;
    // For 20 the header is cut short: makeBmp leaves 14 + 20 = 34 bytes before the pixel data.
    layout.headerSize = c.headerSize;
    // 64 bytes are enough for 4 by 4 pixels even at 32 bits, so too little pixel data cannot be
    // the reason for the null.
    layout.pixelData.assign(64, 0);
    ReportCapture capture;
    BmpFormat bmp;
    EXPECT_EQ(readBytes(bmp, makeBmp(layout)), nullptr);
    EXPECT_TRUE(capture.empty()) << capture.last();
  }
}

TEST(BmpFormat, Rle8EndOfBitmap) {
  // 03 07 00 00 00 01 on 4 by 2: three pixels of 7 at the bottom left.
  BmpLayout layout;
  layout.width = 4;
  layout.height = 2;
  layout.compression = 1;
  layout.coloursUsed = 8;
  layout.palette = rampPalette(8);
  // A run of three 7s, the end of the line, then the end of the bitmap. Pixels that no code
  // reaches stay at index 0, here the fourth of the bottom row and the whole top row.
  layout.pixelData = {3, 7, 0, 0, 0, 1};
  BmpFormat bmp;
  Held image(readBytes(bmp, makeBmp(layout)));
  ASSERT_NE(image.image, nullptr);
  ImageLock lock(image.image);
  const std::uint8_t* bottom = image.image->pixels() + image.image->pitch();
  EXPECT_EQ(std::vector<int>(bottom, bottom + 4), (std::vector<int>{7, 7, 7, 0}));
  EXPECT_EQ(std::vector<int>(image.image->pixels(), image.image->pixels() + 4), (std::vector<int>{0, 0, 0, 0}));
}

TEST(BmpFormat, Rle8EscapesAndClamping) {
  // In the delta case one 4 is drawn at x = 0 of the bottom row, which leaves x at 1. The delta
  // moves 2 right and 1 up, so the 6 lands at x = 3 of the middle row.
  struct Case {
    const char* name;
    Bytes data;
    // The data starts with the bottom row, so its first pixels are the last four numbers here.
    std::vector<int> topFirst;  // 4 by 3
  } cases[] = {
      {"absolute run with padding", {0, 3, 1, 2, 3, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 0}},
      // The absolute run is odd (3), so one padding byte follows; then a run
      // of 2 at x = 3 is cut at the row end.
      {"runs cut at the row end", {0, 3, 1, 2, 3, 0, 2, 9, 0, 0, 6, 5, 0, 1}, {0, 0, 0, 0, 5, 5, 5, 5, 1, 2, 3, 9}},
      {"delta", {1, 4, 0, 2, 2, 1, 1, 6, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 6, 4, 0, 0, 0}},
      {"delta past the top ends the data", {1, 4, 0, 2, 0, 9}, {0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0}},
      {"rows used up without end of bitmap", {4, 1, 0, 0, 4, 2, 0, 0, 4, 3, 0, 0}, {3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BmpLayout layout;
    layout.width = 4;
    layout.height = 3;
    layout.compression = 1;
    layout.coloursUsed = 16;
    layout.palette = rampPalette(16);
    layout.pixelData = c.data;
    ReportCapture capture;
    BmpFormat bmp;
    Held image(readBytes(bmp, makeBmp(layout)));
    ASSERT_NE(image.image, nullptr);
    // Cut runs, a delta that leaves the picture and a missing end code all count as normal input:
    // the image is kept and nothing is reported.
    EXPECT_TRUE(capture.empty());
    ImageLock lock(image.image);
    std::vector<int> got;
    for (std::int32_t y = 0; y < 3; ++y)
      for (std::int32_t x = 0; x < 4; ++x) got.push_back(image.image->pixels()[y * image.image->pitch() + x]);
    EXPECT_EQ(got, c.topFirst);
  }
}

TEST(BmpFormat, SizesAreCheckedBeforeAllocation) {
  // A negative height is legal and means top-down rows, so -16385 must be refused by its
  // magnitude, while a negative width is refused outright. The last case sends a zero width
  // through the 12-byte header.
  struct Case {
    std::int32_t width;
    std::int32_t height;
    std::uint32_t headerSize;
  } cases[] = {{0, 4, 40}, {-3, 4, 40}, {4, 0, 40}, {16385, 1, 40}, {1, 16385, 40}, {1, -16385, 40}, {0x7FFFFFFF, 0x7FFFFFFF, 40}, {0, 5, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    BmpLayout layout;
    layout.width = c.width;
    layout.height = c.height;
    layout.headerSize = c.headerSize;
    layout.bits = 24;
    // Far too little data for the larger sizes. The report must still speak of a refusal, which
    // shows that the size is judged before any pixels are read.
    layout.pixelData.assign(16, 0);
    ReportCapture capture;
    BmpFormat bmp;
    EXPECT_EQ(readBytes(bmp, makeBmp(layout)), nullptr);
    EXPECT_EQ(capture.countContaining("refused"), 1u);
  }
}

TEST(BmpFormat, HeaderWarnings) {
  BmpLayout layout;
  layout.width = 2;
  layout.height = 2;
  layout.bits = 24;
  layout.pixelData = bmpRows({{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
  const Bytes whole = makeBmp(layout);
  BmpLayout core = layout;
  // At 24 bits there is no palette, so only the header differs from the other file.
  core.headerSize = 12;
  const Bytes wholeCore = makeBmp(core);
  // The file header takes 14 bytes. A cut at 10 falls inside it, one at 30 inside the 40-byte
  // header after it, and one at 22 inside the 12-byte one, past the size field that tells the two
  // apart. Dropping the last 3 bytes loses two of padding and one of a pixel.
  struct Case {
    Bytes bytes;
    const char* warning;
  } cases[] = {
      {Bytes(whole.begin(), whole.begin() + 10), "Cannot read bmp header"},
      {Bytes(whole.begin(), whole.begin() + 30), "Cannot read bmp info header"},
      {Bytes(wholeCore.begin(), wholeCore.begin() + 22), "Cannot read core os2 bmp header"},
      {Bytes(whole.begin(), whole.end() - 3), "bmp pixel data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    ReportCapture capture;
    BmpFormat bmp;
    EXPECT_EQ(readBytes(bmp, c.bytes), nullptr);
    // Fatal, because the lines below look at a report that has to exist.
    ASSERT_EQ(capture.count(), 1u);
    EXPECT_NE(capture.last().find(c.warning), std::string::npos) << capture.last();
    EXPECT_EQ(capture.reports()[0].source, "format-bmp");
  }
}

TEST(BmpFormat, WriteSizes) {
  auto* palette = new Palette;
  palette->resize(256);
  Image8Pal* paletted = Image8Pal::create(Point(2, 2), palette);
  // The image holds its own reference, so the local one can go at once.
  palette->release();
  Image32* trueColour = Image32::create(Point(2, 2));
  std::int32_t written = 0;
  Bytes a = writeBytes([&](BOStream& out) { return BmpFormat::write(*paletted, out); }, &written);
  // 14 + 40 bytes of headers, 256 entries of 4 bytes and two rows of 2 + 2 bytes: 54 + 1024 + 8 =
  // 1086. The return value of write must equal the bytes that reached the stream.
  EXPECT_EQ(a.size(), 1086u);
  EXPECT_EQ(written, 1086);
  Bytes b = writeBytes([&](BOStream& out) { return BmpFormat::write(*trueColour, out); }, &written);
  // No palette here: 54 bytes of headers and two rows of 6 + 2 bytes.
  EXPECT_EQ(b.size(), 70u);
  EXPECT_EQ(written, 70);
  // The 24-bit form: 24 bits, no palette, data at 54.
  EXPECT_EQ(b[28], 24);
  EXPECT_EQ(b[10], 54);
  EXPECT_EQ(a[28], 8);
  // The data offset no longer fits in one byte: 1078 is 4 * 256 + 54, low byte first.
  EXPECT_EQ(a[10] | a[11] << 8, 1078);
  paletted->release();
  trueColour->release();
}

TEST(BmpFormat, WrittenFilesReadBack) {
  // 24 bits from a 32-bit picture: the colours come back, alpha becomes 255.
  Image32* source = Image32::create(Point(3, 2));
  {
    ImageLock lock(source);
    for (std::int32_t y = 0; y < 2; ++y)
      for (std::int32_t x = 0; x < 3; ++x)
        source->setPixel(Point(x, y), Color32{static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 90),
                                              static_cast<std::uint8_t>(x + y), 17});
  }
  BmpFormat bmp;
  Bytes file = writeBytes([&](BOStream& out) { return BmpFormat::write(*source, out); });
  Held back(readBytes(bmp, file));
  ASSERT_NE(back.image, nullptr);
  EXPECT_NE(dynamic_cast<Image24*>(back.image), nullptr);
  // Alpha is left out of this comparison, so the source's 17 does not count. Zero also shows that
  // the sizes match, as a mismatch gives -1.
  EXPECT_EQ(maxColourDifference(source, back.image), 0);

  // 8 bits with a palette of 5: indexes and entries come back, the palette
  // padded to 256.
  auto* palette = new Palette;
  std::vector<Color32> colours = rampPalette(5);
  palette->setEntries(colours.data(), 5);
  Image8Pal* paletted = Image8Pal::create(Point(3, 3), palette);
  palette->release();
  {
    ImageLock lock(paletted);
    // The remainder keeps each index within the five entries.
    for (std::int32_t i = 0; i < 9; ++i) paletted->pixels()[i] = static_cast<std::uint8_t>(i % 5);
  }
  Bytes file8 = writeBytes([&](BOStream& out) { return BmpFormat::write(*paletted, out); });
  Held back8(readBytes(bmp, file8));
  ASSERT_NE(back8.image, nullptr);
  EXPECT_EQ(pixelsOf(back8.image), pixelsOf(paletted));
  EXPECT_EQ(back8.image->palette()->count(), 256u);
  source->release();
  paletted->release();
}

}  // namespace
