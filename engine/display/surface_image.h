#pragma once
// What the DirectDraw back-buffer images share: the pixels are the
// surface's memory while locked and null otherwise (pitch 0 as well), a
// rectangle moves within the surface by one blit, and the image holds one
// reference to the surface. Each generation has its traits: its surface and
// description types, where lock failures are reported and which results
// count as failures. Both display families also make and clear their
// surfaces with the helpers at the end.

#include <cstdint>
#include <utility>

#include "engine/image/image.h"
#include "engine/report/error_record.h"
#include "platform/ddraw/ddraw.h"

struct DD7SurfaceTraits {
  using Surface = plat::IDirectDrawSurface7;
  using Description = plat::DDSURFACEDESC2;
  static constexpr const char* source = "dd7_image";
  static constexpr int lockFailureLine = 65;
  static bool lockFailed(plat::HRESULT result) { return result < 0; }
};

struct DD3SurfaceTraits {
  using Surface = plat::IDirectDrawSurface2;
  using Description = plat::DDSURFACEDESC;
  static constexpr const char* source = "dd3_image";
  static constexpr int lockFailureLine = 62;
  static bool lockFailed(plat::HRESULT result) { return result != 0; }
};

template <class Base, class Traits>
class SurfaceImage : public Base {
 public:
  using Surface = typename Traits::Surface;

  bool lock() override {
    typename Traits::Description desc;
    desc.dwSize = sizeof desc;
    plat::HRESULT result = surface->Lock(nullptr, &desc, plat::DDLOCK_WAIT | plat::DDLOCK_NOSYSLOCK, nullptr);
    if (Traits::lockFailed(result)) {
      reportWarning(Traits::source, Traits::lockFailureLine, "couldn't lock surface");
      return false;
    }
    this->setPixelPointer(static_cast<std::uint8_t*>(desc.lpSurface), desc.lPitch);
    return true;
  }

  void unlock() override {
    surface->Unlock(nullptr);
    this->setPixelPointer(nullptr, 0);
  }

  // One blit within the surface; the surface must not be locked.
  Image* moveRect(Point destination, const Rect& source, const Rect* clip = nullptr) override {
    Rect src;
    Rect dst;
    if (!Image::clipCopyRects(*this, *this, destination, &source, clip, src, dst)) return this;
    plat::RECT from{src.left, src.top, src.right, src.bottom};
    surface->BltFast(static_cast<plat::DWORD>(dst.left), static_cast<plat::DWORD>(dst.top), surface, &from,
                     plat::DDBLTFAST_WAIT);
    return this;
  }

  // The image's own reference to the surface.
  Surface* const surface;

 protected:
  template <class... Args>
  explicit SurfaceImage(Surface* given, Args&&... args) : Base(std::forward<Args>(args)...), surface(given) {
    surface->AddRef();
    this->setPixelPointer(nullptr, 0);
  }
  ~SurfaceImage() override {
    if (this->lockCount() > 0) surface->Unlock(nullptr);
    this->setPixelPointer(nullptr, 0);
    surface->Release();
  }
};

// The description of an off-screen surface of the size, with the pixel
// format when one is given; the caller adds the memory caps.
template <class Traits>
typename Traits::Description plainSurfaceDescription(std::int32_t width, std::int32_t height,
                                                     const plat::DDPIXELFORMAT* format) {
  typename Traits::Description desc;
  desc.dwSize = sizeof desc;
  desc.dwFlags = plat::DDSD_CAPS | plat::DDSD_HEIGHT | plat::DDSD_WIDTH;
  desc.dwWidth = static_cast<plat::DWORD>(width);
  desc.dwHeight = static_cast<plat::DWORD>(height);
  if (format) {
    desc.dwFlags |= plat::DDSD_PIXELFORMAT;
    desc.ddpfPixelFormat = *format;
  }
  return desc;
}

// Fills the whole surface with colour 0, waiting for the blitter.
template <class Surface>
void clearSurface(Surface* surface) {
  plat::DDBLTFX fx;
  fx.dwSize = sizeof fx;
  fx.dwFillColor = 0;
  surface->Blt(nullptr, nullptr, nullptr, plat::DDBLT_COLORFILL | plat::DDBLT_WAIT, &fx);
}
