// The DirectDraw 3 display: its mode list and plain mode search, the flip
// chain in full screen, the clipped window, lost surfaces and the rebuild
// failures.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/display/dd3_display.h"
#include "engine/display/display_manager.h"
#include "engine/image/image.h"
#include "platform/ddraw/ddraw_faults.h"
#include "platform/window/window.h"
#include "platform/window/window_system.h"
#include "tests/engine/display/display_test_support.h"
#include "tests/support/report_capture.h"

using namespace plat;

namespace {

using Lines = std::vector<std::string>;

// Each test makes its display with makeDisplay, sets a mode and then compares what the window
// shows and which events were recorded. Faults are switched on through the shared fault settings,
// so the loops over cases reset them at the start of each round.
class DD3DisplayTest : public DirectDrawDisplayTest<DD3Display> {
 protected:
  // DirectDraw 3 registers one device; a display of it.
  void makeDisplay() {
    makeDisplayWith(initDirectDraw3, 0);
    // A failed ASSERT leaves only this helper, and the calling test would go on.
    ASSERT_EQ(devices.size(), 1u);
  }

  void paint(Color32 ground) {
    Image* back = display->getBackBuffer();
    ASSERT_NE(back, nullptr);
    // Drawing takes place between lock and unlock, and the buffer is unlocked again before a test
    // flushes or refreshes.
    display->lockBackBuffer();
    back->rect(back->bounds(), ground, true);
    display->unlockBackBuffer();
  }
};

using display_colours::green;
using display_colours::red;

TEST_F(DD3DisplayTest, AWindowOfTheRequestedClientSize) {
  makeDisplay();
  EXPECT_EQ(display->className(), "DDDisplay");
  EXPECT_EQ(display->getName(), "ddDisplay");
  // Depth 0 asks for a window of this client size. A positive depth asks for a full-screen mode.
  ASSERT_TRUE(display->setMode(900, 650, 0));
  EXPECT_FALSE(display->isFullscreen());
  EXPECT_FALSE(display->isFlipping());
  Image* back = display->getBackBuffer();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->className(), "DDImage32");
  EXPECT_EQ(back->width(), 900);
  EXPECT_EQ(back->height(), 650);
  // Taking the recorded events also empties the record, so a later take reports only what came
  // after this one.
  EXPECT_EQ(recorder.take(), Lines{"change"});
  paint(red);
  // The dirty list is empty, yet the last pixel of the 900 by 650 area must show the paint.
  display->flush(RectList(), nullptr);
  EXPECT_EQ(shownPixel(hwnd(), 899, 649), 0xFF0000u);
}

TEST_F(DD3DisplayTest, FullScreenUsesAFlipChain) {
  makeDisplay();
  ASSERT_TRUE(display->setMode(1024, 768, 16));
  EXPECT_TRUE(display->isFullscreen());
  EXPECT_TRUE(display->isFlipping());
  EXPECT_EQ(display->getBackBuffer()->className(), "DDImage16");
  paint(green);
  RectList dirty;
  // Only a 10 by 10 corner is marked dirty, but the point (1000, 700) must change too, because a
  // flip shows the whole back buffer.
  dirty.addRect(Rect(0, 0, 10, 10));
  display->flush(dirty, nullptr);
  EXPECT_TRUE(shows(hwnd(), 5, 5, 0x00FF00u));
  EXPECT_TRUE(shows(hwnd(), 1000, 700, 0x00FF00u));
  // Refreshing blits the whole back buffer to the screen.
  paint(red);
  display->refreshWindow();
  EXPECT_TRUE(shows(hwnd(), 1000, 700, 0xFF0000u));
}

TEST_F(DD3DisplayTest, AModeNotListedChangesNothing) {
  AdapterSpec adapter = defaultAdapter();
  adapter.modes = {modeSpec565(800, 600), modeSpec8(800, 600), modeSpec24(1024, 768)};
  // The adapters have to be in place before makeDisplay, which registers the devices and with them
  // their modes.
  directDrawFaults().adapters = {adapter};
  makeDisplay();
  std::vector<DisplayMode*> modes;
  display->getModes(modes);
  std::vector<std::string> names;
  for (DisplayMode* mode : modes) names.push_back(mode->name.text());
  // The 8-bit mode is left out of the list and a windowed entry stands before the adapter's own
  // modes. The 24-bit mode is listed although no image can be made for it.
  EXPECT_EQ(names, (Lines{"Windowed", "800 x 600 x 16", "1024 x 768 x 24"}));
  {
    ReportCapture warnings;
    // The size exists in 16 bits only. This display does not fall back to another depth, so the
    // search fails before a window is made.
    EXPECT_FALSE(display->setMode(800, 600, 32));
    EXPECT_EQ(warnings.texts(), Lines{"dd3_display(332): warning: Couldn't find mode: 800,600 : 32\n"});
    EXPECT_EQ(hwnd(), nullptr);
  }
  EXPECT_TRUE(display->setMode(800, 600, 16));
  {
    // A 24-bit mode has no image: the rebuild fails and the display closes.
    ReportCapture warnings;
    EXPECT_FALSE(display->setMode(1024, 768, 24));
    EXPECT_EQ(display->getBackBuffer(), nullptr);
    EXPECT_EQ(hwnd(), nullptr);
  }
}

TEST_F(DD3DisplayTest, RefreshingAWindowWaitsForTheModesSize) {
  makeDisplay();
  ASSERT_TRUE(display->setMode(800, 600, 0));
  paint(red);
  display->refreshWindow();
  EXPECT_EQ(shownPixel(hwnd(), 10, 10), 0xFF0000u);
  // The client area changed but the buffers were not rebuilt yet.
  display->window().busy = true;
  SetWindowPos(hwnd(), nullptr, 0, 0, 900, 700, SWP_NOZORDER | SWP_NOMOVE);
  display->window().busy = false;
  paint(green);
  int before = presentCount(hwnd());
  display->refreshWindow();
  // The green paint must not be presented while the two sizes differ, so the count stands still.
  EXPECT_EQ(presentCount(hwnd()), before);
}

// A rebuild the window asks for that fails gives up all it made and keeps
// the window: the player still has a window to close, no surface is held for
// a display that cannot draw, and the next resize brings the buffers back.
TEST_F(DD3DisplayTest, AResizeWhoseBuffersCannotBeMadeKeepsTheWindowAndNothingElse) {
  // Each row stops the rebuild at another point, so that the cleanup is checked with different
  // surfaces and objects already made.
  const struct {
    const char* name;
    void (*arrange)();
  } cases[] = {
      {"clipper", [] { directDrawFaults().failCreateClipper = true; }},
      {"back surface",
       [] {
         directDrawFaults().failVideoMemory = true;
         directDrawFaults().failSystemMemory = true;
       }},
      // The desktop went to 8 bits: the back surface has no image.
      {"no image", [] { windowFaults().desktopBits = 8; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearDisplayManager();
    windowFaults().reset();
    // The faults of the round before must be gone before the new display is made and its first
    // mode set.
    directDrawFaults().reset();
    makeDisplay();
    ASSERT_TRUE(display->setMode(800, 600, 0));
    // The handle is kept to show later that the same window survives, not a new one made in its
    // place.
    HWND shown = hwnd();
    // A good resize first, so that there is a last good size to retry.
    SetWindowPos(shown, nullptr, 0, 0, 850, 620, SWP_NOZORDER | SWP_NOMOVE);
    ASSERT_NE(display->getBackBuffer(), nullptr);
    // Every rebuild fails, the retry of the last good size too.
    c.arrange();
    {
      ReportCapture warnings;
      SetWindowPos(shown, nullptr, 0, 0, 1000, 700, SWP_NOZORDER | SWP_NOMOVE);
      // The last warning is read next, so there has to be one.
      ASSERT_FALSE(warnings.empty());
      EXPECT_EQ(warnings.last(), "win32_window(371): warning: recreateBuffers utterly failed\n");
    }
    EXPECT_EQ(display->getBackBuffer(), nullptr);
    EXPECT_FALSE(display->canDraw());
    // Both counts must be 0: the failed retry may not leave behind a surface or a DirectDraw
    // object that the first attempt had made.
    EXPECT_EQ(liveSurfaces(), 0);
    EXPECT_EQ(liveDirectDrawObjects(), 0);
    ASSERT_EQ(hwnd(), shown);
    ASSERT_TRUE(IsWindow(shown));
    windowFaults().reset();
    directDrawFaults().reset();
    // Empties the record, so that the single change expected below can only come from the resize
    // that succeeds.
    recorder.take();
    SetWindowPos(shown, nullptr, 0, 0, 900, 650, SWP_NOZORDER | SWP_NOMOVE);
    ASSERT_NE(display->getBackBuffer(), nullptr);
    EXPECT_EQ(display->getBackBuffer()->width(), 900);
    EXPECT_EQ(display->getBackBuffer()->height(), 650);
    EXPECT_EQ(recorder.take(), Lines{"change"});
    paint(red);
    display->flush(RectList(), nullptr);
    EXPECT_EQ(shownPixel(shown, 899, 649), 0xFF0000u);
    // Each round makes a display of its own, so this one is released and the pointer cleared
    // before the next.
    display->release();
    display = nullptr;
  }
}

TEST_F(DD3DisplayTest, LostSurfacesAreRestored) {
  makeDisplay();
  ASSERT_TRUE(display->setMode(800, 600, 32));
  // Drops the change event that the mode set itself posted.
  recorder.take();
  EXPECT_TRUE(display->canDraw());
  loseAllSurfaces();
  // canDraw does the restoring itself. It answers true once the surfaces are back and posts one
  // change, so that their lost contents get drawn again.
  EXPECT_TRUE(display->canDraw());
  EXPECT_EQ(recorder.take(), Lines{"change"});
  directDrawFaults().restoreFails = true;
  loseAllSurfaces();
  EXPECT_FALSE(display->canDraw());
  // Here a restore that fails posts nothing. The DirectDraw 7 display does post a change in that
  // case.
  EXPECT_EQ(recorder.take(), Lines{});
}

// Each row breaks one step of the rebuild and lists the warnings it must give, in order. Where two
// steps report, the inner one comes first: the missing attached back buffer is named before the
// flipping surfaces that needed it.
TEST_F(DD3DisplayTest, RebuildFailures) {
  const struct {
    const char* name;
    void (*arrange)();
    // 0 takes the windowed path and 32 the full-screen one. The cooperative level is set on both,
    // so it has a row for each.
    std::int32_t depth;
    Lines warnings;
  } cases[] = {
      {"no object", [] { directDrawFaults().failCreate = true; }, 0, {}},
      {"cooperative level, full screen", [] { directDrawFaults().failCooperativeLevel = true; }, 32,
       {"dd3_display(202): warning: Could not set cooperative level\n"}},
      {"display mode", [] { directDrawFaults().failDisplayMode = true; }, 32,
       {"dd3_display(211): warning: Could not set display mode\n"}},
      {"flip chain", [] { directDrawFaults().failAttachedSurface = true; }, 32,
       {"dd3_display(660): warning: Could not get attached backbuffer\n",
        "dd3_display(218): warning: Could not create primary flipping surfaces\n"}},
      {"empty client area", [] { windowFaults().emptyClientArea = true; }, 0,
       {"dd3_display(233): warning: Invalid windowed mode dimensions (0,0)\n"}},
      {"cooperative level, window", [] { directDrawFaults().failCooperativeLevel = true; }, 0,
       {"dd3_display(240): warning: Could not set cooperative level\n"}},
      {"windowed surfaces", [] { directDrawFaults().failPrimarySurface = true; }, 0,
       {"dd3_display(247): warning: Could not create primary blitting surfaces\n"}},
      {"windowed back surface",
       [] {
         // Both kinds of memory are refused, so a surface turned down by one cannot be placed in
         // the other.
         directDrawFaults().failVideoMemory = true;
         directDrawFaults().failSystemMemory = true;
       },
       0,
       {"dd3_display(544): warning: failed to create surface in video memory\n",
        "dd3_display(617): warning: failed to create blitting backbuffer\n",
        "dd3_display(247): warning: Could not create primary blitting surfaces\n"}},
      {"clipper", [] { directDrawFaults().failCreateClipper = true; }, 0,
       {"dd3_display(255): warning: Could not create clipper\n"}},
      {"clipper window", [] { directDrawFaults().failSetHWnd = true; }, 0,
       {"dd3_display(263): warning: Could not associate clipper with window handle\n"}},
      {"primary clipper", [] { directDrawFaults().failSetClipper = true; }, 0,
       {"dd3_display(271): warning: Could not set the primary surface clipper\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearDisplayManager();
    windowFaults().reset();
    directDrawFaults().reset();
    makeDisplay();
    // The fault is set after the display is made, so that it strikes the mode set and not the
    // registration of the devices.
    c.arrange();
    ReportCapture warnings;
    EXPECT_FALSE(display->setMode(800, 600, c.depth));
    // The whole list is compared, so an extra warning fails the row as well. With no DirectDraw
    // object the display is expected to stay silent.
    EXPECT_EQ(warnings.texts(), c.warnings);
    EXPECT_EQ(display->getBackBuffer(), nullptr);
    // What a failed rebuild left is cleaned up by the next set.
    windowFaults().reset();
    directDrawFaults().reset();
    // The same display is used again with the same depth, so anything left over from the failure
    // would get in the way here.
    EXPECT_TRUE(display->setMode(800, 600, c.depth));
    display->release();
    display = nullptr;
  }
}

}  // namespace
