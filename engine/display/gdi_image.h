#pragma once
// Back-buffer images over the memory of a DIB section. They own neither the
// pixels nor the section: the GDI display makes and deletes both together.

#include "engine/image/image16.h"
#include "engine/image/image32.h"

class GDIImage16 : public Image16 {
 public:
  // A 16-bit image of the format (5-6-5 or 5-5-5) over pixels with the
  // given row pitch.
  GDIImage16(Point size, const PixelFormat& format, std::uint8_t* pixels, std::int32_t pitch);
  ~GDIImage16() override;

  String className() const override { return "GDIImage16"; }
};

class GDIImage32 : public Image32 {
 public:
  GDIImage32(Point size, std::uint8_t* pixels, std::int32_t pitch);
  ~GDIImage32() override;

  String className() const override { return "GDIImage32"; }
  // Moves the pixels within the image as if read from an untouched copy.
  Image* moveRect(Point destination, const Rect& source, const Rect* clip = nullptr) override;
};
