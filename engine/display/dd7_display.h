#pragma once
// The first family of the device chain: DirectDraw 7. Start-up registers
// one device for the primary adapter's plain display and one per usable
// Direct3D device of every adapter, each with its mode list. A display
// shows the game full screen (exclusive mode at a listed mode) or in a
// resizable window, through a primary surface and an off-screen back
// surface wrapped by a surface image; its flush blits the whole back
// surface to the screen. The Direct3D objects are built only with
// hardware3D, which nothing turns on.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/display/win32_window_display.h"
#include "engine/display/dd7_cursor.h"
#include "engine/math/matrix4.h"
#include "platform/d3d7/d3d7.h"

class DD7Display;
class Render;
class RenderDevice;

// The Direct3D side of a DirectDraw 7 display (render states, textures,
// the render list of the hardware renderer), built with that renderer in
// engine/render/directx7. Each display makes one through
// makeDD7Direct3DSide once installDirectX7Render() has set it; without it
// the Direct3D set-up fails as if no device could be made.
class DD7Direct3DSide {
 public:
  virtual ~DD7Direct3DSide() = default;
  // The set-up from the Z buffer on; false after failAt.
  virtual bool setUp() = 0;
  // The Direct3D part of destroyBuffers, before the device goes.
  virtual void releaseBuffers() = 0;
  // setRender was handed a renderer (or null): the one to keep, only a
  // renderer of the "DirectX7_Render" device.
  virtual Render* renderChanged(Render* given) = 0;
  // Draws the queued text; false when nothing was drawn.
  virtual bool flushRenderList() = 0;
  // Shows what the renderer drew and takes it out of dirty.
  virtual void showRendered(RectList& dirty, const plat::RECT& screen) = 0;
  // A scene began with clearPending set.
  virtual void sceneCleared() = 0;
  virtual Render* createRender(RenderDevice* device) = 0;
};
extern DD7Direct3DSide* (*makeDD7Direct3DSide)(DD7Display& display);

class DD7DisplayDevice : public DisplayDevice {
 public:
  // A mode entry with the mode's surface description.
  struct ModeEntry {
    DisplayMode mode;
    plat::DDSURFACEDESC2 description;
  };

  String className() const override { return "DD7DisplayDevice"; }
  Display* createDisplay() override;
  String getDescription() override { return description; }
  String getName() override { return identity; }
  bool isPreferred() override { return d3dAvailable; }

  plat::GUID adapterGuid;
  char adapterDescription[40] = {};
  char adapterDriver[40] = {};
  plat::DDCAPS driverCaps;
  plat::DDCAPS emulationCaps;
  plat::HMONITOR monitor = nullptr;
  bool canRenderWindowed = false;
  bool isPrimary = false;
  bool has3D = false;
  char d3dName[40] = {};
  plat::GUID d3dGuid;
  plat::D3DDEVICEDESC7 d3dDesc;
  // The Direct3D device rasterises in hardware.
  bool d3dAvailable = false;
  // Built once at start-up; the displays hand out pointers into it.
  std::vector<ModeEntry> modes;
  String description;
  String identity;
};

class DD7Display : public Win32WindowDisplay {
 public:
  explicit DD7Display(DD7DisplayDevice* device);
  ~DD7Display() override;

  String className() const override { return "DD7Display"; }

  void destroy() override;
  bool setMode(const DisplayMode& mode) override;
  // Searches the device's modes: a window falls back to the full-screen
  // 32-bit and then 16-bit mode of the size when the desktop's depth cannot
  // be drawn into, a full-screen 32-bit request to the 16-bit mode.
  bool setMode(std::int32_t width, std::int32_t height, std::int32_t depth) override;
  void getModes(std::vector<DisplayMode*>& out) override;
  bool canRenderD3D() override { return canRender3D; }
  bool isHardwareRendering() override { return canRender3D && render != nullptr; }
  String& getPreferredRenderName(String& out, bool preferHardware) override;
  // Only the software and the Direct3D 7 device, the latter only with
  // preferHardware and Direct3D.
  bool acceptsRenderDevice(bool preferHardware, RenderDevice* device) override;
  bool needsNewRenderer() override { return rendererMismatch; }
  // Forwards to the display's own cursor; false while there are no buffers.
  bool setHardwareCursor(Cursor* cursor) override;
  bool supportsHardwareCursor() override { return true; }
  void setRender(Render* render) override;
  Image* getBackBuffer() override { return backImage; }
  // Restores lost surfaces (posting "display change") and answers whether
  // drawing may go on.
  bool canDraw() override;
  // One blit of the whole back surface; the second list is not used.
  void flush(RectList dirty, const RectList* extra) override;
  bool isFlipping() override { return flipping; }
  bool isFullscreen() override { return fullscreen; }
  String getName() override { return "dd7Display"; }
  void lockBackBuffer() override;
  void unlockBackBuffer() override;
  void moveRect(Point to, const Rect& from, const Rect* clip) override;

  // The rebuild, unless one is running anywhere in the process.
  bool recreateBuffers() override;
  void flipToGDI() override;
  void refreshWindow() override;

  // Not lost and lockable (a busy lock counts as usable).
  bool isSurfaceUsable(plat::IDirectDrawSurface7* surface);
  bool doRecreateBuffers();

  // The stages at which setMode or a rebuild stopped.
  enum SetModeError : std::int32_t {
    setModeStarted = 0,
    windowFailed = 1,
    noDirectDraw = 2,
    cooperativeLevelFailed = 3,
    displayModeFailed = 4,
    fullscreenSurfacesFailed = 5,
    emptyClientArea = 6,
    windowedSurfacesFailed = 7,
    clipperFailed = 8,
    clipperWindowFailed = 9,
    primaryClipperFailed = 10,
    systemMemorySurfaceFailed = 11,
    noBackImage = 12,
    zBufferFailed = 13,
    deviceFailed = 14,
    textureFormatsFailed = 15,
    unusableDepth = 16,
    setModeDone = 17,
  };

  DD7DisplayDevice* device;
  Render* render = nullptr;
  DD7Direct3DSide* direct3DSide = nullptr;
  plat::D3DVIEWPORT7 viewport;
  Matrix4 worldMatrix;
  Matrix4 viewMatrix;
  Matrix4 projectionMatrix;
  bool inScene = false;
  std::int32_t textureHalvings = 0;
  std::int32_t texture16 = 0;
  plat::IDirectDraw7* directDraw = nullptr;
  plat::IDirect3D7* direct3D = nullptr;
  plat::IDirect3DDevice7* d3dDevice = nullptr;
  plat::IDirectDrawSurface7* softwareSurface = nullptr;
  plat::IDirectDrawSurface7* primarySurface = nullptr;
  plat::IDirectDrawSurface7* backSurface = nullptr;
  plat::IDirectDrawSurface7* zSurface = nullptr;
  Image* backImage = nullptr;
  // Made with the buffers and deleted with them.
  DD7Cursor* cursor = nullptr;
  bool fullscreen = false;
  bool flipping = false;
  DisplayMode mode;
  std::int32_t setModeError = setModeStarted;
  bool rendererMismatch = false;
  bool canRender3D = false;
  bool clearPending = true;
  // Moves of the back buffer (source, destination) asked for while the
  // hardware renderer draws into it. That renderer redraws its whole
  // region every frame, so the moves of a frame end with its flush rather
  // than piling up for the length of the session.
  std::vector<std::pair<Rect, Rect>> queuedMoves;

 private:
  friend class DD7Cursor;
  friend class DD7Direct3D;

  plat::IDirectDraw7* initializeDriver();
  void destroyBuffers();
  // The normal cooperative level and destroyBuffers; the window stays.
  void dropBuffers();
  plat::HRESULT beginScene();
  plat::HRESULT endScene();
  // True when the display cannot work with its primary surface's depth.
  bool checkRenderer();
  // Failure at a rebuild stage: the stage, destroy, false.
  bool failAt(SetModeError stage);
  bool setUpDirect3D();

  // Surface makers; flag bits: 1 video memory, 2 system memory, 4 3D
  // target, 8 cleared after creation, 0x10 texture.
  plat::IDirectDrawSurface7* createSurfaceDdsd(plat::DDSURFACEDESC2& desc, std::uint32_t flags);
  plat::IDirectDrawSurface7* createSurface(std::int32_t width, std::int32_t height, std::uint32_t flags,
                                           const plat::DDPIXELFORMAT* format);
  bool createWindowedSurfaces(std::int32_t width, std::int32_t height, std::uint32_t flags);
  bool createFullscreenSurfaces(std::uint32_t flags);
  bool createSystemMemorySurface();

  void keepCursorImage(Image* image, Point hotSpot);

  bool inFlush_ = false;
  // The cursor picture carried from one set of buffers to the next.
  Image* keptCursorImage_ = nullptr;
  Point keptHotSpot_;
};

// Enumerates the adapters and their Direct3D devices and registers the
// usable ones; true when at least one was registered.
bool initDirectDraw7();
