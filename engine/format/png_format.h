#pragma once
// PNG files through libpng: grey, RGB, palette, grey with alpha and RGB with
// alpha, at any bit depth (16 bits are cut to 8; grey below 8 bits is scaled
// to 0-255, palette indexes below 8 bits are unpacked to one byte each). read
// gives one image; readAll can split a picture with alpha into a colour image
// and a separate alpha image.

#include <cstdint>
#include <vector>

#include "engine/format/image_format_device.h"

class PngFormat : public ImageFormatDevice {
 public:
  String className() const override { return "PngFormat"; }
  // The 8-byte PNG signature.
  bool matches(const std::uint8_t* header) const override;
  std::uint32_t headerSize() const override { return 8; }
  // Grey: Image8Gray; RGB: Image24; palette: Image8Pal with exactly 256
  // entries (the file's, then zero entries; transparency is not applied);
  // grey with alpha and RGB with alpha: Image32. Corrupt or truncated data
  // gives a warning and null.
  Image* read(BIStream& in) override;
  // As read, except that RGB with alpha gives an Image24 followed by an
  // Image8Gray of the alpha, and grey with alpha two Image8Gray (grey, then
  // alpha).
  std::int32_t readAll(BIStream& in, std::vector<Image*>& images) override;
  String extension() const override { return "png"; }
};
