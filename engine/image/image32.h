#pragma once
// In-memory 32-bit images. Image32Masked keeps its channels wherever its
// pixel format's masks put them (alpha is not kept); Image32 uses the
// standard format, so its pixels are Color32 values, alpha included.

#include <cstdint>
#include <memory>

#include "engine/image/image.h"

class Image32Masked : public Image {
 public:
  // A new image of the size with a zeroed buffer, or null when a side is
  // negative, the buffer is too large to address or cannot be allocated.
  // The format's masks are kept; its depth becomes 32.
  static Image32Masked* create(Point size, const PixelFormat& format);

  Color32 getPixel(Point p) const override;
  void setPixel(Point p, Color32 colour) override;
  // An Image32Masked of this image's format.
  Image* createCompatible(Point size) override;

 protected:
  // No buffer: display surfaces supply pixels while locked.
  Image32Masked(const PixelFormat& format, Point size);
  // The buffer of an in-memory image; false when it cannot be had.
  bool allocatePixels();

  std::uint32_t pixelAt(Point p) const;
  // Nothing is stored in an image without memory (a surface not locked).
  void storePixel(Point p, std::uint32_t value);

 private:
  std::unique_ptr<std::uint8_t[]> buffer_;
};

class Image32 : public Image32Masked {
 public:
  static Image32* create(Point size);

  Color32 getPixel(Point p) const override;
  void setPixel(Point p, Color32 colour) override;
  // Filled rectangles straight on the buffer; outlines through the base.
  Image* rect(const Rect& area, Color32 colour, bool filled, const Rect* clip = nullptr) override;
  Image* createCompatible(Point size) override;
  // Row moves into a standard 32-bit image, a direct conversion loop into a
  // 16-bit one; anything else through the generic copy.
  void copyTo(Image* dest, Point destPos, const Rect* srcRect = nullptr,
              const Rect* clipRect = nullptr) override;
  // Straight from the buffer, without the generic path's warning.
  Image8Gray* createAlpha() override;
  Image* createResized(Point size) override;
  Rect findOptimalCropRect(std::int32_t threshold) override;

  // Sets every pixel's alpha to the grey image's value at the same point;
  // nothing (with a warning) when the sizes differ.
  virtual void replaceAlpha(Image* grey);
  // Moves the alpha into a new grey image and makes this image opaque:
  // alpha above 229 counts as 255 and 25 or below as 0, and the colours,
  // taken as blended over black, are turned back into opaque ones (which
  // may raise the grey value, see Color32::unpremultiply).
  virtual Image8Gray* extractAlpha();

 protected:
  explicit Image32(Point size);
};
