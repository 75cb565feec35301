#pragma once
// In-memory 16-bit image with any channel masks (5-6-5 and 5-5-5 displays).
// Display surfaces derive from it and supply their pixels while locked.

#include <cstdint>
#include <memory>

#include "engine/image/image.h"

class Image16 : public Image {
 public:
  // A new image with a zeroed buffer, or null when a side is negative, the
  // buffer is too large to address or cannot be allocated. The format's
  // masks are kept; its depth becomes 16.
  static Image16* create(Point size, const PixelFormat& format);

  Color32 getPixel(Point p) const override;
  void setPixel(Point p, Color32 colour) override;
  // Filled rectangles straight on the buffer; outlines through the base.
  Image* rect(const Rect& area, Color32 colour, bool filled, const Rect* clip = nullptr) override;
  // An Image16 of this image's format.
  Image* createCompatible(Point size) override;

 protected:
  Image16(const PixelFormat& format, Point size);
  bool allocatePixels();

 private:
  std::unique_ptr<std::uint8_t[]> buffer_;
};
