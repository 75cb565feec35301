// What every picture writer owes its caller whatever the picture: a file
// that reads back as the picture, or 0 and nothing written.

#include <gtest/gtest.h>

#include <functional>

#include "engine/format/bmp_format.h"
#include "engine/format/pcx_format.h"
#include "engine/format/targa_format.h"
#include "engine/format/zar_format.h"
#include "engine/image/image24.h"
#include "engine/image/image32.h"
#include "engine/image/image8_pal.h"
#include "engine/image/palette.h"
#include "tests/engine/format/format_test_util.h"
#include "tests/engine/image/image_test_classes.h"
#include "tests/engine/image/image_test_util.h"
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

// A palettised picture with a full palette, whose rows begin with a run of
// 66 equal indexes (longer than a PCX or ZAR run holds, of a value PCX
// must escape) where they are that wide, then vary.
Image8Pal* palettisedPicture(Point size) {
  auto* palette = new Palette;
  palette->resize(256);
  for (std::uint32_t i = 0; i < 256; ++i) {
    const Color32 c = image_test::patternColour(static_cast<std::int32_t>(i), 0);
    palette->setEntry(i, Color32::rgb(c.r, c.g, c.b));
  }
  Image8Pal* image = Image8Pal::create(size, palette);
  palette->release();
  ImageLock hold(image);
  for (std::int32_t y = 0; y < size.y; ++y)
    for (std::int32_t x = 0; x < size.x; ++x)
      image->pixels()[std::int64_t{y} * image->pitch() + x] =
          static_cast<std::uint8_t>(x < 66 && size.x >= 66 ? 200 + y : x * 37 + y * 11);
  return image;
}

// What each writer's file reads back as, pixel for pixel, at the sizes
// where rows are padded or runs end: one pixel, one row, one column,
// widths that are not a multiple of 4, rows longer than one run. Files
// without alpha read back opaque.
TEST(PictureWriters, FilesReadBackPixelForPixelAtOddSizes) {
  BmpFormat bmp;
  PcxFormat pcx;
  TargaFormat tga;
  ZARFormat zar;
  struct Route {
    const NamedWriter& writer;
    ImageFormatDevice& reader;
    bool keepsAlpha;
    bool palettisedOnly;
  };
  const NamedWriter tga24{"tga 24",
                          [](Image& image, BOStream& out) { return TargaFormat::write(image, out, false); }};
  const Route routes[] = {{writers[0], bmp, false, false},
                          {writers[1], pcx, false, true},
                          {tga24, tga, false, false},
                          {writers[2], tga, true, false},
                          {writers[3], zar, false, true}};
  const Point sizes[] = {Point(1, 1), Point(1, 7),  Point(7, 1),  Point(3, 3),  Point(5, 2),
                         Point(6, 5), Point(13, 3), Point(66, 2), Point(130, 3)};
  for (Point size : sizes) {
    Image* pictures[] = {palettisedPicture(size), Image24::create(size), Image32::create(size)};
    image_test::fillPattern(pictures[1], 1);
    image_test::fillPattern(pictures[2], 2);
    for (Image* picture : pictures) {
      const bool palettised = picture == pictures[0];
      for (const Route& route : routes) {
        if (route.palettisedOnly && !palettised) continue;
        SCOPED_TRACE(testing::Message() << route.writer.name << " " << size.x << " x " << size.y << " from "
                                        << static_cast<int>(picture->pixelFormat().bitsPerPixel) << " bits");
        ReportCapture capture;
        Bytes file = writeBytes([&](BOStream& out) { return route.writer.write(*picture, out); });
        Held back(readBytes(route.reader, file));
        ASSERT_NE(back.image, nullptr);
        EXPECT_TRUE(capture.empty()) << capture.last();
        ASSERT_EQ(back.image->size(), size);
        std::vector<Color32> expected = pixelsOf(picture);
        if (!route.keepsAlpha)
          for (Color32& c : expected) c.a = 255;
        EXPECT_EQ(pixelsOf(back.image), expected);
      }
    }
    for (Image* picture : pictures) picture->release();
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
