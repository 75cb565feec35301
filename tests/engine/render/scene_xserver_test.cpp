// A whole scene in the real game window: the display chain opens the
// window on a virtual X server, the render manager makes the software
// renderer for it, tiles (flat, corner-shaded and in quarters), sprites
// (solid and half transparent), a wire box and a line of text in a small
// font are drawn into the back buffer and flushed, and the X server's own
// picture of the window must equal scene_window.png pixel for pixel. The
// golden picture is computed by make_render_golden.py from the drawing
// rules, not by this code.
//
// The test program runs itself again under xvfb-run; that inner run does
// the work. Without xvfb-run or a capture program the test is skipped.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/display/display_manager.h"
#include "engine/display/draw_context.h"
#include "engine/display/win32_window_display.h"
#include "engine/event/event_manager.h"
#include "engine/file/string_file.h"
#include "engine/font/anti_font.h"
#include "engine/format/png_format.h"
#include "engine/image/image8_gray.h"
#include "engine/image/image8_pal.h"
#include "engine/image/iso_projection.h"
#include "engine/image/palette.h"
#include "engine/render/render_manager.h"
#include "engine/render/software/software_render.h"
#include "engine/stream/binary_stream.h"
#include "platform/window/window.h"
#include "platform/window/window_system.h"
#include "tests/engine/render/render_test_support.h"
#include "tests/support/x_capture.h"

namespace {

namespace fs = std::filesystem;
using x_capture::Picture;

void drawInsideTheWindow();

TEST(RenderScene, TheGameWindowShowsTheGoldenScene) {
  x_capture::workUnderXvfb("RenderScene.*", drawInsideTheWindow);
}

// The small font of the scene: glyphs for the space, '!', '"' and '#',
// each closed by its marker column ('m'); '#' is ink. Shared with
// make_render_golden.py.
const char* const fontGlyphs[4][5] = {
    {"..m", "...", "...", "...", "..."},
    {"...m", ".#..", ".#..", "....", ".#.."},
    {"...m", "#.#.", "#.#.", "....", "...."},
    {"....m", ".#.#.", "####.", ".#.#.", "####."},
};

AntiFont* makeFont() {
  std::string rows[5];
  for (const auto& glyph : fontGlyphs)
    for (int row = 0; row < 5; ++row) rows[row] += glyph[row];
  const auto width = static_cast<std::int32_t>(rows[0].size());
  auto* palette = new Palette;
  const Color32 entries[3] = {Color32::black, Color32::white, Color32::rgb(255, 0, 255)};
  palette->setEntries(entries, 3);
  Image8Pal* colours = Image8Pal::create(Point(width, 5), palette);
  palette->release();
  Image8Gray* grey = Image8Gray::create(Point(width, 5));
  {
    ImageLock a(colours);
    ImageLock b(grey);
    for (std::int32_t y = 0; y < 5; ++y)
      for (std::int32_t x = 0; x < width; ++x) {
        const char cell = rows[y][static_cast<std::size_t>(x)];
        colours->pixels()[y * colours->pitch() + x] = cell == '#' ? 1 : cell == 'm' ? 2 : 0;
        grey->pixels()[y * grey->pitch() + x] = cell == '#' ? 255 : 0;
      }
  }
  AntiFont* font = AntiFont::create("scene", "scene", colours, grey, false);
  colours->release();
  grey->release();
  return font;
}

// One tile (the test tile of the renderer tests) and one sprite whose frame
// has two layers of the test sprite.
void fillMap(render_test::TestMap& map) {
  map.setTiles({nullptr, render_test::tileOf({render_test::goldenTile()})});
  ImageZAR* sprite = render_test::goldenSprite();
  sprite->retain();
  map.addSprite({render_test::oneFrameAnimation({{sprite, Point(0, 0)}, {sprite, Point(3, 4)}})});
}

fs::path goldenFolder() {
  const char* root = std::getenv("KEZ_SOURCE_DIR");
  if (root && *root) return fs::path(root) / "tests" / "data" / "render";
  return fs::path(__FILE__).parent_path() / ".." / ".." / "data" / "render";
}

Picture readGoldenPng(const std::string& name) {
  Picture picture;
  auto* file = new StringFile;
  {
    std::string bytes = x_capture::readAll(goldenFolder() / name);
    file->write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    file->seek(0);
  }
  BIStream in(false, file);
  PngFormat png;
  Image* image = png.read(in);
  if (!image) return picture;
  picture.width = image->width();
  picture.height = image->height();
  for (std::int32_t y = 0; y < picture.height; ++y)
    for (std::int32_t x = 0; x < picture.width; ++x) {
      Color32 c = image->getPixel(Point(x, y));
      picture.rgb.insert(picture.rgb.end(), {c.r, c.g, c.b});
    }
  image->release();
  return picture;
}

void drawScene(SoftwareRender& render, Image* back) {
  back->rect(Rect(0, 0, back->width(), back->height()), Color32::rgb(10, 20, 30), true);
  render.setViewCentred(Rect(0, 0, back->width(), back->height()));

  const ColorVector white[4] = {ColorVector{1, 1, 1}, ColorVector{1, 1, 1}, ColorVector{1, 1, 1},
                                ColorVector{1, 1, 1}};
  const ColorVector even[4] = {ColorVector{0.5f, 0.6f, 0.7f}, ColorVector{0.5f, 0.6f, 0.7f},
                               ColorVector{0.5f, 0.6f, 0.7f}, ColorVector{0.5f, 0.6f, 0.7f}};
  const ColorVector corners[4] = {ColorVector{1.0f, 0.9f, 0.8f}, ColorVector{0.5f, 0.6f, 0.7f},
                                  ColorVector{0.2f, 0.3f, 0.25f}, ColorVector{0.6f, 0.4f, 0.5f}};
  const struct {
    std::int32_t x, y;
    const ColorVector* lights;
    float tintAmount;
    std::uint8_t split;
  } tiles[] = {
      {-300, -200, white, 0.0f, 0},
      {-280, -200, even, 0.25f, 0},
      {-260, -200, corners, 0.25f, 0},
      {-240, -200, corners, 0.25f, 1},
  };
  for (const auto& t : tiles) {
    TileDrawRecord record;
    record.tileNumber = 1;
    record.x = t.x;
    record.y = t.y;
    record.cornerLights = t.lights;
    record.tint = ColorVector{1.0f, 0.0f, 0.0f};
    record.tintAmount = t.tintAmount;
    record.splitQuadrants = t.split;
    render.drawTile(record);
  }

  const ColorVector spriteLights[4] = {ColorVector{0.8f, 0.6f, 1.0f}, ColorVector{0.8f, 0.6f, 1.0f},
                                       ColorVector{0.4f, 0.6f, 1.0f}, ColorVector{0.4f, 0.6f, 1.0f}};
  for (const auto& s : {std::pair<std::int32_t, float>{-200, 1.0f}, std::pair<std::int32_t, float>{-180, 0.5f}}) {
    SpriteDrawRecord record;
    record.spriteNumber = 1;
    record.x = s.first;
    record.y = -190;
    record.lights = spriteLights;
    record.opacity = s.second;
    render.drawSprite(record);
  }

  const Box3D box{.minX = 2, .minY = 0, .minZ = -6, .maxX = 6, .maxY = 4, .maxZ = -2};
  const IsoProjection projection;
  render.drawBox3D(box, projection, ColorVector{0.2f, 0.9f, 0.6f}, false);

  AntiFont* font = makeFont();
  RectList clip;
  clip.addRect(Rect(0, 0, back->width(), back->height()));
  DrawContext* context = render.createDrawContext(back, clip, Point(0, 0));
  FontHolder holder{font};
  render.drawText(context, &holder, "#!\"# !\"", Point(20, 20), ColorVector{1.0f, 0.6f, 0.2f});
  delete context;
  font->release();
}

void drawInsideTheWindow() {
  eventManager.created = true;
  ASSERT_TRUE(eventManager.create());
  displayManager.created = true;
  ASSERT_TRUE(displayManager.create());
  Display* display = displayManager.createDisplay(String());
  ASSERT_NE(display, nullptr);
  ASSERT_EQ(display->getName(), "dd7Display");
  ASSERT_TRUE(display->setMode(800, 600, 0));
  Image* back = display->getBackBuffer();
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->pixelFormat().bitsPerPixel, 32);

  renderManager.created = true;
  ASSERT_TRUE(renderManager.create());
  Render* made = renderManager.createRender(display, false);
  auto* render = dynamic_cast<SoftwareRender*>(made);
  ASSERT_NE(render, nullptr);
  // Tiles without anti-aliasing (their edge pixels tested against 128),
  // sprites with it, corner lighting on.
  SoftwareRenderOptions switches;
  switches.aaTiles = false;
  render->setOptions(switches);
  render_test::TestMap map;
  fillMap(map);
  map.attach(*render);

  display->lockBackBuffer();
  drawScene(*render, back);
  display->unlockBackBuffer();
  RectList whole;
  whole.addRect(Rect(0, 0, 800, 600));
  // Let the server map and expose the window; every flush shows the back
  // buffer again.
  for (int i = 0; i < 20; ++i) {
    eventManager.processEvents();
    display->flush(whole, nullptr);
    plat::Sleep(10);
  }
  plat::HWND hwnd = static_cast<Win32WindowDisplay*>(display)->window().hwnd;
  std::uint64_t id = plat::nativeWindowId(hwnd);
  ASSERT_NE(id, 0u);
  Picture shown;
  ASSERT_TRUE(x_capture::capture(id, shown));
  Picture golden = readGoldenPng("scene_window.png");
  ASSERT_EQ(golden.width, 800);
  ASSERT_EQ(golden.height, 600);
  ASSERT_EQ(shown.width, golden.width);
  ASSERT_EQ(shown.height, golden.height);
  int differing = 0;
  for (int y = 0; y < golden.height; ++y)
    for (int x = 0; x < golden.width; ++x)
      if (shown.at(x, y) != golden.at(x, y) && ++differing <= 10)
        ADD_FAILURE() << "pixel " << x << "," << y << ": shown 0x" << std::hex << shown.at(x, y) << ", golden 0x"
                      << golden.at(x, y);
  EXPECT_EQ(differing, 0);

  map.detach(*render);
  made->release();
  display->release();
  std::vector<Object*> registered;
  displayManager.getDevices(registered);
  for (Object* device : registered) displayManager.removeDevice(device);
  plat::windowSystemStop();
}

}  // namespace
