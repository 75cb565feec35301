/*
 * Keeps one grey byte per pixel in a buffer the image owns, reducing colours to grey on writing.
 * Copies move bytes when the destination reads them the same way and convert pixel by pixel
 * otherwise.
 */
#include "engine/image/image8_gray.h"

#include <cstring>

Image8Gray::Image8Gray(Point size) : Image(PixelFormat::bits8(), size) {}

Image8Gray* Image8Gray::create(Point size) {
  std::int64_t bytes = bufferBytes(size, 1);
  if (bytes < 0) return nullptr;
  std::uint8_t* block = allocateBuffer(bytes);
  if (block == nullptr) return nullptr;
  auto* image = new Image8Gray(size);
  image->buffer_.reset(block);
  image->setPixelPointer(block, size.x);
  return image;
}

Color32 Image8Gray::getPixel(Point p) const {
  std::uint8_t v = pixels()[std::int64_t{p.y} * pitch() + p.x];
  return Color32{v, v, v, 255};
}

void Image8Gray::setPixel(Point p, Color32 colour) {
  // The grey weights add up to 256, so a grey survives unchanged: 100 gives 25600 >> 8 = 100.
  pixels()[std::int64_t{p.y} * pitch() + p.x] = colour.greyLevel();
}

Image* Image8Gray::createCompatible(Point size) { return create(size); }

void Image8Gray::copyTo(Image* dest, Point destPos, const Rect* srcRect, const Rect* clipRect) {
  if (dest == nullptr) return;
  // With a palette the same byte would be an index, not a grey level, so such a destination needs
  // the conversion.
  if (dest->pixelFormat().bitsPerPixel != 8 || dest->palette() != nullptr) {
    Image::copyTo(dest, destPos, srcRect, clipRect);
    return;
  }
  ClippedCopy copy(this, dest, destPos, srcRect, clipRect);
  if (copy.ready()) moveRows(dest, copy.src, copy.dst, 1);
}
