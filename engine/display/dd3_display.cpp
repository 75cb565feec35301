/*
 * Finds the adapters at start-up, registers a device with its mode list for each usable one, and
 * runs the displays made from them. Setting a mode opens the window and then builds DirectDraw,
 * the surfaces and the back image, in that order; each rebuild first drops what the last one made.
 * Drawing goes into the back image, and flush or a window refresh copies the back surface to the
 * primary one. When surfaces are lost, canDraw restores them and posts a display change, as a
 * successful rebuild does.
 */
#include "engine/display/dd3_display.h"

#include <cstring>

#include "engine/display/dd3_image.h"
#include "engine/display/display_manager.h"
#include "engine/event/display_events.h"
#include "engine/event/event_manager.h"
#include "engine/image/image.h"
#include "engine/report/error_record.h"
#include "platform/window/window.h"

using namespace plat;

namespace {

// One rebuild of this family at a time in the whole process.
bool dd3RebuildRunning = false;

int dd3RegisteredDevices = 0;
bool queryFailed = false;

RECT toDD3RECT(const Rect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

// Called once for each mode; the context is the device whose list is being filled. Returning
// DDENUMRET_OK goes on to the next mode, so an 8-bit mode is skipped without ending the
// enumeration. A 640 by 480 mode of 16 bits is named "640 x 480 x 16".
HRESULT dd3ModeCallback(DDSURFACEDESC* desc, void* context) {
  if (!desc || !context) return DDENUMRET_CANCEL;
  auto* device = static_cast<DD3DisplayDevice*>(context);
  DWORD bits = desc->ddpfPixelFormat.dwRGBBitCount;
  if (bits == 8) return DDENUMRET_OK;
  DD3DisplayDevice::ModeEntry entry;
  String::format(entry.mode.name, "%ld x %ld x %ld", static_cast<long>(desc->dwWidth),
                 static_cast<long>(desc->dwHeight), static_cast<long>(bits));
  entry.mode.width = static_cast<std::int32_t>(desc->dwWidth);
  entry.mode.height = static_cast<std::int32_t>(desc->dwHeight);
  entry.mode.depth = static_cast<std::int32_t>(bits);
  entry.mode.redMask = desc->ddpfPixelFormat.dwRBitMask;
  entry.mode.greenMask = desc->ddpfPixelFormat.dwGBitMask;
  entry.mode.blueMask = desc->ddpfPixelFormat.dwBBitMask;
  entry.description = *desc;
  device->modes.push_back(entry);
  return DDENUMRET_OK;
}

// Called once for each adapter. Failures also return DDENUMRET_OK, so an adapter that cannot be
// used does not keep the later ones from being registered.
BOOL dd3AdapterCallback(GUID* guid, char* description, char* driver, void*) {
  IDirectDraw* first = nullptr;
  if (FAILED(DirectDrawCreate(guid, &first, nullptr))) {
    reportWarning("dd3_init", 129, "Can't create DDraw during enumeration!");
    return DDENUMRET_OK;
  }
  IDirectDraw2* directDraw = nullptr;
  if (FAILED(first->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&directDraw)))) {
    reportWarning("dd3_init", 136, "Can't query IDirectDraw4 during enumeration!");
    queryFailed = true;
    first->Release();
    return DDENUMRET_OK;
  }
  first->Release();
  auto* device = new DD3DisplayDevice;
  // DirectDraw passes a null GUID for the primary display. It is stored as all zeros, and
  // createDirectDraw turns that back into null.
  device->adapterGuid = guid ? *guid : GUID();
  copyDeviceName(device->adapterDescription, description);
  copyDeviceName(device->adapterDriver, driver);
  // GetCaps needs the structure size filled in beforehand, and the older interface is given the
  // DirectX 3 size.
  device->driverCaps.dwSize = DDCAPS_DX3_SIZE;
  device->emulationCaps.dwSize = DDCAPS_DX3_SIZE;
  directDraw->GetCaps(&device->driverCaps, &device->emulationCaps);
  DD3DisplayDevice::ModeEntry windowed;
  windowed.mode.name = "Windowed";
  windowed.mode.flags = DisplayMode::windowedFlag;
  // Added before the enumeration so that the windowed entry comes first in the list.
  device->modes.push_back(windowed);
  // The callbacks run inside this call, so the mode list is complete before the device is
  // registered.
  directDraw->EnumDisplayModes(0, nullptr, device, dd3ModeCallback);
  String::format(device->description, "%s : Software Rendered", device->adapterDriver);
  displayManager.addDevice(device);
  ++dd3RegisteredDevices;
  // Gives up the reference from creation; from here on the device manager's hold must keep the
  // device alive.
  device->release();
  directDraw->Release();
  return DDENUMRET_OK;
}

}  // namespace

bool initDirectDraw3() {
  // Reset so that a repeated start-up counts just the devices of its own enumeration.
  dd3RegisteredDevices = 0;
  queryFailed = false;
  HMODULE module = GetModuleHandleA("DDRAW.DLL");
  if (!module) {
    reportWarning("dd3_init", 222, "Can't load DDRAW.DLL!");
  } else if (!GetProcAddress(module, "DirectDrawEnumerateExA")) {
    reportWarning("dd3_init", 217, "Can't GetProcAddress() for DirectDrawEnumerateExA");
  }
  DirectDrawEnumerateA(dd3AdapterCallback, nullptr);
  // Success only with a device: a start-up that registered none must let
  // the chain go on to the next family, or start-up ends with no display.
  return dd3RegisteredDevices > 0;
}

Display* DD3DisplayDevice::createDisplay() { return new DD3Display(this); }

DD3Display::DD3Display(DD3DisplayDevice* owner) : Win32WindowDisplay(new Win32Window), device(owner) {}

DD3Display::~DD3Display() { destroy(); }

// The surfaces go before the window, because the cooperative level and the clipper are bound to
// its handle. It may be called repeatedly, since destroyBuffers leaves null pointers behind.
void DD3Display::destroy() {
  destroyBuffers();
  window().closeWindow();
}

bool DD3Display::setMode(const DisplayMode& entry) {
  // The old window and surfaces go first, so a failure below leaves the display without its former
  // mode.
  destroy();
  fullscreen = !entry.isWindowed();
  if (!window().openWindow(Point(entry.width, entry.height), this, fullscreen ? 0 : 2, true)) return false;
  mode = entry;
  // Of the entry's flags just the windowed bit is carried into the current mode.
  mode.flags = entry.flags & DisplayMode::windowedFlag;
  return recreateBuffersForMode();
}

bool DD3Display::setMode(std::int32_t width, std::int32_t height, std::int32_t depth) {
  for (auto& entry : device->modes) {
    if (entry.mode.depth != depth) continue;
    if (depth == 0) {
      // The size is written into the device's own entry, so it stays there for later mode lists. A
      // request for 800, 600 at depth 0 turns the windowed entry into 800 by 600 and sets that.
      entry.mode.width = width;
      entry.mode.height = height;
      return setMode(entry.mode);
    }
    if (entry.mode.width == width && entry.mode.height == height) return setMode(entry.mode);
  }
  reportWarning("dd3_display", 332, "Couldn't find mode: %d,%d : %d", width, height, depth);
  return false;
}

void DD3Display::getModes(std::vector<DisplayMode*>& out) {
  out.clear();
  // The pointers lead into the device's own vector, so they hold only while that vector is not
  // resized.
  for (auto& entry : device->modes) out.push_back(&entry.mode);
}

bool DD3Display::recreateBuffers() {
  // A rebuild requested while another is under way, on this display or another of the family, is
  // refused at once and leaves the running one's surfaces alone.
  if (dd3RebuildRunning) return false;
  dd3RebuildRunning = true;
  bool made = rebuild();
  // A failed rebuild the window asked for gives up all it made, which would
  // otherwise be held for a display that cannot draw (and shown, cleared, on
  // the next repaint); the window stays. A mode set's leftovers go with the
  // next mode set.
  if (!made && !settingMode()) destroyBuffers();
  dd3RebuildRunning = false;
  return made;
}

IDirectDraw2* DD3Display::createDirectDraw() {
  IDirectDraw* first = nullptr;
  GUID* guid = isZeroGuid(device->adapterGuid) ? nullptr : &device->adapterGuid;
  if (FAILED(DirectDrawCreate(guid, &first, nullptr))) return nullptr;
  IDirectDraw2* second = nullptr;
  if (FAILED(first->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&second)))) second = nullptr;
  // The queried interface holds its own reference, so the first one is released whether or not the
  // query succeeded.
  first->Release();
  return second;
}

// Builds everything for the current mode from nothing. An early return leaves whatever was made so
// far in the members; recreateBuffers or the next destroyBuffers clears it.
bool DD3Display::rebuild() {
  destroyBuffers();
  directDraw = createDirectDraw();
  if (!directDraw) return false;
  Win32Window& shown = window();
  if (fullscreen) {
    // busy covers just the switch to exclusive mode and must be cleared on both ways out.
    shown.busy = true;
    if (FAILED(directDraw->SetCooperativeLevel(shown.hwnd, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE))) {
      reportWarning("dd3_display", 202, "Could not set cooperative level");
      shown.busy = false;
      return false;
    }
    shown.busy = false;
    if (FAILED(directDraw->SetDisplayMode(static_cast<DWORD>(mode.width), static_cast<DWORD>(mode.height),
                                          static_cast<DWORD>(mode.depth), 0, 0))) {
      reportWarning("dd3_display", 211, "Could not set display mode");
      return false;
    }
    if (!createFlipChain()) {
      reportWarning("dd3_display", 218, "Could not create primary flipping surfaces");
      return false;
    }
    flipping = true;
  } else {
    // A windowed rebuild takes its size from the window as it is now, not from the requested mode,
    // so the back surface fits after a resize. A window with no area is refused before any surface
    // is made.
    Rect client = shown.getScreenRect();
    mode.width = static_cast<std::int32_t>(client.width());
    mode.height = static_cast<std::int32_t>(client.height());
    if (mode.width <= 0 || mode.height <= 0) {
      reportWarning("dd3_display", 233, "Invalid windowed mode dimensions (%d,%d)", mode.width, mode.height);
      return false;
    }
    if (FAILED(directDraw->SetCooperativeLevel(shown.hwnd, DDSCL_NORMAL))) {
      reportWarning("dd3_display", 240, "Could not set cooperative level");
      return false;
    }
    if (!createWindowedSurfaces(mode.width, mode.height)) {
      reportWarning("dd3_display", 247, "Could not create primary blitting surfaces");
      return false;
    }
    IDirectDrawClipper* clipper = nullptr;
    if (FAILED(directDraw->CreateClipper(0, &clipper, nullptr))) {
      reportWarning("dd3_display", 255, "Could not create clipper");
      return false;
    }
    // Failures are noted rather than returned at once, so that the clipper is released on every
    // path. On success the primary surface keeps its own reference to it.
    bool clipped = false;
    if (FAILED(clipper->SetHWnd(0, shown.hwnd))) {
      reportWarning("dd3_display", 263, "Could not associate clipper with window handle");
    } else if (FAILED(primarySurface->SetClipper(clipper))) {
      reportWarning("dd3_display", 271, "Could not set the primary surface clipper");
    } else {
      clipped = true;
    }
    clipper->Release();
    if (!clipped) return false;
    flipping = false;
  }
  if (!backSurface) {
    reportWarning("dd3_display", 281, "Could not create software blitting surface");
    return false;
  }
  softwareSurface = backSurface;
  // Two members now point at one surface, and destroyBuffers releases each of them, so the second
  // needs its own reference.
  softwareSurface->AddRef();
  backImage = createDD3SurfaceImage(softwareSurface);
  if (!backImage) {
    if (settingMode()) destroy();
    return false;
  }
  eventManager.postEvent(DisplayChangeEvent(this));
  return true;
}

// Creates the surface through the first interface and hands back the second, with one reference
// for the caller, or null when either step fails.
IDirectDrawSurface2* DD3Display::makeSurface(DDSURFACEDESC& desc, std::uint32_t flags) {
  IDirectDrawSurface* first = nullptr;
  if (FAILED(directDraw->CreateSurface(&desc, &first, nullptr))) return nullptr;
  IDirectDrawSurface2* surface = nullptr;
  if (FAILED(first->QueryInterface(IID_IDirectDrawSurface2, reinterpret_cast<void**>(&surface)))) surface = nullptr;
  first->Release();
  if (surface && (flags & 8)) clearSurface(surface);
  return surface;
}

IDirectDrawSurface2* DD3Display::createSurface(std::int32_t width, std::int32_t height, std::uint32_t flags,
                                               const DDPIXELFORMAT* format) {
  DDSURFACEDESC desc = plainSurfaceDescription<DD3SurfaceTraits>(width, height, format);
  if (flags & 2) desc.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
  if (flags & 1) desc.ddsCaps.dwCaps |= DDSCAPS_VIDEOMEMORY;
  IDirectDrawSurface2* surface = makeSurface(desc, flags);
  // The retry trades the video bit for the system one: flags 9 (video, cleared) become 10 (system,
  // cleared). With the video bit gone, a second failure returns null instead of trying again.
  if (!surface && (flags & 1)) {
    reportWarning("dd3_display", 544, "failed to create surface in video memory");
    return createSurface(width, height, (flags & ~1u) | 2u, format);
  }
  return surface;
}

bool DD3Display::createFlipChain() {
  DDSURFACEDESC desc;
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY;
  desc.dwBackBufferCount = 1;
  primarySurface = makeSurface(desc, 8);
  if (!primarySurface) return false;
  DDSCAPS wanted;
  wanted.dwCaps = DDSCAPS_BACKBUFFER;
  // The attached surface comes with a reference of its own, so destroyBuffers releases it
  // separately from the primary.
  if (FAILED(primarySurface->GetAttachedSurface(&wanted, &backSurface))) {
    reportWarning("dd3_display", 660, "Could not get attached backbuffer");
    backSurface = nullptr;
    // Undone here so that a failed chain leaves neither surface behind.
    primarySurface->Release();
    primarySurface = nullptr;
    return false;
  }
  clearSurface(backSurface);
  return true;
}

bool DD3Display::createWindowedSurfaces(std::int32_t width, std::int32_t height) {
  DDSURFACEDESC desc;
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY;
  // Not cleared, because in windowed mode the primary surface is the whole desktop.
  primarySurface = makeSurface(desc, 0);
  if (!primarySurface) return false;
  // Flags 9 ask for video memory and a cleared surface; createSurface falls back to system memory
  // by itself.
  backSurface = createSurface(width, height, 9, nullptr);
  if (!backSurface) {
    reportWarning("dd3_display", 617, "failed to create blitting backbuffer");
    primarySurface->Release();
    primarySurface = nullptr;
    return false;
  }
  return true;
}

// Releases from the image down to DirectDraw, which made the surfaces and so goes last. Each
// pointer is nulled, so a second call does nothing and a partly finished rebuild can be cleared
// too.
void DD3Display::destroyBuffers() {
  if (backImage) backImage->release();
  backImage = nullptr;
  if (softwareSurface) softwareSurface->Release();
  if (backSurface) backSurface->Release();
  if (primarySurface) primarySurface->Release();
  softwareSurface = nullptr;
  backSurface = nullptr;
  primarySurface = nullptr;
  if (directDraw) {
    directDraw->RestoreDisplayMode();
    directDraw->Release();
    directDraw = nullptr;
  }
}

// Tells whether drawing makes sense now, and repairs lost surfaces on the way. It is false without
// a back image or primary surface, while the window is inactive, or when a surface is still lost
// after the restore.
bool DD3Display::canDraw() {
  if (!backImage || !primarySurface || !window().active) return false;
  IDirectDrawSurface2* surfaces[] = {primarySurface, backSurface, softwareSurface};
  bool lost = false;
  for (IDirectDrawSurface2* surface : surfaces) {
    if (surface && FAILED(surface->IsLost())) lost = true;
  }
  if (!lost) return true;
  for (IDirectDrawSurface2* surface : surfaces) {
    if (surface) surface->Restore();
  }
  // Restore can fail, for instance while another program holds the screen, so the surfaces are
  // asked again rather than trusting the call.
  for (IDirectDrawSurface2* surface : surfaces) {
    if (surface && FAILED(surface->IsLost())) return false;
  }
  // Restoring brings back the memory but not the pixels, so the change is announced for the
  // contents to be drawn again.
  eventManager.postEvent(DisplayChangeEvent(this));
  return true;
}

void DD3Display::flush(RectList dirty, const RectList* extra) {
  if (!window().active || !primarySurface || !backSurface) return;
  RectList list = dirty;
  if (extra) list.addList(*extra);
  if (softwareSurface != backSurface && softwareSurface) {
    for (const Rect& r : list) {
      RECT from = toDD3RECT(r);
      backSurface->BltFast(static_cast<DWORD>(r.left), static_cast<DWORD>(r.top), softwareSurface, &from,
                           DDBLTFAST_WAIT);
    }
  }
  // The whole back surface goes to the window's rectangle on the screen; the dirty list does not
  // limit this copy.
  RECT screen = toDD3RECT(window().getScreenRect());
  primarySurface->Blt(&screen, backSurface, nullptr, DDBLT_WAIT, nullptr);
  if (softwareSurface == backSurface && flipping) {
    // The flip chain's back buffer catches up with what the screen shows.
    for (const Rect& r : list) {
      RECT from = toDD3RECT(r);
      backSurface->BltFast(static_cast<DWORD>(r.left), static_cast<DWORD>(r.top), primarySurface, &from,
                           DDBLTFAST_WAIT);
    }
  }
  Sleep(flushDelay);
}

// Brings the surface that GDI draws on to the front, so that ordinary windows and dialogs show in
// full screen. It does nothing in a window.
void DD3Display::flipToGDI() {
  if (fullscreen && directDraw) directDraw->FlipToGDISurface();
}

void DD3Display::refreshWindow() {
  if (!primarySurface || !backSurface) return;
  if (flipping) {
    primarySurface->Blt(nullptr, backSurface, nullptr, DDBLT_WAIT, nullptr);
    return;
  }
  Rect screen = window().getScreenRect();
  // After a resize the back surface still has the old size, and the blit would stretch it: 640 by
  // 480 pixels over an 800 by 600 window. Nothing is shown until a rebuild brings the sizes
  // together.
  if (screen.width() != mode.width || screen.height() != mode.height) return;
  RECT to = toDD3RECT(screen);
  primarySurface->Blt(&to, backSurface, nullptr, DDBLT_WAIT, nullptr);
}
