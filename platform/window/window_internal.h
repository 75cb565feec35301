#pragma once
// What the window layer shares with the drawing layers beside it (device
// contexts and DirectDraw): the window record and the window's picture.
// Only platform code includes this header.

#include <SDL2/SDL.h>

#include <cstdint>
#include <deque>
#include <string>

#include "platform/window/win32_types.h"

namespace plat {

struct WindowRecord {
  std::string className;
  WNDPROC procedure = nullptr;
  std::string caption;
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG_PTR userData = 0;
  SDL_Window* window = nullptr;
  std::uint32_t windowId = 0;
  // The frame can be dragged to another size (not every video driver
  // keeps the flag itself).
  bool resizable = false;
  // Minimised, as the last window event or ShowWindow said.
  bool minimized = false;

  // Full-screen mode: the client area is modeWidth x modeHeight, shown
  // scaled over the whole desktop.
  bool fullscreen = false;
  int modeWidth = 0;
  int modeHeight = 0;
  // The picture of a full-screen mode before scaling.
  SDL_Surface* modeScreen = nullptr;

  // What the window procedure was last told (-1: nothing yet).
  int toldWidth = -1;
  int toldHeight = -1;
  int toldX = -1000000;
  int toldY = -1000000;
  bool toldMinimized = false;
  bool toldActive = false;
  bool shown = false;
  // The mouse buttons pressed over the window and not yet released (SDL's
  // button masks): a release after the pointer has left the window comes
  // with no window named, and belongs to the window the press went to.
  Uint32 buttonsHeld = 0;

  std::deque<MSG> queue;
  // Unsigned, so that a window shown for weeks comes round to the start
  // instead of overflowing; presentCount reads it as the int it answers.
  std::uint32_t presents = 0;

  // Destroyed, and the calls of the layer that still hold the record (see
  // WindowHold): the record is freed when the last of them lets go.
  bool destroyed = false;
  int holds = 0;
};

// The window's picture at client size (the mode's size in full screen): the
// surface to write into, null when the window has none. Its format is the
// window's (32-bit on every driver).
SDL_Surface* screenSurface(HWND hwnd);
// Puts the changed rectangles (client coordinates; null for all) of the
// picture on the screen.
void presentScreen(HWND hwnd, const SDL_Rect* rects, int count);

// Where a full-screen mode's picture lands on the desktop-wide window.
SDL_Rect modeViewport(const WindowRecord* w);

// Full-screen modes, entered and left by DirectDraw's exclusive mode.
void enterFullscreen(HWND hwnd, int width, int height);
void leaveFullscreen(HWND hwnd);

// The window record of a handle the layer knows, else null.
WindowRecord* findWindow(HWND hwnd);

}  // namespace plat
