// The GDI display: a resizable window over a DIB section on the desktop's
// depth, the 16-bit layout test pixel, a desktop it cannot draw on, and
// flushes of dirty rectangles.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/display/gdi_image.h"
#include "engine/display/win32_display.h"
#include "engine/image/image.h"
#include "platform/window/gdi.h"
#include "platform/window/window.h"
#include "platform/window/window_system.h"
#include "tests/engine/display/display_test_support.h"
#include "tests/support/report_capture.h"

using namespace plat;

namespace {

using Lines = std::vector<std::string>;

// Each test starts with a new display that has no window; setMode opens the window and builds the
// back buffer over a DIB section, and recreateBuffers or a resize rebuilds the buffer for the
// window that is there. The tests choose the desktop's depth and make calls fail through the
// shared windowFaults, which must be set before the mode set or resize it is meant to affect.
// Results are seen in the back buffer, in the pixels the window shows, in captured warnings and in
// the events the recorder collects. TearDown releases the display before the base class takes down
// its own state.
class Win32DisplayTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    display = new Win32Display;
  }
  void TearDown() override {
    display->release();
    DisplayTest::TearDown();
  }

  // Read afresh at each call, because a failed mode set or destroy leaves it null. A test that
  // must recognise the same window later keeps its own copy.
  HWND hwnd() { return display->window().hwnd; }

  Win32Display* display = nullptr;
  // Taking the events also empties the recorder, so tests take once to discard earlier events and
  // again to see what one step posted.
  EventRecorder recorder;
};

// The channels are in the order blue, green, red, alpha; shownPixel gives this colour as 0xFF0000.
const Color32 red{0, 0, 255, 255};
const Color32 white{255, 255, 255, 255};

// The asked depth has no influence: the image class follows the desktop. The rounds share one
// display, so the later ones also set a mode while a window is already open.
TEST_F(Win32DisplayTest, AResizableWindowWhateverTheDepthAsked) {
  for (std::int32_t depth : {0, 16, 32}) {
    SCOPED_TRACE(depth);
    ASSERT_TRUE(display->setMode(800, 600, depth));
    EXPECT_FALSE(display->isFullscreen());
    EXPECT_FALSE(display->isFlipping());
    EXPECT_TRUE(windowState(hwnd()).resizable);
    Image* back = display->getBackBuffer();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->className(), "GDIImage32");
    EXPECT_EQ(back->width(), 800);
    EXPECT_EQ(back->height(), 600);
    EXPECT_TRUE(display->canDraw());
  }
  EXPECT_EQ(display->getName(), "GDI Display");
  std::vector<DisplayMode*> modes;
  display->getModes(modes);
  ASSERT_EQ(modes.size(), 1u);
  EXPECT_EQ(modes[0]->name, "Windowed");
  EXPECT_EQ(modes[0]->flags & 1, 1);
  // The single windowed mode names no size of its own, so its width is 0.
  EXPECT_EQ(modes[0]->width, 0);
}

// The overridden rows make the pixel read back contradict the desktop's real layout, which proves
// that the pixel decides: black on a 5-6-5 desktop still gives the 5-5-5 mask 0x7C00. A value that
// is neither of the two known answers fails the mode set.
TEST_F(Win32DisplayTest, The16BitLayoutComesFromTheTestPixel) {
  const struct {
    const char* name;
    bool is565;
    bool override;
    COLORREF readBack;
    bool opens;
    std::uint32_t redMask;
  } cases[] = {
      {"5-5-5 desktop", false, false, 0, true, 0x7C00},
      {"5-6-5 desktop", true, false, 0, true, 0xF800},
      {"read back black", true, true, 0x000000, true, 0x7C00},
      {"read back 0x000800", false, true, 0x000800, true, 0xF800},
      {"anything else", true, true, 0x080808, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Resetting first keeps an override from one row out of the next, as the display and the
    // faults are shared by the rounds.
    windowFaults().reset();
    windowFaults().desktopBits = 16;
    windowFaults().desktop565 = c.is565;
    windowFaults().overridePixelReadBack = c.override;
    windowFaults().pixelReadBack = c.readBack;
    ReportCapture warnings;
    EXPECT_EQ(display->setMode(800, 600, 0), c.opens);
    if (c.opens) {
      Image* back = display->getBackBuffer();
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(back->className(), "GDIImage16");
      EXPECT_EQ(back->pixelFormat().redMask, c.redMask);
      EXPECT_EQ(warnings.texts(), Lines{});
    } else {
      EXPECT_EQ(warnings.texts(), Lines{"win32_display(309): warning: CreateDIBSection failed\n"});
      // The window opened by the previous row must be gone too, not just the new one refused.
      EXPECT_EQ(hwnd(), nullptr);
    }
  }
}

TEST_F(Win32DisplayTest, TheTestPixelIsPutBack) {
  windowFaults().desktopBits = 16;
  ASSERT_TRUE(display->setMode(800, 600, 0));
  HDC dc = GetDC(hwnd());
  SetPixel(dc, 0, 0, RGB(255, 255, 255));
  // The colour is read back instead of assumed, since a 16-bit desktop may not hold white exactly.
  // It must not be black, or a pixel left black by the test would pass for a restored one.
  COLORREF before = GetPixel(dc, 0, 0);
  EXPECT_NE(before, 0u);
  ReleaseDC(hwnd(), dc);
  ASSERT_TRUE(display->recreateBuffers());
  dc = GetDC(hwnd());
  EXPECT_EQ(GetPixel(dc, 0, 0), before);
  ReleaseDC(hwnd(), dc);
}

// The two depths fail at different steps: at 8 bits no section is made, while at 24 bits it is the
// image for the back buffer that is lacking. Both must end alike, with no window, no buffer and no
// event posted.
TEST_F(Win32DisplayTest, ADesktopItCannotDrawOnFailsTheModeSet) {
  const struct {
    int bits;
    Lines warnings;
  } cases[] = {
      // No image for a packed 24-bit desktop: the mode set must fail so that
      // start-up's fallbacks run, not leave a display that never draws.
      {24, {"win32_display(331): warning: No back buffer on a 24-bit desktop\n"}},
      {8, {"win32_display(309): warning: CreateDIBSection failed\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    windowFaults().desktopBits = c.bits;
    ReportCapture warnings;
    recorder.take();
    EXPECT_FALSE(display->setMode(800, 600, 0));
    EXPECT_EQ(warnings.texts(), c.warnings);
    EXPECT_EQ(display->getBackBuffer(), nullptr);
    EXPECT_FALSE(display->canDraw());
    EXPECT_EQ(hwnd(), nullptr);
    EXPECT_EQ(recorder.take(), Lines{});
  }
}

TEST_F(Win32DisplayTest, ASectionThatCannotBeMadeClosesTheWindow) {
  windowFaults().failCreateDIBSection = true;
  ReportCapture warnings;
  EXPECT_FALSE(display->setMode(800, 600, 0));
  EXPECT_EQ(warnings.texts(), Lines{"win32_display(309): warning: CreateDIBSection failed\n"});
  EXPECT_EQ(hwnd(), nullptr);
  // The same display must open once sections can be made again, so a failure may leave nothing
  // behind that blocks a later mode set.
  windowFaults().failCreateDIBSection = false;
  EXPECT_TRUE(display->setMode(800, 600, 0));
}

// A rebuild the window asks for keeps the window when its section cannot be
// made: only the buffers go, so the player still has a window to close and
// the next resize brings the buffers back.
TEST_F(Win32DisplayTest, AResizeWhoseSectionCannotBeMadeKeepsTheWindow) {
  ASSERT_TRUE(display->setMode(800, 600, 0));
  // Kept to prove below that the window survives and is not replaced by a new one.
  HWND shown = hwnd();
  // A good resize first, so that there is a last good size to retry.
  SetWindowPos(shown, nullptr, 0, 0, 850, 620, SWP_NOZORDER | SWP_NOMOVE);
  ASSERT_NE(display->getBackBuffer(), nullptr);
  // Every rebuild fails, the retry of the last good size too.
  windowFaults().failCreateDIBSection = true;
  {
    ReportCapture warnings;
    SetWindowPos(shown, nullptr, 0, 0, 1024, 700, SWP_NOZORDER | SWP_NOMOVE);
    // The order shows the path: 1024 by 700 fails, the last good size of 850 by 620 is tried, and
    // that fails as well. Nothing further is attempted until the next resize.
    EXPECT_EQ(warnings.texts(),
              (Lines{"win32_display(309): warning: CreateDIBSection failed\n",
                     "win32_window(364): warning: recreateBuffers failed - retry last good size\n",
                     "win32_display(309): warning: CreateDIBSection failed\n",
                     "win32_window(371): warning: recreateBuffers utterly failed\n"}));
  }
  EXPECT_EQ(display->getBackBuffer(), nullptr);
  EXPECT_EQ(display->dib, nullptr);
  EXPECT_FALSE(display->canDraw());
  ASSERT_EQ(hwnd(), shown);
  ASSERT_TRUE(IsWindow(shown));
  windowFaults().failCreateDIBSection = false;
  // Drops what was posted so far, so that the single change seen below belongs to the resize that
  // succeeds.
  recorder.take();
  SetWindowPos(shown, nullptr, 0, 0, 900, 650, SWP_NOZORDER | SWP_NOMOVE);
  Image* back = display->getBackBuffer();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->width(), 900);
  EXPECT_EQ(back->height(), 650);
  EXPECT_EQ(recorder.take(), Lines{"change"});
  display->lockBackBuffer();
  back->rect(back->bounds(), red, true);
  display->unlockBackBuffer();
  display->refreshWindow();
  // The last pixel of the 900 by 650 area shows that the new buffer is connected to the old window
  // at its full new size.
  EXPECT_EQ(shownPixel(shown, 899, 649), 0xFF0000u);
}

// A rebuild of a closed display: buffers for no window would be a display
// nobody sees, reported as working.
TEST_F(Win32DisplayTest, NoBuffersWithoutAWindow) {
  // Two states without a window are covered: a display never opened, and one opened and then
  // destroyed.
  EXPECT_FALSE(display->recreateBuffers());
  ASSERT_TRUE(display->setMode(800, 600, 0));
  display->destroy();
  recorder.take();
  EXPECT_FALSE(display->recreateBuffers());
  EXPECT_EQ(display->getBackBuffer(), nullptr);
  EXPECT_EQ(recorder.take(), Lines{});
}

TEST_F(Win32DisplayTest, FlushCopiesEachDirtyRectangle) {
  ASSERT_TRUE(display->setMode(800, 600, 0));
  recorder.take();
  Image* back = display->getBackBuffer();
  display->lockBackBuffer();
  back->rect(back->bounds(), red, true);
  display->unlockBackBuffer();
  RectList dirty;
  dirty.addRect(Rect(10, 10, 20, 20));
  RectList extra;
  // The part of this rectangle outside the first one is an L, which takes two rectangles. With the
  // first rectangle and the single far pixel that makes the four copies expected below.
  extra.addRect(Rect(15, 15, 30, 30));
  extra.addRect(Rect(100, 100, 101, 101));
  int before = presentCount(hwnd());
  display->flush(dirty, &extra);
  // One copy per rectangle of the combined list, which has no overlaps.
  EXPECT_EQ(presentCount(hwnd()), before + 4);
  EXPECT_EQ(shownPixel(hwnd(), 10, 10), 0xFF0000u);
  EXPECT_EQ(shownPixel(hwnd(), 29, 29), 0xFF0000u);
  EXPECT_EQ(shownPixel(hwnd(), 100, 100), 0xFF0000u);
  // The whole back buffer is red, so this pixel would be red too if the flush copied more than the
  // dirty rectangles.
  EXPECT_NE(shownPixel(hwnd(), 50, 50), 0xFF0000u);
  // The caller's lists are not changed.
  EXPECT_EQ(dirty.size(), 1u);
  EXPECT_EQ(extra.size(), 2u);
  // The whole client area, once.
  before = presentCount(hwnd());
  display->refreshWindow();
  EXPECT_EQ(presentCount(hwnd()), before + 1);
  EXPECT_EQ(shownPixel(hwnd(), 799, 599), 0xFF0000u);
}

TEST_F(Win32DisplayTest, OddWidthsOn16BitDesktopsStayStraight) {
  windowFaults().desktopBits = 16;
  ASSERT_TRUE(display->setMode(801, 600, 0));
  Image* back = display->getBackBuffer();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->width(), 801);
  // 801 pixels of 2 bytes are 1602 bytes, and DIB rows are padded to a multiple of 4, hence 1604.
  // A copy that stepped by 1602 would drift one pixel further on each row.
  EXPECT_EQ(back->pitch(), 1604);
  display->lockBackBuffer();
  back->rect(back->bounds(), Color32{0, 0, 0, 255}, true);
  for (std::int32_t y = 0; y < 600; ++y) back->setPixel(Point(800, y), white);
  display->unlockBackBuffer();
  display->refreshWindow();
  // The white last column is checked in the first and last rows, where a drift would be smallest
  // and largest. The black pixels below catch white that has slid left or wrapped to the next row.
  EXPECT_TRUE(shows(hwnd(), 800, 0, 0xFFFFFFu));
  EXPECT_TRUE(shows(hwnd(), 800, 599, 0xFFFFFFu));
  EXPECT_EQ(shownPixel(hwnd(), 799, 599), 0x000000u);
  EXPECT_EQ(shownPixel(hwnd(), 0, 1), 0x000000u);
}

TEST_F(Win32DisplayTest, RebuildsPostDisplayChangeAndFollowTheWindowSize) {
  ASSERT_TRUE(display->setMode(800, 600, 0));
  EXPECT_EQ(recorder.take(), Lines{"change"});
  // The resize alone must rebuild the buffers and post exactly one event, with the display's own
  // width and height following the window.
  SetWindowPos(hwnd(), nullptr, 0, 0, 1024, 700, SWP_NOZORDER | SWP_NOMOVE);
  EXPECT_EQ(recorder.take(), Lines{"change"});
  EXPECT_EQ(display->getBackBuffer()->width(), 1024);
  EXPECT_EQ(display->width, 1024);
  EXPECT_EQ(display->height, 700);
  display->destroy();
  EXPECT_EQ(display->getBackBuffer(), nullptr);
  EXPECT_EQ(hwnd(), nullptr);
}

}  // namespace
