#pragma once
// How the pixels of an image are laid out: bits per pixel and, for the
// 16-bit and masked 32-bit formats, the bits of each channel. A channel is
// described by its mask, the position of the mask's lowest bit (shift) and
// how many of a byte's low bits it drops (loss).

#include <cstdint>

#include "engine/image/color32.h"
#include "engine/string/string.h"

class BIStream;
class BOStream;

class PixelFormat {
 public:
  // An empty name, 0 bits per pixel, no masks.
  PixelFormat() = default;
  // The given depth with masks set through setMasks.
  PixelFormat(std::uint8_t bits, std::uint32_t red, std::uint32_t green, std::uint32_t blue);

  // 32 bits, masks 0xFF0000, 0xFF00, 0xFF.
  static PixelFormat standard32();
  // 16 bits, 5-6-5 (0xF800, 0x7E0, 0x1F) and 5-5-5 (0x7C00, 0x3E0, 0x1F).
  static PixelFormat rgb565();
  static PixelFormat rgb555();
  // 24 and 8 bits, no masks.
  static PixelFormat bits24();
  static PixelFormat bits8();

  // Stores the masks and derives shifts and losses; when any mask is 0 all
  // masks, shifts and losses become 0.
  void setMasks(std::uint32_t red, std::uint32_t green, std::uint32_t blue);

  // Pixel value to colour and back, by depth: 16 bits through the masks
  // (alpha 255; a 5-bit channel of 31 reads as 248), 24 bits as blue, green,
  // red in the low three bytes (alpha 255), any other depth as the colour's
  // four bytes.
  Color32 toColor32(std::uint32_t pixel) const;
  std::uint32_t fromColor32(Color32 colour) const;
  // The channels through the masks whatever the depth (alpha 255 / dropped):
  // the pixels of 16-bit and masked 32-bit images.
  Color32 maskedToColor32(std::uint32_t pixel) const;
  std::uint32_t maskedFromColor32(Color32 colour) const;

  // 32 bits per pixel with the standard masks: pixels are Color32 values.
  bool isStandard32() const;
  // The same depth and masks: a pixel of one is the same colour in the
  // other (the names do not matter).
  bool sameLayout(const PixelFormat& other) const {
    return bitsPerPixel == other.bitsPerPixel && redMask == other.redMask && greenMask == other.greenMask &&
           blueMask == other.blueMask;
  }
  std::int32_t bytesPerPixel() const { return bitsPerPixel / 8; }

  // The figure an image adds for its format to its memory use.
  std::uint32_t memoryUsage() const { return 152; }

  // Binary form: the name as a String, bits per pixel as one byte, then the
  // red, green and blue masks as uint32. Reading sets the masks through
  // setMasks; the caller tests the stream.
  void write(BOStream& out) const;
  void read(BIStream& in);

  String name;  // empty for the standard formats
  std::uint8_t bitsPerPixel = 0;
  std::uint32_t redMask = 0;
  std::uint32_t greenMask = 0;
  std::uint32_t blueMask = 0;
  std::uint8_t redShift = 0;
  std::uint8_t greenShift = 0;
  std::uint8_t blueShift = 0;
  std::uint8_t redLoss = 0;
  std::uint8_t greenLoss = 0;
  std::uint8_t blueLoss = 0;
};
