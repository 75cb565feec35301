// The game window on a real X server: the display chain opens the window,
// a known back buffer is flushed to it, and the X server's own picture of
// the window (taken by a separate program) must show those pixels.
//
// The test program runs itself again under a virtual X server (xvfb-run);
// that inner run does the work. Without xvfb-run or a capture program the
// test is skipped.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/display/display_manager.h"
#include "engine/display/win32_window_display.h"
#include "engine/event/event_manager.h"
#include "engine/image/image.h"
#include "platform/window/window.h"
#include "platform/window/window_system.h"
#include "tests/engine/display/display_test_support.h"
#include "tests/support/x_capture.h"

namespace {

using x_capture::Picture;

class XServer : public DisplayTest {};

void runInside();

TEST_F(XServer, TheGameWindowShowsItsBackBuffer) {
  x_capture::workUnderXvfb("XServer.*", runInside);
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
  ASSERT_TRUE(x_capture::capture(id, picture));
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
