#include "main_menu/sample_scene.h"

#include <algorithm>
#include <cmath>

#include "engine/display/display.h"
#include "engine/display/draw_context.h"
#include "engine/font/font_list.h"
#include "engine/format/image_format_manager.h"
#include "engine/image/image.h"
#include "engine/image/image_zar.h"
#include "engine/image/iso_projection.h"
#include "engine/render/render.h"
#include "engine/text/dictionary.h"
#include "std_app/std_app.h"

namespace {

// Tile numbers start at 1: the renderers never draw tile 0.
const char* const tileNames[] = {"grass", "paving", "water", "sand"};
constexpr std::uint16_t grass = 1, paving = 2, water = 3, sand = 4;
constexpr int gridSize = 6;
// The grid point the beacon stands on.
constexpr float beaconX = 3.0f, beaconY = 3.0f;

std::uint16_t groundAt(int i, int j) {
  if (i == 3 || j == 1) return paving;
  if (i >= 4 && j >= 3) return (i == 4 || j == 3) ? sand : water;
  return grass;
}

// Warm light falling off with the distance from the beacon.
ColorVector lightAt(float i, float j) {
  const float d = std::sqrt((i - beaconX) * (i - beaconX) + (j - beaconY) * (j - beaconY));
  const float glow = std::max(0.0f, 1.0f - d / 3.5f);
  return ColorVector{0.45f + glow * 1.0f, 0.45f + glow * 0.85f, 0.5f + glow * 0.6f};
}

// A grid point's place on the screen, relative to the view centre.
Point screenOf(int i, int j) { return Point((i - j) * 32, (i + j) * 16 - 80); }

ImageZAR* picture(const char* path) { return imageFormatManager.getImage(path); }

}  // namespace

SampleScene::SampleScene(const String& styleFile) {
  Dictionary style;
  if (styleFile.isEmpty() || !style.Load(styleFile)) return;
  const String normal = style.Find("font_normal");
  const String large = style.Find("font_large");
  if (!normal.isEmpty()) normalFont_ = createFont("font_normal", normal);
  if (!large.isEmpty()) largeFont_ = createFont("font_large", large);
}

std::uint16_t SampleScene::tileCount() { return 5; }

TileData* SampleScene::loadTileData(std::uint16_t tileNumber) {
  if (tileNumber < 1 || tileNumber > 4) return nullptr;
  ImageZAR* ground = picture((String("art/tiles/") + tileNames[tileNumber - 1] + ".zar").text());
  if (!ground) return nullptr;
  auto* tile = new TileData;
  tile->pictures.push_back(ground);
  return tile;
}

SpriteData* SampleScene::spriteData(std::uint16_t spriteNumber, std::uint16_t animationNumber) {
  return spriteNumber == 1 && animationNumber == 0 ? &beacon_ : nullptr;
}

SpriteAnimation* SampleScene::loadAnimation(SpriteData* data) {
  if (data != &beacon_) return nullptr;
  // One direction of one frame: the shadow on the ground, the post, and
  // the light on top, each placed from the point the beacon stands on.
  const struct {
    const char* path;
    Point offset;
  } layers[] = {{"art/sprites/beacon_shadow.zar", Point(-20, -8)},
                {"art/sprites/beacon_post.zar", Point(-8, -46)},
                {"art/sprites/beacon_light.zar", Point(-12, -64)}};
  auto* animation = new SpriteAnimation;
  animation->directions.resize(1);
  animation->directions[0].resize(1);
  SpriteFrame& frame = animation->directions[0][0];
  for (int i = 0; i < 3; ++i) {
    frame.layers[i].picture = picture(layers[i].path);
    frame.layers[i].x = layers[i].offset.x;
    frame.layers[i].y = layers[i].offset.y;
  }
  return animation;
}

void SampleScene::draw(Render& render, Display& display) {
  Image* back = display.getBackBuffer();
  if (!back) return;
  const Rect whole(0, 0, back->width(), back->height());
  display.lockBackBuffer();
  back->rect(whole, Color32::rgb(20, 24, 32), true);

  RenderMapSource* previousSource = render.mapSource;
  render.mapSource = this;
  render.purge();
  render.setViewCentred(whole);

  ColorVector corners[4];
  for (int j = 0; j < gridSize; ++j) {
    for (int i = 0; i < gridSize; ++i) {
      TileDrawRecord tile;
      tile.tileNumber = groundAt(i, j);
      // The picture's top-left corner lies half a tile left of the
      // diamond's top corner.
      const Point top = screenOf(i, j);
      tile.x = top.x - 32;
      tile.y = top.y;
      corners[0] = lightAt(static_cast<float>(i), static_cast<float>(j));
      corners[1] = lightAt(static_cast<float>(i + 1), static_cast<float>(j));
      corners[2] = lightAt(static_cast<float>(i + 1), static_cast<float>(j + 1));
      corners[3] = lightAt(static_cast<float>(i), static_cast<float>(j + 1));
      tile.cornerLights = corners;
      tile.splitQuadrants = 1;
      render.drawTile(tile);
    }
  }

  const Box3D crate{.minX = 4, .minY = 0, .minZ = -22, .maxX = 9, .maxY = 5, .maxZ = -17};
  render.drawBox3D(crate, isoProjection, ColorVector{0.75f, 0.5f, 0.25f}, true);

  SpriteDrawRecord beacon;
  beacon.spriteNumber = 1;
  const Point foot = screenOf(static_cast<int>(beaconX), static_cast<int>(beaconY));
  beacon.x = foot.x;
  beacon.y = foot.y;
  render.drawSprite(beacon);

  RectList clip;
  clip.addRect(whole);
  DrawContext* context = render.createDrawContext(back, clip, Point(0, 0));
  FontHolder large{largeFont_ ? largeFont_ : normalFont_};
  FontHolder normal{normalFont_};
  render.drawText(context, &large, titleText + "  " + versionText, Point(16, 14), ColorVector{0.9f, 0.78f, 0.29f});
  render.drawText(context, &normal, "The menus are not built yet: this is the sample data, drawn by the renderer.",
                  Point(16, 44), ColorVector{0.77f, 0.77f, 0.77f});
  render.drawText(context, &normal, "Press Escape or close the window to quit.", Point(16, whole.bottom - 24),
                  ColorVector{0.77f, 0.77f, 0.77f});
  delete context;

  render.mapSource = previousSource;
  render.purge();
  display.unlockBackBuffer();
}
