#pragma once
// Back-buffer images over DirectDraw 7 surfaces.

#include "engine/display/surface_image.h"
#include "engine/image/image16.h"
#include "engine/image/image32.h"

class DD7Image16 : public SurfaceImage<Image16, DD7SurfaceTraits> {
 public:
  DD7Image16(Surface* surface, Point size, const PixelFormat& format) : SurfaceImage(surface, format, size) {}
  String className() const override { return "DD7Image16"; }
};

// Masks 0xFF0000, 0xFF00, 0xFF.
class DD7Image32 : public SurfaceImage<Image32, DD7SurfaceTraits> {
 public:
  DD7Image32(Surface* surface, Point size) : SurfaceImage(surface, size) {}
  String className() const override { return "DD7Image32"; }
};

// Any other 32-bit masks.
class DD7Image32Masked : public SurfaceImage<Image32Masked, DD7SurfaceTraits> {
 public:
  DD7Image32Masked(Surface* surface, Point size, const PixelFormat& format) : SurfaceImage(surface, format, size) {}
  String className() const override { return "DD7Image32"; }
};

// The image for a 16- or 32-bit surface (one more reference to it), or null
// for no surface or any other depth.
Image* createDD7SurfaceImage(plat::IDirectDrawSurface7* surface);
