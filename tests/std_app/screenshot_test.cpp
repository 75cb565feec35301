// Screenshots on release of the Print Screen key: the next free name, the
// file written through the format's writer, and formats without a writer
// leaving no file behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/event/event_manager.h"
#include "engine/event/input_events.h"
#include "engine/event/keys.h"
#include "engine/file/string_file.h"
#include "engine/format/bmp_format.h"
#include "engine/format/jpeg_format.h"
#include "engine/stream/binary_stream.h"
#include "platform/file/file_faults.h"
#include "std_app/std_app.h"
#include "tests/std_app/fake_services.h"
#include "tests/support/report_capture.h"

namespace {

namespace fs = std::filesystem;
using fakes::FakeServices;

// The lowest free number wins, not the one after the highest: with only 0001 taken the answer is
// 0000. Names with another extension, or with more text after it as in "vkez0000.jpg.old", do not
// occupy a number.
TEST(ScreenshotName, FirstFreeNumberIgnoringCase) {
  const struct {
    std::vector<const char*> listed;
    const char* extension;
    const char* expected;
  } cases[] = {
      {{}, "jpg", "vkez0000.jpg"},
      {{"vkez0000.jpg", "VKEZ0001.JPG"}, "jpg", "vkez0002.jpg"},
      {{"vkez0001.jpg"}, "jpg", "vkez0000.jpg"},
      {{"vkez0000.bmp", "vkez0000.jpg.old"}, "jpg", "vkez0000.jpg"},
      {{"vkez0000.bmp", "Vkez0001.Bmp", "vkez0002.jpg"}, "bmp", "vkez0002.bmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    std::vector<String> listed(c.listed.begin(), c.listed.end());
    EXPECT_EQ(nextScreenshotName(listed, c.extension), c.expected);
  }
  // Past four digits the number just grows.
  std::vector<String> many;
  // Takes 0000 to 9999; %04d sets a least width only, so the next name has five digits.
  for (int n = 0; n < 10000; ++n) {
    String name;
    String::format(name, "vkez%04d.png", n);
    many.push_back(name);
  }
  EXPECT_EQ(nextScreenshotName(many, "png"), "vkez10000.png");
}

class Screenshot : public testing::Test {
 protected:
  // Each test gets its own randomly named folder, so pictures left by another run cannot shift the
  // numbers.
  void SetUp() override {
    std::random_device random;
    folder_ = fs::temp_directory_path() / ("kez_screenshot_" + std::to_string(random()));
    fs::create_directories(folder_);
    application_ = std::make_unique<StandardApplication>(fakes_.services());
    ASSERT_TRUE(application_->init());
    fakes_.fileManager.setSearchPath((folder_.string() + "/").c_str());
    Image* picture = fakes::makeImage(4, 3, 32);
    for (std::int32_t y = 0; y < 3; ++y)
      for (std::int32_t x = 0; x < 4; ++x) picture->putPixelClipped(Point(x, y), Color32{0x10, 0x80, 0xF0, 0xFF});
    // Put in after init, because DisplayFake::setMode swaps an existing back buffer for a fresh
    // image and the painted pixels would be lost.
    fakes_.display().backBuffer.reset(picture);
  }
  // GoogleTest calls this even when an assert in SetUp failed. The application is taken down while
  // the managers it points at still exist.
  void TearDown() override {
    if (application_) application_->uninit();
    application_.reset();
    std::error_code ignored;
    // The error_code overload does not throw, so a folder that cannot be removed does not fail the
    // test.
    fs::remove_all(folder_, ignored);
  }

  void releaseKey(std::uint8_t key) {
    // Posting alone is not enough; the flush delivers the event, so any screenshot has been tried
    // by the time this returns.
    fakes_.eventManager.postEvent(KeyReleaseEvent(0, 0, key, 0));
    fakes_.eventManager._flushEvents();
  }

  std::vector<std::string> shots() const {
    std::vector<std::string> names;
    // No folder counts as no shots; the iterator would throw on a missing one.
    if (!fs::exists(folder_ / "screenshots")) return names;
    for (const auto& entry : fs::directory_iterator(folder_ / "screenshots"))
      names.push_back(entry.path().filename().string());
    // Directory order is unspecified. Sorting goes by byte value, which puts "VKEZ0001.JPG" ahead
    // of "vkez0000.jpg".
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string content(const char* name) const {
    // Binary mode keeps the bytes untranslated for the comparison with written(). A file that
    // cannot be opened reads as an empty string.
    std::ifstream in(folder_ / "screenshots" / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // What the writer makes of the back buffer, written straight to memory.
  std::string written(bool jpeg, std::int32_t quality) {
    auto* file = new StringFile;
    {
      // The inner block ends the stream before the bytes are taken and the file is released.
      // Quality matters to the JPEG branch alone.
      BOStream stream(true, file);
      Image& image = *fakes_.display().getBackBuffer();
      if (jpeg) JpegFormat::write(image, stream, quality);
      else BmpFormat::write(image, stream);
    }
    String bytes = file->string();
    file->release();
    return std::string(bytes.text(), bytes.length());
  }

  // Declared before application_ and so destroyed after it, as the application holds pointers into
  // it.
  FakeServices fakes_;
  fs::path folder_;
  std::unique_ptr<StandardApplication> application_;
};

TEST_F(Screenshot, PrintScreenReleaseWritesTheNextJpegAtQuality80) {
  releaseKey(keyPrintScreen);
  // The second release finds the first picture in the folder and moves on to 0001.
  releaseKey(keyPrintScreen);
  EXPECT_EQ(shots(), (std::vector<std::string>{"vkez0000.jpg", "vkez0001.jpg"}));
  const std::string shot = content("vkez0000.jpg");
  ASSERT_GT(shot.size(), 4u);
  // FF D8 is the marker that opens a JPEG file.
  EXPECT_EQ(shot.substr(0, 2), "\xFF\xD8");
  EXPECT_EQ(shot, written(true, 80));
  // Shows that quality changes the bytes for this picture; otherwise the match at 80 would prove
  // nothing about the setting.
  EXPECT_NE(shot, written(true, 10));
}

// Covers both halves of the condition: a release of the wrong key, then a press of the right one.
TEST_F(Screenshot, OtherKeysAndPressesTakeNone) {
  releaseKey(keyPause);
  fakes_.eventManager.postEvent(KeyPressEvent(0, 0, keyPrintScreen, 0));
  fakes_.eventManager._flushEvents();
  EXPECT_TRUE(shots().empty());
}

TEST_F(Screenshot, NamesTakenInAnyCaseAreSkipped) {
  fs::create_directories(folder_ / "screenshots");
  // 0000 is taken in lower case and 0001 in upper case, so the shot has to land on 0002 and leave
  // the old content alone.
  std::ofstream(folder_ / "screenshots" / "vkez0000.jpg") << "old";
  std::ofstream(folder_ / "screenshots" / "VKEZ0001.JPG") << "old";
  application_->takeScreenshot();
  EXPECT_EQ(shots(), (std::vector<std::string>{"VKEZ0001.JPG", "vkez0000.jpg", "vkez0002.jpg"}));
  EXPECT_EQ(content("vkez0000.jpg"), "old");
}

TEST_F(Screenshot, BmpFormat) {
  // SetUp builds a new application for each test, so this choice does not carry over.
  application_->screenshotFormat = StandardApplication::bmpScreenshot;
  application_->takeScreenshot();
  EXPECT_EQ(shots(), std::vector<std::string>{"vkez0000.bmp"});
  const std::string shot = content("vkez0000.bmp");
  EXPECT_EQ(shot.substr(0, 2), "BM");
  EXPECT_EQ(shot, written(false, 0));
}

TEST_F(Screenshot, PngLeavesNoFile) {
  ReportCapture warnings(warningRecord);
  application_->screenshotFormat = StandardApplication::pngScreenshot;
  application_->takeScreenshot();
  // Compared whole, with prefix and line end, so any change to the message has to be made here
  // too.
  EXPECT_EQ(warnings.texts(), std::vector<std::string>{"std_app(160): warning: png write not implemented yet\n"});
  // Even the folder must be missing: the format is refused before anything is created on disk.
  EXPECT_FALSE(fs::exists(folder_ / "screenshots"));
}

// A full disk leaves no cut picture, and says so; the next shot takes the
// same number.
TEST_F(Screenshot, AShotTheDiskCannotTakeLeavesNoFileAndWarns) {
  ReportCapture warnings(warningRecord);
  plat::fileFaults().failWrites = 1;
  application_->takeScreenshot();
  // The fault setting is shared state; cleared here, it lets the second shot through and does not
  // reach later tests.
  plat::fileFaults().failWrites = 0;
  EXPECT_TRUE(shots().empty());
  ASSERT_EQ(warnings.texts().size(), 1u);
  EXPECT_NE(warnings.texts()[0].find("Failed to write the screenshot screenshots/vkez0000.jpg"), std::string::npos);
  application_->takeScreenshot();
  // The number is 0000 again because the failed shot left no file to be listed.
  EXPECT_EQ(shots(), std::vector<std::string>{"vkez0000.jpg"});
}

// Without the folder's list the next free name is not known: the shot is
// refused with a warning rather than written over the first picture. The
// next shot, listed, takes the next number.
TEST_F(Screenshot, AFolderThatCannotBeListedTakesNoShotAndWarns) {
  // Folder and old picture exist before the fault is armed, so a shot that took the failed listing
  // for an empty folder would pick 0000 and overwrite "old".
  fs::create_directories(folder_ / "screenshots");
  std::ofstream(folder_ / "screenshots" / "vkez0000.jpg") << "old";
  ReportCapture warnings(warningRecord);
  plat::fileFaults().failLists = 1;
  application_->takeScreenshot();
  plat::fileFaults().failLists = 0;
  EXPECT_EQ(shots(), std::vector<std::string>{"vkez0000.jpg"});
  EXPECT_EQ(content("vkez0000.jpg"), "old");
  ASSERT_EQ(warnings.texts().size(), 1u);
  EXPECT_NE(warnings.texts()[0].find("Cannot list the screenshots folder"), std::string::npos);
  application_->takeScreenshot();
  EXPECT_EQ(shots(), (std::vector<std::string>{"vkez0000.jpg", "vkez0001.jpg"}));
  EXPECT_EQ(content("vkez0000.jpg"), "old");
}

TEST_F(Screenshot, NoBackBufferNoScreenshot) {
  // With the reference emptied, getBackBuffer returns null, and the shot has to stop before it
  // creates the folder.
  fakes_.display().backBuffer.reset();
  application_->takeScreenshot();
  EXPECT_FALSE(fs::exists(folder_ / "screenshots"));
}

}  // namespace
