// Closing the game's window ends the program: the window posts "display
// close" for its display, and the application quits every loop on it. A
// termination signal's close request takes the same path.

#include <gtest/gtest.h>

#include "engine/display/display_manager.h"
#include "engine/display/win32_window_display.h"
#include "engine/event/display_events.h"
#include "engine/event/event_manager.h"
#include "platform/base/close_request.h"
#include "platform/window/window.h"
#include "std_app/std_app.h"
#include "tests/engine/display/display_test_support.h"
#include "tests/std_app/fake_services.h"

namespace {

class DisplayClose : public DisplayTest {};

TEST_F(DisplayClose, OnlyTheApplicationsOwnDisplayQuits) {
  fakes::FakeServices fakes;
  StandardApplication application(fakes.services());
  ASSERT_TRUE(application.init());
  fakes::DisplayFake other;
  eventManager.postEvent(DisplayCloseEvent(&other));
  eventManager._flushEvents();
  EXPECT_FALSE(application.quitRequested());
  eventManager.postEvent(DisplayCloseEvent(application.display()));
  eventManager._flushEvents();
  EXPECT_TRUE(application.quitRequested());
  application.uninit();
}

TEST_F(DisplayClose, ClosingTheRealWindowEndsTheMainLoop) {
  fakes::FakeServices fakes;
  ApplicationServices services = fakes.services();
  // The real window and event polling; the rest stays stand-ins.
  services.displayManager = &displayManager;
  services.eventManager = &eventManager;
  StandardApplication application(services);
  ASSERT_TRUE(application.init());
  auto* display = dynamic_cast<Win32WindowDisplay*>(application.display());
  ASSERT_NE(display, nullptr);
  plat::HWND hwnd = display->window().hwnd;
  ASSERT_NE(hwnd, nullptr);
  int frames = 0;
  fakes::WindowManagerFake::onTick = [&] {
    // A loop the close did not end would run on: stop it as a failure.
    if (++frames > 100) application.quit();
  };
  plat::PostMessageA(hwnd, plat::WM_CLOSE, 0, 0);
  bool running = false;
  application.loop(running);
  EXPECT_TRUE(application.quitRequested());
  EXPECT_LE(frames, 1);
  // The window stays open until the program shuts down.
  EXPECT_TRUE(plat::IsWindow(hwnd));
  application.uninit();
  EXPECT_FALSE(plat::IsWindow(hwnd));
}

TEST_F(DisplayClose, ACloseRequestEndsTheMainLoopAsTheWindowsCloseDoes) {
  fakes::FakeServices fakes;
  ApplicationServices services = fakes.services();
  services.displayManager = &displayManager;
  services.eventManager = &eventManager;
  StandardApplication application(services);
  // Made before the window exists (a signal during start-up): it waits for
  // the window.
  plat::requestClose();
  ASSERT_TRUE(application.init());
  int frames = 0;
  fakes::WindowManagerFake::onTick = [&] {
    if (++frames > 100) application.quit();
  };
  bool running = false;
  application.loop(running);
  EXPECT_TRUE(application.quitRequested());
  EXPECT_LE(frames, 1);
  // The window took the request.
  EXPECT_FALSE(plat::takeCloseRequest());
  application.uninit();
}

}  // namespace
