/*
 * Checks how a pixel format turns channel masks into shifts and losses, converts pixels to and
 * from Color32, and survives being written to and read from a stream. The table-driven tests wrap
 * each row in SCOPED_TRACE so a failure names its case. Mask derivation comes first because the
 * 16-bit conversions and the reader depend on its results. The tests share no state and can run in
 * any order.
 */
#include "engine/image/pixel_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/file/string_file.h"
#include "engine/stream/binary_stream.h"
#include "tests/engine/image/image_test_util.h"

namespace {

using image_test::bytesOf;
using image_test::stringOf;

// A shift is the position of a mask's lowest set bit, and a loss is 8 minus the length of its run
// of bits, but not below 0. Green 0x7E0 starts at bit 5 and is six bits long, giving shift 5 and
// loss 2; a 10-bit run gives loss 0.
TEST(PixelFormat, SetMasksDerivesShiftsAndLosses) {
  struct Case {
    const char* what;
    std::uint32_t red, green, blue;
    // Kept apart from the input masks because one zero mask clears all three, along with every
    // shift and loss.
    std::uint32_t wantRed, wantGreen, wantBlue;
    int shifts[3];
    int losses[3];
  };
  const Case cases[] = {
      {"565", 0xF800, 0x7E0, 0x1F, 0xF800, 0x7E0, 0x1F, {11, 5, 0}, {3, 2, 3}},
      {"555", 0x7C00, 0x3E0, 0x1F, 0x7C00, 0x3E0, 0x1F, {10, 5, 0}, {3, 3, 3}},
      {"888", 0xFF0000, 0xFF00, 0xFF, 0xFF0000, 0xFF00, 0xFF, {16, 8, 0}, {0, 0, 0}},
      {"bgr 888", 0xFF, 0xFF00, 0xFF0000, 0xFF, 0xFF00, 0xFF0000, {0, 8, 16}, {0, 0, 0}},
      {"top byte", 0xFF000000, 0xFF00, 0xFF, 0xFF000000, 0xFF00, 0xFF, {24, 8, 0}, {0, 0, 0}},
      {"run to bit 31", 0xF0000000, 0xF00, 0xF, 0xF0000000, 0xF00, 0xF, {28, 8, 0}, {0, 4, 4}},
      {"10-bit run", 0x3FF00000, 0xFFC00, 0x3FF, 0x3FF00000, 0xFFC00, 0x3FF, {20, 10, 0}, {0, 0, 0}},
      {"red 0", 0, 0x7E0, 0x1F, 0, 0, 0, {0, 0, 0}, {0, 0, 0}},
      {"green 0", 0xF800, 0, 0x1F, 0, 0, 0, {0, 0, 0}, {0, 0, 0}},
      {"blue 0", 0xF800, 0x7E0, 0, 0, 0, 0, {0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from a format with non-zero masks, shifts and losses makes the zero-mask rows prove
    // that old values are reset.
    PixelFormat f = PixelFormat::rgb555();
    f.setMasks(c.red, c.green, c.blue);
    EXPECT_EQ(f.redMask, c.wantRed);
    EXPECT_EQ(f.greenMask, c.wantGreen);
    EXPECT_EQ(f.blueMask, c.wantBlue);
    EXPECT_EQ(f.redShift, c.shifts[0]);
    EXPECT_EQ(f.greenShift, c.shifts[1]);
    EXPECT_EQ(f.blueShift, c.shifts[2]);
    EXPECT_EQ(f.redLoss, c.losses[0]);
    EXPECT_EQ(f.greenLoss, c.losses[1]);
    EXPECT_EQ(f.blueLoss, c.losses[2]);
  }
}

TEST(PixelFormat, StandardFormats) {
  EXPECT_TRUE(PixelFormat::standard32().isStandard32());
  EXPECT_TRUE(PixelFormat::standard32().name.isEmpty());
  EXPECT_FALSE(PixelFormat::rgb565().isStandard32());
  EXPECT_EQ(PixelFormat::bits24().bitsPerPixel, 24);
  // The 24-bit format carries no masks, yet it still converts colours in the tests below.
  EXPECT_EQ(PixelFormat::bits24().redMask, 0u);
  EXPECT_EQ(PixelFormat::bits8().bitsPerPixel, 8);
  EXPECT_EQ(PixelFormat::bits8().blueLoss, 0);
  EXPECT_EQ(PixelFormat::standard32().memoryUsage(), 152u);
}

TEST(PixelFormat, ConversionsByDepth) {
  struct Case {
    const char* what;
    PixelFormat format;
    std::uint32_t pixel;
    // Brace order is blue, green, red, alpha, so 565 red 0xF800 reads as {0, 0, 248, 255}. A full
    // 5-bit channel gives 31 << 3 = 248, not 255, as the lost low bits stay zero.
    Color32 colour;  // pixel -> colour
  };
  const Case cases[] = {
      {"565 white", PixelFormat::rgb565(), 0xFFFF, Color32{248, 252, 248, 255}},
      {"565 red", PixelFormat::rgb565(), 0xF800, Color32{0, 0, 248, 255}},
      {"565 green", PixelFormat::rgb565(), 0x07E0, Color32{0, 252, 0, 255}},
      {"565 blue", PixelFormat::rgb565(), 0x001F, Color32{248, 0, 0, 255}},
      {"565 high bits ignored", PixelFormat::rgb565(), 0xABCD0000, Color32{0, 0, 0, 255}},
      {"555 white", PixelFormat::rgb555(), 0x7FFF, Color32{248, 248, 248, 255}},
      {"555 top bit ignored", PixelFormat::rgb555(), 0x8000, Color32{0, 0, 0, 255}},
      {"24", PixelFormat::bits24(), 0x12345678, Color32{0x78, 0x56, 0x34, 255}},
      {"32", PixelFormat::standard32(), 0x12345678, Color32{0x78, 0x56, 0x34, 0x12}},
      {"8 is the raw word", PixelFormat::bits8(), 0x12345678, Color32{0x78, 0x56, 0x34, 0x12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.format.toColor32(c.pixel), c.colour);
  }
  // Alpha 4 is dropped at 24 bits but becomes the top byte at 32.
  EXPECT_EQ(PixelFormat::bits24().fromColor32(Color32{1, 2, 3, 4}), 0x030201u);
  EXPECT_EQ(PixelFormat::standard32().fromColor32(Color32{1, 2, 3, 4}), 0x04030201u);
}

// Every 16-bit value reads back unchanged through a colour (bits outside the
// masks excepted), and every colour packs by dropping the low bits of each
// channel.
TEST(PixelFormat, SixteenBitRoundTripsAndTruncation) {
  struct Case {
    const char* what;
    PixelFormat format;
    // Bits that the masks cover; 555 loses bit 15.
    std::uint32_t used;
    int redBits, greenBits;
  };
  const Case cases[] = {{"565", PixelFormat::rgb565(), 0xFFFF, 5, 6},
                        {"555", PixelFormat::rgb555(), 0x7FFF, 5, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (std::uint32_t v = 0; v < 0x10000; ++v) {
      // ASSERT stops at the first bad value instead of reporting up to 65,536 of them.
      ASSERT_EQ(c.format.fromColor32(c.format.toColor32(v)), v & c.used) << v;
    }
    for (int r = 0; r < 256; r += 3) {
      for (int g = 0; g < 256; g += 5) {
        for (int b = 0; b < 256; b += 7) {
          // Alpha 77 must leave no trace: the packed value ignores it and it reads back as 255.
          Color32 colour = Color32::rgb(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                        static_cast<std::uint8_t>(b), 77);
          // Blue has five bits in both formats, so green starts at bit 5 and red at greenBits + 5.
          // In 565, (255, 100, 14) packs as 31 << 11 | 25 << 5 | 1 = 0xFB21.
          std::uint32_t want = static_cast<std::uint32_t>(r >> (8 - c.redBits)) << (c.greenBits + 5) |
                               static_cast<std::uint32_t>(g >> (8 - c.greenBits)) << 5 |
                               static_cast<std::uint32_t>(b >> 3);
          ASSERT_EQ(c.format.fromColor32(colour), want);
          Color32 back = c.format.toColor32(want);
          ASSERT_EQ(back.r, r & (0xFF << (8 - c.redBits) & 0xFF));
          ASSERT_EQ(back.g, g & (0xFF << (8 - c.greenBits) & 0xFF));
          ASSERT_EQ(back.b, b & 0xF8);
          ASSERT_EQ(back.a, 255);
        }
      }
    }
  }
}

TEST(PixelFormat, ThirtyTwoAndTwentyFourBitRoundTrips) {
  const PixelFormat f32 = PixelFormat::standard32();
  const PixelFormat f24 = PixelFormat::bits24();
  for (std::uint32_t i = 0; i < 100000; ++i) {
    // Multiplying by an odd number modulo 2^32 never repeats a value, so these are distinct pixels
    // spread across the whole 32-bit range.
    std::uint32_t v = i * 2654435761u;
    ASSERT_EQ(f32.fromColor32(f32.toColor32(v)), v);
    ASSERT_EQ(f24.fromColor32(f24.toColor32(v)), v & 0xFFFFFF);
  }
  // A masked 32-bit format with the channels in other places keeps them but
  // not alpha.
  PixelFormat bgr(32, 0xFF, 0xFF00, 0xFF0000);
  // Red 3 lands in the low byte and blue 1 in bits 16 to 23.
  EXPECT_EQ(bgr.maskedFromColor32(Color32{1, 2, 3, 4}), 0x010203u);
  EXPECT_EQ(bgr.maskedToColor32(0xAA010203u), (Color32{1, 2, 3, 255}));
}

TEST(PixelFormat, BinaryFormRoundTrip) {
  PixelFormat f = PixelFormat::rgb565();
  f.name = "zar";
  auto* file = new StringFile;
  BOStream out(true, file);
  f.write(out);
  // The layout is a four-byte little-endian name length, the name, one byte of depth, then three
  // four-byte masks. Shifts and losses are not stored, so the reader has to derive them again.
  EXPECT_FALSE(out.failed());
  const std::vector<std::uint8_t> golden = {3, 0, 0,    0, 'z', 'a', 'r',  16, 0x00, 0xF8,
                                            0, 0, 0xE0, 7, 0,   0,   0x1F, 0,  0,    0};
  EXPECT_EQ(bytesOf(file->string()), golden);

  BIStream in(true, file);
  // Both streams work on the same file, so reading must go back to the start of the 20 bytes just
  // written.
  in.seek(0);
  PixelFormat back;
  back.read(in);
  EXPECT_FALSE(in.failed());
  EXPECT_STREQ(back.name.text(), "zar");
  EXPECT_EQ(back.bitsPerPixel, 16);
  EXPECT_EQ(back.redShift, 11);
  EXPECT_EQ(back.greenLoss, 2);
  file->release();

  // A zero mask read from a file clears them all.
  const std::vector<std::uint8_t> zeroMask = {0, 0, 0, 0, 32, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0};
  // Only the green mask is zero here; red is 0xFF0000 and blue 0xFF, and both must still come back
  // as 0. The read itself succeeds and keeps the depth.
  BIStream zero(false, new StringFile(stringOf(zeroMask)));
  PixelFormat cleared;
  cleared.read(zero);
  EXPECT_FALSE(zero.failed());
  EXPECT_EQ(cleared.bitsPerPixel, 32);
  EXPECT_EQ(cleared.redMask, 0u);
  EXPECT_EQ(cleared.blueMask, 0u);
}

}  // namespace
