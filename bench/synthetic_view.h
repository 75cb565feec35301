#pragma once
// The synthetic 800 x 600 map view the renderer benchmarks draw: a full
// screen of diamond tiles (four tiles, differing corner lights, half of
// them split in quarters) and 50 sprites of four soft-edged layers. The
// records place everything in screen pixels.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/image/image32.h"
#include "engine/image/image8_gray.h"
#include "engine/image/image_zar.h"
#include "engine/image/palette.h"
#include "engine/map/map_manager.h"
#include "engine/map/tile.h"
#include "engine/render/render.h"
#include "engine/render/render_records.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_animation.h"
#include "tests/support/frame_display.h"
#include "tests/support/map_data_tree.h"
#include "tests/support/mounted_map.h"

namespace synthetic_view {

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 600;

// A display over a plain 32-bit back buffer of the view's size (its
// default).
using ::FrameDisplay;

// A picture with a few colours; shape decides the alpha of each pixel.
template <typename Shape>
ImageZAR* makePicture(std::int32_t w, std::int32_t h, std::uint32_t seed, Shape shape) {
  Image32* colours = Image32::create(Point(w, h));
  Image8Gray* alpha = Image8Gray::create(Point(w, h));
  {
    ImageLock a(colours);
    ImageLock b(alpha);
    for (std::int32_t y = 0; y < h; ++y)
      for (std::int32_t x = 0; x < w; ++x) {
        std::uint32_t v = (x / 4 + y / 3 + seed) % 6;
        colours->setPixel(Point(x, y), Color32::rgb(static_cast<std::uint8_t>(40 * v), static_cast<std::uint8_t>(200 - 30 * v),
                                                    static_cast<std::uint8_t>(90 + 20 * v)));
        alpha->pixels()[y * alpha->pitch() + x] = shape(x, y);
      }
  }
  auto* zar = new ImageZAR(colours, alpha, false);
  colours->release();
  alpha->release();
  return zar;
}

// The pictures' shapes: the alpha of each pixel (0 where nothing is drawn).
constexpr std::int32_t kTileWidth = 64, kTileHeight = 32;
constexpr std::int32_t kSpriteWidth = 48, kSpriteHeight = 80;

// A diamond with a one-pixel soft edge.
inline std::uint8_t tileAlpha(std::int32_t x, std::int32_t y) {
  std::int32_t d = std::abs(x - 32) * 16 / 32 + std::abs(y - 16);
  return d < 15 ? 255 : d == 15 ? 128 : 0;
}

// An upright oval, about 40 % transparent, with soft edges.
inline std::uint8_t spriteAlpha(std::int32_t x, std::int32_t y) {
  std::int32_t dx = x - 24, dy = (y - 40) * 24 / 40;
  std::int32_t r = dx * dx + dy * dy;
  return r < 380 ? 255 : r < 440 ? 100 : 0;
}

// The pixels of a picture of the given shape, placed at (left, top), that
// land on the screen and are drawn (alpha above 0).
template <typename Shape>
double drawnOnScreen(std::int32_t left, std::int32_t top, std::int32_t w, std::int32_t h, Shape shape) {
  double n = 0;
  for (std::int32_t y = 0; y < h; ++y) {
    if (top + y < 0 || top + y >= kHeight) continue;
    for (std::int32_t x = 0; x < w; ++x)
      if (left + x >= 0 && left + x < kWidth && shape(x, y) != 0) ++n;
  }
  return n;
}

// Four diamond tiles (numbers 1 to 4) and one sprite (number 1) of one
// frame with four layers, written as tile and sprite files into a mounted
// temporary folder: the renderers' caches load them as they load a map's.
class SyntheticMap : public MountedMap {
 public:
  SyntheticMap() {
    map.tileNames.assign(1, String());
    for (std::uint32_t t = 1; t <= 4; ++t) {
      auto* tile = new TileData;
      tile->images.push_back(makePicture(kTileWidth, kTileHeight, t, tileAlpha));
      tile->offsets.emplace_back();
      tile->setPalette(tile->images[0]->palette());
      const std::string name = "tiles/t" + std::to_string(t) + ".til";
      Tile* record = map_data::makeTile(64, 1, 64);
      tree.write(name, map_data::tileFileBytes(*record, *tile));
      record->release();
      tile->release();
      map.tileNames.push_back(name.c_str());
      map.tiles.push_back(nullptr);
    }
    auto* animation = new SpriteAnimation;
    animation->frames.resize(1);
    animation->frames[0].resize(1);
    SpriteFrame& frame = animation->frames[0][0];
    frame.right = kSpriteWidth;
    frame.bottom = kSpriteHeight;
    for (int layer = 0; layer < 4; ++layer) {
      ImageZAR* picture =
          makePicture(kSpriteWidth, kSpriteHeight, static_cast<std::uint32_t>(layer), spriteAlpha);
      frame.layers[layer].image = picture;
      animation->setPalette(layer, picture->palette());
    }
    auto* sprite = new Sprite("sprites/synthetic.spr");
    sprite->animations.push_back(animation);
    tree.write("sprites/synthetic.spr", map_data::spriteFileBytes(*sprite));
    sprite->release();
    map.loadSprite("sprites/synthetic.spr");
  }
};

// The records of one frame; the corner lights they point to live here.
struct View {
  View() {
    for (std::int32_t row = -1; row * 16 < kHeight + 16; ++row)
      for (std::int32_t col = -1; col * 64 < kWidth + 64; ++col) {
        TileDrawRecord record;
        std::int32_t i = static_cast<std::int32_t>(tiles.size());
        record.tileNumber = static_cast<std::uint16_t>(1 + i % 4);
        record.x = col * 64 + ((row & 1) != 0 ? 32 : 0);
        record.y = row * 16;
        record.cornerLights = lights[i % 4];
        record.tint = ColorVector{0.5f, 0.4f, 0.3f};
        record.tintAmount = 0.1f;
        record.splitQuadrants = static_cast<std::uint8_t>(i & 1);
        tiles.push_back(record);
        drawnPixels += drawnOnScreen(record.x, record.y, kTileWidth, kTileHeight, tileAlpha);
      }
    sprites.resize(50);
    for (std::int32_t i = 0; i < 50; ++i) {
      SpriteDrawRecord& record = sprites[i];
      record.spriteNumber = 1;
      record.x = (i * 97) % (kWidth - 48);
      record.y = (i * 53) % (kHeight - 80);
      record.opacity = 1.0f;
      drawnPixels += 4 * drawnOnScreen(record.x, record.y, kSpriteWidth, kSpriteHeight, spriteAlpha);
    }
  }
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // Every tile, then every sprite.
  void draw(Render& render) {
    for (TileDrawRecord& record : tiles) render.drawTile(record);
    for (SpriteDrawRecord& record : sprites) render.drawSprite(record);
  }
  // Pixels drawn (on the screen, alpha above 0) over the screen's pixels.
  double overdraw() const { return drawnPixels / (static_cast<double>(kWidth) * kHeight); }

  const ColorVector lights[4][4] = {
      {{1.0f, 0.9f, 0.8f}, {0.6f, 0.6f, 0.7f}, {0.3f, 0.3f, 0.35f}, {0.7f, 0.5f, 0.5f}},
      {{0.8f, 0.8f, 0.8f}, {0.8f, 0.8f, 0.8f}, {0.8f, 0.8f, 0.8f}, {0.8f, 0.8f, 0.8f}},
      {{0.5f, 0.7f, 0.9f}, {0.9f, 0.7f, 0.5f}, {0.4f, 0.6f, 0.4f}, {1.0f, 1.0f, 1.0f}},
      {{0.2f, 0.4f, 0.6f}, {0.6f, 0.4f, 0.2f}, {0.9f, 0.9f, 0.9f}, {0.5f, 0.5f, 0.5f}},
  };
  std::vector<TileDrawRecord> tiles;
  std::vector<SpriteDrawRecord> sprites;
  double drawnPixels = 0;
};

}  // namespace synthetic_view
