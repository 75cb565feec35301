// The less travelled drawing paths of the Direct3D renderer: the sprite's
// dual-alpha pass, the pulsing highlight box, triangle items and making
// every tile texture of a map in one pass.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/gui/status.h"
#include "engine/render/directx7/directx7_render.h"
#include "engine/render/render_device.h"
#include "tests/engine/render/directx7/directx7_test_support.h"
#include "tests/engine/render/render_test_support.h"
#include "tests/support/report_capture.h"

using namespace plat;
using d3d7::Call;

namespace {

class RenderPathsTest : public RendererTest {
 protected:
  // A white texture of the size given.
  DD7Texture* whiteTexture(std::int32_t width, std::int32_t height) {
    std::vector<Color32> pixels(static_cast<std::size_t>(width) * height, Color32::white);
    return side().createTexture(pixels.data(), width, width, height, 0);
  }
  // The draws of the trace in one vertex format.
  static std::vector<const d3d7::TraceEntry*> drawsOf(DWORD fvf) {
    std::vector<const d3d7::TraceEntry*> found;
    for (const d3d7::TraceEntry* entry : draws())
      if (entry->fvf == fvf) found.push_back(entry);
    return found;
  }
  // The textures set on a stage, in order.
  std::vector<IDirectDrawSurface7*> texturesSet(DWORD stage) {
    std::vector<IDirectDrawSurface7*> found;
    for (const d3d7::TraceEntry* entry : trace().all(Call::SetTexture))
      if (entry->stage == stage) found.push_back(entry->texture);
    return found;
  }
};

constexpr DWORD kTextured = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr DWORD kDual = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2;

// --- The sprite's dual-alpha pass

class DualAlphaTest : public RenderPathsTest {
 protected:
  void SetUp() override {
    RenderPathsTest::SetUp();
    layer = whiteTexture(16, 8);
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(side().stippleTexture, nullptr);
    ASSERT_TRUE(side().renderState.dualTexture);
    ASSERT_TRUE(side().renderState.alphaTest);
    animation = new SpriteAnimation;
    animation->frames.resize(1);
    animation->frames[0].resize(1);
    animation->frames[0][0].layers[0].texture = layer;
  }
  void TearDown() override {
    animation->frames[0][0].layers[0].texture = nullptr;
    animation->release();
    layer->release();
    RenderPathsTest::TearDown();
  }
  void drawSprite(bool behind) {
    side().renderState.apply(device(), stateNone);
    trace().clear();
    RenderItem_Sprite item;
    item.frame = &animation->frames[0][0];
    item.x = 11;  // odd: the stipple pattern moves by one texel
    item.y = 20;
    item.behind = behind ? 1 : 0;
    item.light = ColorVector{1, 1, 1};
    item.clip = Rect(0, 0, 800, 600);
    item.draw(side(), device());
  }

  DD7Texture* layer = nullptr;
  SpriteAnimation* animation = nullptr;
};

TEST_F(DualAlphaTest, WritesDepthOverTheDrawnSpriteThroughTheStipple) {
  drawSprite(false);
  std::vector<const d3d7::TraceEntry*> colour = drawsOf(kTextured);
  std::vector<const d3d7::TraceEntry*> dual = drawsOf(kDual);
  ASSERT_EQ(colour.size(), 1u);
  ASSERT_EQ(dual.size(), 1u);
  EXPECT_EQ(dual[0]->primitive, D3DPT_TRIANGLESTRIP);
  ASSERT_EQ(dual[0]->vertexCount, 4u);
  const DD7Texture* stipple = side().stippleTexture;
  for (DWORD i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    D3DTLVERTEX_TEX1 drawn = colour[0]->vertex<D3DTLVERTEX_TEX1>(i);
    D3DTLVERTEX_TEX2 v = dual[0]->vertex<D3DTLVERTEX_TEX2>(i);
    // On the very pixels of the colour pass.
    EXPECT_FLOAT_EQ(v.sx, drawn.sx);
    EXPECT_FLOAT_EQ(v.sy, drawn.sy);
    EXPECT_FLOAT_EQ(v.sz, 0.005f);
    EXPECT_FLOAT_EQ(v.rhw, 200.0f);
    EXPECT_EQ(v.color, 0xFF000000u);
    const float dx = (i % 2 == 1) ? 16.0f : 0.0f, dy = i >= 2 ? 8.0f : 0.0f;
    EXPECT_FLOAT_EQ(v.tu0, (dx + 1) * stipple->sourceTexelU);
    EXPECT_FLOAT_EQ(v.tv0, dy * stipple->sourceTexelV);
    EXPECT_FLOAT_EQ(v.tu1, dx * layer->sourceTexelU);
    EXPECT_FLOAT_EQ(v.tv1, dy * layer->sourceTexelV);
  }
  EXPECT_FLOAT_EQ(dual[0]->vertex<D3DTLVERTEX_TEX2>(0).sx, 11.5f);
  // Alpha reference and depth writes for the pass only, point sampling of
  // the stipple, stage 1 emptied at the end.
  EXPECT_EQ(trace().renderStateValues(D3DRENDERSTATE_ALPHAREF), (std::vector<DWORD>{129, 0}));
  EXPECT_EQ(trace().renderStateValues(D3DRENDERSTATE_ZWRITEENABLE), (std::vector<DWORD>{TRUE, FALSE}));
  EXPECT_EQ(side().renderState.current, stateDualAlpha1);
  std::vector<IDirectDrawSurface7*> stage0 = texturesSet(0), stage1 = texturesSet(1);
  EXPECT_EQ(stage0, (std::vector<IDirectDrawSurface7*>{layer->surface, stipple->surface, nullptr}));
  EXPECT_EQ(stage1, (std::vector<IDirectDrawSurface7*>{layer->surface, nullptr}));
}

TEST_F(DualAlphaTest, BehindSpritesAreLeftToTheStippleOfThoseInFront) {
  // With the pass available a sprite behind something draws nothing: the
  // depth the pass wrote when it was drawn in front shows it through.
  drawSprite(true);
  EXPECT_TRUE(draws().empty());
  // The first valid of the three kinds draws the pass.
  side().renderState.stateValid[stateDualAlpha1] = false;
  drawSprite(false);
  EXPECT_EQ(drawsOf(kDual).size(), 1u);
  EXPECT_EQ(side().renderState.current, stateDualAlpha2);
  // With none of them there is no pass: behind draws faintly, in front
  // only in colour.
  for (int kind : {stateDualAlpha1, stateDualAlpha2, stateDualAlpha3}) side().renderState.stateValid[kind] = false;
  drawSprite(true);
  EXPECT_EQ(drawsOf(kTextured).size(), 1u);
  drawSprite(false);
  EXPECT_EQ(drawsOf(kTextured).size(), 1u);
  EXPECT_TRUE(drawsOf(kDual).empty());
}

TEST_F(DualAlphaTest, OneTextureStageMeansNoPass) {
  side().renderState.dualTexture = false;
  drawSprite(false);
  EXPECT_EQ(drawsOf(kTextured).size(), 1u);
  EXPECT_TRUE(drawsOf(kDual).empty());
  // Behind is then drawn, faintly, rather than left out.
  drawSprite(true);
  EXPECT_EQ(drawsOf(kTextured).size(), 1u);
}

// --- The highlight box

bool inside(const D3DTLVERTEX_FLAT (&t)[3], float x, float y) {
  auto side = [&](int a, int b) {
    return (t[b].sx - t[a].sx) * (y - t[a].sy) - (t[b].sy - t[a].sy) * (x - t[a].sx);
  };
  float d0 = side(0, 1), d1 = side(1, 2), d2 = side(2, 0);
  return (d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0);
}

// Each face comes as two triangles (draws 0 and 1, 2 and 3) that must
// cover the whole quadrilateral: a point just inside the middle of each of
// its four edges lies in one of them.
void expectFacesCovered(const std::vector<const d3d7::TraceEntry*>& drawn) {
  for (int face = 0; face < 2; ++face) {
    D3DTLVERTEX_FLAT triangles[2][3];
    std::vector<D3DTLVERTEX_FLAT> corners;
    for (int t = 0; t < 2; ++t) {
      const d3d7::TraceEntry* entry = drawn[face * 2 + t];
      ASSERT_EQ(entry->vertexCount, 3u);
      for (int i = 0; i < 3; ++i) {
        triangles[t][i] = entry->vertex<D3DTLVERTEX_FLAT>(i);
        bool known = false;
        for (const D3DTLVERTEX_FLAT& c : corners) known = known || (c.sx == triangles[t][i].sx && c.sy == triangles[t][i].sy);
        if (!known) corners.push_back(triangles[t][i]);
      }
    }
    ASSERT_EQ(corners.size(), 4u);
    float cx = 0, cy = 0;
    for (const D3DTLVERTEX_FLAT& c : corners) {
      cx += c.sx / 4;
      cy += c.sy / 4;
    }
    std::sort(corners.begin(), corners.end(), [&](const D3DTLVERTEX_FLAT& a, const D3DTLVERTEX_FLAT& b) {
      return std::atan2(a.sy - cy, a.sx - cx) < std::atan2(b.sy - cy, b.sx - cx);
    });
    for (int e = 0; e < 4; ++e) {
      const D3DTLVERTEX_FLAT& a = corners[e];
      const D3DTLVERTEX_FLAT& b = corners[(e + 1) % 4];
      float x = 0.9f * (a.sx + b.sx) / 2 + 0.1f * cx, y = 0.9f * (a.sy + b.sy) / 2 + 0.1f * cy;
      EXPECT_TRUE(inside(triangles[0], x, y) || inside(triangles[1], x, y)) << "face " << face << " edge " << e;
    }
  }
}

TEST_F(RenderPathsTest, HighlightBoxPulsesOverOneCycleOf128Draws) {
  RenderItem_HiliteBox item;
  item.size = 2;
  const float box[6] = {0, 0, 0, 4, 1, 4};
  std::copy(box, box + 6, item.box);
  item.colour = Color32::rgb(40, 80, 120, 255);
  item.screenOffset[0] = 400;
  item.screenOffset[1] = 300;
  item.clip = Rect(0, 0, 800, 600);
  std::vector<float> firstX;
  for (int n = 0; n <= 128; ++n) {
    trace().clear();
    side().renderState.apply(device(), stateNone);
    item.draw(side(), device());
    std::vector<const d3d7::TraceEntry*> drawn = draws();
    // The bottom and the top face, each a quadrilateral through the
    // clipper: two fans.
    ASSERT_EQ(drawn.size(), 4u) << n;
    EXPECT_EQ(drawn[0]->primitive, D3DPT_TRIANGLEFAN);
    firstX.push_back(drawn[0]->vertex<D3DTLVERTEX_FLAT>(0).sy);
    EXPECT_EQ(drawn[0]->vertex<D3DTLVERTEX_FLAT>(0).color, item.colour.word());
    if (n == 0) {
      SCOPED_TRACE("faces covered");
      expectFacesCovered(drawn);
    }
  }
  EXPECT_EQ(side().renderState.current, stateShadeAdd);
  // The extent grows and shrinks: it changes from draw to draw and comes
  // back after a whole turn of the phase.
  EXPECT_NE(firstX[0], firstX[1]);
  EXPECT_NEAR(firstX[128], firstX[0], 0.01f);
  float lowest = *std::min_element(firstX.begin(), firstX.end());
  float highest = *std::max_element(firstX.begin(), firstX.end());
  EXPECT_GT(highest - lowest, 20.0f);

  // Without additive shading: plain shade; cut to a small clip.
  side().renderState.stateValid[stateShadeAdd] = false;
  side().renderState.apply(device(), stateNone);
  item.clip = Rect(400, 300, 402, 302);
  trace().clear();
  item.draw(side(), device());
  EXPECT_EQ(side().renderState.current, stateShade);
  for (const d3d7::TraceEntry* entry : draws())
    for (DWORD i = 0; i < entry->vertexCount; ++i) {
      D3DTLVERTEX_FLAT v = entry->vertex<D3DTLVERTEX_FLAT>(i);
      EXPECT_GE(v.sx, 400.0f);
      EXPECT_LE(v.sx, 402.0f);
      EXPECT_GE(v.sy, 300.0f);
      EXPECT_LE(v.sy, 302.0f);
    }
}

// --- Triangles

TEST_F(RenderPathsTest, TexturedTrianglesTakeTexelCoordinatesAndPremultiplyWithoutModulatedAlpha) {
  DD7Texture* texture = whiteTexture(64, 32);
  ASSERT_NE(texture, nullptr);
  const std::int32_t corners[3][3] = {{10, 10, 0}, {60, 10, 0}, {10, 40, 0}};
  const std::int32_t texCoords[3][2] = {{0, 0}, {32, 0}, {0, 16}};
  struct Case {
    bool modulatedAlpha;
    std::uint8_t alpha;
    int state;
    D3DCOLOR colour;
  } cases[] = {
      {true, 200, stateGTexGA, Color32::rgb(200, 100, 50, 200).word()},
      // 3 x 200 < 660: added, with the colour pre-multiplied.
      {false, 200, stateGTexAddAlpha, Color32::rgb(200 * 200 >> 8, 100 * 200 >> 8, 50 * 200 >> 8, 255).word()},
      {false, 230, stateGTexA, Color32::rgb(200, 100, 50, 230).word()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    side().renderState.stateValid[stateGTexGA] = c.modulatedAlpha;
    side().renderState.apply(device(), stateNone);
    trace().clear();
    const Color32 colours[3] = {Color32::rgb(200, 100, 50, c.alpha), Color32::rgb(200, 100, 50, c.alpha),
                                Color32::rgb(200, 100, 50, c.alpha)};
    Rect clip(0, 0, 800, 600);
    renderer->drawTextureTriangle(corners, colours, texture, texCoords, &clip, 0);
    EXPECT_EQ(side().renderState.current, c.state);
    std::vector<const d3d7::TraceEntry*> drawn = draws();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0]->fvf, kTextured);
    ASSERT_EQ(drawn[0]->vertexCount, 3u);
    D3DTLVERTEX_TEX1 b = drawn[0]->vertex<D3DTLVERTEX_TEX1>(1), d = drawn[0]->vertex<D3DTLVERTEX_TEX1>(2);
    EXPECT_FLOAT_EQ(b.sx, 60.0f);
    EXPECT_FLOAT_EQ(b.tu, 0.5f);  // 32 texels of 64
    EXPECT_FLOAT_EQ(d.tv, 0.5f);  // 16 of 32
    EXPECT_EQ(b.color, c.colour);
  }
  // Half outside the clip: cut at its edge, the texture coordinate with it.
  side().renderState.stateValid[stateGTexGA] = true;
  trace().clear();
  const Color32 white[3] = {Color32::white, Color32::white, Color32::white};
  Rect clip(0, 0, 35, 600);
  renderer->drawTextureTriangle(corners, white, texture, texCoords, &clip, 0);
  std::vector<const d3d7::TraceEntry*> drawn = draws();
  ASSERT_EQ(drawn.size(), 1u);
  bool cut = false;
  for (DWORD i = 0; i < drawn[0]->vertexCount; ++i) {
    D3DTLVERTEX_TEX1 v = drawn[0]->vertex<D3DTLVERTEX_TEX1>(i);
    EXPECT_LE(v.sx, 35.0f);
    if (v.sx == 35.0f && v.sy == 10.0f) {
      cut = true;
      EXPECT_FLOAT_EQ(v.tu, 0.25f);  // half way from 0 to 0.5
    }
  }
  EXPECT_TRUE(cut);
  // No texture: no item.
  trace().clear();
  renderer->drawTextureTriangle(corners, white, nullptr, texCoords, &clip, 0);
  EXPECT_TRUE(draws().empty());
  texture->release();
}

TEST_F(RenderPathsTest, FlatTrianglesChooseTheirShadingByFlags) {
  const std::int32_t corners[3][3] = {{10, 10, 0}, {60, 10, 0}, {10, 40, 0}};
  const Color32 colours[3] = {Color32::rgb(200, 100, 50, 128), Color32::rgb(20, 40, 60, 128),
                              Color32::rgb(0, 0, 0, 255)};
  struct Case {
    std::int32_t flags;
    std::vector<int> refused;
    int state;
    D3DCOLOR first;  // the first vertex's colour
  } cases[] = {
      {0, {}, stateShade, colours[0].word()},
      {2, {}, stateShadeAdd, colours[0].word()},
      {2, {stateShadeAdd}, stateShadeFAlpha, colours[0].word()},
      // Neither added nor faded: alpha by vertex, with the colours halved.
      {2, {stateShadeAdd, stateShadeFAlpha}, stateShadeVAlpha, Color32::rgb(100, 50, 25, 128).word()},
      {1, {}, stateShadeVAlpha, colours[0].word()},
      {1, {stateShadeVAlpha}, stateShadeFAlpha, colours[0].word()},
      {1, {stateShadeVAlpha, stateShadeFAlpha}, stateShade, colours[0].word()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " state " << c.state);
    for (int kind = 1; kind <= renderStateKindCount; ++kind) side().renderState.stateValid[kind] = true;
    for (int kind : c.refused) side().renderState.stateValid[kind] = false;
    side().renderState.apply(device(), stateNone);
    trace().clear();
    renderer->drawFlatTriangle(corners, colours, nullptr, c.flags);
    EXPECT_EQ(side().renderState.current, c.state);
    std::vector<const d3d7::TraceEntry*> drawn = draws();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0]->fvf, static_cast<DWORD>(D3DFVF_XYZRHW | D3DFVF_DIFFUSE));
    EXPECT_EQ(drawn[0]->vertex<D3DTLVERTEX_FLAT>(0).color, c.first);
  }
}

// --- Precaching the tiles of a map

class ProgressLog : public Status {
 public:
  using Status::setProgress;
  void setProgress(std::int32_t done, std::int32_t total) override { calls.emplace_back(done, total); }
  std::vector<std::pair<std::int32_t, std::int32_t>> calls;
};

TEST_F(RenderPathsTest, PrecacheMakesEveryTileTextureOnceAndReportsEachTile) {
  render_test::TestMap map;
  auto picture = [] {
    std::vector<zar_test::Row> rows{zar_test::Row{zar_test::opaque({0, 1, 2})}};
    return render_test::makeZar(rows, render_test::goldenPalette(), 3);
  };
  map.setTiles({nullptr, render_test::tileOf({picture(), picture(), picture()}), nullptr,
                render_test::tileOf({picture()})});
  map.attach(*renderer);
  // Tile 1 as the cache holds it, then with an empty picture slot and
  // fewer offsets than pictures, which the renderer takes modulo.
  TileData* two = renderer->tileCache->getTile(1);
  ASSERT_NE(two, nullptr);
  two->images[1]->release();
  two->images[1] = nullptr;
  two->offsets = {Point(1, 2), Point(3, 4)};

  ProgressLog progress;
  renderer->precacheTiles(&progress);
  // After every tile, loaded or not.
  EXPECT_EQ(progress.calls, (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 4}, {1, 4}, {2, 4}, {3, 4}}));
  EXPECT_EQ(renderer->tileCache->entry(0), nullptr);
  EXPECT_EQ(renderer->tileCache->entry(2), nullptr);
  TileTextures* entry = renderer->tileCache->entry(1);
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->textures.size(), 3u);
  ASSERT_NE(entry->textures[0], nullptr);
  EXPECT_EQ(entry->textures[1], nullptr);  // no picture
  ASSERT_NE(entry->textures[2], nullptr);
  // Picture 2 takes offset 2 mod 2.
  EXPECT_EQ(entry->textures[2]->offsetX, 1);
  EXPECT_EQ(entry->textures[2]->offsetY, 2);
  EXPECT_EQ(entry->textures[2]->cacheIndex, 2u);
  EXPECT_EQ(entry->textures[2]->cacheCount, 3u);
  ASSERT_NE(renderer->tileCache->entry(3), nullptr);
  EXPECT_EQ(renderer->tileCache->entry(3)->textures[0]->cacheKey, 3u);

  // A second pass keeps the textures it finds; a drawn tile needs none.
  DD7Texture* kept = entry->textures[0];
  renderer->precacheTiles(nullptr);
  EXPECT_EQ(renderer->tileCache->entry(1)->textures[0], kept);
  trace().clear();
  TileDrawRecord record;
  record.tileNumber = 3;
  renderer->drawTile(record);
  EXPECT_EQ(draws().size(), 2u);
  EXPECT_EQ(trace().count(Call::SetTexture), 1u);

  // Without a map nothing happens and nothing is reported.
  map.detach(*renderer);
  progress.calls.clear();
  renderer->precacheTiles(&progress);
  EXPECT_TRUE(progress.calls.empty());
}

}  // namespace
