// Pictures written by other programs (tests/data/format, made by
// make_format_fixtures.py with Pillow and ImageMagick) read pixel for pixel
// as ImageMagick reads them, JPEG within a small tolerance: the variants a
// paint program writes that the format tests' own byte layouts do not
// (top-down and OS/2 bitmaps, long headers, RLE8 jumps, padded PCX rows,
// Targa origins, interlaced and small-depth PNGs, progressive and
// subsampled JPEGs). Files of variants the readers do not take are refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/format/bmp_format.h"
#include "engine/format/jpeg_format.h"
#include "engine/format/pcx_format.h"
#include "engine/format/png_format.h"
#include "engine/format/targa_format.h"
#include "tests/engine/format/format_test_util.h"
#include "tests/support/report_capture.h"

namespace {

std::string fixturePath(const std::string& name) {
#ifdef KEZ_FORMAT_FIXTURE_DIR
  return std::string(KEZ_FORMAT_FIXTURE_DIR) + "/" + name;
#else
  const char* root = std::getenv("KEZ_SOURCE_DIR");
  return std::string(root ? root : ".") + "/tests/data/format/" + name;
#endif
}

Bytes fixture(const std::string& name) {
  std::ifstream in(fixturePath(name), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The device for the file's extension.
std::unique_ptr<ImageFormatDevice> deviceFor(const std::string& name) {
  const std::string extension = name.substr(name.rfind('.') + 1);
  if (extension == "bmp") return std::make_unique<BmpFormat>();
  if (extension == "pcx") return std::make_unique<PcxFormat>();
  if (extension == "tga") return std::make_unique<TargaFormat>();
  if (extension == "png") return std::make_unique<PngFormat>();
  return std::make_unique<JpegFormat>();
}

struct Fixture {
  const char* name;
  Point size;
  int tolerance;
};

// Reads the fixture and compares it with its .rgba file.
void expectReadAsExpected(const Fixture& c) {
  SCOPED_TRACE(c.name);
  const std::string name = c.name;
  const Bytes bytes = fixture(name);
  const Bytes expected = fixture(name.substr(0, name.rfind('.')) + ".rgba");
  ASSERT_EQ(expected.size(), std::size_t(c.size.x) * c.size.y * 4);
  auto device = deviceFor(name);
  ASSERT_GE(bytes.size(), device->headerSize());
  EXPECT_TRUE(device->matches(bytes.data()));

  ReportCapture warnings;
  Held image(readBytes(*device, bytes));
  ASSERT_NE(image.image, nullptr);
  EXPECT_TRUE(warnings.empty()) << warnings.last();
  ASSERT_EQ(image.image->size(), c.size);
  const std::vector<Color32> pixels = pixelsOf(image.image);
  int worst = 0;
  std::size_t worstAt = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint8_t* e = &expected[4 * i];
    const int difference = std::max({std::abs(pixels[i].r - e[0]), std::abs(pixels[i].g - e[1]),
                                     std::abs(pixels[i].b - e[2]), std::abs(pixels[i].a - e[3])});
    if (difference > worst) {
      worst = difference;
      worstAt = i;
    }
  }
  EXPECT_LE(worst, c.tolerance) << "at (" << worstAt % c.size.x << ", " << worstAt / c.size.x << ")";
}

TEST(OutsideFixtures, ReadAsTheOtherProgramsReadThem) {
  const Fixture fixtures[] = {
      {"bmp_top_down_8.bmp", Point(7, 5), 0},
      {"bmp_top_down_24.bmp", Point(7, 5), 0},
      {"bmp_os2_8.bmp", Point(7, 5), 0},
      {"bmp_os2_24.bmp", Point(7, 5), 0},
      {"bmp_v5_8.bmp", Point(7, 5), 0},
      {"bmp_v5_rle8.bmp", Point(7, 5), 0},
      {"bmp_rle8_delta.bmp", Point(5, 4), 0},
      {"pcx_odd_width_padded.pcx", Point(7, 5), 0},
      {"pcx_odd_width.pcx", Point(7, 5), 0},
      {"tga_rle32_top.tga", Point(7, 5), 0},
      {"tga_rle24_bottom.tga", Point(7, 5), 0},
      {"tga_raw32_bottom.tga", Point(7, 5), 0},
      {"png_interlaced_rgba.png", Point(7, 5), 0},
      {"png_interlaced_grey.png", Point(7, 5), 0},
      {"png_grey_16.png", Point(7, 5), 0},
      {"png_grey_2.png", Point(7, 5), 0},
      {"png_palette_1.png", Point(7, 5), 0},
      {"png_palette_4.png", Point(7, 5), 0},
      {"jpeg_progressive.jpg", Point(7, 5), 2},
      {"jpeg_422.jpg", Point(7, 5), 2},
  };
  for (const Fixture& c : fixtures) expectReadAsExpected(c);
}

TEST(OutsideFixtures, VariantsNotReadAreRefused) {
  // BMP of 1, 4, 16 and 32 bits, colour-mapped and grey Targa, 1-bit PCX
  // and grey JPEG.
  for (const char* name : {"bmp_1_bit.bmp", "bmp_4_bit.bmp", "bmp_16_bit.bmp", "bmp_32_bit.bmp",
                           "tga_colour_mapped.tga", "tga_grey.tga", "pcx_1_bit.pcx", "jpeg_grey.jpg"}) {
    SCOPED_TRACE(name);
    const Bytes bytes = fixture(name);
    ASSERT_FALSE(bytes.empty());
    auto device = deviceFor(name);
    ReportCapture warnings;
    Held image(readBytes(*device, bytes));
    EXPECT_EQ(image.image, nullptr);
  }
}

}  // namespace
