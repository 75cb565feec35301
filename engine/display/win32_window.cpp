/*
 * Runs the program's window: opens, styles and closes it, and turns its messages into engine
 * events and calls to the owning display. Posted messages are drained by processEvents, while
 * those Windows sends directly come in through windowProc; both end in handleMessage. The busy
 * flag spans the window's own changes, so the messages these cause do not make the display rebuild
 * or repaint halfway. The active flag gates input: modifiers are tracked even while it is false,
 * but no key, mouse or wheel event is posted.
 */
#include "engine/display/win32_window.h"

#include <algorithm>
#include <iterator>

#include "engine/display/win32_window_display.h"
#include "engine/event/display_events.h"
#include "engine/event/event_manager.h"
#include "engine/event/input_events.h"
#include "engine/event/keys.h"
#include "engine/profile/profile.h"
#include "engine/report/error_record.h"
#include "engine/time/clock.h"
#include "platform/window/gdi.h"
#include "platform/window/window.h"

using namespace plat;

String Win32Window::defaultCaption;
Rect Win32Window::lastGoodRect;
UINT Win32Window::wheelMessage = 0;

namespace {

constexpr const char* windowClassName = "kezWin32Class";
constexpr std::int32_t minimumClientWidth = 800;
constexpr std::int32_t minimumClientHeight = 600;
constexpr std::uint16_t extendedKeyFlag = 0x1000;
constexpr std::uint16_t repeatedKeyFlag = 0x2000;

bool classRegistered = false;

void registerWindowClass() {
  if (classRegistered) return;
  classRegistered = true;
  WNDCLASSA windowClass;
  // CS_DBLCLKS makes Windows send the double-click messages that mouseEvent handles; without it a
  // second click would arrive as a plain press.
  windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  windowClass.lpfnWndProc = Win32Window::windowProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hIcon = LoadIconA(windowClass.hInstance, "0");
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = GetStockObject(DKGRAY_BRUSH);
  windowClass.lpszClassName = windowClassName;
  RegisterClassA(&windowClass);
}

}  // namespace

Win32Window::Win32Window(const String* givenTitle) {
  if (wheelMessage == 0) wheelMessage = RegisterWindowMessageA("MSWHEEL_ROLLMSG");
  title = givenTitle ? *givenTitle : defaultCaption;
  eventManager.addDevice(this);
}

Win32Window::~Win32Window() {
  eventManager.removeDevice(this);
  closeWindow();
}

bool Win32Window::openWindow(Point size, Win32WindowDisplay* display, std::int32_t kind, bool hide) {
  hideCursor = hide;
  busy = true;
  registerWindowClass();
  // An open window is reused: only its owner, user data, style and place change. A new one starts
  // as a bare popup, and placeWindow gives it its real style and size.
  if (!hwnd) {
    hwnd = CreateWindowExA(0, windowClassName, title.text(), WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!hwnd) {
      reportFatal("win32_window", 148, "failed to create window");
      busy = false;
      return false;
    }
  }
  owner = display;
  // Messages sent during creation come before this line, so windowProc finds no object for them
  // and leaves them to the default handling. From here on they reach handleMessage.
  SetWindowLongPtrA(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
  busy = false;
  return placeWindow(size, kind);
}

bool Win32Window::placeWindow(Point size, std::int32_t kind) {
  if (!hwnd) return false;
  // SetWindowPos and ShowWindow send size and paint messages before they return. While busy,
  // onResize and repaint leave the display alone; setActive still runs, so the window can become
  // active here.
  busy = true;
  styleKind = kind;
  DWORD style;
  DWORD exStyle;
  int x = 0;
  int y = 0;
  int width = size.x;
  int height = size.y;
  if (kind == 0) {
    style = WS_POPUP | WS_VISIBLE;
    exStyle = WS_EX_TOPMOST;
  } else {
    style = kind == 1 ? (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX) : WS_OVERLAPPEDWINDOW;
    exStyle = kind == 1 ? 0 : (WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE);
    // The rectangle grows outwards around the client area. With side borders of 8 pixels, a client
    // width of 800 gives left -8 and right 808, so the window is 816 wide.
    RECT outer{0, 0, size.x, size.y};
    AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    width = outer.right - outer.left;
    height = outer.bottom - outer.top;
    HWND desktop = GetDesktopWindow();
    HDC dc = GetDC(desktop);
    int desktopWidth = GetDeviceCaps(dc, HORZRES);
    ReleaseDC(desktop, dc);
    // Centred across the desktop, at its top edge: 816 on a desktop 1920 wide gives x = 552. A
    // window wider than the desktop starts at 0, so its left edge stays visible.
    x = (desktopWidth - width) / 2;
    if (x <= 0) x = 0;
  }
  SetWindowLongPtrA(hwnd, GWL_EXSTYLE, static_cast<LONG_PTR>(exStyle));
  SetWindowLongPtrA(hwnd, GWL_STYLE, static_cast<LONG_PTR>(style));
  SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);
  // In full screen the move and size messages do not update screenRect, so it is read here.
  getScreenRect();
  busy = false;
  return true;
}

void Win32Window::closeWindow() {
  if (!hwnd) return;
  // WM_DESTROY arrives during this call, while hwnd is still set, and handleMessage answers it.
  // Clearing hwnd afterwards is what stops the loop in processEvents when a message closed the
  // window.
  DestroyWindow(hwnd);
  hwnd = nullptr;
  // The releases of keys held now, and the key that ends a system menu,
  // went to the window just destroyed and never arrive: the next window
  // (a mode change opens one at once) would otherwise type shifted, click
  // with control held and ignore its own system menu. It starts inactive
  // until its first size message. Caps and num lock are the keyboard's
  // toggles, not held keys, and stay.
  active = false;
  inSystemMenu = false;
  pauseCount = 0;
  modifiers &= modCaps | modNumLock;
  std::fill(std::begin(keyState), std::end(keyState), std::uint8_t{0});
}

Rect Win32Window::getScreenRect() {
  RECT client;
  if (hwnd && GetClientRect(hwnd, &client)) {
    POINT topLeft{client.left, client.top};
    POINT bottomRight{client.right, client.bottom};
    ClientToScreen(hwnd, &topLeft);
    ClientToScreen(hwnd, &bottomRight);
    Rect rect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
    // A minimised window has an empty client area; the last usable rectangle is kept instead.
    if (!rect.isEmpty()) screenRect = rect;
  }
  return screenRect;
}

void Win32Window::setPaused(bool paused) {
  if (paused) {
    // Only the first pause acts and only the last resume undoes it. Two pauses count 0, 1, 2; the
    // first resume goes back to 1 with no other effect, and the second reactivates the window. A
    // resume at 0 is ignored, so the count cannot go negative.
    if (pauseCount++ != 0) return;
    setActive(false);
    if (styleKind == 0) {
      if (owner && !busy) owner->flipToGDI();
      DrawMenuBar(hwnd);
      RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME);
    }
    InvalidateRect(hwnd, nullptr, FALSE);
    return;
  }
  if (pauseCount == 0) return;
  if (pauseCount == 1) {
    InvalidateRect(hwnd, nullptr, FALSE);
    if (owner && !busy) owner->refreshWindow();
    setActive(true);
  }
  --pauseCount;
}

LRESULT Win32Window::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrA(window, GWL_USERDATA));
  if (!self) return DefWindowProcA(window, message, wParam, lParam);
  return self->handleMessage(window, message, wParam, lParam, 0);
}

bool Win32Window::processEvents() {
  static Profile section("Win32Window::processEvents");
  ProfileScope scope(section);
  if (!hwnd) return false;
  bool handled = false;
  MSG msg;
  // A message may close the window (a mode change): the loop then stops
  // rather than take another window's messages.
  while (hwnd && PeekMessageA(&msg, hwnd, 0, 0, PM_REMOVE) == 1) {
    TranslateMessage(&msg);
    // The message is handled directly instead of through DispatchMessage, because windowProc would
    // pass time 0 and the input events need the message's own time.
    handleMessage(hwnd, msg.message, msg.wParam, msg.lParam, msg.time);
    handled = true;
  }
  return handled;
}

void Win32Window::repaint() {
  if (!busy && styleKind != 0 && owner) owner->refreshWindow();
}

void Win32Window::onResize(std::int32_t, std::int32_t) {
  Rect read = getScreenRect();
  // The rectangle above is recorded even when the rebuild is skipped. During placeWindow the
  // rebuild is left to the mode set, which runs it once the window is open.
  if (busy || styleKind == 0 || !owner) return;
  if (owner->recreateBuffers()) {
    lastGoodRect = screenRect;
    return;
  }
  reportWarning("win32_window", 364, "recreateBuffers failed - retry last good size");
  // An empty lastGoodRect means no resize has rebuilt the buffers yet, so there is no size to go
  // back to.
  if (lastGoodRect.left >= lastGoodRect.right) return;
  screenRect = lastGoodRect;
  if (owner->recreateBuffers()) return;
  reportWarning("win32_window", 371, "recreateBuffers utterly failed");
  screenRect = read;
}

void Win32Window::onMove(std::int32_t, std::int32_t) { getScreenRect(); }

void Win32Window::setActive(bool value) {
  // Only the step from active to inactive asks for a repaint, background included; setting the
  // same state again costs nothing.
  if (active && !value) InvalidateRect(hwnd, nullptr, TRUE);
  active = value;
}

LRESULT Win32Window::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, std::uint32_t time) {
  if (!hwnd || window != hwnd) return DefWindowProcA(window, message, wParam, lParam);
  const bool windowed = styleKind != 0;
  if (wheelMessage != 0 && message == wheelMessage) {
    wheelEvent(wParam, lParam, time);
    return DefWindowProcA(window, message, wParam, lParam);
  }
  switch (message) {
    case WM_MOVE:
      if (windowed) onMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      break;
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED) {
        setActive(false);
      } else {
        // Any size message other than minimising activates the window, in full screen too. This is
        // how a newly opened window starts to take input.
        if (!active) setActive(true);
        if (windowed) onResize(LOWORD(static_cast<std::uintptr_t>(lParam)), HIWORD(static_cast<std::uintptr_t>(lParam)));
      }
      break;
    case WM_PAINT:
      if (windowed) repaint();
      // The default procedure must still run after the repaint: it validates the window, and
      // without that Windows would keep sending paint messages.
      break;
    case WM_ERASEBKGND:
      if (windowed) repaint();
      // Answering 1 says the background is done, so the class's grey brush is not painted over the
      // picture.
      return 1;
    case WM_CLOSE:
      eventManager.postEvent(DisplayCloseEvent(owner));
      // The default procedure would destroy the window. Returning here leaves it open, and whoever
      // receives the event decides.
      return 0;
    case WM_DESTROY:
      return 0;
    case WM_ACTIVATEAPP:
      if (!windowed) {
        setActive(wParam != 0);
        // Coming back to a full-screen program rebuilds the display's buffers; a switch away only
        // deactivates the window.
        if (wParam != 0 && owner && !busy && !owner->recreateBuffers()) {
          reportFatal("win32_window", 872, "Could not create display buffers");
        }
      }
      break;
    case WM_CANCELMODE:
      if (!windowed) {
        inSystemMenu = true;
        setPaused(true);
      }
      break;
    case WM_SETCURSOR:
      // The low word tells which part of the window the cursor is over. It is hidden over the
      // client area only, so the frame keeps its usual cursors.
      if (LOWORD(static_cast<std::uintptr_t>(lParam)) == HTCLIENT && hideCursor) {
        SetCursor(nullptr);
        return 1;
      }
      break;
    case WM_GETMINMAXINFO: {
      // The limit is meant for the client area, but Windows wants the outer size, so 800 by 600 is
      // widened by the frame of the window's current style.
      RECT outer{0, 0, minimumClientWidth, minimumClientHeight};
      AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(GetWindowLongPtrA(window, GWL_EXSTYLE)));
      if (auto* info = reinterpret_cast<MINMAXINFO*>(lParam)) {
        info->ptMinTrackSize.x = outer.right - outer.left;
        info->ptMinTrackSize.y = outer.bottom - outer.top;
      }
      break;
    }
    case WM_DISPLAYCHANGE:
      if (windowed && owner && !busy && !owner->recreateBuffers()) {
        reportFatal("win32_window", 884, "Could not create display buffers");
      }
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      keyEvent(wParam, lParam, true, time);
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      // Releasing Alt ends the pause that WM_CANCELMODE began. Resuming comes before keyEvent, so
      // when this was the only pause the window is active again and the release itself is posted.
      if (wParam == VK_MENU && inSystemMenu) {
        setPaused(false);
        inSystemMenu = false;
      }
      keyEvent(wParam, lParam, false, time);
      break;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of the command itself: dragging by the caption arrives as
      // 0xF012, which matches SC_MOVE (0xF010) only after the mask.
      switch (wParam & 0xFFF0) {
        case SC_KEYMENU:
          // Swallowed in every style, so a tap on Alt or F10 does not open the window menu and
          // hold up the program in its loop.
          return 0;
        case SC_SIZE:
        case SC_MOVE:
        case SC_MAXIMIZE:
        case SC_SCREENSAVE:
        case SC_MONITORPOWER:
          if (!windowed) return 1;
          break;
        default:
          break;
      }
      break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      mouseEvent(message, lParam, time);
      break;
    case WM_MOUSEWHEEL:
      wheelEvent(wParam, lParam, time);
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void Win32Window::keyEvent(WPARAM vk, LPARAM keyData, bool down, std::uint32_t time) {
  std::uint16_t keyFlags = (keyData & KF_REPEAT_BIT) ? repeatedKeyFlag : 0;
  std::uint8_t key = mapVirtualKey(static_cast<UINT>(vk), keyFlags, keyData);
  const std::uint16_t keyOwn = extendedKeyFlag | repeatedKeyFlag;
  if (down) {
    // A press adds the key's modifier bit and replaces the two flags that belong to a single key.
    // With 0x2000 left from a repeat, a fresh extended key clears it and sets 0x1000, while held
    // modifiers stay.
    modifiers = static_cast<std::uint16_t>(((modifiers | keyFlags) & ~keyOwn) | (keyFlags & keyOwn));
  } else {
    // A release removes the key's modifier bit. Windows marks releases as previously down too, so
    // the repeat flag is dropped and only the extended flag is kept.
    modifiers = static_cast<std::uint16_t>((modifiers & ~keyFlags & ~keyOwn) | (keyFlags & extendedKeyFlag));
  }
  char character = translateKey(key, down, modifiers);
  // The check comes after the modifiers are updated, so a modifier key released while the window
  // is inactive does not stay held in later events.
  if (!active) return;
  std::uint64_t when = extendTickCount(time);
  if (down) {
    eventManager.postEvent(KeyPressEvent(when, character, key, modifiers));
  } else {
    eventManager.postEvent(KeyReleaseEvent(when, character, key, modifiers));
  }
}

void Win32Window::mouseEvent(UINT message, LPARAM position, std::uint32_t time) {
  if (!active) return;
  MouseButtonPayload payload;
  payload.time = extendTickCount(time);
  payload.modifiers = modifiers;
  payload.x = LOWORD(static_cast<std::uintptr_t>(position));
  payload.y = HIWORD(static_cast<std::uintptr_t>(position));
  switch (message) {
    case WM_MOUSEMOVE:
      eventManager.postEvent(MouseMoveEvent(payload.time, modifiers, payload.x, payload.y));
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      payload.button = keyLButton;
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
      payload.button = keyRButton;
      break;
    default:
      // Of the messages handleMessage passes on, only the middle button's are left here.
      payload.button = keyMButton;
      break;
  }
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      eventManager.postEvent(MousePressEvent(payload));
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      eventManager.postEvent(MouseReleaseEvent(payload));
      break;
    default:
      // The second click of a double click arrives instead of its press:
      // the press is posted for it, then the double click.
      eventManager.postEvent(MousePressEvent(payload));
      eventManager.postEvent(MouseDoubleEvent(payload));
      break;
  }
}

void Win32Window::wheelEvent(WPARAM wParam, LPARAM position, std::uint32_t time) {
  if (!active) return;
  // The cast restores the sign: one notch towards the user is -120, which HIWORD reads as 65416.
  auto delta = static_cast<std::int16_t>(HIWORD(wParam));
  POINT point{GET_X_LPARAM(position), GET_Y_LPARAM(position)};
  // Wheel messages carry screen coordinates, unlike the other mouse messages, so they are
  // converted to match the positions in those events.
  ScreenToClient(hwnd, &point);
  float amount = static_cast<float>(delta) * MouseWheelEvent::notchesPerDelta;
  eventManager.postEvent(MouseWheelEvent(extendTickCount(time), amount, modifiers, point.x, point.y));
}
