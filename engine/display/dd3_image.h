#pragma once
// Back-buffer images over the older generation's DirectDraw surfaces.

#include "engine/display/surface_image.h"
#include "engine/image/image16.h"
#include "engine/image/image32.h"

class DD3Image16 : public SurfaceImage<Image16, DD3SurfaceTraits> {
 public:
  DD3Image16(Surface* surface, Point size, const PixelFormat& format) : SurfaceImage(surface, format, size) {}
  String className() const override { return "DDImage16"; }
};

// Masks 0xFF0000, 0xFF00, 0xFF.
class DD3Image32 : public SurfaceImage<Image32, DD3SurfaceTraits> {
 public:
  DD3Image32(Surface* surface, Point size) : SurfaceImage(surface, size) {}
  String className() const override { return "DDImage32"; }
};

// Any other 32-bit masks.
class DD3Image32Masked : public SurfaceImage<Image32Masked, DD3SurfaceTraits> {
 public:
  DD3Image32Masked(Surface* surface, Point size, const PixelFormat& format) : SurfaceImage(surface, format, size) {}
  String className() const override { return "DDImage32"; }
};

// The image for a 16- or 32-bit surface (one more reference to it), or null
// for no surface or any other depth.
Image* createDD3SurfaceImage(plat::IDirectDrawSurface2* surface);
