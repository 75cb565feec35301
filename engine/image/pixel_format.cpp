/*
 * Converts colours to and from the pixel values of a format. The constructor and read both go
 * through setMasks, which derives each channel's shift and loss, so these agree with the masks
 * afterwards. Only 16-bit conversion uses the masks; 24-bit pixels and the other depths work on
 * the colour word directly.
 */
#include "engine/image/pixel_format.h"

#include <bit>

#include "engine/stream/binary_stream.h"

namespace {

// Position of the lowest set bit and the byte bits a channel of the mask
// drops. A run longer than 8 bits drops nothing (a wider channel cannot
// hold more of a byte), which also keeps every shift below the word size.
void deriveChannel(std::uint32_t mask, std::uint8_t& shift, std::uint8_t& loss) {
  // The mask must not be 0: the count would be 32 and the shift below undefined. setMasks turns
  // such masks away first. For 0x7E0 the lowest bit is 5 and the run 6, giving shift 5 and loss 2.
  int low = std::countr_zero(mask);
  int run = std::countr_one(mask >> low);
  shift = static_cast<std::uint8_t>(low);
  loss = (low + run >= 32 || run >= 8) ? 0 : static_cast<std::uint8_t>(8 - run);
}

// The dropped low bits come back as 0, so a full 5-bit channel of 31 gives 248, not 255.
std::uint8_t extract(std::uint32_t pixel, std::uint32_t mask, std::uint8_t shift, std::uint8_t loss) {
  return static_cast<std::uint8_t>(((pixel & mask) >> shift) << loss);
}

// With the red mask 0xF800, a channel of 200 becomes 25 after losing 3 bits, then 0xC800 after the
// shift by 11.
std::uint32_t pack(std::uint8_t channel, std::uint32_t mask, std::uint8_t shift, std::uint8_t loss) {
  return ((std::uint32_t{channel} >> loss) << shift) & mask;
}

}  // namespace

PixelFormat::PixelFormat(std::uint8_t bits, std::uint32_t red, std::uint32_t green, std::uint32_t blue)
    : bitsPerPixel(bits) {
  setMasks(red, green, blue);
}

PixelFormat PixelFormat::standard32() { return PixelFormat(32, 0xFF0000, 0xFF00, 0xFF); }
PixelFormat PixelFormat::rgb565() { return PixelFormat(16, 0xF800, 0x7E0, 0x1F); }
PixelFormat PixelFormat::rgb555() { return PixelFormat(16, 0x7C00, 0x3E0, 0x1F); }
PixelFormat PixelFormat::bits24() { return PixelFormat(24, 0, 0, 0); }
PixelFormat PixelFormat::bits8() { return PixelFormat(8, 0, 0, 0); }

// The masks are taken all together or not at all: a single zero mask clears the three of them with
// their shifts and losses. Masked conversion then packs to 0 and unpacks to opaque black.
void PixelFormat::setMasks(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  if (red == 0 || green == 0 || blue == 0) {
    redMask = greenMask = blueMask = 0;
    redShift = greenShift = blueShift = 0;
    redLoss = greenLoss = blueLoss = 0;
    return;
  }
  redMask = red;
  greenMask = green;
  blueMask = blue;
  deriveChannel(red, redShift, redLoss);
  deriveChannel(green, greenShift, greenLoss);
  deriveChannel(blue, blueShift, blueLoss);
}

Color32 PixelFormat::maskedToColor32(std::uint32_t pixel) const {
  return Color32{extract(pixel, blueMask, blueShift, blueLoss),
                 extract(pixel, greenMask, greenShift, greenLoss), extract(pixel, redMask, redShift, redLoss),
                 255};
}

std::uint32_t PixelFormat::maskedFromColor32(Color32 c) const {
  return pack(c.r, redMask, redShift, redLoss) | pack(c.g, greenMask, greenShift, greenLoss) |
         pack(c.b, blueMask, blueShift, blueLoss);
}

Color32 PixelFormat::toColor32(std::uint32_t pixel) const {
  switch (bitsPerPixel) {
    case 16:
      return maskedToColor32(pixel);
    case 24: {
      Color32 c = Color32::fromWord(pixel);
      // A 24-bit pixel has no alpha, so whatever the top byte of the word holds is replaced by
      // opaque.
      c.a = 255;
      return c;
    }
    default:
      return Color32::fromWord(pixel);
  }
}

std::uint32_t PixelFormat::fromColor32(Color32 c) const {
  switch (bitsPerPixel) {
    case 16:
      return maskedFromColor32(c);
    case 24:
      // The top byte stays 0 here, while the default case keeps the colour's alpha in the word.
      return std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
    default:
      return c.word();
  }
}

bool PixelFormat::isStandard32() const {
  return bitsPerPixel == 32 && redMask == 0xFF0000 && greenMask == 0xFF00 && blueMask == 0xFF;
}

void PixelFormat::write(BOStream& out) const {
  // Shifts and losses are not written, because read derives them again from the masks. The order
  // of the fields must stay the same in both methods.
  out << name << bitsPerPixel << redMask << greenMask << blueMask;
}

void PixelFormat::read(BIStream& in) {
  std::uint32_t red = 0;
  std::uint32_t green = 0;
  std::uint32_t blue = 0;
  in >> name >> bitsPerPixel >> red >> green >> blue;
  setMasks(red, green, blue);
}
