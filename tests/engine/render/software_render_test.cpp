// The software renderer against golden pictures computed by
// tests/data/render/make_render_golden.py from the drawing rules.

#include <gtest/gtest.h>

#include "engine/display/draw_context.h"
#include "engine/font/font.h"
#include "engine/gui/status.h"
#include "engine/image/iso_projection.h"
#include "engine/image/palette.h"
#include "engine/image/zar_draw_state.h"
#include "engine/render/render_manager.h"
#include "engine/render/software/software_caches.h"
#include "engine/render/software/software_render.h"
#include "tests/engine/render/render_test_support.h"
#include "tests/support/report_capture.h"

using namespace render_test;

namespace {

// The four lights differ from each other, so a renderer that mixed up the corners would not match
// the smooth-shaded golden pictures.
const ColorVector tileLights[4] = {ColorVector{1.0f, 0.9f, 0.8f}, ColorVector{0.5f, 0.6f, 0.7f},
                                   ColorVector{0.2f, 0.3f, 0.25f}, ColorVector{0.6f, 0.4f, 0.5f}};
// The lights come in two equal pairs, and their red channel is the one that differs between the
// pairs.
const ColorVector spriteLights[4] = {ColorVector{0.8f, 0.6f, 1.0f}, ColorVector{0.8f, 0.6f, 1.0f},
                                     ColorVector{0.4f, 0.6f, 1.0f}, ColorVector{0.4f, 0.6f, 1.0f}};

// Members are built in the order they are declared, so display exists before render receives it;
// moving render above display would pass it an unset pointer. The destructor body runs before the
// members are destroyed, so the scene gives up its display reference while render is still alive.
struct Scene {
  explicit Scene(bool sixteen, const char* displayName = "GDI Display")
      : display(new BufferDisplay(makeBackBuffer(sixteen), displayName)), render(display, nullptr) {
    // Tile 0 is a null entry and tile 1 the golden tile, which is why the tests draw tile 1 and
    // the precache test counts two tiles.
    map.setTiles({nullptr, tileOf({goldenTile()})});
    // One frame with two layers of the same picture, the second moved by (3, 4), so that layer
    // offsets and overlap show in the result.
    map.addSprite({oneFrameAnimation({{goldenSprite(), Point(0, 0)}, {goldenSprite(), Point(3, 4)}})});
    map.attach(render);
  }
  ~Scene() { display->release(); }

  // Places the tile's top left corner at (4, 3): row 2 of the tile is row 5 of the picture. The
  // partial red tint is part of what the golden tile pictures expect.
  TileDrawRecord tileRecord() const {
    TileDrawRecord record;
    record.tileNumber = 1;
    record.x = 4;
    record.y = 3;
    record.cornerLights = tileLights;
    record.tint = ColorVector{1.0f, 0.0f, 0.0f};
    record.tintAmount = 0.25f;
    return record;
  }
  SpriteDrawRecord spriteRecord() const {
    SpriteDrawRecord record;
    record.spriteNumber = 1;
    record.x = 5;
    record.y = 4;
    // The record holds a pointer, not a copy, so the lights must outlive it; a file-level array
    // does.
    record.lights = spriteLights;
    return record;
  }

  // The frame as the sprite cache loaded it.
  SpriteFrame& loadedFrame() { return render.spriteCache()->getAnimation(1, 0)->frames[0][0]; }

  TestMap map;
  BufferDisplay* display;
  SoftwareRender render;
};

}  // namespace

TEST(SoftwareRender, TilesMatchTheGoldenPictures) {
  struct Case {
    const char* golden;
    bool sixteen;
    // The flags are, in order, antialiased tiles, antialiased sprites and smooth shade.
    SoftwareRenderOptions options;
    bool split;
    bool equalLights;
  };
  const Case cases[] = {
      {"tile_flat_aa.ppm", false, {true, true, false}, false, false},
      {"tile_flat_noaa.ppm", false, {false, true, false}, false, false},
      {"tile_flat_aa_565.ppm", true, {true, true, false}, false, false},
      {"tile_flat_noaa_565.ppm", true, {false, true, false}, false, false},
      // Split quadrants mean nothing without smooth shade.
      {"tile_flat_aa.ppm", false, {true, true, false}, true, false},
      {"tile_smooth_corners.ppm", false, {false, true, true}, false, false},
      {"tile_smooth_quadrants.ppm", false, {false, true, true}, true, false},
  };
  for (const Case& c : cases) {
    // Two cases share tile_flat_aa.ppm, so the suffix tells them apart when one fails.
    SCOPED_TRACE(std::string(c.golden) + (c.split ? " split" : ""));
    // A new scene for each case gives a fresh background and fresh caches, so no case draws over
    // the result of the one before.
    Scene scene(c.sixteen);
    scene.render.setOptions(c.options);
    TileDrawRecord record = scene.tileRecord();
    record.splitQuadrants = c.split ? 1 : 0;
    scene.render.drawTile(record);
    EXPECT_EQ(pictureOf(scene.display->getBackBuffer()), readGolden(c.golden));
    // zarDrawState outlives the scene, so a flag left on by drawTile would carry over into
    // whatever is drawn next.
    EXPECT_FALSE(zarDrawState.shade);
    EXPECT_FALSE(zarDrawState.alphaTest);
  }
}

// Smooth shade is asked for in the second pass, but four equal corners leave nothing to
// interpolate, so both passes must end in the same picture.
TEST(SoftwareRender, EqualCornerLightsDrawTheSameWithAndWithoutSmoothShade) {
  const ColorVector same[4] = {tileLights[1], tileLights[1], tileLights[1], tileLights[1]};
  Picture pictures[2];
  for (int smooth = 0; smooth < 2; ++smooth) {
    Scene scene(false);
    scene.render.setOptions({true, true, smooth == 1});
    TileDrawRecord record = scene.tileRecord();
    record.cornerLights = same;
    scene.render.drawTile(record);
    pictures[smooth] = pictureOf(scene.display->getBackBuffer());
    // The light went through the palette, not the shaded loops.
    EXPECT_EQ(scene.render.tileCache()->getTile(1)->images[0]->palette()->multiplyColor(), tileLights[1]);
  }
  EXPECT_EQ(pictures[0], pictures[1]);
}

TEST(SoftwareRender, SpritesMatchTheGoldenPictures) {
  struct Case {
    const char* golden;
    bool aaSprites;
    float opacity;
  };
  const Case cases[] = {{"sprite_aa.ppm", true, 1.0f}, {"sprite_noaa.ppm", false, 1.0f}, {"sprite_half.ppm", true, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    Scene scene(false);
    // The two tile flags stay on throughout; the sprite flag alone changes between the cases.
    scene.render.setOptions({true, c.aaSprites, true});
    SpriteDrawRecord record = scene.spriteRecord();
    record.opacity = c.opacity;
    scene.render.drawSprite(record);
    EXPECT_EQ(pictureOf(scene.display->getBackBuffer()), readGolden(c.golden));
    // The half-opaque case lowers the shared alpha while it draws, so this checks that drawSprite
    // puts full alpha back afterwards.
    EXPECT_EQ(zarDrawState.alpha, 255);
  }
}

TEST(SoftwareRender, SpriteWithoutLightsGetsTheDefaultLightsAndBrightLightsAreLimited) {
  Scene scene(false);
  SpriteDrawRecord record = scene.spriteRecord();
  record.lights = nullptr;
  scene.render.drawSprite(record);
  // drawSprite writes to the record it is given: a null lights pointer has been replaced by the
  // default lights when the call returns.
  const ColorVector* given = record.lights;
  EXPECT_EQ(given, defaultSpriteLights);

  // The lower green in the last light tells the order of the steps. A mean taken first gives (3 +
  // 3 + 3 + 1) / 4 = 2.5, which is then held at 2; limiting each light first would give 1.75 and
  // fail.
  const ColorVector bright[4] = {ColorVector{3, 3, 3}, ColorVector{3, 3, 3}, ColorVector{3, 3, 3},
                                 ColorVector{3, 1, 3}};
  record.lights = bright;
  scene.render.drawSprite(record);
  // The palette keeps the multiplier of the latest draw, so what is read here belongs to the
  // bright lights and not to the default ones.
  Palette* palette = scene.loadedFrame().layers[0].image->palette();
  EXPECT_EQ(palette->multiplyColor(), (ColorVector{2.0f, 2.0f, 2.0f}));
}

TEST(SoftwareRender, OpacityBecomesGlobalAlpha) {
  // The alpha is read while the layers draw: a palette-side probe is not
  // available, so the blend of an opaque pixel tells the weight instead.
  struct Case {
    float opacity;
    int expectedRed;
  };
  // Entry 2 (white) over red 10: weight a gives (255 a + 10 (255 - a)) >> 8.
  const Case cases[] = {{0.5f, (255 * 128 + 10 * 127) >> 8}, {1.2f, 255}, {-1.0f, (10 * 255) >> 8}};
  // Opacity 0.5 gives weight 128 and red 33910 >> 8 = 132. Opacity 1.2 is held at full alpha,
  // where the pixel is stored unblended as 255; the formula would give 254. Opacity -1 is held at
  // weight 0, yet the blend still runs and its shift turns red 10 into 2550 >> 8 = 9.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opacity);
    Scene scene(false);
    SpriteDrawRecord record = scene.spriteRecord();
    // Lights of 1 leave the palette entry at full white, so the red that is read back depends on
    // the opacity alone.
    const ColorVector white[4] = {ColorVector{1, 1, 1}, ColorVector{1, 1, 1}, ColorVector{1, 1, 1},
                                  ColorVector{1, 1, 1}};
    record.lights = white;
    record.opacity = c.opacity;
    scene.render.drawSprite(record);
    // Row 2 of the sprite starts with entry 2 at (5, 6).
    Picture p = pictureOf(scene.display->getBackBuffer());
    // Pixels are stored row by row, 16 to a row with three values each, so the red of (5, 6) is at
    // index 303.
    EXPECT_EQ(p.rgb[(6 * 16 + 5) * 3], c.expectedRed);
  }
}

TEST(SoftwareRender, CutAwayTilesAreStippled) {
  Scene scene(false);
  scene.render.setOptions({true, true, false});
  TileDrawRecord record = scene.tileRecord();
  record.cutAway = 1;
  scene.render.drawTile(record);
  Picture p = pictureOf(scene.display->getBackBuffer());
  // Row 2 of the tile is opaque white-ish; only squares with odd x + y draw.
  const int y = 3 + 2;
  for (int x = 4; x < 12; ++x) {
    // Red 10 with green 20 marks a square that still shows the background.
    bool background = p.rgb[(y * 16 + x) * 3] == 10 && p.rgb[(y * 16 + x) * 3 + 1] == 20;
    // The row is y = 5, so x = 4 gives the odd sum 9 and is drawn, while x = 5 gives 10 and keeps
    // the background.
    EXPECT_EQ(background, ((x + y) & 1) == 0) << x;
  }
}

TEST(SoftwareRender, WithoutAMapNothingIsCachedOrLoaded) {
  auto* display = new BufferDisplay(makeBackBuffer(false));
  SoftwareRender render(display, nullptr);
  // With no map the view already covers the whole back buffer, 16 by 12.
  EXPECT_EQ(render.viewRect, Rect(0, 0, 16, 12));
  // Purging makes the caches anew when there is a map; here it must leave the tile cache null, and
  // the calls that follow have to cope with that.
  render.purge();
  EXPECT_EQ(render.tileCache(), nullptr);
  Status status;
  render.precacheTiles(&status);
  // The status is optional, so a null one is passed as well.
  render.precacheTiles(nullptr);
  TileDrawRecord tile;
  tile.tileNumber = 1;
  render.drawTile(tile);
  SpriteDrawRecord sprite;
  sprite.spriteNumber = 1;
  render.drawSprite(sprite);
  EXPECT_EQ(render.spriteAlphaAt(sprite, Point(0, 0)), 0.0f);
  EXPECT_EQ(render.tileAlphaAt(1, Point(0, 0)), 0.0f);
  display->release();
}

// Keeps each progress pair in order, so a test can check the whole sequence and not just the last
// value. Overriding one setProgress hides the other overloads of the base, which the using
// declaration brings back.
class CountingStatus : public Status {
 public:
  void setProgress(std::int32_t done, std::int32_t total) override { calls.emplace_back(done, total); }
  using Status::setProgress;
  std::vector<std::pair<int, int>> calls;
};

TEST(SoftwareRender, PrecacheLoadsEveryTileAndReportsProgress) {
  Scene scene(false);
  CountingStatus status;
  scene.render.precacheTiles(&status);
  // Progress is reported with the index of the tile about to be handled, so two tiles give 0 and 1
  // of 2 and there is no closing 2 of 2. The null tile 0 is counted too.
  EXPECT_EQ(status.calls, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}}));
  // Tile 0 never reaches the loader.
  EXPECT_EQ(scene.render.tileCache()->recencyOrder(), std::vector<std::uint32_t>{1});
}

TEST(SoftwareRender, PixelTests) {
  Scene scene(false);
  {
    ReportCapture capture;
    EXPECT_EQ(scene.render.tileAlphaAt(7, Point(1, 0)), 0.0f);
    // This has to stop the test on failure, because the next line reads the last report and needs
    // one to exist.
    ASSERT_EQ(capture.count(), 1u);
    EXPECT_NE(capture.last().find("Missing tile data"), std::string::npos);
    // The pick test asks for the tile under the mouse every frame: each
    // missing tile warns once until the caches are made anew.
    for (int frame = 0; frame < 20; ++frame) EXPECT_EQ(scene.render.tileAlphaAt(7, Point(1, 0)), 0.0f);
    // Tile 8 has not been asked for before, so it adds a warning of its own while the twenty
    // repeats of tile 7 add none.
    EXPECT_EQ(scene.render.tileAlphaAt(8, Point(1, 0)), 0.0f);
    EXPECT_EQ(capture.count(), 2u);
    // Purging also forgets which tiles have been warned about, so tile 7 is reported a third time
    // in all.
    scene.render.purge();
    EXPECT_EQ(scene.render.tileAlphaAt(7, Point(1, 0)), 0.0f);
    EXPECT_EQ(capture.count(), 3u);
  }
  EXPECT_EQ(scene.render.tileAlphaAt(1, Point(1, 0)), 1.0f);
  EXPECT_EQ(scene.render.tileAlphaAt(1, Point(0, 0)), 0.0f);
  // A partly transparent pixel comes back as a fraction: a stored alpha of 200 is divided by 255.
  EXPECT_FLOAT_EQ(scene.render.tileAlphaAt(1, Point(1, 3)), 200.0f / 255.0f);
  EXPECT_EQ(scene.render.tileAlphaAt(0x10001, Point(1, 0)), 1.0f);  // taken as 16 bits

  SpriteDrawRecord record = scene.spriteRecord();
  // Layer 0 is transparent at (0, 0); layer 1 lies 3, 4 further on.
  EXPECT_EQ(scene.render.spriteAlphaAt(record, Point(0, 0)), 0.0f);
  // Points are counted from the sprite's own corner, not from the record's place on the screen.
  // Layer 1 starts at (3, 4), so this pixel comes from layer 0 alone.
  EXPECT_FLOAT_EQ(scene.render.spriteAlphaAt(record, Point(0, 1)), 60.0f / 255.0f);
  // Less the layer offset (3, 4), this point is pixel (1, 0) of layer 1.
  EXPECT_EQ(scene.render.spriteAlphaAt(record, Point(4, 4)), 1.0f);
  record.spriteNumber = 9;
  EXPECT_EQ(scene.render.spriteAlphaAt(record, Point(1, 0)), 0.0f);
  record = scene.spriteRecord();
  // The animation has a single frame, number 0, so frame 1 is out of range and counts as
  // transparent.
  record.frame = 1;
  EXPECT_EQ(scene.render.spriteAlphaAt(record, Point(1, 0)), 0.0f);
}

TEST(SoftwareRender, DrawsThroughTheContextOncePerClipRectangle) {
  Scene scene(false);
  Image* back = scene.display->getBackBuffer();
  RectList clip;
  // The tile covers x 4 to 11, so a clip that ends at 8 cuts it in half.
  clip.addRect(Rect(0, 0, 8, 12));
  DrawContext context(back, clip, Point(0, 0));
  scene.render.drawContext = &context;
  scene.render.setOptions({true, true, false});
  TileDrawRecord record = scene.tileRecord();
  scene.render.drawTile(record);
  Picture full = readGolden("tile_flat_aa.ppm");
  Picture drawn = pictureOf(back);
  ASSERT_EQ(full.rgb.size(), drawn.rgb.size());
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) {
      const std::size_t i = static_cast<std::size_t>((y * 16 + x) * 3);
      // Inside the clip the red must equal the unclipped golden picture; from x = 8 on it must
      // still be the background's 10.
      if (x < 8)
        EXPECT_EQ(drawn.rgb[i], full.rgb[i]) << x << "," << y;
      else
        EXPECT_EQ(drawn.rgb[i], 10) << x << "," << y;
    }
}

// A box of 4 x 2 x 2 quarter units on a 52 x 44 picture: the wire frame is
// twelve lines, three of them (from the far bottom corner) in the hidden
// colour and drawn opaque although that colour's alpha is 128; the filled
// box is three faces in their shades and the nine outer edges.
TEST(SoftwareRender, Boxes) {
  const ColorVector colour{1.0f, 0.5f, 0.0f};
  // Channels are cut down, not rounded: 255 x 0.45 = 114.75 becomes 114, and 127.5 x 0.45 = 57.375
  // becomes 57.
  const Color32 hidden = Color32::rgb(114, 57, 0);  // x 0.45
  const Color32 faces[3] = {Color32::rgb(229, 114, 0), Color32::rgb(127, 63, 0),
                            Color32::rgb(178, 89, 0)};  // top x 0.9, minimum x x 0.5, minimum z x 0.7
  for (bool filled : {false, true}) {
    SCOPED_TRACE(filled);
    Image32* back = Image32::create(Point(52, 44));
    back->rect(Rect(0, 0, 52, 44), Color32::rgb(10, 20, 30), true);
    auto* display = new BufferDisplay(back);
    {
      SoftwareRender render(display, nullptr);
      Box3D box;
      box.maxX = 4;
      box.maxY = 2;
      box.maxZ = 2;
      // The view is as large as the picture, 52 by 44, and starts at (-20, -40), so the projected
      // origin lands at (20, 40), near the bottom edge.
      render.setViewTopLeft(Rect(-20, -40, 32, 4));
      render.drawBox3D(box, IsoProjection(), colour, filled);
    }
    const Picture drawn = pictureOf(back);
    EXPECT_EQ(drawn, readGolden(filled ? "box_filled.ppm" : "box_wire.ppm"));
    auto count = [&](Color32 c) {
      int n = 0;
      for (std::size_t i = 0; i < drawn.rgb.size(); i += 3)
        if (drawn.rgb[i] == c.r && drawn.rgb[i + 1] == c.g && drawn.rgb[i + 2] == c.b) ++n;
      return n;
    };
    // The golden picture already covers this, but counting exact colours says which part is
    // missing or drawn in the wrong mode.
    EXPECT_EQ(count(hidden) > 0, !filled);
    for (Color32 face : faces) EXPECT_EQ(count(face) > 0, filled);
    display->release();
  }
}

// Views, records and context origins at the ends of the 32-bit range: each
// stored position is held to the range and each sum is taken wide and held,
// so the picture is the one of the plain position the rule gives (blank
// where that lies off the picture), never a wrapped-round one.
TEST(SoftwareRender, FarOffViewsRecordsAndOriginsDrawWhereTheirHeldSumsLie) {
  // The low end has no positive counterpart in 32 bits: -lo would be 2^31, one more than hi, which
  // is why negating a view position needs holding.
  constexpr std::int32_t lo = INT32_MIN;
  constexpr std::int32_t hi = INT32_MAX;
  struct Case {
    const char* name;
    Rect view;
    bool centred;
    Point record;
    bool withContext;
    Point origin;
    Rect clip;
    Point plain;  // where the record lands with a plain view and origin
    Rect plainClip;
  };
  const Rect screen(0, 0, 16, 12);
  // Each case pairs an extreme setup with the plain position it must equal. With the view at lo, a
  // record at hi sums to 2 x hi and is held at hi; with the view at hi the offset is lo + 1, and a
  // record at lo is held at lo.
  const Case cases[] = {
      // -lo is held at hi: the offset is hi, and hi + lo + 5 = 4.
      {"view at the low end",
       Rect(lo, lo, 16, 12),
       false,
       Point(lo + 5, lo + 4),
       false,
       {},
       {},
       Point(4, 3),
       screen},
      {"record past the high end",
       Rect(lo, lo, 16, 12),
       false,
       Point(hi, hi),
       false,
       {},
       {},
       Point(hi, hi),
       screen},
      // Half of 2^32 - 1 is hi.
      {"range-wide centred view",
       Rect(lo, lo, hi, hi),
       true,
       Point(lo + 5, lo + 4),
       false,
       {},
       {},
       Point(4, 3),
       screen},
      // An inside-out view: half of -(2^32 - 1) is lo + 1, and lo + 1 + hi = 0.
      {"inside-out centred view",
       Rect(hi, hi, lo, lo),
       true,
       Point(hi, hi),
       false,
       {},
       {},
       Point(0, 0),
       screen},
      {"record past the low end",
       Rect(hi, hi, 16, 12),
       false,
       Point(lo, lo),
       false,
       {},
       {},
       Point(lo, lo),
       screen},
      // The clip moves by the origin to (-1, -1, 15, 11).
      {"origin at the high end", screen, false, Point(lo + 5, lo + 4), true, Point(hi, hi),
       Rect(lo, lo, lo + 16, lo + 12), Point(4, 3), Rect(-1, -1, 15, 11)},
      {"origin at the low end", screen, false, Point(5, 4), true, Point(lo, lo), Rect(0, 0, hi, hi),
       Point(5, 4), Rect(lo, lo, -1, -1)},
  };
  for (bool sprite : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (sprite ? " sprite" : " tile"));
      // Each call builds its own scene, so the extreme picture and the plain one share no pixels,
      // caches or view.
      auto draw = [&](Rect view, bool centred, Point at, bool withContext, Point origin, Rect clip) {
        Scene scene(false);
        if (centred)
          scene.render.setViewCentred(view);
        else
          scene.render.setViewTopLeft(view);
        Image* back = scene.display->getBackBuffer();
        RectList clips;
        clips.addRect(clip);
        DrawContext context(back, clips, origin);
        if (withContext) scene.render.drawContext = &context;
        if (sprite) {
          SpriteDrawRecord record = scene.spriteRecord();
          record.x = at.x;
          record.y = at.y;
          scene.render.drawSprite(record);
        } else {
          TileDrawRecord record = scene.tileRecord();
          record.x = at.x;
          record.y = at.y;
          scene.render.drawTile(record);
        }
        // context is declared after scene and so is destroyed first; clearing the pointer keeps
        // the renderer from holding a dead context while it is torn down.
        scene.render.drawContext = nullptr;
        return pictureOf(back);
      };
      const Picture far = draw(c.view, c.centred, c.record, c.withContext, c.origin, c.clip);
      EXPECT_EQ(far, draw(screen, false, c.plain, c.withContext, Point(0, 0), c.plainClip));
      // The plain positions on the picture do draw something.
      Image* untouched = makeBackBuffer(false);
      // Guards against two blank pictures agreeing by accident: the result may equal the untouched
      // background just when the plain position is off the screen or the clip ends left of it, as
      // with right = -1 in the last case.
      EXPECT_EQ(far == pictureOf(untouched), !screen.contains(c.plain) || c.plainClip.right < 0);
      untouched->release();
    }
  }
}

TEST(SoftwareRender, SpriteToContextIgnoresViewStippleOpacityAndFade) {
  Scene scene(false);
  SpriteFrame& frame = scene.loadedFrame();
  // The frame's own offset is still added: (1, 1) plus the record's (4, 3) gives (5, 4), the place
  // where the golden sprite was drawn.
  frame.left = 1;
  frame.top = 1;
  // Were this view used, the sprite would move by (7, 7) and miss the golden picture, which was
  // also drawn at full opacity.
  scene.render.setViewTopLeft(Rect(-7, -7, 9, 5));
  Image* back = scene.display->getBackBuffer();
  RectList clip;
  clip.addRect(Rect(0, 0, 16, 12));
  DrawContext context(back, clip, Point(0, 0));
  SpriteDrawRecord record = scene.spriteRecord();
  record.x = 4;
  record.y = 3;
  record.opacity = 0.5f;
  record.fadeAmount = 0.5f;
  record.behind = 1;
  scene.render.drawSpriteToContext(&context, record);
  EXPECT_EQ(pictureOf(back), readGolden("sprite_aa.ppm"));
}

namespace {

class RecordingFont : public Font {
 public:
  // Draws nothing and notes the position and clip, with an empty rectangle standing for a null
  // clip. The returned x moves on by one for each character.
  std::int32_t drawString(Image*, Point at, const String& text, const Rect* clip) override {
    calls.push_back({at, clip ? *clip : Rect()});
    return at.x + static_cast<std::int32_t>(text.length());
  }
  void setColor(const ColorVector& c) override { colour = c; }
  struct Call {
    Point at;
    Rect clip;
  };
  std::vector<Call> calls;
  ColorVector colour;
};

}  // namespace

TEST(SoftwareRender, TextGoesThroughTheContextOncePerClipRectangle) {
  Scene scene(false);
  auto* font = new RecordingFont;
  FontHolder holder{font};
  RectList clip;
  clip.addRect(Rect(0, 0, 4, 4));
  clip.addRect(Rect(6, 0, 10, 4));
  // The origin (2, 1) moves both text and clips: (3, 2) becomes (5, 3), and the clip from (0, 0)
  // to (4, 4) becomes (2, 1) to (6, 5).
  DrawContext context(scene.display->getBackBuffer(), clip, Point(2, 1));
  scene.render.drawText(&context, &holder, "hi", Point(3, 2), ColorVector{0.5f, 0.25f, 1.0f});
  EXPECT_EQ(font->colour, (ColorVector{0.5f, 0.25f, 1.0f}));
  ASSERT_EQ(font->calls.size(), 2u);
  EXPECT_EQ(font->calls[0].at, Point(5, 3));
  EXPECT_EQ(font->calls[0].clip, Rect(2, 1, 6, 5));
  EXPECT_EQ(font->calls[1].clip, Rect(8, 1, 12, 5));
  // A holder without a font must be passed over quietly, leaving the call count at two.
  FontHolder none;
  scene.render.drawText(&context, &none, "hi", Point(3, 2), ColorVector{});
  EXPECT_EQ(font->calls.size(), 2u);
  font->release();
}
