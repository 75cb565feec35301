#pragma once
// What the rasteriser tests share: a surface in plain memory whose
// surroundings must stay untouched, pixel formats, vertex makers, the
// renderer's starting state, and the rules expected pixels are worked out
// from (D3D pixel centres on whole coordinates, top-left fill,
// round-to-nearest channel conversion).

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/d3d7/d3d7.h"
#include "platform/d3d7/pixel_formats.h"
#include "platform/d3d7/rasteriser.h"
#include "tests/platform/d3d7/memory_surface.h"

namespace raster_test {

using namespace d3d7;

inline constexpr DWORD kFlatFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
inline constexpr DWORD kTex1Fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
inline constexpr DWORD kTex2Fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2;
inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();

inline const DDPIXELFORMAT kARGB8888 = formatARGB8888();
inline const DDPIXELFORMAT kXRGB8888 = formatXRGB8888();
inline const DDPIXELFORMAT kRGB565 = formatRGB565();
inline const DDPIXELFORMAT kXRGB1555 = rgbFormat(16, 0, 0x7C00, 0x03E0, 0x001F);

inline D3DCOLOR argb(unsigned a, unsigned r, unsigned g, unsigned b) { return D3DRGBA_BYTES(r, g, b, a); }
inline unsigned alphaOf(std::uint32_t c) { return c >> 24; }
inline unsigned redOf(std::uint32_t c) { return (c >> 16) & 0xFF; }
inline unsigned greenOf(std::uint32_t c) { return (c >> 8) & 0xFF; }
inline unsigned blueOf(std::uint32_t c) { return c & 0xFF; }

// A channel value from 0 to 1 as a byte, rounded to nearest. Values that
// fall within a hair of a half would make the expectation fragile.
inline unsigned byteOf(double unit) {
  double scaled = std::clamp(unit, 0.0, 1.0) * 255.0;
  EXPECT_GT(std::fabs(scaled - std::floor(scaled) - 0.5), 0.001) << "choose values away from a rounding tie";
  return static_cast<unsigned>(std::floor(scaled + 0.5));
}

struct Unit {
  double r, g, b, a;
};
inline Unit unitOf(D3DCOLOR c) {
  return {redOf(c) / 255.0, greenOf(c) / 255.0, blueOf(c) / 255.0, alphaOf(c) / 255.0};
}
inline std::uint32_t colourOf(const Unit& u) {
  return argb(byteOf(u.a), byteOf(u.r), byteOf(u.g), byteOf(u.b));
}

inline D3DTLVERTEX_FLAT flat(float x, float y, D3DCOLOR colour, float z = 0.5f, float rhw = 1.0f) {
  D3DTLVERTEX_FLAT v;
  v.sx = x;
  v.sy = y;
  v.sz = z;
  v.rhw = rhw;
  v.color = colour;
  return v;
}

inline D3DTLVERTEX_TEX1 tex1(float x, float y, D3DCOLOR colour, float u, float v, float rhw = 1.0f) {
  D3DTLVERTEX_TEX1 out;
  out.sx = x;
  out.sy = y;
  out.sz = 0.5f;
  out.rhw = rhw;
  out.color = colour;
  out.tu = u;
  out.tv = v;
  return out;
}

inline D3DTLVERTEX_TEX2 tex2(float x, float y, D3DCOLOR colour, float u0, float v0, float u1, float v1) {
  D3DTLVERTEX_TEX2 out;
  out.sx = x;
  out.sy = y;
  out.sz = 0.5f;
  out.rhw = 1.0f;
  out.color = colour;
  out.tu0 = u0;
  out.tv0 = v0;
  out.tu1 = u1;
  out.tv1 = v1;
  return out;
}

inline void setStage(DeviceState& state, int stage, DWORD colourOp, DWORD colourArg1, DWORD colourArg2,
                     DWORD alphaOp, DWORD alphaArg1, DWORD alphaArg2) {
  DWORD* ts = state.stageStates[stage];
  ts[D3DTSS_COLOROP] = colourOp;
  ts[D3DTSS_COLORARG1] = colourArg1;
  ts[D3DTSS_COLORARG2] = colourArg2;
  ts[D3DTSS_ALPHAOP] = alphaOp;
  ts[D3DTSS_ALPHAARG1] = alphaArg1;
  ts[D3DTSS_ALPHAARG2] = alphaArg2;
}

// The state the renderer starts every frame from: no culling, depth test
// as the target has a buffer, no depth writes, untextured shading.
inline DeviceState rendererState(MemorySurface& target, MemorySurface* depth = nullptr) {
  DeviceState state;
  state.reset(static_cast<DWORD>(target.width()), static_cast<DWORD>(target.height()), depth != nullptr);
  state.renderTarget = &target;
  state.depthBuffer = depth;
  DWORD* rs = state.renderStates;
  rs[D3DRENDERSTATE_CULLMODE] = D3DCULL_NONE;
  rs[D3DRENDERSTATE_ZWRITEENABLE] = FALSE;
  rs[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = FALSE;
  rs[D3DRENDERSTATE_LIGHTING] = FALSE;
  rs[D3DRENDERSTATE_CLIPPING] = FALSE;
  setStage(state, 0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_DIFFUSE,
           D3DTA_CURRENT);
  return state;
}

inline void useAdditiveBlend(DeviceState& state) {
  state.renderStates[D3DRENDERSTATE_ALPHABLENDENABLE] = TRUE;
  state.renderStates[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
  state.renderStates[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ONE;
}

template <class V>
void drawStrip(Rasteriser& raster, const DeviceState& state, DWORD fvf, const std::vector<V>& v) {
  raster.draw(D3DPT_TRIANGLESTRIP, fvf, v.data(), static_cast<DWORD>(v.size()), nullptr, 0, state);
}

// A rectangle as a strip in the renderer's corner order.
inline std::vector<D3DTLVERTEX_FLAT> rectStrip(float x0, float y0, float x1, float y1, D3DCOLOR colour,
                                               float z = 0.5f) {
  return {flat(x0, y0, colour, z), flat(x1, y0, colour, z), flat(x0, y1, colour, z), flat(x1, y1, colour, z)};
}

struct TexelGrid {
  int size;
  // Channels are multiples of 16, so that every mix of weights in
  // sixteenths lands on a whole byte.
  D3DCOLOR texel(int i, int j) const {
    return argb(255, (16 * i + 48 * j) % 256, 240 - 16 * i, 16 * ((i + 2 * j) % 16));
  }
};

// Bilinear or point look-up written out from the filtering rules.
struct ReferenceSampler {
  const TexelGrid& grid;
  bool clamp;
  int address(int i) const {
    int n = grid.size;
    return clamp ? std::clamp(i, 0, n - 1) : ((i % n) + n) % n;
  }
  Unit texel(int i, int j) const { return unitOf(grid.texel(address(i), address(j))); }
  Unit point(double u, double v) const {
    return texel(static_cast<int>(std::floor(u * grid.size)), static_cast<int>(std::floor(v * grid.size)));
  }
  Unit linear(double u, double v) const {
    double x = u * grid.size - 0.5, y = v * grid.size - 0.5;
    int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(y));
    double fx = x - i, fy = y - j;
    Unit t00 = texel(i, j), t10 = texel(i + 1, j), t01 = texel(i, j + 1), t11 = texel(i + 1, j + 1);
    auto mix = [&](double a, double b, double c, double d) {
      return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
    };
    return {mix(t00.r, t10.r, t01.r, t11.r), mix(t00.g, t10.g, t01.g, t11.g), mix(t00.b, t10.b, t01.b, t11.b),
            1};
  }
};

inline MemorySurface makeTexture(const TexelGrid& grid) {
  MemorySurface texture(grid.size, grid.size, kARGB8888);
  for (int j = 0; j < grid.size; ++j) {
    for (int i = 0; i < grid.size; ++i) texture.set(i, j, grid.texel(i, j));
  }
  return texture;
}

inline DeviceState texturedState(MemorySurface& target, MemorySurface& texture) {
  DeviceState state = rendererState(target);
  setStage(state, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE,
           D3DTA_DIFFUSE);
  state.textures[0] = &texture;
  return state;
}

// ---------------------------------------------------------------------------
// Targets

// The raw value of a colour in a format of masks, each channel rounded to
// the nearest of its steps.
inline std::uint32_t expectedRaw(const DDPIXELFORMAT& format, D3DCOLOR colour) {
  auto channel = [](DWORD mask, unsigned byte) -> std::uint32_t {
    if (!mask) return 0;
    int shift = std::countr_zero(mask);
    std::uint32_t largest = mask >> shift;
    double steps = std::floor(byte / 255.0 * largest + 0.5);
    return static_cast<std::uint32_t>(steps) << shift;
  };
  DWORD alphaMask = (format.dwFlags & DDPF_ALPHAPIXELS) ? format.dwRGBAlphaBitMask : 0;
  return channel(format.dwRBitMask, redOf(colour)) | channel(format.dwGBitMask, greenOf(colour)) |
         channel(format.dwBBitMask, blueOf(colour)) | channel(alphaMask, alphaOf(colour));
}

}  // namespace raster_test
