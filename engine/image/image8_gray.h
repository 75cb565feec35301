#pragma once
// In-memory 8-bit grey image without a palette: alpha planes, grey pictures
// and the masks of the fonts and the ZAR encoder.

#include <cstdint>
#include <memory>

#include "engine/image/image.h"

class Image8Gray : public Image {
 public:
  // A new image with a zeroed buffer, or null when a side is negative, the
  // buffer is too large to address or cannot be allocated.
  static Image8Gray* create(Point size);

  // (v, v, v, 255).
  Color32 getPixel(Point p) const override;
  // Stores the colour's grey level, (183 g + 54 r + 19 b) >> 8.
  void setPixel(Point p, Color32 colour) override;
  Image* createCompatible(Point size) override;
  // Row moves into any 8-bit image without a palette; anything else through
  // the generic copy.
  void copyTo(Image* dest, Point destPos, const Rect* srcRect = nullptr,
              const Rect* clipRect = nullptr) override;

 protected:
  explicit Image8Gray(Point size);

 private:
  std::unique_ptr<std::uint8_t[]> buffer_;
};
