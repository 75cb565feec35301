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

 protected:
  // The rebuild that ends a mode set. A display whose rebuild fails closes
  // its window only then: a failed mode set leaves the display closed for
  // the next one. A rebuild the window asks for (a resize, an activation, a
  // desktop change) keeps the window and drops only the buffers: closing it
  // from inside its own message would leave the game running with nothing
  // on the screen and nothing the player can close, and the window's retry
  // of its last good size could never succeed.
  bool recreateBuffersForMode() {
    const bool outer = settingMode_;
    settingMode_ = true;
    const bool made = recreateBuffers();
    settingMode_ = outer;
    return made;
  }
  // True while a mode set runs the rebuild.
  bool settingMode() const { return settingMode_; }

 private:
  std::unique_ptr<Win32Window> window_;
  bool settingMode_ = false;
};
