#pragma once
// A display for the movie player's tests: no window, a back buffer the test
// chooses, and a data folder mounted in the file manager.

#include <gtest/gtest.h>

#include <string>

#include "engine/display/display.h"
#include "engine/file/manager/file_manager.h"
#include "engine/image/image.h"
#include "engine/image/image16.h"
#include "engine/image/image32.h"
#include "tests/engine/file/win32/disk_test_support.h"
#include "tests/platform/movie/movie_test_support.h"

namespace movie_test {

class TestDisplay : public Display {
 public:
  explicit TestDisplay(Image* backBuffer) : image_(backBuffer) {}
  ~TestDisplay() override {
    if (image_) image_->release();
  }
  void destroy() override {}
  bool setMode(std::int32_t, std::int32_t, std::int32_t) override { return true; }
  Image* getBackBuffer() override { return image_; }
  bool canDraw() override { return image_ != nullptr; }
  bool isFullscreen() override { return false; }

 private:
  Image* image_;
};

// The file manager mounted on "data" below a fresh temporary folder, and the
// movie clock at 1000 ms.
class MovieFolder {
 public:
  MovieFolder() : clock(1000) {
    tree.mkdir("data");
    fileManager.setSearchPath(String((tree.path("data") + "/").c_str()));
  }
  void put(const std::string& name, const Bytes& bytes) { tree.write("data/" + name, asString(bytes)); }

  disk_test::TempTree tree;
  ClockScope clock;
};

inline std::uint32_t pixel32(Image* image, int x, int y) {
  return *reinterpret_cast<const std::uint32_t*>(image->pixels() + y * image->pitch() + x * 4);
}
inline std::uint16_t pixel16(Image* image, int x, int y) {
  return *reinterpret_cast<const std::uint16_t*>(image->pixels() + y * image->pitch() + x * 2);
}

}  // namespace movie_test
