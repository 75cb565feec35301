/*
 * Provides the DirectDraw interfaces on top of SDL surfaces and the window layer. A DirectDraw
 * object is made for one adapter and creates surfaces; an ordinary surface owns an SDL picture,
 * while a primary one has none and stands for the screen, drawing into the picture of a window.
 * Blits take their path by which end is primary. One shared state holds the fault switches, the
 * list of live surfaces and the counters, and the switches are read at the time of each call.
 * Surfaces hold a reference on their DirectDraw object, so it outlives them.
 */
#include "platform/ddraw/ddraw.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d7/d3d7.h"
#include "platform/ddraw/ddraw_faults.h"
#include "platform/window/window.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_system.h"

namespace plat {

// Compares raw bytes, which is right as long as GUID has no padding between its fields.
bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// A default-built GUID marks the adapter that callers name with a null pointer; adapterFor and
// enumerateAdapters translate in the two directions.
bool isZeroGuid(const GUID& guid) { return guid == GUID(); }

namespace {

// Just the first field varies, so each interface id below needs its own n.
constexpr GUID makeGuid(std::uint32_t n) { return GUID{0x6B657A00u + n, 0x4444, 0x4444, {0x80, 0, 0, 0, 0, 0, 0, 1}}; }

}  // namespace

const GUID IID_IDirectDraw = makeGuid(1);
const GUID IID_IDirectDraw2 = makeGuid(2);
const GUID IID_IDirectDraw7 = makeGuid(3);
const GUID IID_IDirectDrawSurface = makeGuid(4);
const GUID IID_IDirectDrawSurface2 = makeGuid(5);
const GUID IID_IDirectDrawSurface7 = makeGuid(6);
const GUID IID_IDirect3D7 = makeGuid(7);

namespace {

class DirectDrawObject;
class SurfaceObject;

// The surface list holds plain pointers without references: a surface enters it in its constructor
// and leaves in its destructor.
struct LayerState {
  DirectDrawFaults faults;
  std::vector<SurfaceObject*> surfaces;
  int objects = 0;
  int primaryBlits = 0;
};

// Built on first use, so it is ready even for a call made while other static objects are still
// being set up.
LayerState& layer() {
  static LayerState state;
  return state;
}

// An empty list in the faults means the default adapter. The result refers to the live list, so
// callers that keep an adapter or run callbacks take a copy.
const std::vector<AdapterSpec>& adapters() {
  static const std::vector<AdapterSpec> standard = {defaultAdapter()};
  const auto& given = layer().faults.adapters;
  return given.empty() ? standard : given;
}

const AdapterSpec* adapterFor(const GUID* guid) {
  // A null pointer searches for the default-built GUID, so it finds an adapter only if one in the
  // list carries that id.
  GUID wanted = guid ? *guid : GUID();
  for (const AdapterSpec& adapter : adapters()) {
    if (adapter.guid == wanted) return &adapter;
  }
  return nullptr;
}

DDPIXELFORMAT formatOf(const DisplayModeSpec& mode) {
  DDPIXELFORMAT format;
  format.dwSize = sizeof(DDPIXELFORMAT);
  format.dwFlags = mode.formatFlags;
  format.dwRGBBitCount = static_cast<DWORD>(mode.bits);
  format.dwRBitMask = mode.redMask;
  format.dwGBitMask = mode.greenMask;
  format.dwBBitMask = mode.blueMask;
  return format;
}

DDPIXELFORMAT desktopFormat() {
  // The sizes passed below are 0 because formatOf reads nothing but the bit count, flags and
  // masks.
  DesktopInfo desktop = desktopInfo();
  switch (desktop.bitsPerPixel) {
    case 16:
      return formatOf(desktop.is565 ? modeSpec565(0, 0) : modeSpec555(0, 0));
    case 24:
      return formatOf(modeSpec24(0, 0));
    case 8:
      return formatOf(modeSpec8(0, 0));
    default:
      return formatOf(modeSpec32(0, 0));
  }
}

Uint32 sdlFormatOf(const DDPIXELFORMAT& format) {
  // Masks are meaningful for RGB formats without a palette; those get the SDL format that matches
  // them exactly, if there is one.
  if ((format.dwFlags & DDPF_RGB) && !(format.dwFlags & DDPF_PALETTEINDEXED8)) {
    DWORD alpha = (format.dwFlags & DDPF_ALPHAPIXELS) ? format.dwRGBAlphaBitMask : 0;
    Uint32 known = SDL_MasksToPixelFormatEnum(static_cast<int>(format.dwRGBBitCount), format.dwRBitMask,
                                              format.dwGBitMask, format.dwBBitMask, alpha);
    if (known != SDL_PIXELFORMAT_UNKNOWN) return known;
  }
  // Everything else is matched by pixel size alone. A 16-bit format that isn't RGB gets RGB565
  // storage, which serves for locking although SDL would misread its pixels as colours.
  switch (format.dwRGBBitCount) {
    case 32:
      return SDL_PIXELFORMAT_RGB888;
    case 24:
      return SDL_PIXELFORMAT_BGR24;
    case 16:
      return SDL_PIXELFORMAT_RGB565;
    case 8:
      return SDL_PIXELFORMAT_INDEX8;
    default:
      return SDL_PIXELFORMAT_UNKNOWN;
  }
}

bool insideOf(const RECT& r, int width, int height) {
  // Empty and reversed rectangles fail too, so callers may rely on a width and height of at least
  // 1.
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= width && r.bottom <= height;
}

SDL_Rect sdlRect(const RECT& r) { return SDL_Rect{r.left, r.top, r.right - r.left, r.bottom - r.top}; }

bool fitsInt32(std::int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }

// A rectangle whose sides can be measured: a caller may hand edges at the
// two ends of the 32-bit range, whose distance does not fit it.
bool measurable(const RECT& r) {
  return fitsInt32(std::int64_t{r.right} - r.left) && fitsInt32(std::int64_t{r.bottom} - r.top);
}

// A screen rectangle in the picture of a window whose client area starts at
// origin; false when it cannot be said in the picture's 32-bit coordinates.
bool inWindowPicture(const RECT& r, POINT origin, SDL_Rect& out) {
  // The differences are taken in 64 bits: a left edge near the lowest 32-bit value minus a
  // positive origin would overflow otherwise.
  const std::int64_t left = std::int64_t{r.left} - origin.x;
  const std::int64_t top = std::int64_t{r.top} - origin.y;
  const std::int64_t right = std::int64_t{r.right} - origin.x;
  const std::int64_t bottom = std::int64_t{r.bottom} - origin.y;
  if (!fitsInt32(left) || !fitsInt32(top) || !fitsInt32(right) || !fitsInt32(bottom) ||
      !fitsInt32(right - left) || !fitsInt32(bottom - top)) {
    return false;
  }
  out = SDL_Rect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                 static_cast<int>(bottom - top)};
  return true;
}

// Moves a rectangle of a surface within itself; overlapping rows are read
// before they are written.
void moveWithin(SDL_Surface* surface, const RECT& from, int x, int y) {
  int bytes = surface->format->BytesPerPixel;
  int rowBytes = (from.right - from.left) * bytes;
  int rows = from.bottom - from.top;
  auto* base = static_cast<Uint8*>(surface->pixels);
  auto row = [&](int i) {
    std::memmove(base + (y + i) * surface->pitch + x * bytes, base + (from.top + i) * surface->pitch + from.left * bytes,
                 static_cast<std::size_t>(rowBytes));
  };
  // Moving down starts with the last row. Rows 0 to 2 moved to row 1 go 2, 1, 0, so row 2 is
  // copied to 3 before row 1 lands on it. Overlap inside one row is left to memmove.
  if (y <= from.top) {
    for (int i = 0; i < rows; ++i) row(i);
  } else {
    for (int i = rows - 1; i >= 0; --i) row(i);
  }
}

// Carries the window that a primary surface should draw into. The destructor is private, so the
// object can be ended by Release but not deleted from outside.
class ClipperObject final : public IDirectDrawClipper {
 public:
  HRESULT QueryInterface(REFIID, void** out) override {
    // The pointer is cleared even on refusal, so a caller that ignores the result finds null.
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return references_.add(); }
  ULONG Release() override {
    // The callback deletes the object, so no member may be used after this call.
    return references_.release([this] { delete this; });
  }
  HRESULT SetHWnd(DWORD, HWND hwnd) override {
    if (layer().faults.failSetHWnd || !IsWindow(hwnd)) return DDERR_INVALIDPARAMS;
    window = hwnd;
    return DD_OK;
  }

  HWND window = nullptr;

 private:
  ~ClipperObject() = default;
  ReferenceCount references_;
};

// Three interface generations over one object and one reference count. It also keeps the window,
// the exclusive flag and the display mode, which primary surfaces read through their owner instead
// of storing a size or format of their own.
class DirectDrawObject final : public IDirectDraw, public IDirectDraw2, public IDirectDraw7 {
 public:
  explicit DirectDrawObject(const AdapterSpec& adapter) : adapter(adapter) { ++layer().objects; }

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return references_.add(); }
  ULONG Release() override {
    return references_.release([this] { delete this; });
  }

  HRESULT CreateClipper(DWORD, IDirectDrawClipper** out, IUnknown*) override {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    // Comes after the output was cleared, so a failed call hands back null.
    if (layer().faults.failCreateClipper) return DDERR_GENERIC;
    *out = new ClipperObject;
    return DD_OK;
  }
  HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** out, IUnknown*) override;
  HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** out, IUnknown*) override;
  HRESULT EnumDisplayModes(DWORD, DDSURFACEDESC*, void* context, LPDDENUMMODESCALLBACK callback) override {
    if (!callback) return DDERR_INVALIDPARAMS;
    for (const DisplayModeSpec& mode : adapter.modes) {
      DDSURFACEDESC desc;
      describeMode(desc, mode);
      // Stopping early is the callback's right and not an error: the call still returns DD_OK.
      if (callback(&desc, context) == DDENUMRET_CANCEL) break;
    }
    return DD_OK;
  }
  HRESULT EnumDisplayModes(DWORD, DDSURFACEDESC2*, void* context, LPDDENUMMODESCALLBACK2 callback) override {
    if (!callback) return DDERR_INVALIDPARAMS;
    for (const DisplayModeSpec& mode : adapter.modes) {
      DDSURFACEDESC2 desc;
      describeMode(desc, mode);
      if (callback(&desc, context) == DDENUMRET_CANCEL) break;
    }
    return DD_OK;
  }
  HRESULT FlipToGDISurface() override { return DD_OK; }
  HRESULT GetAvailableVidMem(DDSCAPS2*, DWORD* total, DWORD* free) override {
    if (total) *total = layer().faults.videoMemory;
    if (free) *free = layer().faults.videoMemory;
    return DD_OK;
  }
  HRESULT GetCaps(DDCAPS* driver, DDCAPS* emulation) override {
    // Both structures are checked before either is written, so a wrong size in the second leaves
    // the first untouched.
    for (DDCAPS* caps : {driver, emulation}) {
      if (!caps) continue;
      if (caps->dwSize != sizeof(DDCAPS) && caps->dwSize != DDCAPS_DX3_SIZE) return DDERR_INVALIDPARAMS;
    }
    for (DDCAPS* caps : {driver, emulation}) {
      if (!caps) continue;
      DDCAPS full;
      // The caller's size is carried over because the copy below overwrites dwSize along with the
      // rest.
      full.dwSize = caps->dwSize;
      if (adapter.canRenderWindowed) full.dwCaps2 |= DDCAPS2_CANRENDERWINDOWED;
      full.dwVidMemTotal = full.dwVidMemFree = layer().faults.videoMemory;
      full.ddsCaps.dwCaps = DDSCAPS_3DDEVICE | DDSCAPS_TEXTURE | DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
      // Copies as many bytes as the caller's structure has, so one of the shorter DDCAPS_DX3_SIZE
      // gets the leading fields and nothing is written past its end.
      std::memcpy(caps, &full, caps->dwSize);
    }
    return DD_OK;
  }
  HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER2* identifier, DWORD) override {
    if (!identifier) return DDERR_INVALIDPARAMS;
    *identifier = DDDEVICEIDENTIFIER2();
    // A name longer than the field is cut off and still ends in a zero byte.
    std::snprintf(identifier->szDriver, sizeof identifier->szDriver, "%s", adapter.driver.c_str());
    std::snprintf(identifier->szDescription, sizeof identifier->szDescription, "%s",
                  adapter.identifierDescription.c_str());
    identifier->dwVendorId = adapter.vendorId;
    identifier->dwDeviceId = adapter.deviceId;
    identifier->dwSubSysId = adapter.subsystemId;
    return DD_OK;
  }
  HRESULT RestoreAllSurfaces() override;
  HRESULT RestoreDisplayMode() override {
    // Does nothing unless a mode was set, so the destructor and SetCooperativeLevel can call it
    // unconditionally.
    if (modeSet) {
      leaveFullscreen(window);
      modeSet = false;
    }
    return DD_OK;
  }
  HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) override {
    if (layer().faults.failCooperativeLevel) return DDERR_GENERIC;
    bool wantsExclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    // Refused before anything changes, so a failed call keeps the earlier window and level.
    if (wantsExclusive && (!(flags & DDSCL_FULLSCREEN) || !IsWindow(hwnd))) return DDERR_INVALIDPARAMS;
    // Has to run before window is replaced: the window that went fullscreen is the one that must
    // leave it.
    if (!wantsExclusive) RestoreDisplayMode();
    window = hwnd;
    exclusive = wantsExclusive;
    return DD_OK;
  }
  HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits, DWORD, DWORD) override {
    if (!exclusive) return DDERR_NOEXCLUSIVEMODE;
    if (layer().faults.failDisplayMode) return DDERR_GENERIC;
    for (const DisplayModeSpec& offered : adapter.modes) {
      // Size and depth must match an offered mode exactly; there is no nearest match. The
      // remaining two arguments play no part.
      if (offered.width == static_cast<int>(width) && offered.height == static_cast<int>(height) &&
          offered.bits == static_cast<int>(bits)) {
        // The mode is recorded before the window changes, so a primary surface asked for its size
        // in the meantime already answers with the new one.
        mode = offered;
        modeSet = true;
        enterFullscreen(window, offered.width, offered.height);
        return DD_OK;
      }
    }
    return DDERR_INVALIDMODE;
  }

  // The screen as the primary surface sees it.
  DDPIXELFORMAT primaryFormat() const { return modeSet ? formatOf(mode) : desktopFormat(); }
  // Worked out at each call, so an existing primary surface follows a mode change without being
  // told.
  int primaryWidth() const { return modeSet ? mode.width : desktopInfo().width; }
  int primaryHeight() const { return modeSet ? mode.height : desktopInfo().height; }

  // Makes a surface of either generation; null with the failure in result.
  SurfaceObject* makeSurface(DWORD flags, DWORD caps, DWORD width, DWORD height, const DDPIXELFORMAT* format,
                             DWORD backBuffers, HRESULT& result);

  // A copy, so later edits to the adapter list in the faults don't reach objects that exist
  // already.
  AdapterSpec adapter;
  HWND window = nullptr;
  bool exclusive = false;
  bool modeSet = false;
  // Meaningful just while modeSet is true.
  DisplayModeSpec mode;

 private:
  // Surfaces hold references on this object, so none of its own are left when this runs. A display
  // mode still set is given up here.
  ~DirectDrawObject() {
    RestoreDisplayMode();
    --layer().objects;
  }

  // CreateSurface of either generation: the descriptions name the same
  // fields.
  template <class Desc, class Surface>
  HRESULT createSurfaceFrom(Desc* desc, Surface** out) {
    // dwSize tells the generations of the structure apart, so a description of the wrong one is
    // turned away before its fields are read.
    if (!desc || !out || desc->dwSize != sizeof(Desc)) return DDERR_INVALIDPARAMS;
    HRESULT result;
    SurfaceObject* surface = makeSurface(desc->dwFlags, desc->ddsCaps.dwCaps, desc->dwWidth, desc->dwHeight,
                                         &desc->ddpfPixelFormat, desc->dwBackBufferCount, result);
    *out = surface;
    // makeSurface sets the result on success as well as on failure, and a null surface reaches the
    // caller as null.
    return result;
  }

  template <class Desc>
  static void describeMode(Desc& desc, const DisplayModeSpec& mode) {
    desc = Desc();
    desc.dwSize = sizeof(Desc);
    desc.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc.dwWidth = static_cast<DWORD>(mode.width);
    desc.dwHeight = static_cast<DWORD>(mode.height);
    // Bits are rounded up to whole bytes and rows are not padded: 640 pixels at 16 bits give 640 x
    // 2 = 1280.
    desc.lPitch = mode.width * ((mode.bits + 7) / 8);
    desc.ddpfPixelFormat = formatOf(mode);
  }

  ReferenceCount references_;
};

// A surface in one of two forms. A primary one has no picture and takes size and format from its
// owner; any other has a picture and a format, which makeSurface fills in after construction. One
// reference count serves the three interfaces.
class SurfaceObject final : public IDirectDrawSurface, public IDirectDrawSurface2, public IDirectDrawSurface7 {
 public:
  SurfaceObject(DirectDrawObject* owner, bool primary, DWORD caps) : owner(owner), primary(primary), caps(caps) {
    // Paired with the release at the end of the destructor.
    owner->AddRef();
    layer().surfaces.push_back(this);
  }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (iid == IID_IDirectDrawSurface) {
      *out = static_cast<IDirectDrawSurface*>(this);
    } else if (iid == IID_IDirectDrawSurface2) {
      *out = static_cast<IDirectDrawSurface2*>(this);
    } else if (iid == IID_IDirectDrawSurface7) {
      *out = static_cast<IDirectDrawSurface7*>(this);
    } else {
      return E_NOINTERFACE;
    }
    // The three interfaces share one count, so it doesn't matter through which pointer the
    // reference is later released.
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return references_.add(); }
  ULONG Release() override {
    return references_.release([this] { delete this; });
  }

  HRESULT AddAttachedSurface(IDirectDrawSurface7* surface) override {
    if (!surface) return DDERR_INVALIDPARAMS;
    if (layer().faults.failAddAttachedSurface) return DDERR_GENERIC;
    // The new reference is taken before the old one is dropped; attaching the same surface again
    // could otherwise delete it in between.
    surface->AddRef();
    if (attachedDepth) attachedDepth->Release();
    // An unchecked cast: it needs a surface that this layer created.
    attachedDepth = static_cast<SurfaceObject*>(surface);
    return DD_OK;
  }
  HRESULT Blt(RECT* destination, IDirectDrawSurface2* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx) override {
    // A colour fill passes no source; the cast keeps a null pointer null, and blit sorts it out.
    return blit(destination, static_cast<SurfaceObject*>(source), sourceRect, flags, fx);
  }
  HRESULT Blt(RECT* destination, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx) override {
    return blit(destination, static_cast<SurfaceObject*>(source), sourceRect, flags, fx);
  }
  HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface2* source, RECT* sourceRect, DWORD) override {
    // The flags of the fast variant are not passed on: it is a plain copy at the source's size.
    return blitAt(x, y, static_cast<SurfaceObject*>(source), sourceRect);
  }
  HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface7* source, RECT* sourceRect, DWORD) override {
    return blitAt(x, y, static_cast<SurfaceObject*>(source), sourceRect);
  }
  HRESULT GetAttachedSurface(DDSCAPS* wanted, IDirectDrawSurface2** out) override {
    // Asked first: the surface found comes with a reference for the caller.
    if (!out) return DDERR_INVALIDPARAMS;
    SurfaceObject* found = attached(wanted ? wanted->dwCaps : 0);
    *out = found;
    return found ? DD_OK : DDERR_NOTFOUND;
  }
  HRESULT GetAttachedSurface(DDSCAPS2* wanted, IDirectDrawSurface7** out) override {
    if (!out) return DDERR_INVALIDPARAMS;
    SurfaceObject* found = attached(wanted ? wanted->dwCaps : 0);
    *out = found;
    return found ? DD_OK : DDERR_NOTFOUND;
  }
  HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) override { return describe(desc); }
  HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) override { return describe(desc); }
  HRESULT IsLost() override { return lost ? DDERR_SURFACELOST : DD_OK; }
  HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD, void*) override { return lock(rect, desc); }
  HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD, void*) override { return lock(rect, desc); }
  HRESULT Restore() override {
    if (layer().faults.restoreFails) return DDERR_GENERIC;
    lost = false;
    // The back buffer is brought back with its front surface. An attached depth surface has to be
    // restored by its own call.
    if (backBuffer) backBuffer->lost = false;
    return DD_OK;
  }
  HRESULT SetClipper(IDirectDrawClipper* newClipper) override {
    if (layer().faults.failSetClipper) return DDERR_GENERIC;
    // Same order as for attached surfaces: add first, so that setting the current clipper again
    // can't delete it.
    if (newClipper) newClipper->AddRef();
    if (clipper) clipper->Release();
    clipper = static_cast<ClipperObject*>(newClipper);
    return DD_OK;
  }
  HRESULT Unlock(void*) override { return unlock(); }
  HRESULT Unlock(RECT*) override { return unlock(); }

  // A primary surface has no picture, so the test on primary has to come before the pointer is
  // used.
  int width() const { return primary ? owner->primaryWidth() : picture->w; }
  int height() const { return primary ? owner->primaryHeight() : picture->h; }
  DDPIXELFORMAT pixelFormat() const { return primary ? owner->primaryFormat() : format; }
  // The window whose picture a primary surface shows.
  HWND screenWindow() const {
    // A clipper takes precedence over the cooperative-level window, even if no window was set on
    // it.
    HWND shown = clipper ? clipper->window : owner->window;
    return findWindow(shown);
  }

  DirectDrawObject* owner;
  bool primary;
  DWORD caps;
  // Filled for surfaces with a picture; a primary surface leaves it alone, so read the format
  // through pixelFormat().
  DDPIXELFORMAT format;
  SDL_Surface* picture = nullptr;  // null for a primary surface
  bool lost = false;
  // This pointer and attachedDepth each stand for one reference, given up in the destructor.
  SurfaceObject* backBuffer = nullptr;
  SurfaceObject* attachedDepth = nullptr;

 private:
  ~SurfaceObject() {
    if (clipper) clipper->Release();
    if (backBuffer) backBuffer->Release();
    if (attachedDepth) attachedDepth->Release();
    if (picture) SDL_FreeSurface(picture);
    auto& surfaces = layer().surfaces;
    // Erasing relies on the constructor having registered this surface; nothing else adds or
    // removes entries.
    surfaces.erase(std::find(surfaces.begin(), surfaces.end(), this));
    // Comes last, since it may drop the final reference and delete the owner.
    owner->Release();
  }

  SurfaceObject* attached(DWORD wanted) {
    // The fault switch hides the back buffer from callers while the surface still has it.
    if ((wanted & DDSCAPS_BACKBUFFER) && backBuffer && !layer().faults.failAttachedSurface) {
      backBuffer->AddRef();
      return backBuffer;
    }
    if ((wanted & DDSCAPS_ZBUFFER) && attachedDepth) {
      // This reference belongs to the caller and is separate from the one the attachment holds.
      attachedDepth->AddRef();
      return attachedDepth;
    }
    return nullptr;
  }

  template <class Desc>
  HRESULT describe(Desc* desc) {
    if (!desc || desc->dwSize != sizeof(Desc)) return DDERR_INVALIDPARAMS;
    *desc = Desc();
    desc->dwSize = sizeof(Desc);
    desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = static_cast<DWORD>(width());
    desc->dwHeight = static_cast<DWORD>(height());
    DDPIXELFORMAT f = pixelFormat();
    // SDL may pad the rows of a picture, so its own pitch is reported. A primary surface reports
    // its width times the bytes a pixel takes.
    desc->lPitch = picture ? picture->pitch : width() * static_cast<LONG>((f.dwRGBBitCount + 7) / 8);
    desc->ddpfPixelFormat = f;
    desc->ddsCaps.dwCaps = caps;
    return DD_OK;
  }

  template <class Desc>
  HRESULT lock(RECT* rect, Desc* desc) {
    const DirectDrawFaults& faults = layer().faults;
    if (!desc || desc->dwSize != sizeof(Desc)) return DDERR_INVALIDPARAMS;
    // Lost is reported ahead of the faults and of a bad rectangle, so a caller learns first that
    // it has to restore.
    if (lost) return DDERR_SURFACELOST;
    if (faults.lockBusy) return DDERR_SURFACEBUSY;
    if (faults.lockFails) return DDERR_GENERIC;
    RECT area{0, 0, width(), height()};
    if (rect) {
      if (!insideOf(*rect, width(), height())) return DDERR_INVALIDRECT;
      area = *rect;
    }
    // The screen's scratch memory belongs to the lock that has it: a second
    // lock would make it anew under the first one's writes.
    if (!picture && locks_ > 0) return DDERR_SURFACEBUSY;
    // Resets the whole description, so the address, pitch and flag have to be filled in
    // afterwards.
    describe(desc);
    int bytes = static_cast<int>((pixelFormat().dwRGBBitCount + 7) / 8);
    if (picture) {
      // Points at the first pixel of the area while the pitch stays that of the whole picture.
      // With pitch 1280 and 2 bytes a pixel, an area at left 10, top 2 starts 2 x 1280 + 20 = 2580
      // bytes in.
      desc->lpSurface = static_cast<Uint8*>(picture->pixels) + area.top * picture->pitch + area.left * bytes;
      desc->lPitch = picture->pitch;
    } else {
      // The desktop's own pixels are not ours to hand out.
      int pitch = (area.right - area.left) * bytes;
      // The memory has just the size of the area and starts out zeroed. Unlock does not copy it
      // anywhere, so what is written here does not appear on the screen.
      scratch_.assign(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(area.bottom - area.top), 0);
      desc->lpSurface = scratch_.data();
      desc->lPitch = pitch;
    }
    // Applied after both branches, so the fault shortens the reported pitch of pictures and of
    // scratch memory alike.
    desc->lPitch -= faults.lockPitchShortBy;
    desc->dwFlags |= DDSD_LPSURFACE;
    // Surfaces with a picture may be locked several times over; each lock needs its own unlock.
    ++locks_;
    return DD_OK;
  }

  HRESULT unlock() {
    if (locks_ == 0) return DDERR_NOTLOCKED;
    --locks_;
    return DD_OK;
  }

  HRESULT blitAt(DWORD x, DWORD y, SurfaceObject* source, RECT* sourceRect) {
    if (!source) return DDERR_INVALIDPARAMS;
    RECT from = sourceRect ? *sourceRect : RECT{0, 0, source->width(), source->height()};
    // The far corner is measured wide: near the end of the range it lies
    // beyond it, and no surface reaches there.
    const std::int64_t right = std::int64_t{static_cast<LONG>(x)} + (std::int64_t{from.right} - from.left);
    const std::int64_t bottom = std::int64_t{static_cast<LONG>(y)} + (std::int64_t{from.bottom} - from.top);
    if (!fitsInt32(right) || !fitsInt32(bottom)) return DDERR_INVALIDRECT;
    RECT to{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(right), static_cast<LONG>(bottom)};
    // Flags of 0 rule out a colour fill, so this is always a copy. blit checks the source
    // rectangle and the surface bounds.
    return blit(&to, source, &from, 0, nullptr);
  }

  HRESULT blit(RECT* destination, SurfaceObject* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx);
  HRESULT fill(const RECT& area, DWORD colour);
  HRESULT showOnScreen(const RECT& to, SurfaceObject* source, const RECT& from);
  HRESULT readFromScreen(const RECT& to, SurfaceObject* source, const RECT& from);

  ReferenceCount references_;
  ClipperObject* clipper = nullptr;
  int locks_ = 0;
  std::vector<Uint8> scratch_;
};

// Common path of the blit calls. The checks run from lost surfaces to rectangles, and then the
// case is chosen: fill, to the screen, from the screen, within one surface, or between two
// pictures.
HRESULT SurfaceObject::blit(RECT* destination, SurfaceObject* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx) {
  if (lost) return DDERR_SURFACELOST;
  RECT to = destination ? *destination : RECT{0, 0, width(), height()};
  if (!measurable(to)) return DDERR_INVALIDRECT;
  // Decided before the source is looked at, because a fill has none.
  if (flags & DDBLT_COLORFILL) return fill(to, fx ? fx->dwFillColor : 0);
  if (!source) return DDERR_INVALIDPARAMS;
  if (source->lost) return DDERR_SURFACELOST;
  RECT from = sourceRect ? *sourceRect : RECT{0, 0, source->width(), source->height()};
  if (!insideOf(from, source->width(), source->height())) return DDERR_INVALIDRECT;
  // A blit to the screen skips the bounds test further down, so empty and reversed targets have to
  // be caught here.
  if (to.left >= to.right || to.top >= to.bottom) return DDERR_INVALIDRECT;
  // The target may reach past the window or the screen; the part outside is clipped when it is
  // drawn.
  if (primary) return showOnScreen(to, source, from);
  if (!insideOf(to, width(), height())) return DDERR_INVALIDRECT;
  if (source->primary) return readFromScreen(to, source, from);
  bool sameSize = to.right - to.left == from.right - from.left && to.bottom - to.top == from.bottom - from.top;
  if (source == this) {
    if (sameSize) {
      // SDL does not support overlapping blits within one surface, so the rows are moved by hand.
      moveWithin(picture, from, to.left, to.top);
      return DD_OK;
    }
    // A stretch within one surface reads from a duplicate, as it would otherwise pick up pixels it
    // has already written.
    SDL_Surface* copy = SDL_DuplicateSurface(picture);
    if (!copy) return DDERR_OUTOFMEMORY;
    SDL_Rect f = sdlRect(from), t = sdlRect(to);
    SDL_BlitScaled(copy, &f, picture, &t);
    SDL_FreeSurface(copy);
    return DD_OK;
  }
  SDL_Rect f = sdlRect(from), t = sdlRect(to);
  // Pixels are converted if the formats differ. Scaling is used just when the sizes differ.
  int result = sameSize ? SDL_BlitSurface(source->picture, &f, picture, &t) : SDL_BlitScaled(source->picture, &f, picture, &t);
  return result == 0 ? DD_OK : DDERR_GENERIC;
}

HRESULT SurfaceObject::fill(const RECT& area, DWORD colour) {
  if (!primary) {
    if (!insideOf(area, width(), height())) return DDERR_INVALIDRECT;
    SDL_Rect r = sdlRect(area);
    // The colour goes in unconverted: it is already a raw pixel value in the picture's format.
    return SDL_FillRect(picture, &r, colour) == 0 ? DD_OK : DDERR_GENERIC;
  }
  HWND shown = screenWindow();
  SDL_Surface* screen = shown ? screenSurface(shown) : nullptr;
  // Without a window there is nothing to draw on, which counts as success.
  if (!screen) return DD_OK;
  // The colour is a pixel of the primary surface's format, and the window's picture may have
  // another. It goes through 8-bit channels: 0xF800 on a 565 screen becomes 255, 0, 0 and is then
  // mapped to the picture's format.
  SDL_PixelFormat* mine = SDL_AllocFormat(sdlFormatOf(pixelFormat()));
  if (!mine) return DDERR_GENERIC;
  Uint8 r, g, b;
  SDL_GetRGB(colour, mine, &r, &g, &b);
  SDL_FreeFormat(mine);
  POINT origin;
  ClientToScreen(shown, &origin);
  SDL_Rect target;
  // The area is in screen coordinates. With the client area at (100, 50), a rectangle starting at
  // (120, 60) starts at (20, 10) in the picture.
  if (!inWindowPicture(area, origin, target)) return DDERR_INVALIDRECT;
  SDL_FillRect(screen, &target, SDL_MapRGB(screen->format, r, g, b));
  SDL_Rect bounds{0, 0, screen->w, screen->h}, shownPart;
  // Just the part inside the picture is presented; a fill wholly outside the window presents
  // nothing.
  if (SDL_IntersectRect(&target, &bounds, &shownPart)) presentScreen(shown, &shownPart, 1);
  return DD_OK;
}

// Draws a picture into the window that stands for the screen, clipped to it, and presents the part
// that changed.
HRESULT SurfaceObject::showOnScreen(const RECT& to, SurfaceObject* source, const RECT& from) {
  HWND shown = screenWindow();
  SDL_Surface* screen = shown ? screenSurface(shown) : nullptr;
  // A source without a picture is itself a primary surface; screen to screen copies do nothing and
  // succeed.
  if (!screen || !source->picture) return DD_OK;
  POINT origin;
  ClientToScreen(shown, &origin);
  SDL_Rect target;
  if (!inWindowPicture(to, origin, target)) return DDERR_INVALIDRECT;
  SDL_Rect f = sdlRect(from);
  bool sameSize = target.w == f.w && target.h == f.h;
  // SDL overwrites the destination rectangle with what it drew, so it gets a copy and target stays
  // whole for the intersection below.
  SDL_Rect landed = target;
  int result = sameSize ? SDL_BlitSurface(source->picture, &f, screen, &landed)
                        : SDL_BlitScaled(source->picture, &f, screen, &landed);
  if (result != 0) return DDERR_GENERIC;
  SDL_Rect bounds{0, 0, screen->w, screen->h}, shownPart;
  if (SDL_IntersectRect(&target, &bounds, &shownPart)) {
    presentScreen(shown, &shownPart, 1);
    // Blits that land wholly outside the window are left out of the count.
    ++layer().primaryBlits;
  }
  return DD_OK;
}

HRESULT SurfaceObject::readFromScreen(const RECT& to, SurfaceObject* source, const RECT& from) {
  // The window is that of the source, since this surface is the one receiving the pixels.
  HWND shown = source->screenWindow();
  SDL_Surface* screen = shown ? screenSurface(shown) : nullptr;
  // With no window to read, the destination keeps its old pixels and the call succeeds.
  if (!screen) return DD_OK;
  POINT origin;
  ClientToScreen(shown, &origin);
  SDL_Rect f{from.left - origin.x, from.top - origin.y, from.right - from.left, from.bottom - from.top};
  SDL_Rect t = sdlRect(to);
  bool sameSize = t.w == f.w && t.h == f.h;
  // SDL clips the parts of the source that lie outside the window's picture, so the matching
  // destination pixels stay as they were.
  int result = sameSize ? SDL_BlitSurface(screen, &f, picture, &t) : SDL_BlitScaled(screen, &f, picture, &t);
  return result == 0 ? DD_OK : DDERR_GENERIC;
}

// Each interface is a separate base at its own address, so the pointer has to be cast to the one
// asked for before it goes into the untyped output. An adapter can withhold the second DirectDraw
// generation and Direct3D.
HRESULT DirectDrawObject::QueryInterface(REFIID iid, void** out) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (iid == IID_IDirectDraw) {
    *out = static_cast<IDirectDraw*>(this);
  } else if (iid == IID_IDirectDraw2 && adapter.offersDirectDraw2) {
    *out = static_cast<IDirectDraw2*>(this);
  } else if (iid == IID_IDirectDraw7) {
    *out = static_cast<IDirectDraw7*>(this);
  } else if (iid == IID_IDirect3D7) {
    if (!adapter.offersDirect3D || layer().faults.failQueryDirect3D) return E_NOINTERFACE;
    // A separate object with its own reference count, made anew at each query. It keeps the
    // DirectDraw object alive because it reads the adapter's device list through it.
    class Direct3DObject final : public IDirect3D7 {
     public:
      explicit Direct3DObject(DirectDrawObject* owner) : owner_(owner) { owner_->AddRef(); }
      HRESULT QueryInterface(REFIID, void** out) override {
        if (out) *out = nullptr;
        return E_NOINTERFACE;
      }
      ULONG AddRef() override { return references_.add(); }
      ULONG Release() override {
        return references_.release([this] { delete this; });
      }
      HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK7 callback, void* context) override {
        if (!callback) return DDERR_INVALIDPARAMS;
        for (const Direct3DDeviceSpec& device : owner_->adapter.devices) {
          // Starts from the shared device settings and overrides the fields that differ between
          // devices.
          D3DDEVICEDESC7 desc = d3d7::deviceSettings().description;
          desc.dwDevCaps = device.devCaps;
          desc.dwDeviceRenderBitDepth = device.renderBitDepths;
          desc.deviceGUID = device.guid;
          // The callback takes writable strings, so each is copied into a buffer and closed with a
          // zero byte. The buffers last until the callback returns.
          std::vector<char> description(device.description.begin(), device.description.end());
          std::vector<char> name(device.name.begin(), device.name.end());
          description.push_back(0);
          name.push_back(0);
          if (callback(description.data(), name.data(), &desc, context) == D3DENUMRET_CANCEL) break;
        }
        return DD_OK;
      }
      // Every device of the adapter is a recording device.
      HRESULT CreateDevice(REFCLSID guid, IDirectDrawSurface7* target, IDirect3DDevice7** out) override {
        if (!out || !target) return DDERR_INVALIDPARAMS;
        *out = nullptr;
        bool known = false;
        // The device id must be one that this adapter lists; an id belonging to another adapter
        // gets D3DERR_NODEVICE.
        for (const Direct3DDeviceSpec& device : owner_->adapter.devices) known = known || device.guid == guid;
        if (!known) return D3DERR_NODEVICE;
        // A render target has to be created with the 3D capability; it is not added afterwards.
        if (!(static_cast<SurfaceObject*>(target)->caps & DDSCAPS_3DDEVICE)) return DDERR_INVALIDPARAMS;
        *out = d3d7::createRecordingDevice(target);
        return *out ? D3D_OK : D3DERR_NODEVICE;
      }
      HRESULT EnumZBufferFormats(REFCLSID, LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) override {
        if (!callback) return DDERR_INVALIDPARAMS;
        // The callback gets writable pointers into this copy, so its changes don't reach the
        // shared settings.
        std::vector<DDPIXELFORMAT> formats = d3d7::deviceSettings().depthFormats;
        for (DDPIXELFORMAT& format : formats) {
          if (callback(&format, context) == D3DENUMRET_CANCEL) break;
        }
        return DD_OK;
      }

     private:
      ~Direct3DObject() { owner_->Release(); }
      DirectDrawObject* owner_;
      ReferenceCount references_;
    };
    *out = static_cast<IDirect3D7*>(new Direct3DObject(this));
    // Leaves ahead of the AddRef below: the reference handed out is the new object's, which took
    // its own on this one.
    return S_OK;
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

SurfaceObject* DirectDrawObject::makeSurface(DWORD flags, DWORD caps, DWORD width, DWORD height,
                                             const DDPIXELFORMAT* format, DWORD backBuffers, HRESULT& result) {
  const DirectDrawFaults& faults = layer().faults;
  result = DD_OK;
  // A request that doesn't declare its caps has the off-screen bit added to whatever the field
  // holds.
  if (!(flags & DDSD_CAPS)) caps |= DDSCAPS_OFFSCREENPLAIN;
  if (caps & DDSCAPS_PRIMARYSURFACE) {
    if (faults.failPrimarySurface) {
      result = DDERR_OUTOFVIDEOMEMORY;
      return nullptr;
    }
    // Width, height and format of the request are ignored, since a primary surface always follows
    // the screen.
    auto* surface = new SurfaceObject(this, true, caps | DDSCAPS_FRONTBUFFER);
    if ((caps & DDSCAPS_FLIP) && (flags & DDSD_BACKBUFFERCOUNT) && backBuffers > 0) {
      HRESULT backResult;
      DDPIXELFORMAT screenFormat = primaryFormat();
      // Calls itself without the primary flag and with no back buffers, so it goes just one level
      // deep. One back buffer is made, whatever count above zero was asked for.
      surface->backBuffer =
          makeSurface(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT, DDSCAPS_BACKBUFFER | DDSCAPS_VIDEOMEMORY,
                      static_cast<DWORD>(primaryWidth()), static_cast<DWORD>(primaryHeight()), &screenFormat, 0,
                      backResult);
      if (!surface->backBuffer) {
        // Gives up the half-made primary surface, whose destructor also takes it off the list and
        // releases the owner.
        surface->Release();
        result = backResult;
        return nullptr;
      }
    }
    return surface;
  }
  // At 4 bytes a pixel, 16384 x 16384 comes to 2^30 bytes, so offsets into a picture still fit a
  // signed 32-bit int.
  if (!(flags & DDSD_WIDTH) || !(flags & DDSD_HEIGHT) || width == 0 || height == 0 || width > 16384 ||
      height > 16384) {
    result = DDERR_INVALIDPARAMS;
    return nullptr;
  }
  // Whatever does not ask for system memory counts as video memory, which decides the fault switch
  // that applies and the caps reported later.
  bool video = !(caps & DDSCAPS_SYSTEMMEMORY);
  if ((video && faults.failVideoMemory) || (!video && faults.failSystemMemory)) {
    result = video ? DDERR_OUTOFVIDEOMEMORY : DDERR_OUTOFMEMORY;
    return nullptr;
  }
  DDPIXELFORMAT pixelFormat;
  // The format counts only when the flag declares it; otherwise the surface takes the screen's.
  if ((flags & DDSD_PIXELFORMAT) && format) {
    pixelFormat = *format;
  } else {
    pixelFormat = primaryFormat();
    // A packed 24-bit desktop composes its windows from 32-bit surfaces;
    // only a 24-bit display mode of one's own gives 24-bit ones.
    if (pixelFormat.dwRGBBitCount == 24 && !modeSet) pixelFormat = formatOf(modeSpec32(0, 0));
  }
  Uint32 sdlFormat = sdlFormatOf(pixelFormat);
  if (sdlFormat == SDL_PIXELFORMAT_UNKNOWN) {
    result = DDERR_INVALIDPARAMS;
    return nullptr;
  }
  // Locks hand out byte addresses: pictures of 1 or 4 bits a pixel, whose
  // pixels share bytes, are not made.
  if (SDL_BYTESPERPIXEL(sdlFormat) == 0) {
    result = DDERR_UNSUPPORTED;
    return nullptr;
  }
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(width), static_cast<int>(height),
                                                        SDL_BITSPERPIXEL(sdlFormat), sdlFormat);
  if (!picture) {
    result = DDERR_OUTOFMEMORY;
    return nullptr;
  }
  // SDL blends surfaces with an alpha channel by default. Blits here have to copy pixels, alpha
  // included, as they are.
  SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
  if (video) caps |= DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
  auto* surface = new SurfaceObject(this, false, caps);
  // Keeps the format that was asked for, not SDL's. The two can differ when the picture was chosen
  // by pixel size alone, and locks and descriptions must report the requested one.
  surface->format = pixelFormat;
  surface->picture = picture;
  return surface;
}

HRESULT DirectDrawObject::CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** out, IUnknown*) {
  return createSurfaceFrom(desc, out);
}

HRESULT DirectDrawObject::CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** out, IUnknown*) {
  return createSurfaceFrom(desc, out);
}

HRESULT DirectDrawObject::RestoreAllSurfaces() {
  if (layer().faults.restoreFails) return DDERR_GENERIC;
  for (SurfaceObject* surface : layer().surfaces) {
    // The list spans all DirectDraw objects, so the owner is compared to leave the others'
    // surfaces lost.
    if (surface->owner == this) surface->lost = false;
  }
  return DD_OK;
}

// Shared by both creation calls. made stays null on each failure, so callers can pass it on
// without looking at the result.
HRESULT createObject(GUID* guid, DirectDrawObject*& made) {
  made = nullptr;
  if (!windowSystemStart()) return DDERR_NODIRECTDRAWHW;
  const AdapterSpec* adapter = adapterFor(guid);
  if (!adapter) return DDERR_INVALIDPARAMS;
  if (layer().faults.failCreate || adapter->createFails) return DDERR_GENERIC;
  made = new DirectDrawObject(*adapter);
  return DD_OK;
}

template <class Call>
HRESULT enumerateAdapters(Call&& call) {
  // Without a window system no adapter is listed, and the enumeration still succeeds.
  if (!windowSystemStart()) return DD_OK;
  // A copy: the callbacks may change nothing of ours, but tests may.
  std::vector<AdapterSpec> listed = adapters();
  for (const AdapterSpec& adapter : listed) {
    // The callback receives a pointer to this local copy, so it must copy the id if it wants to
    // keep it beyond the call.
    GUID guid = adapter.guid;
    std::vector<char> description(adapter.description.begin(), adapter.description.end());
    std::vector<char> driver(adapter.driver.begin(), adapter.driver.end());
    description.push_back(0);
    driver.push_back(0);
    // The default adapter is announced with a null id, which the creation calls accept in return.
    if (call(isZeroGuid(guid) ? nullptr : &guid, description.data(), driver.data()) == DDENUMRET_CANCEL) break;
  }
  return DD_OK;
}

}  // namespace

HRESULT DirectDrawCreate(GUID* guid, IDirectDraw** out, IUnknown*) {
  if (!out) return DDERR_INVALIDPARAMS;
  DirectDrawObject* made;
  HRESULT result = createObject(guid, made);
  *out = made;
  return result;
}

HRESULT DirectDrawCreateEx(GUID* guid, void** out, REFIID iid, IUnknown*) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  // This entry point hands out the seventh generation and nothing older.
  if (!(iid == IID_IDirectDraw7)) return DDERR_INVALIDPARAMS;
  DirectDrawObject* made;
  HRESULT result = createObject(guid, made);
  // The cast matters because the output is untyped: the caller will read the pointer as this very
  // interface.
  if (made) *out = static_cast<IDirectDraw7*>(made);
  return result;
}

HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, void* context) {
  if (!callback) return DDERR_INVALIDPARAMS;
  return enumerateAdapters(
      [&](GUID* guid, char* description, char* driver) { return callback(guid, description, driver, context); });
}

HRESULT DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, void* context, DWORD) {
  if (!callback) return DDERR_INVALIDPARAMS;
  return enumerateAdapters([&](GUID* guid, char* description, char* driver) {
    // The last argument is the monitor handle, which this layer leaves null.
    return callback(guid, description, driver, context, nullptr);
  });
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  // Answers for the ddraw.dll module alone; other modules get null whatever the name.
  if (!module || !name || module != GetModuleHandleA("ddraw.dll")) return nullptr;
  const DirectDrawFaults& faults = layer().faults;
  std::string wanted = name;
  // The switches for the two newer entry points make them look absent, so that a caller has to
  // fall back to the older ones, which have no such switch.
  if (wanted == "DirectDrawEnumerateExA" && !faults.noEnumerateEx) {
    return reinterpret_cast<FARPROC>(&DirectDrawEnumerateExA);
  }
  if (wanted == "DirectDrawCreateEx" && !faults.noCreateEx) return reinterpret_cast<FARPROC>(&DirectDrawCreateEx);
  if (wanted == "DirectDrawCreate") return reinterpret_cast<FARPROC>(&DirectDrawCreate);
  if (wanted == "DirectDrawEnumerateA") return reinterpret_cast<FARPROC>(&DirectDrawEnumerateA);
  return nullptr;
}

// Returns the live record, so a change takes effect from the next call that reads it.
DirectDrawFaults& directDrawFaults() { return layer().faults; }

void loseAllSurfaces() {
  // Marks the surfaces of all DirectDraw objects, back buffers included, as each is registered on
  // its own.
  for (SurfaceObject* surface : layer().surfaces) surface->lost = true;
}

// A primary surface with a back buffer counts as two.
int liveSurfaces() { return static_cast<int>(layer().surfaces.size()); }

int liveDirectDrawObjects() { return layer().objects; }

// Counts picture blits that reached a window's visible area; colour fills are not included.
int primaryBlits() { return layer().primaryBlits; }

}  // namespace plat
