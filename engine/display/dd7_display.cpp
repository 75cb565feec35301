/*
 * Opens a DirectDraw 7 window or full-screen display, builds its surfaces and blits each finished
 * frame to the screen. Both setMode calls end in recreateBuffers, which releases the old set,
 * builds a new one stage by stage and, when a stage fails, tears down through failAt with the
 * stage left in setModeError. Drawing goes into backImage, and flush ends the scene, lays the
 * cursor on top, blits, takes the cursor off and begins the next scene. The pointer render is set
 * only for the hardware renderer, and locking, moves and scenes all branch on it. The cursor
 * picture outlives each teardown in keptCursorImage_.
 */
#include "engine/display/dd7_display.h"

#include <algorithm>

#include "engine/display/dd7_image.h"
#include "engine/display/display_manager.h"
#include "engine/display/draw_context.h"
#include "engine/event/display_events.h"
#include "engine/event/event_manager.h"
#include "engine/image/image.h"
#include "engine/profile/profile.h"
#include "engine/render/render_device.h"
#include "engine/report/error_record.h"
#include "platform/window/window.h"

using namespace plat;

namespace {

// One rebuild at a time in the whole process: messages that arrive while a
// rebuild changes the cooperative level must not start another.
bool rebuildRunning = false;

RECT toRECT(const Rect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

}  // namespace

Display* DD7DisplayDevice::createDisplay() { return new DD7Display(this); }

// Read once in each display's constructor, so setting it later does not reach displays that
// already exist.
DD7Direct3DSide* (*makeDD7Direct3DSide)(DD7Display& display) = nullptr;

// No buffers exist until a setMode succeeds. The device is kept as a plain pointer and read at
// every rebuild for its adapter and mode list, so it must outlive the display.
DD7Display::DD7Display(DD7DisplayDevice* owner) : Win32WindowDisplay(new Win32Window), device(owner) {
  if (makeDD7Direct3DSide) direct3DSide = makeDD7Direct3DSide(*this);
}

// The order matters: destroy still calls into direct3DSide and may put the cursor's picture into
// the kept slot, so the side is deleted after it and the slot is emptied last.
DD7Display::~DD7Display() {
  destroy();
  delete direct3DSide;
  keepCursorImage(nullptr, Point());
}

// Buffers go before the window, because dropBuffers still hands the window's handle to
// SetCooperativeLevel.
void DD7Display::destroy() {
  dropBuffers();
  window().closeWindow();
}

// The cooperative level is given back while directDraw still exists; destroyBuffers releases it
// and sets it to null, which also lets a second call skip that step.
void DD7Display::dropBuffers() {
  if (directDraw) directDraw->SetCooperativeLevel(window().hwnd, DDSCL_NORMAL);
  destroyBuffers();
}

bool DD7Display::setMode(const DisplayMode& entry) {
  setModeError = setModeStarted;
  destroy();
  fullscreen = !entry.isWindowed();
  if (!window().openWindow(Point(entry.width, entry.height), this, fullscreen ? 0 : 2, true)) {
    setModeError = windowFailed;
    return false;
  }
  // A copy, since a windowed rebuild overwrites mode.width and mode.height with the client size,
  // which must not reach the caller's entry.
  mode = entry;
  return recreateBuffersForMode();
}

// Looks for an entry of the wanted depth, where depth 0 is the windowed entry and takes any size.
// Asking for 1024x768x32 when only 1024x768x16 is listed sets the 16-bit mode; asking for an
// unlisted 16-bit mode gives false. A listed full-screen mode that fails to set is not followed by
// another try.
bool DD7Display::setMode(std::int32_t width, std::int32_t height, std::int32_t depth) {
  auto& modes = device->modes;
  // The first entry of the wanted size and this depth, as a pointer into the device's list, or
  // null.
  auto sized = [&](std::int32_t bits) -> DisplayMode* {
    for (auto& entry : modes) {
      if (entry.mode.depth == bits && entry.mode.width == width && entry.mode.height == height) return &entry.mode;
    }
    return nullptr;
  };
  bool windowFallback = false;
  for (auto& entry : modes) {
    if (entry.mode.depth != depth) continue;
    if (depth == 0) {
      // Written into the device's own entry, so pointers handed out by getModes see the new window
      // size too.
      entry.mode.width = width;
      entry.mode.height = height;
      if (setMode(entry.mode)) return true;
      // Only unusableDepth leads on to the full-screen modes; a failure at any other stage ends
      // the search.
      if (setModeError != unusableDepth) return false;
      windowFallback = true;
      break;
    }
    if (entry.mode.width == width && entry.mode.height == height) return setMode(entry.mode);
  }
  // Reached without windowFallback when no entry matched. Depth 0 with no windowed entry in the
  // list still goes on to the full-screen modes below.
  if (!windowFallback) {
    if (depth == 32) {
      DisplayMode* lower = sized(16);
      return lower ? setMode(*lower) : false;
    }
    if (depth != 0) return false;
  }
  DisplayMode* fallback = sized(32);
  if (!fallback) fallback = sized(16);
  return fallback ? setMode(*fallback) : false;
}

// The pointers lead into device->modes, so they hold only as long as that vector is not resized.
void DD7Display::getModes(std::vector<DisplayMode*>& out) {
  out.clear();
  for (auto& entry : device->modes) out.push_back(&entry.mode);
}

String& DD7Display::getPreferredRenderName(String& out, bool preferHardware) {
  out = preferHardware && canRender3D ? "DirectX7_Render" : "software";
  return out;
}

// A hardware device needs both the caller's wish and canRender3D, while the software one passes
// either way. The name test then turns down devices made for other kinds of display.
bool DD7Display::acceptsRenderDevice(bool preferHardware, RenderDevice* candidate) {
  if (!candidate) return false;
  if (candidate->isHardware() && !(preferHardware && canRenderD3D())) return false;
  String name = candidate->getName();
  return name == String("software") || name == String("DirectX7_Render");
}

bool DD7Display::setHardwareCursor(Cursor* shown) {
  if (!cursor) return false;
  cursor->setCursor(shown);
  return true;
}

// Retains the new image before releasing the old one, so passing the image already kept cannot
// drop its last reference in between. A null image empties the slot.
void DD7Display::keepCursorImage(Image* image, Point hotSpot) {
  if (image) image->retain();
  if (keptCursorImage_) keptCursorImage_->release();
  keptCursorImage_ = image;
  keptHotSpot_ = hotSpot;
}

void DD7Display::setRender(Render* given) {
  // Only the hardware renderer is kept; every other renderer draws into the
  // back buffer like any other image.
  Render* kept = direct3DSide ? direct3DSide->renderChanged(given) : nullptr;
  // The device draws only inside a scene: a renderer that goes closes the
  // one it drew in, and one that comes gets its scene now rather than after
  // the next flush, so that its first frame is not lost.
  if (render && render != kept && inScene) endScene();
  // Assigned only after the old scene is closed, since endScene does nothing once render is null.
  render = kept;
  // Called for what it updates, canRender3D and rendererMismatch; the answer about the depth is
  // not used here.
  checkRenderer();
  if (render && d3dDevice && !inScene) beginScene();
}

// With the hardware renderer attached there is no lock to take. This and unlockBackBuffer each
// test render for themselves, so the renderer must not change between a lock and its unlock.
void DD7Display::lockBackBuffer() {
  if (!render) Display::lockBackBuffer();
}

void DD7Display::unlockBackBuffer() {
  if (!render) Display::unlockBackBuffer();
}

// Tries a lock on a single corner pixel, because a surface that is not reported lost may still
// refuse access. A busy answer means that the surface is there but in use, so it counts as usable.
bool DD7Display::isSurfaceUsable(IDirectDrawSurface7* surface) {
  if (!surface || FAILED(surface->IsLost())) return false;
  RECT corner{0, 0, 1, 1};
  DDSURFACEDESC2 desc;
  desc.dwSize = sizeof desc;
  HRESULT result = surface->Lock(&corner, &desc, DDLOCK_NOSYSLOCK, nullptr);
  if (SUCCEEDED(result)) {
    surface->Unlock(&corner);
    return true;
  }
  return result == DDERR_SURFACEBUSY;
}

// Restores only when a surface fails the test, then tests again, and that second answer decides
// the result.
bool DD7Display::canDraw() {
  static Profile section("DD7Display::canDraw()");
  ProfileScope scope(section);
  if (!backImage || !primarySurface || !backSurface || !window().active) return false;
  // A softwareSurface that is the back surface itself has just been tested, so it is not locked a
  // second time.
  auto anyLost = [this] {
    return !isSurfaceUsable(primarySurface) || !isSurfaceUsable(backSurface) ||
           (softwareSurface != backSurface && !isSurfaceUsable(softwareSurface));
  };
  if (!anyLost()) return true;
  directDraw->RestoreAllSurfaces();
  bool stillLost = anyLost();
  // Restoring brings back the memory but not the pixels, so the contents have to be drawn again.
  // The event is posted even when a surface is still lost.
  eventManager.postEvent(DisplayChangeEvent(this));
  return !stillLost;
}

// The list is taken by value because showRendered removes rectangles from it. The order of steps
// keeps the cursor out of the scene and out of the back buffer that the next frame starts from.
void DD7Display::flush(RectList dirty, const RectList*) {
  static Profile section("DD7Display::flush()");
  static Profile cursorSection("DD7Display::flush() - cursor");
  static Profile bltSection("DD7Display::flush() - blt");
  ProfileScope scope(section);
  if (!window().active || !primarySurface) return;
  // Marks the surfaces as in use: a rebuild that starts before this is cleared is reported as
  // fatal. Each way out below has to clear it.
  inFlush_ = true;
  const bool drawable = canDraw();
  // A frame the hardware renderer drew keeps the processor.
  bool drew = drawable && device->d3dAvailable && render && direct3DSide && direct3DSide->flushRenderList();
  // Gives time to other threads when the hardware renderer drew nothing, also when the surfaces
  // cannot be drawn to. A negative flushDelay turns the pause off, and 0 only yields the time
  // slice.
  if (!drew && flushDelay >= 0) Sleep(flushDelay);
  if (!drawable) {
    // Surfaces another program still holds: the cursor and the blits would
    // only fail on them, frame after frame. The windows redraw everything
    // once they are restored, so the moves queued for this frame go too.
    queuedMoves.clear();
    inFlush_ = false;
    return;
  }
  endScene();
  if (cursor) {
    ProfileScope drawing(cursorSection);
    cursor->draw(Point(cursorX, cursorY));
  }
  {
    ProfileScope blt(bltSection);
    const Rect screenRect = window().getScreenRect();
    RECT screen = toRECT(screenRect);
    // With one shared surface the whole back surface is blitted and the dirty list is ignored; a
    // separate system-memory surface is copied one dirty rectangle at a time.
    if (softwareSurface == backSurface) {
      primarySurface->Blt(&screen, backSurface, nullptr, DDBLT_WAIT, nullptr);
    } else if (softwareSurface) {
      // Runs before the loop so that areas the renderer has already shown are not copied over from
      // softwareSurface.
      if (render && direct3DSide) direct3DSide->showRendered(dirty, screen);
      for (const Rect& r : dirty) {
        RECT from = toRECT(r);
        // Dirty rectangles count from the back buffer's corner, the primary surface from the
        // screen's. With the window's area at (100,50), the rectangle 10,20 to 30,40 lands on
        // 110,70 to 130,90.
        RECT to = toRECT(r.translated(screenRect.topLeft()));
        primarySurface->Blt(&to, softwareSurface, &from, DDBLT_WAIT, nullptr);
      }
    }
  }
  if (cursor) cursor->restoreBackground();
  queuedMoves.clear();
  // Set before beginScene, which uses it up by telling the Direct3D side that a new frame starts.
  clearPending = true;
  beginScene();
  inFlush_ = false;
}

// Without a renderer the move is blitted at once; with one it is only queued. Moving 0,0 to
// 100,100 to the point (-10,0) is cut to the source 10,0 to 100,100 and the destination 0,0 to
// 90,100.
void DD7Display::moveRect(Point to, const Rect& from, const Rect* clip) {
  if (!backImage || !backSurface) return;
  // Cut as every back buffer's own move is: the source to the back buffer,
  // the destination to it and to the clip, each edge taking the other's
  // along. A blit whose rectangles reach past the surface would be refused
  // whole. The cut is worked wide, so corners near the ends of the 32-bit
  // range neither wrap nor move anything that is not there.
  Rect source;
  Rect destination;
  if (!Image::clipCopyRects(*backImage, *backImage, to, &from, clip, source, destination)) return;
  if (render) {
    queuedMoves.emplace_back(source, destination);
    return;
  }
  RECT d = toRECT(destination);
  RECT s = toRECT(source);
  backSurface->Blt(&d, backSurface, &s, DDBLT_WAIT, nullptr);
}

// A nested call returns false and leaves setModeError and the buffers alone. The flag stops
// re-entry through window messages; it is no lock between threads.
bool DD7Display::recreateBuffers() {
  if (rebuildRunning) return false;
  rebuildRunning = true;
  bool made = doRecreateBuffers();
  rebuildRunning = false;
  return made;
}

// Brings the surface that GDI draws on to the front, so that ordinary windows and dialogs can be
// seen over an exclusive full-screen display.
void DD7Display::flipToGDI() {
  if (fullscreen && directDraw) directDraw->FlipToGDISurface();
}

// Shows again what backSurface holds, without the cursor and without touching the scene. A null
// target means the whole screen.
void DD7Display::refreshWindow() {
  if (!primarySurface || !backSurface) return;
  if (fullscreen) {
    primarySurface->Blt(nullptr, backSurface, nullptr, DDBLT_WAIT, nullptr);
    return;
  }
  RECT screen = toRECT(window().getScreenRect());
  primarySurface->Blt(&screen, backSurface, nullptr, DDBLT_WAIT, nullptr);
}

// Returns a reference that the caller owns, or null after a warning.
IDirectDraw7* DD7Display::initializeDriver() {
  IDirectDraw7* made = nullptr;
  if (FAILED(DirectDrawCreateEx(&device->adapterGuid, reinterpret_cast<void**>(&made), IID_IDirectDraw7, nullptr))) {
    reportWarning("dd7_display", 1490, "Failed to create DirectDraw7 interface\n");
    return nullptr;
  }
  return made;
}

// The teardown does not touch setModeError, so the stage is still there for setMode to read
// afterwards. The constant false lets callers return the call itself.
bool DD7Display::failAt(SetModeError stage) {
  setModeError = stage;
  // A failed mode set leaves the display closed for the next one; a rebuild
  // the window asked for keeps the window.
  if (settingMode()) {
    destroy();
  } else {
    dropBuffers();
  }
  return false;
}

// Builds in order of dependence: interface, cooperative level, surfaces, clipper, back image,
// cursor, Direct3D. Each failure leaves through failAt, so no half-built set remains.
bool DD7Display::doRecreateBuffers() {
  if (inFlush_) reportFatal("dd7_display", 631, "DD7Display::recreateBuffers during flush()\n");
  destroyBuffers();
  directDraw = initializeDriver();
  if (!directDraw) return failAt(noDirectDraw);
  Win32Window& shown = window();
  const std::uint32_t surfaceFlags = device->has3D ? 4 : 0;
  if (fullscreen) {
    // Taking exclusive mode makes Windows send messages to the window during the call, so busy
    // covers exactly that call and is cleared on both ways out.
    shown.busy = true;
    if (FAILED(directDraw->SetCooperativeLevel(shown.hwnd, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_FPUSETUP))) {
      reportWarning("dd7_display", 693, "Could not set cooperative level");
      shown.busy = false;
      return failAt(cooperativeLevelFailed);
    }
    shown.busy = false;
    // Needs the exclusive level taken above. The two zeros ask for the default refresh rate and no
    // special flags.
    if (FAILED(directDraw->SetDisplayMode(static_cast<DWORD>(mode.width), static_cast<DWORD>(mode.height),
                                          static_cast<DWORD>(mode.depth), 0, 0))) {
      reportWarning("dd7_display", 705, "Could not set display mode");
      return failAt(displayModeFailed);
    }
    if (!createFullscreenSurfaces(surfaceFlags)) {
      reportFatal("dd7_display", 715, "Could not create primary and back surfaces");
      return failAt(fullscreenSurfacesFailed);
    }
  } else {
    // In a window the client area decides the size, not the mode asked for, so a rebuild after a
    // resize follows the window.
    Rect client = shown.getScreenRect();
    mode.width = static_cast<std::int32_t>(client.width());
    mode.height = static_cast<std::int32_t>(client.height());
    if (mode.width <= 0 || mode.height <= 0) {
      reportWarning("dd7_display", 732, "Invalid windowed mode dimensions (%d,%d)", mode.width, mode.height);
      return failAt(emptyClientArea);
    }
    if (FAILED(directDraw->SetCooperativeLevel(shown.hwnd, DDSCL_NORMAL | DDSCL_FPUSETUP))) {
      reportWarning("dd7_display", 743, "Could not set cooperative level");
      return failAt(cooperativeLevelFailed);
    }
    if (!createWindowedSurfaces(mode.width, mode.height, surfaceFlags)) {
      reportFatal("dd7_display", 753, "Could not create primary blitting surfaces");
      return failAt(windowedSurfacesFailed);
    }
    // The clipper keeps blits to the visible part of the window, so that windows lying over it are
    // not painted on.
    IDirectDrawClipper* clipper = nullptr;
    if (FAILED(directDraw->CreateClipper(0, &clipper, nullptr))) {
      reportWarning("dd7_display", 763, "Could not create clipper");
      return failAt(clipperFailed);
    }
    SetModeError failed = setModeDone;
    if (FAILED(clipper->SetHWnd(0, shown.hwnd))) {
      reportWarning("dd7_display", 772, "Could not associate clipper with window handle");
      failed = clipperWindowFailed;
    } else if (FAILED(primarySurface->SetClipper(clipper))) {
      reportWarning("dd7_display", 782, "Could not set the primary surface clipper");
      failed = primaryClipperFailed;
    }
    // The primary surface holds its own reference once SetClipper succeeds, so ours goes in either
    // case. The failure is kept in a variable until then so that this release is not skipped.
    clipper->Release();
    if (failed != setModeDone) return failAt(failed);
  }
  flipping = false;
  if (hardware3D) {
    if (!createSystemMemorySurface()) {
      reportWarning("dd7_display", 797, "Could not create software blitting surface");
      return failAt(systemMemorySurfaceFailed);
    }
  } else {
    // Two pointers to one surface, each with its own reference, so destroyBuffers can release both
    // without asking whether they are the same.
    softwareSurface = backSurface;
    softwareSurface->AddRef();
  }
  backImage = createDD7SurfaceImage(softwareSurface);
  if (!backImage) return failAt(noBackImage);
  cursor = new DD7Cursor(*this, flipping);
  // The cursor shown before the rebuild stays shown: the window manager
  // hands a cursor over only when it changes.
  cursor->setCursorImage(keptCursorImage_, keptHotSpot_);
  // Has to come after the primary surface is made, whose depth it reads, and before the next line,
  // which uses the canRender3D it sets.
  if (checkRenderer()) return failAt(unusableDepth);
  // No failAt here, since the set-up has already gone through it with its own stage.
  if (hardware3D && canRender3D && !setUpDirect3D()) return false;
  clearPending = true;
  eventManager.postEvent(DisplayChangeEvent(this));
  setModeError = setModeDone;
  return true;
}

bool DD7Display::setUpDirect3D() {
  if (FAILED(directDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&direct3D)))) {
    direct3D = nullptr;
    // The device is shared by the displays made from it, so this turns canRender3D off at the next
    // checkRenderer of each of them.
    device->d3dAvailable = false;
    reportWarning("dd7_display", 845, "Failed to create IDirect3D7 in DD7Display::recreateBuffers\n");
    return failAt(noDirectDraw);
  }
  // The depth buffer, device, texture formats, viewport and render states
  // come with the hardware renderer's side of the display.
  if (!direct3DSide) {
    reportWarning("dd7_display", 917, "Failed to create IDirect3DDevice7 in DD7Display::recreateBuffers\n");
    return failAt(deviceFailed);
  }
  return direct3DSide->setUp();
}

// Releases users before what they use: the scene and the renderer's buffers before the device, the
// image before its surface, directDraw last. Setting each pointer to null lets the next call pass
// over it.
void DD7Display::destroyBuffers() {
  // A second give-up (a mode change destroys, then rebuilds) has no device
  // and no scene left to end.
  if (d3dDevice) endScene();
  if (direct3DSide) direct3DSide->releaseBuffers();
  queuedMoves.clear();
  if (cursor) {
    // Takes a reference to the picture before the cursor goes. Without a cursor the picture kept
    // earlier stays, so a second teardown does not lose it.
    keepCursorImage(cursor->cursorImage(), cursor->hotSpot());
    delete cursor;
    cursor = nullptr;
  }
  inScene = false;
  if (backImage) backImage->release();
  backImage = nullptr;
  if (d3dDevice) d3dDevice->Release();
  if (softwareSurface) softwareSurface->Release();
  if (backSurface) backSurface->Release();
  if (primarySurface) primarySurface->Release();
  if (zSurface) zSurface->Release();
  if (direct3D) direct3D->Release();
  if (directDraw) directDraw->Release();
  d3dDevice = nullptr;
  softwareSurface = nullptr;
  backSurface = nullptr;
  primarySurface = nullptr;
  zSurface = nullptr;
  direct3D = nullptr;
  directDraw = nullptr;
}

// Without the hardware renderer no scene is needed, and that counts as success.
HRESULT DD7Display::beginScene() {
  if (!render) {
    inScene = false;
    return DD_OK;
  }
  if (!d3dDevice) {
    inScene = false;
    reportWarning("dd7_display", 1119, "No device to beginScene on");
    return E_FAIL;
  }
  // Open only when the device is in a scene: one it refused to begin has
  // nothing to end, and the next renderer or flush must try again; one it
  // was in already is ended by the next endScene.
  const HRESULT begun = d3dDevice->BeginScene();
  if (FAILED(begun)) {
    inScene = begun == D3DERR_SCENE_IN_SCENE;
    reportWarning("dd7_display", 1141, "beginScene failed");
    return E_FAIL;
  }
  inScene = true;
  // Cleared before the call, so sceneCleared runs once per frame or rebuild even if scenes are
  // ended and begun again in between.
  if (clearPending) {
    clearPending = false;
    if (direct3DSide) direct3DSide->sceneCleared();
  }
  return DD_OK;
}

// Ending when no scene is open succeeds. If the device refuses, inScene keeps its value.
HRESULT DD7Display::endScene() {
  if (!render) return DD_OK;
  if (!d3dDevice) {
    reportWarning("dd7_display", 1088, "No device to endScene on");
    return D3DERR_NODEVICE;
  }
  if (inScene && FAILED(d3dDevice->EndScene())) {
    reportWarning("dd7_display", 1095, "endScene failed");
    return D3DERR_SCENE_NOT_IN_SCENE;
  }
  inScene = false;
  return DD_OK;
}

// Sorts the screen's depth into three cases: negative for one that cannot be used (24 bits gives
// -24 and the answer true), the depth itself when size and depth are in the mode list, and 0 when
// they are not or there is no primary surface. Zero rules out 3D but not the display, and marks an
// attached renderer as mismatched.
bool DD7Display::checkRenderer() {
  canRender3D = device->d3dAvailable && device->has3D;
  std::int32_t depth = 0;
  if (primarySurface) {
    DDSURFACEDESC2 desc;
    desc.dwSize = sizeof desc;
    // The primary surface describes the whole screen, so in a window it is the desktop's size that
    // is looked up, not the window's.
    primarySurface->GetSurfaceDesc(&desc);
    auto bits = static_cast<std::int32_t>(desc.ddpfPixelFormat.dwRGBBitCount);
    if (bits != 16 && bits != 32) {
      depth = -bits;
    } else {
      for (const auto& entry : device->modes) {
        if (entry.mode.width == static_cast<std::int32_t>(desc.dwWidth) &&
            entry.mode.height == static_cast<std::int32_t>(desc.dwHeight) && entry.mode.depth == bits) {
          depth = bits;
          break;
        }
      }
    }
  }
  if (depth < 0) return true;
  if (canRender3D) {
    rendererMismatch = false;
    if (depth == 0) {
      canRender3D = false;
      if (render) rendererMismatch = true;
    } else if (render) {
      // Only a hardware renderer is ever attached.
    }
  } else if (render) {
    rendererMismatch = true;
  }
  return false;
}

// Handles only flag bits 4 and 8 and adds to the caller's desc; the memory and texture bits are
// the caller's work. The caller owns the surface returned.
IDirectDrawSurface7* DD7Display::createSurfaceDdsd(DDSURFACEDESC2& desc, std::uint32_t flags) {
  if (flags & 4) desc.ddsCaps.dwCaps |= DDSCAPS_3DDEVICE;
  IDirectDrawSurface7* surface = nullptr;
  if (FAILED(directDraw->CreateSurface(&desc, &surface, nullptr))) {
    reportWarning("dd7_display", 1714, "Failed in createSurfaceDdsd");
    return nullptr;
  }
  // A new surface holds whatever was in its memory, which would show until something is drawn over
  // it.
  if (flags & 8) clearSurface(surface);
  return surface;
}

IDirectDrawSurface7* DD7Display::createSurface(std::int32_t width, std::int32_t height, std::uint32_t flags,
                                               const DDPIXELFORMAT* format) {
  DDSURFACEDESC2 desc = plainSurfaceDescription<DD7SurfaceTraits>(width, height, format);
  if (flags & 2) desc.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
  if (flags & 1) desc.ddsCaps.dwCaps |= DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
  if (flags & 0x10) desc.ddsCaps.dwCaps |= DDSCAPS_TEXTURE;
  IDirectDrawSurface7* surface = createSurfaceDdsd(desc, flags);
  if (!surface && (flags & 1)) {
    reportWarning("dd7_display", 1540, "failed to create surface in video memory");
    // Trades bit 1 for bit 2, so flags 9 become 10 and 13 become 14, still cleared and still a 3D
    // target where asked. With bit 1 gone the retry cannot repeat itself.
    return createSurface(width, height, (flags & ~1u) | 2u, format);
  }
  return surface;
}

// The primary surface is the whole desktop here, so it is made without the clearing bit that the
// full-screen one gets. Either both surfaces exist on return or neither does.
bool DD7Display::createWindowedSurfaces(std::int32_t width, std::int32_t height, std::uint32_t flags) {
  DDSURFACEDESC2 desc;
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
  primarySurface = createSurfaceDdsd(desc, flags);
  if (!primarySurface) {
    reportFatal("dd7_display", 1661, "Failed to create primaryBlit surfaces");
    return false;
  }
  // 9 is video memory plus clearing; the 3D bit is passed on when the device has it.
  backSurface = createSurface(width, height, (flags & 4) | 9, nullptr);
  if (!backSurface) {
    reportWarning("dd7_display", 1654, "failed to create blitting backbuffer for windowed mode");
    primarySurface->Release();
    primarySurface = nullptr;
    return false;
  }
  return true;
}

bool DD7Display::createFullscreenSurfaces(std::uint32_t flags) {
  DDSURFACEDESC2 desc;
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
  primarySurface = createSurfaceDdsd(desc, flags | 8);
  if (!primarySurface) return false;
  DDSURFACEDESC2 screen;
  screen.dwSize = sizeof screen;
  primarySurface->GetSurfaceDesc(&screen);
  // Sized from the screen the driver reports rather than from the mode asked for.
  backSurface = createSurface(static_cast<std::int32_t>(screen.dwWidth), static_cast<std::int32_t>(screen.dwHeight),
                              (flags & 4) | 9, nullptr);
  if (!backSurface) {
    reportWarning("dd7_display", 1689, "failed to create blitting backbuffer for fullscreen");
    primarySurface->Release();
    primarySurface = nullptr;
    return false;
  }
  return true;
}

// Needs backSurface and copies its size, so a rectangle means the same area on both. The flags 10
// are system memory plus clearing.
bool DD7Display::createSystemMemorySurface() {
  DDSURFACEDESC2 desc;
  desc.dwSize = sizeof desc;
  backSurface->GetSurfaceDesc(&desc);
  softwareSurface = createSurface(static_cast<std::int32_t>(desc.dwWidth), static_cast<std::int32_t>(desc.dwHeight),
                                  10, nullptr);
  if (!softwareSurface) {
    reportWarning("dd7_display", 1570, "failed to create system memory buffer");
    return false;
  }
  return true;
}
