#include "platform/window/window.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sched.h>
#include <string>
#include <vector>

#include "platform/base/close_request.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_keys.h"
#include "platform/window/window_system.h"

namespace plat {

// Handles that only need to be told apart.
struct ModuleRecord {
  int kind;
};
struct CursorRecord {
  int kind;
};
struct IconRecord {
  int kind;
};

namespace {

struct ClassRecord {
  WNDCLASSA definition;
  int registrations = 0;
};

struct LayerState {
  bool running = false;
  std::string driver;
  std::string failure;
  std::map<std::string, ClassRecord> classes;
  std::vector<std::string> windowMessages;
  std::vector<WindowRecord*> windows;
  WindowFaults faults;
  bool cursorHidden = false;
};

LayerState& layer() {
  static LayerState state;
  return state;
}

ModuleRecord programModule{0};
ModuleRecord directDrawModule{1};
CursorRecord arrowCursor{0};
IconRecord programIcon{0};
WindowRecord desktopWindow;

constexpr int defaultWidth = 640;
constexpr int defaultHeight = 480;
constexpr UINT firstRegisteredMessage = 0xC000;

bool sameText(const char* a, const char* b) {
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  }
  return *a == *b;
}

WindowRecord* windowWithId(std::uint32_t id) {
  for (WindowRecord* w : layer().windows) {
    if (w->windowId == id) return w;
  }
  return nullptr;
}

bool isMinimized(const WindowRecord* w) { return w->minimized; }

// The client size the window procedure sees.
void clientSize(const WindowRecord* w, int& width, int& height) {
  if (w->fullscreen) {
    width = w->modeWidth;
    height = w->modeHeight;
    return;
  }
  width = height = 0;
  if (w->window) SDL_GetWindowSize(w->window, &width, &height);
}

void clientOrigin(const WindowRecord* w, int& x, int& y) {
  x = y = 0;
  if (!w->fullscreen && w->window) SDL_GetWindowPosition(w->window, &x, &y);
}

// A pointer position of the SDL window as a client point, held inside the
// client area (dragging out of the window keeps reporting the edge).
POINT clientPoint(const WindowRecord* w, int x, int y) {
  int width = 0, height = 0;
  clientSize(w, width, height);
  if (w->fullscreen) {
    SDL_Rect view = modeViewport(w);
    x = view.w > 0 ? static_cast<int>((static_cast<long long>(x) - view.x) * w->modeWidth / view.w) : 0;
    y = view.h > 0 ? static_cast<int>((static_cast<long long>(y) - view.y) * w->modeHeight / view.h) : 0;
  }
  POINT p;
  p.x = std::clamp(x, 0, std::max(0, width - 1));
  p.y = std::clamp(y, 0, std::max(0, height - 1));
  return p;
}

// Keeps a window's record for a call of the layer that goes on using it
// after sending a message: the window procedure may destroy the window in
// that message (a display whose rebuild fails on a resize closes its
// window), and the call must then stop rather than touch freed memory.
class WindowHold {
 public:
  explicit WindowHold(WindowRecord* w) : w_(w) { ++w_->holds; }
  ~WindowHold() {
    if (--w_->holds == 0 && w_->destroyed) delete w_;
  }
  WindowHold(const WindowHold&) = delete;
  WindowHold& operator=(const WindowHold&) = delete;

  bool gone() const { return w_->destroyed; }

 private:
  WindowRecord* w_;
};

LRESULT deliverNow(WindowRecord* w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!w->procedure) return DefWindowProcA(w, message, wParam, lParam);
  return w->procedure(w, message, wParam, lParam);
}

// Frees the SDL window and the mode picture of a window that is going.
void releaseSdlWindow(WindowRecord* w) {
  if (w->modeScreen) SDL_FreeSurface(w->modeScreen);
  if (w->window) SDL_DestroyWindow(w->window);
  w->modeScreen = nullptr;
  w->window = nullptr;
}

void enqueue(WindowRecord* w, UINT message, WPARAM wParam, LPARAM lParam, DWORD time) {
  MSG msg;
  msg.hwnd = w;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.time = time;
  w->queue.push_back(msg);
}

bool hasQueued(const WindowRecord* w, UINT message) {
  return std::any_of(w->queue.begin(), w->queue.end(), [message](const MSG& m) { return m.message == message; });
}

// Tells the window procedure about a size, minimise or move it has not been
// told yet: at once (sendNow) or through the queue.
void tellGeometry(WindowRecord* w, bool sendNow, DWORD time) {
  WindowHold hold(w);
  auto deliver = [&](UINT message, WPARAM wParam, LPARAM lParam) {
    if (sendNow) {
      deliverNow(w, message, wParam, lParam);
    } else {
      enqueue(w, message, wParam, lParam, time);
    }
  };
  if (isMinimized(w)) {
    if (!w->toldMinimized) {
      w->toldMinimized = true;
      deliver(WM_SIZE, SIZE_MINIMIZED, 0);
    }
    return;
  }
  int width = 0, height = 0;
  clientSize(w, width, height);
  if (w->toldMinimized || width != w->toldWidth || height != w->toldHeight) {
    w->toldMinimized = false;
    w->toldWidth = width;
    w->toldHeight = height;
    deliver(WM_SIZE, SIZE_RESTORED,
            MAKELPARAM(static_cast<WORD>(std::max(0, width)), static_cast<WORD>(std::max(0, height))));
    if (hold.gone()) return;
  }
  int x = 0, y = 0;
  clientOrigin(w, x, y);
  if (x != w->toldX || y != w->toldY) {
    w->toldX = x;
    w->toldY = y;
    deliver(WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  }
}

void tellActive(WindowRecord* w, bool active, bool sendNow, DWORD time) {
  if (w->toldActive == active) return;
  w->toldActive = active;
  if (sendNow) {
    deliverNow(w, WM_ACTIVATEAPP, active ? 1 : 0, 0);
  } else {
    enqueue(w, WM_ACTIVATEAPP, active ? 1 : 0, 0, time);
  }
}

WPARAM mouseKeyFlags() {
  Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
  SDL_Keymod keys = SDL_GetModState();
  WPARAM flags = 0;
  if (buttons & SDL_BUTTON_LMASK) flags |= MK_LBUTTON;
  if (buttons & SDL_BUTTON_RMASK) flags |= MK_RBUTTON;
  if (buttons & SDL_BUTTON_MMASK) flags |= MK_MBUTTON;
  if (keys & KMOD_SHIFT) flags |= MK_SHIFT;
  if (keys & KMOD_CTRL) flags |= MK_CONTROL;
  return flags;
}

void translateKey(WindowRecord* w, const SDL_KeyboardEvent& key) {
  bool down = key.type == SDL_KEYDOWN;
  VirtualKey vk = virtualKeyOf(key.keysym.scancode, key.keysym.sym, key.keysym.mod);
  bool altHeld = (key.keysym.mod & KMOD_ALT) != 0;
  bool isAlt = vk.vk == VK_MENU;
  bool system = altHeld || isAlt || vk.vk == VK_F10;
  UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  LPARAM data = 1 | (static_cast<LPARAM>(key.keysym.scancode & 0xFF) << 16);
  if (vk.extended) data |= KF_EXTENDED_BIT;
  if (altHeld) data |= KF_ALTDOWN_BIT;
  if (!down || key.repeat) data |= KF_REPEAT_BIT;
  if (!down) data |= KF_UP_BIT;
  enqueue(w, message, vk.vk, data, key.timestamp);
}

// The window a button event is for. SDL names no window in a release that
// comes after the pointer has left the window holding the press (SDL loses
// the pointer at the window's edge when it does not capture it): the
// release goes to the window the press went to, or a drag would stay held
// for ever.
WindowRecord* buttonWindow(const SDL_MouseButtonEvent& button) {
  if (WindowRecord* w = windowWithId(button.windowID)) return w;
  if (button.type != SDL_MOUSEBUTTONUP || button.button == 0 || button.button > 32) return nullptr;
  for (WindowRecord* w : layer().windows) {
    if (w->buttonsHeld & SDL_BUTTON(button.button)) return w;
  }
  return nullptr;
}

void translateButton(WindowRecord* w, const SDL_MouseButtonEvent& button) {
  UINT down, up, twice;
  switch (button.button) {
    case SDL_BUTTON_LEFT:
      down = WM_LBUTTONDOWN, up = WM_LBUTTONUP, twice = WM_LBUTTONDBLCLK;
      break;
    case SDL_BUTTON_RIGHT:
      down = WM_RBUTTONDOWN, up = WM_RBUTTONUP, twice = WM_RBUTTONDBLCLK;
      break;
    case SDL_BUTTON_MIDDLE:
      down = WM_MBUTTONDOWN, up = WM_MBUTTONUP, twice = WM_MBUTTONDBLCLK;
      break;
    default:
      return;
  }
  if (button.type == SDL_MOUSEBUTTONDOWN) {
    w->buttonsHeld |= SDL_BUTTON(button.button);
  } else {
    w->buttonsHeld &= ~SDL_BUTTON(button.button);
  }
  POINT p = clientPoint(w, button.x, button.y);
  UINT message = up;
  if (button.type == SDL_MOUSEBUTTONDOWN) message = (button.clicks >= 2 && button.clicks % 2 == 0) ? twice : down;
  enqueue(w, message, mouseKeyFlags(), MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)),
          button.timestamp);
}

#if SDL_VERSION_ATLEAST(2, 26, 0)
// The library run (not only the one built against) fills in a wheel
// event's pointer position.
bool wheelEventsCarryThePosition() {
  static const bool carried = [] {
    SDL_version linked;
    SDL_GetVersion(&linked);
    return SDL_VERSIONNUM(linked.major, linked.minor, linked.patch) >= SDL_VERSIONNUM(2, 26, 0);
  }();
  return carried;
}
#endif

void translateWheel(WindowRecord* w, const SDL_MouseWheelEvent& wheel) {
  // Wide: a driver's turn of any size becomes the largest delta of its
  // direction, never a product that wraps round to the other one.
  long long notches = wheel.y;
  if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
  if (notches == 0) return;
  int delta = static_cast<int>(std::clamp(notches * WHEEL_DELTA, -32768LL, 32767LL));
  // Where the pointer was when the wheel turned, not where it is now: the
  // moves pumped after the turn in the same frame must not carry the turn
  // along (SDL before 2.26 leaves the event's position out).
  int x = 0, y = 0;
#if SDL_VERSION_ATLEAST(2, 26, 0)
  x = wheel.mouseX;
  y = wheel.mouseY;
  if (!wheelEventsCarryThePosition()) SDL_GetMouseState(&x, &y);
#else
  SDL_GetMouseState(&x, &y);
#endif
  POINT p = clientPoint(w, x, y);
  ClientToScreen(w, &p);
  enqueue(w, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(mouseKeyFlags()), static_cast<WORD>(delta)),
          MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)), wheel.timestamp);
}

void translateWindowEvent(WindowRecord* w, const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      if (!hasQueued(w, WM_CLOSE)) enqueue(w, WM_CLOSE, 0, 0, event.timestamp);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      tellActive(w, true, false, event.timestamp);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      tellActive(w, false, false, event.timestamp);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      w->minimized = true;
      tellGeometry(w, false, event.timestamp);
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      w->minimized = false;
      tellGeometry(w, false, event.timestamp);
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_MOVED:
      tellGeometry(w, false, event.timestamp);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      if (!hasQueued(w, WM_PAINT)) enqueue(w, WM_PAINT, 0, 0, event.timestamp);
      break;
    case SDL_WINDOWEVENT_ENTER:
      enqueue(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE), event.timestamp);
      break;
    default:
      break;
  }
}

void translate(const SDL_Event& event) {
  LayerState& state = layer();
  switch (event.type) {
    case SDL_QUIT:
      if (!state.windows.empty()) {
        WindowRecord* w = state.windows.front();
        if (!hasQueued(w, WM_CLOSE)) enqueue(w, WM_CLOSE, 0, 0, event.quit.timestamp);
      }
      break;
    case SDL_WINDOWEVENT:
      if (WindowRecord* w = windowWithId(event.window.windowID)) translateWindowEvent(w, event.window);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (WindowRecord* w = windowWithId(event.key.windowID)) translateKey(w, event.key);
      break;
    case SDL_MOUSEMOTION:
      if (WindowRecord* w = windowWithId(event.motion.windowID)) {
        POINT p = clientPoint(w, event.motion.x, event.motion.y);
        // As on the desktop the window is asked for its cursor at every move,
        // not only when the pointer comes in: a window that appeared under a
        // pointer already there gets no entering.
        enqueue(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE),
                event.motion.timestamp);
        enqueue(w, WM_MOUSEMOVE, mouseKeyFlags(), MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)),
                event.motion.timestamp);
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (WindowRecord* w = buttonWindow(event.button)) translateButton(w, event.button);
      break;
    case SDL_MOUSEWHEEL:
      if (WindowRecord* w = windowWithId(event.wheel.windowID)) translateWheel(w, event.wheel);
      break;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPBEGIN:
    case SDL_DROPCOMPLETE:
      // The dropped file name or text is made for whoever takes the event;
      // the game takes no drops, but a drop must not stay in memory.
      SDL_free(event.drop.file);
      break;
    case SDL_TEXTEDITING_EXT:
      SDL_free(event.editExt.text);
      break;
    default:
      break;
  }
}

void pumpSystemEvents() {
  if (!layer().running) return;
  SDL_PumpEvents();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) translate(event);
  // A termination signal closes the game's window as the desktop's close
  // button does; a request made before any window exists waits for one.
  LayerState& state = layer();
  if (!state.windows.empty() && takeCloseRequest()) {
    WindowRecord* w = state.windows.front();
    if (!hasQueued(w, WM_CLOSE)) enqueue(w, WM_CLOSE, 0, 0, SDL_GetTicks());
  }
}

void applyStyle(WindowRecord* w) {
  if (!w->window) return;
  bool framed = (w->style & WS_CAPTION) != 0;
  SDL_SetWindowBordered(w->window, framed ? SDL_TRUE : SDL_FALSE);
  w->resizable = (w->style & WS_THICKFRAME) != 0;
  SDL_SetWindowResizable(w->window, w->resizable ? SDL_TRUE : SDL_FALSE);
}

void applyCursor() {
  if (layer().running) SDL_ShowCursor(layer().cursorHidden ? SDL_DISABLE : SDL_ENABLE);
}

std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// SDL's drivers for the desktops the environment names, in SDL's order of
// preference; empty when it names none.
std::string desktopDrivers() {
  std::string drivers;
  if (!environmentValue("DISPLAY").empty()) drivers = "x11";
  if (!environmentValue("WAYLAND_DISPLAY").empty()) drivers += drivers.empty() ? "wayland" : ",wayland";
  return drivers;
}

// Why the desktops the environment names could not be reached.
std::string unreachableDesktops() {
  const std::string x11 = environmentValue("DISPLAY");
  const std::string wayland = environmentValue("WAYLAND_DISPLAY");
  std::string why;
  if (!x11.empty()) why = "the X display \"" + x11 + "\" (DISPLAY) cannot be reached";
  if (!wayland.empty()) {
    if (!why.empty()) why += ", and ";
    why += "the Wayland display \"" + wayland + "\" (WAYLAND_DISPLAY) cannot be reached";
  }
  return why;
}

}  // namespace

// --- Window system.

bool windowSystemStart() {
  LayerState& state = layer();
  if (state.running) return true;
  std::string chosen = state.driver.empty() ? environmentValue("SDL_VIDEODRIVER") : state.driver;
  if (!state.driver.empty()) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, state.driver.c_str());
  } else if (chosen.empty()) {
    const std::string drivers = desktopDrivers();
    if (drivers.empty()) {
      state.failure = "neither DISPLAY nor WAYLAND_DISPLAY is set, so there is no desktop to open it on";
      return false;
    }
    // Over SDL's own variable: set but empty it asks for nothing, and SDL
    // would take it over a hint of ordinary priority and try every driver,
    // down to one whose window lives only in memory, where nobody sees the
    // game or can close it.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
  }
  // Closing the window is a message to the game, not the end of SDL.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // Ctrl+C and termination signals are the process entry's: they become a
  // close request (close_request.h), which the pump below hands to the
  // window, rather than a quit event in SDL's queue.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Drags that leave the window report the edge, not far-away points.
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
  // The message pump is the game's own: nothing is shown until it presents.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  // The desktop choice above holds for this start only: a later start
  // chooses anew.
  if (chosen.empty()) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (!started) {
    state.failure = chosen.empty() ? unreachableDesktops()
                                   : "SDL's video driver \"" + chosen + "\" (SDL_VIDEODRIVER) did not start";
    return false;
  }
  state.failure.clear();
  state.running = true;
  return true;
}

std::string windowSystemFailure() { return layer().failure; }

bool windowSystemRunning() { return layer().running; }

void windowSystemStop() {
  LayerState& state = layer();
  // A stop from a window's own WM_DESTROY finds that window still listed:
  // it is not destroyed again (which would never take it off the list), but
  // its SDL objects go now, before the video they belong to; its
  // destruction takes it off the list when the procedure returns.
  for (;;) {
    auto standing = std::find_if(state.windows.rbegin(), state.windows.rend(),
                                 [](const WindowRecord* w) { return !w->destroyed; });
    if (standing == state.windows.rend()) break;
    DestroyWindow(*standing);
  }
  for (WindowRecord* going : state.windows) releaseSdlWindow(going);
  if (state.running) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  state.running = false;
}

void selectVideoDriver(const std::string& name) { layer().driver = name; }

DesktopInfo desktopInfo() {
  const WindowFaults& faults = layer().faults;
  DesktopInfo info;
  SDL_DisplayMode mode{};
  if (windowSystemStart() && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    info.width = mode.w;
    info.height = mode.h;
    // SDL names 32-bit RGB "24 bits" and 5-5-5 "15 bits"; the desktop
    // depth is the storage per pixel.
    info.bitsPerPixel = SDL_BYTESPERPIXEL(mode.format) * 8;
    info.is565 = mode.format != SDL_PIXELFORMAT_RGB555 && mode.format != SDL_PIXELFORMAT_BGR555;
  }
  if (faults.desktopBits != 0) {
    info.bitsPerPixel = faults.desktopBits;
    info.is565 = faults.desktop565;
  }
  if (faults.desktopWidth > 0) info.width = faults.desktopWidth;
  if (faults.desktopHeight > 0) info.height = faults.desktopHeight;
  return info;
}

WindowFaults& windowFaults() { return layer().faults; }

int classRegistrations(const char* className) {
  auto it = layer().classes.find(className ? className : "");
  return it == layer().classes.end() ? 0 : it->second.registrations;
}

WindowRecord* findWindow(HWND hwnd) {
  const auto& windows = layer().windows;
  return std::find(windows.begin(), windows.end(), hwnd) != windows.end() ? hwnd : nullptr;
}

WindowState windowState(HWND hwnd) {
  WindowState s;
  WindowRecord* w = findWindow(hwnd);
  if (!w || !w->window) return s;
  Uint32 flags = SDL_GetWindowFlags(w->window);
  SDL_GetWindowSize(w->window, &s.width, &s.height);
  SDL_GetWindowMinimumSize(w->window, &s.minWidth, &s.minHeight);
  SDL_GetWindowPosition(w->window, &s.x, &s.y);
  s.resizable = w->resizable;
  s.fullscreen = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
  s.visible = (flags & SDL_WINDOW_SHOWN) != 0;
  s.cursorHidden = layer().cursorHidden;
  return s;
}

int presentCount(HWND hwnd) {
  WindowRecord* w = findWindow(hwnd);
  return w ? static_cast<int>(w->presents) : 0;
}

void setPresentCount(HWND hwnd, int count) {
  if (WindowRecord* w = findWindow(hwnd)) w->presents = static_cast<std::uint32_t>(count);
}

int queuedMessages(HWND hwnd) {
  pumpSystemEvents();
  WindowRecord* w = findWindow(hwnd);
  return w ? static_cast<int>(w->queue.size()) : 0;
}

// --- Classes and windows.

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
  if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) return 0;
  ClassRecord& record = layer().classes[windowClass->lpszClassName];
  // A second registration of a live class fails, as the system's does.
  if (record.registrations > 0) return 0;
  record.definition = *windowClass;
  ++record.registrations;
  return static_cast<ATOM>(layer().classes.size());
}

UINT RegisterWindowMessageA(const char* name) {
  if (!name || !*name) return 0;
  auto& names = layer().windowMessages;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (sameText(names[i].c_str(), name)) return firstRegisteredMessage + static_cast<UINT>(i);
  }
  names.emplace_back(name);
  return firstRegisteredMessage + static_cast<UINT>(names.size() - 1);
}

HWND CreateWindowExA(DWORD exStyle, const char* className, const char* caption, DWORD style, int x, int y,
                     int width, int height, HWND, HMENU, HINSTANCE, void*) {
  LayerState& state = layer();
  if (state.faults.failCreateWindow || !className) return nullptr;
  auto it = state.classes.find(className);
  if (it == state.classes.end() || !it->second.definition.lpfnWndProc) return nullptr;
  if (!windowSystemStart()) return nullptr;
  if (width == CW_USEDEFAULT || width <= 0) width = defaultWidth;
  if (height == CW_USEDEFAULT || height <= 0) height = defaultHeight;
  int sx = x == CW_USEDEFAULT ? SDL_WINDOWPOS_UNDEFINED : x;
  int sy = y == CW_USEDEFAULT ? SDL_WINDOWPOS_UNDEFINED : y;
  SDL_Window* window = SDL_CreateWindow(caption ? caption : "", sx, sy, width, height, SDL_WINDOW_HIDDEN);
  if (!window) return nullptr;
  auto* w = new WindowRecord;
  w->className = className;
  w->procedure = it->second.definition.lpfnWndProc;
  w->caption = caption ? caption : "";
  w->style = style;
  w->exStyle = exStyle;
  w->window = window;
  w->windowId = SDL_GetWindowID(window);
  state.windows.push_back(w);
  applyStyle(w);
  WindowHold hold(w);
  deliverNow(w, WM_CREATE, 0, 0);
  return hold.gone() ? nullptr : w;
}

BOOL DestroyWindow(HWND hwnd) {
  WindowRecord* w = findWindow(hwnd);
  // A window already going (destroyed again from its own WM_DESTROY) is
  // not destroyed twice.
  if (!w || w->destroyed) return FALSE;
  WindowHold hold(w);
  w->destroyed = true;
  deliverNow(w, WM_DESTROY, 0, 0);
  auto& windows = layer().windows;
  windows.erase(std::find(windows.begin(), windows.end(), w));
  releaseSdlWindow(w);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return findWindow(hwnd) ? TRUE : FALSE; }

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  WindowRecord* w = findWindow(hwnd);
  if (!w) return 0;
  LONG_PTR previous = 0;
  switch (index) {
    case GWL_USERDATA:
      previous = w->userData;
      w->userData = value;
      break;
    case GWL_STYLE:
      previous = static_cast<LONG_PTR>(w->style);
      w->style = static_cast<DWORD>(value);
      applyStyle(w);
      break;
    case GWL_EXSTYLE:
      previous = static_cast<LONG_PTR>(w->exStyle);
      w->exStyle = static_cast<DWORD>(value);
      break;
    default:
      break;
  }
  return previous;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
  WindowRecord* w = findWindow(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_USERDATA:
      return w->userData;
    case GWL_STYLE:
      return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(w->exStyle);
    default:
      return 0;
  }
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  WindowRecord* w = findWindow(hwnd);
  if (!w) return 0;
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(w);
      return 0;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          deliverNow(w, WM_CLOSE, 0, 0);
          break;
        case SC_MINIMIZE:
          ShowWindow(w, SW_MINIMIZE);
          break;
        case SC_MAXIMIZE:
          if (w->window) SDL_MaximizeWindow(w->window);
          break;
        case SC_RESTORE:
          ShowWindow(w, SW_RESTORE);
          break;
        default:
          break;
      }
      return 0;
    case WM_SETCURSOR:
      SetCursor(&arrowCursor);
      return TRUE;
    case WM_ERASEBKGND:
      return TRUE;
    default:
      return 0;
  }
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD, BOOL, DWORD) { return rect ? TRUE : FALSE; }

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int width, int height, UINT flags) {
  WindowRecord* w = findWindow(hwnd);
  if (!w || !w->window) return FALSE;
  WindowHold hold(w);
  MINMAXINFO limits{};
  deliverNow(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  if (hold.gone()) return FALSE;
  if ((w->style & WS_THICKFRAME) && limits.ptMinTrackSize.x > 0 && limits.ptMinTrackSize.y > 0) {
    SDL_SetWindowMinimumSize(w->window, limits.ptMinTrackSize.x, limits.ptMinTrackSize.y);
  } else {
    SDL_SetWindowMinimumSize(w->window, 1, 1);
  }
  if (!(flags & SWP_NOSIZE) && width > 0 && height > 0) {
    if (w->fullscreen) {
      w->modeWidth = width;
      w->modeHeight = height;
    } else {
      SDL_SetWindowSize(w->window, width, height);
    }
  }
  if (!(flags & SWP_NOMOVE) && !w->fullscreen) SDL_SetWindowPosition(w->window, x, y);
  tellGeometry(w, true, 0);
  return TRUE;
}

BOOL ShowWindow(HWND hwnd, int command) {
  WindowRecord* w = findWindow(hwnd);
  if (!w || !w->window) return FALSE;
  bool wasShown = w->shown;
  switch (command) {
    case SW_HIDE:
      SDL_HideWindow(w->window);
      w->shown = false;
      return wasShown;
    case SW_MINIMIZE:
      SDL_MinimizeWindow(w->window);
      w->minimized = true;
      break;
    case SW_RESTORE:
      SDL_RestoreWindow(w->window);
      w->minimized = false;
      break;
    default:
      w->minimized = false;
      SDL_ShowWindow(w->window);
      SDL_RaiseWindow(w->window);
      w->shown = true;
      break;
  }
  WindowHold hold(w);
  tellGeometry(w, true, 0);
  if (!hold.gone() && w->shown && command != SW_MINIMIZE) tellActive(w, true, true, 0);
  return wasShown;
}

BOOL UpdateWindow(HWND hwnd) {
  WindowRecord* w = findWindow(hwnd);
  if (!w) return FALSE;
  auto it = std::find_if(w->queue.begin(), w->queue.end(), [](const MSG& m) { return m.message == WM_PAINT; });
  if (it != w->queue.end()) {
    w->queue.erase(it);
    deliverNow(w, WM_PAINT, 0, 0);
  }
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  WindowRecord* w = findWindow(hwnd);
  if (!w || !rect) return FALSE;
  *rect = RECT{};
  if (isMinimized(w) || layer().faults.emptyClientArea) return TRUE;
  int width = 0, height = 0;
  clientSize(w, width, height);
  rect->right = width;
  rect->bottom = height;
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  WindowRecord* w = findWindow(hwnd);
  if (!w || !point) return FALSE;
  int x = 0, y = 0;
  clientOrigin(w, x, y);
  point->x += x;
  point->y += y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  WindowRecord* w = findWindow(hwnd);
  if (!w || !point) return FALSE;
  int x = 0, y = 0;
  clientOrigin(w, x, y);
  point->x -= x;
  point->y -= y;
  return TRUE;
}

HWND GetDesktopWindow() { return &desktopWindow; }

// --- Messages.

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  if (!msg) return FALSE;
  pumpSystemEvents();
  auto inRange = [first, last](UINT message) { return (first == 0 && last == 0) || (message >= first && message <= last); };
  for (WindowRecord* w : layer().windows) {
    if (hwnd && w != hwnd) continue;
    for (auto it = w->queue.begin(); it != w->queue.end(); ++it) {
      if (!inRange(it->message)) continue;
      *msg = *it;
      if (remove & PM_REMOVE) w->queue.erase(it);
      return TRUE;
    }
  }
  return FALSE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  WindowRecord* w = findWindow(msg->hwnd);
  return w ? deliverNow(w, msg->message, msg->wParam, msg->lParam) : 0;
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRecord* w = findWindow(hwnd);
  if (!w) return FALSE;
  enqueue(w, message, wParam, lParam, GetTickCount());
  return TRUE;
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRecord* w = findWindow(hwnd);
  return w ? deliverNow(w, message, wParam, lParam) : 0;
}

// --- Painting and the pointer.

BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) {
  WindowRecord* w = findWindow(hwnd);
  if (!w) return FALSE;
  if (!hasQueued(w, WM_PAINT)) enqueue(w, WM_PAINT, 0, 0, GetTickCount());
  return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT*, void*, UINT) { return findWindow(hwnd) ? TRUE : FALSE; }

BOOL DrawMenuBar(HWND hwnd) { return findWindow(hwnd) ? TRUE : FALSE; }

HCURSOR SetCursor(HCURSOR cursor) {
  LayerState& state = layer();
  HCURSOR previous = state.cursorHidden ? nullptr : &arrowCursor;
  state.cursorHidden = cursor == nullptr;
  applyCursor();
  return previous;
}

HCURSOR LoadCursorA(HINSTANCE, const char*) { return &arrowCursor; }

HICON LoadIconA(HINSTANCE, const char*) { return &programIcon; }

HGDIOBJ GetStockObject(int) { return nullptr; }

// --- Process.

HMODULE GetModuleHandleA(const char* name) {
  if (!name) return &programModule;
  if (!sameText(name, "ddraw.dll")) return nullptr;
  if (layer().faults.noDirectDrawModule || !windowSystemStart()) return nullptr;
  return &directDrawModule;
}

DWORD GetTickCount() { return SDL_GetTicks(); }

void Sleep(std::int32_t milliseconds) {
  if (milliseconds < 0) return;
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  SDL_Delay(static_cast<Uint32>(milliseconds));
}

}  // namespace plat
