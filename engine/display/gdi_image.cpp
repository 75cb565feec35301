/*
 * Puts 16- and 32-bit images over pixel memory that belongs to someone else. The constructors set
 * the pixel pointer and the destructors clear it before the base class is destroyed, so the base
 * never ends its life holding that memory.
 */
#include "engine/display/gdi_image.h"

#include <cstring>

GDIImage16::GDIImage16(Point size, const PixelFormat& format, std::uint8_t* pixels, std::int32_t pitch)
    : Image16(format, size) {
  setPixelPointer(pixels, pitch);
}

GDIImage16::~GDIImage16() { setPixelPointer(nullptr, 0); }

GDIImage32::GDIImage32(Point size, std::uint8_t* pixels, std::int32_t pitch) : Image32(size) {
  setPixelPointer(pixels, pitch);
}

GDIImage32::~GDIImage32() { setPixelPointer(nullptr, 0); }

Image* GDIImage32::moveRect(Point destination, const Rect& source, const Rect* clip) {
  Rect src;
  Rect dst;
  if (!clipCopyRects(*this, *this, destination, &source, clip, src, dst)) return this;
  // The lock is held until the function returns, because every row copy reads the pixel pointer.
  ImageLock hold(this);
  if (!hold.locked()) return this;
  auto rowBytes = static_cast<std::size_t>(src.width()) * 4;
  auto row = [&](std::int32_t i) {
    // The 64-bit factors keep row times pitch from overflowing 32 bits. Four bytes a pixel puts
    // column 3 at byte 12.
    std::uint8_t* to = pixels() + std::int64_t{dst.top + i} * pitch() + std::int64_t{dst.left} * 4;
    const std::uint8_t* from = pixels() + std::int64_t{src.top + i} * pitch() + std::int64_t{src.left} * 4;
    // In a sideways move source and destination share a row and may overlap, which memmove allows
    // and memcpy does not.
    std::memmove(to, from, rowBytes);
  };
  auto rows = static_cast<std::int32_t>(src.height());
  // Moving up reads each row before a later row can overwrite it; moving
  // down (or sideways) goes from the last row upwards.
  if (dst.top < src.top) {
    for (std::int32_t i = 0; i < rows; ++i) row(i);
  } else {
    for (std::int32_t i = rows - 1; i >= 0; --i) row(i);
  }
  return this;
}
