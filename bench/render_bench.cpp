// A software-rendered 800 × 600 frame of a synthetic view: a full screen of
// diamond tiles, 50 sprites of 4 layers, with smooth shade on (differing
// corner lights, half the tiles in quarters) and off. The reference, timed
// in the same iterations, is one memcpy of the frame; the ratio is reported
// against it and per unit of overdraw (the target is a plain frame within
// 10 × memcpy × overdraw).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "engine/display/display.h"
#include "engine/image/image32.h"
#include "engine/image/image8_gray.h"
#include "engine/image/image_zar.h"
#include "engine/render/software/software_render.h"

namespace {

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 600;

class FrameDisplay : public Display {
 public:
  FrameDisplay() : back_(Image32::create(Point(kWidth, kHeight))) {}
  ~FrameDisplay() override { back_->release(); }
  void destroy() override {}
  bool setMode(std::int32_t, std::int32_t, std::int32_t) override { return true; }
  Image* getBackBuffer() override { return back_; }
  bool canDraw() override { return true; }
  bool isFullscreen() override { return false; }

 private:
  Image32* back_;
};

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

class SyntheticMap : public RenderMapSource {
 public:
  SyntheticMap() {
    tiles_.push_back(nullptr);
    for (std::uint32_t t = 1; t <= 4; ++t) {
      auto* tile = new TileData;
      tile->pictures.push_back(makePicture(64, 32, t, [](std::int32_t x, std::int32_t y) -> std::uint8_t {
        std::int32_t d = std::abs(x - 32) * 16 / 32 + std::abs(y - 16);
        return d < 15 ? 255 : d == 15 ? 128 : 0;
      }));
      tiles_.push_back(tile);
    }
    auto* animation = new SpriteAnimation;
    animation->directions.assign(1, std::vector<SpriteFrame>(1));
    SpriteFrame& frame = animation->directions[0][0];
    for (int layer = 0; layer < 4; ++layer) {
      // About 40 % transparent, with soft edges.
      frame.layers[layer].picture =
          makePicture(48, 80, static_cast<std::uint32_t>(layer), [](std::int32_t x, std::int32_t y) -> std::uint8_t {
            std::int32_t dx = x - 24, dy = (y - 40) * 24 / 40;
            std::int32_t r = dx * dx + dy * dy;
            return r < 380 ? 255 : r < 440 ? 100 : 0;
          });
    }
    animation_ = animation;
    sprite_.resize(1);
  }
  ~SyntheticMap() override {
    for (TileData* tile : tiles_)
      if (tile) tile->release();
    animation_->release();
  }
  std::uint16_t tileCount() override { return static_cast<std::uint16_t>(tiles_.size()); }
  TileData* loadTileData(std::uint16_t n) override {
    if (n >= tiles_.size() || !tiles_[n]) return nullptr;
    tiles_[n]->retain();
    return tiles_[n];
  }
  SpriteData* spriteData(std::uint16_t s, std::uint16_t a) override {
    return s == 1 && a == 0 ? &sprite_[0] : nullptr;
  }
  SpriteAnimation* loadAnimation(SpriteData*) override {
    animation_->retain();
    return animation_;
  }

 private:
  std::vector<TileData*> tiles_;
  SpriteAnimation* animation_;
  std::vector<SpriteData> sprite_;
};

void renderFrame(benchmark::State& state) {
  const bool smooth = state.range(0) != 0;
  auto* display = new FrameDisplay;
  SyntheticMap map;
  {
    SoftwareRender render(display, nullptr);
    render.mapSource = &map;
    render.purge();
    render.setOptions({true, true, smooth});
    render.setViewTopLeft(Rect(0, 0, kWidth, kHeight));

    const ColorVector lights[4][4] = {
        {{1.0f, 0.9f, 0.8f}, {0.6f, 0.6f, 0.7f}, {0.3f, 0.3f, 0.35f}, {0.7f, 0.5f, 0.5f}},
        {{0.8f, 0.8f, 0.8f}, {0.8f, 0.8f, 0.8f}, {0.8f, 0.8f, 0.8f}, {0.8f, 0.8f, 0.8f}},
        {{0.5f, 0.7f, 0.9f}, {0.9f, 0.7f, 0.5f}, {0.4f, 0.6f, 0.4f}, {1.0f, 1.0f, 1.0f}},
        {{0.2f, 0.4f, 0.6f}, {0.6f, 0.4f, 0.2f}, {0.9f, 0.9f, 0.9f}, {0.5f, 0.5f, 0.5f}},
    };
    std::vector<TileDrawRecord> tiles;
    double drawnPixels = 0;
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
        drawnPixels += 64 * 32 / 2.0;
      }
    std::vector<SpriteDrawRecord> sprites(50);
    for (std::int32_t i = 0; i < 50; ++i) {
      SpriteDrawRecord& record = sprites[i];
      record.spriteNumber = 1;
      record.x = (i * 97) % (kWidth - 48);
      record.y = (i * 53) % (kHeight - 80);
      record.opacity = 1.0f;
      drawnPixels += 4 * 48 * 80 * 0.6;
    }
    std::vector<std::uint8_t> copy(static_cast<std::size_t>(kWidth) * kHeight * 4);
    Image* back = display->getBackBuffer();
    double renderSeconds = 0;
    double copySeconds = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
      auto t0 = Clock::now();
      for (TileDrawRecord& record : tiles) render.drawTile(record);
      for (SpriteDrawRecord& record : sprites) render.drawSprite(record);
      auto t1 = Clock::now();
      std::memcpy(copy.data(), back->pixels(), copy.size());
      benchmark::DoNotOptimize(copy.data());
      benchmark::ClobberMemory();
      auto t2 = Clock::now();
      renderSeconds += std::chrono::duration<double>(t1 - t0).count();
      copySeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    const double overdraw = drawnPixels / (static_cast<double>(kWidth) * kHeight);
    state.counters["frame_ms"] = renderSeconds / n * 1e3;
    state.counters["memcpy_ms"] = copySeconds / n * 1e3;
    state.counters["overdraw"] = overdraw;
    state.counters["ratio_vs_memcpy"] = renderSeconds / copySeconds;
    // Within 10 means the frame meets the target.
    state.counters["ratio_per_overdraw"] = renderSeconds / copySeconds / overdraw;
  }
  display->release();
}

}  // namespace

BENCHMARK(renderFrame)->Arg(0)->Arg(1)->ArgName("smoothShade")->Unit(benchmark::kMillisecond);
