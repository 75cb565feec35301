/*
 * Wraps a DirectDraw surface in the image class that fits its pixel layout. Both public functions
 * pass their own image, surface and description types to one template, which reads the surface's
 * description and chooses by bit count and channel masks; a null surface, a failed description or
 * another depth gives null.
 */
#include "engine/display/dd3_image.h"
#include "engine/display/dd7_image.h"

namespace {

template <class Image16Type, class Image32Type, class Image32MaskedType, class Surface, class Description>
Image* createSurfaceImage(Surface* surface) {
  if (!surface) return nullptr;
  Description desc;
  // GetSurfaceDesc checks this size, so it is set before the call.
  desc.dwSize = sizeof desc;
  if (plat::FAILED(surface->GetSurfaceDesc(&desc))) return nullptr;
  const plat::DDPIXELFORMAT& format = desc.ddpfPixelFormat;
  Point size(static_cast<std::int32_t>(desc.dwWidth), static_cast<std::int32_t>(desc.dwHeight));
  PixelFormat masked;
  masked.setMasks(format.dwRBitMask, format.dwGBitMask, format.dwBBitMask);
  switch (format.dwRGBBitCount) {
    case 16:
      masked.bitsPerPixel = 16;
      return new Image16Type(surface, size, masked);
    case 32:
      masked.bitsPerPixel = 32;
      // The plain class is given no masks, so only this exact layout may use it.
      if (format.dwRBitMask == 0xFF0000 && format.dwGBitMask == 0xFF00 && format.dwBBitMask == 0xFF) {
        return new Image32Type(surface, size);
      }
      return new Image32MaskedType(surface, size, masked);
    default:
      return nullptr;
  }
}

}  // namespace

Image* createDD7SurfaceImage(plat::IDirectDrawSurface7* surface) {
  return createSurfaceImage<DD7Image16, DD7Image32, DD7Image32Masked, plat::IDirectDrawSurface7, plat::DDSURFACEDESC2>(
      surface);
}

Image* createDD3SurfaceImage(plat::IDirectDrawSurface2* surface) {
  return createSurfaceImage<DD3Image16, DD3Image32, DD3Image32Masked, plat::IDirectDrawSurface2, plat::DDSURFACEDESC>(
      surface);
}
