// Every reader over every truncation of a valid file, and over files with
// damaged bytes: truncated files give a warning and null; damaged ones give
// an image or null, never a crash (the asan build checks every access).

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <memory>
#include <random>

#include "engine/format/bmp_format.h"
#include "engine/format/jpeg_format.h"
#include "engine/format/pcx_format.h"
#include "engine/format/png_format.h"
#include "engine/format/targa_format.h"
#include "engine/format/zar_format.h"
#include "engine/image/image8_pal.h"
#include "engine/image/image_zar.h"
#include "engine/image/palette.h"
#include "engine/image/image.h"
#include "tests/engine/format/format_test_util.h"
#include "tests/support/report_capture.h"

namespace {

// One valid file and the reader for it. The shared pointer lets copies of a sample use the same
// device, which lives until the last copy is gone.
struct Sample {
  const char* name;
  std::shared_ptr<ImageFormatDevice> device;
  Bytes bytes;
};

// Builds one valid file per format variant. The truncation test needs every shorter prefix to
// fail, so a file must not end in bytes that its reader could do without. Keep to that when adding
// a sample.
std::vector<Sample> samples() {
  std::vector<Sample> out;
  // Devices are reference counted, so the deleter calls release instead of delete.
  auto device = [](ImageFormatDevice* d) {
    return std::shared_ptr<ImageFormatDevice>(d, [](ImageFormatDevice* p) { p->release(); });
  };
  std::vector<Color32> palette;
  for (int i = 0; i < 16; ++i) palette.push_back(Color32::rgb(static_cast<std::uint8_t>(i * 16), 0, 0));

  BmpLayout plain;  // 8 bits, 4 wide: rows carry no padding
  plain.width = 4;
  plain.height = 3;
  plain.coloursUsed = 16;
  plain.palette = palette;
  plain.pixelData = bmpRows({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}});
  out.push_back({"bmp 8-bit", device(new BmpFormat), makeBmp(plain)});
  BmpLayout rle = plain;
  rle.compression = 1;
  // Uses each kind of code once or more: a run, the end of a line, an absolute run of four (even,
  // so no padding), a delta of one column, and the end of the bitmap. That end code comes last, so
  // losing one byte already leaves it incomplete.
  rle.pixelData = {4, 1, 0, 0, 0, 4, 1, 2, 3, 4, 0, 0, 2, 9, 0, 2, 1, 0, 1, 5, 0, 1};
  out.push_back({"bmp RLE8", device(new BmpFormat), makeBmp(rle)});
  BmpLayout colour;
  colour.bits = 24;
  colour.width = 4;
  colour.height = 2;
  // Rows of 12 bytes are a multiple of 4 and need no padding.
  colour.pixelData = bmpRows({Bytes(12, 7), Bytes(12, 9)});
  out.push_back({"bmp 24-bit", device(new BmpFormat), makeBmp(colour)});
  BmpLayout core = plain;
  core.headerSize = 12;
  // The short header cannot state a colour count, so the file has to hold all 256 entries.
  core.palette.resize(256);
  out.push_back({"bmp core", device(new BmpFormat), makeBmp(core)});

  PcxLayout pcx;
  pcx.xmax = 4;
  pcx.ymax = 1;
  pcx.bytesPerLine = 6;
  // A byte with its top two bits set is a run count: 195 is 192 + 3, three times 1. With 2, 3 and
  // 0 that fills the 6 bytes of the first line; 194 starts the second with two 4s.
  pcx.encodedRows = {195, 1, 2, 3, 0, 194, 4, 5, 6, 7, 0};
  out.push_back({"pcx", device(new PcxFormat), makePcx(pcx)});

  TgaLayout tga;
  tga.width = 3;
  tga.height = 2;
  tga.depth = 32;
  tga.identification = "id";
  tga.data.assign(24, 3);
  out.push_back({"tga", device(new TargaFormat), makeTga(tga)});
  TgaLayout tgaRle = tga;
  tgaRle.imageType = 10;
  tgaRle.depth = 24;
  // 0x82 is a run of three pixels, as the high bit marks a run and the rest is the count less one.
  // 0x02 announces three literal pixels, which gives the six of 3 by 2.
  tgaRle.data = {0x82, 1, 2, 3, 0x02, 4, 5, 6, 7, 8, 9, 1, 2, 3};
  out.push_back({"tga RLE", device(new TargaFormat), makeTga(tgaRle)});

  for (std::int32_t type : {PNG_COLOR_TYPE_RGB_ALPHA, PNG_COLOR_TYPE_PALETTE}) {
    PngLayout png;
    png.width = 6;
    png.height = 4;
    png.colourType = type;
    png.palette = palette;
    const std::size_t rowBytes = type == PNG_COLOR_TYPE_PALETTE ? 6 : 24;
    for (int y = 0; y < 4; ++y) {
      Bytes row(rowBytes);
      // The remainder keeps the values below 16, so they are valid indexes into the 16-entry
      // palette as well.
      for (std::size_t x = 0; x < rowBytes; ++x) row[x] = static_cast<std::uint8_t>((x * 7 + y * 3) % 16);
      png.rows.push_back(row);
    }
    out.push_back({type == PNG_COLOR_TYPE_PALETTE ? "png palette" : "png RGBA", device(new PngFormat), makePng(png)});
  }

  std::vector<Bytes> rows;
  for (int y = 0; y < 16; ++y) {
    Bytes row;
    for (int x = 0; x < 16; ++x) row.insert(row.end(), {static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 16), 77});
    rows.push_back(row);
  }
  out.push_back({"jpeg", device(new JpegFormat), makeJpeg(16, 16, 3, rows)});

  auto* zarPalette = new Palette;
  zarPalette->setGreyRamp();
  Image8Pal* indexes = Image8Pal::create(Point(5, 3), zarPalette);
  zarPalette->release();
  {
    ImageLock lock(indexes);
    for (int i = 0; i < 15; ++i) indexes->pixels()[i] = static_cast<std::uint8_t>(i * 9);
  }
  auto* zar = new ImageZAR(indexes, false);
  indexes->release();
  out.push_back({"zar", device(new ZARFormat), writeBytes([&](BOStream& stream) {
                   zar->write(stream);
                   return 0;
                 })});
  zar->release();
  return out;
}

// Every pixel of a small image, a sample of rows of a large one.
void checkImage(Image* image) {
  if (image == nullptr) return;
  EXPECT_GE(image->width(), 1);
  EXPECT_GE(image->height(), 1);
  EXPECT_EQ(image->lockCount(), 0);
  {
    ImageLock lock(image);
    // Up to 127 rows the step is 1; a height of 640 gives 10. Damaged headers can ask for large
    // pictures, and this bounds the time spent on them.
    const std::int32_t step = std::max<std::int32_t>(1, image->height() / 64);
    // Volatile, so the compiler has to carry out the pixel reads that the loop is there for.
    volatile std::uint32_t sum = 0;
    for (std::int32_t y = 0; y < image->height(); y += step)
      for (std::int32_t x = 0; x < image->width(); ++x) sum = sum + image->getPixel(Point(x, y)).word();
  }
  image->release();
}

TEST(DamagedInput, EveryTruncationGivesAWarningAndNull) {
  for (const Sample& sample : samples()) {
    SCOPED_TRACE(sample.name);
    {
      // The whole file must load first, otherwise a null for a shorter one would prove nothing.
      Image* whole = readBytes(*sample.device, sample.bytes);
      ASSERT_NE(whole, nullptr);
      whole->release();
    }
    // Starts with the empty file and ends one byte short of the whole.
    for (std::size_t n = 0; n < sample.bytes.size(); ++n) {
      SCOPED_TRACE(n);
      ReportCapture capture;
      Image* image = readBytes(*sample.device, Bytes(sample.bytes.begin(), sample.bytes.begin() + n));
      EXPECT_EQ(image, nullptr);
      EXPECT_GE(capture.count(), 1u);
      checkImage(image);
      if (image != nullptr || capture.empty()) break;  // one report per sample is enough
    }
  }
}

TEST(DamagedInput, DamagedBytesNeverCrash) {
  // The fixed seed makes a failure repeatable. All samples draw from the same generator, so adding
  // one changes the damage done to those after it.
  std::mt19937 random(12345);
  for (const Sample& sample : samples()) {
    SCOPED_TRACE(sample.name);
    ReportCapture capture;  // keeps the expected warnings quiet
    for (int round = 0; round < 400; ++round) {
      Bytes damaged = sample.bytes;
      const int flips = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < flips; ++i) {
        std::size_t at = random() % damaged.size();
        // Odd rounds put in a random byte; even rounds flip a single bit, which keeps the value
        // close to a valid one.
        damaged[at] = (round & 1) ? static_cast<std::uint8_t>(random()) : static_cast<std::uint8_t>(damaged[at] ^ (1u << (random() % 8)));
      }
      checkImage(readBytes(*sample.device, damaged));
      // The same bytes go through the second entry point too. Both calls hand over references,
      // which checkImage releases.
      std::vector<Image*> all = readAllBytes(*sample.device, damaged);
      for (Image* image : all) checkImage(image);
    }
  }
}

}  // namespace
