#pragma once
// In-memory 8-bit grey image without a palette: alpha planes, grey pictures
// and the masks of the fonts and the ZAR encoder.

#include <cstdint>
#include <memory>
#include <vector>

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
  // By value rather than alpha, straight from the buffer.
  Rect findOptimalCropRect(std::int32_t threshold) override;

  // This image is the standard alpha of a picture, the layers the alphas of
  // its parts (all of this image's size): makes each pixel belong to at
  // most one of them. Where the standard value is 0 every layer is cleared;
  // a layer at 255 takes the pixel from the earlier layers and the standard
  // image; a partly covered pixel goes to the first layer that covers it,
  // scaled by the standard value when it is well below it, whole (and taken
  // from the standard image) otherwise. A missing or mis-sized layer is a
  // fatal error.
  void makeLayersExclusive(const std::vector<Image8Gray*>& layers);

 protected:
  explicit Image8Gray(Point size);

 private:
  std::unique_ptr<std::uint8_t[]> buffer_;
};
