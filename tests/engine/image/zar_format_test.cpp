// Reading and writing ZAR records, the run walk, decoding, and the refusal
// of damaged run data.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/file/file.h"
#include "engine/file/string_file.h"
#include "engine/image/image16.h"
#include "engine/image/image24.h"
#include "engine/image/image32.h"
#include "engine/image/image8_gray.h"
#include "engine/image/image_zar.h"
#include "engine/image/palette.h"
#include "engine/image/zar_draw_state.h"
#include "engine/stream/binary_stream.h"
#include "tests/engine/image/zar_test_util.h"
#include "tests/support/report_capture.h"

using namespace zar_test;

namespace {

// Counts the reports that mention image_zar and passes over others, so a test can demand exactly
// one warning from the image even if the stream or file reports the same failure too.
std::size_t zarWarnings(const ReportCapture& capture) {
  std::size_t n = 0;
  for (const auto& text : capture.texts())
    if (text.find("image_zar") != std::string::npos) ++n;
  return n;
}

// Eight entries whose alpha bytes are neither 0 nor 255.
std::vector<Color32> smallPalette() {
  // The colours differ from entry to entry in each channel, so a pixel decoded with the wrong
  // index cannot match by chance.
  std::vector<Color32> p;
  for (int i = 0; i < 8; ++i)
    p.push_back(Color32{static_cast<std::uint8_t>(10 + i), static_cast<std::uint8_t>(100 + 3 * i),
                        static_cast<std::uint8_t>(200 + i), static_cast<std::uint8_t>(17 + i)});
  return p;
}

// 5 × 2, every kind, a count-0 run at the start of the second row.
std::vector<Row> sampleRows() {
  // Both rows cover five pixels and take nine bytes. The first is 3 + 3 + 3; the second is 1 + 1 +
  // 2 + 3 + 2, where the count-0 run costs a byte but no column. Hence the row offsets 0, 9 and 18
  // expected of this record.
  return {
      {opaque({1, 2}), translucent({3}, {128}), shadow({200, 40})},
      {transparent(0), transparent(2), opaque({4}), translucent({5}, {7}), shadow({99})},
  };
}

// A record of the given size and run data over smallPalette.
Record recordOf(std::int32_t width, std::int32_t height, std::vector<std::uint8_t> runs) {
  // Nothing checks that the runs fit the size. The tests of damaged data rely on this to build
  // records that are whole as files but whose rows are wrong.
  Record r;
  r.width = width;
  r.height = height;
  r.palette = smallPalette();
  r.runs = std::move(runs);
  return r;
}

// The 5 × 2 record of sampleRows.
Record sampleRecord() { return recordOf(5, 2, runBytes(sampleRows())); }

void expectPixels(const ImageZAR& image, const std::vector<Row>& rows, const std::vector<Color32>& palette,
                  std::uint8_t shadowIndex) {
  // The expected colours come from the test's own row description and not from the image's run
  // data. The getPixel calls also build the image's row index, which callers rely on when they
  // look at rowOffsets afterwards.
  auto cells = cellsOf(rows);
  for (std::size_t y = 0; y < cells.size(); ++y)
    for (std::size_t x = 0; x < cells[y].size(); ++x) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
      Color32 want = decoded(cells[y][x], palette, shadowIndex);
      EXPECT_EQ(image.getPixel(Point(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y))).word(),
                want.word());
    }
}

// A file that cannot tell its size, like a compressed stream.
class UnsizedFile : public File {
 public:
  explicit UnsizedFile(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::int32_t read(void* buffer, std::int32_t count) override {
    // Hands out what is left, up to count, then 0 for the end: with 10 bytes, position 8 and a
    // request for 4, it gives 2 and after that 0. As size() and tell() answer -1, a reader cannot
    // compare a stored data size with the bytes that remain and meets the end only by reading.
    std::int32_t n = std::min<std::int32_t>(count, static_cast<std::int32_t>(bytes_.size()) - position_);
    if (n <= 0) return 0;
    std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
  }
  std::int32_t write(const void*, std::int32_t) override { return -1; }
  std::int32_t size() override { return -1; }
  std::int32_t tell() override { return -1; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::int32_t position_ = 0;
};

// Returns the written bytes even if writing failed, so a test can check where a record was cut.
// The state is optional and is taken after the write; the bytes are copied by length because the
// record contains zeros.
std::vector<std::uint8_t> writeZar(const ImageZAR& image, int* state = nullptr) {
  auto* file = new StringFile;
  BOStream out(true, file);
  image.write(out);
  if (state != nullptr) *state = out.state();
  String s = file->string();
  file->release();
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.text());
  return std::vector<std::uint8_t>(p, p + s.length());
}

}  // namespace

TEST(ZarRead, VersionsTwoToFourWithAndWithoutPalette) {
  struct Case {
    const char* version;
    std::uint8_t hasPalette;
    std::uint8_t expectedShadow;
    std::size_t headerBytes;  // bytes before the data size
  };
  // 8 header + 8 size + 1 flag; palette 4 + 32; shadow byte from version 4.
  const Case cases[] = {
      {"2", 1, 0, 17 + 36}, {"3", 1, 0, 17 + 36}, {"4", 1, 6, 17 + 36 + 1}, {"2", 0, 0, 17},
      {"3", 0, 0, 17},      {"4", 0, 0, 17},      {"4", 2, 6, 17 + 36 + 1},  // any non-zero flag means a
                                                                             // palette follows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << " palette flag " << int(c.hasPalette));
    ReportCapture capture;
    Record r = sampleRecord();
    r.version = c.version;
    r.hasPalette = c.hasPalette;
    // Index 6 is set for each case but reaches the file only in version 4 with a palette. Versions
    // 2 and 3 have no byte for it, and a record without a palette leaves it out as well, so the
    // image then reports 0.
    r.shadowIndex = 6;
    auto bytes = recordBytes(r);
    // Checks the test's own record builder before the reader is judged by it. The 4 is the data
    // size field: version 4 with a palette gives 54 + 4 + 18 = 76 bytes.
    ASSERT_EQ(bytes.size(), c.headerBytes + 4 + r.runs.size());

    auto* image = new ImageZAR;
    ReadResult result = readZar(*image, bytes);
    EXPECT_EQ(result.state, 0);
    // The reader must stop right behind the run data, neither short of it nor past it, so that
    // whatever follows the record in a stream can be read next.
    EXPECT_EQ(result.position, static_cast<std::int32_t>(bytes.size()));
    EXPECT_EQ(image->width(), 5);
    EXPECT_EQ(image->height(), 2);
    EXPECT_STREQ(image->pixelFormat().name.text(), "zar");
    EXPECT_EQ(image->pixelFormat().bitsPerPixel, 0);
    EXPECT_EQ(image->pitch(), 0);
    EXPECT_EQ(image->pixels(), image->runData().data());
    EXPECT_EQ(image->shadowIndex(), c.expectedShadow);
    EXPECT_EQ(image->runData(), r.runs);
    EXPECT_TRUE(image->rowOffsets().empty());  // built at first use
    ASSERT_NE(image->palette(), nullptr);
    // A record without a palette still gives the image a palette object, an empty one, so callers
    // need no null check after a read.
    EXPECT_EQ(image->palette()->count(), c.hasPalette != 0 ? 8u : 0u);
    expectPixels(*image, sampleRows(), c.hasPalette != 0 ? smallPalette() : std::vector<Color32>{},
                 c.expectedShadow);
    EXPECT_EQ(image->rowOffsets(), (std::vector<std::int32_t>{0, 9, 18}));
    EXPECT_EQ(capture.count(), 0u);
    // The last term is the 18 bytes of runs. The row index exists by now, because expectPixels has
    // read pixels, yet it adds nothing to the figure.
    EXPECT_EQ(image->memoryUsage(), 16u + 152u + image->palette()->memoryUsage() + r.runs.size());
    image->release();
  }
}

TEST(ZarRead, UnknownTypeLeavesTheImageUntouched) {
  struct Case {
    const char* tag;
    const char* version;
  };
  const Case cases[] = {{"<zar>", "5"}, {"<zar>", "1"}, {"<zaz>", "4"}, {"<tile>", "4"}, {"<zar>", "x"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tag << " " << c.version);
    const Record good = sampleRecord();
    // The image first reads a good record, and the bad one is then read into the same object. Its
    // size, palette and pixels can therefore show whether the refused read changed anything.
    ImageZAR* image = readRecord(good);
    ASSERT_NE(image, nullptr);
    Palette* before = image->palette();

    Record bad = good;
    bad.tag = c.tag;
    bad.version = c.version;
    // A width unlike the good record's 5 reveals a reader that takes the size before it has
    // checked the type.
    bad.width = 9;
    auto badBytes = recordBytes(bad);
    ReportCapture capture;
    ReadResult result = readZar(*image, badBytes);
    EXPECT_TRUE(result.state & Stream::fail);
    ASSERT_EQ(capture.count(), 1u);
    EXPECT_NE(capture.last().find("Unknown zar file type"), std::string::npos);
    // Nothing past the header was read.
    EXPECT_EQ(result.position, static_cast<std::int32_t>(std::strlen(c.tag) + std::strlen(c.version) + 2));
    EXPECT_EQ(image->width(), 5);
    EXPECT_EQ(image->palette(), before);
    expectPixels(*image, sampleRows(), smallPalette(), 0);
    image->release();
  }
}

TEST(ZarRead, WidthZeroWarnsAndReadsOn) {
  ReportCapture capture;
  // The run data is one opaque pixel, 1 << 2 | 1 and index 1. With width 0 no row can use it, but
  // it is still read and kept, which leaves the stream at the end of the record.
  Record r = recordOf(0, 3, {0x05, 0x01});
  r.shadowIndex = 2;
  auto bytes = recordBytes(r);
  auto* image = new ImageZAR;
  ReadResult result = readZar(*image, bytes);
  EXPECT_EQ(result.state, 0);
  EXPECT_EQ(result.position, static_cast<std::int32_t>(bytes.size()));
  ASSERT_EQ(capture.count(), 1u);
  EXPECT_NE(capture.last().find("Incorrect image size"), std::string::npos);
  EXPECT_EQ(image->palette()->count(), 8u);
  EXPECT_EQ(image->shadowIndex(), 2);
  EXPECT_EQ(image->runData(), r.runs);
  // The row index is never built, and that says nothing more.
  EXPECT_FALSE(image->buildZarRowIndex());
  EXPECT_TRUE(image->rowOffsets().empty());
  EXPECT_EQ(capture.count(), 1u);
  image->release();
}

TEST(ZarRead, CountZeroRunsAreSkipped) {
  // The first set puts empty runs at the start, in the middle and at the end of rows; the second
  // draws the same picture without them. Both are held against the second, so an empty run may
  // neither take a column nor end a row.
  std::vector<Row> with = {{transparent(0), opaque({1, 2}), shadow({}), translucent({}, {}), opaque({3})},
                           {opaque({}), transparent(3), opaque({})}};
  std::vector<Row> without = {{opaque({1, 2}), opaque({3})}, {transparent(3)}};
  for (const auto* rows : {&with, &without}) {
    ImageZAR* image = readRecord(recordOf(3, 2, runBytes(*rows)));
    ASSERT_NE(image, nullptr);
    expectPixels(*image, without, smallPalette(), 0);
    image->release();
  }
}

TEST(ZarRead, SeekZarRunFindsEveryColumn) {
  // opaque 3 | transparent 2 | translucent 2 | shadow 0 | shadow 2
  const std::vector<std::uint8_t> row = {3 << 2 | 1, 11, 12,  13,         2 << 2 | 0, 2 << 2 | 2, 21,
                                         200,        22, 100, 0 << 2 | 3, 2 << 2 | 3, 50,         60};
  // For column x, offset leads to the payload byte or pair of that very column and count is the
  // number of pixels left in the run from there, so a caller can start drawing in the middle of a
  // run.
  struct Case {
    std::int32_t x;
    std::int32_t kind;
    std::int32_t offset;
    std::int32_t count;
  };
  const Case cases[] = {
      {0, 1, 1, 3},                 // the first column of a run: its full count
      {1, 1, 2, 2},  {2, 1, 3, 1},  // the last column: count 1
      {3, 0, 5, 2},                 // exactly at the end of a run: the next run whole
      {4, 0, 5, 1},  {5, 2, 6, 2}, {6, 2, 8, 1}, {7, 3, 12, 2},  // past a count-0 run
      {8, 3, 13, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "x = " << c.x);
    // For x = 6 the walk passes 3 opaque and 2 transparent columns and enters the translucent run
    // at byte 5 one pixel in: 5 + 1 + 1 * 2 = 8, with one pixel left. A transparent run has no
    // payload, so for x = 3 the pointer is simply the byte after the run byte.
    ZarRunPosition at = seekZarRun(row.data(), row.data() + row.size(), c.x);
    EXPECT_EQ(at.kind, c.kind);
    EXPECT_EQ(at.bytes, row.data() + c.offset);
    EXPECT_EQ(at.count, c.count);
  }
  // Beyond the row, and a row cut inside a run's bytes, give nothing.
  EXPECT_EQ(seekZarRun(row.data(), row.data() + row.size(), 9).kind, -1);
  // The opaque run needs three index bytes and the cut leaves two. Column 0's own byte is present,
  // but a run is refused as a whole, so a caller may trust count without checking the end again.
  // Failure is kind -1, since 0 is the transparent kind.
  EXPECT_EQ(seekZarRun(row.data(), row.data() + 3, 0).bytes, nullptr);
  EXPECT_EQ(seekZarRun(row.data(), row.data() + 7, 5).kind, -1);
  EXPECT_EQ(seekZarRun(row.data(), row.data(), 0).kind, -1);
}

TEST(ZarWrite, WritesVersionFourAndReadsBack) {
  struct Case {
    const char* version;
    std::uint8_t hasPalette;
  };
  for (const Case& c : {Case{"2", 1}, Case{"3", 1}, Case{"4", 1}, Case{"4", 0}, Case{"2", 0}}) {
    SCOPED_TRACE(testing::Message() << c.version << " palette " << int(c.hasPalette));
    Record r = sampleRecord();
    r.version = c.version;
    r.hasPalette = c.hasPalette;
    r.shadowIndex = 6;
    ImageZAR* image = readRecord(r);
    ASSERT_NE(image, nullptr);

    int state = -1;
    auto written = writeZar(*image, &state);
    EXPECT_EQ(state, 0);
    // Always version 4 with a palette (an empty one when none was stored)
    // and its shadow index.
    Record expected = r;
    expected.version = "4";
    expected.hasPalette = 1;
    if (c.hasPalette == 0) expected.palette.clear();
    // Taken from the image and not from the record, because an older version or a record without a
    // palette reads back with 0 where the record held 6.
    expected.shadowIndex = image->shadowIndex();
    // Compares byte for byte, so the order of the fields and their widths are fixed as well as
    // their values.
    EXPECT_EQ(written, recordBytes(expected));

    auto* back = new ImageZAR;
    ASSERT_EQ(readZar(*back, written).state, 0);
    EXPECT_EQ(back->runData(), image->runData());
    EXPECT_EQ(back->shadowIndex(), image->shadowIndex());
    for (std::int32_t y = 0; y < 2; ++y)
      for (std::int32_t x = 0; x < 5; ++x)
        EXPECT_EQ(back->getPixel(Point(x, y)).word(), image->getPixel(Point(x, y)).word());
    back->release();
    image->release();
  }
}

TEST(ZarWrite, EmptyImageIsCutAfterTheSize) {
  ReportCapture capture;
  auto* image = new ImageZAR;
  int state = 0;
  // The 16 bytes are the tag with its zero (6), the version with its zero (2) and two 4-byte zeros
  // for width and height. Palette flag, palette and runs are not written once the size is found to
  // be empty.
  auto written = writeZar(*image, &state);
  EXPECT_TRUE(state & Stream::fail);
  ASSERT_EQ(capture.count(), 1u);
  EXPECT_NE(capture.last().find("Incorrect image size"), std::string::npos);
  const std::vector<std::uint8_t> expected = {'<', 'z', 'a', 'r', '>', 0, '4', 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(written, expected);
  image->release();
}

TEST(ZarDecode, CreateImage32WithAlphaDecodesEveryKind) {
  Record r = sampleRecord();
  r.shadowIndex = 6;
  ImageZAR* image = readRecord(r);
  ASSERT_NE(image, nullptr);
  auto cells = cellsOf(sampleRows());
  // The areas cut runs on both sides: columns 1 to 3 of row 0 begin with the second pixel of the
  // opaque run and end with the first of the shadow run. Output pixels count from the area's
  // corner, hence the subtraction below.
  const Rect areas[] = {Rect(0, 0, 5, 2), Rect(1, 0, 4, 2), Rect(2, 1, 5, 2), Rect(4, 0, 5, 1)};
  for (const Rect& area : areas) {
    SCOPED_TRACE(testing::Message() << area.left << "," << area.top << "," << area.right << ","
                                    << area.bottom);
    Image32* out = image->createImage32WithAlpha(area);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->width(), area.right - area.left);
    EXPECT_EQ(out->height(), area.bottom - area.top);
    for (std::int32_t y = area.top; y < area.bottom; ++y)
      for (std::int32_t x = area.left; x < area.right; ++x)
        EXPECT_EQ(out->getPixel(Point(x - area.left, y - area.top)).word(),
                  decoded(cells[y][x], smallPalette(), 6).word());
    out->release();
  }
  // Kind 1 is opaque whatever the entry's alpha byte.
  EXPECT_EQ(image->getPixel(Point(0, 0)).a, 255);
  EXPECT_EQ(smallPalette()[1].a, 18);
  // An area that leaves the image is refused with null and not clipped: too wide, starting at -1,
  // below the last row, and, inside the image but empty, with left equal to right.
  for (const Rect& outside : {Rect(0, 0, 6, 2), Rect(-1, 0, 2, 2), Rect(2, 2, 3, 3), Rect(3, 1, 3, 2)})
    EXPECT_EQ(image->createImage32WithAlpha(outside), nullptr);
  image->release();
}

TEST(ZarDecode, PaletteEffectsApplyOnlyWhenDrawing) {
  Record r = recordOf(1, 1, runBytes({{opaque({0})}}));
  r.palette = {Color32::rgb(200, 100, 50)};
  ImageZAR* image = readRecord(r);
  ASSERT_NE(image, nullptr);
  // A multiplier of zero turns the drawn pixel black, while reading and decoding must still give
  // the stored (200, 100, 50). The three results can therefore not be mistaken for each other.
  image->palette()->setMultiplyColor(ColorVector{0, 0, 0});
  EXPECT_EQ(image->getPixel(Point(0, 0)).word(), Color32::rgb(200, 100, 50).word());
  Image32* decodedImage = image->createImage32WithAlpha(Rect(0, 0, 1, 1));
  EXPECT_EQ(decodedImage->getPixel(Point(0, 0)).word(), Color32::rgb(200, 100, 50).word());
  decodedImage->release();
  Image32* target = Image32::create(Point(1, 1));
  // The draw state is shared by all ZAR drawing and outlives a single test, so it is put back to
  // its defaults before a draw whose colours matter.
  resetZarDrawState();
  image->copyTo(target, Point(0, 0));
  EXPECT_EQ(target->getPixel(Point(0, 0)).word() & 0xFFFFFF, 0u);
  target->release();
  image->release();
}

// Damaged run streams: one warning, nothing drawn, transparent decoding.
TEST(ZarInvalid, DamagedRunStreamsAreRefusedOnce) {
  struct Case {
    const char* name;
    std::int32_t width;
    std::int32_t height;
    std::vector<std::uint8_t> runs;
    const char* warning;
  };
  // Rows in the messages count from 0: "row 2 of 3" means two whole rows and no third. In the huge
  // case two one-pixel rows are present, so it ends in row 2; height + 1 would not even fit a
  // signed 32-bit integer there, which matters to any code that sizes an index by it.
  const std::vector<Case> cases = {
      {"row passes the width",
       4,
       2,
       {5 << 2 | 1, 1, 1, 1, 1, 1, 4 << 2, 0},
       "ZAR run went past edge of image"},
      {"second row passes the width", 4, 2, {4 << 2, 3 << 2, 2 << 2}, "ZAR run went past edge of image"},
      {"row short at the end of the data", 4, 1, {3 << 2 | 1, 1, 1, 1}, "ends in row 0 of 1"},
      {"payload outside the data", 4, 1, {4 << 2 | 1, 1, 1}, "pass the end of the data in row 0"},
      {"pairs outside the data", 2, 1, {2 << 2 | 2, 1, 1, 1}, "pass the end of the data"},
      {"missing rows", 2, 3, {2 << 2, 2 << 2}, "ends in row 2 of 3"},
      {"no data at all", 2, 2, {}, "ends in row 0 of 2"},
      {"only count-0 runs", 2, 1, {0, 1, 2, 3}, "ends in row 0 of 1"},
      {"huge height", 1, 0x7FFFFFFF, {1 << 2, 1 << 2}, "ends in row 2 of 2147483647"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportCapture capture;
    ImageZAR* image = readRecord(recordOf(c.width, c.height, c.runs));
    ASSERT_NE(image, nullptr);  // the record itself is whole

    Image32* target = Image32::create(Point(6, 4));
    // The fill (1, 2, 3) is neither black nor transparent, so even a draw that wrote zeros would
    // be noticed.
    target->rect(Rect(0, 0, 6, 4), Color32::rgb(1, 2, 3), true);
    resetZarDrawState();
    image->copyTo(target, Point(0, 0));
    // The second draw goes with shading switched on and at another position, so that the refusal
    // holds with this setting too. The state is reset right after, or the shading would leak into
    // later draws.
    zarDrawState.shade = true;
    image->copyTo(target, Point(1, 1));
    resetZarDrawState();
    for (std::int32_t y = 0; y < 4; ++y)
      for (std::int32_t x = 0; x < 6; ++x)
        EXPECT_EQ(target->getPixel(Point(x, y)).word(), Color32::rgb(1, 2, 3).word());
    EXPECT_EQ(image->getPixel(Point(0, 0)).word(), 0u);
    Image32* out = image->createImage32WithAlpha(Rect(0, 0, c.width, 1));
    // The area lies inside the stated size, so the decoder returns an image and not null; damaged
    // runs are told apart from a bad area by its transparent pixels.
    ASSERT_NE(out, nullptr);
    for (std::int32_t x = 0; x < c.width; ++x) EXPECT_EQ(out->getPixel(Point(x, 0)).word(), 0u);
    out->release();
    EXPECT_FALSE(image->buildZarRowIndex());
    EXPECT_TRUE(image->rowOffsets().empty());
    // Five calls have needed the row index by now: two draws, a pixel read, a decode and the
    // explicit build. The image has to remember the refusal, or each of them would walk the runs
    // and warn again.
    ASSERT_EQ(capture.count(), 1u);
    EXPECT_NE(capture.last().find(c.warning), std::string::npos) << capture.last();
    EXPECT_EQ(target->lockCount(), 0);
    EXPECT_EQ(image->lockCount(), 0);
    target->release();
    image->release();
  }
}

TEST(ZarInvalid, ValidRowsWithTrailingBytesAreAccepted) {
  // Bytes after the last row are not part of any row.
  ReportCapture capture;
  // The last byte announces five more opaque pixels and has no payload, which would be refused as
  // part of a row. The single row is complete at offset 3, so the walk ends before reaching it.
  ImageZAR* image = readRecord(recordOf(2, 1, {2 << 2 | 1, 1, 2, 5 << 2 | 1}));
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(image->buildZarRowIndex());
  EXPECT_EQ(image->rowOffsets(), (std::vector<std::int32_t>{0, 3}));
  EXPECT_EQ(capture.count(), 0u);
  image->release();
}

// A data size beyond what the stream holds is refused before anything is
// allocated for it; a record cut anywhere reads as failed and never draws.
TEST(ZarInvalid, TruncatedRecordsFailWithOneWarning) {
  Record r = sampleRecord();
  r.shadowIndex = 1;
  const auto whole = recordBytes(r);
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    bool unsized;
  };
  std::vector<Case> cases;
  // The record is 76 bytes long. The cuts fall after the width (12), inside the palette count
  // (20), right before the data size (54), one byte short of its end (57) and one byte short of
  // the last run, each with a file that knows its size and one that does not.
  for (std::size_t cut :
       {std::size_t{12}, std::size_t{20}, std::size_t{54}, std::size_t{57}, whole.size() - 1})
    for (bool unsized : {false, true})
      cases.push_back({"cut at " + std::to_string(cut) + (unsized ? " unsized" : ""),
                       std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<long>(cut)),
                       unsized});
  Record huge = r;
  huge.overrideSize = true;
  // As a signed 32-bit number this is -16, while 0x7FFFFFF0 below stays positive at 2147483632.
  // The pair covers a size that turns negative and one that looks valid but far exceeds the data.
  huge.dataSize = 0xFFFFFFF0u;
  cases.push_back({"size 0xFFFFFFF0", recordBytes(huge), false});
  cases.push_back({"size 0xFFFFFFF0 unsized", recordBytes(huge), true});
  huge.dataSize = 0x7FFFFFF0u;
  cases.push_back({"size 0x7FFFFFF0", recordBytes(huge), false});
  cases.push_back({"size 0x7FFFFFF0 unsized", recordBytes(huge), true});

  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportCapture capture;
    auto* image = new ImageZAR;
    int state = 0;
    if (c.unsized) {
      BIStream in(false, new UnsizedFile(c.bytes));
      image->read(in);
      state = in.state();
    } else {
      state = readZar(*image, c.bytes).state;
    }
    EXPECT_TRUE(state & Stream::fail);
    EXPECT_EQ(zarWarnings(capture), 1u);
    // Holds for the cut at the last byte too, where 17 of 18 run bytes were there: a partly read
    // run block is dropped, not kept.
    EXPECT_TRUE(image->runData().empty());
    Image16* target = Image16::create(Point(6, 3), PixelFormat::rgb565());
    image->copyTo(target, Point(0, 0));
    for (std::int32_t y = 0; y < 3; ++y)
      for (std::int32_t x = 0; x < 6; ++x)
        EXPECT_EQ(target->getPixel(Point(x, y)).word(), Color32::black.word());
    // A cut inside the size fields may leave the image with no area, and a pixel is asked for only
    // where there is one.
    if (image->width() >= 1 && image->height() >= 1) {
      EXPECT_EQ(image->getPixel(Point(0, 0)).word(), 0u);
    }
    // The same count as before the draw and the pixel read: the failed read has already been
    // reported, and using the image afterwards adds nothing.
    EXPECT_EQ(zarWarnings(capture), 1u);
    target->release();
    image->release();
  }
}

TEST(ZarDraw, OtherDepthsDrawNothingAndStayUnlocked) {
  ImageZAR* image = readRecord(sampleRecord());
  ASSERT_NE(image, nullptr);
  resetZarDrawState();
  // The third target has 16 bits like the supported rgb565 but four bits a channel, so looking at
  // the depth alone would draw wrong colours into it. The masks have to be checked as well.
  Image* targets[] = {Image24::create(Point(8, 8)), Image8Gray::create(Point(8, 8)),
                      Image16::create(Point(8, 8), PixelFormat(16, 0xF00, 0xF0, 0xF))};
  for (Image* target : targets) {
    SCOPED_TRACE(int(target->pixelFormat().bitsPerPixel));
    image->copyTo(target, Point(1, 1));
    for (std::int32_t y = 0; y < 8; ++y)
      for (std::int32_t x = 0; x < 8; ++x) EXPECT_EQ(target->getPixel(Point(x, y)).word() & 0xFFFFFF, 0u);
    EXPECT_EQ(target->lockCount(), 0);
    EXPECT_EQ(image->lockCount(), 0);
    target->release();
  }
  // No palette: nothing drawn either.
  auto* empty = new ImageZAR;
  Image32* target = Image32::create(Point(2, 2));
  empty->copyTo(target, Point(0, 0));
  EXPECT_EQ(target->getPixel(Point(0, 0)).word(), 0u);
  EXPECT_EQ(empty->getPixel(Point(0, 0)).word(), 0u);
  target->release();
  empty->release();
  image->release();
}

// A ZAR image is only ever drawn from: setting a pixel and filling a
// rectangle do nothing, so every primitive built on them (lines, ellipses,
// rounded rectangles, outlines) and every copy into it, plain or dithered,
// leave its runs and pixels as they were. Its pixel pointer is its run data
// and its pitch 0: a write through them would damage the runs.
TEST(ZarDraw, DrawingIntoAZarImageChangesNothing) {
  ImageZAR* image = readRecord(sampleRecord());
  ASSERT_NE(image, nullptr);
  // A copy of the bytes, to be compared at the end. The pixels are saved separately, since they
  // also depend on the palette and the row index and not just on the runs.
  const std::vector<std::uint8_t> runs = image->runData();
  std::vector<std::uint32_t> pixels;
  for (std::int32_t y = 0; y < 2; ++y)
    for (std::int32_t x = 0; x < 5; ++x) pixels.push_back(image->getPixel(Point(x, y)).word());
  Image32* source = Image32::create(Point(5, 2));
  source->rect(Rect(0, 0, 5, 2), Color32::rgb(250, 20, 30), true);
  const Color32 red = Color32::rgb(255, 0, 0);
  const Color32 seeThrough = Color32::rgb(10, 200, 10, 128);
  // Alpha 128 asks for blending, so the see-through fills are tried along with the solid ones,
  // with and without a clip rectangle.
  const Rect clip(1, 0, 4, 2);
  image->setPixel(Point(1, 1), red);
  image->rect(Rect(0, 0, 5, 2), red, true);
  image->rect(Rect(0, 0, 5, 2), seeThrough, true, &clip);
  image->rect(Rect(-3, -3, 9, 9), red, false);
  image->line(Point(0, 0), Point(4, 1), red);
  image->ellipse(Rect(0, 0, 5, 2), red, true);
  image->roundRect(Rect(0, 0, 5, 2), Point(2, 1), seeThrough, false, &clip);
  image->moveRect(Point(1, 0), Rect(0, 0, 3, 2));
  source->copyTo(image, Point(0, 0));
  source->copyToDithered(image, Point(-1, 0));
  EXPECT_EQ(image->runData(), runs);
  std::vector<std::uint32_t> after;
  for (std::int32_t y = 0; y < 2; ++y)
    for (std::int32_t x = 0; x < 5; ++x) after.push_back(image->getPixel(Point(x, y)).word());
  EXPECT_EQ(after, pixels);
  EXPECT_EQ(image->lockCount(), 0);
  source->release();
  image->release();
}

TEST(ZarDraw, ReadingAgainRebuildsTheIndex) {
  const Record a = recordOf(2, 1, {2 << 2 | 1, 1, 2});
  const Record b = recordOf(1, 2, {1 << 2 | 1, 3, 1 << 2 | 1, 4});
  auto bytesA = recordBytes(a);
  auto bytesB = recordBytes(b);
  auto* image = new ImageZAR;
  ASSERT_EQ(readZar(*image, bytesA).state, 0);
  EXPECT_TRUE(image->buildZarRowIndex());
  EXPECT_EQ(image->rowOffsets(), (std::vector<std::int32_t>{0, 3}));
  // The same object now reads a picture of another shape. If the offsets {0, 3} of the first were
  // kept, row 1 would be looked up in an index that has one row.
  ASSERT_EQ(readZar(*image, bytesB).state, 0);
  EXPECT_TRUE(image->rowOffsets().empty());
  // Each row of the second record is a run byte and an index, two bytes, so row 1 starts at offset
  // 2 and its pixel uses entry 4. This read also rebuilds the index that is checked next.
  EXPECT_EQ(image->getPixel(Point(0, 1)).word() & 0xFFFFFF, smallPalette()[4].word() & 0xFFFFFF);
  EXPECT_EQ(image->rowOffsets(), (std::vector<std::int32_t>{0, 2, 4}));
  image->release();
}
