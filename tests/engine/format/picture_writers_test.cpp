// What every picture writer owes its caller whatever the picture: a file
// that reads back as the picture, or 0 and nothing written.

#include <gtest/gtest.h>

#include <functional>

#include "engine/format/bmp_format.h"
#include "engine/format/pcx_format.h"
#include "engine/format/targa_format.h"
#include "engine/format/zar_format.h"
#include "engine/image/image8_pal.h"
#include "engine/image/palette.h"
#include "tests/engine/format/format_test_util.h"
#include "tests/engine/image/image_test_classes.h"
#include "tests/support/report_capture.h"

namespace {

using Writer = std::function<std::int32_t(Image&, BOStream&)>;

struct NamedWriter {
  const char* name;
  Writer write;
};

const NamedWriter writers[] = {
    {"bmp", [](Image& image, BOStream& out) { return BmpFormat::write(image, out); }},
    {"pcx", [](Image& image, BOStream& out) { return PcxFormat::write(image, out); }},
    {"tga", [](Image& image, BOStream& out) { return TargaFormat::write(image, out, true); }},
    {"zar", [](Image& image, BOStream& out) { return ZARFormat::write(image, out); }},
};

// A palettised picture, so that every writer takes it.
Image8Pal* picture(Point size) {
  auto* palette = new Palette;
  palette->resize(4);
  Image8Pal* image = Image8Pal::create(size, palette);
  palette->release();
  return image;
}

// An empty picture makes a file no reader takes, and a side past a 16-bit
// size field would be stored as another size: the writer refuses both. ZAR
// records are read by this engine alone, which takes sides up to
// formatChecks::maxSide.
TEST(PictureWriters, RefuseSizesTheirFilesCannotHold) {
  struct Case {
    Point size;
    const char* refusedBy;  // writers that must refuse, by name
  };
  const Case cases[] = {
      {Point(0, 3), "bmp pcx tga zar"}, {Point(3, 0), "bmp pcx tga zar"}, {Point(0, 0), "bmp pcx tga zar"},
      {Point(16385, 1), "zar"},         {Point(1, 16385), "zar"},         {Point(65536, 1), "pcx tga zar"},
      {Point(1, 65536), "pcx tga zar"},
  };
  for (const Case& c : cases) {
    Image8Pal* image = picture(c.size);
    ASSERT_NE(image, nullptr);
    for (const NamedWriter& writer : writers) {
      if (std::string(c.refusedBy).find(writer.name) == std::string::npos) continue;
      SCOPED_TRACE(testing::Message() << writer.name << " " << c.size.x << " x " << c.size.y);
      ReportCapture capture;
      std::int32_t written = -1;
      Bytes file = writeBytes([&](BOStream& out) { return writer.write(*image, out); }, &written);
      EXPECT_EQ(written, 0);
      EXPECT_TRUE(file.empty());
      EXPECT_EQ(capture.countContaining("Cannot write a"), 1u);
    }
    image->release();
  }
}

// The largest sides the 16-bit fields hold are written and read back.
TEST(PictureWriters, WriteTheLargestSidesTheirFieldsHold) {
  PcxFormat pcx;
  TargaFormat tga;
  for (Point size : {Point(65535, 1), Point(1, 65535)}) {
    SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
    Image8Pal* image = picture(size);
    std::int32_t written = 0;
    Bytes file = writeBytes([&](BOStream& out) { return PcxFormat::write(*image, out); }, &written);
    EXPECT_EQ(written, static_cast<std::int32_t>(file.size()));
    EXPECT_EQ(file[8] | file[9] << 8, size.x - 1);
    EXPECT_EQ(file[10] | file[11] << 8, size.y - 1);
    EXPECT_EQ(file[66] | file[67] << 8, size.x);
    file = writeBytes([&](BOStream& out) { return TargaFormat::write(*image, out, false); }, &written);
    EXPECT_EQ(written, static_cast<std::int32_t>(file.size()));
    EXPECT_EQ(file[12] | file[13] << 8, size.x);
    EXPECT_EQ(file[14] | file[15] << 8, size.y);
    EXPECT_EQ(file.size(), 18u + 3u * 65535u);
    image->release();
  }
}

// The indexes of a picture whose palette has no entries are grey levels;
// every writer stores them as such.
TEST(PictureWriters, EmptyPalettesWriteGreyLevels) {
  Image8Pal* image = Image8Pal::create(Point(3, 2));
  ASSERT_EQ(image->palette()->count(), 0u);
  {
    ImageLock hold(image);
    for (std::int32_t i = 0; i < 6; ++i) image->pixels()[i] = static_cast<std::uint8_t>(40 * i + 5);
  }
  BmpFormat bmp;
  PcxFormat pcx;
  TargaFormat tga;
  ZARFormat zar;
  ImageFormatDevice* readers[] = {&bmp, &pcx, &tga, &zar};
  for (std::size_t w = 0; w < 4; ++w) {
    SCOPED_TRACE(writers[w].name);
    Bytes file = writeBytes([&](BOStream& out) { return writers[w].write(*image, out); });
    Held back(readBytes(*readers[w], file));
    ASSERT_NE(back.image, nullptr);
    for (std::int32_t i = 0; i < 6; ++i) {
      const auto level = static_cast<std::uint8_t>(40 * i + 5);
      EXPECT_EQ(back.image->getPixelClipped(Point(i % 3, i / 3)), (Color32{level, level, level, 255}));
    }
  }
  image->release();
}

// A surface that cannot be locked has no pixels to give: a writer that
// went on would store zeros as the picture and report it written.
TEST(PictureWriters, WriteNothingOfAPictureThatCannotBeLocked) {
  for (const NamedWriter& writer : writers) {
    SCOPED_TRACE(writer.name);
    auto* surface = new image_test::CountingSurface(Point(4, 3));
    surface->failLock = true;
    std::int32_t written = -1;
    Bytes file = writeBytes([&](BOStream& out) { return writer.write(*surface, out); }, &written);
    EXPECT_EQ(written, 0);
    EXPECT_TRUE(file.empty());
    EXPECT_EQ(surface->lockCount(), 0);
    surface->release();
  }
}

}  // namespace
