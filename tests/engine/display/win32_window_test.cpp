// The game window: styles and placement, the window class, and how its
// messages become engine events (keys through the key table, mouse buttons,
// double clicks, the wheel, focus, minimise and restore, close) and calls
// into the display.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/display/win32_window.h"
#include "engine/display/win32_window_display.h"
#include "engine/event/event_manager.h"
#include "engine/event/keys.h"
#include "engine/time/clock.h"
#include "platform/window/window.h"
#include "platform/window/window_system.h"
#include "tests/engine/display/display_test_support.h"
#include "tests/support/report_capture.h"

using namespace plat;

namespace {

using Lines = std::vector<std::string>;

// A display that only counts what the window asks of it.
class ProbeDisplay : public Win32WindowDisplay {
 public:
  // The base class is handed a new window that is not open yet. The tests reach it through
  // window(), and nothing exists on the desktop until openWindow() is called on it.
  ProbeDisplay() : Win32WindowDisplay(new Win32Window) {}
  void destroy() override { window().closeWindow(); }
  bool setMode(std::int32_t, std::int32_t, std::int32_t) override { return true; }
  Image* getBackBuffer() override { return nullptr; }
  bool canDraw() override { return false; }
  // Style kind 0 is the full screen one, so open(0) makes this true and open(1) or open(2) makes
  // it false.
  bool isFullscreen() override { return window().styleKind == 0; }
  // Counts the call before choosing the answer, so failed rebuilds count too. With no scripted
  // answers left the rebuild succeeds.
  bool recreateBuffers() override {
    ++rebuilds;
    return rebuildResults.empty() ? true : takeResult();
  }
  void flipToGDI() override { ++flips; }
  void refreshWindow() override { ++refreshes; }

  // Removes and returns the oldest scripted answer. The list must not be empty, which
  // recreateBuffers() checks first.
  bool takeResult() {
    bool result = rebuildResults.front();
    rebuildResults.erase(rebuildResults.begin());
    return result;
  }

  int rebuilds = 0;
  int flips = 0;
  int refreshes = 0;
  // Answers for the coming rebuilds, used from the front. With {false, true} the first call fails,
  // the second succeeds, and later ones succeed because the list has run out.
  std::vector<bool> rebuildResults;
};

// Gives each test a fresh display whose window is still closed, so a test picks its own style with
// open(). Teardown releases the display before the base fixture takes down what it set up, the
// reverse of SetUp().
class Win32WindowTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    display = new ProbeDisplay;
  }
  void TearDown() override {
    display->release();
    DisplayTest::TearDown();
  }

  Win32Window& window() { return display->window(); }

  // Opens the window (style 2 unless told) and drops what opening posted.
  void open(std::int32_t styleKind = 2, Point size = Point(800, 600)) {
    // A failed ASSERT in a helper returns from the helper alone, so the calling test would still
    // go on with a window that is not open.
    ASSERT_TRUE(window().openWindow(size, display, styleKind, true));
    // The pump has to run before take(): messages still queued from opening would otherwise turn
    // into events in the middle of the test. The counters are cleared last, since handling those
    // messages may ask the display to rebuild or refresh.
    window().processEvents();
    recorder.take();
    display->rebuilds = 0;
    display->refreshes = 0;
    display->flips = 0;
  }

  // Calls the handler directly, past the message queue, so the test gets the handler's own result
  // and needs no processEvents(). The message time passed is 0; a test that looks at times calls
  // handleMessage() itself.
  LRESULT send(UINT message, WPARAM wParam, LPARAM lParam) {
    return window().handleMessage(window().hwnd, message, wParam, lParam, 0);
  }

  ProbeDisplay* display = nullptr;
  EventRecorder recorder;
};

// Builds the lParam of a key message. The low bits hold a repeat count of 1. A release also sets
// the previous-state bit, as Windows does, because the key was down before it came up:
// keyData(false, false, true) is 1 | KF_REPEAT_BIT | KF_UP_BIT.
LPARAM keyData(bool extended, bool repeated, bool up) {
  LPARAM data = 1;
  if (extended) data |= KF_EXTENDED_BIT;
  if (repeated || up) data |= KF_REPEAT_BIT;
  if (up) data |= KF_UP_BIT;
  return data;
}

TEST_F(Win32WindowTest, KeysGoThroughTheKeyTable) {
  open();
  // The expected texts give the key code, the character ('-' when there is none) and the modifiers
  // in hex. In this table 0x1000 appears exactly where the extended flag is set. A modifier key's
  // own bits are in its press and gone from its release: right alt goes from 0x1140 to 0x1000.
  const struct {
    const char* name;
    UINT vk;
    // Tells apart two keys that share a virtual key: VK_UP is the arrow (0x1a) when extended and
    // keypad 8 (0x98) when not.
    bool extended;
    const char* press;
    const char* release;
  } cases[] = {
      {"letter", 'A', false, "key press 0x41 'a' m0x0", "key release 0x41 'a' m0x0"},
      {"digit", '7', false, "key press 0x37 '7' m0x0", "key release 0x37 '7' m0x0"},
      {"right alt is extended", VK_MENU, true, "key press 0x15 '-' m0x1140", "key release 0x15 '-' m0x1000"},
      {"left alt", VK_MENU, false, "key press 0x14 '-' m0xc0", "key release 0x14 '-' m0x0"},
      {"right control is extended", VK_CONTROL, true, "key press 0x13 '-' m0x1028", "key release 0x13 '-' m0x1000"},
      {"right shift", VK_RSHIFT, false, "key press 0x11 '-' m0x5", "key release 0x11 '-' m0x0"},
      {"keypad enter", VK_RETURN, true, "key press 0x9b '-' m0x1000", "key release 0x9b '-' m0x1000"},
      {"arrow up", VK_UP, true, "key press 0x1a '-' m0x1000", "key release 0x1a '-' m0x1000"},
      {"keypad 8 without num lock", VK_UP, false, "key press 0x98 '8' m0x0", "key release 0x98 '8' m0x0"},
      {"keypad 3 with num lock", VK_NUMPAD0 + 3, false, "key press 0x93 '3' m0x0", "key release 0x93 '3' m0x0"},
      {"keypad divide is only in the main table", VK_DIVIDE, true, "key press 0x9c '/' m0x1000",
       "key release 0x9c '/' m0x1000"},
      {"delete", VK_DELETE, true, "key press 0xe '-' m0x1000", "key release 0xe '-' m0x1000"},
      {"F12", VK_F12, false, "key press 0x8c '-' m0x0", "key release 0x8c '-' m0x0"},
      {"grave", VK_OEM_3, false, "key press 0x60 '`' m0x0", "key release 0x60 '`' m0x0"},
      {"a key with no entry", 0xE2, false, "key press 0x0 '-' m0x0", "key release 0x0 '-' m0x0"},
  };
  // Press and release are sent as a pair, so a modifier key from one case is up again before the
  // next case reads the modifiers.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    send(WM_KEYDOWN, c.vk, keyData(c.extended, false, false));
    send(WM_KEYUP, c.vk, keyData(c.extended, false, true));
    EXPECT_EQ(recorder.take(), (Lines{c.press, c.release}));
  }
}

// The first press has no previous-state bit and reports m0x0; the two that follow have it and
// report 0x2000. The release carries that bit as well, through keyData(), yet must report m0x0, so
// the repeat mark belongs to presses alone.
TEST_F(Win32WindowTest, HeldKeysRepeatWithTheRepeatBit) {
  open();
  send(WM_KEYDOWN, 'Q', keyData(false, false, false));
  send(WM_KEYDOWN, 'Q', keyData(false, true, false));
  send(WM_KEYDOWN, 'Q', keyData(false, true, false));
  send(WM_KEYUP, 'Q', keyData(false, false, true));
  EXPECT_EQ(recorder.take(), (Lines{"key press 0x51 'q' m0x0", "key press 0x51 'q' m0x2000",
                                    "key press 0x51 'q' m0x2000", "key release 0x51 'q' m0x0"}));
  // keyState is indexed by key, with letters in order from keyA, so Q lies 16 entries on. The
  // entry must be back at 0 after the release, however many repeats came before it.
  EXPECT_EQ(keyState[keyA + ('Q' - 'A')], 0);
}

// Modifiers are those in force once the message has been applied: the press of shift already shows
// 0x3, the release of B still does because shift is down, and the release of shift shows 0.
TEST_F(Win32WindowTest, ShiftChangesTheCharacterAndTheModifiers) {
  open();
  send(WM_KEYDOWN, VK_SHIFT, keyData(false, false, false));
  send(WM_KEYDOWN, 'B', keyData(false, false, false));
  send(WM_KEYUP, 'B', keyData(false, false, true));
  send(WM_KEYUP, VK_SHIFT, keyData(false, false, true));
  EXPECT_EQ(recorder.take(), (Lines{"key press 0x10 '-' m0x3", "key press 0x42 'B' m0x3",
                                    "key release 0x42 'B' m0x3", "key release 0x10 '-' m0x0"}));
}

// Message times are 32-bit tick counts, while event times are compared with the 64-bit engine
// clock, so the window has to convert them. The event must fall between the clock read before the
// message and the clock read after it, with 5 ms of slack at the early end.
TEST_F(Win32WindowTest, KeyTimesAreTheMessageTimesOnTheEngineClock) {
  open();
  std::uint64_t now = millisecondClock();
  window().handleMessage(window().hwnd, WM_KEYDOWN, 'T', keyData(false, false, false),
                         static_cast<std::uint32_t>(GetTickCount()));
  recorder.take();
  // The list is read after take(), so take() must leave keyPresses in place. The tests of wheels
  // and closed displays rely on the same.
  ASSERT_EQ(recorder.keyPresses.size(), 1u);
  // The slack is added to the event time rather than taken from now, which keeps the unsigned
  // arithmetic from going below zero.
  EXPECT_GE(recorder.keyPresses[0].time + 5, now);
  EXPECT_LE(recorder.keyPresses[0].time, millisecondClock());
}

// A double click message has to yield two events at the same point, a press and then the double,
// or the second click would have a release without a press. The middle button shows that this
// holds with no earlier click. Buttons are numbered 1 left, 2 right, 3 middle, and 799,599 is the
// last pixel of the 800 by 600 client area.
TEST_F(Win32WindowTest, MouseButtonsAndDoubleClicks) {
  open();
  send(WM_MOUSEMOVE, 0, MAKELPARAM(5, 6));
  send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20));
  send(WM_LBUTTONUP, 0, MAKELPARAM(10, 20));
  // The second click of a double click arrives instead of its press.
  send(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(11, 21));
  send(WM_LBUTTONUP, 0, MAKELPARAM(11, 21));
  send(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(799, 599));
  send(WM_RBUTTONUP, 0, MAKELPARAM(799, 599));
  send(WM_MBUTTONDBLCLK, MK_MBUTTON, MAKELPARAM(0, 0));
  EXPECT_EQ(recorder.take(), (Lines{"move 5,6", "press 1 10,20", "release 1 10,20", "press 1 11,21",
                                    "double 1 11,21", "release 1 11,21", "press 2 799,599", "release 2 799,599",
                                    "press 3 0,0", "double 3 0,0"}));
}

// Wheel messages carry screen coordinates, unlike the button messages, so the test adds the client
// origin and expects it to be taken off again: origin + (30, 40) must arrive as 30,40. The amount
// is the delta divided by 120, so -360 gives -3.
TEST_F(Win32WindowTest, WheelNotchesAreWholeAmountsAtClientPositions) {
  open();
  POINT origin{0, 0};
  ClientToScreen(window().hwnd, &origin);
  const struct {
    UINT message;
    short delta;
    float amount;
  } cases[] = {
      {WM_MOUSEWHEEL, 120, 1.0f},
      {WM_MOUSEWHEEL, -120, -1.0f},
      {WM_MOUSEWHEEL, 240, 2.0f},
      {Win32Window::wheelMessage, -360, -3.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delta);
    // Take() does not empty this list, so it is cleared here for the count of 1 below to be this
    // case's own.
    recorder.wheels.clear();
    // The cast to WORD keeps the bit pattern of a negative delta, so reading the high word back as
    // a signed 16-bit value gives -120 again. The registered message is sent in the same layout as
    // WM_MOUSEWHEEL.
    send(c.message, MAKEWPARAM(0, static_cast<WORD>(c.delta)),
         MAKELPARAM(static_cast<WORD>(origin.x + 30), static_cast<WORD>(origin.y + 40)));
    recorder.take();
    ASSERT_EQ(recorder.wheels.size(), 1u);
    EXPECT_FLOAT_EQ(recorder.wheels[0].amount, c.amount);
    EXPECT_EQ(recorder.wheels[0].x, 30);
    EXPECT_EQ(recorder.wheels[0].y, 40);
  }
  EXPECT_NE(Win32Window::wheelMessage, 0u);
  // Windows gives the same number for the same string, so registering the name again yields the
  // number the window listens for. Zero would mean that registration failed.
  EXPECT_EQ(Win32Window::wheelMessage, RegisterWindowMessageA("MSWHEEL_ROLLMSG"));
}

// Minimising makes the window inactive, and key, button and wheel messages are then dropped, not
// kept for later: after the restore the recorder holds the new press and nothing from before.
TEST_F(Win32WindowTest, MinimisedWindowsPostNoInputUntilRestored) {
  open();
  ASSERT_TRUE(window().active);
  send(WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_FALSE(window().active);
  send(WM_KEYDOWN, 'A', keyData(false, false, false));
  send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
  send(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
  EXPECT_EQ(recorder.take(), Lines{});
  // This release also arrives while the window is inactive, so it must not show up among the
  // events taken after the restore.
  send(WM_KEYUP, 'A', keyData(false, false, true));
  // Restoring activates the window and, in a window, rebuilds for the size.
  send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600));
  EXPECT_TRUE(window().active);
  // The count runs from open(), so 1 also shows that minimising did not rebuild.
  EXPECT_EQ(display->rebuilds, 1);
  send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
  EXPECT_EQ(recorder.take(), Lines{"press 1 1,1"});
}

// WM_CLOSE becomes an event that names the display, and the native window stays open, which leaves
// the decision to whoever receives the event. The message is posted rather than sent, so it passes
// through the queue and processEvents().
TEST_F(Win32WindowTest, ClosingPostsOneDisplayCloseAndKeepsTheWindow) {
  open();
  PostMessageA(window().hwnd, WM_CLOSE, 0, 0);
  EXPECT_TRUE(window().processEvents());
  EXPECT_EQ(recorder.take(), Lines{"close"});
  ASSERT_EQ(recorder.closedDisplays.size(), 1u);
  EXPECT_EQ(recorder.closedDisplays[0], static_cast<Display*>(display));
  EXPECT_TRUE(IsWindow(window().hwnd));
  // Closing is not input: an inactive window posts it too.
  window().setActive(false);
  PostMessageA(window().hwnd, WM_CLOSE, 0, 0);
  window().processEvents();
  EXPECT_EQ(recorder.take(), Lines{"close"});
}

TEST_F(Win32WindowTest, PumpTakesOnlyThisWindowsMessages) {
  // With no window open there is nothing to pump, and the result is false. A null handle given to
  // PeekMessageA would match messages of the whole thread, other windows' included.
  EXPECT_FALSE(window().processEvents());
  open();
  ProbeDisplay other;
  ASSERT_TRUE(other.window().openWindow(Point(640, 480), &other, 2, true));
  other.window().processEvents();
  // Both windows belong to this thread and share its queue. The other window's message is posted
  // first, so a pump that did not filter by window would take it before its own.
  PostMessageA(other.window().hwnd, WM_LBUTTONDOWN, 0, MAKELPARAM(3, 3));
  PostMessageA(window().hwnd, WM_LBUTTONDOWN, 0, MAKELPARAM(4, 4));
  EXPECT_TRUE(window().processEvents());
  EXPECT_EQ(recorder.take(), Lines{"press 1 4,4"});
  EXPECT_FALSE(window().processEvents());
  MSG waiting;
  // Looks without removing: the press at 3,3 must still be waiting, untouched by the first
  // window's pump.
  EXPECT_TRUE(PeekMessageA(&waiting, other.window().hwnd, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE));
  EXPECT_EQ(waiting.lParam, MAKELPARAM(3, 3));
  other.destroy();
}

TEST_F(Win32WindowTest, StylesAndPlacement) {
  // Pretends a desktop 1280 wide, so the expected x values do not depend on the machine. Windows
  // are centred across it: (1280 - 800) / 2 = 240 and (1280 - 1024) / 2 = 128. A width of 1600
  // would give -160 and is held at 0, which keeps the left edge on the desktop.
  windowFaults().desktopWidth = 1280;
  const struct {
    std::int32_t kind;
    Point size;
    DWORD style;
    DWORD exStyle;
    bool resizable;
    int x;
  } cases[] = {
      {2, Point(800, 600), 0x00CF0000, 0x300, true, 240},
      {1, Point(1024, 768), 0x00CA0000, 0, false, 128},
      {2, Point(1600, 900), 0x00CF0000, 0x300, true, 0},
      {0, Point(800, 600), 0x90000000, 8, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_TRUE(window().openWindow(c.size, display, c.kind, true));
    HWND hwnd = window().hwnd;
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE)), c.style);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_EXSTYLE)), c.exStyle);
    // The size asked for is that of the client area, so both the window's state and
    // getScreenRect() must give it back without the frame.
    WindowState state = windowState(hwnd);
    EXPECT_EQ(state.width, c.size.x);
    EXPECT_EQ(state.height, c.size.y);
    EXPECT_EQ(state.resizable, c.resizable);
    EXPECT_TRUE(state.visible);
    // The place is checked for framed windows alone; the x of the full screen row is not compared.
    if (c.kind != 0) {
      EXPECT_EQ(state.x, c.x);
      EXPECT_EQ(state.y, 0);
      // Dragging the frame smaller than 800 by 600 is not possible.
      if (c.resizable) {
        EXPECT_EQ(state.minWidth, 800);
        EXPECT_EQ(state.minHeight, 600);
      }
    }
    EXPECT_EQ(window().styleKind, c.kind);
    EXPECT_TRUE(window().active);
    EXPECT_FALSE(window().busy);
    Rect screen = window().getScreenRect();
    EXPECT_EQ(screen.width(), c.size.x);
    EXPECT_EQ(screen.height(), c.size.y);
    window().closeWindow();
  }
}

// The second opening has to reuse the class from the first, even though the style differs and the
// first window is closed by then. Registering a name that is already taken fails on Windows.
TEST_F(Win32WindowTest, TheWindowClassIsRegisteredOnce) {
  open();
  window().closeWindow();
  open(1);
  EXPECT_EQ(classRegistrations("kezWin32Class"), 1);
  EXPECT_EQ(window().className(), "Win32Window");
}

TEST_F(Win32WindowTest, MinimumTrackingSizeIsAn800By600ClientArea) {
  open();
  // Starts at zero, so the 800 and 600 below can come only from the handler, which writes through
  // the pointer in lParam.
  MINMAXINFO info{};
  send(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 800);
  EXPECT_EQ(info.ptMinTrackSize.y, 600);
}

TEST_F(Win32WindowTest, AWindowThatCannotBeMadeIsFatal) {
  windowFaults().failCreateWindow = true;
  // Captures the fatal report so that the test can go on and look at what openWindow() leaves
  // behind: a false result, busy cleared and a null handle. If busy stayed set, later messages
  // such as paints would be ignored.
  ReportCapture fatal(fatalErrorRecord, 1);
  EXPECT_FALSE(window().openWindow(Point(800, 600), display, 2, true));
  // The text is compared whole, including the number in brackets, so a change of that number in
  // the window code has to be made here too.
  EXPECT_EQ(fatal.texts(), Lines{"win32_window(148): **fatal error**: failed to create window\n"});
  EXPECT_FALSE(window().busy);
  EXPECT_EQ(window().hwnd, nullptr);
}

TEST_F(Win32WindowTest, SystemCommandsInFullScreenAndInAWindow) {
  const struct {
    std::int32_t kind;
    WPARAM command;
    LRESULT result;
  } cases[] = {
      {0, SC_KEYMENU, 0}, {2, SC_KEYMENU, 0}, {0, SC_SCREENSAVE, 1}, {0, SC_MONITORPOWER, 1},
      {0, SC_MOVE, 1},    {0, SC_SIZE, 1},    {2, SC_SCREENSAVE, 0}, {2, SC_MONITORPOWER, 0},
  };
  // The style kind decides the answer, so each case opens its own window. Screen saver and monitor
  // power commands give 1 in full screen and 0 in a window, while SC_KEYMENU gives 0 in both.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.command));
    open(c.kind);
    EXPECT_EQ(send(WM_SYSCOMMAND, c.command, 0), c.result);
    window().closeWindow();
  }
}

// In full screen, losing activation only makes the window inactive; gaining it rebuilds the
// buffers. A rebuild that fails at this point is fatal, unlike one after a resize, which is
// retried and warned about.
TEST_F(Win32WindowTest, FullScreenActivationRebuildsTheBuffers) {
  open(0);
  send(WM_ACTIVATEAPP, 0, 0);
  EXPECT_FALSE(window().active);
  EXPECT_EQ(display->rebuilds, 0);
  send(WM_ACTIVATEAPP, 1, 0);
  EXPECT_TRUE(window().active);
  EXPECT_EQ(display->rebuilds, 1);
  // While the display changes the window nothing calls back into it.
  window().busy = true;
  send(WM_ACTIVATEAPP, 1, 0);
  window().busy = false;
  EXPECT_EQ(display->rebuilds, 1);
  display->rebuildResults = {false};
  ReportCapture fatal(fatalErrorRecord, 1);
  send(WM_ACTIVATEAPP, 1, 0);
  EXPECT_EQ(fatal.texts(), Lines{"win32_window(872): **fatal error**: Could not create display buffers\n"});
}

// A style 2 window ignores loss of activation: it stays active and rebuilds nothing. A change of
// the desktop's display mode does rebuild, and failure there is fatal as well.
TEST_F(Win32WindowTest, ActivationInAWindowAndDesktopChanges) {
  open(2);
  send(WM_ACTIVATEAPP, 0, 0);
  EXPECT_TRUE(window().active);
  EXPECT_EQ(display->rebuilds, 0);
  send(WM_DISPLAYCHANGE, 32, 0);
  EXPECT_EQ(display->rebuilds, 1);
  display->rebuildResults = {false};
  ReportCapture fatal(fatalErrorRecord, 1);
  send(WM_DISPLAYCHANGE, 32, 0);
  EXPECT_EQ(fatal.texts(), Lines{"win32_window(884): **fatal error**: Could not create display buffers\n"});
}

TEST_F(Win32WindowTest, TheSystemMenuPausesAFullScreenWindow) {
  open(0);
  // In full screen this message enters the system menu: the pause count goes to 1, the window
  // turns inactive and the display is asked once to flip to GDI.
  send(WM_CANCELMODE, 0, 0);
  EXPECT_TRUE(window().inSystemMenu);
  EXPECT_EQ(window().pauseCount, 1);
  EXPECT_FALSE(window().active);
  EXPECT_EQ(display->flips, 1);
  send(WM_KEYDOWN, 'A', keyData(false, false, false));
  EXPECT_EQ(recorder.take(), Lines{});
  // The release of alt ends the menu. It has to be handled although the window is inactive,
  // because the pause it undoes is what made the window inactive.
  send(WM_SYSKEYUP, VK_MENU, keyData(false, false, true));
  EXPECT_FALSE(window().inSystemMenu);
  EXPECT_EQ(window().pauseCount, 0);
  EXPECT_TRUE(window().active);
  EXPECT_EQ(display->refreshes, 1);
  // Pauses nest; only the last resume refreshes.
  window().setPaused(true);
  window().setPaused(true);
  window().setPaused(false);
  EXPECT_FALSE(window().active);
  window().setPaused(false);
  EXPECT_TRUE(window().active);
  // One resume too many: the count stays at 0 instead of going negative, which would swallow the
  // next pause. The refresh total stays at 2, one from leaving the menu and one from the nested
  // pauses.
  window().setPaused(false);
  EXPECT_EQ(window().pauseCount, 0);
  EXPECT_EQ(display->refreshes, 2);
  // A window does not pause for the system menu.
  window().closeWindow();
  open(2);
  send(WM_CANCELMODE, 0, 0);
  EXPECT_FALSE(window().inSystemMenu);
  EXPECT_TRUE(window().active);
}

// A mode change closes the window and opens another: what the old one
// was in the middle of (held keys whose releases it will never hear, a
// paused system menu, its activation) must not carry over to the new one.
TEST_F(Win32WindowTest, AReopenedWindowStartsAfresh) {
  open(0);
  send(WM_KEYDOWN, VK_SHIFT, keyData(false, false, false));
  send(WM_KEYDOWN, VK_CONTROL, keyData(true, false, false));
  send(WM_KEYDOWN, VK_CAPITAL, keyData(false, false, false));
  send(WM_KEYUP, VK_CAPITAL, keyData(false, false, true));
  // Leaves the window paused inside its system menu, with shift and right control still down, so
  // closing has all three kinds of state to clear.
  send(WM_CANCELMODE, 0, 0);
  recorder.take();
  window().closeWindow();
  EXPECT_FALSE(window().active);
  EXPECT_FALSE(window().inSystemMenu);
  EXPECT_EQ(window().pauseCount, 0);
  // The key state is shared, not part of the window, so it outlives the close unless it is cleared
  // on purpose. A key left set here would add its modifier bits to the next window's events.
  EXPECT_EQ(keyState[keyLShift], 0);
  EXPECT_EQ(keyState[keyRControl], 0);

  open(0);
  // Caps lock is a toggle of the keyboard, not a held key: it stays.
  send(WM_KEYDOWN, 'B', keyData(false, false, false));
  // 0x200 is the caps lock pressed before the close. Shift and control bits are absent, and the
  // character stays a small 'b', so caps lock shows in the modifiers and not in the letter.
  EXPECT_EQ(recorder.take(), Lines{"key press 0x42 'b' m0x200"});
  // The new window pauses for its own system menu.
  send(WM_CANCELMODE, 0, 0);
  // The second open() reset the counters, so this flip belongs to the new window alone.
  EXPECT_EQ(display->flips, 1);
  EXPECT_FALSE(window().active);
  send(WM_SYSKEYUP, VK_MENU, keyData(false, false, true));
  EXPECT_TRUE(window().active);
  window().closeWindow();
}

TEST_F(Win32WindowTest, ThePointerIsHiddenOverTheClientArea) {
  open();
  // Starts from a visible pointer, so that the change to hidden must come from the message. The
  // result of 1 tells Windows that the cursor has been dealt with, which stops it from setting the
  // class cursor.
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_FALSE(windowState(window().hwnd).cursorHidden);
  EXPECT_EQ(send(WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), 1);
  EXPECT_TRUE(windowState(window().hwnd).cursorHidden);
  window().hideCursor = false;
  send(WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_FALSE(windowState(window().hwnd).cursorHidden);
}

// A paint and a background erase ask for one refresh each, hence 2. The count stays there while
// busy is set, and a full screen window does not refresh on a paint at all.
TEST_F(Win32WindowTest, PaintsRepaintOnlyAWindowNotBusy) {
  open(2);
  send(WM_PAINT, 0, 0);
  EXPECT_EQ(send(WM_ERASEBKGND, 0, 0), 1);
  EXPECT_EQ(display->refreshes, 2);
  window().busy = true;
  send(WM_PAINT, 0, 0);
  window().busy = false;
  EXPECT_EQ(display->refreshes, 2);
  window().closeWindow();
  open(0);
  send(WM_PAINT, 0, 0);
  EXPECT_EQ(display->refreshes, 0);
}

TEST_F(Win32WindowTest, AFailedRebuildAfterAResizeRetriesTheLastGoodSize) {
  open(2);
  // This rectangle is static and outlives the window, so it is emptied first: a value left by an
  // earlier window or by opening would hide whether the resize below records one.
  Win32Window::lastGoodRect = Rect();
  send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600));
  Rect good = Win32Window::lastGoodRect;
  EXPECT_FALSE(good.isEmpty());
  EXPECT_EQ(display->rebuilds, 1);
  {
    // The retry succeeds.
    display->rebuildResults = {false, true};
    ReportCapture warnings;
    send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600));
    EXPECT_EQ(warnings.texts(), Lines{"win32_window(364): warning: recreateBuffers failed - retry last good size\n"});
    // The total so far: 1 from the good resize, then a failed try and its retry. The next block
    // adds two more failures to make 5, and the last adds a single try to make 6.
    EXPECT_EQ(display->rebuilds, 3);
  }
  {
    display->rebuildResults = {false, false};
    ReportCapture warnings;
    send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600));
    EXPECT_EQ(warnings.texts(), (Lines{"win32_window(364): warning: recreateBuffers failed - retry last good size\n",
                                       "win32_window(371): warning: recreateBuffers utterly failed\n"}));
    EXPECT_EQ(display->rebuilds, 5);
    // Even when the retry fails too, the window stays open and the outcome is a warning, not a
    // fatal error.
    EXPECT_TRUE(IsWindow(window().hwnd));
  }
  {
    // Without a last good size there is nothing to retry.
    Win32Window::lastGoodRect = Rect();
    // A retry would find the list empty and succeed, so it would show up as a seventh rebuild
    // rather than as a failure.
    display->rebuildResults = {false};
    ReportCapture warnings;
    send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600));
    EXPECT_EQ(warnings.count(), 1u);
    EXPECT_EQ(display->rebuilds, 6);
  }
}

TEST_F(Win32WindowTest, TheCaptionWithoutATitleIsTheDefaultCaption) {
  // The default caption is static and shared by later windows, so it is saved here and put back at
  // the end. The checks between are EXPECTs, which do not return early, so the restore is reached
  // even if one fails.
  String saved = Win32Window::defaultCaption;
  Win32Window::defaultCaption = "Game.  v1.17, Jan 26 2001";
  Win32Window untitled;
  String given("Tool");
  Win32Window titled(&given);
  EXPECT_EQ(untitled.title, "Game.  v1.17, Jan 26 2001");
  EXPECT_EQ(titled.title, "Tool");
  Win32Window::defaultCaption = saved;
}

// A window counts as an event device from construction to destruction, open or not: extra is not
// opened and still adds one. Sizes are compared with a first reading because other devices may be
// registered too, and they work out only if getDevices() replaces the list's contents instead of
// appending.
TEST_F(Win32WindowTest, WindowsAreEventDevicesWhileTheyLive) {
  std::vector<Object*> devices;
  eventManager.getDevices(devices);
  EXPECT_NE(std::find(devices.begin(), devices.end(), &window()), devices.end());
  std::size_t withProbe = devices.size();
  {
    Win32Window extra;
    eventManager.getDevices(devices);
    EXPECT_EQ(devices.size(), withProbe + 1);
  }
  eventManager.getDevices(devices);
  EXPECT_EQ(devices.size(), withProbe);
}

}  // namespace
