// The menu root, and the mission's window after it, show the style's
// standard cursor from the sample data at the mouse position: the
// DirectDraw 7 display draws it itself around its present, the GDI display
// leaves it to the window, which draws it into the back buffer for the
// flush only. A resized window shows the scene again at its new size. Runs
// on SDL's window-less video driver.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/display/display_manager.h"
#include "engine/display/win32_window_display.h"
#include "engine/event/event_manager.h"
#include "engine/event/input_events.h"
#include "engine/file/manager/file_manager.h"
#include "engine/format/image_format_manager.h"
#include "engine/gui/cursor.h"
#include "engine/image/image.h"
#include "engine/render/render.h"
#include "engine/render/render_manager.h"
#include "engine/style/style.h"
#include "engine/style/style_manager.h"
#include "engine/window/window_manager.h"
#include "game/gui/game_main.h"
#include "main/startup_flags.h"
#include "main_menu/menu_manager.h"
#include "platform/window/window.h"
#include "platform/window/window_system.h"
#include "std_app/application.h"
#include "tests/engine/display/display_test_support.h"
#include "tests/support/process_support.h"
#include "tests/support/report_capture.h"

namespace {

namespace fs = std::filesystem;

// The sample scene's ground colour, where no tile, sprite or text lies.
constexpr std::uint32_t ground = 0x141820;
constexpr std::uint32_t white = 0xFFFFFF, black = 0x000000;

class QuietApplication : public Application {
 public:
  bool processEvents() override { return false; }
  void process() override {}
  void draw() override {}
  bool init() override { return true; }
  void uninit() override {}
};

class MenuCursor : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    const char* bin = std::getenv("KEZ_BIN_DIR");
    if (bin == nullptr || !fs::exists(fs::path(bin) / "keztool")) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
    folder_ = process_support::freshTempPath("kez_menu_cursor_");
    std::string command = process_support::quoted(fs::path(bin) / "keztool") + " sample-data " +
                          process_support::quoted(folder_) + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    savedPath_ = fileManager.searchPath();
    fileManager.created = true;
    fileManager.setSearchPath((folder_.string() + "/core/").c_str());
    imageFormatManager.created = true;
    ASSERT_TRUE(imageFormatManager.create());
  }
  void TearDown() override {
    if (!folder_.empty()) {
      fileManager.setSearchPath(savedPath_);
      std::error_code ignored;
      fs::remove_all(folder_, ignored);
    }
    DisplayTest::TearDown();
  }

  // The chain's display for the case (GDI or not) in the mode, with a
  // software renderer; both null after a failed assertion.
  void openDisplay(bool gdi, std::int32_t depth, Display*& display, Render*& render) {
    display = nullptr;
    render = nullptr;
    useGdi = gdi;
    {
      // Asking for GDI passes the other displays by with a warning each.
      ReportCapture warnings;
      ASSERT_TRUE(displayManager.create());
    }
    display = displayManager.createDisplay(String());
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(display->setMode(800, 600, depth));
    renders_.create();
    render = renders_.createRender(display, false);
    ASSERT_NE(render, nullptr);
  }

  fs::path folder_;
  String savedPath_;
  RenderManager renders_;
};

TEST_F(MenuCursor, TheStandardCursorIsShownAtTheMouse) {
  StyleManager styles;
  ASSERT_TRUE(styles.loadStyle("gui/def_style.cfg"));
  Style* style = styles.findStyle(String());
  ASSERT_NE(style, nullptr);
  ASSERT_NE(style->normalCursor(), nullptr);
  // The sample arrow: its point at the hot spot (0, 0), a black edge and a
  // white inside, clear around.
  EXPECT_EQ(style->normalCursor()->hotSpot(), Point(0, 0));

  const struct {
    const char* name;
    bool gdi;
  } cases[] = {{"dd7Display", false}, {"GDI Display", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Display* display = nullptr;
    Render* render = nullptr;
    openDisplay(c.gdi, 32, display, render);
    if (!render) return;
    EXPECT_EQ(display->getName(), c.name);
    QuietApplication application;
    WWindowManager windows(application, style);
    windows.openDisplay(display);
    plat::HWND hwnd = static_cast<Win32WindowDisplay*>(display)->window().hwnd;
    {
      WMenuManager root(windows, render);
      eventManager.postEvent(MouseMoveEvent(0, 0, 700, 500));
      eventManager._flushEvents();
      root.onModalTick();
      EXPECT_EQ(root.displayDrawsCursor(), !c.gdi);
      EXPECT_EQ(plat::shownPixel(hwnd, 700, 500), black);
      EXPECT_EQ(plat::shownPixel(hwnd, 702, 505), white);
      EXPECT_EQ(plat::shownPixel(hwnd, 700, 513), black);
      // Clear parts of the picture and places beside it show the scene.
      EXPECT_EQ(plat::shownPixel(hwnd, 712, 502), ground);
      EXPECT_EQ(plat::shownPixel(hwnd, 699, 500), ground);
      // The back buffer keeps the scene alone.
      display->lockBackBuffer();
      EXPECT_EQ(display->getBackBuffer()->getPixel(Point(702, 505)), Color32::rgb(20, 24, 32));
      display->unlockBackBuffer();

      // The cursor follows the mouse and leaves nothing behind.
      eventManager.postEvent(MouseMoveEvent(0, 0, 620, 420));
      eventManager._flushEvents();
      root.onModalTick();
      EXPECT_EQ(plat::shownPixel(hwnd, 702, 505), ground);
      EXPECT_EQ(plat::shownPixel(hwnd, 700, 500), ground);
      EXPECT_EQ(plat::shownPixel(hwnd, 620, 420), black);
      EXPECT_EQ(plat::shownPixel(hwnd, 622, 425), white);
    }
    render->release();
    display->release();
    clearDisplayManager();
  }
}

// The mission's window is the one on the screen while a mission runs: it
// shows the same cursor at the mouse, and its flush leaves the cursor out of
// the back buffer.
TEST_F(MenuCursor, TheGameWindowShowsTheStandardCursorAtTheMouse) {
  StyleManager styles;
  ASSERT_TRUE(styles.loadStyle("gui/def_style.cfg"));
  Style* style = styles.findStyle(String());
  ASSERT_NE(style, nullptr);
  for (bool gdi : {false, true}) {
    SCOPED_TRACE(gdi ? "GDI" : "DirectDraw 7");
    Display* display = nullptr;
    Render* render = nullptr;
    openDisplay(gdi, 32, display, render);
    if (!render) return;
    QuietApplication application;
    WWindowManager windows(application, style);
    windows.openDisplay(display);
    plat::HWND hwnd = static_cast<Win32WindowDisplay*>(display)->window().hwnd;
    {
      WWindow top;
      top.manager = &windows;
      auto* game = new WGameMain(&top, nullptr);
      game->worldView->render = render;
      display->lockBackBuffer();
      const std::uint32_t under = display->getBackBuffer()->getPixel(Point(702, 505)).word() & 0xFFFFFF;
      display->unlockBackBuffer();
      ASSERT_NE(under, white);

      eventManager.postEvent(MouseMoveEvent(0, 0, 700, 500));
      eventManager._flushEvents();
      game->onModalTick();
      EXPECT_EQ(plat::shownPixel(hwnd, 700, 500), black);
      EXPECT_EQ(plat::shownPixel(hwnd, 702, 505), white);
      display->lockBackBuffer();
      EXPECT_EQ(display->getBackBuffer()->getPixel(Point(702, 505)).word() & 0xFFFFFF, under);
      display->unlockBackBuffer();

      eventManager.postEvent(MouseMoveEvent(0, 0, 620, 420));
      eventManager._flushEvents();
      game->onModalTick();
      EXPECT_EQ(plat::shownPixel(hwnd, 702, 505), under);
      EXPECT_EQ(plat::shownPixel(hwnd, 622, 425), white);
    }
    render->release();
    display->release();
    clearDisplayManager();
  }
}

TEST_F(MenuCursor, AResizedWindowShowsTheSceneAtItsNewSize) {
  StyleManager styles;
  ASSERT_TRUE(styles.loadStyle("gui/def_style.cfg"));
  for (bool gdi : {false, true}) {
    SCOPED_TRACE(gdi ? "GDI" : "DirectDraw 7");
    Display* display = nullptr;
    Render* render = nullptr;
    // Depth 0: a window on the desktop, which the player can resize.
    openDisplay(gdi, 0, display, render);
    if (!render) return;
    QuietApplication application;
    WWindowManager windows(application, styles.findStyle(String()));
    windows.openDisplay(display);
    plat::HWND hwnd = static_cast<Win32WindowDisplay*>(display)->window().hwnd;
    {
      WMenuManager root(windows, render);
      root.onModalTick();
      EXPECT_EQ(plat::shownPixel(hwnd, 790, 300), ground);
      // As the frame is dragged: the window rebuilds its buffers at once.
      plat::SetWindowPos(hwnd, nullptr, 0, 0, 900, 700, plat::SWP_NOMOVE | plat::SWP_NOZORDER);
      ASSERT_EQ(display->getBackBuffer()->width(), 900);
      ASSERT_EQ(display->getBackBuffer()->height(), 700);
      root.onModalTick();
      // The whole new picture shows the scene, the new parts too.
      EXPECT_EQ(plat::shownPixel(hwnd, 790, 300), ground);
      EXPECT_EQ(plat::shownPixel(hwnd, 890, 350), ground);
      EXPECT_EQ(plat::shownPixel(hwnd, 700, 698), ground);
    }
    render->release();
    display->release();
    clearDisplayManager();
  }
}

}  // namespace
