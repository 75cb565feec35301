#pragma once
// The memory of a locked DirectDraw surface seen through its pixel format:
// the rasteriser reads textures, reads and writes the render target and the
// depth buffer through it. Formats are described by their bit masks, so any
// 8-, 16-, 24- or 32-bit RGB (with or without alpha), luminance (with or
// without alpha) or depth layout works; palette and FOURCC formats do not.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/ddraw/ddraw_types.h"

namespace d3d7 {

// A colour with channels from 0 to 1.
struct RasterColour {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;
};

class RasteriserSurface {
 public:
  enum class Kind { none, rgb, luminance, depth };

  // An empty view: valid() is false and nothing may be read or written.
  RasteriserSurface() = default;
  // A view of width x height pixels at bits, rows pitch bytes apart. An
  // unusable format (palette, FOURCC, no bytes per pixel or more than 4)
  // or a pitch too short for a row gives an empty view.
  RasteriserSurface(void* bits, std::int32_t pitch, int width, int height, const plat::DDPIXELFORMAT& format);

  bool valid() const { return kind_ != Kind::none; }
  Kind kind() const { return kind_; }
  int width() const { return width_; }
  int height() const { return height_; }
  bool hasAlpha() const { return alpha_.mask != 0; }

  // Raw pixel values, least significant byte first. x and y must lie
  // inside the view.
  std::uint32_t readRaw(int x, int y) const {
    const std::uint8_t* at = pixelAt(x, y);
    switch (bytes_) {
      case 1:
        return at[0];
      case 2:
        return static_cast<std::uint32_t>(at[0] | (at[1] << 8));
      case 3:
        return static_cast<std::uint32_t>(at[0] | (at[1] << 8) | (at[2] << 16));
      default: {
        std::uint32_t value;
        std::memcpy(&value, at, 4);
        return value;
      }
    }
  }
  void writeRaw(int x, int y, std::uint32_t raw) const {
    std::uint8_t* at = pixelAt(x, y);
    switch (bytes_) {
      case 1:
        at[0] = static_cast<std::uint8_t>(raw);
        break;
      case 2:
        at[0] = static_cast<std::uint8_t>(raw);
        at[1] = static_cast<std::uint8_t>(raw >> 8);
        break;
      case 3:
        at[0] = static_cast<std::uint8_t>(raw);
        at[1] = static_cast<std::uint8_t>(raw >> 8);
        at[2] = static_cast<std::uint8_t>(raw >> 16);
        break;
      default:
        std::memcpy(at, &raw, 4);
        break;
    }
  }

  // Colour of a raw value: luminance fills red, green and blue; a format
  // without alpha reads as opaque; an absent colour channel reads 0.
  RasterColour decode(std::uint32_t raw) const {
    RasterColour colour;
    colour.r = decodeChannel(red_, raw);
    if (kind_ == Kind::luminance) {
      colour.g = colour.r;
      colour.b = colour.r;
    } else {
      colour.g = decodeChannel(green_, raw);
      colour.b = decodeChannel(blue_, raw);
    }
    colour.a = alpha_.mask ? decodeChannel(alpha_, raw) : 1.0f;
    return colour;
  }
  // Raw value of a colour, each channel rounded to the nearest step of its
  // depth (luminance from the red channel). Channels are clamped to 0..1;
  // a NaN counts as 0.
  std::uint32_t encode(const RasterColour& colour) const {
    std::uint32_t raw = encodeChannel(red_, colour.r) | encodeChannel(alpha_, colour.a);
    if (kind_ == Kind::rgb) raw |= encodeChannel(green_, colour.g) | encodeChannel(blue_, colour.b);
    return raw;
  }

  RasterColour readColour(int x, int y) const { return decode(readRaw(x, y)); }
  void writeColour(int x, int y, const RasterColour& colour) const { writeRaw(x, y, encode(colour)); }

  // Depth buffers: the depth bits of a pixel, the largest depth value, and
  // the depth value of z (clamped to 0..1, NaN as 1, rounded to nearest).
  std::uint32_t readDepth(int x, int y) const { return (readRaw(x, y) & depth_.mask) >> depth_.shift; }
  // Keeps the bits outside the depth mask (a stencil, say).
  void writeDepth(int x, int y, std::uint32_t depth) const {
    std::uint32_t kept = depth_.mask == 0xFFFFFFFFu ? 0 : readRaw(x, y) & ~depth_.mask;
    writeRaw(x, y, kept | ((depth << depth_.shift) & depth_.mask));
  }
  std::uint32_t maxDepth() const { return depth_.max; }
  std::uint32_t depthOf(double z) const {
    if (!(z < 1.0)) z = 1.0;  // also a NaN: as far as can be
    if (z < 0.0) z = 0.0;
    // Non-negative, so truncation rounds down.
    return static_cast<std::uint32_t>(z * depth_.max + 0.5);
  }

  // Fills the rectangle [left, right) x [top, bottom), which must lie
  // inside the view, with a raw value; the bits set in keep are left as
  // they were.
  void fill(int left, int top, int right, int bottom, std::uint32_t raw, std::uint32_t keep = 0) const;
  // The same for a depth value, keeping the bits outside the depth mask.
  void fillDepth(int left, int top, int right, int bottom, std::uint32_t depth) const;

 private:
  struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;  // largest channel value
    float scale = 0;        // 1 / max
  };
  static Channel channelOf(std::uint32_t mask);
  static float decodeChannel(const Channel& channel, std::uint32_t raw) {
    return channel.mask ? static_cast<float>((raw & channel.mask) >> channel.shift) * channel.scale : 0.0f;
  }
  static std::uint32_t encodeChannel(const Channel& channel, float value) {
    if (!channel.mask) return 0;
    // Written so that a NaN ends up as 0.
    if (!(value > 0.0f)) return 0;
    if (value > 1.0f) value = 1.0f;
    // Non-negative, so truncation rounds down.
    return static_cast<std::uint32_t>(static_cast<double>(value) * channel.max + 0.5) << channel.shift;
  }
  std::uint8_t* pixelAt(int x, int y) const {
    return bits_ + static_cast<std::ptrdiff_t>(y) * pitch_ + static_cast<std::ptrdiff_t>(x) * bytes_;
  }

  Kind kind_ = Kind::none;
  std::uint8_t* bits_ = nullptr;
  std::int32_t pitch_ = 0;
  int width_ = 0;
  int height_ = 0;
  int bytes_ = 0;
  Channel red_;
  Channel green_;
  Channel blue_;
  Channel alpha_;
  Channel depth_;
};

}  // namespace d3d7
