#pragma once
// The plain window display, the last of the device chain: always a
// resizable window whose back buffer is a DIB section on the desktop's
// depth, wrapped by a GDI image; a flush copies each dirty rectangle onto
// the window.

#include "engine/display/win32_window_display.h"
#include "engine/image/pixel_format.h"
#include "platform/window/win32_types.h"

class Win32DisplayDevice : public DisplayDevice {
 public:
  String className() const override { return "Win32DisplayDevice"; }
  Display* createDisplay() override;
  String getDescription() override { return "GDI Display"; }
  String getName() override { return "GDIDisplayDevice"; }
};

class Win32Display : public Win32WindowDisplay {
 public:
  Win32Display();
  ~Win32Display() override;

  String className() const override { return "Win32Display"; }

  void destroy() override;
  bool setMode(const DisplayMode& mode) override;
  // The depth is not used: the window takes the desktop's.
  bool setMode(std::int32_t width, std::int32_t height, std::int32_t depth) override;
  // One entry, "Windowed".
  void getModes(std::vector<DisplayMode*>& out) override;
  Image* getBackBuffer() override;
  bool canDraw() override { return backImage != nullptr; }
  void flush(RectList dirty, const RectList* extra) override;
  bool isFlipping() override { return false; }
  bool isFullscreen() override { return false; }
  String getName() override { return "GDI Display"; }

  // Makes the DIB section and its image for the window's client size on
  // the desktop's format. False, with no buffers, when no section or no
  // image can be made (a 24-bit desktop has no image to draw into); the
  // window is closed too when a mode set asked for the rebuild.
  bool recreateBuffers() override;
  void flipToGDI() override {}
  // The whole client area, once.
  void refreshWindow() override;

  // Drops the image and the section together.
  void releaseBuffers();
  // The desktop's pixel format read from the window's device context; false
  // (and an empty format of depth 0) for a depth other than 16, 24 or 32
  // bits or a 16-bit desktop whose layout the test pixel does not tell.
  static bool detectPixelFormat(plat::HDC hdc, PixelFormat& out);

  Image* backImage = nullptr;
  plat::HBITMAP dib = nullptr;
  DisplayMode windowedMode;
  std::int32_t width = 0;
  std::int32_t height = 0;

 private:
  // A rebuild that made no buffers: false, and the window closed when a
  // mode set asked for it.
  bool failRebuild();
};

// Registers the one GDI device; false only when no window system can start.
bool initGdi();
