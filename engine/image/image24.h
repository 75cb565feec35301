#pragma once
// In-memory 24-bit image: blue, green, red bytes per pixel, no alpha.

#include <cstdint>
#include <memory>

#include "engine/image/image.h"

class Image24 : public Image {
 public:
  // A new image with a zeroed buffer of width × height × 3 + 1 bytes (the
  // extra byte lets a pixel be read as one 4-byte word to the very end), or
  // null when a side is negative, the buffer is too large to address or
  // cannot be allocated.
  static Image24* create(Point size);

  // Alpha reads as 255 and is not stored.
  Color32 getPixel(Point p) const override;
  void setPixel(Point p, Color32 colour) override;
  Image* createCompatible(Point size) override;

 protected:
  explicit Image24(Point size);

 private:
  std::unique_ptr<std::uint8_t[]> buffer_;
};
