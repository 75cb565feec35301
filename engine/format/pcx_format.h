#pragma once
// 8-bit palettised PCX files (one colour plane, run-length encoded, the
// 256-colour palette after the rows), read into an Image8Pal and written
// from one.

#include <cstdint>

#include "engine/format/image_format_device.h"

class BOStream;

class PcxFormat : public ImageFormatDevice {
 public:
  String className() const override { return "PcxFormat"; }
  // Manufacturer 10, encoding 1, 8 bits per pixel.
  bool matches(const std::uint8_t* header) const override {
    return header[0] == 10 && header[2] == 1 && header[3] == 8;
  }
  std::uint32_t headerSize() const override { return 4; }
  // Rows are decoded to the header's bytes per line (the width when that
  // is smaller) and cut to the width; a run never continues into the next
  // row.
  Image* read(BIStream& in) override;
  String extension() const override { return "pcx"; }

  // Writes an 8-bit image with a palette; anything else gives the warning
  // "cannot save non 8bit pcx files" and 0, and so does an image whose
  // sides are not 1 to 65535 (with a warning). Returns the bytes written.
  static std::int32_t write(Image& image, BOStream& out);
};
