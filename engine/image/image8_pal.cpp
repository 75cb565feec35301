#include "engine/image/image8_pal.h"

#include "engine/image/palette.h"

namespace {

// The entries an 8-bit index can name.
constexpr std::uint32_t indexCount = 256;

}  // namespace

Image8Pal::Image8Pal(Point size) : Image(PixelFormat::bits8(), size) {}

Image8Pal* Image8Pal::create(Point size, Palette* palette) {
  std::int64_t bytes = bufferBytes(size, 1);
  if (bytes < 0) return nullptr;
  std::uint8_t* block = allocateBuffer(bytes);
  if (block == nullptr) return nullptr;
  auto* image = new Image8Pal(size);
  image->buffer_.reset(block);
  image->setPixelPointer(block, size.x);
  if (palette != nullptr) {
    image->setPalette(palette);
  } else {
    auto* fresh = new Palette;
    image->setPalette(fresh);
    fresh->release();
  }
  return image;
}

Color32 Image8Pal::getPixel(Point p) const {
  std::uint8_t index = pixels()[std::int64_t{p.y} * pitch() + p.x];
  // Someone may have taken the palette away: read the index as a grey.
  if (palette() == nullptr) return Color32{index, index, index, 255};
  return palette()->indexColor(index);
}

std::uint8_t Image8Pal::indexFor(Palette* palette, Color32 colour) {
  if (palette == nullptr) return colour.greyLevel();
  return static_cast<std::uint8_t>(palette->findColor(colour, indexCount));
}

void Image8Pal::setPixel(Point p, Color32 colour) {
  pixels()[std::int64_t{p.y} * pitch() + p.x] = indexFor(palette(), colour);
}

Image* Image8Pal::createCompatible(Point size) {
  auto* copy = palette() != nullptr ? new Palette(*palette()) : new Palette;
  // Without entries the indexes are grey levels; the copy's entries say so.
  if (copy->count() == 0) copy->setGreyRamp();
  copy->resize(256);
  Image8Pal* image = create(size, copy);
  copy->release();
  return image;
}
