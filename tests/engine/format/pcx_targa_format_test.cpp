// PCX and TGA reading and writing against files built from their layouts.

#include <gtest/gtest.h>

#include "engine/format/pcx_format.h"
#include "engine/format/targa_format.h"
#include "engine/image/image24.h"
#include "engine/image/image32.h"
#include "engine/image/image8_gray.h"
#include "engine/image/image8_pal.h"
#include "engine/image/palette.h"
#include "tests/engine/format/format_test_util.h"
#include "tests/support/report_capture.h"

namespace {

// Entry i is red i, green 255 - i and blue i / 2, so no two entries are equal and red always
// differs from green. Entry 10, for example, is 10, 245, 5. A swapped channel or a palette shifted
// by one entry therefore shows up in the comparisons below.
std::vector<Color32> somePalette() {
  std::vector<Color32> out;
  for (int i = 0; i < 256; ++i)
    out.push_back(Color32::rgb(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i / 2)));
  return out;
}

// The index bytes of an 8-bit image, top row first.
std::vector<int> indexesOf(Image* image) {
  std::vector<int> out;
  ImageLock lock(image);
  // Rows are stepped by the pitch and not the width, so bytes that lie between rows in memory stay
  // out of the result and two images can be compared by their indexes alone.
  for (std::int32_t y = 0; y < image->height(); ++y)
    for (std::int32_t x = 0; x < image->width(); ++x) out.push_back(image->pixels()[y * image->pitch() + x]);
  return out;
}

// --- PCX.

TEST(PcxFormat, Matches) {
  PcxFormat pcx;
  // Four bytes are as many as headerSize() reports, so matches() has to decide within them. The
  // two refused arrays each differ from this one in a single byte: the encoding, or the bits per
  // pixel.
  const std::uint8_t yes[] = {10, 5, 1, 8};
  const std::uint8_t wrongEncoding[] = {10, 5, 0, 8};
  const std::uint8_t fourBits[] = {10, 5, 1, 4};
  EXPECT_TRUE(pcx.matches(yes));
  EXPECT_FALSE(pcx.matches(wrongEncoding));
  EXPECT_FALSE(pcx.matches(fourBits));
  EXPECT_EQ(pcx.headerSize(), 4u);
  EXPECT_STREQ(pcx.extension().text(), "pcx");
}

TEST(PcxFormat, RunsOfFour) {
  PcxLayout layout;
  // Maximum coordinates are inclusive: 3 and 1 give a picture four wide and two high.
  layout.xmax = 3;
  layout.ymax = 1;
  layout.bytesPerLine = 4;
  // A byte of 192 or more starts a run, with the count in its low six bits: 196 is 192 + 4, so
  // each pair gives one row of four 7s.
  layout.encodedRows = {196, 7, 196, 7};
  layout.palette = somePalette();
  PcxFormat pcx;
  Held image(readBytes(pcx, makePcx(layout)));
  ASSERT_NE(image.image, nullptr);
  EXPECT_NE(dynamic_cast<Image8Pal*>(image.image), nullptr);
  EXPECT_EQ(indexesOf(image.image), std::vector<int>(8, 7));
  ASSERT_EQ(image.image->palette()->count(), 256u);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(image.image->palette()->entry(i), layout.palette[i]) << i;
}

// Each case gives the encoded row bytes and the indexes they must decode to. In the first, 1
// stands for itself, 194 9 is two 9s, 193 200 is a single 200, which has to be a run because a
// bare 200 would be read as a count, and 194 0 is two 0s: rows 1 9 9 and 200 0 0.
TEST(PcxFormat, RowDecoding) {
  struct Case {
    const char* name;
    std::uint16_t xmin, xmax, ymax, bytesPerLine;
    Bytes rows;
    std::vector<int> indexes;
  } cases[] = {
      {"literal bytes and runs", 0, 2, 1, 3, {1, 194, 9, 193, 200, 194, 0}, {1, 9, 9, 200, 0, 0}},
      // Xmin counts: width = Xmax - Xmin + 1.
      {"offset origin", 10, 11, 0, 2, {5, 6}, {5, 6}},
      // A run past the row end is cut there; the next row starts afresh.
      {"run cut at the row end", 0, 2, 1, 3, {197, 4, 3, 2, 1}, {4, 4, 4, 3, 2, 1}},
      // A run of zero pixels produces nothing.
      {"empty run", 0, 1, 0, 2, {192, 8, 1, 2}, {1, 2}},
      // Odd widths carry a padding byte that bytes per line counts.
      {"padding byte", 0, 2, 1, 4, {1, 2, 3, 99, 4, 5, 6, 99}, {1, 2, 3, 4, 5, 6}},
      // Bytes per line smaller than the width counts as the width.
      {"short bytes per line", 0, 1, 0, 0, {3, 4}, {3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PcxLayout layout;
    layout.xmin = c.xmin;
    layout.xmax = c.xmax;
    layout.ymax = c.ymax;
    layout.bytesPerLine = c.bytesPerLine;
    layout.encodedRows = c.rows;
    ReportCapture capture;
    PcxFormat pcx;
    Held image(readBytes(pcx, makePcx(layout)));
    ASSERT_NE(image.image, nullptr);
    // Cut runs, empty runs and a bytes-per-line value of 0 are tolerated without a report, unlike
    // the damage in RefusedFiles.
    EXPECT_TRUE(capture.empty());
    EXPECT_EQ(indexesOf(image.image), c.indexes);
  }
}

TEST(PcxFormat, RefusedFiles) {
  PcxLayout good;
  good.xmax = 1;
  good.ymax = 0;
  good.bytesPerLine = 2;
  good.encodedRows = {1, 2};
  // The refused files are variations of this one: its layout with a bad value, or its bytes cut
  // short. The header is 128 bytes, so a cut at 100 falls inside it, and a cut at 129 leaves one
  // of the two row bytes.
  const Bytes whole = makePcx(good);
  struct Case {
    const char* name;
    Bytes bytes;
    const char* warning;
  } cases[] = {
      {"palette marker", [&] { PcxLayout s = good; s.marker = 11; return makePcx(s); }(),
       "pcxFormat::read() - palette confirm was not 12"},
      {"three planes", [&] { PcxLayout s = good; s.planes = 3; return makePcx(s); }(), "colour planes"},
      {"Xmax below Xmin", [&] { PcxLayout s = good; s.xmin = 5; s.xmax = 3; return makePcx(s); }(), "refused"},
      {"too wide", [&] { PcxLayout s = good; s.xmax = 16384; return makePcx(s); }(), "refused"},
      {"short header", Bytes(whole.begin(), whole.begin() + 100), "Cannot read pcx header"},
      {"rows cut", Bytes(whole.begin(), whole.begin() + 129), "pcx"},
      {"palette cut", Bytes(whole.begin(), whole.end() - 1), "pcx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportCapture capture;
    PcxFormat pcx;
    EXPECT_EQ(readBytes(pcx, c.bytes), nullptr);
    // This must stop the case on failure, since the checks after it read the last and the first
    // report.
    ASSERT_EQ(capture.count(), 1u);
    EXPECT_NE(capture.last().find(c.warning), std::string::npos) << capture.last();
    EXPECT_EQ(capture.reports()[0].source, "format-pcx");
  }
}

TEST(PcxFormat, WriteEncodingAndRoundTrip) {
  auto* palette = new Palette;
  std::vector<Color32> colours = somePalette();
  palette->setEntries(colours.data(), 200);  // fewer than 256: zeros follow
  Image8Pal* image = Image8Pal::create(Point(70, 2), palette);
  palette->release();
  {
    // The lock covers only the filling of the pixels; it ends with this block, before the image is
    // written.
    ImageLock lock(image);
    std::uint8_t* row0 = image->pixels();
    // 66 equal bytes: a run of 63 and one of 3; then 200 alone, 5 alone, 6, 6.
    for (int x = 0; x < 66; ++x) row0[x] = 3;
    row0[66] = 200;
    row0[67] = 5;
    row0[68] = 6;
    row0[69] = 6;
    // Row 1 holds 0 to 69, with no equal neighbours and nothing as high as 192, so no byte of it
    // needs a run.
    for (int x = 0; x < 70; ++x) image->pixels()[image->pitch() + x] = static_cast<std::uint8_t>(x);
  }
  std::int32_t written = 0;
  Bytes file = writeBytes([&](BOStream& out) { return PcxFormat::write(*image, out); }, &written);
  EXPECT_EQ(written, static_cast<std::int32_t>(file.size()));
  // The header as written.
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{10, 5, 1, 8}));
  // Two-byte fields are stored low byte first. Xmax and Ymax are the last column and row, so a 70
  // by 2 picture gives 69 and 1.
  EXPECT_EQ(file[8] | file[9] << 8, 69);
  EXPECT_EQ(file[10] | file[11] << 8, 1);
  EXPECT_EQ(file[12] | file[13] << 8, 320);
  EXPECT_EQ(file[14] | file[15] << 8, 240);
  // One colour plane, then the bytes per line, which equal the width here because 70 is already
  // even and needs no padding byte.
  EXPECT_EQ(file[65], 1);
  EXPECT_EQ(file[66] | file[67] << 8, 70);
  // Six bits of count allow at most 63, so the 66 equal bytes become 255 (192 + 63) and 195 (192 +
  // 3). The lone 200 is written as a run of one, the lone 5 as itself, and the two 6s as 194 6.
  const Bytes row0 = {255, 3, 195, 3, 193, 200, 5, 194, 6};
  EXPECT_EQ(Bytes(file.begin() + 128, file.begin() + 128 + 9), row0);
  // Row 1: 70 distinct bytes, none above 191, each written as itself.
  for (int x = 0; x < 70; ++x) ASSERT_EQ(file[128 + 9 + x], x);
  // Header, nine bytes of row 0 and seventy of row 1 put the marker at 207; with 768 palette bytes
  // after it the file is 976 long.
  const std::size_t marker = 128 + 9 + 70;
  ASSERT_EQ(file.size(), marker + 1 + 768);
  EXPECT_EQ(file[marker], 12);
  EXPECT_EQ(file[marker + 1 + 3 * 10], colours[10].r);
  EXPECT_EQ(file[marker + 1 + 3 * 10 + 2], colours[10].b);
  // Only 200 entries were set, so entry 250 must come out as zero: the palette in the file is
  // always the full 256 colours.
  EXPECT_EQ(file[marker + 1 + 3 * 250], 0);

  PcxFormat pcx;
  Held back(readBytes(pcx, file));
  ASSERT_NE(back.image, nullptr);
  EXPECT_EQ(indexesOf(back.image), indexesOf(image));
  EXPECT_EQ(back.image->palette()->entry(10), colours[10]);
  image->release();
}

TEST(PcxFormat, WriteRefusesOtherImages) {
  Image24* colour = Image24::create(Point(2, 2));
  Image8Gray* grey = Image8Gray::create(Point(2, 2));
  // The casts give both pointers one type, which the braced list needs. Neither image is an
  // Image8Pal, the kind the round trip above writes.
  for (Image* image : {static_cast<Image*>(colour), static_cast<Image*>(grey)}) {
    ReportCapture capture;
    // Starting at -1 makes the 0 checked below a value that came from the write and not the
    // initial one.
    std::int32_t written = -1;
    Bytes file = writeBytes([&](BOStream& out) { return PcxFormat::write(*image, out); }, &written);
    EXPECT_EQ(written, 0);
    EXPECT_TRUE(file.empty());
    ASSERT_EQ(capture.count(), 1u);
    EXPECT_NE(capture.last().find("cannot save non 8bit pcx files"), std::string::npos);
  }
  colour->release();
  grey->release();
}

// --- TGA.

TEST(TargaFormat, Matches) {
  TargaFormat tga;
  // Byte 1 is the colour map type, byte 2 the image type and byte 16 the depth. The header is
  // changed in place, so the order of the steps matters: each refused value is put back to an
  // accepted one before the next is tried, leaving one cause for each refusal.
  std::uint8_t header[17] = {};
  header[2] = 2;
  header[16] = 24;
  EXPECT_TRUE(tga.matches(header));
  header[2] = 10;
  header[16] = 32;
  EXPECT_TRUE(tga.matches(header));
  header[16] = 16;
  EXPECT_FALSE(tga.matches(header));
  header[16] = 32;
  header[1] = 1;
  EXPECT_FALSE(tga.matches(header));
  header[1] = 0;
  header[2] = 1;
  EXPECT_FALSE(tga.matches(header));
  EXPECT_EQ(tga.headerSize(), 17u);
  EXPECT_STREQ(tga.extension().text(), "tga");
}

// A 3 by 2 picture, top row first.
const Color32 picture[6] = {{1, 2, 3, 40}, {4, 5, 6, 50}, {7, 8, 9, 60}, {10, 11, 12, 70}, {13, 14, 15, 80}, {16, 17, 18, 90}};

// Gives the pixels of the picture in the order a file with this origin stores them. Bottom up,
// stored row 0 is picture row 1, so the data starts with picture[3]; if it also ran right to left,
// it would start with picture[5].
Bytes storedPixels(std::int32_t bytes, bool topFirst, bool rightToLeft) {
  Bytes data;
  for (int r = 0; r < 2; ++r) {
    int y = topFirst ? r : 1 - r;
    for (int c = 0; c < 3; ++c) putTgaPixel(data, picture[y * 3 + (rightToLeft ? 2 - c : c)], bytes);
  }
  return data;
}

// Descriptor bit 0x20 means top row first and 0x10 right to left. The data is stored to suit, so
// all four files must read as the same picture. The 0x10 case has no alpha bits declared in its
// low four bits, yet its stored alpha is still expected back.
TEST(TargaFormat, Orientation) {
  struct Case {
    const char* name;
    std::uint8_t depth;
    std::uint8_t descriptor;
  } cases[] = {{"24 bits bottom up", 24, 0},          {"32 bits top first", 32, 0x28},
               {"32 bits right to left", 32, 0x10}, {"24 bits top first right to left", 24, 0x30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TgaLayout layout;
    layout.width = 3;
    layout.height = 2;
    layout.depth = c.depth;
    layout.descriptor = c.descriptor;
    // The text sits between the header and the pixels, so a reader that failed to skip it would
    // take it for pixel data.
    layout.identification = "made by hand";
    layout.data = storedPixels(c.depth / 8, c.descriptor & 0x20, c.descriptor & 0x10);
    TargaFormat tga;
    Held image(readBytes(tga, makeTga(layout)));
    ASSERT_NE(image.image, nullptr);
    EXPECT_NE(dynamic_cast<Image32*>(image.image), nullptr);
    // Both depths are read into an Image32; 24-bit files carry no alpha, so theirs is expected to
    // be 255.
    std::vector<Color32> expected(picture, picture + 6);
    if (c.depth == 24)
      for (Color32& p : expected) p.a = 255;
    EXPECT_EQ(pixelsOf(image.image), expected);
  }
}

// Run-length packets: a repeated pixel or a list of raw pixels; they may run
// on into the next row.
TEST(TargaFormat, RunLengthMatchesPlain) {
  for (std::uint8_t depth : {24, 32}) {
    SCOPED_TRACE(depth);
    const std::int32_t bytes = depth / 8;
    TgaLayout plain;
    plain.width = 3;
    plain.height = 2;
    plain.depth = depth;
    plain.descriptor = 0x20;
    Bytes& d = plain.data;
    Color32 a{1, 2, 3, 4}, b{5, 6, 7, 8}, c{9, 10, 11, 12};
    for (Color32 p : {a, a, b, c, c, c}) putTgaPixel(d, p, bytes);

    // The copies are taken once the plain layout is complete, so they share its size, depth and
    // origin and differ only in image type and data.
    TgaLayout aligned = plain;
    aligned.imageType = 10;
    aligned.data.clear();
    // The top bit of a packet's first byte marks a run, and the low seven bits hold the count less
    // one: 0x81 is a run of two, 0x00 one raw pixel, 0x82 a run of three.
    put8(aligned.data, 0x81);  // a twice
    putTgaPixel(aligned.data, a, bytes);
    put8(aligned.data, 0x00);  // b once, raw
    putTgaPixel(aligned.data, b, bytes);
    put8(aligned.data, 0x82);  // c three times
    putTgaPixel(aligned.data, c, bytes);

    TgaLayout crossing = plain;
    crossing.imageType = 10;
    crossing.data.clear();
    put8(crossing.data, 0x01);  // a, a raw
    putTgaPixel(crossing.data, a, bytes);
    putTgaPixel(crossing.data, a, bytes);
    put8(crossing.data, 0x01);  // b, c raw: crosses into row 1
    putTgaPixel(crossing.data, b, bytes);
    putTgaPixel(crossing.data, c, bytes);
    put8(crossing.data, 0x83);  // c four times: one more than the picture holds
    putTgaPixel(crossing.data, c, bytes);

    TargaFormat tga;
    Held reference(readBytes(tga, makeTga(plain)));
    Held fromAligned(readBytes(tga, makeTga(aligned)));
    // The raw packet of b and c covers the last pixel of row 0 and the first of row 1, so packets
    // must be followed across rows. What the final run holds beyond the sixth pixel must be
    // dropped without refusing the file.
    Held fromCrossing(readBytes(tga, makeTga(crossing)));
    ASSERT_NE(reference.image, nullptr);
    ASSERT_NE(fromAligned.image, nullptr);
    ASSERT_NE(fromCrossing.image, nullptr);
    EXPECT_EQ(pixelsOf(fromAligned.image), pixelsOf(reference.image));
    EXPECT_EQ(pixelsOf(fromCrossing.image), pixelsOf(reference.image));
  }
}

TEST(TargaFormat, RefusedFiles) {
  TgaLayout good;
  good.width = 2;
  good.height = 2;
  good.data.assign(12, 9);
  // Its first 17 bytes are enough for matches() but one short of the 18-byte header, which is why
  // that cut is reported as a header that cannot be read.
  const Bytes whole = makeTga(good);
  struct Case {
    const char* name;
    Bytes bytes;
    // The silent cases are those whose colour map type, image type or depth matches() turns down
    // as well; bad sizes and missing data are reported.
    const char* warning;  // null: refused without a message
  } cases[] = {
      {"colour map", [&] { TgaLayout s = good; s.colourMapType = 1; return makeTga(s); }(), nullptr},
      {"colour-mapped image type", [&] { TgaLayout s = good; s.imageType = 1; return makeTga(s); }(), nullptr},
      {"16 bits", [&] { TgaLayout s = good; s.depth = 16; return makeTga(s); }(), nullptr},
      {"width 0", [&] { TgaLayout s = good; s.width = 0; return makeTga(s); }(), "refused"},
      {"too high", [&] { TgaLayout s = good; s.height = 20000; return makeTga(s); }(), "refused"},
      {"short header", Bytes(whole.begin(), whole.begin() + 17), "Cannot read tga header"},
      {"pixels cut", Bytes(whole.begin(), whole.end() - 1), "tga pixel data"},
      {"packets cut", [&] { TgaLayout s = good; s.imageType = 10; s.data = {0x82, 1, 2, 3}; return makeTga(s); }(),
       "tga pixel data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportCapture capture;
    TargaFormat tga;
    EXPECT_EQ(readBytes(tga, c.bytes), nullptr);
    if (c.warning == nullptr) {
      EXPECT_TRUE(capture.empty());
    } else {
      ASSERT_EQ(capture.count(), 1u);
      EXPECT_NE(capture.last().find(c.warning), std::string::npos) << capture.last();
      EXPECT_EQ(capture.reports()[0].source, "format-tga");
    }
  }
}

TEST(TargaFormat, WriteAndReadBack) {
  Image32* image = Image32::create(Point(3, 2));
  {
    ImageLock lock(image);
    for (int i = 0; i < 6; ++i) image->setPixel(Point(i % 3, i / 3), picture[i]);
  }
  for (bool alpha : {false, true}) {
    SCOPED_TRACE(alpha);
    std::int32_t written = 0;
    Bytes file = writeBytes([&](BOStream& out) { return TargaFormat::write(*image, out, alpha); }, &written);
    const std::size_t bytes = alpha ? 4 : 3;
    // An 18-byte header and six pixels: 36 bytes without alpha, 42 with it.
    ASSERT_EQ(file.size(), 18 + 6 * bytes);
    EXPECT_EQ(written, static_cast<std::int32_t>(file.size()));
    EXPECT_EQ(file[2], 2);
    EXPECT_EQ(file[12], 3);
    EXPECT_EQ(file[14], 2);
    EXPECT_EQ(file[16], alpha ? 32 : 24);
    // A descriptor of 0 means bottom row first and left to right; it stays 0 even when alpha is
    // written.
    EXPECT_EQ(file[17], 0);
    // Bottom row first.
    EXPECT_EQ(file[18], picture[3].b);
    TargaFormat tga;
    Held back(readBytes(tga, file));
    ASSERT_NE(back.image, nullptr);
    std::vector<Color32> expected(picture, picture + 6);
    // Alpha left out of the file cannot come back, so the reader's 255 replaces the picture's
    // values.
    if (!alpha)
      for (Color32& p : expected) p.a = 255;
    EXPECT_EQ(pixelsOf(back.image), expected);
  }
  image->release();
}

}  // namespace
