#pragma once
// The engine's own run-length pictures in stand-alone ".zar" files: the
// record ImageZAR reads and writes.

#include <cstdint>
#include <cstring>

#include "engine/format/image_format_device.h"

class BOStream;

class ZARFormat : public ImageFormatDevice {
 public:
  String className() const override { return "ZARFormat"; }
  // "<zar>" and a zero byte.
  bool matches(const std::uint8_t* header) const override { return std::memcmp(header, "<zar>", 6) == 0; }
  std::uint32_t headerSize() const override { return 6; }
  // An ImageZAR, or null when reading the record leaves the stream failed
  // (the record's own warnings say why) or its size is outside 1 to
  // formatChecks::maxSide a side.
  Image* read(BIStream& in) override;
  String extension() const override { return "zar"; }

  // Writes the image as a ZAR record: an ImageZAR as it is, any other
  // image through the ZAR encoding (alpha as Image32::extractAlpha gives it
  // with the alpha option). Returns the bytes written, 0 (with a warning
  // and nothing written) when the image cannot be encoded or read would
  // refuse its size.
  static std::int32_t write(Image& image, BOStream& out, bool alphaOption = false);
};
