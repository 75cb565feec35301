#pragma once
// A display over a plain back-buffer image, a map whose tile and sprite
// files are written from pictures built in the test, ZAR pictures made from
// runs, and the golden-picture reader.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/image/image.h"
#include "engine/image/image16.h"
#include "engine/image/image32.h"
#include "engine/image/image_zar.h"
#include "engine/image/palette.h"
#include "engine/image/pixel_format.h"
#include "engine/map/map_manager.h"
#include "engine/map/tile.h"
#include "engine/render/render.h"
#include "engine/render/render_device.h"
#include "engine/render/render_records.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_animation.h"
#include "tests/engine/image/zar_test_util.h"
#include "tests/support/map_data_tree.h"
#include "tests/support/mounted_map.h"

namespace render_test {

class BufferDisplay : public Display {
 public:
  explicit BufferDisplay(Image* back, String name = "GDI Display") : back_(back), name_(name) {}
  ~BufferDisplay() override {
    if (back_) back_->release();
  }
  void destroy() override {}
  bool setMode(std::int32_t, std::int32_t, std::int32_t) override { return true; }
  Image* getBackBuffer() override { return back_; }
  bool canDraw() override { return true; }
  bool isFullscreen() override { return false; }
  String getName() override { return name_; }
  bool canRenderD3D() override { return d3d; }
  String& getPreferredRenderName(String& out, bool preferHardware) override {
    out = (name_ == String("dd7Display") && preferHardware && d3d) ? "DirectX7_Render" : "software";
    return out;
  }
  // Stands in for the DirectDraw 7 display's rule when named like it.
  bool acceptsRenderDevice(bool preferHardware, RenderDevice* device) override {
    if (name_ != String("dd7Display")) return Display::acceptsRenderDevice(preferHardware, device);
    if (device->isHardware() && !(preferHardware && d3d)) return false;
    return device->getName() == String("software") || device->getName() == String("DirectX7_Render");
  }
  void setRender(Render* render) override {
    ++setRenderCalls;
    lastRender = render;
  }

  bool d3d = false;
  int setRenderCalls = 0;
  Render* lastRender = reinterpret_cast<Render*>(1);

 private:
  Image* back_;
  String name_;
};

using zar_test::Row;

inline ImageZAR* makeZar(const std::vector<Row>& rows, const std::vector<Color32>& palette, std::uint8_t shadow) {
  zar_test::Record record;
  record.width = 0;
  for (const zar_test::Run& run : rows[0]) record.width += run.count;
  record.height = static_cast<std::int32_t>(rows.size());
  record.palette = palette;
  record.shadowIndex = shadow;
  record.runs = zar_test::runBytes(rows);
  std::vector<std::uint8_t> bytes = zar_test::recordBytes(record);
  auto* image = new ImageZAR;
  zar_test::readZar(*image, bytes);
  return image;
}

// The pictures of make_render_golden.py.
inline std::vector<Color32> goldenPalette() {
  return {Color32::rgb(200, 100, 50), Color32::rgb(40, 160, 240), Color32::rgb(255, 255, 255), Color32::rgb(0, 0, 0)};
}

inline ImageZAR* goldenTile() {
  using namespace zar_test;
  return makeZar({{transparent(1), opaque({0, 1, 0, 1, 0, 1}), transparent(1)},
                  {opaque({1, 0, 1, 0, 1, 0, 1, 0})},
                  {opaque({2, 2, 2, 2, 2, 2, 2, 2})},
                  {translucent({0, 1}, {100, 200}), opaque({0, 1, 0, 1, 0, 1})},
                  {opaque({0, 0, 0, 0, 0, 0, 0, 0})},
                  {translucent({0, 1}, {60, 180}), opaque({1, 1, 1, 1, 1, 1})}},
                 goldenPalette(), 3);
}

// Sprite pictures keep their shadow colour at palette index 0: a sprite
// file stores its pictures without a palette, so their shadow index reads
// back as 0. The colours are those of goldenPalette.
inline std::vector<Color32> goldenSpritePalette() {
  return {Color32::rgb(0, 0, 0), Color32::rgb(200, 100, 50), Color32::rgb(40, 160, 240),
          Color32::rgb(255, 255, 255)};
}

inline ImageZAR* goldenSprite() {
  using namespace zar_test;
  return makeZar({{transparent(1), opaque({1, 2, 3}), transparent(1)},
                  {shadow({60, 200}), translucent({2, 3}, {90, 240}), transparent(1)},
                  {opaque({3, 2, 1, 2}), transparent(1)}},
                 goldenSpritePalette(), 0);
}

// Tile data of the given pictures (references taken over), sharing the
// first picture's palette.
inline TileData* tileOf(std::vector<ImageZAR*> pictures) {
  auto* data = new TileData;
  for (ImageZAR* picture : pictures) {
    data->images.push_back(picture);
    data->offsets.emplace_back();
  }
  if (!pictures.empty() && pictures[0]) data->setPalette(pictures[0]->palette());
  return data;
}

// An animation of one frame (one step, one direction) with the given
// layer pictures (references taken over; null for none) at the given
// places; each layer palette is its picture's.
struct LayerPicture {
  ImageZAR* image = nullptr;
  Point at;
};
inline SpriteAnimation* oneFrameAnimation(std::vector<LayerPicture> layers) {
  auto* animation = new SpriteAnimation;
  animation->frames.resize(1);
  animation->frames[0].resize(1);
  SpriteFrame& frame = animation->frames[0][0];
  for (std::size_t i = 0; i < layers.size() && i < 4; ++i) {
    frame.layers[i].image = layers[i].image;
    frame.layers[i].x = layers[i].at.x;
    frame.layers[i].y = layers[i].at.y;
    if (layers[i].image && layers[i].image->palette()) {
      animation->setPalette(static_cast<int>(i), layers[i].image->palette());
    }
  }
  return animation;
}

// A map whose tiles and sprites are files in a mounted temporary folder,
// written from pictures built in the test: the renderers' caches load them
// back as they load the game's. Tile n is "tiles/t<n>.til", sprite s is
// "sprites/s<s>.spr".
class TestMap : public MountedMap {
 public:
  // Tile numbers 1 up take the data in order (entry 0 is the none tile and
  // ignored); a null entry names a file that is not there. The references
  // are released once the files are written.
  void setTiles(std::vector<TileData*> data) {
    map.tileNames.assign(1, String());
    for (Tile* tile : map.tiles)
      if (tile) tile->release();
    map.tiles.assign(1, new Tile);
    for (std::size_t n = 1; n < data.size(); ++n) {
      const std::string name = "tiles/t" + std::to_string(n) + ".til";
      map.tileNames.push_back(name.c_str());
      map.tiles.push_back(nullptr);
      if (!data[n]) continue;
      Tile* tile = map_data::makeTile(8, 8, 8);
      tree.write(name, map_data::tileFileBytes(*tile, *data[n]));
      tile->release();
      data[n]->release();
    }
  }
  // A sprite holding the animations (references taken over), with a
  // "default" record for the first: its file is written and the map loads
  // it. Answers its sprite number.
  std::uint16_t addSprite(std::vector<SpriteAnimation*> animations) {
    const std::string name = "sprites/s" + std::to_string(map.sprites.size()) + ".spr";
    auto* sprite = new Sprite(name.c_str());
    sprite->animations = std::move(animations);
    AnimationInfo info;
    info.name = "default";
    sprite->infos.push_back(info);
    tree.write(name, map_data::spriteFileBytes(*sprite));
    sprite->release();
    return map.loadSprite(name.c_str());
  }
  std::string spritePath(std::uint16_t number) const { return "sprites/s" + std::to_string(number) + ".spr"; }
};

struct Picture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> rgb;
  bool operator==(const Picture&) const = default;
};

inline Picture readGolden(const std::string& name) {
#ifdef KEZ_RENDER_GOLDEN_DIR
  std::string path = std::string(KEZ_RENDER_GOLDEN_DIR) + "/" + name;
#else
  const char* root = std::getenv("KEZ_SOURCE_DIR");
  std::string path = std::string(root ? root : ".") + "/tests/data/render/" + name;
#endif
  std::ifstream in(path, std::ios::binary);
  Picture p;
  std::string magic;
  int maxValue = 0;
  in >> magic >> p.width >> p.height >> maxValue;
  in.get();
  p.rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return p;
}

// The back buffer as RGB, 16-bit channels shifted up to 8 bits.
inline Picture pictureOf(Image* image) {
  Picture p{image->width(), image->height(), {}};
  ImageLock lock(image);
  const bool wide = image->pixelFormat().bitsPerPixel == 32;
  for (std::int32_t y = 0; y < image->height(); ++y)
    for (std::int32_t x = 0; x < image->width(); ++x) {
      const std::uint8_t* row = image->pixels() + static_cast<std::ptrdiff_t>(y) * image->pitch();
      if (wide) {
        std::uint32_t v = reinterpret_cast<const std::uint32_t*>(row)[x];
        p.rgb.insert(p.rgb.end(), {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                                   static_cast<std::uint8_t>(v)});
      } else {
        std::uint16_t v = reinterpret_cast<const std::uint16_t*>(row)[x];
        p.rgb.insert(p.rgb.end(), {static_cast<std::uint8_t>(((v >> 11) & 31) << 3),
                                   static_cast<std::uint8_t>(((v >> 5) & 63) << 2),
                                   static_cast<std::uint8_t>((v & 31) << 3)});
      }
    }
  return p;
}

// A 16 × 12 back buffer filled with the golden background.
inline Image* makeBackBuffer(bool sixteen) {
  Image* image = sixteen ? static_cast<Image*>(Image16::create(Point(16, 12), PixelFormat::rgb565()))
                         : static_cast<Image*>(Image32::create(Point(16, 12)));
  image->rect(Rect(0, 0, 16, 12), Color32::rgb(10, 20, 30), true);
  return image;
}

}  // namespace render_test
