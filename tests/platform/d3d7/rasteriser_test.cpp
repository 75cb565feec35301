// The software rasteriser behind the Direct3D 7 device: which pixels a
// primitive covers, how colours and texture coordinates are interpolated,
// texture look-up and the texture stages.

#include "platform/d3d7/rasteriser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d7/d3d7.h"
#include "tests/platform/d3d7/rasteriser_test_support.h"

using namespace raster_test;

namespace {

// ---------------------------------------------------------------------------
// Coverage

// Draws with an additive blend of blue 1 so each pixel's blue counts how
// often it was covered.
class CoverageTest : public testing::Test {
 protected:
  // The state is built from the target, so the target must be constructed first; members are
  // constructed in declaration order, whatever order this list has.
  CoverageTest() : target(24, 16, kXRGB8888), state(rendererState(target)) { useAdditiveBlend(state); }
  // Blue is the low byte. With blending additive and each draw adding 1, the byte is the number of
  // times the pixel was hit since the last fill, which stays exact while the count is below 256.
  int coverage(int x, int y) const { return static_cast<int>(target.at(x, y) & 0xFF); }

  // Keep this above the state, whose initialiser takes the target.
  MemorySurface target;
  DeviceState state;
  Rasteriser raster;
};

// Pixel centres sit on whole coordinates, and a centre on the left or top edge counts while one on
// the right or bottom does not. Corners 0.5 to 4.5 therefore cover x 1 to 4, corners 1 to 5 also
// cover 1 to 4, and 3.2 to 3.9 covers nothing because no whole number lies between them.
TEST_F(CoverageTest, AxisAlignedQuadsCoverThePixelsWhoseCentresLieInside) {
  const struct {
    const char* name;
    float x0, y0, x1, y1;
  } quads[] = {
      {"whole corners", 1, 1, 5, 4},
      {"half-pixel corners", 0.5f, 0.5f, 4.5f, 3.5f},
      {"fractional corners", 0.3f, 1.7f, 6.2f, 5.0f},
      {"off the top left", -3, -2, 2, 2},
      {"off the bottom right", 20, 12, 40, 30},
      {"thinner than a pixel between centres", 3.2f, 2.0f, 3.9f, 6.0f},
  };
  const D3DCOLOR one = argb(255, 0, 0, 1);
  // Each quad is built four ways. The two strips split along the diagonal from top right to bottom
  // left with opposite windings; the list and the fan split from top left to bottom right. The
  // covered pixels must not depend on the split, and both windings must be drawn, so the state
  // must not cull either.
  enum Shape { strip, otherDiagonalList, indexedFan, reversedStrip };
  for (const auto& q : quads) {
    for (Shape shape : {strip, otherDiagonalList, indexedFan, reversedStrip}) {
      SCOPED_TRACE(std::string(q.name) + " shape " + std::to_string(shape));
      // The blend adds to what is already there, so counts from the previous shape would carry
      // over without this.
      target.fillWith(0);
      D3DTLVERTEX_FLAT tl = flat(q.x0, q.y0, one), tr = flat(q.x1, q.y0, one);
      D3DTLVERTEX_FLAT bl = flat(q.x0, q.y1, one), br = flat(q.x1, q.y1, one);
      if (shape == strip) {
        drawStrip(raster, state, kFlatFvf, std::vector{tl, tr, bl, br});
      } else if (shape == reversedStrip) {
        drawStrip(raster, state, kFlatFvf, std::vector{tl, bl, tr, br});
      } else if (shape == otherDiagonalList) {
        // Triangles (tl, tr, br) and (tl, br, bl): the shared edge is the diagonal that the strips
        // do not use.
        std::vector v{tl, tr, br, tl, br, bl};
        raster.draw(D3DPT_TRIANGLELIST, kFlatFvf, v.data(), 6, nullptr, 0, state);
      } else {
        std::vector v{br, bl, tl, tr};
        // The vertices are stored from br onwards; the indices make tl the hub, giving triangles
        // (tl, tr, br) and (tl, br, bl). This is the indexed path, while the other shapes pass a
        // null index pointer.
        std::vector<WORD> fan{2, 3, 0, 1};
        raster.draw(D3DPT_TRIANGLEFAN, kFlatFvf, v.data(), 4, fan.data(), 4, state);
      }
      for (int y = 0; y < target.height(); ++y) {
        for (int x = 0; x < target.width(); ++x) {
          // Half-open on both axes, so that a centre exactly on an edge belongs to one side only.
          bool inside = q.x0 <= x && x < q.x1 && q.y0 <= y && y < q.y1;
          // A count of 2 would mean that both triangles claimed a pixel on the shared diagonal,
          // and 0 inside the quad that neither did; a plain filled-or-not test would miss the
          // first.
          ASSERT_EQ(coverage(x, y), inside ? 1 : 0) << x << "," << y;
        }
      }
      // Matters most for the two quads that hang over the edges of the target, where unclipped
      // spans would write beyond the pixels.
      EXPECT_TRUE(target.untouchedOutside());
    }
  }
}

TEST_F(CoverageTest, AdjacentTilesMeetWithoutOverlapOrGap) {
  // Tiles placed the way the renderer places them: corners half a pixel
  // past whole coordinates.
  const D3DCOLOR one = argb(255, 0, 0, 1);
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 4; ++i) {
      // Tile 0 runs from 0.5 to 5.5 and covers x 1 to 5; tile 1 starts at 5.5 and covers 6 to 10.
      // No pixel centre lies on an outer edge, so a rounding slip shows up as a column counted
      // twice or not at all.
      float x0 = i * 5 + 0.5f, y0 = j * 4 + 0.5f;
      drawStrip(raster, state, kFlatFvf, rectStrip(x0, y0, x0 + 5, y0 + 4, one));
    }
  }
  for (int y = 0; y < target.height(); ++y) {
    for (int x = 0; x < target.width(); ++x) {
      // Four tiles of 5 columns give x 1 to 20 and three of 4 rows give y 1 to 12. The rest of the
      // 24 x 16 target must stay at 0, which catches tiles that spill outwards.
      bool inside = x >= 1 && x <= 20 && y >= 1 && y <= 12;
      ASSERT_EQ(coverage(x, y), inside ? 1 : 0) << x << "," << y;
    }
  }
}

TEST_F(CoverageTest, ADiamondTilingCoversEveryPixelExactlyOnce) {
  // Diamonds of half-width 4 and half-height 2 centred on (4m, 2n) with
  // m + n even tile the plane with slanted shared edges; shifted by a
  // fraction so that edges pass through and beside pixel centres.
  const D3DCOLOR one = argb(255, 0, 0, 1);
  // Zero puts slanted edges exactly through pixel centres, where the tie between neighbouring
  // diamonds must go to one of them.
  for (float shift : {0.0f, 0.25f, 0.5f}) {
    SCOPED_TRACE(shift);
    target.fillWith(0);
    // The ranges run past the target on all sides: unshifted centres span x -8 to 32 and y -4 to
    // 20, so border pixels are covered by whole diamonds too.
    for (int n = -2; n <= 10; ++n) {
      for (int m = -2; m <= 8; ++m) {
        // The centres with m + n odd form a second complete tiling; drawing them as well would
        // raise every count to 2.
        if ((m + n) % 2 != 0) continue;
        // Halving the vertical shift slides the diamonds along their falling edges, which follow x
        // - 2y = constant and so keep passing through pixel centres. Rising edges follow x + 2y =
        // constant and move by twice the shift: x + 2y = 4 becomes 4.5, which no whole pixel
        // satisfies, at shift 0.25, and 5, which (3, 1) satisfies, at shift 0.5.
        float cx = 4.0f * m + shift, cy = 2.0f * n + shift * 0.5f;
        // Strip order top, right, left, bottom splits the diamond along its horizontal middle. At
        // shift 0 that edge lies on a pixel row, so the split is tested for double coverage as
        // well as the outline.
        std::vector v{flat(cx, cy - 2, one), flat(cx + 4, cy, one), flat(cx - 4, cy, one),
                      flat(cx, cy + 2, one)};
        drawStrip(raster, state, kFlatFvf, v);
      }
    }
    for (int y = 0; y < target.height(); ++y) {
      for (int x = 0; x < target.width(); ++x) ASSERT_EQ(coverage(x, y), 1) << x << "," << y;
    }
  }
}

TEST_F(CoverageTest, CullingDropsTrianglesByTheirTurnOnScreen) {
  // (0,0) (8,0) (0,8) turns clockwise on a screen whose y runs down.
  const D3DCOLOR one = argb(255, 0, 0, 1);
  std::vector clockwise{flat(0, 0, one), flat(8, 0, one), flat(0, 8, one)};
  // The same corners with the last two swapped, so only the turn differs between the two
  // triangles.
  std::vector counter{flat(0, 0, one), flat(0, 8, one), flat(8, 0, one)};
  const struct {
    DWORD cull;
    // The cull mode names the turn that is dropped: D3DCULL_CW removes the clockwise triangle and
    // keeps the other.
    bool clockwiseDrawn, counterDrawn;
  } cases[] = {{D3DCULL_NONE, true, true}, {D3DCULL_CW, false, true}, {D3DCULL_CCW, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cull);
    state.renderStates[D3DRENDERSTATE_CULLMODE] = c.cull;
    target.fillWith(0);
    raster.draw(D3DPT_TRIANGLELIST, kFlatFvf, clockwise.data(), 3, nullptr, 0, state);
    // (1, 1) is well inside both triangles, clear of the edge x + y = 8, so the result depends on
    // culling and not on edge rules.
    EXPECT_EQ(coverage(1, 1), c.clockwiseDrawn ? 1 : 0);
    target.fillWith(0);
    raster.draw(D3DPT_TRIANGLELIST, kFlatFvf, counter.data(), 3, nullptr, 0, state);
    EXPECT_EQ(coverage(1, 1), c.counterDrawn ? 1 : 0);
  }
}

// ---------------------------------------------------------------------------
// Interpolation

TEST(RasteriserInterpolation, GouraudColourFollowsTheCorners) {
  MemorySurface target(16, 16, kARGB8888);
  DeviceState state = rendererState(target);
  Rasteriser raster;
  // Red, opaque at (0,0); green, alpha 128 at (8,0); blue, transparent at
  // (0,8): at (x, y) the weights are green x/8, blue y/8, red the rest.
  std::vector v{flat(0, 0, argb(255, 255, 0, 0)), flat(8, 0, argb(128, 0, 255, 0)),
                flat(0, 8, argb(0, 0, 0, 255))};
  raster.draw(D3DPT_TRIANGLELIST, kFlatFvf, v.data(), 3, nullptr, 0, state);
  // All points have x + y below 8, which keeps them off the slanted edge; (0, 0) is the corner
  // itself and must give its colour unmixed.
  const int points[][2] = {{0, 0}, {1, 2}, {5, 1}, {2, 5}, {3, 3}};
  for (const auto& p : points) {
    SCOPED_TRACE(std::to_string(p[0]) + "," + std::to_string(p[1]));
    double g = p[0] / 8.0, b = p[1] / 8.0, r = 1.0 - g - b;
    // At (5, 1) the weights are red 2/8, green 5/8 and blue 1/8. Alpha is then (0.25 x 255 + 0.625
    // x 128) / 255, about 0.564; the blue corner adds nothing because its alpha is 0.
    Unit expected{r, g, b, (r * 255 + g * 128) / 255.0};
    EXPECT_EQ(target.at(p[0], p[1]), colourOf(expected));
  }
  // The left and top edges are inclusive but the far ends are not, so these corners keep the zero
  // of a new target.
  EXPECT_EQ(target.at(8, 0), 0u) << "right corner is outside";
  EXPECT_EQ(target.at(0, 8), 0u) << "bottom corner is outside";
}

TEST(RasteriserInterpolation, AQuadCentreTakesTheMeanOfTheSharedDiagonal) {
  MemorySurface target(16, 16, kARGB8888);
  DeviceState state = rendererState(target);
  Rasteriser raster;
  const D3DCOLOR c0 = argb(255, 10, 20, 30), c1 = argb(255, 200, 0, 100), c2 = argb(255, 0, 100, 50),
                 c3 = argb(255, 80, 90, 100);
  // The strip's triangles are (0, 1, 2) and (1, 3, 2). At (4, 4) only corners 1 and 2 have weight,
  // half each: red (200 + 0) / 2 = 100, green (0 + 100) / 2 = 50, blue (100 + 50) / 2 = 75. Either
  // triangle must give this, whichever one owns the pixel.
  drawStrip(raster, state, kFlatFvf,
            std::vector{flat(0, 0, c0), flat(8, 0, c1), flat(0, 8, c2), flat(8, 8, c3)});
  EXPECT_EQ(target.at(0, 0), c0);
  // The centre lies on the diagonal from corner 1 to corner 2.
  EXPECT_EQ(target.at(4, 4), argb(255, 100, 50, 75));
  // (7, 7) in the second triangle (1, 3, 2): weights corner 3 = 1 - (8-x)/8
  // - (8-y)/8, corner 1 = (8-y)/8, corner 2 = (8-x)/8.
  double w1 = 1.0 / 8, w2 = 1.0 / 8, w3 = 1 - w1 - w2;
  Unit a = unitOf(c1), b = unitOf(c2), c = unitOf(c3);
  // With weights 1/8, 1/8 and 3/4 this gives red 25 + 0 + 60 = 85, green 0 + 12.5 + 67.5 = 80 and
  // blue 12.5 + 6.25 + 75 = 93.75. Corner 0 has no part in it.
  Unit expected{a.r * w1 + b.r * w2 + c.r * w3, a.g * w1 + b.g * w2 + c.g * w3,
                a.b * w1 + b.b * w2 + c.b * w3, 1};
  EXPECT_EQ(target.at(7, 7), colourOf(expected));
}

TEST(RasteriserInterpolation, FlatShadingTakesTheFirstCornerOfEachTriangle) {
  MemorySurface target(16, 16, kARGB8888);
  DeviceState state = rendererState(target);
  state.renderStates[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_FLAT;
  Rasteriser raster;
  const D3DCOLOR c0 = argb(255, 10, 20, 30), c1 = argb(255, 200, 0, 100), c2 = argb(255, 0, 100, 50),
                 c3 = argb(255, 90, 90, 90);
  // The second triangle of a strip begins at vertex 1, so it takes c1, not c0 or the last vertex's
  // colour. Pixel (1, 1) has x + y below 8 and lies in the first triangle; (6, 6) is in the
  // second.
  drawStrip(raster, state, kFlatFvf,
            std::vector{flat(0, 0, c0), flat(8, 0, c1), flat(0, 8, c2), flat(8, 8, c3)});
  EXPECT_EQ(target.at(1, 1), c0);
  EXPECT_EQ(target.at(6, 6), c1);
}

TEST(RasteriserInterpolation, PerspectiveCorrectionWeighsCoordinatesByRhw) {
  // u runs 0 to 1 from a corner with rhw 1 to one with rhw 3; halfway
  // along the screen that is u 0.5 without correction and
  // (0 x 1 + 1 x 3) / 2 / ((1 + 3) / 2) = 0.75 with it.
  MemorySurface texture(4, 1, kXRGB8888);
  // Blue identifies the texel: 50, 100, 150, 200 from left to right. The zero alpha byte is not
  // part of the XRGB format.
  for (int i = 0; i < 4; ++i) texture.set(i, 0, argb(0, 0, 0, 50 * (i + 1)));
  const struct {
    DWORD perspective;
    // u 0.5 x 4 = 2 selects texel 2, blue 150; u 0.75 x 4 = 3 selects texel 3, blue 200.
    unsigned expectedBlue;
  } cases[] = {{FALSE, 150}, {TRUE, 200}};
  for (const auto& c : cases) {
    MemorySurface target(16, 16, kXRGB8888);
    DeviceState state = rendererState(target);
    // Both colour and alpha come from the texture alone, so the pixel shows which texel was read.
    setStage(state, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE,
             D3DTA_CURRENT);
    state.textures[0] = &texture;
    state.renderStates[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = c.perspective;
    Rasteriser raster;
    // The last argument is rhw. The third corner has no weight along the top edge, so its
    // coordinates do not affect the pixel tested.
    std::vector v{tex1(0, 0, 0xFFFFFFFF, 0, 0, 1), tex1(8, 0, 0xFFFFFFFF, 1, 0, 3),
                  tex1(0, 8, 0xFFFFFFFF, 0, 0.5f, 1)};
    raster.draw(D3DPT_TRIANGLELIST, kTex1Fvf, v.data(), 3, nullptr, 0, state);
    // (4, 0) is halfway along the top edge, which the fill rule includes.
    EXPECT_EQ(blueOf(target.at(4, 0)), c.expectedBlue) << "perspective " << c.perspective;
  }
}

// ---------------------------------------------------------------------------
// Textures

TEST(RasteriserTexture, MagnificationSamplesPointOrBilinear) {
  // A 4 x 4 texture over 8 x 8 pixels: pixel p samples at (p + 0.5) / 8.
  TexelGrid grid{4};
  MemorySurface texture = makeTexture(grid);
  const struct {
    const char* name;
    DWORD filter;
    DWORD address;
  } cases[] = {{"point wrap", D3DTFG_POINT, 1},
               {"linear wrap", D3DTFG_LINEAR, 1},
               {"linear clamp", D3DTFG_LINEAR, 3},
               {"point clamp", D3DTFG_POINT, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySurface target(8, 8, kARGB8888);
    DeviceState state = texturedState(target, texture);
    state.stageStates[0][D3DTSS_MAGFILTER] = c.filter;
    // Held at point in all cases, so the linear ones pass only if the magnification filter was the
    // one chosen.
    state.stageStates[0][D3DTSS_MINFILTER] = D3DTFN_POINT;
    state.stageStates[0][D3DTSS_ADDRESSU] = c.address;
    state.stageStates[0][D3DTSS_ADDRESSV] = c.address;
    Rasteriser raster;
    // Starting at -0.5 puts the centre of pixel p at p + 0.5 from the quad's left edge; corners at
    // 0 and 8 would shift each sample by half a pixel.
    std::vector v{tex1(-0.5f, -0.5f, 0xFFFFFFFF, 0, 0), tex1(7.5f, -0.5f, 0xFFFFFFFF, 1, 0),
                  tex1(-0.5f, 7.5f, 0xFFFFFFFF, 0, 1), tex1(7.5f, 7.5f, 0xFFFFFFFF, 1, 1)};
    drawStrip(raster, state, kTex1Fvf, v);
    ReferenceSampler reference{grid, c.address == 3};
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        double u = (x + 0.5) / 8, w = (y + 0.5) / 8;
        // Pixel 0 samples at 0.5 / 8 x 4 = 0.25 texels, left of the first texel's centre at 0.5.
        // Bilinear therefore takes a quarter from the neighbour beyond the edge, which is texel 3
        // when wrapping and texel 0 again when clamping. Point sampling gives the same result in
        // both modes because the coordinates stay within 0 to 1.
        Unit expected = c.filter == D3DTFG_POINT ? reference.point(u, w) : reference.linear(u, w);
        ASSERT_EQ(target.at(x, y), colourOf(expected)) << x << "," << y;
      }
    }
  }
}

TEST(RasteriserTexture, MinificationUsesTheMinificationFilter) {
  // An 8 x 8 texture over 2 x 2 pixels: pixel p samples at (p + 0.5) / 2,
  // where point sampling takes texel 2 or 6 and bilinear mixes 1 and 2 or
  // 5 and 6 half and half.
  TexelGrid grid{8};
  MemorySurface texture = makeTexture(grid);
  const struct {
    // The two filters are set to opposite kinds in each case, so picking the wrong one changes the
    // result.
    DWORD magnify, minify;
    bool expectLinear;
  } cases[] = {{D3DTFG_LINEAR, D3DTFN_POINT, false}, {D3DTFG_POINT, D3DTFN_LINEAR, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expectLinear);
    MemorySurface target(2, 2, kARGB8888);
    DeviceState state = texturedState(target, texture);
    state.stageStates[0][D3DTSS_MAGFILTER] = c.magnify;
    state.stageStates[0][D3DTSS_MINFILTER] = c.minify;
    Rasteriser raster;
    std::vector v{tex1(-0.5f, -0.5f, 0xFFFFFFFF, 0, 0), tex1(1.5f, -0.5f, 0xFFFFFFFF, 1, 0),
                  tex1(-0.5f, 1.5f, 0xFFFFFFFF, 0, 1), tex1(1.5f, 1.5f, 0xFFFFFFFF, 1, 1)};
    drawStrip(raster, state, kTex1Fvf, v);
    // The clamp flag makes no difference here: the texels mixed are 1, 2, 5 and 6, none of which
    // reaches across an edge.
    ReferenceSampler reference{grid, false};
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 2; ++x) {
        double u = (x + 0.5) / 2, w = (y + 0.5) / 2;
        Unit expected = c.expectLinear ? reference.linear(u, w) : reference.point(u, w);
        EXPECT_EQ(target.at(x, y), colourOf(expected)) << x << "," << y;
      }
    }
  }
}

TEST(RasteriserTexture, TexelFormatsDecodeToFullRangeChannels) {
  // Each channel of n bits reads as value / (2^n - 1); no alpha bits read
  // as opaque; luminance fills red, green and blue.
  const struct {
    const char* name;
    DDPIXELFORMAT format;
    // The raw values expose misplaced masks. 0x0410 in 565 holds green 32 and blue 16; 0x8F3C in
    // 4444 gives 8 x 17 = 136, 255, 3 x 17 = 51 and 12 x 17 = 204; 0x40C0 has luminance 0xC0 in
    // the low byte and alpha 0x40 in the high one. The x888 row fills the unused byte with 0x7F,
    // which must not turn up as alpha.
    std::uint32_t raw;
    D3DCOLOR expected;
  } cases[] = {
      {"565 magenta", kRGB565, 0xF81F, argb(255, 255, 0, 255)},
      // green 32/63 x 255 = 129.52, blue 16/31 x 255 = 131.61
      {"565 halves", kRGB565, 0x0410, argb(255, 0, 130, 132)},
      {"555 white", kXRGB1555, 0x7FFF, argb(255, 255, 255, 255)},
      {"1555 transparent red", rgbFormat(16, 0x8000, 0x7C00, 0x03E0, 0x001F), 0x7C00, argb(0, 255, 0, 0)},
      {"1555 opaque green", rgbFormat(16, 0x8000, 0x7C00, 0x03E0, 0x001F), 0x83E0, argb(255, 0, 255, 0)},
      // 4-bit channels scale by 17
      {"4444", rgbFormat(16, 0xF000, 0x0F00, 0x00F0, 0x000F), 0x8F3C, argb(136, 255, 51, 204)},
      {"8888", kARGB8888, 0x80123456, argb(0x80, 0x12, 0x34, 0x56)},
      {"x888", kXRGB8888, 0x7F123456, argb(255, 0x12, 0x34, 0x56)},
      {"888 packed", rgbFormat(24, 0, 0xFF0000, 0xFF00, 0xFF), 0xABCDEF, argb(255, 0xAB, 0xCD, 0xEF)},
      {"luminance 8", luminanceFormat(8, 0xFF, 0), 0x80, argb(255, 128, 128, 128)},
      {"luminance 8 alpha 8", luminanceFormat(16, 0x00FF, 0xFF00), 0x40C0, argb(64, 192, 192, 192)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With a single texel each coordinate reads the same value, so filtering and addressing cannot
    // affect the decoded colour.
    MemorySurface texture(1, 1, c.format);
    texture.set(0, 0, c.raw);
    MemorySurface target(2, 2, kARGB8888);
    DeviceState state = texturedState(target, texture);
    Rasteriser raster;
    std::vector v{tex1(0, 0, 0xFFFFFFFF, 0, 0), tex1(2, 0, 0xFFFFFFFF, 1, 0), tex1(0, 2, 0xFFFFFFFF, 0, 1),
                  tex1(2, 2, 0xFFFFFFFF, 1, 1)};
    drawStrip(raster, state, kTex1Fvf, v);
    EXPECT_EQ(target.at(1, 1), c.expected);
    EXPECT_TRUE(texture.untouchedOutside());
    // No lock may still be counted on the texture once the draw has returned.
    EXPECT_EQ(texture.locks, 0);
  }
}

// ---------------------------------------------------------------------------
// Texture stages

TEST(RasteriserStages, OperationsCombineTheirArguments) {
  // Diffuse and the two textures have different alphas (128, 192, 96), so an alpha taken from the
  // wrong one shows. The factor's alpha equals the diffuse alpha, so a case cannot tell those two
  // apart by alpha.
  const D3DCOLOR kDiffuse = argb(128, 200, 100, 50);
  const D3DCOLOR kTexture0 = argb(192, 64, 255, 128);
  const D3DCOLOR kTexture1 = argb(96, 32, 160, 240);
  const D3DCOLOR kFactor = argb(0x80, 255, 128, 64);
  const Unit d = unitOf(kDiffuse), t = unitOf(kTexture0), t1 = unitOf(kTexture1), f = unitOf(kFactor);
  // Applies one operation to all four channels, alpha included. The operation is a plain function
  // pointer, so the lambdas passed in must not capture anything.
  auto each = [](const Unit& a, const Unit& b, double (*op)(double, double)) {
    return Unit{op(a.r, b.r), op(a.g, b.g), op(a.b, b.b), op(a.a, b.a)};
  };
  auto mul = [](double a, double b) { return a * b; };
  auto rgbA = [](const Unit& rgb, double a) { return Unit{rgb.r, rgb.g, rgb.b, a}; };
  // The weight belongs to the first argument, as in the blend operations. Alpha is left at 0, so a
  // result must go through rgbA to get its real alpha before it is compared.
  auto blendBy = [](const Unit& a, const Unit& b, double w) {
    return Unit{a.r * w + b.r * (1 - w), a.g * w + b.g * (1 - w), a.b * w + b.b * (1 - w), 0};
  };
  struct Stage {
    // Same order as the arguments of setStage. All six are DWORDs, so the compiler will not notice
    // two swapped values.
    DWORD op, arg1, arg2, alphaOp, alpha1, alpha2;
  };
  // A disabled stage passes on what it received: diffuse at stage 0, the result of stage 0 at
  // stage 1. Disabling only the alpha operation does the same for alpha alone, which is why such
  // cases expect d.a.
  const Stage off{D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT};
  const struct {
    const char* name;
    Stage stage0, stage1;
    // When false, a texture argument must read as white with full alpha, so modulating it by
    // diffuse returns diffuse unchanged.
    bool bindTextures;
    // Worked out in unrounded 0 to 1 values. Of the two operations that limit at 1, only the add
    // case reaches the limit: red is 64 + 200 = 264, held at 255, while modulate twice peaks at
    // green 2 x 255 x 100 / 255 = 200. The dual-alpha cases multiply both texture alphas: 96 x 192
    // / 255 is about 72.
    Unit expected;
  } cases[] = {
      {"texture", {D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0}, off, true, t},
      {"modulated texture and alpha",
       {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE},
       off,
       true,
       each(t, d, mul)},
      {"modulated texture, texture alpha",
       {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE},
       off,
       true,
       rgbA(each(t, d, mul), t.a)},
      {"shade, alpha disabled",
       {D3DTOP_SELECTARG1, D3DTA_DIFFUSE, 0, D3DTOP_DISABLE, D3DTA_TEXTURE, 0},
       off,
       true,
       d},
      {"texture factor times diffuse",
       {D3DTOP_MODULATE, D3DTA_TFACTOR, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0},
       off,
       true,
       rgbA(each(f, d, mul), t.a)},
      {"stage 0 disabled gives diffuse", off, off, true, d},
      {"select argument 2",
       {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE},
       off,
       true,
       d},
      {"modulate twice",
       {D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE},
       off,
       true,
       each(t, d, [](double a, double b) { return std::min(1.0, 2 * a * b); })},
      {"add",
       {D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE},
       off,
       true,
       each(t, d, [](double a, double b) { return std::min(1.0, a + b); })},
      {"blend by diffuse alpha",
       {D3DTOP_BLENDDIFFUSEALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, 0},
       off,
       true,
       rgbA(blendBy(t, d, d.a), d.a)},
      {"blend by texture alpha",
       {D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, 0},
       off,
       true,
       rgbA(blendBy(t, d, t.a), d.a)},
      {"complement",
       {D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0},
       off,
       true,
       Unit{1 - t.r, 1 - t.g, 1 - t.b, t.a}},
      {"alpha replicate",
       {D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, 0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, 0},
       off,
       true,
       Unit{t.a, t.a, t.a, d.a}},
      {"no texture bound reads white",
       {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE},
       off,
       false,
       d},
      // The dual-alpha kinds: stage 0 the stipple texture, stage 1 the layer.
      {"dual alpha v1",
       {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE},
       {D3DTOP_SELECTARG1, D3DTA_CURRENT, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT},
       true,
       rgbA(each(t, d, mul), t1.a * t.a)},
      {"dual alpha v2",
       {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE},
       {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT},
       true,
       rgbA(each(t1, d, mul), t1.a * t.a)},
      {"dual alpha v3",
       {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE},
       {D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT},
       true,
       rgbA(t1, t1.a * t.a)},
      {"blend by current alpha on stage 1",
       {D3DTOP_SELECTARG1, D3DTA_DIFFUSE, 0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, 0},
       {D3DTOP_BLENDCURRENTALPHA, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE, 0, 0},
       true,
       rgbA(blendBy(t1, d, d.a), d.a)},
  };
  MemorySurface texture0(1, 1, kARGB8888), texture1(1, 1, kARGB8888);
  texture0.set(0, 0, kTexture0);
  texture1.set(0, 0, kTexture1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySurface target(2, 2, kARGB8888);
    DeviceState state = rendererState(target);
    state.renderStates[D3DRENDERSTATE_TEXTUREFACTOR] = kFactor;
    // Both stages are written for each case, so a stage meant to be off is switched off explicitly
    // and does not rely on the defaults.
    for (int s = 0; s < 2; ++s) {
      const Stage& stage = s == 0 ? c.stage0 : c.stage1;
      setStage(state, s, stage.op, stage.arg1, stage.arg2, stage.alphaOp, stage.alpha1, stage.alpha2);
    }
    // Stage 1 reads the second coordinate set of the vertex.
    state.stageStates[1][D3DTSS_TEXCOORDINDEX] = 1;
    if (c.bindTextures) {
      // Both textures are bound even where stage 1 is off, so an unused binding must not alter the
      // result.
      state.textures[0] = &texture0;
      state.textures[1] = &texture1;
    }
    Rasteriser raster;
    // All corners share one diffuse colour and each texture is a single texel, so interpolation
    // cannot change the inputs and the pixel tests the stage arithmetic alone.
    std::vector v{tex2(0, 0, kDiffuse, 0, 0, 0, 0), tex2(2, 0, kDiffuse, 1, 0, 1, 0),
                  tex2(0, 2, kDiffuse, 0, 1, 0, 1), tex2(2, 2, kDiffuse, 1, 1, 1, 1)};
    drawStrip(raster, state, kTex2Fvf, v);
    EXPECT_EQ(target.at(1, 1), colourOf(c.expected));
  }
}

}  // namespace
