// The Direct3D renderer drawn for real: the software rasteriser sits behind
// the recording device, and the back surface after a tile, a sprite, a box
// and a line of text is compared with what the software renderer draws from
// the same records into a back buffer of the same size and format.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

#include "engine/display/draw_context.h"
#include "engine/font/anti_font.h"
#include "engine/font/font.h"
#include "engine/image/image16.h"
#include "engine/image/image32.h"
#include "engine/image/image8_gray.h"
#include "engine/image/image8_pal.h"
#include "engine/image/iso_projection.h"
#include "engine/render/directx7/directx7_render.h"
#include "engine/render/render_device.h"
#include "engine/render/software/software_render.h"
#include "platform/d3d7/rasteriser.h"
#include "tests/engine/render/directx7/directx7_test_support.h"
#include "tests/engine/render/render_test_support.h"
#include "tests/support/report_capture.h"

using namespace render_test;
using namespace plat;

namespace {

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 600;

const ColorVector evenLight{0.9f, 0.7f, 0.8f};
const ColorVector tileLights[4] = {evenLight, evenLight, evenLight, evenLight};
const ColorVector spriteLights[4] = {evenLight, evenLight, evenLight, evenLight};

// The sprite of the software renderer's golden pictures in greys: the
// hardware path desaturates every sprite texture a little by design (vertex
// colours tint it), which leaves greys as they are.
ImageZAR* greySprite() {
  using namespace zar_test;
  const std::vector<Color32> greys = {Color32::rgb(200, 200, 200), Color32::rgb(90, 90, 90),
                                      Color32::rgb(255, 255, 255), Color32::rgb(0, 0, 0)};
  return makeZar({{transparent(1), opaque({0, 1, 2}), transparent(1)},
                  {translucent({1, 2}, {90, 240}), opaque({0, 1}), transparent(1)},
                  {opaque({2, 1, 0, 1}), transparent(1)}},
                 greys, 3);
}

// A font picture of four glyphs (the space up to '#'): row 0 holds the
// magenta markers closing each glyph, the rows below white pixels of
// varied alpha.
Image32* fontPicture() {
  const std::int32_t widths[4] = {4, 5, 6, 5};
  const std::int32_t height = 7;
  std::int32_t total = 0;
  for (std::int32_t w : widths) total += w;
  Image32* picture = Image32::create(Point(total, height));
  picture->rect(Rect(0, 0, total, height), Color32::rgb(0, 0, 0, 0), true);
  std::int32_t x = 0;
  for (std::int32_t w : widths) {
    picture->setPixel(Point(x + w - 1, 0), Color32::rgb(255, 0, 255, 0));
    for (std::int32_t y = 1; y < height; ++y)
      for (std::int32_t c = 0; c + 1 < w; ++c) {
        const std::uint8_t alphas[4] = {255, 0, 160, 255};
        picture->setPixel(Point(x + c, y), Color32::rgb(255, 255, 255, alphas[(c + y + x) % 4]));
      }
    x += w;
  }
  return picture;
}

class GoldenFixture : public Direct3DTest {
 protected:
  void SetUp() override {
    Direct3DTest::SetUp();
    d3d7::deviceSettings().makeBackend = [] { return std::make_unique<d3d7::Rasteriser>(); };
    openDisplay();
    ASSERT_NE(display->backImage, nullptr);
    display->cursorX = -100;
    display->cursorY = -100;
    map.setTiles({nullptr, tileOf({goldenTile()})});
    map.addSprite({oneFrameAnimation({{greySprite(), Point(0, 0)}, {greySprite(), Point(3, 4)}})});

    renderer = static_cast<DirectX7Render*>(hardware.createRender(display));
    ASSERT_NE(renderer, nullptr);
    renderer->viewRect = Rect(0, 0, kWidth, kHeight);
    map.attach(*renderer);
  }
  // Sets the mode (0: the desktop's depth) and gives the renderer the font
  // of fontPicture.
  void reopen(int depth) {
    ASSERT_TRUE(display->setMode(kWidth, kHeight, depth == 32 ? 0 : depth));
    // Textures in full depth: the software renderer draws from the
    // pictures' own colours.
    side().rgbTextureFormats = {TextureFormat::from(d3d7::formatARGB8888())};
    Image32* picture = fontPicture();
    if (renderer->font) renderer->font->release();
    renderer->font = DD7Font::create(side(), picture);
    picture->release();
    ASSERT_NE(renderer->font, nullptr);
  }
  void TearDown() override {
    if (renderer) renderer->release();
    renderer = nullptr;
    Direct3DTest::TearDown();
  }

  // Begins the hardware frame on the whole screen (cleared to black), lets
  // draw make its calls, flushes the text and reads the back surface.
  template <class Draw>
  Picture hardwarePicture(Draw draw) {
    return drawnFrame(*renderer, [&](DrawContext* context) { draw(*renderer, context); });
  }

  // The software renderer's picture of the same calls on a black back
  // buffer of the display's size and pixel format.
  template <class Draw>
  Picture softwarePicture(Draw draw) {
    Image* back = display->backImage->pixelFormat().bitsPerPixel == 32
                      ? static_cast<Image*>(Image32::create(Point(kWidth, kHeight)))
                      : static_cast<Image*>(Image16::create(Point(kWidth, kHeight), display->backImage->pixelFormat()));
    back->rect(Rect(0, 0, kWidth, kHeight), Color32::rgb(0, 0, 0), true);
    auto* buffer = new BufferDisplay(back);
    Picture out;
    {
      SoftwareRender software(buffer, nullptr);
      software.setOptions({true, true, true});
      software.setViewTopLeft(Rect(-kWidth / 2, -kHeight / 2, kWidth / 2, kHeight / 2));
      map.attach(software);
      RectList whole;
      whole.addRect(Rect(0, 0, kWidth, kHeight));
      DrawContext context(back, whole, Point());
      draw(software, &context);
      out = pictureOf(back);
    }
    buffer->release();
    return out;
  }

  DirectX7RenderDevice hardware;
  DirectX7Render* renderer = nullptr;
  TestMap map;
};

struct Difference {
  int largest = 0;  // largest channel difference
  int pixels = 0;   // pixels differing by more than the tolerance
  int drawn = 0;    // pixels either picture drew on
};

const std::uint8_t* at(const Picture& p, std::int32_t x, std::int32_t y) {
  static const std::uint8_t black[3] = {0, 0, 0};
  if (x < 0 || y < 0 || x >= p.width || y >= p.height) return black;
  return &p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3];
}

bool lit(const std::uint8_t* q) { return q[0] != 0 || q[1] != 0 || q[2] != 0; }

int channelDistance(const std::uint8_t* a, const std::uint8_t* b) {
  int worst = 0;
  for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a[c] - b[c]));
  return worst;
}

// hardware(x + dx, y + dy) against software(x, y).
Difference compareMoved(const Picture& hardware, const Picture& software, int dx, int dy, int tolerance) {
  Difference d;
  for (std::int32_t y = -1; y <= software.height; ++y)
    for (std::int32_t x = -1; x <= software.width; ++x) {
      const std::uint8_t* s = at(software, x, y);
      const std::uint8_t* h = at(hardware, x + dx, y + dy);
      int worst = channelDistance(s, h);
      d.largest = std::max(d.largest, worst);
      if (worst > tolerance) ++d.pixels;
      if (lit(s) || lit(h)) ++d.drawn;
    }
  return d;
}

// Lines: every pixel one picture lit has a lit pixel within one step in
// the other (both renderers step along a line by its longer side, but
// settle ties between two rows differently), and the hardware pixels have
// the colour given.
Difference compareLines(const Picture& hardware, const Picture& software, const std::uint8_t colour[3],
                        int tolerance) {
  Difference d;
  for (const Picture* one : {&hardware, &software}) {
    const Picture* other = one == &hardware ? &software : &hardware;
    for (std::int32_t y = 0; y < one->height; ++y)
      for (std::int32_t x = 0; x < one->width; ++x) {
        const std::uint8_t* q = at(*one, x, y);
        if (!lit(q)) continue;
        ++d.drawn;
        bool near = false;
        for (int ny = -1; ny <= 1; ++ny)
          for (int nx = -1; nx <= 1; ++nx) near = near || lit(at(*other, x + nx, y + ny));
        int off = one == &hardware ? channelDistance(q, colour) : 0;
        d.largest = std::max(d.largest, off);
        if (!near || off > tolerance) ++d.pixels;
      }
  }
  return d;
}

Font* pictureFont() {
  Image32* picture = fontPicture();
  Image8Pal* palette = picture->createPalettised(true);
  Image8Gray* grey = picture->createAlpha();
  Font* font = AntiFont::create("golden", "golden", palette, grey, false);
  palette->release();
  grey->release();
  picture->release();
  return font;
}

// Both renderers draw a tile, a sprite, a box and a line of text from the
// same records on a black screen, at 32 and at 16 bits.
//
// Where they place things: the hardware path puts its vertices half a
// pixel right of and below the record position, and the device samples
// pixel centres at whole coordinates, so every textured quad covers the
// pixels one to the right and one below those the software renderer
// fills, with each texel centred on its pixel. Text moves right only: the
// glyph atlas leaves out the picture's marker row, which the picture font
// draws as the transparent first row of each glyph. Box lines are
// projected without the half pixel and land where the software
// renderer's do.
//
// How close the colours are: a channel may differ by a few steps, as the
// device turns its float colours into bytes by rounding where the picture
// path truncates, and bilinear filtering at exact texel centres may still
// carry a rounding; at 16 bits the two round to 5-6-5 differently, which
// is worth one step of 8 (red, blue) or 4 (green) there. The box differs
// by design in colour: the software renderer dims its three hidden edges,
// the hardware path draws all twelve in the box colour.
class RasterisedGoldenTest : public GoldenFixture, public ::testing::WithParamInterface<int> {};

TEST_P(RasterisedGoldenTest, MatchesTheSoftwareRenderer) {
  const int depth = GetParam();
  reopen(depth);
  const int tolerance = depth == 16 ? 8 : 3;
  ASSERT_EQ(display->backImage->pixelFormat().bitsPerPixel, depth == 16 ? 16 : 32);

  TileDrawRecord tile;
  tile.tileNumber = 1;
  tile.x = 4;
  tile.y = 3;
  tile.cornerLights = tileLights;
  SpriteDrawRecord sprite;
  sprite.spriteNumber = 1;
  sprite.x = -20;
  sprite.y = 10;
  sprite.lights = spriteLights;
  Box3D box;
  box.maxX = box.maxY = box.maxZ = 24;
  IsoProjection projection;
  const ColorVector boxColour{1.0f, 0.5f, 0.0f};
  const std::uint8_t boxBytes[3] = {255, 127, 0};
  Font* softwareFont = pictureFont();
  FontHolder holder{softwareFont};

  struct Case {
    const char* name;
    std::function<void(Render&, DrawContext*)> draw;
    int dx, dy;
    bool lines;
  };
  const Case cases[] = {
      {"tile", [&](Render& r, DrawContext*) { r.drawTile(tile); }, 1, 1, false},
      {"sprite", [&](Render& r, DrawContext*) { r.drawSprite(sprite); }, 1, 1, false},
      {"box", [&](Render& r, DrawContext*) { r.drawBox3D(box, projection, boxColour, false); }, 0, 0, true},
      {"text",
       [&](Render& r, DrawContext* c) { r.drawText(c, &holder, "!\"# !", Point(30, 40), ColorVector{1.0f, 0.5f, 0.25f}); },
       1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture hardware = hardwarePicture(c.draw);
    Picture software = softwarePicture(c.draw);
    Difference d = c.lines ? compareLines(hardware, software, boxBytes, tolerance)
                           : compareMoved(hardware, software, c.dx, c.dy, tolerance);
    EXPECT_GT(d.drawn, 20);
    EXPECT_EQ(d.pixels, 0) << "largest difference " << d.largest;
    // Unmoved, the pictures do not match: the placement above is real.
    if (!c.lines) {
      EXPECT_GT(compareMoved(hardware, software, 0, 0, tolerance).pixels, 0);
    }
  }
  softwareFont->release();
}

INSTANTIATE_TEST_SUITE_P(Depths, RasterisedGoldenTest, ::testing::Values(32, 16));

// A sprite drawn in front writes the depth of its dual-alpha pass through
// the stipple; a rectangle drawn over it afterwards leaves those pixels to
// the sprite. They must be pixels the sprite itself drew on, in one of the
// two checkerboard phases.
TEST_F(GoldenFixture, StippledDepthLiesOnTheDrawnSprite) {
  reopen(32);
  SpriteDrawRecord sprite;
  sprite.spriteNumber = 1;
  sprite.x = -19;
  sprite.y = 11;
  sprite.lights = spriteLights;
  const Rect cover(370, 300, 400, 340);
  Picture alone = hardwarePicture([&](DirectX7Render& r, DrawContext*) { r.drawSprite(sprite); });
  Picture covered = hardwarePicture([&](DirectX7Render& r, DrawContext*) {
    r.drawSprite(sprite);
    r.drawRect(cover, Color32::rgb(255, 0, 0, 255), false, nullptr, 0);
  });
  int shown = 0, phases[2] = {0, 0}, spritePixels = 0;
  for (std::int32_t y = cover.top - 2; y < cover.bottom + 2; ++y)
    for (std::int32_t x = cover.left - 2; x < cover.right + 2; ++x) {
      const std::uint8_t* q = at(covered, x, y);
      if (lit(at(alone, x, y))) ++spritePixels;
      // Inside the rectangle (drawn one pixel right and down, see above).
      bool underRect = x > cover.left && x <= cover.right && y > cover.top && y <= cover.bottom;
      if (!underRect) continue;
      if (q[0] == 255 && q[1] == 0 && q[2] == 0) continue;
      ++shown;
      ++phases[(x + y) % 2];
      EXPECT_TRUE(lit(q)) << x << "," << y;
      EXPECT_EQ(channelDistance(q, at(alone, x, y)), 0) << x << "," << y;
    }
  EXPECT_GT(spritePixels, 20);
  EXPECT_GT(shown, 4);
  EXPECT_TRUE(phases[0] == 0 || phases[1] == 0) << phases[0] << " " << phases[1];
}

}  // namespace
