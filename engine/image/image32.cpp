/*
 * Holds 32-bit pixels in two ways: Image32Masked packs and unpacks channels through its format's
 * masks, while Image32 stores the Color32 word as it is. Both reach memory through pixelAt and
 * storePixel, which use the base's pointer and pitch and so do not depend on who owns the memory.
 * Image32 also fills and copies row by row, choosing the copy method by the destination's format
 * and class.
 */
#include "engine/image/image32.h"

#include <cstring>

#include "engine/image/image16.h"

Image32Masked::Image32Masked(const PixelFormat& format, Point size)
    : Image(
          [&format] {
            // Setting the depth here, before the base constructor sees the format, makes the base
            // compute four bytes per pixel for the pitch.
            PixelFormat f = format;
            f.bitsPerPixel = 32;
            return f;
          }(),
          size) {}

bool Image32Masked::allocatePixels() {
  std::uint8_t* block = allocateBuffer(bufferBytes(size(), 4));
  if (block == nullptr) return false;
  buffer_.reset(block);
  setPixelPointer(block, width() * 4);
  return true;
}

Image32Masked* Image32Masked::create(Point size, const PixelFormat& format) {
  if (bufferBytes(size, 4) < 0) return nullptr;
  auto* image = new Image32Masked(format, size);
  if (!image->allocatePixels()) {
    // The object already exists when the buffer fails, so it is given up through its reference
    // count, not deleted directly.
    image->release();
    return nullptr;
  }
  return image;
}

// Does not test for missing memory, unlike storePixel: a caller checks pixels() first, as both
// getPixel versions do.
std::uint32_t Image32Masked::pixelAt(Point p) const {
  std::uint32_t value;
  std::memcpy(&value, pixels() + std::int64_t{p.y} * pitch() + std::int64_t{p.x} * 4, 4);
  return value;
}

void Image32Masked::storePixel(Point p, std::uint32_t value) {
  if (pixels() == nullptr) return;
  std::memcpy(pixels() + std::int64_t{p.y} * pitch() + std::int64_t{p.x} * 4, &value, 4);
}

// A surface image has memory only while locked: without it (not locked, or
// its lock failed) a pixel reads as four zero bytes and a write is dropped.
Color32 Image32Masked::getPixel(Point p) const {
  if (pixels() == nullptr) return Color32{};
  return pixelFormat().maskedToColor32(pixelAt(p));
}

void Image32Masked::setPixel(Point p, Color32 colour) {
  storePixel(p, pixelFormat().maskedFromColor32(colour));
}

Image* Image32Masked::createCompatible(Point size) { return create(size, pixelFormat()); }

Image32::Image32(Point size) : Image32Masked(PixelFormat::standard32(), size) {}

Image32* Image32::create(Point size) {
  if (bufferBytes(size, 4) < 0) return nullptr;
  auto* image = new Image32(size);
  if (!image->allocatePixels()) {
    image->release();
    return nullptr;
  }
  return image;
}

Color32 Image32::getPixel(Point p) const {
  if (pixels() == nullptr) return Color32{};
  return Color32::fromWord(pixelAt(p));
}

void Image32::setPixel(Point p, Color32 colour) { storePixel(p, colour.word()); }

Image* Image32::createCompatible(Point size) { return create(size); }

Image* Image32::rect(const Rect& area, Color32 colour, bool filled, const Rect* clip) {
  if (!filled) return Image::rect(area, colour, filled, clip);
  Rect cut = fillArea(area, clip);
  if (cut.isEmpty()) return this;
  ImageLock hold(this);
  if (!hold.locked()) return this;
  for (std::int32_t y = cut.top; y < cut.bottom; ++y) {
    std::uint8_t* row = pixels() + std::int64_t{y} * pitch();
    for (std::int32_t x = cut.left; x < cut.right; ++x) {
      std::uint32_t value;
      // Either branch leaves the pixel opaque: the full colour carries alpha 255, and blend sets
      // 255 whatever alpha the pixel beneath had.
      if (colour.a == 255) {
        value = colour.word();
      } else {
        std::uint32_t under;
        std::memcpy(&under, row + std::int64_t{x} * 4, 4);
        value = blend(Color32::fromWord(under), colour).word();
      }
      std::memcpy(row + std::int64_t{x} * 4, &value, 4);
    }
  }
  return this;
}

void Image32::copyTo(Image* dest, Point destPos, const Rect* srcRect, const Rect* clipRect) {
  if (dest == nullptr) return;
  const PixelFormat& target = dest->pixelFormat();
  auto* dest16 = dynamic_cast<Image16*>(dest);
  // Equal depth is not enough for a row move: a 32-bit destination with other masks has its
  // channels elsewhere and needs the per-pixel conversion.
  if (!target.isStandard32() && dest16 == nullptr) {
    Image::copyTo(dest, destPos, srcRect, clipRect);
    return;
  }
  // This object must live until the copy ends, because its locks keep both pixel pointers valid.
  ClippedCopy copy(this, dest, destPos, srcRect, clipRect);
  if (!copy.ready()) return;
  const Rect& src = copy.src;
  const Rect& dst = copy.dst;
  if (dest16 == nullptr) {
    moveRows(dest, src, dst, 4);
    return;
  }
  // Size comes from dst and only the origin from src, so the loops rely on clipping having left
  // both rectangles equally large.
  std::int32_t w = dst.right - dst.left;
  std::int32_t h = dst.bottom - dst.top;
  // The generic copy's pixels (the destination format's fromColor32 of
  // every colour), without a virtual call per pixel. The channel layout is
  // held in locals: the output writes could otherwise alias the format.
  const std::uint32_t redMask = target.redMask;
  const std::uint32_t greenMask = target.greenMask;
  const std::uint32_t blueMask = target.blueMask;
  const unsigned redShift = target.redShift;
  const unsigned greenShift = target.greenShift;
  const unsigned blueShift = target.blueShift;
  const unsigned redLoss = target.redLoss;
  const unsigned greenLoss = target.greenLoss;
  const unsigned blueLoss = target.blueLoss;
  for (std::int32_t row = 0; row < h; ++row) {
    // Each image is stepped by its own pitch, since the two row lengths differ in bytes and a
    // surface may pad its rows.
    const std::uint8_t* in = pixels() + std::int64_t{src.top + row} * pitch() + std::int64_t{src.left} * 4;
    std::uint8_t* out =
        dest->pixels() + std::int64_t{dst.top + row} * dest->pitch() + std::int64_t{dst.left} * 2;
    for (std::int32_t x = 0; x < w; ++x) {
      std::uint32_t value;
      std::memcpy(&value, in + std::int64_t{x} * 4, 4);
      std::uint32_t red = value >> 16 & 0xFF;
      std::uint32_t green = value >> 8 & 0xFF;
      std::uint32_t blue = value & 0xFF;
      // Each channel drops its low bits, moves into place and is masked. In 5-6-5, red 200, green
      // 100 and blue 50 become 25 << 11, 25 << 5 and 6, together 0xCB26. Alpha is ignored, so a
      // transparent source pixel overwrites the destination like an opaque one.
      auto packed = static_cast<std::uint16_t>(((red >> redLoss) << redShift & redMask) |
                                               ((green >> greenLoss) << greenShift & greenMask) |
                                               ((blue >> blueLoss) << blueShift & blueMask));
      std::memcpy(out + std::int64_t{x} * 2, &packed, 2);
    }
  }
}
