/*
 * Turns a pixel format's bit masks into channels and fills rectangles of raw or depth values. The
 * constructor sets memory, size and kind together after the last check, so a refused format leaves
 * a view that reports itself as not valid.
 */
#include "platform/d3d7/rasteriser_surface.h"

#include <bit>

namespace d3d7 {

namespace {

// Shifting a 32-bit value by 32 is undefined, so full width is answered separately.
std::uint32_t fullMask(std::uint32_t bitCount) {
  return bitCount >= 32 ? 0xFFFFFFFFu : (1u << bitCount) - 1u;
}

}  // namespace

RasteriserSurface::Channel RasteriserSurface::channelOf(std::uint32_t mask) {
  Channel channel;
  if (mask == 0) return channel;
  channel.mask = mask;
  // For mask 0x07E0 the shift is 5 and the shifted mask 0x3F has six ones, so max is 63 and scale
  // 1/63.
  channel.shift = std::countr_zero(mask);
  std::uint32_t shifted = mask >> channel.shift;
  // A mask with holes counts only its lowest run of bits.
  int bits = std::countr_one(shifted);
  channel.max = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
  channel.mask = channel.max << channel.shift;
  channel.scale = 1.0f / static_cast<float>(channel.max);
  return channel;
}

RasteriserSurface::RasteriserSurface(void* bits, std::int32_t pitch, int width, int height,
                                     const plat::DDPIXELFORMAT& format) {
  int bytes = static_cast<int>((format.dwRGBBitCount + 7) / 8);
  if (!bits || width <= 0 || height <= 0 || bytes < 1 || bytes > 4) return;
  // The product is taken in 64 bits so that a huge width can't overflow. A negative pitch fails
  // here as well.
  if (pitch < static_cast<std::int64_t>(width) * bytes) return;
  constexpr std::uint32_t palettes = plat::DDPF_PALETTEINDEXED1 | plat::DDPF_PALETTEINDEXED2 |
                                     plat::DDPF_PALETTEINDEXED4 | plat::DDPF_PALETTEINDEXEDTO8 |
                                     plat::DDPF_PALETTEINDEXED8 | plat::DDPF_FOURCC;
  if (format.dwFlags & palettes) return;
  std::uint32_t all = fullMask(format.dwRGBBitCount);
  Kind kind = Kind::none;
  if (format.dwFlags & plat::DDPF_ZBUFFER) {
    kind = Kind::depth;
    // A depth format without a mask uses all bits of the pixel.
    depth_ = channelOf((format.dwGBitMask ? format.dwGBitMask : all) & all);
  } else if (format.dwFlags & plat::DDPF_LUMINANCE) {
    kind = Kind::luminance;
    std::uint32_t luminance = format.dwRBitMask ? format.dwRBitMask : (bytes == 1 ? 0xFFu : 0u);
    red_ = channelOf(luminance & all);
    if (format.dwFlags & plat::DDPF_ALPHAPIXELS) alpha_ = channelOf(format.dwRGBAlphaBitMask & all);
  } else if (format.dwFlags & plat::DDPF_RGB) {
    kind = Kind::rgb;
    std::uint32_t red = format.dwRBitMask, green = format.dwGBitMask, blue = format.dwBBitMask;
    if (red == 0 && green == 0 && blue == 0) {
      // No masks: the layouts a display of that depth has.
      if (bytes == 2) {
        red = 0xF800, green = 0x07E0, blue = 0x001F;
      } else if (bytes >= 3) {
        red = 0xFF0000, green = 0xFF00, blue = 0xFF;
      }
    }
    // Mask bits above the pixel's bit count are dropped, since no pixel could store them.
    red_ = channelOf(red & all);
    green_ = channelOf(green & all);
    blue_ = channelOf(blue & all);
    if (format.dwFlags & plat::DDPF_ALPHAPIXELS) alpha_ = channelOf(format.dwRGBAlphaBitMask & all);
  }
  if (kind == Kind::none) return;
  if (kind == Kind::depth && depth_.mask == 0) return;
  if (kind == Kind::luminance && red_.mask == 0) return;
  kind_ = kind;
  bits_ = static_cast<std::uint8_t*>(bits);
  pitch_ = pitch;
  width_ = width;
  height_ = height;
  bytes_ = bytes;
}

void RasteriserSurface::fill(int left, int top, int right, int bottom, std::uint32_t raw,
                             std::uint32_t keep) const {
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      // With keep 0x00FF, an old value 0x1234 and raw 0xABCD, the result is 0xAB34. Without keep
      // the old pixel isn't read.
      std::uint32_t value = keep ? (readRaw(x, y) & keep) | (raw & ~keep) : raw;
      writeRaw(x, y, value);
    }
  }
}

void RasteriserSurface::fillDepth(int left, int top, int right, int bottom, std::uint32_t depth) const {
  // Passing the inverted depth mask as keep leaves the other bits alone; a mask of all 32 bits
  // gives keep 0, a plain overwrite.
  fill(left, top, right, bottom, (depth << depth_.shift) & depth_.mask, ~depth_.mask);
}

}  // namespace d3d7
