// The game window on a real X server: the display chain opens the window,
// a known back buffer is flushed to it, and the X server's own picture of
// the window (taken by a separate program) must show those pixels.
//
// The test program runs itself again under a virtual X server (xvfb-run);
// that inner run does the work. Without xvfb-run or a capture program the
// test is skipped.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/display/display_manager.h"
#include "engine/display/win32_window_display.h"
#include "engine/event/event_manager.h"
#include "engine/image/image.h"
#include "platform/window/window.h"
#include "platform/window/window_system.h"
#include "tests/engine/display/display_test_support.h"

namespace {

namespace fs = std::filesystem;

bool have(const char* program) {
  std::string command = std::string("command -v ") + program + " > /dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
  std::uint32_t at(int x, int y) const {
    std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return (static_cast<std::uint32_t>(rgb[i]) << 16) | (static_cast<std::uint32_t>(rgb[i + 1]) << 8) | rgb[i + 2];
  }
};

// A binary portable pixmap with 8- or 16-bit channels (the high byte of a
// 16-bit channel is kept).
bool readPixmap(const std::string& bytes, Picture& out) {
  std::istringstream in(bytes);
  std::string magic;
  in >> magic;
  if (magic != "P6") return false;
  auto number = [&in](int& value) {
    for (;;) {
      in >> std::ws;
      if (in.peek() != '#') break;
      std::string comment;
      std::getline(in, comment);
    }
    return static_cast<bool>(in >> value);
  };
  int maximum = 0;
  if (!number(out.width) || !number(out.height) || !number(maximum)) return false;
  if (maximum != 255 && maximum != 65535) return false;
  in.get();
  std::size_t size = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 3;
  std::size_t step = maximum == 255 ? 1 : 2;
  std::vector<unsigned char> raw(size * step);
  in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
  if (static_cast<std::size_t>(in.gcount()) != raw.size()) return false;
  out.rgb.resize(size);
  for (std::size_t i = 0; i < size; ++i) out.rgb[i] = raw[i * step];
  return true;
}

class XServer : public DisplayTest {};

void runInside();

TEST_F(XServer, TheGameWindowShowsItsBackBuffer) {
  const char* inside = std::getenv("KEZ_UNDER_XVFB");
  if (inside && *inside) {
    runInside();
    return;
  }
  if (!have("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  if (!have("import") && !have("xwd")) GTEST_SKIP() << "no program to capture a window (import, xwd)";
  fs::path self = fs::read_symlink("/proc/self/exe");
  std::random_device random;
  fs::path output = fs::temp_directory_path() / ("kez_xserver_" + std::to_string(random()) + ".txt");
  // The X libraries keep memory until the process ends; the inner run is
  // about pixels, the leak checks are the headless runs' job.
  std::string command = "KEZ_UNDER_XVFB=1 ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 1024x768x24' '" +
                        self.string() + "' --gtest_filter=XServer.* > '" + output.string() + "' 2>&1";
  int status = std::system(command.c_str());
  std::string printed = readAll(output);
  std::error_code ignored;
  fs::remove(output, ignored);
  ASSERT_TRUE(WIFEXITED(status)) << printed;
  EXPECT_EQ(WEXITSTATUS(status), 0) << printed;
  EXPECT_NE(printed.find("[  PASSED  ] 1 test"), std::string::npos) << printed;
}

// Captures the window by its X id as a pixmap.
bool capture(std::uint64_t id, Picture& picture) {
  std::random_device random;
  fs::path file = fs::temp_directory_path() / ("kez_capture_" + std::to_string(random()) + ".ppm");
  char idText[32];
  std::snprintf(idText, sizeof idText, "0x%llx", static_cast<unsigned long long>(id));
  std::string command;
  if (have("import")) {
    command = std::string("import -window ") + idText + " 'ppm:" + file.string() + "' 2>/dev/null";
  } else {
    command = std::string("xwd -silent -id ") + idText + " | convert xwd:- 'ppm:" + file.string() + "' 2>/dev/null";
  }
  bool taken = std::system(command.c_str()) == 0 && readPixmap(readAll(file), picture);
  std::error_code ignored;
  fs::remove(file, ignored);
  return taken;
}

void runInside() {
  ASSERT_TRUE(displayManager.create());
  Display* display = displayManager.createDisplay(String());
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->getName(), "dd7Display");
  // A resizable window is at least 800 by 600.
  ASSERT_TRUE(display->setMode(800, 600, 0));
  Image* back = display->getBackBuffer();
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->width(), 800);
  ASSERT_EQ(back->height(), 600);
  // Four quarters and one marker pixel.
  const Color32 red{0, 0, 255, 255}, green{0, 255, 0, 255}, blue{255, 0, 0, 255}, white{255, 255, 255, 255},
      marker{0x56, 0x34, 0x12, 255};
  display->lockBackBuffer();
  back->rect(Rect(0, 0, 400, 300), red, true);
  back->rect(Rect(400, 0, 800, 300), green, true);
  back->rect(Rect(0, 300, 400, 600), blue, true);
  back->rect(Rect(400, 300, 800, 600), white, true);
  back->setPixel(Point(7, 9), marker);
  display->unlockBackBuffer();
  auto* windowed = static_cast<Win32WindowDisplay*>(display);
  plat::HWND hwnd = windowed->window().hwnd;
  // Let the server map and expose the window; paints show the back buffer
  // again.
  for (int i = 0; i < 20; ++i) {
    eventManager.processEvents();
    display->flush(RectList(), nullptr);
    plat::Sleep(10);
  }
  std::uint64_t id = plat::nativeWindowId(hwnd);
  ASSERT_NE(id, 0u);
  Picture picture;
  ASSERT_TRUE(capture(id, picture));
  ASSERT_EQ(picture.width, 800);
  ASSERT_EQ(picture.height, 600);
  EXPECT_EQ(picture.at(40, 40), 0xFF0000u);
  EXPECT_EQ(picture.at(799, 10), 0x00FF00u);
  EXPECT_EQ(picture.at(10, 599), 0x0000FFu);
  EXPECT_EQ(picture.at(400, 300), 0xFFFFFFu);
  EXPECT_EQ(picture.at(399, 299), 0xFF0000u);
  EXPECT_EQ(picture.at(7, 9), 0x123456u);
  EXPECT_EQ(picture.at(8, 9), 0xFF0000u);
  display->release();
}

}  // namespace
