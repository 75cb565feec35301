// Turning true-colour pictures into palettised ones, and polygon fills.
//
// BM_QuantiseAndDither* time the three stages of a dithered palettised copy
// of a 1024 × 1024 picture separately in every iteration: choosing the
// palette (histogram and median cut), filling the palette's inverse colour
// table (a first colour-matching pass over every pixel) and the dithered
// copy with the table filled. Each stage's counter is its time per
// iteration in ms, and "x_read" its time over one memcpy of the picture's
// 4 MiB (the least any pass over the pixels can cost), run in the same loop.
//
// BM_PolygonFill* fill a large convex polygon; "ratio" is the time of
// memset/fill over exactly the same spans divided by ours (1.0: as fast).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "engine/image/draw_polygon.h"
#include "engine/image/image16.h"
#include "engine/image/image32.h"
#include "engine/image/image8_pal.h"
#include "engine/image/palette.h"
#include "engine/image/quantizer.h"
#include "engine/report/error_record.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr Point pictureSize(1024, 1024);

// A photograph-like picture: smooth gradients with a little noise, so that
// it has far more than 256 colours in a few thousand cells; or plain noise,
// the worst case for the colour table (every box of cells gets filled).
Image32* picture(bool noise) {
  Image32* image = Image32::create(pictureSize);
  std::uint32_t v = 2463534242u;
  for (std::int32_t y = 0; y < pictureSize.y; ++y)
    for (std::int32_t x = 0; x < pictureSize.x; ++x) {
      v ^= v << 13;
      v ^= v >> 17;
      v ^= v << 5;
      if (noise) {
        image->setPixel(Point(x, y), Color32::fromWord(v | 0xFF000000u));
        continue;
      }
      auto channel = [&](std::int32_t base, std::int32_t shift) {
        return static_cast<std::uint8_t>(std::clamp<std::int32_t>(base + static_cast<std::int32_t>(v >> shift & 7) - 3, 0, 255));
      };
      image->setPixel(Point(x, y), Color32::rgb(channel(x / 4, 0), channel((x + y) / 8, 3), channel(255 - y / 4, 6)));
    }
  return image;
}

void quantiseAndDither(benchmark::State& state, bool noise) {
  // The copies would report nothing, but keep the run quiet regardless.
  auto savedHandler = warningRecord.handler;
  warningRecord.handler = nullptr;
  Image32* source = picture(noise);
  std::vector<std::uint8_t> plain(static_cast<std::size_t>(pictureSize.x) * pictureSize.y * 4);
  double read = 0;
  double quantise = 0;
  double table = 0;
  double dither = 0;
  Quantizer quantizer;
  for (auto _ : state) {
    auto t0 = Clock::now();
    std::memcpy(plain.data(), source->pixels(), plain.size());
    benchmark::ClobberMemory();
    auto t1 = Clock::now();
    auto* palette = new Palette(quantizer.generatePalette(source, 256));
    auto t2 = Clock::now();
    palette->beginColorMatching();
    std::uint32_t sum = 0;
    for (std::int32_t y = 0; y < pictureSize.y; ++y)
      for (std::int32_t x = 0; x < pictureSize.x; ++x)
        sum += static_cast<std::uint32_t>(palette->findColor(source->getPixel(Point(x, y))));
    benchmark::DoNotOptimize(sum);
    auto t3 = Clock::now();
    Image8Pal* dest = Image8Pal::create(pictureSize, palette);
    source->copyToDithered(dest, Point(0, 0));
    benchmark::ClobberMemory();
    auto t4 = Clock::now();
    palette->endColorMatching();
    dest->release();
    palette->release();
    read += seconds(t1 - t0);
    quantise += seconds(t2 - t1);
    table += seconds(t3 - t2);
    dither += seconds(t4 - t3);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["quantise_ms"] = quantise / n * 1e3;
  state.counters["table_ms"] = table / n * 1e3;
  state.counters["dither_ms"] = dither / n * 1e3;
  state.counters["read_ms"] = read / n * 1e3;
  state.counters["quantise_x_read"] = quantise / read;
  state.counters["table_x_read"] = table / read;
  state.counters["dither_x_read"] = dither / read;
  state.counters["exact_colours"] = quantizer.exactCount();
  source->release();
  warningRecord.handler = savedHandler;
}

void BM_QuantiseAndDitherPhoto(benchmark::State& state) { quantiseAndDither(state, false); }
BENCHMARK(BM_QuantiseAndDitherPhoto)->Unit(benchmark::kMillisecond);

void BM_QuantiseAndDitherNoise(benchmark::State& state) { quantiseAndDither(state, true); }
BENCHMARK(BM_QuantiseAndDitherNoise)->Unit(benchmark::kMillisecond);

// A picture of at most 256 colours: the exact-colour search runs for every
// pixel and the palette is those colours.
void BM_QuantiseFewColours(benchmark::State& state) {
  Image32* source = Image32::create(pictureSize);
  for (std::int32_t y = 0; y < pictureSize.y; ++y)
    for (std::int32_t x = 0; x < pictureSize.x; ++x)
      source->setPixel(Point(x, y), Color32::rgb(static_cast<std::uint8_t>((x * 7 + y * 13) % 16 * 16),
                                                 static_cast<std::uint8_t>((x / 3 + y) % 16 * 16), 40));
  std::vector<std::uint8_t> plain(static_cast<std::size_t>(pictureSize.x) * pictureSize.y * 4);
  Quantizer quantizer;
  double read = 0;
  double ours = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    std::memcpy(plain.data(), source->pixels(), plain.size());
    benchmark::ClobberMemory();
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(quantizer.generatePalette(source, 256).count());
    auto t2 = Clock::now();
    read += seconds(t1 - t0);
    ours += seconds(t2 - t1);
  }
  if (quantizer.tooManyColours()) state.SkipWithError("more colours than expected");
  state.counters["x_read"] = ours / read;
  state.counters["Mpx/s"] = static_cast<double>(pictureSize.x) * pictureSize.y * static_cast<double>(state.iterations()) / ours / 1e6;
  source->release();
}
BENCHMARK(BM_QuantiseFewColours)->Unit(benchmark::kMillisecond);

// The spans a fill produced, read back from the image.
struct Span {
  std::int32_t y, from, to;
};

template <typename Pixel>
std::vector<Span> filledSpans(Image* image) {
  std::vector<Span> spans;
  for (std::int32_t y = 0; y < image->height(); ++y) {
    const auto* row = reinterpret_cast<const Pixel*>(image->pixels() + std::int64_t{y} * image->pitch());
    std::int32_t from = -1;
    std::int32_t to = -1;
    for (std::int32_t x = 0; x < image->width(); ++x)
      if (row[x] != 0) {
        if (from < 0) from = x;
        to = x + 1;
      }
    if (from >= 0) spans.push_back({y, from, to});
  }
  return spans;
}

template <typename Pixel>
void polygonFill(benchmark::State& state, Image* image) {
  // An octagon over most of an 800 × 600 back buffer, clockwise.
  const std::vector<Point> octagon = {Point(250, 10), Point(550, 10), Point(790, 200), Point(790, 400),
                                      Point(550, 590), Point(250, 590), Point(10, 400), Point(10, 200)};
  const Color32 colour = Color32::rgb(200, 100, 50);
  drawPolygonVector(image, octagon, colour);
  const std::vector<Span> spans = filledSpans<Pixel>(image);
  const auto value = static_cast<Pixel>(image->pixelFormat().bitsPerPixel == 16
                                            ? image->pixelFormat().fromColor32(colour)
                                            : colour.word());
  double pixels = 0;
  for (const Span& s : spans) pixels += s.to - s.from;
  double ours = 0;
  double reference = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (const Span& s : spans) {
      auto* row = reinterpret_cast<Pixel*>(image->pixels() + std::int64_t{s.y} * image->pitch());
      if constexpr (sizeof(Pixel) == 1) {
        std::memset(row + s.from, value, static_cast<std::size_t>(s.to - s.from));
      } else {
        std::fill(row + s.from, row + s.to, value);
      }
    }
    benchmark::ClobberMemory();
    auto t1 = Clock::now();
    drawPolygonVector(image, octagon, colour);
    benchmark::ClobberMemory();
    auto t2 = Clock::now();
    reference += seconds(t1 - t0);
    ours += seconds(t2 - t1);
  }
  const double filled = pixels * static_cast<double>(state.iterations());
  state.counters["Mpx/s"] = filled / ours / 1e6;
  state.counters["reference_Mpx/s"] = filled / reference / 1e6;
  state.counters["ratio"] = reference / ours;
}

void BM_PolygonFill32(benchmark::State& state) {
  Image32* image = Image32::create(Point(800, 600));
  polygonFill<std::uint32_t>(state, image);
  image->release();
}
BENCHMARK(BM_PolygonFill32)->Unit(benchmark::kMicrosecond);

void BM_PolygonFill565(benchmark::State& state) {
  Image16* image = Image16::create(Point(800, 600), PixelFormat::rgb565());
  polygonFill<std::uint16_t>(state, image);
  image->release();
}
BENCHMARK(BM_PolygonFill565)->Unit(benchmark::kMicrosecond);

}  // namespace
