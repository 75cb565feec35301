/*
 * Stores three bytes per pixel, blue first, in a buffer the image owns. create obtains the memory
 * before the object, so a failed allocation leaves nothing to release.
 */
#include "engine/image/image24.h"

Image24::Image24(Point size) : Image(PixelFormat::bits24(), size) {}

Image24* Image24::create(Point size) {
  std::int64_t bytes = bufferBytes(size, 3, 1);
  if (bytes < 0) return nullptr;
  std::uint8_t* block = allocateBuffer(bytes);
  if (block == nullptr) return nullptr;
  auto* image = new Image24(size);
  image->buffer_.reset(block);
  // The extra byte is not part of the pitch: a width of 5 gives rows of 15 bytes.
  image->setPixelPointer(block, size.x * 3);
  return image;
}

Color32 Image24::getPixel(Point p) const {
  const std::uint8_t* at = pixels() + std::int64_t{p.y} * pitch() + std::int64_t{p.x} * 3;
  return Color32{at[0], at[1], at[2], 255};
}

void Image24::setPixel(Point p, Color32 colour) {
  std::uint8_t* at = pixels() + std::int64_t{p.y} * pitch() + std::int64_t{p.x} * 3;
  at[0] = colour.b;
  at[1] = colour.g;
  at[2] = colour.r;
}

Image* Image24::createCompatible(Point size) { return create(size); }
