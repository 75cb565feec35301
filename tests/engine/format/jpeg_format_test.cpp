// JPEG reading against files written by libjpeg itself, and the engine's
// writer read back.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/format/jpeg_format.h"
#include "engine/gui/status.h"
#include "engine/image/image24.h"
#include "engine/image/image32.h"
#include "tests/engine/format/format_test_util.h"
#include "tests/support/report_capture.h"

namespace {

// Rows of one red, green, blue colour.
std::vector<Bytes> flatRows(std::uint32_t width, std::uint32_t height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  Bytes row;
  for (std::uint32_t x = 0; x < width; ++x) row.insert(row.end(), {r, g, b});
  return std::vector<Bytes>(height, row);
}

TEST(JpegFormat, MatchesOnlyJfif) {
  JpegFormat jpeg;
  const Bytes jfif = makeJpeg(8, 8, 3, flatRows(8, 8, 255, 0, 0));
  const Bytes exif = makeJpeg(8, 8, 3, flatRows(8, 8, 255, 0, 0), 90, true);
  EXPECT_TRUE(jpeg.matches(jfif.data()));
  EXPECT_FALSE(jpeg.matches(exif.data()));
  EXPECT_EQ(jpeg.headerSize(), 10u);
  EXPECT_STREQ(jpeg.extension().text(), "jpeg");
}

TEST(JpegFormat, ReadsColourInEngineOrder) {
  struct Case {
    const char* name;
    std::uint8_t r, g, b;
  } cases[] = {{"red", 255, 0, 0}, {"green", 0, 255, 0}, {"blue", 0, 0, 255}, {"mixed", 200, 100, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JpegFormat jpeg;
    ReportCapture capture;
    Held image(readBytes(jpeg, makeJpeg(16, 8, 3, flatRows(16, 8, c.r, c.g, c.b))));
    ASSERT_NE(image.image, nullptr);
    EXPECT_TRUE(capture.empty());
    EXPECT_NE(dynamic_cast<Image24*>(image.image), nullptr);
    EXPECT_EQ(image.image->size(), Point(16, 8));
    ImageLock lock(image.image);
    const std::uint8_t* p = image.image->pixels() + 3 * 5;
    EXPECT_NEAR(p[2], c.r, 3);
    EXPECT_NEAR(p[1], c.g, 3);
    EXPECT_NEAR(p[0], c.b, 3);
  }
}

TEST(JpegFormat, GreyFilesAreRefusedSilently) {
  std::vector<Bytes> rows(8, Bytes(8, 128));
  JpegFormat jpeg;
  ReportCapture capture;
  EXPECT_EQ(readBytes(jpeg, makeJpeg(8, 8, 1, rows)), nullptr);
  EXPECT_TRUE(capture.empty());
}

TEST(JpegFormat, CorruptAndTruncatedFilesGiveNull) {
  const Bytes good = makeJpeg(32, 32, 3, flatRows(32, 32, 10, 200, 30));
  const Bytes arithmetic = makeJpeg(32, 32, 3, flatRows(32, 32, 10, 200, 30), 90, false, false, true);
  Bytes junk = {0xFF, 0xD8};
  for (int i = 0; i < 200; ++i) junk.push_back(static_cast<std::uint8_t>(i * 37 + 11));
  Bytes badMarker = good;
  badMarker[3] = 0x01;  // an APP0 that is no marker
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"cut after the header", Bytes(good.begin(), good.begin() + good.size() / 2)},
      {"cut in the tables", Bytes(good.begin(), good.begin() + 30)},
      {"arithmetic cut in the data", Bytes(arithmetic.begin(), arithmetic.end() - 12)},
      {"junk after the start of image", junk},
      {"broken marker", badMarker},
      {"empty", Bytes()},
      {"not a jpeg", Bytes(100, 0x41)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JpegFormat jpeg;
    ReportCapture capture;
    EXPECT_EQ(readBytes(jpeg, c.bytes), nullptr);
    ASSERT_EQ(capture.count(), 1u);
    EXPECT_NE(capture.last().find("Cannot read jpeg"), std::string::npos);
    EXPECT_EQ(capture.reports()[0].source, "format-jpeg");
  }
}

// Sizes the file cannot fill are refused before the picture is allocated:
// sequential files need two bits a block, and progressive ones may hold no
// more than the decoder's memory bound in coefficients. Arithmetic coding
// codes a flat block in a sliver of a bit and its data may stop short, so
// its files are bounded as progressive ones are: a 300-byte one claiming
// 16384 x 16384 pixels came back as a 768 MB picture.
TEST(JpegFormat, SizesTheDataCannotFillAreRefused) {
  const std::vector<Bytes> rows = flatRows(16, 16, 90, 120, 200);
  struct Case {
    const char* name;
    Bytes bytes;
    const char* message;
  } cases[] = {
      {"baseline", withJpegSize(makeJpeg(16, 16, 3, rows), 16384, 16384),
       "size 16384 x 16384 needs more data than the file holds"},
      {"progressive", withJpegSize(makeJpeg(16, 16, 3, rows, 90, false, true), 16384, 16384),
       "size 16384 x 16384 needs more than the 256 MB a decode may hold"},
      {"arithmetic", withJpegSize(makeJpeg(16, 16, 3, rows, 90, false, false, true), 16384, 16384),
       "size 16384 x 16384 needs more than the 256 MB a decode may hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JpegFormat jpeg;
    ReportCapture capture;
    EXPECT_EQ(readBytes(jpeg, c.bytes), nullptr);
    ASSERT_EQ(capture.count(), 1u);
    EXPECT_NE(capture.last().find(c.message), std::string::npos) << capture.last();
  }
}

// The bounds leave real pictures alone: the most compressible there is, one
// flat colour, a progressive file and an arithmetic one.
TEST(JpegFormat, FlatAndProgressivePicturesStillRead) {
  struct Case {
    const char* name;
    std::uint32_t side;
    bool progressive;
    bool arithmetic;
  } cases[] = {{"flat 2048", 2048, false, false},
               {"progressive flat 1024", 1024, true, false},
               {"arithmetic flat 1024", 1024, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JpegFormat jpeg;
    ReportCapture capture;
    Held image(readBytes(jpeg, makeJpeg(c.side, c.side, 3, flatRows(c.side, c.side, 90, 120, 200), 90, false,
                                        c.progressive, c.arithmetic)));
    ASSERT_NE(image.image, nullptr);
    EXPECT_TRUE(capture.empty());
    EXPECT_EQ(image.image->size(),
              Point(static_cast<std::int32_t>(c.side), static_cast<std::int32_t>(c.side)));
    ImageLock lock(image.image);
    const std::uint8_t* last = image.image->pixels() + image.image->pitch() * (image.image->height() - 1);
    EXPECT_NEAR(last[2], 90, 3);
    EXPECT_NEAR(last[1], 120, 3);
    EXPECT_NEAR(last[0], 200, 3);
  }
}

// The file with its last scan (which runs to the end of image marker)
// repeated.
Bytes withLastScanRepeated(const Bytes& jpeg, std::int32_t times) {
  std::size_t last = 0;
  for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) last = i;
  const std::size_t end = jpeg.size() - 2;  // the end of image marker
  Bytes out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(end));
  for (std::int32_t n = 0; n < times; ++n)
    out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(last),
               jpeg.begin() + static_cast<std::ptrdiff_t>(end));
  out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(end), jpeg.end());
  return out;
}

// Every scan is a pass over all blocks of its components, whatever data it
// carries: a 700 KB file of 20000 scans of end-of-band runs over 4096 x
// 4096 pixels kept a checked build busy for 40 seconds. Files with more
// scans than any encoder writes are refused as the scans are read; real
// progressive files still read (above).
TEST(JpegFormat, FilesOfEndlessScansAreRefused) {
  const std::vector<Bytes> rows = flatRows(16, 16, 90, 120, 200);
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"progressive", withLastScanRepeated(makeJpeg(16, 16, 3, rows, 90, false, true), 600)},
      {"progressive arithmetic", withLastScanRepeated(makeJpeg(16, 16, 3, rows, 90, false, true, true), 600)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JpegFormat jpeg;
    ReportCapture capture;
    EXPECT_EQ(readBytes(jpeg, c.bytes), nullptr);
    ASSERT_EQ(capture.count(), 1u);
    EXPECT_NE(capture.last().find("Cannot read jpeg: more than 500 scans"), std::string::npos)
        << capture.last();
  }
}

class CountingStatus : public Status {
 public:
  using Status::setProgress;
  void setProgress(std::int32_t done, std::int32_t total) override { calls.push_back({done, total}); }
  std::vector<std::pair<std::int32_t, std::int32_t>> calls;
};

TEST(JpegFormat, WriteOnePixel) {
  Image24* image = Image24::create(Point(1, 1));
  std::int32_t written = 0;
  Bytes file = writeBytes([&](BOStream& out) { return JpegFormat::write(*image, out, 80); }, &written);
  ASSERT_GT(file.size(), 100u);
  EXPECT_EQ(written, static_cast<std::int32_t>(file.size()));
  EXPECT_EQ(file[0], 0xFF);
  EXPECT_EQ(file[1], 0xD8);
  EXPECT_EQ(file[file.size() - 2], 0xFF);
  EXPECT_EQ(file[file.size() - 1], 0xD9);
  // Baseline: a start-of-frame 0 marker.
  bool baseline = false;
  for (std::size_t i = 0; i + 1 < file.size(); ++i) baseline |= file[i] == 0xFF && file[i + 1] == 0xC0;
  EXPECT_TRUE(baseline);
  JpegFormat jpeg;
  EXPECT_TRUE(jpeg.matches(file.data()));
  Held back(readBytes(jpeg, file));
  ASSERT_NE(back.image, nullptr);
  EXPECT_EQ(back.image->size(), Point(1, 1));
  image->release();
}

TEST(JpegFormat, WriteQuality80ReadsBackCloseWithProgress) {
  // A smooth picture in a 32-bit image: the writer takes blue, green, red.
  Image32* image = Image32::create(Point(40, 24));
  {
    ImageLock lock(image);
    for (std::int32_t y = 0; y < 24; ++y)
      for (std::int32_t x = 0; x < 40; ++x)
        image->setPixel(Point(x, y), Color32::rgb(static_cast<std::uint8_t>(x * 6), static_cast<std::uint8_t>(y * 10),
                                                  static_cast<std::uint8_t>(200 - x * 2), 77));
  }
  CountingStatus status;
  Bytes file = writeBytes([&](BOStream& out) { return JpegFormat::write(*image, out, 80, &status); });
  ASSERT_EQ(status.calls.size(), 24u);
  EXPECT_EQ(status.calls.front(), std::make_pair(1, 24));
  EXPECT_EQ(status.calls.back(), std::make_pair(24, 24));
  EXPECT_EQ(image->lockCount(), 0);
  JpegFormat jpeg;
  Held back(readBytes(jpeg, file));
  ASSERT_NE(back.image, nullptr);
  EXPECT_NE(dynamic_cast<Image24*>(back.image), nullptr);
  EXPECT_EQ(back.image->size(), Point(40, 24));
  EXPECT_LE(maxColourDifference(image, back.image), 12);
  image->release();
}

TEST(JpegFormat, WriteOfAnEmptyImageFails) {
  Image24* image = Image24::create(Point(0, 0));
  ReportCapture capture;
  std::int32_t written = -1;
  writeBytes([&](BOStream& out) { return JpegFormat::write(*image, out, 80); }, &written);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(capture.countContaining("Cannot write jpeg"), 1u);
  image->release();
}

}  // namespace
