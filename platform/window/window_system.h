#pragma once
// The window system behind the desktop window interface: starting and
// stopping SDL's video, what it offers (desktop size and depth), and the
// switches with which tests make it fail or pretend another desktop.

#include <cstdint>
#include <string>

#include "platform/window/win32_types.h"

namespace plat {

// Starts SDL's video once; false when no video driver can start. A failed
// start is retried at the next call. Unless a driver is chosen (below, or
// with SDL_VIDEODRIVER), only the desktops the environment names are tried:
// X11 for DISPLAY, Wayland for WAYLAND_DISPLAY. SDL would otherwise fall
// back to a window in memory, and the game would run where nobody sees it.
bool windowSystemStart();
// Why the last start failed, in words for the player (for example "neither
// DISPLAY nor WAYLAND_DISPLAY is set"); empty after a start that worked.
std::string windowSystemFailure();
// True while SDL's video runs.
bool windowSystemRunning();
// Destroys the windows left and stops SDL's video (never SDL as a whole,
// whose tick base the clock shares).
void windowSystemStop();
// Chooses SDL's video driver before the start (for example "dummy" for
// tests without a desktop). An empty name leaves SDL's own choice.
void selectVideoDriver(const std::string& name);

// The desktop as the display code sees it: its size, and its depth as
// bytes per pixel x 8 (a 32-bit desktop whose format SDL calls 24-bit
// is 32). Overridden by the switches below.
struct DesktopInfo {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  // A 16-bit desktop: 5-6-5 (true) or 5-5-5.
  bool is565 = true;
};
DesktopInfo desktopInfo();

// Switches for tests. reset puts every one back.
struct WindowFaults {
  // CreateWindowExA fails.
  bool failCreateWindow = false;
  // GetModuleHandleA("ddraw.dll") finds nothing.
  bool noDirectDrawModule = false;
  // 0: the real desktop depth; 16, 24 or 32 pretends that depth (pixels
  // still go to the real window, converted).
  int desktopBits = 0;
  // A pretended 16-bit desktop is 5-6-5, else 5-5-5.
  bool desktop565 = true;
  // 0: the real desktop size; otherwise pretended.
  int desktopWidth = 0;
  int desktopHeight = 0;
  // GetClientRect reports an empty rectangle.
  bool emptyClientArea = false;
  // GetPixel on a window answers this value instead of the pixel.
  bool overridePixelReadBack = false;
  COLORREF pixelReadBack = 0;
  // CreateDIBSection fails.
  bool failCreateDIBSection = false;
  void reset() { *this = WindowFaults(); }
};
WindowFaults& windowFaults();

// Inspection for tests.
// How many times RegisterClassA registered the class name.
int classRegistrations(const char* className);
// The SDL window's own values: size, minimum size, resizable, full screen
// (desktop-wide), shown.
struct WindowState {
  int width = 0;
  int height = 0;
  int minWidth = 0;
  int minHeight = 0;
  int x = 0;
  int y = 0;
  bool resizable = false;
  bool fullscreen = false;
  bool visible = false;
  bool cursorHidden = false;
};
WindowState windowState(HWND hwnd);
// The pixel the window shows at a client point (in a full-screen mode, at
// the mode's point), as 0x00RRGGBB; 0 outside.
std::uint32_t shownPixel(HWND hwnd, int x, int y);
// The native window id of the desktop (the X11 window), or 0.
std::uint64_t nativeWindowId(HWND hwnd);
// How many times the window's picture was put on the screen; past the
// largest int the count comes round to the smallest.
int presentCount(HWND hwnd);
// Starts the window's count elsewhere, as a run of weeks would leave it.
void setPresentCount(HWND hwnd, int count);
// The number of messages waiting for the window.
int queuedMessages(HWND hwnd);

}  // namespace plat
