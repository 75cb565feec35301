// Render-state kinds: the probe's validity mask, the cache that sets a
// kind once, the settings of each kind, the device defaults, the immediate
// tile draw and the clears.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "engine/image/color_vector.h"
#include "platform/ddraw/ddraw_faults.h"
#include "tests/engine/render/directx7/directx7_test_support.h"
#include "tests/support/report_capture.h"

using namespace plat;
using d3d7::Call;

namespace {

class RenderStateTest : public Direct3DTest {};

TEST_F(RenderStateTest, ProbeKeepsWhatValidateDeviceAccepts) {
  // The set-up validates the sixteen kinds in order, after the texture
  // formats and the probe texture.
  std::vector<HRESULT> answers(16, D3D_OK);
  for (int kind : {7, 9, 14, 15, 16}) answers[kind - 1] = E_FAIL;
  d3d7::deviceSettings().validateAnswers = answers;
  openDisplay();
  const RenderStateCache& cache = side().renderState;
  for (int kind = 1; kind <= 16; ++kind) {
    bool refused = kind == 7 || kind == 9 || kind >= 14;
    EXPECT_EQ(cache.isValid(kind), !refused) << kind;
  }
  EXPECT_TRUE(d3d7::deviceSettings().validateAnswers.empty());
  EXPECT_TRUE(cache.dualTexture);
  EXPECT_TRUE(cache.alphaTest);
  EXPECT_TRUE(cache.pow2Textures);
  EXPECT_NE(display->zSurface, nullptr);
  EXPECT_NE(side().stippleTexture, nullptr);
  EXPECT_NE(side().probeTexture, nullptr);
  EXPECT_EQ(side().rgbTextureFormats.size(), 4u);
  EXPECT_EQ(display->viewport.dwWidth, 800u);
}

// A depth buffer the back buffer would not take is no depth buffer: the
// device draws without one, so a frame that cleared depth as well would
// have its whole clear refused and keep the last frame's pixels.
TEST_F(RenderStateTest, ADepthBufferThatCannotBeAttachedIsGivenUp) {
  directDrawFaults().failAddAttachedSurface = true;
  {
    ReportCapture warnings;
    openDisplay();
    ASSERT_GE(warnings.count(), 1u);
    EXPECT_NE(warnings.last().find("Failed to attach Z buffer"), std::string::npos);
  }
  EXPECT_EQ(display->zSurface, nullptr);
  EXPECT_FALSE(side().hasDepthBuffer());
  EXPECT_EQ(side().stippleTexture, nullptr);
  RectList frame;
  frame.addRect(Rect(0, 0, 800, 600));
  side().setRenderDirty(frame, Point());
  ASSERT_EQ(trace().count(Call::Clear), 1u);
  const d3d7::TraceEntry* cleared = trace().all(Call::Clear)[0];
  EXPECT_EQ(cleared->flags, static_cast<DWORD>(D3DCLEAR_TARGET));
  EXPECT_EQ(cleared->result, D3D_OK);
  EXPECT_EQ(trace().renderStateValues(D3DRENDERSTATE_ZENABLE).back(), static_cast<DWORD>(FALSE));
}

TEST_F(RenderStateTest, ApplySetsAKindOnceAndRefusesInvalidOnes) {
  openDisplay();
  RenderStateCache& cache = side().renderState;
  cache.apply(device(), 0);
  trace().clear();
  EXPECT_FALSE(cache.apply(device(), stateGTexGA));
  std::size_t first = trace().entries.size();
  EXPECT_GT(first, 0u);
  EXPECT_FALSE(cache.apply(device(), stateGTexGA));
  EXPECT_EQ(trace().entries.size(), first);
  EXPECT_FALSE(cache.apply(device(), 0));
  EXPECT_EQ(trace().entries.size(), first);
  EXPECT_FALSE(cache.apply(device(), stateGTexGA));
  EXPECT_EQ(trace().entries.size(), 2 * first);
  cache.stateValid[stateShade] = false;
  trace().clear();
  EXPECT_TRUE(cache.apply(device(), stateShade));
  EXPECT_TRUE(trace().entries.empty());
  EXPECT_FALSE(cache.apply(device(), 99));
  EXPECT_EQ(cache.current, 0);
}

TEST_F(RenderStateTest, KindsSetTheirStagesAndBlends) {
  openDisplay();
  RenderStateCache& cache = side().renderState;
  struct Case {
    int kind;
    DWORD colourOp, colourArg1, blendOn, source, destination, alphaOp;
  } cases[] = {
      {stateTex, D3DTOP_SELECTARG1, D3DTA_TEXTURE, FALSE, D3DBLEND_ONE, D3DBLEND_ZERO, D3DTOP_SELECTARG1},
      {stateTexGA, D3DTOP_SELECTARG1, D3DTA_TEXTURE, TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DTOP_MODULATE},
      {stateGTexAddAlpha, D3DTOP_MODULATE, D3DTA_TEXTURE, TRUE, D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DTOP_SELECTARG1},
      {stateShadeAdd, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, TRUE, D3DBLEND_ONE, D3DBLEND_ONE, D3DTOP_DISABLE},
      {stateShadeFAlpha, D3DTOP_MODULATE, D3DTA_TFACTOR, TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA,
       D3DTOP_SELECTARG1},
      {stateDualAlpha2, D3DTOP_SELECTARG1, D3DTA_TEXTURE, TRUE, D3DBLEND_ONE, D3DBLEND_ONE, D3DTOP_SELECTARG1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    cache.apply(device(), 0);
    ASSERT_FALSE(cache.apply(device(), c.kind));
    const d3d7::DeviceState& state = static_cast<d3d7::RecordingDevice*>(device())->state();
    EXPECT_EQ(state.stageStates[0][D3DTSS_COLOROP], c.colourOp);
    EXPECT_EQ(state.stageStates[0][D3DTSS_COLORARG1], c.colourArg1);
    EXPECT_EQ(state.renderStates[D3DRENDERSTATE_ALPHABLENDENABLE], c.blendOn);
    EXPECT_EQ(state.renderStates[D3DRENDERSTATE_SRCBLEND], c.source);
    EXPECT_EQ(state.renderStates[D3DRENDERSTATE_DESTBLEND], c.destination);
    EXPECT_EQ(state.stageStates[0][D3DTSS_ALPHAOP], c.alphaOp);
  }
  // Kind 12 sets the texture factor first; kinds 14 to 16 the blend last.
  cache.apply(device(), 0);
  trace().clear();
  cache.apply(device(), stateShadeFAlpha);
  ASSERT_FALSE(trace().entries.empty());
  EXPECT_EQ(trace().entries.front().state, static_cast<DWORD>(D3DRENDERSTATE_TEXTUREFACTOR));
  EXPECT_EQ(trace().entries.front().value, 0x80FFFFFFu);
  cache.apply(device(), 0);
  trace().clear();
  cache.apply(device(), stateDualAlpha1);
  EXPECT_EQ(trace().entries.back().call, Call::SetRenderState);
  EXPECT_EQ(trace().entries.back().state, static_cast<DWORD>(D3DRENDERSTATE_DESTBLEND));
}

// Every kind sets exactly the settings of its row, nothing more: stage 0's
// colour and alpha operations and arguments, the blend, stage 1 (and 2)
// off or as the dual-alpha kinds want it. What a row leaves unset (the
// alpha argument of "tex", the blend factors of "shade") is not touched.
TEST_F(RenderStateTest, EveryKindSetsExactlyItsRow) {
  openDisplay();
  RenderStateCache& cache = side().renderState;
  using Settings = std::map<std::pair<int, DWORD>, DWORD>;
  constexpr int kDevice = -1;  // a render state, not a stage's
  constexpr DWORD tex = D3DTA_TEXTURE, dif = D3DTA_DIFFUSE, cur = D3DTA_CURRENT, unset = ~0u;
  struct Op {
    DWORD op, arg1 = unset, arg2 = unset;
  };
  struct Row {
    Op colour0, alpha0;
    int blendOn;  // -1: not set
    DWORD source = unset, destination = unset;
    Op colour1{D3DTOP_DISABLE}, alpha1{D3DTOP_DISABLE};
    bool stage2Off = false;
  };
  const Op select{D3DTOP_SELECTARG1, tex}, modulate{D3DTOP_MODULATE, tex, dif}, shade{D3DTOP_SELECTARG1, dif};
  const Op off{D3DTOP_DISABLE};
  const DWORD one = D3DBLEND_ONE, zero = D3DBLEND_ZERO, sa = D3DBLEND_SRCALPHA, isa = D3DBLEND_INVSRCALPHA;
  const Row rows[17] = {
      {},
      {select, {D3DTOP_SELECTARG1}, FALSE, one, zero},
      {select, select, TRUE, sa, isa},
      {select, modulate, TRUE, sa, isa},
      {select, select, TRUE, one, one},
      {modulate, select, FALSE, one, zero},
      {modulate, select, TRUE, sa, isa},
      {modulate, modulate, TRUE, sa, isa},
      {modulate, select, TRUE, one, one},
      {modulate, select, TRUE, sa, one},
      {shade, off, FALSE},
      {shade, off, TRUE, one, one},
      {{D3DTOP_MODULATE, D3DTA_TFACTOR, dif}, select, TRUE, sa, isa},
      {shade, shade, TRUE, sa, isa},
      {modulate, select, TRUE, one, one, {D3DTOP_SELECTARG1, cur}, {D3DTOP_MODULATE, tex, cur}},
      {select, select, TRUE, one, one, {D3DTOP_MODULATE, tex, dif}, {D3DTOP_MODULATE, tex, cur}, true},
      {select, select, TRUE, one, one, {D3DTOP_SELECTARG1, tex}, {D3DTOP_MODULATE, tex, cur}},
  };
  auto stage = [](Settings& out, int n, const Op& colour, const Op& alpha) {
    out[{n, D3DTSS_COLOROP}] = colour.op;
    if (colour.arg1 != unset) out[{n, D3DTSS_COLORARG1}] = colour.arg1;
    if (colour.arg2 != unset) out[{n, D3DTSS_COLORARG2}] = colour.arg2;
    out[{n, D3DTSS_ALPHAOP}] = alpha.op;
    if (alpha.arg1 != unset) out[{n, D3DTSS_ALPHAARG1}] = alpha.arg1;
    if (alpha.arg2 != unset) out[{n, D3DTSS_ALPHAARG2}] = alpha.arg2;
  };
  for (int kind = 1; kind <= renderStateKindCount; ++kind) {
    SCOPED_TRACE(kind);
    const Row& row = rows[kind];
    Settings expected;
    stage(expected, 0, row.colour0, row.alpha0);
    stage(expected, 1, row.colour1, row.alpha1);
    if (row.stage2Off) stage(expected, 2, off, off);
    expected[{kDevice, D3DRENDERSTATE_ALPHABLENDENABLE}] = static_cast<DWORD>(row.blendOn);
    if (row.source != unset) expected[{kDevice, D3DRENDERSTATE_SRCBLEND}] = row.source;
    if (row.destination != unset) expected[{kDevice, D3DRENDERSTATE_DESTBLEND}] = row.destination;
    if (kind == stateShadeFAlpha) expected[{kDevice, D3DRENDERSTATE_TEXTUREFACTOR}] = 0x80FFFFFFu;

    cache.apply(device(), 0);
    trace().clear();
    ASSERT_FALSE(cache.apply(device(), kind));
    Settings made;
    int calls = 0;
    for (const d3d7::TraceEntry& e : trace().entries) {
      if (e.call == Call::SetRenderState) {
        made[{kDevice, e.state}] = e.value;
      } else if (e.call == Call::SetTextureStageState) {
        made[{static_cast<int>(e.stage), e.state}] = e.value;
      } else {
        continue;
      }
      ++calls;
    }
    EXPECT_EQ(made, expected);
    EXPECT_EQ(calls, static_cast<int>(expected.size()));
  }
}

TEST_F(RenderStateTest, DefaultsFollowTheAlphaTestCapability) {
  openDisplay();
  RenderStateCache& cache = side().renderState;
  for (bool alphaTest : {true, false}) {
    SCOPED_TRACE(alphaTest);
    cache.alphaTest = alphaTest;
    cache.initRenderState(device());
    const d3d7::DeviceState& state = static_cast<d3d7::RecordingDevice*>(device())->state();
    EXPECT_EQ(state.renderStates[D3DRENDERSTATE_ALPHATESTENABLE], alphaTest ? 1u : 0u);
    EXPECT_EQ(state.renderStates[D3DRENDERSTATE_ALPHAFUNC], alphaTest ? D3DCMP_GREATER : D3DCMP_ALWAYS);
    EXPECT_EQ(state.renderStates[D3DRENDERSTATE_AMBIENT], 0xFF202020u);
    EXPECT_EQ(state.stageStates[0][D3DTSS_MAGFILTER], D3DTFG_LINEAR);
    EXPECT_EQ(state.stageStates[2][D3DTSS_TEXCOORDINDEX], 1u);
    EXPECT_EQ(cache.current, 0);
  }
}

class TileDrawTest : public Direct3DTest {
 protected:
  void SetUp() override {
    Direct3DTest::SetUp();
    openDisplay();
    std::vector<Color32> pixels(64 * 32, Color32::white);
    texture = side().createTexture(pixels.data(), 64, 64, 32, 0);
    ASSERT_NE(texture, nullptr);
    trace().clear();
  }
  void TearDown() override {
    if (texture) texture->release();
    Direct3DTest::TearDown();
  }
  DD7Texture* texture = nullptr;
  ColorVector lights[4] = {{1, 1, 1}, {0.5f, 0.5f, 0.5f}, {0, 0, 0}, {2, 2, 2}};
};

TEST_F(TileDrawTest, TwoStripsWithHalfTexelPositionsAndCornerColours) {
  side().drawTileTexture(texture, Point(100, 50), ColorVector{1, 1, 1}, 0.0f, lights, false, Rect(0, 0, 800, 600));
  std::vector<const d3d7::TraceEntry*> drawn = draws();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0]->primitive, D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(drawn[0]->vertexCount, 5u);
  auto v = [&](int strip, int i) { return drawn[strip]->vertex<D3DTLVERTEX_TEX1>(i); };
  // Left strip: (x0, y0), (xm, y0), (x0, ym), (xm, y1), (x0, y1).
  EXPECT_FLOAT_EQ(v(0, 0).sx, 100.5f);
  EXPECT_FLOAT_EQ(v(0, 0).sy, 50.5f);
  EXPECT_FLOAT_EQ(v(0, 1).sx, 132.5f);
  EXPECT_FLOAT_EQ(v(0, 2).sy, 66.5f);
  EXPECT_FLOAT_EQ(v(0, 3).sy, 82.5f);
  EXPECT_FLOAT_EQ(v(1, 0).sx, 164.5f);
  EXPECT_FLOAT_EQ(v(0, 0).sz, 0.01f);
  EXPECT_FLOAT_EQ(v(0, 0).rhw, 100.0f);
  EXPECT_FLOAT_EQ(v(0, 1).tu, texture->uScale / 2);
  EXPECT_FLOAT_EQ(v(0, 3).tv, texture->vScale);
  // Top 255, right 127, bottom 0, left 2.0 clamped to 255; the corners of
  // the strips are per-byte means.
  EXPECT_EQ(v(0, 1).color, 0xFFFFFFFFu);
  EXPECT_EQ(v(0, 2).color, 0xFFFFFFFFu);
  EXPECT_EQ(v(0, 3).color, 0xFF000000u);
  EXPECT_EQ(v(0, 4).color, 0xFF7F7F7Fu);
  EXPECT_EQ(v(1, 2).color, 0xFF7F7F7Fu);
  EXPECT_EQ(v(1, 0).color, 0xFFBFBFBFu);
}

// Corner lights from a damaged light map: a NaN is no light, infinities
// and values past 0..1 are held to the byte range.
TEST_F(TileDrawTest, CornerLightsOutsideZeroToOneAreHeldToTheByteRange) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const ColorVector damaged[4] = {{nan, nan, nan}, {-inf, -1, 0}, {inf, inf, inf}, {1, 1e30f, nan}};
  side().drawTileTexture(texture, Point(100, 50), ColorVector{1, 1, 1}, 0.0f, damaged, false,
                         Rect(0, 0, 800, 600));
  std::vector<const d3d7::TraceEntry*> drawn = draws();
  ASSERT_EQ(drawn.size(), 2u);
  auto colour = [&](int strip, int i) { return drawn[strip]->vertex<D3DTLVERTEX_TEX1>(i).color; };
  EXPECT_EQ(colour(0, 1), 0xFF000000u);  // top
  EXPECT_EQ(colour(1, 2), 0xFF000000u);  // right
  EXPECT_EQ(colour(0, 3), 0xFFFFFFFFu);  // bottom
  EXPECT_EQ(colour(0, 2), 0xFFFFFF00u);  // left: red 255, green 255, blue 0
}

TEST_F(TileDrawTest, CutAwayFadesByDistanceFromTheViewCentre) {
  // (x0, ym) of the left strip lies on the centre; the others are measured
  // from it.
  side().viewCentreX = 100.5f;
  side().viewCentreY = 66.5f;
  side().drawTileTexture(texture, Point(100, 50), ColorVector{1, 1, 1}, 0.0f, nullptr, true, Rect(0, 0, 800, 600));
  std::vector<const d3d7::TraceEntry*> drawn = draws();
  ASSERT_EQ(drawn.size(), 2u);
  auto alpha = [&](int strip, int i) { return drawn[strip]->vertex<D3DTLVERTEX_TEX1>(i).color >> 24; };
  EXPECT_EQ(alpha(0, 2), 0u);
  // (xm, y0): dx 32, dy -16 gives 1280 x 0.031875 = 40.8.
  EXPECT_EQ(alpha(0, 1), 40u);
  // (x1, ym): 64 pixels: 4096 x 0.031875 = 130.56.
  EXPECT_EQ(alpha(1, 2), 130u);
  side().viewCentreX = 200.5f;
  trace().clear();
  side().drawTileTexture(texture, Point(100, 50), ColorVector{1, 1, 1}, 0.0f, nullptr, true, Rect(0, 0, 800, 600));
  drawn = draws();
  EXPECT_EQ(alpha(0, 2), 255u);  // 100 pixels away
  side().viewCentreX = 150.5f;
  trace().clear();
  side().drawTileTexture(texture, Point(100, 50), ColorVector{1, 1, 1}, 0.0f, nullptr, true, Rect(0, 0, 800, 600));
  drawn = draws();
  EXPECT_EQ(alpha(0, 2), 79u);  // 50 pixels: 79.6875
}

TEST_F(TileDrawTest, CutAwayIsClearOnlyNearTheViewCentre) {
  // Far from the centre the fade is whole, however far: a squared distance
  // beyond what an int holds must not come out as clear.
  const Rect wide(-1000000, -1000000, 1000000, 1000000);
  side().viewCentreX = 0.0f;
  side().viewCentreY = 0.0f;
  for (int far : {300000, 600000}) {
    SCOPED_TRACE(far);
    trace().clear();
    side().drawTileTexture(texture, Point(far, 0), ColorVector{1, 1, 1}, 0.0f, nullptr, true, wide);
    std::vector<const d3d7::TraceEntry*> drawn = draws();
    ASSERT_EQ(drawn.size(), 2u);
    for (int strip = 0; strip < 2; ++strip) {
      for (int i = 0; i < 5; ++i)
        EXPECT_EQ(drawn[strip]->vertex<D3DTLVERTEX_TEX1>(i).color >> 24, 255u) << strip << i;
    }
  }
}

TEST_F(TileDrawTest, ClippedHalvesAreCutWithInterpolatedCoordinates) {
  // The clip's right edge cuts the right strip at x 150.
  side().drawTileTexture(texture, Point(100, 50), ColorVector{1, 1, 1}, 0.0f, nullptr, false, Rect(0, 0, 150, 600));
  std::vector<const d3d7::TraceEntry*> drawn = draws();
  ASSERT_GE(drawn.size(), 2u);
  for (const d3d7::TraceEntry* draw : drawn) {
    EXPECT_EQ(draw->call, Call::DrawIndexedPrimitive);
    EXPECT_EQ(draw->primitive, D3DPT_TRIANGLEFAN);
    for (DWORD i = 0; i < draw->vertexCount; ++i) {
      D3DTLVERTEX_TEX1 v = draw->vertex<D3DTLVERTEX_TEX1>(i);
      EXPECT_LE(v.sx, 150.0f);
      // u follows x: 0 at x0 = 100.5, uScale at x1 = 164.5.
      EXPECT_NEAR(v.tu, (v.sx - 100.5f) / 64.0f * texture->uScale, 1e-5f);
    }
  }
  // A tile filling the clip still takes the clipped path (its half-texel
  // edge reaches past it): each half's strip goes out as its three
  // triangles, every one drawn, none past the clip.
  trace().clear();
  side().drawTileTexture(texture, Point(0, 0), ColorVector{1, 1, 1}, 0.0f, nullptr, false, Rect(0, 0, 64, 32));
  drawn = draws();
  ASSERT_EQ(drawn.size(), 6u);
  for (const d3d7::TraceEntry* draw : drawn) {
    EXPECT_EQ(draw->call, Call::DrawIndexedPrimitive);
    EXPECT_EQ(draw->primitive, D3DPT_TRIANGLEFAN);
    EXPECT_GE(draw->vertexCount, 3u);
    for (DWORD i = 0; i < draw->vertexCount; ++i) {
      D3DTLVERTEX_TEX1 v = draw->vertex<D3DTLVERTEX_TEX1>(i);
      EXPECT_GE(v.sx, 0.0f);
      EXPECT_LE(v.sx, 64.0f);
      EXPECT_GE(v.sy, 0.0f);
      EXPECT_LE(v.sy, 32.0f);
    }
  }
}

TEST_F(TileDrawTest, DrawsWithAWarningWhenNoTileStateIsValid) {
  side().renderState.stateValid[stateGTexGA] = false;
  side().renderState.stateValid[stateGTexA] = false;
  side().renderState.apply(device(), 0);
  lastDrawnKind = 0;
  ReportCapture warnings;
  side().drawTileTexture(texture, Point(10, 10), ColorVector{1, 1, 1}, 0.0f, nullptr, false, Rect(0, 0, 800, 600));
  EXPECT_EQ(warnings.count(), 1u);
  EXPECT_EQ(draws().size(), 2u);
}

TEST_F(TileDrawTest, ClearTakesTheListsRectangles) {
  RectList areas;
  areas.addRect(Rect(1, 2, 30, 40));
  side().clear(0xFF000000u, 0.5f, areas, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
  ASSERT_EQ(trace().count(Call::Clear), 1u);
  const d3d7::TraceEntry* cleared = trace().all(Call::Clear)[0];
  EXPECT_EQ(cleared->flags, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
  ASSERT_EQ(cleared->rects.size(), 1u);
  EXPECT_EQ(cleared->rects[0].x2, 30);
  side().clear(0, 0.5f, RectList(), D3DCLEAR_TARGET);
  EXPECT_EQ(trace().count(Call::Clear), 1u);
}

}  // namespace
