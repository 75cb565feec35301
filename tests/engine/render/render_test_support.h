#pragma once
// A display over a plain back-buffer image, a map source over tables built
// in the test, ZAR pictures made from runs, and the golden-picture reader.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/render/render_device.h"
#include "engine/image/image.h"
#include "engine/image/image16.h"
#include "engine/image/image32.h"
#include "engine/image/image_zar.h"
#include "engine/image/pixel_format.h"
#include "engine/render/render_records.h"
#include "tests/engine/image/zar_test_util.h"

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

inline ImageZAR* goldenSprite() {
  using namespace zar_test;
  return makeZar({{transparent(1), opaque({0, 1, 2}), transparent(1)},
                  {shadow({60, 200}), translucent({1, 2}, {90, 240}), transparent(1)},
                  {opaque({2, 1, 0, 1}), transparent(1)}},
                 goldenPalette(), 3);
}

// Tiles and one sprite with one animation, built in memory; counts loads.
class TestMapSource : public RenderMapSource {
 public:
  ~TestMapSource() override {
    for (TileData* tile : tiles)
      if (tile) tile->release();
    for (SpriteAnimation* animation : animations)
      if (animation) animation->release();
  }
  std::uint16_t tileCount() override { return static_cast<std::uint16_t>(tiles.size()); }
  TileData* loadTileData(std::uint16_t n) override {
    ++tileLoads;
    loadOrder.push_back(n);
    if (n >= tiles.size() || !tiles[n]) return nullptr;
    tiles[n]->retain();
    return tiles[n];
  }
  SpriteData* spriteData(std::uint16_t s, std::uint16_t a) override {
    if (s == 0 || s > spriteAnimations.size()) return nullptr;
    auto& list = spriteAnimations[s - 1];
    if (a >= list.size()) return nullptr;
    return &list[a];
  }
  SpriteAnimation* loadAnimation(SpriteData* data) override {
    ++animationLoads;
    for (std::size_t s = 0; s < spriteAnimations.size(); ++s)
      for (std::size_t a = 0; a < spriteAnimations[s].size(); ++a)
        if (&spriteAnimations[s][a] == data) {
          std::size_t i = s * 1000 + a;
          if (i >= animations.size() || !animations[i]) {
            if (failAnimations) return nullptr;
            auto* made = new SpriteAnimation;
            return made;
          }
          animations[i]->retain();
          return animations[i];
        }
    return nullptr;
  }

  std::vector<TileData*> tiles;
  std::vector<std::vector<SpriteData>> spriteAnimations;
  // Indexed by sprite index × 1000 + animation.
  std::vector<SpriteAnimation*> animations;
  bool failAnimations = false;
  int tileLoads = 0;
  int animationLoads = 0;
  std::vector<std::uint16_t> loadOrder;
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
