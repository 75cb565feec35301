#pragma once
// DirectDraw over the window layer: DirectDraw objects of two generations
// (the older IDirectDraw2 with IDirectDrawSurface2, and IDirectDraw7 with
// IDirectDrawSurface7), clippers, and the few Direct3D 7 entry points a
// display needs to look for hardware devices.
//
// Surfaces are plain memory in the pixel format they were made with (or
// the screen's, when none is given; on a packed 24-bit desktop, 32-bit),
// whole bytes a pixel (formats of 1 or 4 bits are not offered);
// "video memory" and "system memory" are the same memory (tests can make
// either fail). The primary surface is the screen: a blit onto it lands in
// the picture of the window named by its clipper (or of the window that
// took the exclusive mode), in screen coordinates, and is shown at once; a
// lock of the primary gives scratch memory that is not shown, and the
// primary is busy (DDERR_SURFACEBUSY) until that lock ends. The exclusive
// mode with a display mode shows the window full screen at the mode's size
// (scaled to the monitor). Only the modes of the adapter's list can be set.
//
// Every adapter is described by a record (see ddraw_faults.h); without
// records set by a test there is one, the primary display, offering
// 800 x 600 and 1024 x 768 at 16 (5-6-5) and 32 bits and no Direct3D
// device. Nothing is offered while the window system cannot start.

#include "platform/ddraw/ddraw_types.h"

namespace plat {

extern const GUID IID_IDirectDraw;
extern const GUID IID_IDirectDraw2;
extern const GUID IID_IDirectDraw7;
extern const GUID IID_IDirectDrawSurface;
extern const GUID IID_IDirectDrawSurface2;
extern const GUID IID_IDirectDrawSurface7;
extern const GUID IID_IDirect3D7;

class IUnknown {
 public:
  virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

// The count behind an object's AddRef and Release: one reference for its
// creator at the start; destroy (the object's own delete, which may reach
// its private destructor) runs when Release lets go of the last. Answers
// the count after the change, as the interface does.
class ReferenceCount {
 public:
  ULONG add() { return ++count_; }
  template <typename Destroy>
  ULONG release(Destroy&& destroy) {
    const ULONG left = --count_;
    if (left == 0) destroy();
    return left;
  }

 private:
  ULONG count_ = 1;
};

class IDirectDrawClipper : public IUnknown {
 public:
  virtual HRESULT SetHWnd(DWORD flags, HWND hwnd) = 0;

 protected:
  ~IDirectDrawClipper() = default;
};

// The first generation's surface: only asked for its second form.
class IDirectDrawSurface : public IUnknown {
 protected:
  ~IDirectDrawSurface() = default;
};

class IDirectDrawSurface2 : public IUnknown {
 public:
  virtual HRESULT Blt(RECT* destination, IDirectDrawSurface2* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx) = 0;
  virtual HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface2* source, RECT* sourceRect, DWORD flags) = 0;
  virtual HRESULT GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface2** out) = 0;
  virtual HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) = 0;
  virtual HRESULT IsLost() = 0;
  virtual HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, void* event) = 0;
  virtual HRESULT Restore() = 0;
  virtual HRESULT SetClipper(IDirectDrawClipper* clipper) = 0;
  virtual HRESULT Unlock(void* pointer) = 0;

 protected:
  ~IDirectDrawSurface2() = default;
};

class IDirectDrawSurface7 : public IUnknown {
 public:
  virtual HRESULT AddAttachedSurface(IDirectDrawSurface7* surface) = 0;
  virtual HRESULT Blt(RECT* destination, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx) = 0;
  virtual HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags) = 0;
  virtual HRESULT GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** out) = 0;
  virtual HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) = 0;
  virtual HRESULT IsLost() = 0;
  virtual HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, void* event) = 0;
  virtual HRESULT Restore() = 0;
  virtual HRESULT SetClipper(IDirectDrawClipper* clipper) = 0;
  virtual HRESULT Unlock(RECT* rect) = 0;

 protected:
  ~IDirectDrawSurface7() = default;
};

using LPDDENUMMODESCALLBACK = HRESULT (*)(DDSURFACEDESC* desc, void* context);
using LPDDENUMMODESCALLBACK2 = HRESULT (*)(DDSURFACEDESC2* desc, void* context);
using LPDDENUMCALLBACKA = BOOL (*)(GUID* guid, char* description, char* driver, void* context);
using LPDDENUMCALLBACKEXA = BOOL (*)(GUID* guid, char* description, char* driver, void* context, HMONITOR monitor);

// The first generation's object: only asked for its second form.
class IDirectDraw : public IUnknown {
 protected:
  ~IDirectDraw() = default;
};

class IDirectDraw2 : public IUnknown {
 public:
  virtual HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** out, IUnknown* outer) = 0;
  virtual HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** out, IUnknown* outer) = 0;
  virtual HRESULT EnumDisplayModes(DWORD flags, DDSURFACEDESC* filter, void* context,
                                   LPDDENUMMODESCALLBACK callback) = 0;
  virtual HRESULT FlipToGDISurface() = 0;
  virtual HRESULT GetCaps(DDCAPS* driver, DDCAPS* emulation) = 0;
  virtual HRESULT RestoreDisplayMode() = 0;
  virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) = 0;
  virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits, DWORD refresh, DWORD flags) = 0;

 protected:
  ~IDirectDraw2() = default;
};

class IDirectDraw7 : public IUnknown {
 public:
  virtual HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** out, IUnknown* outer) = 0;
  virtual HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** out, IUnknown* outer) = 0;
  virtual HRESULT EnumDisplayModes(DWORD flags, DDSURFACEDESC2* filter, void* context,
                                   LPDDENUMMODESCALLBACK2 callback) = 0;
  virtual HRESULT FlipToGDISurface() = 0;
  virtual HRESULT GetAvailableVidMem(DDSCAPS2* caps, DWORD* total, DWORD* free) = 0;
  virtual HRESULT GetCaps(DDCAPS* driver, DDCAPS* emulation) = 0;
  virtual HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER2* identifier, DWORD flags) = 0;
  virtual HRESULT RestoreAllSurfaces() = 0;
  virtual HRESULT RestoreDisplayMode() = 0;
  virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) = 0;
  virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits, DWORD refresh, DWORD flags) = 0;

 protected:
  ~IDirectDraw7() = default;
};

// Direct3D 7 (platform/d3d7/d3d7.h): the object QueryInterface hands out
// for IID_IDirect3D7 and its devices.
class IDirect3D7;
class IDirect3DDevice7;

using LPD3DENUMDEVICESCALLBACK7 = HRESULT (*)(char* description, char* name, D3DDEVICEDESC7* desc, void* context);
using LPD3DENUMPIXELFORMATSCALLBACK = HRESULT (*)(DDPIXELFORMAT* format, void* context);

// Entry points of "ddraw.dll".
HRESULT DirectDrawCreate(GUID* guid, IDirectDraw** out, IUnknown* outer);
HRESULT DirectDrawCreateEx(GUID* guid, void** out, REFIID iid, IUnknown* outer);
HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, void* context);
HRESULT DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, void* context, DWORD flags);
using DirectDrawCreateExFunction = HRESULT (*)(GUID*, void**, REFIID, IUnknown*);
using DirectDrawEnumerateExFunction = HRESULT (*)(LPDDENUMCALLBACKEXA, void*, DWORD);
// The entry points above by name, for the module GetModuleHandleA gives
// for "ddraw.dll"; null for any other module or name.
FARPROC GetProcAddress(HMODULE module, const char* name);

}  // namespace plat
