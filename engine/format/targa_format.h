#pragma once
// True-colour Targa files of 24 or 32 bits, uncompressed (image type 2) or
// run-length encoded (type 10), read into an Image32 and written
// uncompressed.

#include <cstdint>

#include "engine/format/image_format_device.h"

class BOStream;

class TargaFormat : public ImageFormatDevice {
 public:
  String className() const override { return "TargaFormat"; }
  // No colour map, image type 2 or 10, 24 or 32 bits per pixel.
  bool matches(const std::uint8_t* header) const override {
    return header[1] == 0 && (header[2] == 2 || header[2] == 10) && (header[16] == 24 || header[16] == 32);
  }
  std::uint32_t headerSize() const override { return 17; }
  // 24-bit files read with alpha 255. Rows are stored bottom first unless
  // descriptor bit 5 is set, pixels left to right unless bit 4 is set. A
  // run-length packet that passes the end of a row goes on in the next.
  Image* read(BIStream& in) override;
  String extension() const override { return "tga"; }

  // Writes 32 bits per pixel with the alpha flag, else 24, bottom row
  // first; returns the bytes written. An image whose sides are not 1 to
  // 65535 gives a warning and 0, and one that cannot be locked 0, with
  // nothing written.
  static std::int32_t write(Image& image, BOStream& out, bool alpha);
};
