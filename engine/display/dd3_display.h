#pragma once
// The second family of the device chain, used when DirectDraw 7 cannot
// start: the older DirectDraw interfaces, a window on the desktop and every
// full-screen mode of the adapter except 8-bit ones, never 3D. Full screen
// uses a flip chain of one back buffer, a window a primary surface with a
// clipper and an off-screen back surface; the back surface is wrapped by a
// surface image and the flush blits it to the screen.

#include <cstdint>
#include <vector>

#include "engine/display/win32_window_display.h"
#include "platform/ddraw/ddraw.h"

class DD3DisplayDevice : public DisplayDevice {
 public:
  struct ModeEntry {
    DisplayMode mode;
    plat::DDSURFACEDESC description;
  };

  String className() const override { return "DDDisplayDevice"; }
  Display* createDisplay() override;
  String getDescription() override { return description; }
  String getName() override { return "ddDisplayDevice"; }

  plat::GUID adapterGuid;
  char adapterDescription[40] = {};
  char adapterDriver[40] = {};
  plat::DDCAPS driverCaps;
  plat::DDCAPS emulationCaps;
  std::int32_t monitor = 0;
  bool canRenderWindowed = true;
  // The windowed entry first; built once at start-up.
  std::vector<ModeEntry> modes;
  String description;
};

class DD3Display : public Win32WindowDisplay {
 public:
  explicit DD3Display(DD3DisplayDevice* device);
  ~DD3Display() override;

  String className() const override { return "DDDisplay"; }

  void destroy() override;
  bool setMode(const DisplayMode& mode) override;
  // The first entry of the request's depth (with depth 0 the windowed
  // entry, given the request's size; otherwise of the same size). No other
  // depth is tried.
  bool setMode(std::int32_t width, std::int32_t height, std::int32_t depth) override;
  void getModes(std::vector<DisplayMode*>& out) override;
  Image* getBackBuffer() override { return backImage; }
  bool canDraw() override;
  void flush(RectList dirty, const RectList* extra) override;
  bool isFlipping() override { return softwareSurface == backSurface && flipping; }
  bool isFullscreen() override { return fullscreen; }
  String getName() override { return "ddDisplay"; }

  // The rebuild, unless one of this family is running. A failed rebuild of
  // a mode set leaves what it made for the next mode set (and closes the
  // window when the back surface has no image); one the window asked for
  // gives up everything but the window.
  bool recreateBuffers() override;
  void flipToGDI() override;
  void refreshWindow() override;

  DD3DisplayDevice* device;
  plat::IDirectDraw2* directDraw = nullptr;
  plat::IDirectDrawSurface2* primarySurface = nullptr;
  plat::IDirectDrawSurface2* backSurface = nullptr;
  // The back surface with one more reference.
  plat::IDirectDrawSurface2* softwareSurface = nullptr;
  Image* backImage = nullptr;
  bool fullscreen = false;
  bool flipping = false;
  DisplayMode mode;

 private:
  bool rebuild();
  plat::IDirectDraw2* createDirectDraw();
  void destroyBuffers();
  // Flag bits: 1 video memory, 2 system memory, 8 cleared after creation.
  plat::IDirectDrawSurface2* makeSurface(plat::DDSURFACEDESC& desc, std::uint32_t flags);
  plat::IDirectDrawSurface2* createSurface(std::int32_t width, std::int32_t height, std::uint32_t flags,
                                           const plat::DDPIXELFORMAT* format);
  bool createFlipChain();
  bool createWindowedSurfaces(std::int32_t width, std::int32_t height);
};

// Enumerates the adapters and registers one device for each that gives the
// older interface's second form; true when at least one was registered.
bool initDirectDraw3();
