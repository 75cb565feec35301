// The Direct3D renderer's textured rectangles drawn for real (the software
// rasteriser behind the recording device) and its sprites drawn into a
// draw context, which must look as the software renderer's do.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/display/draw_context.h"
#include "engine/image/image32.h"
#include "engine/render/directx7/directx7_render.h"
#include "engine/render/directx7/render_state_cache.h"
#include "engine/render/software/software_render.h"
#include "platform/d3d7/rasteriser.h"
#include "tests/engine/render/directx7/directx7_test_support.h"
#include "tests/engine/render/render_test_support.h"

using namespace render_test;
using namespace plat;

namespace drawn_rects_test {

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 600;

// --- Textured rectangles

// A 6 x 5 picture, each texel its own colour, its last column clear. The
// device wants sides in powers of two: its texture is 8 x 8, so the far
// edges of the picture lie at 6/8 and 5/8 of it.
constexpr std::int32_t kTexW = 6;
constexpr std::int32_t kTexH = 5;

Color32 texel(std::int32_t x, std::int32_t y) {
  if (x == kTexW - 1) return Color32::rgb(0, 0, 0, 0);
  return Color32::rgb(static_cast<std::uint8_t>(40 * x + 20), static_cast<std::uint8_t>(50 * y + 10),
                      static_cast<std::uint8_t>(200 - 30 * x), 255);
}

class TextureRectTest : public Direct3DTest {
 protected:
  void SetUp() override {
    Direct3DTest::SetUp();
    d3d7::deviceSettings().makeBackend = [] { return std::make_unique<d3d7::Rasteriser>(); };
    openDisplay();
    display->cursorX = -100;
    display->cursorY = -100;
    side().rgbTextureFormats = {TextureFormat::from(d3d7::formatARGB8888())};
    renderer = static_cast<DirectX7Render*>(hardware.createRender(display));
    ASSERT_NE(renderer, nullptr);
    renderer->viewRect = Rect(0, 0, kWidth, kHeight);
    std::vector<Color32> pixels;
    for (std::int32_t y = 0; y < kTexH; ++y)
      for (std::int32_t x = 0; x < kTexW; ++x) pixels.push_back(texel(x, y));
    texture = side().createTexture(pixels.data(), kTexW, kTexW, kTexH, noPremultiply);
    ASSERT_NE(texture, nullptr);
    ASSERT_FLOAT_EQ(texture->uScale, 6.0f / 8.0f);
    ASSERT_FLOAT_EQ(texture->vScale, 5.0f / 8.0f);
  }
  void TearDown() override {
    if (texture) texture->release();
    if (renderer) renderer->release();
    renderer = nullptr;
    Direct3DTest::TearDown();
  }

  // The whole screen cleared to black, draw's calls, the flush, and the
  // back surface read back.
  template <class Draw>
  Picture frame(Draw draw) {
    return drawnFrame(*renderer, [&](DrawContext*) { draw(); });
  }

  DirectX7RenderDevice hardware;
  DirectX7Render* renderer = nullptr;
  DD7Texture* texture = nullptr;
};

const std::uint8_t* pixelAt(const Picture& p, std::int32_t x, std::int32_t y) {
  return &p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3];
}

// Every pixel of the picture against the expected colour of its place:
// the largest channel difference.
template <class Expected>
int largestDifference(const Picture& p, Expected expected) {
  int worst = 0;
  for (std::int32_t y = 0; y < p.height; ++y)
    for (std::int32_t x = 0; x < p.width; ++x) {
      const std::uint8_t* q = pixelAt(p, x, y);
      Color32 e = expected(x, y);
      const int want[3] = {e.r, e.g, e.b};
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(q[c] - want[c]));
    }
  return worst;
}

// The quad's vertices lie half a pixel right of and below the rectangle's
// corners and the device samples pixel centres at whole coordinates, so
// the rectangle (cut to the clip) shows on the pixels one right and one
// down: pixel (x + 1, y + 1) holds what lies at (x, y). Each texel sits on
// its pixel's centre, the clear column leaves the black screen, and a cut
// takes the texels from where the cut lies in the rectangle.
TEST_F(TextureRectTest, DrawsThePictureCutToTheClipAtEveryEdge) {
  const Rect at(100, 80, 100 + kTexW, 80 + kTexH);
  struct Case {
    const char* name;
    Rect rect;
    Rect clip;
    bool viewClip;  // no clip given: the view
  };
  const Case cases[] = {
      {"inside", at, Rect(0, 0, kWidth, kHeight), false},
      {"cut at the left", at, Rect(102, 0, kWidth, kHeight), false},
      {"cut at the top", at, Rect(0, 82, kWidth, kHeight), false},
      {"cut at the right", at, Rect(0, 0, 103, kHeight), false},
      {"cut at the bottom", at, Rect(0, 0, kWidth, 83), false},
      {"cut on all four", at, Rect(101, 81, 104, 83), false},
      {"a clip beside it", at, Rect(200, 80, 300, 90), false},
      {"half off the screen's top-left", Rect(-3, -2, -3 + kTexW, -2 + kTexH), Rect(0, 0, kWidth, kHeight), false},
      {"the view as clip", at, Rect(0, 0, 104, 82), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    renderer->viewRect = c.viewClip ? c.clip : Rect(0, 0, kWidth, kHeight);
    Picture drawn =
        frame([&] { renderer->drawTextureRect(c.rect, Color32::white, texture, nullptr, c.viewClip ? nullptr : &c.clip, 0); });
    const Rect shown = c.rect.intersect(c.clip);
    int lit = 0;
    EXPECT_LE(largestDifference(drawn,
                                [&](std::int32_t x, std::int32_t y) {
                                  const Point from(x - 1, y - 1);
                                  if (!shown.contains(from)) return Color32::rgb(0, 0, 0);
                                  Color32 t = texel(from.x - c.rect.left, from.y - c.rect.top);
                                  if (t.a != 0) ++lit;
                                  return t.a ? t : Color32::rgb(0, 0, 0);
                                }),
              2);
    const bool empty = shown.right <= shown.left || shown.bottom <= shown.top;
    EXPECT_EQ(lit > 0, !empty);
  }
}

// A source rectangle in picture pixels picks that part of the picture; on
// a device without modulated alpha a translucent colour is pre-multiplied
// and added, which on black shows as the blend it stands in for.
TEST_F(TextureRectTest, SourceRectanglesAndTranslucentColours) {
  const Rect source(1, 1, 4, 3);
  const Rect at(50, 60, 53, 62);
  Picture part = frame([&] { renderer->drawTextureRect(at, Color32::white, texture, &source, nullptr, 0); });
  EXPECT_LE(largestDifference(part,
                              [&](std::int32_t x, std::int32_t y) {
                                const Point from(x - 1, y - 1);
                                if (!at.contains(from)) return Color32::rgb(0, 0, 0);
                                return texel(source.left + from.x - at.left, source.top + from.y - at.top);
                              }),
            2);

  const Rect whole(10, 10, 10 + kTexW, 10 + kTexH);
  const Color32 half = Color32::rgb(255, 255, 255, 128);
  auto expected = [&](std::int32_t x, std::int32_t y) {
    const Point from(x - 1, y - 1);
    if (!whole.contains(from)) return Color32::rgb(0, 0, 0);
    Color32 t = texel(from.x - whole.left, from.y - whole.top);
    return Color32::rgb(static_cast<std::uint8_t>(t.r * t.a / 255 * 128 / 255),
                        static_cast<std::uint8_t>(t.g * t.a / 255 * 128 / 255),
                        static_cast<std::uint8_t>(t.b * t.a / 255 * 128 / 255));
  };
  Picture modulated = frame([&] { renderer->drawTextureRect(whole, half, texture, nullptr, nullptr, 0); });
  EXPECT_LE(largestDifference(modulated, expected), 2);
  side().renderState.stateValid[stateGTexGA] = false;
  Picture added = frame([&] { renderer->drawTextureRect(whole, half, texture, nullptr, nullptr, 0); });
  EXPECT_LE(largestDifference(added, expected), 2);
  EXPECT_EQ(side().renderState.current, stateGTexAddAlpha);
}

// No texture: no item and nothing drawn.
TEST_F(TextureRectTest, NoTextureDrawsNothing) {
  Picture drawn = frame([&] { renderer->drawTextureRect(Rect(0, 0, 50, 50), Color32::white, nullptr, nullptr, nullptr, 0); });
  EXPECT_EQ(largestDifference(drawn, [](std::int32_t, std::int32_t) { return Color32::rgb(0, 0, 0); }), 0);
}

// A texture whose surface was given up (the display lost its buffers and
// nothing restored it) has nothing to show: a rectangle or triangle of it
// draws nothing, rather than a solid block of its colour.
TEST_F(TextureRectTest, ATextureWithoutItsSurfaceDrawsNothing) {
  texture->releaseSurface();
  const std::int32_t corners[3][3] = {{10, 10, 0}, {40, 10, 0}, {10, 40, 0}};
  const Color32 colours[3] = {Color32::white, Color32::white, Color32::white};
  const std::int32_t texCoords[3][2] = {{0, 0}, {kTexW, 0}, {0, kTexH}};
  const Rect clip(0, 0, kWidth, kHeight);
  Picture drawn = frame([&] {
    renderer->drawTextureRect(Rect(100, 100, 130, 130), Color32::white, texture, nullptr, nullptr, 0);
    renderer->drawTextureTriangle(corners, colours, texture, texCoords, &clip, 0);
  });
  EXPECT_EQ(largestDifference(drawn, [](std::int32_t, std::int32_t) { return Color32::rgb(0, 0, 0); }), 0);
}

// --- Sprites drawn into a draw context

// Both renderers over the same map files: the hardware one draws a
// sprite into a context with the pictures' own pixel loops, so its picture
// must be the software renderer's, whatever the context.
class SpriteToContextTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    spriteNumber = map.addSprite({oneFrameAnimation({{goldenSprite(), Point(0, 0)}, {goldenSprite(), Point(3, 4)}})});
    map.attach(*renderer);
    back = Image32::create(Point(16, 12));
    buffer = new BufferDisplay(back);
    software = new SoftwareRender(buffer, nullptr);
    software->setOptions({true, true, true});
    map.attach(*software);
    // A view and a draw context of the hardware renderer's own, neither
    // of which a sprite drawn into a context takes.
    renderer->viewRect = Rect(-40, -30, 40, 30);
  }
  void TearDown() override {
    if (software) software->release();
    if (buffer) buffer->release();
    RendererTest::TearDown();
  }

  // The picture a renderer draws into a target of the size, cleared to a
  // background, through a context of the origin and clip rectangles.
  Picture drawnBy(Render& render, Point size, Point origin, const std::vector<Rect>& clips, SpriteDrawRecord& record) {
    Image32* target = Image32::create(size);
    target->rect(Rect(0, 0, size.x, size.y), Color32::rgb(10, 20, 30), true);
    RectList list;
    for (const Rect& r : clips) list.addRect(r);
    DrawContext context(target, list, origin);
    render.drawSpriteToContext(&context, record);
    Picture out = pictureOf(target);
    target->release();
    return out;
  }

  TestMap map;
  std::uint16_t spriteNumber = 0;
  Image32* back = nullptr;
  BufferDisplay* buffer = nullptr;
  SoftwareRender* software = nullptr;
};

TEST_F(SpriteToContextTest, LooksAsTheSoftwareRenderersWhateverTheContext) {
  const ColorVector bright[4] = {{3, 3, 3}, {3, 2.5f, 3}, {3, 3, 2.2f}, {3, 3, 3}};
  const ColorVector dim[4] = {{0.5f, 0.4f, 0.9f}, {0.5f, 0.6f, 0.9f}, {0.7f, 0.4f, 0.1f}, {0.3f, 0.6f, 0.9f}};
  const LayerTint tints[4] = {{1, 0, 0, 0.5f, 0.2f}, {0, 1, 0.5f, 0.8f, 0.0f}, {}, {}};
  struct Case {
    const char* name;
    Point size;
    Point origin;
    std::vector<Rect> clips;
    Point at;
    const ColorVector* lights;
    const LayerTint* tints;
  };
  const Case cases[] = {
      {"plain", Point(16, 12), Point(0, 0), {Rect(0, 0, 16, 12)}, Point(4, 3), dim, nullptr},
      {"moved by the origin", Point(16, 12), Point(5, 2), {Rect(-5, -2, 11, 10)}, Point(1, 1), dim, nullptr},
      {"two clip rectangles", Point(16, 12), Point(1, 0), {Rect(0, 0, 5, 12), Rect(6, 3, 9, 7)}, Point(2, 2), dim,
       nullptr},
      {"cut at every edge", Point(16, 12), Point(0, 0), {Rect(5, 4, 8, 7)}, Point(4, 2), dim, nullptr},
      {"larger than the context", Point(3, 2), Point(0, 0), {Rect(0, 0, 3, 2)}, Point(-1, -1), dim, nullptr},
      {"a clip past the target", Point(5, 4), Point(0, 0), {Rect(-10, -10, 40, 40)}, Point(1, 1), dim, nullptr},
      {"half off the top-left", Point(16, 12), Point(0, 0), {Rect(0, 0, 16, 12)}, Point(-2, -3), dim, nullptr},
      {"lights past twice", Point(16, 12), Point(0, 0), {Rect(0, 0, 16, 12)}, Point(4, 3), bright, nullptr},
      {"default lights", Point(16, 12), Point(0, 0), {Rect(0, 0, 16, 12)}, Point(4, 3), nullptr, nullptr},
      {"tinted layers", Point(16, 12), Point(0, 0), {Rect(0, 0, 16, 12)}, Point(4, 3), dim, tints},
      {"a larger context", Point(64, 48), Point(20, 10), {Rect(-20, -10, 44, 38)}, Point(7, 9), dim, tints},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpriteDrawRecord record;
    record.spriteNumber = spriteNumber;
    record.x = c.at.x;
    record.y = c.at.y;
    record.lights = c.lights;
    record.layerTints = c.tints;
    record.opacity = 0.4f;
    record.behind = 1;
    Picture hardwareDrawn = drawnBy(*renderer, c.size, c.origin, c.clips, record);
    Picture softwareDrawn = drawnBy(*software, c.size, c.origin, c.clips, record);
    EXPECT_EQ(hardwareDrawn, softwareDrawn);
    Image32* blank = Image32::create(c.size);
    blank->rect(Rect(0, 0, c.size.x, c.size.y), Color32::rgb(10, 20, 30), true);
    EXPECT_NE(hardwareDrawn, pictureOf(blank));
    blank->release();
  }
  // The device was never asked to draw.
  EXPECT_TRUE(draws().empty());
}

TEST_F(SpriteToContextTest, NullLightsBecomeTheDefaultAndMissingFramesDrawNothing) {
  const std::vector<Rect> whole = {Rect(0, 0, 16, 12)};
  SpriteDrawRecord record;
  record.spriteNumber = spriteNumber;
  record.x = 4;
  record.y = 3;
  Picture lit = drawnBy(*renderer, Point(16, 12), Point(), whole, record);
  EXPECT_EQ(record.lights, defaultSpriteLights);
  EXPECT_EQ(lit, drawnBy(*software, Point(16, 12), Point(), whole, record));

  Image32* blank = Image32::create(Point(16, 12));
  blank->rect(Rect(0, 0, 16, 12), Color32::rgb(10, 20, 30), true);
  const Picture untouched = pictureOf(blank);
  blank->release();
  EXPECT_NE(lit, untouched);
  struct Missing {
    const char* name;
    std::uint16_t direction, frame;
  };
  for (const Missing& m : {Missing{"direction", 1, 0}, Missing{"frame", 0, 1}}) {
    SCOPED_TRACE(m.name);
    SpriteDrawRecord r = record;
    r.direction = m.direction;
    r.frame = m.frame;
    EXPECT_EQ(drawnBy(*renderer, Point(16, 12), Point(), whole, r), untouched);
  }
  // No context: nothing, and no crash.
  renderer->drawSpriteToContext(nullptr, record);
}

}  // namespace drawn_rects_test
