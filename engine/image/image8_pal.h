#pragma once
// In-memory 8-bit palettised image: each pixel is an index into the image's
// palette.

#include <cstdint>
#include <memory>

#include "engine/image/image.h"

class Image8Pal : public Image {
 public:
  // A new image with a zeroed buffer holding a reference to the palette (a
  // new empty palette when null), or null when a side is negative, the
  // buffer is too large to address or cannot be allocated.
  static Image8Pal* create(Point size, Palette* palette = nullptr);

  // The palette entry of the index, alpha as stored in the palette; indexes
  // beyond a short palette read its padding colour, and with an empty
  // palette every index reads as the grey of its level, which is what
  // setPixel stores there.
  Color32 getPixel(Point p) const override;
  // Stores the index the palette's findColor answers among the entries an
  // index can name (the first 256 of a larger palette).
  void setPixel(Point p, Color32 colour) override;
  // The index setPixel stores for the colour.
  static std::uint8_t indexFor(Palette* palette, Color32 colour);
  // An Image8Pal with a copy of this image's palette entries, cut or padded
  // to exactly 256 (a grey ramp for an empty palette).
  Image* createCompatible(Point size) override;

 protected:
  explicit Image8Pal(Point size);

 private:
  std::unique_ptr<std::uint8_t[]> buffer_;
};
