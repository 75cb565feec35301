// The software rasteriser behind the Direct3D 7 device: the alpha and
// depth tests, blending, target formats and clears, clipping and hostile
// input, lines and points, and drawing through the recording device.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d7/d3d7.h"
#include "platform/d3d7/rasteriser.h"
#include "tests/platform/d3d7/rasteriser_test_support.h"

using namespace raster_test;

namespace {

// ---------------------------------------------------------------------------
// Per-pixel tests and blending

TEST(RasteriserPixel, AlphaTestComparesTheAlphaByteWithTheReference) {
  // Most rows sit on the edge of a comparison: GREATER with reference 129 refuses 129 and passes
  // 130, while GREATEREQUAL passes 129. In the last row the test is off, so even NEVER lets the
  // pixel through.
  const struct {
    DWORD enabled, func, reference, alpha;
    bool drawn;
  } cases[] = {
      {TRUE, D3DCMP_GREATER, 0, 0, false},         {TRUE, D3DCMP_GREATER, 0, 1, true},
      {TRUE, D3DCMP_GREATER, 129, 129, false},     {TRUE, D3DCMP_GREATER, 129, 130, true},
      {TRUE, D3DCMP_GREATEREQUAL, 129, 129, true}, {TRUE, D3DCMP_LESS, 100, 99, true},
      {TRUE, D3DCMP_LESS, 100, 100, false},        {TRUE, D3DCMP_EQUAL, 77, 77, true},
      {TRUE, D3DCMP_NOTEQUAL, 77, 77, false},      {TRUE, D3DCMP_NEVER, 0, 255, false},
      {TRUE, D3DCMP_ALWAYS, 255, 0, true},         {FALSE, D3DCMP_NEVER, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.func) + " ref " + std::to_string(c.reference) + " alpha " +
                 std::to_string(c.alpha));
    // A new surface is zeroed, so 0 means that the pixel was refused.
    MemorySurface target(4, 4, kXRGB8888);
    DeviceState state = rendererState(target);
    state.renderStates[D3DRENDERSTATE_ALPHATESTENABLE] = c.enabled;
    state.renderStates[D3DRENDERSTATE_ALPHAFUNC] = c.func;
    state.renderStates[D3DRENDERSTATE_ALPHAREF] = c.reference;
    Rasteriser raster;
    drawStrip(raster, state, kFlatFvf, rectStrip(0, 0, 4, 4, argb(c.alpha, 255, 255, 255)));
    // The unused top byte is compared too: it has to be 0 although the vertex alpha is not.
    EXPECT_EQ(target.at(2, 2), c.drawn ? 0xFFFFFFu : 0u);
  }
}

// Runs eight cases on three depth layouts and checks both surfaces each time, since a pixel can be
// drawn without its depth being stored.
TEST(RasteriserPixel, DepthTestAndWriteOnEveryDepthLayout) {
  // The largest value is a double because a float cannot hold 4294967295 exactly.
  const struct {
    const char* name;
    DDPIXELFORMAT format;
    double largest;     // the largest depth value
    std::uint32_t low;  // bits below the depth (a stencil) to keep
  } layouts[] = {
      {"16", depthFormat(16, 0xFFFF), 65535.0, 0},
      {"32", depthFormat(32, 0xFFFFFFFF), 4294967295.0, 0},
      {"24 over 8 stencil", depthFormat(32, 0xFFFFFF00), 16777215.0, 0x5A},
  };
  // Two rows have side effects to watch. With depth off the pixel is drawn but its depth is not
  // stored, although writing is enabled. In the last row the depth test would pass, but alpha 128
  // is not above 200, so neither colour nor depth may change.
  const struct {
    const char* name;
    DWORD enable, func, write;
    float cleared, z;
    bool drawn, written;
    DWORD alphaRef;  // a reference above the alpha fails the alpha test
  } cases[] = {
      {"less, no write", D3DZB_TRUE, D3DCMP_LESS, FALSE, 0.999f, 0.01f, true, false, 0},
      {"less, write", D3DZB_TRUE, D3DCMP_LESS, TRUE, 0.999f, 0.01f, true, true, 0},
      {"less, equal", D3DZB_TRUE, D3DCMP_LESS, TRUE, 0.5f, 0.5f, false, false, 0},
      {"less or equal, equal", D3DZB_TRUE, D3DCMP_LESSEQUAL, TRUE, 0.5f, 0.5f, true, true, 0},
      {"less, farther", D3DZB_TRUE, D3DCMP_LESS, TRUE, 0.005f, 0.01f, false, false, 0},
      {"always, farther", D3DZB_TRUE, D3DCMP_ALWAYS, TRUE, 0.005f, 0.9f, true, true, 0},
      {"depth off", D3DZB_FALSE, D3DCMP_NEVER, TRUE, 0.005f, 0.9f, true, false, 0},
      {"alpha test fails first", D3DZB_TRUE, D3DCMP_ALWAYS, TRUE, 0.999f, 0.01f, false, false, 200},
  };
  for (const auto& layout : layouts) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(layout.name) + ": " + c.name);
      MemorySurface target(4, 4, kXRGB8888);
      MemorySurface depth(4, 4, layout.format);
      // Puts the stencil bits in place before the clear; the clear and the draw both have to keep
      // them.
      depth.fillWith(layout.low);
      DeviceState state = rendererState(target, &depth);
      DWORD* rs = state.renderStates;
      Rasteriser raster;
      // No rectangles means the whole viewport. The depth has to be in place before the draw that
      // is compared with it.
      raster.clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, c.cleared, state);
      rs[D3DRENDERSTATE_ZENABLE] = c.enable;
      rs[D3DRENDERSTATE_ZFUNC] = c.func;
      rs[D3DRENDERSTATE_ZWRITEENABLE] = c.write;
      // The alpha test is on in all the cases. The strip's alpha is 128, which passes against
      // reference 0 and fails against 200.
      rs[D3DRENDERSTATE_ALPHATESTENABLE] = TRUE;
      rs[D3DRENDERSTATE_ALPHAFUNC] = D3DCMP_GREATER;
      rs[D3DRENDERSTATE_ALPHAREF] = c.alphaRef;
      drawStrip(raster, state, kFlatFvf, rectStrip(0, 0, 4, 4, argb(128, 255, 255, 255), c.z));
      EXPECT_EQ(target.at(1, 1), c.drawn ? 0xFFFFFFu : 0u);
      // Rounds to the nearest step and moves it up to where the mask starts; dwGBitMask shares its
      // storage with the Z mask. For the 24-bit layout 0.5 x 16777215 = 8388607.5 becomes 8388608,
      // and shifted by 8 it is 0x80000000. With the stencil the pixel reads 0x8000005A.
      auto quantise = [&](double z) {
        double steps = std::floor(z * layout.largest + 0.5);
        return static_cast<std::uint32_t>(steps) << std::countr_zero(layout.format.dwGBitMask);
      };
      std::uint32_t expected = quantise(c.written ? c.z : c.cleared) | layout.low;
      EXPECT_EQ(depth.at(1, 1), expected);
      EXPECT_TRUE(depth.untouchedOutside());
    }
  }
}

// Works out each expected colour in fractions of 1, independently of the rasteriser, and compares
// it with the pixel that comes out.
TEST(RasteriserPixel, BlendsMixSourceAndTarget) {
  const D3DCOLOR kSource = argb(96, 200, 100, 40);
  const D3DCOLOR kDest = argb(200, 60, 180, 250);
  const Unit s = unitOf(kSource), d = unitOf(kDest);
  // Builds the blend result for a pair of factors, channel by channel, with the sum held at 1. For
  // source alpha over, red is 200 x 96/255 + 60 x 159/255, about 112.7 of 255. With one and one,
  // each of the four channels passes 1 and saturates: red would be 260.
  auto mixed = [&](auto sourceFactor, auto destFactor) {
    auto channel = [&](double sc, double dc, bool alpha) {
      return std::min(1.0, sc * sourceFactor(sc, dc, alpha) + dc * destFactor(sc, dc, alpha));
    };
    return Unit{channel(s.r, d.r, false), channel(s.g, d.g, false), channel(s.b, d.b, false),
                channel(s.a, d.a, true)};
  };
  auto zero = [](double, double, bool) { return 0.0; };
  auto one = [](double, double, bool) { return 1.0; };
  // The alpha factors give the same number for each channel, alpha included, while the colour
  // factors below use the channel's own value.
  auto srcAlpha = [&](double, double, bool) { return s.a; };
  auto invSrcAlpha = [&](double, double, bool) { return 1 - s.a; };
  auto srcColour = [](double sc, double, bool) { return sc; };
  auto destColour = [](double, double dc, bool) { return dc; };
  // This factor needs the alpha stored in the target, here 200, so the factor is 55/255.
  auto invDestAlpha = [&](double, double, bool) { return 1 - d.a; };
  const struct {
    const char* name;
    DWORD enabled, source, dest;
    Unit expected;
  } cases[] = {
      {"off", FALSE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, s},
      {"source alpha over", TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, mixed(srcAlpha, invSrcAlpha)},
      {"add, saturating", TRUE, D3DBLEND_ONE, D3DBLEND_ONE, mixed(one, one)},
      {"replace", TRUE, D3DBLEND_ONE, D3DBLEND_ZERO, s},
      {"keep", TRUE, D3DBLEND_ZERO, D3DBLEND_ONE, d},
      {"add weighted by source alpha", TRUE, D3DBLEND_SRCALPHA, D3DBLEND_ONE, mixed(srcAlpha, one)},
      {"multiply", TRUE, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, mixed(destColour, zero)},
      {"multiply by source", TRUE, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, mixed(zero, srcColour)},
      {"under", TRUE, D3DBLEND_INVDESTALPHA, D3DBLEND_ONE, mixed(invDestAlpha, one)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The target has an alpha channel, because one of the factors reads it and the blended alpha
    // is compared as well.
    MemorySurface target(4, 4, kARGB8888);
    target.fillWith(kDest);
    DeviceState state = rendererState(target);
    state.renderStates[D3DRENDERSTATE_ALPHABLENDENABLE] = c.enabled;
    state.renderStates[D3DRENDERSTATE_SRCBLEND] = c.source;
    state.renderStates[D3DRENDERSTATE_DESTBLEND] = c.dest;
    Rasteriser raster;
    drawStrip(raster, state, kFlatFvf, rectStrip(0, 0, 4, 4, kSource));
    EXPECT_EQ(target.at(2, 2), colourOf(c.expected));
  }
}

TEST(RasteriserTarget, ClearsAndDrawsIn16And32BitLayouts) {
  // Covers two, three and four bytes a pixel, layouts with and without alpha, and one with red and
  // blue swapped.
  const struct {
    const char* name;
    DDPIXELFORMAT format;
  } formats[] = {
      {"565", kRGB565},
      {"555", kXRGB1555},
      {"1555", rgbFormat(16, 0x8000, 0x7C00, 0x03E0, 0x001F)},
      {"4444", rgbFormat(16, 0xF000, 0x0F00, 0x00F0, 0x000F)},
      {"x888", kXRGB8888},
      {"8888", kARGB8888},
      {"888 packed", rgbFormat(24, 0, 0xFF0000, 0xFF00, 0xFF)},
      {"8888 blue high", rgbFormat(32, 0xFF000000, 0xFF, 0xFF00, 0xFF0000)},
  };
  // The four channels differ from each other in both colours, so swapped channels would give a
  // wrong value.
  const D3DCOLOR kClear = argb(0x40, 0x12, 0x9C, 0xE7);
  const D3DCOLOR kDrawn = argb(0xC8, 255, 128, 3);
  for (const auto& f : formats) {
    SCOPED_TRACE(f.name);
    // The strip covers columns 0 to 2 of 6, so column 1 shows the drawn colour and column 4 still
    // shows the clear. With three bytes a pixel a row is 18 bytes plus 3 of padding, so rows do
    // not start on multiples of four.
    MemorySurface target(6, 4, f.format);
    DeviceState state = rendererState(target);
    Rasteriser raster;
    raster.clear(0, nullptr, D3DCLEAR_TARGET, kClear, 1.0f, state);
    drawStrip(raster, state, kFlatFvf, rectStrip(0, 0, 3, 4, kDrawn));
    EXPECT_EQ(target.at(1, 1), expectedRaw(f.format, kDrawn));
    EXPECT_EQ(target.at(4, 1), expectedRaw(f.format, kClear));
    EXPECT_TRUE(target.untouchedOutside());
  }
}

TEST(RasteriserTarget, BlendingOnA16BitTargetReadsItsChannelsBack) {
  MemorySurface target(4, 4, kRGB565);
  // Raw channel values: red 20 of 31, green 40 of 63, blue 10 of 31.
  target.fillWith((20u << 11) | (40u << 5) | 10u);
  DeviceState state = rendererState(target);
  state.renderStates[D3DRENDERSTATE_ALPHABLENDENABLE] = TRUE;
  state.renderStates[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_SRCALPHA;
  state.renderStates[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_INVSRCALPHA;
  Rasteriser raster;
  drawStrip(raster, state, kFlatFvf, rectStrip(0, 0, 4, 4, argb(64, 255, 0, 100)));
  double a = 64 / 255.0;
  // The stored value is turned into a fraction by its own channel's range, mixed, and rounded back
  // to that range. Red is 1 x 31 x 0.251 + 20 x 0.749, about 22.76, so 23; green comes to 30 and
  // blue to 11. Dividing green by 31 would give a wrong result.
  auto channel = [&](double source, double dest, double largest) {
    return static_cast<std::uint32_t>(std::floor((source * a + dest / largest * (1 - a)) * largest + 0.5));
  };
  std::uint32_t expected =
      (channel(1.0, 20, 31) << 11) | (channel(0.0, 40, 63) << 5) | channel(100 / 255.0, 10, 31);
  EXPECT_EQ(target.at(2, 2), expected);
}

TEST(RasteriserTarget, ClearCutsRectanglesToTheViewportAndSurface) {
  MemorySurface target(10, 8, kXRGB8888);
  MemorySurface depth(10, 8, depthFormat(32, 0xFFFFFF00));
  // Stencil bits below the depth, which a clear of depth alone must keep.
  depth.fillWith(0x33);
  DeviceState state = rendererState(target, &depth);
  // The viewport covers x 1 to 8 and y 1 to 6, which leaves a border of one pixel on each side.
  state.viewport.dwX = 1;
  state.viewport.dwY = 1;
  state.viewport.dwWidth = 8;
  state.viewport.dwHeight = 6;
  Rasteriser raster;
  // The right and bottom edges are exclusive. Cut to the viewport, the first rectangle leaves x 1
  // to 2 and y 1 to 2, the second x 6 to 8 and y 5 to 6. In the third the left edge 5 lies past
  // the right edge 4.
  const D3DRECT rects[] = {{-5, -5, 3, 3}, {6, 5, 100, 100}, {5, 2, 4, 3} /* inverted: nothing */};
  raster.clear(3, rects, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00FFFFFF, 0.25f, state);
  // 0.25 x (2^24 - 1) = 4194303.75
  const std::uint32_t clearedDepth = (4194304u << 8) | 0x33;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 10; ++x) {
      bool inViewport = x >= 1 && x < 9 && y >= 1 && y < 7;
      // The lower bounds of the first rectangle and the upper bounds of the second are left to
      // inViewport.
      bool inRect = (x < 3 && y < 3) || (x >= 6 && y >= 5);
      bool cleared = inViewport && inRect;
      ASSERT_EQ(target.at(x, y), cleared ? 0xFFFFFFu : 0u) << x << "," << y;
      ASSERT_EQ(depth.at(x, y), cleared ? clearedDepth : 0x33u) << x << "," << y;
    }
  }
  // No rectangles: the whole viewport.
  raster.clear(0, nullptr, D3DCLEAR_TARGET, 0x00010203, 0, state);
  // The first and the last pixel of the viewport, then the pixels diagonally outside those
  // corners.
  EXPECT_EQ(target.at(1, 1), 0x010203u);
  EXPECT_EQ(target.at(8, 6), 0x010203u);
  EXPECT_EQ(target.at(9, 7), 0u);
  EXPECT_EQ(target.at(0, 0), 0u);
  EXPECT_TRUE(target.untouchedOutside());
  EXPECT_TRUE(depth.untouchedOutside());
}

// ---------------------------------------------------------------------------
// Clipping and hostile coordinates

TEST(RasteriserClipping, DrawingStaysInsideTheViewportWhateverTheCoordinates) {
  // The largest float is kept apart from 1e30 because the difference between its negative and
  // positive values overflows to infinity, while that of 1e30 does not.
  const float big = 1e30f, huge = std::numeric_limits<float>::max();
  const struct {
    const char* name;
    std::vector<D3DTLVERTEX_FLAT> triangle;
    // With both flags false a case checks just that nothing outside the viewport changes, as for
    // the largest floats. The first triangle covers the viewport because its long edge runs along
    // x + y = 30, while the viewport's far pixel (9, 7) adds up to 16. A NaN or an infinity in a
    // position drops the triangle, but a NaN in depth or rhw does not.
    bool coversViewport;  // every viewport pixel drawn
    bool drawsNothing;
  } cases[] = {
      {"partly off every side", {flat(-30, -30, ~0u), flat(60, -30, ~0u), flat(-30, 60, ~0u)}, true, false},
      {"wholly off", {flat(-100, -100, ~0u), flat(-50, -100, ~0u), flat(-100, -50, ~0u)}, false, true},
      {"beyond the guard band",
       {flat(-big, -big, ~0u), flat(big, -big, ~0u), flat(-big, 3 * big, ~0u)},
       true,
       false},
      {"largest floats",
       {flat(-huge, -huge, ~0u), flat(huge, -huge, ~0u), flat(-huge, huge, ~0u)},
       false,
       false},
      {"one far corner", {flat(2, 3, ~0u), flat(9, 3, ~0u), flat(1e20f, 1e20f, ~0u)}, false, false},
      {"NaN corner", {flat(kNaN, 0, ~0u), flat(50, 0, ~0u), flat(0, 50, ~0u)}, false, true},
      {"infinite corner", {flat(-kInf, 0, ~0u), flat(50, 0, ~0u), flat(0, 50, ~0u)}, false, true},
      {"NaN depth and rhw",
       {flat(-30, -30, ~0u, kNaN, kNaN), flat(60, -30, ~0u, kNaN), flat(-30, 60, ~0u)},
       true,
       false},
      {"degenerate", {flat(1, 1, ~0u), flat(5, 5, ~0u), flat(9, 9, ~0u)}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySurface target(16, 12, kXRGB8888);
    MemorySurface depth(16, 12, depthFormat(16, 0xFFFF));
    DeviceState state = rendererState(target, &depth);
    // The comparison refuses nothing and depth is written, so a NaN depth cannot hide the
    // triangle, and a write outside the viewport can show in the depth surface too.
    state.renderStates[D3DRENDERSTATE_ZFUNC] = D3DCMP_ALWAYS;
    state.renderStates[D3DRENDERSTATE_ZWRITEENABLE] = TRUE;
    state.viewport.dwX = 2;
    state.viewport.dwY = 3;
    state.viewport.dwWidth = 8;
    state.viewport.dwHeight = 5;
    Rasteriser raster;
    // A null index pointer with count 0 takes the vertices in order.
    raster.draw(D3DPT_TRIANGLELIST, kFlatFvf, c.triangle.data(), 3, nullptr, 0, state);
    int drawn = 0;
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 16; ++x) {
        // The viewport set above: x from 2 up to 10 and y from 3 up to 8, ends excluded.
        bool inViewport = x >= 2 && x < 10 && y >= 3 && y < 8;
        if (!inViewport) {
          ASSERT_EQ(target.at(x, y), 0u) << x << "," << y;
        }
        if (!inViewport) {
          ASSERT_EQ(depth.at(x, y), 0u) << x << "," << y;
        }
        if (inViewport && c.coversViewport) {
          ASSERT_EQ(target.at(x, y), 0xFFFFFFu) << x << "," << y;
        }
        // The pixels outside were just found to be 0, so this counts drawn pixels of the viewport.
        drawn += target.at(x, y) != 0;
      }
    }
    if (c.drawsNothing) {
      EXPECT_EQ(drawn, 0);
    }
    EXPECT_TRUE(target.untouchedOutside());
    EXPECT_TRUE(depth.untouchedOutside());
    // Each Lock has to be matched by an Unlock, including in the cases that draw nothing.
    EXPECT_EQ(target.locks, 0);
    EXPECT_EQ(depth.locks, 0);
  }
}

TEST(RasteriserClipping, HostileTextureCoordinatesSampleInsideTheTexture) {
  MemorySurface texture(4, 4, kARGB8888);
  texture.fillWith(0xFF808080);
  // The four addressing modes: wrap, mirror, clamp and border.
  for (DWORD address : {1u, 2u, 3u, 4u}) {
    // 3e9 is finite and looks harmless next to the others, but it is past the largest 32-bit
    // signed integer, about 2.1e9, so converting it directly to an int would overflow.
    for (float u : {kNaN, kInf, -kInf, 1e30f, -1e30f, 3e9f}) {
      SCOPED_TRACE(std::to_string(address) + " " + std::to_string(u));
      MemorySurface target(4, 4, kARGB8888);
      DeviceState state = texturedState(target, texture);
      state.stageStates[0][D3DTSS_ADDRESS] = address;
      // Linear filtering also reads the neighbouring texels, so their positions have to be brought
      // into the texture as well.
      state.stageStates[0][D3DTSS_MAGFILTER] = D3DTFG_LINEAR;
      state.stageStates[0][D3DTSS_MINFILTER] = D3DTFN_LINEAR;
      state.renderStates[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = TRUE;
      Rasteriser raster;
      // The strange values sit in u at some corners and in v at another, and interpolation spreads
      // them over the strip.
      std::vector v{tex1(0, 0, ~0u, u, 0), tex1(4, 0, ~0u, 0, u, kNaN), tex1(0, 4, ~0u, 1, 1, 0),
                    tex1(4, 4, ~0u, u, u, -1)};
      drawStrip(raster, state, kTex1Fvf, v);
      EXPECT_TRUE(texture.untouchedOutside());
      EXPECT_TRUE(target.untouchedOutside());
    }
  }
}

TEST(RasteriserClipping, BadIndicesAndFormatsDrawNothing) {
  MemorySurface target(8, 8, kXRGB8888);
  DeviceState state = rendererState(target);
  Rasteriser raster;
  std::vector v = rectStrip(0, 0, 8, 8, ~0u);
  // An index past the vertices drops its triangle only.
  std::vector<WORD> indices{0, 1, 9, 1, 3, 2};
  // The first triangle uses index 9 with four vertices and is dropped. The second, 1, 3, 2, is the
  // lower right half, so (6, 6) is drawn and (1, 1) is not.
  raster.draw(D3DPT_TRIANGLELIST, kFlatFvf, v.data(), 4, indices.data(), 6, state);
  EXPECT_EQ(target.at(1, 1), 0u);
  EXPECT_EQ(target.at(6, 6), 0xFFFFFFu);
  // Back to black, so that a pixel from any of the five calls below would show.
  target.fillWith(0);
  // Untransformed positions and empty calls are not drawn.
  raster.draw(D3DPT_TRIANGLESTRIP, D3DFVF_XYZ | D3DFVF_DIFFUSE, v.data(), 4, nullptr, 0, state);
  raster.draw(D3DPT_TRIANGLESTRIP, kFlatFvf, nullptr, 4, nullptr, 0, state);
  raster.draw(D3DPT_TRIANGLESTRIP, kFlatFvf, v.data(), 0, nullptr, 0, state);
  // Two vertices do not make a triangle.
  raster.draw(D3DPT_TRIANGLESTRIP, kFlatFvf, v.data(), 2, nullptr, 0, state);
  // 99 is no primitive type, so there is no rule for joining the vertices.
  raster.draw(static_cast<D3DPRIMITIVETYPE>(99), kFlatFvf, v.data(), 4, nullptr, 0, state);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) ASSERT_EQ(target.at(x, y), 0u);
  }
  EXPECT_EQ(target.locks, 0);
}

TEST(RasteriserClipping, SurfacesThatCannotBeLockedAreLeftAlone) {
  MemorySurface target(4, 4, kXRGB8888);
  MemorySurface texture(1, 1, kXRGB8888);
  // The texel, the vertex colour and white are three different values, so the pixel tells which of
  // them was used.
  texture.set(0, 0, 0x00112233);
  DeviceState state = texturedState(target, texture);
  Rasteriser raster;
  std::vector v{tex1(0, 0, 0xFF405060, 0, 0), tex1(4, 0, 0xFF405060, 1, 0), tex1(0, 4, 0xFF405060, 0, 1),
                tex1(4, 4, 0xFF405060, 1, 1)};
  // A busy texture reads as white: the stage selects white.
  texture.failLock = true;
  drawStrip(raster, state, kTex1Fvf, v);
  EXPECT_EQ(target.at(1, 1), 0xFFFFFFu);
  texture.failLock = false;
  // A busy target draws nothing.
  target.fillWith(0);
  // Both the draw and the clear would leave white pixels, so black afterwards shows that each of
  // them gave up when the lock failed.
  target.failLock = true;
  drawStrip(raster, state, kTex1Fvf, v);
  raster.clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 0, state);
  target.failLock = false;
  EXPECT_EQ(target.at(1, 1), 0u);
  // A failed Lock must not be followed by an Unlock, and the locks that succeeded must have been
  // given back.
  EXPECT_EQ(texture.locks, 0);
  EXPECT_EQ(target.locks, 0);
}

// ---------------------------------------------------------------------------
// Lines and points

TEST(RasteriserLines, LinesStepAlongTheirLongerAxis) {
  using Pixels = std::set<std::pair<int, int>>;
  // Pixel centres lie on whole coordinates and halves round up. In the steep line x is 1 + y/4:
  // 1.25 at row 1 gives column 1, 1.5 at row 2 gives column 2. The line between centres runs from
  // 0.4 to 3.6, so from pixel 0 to pixel 4.
  const struct {
    const char* name;
    float x0, y0, x1, y1;
    // When FALSE, the pixel at the second vertex is left out, whichever way the line runs: from
    // (4, 2) to (0, 0) it is (0, 0) that goes. A line of one point then has nothing left.
    DWORD lastPixel;
    Pixels expected;
  } cases[] = {
      {"horizontal", 1, 1, 5, 1, TRUE, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}},
      {"horizontal without its last pixel", 1, 1, 5, 1, FALSE, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {"vertical", 2, 1, 2, 4, TRUE, {{2, 1}, {2, 2}, {2, 3}, {2, 4}}},
      {"diagonal", 0, 0, 3, 3, TRUE, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      // at x = 1 and 3 the line is half-way between rows, which rounds down the screen
      {"shallow", 0, 0, 4, 2, TRUE, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {"shallow backwards", 4, 2, 0, 0, TRUE, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {"backwards without its last pixel", 4, 2, 0, 0, FALSE, {{1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {"steep", 1, 0, 2, 4, TRUE, {{1, 0}, {1, 1}, {2, 2}, {2, 3}, {2, 4}}},
      {"between centres", 0.4f, 0.4f, 3.6f, 0.4f, TRUE, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
      {"one point", 3, 3, 3, 3, TRUE, {{3, 3}}},
      {"one point without its last pixel", 3, 3, 3, 3, FALSE, {}},
      {"across the whole surface",
       -1e30f,
       4,
       1e30f,
       4,
       TRUE,
       {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {8, 4}, {9, 4}}},
      {"off the surface", -5, -5, -1, 20, TRUE, {}},
      {"NaN end", kNaN, 1, 5, 1, TRUE, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySurface target(10, 10, kXRGB8888);
    DeviceState state = rendererState(target);
    state.renderStates[D3DRENDERSTATE_LASTPIXEL] = c.lastPixel;
    Rasteriser raster;
    std::vector v{flat(c.x0, c.y0, ~0u), flat(c.x1, c.y1, ~0u)};
    raster.draw(D3DPT_LINELIST, kFlatFvf, v.data(), 2, nullptr, 0, state);
    // Compared as a set, so an extra pixel fails the case just as a missing one does.
    Pixels drawn;
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 10; ++x) {
        if (target.at(x, y)) drawn.insert({x, y});
      }
    }
    EXPECT_EQ(drawn, c.expected);
    EXPECT_TRUE(target.untouchedOutside());
  }
}

TEST(RasteriserLines, IndexedLinesInterpolateColourAndDepth) {
  MemorySurface target(10, 10, kXRGB8888);
  MemorySurface depth(10, 10, depthFormat(16, 0xFFFF));
  DeviceState state = rendererState(target, &depth);
  state.renderStates[D3DRENDERSTATE_ZWRITEENABLE] = TRUE;
  state.renderStates[D3DRENDERSTATE_ZFUNC] = D3DCMP_ALWAYS;
  Rasteriser raster;
  // Two edges of a box sharing corner 0, as the box outline draws them.
  std::vector v{flat(1, 1, argb(255, 0, 0, 0), 0.0f), flat(5, 1, argb(255, 200, 0, 0), 1.0f),
                flat(1, 5, argb(255, 0, 200, 0), 1.0f)};
  // Four indices make two separate lines, 0 to 1 and 0 to 2.
  std::vector<WORD> edges{0, 1, 0, 2};
  raster.draw(D3DPT_LINELIST, kFlatFvf, v.data(), 3, edges.data(), 4, state);
  // Each line has five pixels, and step i is i/4 of the way. Colour rises by 200/4 = 50 a step, in
  // red along x and in green along y. Depth at step 1 is 16383.75, which rounds to 16384.
  for (int i = 0; i <= 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(target.at(1 + i, 1), (50u * i) << 16) << "along x";
    // Step 0 is the shared corner, which the check along x has just read.
    if (i > 0) {
      EXPECT_EQ(target.at(1, 1 + i), (50u * i) << 8) << "along y";
    }
    // depth i / 4 of 65535
    EXPECT_EQ(depth.at(1 + i, 1), static_cast<std::uint32_t>(std::floor(i / 4.0 * 65535 + 0.5)));
  }
}

TEST(RasteriserLines, PointsDrawTheNearestPixel) {
  MemorySurface target(4, 4, kXRGB8888);
  DeviceState state = rendererState(target);
  Rasteriser raster;
  // The first point rounds to (1, 3). The second is off the left side and the third has no
  // position. The last rounds from 3.5 to column 4, one past the surface, so one pixel is drawn in
  // total.
  std::vector v{flat(1.4f, 2.6f, ~0u), flat(-3, 1, ~0u), flat(kNaN, 1, ~0u), flat(3.5f, 0.49f, ~0u)};
  raster.draw(D3DPT_POINTLIST, kFlatFvf, v.data(), 4, nullptr, 0, state);
  int drawn = 0;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) drawn += target.at(x, y) != 0;
  }
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(target.at(1, 3), 0xFFFFFFu);
  EXPECT_TRUE(target.untouchedOutside());
}

// ---------------------------------------------------------------------------
// Through the device

TEST(RasteriserDevice, ATileDrawnThroughTheDeviceShowsItsTexelsOneToOne) {
  // Two 8 x 8 tiles side by side, each drawn as the renderer draws a tile:
  // two five-vertex strips, corners half a pixel past the tile position,
  // texture modulated by white, bilinear magnification. Pixel
  // (position + 1 + i, position + 1 + j) then shows texel (i, j) exactly.
  DeviceSettings& settings = deviceSettings();
  // The settings are shared by the whole program, so they are reset here and again at the end to
  // keep one test from changing another.
  settings.reset();
  settings.record = false;
  MemorySurface target(20, 12, kRGB565);
  MemorySurface depth(20, 12, depthFormat(16, 0xFFFF));
  // Attached before the device is made, since the device asks the target for its depth surface
  // through GetAttachedSurface.
  target.attached = &depth;
  TexelGrid grid{8};
  MemorySurface texture = makeTexture(grid);
  RecordingDevice* device = createRecordingDevice(&target);
  ASSERT_NE(device, nullptr);
  // The device takes ownership of the rasteriser and passes its clears and draws on to it.
  device->setBackend(std::make_unique<Rasteriser>());
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  // The left and right strips of a tile are mirror images and wind in opposite directions, so
  // culling either direction would lose half of each tile.
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESS);
  device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  // Bilinear filtering gives a plain texel only when the sample falls on its centre. At pixel 1 of
  // the first tile u is (1 - 0.5) / 8 = 0.5/8, the centre of texel 0.
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetTexture(0, &texture);
  D3DRECT all{0, 0, 20, 12};
  device->Clear(1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 0.999f, 0);
  for (int tile = 0; tile < 2; ++tile) {
    // The second tile starts at 8.5, where the first one ends. That edge lies between pixels 8 and
    // 9, so no pixel belongs to both tiles.
    float x0 = tile * 8 + 0.5f, y0 = 0.5f, x1 = x0 + 8, y1 = y0 + 8, xm = x0 + 4, ym = y0 + 4;
    // One strip for each half of the tile; both halves end on the middle line xm.
    for (float side : {x0, x1}) {
      // The exact comparison holds because side is a copy of x0 or x1.
      float us = side == x0 ? 0.0f : 1.0f;
      D3DTLVERTEX_TEX1 strip[5] = {tex1(side, y0, ~0u, us, 0), tex1(xm, y0, ~0u, 0.5f, 0),
                                   tex1(side, ym, ~0u, us, 0.5f), tex1(xm, y1, ~0u, 0.5f, 1),
                                   tex1(side, y1, ~0u, us, 1)};
      // Nearer than the cleared 0.999, so the LESS test passes.
      for (auto& v : strip) v.sz = 0.01f;
      ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kTex1Fvf, strip, 5, 0), D3D_OK);
    }
  }
  device->EndScene();
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 20; ++x) {
      // Takes the pixel back to its tile and texel: x = 9 is tile 1, i = 0. In column 0 the
      // remainder is -1, so the texel is looked up only for pixels inside.
      int tile = (x - 1) / 8, i = (x - 1) % 8, j = y - 1;
      bool inside = x >= 1 && x <= 16 && y >= 1 && y <= 8;
      D3DCOLOR expected = inside ? grid.texel(i, j) : 0xFF000000;
      ASSERT_EQ(target.at(x, y), expectedRaw(kRGB565, expected)) << x << "," << y << " tile " << tile;
      // 0.999 x 65535 = 65469.47, rounded to 65469. It has to hold under the tiles as well,
      // because depth writing is off.
      ASSERT_EQ(depth.at(x, y), 65469u) << "0.999 of 65535, no depth writes";
    }
  }
  // Released before the lock counts are read, and while the surfaces, which are local variables,
  // still exist.
  device->Release();
  EXPECT_EQ(target.locks, 0);
  EXPECT_EQ(texture.locks, 0);
  EXPECT_TRUE(target.untouchedOutside());
  settings.reset();
}

TEST(RasteriserDevice, DepthWrittenByOnePassHidesLaterDrawing) {
  // The sprite pass writes depth 0.005 where its alpha passes the test;
  // later drawing at 0.01 under the frame's LESS test stays behind it.
  DeviceSettings& settings = deviceSettings();
  settings.reset();
  settings.record = false;
  MemorySurface target(8, 4, kXRGB8888);
  MemorySurface depth(8, 4, depthFormat(16, 0xFFFF));
  // No call below turns depth testing on: it rests on the depth surface being attached before the
  // device is made.
  target.attached = &depth;
  RecordingDevice* device = createRecordingDevice(&target);
  ASSERT_NE(device, nullptr);
  device->setBackend(std::make_unique<Rasteriser>());
  device->BeginScene();
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESS);
  device->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, TRUE);
  device->SetRenderState(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATER);
  device->SetRenderState(D3DRENDERSTATE_ALPHAREF, 129);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  // Without a texture, the alpha that is tested has to come from the vertex colour.
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 0.999f, 0);
  device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
  // Left half passes the alpha test (200 > 129), right half does not.
  auto left = rectStrip(0, 0, 4, 4, argb(200, 0, 0, 0), 0.005f);
  // Alpha 100 is not above 129, so the right half is refused before its depth is stored and stays
  // at the cleared 0.999.
  auto right = rectStrip(4, 0, 8, 4, argb(100, 0, 0, 0), 0.005f);
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kFlatFvf, left.data(), 4, 0);
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kFlatFvf, right.data(), 4, 0);
  // The later drawing tests against the stored depth without changing it.
  device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
  // On the left 0.01 is not less than 0.005, so the strip is hidden; on the right 0.01 is less
  // than 0.999 and it shows white.
  auto later = rectStrip(0, 0, 8, 4, argb(255, 255, 255, 255), 0.01f);
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kFlatFvf, later.data(), 4, 0);
  device->EndScene();
  EXPECT_EQ(target.at(1, 1), 0u);
  EXPECT_EQ(target.at(6, 1), 0xFFFFFFu);
  device->Release();
  settings.reset();
}

}  // namespace
