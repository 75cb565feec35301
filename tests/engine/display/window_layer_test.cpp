// The window layer under the game window: how SDL's events become key,
// mouse, wheel and window messages, and the window's picture.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "platform/window/gdi.h"
#include "platform/window/window.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_system.h"
#include "tests/engine/display/display_test_support.h"

using namespace plat;

namespace {

LRESULT quietProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Closing must not destroy the window under the test.
  if (message == WM_CLOSE) return 0;
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class WindowLayerTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    WNDCLASSA windowClass;
    windowClass.lpfnWndProc = quietProcedure;
    windowClass.lpszClassName = "layerTestClass";
    RegisterClassA(&windowClass);
    hwnd = CreateWindowExA(0, "layerTestClass", "layer", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    SetWindowPos(hwnd, nullptr, 10, 0, 800, 600, SWP_NOZORDER);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    drain();
  }
  void TearDown() override {
    DestroyWindow(hwnd);
    DisplayTest::TearDown();
  }

  std::vector<MSG> drain() {
    std::vector<MSG> taken;
    MSG msg;
    while (PeekMessageA(&msg, hwnd, 0, 0, PM_REMOVE)) taken.push_back(msg);
    return taken;
  }

  // The description of a picture of one plane (a negative height is a
  // top-down one).
  static BITMAPINFO dibInfo(LONG width, LONG height, WORD bitCount) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = bitCount;
    return info;
  }

  // A top-down 32-bit picture of 4 x 2 pixels whose pixel i holds
  // first + i.
  static HBITMAP makeNumberedBitmap(HDC dc, std::uint32_t first) {
    const BITMAPINFO info = dibInfo(4, -2, 32);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib == nullptr) return nullptr;
    auto* words = static_cast<std::uint32_t*>(bits);
    for (int i = 0; i < 8; ++i) words[i] = first + static_cast<std::uint32_t>(i);
    return dib;
  }

  // The messages of one kind among those waiting.
  std::vector<MSG> drainOnly(UINT first, UINT last) {
    std::vector<MSG> kept;
    for (const MSG& msg : drain()) {
      if (msg.message >= first && msg.message <= last) kept.push_back(msg);
    }
    return kept;
  }

  void pushKey(Uint32 type, SDL_Scancode scancode, Uint16 mod, Uint8 repeat = 0, SDL_Keycode character = 0) {
    SDL_Event event{};
    event.type = type;
    event.key.windowID = hwnd->windowId;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = mod;
    event.key.keysym.sym = character;
    SDL_PushEvent(&event);
  }

  void pushButton(Uint32 type, Uint8 button, Uint8 clicks, int x, int y, bool overTheWindow = true) {
    SDL_Event event{};
    event.type = type;
    event.button.windowID = overTheWindow ? hwnd->windowId : 0;
    event.button.button = button;
    event.button.clicks = clicks;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
  }

  void pushWindowEvent(SDL_WindowEventID id) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = hwnd->windowId;
    event.window.event = id;
    SDL_PushEvent(&event);
  }

  HWND hwnd = nullptr;
};

TEST_F(WindowLayerTest, KeysBecomeVirtualKeyMessages) {
  const struct {
    const char* name;
    SDL_Scancode scancode;
    Uint16 mod;
    UINT message;
    WPARAM vk;
    bool extended;
  } cases[] = {
      {"letter", SDL_SCANCODE_G, KMOD_NONE, WM_KEYDOWN, 'G', false},
      {"digit", SDL_SCANCODE_0, KMOD_NONE, WM_KEYDOWN, '0', false},
      {"arrow", SDL_SCANCODE_UP, KMOD_NONE, WM_KEYDOWN, VK_UP, true},
      {"keypad 8, num lock off", SDL_SCANCODE_KP_8, KMOD_NONE, WM_KEYDOWN, VK_UP, false},
      {"keypad 8, num lock on", SDL_SCANCODE_KP_8, KMOD_NUM, WM_KEYDOWN, VK_NUMPAD0 + 8, false},
      {"keypad point, num lock off", SDL_SCANCODE_KP_PERIOD, KMOD_NONE, WM_KEYDOWN, VK_DELETE, false},
      {"keypad enter", SDL_SCANCODE_KP_ENTER, KMOD_NONE, WM_KEYDOWN, VK_RETURN, true},
      {"right control", SDL_SCANCODE_RCTRL, KMOD_NONE, WM_KEYDOWN, VK_CONTROL, true},
      {"right shift", SDL_SCANCODE_RSHIFT, KMOD_NONE, WM_KEYDOWN, VK_RSHIFT, false},
      {"right alt", SDL_SCANCODE_RALT, KMOD_NONE, WM_SYSKEYDOWN, VK_MENU, true},
      {"alt held", SDL_SCANCODE_X, KMOD_LALT, WM_SYSKEYDOWN, 'X', false},
      {"F10", SDL_SCANCODE_F10, KMOD_NONE, WM_SYSKEYDOWN, VK_F10, false},
      {"print screen", SDL_SCANCODE_PRINTSCREEN, KMOD_NONE, WM_KEYDOWN, VK_SNAPSHOT, true},
      {"oem", SDL_SCANCODE_SEMICOLON, KMOD_NONE, WM_KEYDOWN, VK_OEM_1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pushKey(SDL_KEYDOWN, c.scancode, c.mod);
    std::vector<MSG> got = drainOnly(WM_KEYDOWN, WM_SYSKEYUP);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, c.message);
    EXPECT_EQ(got[0].wParam, c.vk);
    EXPECT_EQ((got[0].lParam & KF_EXTENDED_BIT) != 0, c.extended);
    EXPECT_EQ(got[0].lParam & (KF_REPEAT_BIT | KF_UP_BIT), 0);
  }
}

// Letters and punctuation follow the player's keyboard layout, as the
// virtual keys of the desktop do: the key that writes "a" is 'A' wherever
// it lies. Keys whose character has no virtual key of its own (another
// script, an accented letter) and the digit row keep their place.
TEST_F(WindowLayerTest, LettersFollowTheKeyboardLayout) {
  const struct {
    const char* name;
    SDL_Scancode scancode;
    SDL_Keycode character;
    WPARAM vk;
  } cases[] = {
      {"qwerty", SDL_SCANCODE_G, SDLK_g, 'G'},
      {"azerty a", SDL_SCANCODE_Q, SDLK_a, 'A'},
      {"azerty q", SDL_SCANCODE_A, SDLK_q, 'Q'},
      {"azerty z", SDL_SCANCODE_W, SDLK_z, 'Z'},
      {"azerty m beside l", SDL_SCANCODE_SEMICOLON, SDLK_m, 'M'},
      {"azerty comma", SDL_SCANCODE_M, SDLK_COMMA, VK_OEM_COMMA},
      {"azerty digit row", SDL_SCANCODE_1, SDLK_AMPERSAND, '1'},
      {"azerty digit row with a minus", SDL_SCANCODE_6, SDLK_MINUS, '6'},
      {"azerty bracket beside zero", SDL_SCANCODE_MINUS, SDLK_RIGHTPAREN, VK_OEM_MINUS},
      {"dvorak bracket beside zero", SDL_SCANCODE_MINUS, SDLK_LEFTBRACKET, VK_OEM_4},
      {"dvorak apostrophe", SDL_SCANCODE_Q, SDLK_QUOTE, VK_OEM_7},
      {"qwertz y", SDL_SCANCODE_Z, SDLK_y, 'Y'},
      {"qwertz z", SDL_SCANCODE_Y, SDLK_z, 'Z'},
      {"cyrillic", SDL_SCANCODE_A, 0x444, 'A'},
      {"accented letter", SDL_SCANCODE_SEMICOLON, 0xF6, VK_OEM_1},
      {"no character", SDL_SCANCODE_K, SDLK_UNKNOWN, 'K'},
      {"keypad", SDL_SCANCODE_KP_8, SDLK_KP_8, VK_UP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pushKey(SDL_KEYDOWN, c.scancode, KMOD_NONE, 0, c.character);
    pushKey(SDL_KEYUP, c.scancode, KMOD_NONE, 0, c.character);
    std::vector<MSG> got = drainOnly(WM_KEYDOWN, WM_SYSKEYUP);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].wParam, c.vk);
    EXPECT_EQ(got[1].wParam, c.vk);
  }
}

TEST_F(WindowLayerTest, RepeatsAndReleasesCarryTheirBits) {
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_A, KMOD_NONE, 1);
  pushKey(SDL_KEYUP, SDL_SCANCODE_A, KMOD_NONE);
  std::vector<MSG> got = drainOnly(WM_KEYDOWN, WM_SYSKEYUP);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, WM_KEYDOWN);
  EXPECT_NE(got[0].lParam & KF_REPEAT_BIT, 0);
  EXPECT_EQ(got[1].message, WM_KEYUP);
  EXPECT_NE(got[1].lParam & KF_UP_BIT, 0);
}

TEST_F(WindowLayerTest, ButtonsDoubleClicksAndHeldPositions) {
  pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 5, 6);
  pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 5, 6);
  pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2, 5, 6);
  pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 2, 5, 6);
  pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, -40, 9000);
  pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 2, 799, 0);
  pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 1, 1, 1);
  std::vector<MSG> got = drainOnly(WM_MOUSEMOVE, WM_MBUTTONDBLCLK);
  const std::vector<std::pair<UINT, LPARAM>> expected = {
      {WM_LBUTTONDOWN, MAKELPARAM(5, 6)},   {WM_LBUTTONUP, MAKELPARAM(5, 6)},
      {WM_LBUTTONDBLCLK, MAKELPARAM(5, 6)}, {WM_LBUTTONUP, MAKELPARAM(5, 6)},
      // A drag outside the window reports the nearest client point.
      {WM_RBUTTONDOWN, MAKELPARAM(0, 599)}, {WM_MBUTTONDBLCLK, MAKELPARAM(799, 0)},
  };
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].message, expected[i].first);
    EXPECT_EQ(got[i].lParam, expected[i].second);
  }
}

// SDL loses the pointer at the edge of a window that does not capture it,
// and a button let go out there comes with no window: it is the release of
// the press the window had, told at the nearest client point, and only once.
TEST_F(WindowLayerTest, AButtonReleasedOutsideTheWindowIsReleasedOnce) {
  pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 5, 6);
  pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 900, -3, false);
  pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 900, -3, false);
  // Never pressed over the window: not the window's.
  pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1, 900, -3, false);
  std::vector<MSG> got = drainOnly(WM_MOUSEMOVE, WM_MBUTTONDBLCLK);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, WM_LBUTTONDOWN);
  EXPECT_EQ(got[1].message, WM_LBUTTONUP);
  EXPECT_EQ(got[1].lParam, MAKELPARAM(799, 0));
}

TEST_F(WindowLayerTest, WheelNotchesAre120) {
  for (int notches : {1, -1, 3}) {
    for (bool flipped : {false, true}) {
      SCOPED_TRACE(std::to_string(notches) + (flipped ? " flipped" : ""));
      SDL_Event event{};
      event.type = SDL_MOUSEWHEEL;
      event.wheel.windowID = hwnd->windowId;
      event.wheel.y = notches;
      event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
      SDL_PushEvent(&event);
      std::vector<MSG> got = drainOnly(WM_MOUSEWHEEL, WM_MOUSEWHEEL);
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(got[0].wParam), (flipped ? -notches : notches) * 120);
    }
  }
}

// SDL's free function, watched: the payloads handed to SDL_free are noted.
SDL_free_func sdlFree = nullptr;
std::vector<void*> payloadsFreed;

void watchingFree(void* memory) {
  payloadsFreed.push_back(memory);
  sdlFree(memory);
}

// Files and texts dragged onto the window come with text SDL made for the
// taker of the event: a drop that is not used must still give it back, or
// every drop (a dragged text can be any size) stays in memory for good.
TEST_F(WindowLayerTest, DroppedFilesAndTextsAreGivenBack) {
  SDL_malloc_func sdlMalloc;
  SDL_calloc_func sdlCalloc;
  SDL_realloc_func sdlRealloc;
  SDL_GetMemoryFunctions(&sdlMalloc, &sdlCalloc, &sdlRealloc, &sdlFree);
  SDL_SetMemoryFunctions(sdlMalloc, sdlCalloc, sdlRealloc, watchingFree);
  payloadsFreed.clear();
  const struct {
    const char* what;
    Uint32 type;
    const char* payload;
  } cases[] = {
      {"file", SDL_DROPFILE, "/home/player/maps/level1.map"},
      {"text", SDL_DROPTEXT, "dragged text \xc3\xa9\xe2\x82\xac"},
      {"begin, no payload", SDL_DROPBEGIN, nullptr},
      {"complete, no payload", SDL_DROPCOMPLETE, nullptr},
  };
  std::vector<void*> payloads;
  for (const auto& c : cases) {
    SDL_Event event{};
    event.type = c.type;
    event.drop.windowID = hwnd->windowId;
    event.drop.file = c.payload ? SDL_strdup(c.payload) : nullptr;
    if (event.drop.file) payloads.push_back(event.drop.file);
    ASSERT_EQ(SDL_PushEvent(&event), 1) << c.what;
  }
  std::vector<MSG> got = drain();
  SDL_SetMemoryFunctions(sdlMalloc, sdlCalloc, sdlRealloc, sdlFree);
  EXPECT_TRUE(got.empty());
  for (void* payload : payloads) {
    EXPECT_EQ(std::count(payloadsFreed.begin(), payloadsFreed.end(), payload), 1);
  }
}

// A wheel turn past what a message's 16-bit delta holds is the largest delta
// of its direction, never a turn the other way.
TEST_F(WindowLayerTest, HugeWheelTurnsKeepTheirDirection) {
  const struct {
    Sint32 y;
    bool flipped;
    int delta;
  } cases[] = {
      {273, false, 32760},
      {274, false, 32767},
      {-274, false, -32768},
      {20000000, false, 32767},
      {-20000000, false, -32768},
      {std::numeric_limits<Sint32>::max(), false, 32767},
      {std::numeric_limits<Sint32>::min(), false, -32768},
      {std::numeric_limits<Sint32>::min(), true, 32767},
      {20000000, true, -32768},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.y) + (c.flipped ? " flipped" : ""));
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = hwnd->windowId;
    event.wheel.y = c.y;
    event.wheel.direction = c.flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&event);
    std::vector<MSG> got = drainOnly(WM_MOUSEWHEEL, WM_MOUSEWHEEL);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(got[0].wParam), c.delta);
  }
}

// A turn is told at the pointer position of its own event, held inside the
// client area, wherever the pointer has gone since (later moves of the same
// frame are already pumped when the turn is taken).
TEST_F(WindowLayerTest, WheelTurnsAreToldWhereThePointerWas) {
  const struct {
    Sint32 x, y;
    LONG clientX, clientY;
  } cases[] = {
      {300, 200, 300, 200},
      {799, 599, 799, 599},
      {-50, 700, 0, 599},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    SDL_WarpMouseInWindow(hwnd->window, 5, 5);
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = hwnd->windowId;
    event.wheel.y = 1;
    event.wheel.mouseX = c.x;
    event.wheel.mouseY = c.y;
    SDL_PushEvent(&event);
    std::vector<MSG> got = drainOnly(WM_MOUSEWHEEL, WM_MOUSEWHEEL);
    ASSERT_EQ(got.size(), 1u);
    POINT expected{c.clientX, c.clientY};
    ClientToScreen(hwnd, &expected);
    EXPECT_EQ(GET_X_LPARAM(got[0].lParam), expected.x);
    EXPECT_EQ(GET_Y_LPARAM(got[0].lParam), expected.y);
  }
}

TEST_F(WindowLayerTest, WindowEventsBecomeWindowMessages) {
  pushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
  pushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
  std::vector<MSG> got = drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, WM_PAINT);

  pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  got = drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, WM_SIZE);
  EXPECT_EQ(got[0].wParam, SIZE_MINIMIZED);
  RECT client;
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, 0);

  pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
  got = drain();
  ASSERT_GE(got.size(), 1u);
  EXPECT_EQ(got[0].message, WM_SIZE);
  EXPECT_EQ(got[0].wParam, SIZE_RESTORED);
  EXPECT_EQ(got[0].lParam, MAKELPARAM(800, 600));

  // Focus changes are told once per change; showing told the first one.
  pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  EXPECT_TRUE(drain().empty());
  pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  got = drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, WM_ACTIVATEAPP);
  EXPECT_EQ(got[0].wParam, 0u);
  EXPECT_EQ(got[1].wParam, 1u);

  // A close button and a quit request together close once.
  pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  got = drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, WM_CLOSE);

  pushWindowEvent(SDL_WINDOWEVENT_ENTER);
  got = drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, WM_SETCURSOR);
  EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(got[0].lParam)), HTCLIENT);
}

TEST_F(WindowLayerTest, ASizeChangeIsToldOnce) {
  SDL_SetWindowSize(hwnd->window, 900, 700);
  pushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED);
  pushWindowEvent(SDL_WINDOWEVENT_RESIZED);
  std::vector<MSG> got = drainOnly(WM_SIZE, WM_SIZE);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].lParam, MAKELPARAM(900, 700));
}

TEST_F(WindowLayerTest, MessagesCarryTheEventTimes) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.windowID = hwnd->windowId;
  event.motion.x = 3;
  event.motion.y = 4;
  SDL_PushEvent(&event);
  std::vector<MSG> got = drainOnly(WM_MOUSEMOVE, WM_MOUSEMOVE);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_LE(got[0].time, GetTickCount());
  EXPECT_GE(got[0].time + 1000, GetTickCount());
  EXPECT_EQ(got[0].lParam, MAKELPARAM(3, 4));
}

// Every move over the window asks it for its cursor first, not only the
// move that brings the pointer in: a window opened under a pointer that is
// already there hides the system cursor at the first move too.
TEST_F(WindowLayerTest, EveryMoveOverTheWindowAsksForTheCursorFirst) {
  for (int i = 0; i < 2; ++i) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = hwnd->windowId;
    event.motion.x = 3 + i;
    event.motion.y = 4;
    SDL_PushEvent(&event);
  }
  std::vector<MSG> got = drain();
  ASSERT_EQ(got.size(), 4u);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const MSG& asked = got[static_cast<std::size_t>(2 * i)];
    EXPECT_EQ(asked.message, WM_SETCURSOR);
    EXPECT_EQ(asked.lParam, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(got[static_cast<std::size_t>(2 * i + 1)].message, WM_MOUSEMOVE);
    EXPECT_EQ(got[static_cast<std::size_t>(2 * i + 1)].lParam, MAKELPARAM(3 + i, 4));
  }
}

TEST_F(WindowLayerTest, DesktopDepthIsStorageBitsAndCanBePretended) {
  // SDL calls its 32-bit RGB format 24 bits; the desktop is 32.
  EXPECT_EQ(desktopInfo().bitsPerPixel, 32);
  HDC dc = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  windowFaults().desktopBits = 16;
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 16);
  windowFaults().desktopWidth = 1600;
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1600);
  ReleaseDC(nullptr, dc);
}

TEST_F(WindowLayerTest, PixelsOnAWindowAndThePretended16BitDesktop) {
  HDC dc = GetDC(hwnd);
  const struct {
    int bits;
    bool is565;
    COLORREF set;
    COLORREF seen;
  } cases[] = {
      {32, true, RGB(8, 8, 8), RGB(8, 8, 8)},
      {16, false, RGB(8, 8, 8), 0x000000},
      {16, true, RGB(8, 8, 8), 0x000800},
      {16, true, RGB(255, 255, 255), RGB(255, 252, 255)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + (c.is565 ? " 565" : " 555"));
    windowFaults().desktopBits = c.bits;
    windowFaults().desktop565 = c.is565;
    SetPixel(dc, 3, 4, c.set);
    EXPECT_EQ(GetPixel(dc, 3, 4), c.seen);
  }
  EXPECT_EQ(GetPixel(dc, -1, 0), CLR_INVALID);
  EXPECT_EQ(GetPixel(dc, 800, 0), CLR_INVALID);
  ReleaseDC(hwnd, dc);
}

TEST_F(WindowLayerTest, DibSectionsOnlyForPicturesTheyCanHold) {
  HDC dc = GetDC(hwnd);
  const struct {
    LONG width;
    LONG height;
    WORD bits;
    bool made;
  } cases[] = {
      {8, -8, 32, true}, {8, 8, 16, true}, {3, -2, 24, true}, {8, -8, 8, false},
      {0, -8, 32, false}, {8, 0, 32, false}, {-8, 8, 32, false}, {1 << 20, -(1 << 20), 32, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.bits));
    const BITMAPINFO info = dibInfo(c.width, c.height, c.bits);
    void* bits = reinterpret_cast<void*>(1);
    HBITMAP made = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    EXPECT_EQ(made != nullptr, c.made);
    EXPECT_EQ(bits != nullptr, c.made);
    if (made) DeleteObject(made);
  }
  ReleaseDC(hwnd, dc);
}

TEST_F(WindowLayerTest, BitBltPutsARectangleOnTheWindow) {
  HDC dc = GetDC(hwnd);
  HBITMAP dib = makeNumberedBitmap(dc, 0x00102030u);
  ASSERT_NE(dib, nullptr);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ kept = SelectObject(memory, dib);
  int before = presentCount(hwnd);
  // Partly outside the bitmap: only the part inside is copied.
  EXPECT_TRUE(BitBlt(dc, 100, 50, 10, 10, memory, 2, 0, SRCCOPY));
  EXPECT_EQ(presentCount(hwnd), before + 1);
  EXPECT_EQ(shownPixel(hwnd, 100, 50), 0x102032u);
  EXPECT_EQ(shownPixel(hwnd, 101, 51), 0x102037u);
  SelectObject(memory, kept);
  DeleteDC(memory);
  DeleteObject(dib);
  ReleaseDC(hwnd, dc);
}

// A window shown for weeks puts its picture on the screen more often than an
// int counts: the count comes round to the smallest value and goes on.
TEST_F(WindowLayerTest, ThePresentCountRunsOnPastItsLargestValue) {
  HDC dc = GetDC(hwnd);
  setPresentCount(hwnd, std::numeric_limits<int>::max());
  for (int expected : {std::numeric_limits<int>::min(), std::numeric_limits<int>::min() + 1}) {
    SetPixel(dc, 0, 0, RGB(1, 2, 3));
    EXPECT_EQ(presentCount(hwnd), expected);
  }
  ReleaseDC(hwnd, dc);
}

// Corners at the ends of the 32-bit range: only what lies inside both the
// bitmap and the window is copied, and a copy that reaches neither copies
// nothing.
TEST_F(WindowLayerTest, BitBltCornersAtTheRangesEnds) {
  constexpr int most = std::numeric_limits<int>::max();
  constexpr int least = std::numeric_limits<int>::min();
  HDC dc = GetDC(hwnd);
  HBITMAP dib = makeNumberedBitmap(dc, 0x00405060u);
  ASSERT_NE(dib, nullptr);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ kept = SelectObject(memory, dib);
  const struct {
    int x, y, width, height, sourceX, sourceY;
    bool copies;
  } cases[] = {
      {0, 0, most, most, 1, 0, true},   // the far corner beyond the range: cut to the bitmap
      {least, 0, 10, 10, 0, 0, false},  // the window's corner at the range's start
      {least, least, most, most, most, most, false},
      {-3, -1, most, most, least, least, false},
      {0, 0, least, least, 0, 0, false},      // negative sizes
      {most, most, most, most, 0, 0, false},  // beyond the window
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.width) + "x" +
                 std::to_string(c.height) + " from " + std::to_string(c.sourceX) + "," +
                 std::to_string(c.sourceY));
    SetPixel(dc, 0, 0, RGB(0, 0, 0));
    int before = presentCount(hwnd);
    EXPECT_TRUE(BitBlt(dc, c.x, c.y, c.width, c.height, memory, c.sourceX, c.sourceY, SRCCOPY));
    EXPECT_EQ(presentCount(hwnd), before + (c.copies ? 1 : 0));
    EXPECT_EQ(shownPixel(hwnd, 0, 0), c.copies ? 0x405061u : 0u);
  }
  SelectObject(memory, kept);
  DeleteDC(memory);
  DeleteObject(dib);
  ReleaseDC(hwnd, dc);
}

// A bitmap stays while a context has it selected: deleting it then fails
// and the context still copies from it.
TEST_F(WindowLayerTest, ABitmapSelectedIntoAContextIsNotDeleted) {
  HDC dc = GetDC(hwnd);
  const BITMAPINFO info = dibInfo(2, -2, 32);
  for (bool deselectFirst : {true, false}) {
    SCOPED_TRACE(deselectFirst ? "deselected" : "context deleted");
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    static_cast<std::uint32_t*>(bits)[0] = 0x00A0B0C0u;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ kept = SelectObject(memory, dib);
    EXPECT_FALSE(DeleteObject(dib));
    EXPECT_TRUE(BitBlt(dc, 0, 0, 2, 2, memory, 0, 0, SRCCOPY));
    EXPECT_EQ(shownPixel(hwnd, 0, 0), 0xA0B0C0u);
    if (deselectFirst) SelectObject(memory, kept);
    DeleteDC(memory);
    EXPECT_TRUE(DeleteObject(dib));
  }
  // A window's context lets go of what it had selected when it is released.
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  HDC windowContext = GetDC(hwnd);
  SelectObject(windowContext, dib);
  EXPECT_FALSE(DeleteObject(dib));
  ReleaseDC(hwnd, windowContext);
  EXPECT_TRUE(DeleteObject(dib));
  ReleaseDC(hwnd, dc);
}

// The message on which doomedProcedure destroys its window.
UINT doomedOn = 0;

LRESULT doomedProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == doomedOn) DestroyWindow(hwnd);
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A window procedure may destroy its window in any message the layer sends
// it from inside a call (a display whose rebuild fails on a resize closes
// its window): the call ends without touching the window again.
TEST_F(WindowLayerTest, AWindowDestroyedByItsOwnProcedureInsideACall) {
  WNDCLASSA windowClass;
  windowClass.lpfnWndProc = doomedProcedure;
  windowClass.lpszClassName = "doomedClass";
  RegisterClassA(&windowClass);
  const struct {
    const char* what;
    UINT message;
    void (*act)(HWND);
  } cases[] = {
      {"min-max query of a move", WM_GETMINMAXINFO,
       [](HWND w) { SetWindowPos(w, nullptr, 20, 30, 640, 480, SWP_NOZORDER); }},
      {"size of a move", WM_SIZE, [](HWND w) { SetWindowPos(w, nullptr, 20, 30, 640, 480, SWP_NOZORDER); }},
      {"place of a move", WM_MOVE, [](HWND w) { SetWindowPos(w, nullptr, 20, 30, 640, 480, SWP_NOZORDER); }},
      {"size of a show", WM_SIZE, [](HWND w) { ShowWindow(w, SW_SHOWNORMAL); }},
      {"activation of a show", WM_ACTIVATEAPP, [](HWND w) { ShowWindow(w, SW_SHOWNORMAL); }},
      {"destruction", WM_DESTROY, [](HWND w) { DestroyWindow(w); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    doomedOn = 0;
    HWND doomed = CreateWindowExA(0, "doomedClass", "doomed", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 320, 240, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(doomed, nullptr);
    doomedOn = c.message;
    c.act(doomed);
    EXPECT_FALSE(IsWindow(doomed));
    EXPECT_FALSE(DestroyWindow(doomed));
  }
  // A window destroyed while it is being made is no window.
  doomedOn = WM_CREATE;
  EXPECT_EQ(CreateWindowExA(0, "doomedClass", "doomed", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                            320, 240, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  doomedOn = 0;
}

LRESULT stoppingProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) windowSystemStop();
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A window that stops the window system as it goes (the last window of a
// program that ends with it) stops it once: the windows left go with it and
// the window going is not destroyed again, whether the stop or the window's
// own destruction came first.
TEST_F(WindowLayerTest, AWindowStoppingTheWindowSystemAsItGoes) {
  WNDCLASSA windowClass;
  windowClass.lpfnWndProc = stoppingProcedure;
  windowClass.lpszClassName = "stoppingClass";
  RegisterClassA(&windowClass);
  const struct {
    const char* what;
    void (*act)(HWND);
  } cases[] = {
      {"its destruction", [](HWND w) { DestroyWindow(w); }},
      {"the stop", [](HWND) { windowSystemStop(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(windowSystemStart());
    HWND other = CreateWindowExA(0, "layerTestClass", "other", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                 CW_USEDEFAULT, 320, 240, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    HWND stopping = CreateWindowExA(0, "stoppingClass", "stopping", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                    CW_USEDEFAULT, 320, 240, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(stopping, nullptr);
    c.act(stopping);
    EXPECT_FALSE(windowSystemRunning());
    EXPECT_FALSE(IsWindow(stopping));
    EXPECT_FALSE(IsWindow(other));
    EXPECT_FALSE(IsWindow(hwnd));
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  }
}

}  // namespace
