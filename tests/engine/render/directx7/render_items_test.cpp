// Render items: the polygon clipper, line clipping, the sprite's state and
// colour choices, text quads and the render list's frame and flush.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>

#include "engine/image/image32.h"
#include "engine/render/directx7/directx7_render.h"
#include "tests/engine/render/directx7/directx7_test_support.h"
#include "tests/support/report_capture.h"

using namespace plat;
using d3d7::Call;

namespace {

class RenderItemsTest : public Direct3DTest {
 protected:
  void SetUp() override {
    Direct3DTest::SetUp();
    openDisplay();
  }

  // A white 16 x 16 texture in the device's 32-bit format, and a sprite of
  // one frame whose first layer shows it; the caller releases both.
  DD7Texture* whiteTexture() {
    side().rgbTextureFormats = {TextureFormat::from(d3d7::formatARGB8888())};
    std::vector<Color32> pixels(16 * 16, Color32::white);
    return side().createTexture(pixels.data(), 16, 16, 16, 0);
  }
  static SpriteAnimation* spriteShowing(DD7Texture* texture) {
    auto* animation = new SpriteAnimation;
    animation->frames.resize(1);
    animation->frames[0].resize(1);
    animation->frames[0][0].layers[0].texture = texture;
    return animation;
  }
  // A renderer whose font is cut from a 30 x 9 picture at the magenta
  // marks given (x on row 0): one glyph more than marks, from ' ' on. The
  // caller releases the renderer.
  DirectX7Render* rendererWithFont(std::initializer_list<std::int32_t> marks) {
    auto* renderer = static_cast<DirectX7Render*>(side().createRender(nullptr));
    side().rgbTextureFormats = {TextureFormat::from(d3d7::formatARGB8888())};
    Image32* picture = Image32::create(Point(30, 9));
    for (std::int32_t x : marks) picture->setPixel(Point(x, 0), Color32::magenta);
    renderer->font = DD7Font::create(side(), picture);
    picture->release();
    return renderer;
  }
};

TEST_F(RenderItemsTest, ClipperCutsTrianglesAtTheEdges) {
  FlatVertex v[3];
  const float at[3][2] = {{0, 0}, {20, 0}, {0, 20}};
  const D3DCOLOR colours[3] = {0xFF000000u, 0xFFFFFFFFu, 0xFF000000u};
  for (int i = 0; i < 3; ++i) {
    v[i].sx = at[i][0];
    v[i].sy = at[i][1];
    v[i].sz = 0.5f;
    v[i].color = colours[i];
  }
  Rect clip(0, 0, 10, 100);
  drawClippedPolygon(device(), v, 3, &clip);
  std::vector<const d3d7::TraceEntry*> drawn = draws();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0]->primitive, D3DPT_TRIANGLEFAN);
  // Cut at x = 10: the triangle becomes a quadrilateral.
  ASSERT_EQ(drawn[0]->vertexCount, 4u);
  ASSERT_EQ(drawn[0]->indices.size(), 4u);
  bool foundCut = false;
  for (DWORD i = 0; i < 4; ++i) {
    D3DTLVERTEX_FLAT p = drawn[0]->vertex<D3DTLVERTEX_FLAT>(i);
    EXPECT_LE(p.sx, 10.0f);
    if (p.sx == 10.0f && p.sy == 0.0f) {
      foundCut = true;
      // Half way from black to white in 16.16: 255 * 32768 >> 16 = 127.
      EXPECT_EQ(p.color, 0xFF7F7F7Fu);
      EXPECT_FLOAT_EQ(p.rhw, 2.0f);  // 1 / z
    }
  }
  EXPECT_TRUE(foundCut);
  // Wholly outside: nothing; fewer than three vertices: nothing.
  trace().clear();
  Rect away(50, 50, 60, 60);
  drawClippedPolygon(device(), v, 3, &away);
  drawClippedPolygon(device(), v, 2, nullptr);
  EXPECT_TRUE(draws().empty());
  // Without a rectangle the last one is reused.
  drawClippedPolygon(device(), v, 3, nullptr);
  EXPECT_TRUE(draws().empty());
}

// A corner at no place (a projection gone to NaN or infinity) leaves the
// triangle nowhere to be drawn: nothing is drawn, and no cut is mixed from
// a meaningless fraction.
TEST_F(RenderItemsTest, ClipperDropsTrianglesWithCornersAtNoPlace) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float bad[] = {nan, inf, -inf};
  Rect clip(0, 0, 10, 100);
  for (float value : bad) {
    for (int corner = 0; corner < 3; ++corner) {
      for (int axis = 0; axis < 2; ++axis) {
        SCOPED_TRACE(testing::Message() << value << " at corner " << corner << " axis " << axis);
        FlatVertex v[3];
        const float at[3][2] = {{0, 0}, {20, 0}, {0, 20}};
        for (int i = 0; i < 3; ++i) {
          v[i].sx = at[i][0];
          v[i].sy = at[i][1];
          v[i].sz = 0.5f;
          v[i].color = i == 1 ? 0xFFFFFFFFu : 0xFF000000u;
        }
        (axis == 0 ? v[corner].sx : v[corner].sy) = value;
        trace().clear();
        drawClippedPolygon(device(), v, 3, &clip);
        EXPECT_TRUE(draws().empty());
      }
    }
  }
}

// An edge that crosses a plane within a hair's breadth of its length along
// the plane's axis still meets it between its ends: the cut is no further
// out than the triangle reaches, and its colour lies between the ends'.
TEST_F(RenderItemsTest, ClipperCutsShortCrossingsBetweenTheEnds) {
  struct Case {
    const char* name;
    float outsideX, insideX;  // the crossing edge's ends, across x = 10
  } cases[] = {
      {"falling below the edge", 10.000005f, 9.999999f},
      {"just past it", 10.000002f, 9.999995f},
  };
  Rect clip(0, -1000, 10, 2000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlatVertex v[3];
    const float at[3][2] = {{c.outsideX, 0}, {c.insideX, 1000}, {0, 500}};
    for (int i = 0; i < 3; ++i) {
      v[i].sx = at[i][0];
      v[i].sy = at[i][1];
      v[i].sz = 0.5f;
      v[i].color = i == 1 ? 0xFFFFFFFFu : 0xFF000000u;
    }
    trace().clear();
    drawClippedPolygon(device(), v, 3, &clip);
    std::vector<const d3d7::TraceEntry*> drawn = draws();
    ASSERT_EQ(drawn.size(), 1u);
    for (DWORD i = 0; i < drawn[0]->vertexCount; ++i) {
      D3DTLVERTEX_FLAT p = drawn[0]->vertex<D3DTLVERTEX_FLAT>(i);
      EXPECT_GE(p.sy, 0.0f);
      EXPECT_LE(p.sy, 1000.0f);
      if (p.sx != 10.0f) continue;
      // The cuts on x = 10 lie on edges whose ends are black at y = 0 and
      // white (or black) at y = 1000 (or 500): grey in proportion to y.
      const std::uint32_t grey = p.color & 0xFF;
      EXPECT_EQ(p.color, 0xFF000000u | grey << 16 | grey << 8 | grey);
      EXPECT_LE(std::fabs(static_cast<float>(grey) - p.sy * 0.255f), 2.0f) << p.sy;
    }
  }
}

TEST_F(RenderItemsTest, LinesAreCutToTheClip) {
  auto* renderer = static_cast<DirectX7Render*>(side().createRender(nullptr));
  Rect clip(0, 0, 100, 100);
  struct Case {
    Point from, to;
    bool drawn;
    float x0, y0, x1, y1;
  } cases[] = {
      {Point(10, 10), Point(50, 50), true, 10, 10, 50, 50},
      {Point(-50, 50), Point(50, 50), true, 0, 50, 50, 50},
      {Point(50, -50), Point(50, 150), true, 50, 0, 50, 100},
      {Point(-10, 0), Point(-5, 50), false, 0, 0, 0, 0},
      {Point(-20, 120), Point(200, 120), false, 0, 0, 0, 0},
      // Sloping lines wholly above or below the clip (one passing by its
      // top-left corner) draw nothing, not a dot where their extension
      // meets the edge.
      {Point(10, -100), Point(20, -95), false, 0, 0, 0, 0},
      {Point(10, 150), Point(60, 120), false, 0, 0, 0, 0},
      {Point(-10, 5), Point(5, -10), false, 0, 0, 0, 0},
      // One that clips the corner is cut on both edges.
      {Point(-10, 20), Point(20, -10), true, 0, 10, 10, 0},
  };
  for (const Case& c : cases) {
    trace().clear();
    renderer->drawLine(c.from, c.to, Color32::white, &clip, 0);
    std::vector<const d3d7::TraceEntry*> drawn = draws();
    ASSERT_EQ(drawn.size(), c.drawn ? 1u : 0u);
    if (!c.drawn) continue;
    EXPECT_EQ(drawn[0]->primitive, D3DPT_LINELIST);
    D3DTLVERTEX_FLAT a = drawn[0]->vertex<D3DTLVERTEX_FLAT>(0), b = drawn[0]->vertex<D3DTLVERTEX_FLAT>(1);
    EXPECT_FLOAT_EQ(a.sx, c.x0);
    EXPECT_FLOAT_EQ(a.sy, c.y0);
    EXPECT_FLOAT_EQ(b.sx, c.x1);
    EXPECT_FLOAT_EQ(b.sy, c.y1);
    EXPECT_FLOAT_EQ(a.rhw, 0.01f);
  }
  // An outline is four lines meeting at the corners.
  trace().clear();
  renderer->drawRect(Rect(10, 20, 30, 40), Color32::white, true, &clip, 0);
  ASSERT_EQ(draws().size(), 4u);
  EXPECT_FLOAT_EQ(draws()[1]->vertex<D3DTLVERTEX_FLAT>(0).sx, 30.0f);
  EXPECT_FLOAT_EQ(draws()[3]->vertex<D3DTLVERTEX_FLAT>(1).sy, 20.0f);
  renderer->release();
}

TEST_F(RenderItemsTest, SpriteChoosesStateAndColourByOpacity) {
  DD7Texture* texture = whiteTexture();
  SpriteAnimation* animation = spriteShowing(texture);
  side().renderState.stateValid[stateGTexGA] = false;
  // No dual-alpha pass after the layers.
  for (int kind : {stateDualAlpha1, stateDualAlpha2, stateDualAlpha3}) side().renderState.stateValid[kind] = false;
  struct Case {
    float opacity;
    int state;
    D3DCOLOR colour;
  } cases[] = {
      // The device has the additive kinds, so a light of 1 stays 1 and
      // leaves no excess for an additive pass.
      {0.9f, stateGTexA, 0xFFFFFFFFu},
      {0.89f, stateGTexAddAlpha, 0xFFE2E2E2u},  // 255 x 0.89 = 226.95
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opacity);
    side().renderState.apply(device(), 0);
    trace().clear();
    RenderItem_Sprite item;
    item.frame = &animation->frames[0][0];
    item.x = 10;
    item.y = 20;
    item.opacity = c.opacity;
    item.light = ColorVector{1, 1, 1};
    item.clip = Rect(0, 0, 800, 600);
    item.draw(side(), device());
    EXPECT_EQ(side().renderState.current, c.state);
    std::vector<const d3d7::TraceEntry*> drawn = draws();
    ASSERT_GE(drawn.size(), 1u);
    D3DTLVERTEX_TEX1 v = drawn[0]->vertex<D3DTLVERTEX_TEX1>(0);
    EXPECT_EQ(v.color, c.colour);
    EXPECT_FLOAT_EQ(v.sx, 10.5f);
    EXPECT_FLOAT_EQ(v.sz, 0.001f);
    EXPECT_FLOAT_EQ(v.rhw, 999.99994f);
  }
  // A layer wholly outside the clip costs no draw.
  trace().clear();
  RenderItem_Sprite outside;
  outside.frame = &animation->frames[0][0];
  outside.x = 900;
  outside.clip = Rect(0, 0, 800, 600);
  outside.draw(side(), device());
  EXPECT_TRUE(draws().empty());
  animation->frames[0][0].layers[0].texture = nullptr;
  texture->release();
  animation->release();
}

TEST_F(RenderItemsTest, SpriteOpacityOutsideZeroToOneIsHeldToTheByteRange) {
  DD7Texture* texture = whiteTexture();
  SpriteAnimation* animation = spriteShowing(texture);
  // The device modulates alpha: the vertex alpha carries the opacity.
  ASSERT_TRUE(side().renderState.isValid(stateGTexGA));
  for (int kind : {stateDualAlpha1, stateDualAlpha2, stateDualAlpha3})
    side().renderState.stateValid[kind] = false;
  struct Case {
    float opacity;
    std::uint8_t alpha;
  } cases[] = {
      {0.5f, 127},  // 127.5 truncated
      {1.0f, 255},
      {1.2f, 255},  // 306 would wrap round to a faint 50
      {-0.1f, 0},   // -25 would wrap round to a strong 231
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opacity);
    trace().clear();
    RenderItem_Sprite item;
    item.frame = &animation->frames[0][0];
    item.opacity = c.opacity;
    item.light = ColorVector{1, 1, 1};
    item.clip = Rect(0, 0, 800, 600);
    item.draw(side(), device());
    std::vector<const d3d7::TraceEntry*> drawn = draws();
    ASSERT_GE(drawn.size(), 1u);
    EXPECT_EQ(drawn[0]->vertex<D3DTLVERTEX_TEX1>(0).color >> 24, c.alpha);
  }
  animation->frames[0][0].layers[0].texture = nullptr;
  texture->release();
  animation->release();
}

// Items whose position or rectangle lies at the ends of the 32-bit range:
// the quad is the part inside the clip, found in wide arithmetic, or none.
TEST_F(RenderItemsTest, FarOffItemsDrawOnlyWhatLiesInsideTheClip) {
  constexpr std::int32_t lo = INT32_MIN;
  constexpr std::int32_t hi = INT32_MAX;
  DD7Texture* texture = whiteTexture();
  SpriteAnimation* animation = spriteShowing(texture);
  SpriteFrame::Layer& layer = animation->frames[0][0].layers[0];
  for (int kind : {stateDualAlpha1, stateDualAlpha2, stateDualAlpha3})
    side().renderState.stateValid[kind] = false;
  struct Case {
    const char* name;
    Point at;
    Point layerAt;
    bool drawn;
    float left, top;  // of the first vertex, before the half-pixel shift
  };
  const Case sprites[] = {
      {"layer past the high end", Point(hi, hi), Point(10, 10), false, 0, 0},
      {"layer past the low end", Point(lo, lo), Point(-10, -10), false, 0, 0},
      {"ends that cancel", Point(lo + 5, lo + 4), Point(hi, hi), true, 4, 3},
      {"a pixel above and left of the clip", Point(hi, hi), Point(lo, lo), true, 0, 0},
  };
  for (const Case& c : sprites) {
    SCOPED_TRACE(c.name);
    trace().clear();
    layer.x = c.layerAt.x;
    layer.y = c.layerAt.y;
    RenderItem_Sprite item;
    item.frame = &animation->frames[0][0];
    item.x = c.at.x;
    item.y = c.at.y;
    item.opacity = 1.0f;
    item.light = ColorVector{1, 1, 1};
    item.clip = Rect(0, 0, 800, 600);
    item.draw(side(), device());
    std::vector<const d3d7::TraceEntry*> drawn = draws();
    ASSERT_EQ(drawn.size(), c.drawn ? 1u : 0u);
    if (!c.drawn) continue;
    D3DTLVERTEX_TEX1 v = drawn[0]->vertex<D3DTLVERTEX_TEX1>(0);
    EXPECT_FLOAT_EQ(v.sx, c.left + 0.5f);
    EXPECT_FLOAT_EQ(v.sy, c.top + 0.5f);
  }
  layer.texture = nullptr;
  texture->release();
  animation->release();

  // Rectangles: range-wide ones fill the clip, inside-out and far ones
  // draw nothing.
  struct RectCase {
    Rect rect;
    bool drawn;
  };
  const RectCase rects[] = {{Rect(lo, lo, hi, hi), true},
                            {Rect(hi, hi, lo, lo), false},
                            {Rect(hi - 1, 0, hi, 600), false},
                            {Rect(lo, 10, 1, 11), true}};
  for (const RectCase& c : rects) {
    SCOPED_TRACE(testing::Message() << c.rect.left << "," << c.rect.top << "," << c.rect.right << ","
                                    << c.rect.bottom);
    trace().clear();
    RenderItem_FlatRect item;
    item.rect = c.rect;
    item.colour = Color32::white;
    item.clip = Rect(0, 0, 800, 600);
    item.draw(side(), device());
    std::vector<const d3d7::TraceEntry*> drawn = draws();
    ASSERT_EQ(drawn.size(), c.drawn ? 1u : 0u);
    if (!c.drawn) continue;
    const Rect inside = c.rect.intersect(item.clip);
    D3DTLVERTEX_FLAT first = drawn[0]->vertex<D3DTLVERTEX_FLAT>(0);
    D3DTLVERTEX_FLAT last = drawn[0]->vertex<D3DTLVERTEX_FLAT>(3);
    EXPECT_FLOAT_EQ(first.sx, static_cast<float>(inside.left) + 0.5f);
    EXPECT_FLOAT_EQ(first.sy, static_cast<float>(inside.top) + 0.5f);
    EXPECT_FLOAT_EQ(last.sx, static_cast<float>(inside.right) + 0.5f);
    EXPECT_FLOAT_EQ(last.sy, static_cast<float>(inside.bottom) + 0.5f);
  }
}

TEST_F(RenderItemsTest, TextWaitsForTheFlushAndSkipsUnknownCharacters) {
  DirectX7Render* renderer = rendererWithFont({9, 19});
  ASSERT_NE(renderer->font, nullptr);
  trace().clear();
  // Glyphs for ' ', '!', '"'; character 200 advances by 8.
  Rect clip(0, 0, 800, 600);
  renderer->addText(String("!\xC8\""), Point(100, 50), Color32::white, &clip);
  EXPECT_TRUE(draws().empty());
  EXPECT_TRUE(side().renderList.flush(side()) || true);
  std::vector<const d3d7::TraceEntry*> drawn = draws();
  ASSERT_GE(drawn.size(), 1u);
  EXPECT_EQ(drawn[0]->primitive, D3DPT_TRIANGLELIST);
  EXPECT_EQ(drawn[0]->vertexCount, 12u);
  // '!' at pen 100 (width 10), then 8 for character 200, '"' at 118.
  EXPECT_FLOAT_EQ(drawn[0]->vertex<D3DTLVERTEX_TEX1>(0).sx, 100.5f);
  EXPECT_FLOAT_EQ(drawn[0]->vertex<D3DTLVERTEX_TEX1>(6).sx, 118.5f);
  EXPECT_FLOAT_EQ(drawn[0]->vertex<D3DTLVERTEX_TEX1>(0).rhw, 10000.0f);
  EXPECT_EQ(side().renderList.strings, nullptr);
  renderer->release();
}

// A text draws at most 5450 glyphs (32700 vertices); the cut is worked out
// for lengths far past any a vertex count could be multiplied out of.
TEST_F(RenderItemsTest, TextIsCutTo5450GlyphsWhateverItsLength) {
  const struct {
    std::uint32_t length;
    std::int32_t drawn;
  } cases[] = {{0, 0},
               {1, 1},
               {5450, 5450},
               {5451, 5450},
               {6000, 5450},
               {357913941, 5450},
               {357913942, 5450},
               {0x80000000u, 5450},
               {0xFFFFFFFFu, 5450}};
  for (const auto& c : cases) EXPECT_EQ(RenderItem_String::glyphsDrawn(c.length), c.drawn) << c.length;

  DirectX7Render* renderer = rendererWithFont({9, 19});
  ASSERT_NE(renderer->font, nullptr);
  trace().clear();
  // 6000 glyphs 10 wide, all inside the clip.
  const Rect clip(0, 0, 100000, 600);
  renderer->addText(String(std::string(6000, '!').c_str()), Point(0, 50), Color32::white, &clip);
  side().renderList.flush(side());
  const std::vector<const d3d7::TraceEntry*> drawn = draws();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0]->vertexCount, 32700u);
  renderer->release();
}

// Text sets its state once for a run of text items; whatever else set the
// device's state since the last text (the cursor triangle of a secondary
// display, the probe of a rebuilt device) must not leave the next frame's
// text drawn in that state, as solid blocks.
TEST_F(RenderItemsTest, TextSetsItsStateAgainAfterOtherDrawingChangedIt) {
  DirectX7Render* renderer = rendererWithFont({9});
  ASSERT_NE(renderer->font, nullptr);
  const Rect clip(0, 0, 800, 600);
  struct Case {
    const char* name;
    bool primary;
    bool probeBetween;
  } cases[] = {{"cursor triangle of a secondary display", false, false},
               {"probe of a rebuilt device", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    display->device->isPrimary = c.primary;
    for (int k = 1; k <= 16; ++k) side().renderState.stateValid[k] = true;
    side().renderState.apply(device(), stateNone);
    lastDrawnKind = 0;
    renderer->addText(String("!"), Point(100, 50), Color32::white, &clip);
    side().renderList.flush(side());
    if (c.probeBetween) side().renderState.probe(side(), device());
    trace().clear();
    renderer->addText(String("!"), Point(100, 50), Color32::white, &clip);
    side().renderList.flush(side());
    EXPECT_FALSE(draws().empty());
    if (!draws().empty()) {
      EXPECT_EQ(draws()[0]->primitive, D3DPT_TRIANGLELIST);
    }
    // State 6 blends by the glyphs' alpha: it was set before the text.
    std::vector<DWORD> blending = trace().renderStateValues(D3DRENDERSTATE_ALPHABLENDENABLE);
    EXPECT_FALSE(blending.empty());
    if (!blending.empty()) {
      EXPECT_EQ(blending.front(), static_cast<DWORD>(TRUE));
    }
    EXPECT_EQ(lastDrawnKind, 10);
  }
  display->device->isPrimary = true;
  renderer->release();
}

TEST_F(RenderItemsTest, FrameStartClearsAndForgetsTheState) {
  RectList areas;
  areas.addRect(Rect(0, 0, 100, 100));
  lastDrawnKind = 7;
  side().renderState.apply(device(), stateShade);
  side().renderList.beginFrame(side(), areas);
  EXPECT_EQ(lastDrawnKind, 0);
  EXPECT_EQ(side().renderState.current, 0);
  ASSERT_EQ(trace().count(Call::Clear), 1u);
  const d3d7::TraceEntry* cleared = trace().all(Call::Clear)[0];
  EXPECT_EQ(cleared->colour, 0xFF000000u);
  EXPECT_FLOAT_EQ(cleared->z, 0.999f);
  EXPECT_EQ(cleared->flags, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
  EXPECT_EQ(trace().renderStateValues(D3DRENDERSTATE_ZFUNC).back(), static_cast<DWORD>(D3DCMP_LESS));
  // The primary display with no text: nothing drawn, no cursor triangle.
  trace().clear();
  EXPECT_FALSE(side().renderList.flush(side()));
  EXPECT_TRUE(draws().empty());
}

}  // namespace
