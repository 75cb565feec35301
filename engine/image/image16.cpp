/*
 * Keeps each pixel as a two-byte word packed by the format's masks and converts to and from
 * Color32 on access. create builds the object first and then attaches a buffer. Pixel access and
 * fills go through the base's pixel pointer and pitch, so they also work on memory that a subclass
 * supplies.
 */
#include "engine/image/image16.h"

#include <cstring>

Image16::Image16(const PixelFormat& format, Point size)
    : Image(
          [&format] {
            // The depth is set before the base constructor runs because the base derives the pitch
            // from it: a width of 5 gives 10 bytes whatever depth the caller's format had.
            PixelFormat f = format;
            f.bitsPerPixel = 16;
            return f;
          }(),
          size) {}

bool Image16::allocatePixels() {
  std::uint8_t* block = allocateBuffer(bufferBytes(size(), 2));
  if (block == nullptr) return false;
  buffer_.reset(block);
  setPixelPointer(block, width() * 2);
  return true;
}

Image16* Image16::create(Point size, const PixelFormat& format) {
  if (bufferBytes(size, 2) < 0) return nullptr;
  auto* image = new Image16(format, size);
  if (!image->allocatePixels()) {
    image->release();
    return nullptr;
  }
  return image;
}

// As the 32-bit images: without memory (a surface not locked, or whose lock
// failed) a pixel reads as four zero bytes and a write is dropped.
Color32 Image16::getPixel(Point p) const {
  if (pixels() == nullptr) return Color32{};
  std::uint16_t value;
  std::memcpy(&value, pixels() + std::int64_t{p.y} * pitch() + std::int64_t{p.x} * 2, 2);
  return pixelFormat().maskedToColor32(value);
}

void Image16::setPixel(Point p, Color32 colour) {
  if (pixels() == nullptr) return;
  auto value = static_cast<std::uint16_t>(pixelFormat().maskedFromColor32(colour));
  std::memcpy(pixels() + std::int64_t{p.y} * pitch() + std::int64_t{p.x} * 2, &value, 2);
}

Image* Image16::createCompatible(Point size) { return create(size, pixelFormat()); }

Image* Image16::rect(const Rect& area, Color32 colour, bool filled, const Rect* clip) {
  if (!filled) return Image::rect(area, colour, filled, clip);
  Rect cut = fillArea(area, clip);
  if (cut.isEmpty()) return this;
  // The lock comes before pixels() is read, since a surface has no pointer until then. The cut
  // rectangle keeps the loops inside the image.
  ImageLock hold(this);
  if (!hold.locked()) return this;
  const PixelFormat& format = pixelFormat();
  auto solid = static_cast<std::uint16_t>(format.maskedFromColor32(colour));
  for (std::int32_t y = cut.top; y < cut.bottom; ++y) {
    std::uint8_t* row = pixels() + std::int64_t{y} * pitch();
    for (std::int32_t x = cut.left; x < cut.right; ++x) {
      std::uint16_t value = solid;
      // Mixing happens on unpacked channels, then the result is packed again. With alpha 128, a
      // red of 200 over 100 gives (200 × 128 + 100 × 127) >> 8 = 149.
      if (colour.a != 255) {
        std::uint16_t under;
        std::memcpy(&under, row + std::int64_t{x} * 2, 2);
        value = static_cast<std::uint16_t>(
            format.maskedFromColor32(blend(format.maskedToColor32(under), colour)));
      }
      std::memcpy(row + std::int64_t{x} * 2, &value, 2);
    }
  }
  return this;
}
