#pragma once
// Colour JPEG (JFIF) files through libjpeg: read into an Image24, written as
// baseline JPEG with a chosen quality.

#include <cstdint>

#include "engine/format/image_format_device.h"

class BOStream;
class Status;

class JpegFormat : public ImageFormatDevice {
 public:
  String className() const override { return "JpegFormat"; }
  // Start of image followed by the JFIF APP0 marker; files whose first
  // marker is anything else (Exif, for one) are not recognised.
  bool matches(const std::uint8_t* header) const override;
  std::uint32_t headerSize() const override { return 10; }
  // A 3-component file gives an Image24 (blue, green, red bytes); any other
  // component count gives null without a message. Corrupt or truncated data
  // (anything libjpeg complains about, warnings included) gives a warning
  // and null.
  Image* read(BIStream& in) override;
  String extension() const override { return "jpeg"; }

  // Writes the image at the stream's position as a baseline JPEG of the
  // quality (0 to 100), telling the status (when given) after every row;
  // returns the bytes written, or 0 with a warning when the image cannot
  // be locked or libjpeg fails.
  static std::int32_t write(Image& image, BOStream& out, std::int32_t quality, Status* status = nullptr);
};
