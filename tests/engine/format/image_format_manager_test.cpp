// The format manager: header sniffing, reading through the devices, and the
// cache of pictures by path with its 4 MiB budget.

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "engine/file/manager/file_manager.h"
#include "engine/format/bmp_format.h"
#include "engine/format/image_format_manager.h"
#include "engine/format/jpeg_format.h"
#include "engine/format/pcx_format.h"
#include "engine/format/png_format.h"
#include "engine/format/targa_format.h"
#include "engine/format/zar_format.h"
#include "engine/format/zar_proxy.h"
#include "engine/file/ram_file.h"
#include "engine/image/image8_pal.h"
#include "engine/image/image32.h"
#include "engine/image/image_zar.h"
#include "engine/image/palette.h"
#include "tests/engine/format/format_test_util.h"
#include "tests/support/report_capture.h"

namespace {

namespace fs = std::filesystem;

// One small file of every format.
Bytes smallBmp() {
  BmpLayout layout;
  layout.bits = 24;
  layout.width = 2;
  layout.height = 2;
  layout.pixelData = bmpRows({{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
  return makeBmp(layout);
}
Bytes smallPng(std::int32_t colourType = PNG_COLOR_TYPE_RGB_ALPHA) {
  PngLayout layout;
  layout.width = 2;
  layout.height = 2;
  layout.colourType = colourType;
  const std::size_t samples = colourType == PNG_COLOR_TYPE_RGB_ALPHA ? 8 : colourType == PNG_COLOR_TYPE_RGB ? 6 : 2;
  layout.rows = {Bytes(samples, 200), Bytes(samples, 100)};
  return makePng(layout);
}
Bytes smallJpeg(bool exif = false) { return makeJpeg(8, 8, 3, std::vector<Bytes>(8, Bytes(24, 90)), 90, exif); }
Bytes smallTga() {
  TgaLayout layout;
  layout.width = 2;
  layout.height = 1;
  layout.data = {1, 2, 3, 4, 5, 6};
  return makeTga(layout);
}
Bytes smallPcx() {
  PcxLayout layout;
  layout.xmax = 1;
  layout.bytesPerLine = 2;
  layout.encodedRows = {1, 2};
  return makePcx(layout);
}
Bytes smallZar() {
  auto* palette = new Palette;
  palette->setGreyRamp();
  Image8Pal* source = Image8Pal::create(Point(3, 2), palette);
  palette->release();
  auto* zar = new ImageZAR(source, false);
  source->release();
  Bytes bytes = writeBytes([&](BOStream& out) {
    zar->write(out);
    return 0;
  });
  zar->release();
  return bytes;
}

// Runs the manager's read over bytes in memory.
Image* managerRead(ImageFormatManager& manager, const Bytes& bytes, ImageFormatDevice** device = nullptr) {
  Bytes copy = bytes;
  auto* file = new RamFile;
  file->open(copy.data(), static_cast<std::int32_t>(copy.size()));
  BIStream in(false, file);
  if (device != nullptr) {
    *device = manager.findFormat(in);
    return nullptr;
  }
  return manager.read(in);
}

class FormatManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    // Runs of both builds may share the temporary folder.
    folder_ = fs::temp_directory_path() / ("kez_format_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    wasCreated_ = fileManager.created;
    fileManager.created = true;
    fileManager.setSearchPath(folder_.string().c_str());
    ASSERT_TRUE(manager_.create());
  }
  void TearDown() override {
    fileManager.setSearchPath("");
    fileManager.created = wasCreated_;
    fs::remove_all(folder_);
  }
  void writeFile(const std::string& name, const Bytes& bytes) {
    std::ofstream out(folder_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  fs::path folder_;
  bool wasCreated_ = false;
  ImageFormatManager manager_;
};

TEST(FormatManagerCreate, NeedsTheFileManager) {
  const bool wasCreated = fileManager.created;
  fileManager.created = false;
  ImageFormatManager manager;
  {
    ReportCapture fatals(fatalErrorRecord, 1);
    EXPECT_FALSE(manager.create());
    ASSERT_EQ(fatals.count(), 1u);
    EXPECT_EQ(fatals.last(), std::string("format_manager(") + std::to_string(fatals.reports()[0].line) +
                                 "): **fatal error**: fileManager not created\n");
  }
  std::vector<ImageFormatDevice*> devices;
  manager.getFormatDevices(devices);
  EXPECT_TRUE(devices.empty());
  EXPECT_EQ(manager.maxHeaderSize(), 0u);
  fileManager.created = wasCreated;
}

TEST_F(FormatManagerTest, DevicesInOrder) {
  std::vector<ImageFormatDevice*> devices;
  manager_.getFormatDevices(devices);
  std::vector<std::string> names;
  for (ImageFormatDevice* device : devices) names.push_back(device->className().text());
  EXPECT_EQ(names, (std::vector<std::string>{"BmpFormat", "PngFormat", "JpegFormat", "TargaFormat", "PcxFormat",
                                             "ZARFormat"}));
  EXPECT_EQ(manager_.maxHeaderSize(), 17u);
  // Each device is held by the manager.
  EXPECT_EQ(devices[0]->referenceCount(), 1);
  // create again registers nothing more.
  EXPECT_TRUE(manager_.create());
  manager_.getFormatDevices(devices);
  EXPECT_EQ(devices.size(), 6u);

  ImageFormatDevice* tga = devices[3];
  tga->retain();
  manager_.removeDevice(tga);
  EXPECT_EQ(manager_.maxHeaderSize(), 10u);
  EXPECT_EQ(tga->referenceCount(), 1);
  manager_.addDevice(nullptr);
  manager_.addDevice(tga);
  EXPECT_EQ(manager_.maxHeaderSize(), 17u);
  tga->release();
}

TEST_F(FormatManagerTest, SniffingChoosesTheDevice) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* device;
  } cases[] = {{"bmp", smallBmp(), "BmpFormat"},   {"png", smallPng(), "PngFormat"},
               {"jpeg", smallJpeg(), "JpegFormat"}, {"tga", smallTga(), "TargaFormat"},
               {"pcx", smallPcx(), "PcxFormat"},   {"zar", smallZar(), "ZARFormat"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageFormatDevice* device = nullptr;
    managerRead(manager_, c.bytes, &device);
    ASSERT_NE(device, nullptr);
    EXPECT_STREQ(device->className().text(), c.device);
    // And read goes through it from the file's start.
    Held image(managerRead(manager_, c.bytes));
    ASSERT_NE(image.image, nullptr);
  }
}

TEST_F(FormatManagerTest, UnrecognisedHeaders) {
  const Bytes zarTag = {'<', 'z', 'a', 'r', '>'};
  struct Case {
    const char* name;
    Bytes bytes;
    std::string warning;
  } cases[] = {
      {"empty file", Bytes(), "Cannot read 17 bytes of header during image load"},
      {"the zar tag without its zero byte", zarTag, "Could not match file format with any implemented device"},
      {"an Exif JPEG", smallJpeg(true), "Could not match file format with any implemented device"},
      {"text", Bytes(40, 'x'), "Could not match file format with any implemented device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportCapture capture;
    EXPECT_EQ(managerRead(manager_, c.bytes), nullptr);
    ASSERT_EQ(capture.count(), 1u);
    EXPECT_NE(capture.last().find(c.warning), std::string::npos) << capture.last();
    EXPECT_EQ(capture.reports()[0].source, "format_manager");
  }
}

// A file shorter than the largest header still reaches a device whose own
// header fits.
TEST_F(FormatManagerTest, ShortFilesReachShortHeaders) {
  const Bytes bmp = smallBmp();
  ImageFormatDevice* device = nullptr;
  managerRead(manager_, Bytes(bmp.begin(), bmp.begin() + 10), &device);
  ASSERT_NE(device, nullptr);
  EXPECT_STREQ(device->className().text(), "BmpFormat");
  ReportCapture capture;
  EXPECT_EQ(managerRead(manager_, Bytes(bmp.begin(), bmp.begin() + 10)), nullptr);
  EXPECT_EQ(capture.countContaining("Cannot read bmp header"), 1u);
}

// Of two devices that accept a header, the one registered first reads it.
class NamedDevice : public ImageFormatDevice {
 public:
  explicit NamedDevice(std::uint8_t bits) : bits_(bits) {}
  bool matches(const std::uint8_t* header) const override { return header[0] == 'Q'; }
  std::uint32_t headerSize() const override { return 1; }
  Image* read(BIStream&) override {
    return Image32::create(Point(bits_, 1));
  }
  String extension() const override { return "q"; }

 private:
  std::uint8_t bits_;
};

TEST_F(FormatManagerTest, FirstRegisteredDeviceWins) {
  ImageFormatManager manager;
  auto* first = new NamedDevice(1);
  auto* second = new NamedDevice(2);
  manager.addDevice(first);
  manager.addDevice(second);
  first->release();
  second->release();
  Held image(managerRead(manager, Bytes{'Q', 'Q'}));
  ASSERT_NE(image.image, nullptr);
  EXPECT_EQ(image.image->width(), 1);
}

// A device registered before create comes first; create still registers
// the six formats, once, however often it is called.
TEST_F(FormatManagerTest, CreateAfterAnEarlierDeviceRegistersTheFormats) {
  ImageFormatManager manager;
  auto* own = new NamedDevice(3);
  manager.addDevice(own);
  own->release();
  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE(call);
    EXPECT_TRUE(manager.create());
    std::vector<ImageFormatDevice*> devices;
    manager.getFormatDevices(devices);
    std::vector<std::string> names;
    for (ImageFormatDevice* device : devices) names.push_back(device->className().text());
    EXPECT_EQ(names, (std::vector<std::string>{"ImageFormatDevice", "BmpFormat", "PngFormat", "JpegFormat",
                                               "TargaFormat", "PcxFormat", "ZARFormat"}));
    EXPECT_EQ(manager.maxHeaderSize(), 17u);
  }
  Held bmp(managerRead(manager, smallBmp()));
  ASSERT_NE(bmp.image, nullptr);
  EXPECT_EQ(bmp.image->size(), Point(2, 2));
  Held own3(managerRead(manager, Bytes{'Q'}));
  ASSERT_NE(own3.image, nullptr);
  EXPECT_EQ(own3.image->width(), 3);
}

TEST_F(FormatManagerTest, ReadAllAndLoad) {
  writeFile("pic.png", smallPng());
  std::vector<Image*> images{nullptr};
  EXPECT_EQ(manager_.loadAll("pic.png", images), 2);
  for (Image* image : images) image->release();
  EXPECT_EQ(manager_.loadAll("missing.png", images), 0);
  EXPECT_TRUE(images.empty());

  // loadImage is not cached: each call reads the file into a new image.
  Held a(manager_.loadImage("pic.png"));
  Held b(manager_.loadImage("pic.png"));
  ASSERT_NE(a.image, nullptr);
  ASSERT_NE(b.image, nullptr);
  EXPECT_NE(a.image, b.image);
  EXPECT_NE(dynamic_cast<Image32*>(a.image), nullptr);
  EXPECT_EQ(manager_.loadImage("missing.png"), nullptr);
  EXPECT_EQ(manager_.cache().pathCount(), 0u);
}

TEST_F(FormatManagerTest, GetImageGivesZarImages) {
  writeFile("a.png", smallPng());
  writeFile("b.bmp", smallBmp());
  const Bytes zar = smallZar();
  writeFile("c.zar", zar);
  for (const char* path : {"a.png", "b.bmp", "c.zar"}) {
    SCOPED_TRACE(path);
    Held image(manager_.getImage(path));
    ASSERT_NE(image.image, nullptr);
    EXPECT_NE(dynamic_cast<ImageZAR*>(image.image), nullptr);
    EXPECT_STREQ(image.image->pixelFormat().name.text(), "zar");
  }
  // A ZAR file comes back as it was written.
  Held c(manager_.getImage("c.zar"));
  Bytes again = writeBytes([&](BOStream& out) {
    static_cast<ImageZAR*>(c.image)->write(out);
    return 0;
  });
  EXPECT_EQ(again, zar);
}

TEST_F(FormatManagerTest, AZarPictureItsRunsCannotFillIsRefused) {
  // The small record made to claim 4000 by 4000 pixels while its runs hold
  // its two rows of three: it would draw nothing, and a font cut from it or
  // a cursor saving what lies under it made pictures of the size it claims
  // (at 16384 by 16384, gigabytes and half a minute for a 1 KB file).
  Bytes claims = smallZar();
  for (std::size_t at : {8u, 12u}) {
    const std::int32_t side = 4000;
    std::memcpy(&claims[at], &side, 4);
  }
  writeFile("claims.zar", claims);
  writeFile("sound.zar", smallZar());
  ReportCapture capture;
  EXPECT_EQ(manager_.loadImage("claims.zar"), nullptr);
  ASSERT_GE(capture.count(), 1u);
  EXPECT_NE(capture.last().find("ZAR run data ends in row 0 of 4000"), std::string::npos) << capture.last();
  EXPECT_EQ(manager_.getImage("claims.zar"), nullptr);
  std::vector<Image*> images{nullptr};
  EXPECT_EQ(manager_.loadAll("claims.zar", images), 0);
  EXPECT_TRUE(images.empty());
  // A sound record still loads, its check made once.
  const std::size_t warnings = capture.count();
  Held sound(manager_.getImage("sound.zar"));
  ASSERT_NE(sound.image, nullptr);
  EXPECT_EQ(sound.image->width(), 3);
  EXPECT_EQ(manager_.loadAll("sound.zar", images), 1);
  for (Image* image : images) image->release();
  EXPECT_EQ(capture.count(), warnings);
}

// A record's size is refused with one warning: the record's own reader
// names a side below 1, the format's size check one past its limit.
TEST(ZarFormatRead, ARefusedSizeWarnsOnce) {
  struct Case {
    std::int32_t width;
    std::int32_t height;
    const char* warning;
  };
  const Case cases[] = {{0, 2, "Incorrect image size"},
                        {3, 0, "Incorrect image size"},
                        {-1, -1, "Incorrect image size"},
                        {20000, 2, "zar size 20000 x 2 refused"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    Bytes record = smallZar();
    std::memcpy(&record[8], &c.width, 4);
    std::memcpy(&record[12], &c.height, 4);
    ZARFormat format;
    ReportCapture capture;
    EXPECT_EQ(readBytes(format, record), nullptr);
    ASSERT_EQ(capture.count(), 1u);
    EXPECT_NE(capture.last().find(c.warning), std::string::npos) << capture.last();
  }
}

TEST_F(FormatManagerTest, GetImageSharesOneDecodedCopy) {
  writeFile("a.png", smallPng());
  ReportCapture capture;
  EXPECT_EQ(manager_.getImage(""), nullptr);
  EXPECT_EQ(manager_.cache().pathCount(), 0u);
  EXPECT_EQ(manager_.cache().used(), 0u);

  ImageZAR* first = manager_.getImage("a.png", false);
  ImageZAR* second = manager_.getImage("a.png", true);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  // One reference for each caller and one for the cache.
  EXPECT_EQ(first->referenceCount(), 3);
  // The option counts only when the path is first asked for.
  ZARProxy* proxy = manager_.cache().find("a.png");
  ASSERT_NE(proxy, nullptr);
  EXPECT_FALSE(proxy->alphaOption);
  EXPECT_EQ(manager_.cache().used(), first->memoryUsage());
  EXPECT_EQ(manager_.cache().count(), 1u);
  first->release();
  second->release();
  EXPECT_TRUE(capture.empty());
}

// The file manager opens a path whichever separator it is written with, so
// the cache keeps one picture for all the spellings.
TEST_F(FormatManagerTest, BothSeparatorsShareOnePicture) {
  fs::create_directories(folder_ / "gui" / "icons");
  writeFile("gui/icons/a.png", smallPng());
  Held first(manager_.getImage("gui/icons/a.png"));
  ASSERT_NE(first.image, nullptr);
  for (const char* spelling : {"gui\\icons\\a.png", "gui\\icons/a.png"}) {
    SCOPED_TRACE(spelling);
    Held again(manager_.getImage(spelling));
    EXPECT_EQ(again.image, first.image);
    EXPECT_EQ(manager_.cache().find(spelling), manager_.cache().find("gui/icons/a.png"));
  }
  EXPECT_EQ(manager_.cache().pathCount(), 1u);
  EXPECT_EQ(manager_.cache().count(), 1u);
  EXPECT_EQ(manager_.cache().used(), first.image->memoryUsage());
}

TEST_F(FormatManagerTest, NamesWithoutExtension) {
  writeFile("exact", smallBmp());
  writeFile("exact.zar", smallZar());
  writeFile("both.zar", smallZar());
  writeFile("both.png", smallPng());
  writeFile("onlypng.png", smallPng(PNG_COLOR_TYPE_RGB));
  struct Case {
    const char* path;
    std::int32_t width;  // the BMP and PNG pictures are 2 wide, the ZAR one 3
  } cases[] = {{"exact", 2}, {"both", 3}, {"onlypng", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Held image(manager_.getImage(c.path));
    ASSERT_NE(image.image, nullptr);
    EXPECT_EQ(image.image->width(), c.width);
  }
}

TEST_F(FormatManagerTest, FailedLoadsAreTriedAgain) {
  EXPECT_EQ(manager_.getImage("later"), nullptr);
  EXPECT_EQ(manager_.cache().pathCount(), 1u);
  EXPECT_EQ(manager_.cache().count(), 0u);
  writeFile("later.png", smallPng());
  Held image(manager_.getImage("later"));
  EXPECT_NE(image.image, nullptr);
  EXPECT_EQ(manager_.cache().pathCount(), 1u);
}

// Grey noise: a ZAR image of about width + width / 63 bytes per row.
Bytes noisePng(std::uint32_t side, std::uint32_t seed) {
  std::mt19937 random(seed);
  PngLayout layout;
  layout.width = side;
  layout.height = side;
  layout.colourType = PNG_COLOR_TYPE_GRAY;
  for (std::uint32_t y = 0; y < side; ++y) {
    Bytes row(side);
    for (auto& v : row) v = static_cast<std::uint8_t>(random());
    layout.rows.push_back(row);
  }
  return makePng(layout);
}

TEST_F(FormatManagerTest, BudgetEvictsTheLeastRecentlyFetched) {
  for (const char* name : {"a", "b", "c", "d"}) writeFile(std::string(name) + ".png", noisePng(1024, name[0]));
  auto& cache = manager_.cache();
  EXPECT_EQ(cache.budget(), 4194304u);

  auto fetch = [&](const char* path) { return manager_.getImage(path); };
  ImageZAR* a = fetch("a");
  ASSERT_NE(a, nullptr);
  const std::uint32_t size = a->memoryUsage();
  // Three pictures fit, four do not.
  ASSERT_LE(3 * std::uint64_t{size}, cache.budget());
  ASSERT_GT(4 * std::uint64_t{size}, cache.budget());

  Held b(fetch("b"));
  Held c(fetch("c"));
  Held again(fetch("a"));  // a becomes the most recent
  EXPECT_EQ(cache.count(), 3u);
  Held d(fetch("d"));
  // b was fetched least recently and goes; the others stay.
  EXPECT_EQ(cache.count(), 3u);
  EXPECT_LE(cache.used(), cache.budget());
  EXPECT_EQ(cache.find("b")->object, nullptr);
  EXPECT_EQ(cache.find("b")->size, 0u);
  EXPECT_NE(cache.find("a")->object, nullptr);
  EXPECT_EQ(cache.mostRecent(), cache.find("d"));
  EXPECT_EQ(cache.leastRecent(), cache.find("c"));

  // The evicted picture stays valid for its holder; the next request reads
  // the file again into a new image.
  EXPECT_EQ(b.image->referenceCount(), 1);
  EXPECT_EQ(b.image->width(), 1024);
  ImageLock lock(b.image);
  (void)b.image->getPixel(Point(1023, 1023));
  Held b2(fetch("b"));
  ASSERT_NE(b2.image, nullptr);
  EXPECT_NE(b2.image, b.image);
  EXPECT_EQ(cache.leastRecent(), cache.find("a"));
  a->release();
}

// A picture larger than the whole budget pushes every other one out and
// stays itself.
TEST_F(FormatManagerTest, OnePictureOverTheBudget) {
  writeFile("small.png", smallPng());
  writeFile("huge.png", noisePng(2100, 7));
  Held small(manager_.getImage("small"));
  Held huge(manager_.getImage("huge"));
  ASSERT_NE(huge.image, nullptr);
  ASSERT_GT(huge.image->memoryUsage(), ImageFormatManager::cacheBudget);
  EXPECT_EQ(manager_.cache().count(), 1u);
  EXPECT_EQ(manager_.cache().mostRecent(), manager_.cache().find("huge"));
  EXPECT_EQ(manager_.cache().find("small")->object, nullptr);
}

TEST_F(FormatManagerTest, ReadZarConvertsOtherPictures) {
  // A 32-bit picture with alpha becomes runs with transparent and
  // translucent pixels.
  PngLayout layout;
  layout.width = 3;
  layout.height = 1;
  layout.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  layout.rows = {{255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0}};
  Bytes png = makePng(layout);
  auto* file = new RamFile;
  file->open(png.data(), static_cast<std::int32_t>(png.size()));
  BIStream in(false, file);
  Held zar(manager_.readZAR(in, false));
  ASSERT_NE(zar.image, nullptr);
  ImageLock lock(zar.image);
  EXPECT_EQ(zar.image->getPixel(Point(0, 0)), Color32::red);
  EXPECT_EQ(zar.image->getPixel(Point(1, 0)).a, 128);
  EXPECT_EQ(zar.image->getPixel(Point(2, 0)), (Color32{0, 0, 0, 0}));
}

}  // namespace
