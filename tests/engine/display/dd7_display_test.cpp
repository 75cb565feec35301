// The DirectDraw 7 display: windowed and full-screen modes, the mode search
// with its fallbacks, every stage at which a mode set can stop, lost
// surfaces, and what a flush puts on the window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/display/dd7_display.h"
#include "engine/display/display_manager.h"
#include "engine/event/event_callback.h"
#include "engine/event/event_manager.h"
#include "engine/gui/cursor.h"
#include "engine/image/image.h"
#include "engine/image/image32.h"
#include "engine/render/render_device.h"
#include "platform/ddraw/ddraw_faults.h"
#include "platform/window/window.h"
#include "platform/window/window_system.h"
#include "tests/engine/display/display_test_support.h"
#include "tests/support/report_capture.h"

using namespace plat;

namespace {

using Lines = std::vector<std::string>;

// Works like the DirectDraw 3 fixture, with two additions: paint marks one point in another
// colour, so that position can be checked as well as content, and backShows reads the back buffer
// directly, so that a test can tell what was drawn into it from what was presented.
class DD7DisplayTest : public DirectDrawDisplayTest<DD7Display> {
 protected:
  // Registers the devices of the adapters set so far and makes a display of
  // the first one (or of the one at index).
  void makeDisplay(std::size_t index = 0) { makeDisplayWith(initDirectDraw7, index); }

  // Paints the back buffer: one colour everywhere, another at one point.
  void paint(Color32 ground, Point spot, Color32 colour) {
    Image* back = display->getBackBuffer();
    ASSERT_NE(back, nullptr);
    display->lockBackBuffer();
    // The fill has to come first, or it would cover the marked point.
    back->rect(back->bounds(), ground, true);
    back->setPixel(spot, colour);
    display->unlockBackBuffer();
  }

  bool backShows(Point p, Color32 colour) {
    display->lockBackBuffer();
    // The pixel is copied out under the lock and compared only after the unlock.
    Color32 held = display->getBackBuffer()->getPixel(p);
    display->unlockBackBuffer();
    return held == colour;
  }
};

using namespace display_colours;

// A dirty list of one rectangle that covers the image, for flushes that should not rely on the
// meaning of an empty list.
RectList wholeOf(const Image* image) {
  RectList list;
  list.addRect(image->bounds());
  return list;
}

TEST_F(DD7DisplayTest, AWindowOnTheDesktop) {
  makeDisplay();
  EXPECT_EQ(display->getName(), "dd7Display");
  EXPECT_EQ(display->getBackBuffer(), nullptr);
  ASSERT_TRUE(display->setMode(800, 600, 0));
  // setModeError holds the stage the last mode set reached. setModeDone stands for success, and
  // the failure tests compare the other values.
  EXPECT_EQ(display->setModeError, DD7Display::setModeDone);
  EXPECT_FALSE(display->isFullscreen());
  EXPECT_FALSE(display->isFlipping());
  Image* back = display->getBackBuffer();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->className(), "DD7Image32");
  EXPECT_EQ(back->width(), 800);
  EXPECT_EQ(back->height(), 600);
  EXPECT_TRUE(display->canDraw());
  EXPECT_EQ(recorder.take(), Lines{"change"});
  WindowState state = windowState(hwnd());
  EXPECT_TRUE(state.resizable);
  EXPECT_FALSE(state.fullscreen);
  std::vector<DisplayMode*> modes;
  display->getModes(modes);
  // The windowed entry counts as a mode and comes first, so four of the five are full-screen
  // modes.
  ASSERT_EQ(modes.size(), 5u);
  EXPECT_EQ(modes[0]->name, "Windowed");
  EXPECT_EQ(modes[0]->width, 800);
}

TEST_F(DD7DisplayTest, AFlushPutsTheWholeBackBufferOnTheWindow) {
  makeDisplay();
  ASSERT_TRUE(display->setMode(800, 600, 0));
  paint(blue, Point(700, 20), red);
  int before = presentCount(hwnd());
  display->flush(RectList(), nullptr);
  // A flush presents once, however much it shows.
  EXPECT_EQ(presentCount(hwnd()), before + 1);
  EXPECT_EQ(shownPixel(hwnd(), 0, 0), 0x0000FFu);
  EXPECT_EQ(shownPixel(hwnd(), 700, 20), 0xFF0000u);
  // (799, 599) is the last pixel of the client area. With the origin and the marked point it shows
  // that an empty dirty list presents the full buffer.
  EXPECT_EQ(shownPixel(hwnd(), 799, 599), 0x0000FFu);
  // An inactive window shows nothing new.
  display->window().setActive(false);
  paint(green, Point(0, 0), green);
  // The list covers the whole buffer, so the old red pixel can stay on the window only because the
  // window is inactive.
  display->flush(wholeOf(display->getBackBuffer()), nullptr);
  EXPECT_EQ(shownPixel(hwnd(), 700, 20), 0xFF0000u);
  EXPECT_FALSE(display->canDraw());
}

TEST_F(DD7DisplayTest, AFullScreenModeIsShownScaledOverTheDesktop) {
  makeDisplay();
  ASSERT_TRUE(display->setMode(800, 600, 16));
  EXPECT_TRUE(display->isFullscreen());
  Image* back = display->getBackBuffer();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->className(), "DD7Image16");
  // 0xF800 is the top five bits of a 16-bit pixel, the place of red in the 5-6-5 layout.
  EXPECT_EQ(back->pixelFormat().redMask, 0xF800u);
  WindowState state = windowState(hwnd());
  EXPECT_TRUE(state.fullscreen);
  Rect screen = display->window().getScreenRect();
  EXPECT_EQ(screen, Rect(0, 0, 800, 600));
  paint(green, Point(400, 300), red);
  display->flush(RectList(), nullptr);
  EXPECT_TRUE(shows(hwnd(), 10, 10, 0x00FF00u));
  EXPECT_TRUE(shows(hwnd(), 400, 300, 0xFF0000u));
  // Leaving the mode gives the desktop back.
  display->destroy();
  EXPECT_EQ(hwnd(), nullptr);
  EXPECT_EQ(display->getBackBuffer(), nullptr);
}

// Asks for modes by size and depth and checks which one the search settles on. A 32-bit request
// may be served by 16 bits of the same size, and a window that cannot be had may become a
// full-screen mode. The size must match, and a 24-bit request gets no substitute.
TEST_F(DD7DisplayTest, ModeSearchAndItsFallbacks) {
  AdapterSpec no32 = defaultAdapter();
  // 800 by 600 exists only in 16 bits here. The 32-bit mode has another size, so it must not be
  // chosen for an 800 by 600 request.
  no32.modes = {modeSpec565(800, 600), modeSpec32(1024, 768)};
  AdapterSpec noWindow = defaultAdapter();
  // Without windowed rendering the device has no windowed entry, so depth 0 has to end in a
  // full-screen mode.
  noWindow.canRenderWindowed = false;
  const struct {
    const char* name;
    AdapterSpec adapter;
    int desktopBits;
    Point size;
    std::int32_t depth;
    bool succeeds;
    bool fullscreen;
    // The depth the back buffer ends up with, which can differ from the one asked for. For "32
    // served by 16" the request is 32 and this is 16. Rows that fail leave it at 0 and do not
    // compare it.
    std::int32_t shownDepth;
  } cases[] = {
      {"window", defaultAdapter(), 0, Point(800, 600), 0, true, false, 32},
      {"full screen 32", defaultAdapter(), 0, Point(1024, 768), 32, true, true, 32},
      {"32 served by 16", no32, 0, Point(800, 600), 32, true, true, 16},
      {"no such size", defaultAdapter(), 0, Point(640, 480), 32, false, false, 0},
      {"no 24-bit mode", defaultAdapter(), 0, Point(800, 600), 24, false, false, 0},
      {"24-bit desktop: the window falls back to full screen", defaultAdapter(), 24, Point(800, 600), 0, true, true,
       32},
      {"24-bit desktop, only 16 of that size", no32, 24, Point(800, 600), 0, true, true, 16},
      {"24-bit desktop, no mode of that size", defaultAdapter(), 24, Point(900, 700), 0, false, false, 0},
      {"no windowed entry", noWindow, 0, Point(800, 600), 0, true, true, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearDisplayManager();
    windowFaults().desktopBits = c.desktopBits;
    // Desktop depth and adapters are set before makeDisplay, because the devices and their modes
    // are registered there.
    directDrawFaults().adapters = {c.adapter};
    ReportCapture warnings;
    makeDisplay();
    EXPECT_EQ(display->setMode(c.size.x, c.size.y, c.depth), c.succeeds);
    if (c.succeeds) {
      EXPECT_EQ(display->isFullscreen(), c.fullscreen);
      ASSERT_NE(display->getBackBuffer(), nullptr);
      EXPECT_EQ(display->getBackBuffer()->pixelFormat().bitsPerPixel, c.shownDepth);
      EXPECT_EQ(display->getBackBuffer()->width(), c.size.x);
    } else {
      EXPECT_EQ(display->getBackBuffer(), nullptr);
    }
    display->release();
    display = nullptr;
  }
}

// Runs the mode set into a different obstacle per row and checks the stage it reports, the exact
// warnings and fatal errors, and that the display can be used again afterwards. The last row is no
// failure: video memory is refused, the surface goes to system memory, and the set succeeds with
// two warnings.
TEST_F(DD7DisplayTest, EveryStageAtWhichASetModeStops) {
  AdapterSpec with24 = defaultAdapter();
  // The mode can be found and set, but there is no image class for 24 bits, so the set gets as far
  // as the back image and stops there.
  with24.modes.push_back(modeSpec24(800, 600));
  const struct {
    const char* name;
    void (*arrange)();
    // A value of 0 or less takes the device's first mode entry as a window. A positive value picks
    // the full-screen mode of that depth.
    std::int32_t depth;
    // The expected setModeError, which also decides whether the row counts as a success.
    std::int32_t stage;
    Lines warnings;
    Lines fatals;
  } cases[] = {
      {"window cannot be made", [] { windowFaults().failCreateWindow = true; }, 0, DD7Display::windowFailed, {},
       {"win32_window(148): **fatal error**: failed to create window\n"}},
      {"no DirectDraw object", [] { directDrawFaults().failCreate = true; }, 0, DD7Display::noDirectDraw,
       {"dd7_display(1490): warning: Failed to create DirectDraw7 interface\n\n"}, {}},
      {"cooperative level, window", [] { directDrawFaults().failCooperativeLevel = true; }, 0,
       DD7Display::cooperativeLevelFailed, {"dd7_display(743): warning: Could not set cooperative level\n"}, {}},
      {"cooperative level, full screen", [] { directDrawFaults().failCooperativeLevel = true; }, 32,
       DD7Display::cooperativeLevelFailed, {"dd7_display(693): warning: Could not set cooperative level\n"}, {}},
      {"display mode", [] { directDrawFaults().failDisplayMode = true; }, 32, DD7Display::displayModeFailed,
       {"dd7_display(705): warning: Could not set display mode\n"}, {}},
      {"full-screen surfaces", [] { directDrawFaults().failPrimarySurface = true; }, 32,
       DD7Display::fullscreenSurfacesFailed, {"dd7_display(1714): warning: Failed in createSurfaceDdsd\n"},
       {"dd7_display(715): **fatal error**: Could not create primary and back surfaces\n"}},
      {"empty client area", [] { windowFaults().emptyClientArea = true; }, 0, DD7Display::emptyClientArea,
       {"dd7_display(732): warning: Invalid windowed mode dimensions (0,0)\n"}, {}},
      {"windowed primary surface", [] { directDrawFaults().failPrimarySurface = true; }, 0,
       DD7Display::windowedSurfacesFailed, {"dd7_display(1714): warning: Failed in createSurfaceDdsd\n"},
       {"dd7_display(1661): **fatal error**: Failed to create primaryBlit surfaces\n",
        "dd7_display(753): **fatal error**: Could not create primary blitting surfaces\n"}},
      {"windowed back surface",
       [] {
         // One refusal is not enough to stop here, since system memory serves when video memory
         // runs out, as the last row shows.
         directDrawFaults().failVideoMemory = true;
         directDrawFaults().failSystemMemory = true;
       },
       0,
       DD7Display::windowedSurfacesFailed,
       {"dd7_display(1714): warning: Failed in createSurfaceDdsd\n",
        "dd7_display(1540): warning: failed to create surface in video memory\n",
        "dd7_display(1714): warning: Failed in createSurfaceDdsd\n",
        "dd7_display(1654): warning: failed to create blitting backbuffer for windowed mode\n"},
       {"dd7_display(753): **fatal error**: Could not create primary blitting surfaces\n"}},
      {"clipper", [] { directDrawFaults().failCreateClipper = true; }, 0, DD7Display::clipperFailed,
       {"dd7_display(763): warning: Could not create clipper\n"}, {}},
      {"clipper window", [] { directDrawFaults().failSetHWnd = true; }, 0, DD7Display::clipperWindowFailed,
       {"dd7_display(772): warning: Could not associate clipper with window handle\n"}, {}},
      {"primary clipper", [] { directDrawFaults().failSetClipper = true; }, 0, DD7Display::primaryClipperFailed,
       {"dd7_display(782): warning: Could not set the primary surface clipper\n"}, {}},
      {"system-memory surface",
       [] {
         // Only system memory fails, so the back surface can still be made in video memory and the
         // set gets as far as the extra software surface. The switch is global, which is why each
         // round turns it off at its start.
         hardware3D = true;
         directDrawFaults().failSystemMemory = true;
       },
       0,
       DD7Display::systemMemorySurfaceFailed,
       {"dd7_display(1714): warning: Failed in createSurfaceDdsd\n",
        "dd7_display(1570): warning: failed to create system memory buffer\n",
        "dd7_display(797): warning: Could not create software blitting surface\n"},
       {}},
      {"no image for a 24-bit mode", [] {}, 24, DD7Display::noBackImage, {}, {}},
      {"24-bit desktop", [] { windowFaults().desktopBits = 24; }, -1, DD7Display::unusableDepth, {}, {}},
      {"video memory runs out, system memory serves", [] { directDrawFaults().failVideoMemory = true; }, 0,
       DD7Display::setModeDone,
       {"dd7_display(1714): warning: Failed in createSurfaceDdsd\n",
        "dd7_display(1540): warning: failed to create surface in video memory\n"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearDisplayManager();
    windowFaults().reset();
    directDrawFaults().reset();
    hardware3D = false;
    directDrawFaults().adapters = {with24};
    makeDisplay();
    // The fault comes after the display is made, so that it cannot disturb the registration of
    // devices.
    c.arrange();
    ReportCapture warnings;
    ReportCapture fatals(fatalErrorRecord, 1);
    // The mode is handed over directly instead of being searched by size and depth. The search
    // would replace a window on a 24-bit desktop with a full-screen mode, and the stage
    // unusableDepth would not be reached.
    DisplayMode mode;
    if (c.depth <= 0) {
      mode = display->device->modes[0].mode;
      // The entry is copied first, so the size is filled in on the copy and the device's own list
      // keeps its values.
      mode.width = 800;
      mode.height = 600;
    } else {
      for (const auto& entry : display->device->modes) {
        // Width and depth are enough to find the entry among these adapter modes. If several
        // matched, the last would be used.
        if (entry.mode.depth == c.depth && entry.mode.width == 800) mode = entry.mode;
      }
    }
    bool made = display->setMode(mode);
    // Success and stage must agree: true goes with setModeDone and with no other value.
    EXPECT_EQ(made, c.stage == DD7Display::setModeDone);
    EXPECT_EQ(display->setModeError, c.stage);
    EXPECT_EQ(warnings.texts(), c.warnings);
    EXPECT_EQ(fatals.texts(), c.fatals);
    if (!made) {
      // A failed set leaves the display closed and reusable.
      EXPECT_EQ(display->getBackBuffer(), nullptr);
      EXPECT_EQ(display->window().hwnd, nullptr);
      // Surfaces made before the failing step have to be given back too, not just the window.
      EXPECT_EQ(liveSurfaces(), 0);
      windowFaults().reset();
      directDrawFaults().reset();
      // The reset also puts the adapters back to their default, so the row's adapter is set again
      // before the retry.
      directDrawFaults().adapters = {with24};
      hardware3D = false;
      // The retry uses the search and a plain window, so it succeeds for each failed row once the
      // faults are gone.
      EXPECT_TRUE(display->setMode(800, 600, 0));
    }
    display->release();
    display = nullptr;
  }
}

TEST_F(DD7DisplayTest, Direct3DIsSetUpOnlyWithTheHardwareSwitch) {
  AdapterSpec adapter = defaultAdapter();
  Direct3DDeviceSpec hal;
  hal.guid.Data1 = 42;
  hal.name = "HAL";
  hal.devCaps = D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_HWRASTERIZATION;
  adapter.devices = {hal};
  directDrawFaults().adapters = {adapter};
  // Index 1 picks the device that has Direct3D, which the assertion on d3dAvailable confirms
  // before the test builds on it.
  makeDisplay(1);
  ASSERT_TRUE(display->device->d3dAvailable);
  // Switch off: the hardware device draws through the software path.
  ASSERT_TRUE(display->setMode(800, 600, 0));
  // Being able to render with Direct3D and doing so are separate answers. The first depends on the
  // device and stays true here, while isHardwareRendering is false as long as the switch is off.
  EXPECT_TRUE(display->canRenderD3D());
  String name;
  // The second argument says whether hardware is preferred. The same display names the Direct3D
  // renderer for true and the software one for false.
  EXPECT_EQ(display->getPreferredRenderName(name, true), "DirectX7_Render");
  EXPECT_EQ(display->getPreferredRenderName(name, false), "software");
  EXPECT_FALSE(display->isHardwareRendering());
  // Switch on: no Direct3D device can be made here.
  hardware3D = true;
  {
    ReportCapture warnings;
    EXPECT_FALSE(display->setMode(800, 600, 0));
    // The set gets past the Direct3D object and fails at the device made from it, so the stage
    // differs from that of the block below.
    EXPECT_EQ(display->setModeError, DD7Display::deviceFailed);
    EXPECT_EQ(warnings.last(),
              "dd7_display(917): warning: Failed to create IDirect3DDevice7 in DD7Display::recreateBuffers\n\n");
  }
  {
    // Now the Direct3D object itself cannot be had, an earlier step than the device, and it is
    // reported as noDirectDraw.
    directDrawFaults().failQueryDirect3D = true;
    ReportCapture warnings;
    EXPECT_FALSE(display->setMode(800, 600, 0));
    EXPECT_EQ(display->setModeError, DD7Display::noDirectDraw);
    EXPECT_EQ(warnings.last(),
              "dd7_display(845): warning: Failed to create IDirect3D7 in DD7Display::recreateBuffers\n\n");
    // The failed query takes Direct3D off the device for good. That is why the next mode set
    // succeeds although the switch and the fault are both still on: Direct3D is no longer asked
    // for.
    EXPECT_FALSE(display->device->d3dAvailable);
  }
  // Without a hardware device left the display works on.
  EXPECT_TRUE(display->setMode(800, 600, 0));
  EXPECT_FALSE(display->canRenderD3D());
}

TEST_F(DD7DisplayTest, LostSurfacesAreRestoredBeforeDrawing) {
  makeDisplay();
  ASSERT_TRUE(display->setMode(800, 600, 0));
  recorder.take();
  EXPECT_TRUE(display->canDraw());
  // Surfaces that were not lost cause no event, so calling canDraw each frame does not make the
  // windows redraw.
  EXPECT_EQ(recorder.take(), Lines{});
  loseAllSurfaces();
  EXPECT_TRUE(display->canDraw());
  // Restored surfaces have lost their contents, so one change event asks for everything to be
  // drawn again.
  EXPECT_EQ(recorder.take(), Lines{"change"});
  EXPECT_TRUE(display->canDraw());
  // Surfaces that stay lost: no drawing, and the windows redraw later.
  directDrawFaults().restoreFails = true;
  loseAllSurfaces();
  EXPECT_FALSE(display->canDraw());
  EXPECT_EQ(recorder.take(), Lines{"change"});
  directDrawFaults().restoreFails = false;
  // The surfaces are still lost from before. As restoring works again, this call brings them back
  // without a new mode set.
  EXPECT_TRUE(display->canDraw());
  // A surface busy with another lock is still usable.
  directDrawFaults().lockBusy = true;
  EXPECT_TRUE(display->canDraw());
  directDrawFaults().lockBusy = false;
  // A lock that fails outright counts as unusable, unlike one that is merely busy.
  directDrawFaults().lockFails = true;
  EXPECT_TRUE(display->isSurfaceUsable(display->backSurface) == false);
}

TEST_F(DD7DisplayTest, ActivationInFullScreenRebuildsAndPostsDisplayChange) {
  makeDisplay();
  ASSERT_TRUE(display->setMode(800, 600, 32));
  recorder.take();
  Image* before = display->getBackBuffer();
  (void)before;
  // The two messages are the application losing and regaining activation, first 0 and then 1. Both
  // wait in the queue until processEvents runs.
  PostMessageA(hwnd(), WM_ACTIVATEAPP, 0, 0);
  PostMessageA(hwnd(), WM_ACTIVATEAPP, 1, 0);
  display->window().processEvents();
  // The pair of messages results in a single change, so losing activation does not post one of its
  // own.
  EXPECT_EQ(recorder.take(), Lines{"change"});
  EXPECT_TRUE(display->window().active);
  EXPECT_TRUE(display->isFullscreen());
  EXPECT_NE(display->getBackBuffer(), nullptr);
}

TEST_F(DD7DisplayTest, AResizedWindowGetsBuffersOfTheNewSize) {
  makeDisplay();
  ASSERT_TRUE(display->setMode(800, 600, 0));
  recorder.take();
  // The resize is handled inside this call, so the new buffers can be checked without processing
  // events.
  SetWindowPos(hwnd(), nullptr, 0, 0, 1000, 700, SWP_NOZORDER | SWP_NOMOVE);
  ASSERT_NE(display->getBackBuffer(), nullptr);
  EXPECT_EQ(display->getBackBuffer()->width(), 1000);
  EXPECT_EQ(display->getBackBuffer()->height(), 700);
  EXPECT_EQ(recorder.take(), Lines{"change"});
}

TEST_F(DD7DisplayTest, AResizeWhoseBuffersCannotBeMadeKeepsTheWindowOpen) {
  makeDisplay();
  ASSERT_TRUE(display->setMode(800, 600, 0));
  // Kept so that the check after the failure can tell the old window from a newly made one.
  HWND shown = hwnd();
  // A good resize first, so that there is a last good size to retry (the
  // last good size is the process's: without this the test saw one left
  // by whichever test had resized a window before it, or none).
  SetWindowPos(shown, nullptr, 0, 0, 850, 620, SWP_NOZORDER | SWP_NOMOVE);
  ASSERT_NE(display->getBackBuffer(), nullptr);
  // Every rebuild stops at the clipper, the retry of the last good size too.
  directDrawFaults().failCreateClipper = true;
  {
    ReportCapture warnings;
    SetWindowPos(shown, nullptr, 0, 0, 1000, 700, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_EQ(warnings.last(), "win32_window(371): warning: recreateBuffers utterly failed\n");
  }
  // Both the rebuild for the new size and the retry stop at the clipper, so that stage is what
  // remains recorded.
  EXPECT_EQ(display->setModeError, DD7Display::clipperFailed);
  EXPECT_EQ(display->getBackBuffer(), nullptr);
  EXPECT_FALSE(display->canDraw());
  EXPECT_EQ(liveSurfaces(), 0);
  // The player still has the window: the next resize brings the buffers back.
  ASSERT_EQ(hwnd(), shown);
  ASSERT_TRUE(IsWindow(shown));
  directDrawFaults().failCreateClipper = false;
  // Forgets the events up to here, so that the next take counts only those of the resize that
  // works.
  recorder.take();
  SetWindowPos(shown, nullptr, 0, 0, 900, 650, SWP_NOZORDER | SWP_NOMOVE);
  ASSERT_NE(display->getBackBuffer(), nullptr);
  EXPECT_EQ(display->getBackBuffer()->width(), 900);
  EXPECT_EQ(display->getBackBuffer()->height(), 650);
  EXPECT_EQ(recorder.take(), Lines{"change"});
  paint(blue, Point(10, 10), red);
  display->flush(wholeOf(display->getBackBuffer()), nullptr);
  EXPECT_EQ(shownPixel(shown, 10, 10), 0xFF0000u);
}

// The change event is sent while the rebuild is still running. A listener that asks for another
// rebuild at that moment must be refused, or the two would call each other without end.
TEST_F(DD7DisplayTest, ARebuildDuringARebuildChangesNothing) {
  makeDisplay();
  struct Reentry : EventHandler {
    void onChange(const DisplayChangeEvent&) { answers.push_back(display->recreateBuffers()); }
    DD7Display* display = nullptr;
    std::vector<bool> answers;
  } reentry;
  // The pointer has to be set before the mode is, because the listener uses it as soon as the
  // first change arrives.
  reentry.display = display;
  eventManager.addListener(EventCallback(&reentry, &Reentry::onChange), DisplayChangeEvent::staticType());
  ASSERT_TRUE(display->setMode(800, 600, 0));
  // A single false shows two things: the inner call was refused, and it sent no change event,
  // which would have added a second answer.
  EXPECT_EQ(reentry.answers, std::vector<bool>{false});
  EXPECT_NE(display->getBackBuffer(), nullptr);
}

TEST_F(DD7DisplayTest, MovesWithinTheBackBufferAreCutByTheClip) {
  makeDisplay();
  ASSERT_TRUE(display->setMode(800, 600, 0));
  Image* back = display->getBackBuffer();
  display->lockBackBuffer();
  back->rect(back->bounds(), black, true);
  // Each of the 40 pixels carries its own offset in red, so a pixel read after the move tells
  // which source column it came from.
  for (std::int32_t x = 0; x < 40; ++x) back->setPixel(Point(100 + x, 100), Color32{0, 0, static_cast<std::uint8_t>(x), 255});
  display->unlockBackBuffer();
  // The clip cuts 10 pixels off the destination's left edge: the source's
  // left edge moves right by 10 as well.
  Rect clip(210, 0, 800, 600);
  // The target covers x from 200 to 239. After the clip its first column is 210, fed by source
  // column 110 with red 10. Column 239 still gets 139 with red 39. Column 209 lies left of the
  // clip and stays black.
  display->moveRect(Point(200, 300), Rect(100, 100, 140, 101), &clip);
  display->lockBackBuffer();
  EXPECT_EQ(back->getPixel(Point(209, 300)), black);
  EXPECT_EQ(back->getPixel(Point(210, 300)).r, 10);
  EXPECT_EQ(back->getPixel(Point(239, 300)).r, 39);
  display->unlockBackBuffer();
  // An all-zero clip moves nothing.
  Rect none;
  display->moveRect(Point(0, 0), Rect(100, 100, 140, 101), &none);
  display->lockBackBuffer();
  EXPECT_EQ(back->getPixel(Point(0, 0)), black);
  display->unlockBackBuffer();
}

// A move reaching past the back buffer, with or without a clip, moves the
// part of the source that lies on the back buffer to the part of the
// destination that does, as the other displays' moves do.
TEST_F(DD7DisplayTest, MovesReachingPastTheBackBufferMoveThePartOnIt) {
  makeDisplay();
  ASSERT_TRUE(display->setMode(800, 600, 0));
  Image* back = display->getBackBuffer();
  // A row has 800 columns, more than one byte can number, so the low byte goes in one channel and
  // the rest in the next: column 300 becomes 44 and 1. The constant 1 in the third keeps column 0
  // different from black.
  auto shade = [](std::int32_t x) {
    return Color32{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x >> 8), 1, 255};
  };
  const Rect whole(0, 0, 800, 600);
  struct Case {
    const char* name;
    Point to;
    Rect from;
    const Rect* clip;
    // Row 300 gets row 100's pixels firstSource onwards at firstTarget to
    // lastTarget; everything else stays black.
    std::int32_t firstTarget, lastTarget, firstSource;
  };
  // In the first row 40 columns go to x = -10. Ten fall off the left edge, so columns 0 to 29
  // receive the source from 110 on. In the third the source starts at -20, so its first 20 columns
  // do not exist. Source column 0 lands at 420, and 400 to 419 stay black.
  const Case cases[] = {
      {"target past the left edge", Point(-10, 300), Rect(100, 100, 140, 101), nullptr, 0, 29, 110},
      {"target past the right edge", Point(780, 300), Rect(100, 100, 140, 101), nullptr, 780, 799, 100},
      {"source past the left edge", Point(400, 300), Rect(-20, 100, 20, 101), nullptr, 420, 439, 0},
      {"source past the right edge, clipped", Point(100, 300), Rect(780, 100, 840, 101), &whole, 100, 119,
       780},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    display->lockBackBuffer();
    // Clears what the case before moved into row 300, then draws row 100 afresh.
    back->rect(back->bounds(), black, true);
    for (std::int32_t x = 0; x < 800; ++x) back->setPixel(Point(x, 100), shade(x));
    display->unlockBackBuffer();
    display->moveRect(c.to, c.from, c.clip);
    std::vector<Color32> row, expected;
    display->lockBackBuffer();
    for (std::int32_t x = 0; x < 800; ++x) {
      row.push_back(back->getPixel(Point(x, 300)));
      const bool moved = x >= c.firstTarget && x <= c.lastTarget;
      // Checks the whole row, so a pixel moved too far to either side is noticed as well as a
      // missing one.
      expected.push_back(moved ? shade(c.firstSource + x - c.firstTarget) : black);
    }
    display->unlockBackBuffer();
    EXPECT_TRUE(row == expected);
  }
}

// Moves whose corners lie at the ends of the 32-bit range: what falls inside
// the clip is moved as the plain geometry says, a move that does not fit the
// range is refused, and nothing else changes.
TEST_F(DD7DisplayTest, MovesFromTheRangesEndsChangeOnlyWhatTheClipShows) {
  makeDisplay();
  ASSERT_TRUE(display->setMode(800, 600, 0));
  Image* back = display->getBackBuffer();
  // Copies the whole buffer row by row, so the pixel (x, y) is found at y * 800 + x. Comparing
  // complete copies catches a stray write anywhere, not just in the target row.
  auto snapshot = [&] {
    std::vector<Color32> pixels;
    display->lockBackBuffer();
    for (std::int32_t y = 0; y < back->height(); ++y)
      for (std::int32_t x = 0; x < back->width(); ++x) pixels.push_back(back->getPixel(Point(x, y)));
    display->unlockBackBuffer();
    return pixels;
  };
  const Rect whole(0, 0, 800, 600);
  struct Case {
    const char* name;
    Point to;
    Rect from;
    const Rect* clip;
    // True only where part of the move falls inside the clip. In the other rows the buffer must
    // come out unchanged.
    bool copiesRow100ToRow300;
  };
  // The range-wide source is 4294967295 wide, more than a signed 32-bit number holds, so its width
  // cannot be computed in that type. The target at INT32_MAX - 10 with 40 columns would end 30
  // past the largest value. The inside-out source has its right edge left of its left edge and so
  // covers nothing.
  const Case cases[] = {
      // Spanning the range, cut by the clip to the back buffer's width:
      // source and destination both start at x = 0.
      {"range-wide row", Point(INT32_MIN, 300), Rect(INT32_MIN, 100, INT32_MAX, 101), &whole, true},
      {"target past the right end", Point(INT32_MAX, 300), Rect(0, 100, 40, 101), &whole, false},
      {"unclipped target past the end", Point(INT32_MAX - 10, 300), Rect(0, 100, 40, 101), nullptr, false},
      {"unclipped range-wide source", Point(0, 0), Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), nullptr,
       false},
      {"inside-out source", Point(0, 0), Rect(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN), &whole, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    display->lockBackBuffer();
    back->rect(back->bounds(), black, true);
    for (std::int32_t x = 0; x < 800; ++x)
      back->setPixel(Point(x, 100),
                     Color32{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x >> 8), 1, 255});
    display->unlockBackBuffer();
    // Taken after the drawing and before the move, so it holds what must remain wherever nothing
    // is moved.
    std::vector<Color32> expected = snapshot();
    if (c.copiesRow100ToRow300) {
      // Source and target start at the same x, so column x of row 100 belongs in column x of row
      // 300.
      for (std::size_t x = 0; x < 800; ++x) expected[300 * 800 + x] = expected[100 * 800 + x];
    }
    display->moveRect(c.to, c.from, c.clip);
    EXPECT_EQ(snapshot(), expected);
  }
}

TEST_F(DD7DisplayTest, RefreshingTheWindowShowsTheWholeBackBuffer) {
  makeDisplay();
  ASSERT_TRUE(display->setMode(800, 600, 0));
  paint(red, Point(1, 1), green);
  // Refreshing takes no dirty list, so both the marked point and one far from it have to appear.
  display->refreshWindow();
  EXPECT_EQ(shownPixel(hwnd(), 1, 1), 0x00FF00u);
  EXPECT_EQ(shownPixel(hwnd(), 500, 500), 0xFF0000u);
  // Paint messages do the same.
  paint(blue, Point(1, 1), blue);
  // This only marks the client area as needing paint. The paint message is delivered by
  // processEvents, and handling it presents the buffer.
  InvalidateRect(hwnd(), nullptr, FALSE);
  display->window().processEvents();
  EXPECT_EQ(shownPixel(hwnd(), 1, 1), 0x0000FFu);
}

// Render devices known only by name and kind.
class NamedRenderDevice : public RenderDevice {
 public:
  NamedRenderDevice(const char* name, bool hardware) : name_(name), hardware_(hardware) {}
  // Nothing here draws with these devices; the display is only asked whether it accepts them.
  Render* createRender(Display*) override { return nullptr; }
  bool isHardware() override { return hardware_; }
  String getName() override { return name_; }

 private:
  String name_;
  bool hardware_;
};

TEST_F(DD7DisplayTest, AcceptsOnlyTheSoftwareAndTheDirect3DDevice) {
  makeDisplay();
  ASSERT_TRUE(display->setMode(800, 600, 0));
  NamedRenderDevice software("software", false), direct3D("DirectX7_Render", true), other("other", false),
      otherHardware("otherHardware", true);
  struct Case {
    bool canRender3D;
    bool preferHardware;
    bool software, direct3D, other, otherHardware;
  };
  // The software device is accepted in all rows. The Direct3D one needs both a display that can
  // render 3D and a preference for hardware. The two others are refused even then, so a fitting
  // kind does not make up for an unknown name.
  const Case cases[] = {
      {false, false, true, false, false, false},
      {false, true, true, false, false, false},
      {true, false, true, false, false, false},
      {true, true, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "3D " << c.canRender3D << " prefer " << c.preferHardware);
    // Set directly on the display, so that all four combinations can be tried without a device or
    // a mode set for each.
    display->canRender3D = c.canRender3D;
    EXPECT_EQ(display->acceptsRenderDevice(c.preferHardware, &software), c.software);
    EXPECT_EQ(display->acceptsRenderDevice(c.preferHardware, &direct3D), c.direct3D);
    EXPECT_EQ(display->acceptsRenderDevice(c.preferHardware, &other), c.other);
    EXPECT_EQ(display->acceptsRenderDevice(c.preferHardware, &otherHardware), c.otherHardware);
  }
  // Puts the flag back, so that the display is not torn down as one that renders 3D.
  display->canRender3D = false;
}

// A cursor picture: one colour with a marked top-left pixel.
Image* cursorPicture(Point size, Color32 colour) {
  // The caller receives a reference and gives it back once a cursor has been made from the
  // picture.
  Image* picture = Image32::create(size);
  picture->rect(picture->bounds(), colour, true);
  picture->setPixel(Point(0, 0), green);
  return picture;
}

// While surfaces stay lost a flush draws and shows nothing, the cursor
// included, and says nothing either; once restored the next one shows the
// frame again.
TEST_F(DD7DisplayTest, AFlushWhileSurfacesStayLostShowsNothing) {
  makeDisplay();
  ASSERT_TRUE(display->setMode(800, 600, 0));
  Image* picture = cursorPicture(Point(8, 8), red);
  Cursor cursor(picture, Color32::black, Point(0, 0));
  // The cursor is still drawn after this, so it keeps the picture alive by itself.
  picture->release();
  ASSERT_TRUE(display->setHardwareCursor(&cursor));
  display->setCursorPosition(Point(100, 100));
  paint(blue, Point(0, 0), blue);
  display->flush(RectList(), nullptr);
  // One pixel in from the corner, because the corner itself is the green mark. This shows that the
  // cursor was visible before the surfaces are lost.
  ASSERT_EQ(shownPixel(hwnd(), 101, 101), 0xFF0000u);
  recorder.take();
  directDrawFaults().restoreFails = true;
  loseAllSurfaces();
  // Counting the blits to the primary surface shows that nothing was presented, even where a new
  // frame would look the same as the old.
  const int shown = primaryBlits();
  {
    ReportCapture warnings;
    for (int frame = 0; frame < 3; ++frame) display->flush(wholeOf(display->getBackBuffer()), nullptr);
    EXPECT_EQ(warnings.texts(), Lines{});
  }
  EXPECT_EQ(primaryBlits(), shown);
  // Each frame asks the windows to redraw for when drawing can go on.
  EXPECT_EQ(recorder.take(), (Lines{"change", "change", "change"}));
  // Restored, the next flush shows the frame the windows draw anew.
  directDrawFaults().restoreFails = false;
  // The restore comes before the paint, since restored surfaces do not keep their contents and the
  // new frame would otherwise go missing.
  ASSERT_TRUE(display->canDraw());
  paint(green, Point(0, 0), green);
  display->flush(RectList(), nullptr);
  // One flush gives one blit, so the three frames skipped earlier are not made up for.
  EXPECT_EQ(primaryBlits(), shown + 1);
  EXPECT_EQ(shownPixel(hwnd(), 400, 300), 0x00FF00u);
  // The cursor was not set again after the loss, so the display must have kept both its picture
  // and its position.
  EXPECT_EQ(shownPixel(hwnd(), 101, 101), 0xFF0000u);
}

// The cursor has to appear on the window without staying in the back buffer. What lies beneath it
// is saved, the cursor is drawn, the frame is shown and the saved part is put back. The test
// follows this for a cursor fully inside, partly outside and wholly outside the window, and for
// one that is hidden.
TEST_F(DD7DisplayTest, TheDisplayDrawsTheCursorOnlyIntoThePresentedFrame) {
  makeDisplay();
  EXPECT_TRUE(display->supportsHardwareCursor());
  // No buffers, no cursor of its own.
  EXPECT_FALSE(display->setHardwareCursor(nullptr));
  ASSERT_TRUE(display->setMode(800, 600, 0));
  Image* picture = cursorPicture(Point(32, 32), red);
  // The hot spot is the middle of the 32 by 32 picture, so half of the picture lies above and to
  // the left of the mouse position.
  Cursor cursor(picture, Color32::black, Point(16, 16));
  picture->release();
  ASSERT_TRUE(display->setHardwareCursor(&cursor));
  paint(blue, Point(799, 599), blue);
  display->setCursorPosition(Point(100, 200));
  display->flush(RectList(), nullptr);
  // The hot spot lies under the mouse: the picture's corner is 16 up-left.
  EXPECT_EQ(shownPixel(hwnd(), 84, 184), 0x00FF00u);
  EXPECT_EQ(shownPixel(hwnd(), 100, 200), 0xFF0000u);
  // The picture starts at 84 and is 32 wide, so 115 is its last column and 116 is background
  // again. Vertically the same holds for 215 and 216.
  EXPECT_EQ(shownPixel(hwnd(), 115, 215), 0xFF0000u);
  EXPECT_EQ(shownPixel(hwnd(), 116, 216), 0x0000FFu);
  EXPECT_EQ(shownPixel(hwnd(), 83, 183), 0x0000FFu);
  // The back buffer itself never keeps the cursor.
  EXPECT_TRUE(backShows(Point(84, 184), blue));
  EXPECT_TRUE(backShows(Point(115, 215), blue));
  // At (0, 0) only the lower-right quarter is saved and drawn.
  display->setCursorPosition(Point(0, 0));
  display->flush(RectList(), nullptr);
  // The picture now starts at (-16, -16). Its green corner is off the window, and (0, 0) shows its
  // pixel (16, 16), which is red.
  EXPECT_EQ(shownPixel(hwnd(), 0, 0), 0xFF0000u);
  EXPECT_EQ(shownPixel(hwnd(), 15, 15), 0xFF0000u);
  EXPECT_EQ(shownPixel(hwnd(), 16, 16), 0x0000FFu);
  // The saved area is given in the picture's own coordinates: the quarter from 16 to 32, which
  // landed on 0 to 16 of the window.
  EXPECT_EQ(display->cursor->savedArea(), Rect(16, 16, 32, 32));
  EXPECT_TRUE(backShows(Point(0, 0), blue));
  // Wholly outside: nothing saved, nothing drawn.
  display->setCursorPosition(Point(900, 900));
  display->flush(RectList(), nullptr);
  EXPECT_EQ(shownPixel(hwnd(), 799, 599), 0x0000FFu);
  // Null hides it.
  ASSERT_TRUE(display->setHardwareCursor(nullptr));
  display->setCursorPosition(Point(100, 200));
  display->flush(RectList(), nullptr);
  EXPECT_EQ(shownPixel(hwnd(), 100, 200), 0x0000FFu);
  display->setCursorPosition(Point(12, 34));
  // The position is still followed while no cursor is shown.
  EXPECT_EQ(display->cursorX, 12);
  EXPECT_EQ(display->cursorY, 34);
  EXPECT_FALSE(display->needsNewRenderer());
}

TEST_F(DD7DisplayTest, TheCursorSaveSurfaceFollowsThePictureSizeAndSurvivesARebuild) {
  makeDisplay();
  // A 16-bit mode makes the save surface match a back buffer that is not 32 bits deep. It also
  // keeps only part of each colour, which is why the pixel checks mask out the low three bits of
  // each channel.
  ASSERT_TRUE(display->setMode(800, 600, 16));
  Image* small = cursorPicture(Point(8, 8), red);
  Image* same = cursorPicture(Point(8, 8), blue);
  Image* large = cursorPicture(Point(20, 10), red);
  Cursor first(small, Color32::black, Point(0, 0));
  Cursor second(same, Color32::black, Point(0, 0));
  Cursor third(large, Color32::black, Point(0, 0));
  for (Image* picture : {small, same, large}) picture->release();
  display->setHardwareCursor(&first);
  display->setCursorPosition(Point(50, 50));
  display->flush(RectList(), nullptr);
  // The save image is read after a flush, because that is when it is made.
  Image* slot = display->cursor->savedImage();
  ASSERT_NE(slot, nullptr);
  // The save slot is a surface image, as the back buffer is.
  EXPECT_EQ(slot->className(), display->getBackBuffer()->className());
  display->setHardwareCursor(&second);
  display->flush(RectList(), nullptr);
  EXPECT_EQ(display->cursor->savedImage()->width(), 8);
  // The picture grows from 8 by 8 to 20 by 10, so the old save surface no longer fits and another
  // has to be made.
  display->setHardwareCursor(&third);
  display->flush(RectList(), nullptr);
  ASSERT_NE(display->cursor->savedImage(), nullptr);
  EXPECT_EQ(display->cursor->savedImage()->width(), 20);
  EXPECT_EQ(display->cursor->savedImage()->height(), 10);
  EXPECT_EQ(shownPixel(hwnd(), 51, 50) & 0xF8F8F8u, 0xF80000u);
  // A rebuild makes a new cursor that still shows the same picture.
  ASSERT_TRUE(display->recreateBuffers());
  ASSERT_NE(display->cursor, nullptr);
  // The new cursor has no save surface until a flush needs one, even though it already knows the
  // picture.
  EXPECT_EQ(display->cursor->savedImage(), nullptr);
  paint(black, Point(0, 0), black);
  display->flush(RectList(), nullptr);
  EXPECT_EQ(shownPixel(hwnd(), 51, 50) & 0xF8F8F8u, 0xF80000u);
  // The window shows the cursor here while the back buffer is black, so saving and putting back
  // work after the rebuild too.
  EXPECT_TRUE(backShows(Point(51, 50), black));
  // A failed save surface draws nothing that frame and is tried again.
  display->setHardwareCursor(&first);
  // Changing back to the 8 by 8 picture calls for a new save surface, and both kinds of memory now
  // refuse it.
  directDrawFaults().failVideoMemory = true;
  directDrawFaults().failSystemMemory = true;
  paint(black, Point(0, 0), black);
  display->flush(RectList(), nullptr);
  // The frame before showed red here, so black means the new frame was presented and only the
  // cursor was left out. Drawing it without a saved background would leave it in the back buffer.
  EXPECT_EQ(shownPixel(hwnd(), 51, 50), 0u);
  directDrawFaults().failVideoMemory = false;
  directDrawFaults().failSystemMemory = false;
  // The cursor is not set again: the flush itself retries the save surface and the picture
  // returns.
  display->flush(RectList(), nullptr);
  EXPECT_EQ(shownPixel(hwnd(), 51, 50) & 0xF8F8F8u, 0xF80000u);
}

}  // namespace
