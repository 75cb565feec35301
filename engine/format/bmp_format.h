#pragma once
// Windows bitmap files: reads 8-bit palettised bitmaps (plain or RLE8) into
// an Image8Pal and 24-bit bitmaps into an Image24, from files with the
// 40-byte information header (or a longer one) or the 12-byte OS/2 core
// header; writes any image as an 8-bit bitmap when it is palettised and as
// a 24-bit one otherwise.

#include <cstdint>

#include "engine/format/image_format_device.h"

class BOStream;

class BmpFormat : public ImageFormatDevice {
 public:
  String className() const override { return "BmpFormat"; }
  // "BM".
  bool matches(const std::uint8_t* header) const override { return header[0] == 'B' && header[1] == 'M'; }
  std::uint32_t headerSize() const override { return 2; }
  // The stream stands at the start of the file; the pixel-data offset of
  // the file header counts from there. Rows stored top-down (negative
  // height) are read for uncompressed files.
  Image* read(BIStream& in) override;
  String extension() const override { return "bmp"; }

  // Writes the image at the stream's position; the bytes written, or 0
  // (with nothing written) when the image is empty or cannot be locked.
  // An 8-bit image with a palette is written with its palette (at most 256
  // entries), anything else as 24 bits.
  static std::int32_t write(Image& image, BOStream& out);
};
