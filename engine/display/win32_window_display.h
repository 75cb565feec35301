#pragma once
// A display that owns one window: every concrete display is one. The window
// calls back into it to rebuild the buffers, to show the desktop's own
// surface and to put the whole back buffer on the window.

#include <memory>

#include "engine/display/display.h"
#include "engine/display/win32_window.h"

class Win32WindowDisplay : public Display {
 public:
  // Takes the window, whose owner this display becomes when it opens.
  explicit Win32WindowDisplay(Win32Window* window) : window_(window) {}
  ~Win32WindowDisplay() override = default;

  // Makes the back buffer and every surface anew for the current window and
  // mode, then posts "display change".
  virtual bool recreateBuffers() = 0;
  // Makes the desktop's surface visible (full-screen DirectDraw only).
  virtual void flipToGDI() = 0;
  // Puts the whole back buffer on the window.
  virtual void refreshWindow() = 0;

  Win32Window& window() { return *window_; }

 private:
  std::unique_ptr<Win32Window> window_;
};
