// Image copies and conversions at the back-buffer size (800 × 600).
// The "ratio" counter is the reference's time over ours: 1.0 means as fast as
// the reference run in the same benchmark (memcpy of the same bytes for the
// 32-bit copy, a conversion loop with the 5-6-5 shifts written out for the
// 16-bit conversion).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "engine/image/image16.h"
#include "engine/image/image32.h"
#include "engine/image/palette.h"
#include "engine/image/pixel_format.h"
#include "engine/report/error_record.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr Point frame(800, 600);
constexpr double framePixels = 800.0 * 600.0;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

Image32* patternImage() {
  Image32* image = Image32::create(frame);
  std::uint32_t v = 12345;
  for (std::int32_t y = 0; y < frame.y; ++y) {
    for (std::int32_t x = 0; x < frame.x; ++x) {
      v = v * 1664525u + 1013904223u;
      image->setPixel(Point(x, y), Color32::fromWord(v));
    }
  }
  return image;
}

void setCounters(benchmark::State& state, double ours, double reference) {
  double pixels = framePixels * static_cast<double>(state.iterations());
  state.counters["Mpx/s"] = pixels / ours / 1e6;
  state.counters["reference_Mpx/s"] = pixels / reference / 1e6;
  state.counters["ratio"] = reference / ours;
}

void BM_CopyTo32(benchmark::State& state) {
  Image32* source = patternImage();
  Image32* dest = Image32::create(frame);
  std::vector<std::uint8_t> plain(static_cast<std::size_t>(frame.x) * frame.y * 4);
  double ours = 0;
  double reference = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    std::memcpy(plain.data(), source->pixels(), plain.size());
    benchmark::ClobberMemory();
    auto t1 = Clock::now();
    source->copyTo(dest, Point(0, 0));
    benchmark::ClobberMemory();
    auto t2 = Clock::now();
    reference += seconds(t1 - t0);
    ours += seconds(t2 - t1);
  }
  if (std::memcmp(plain.data(), dest->pixels(), plain.size()) != 0) state.SkipWithError("copies differ");
  setCounters(state, ours, reference);
  source->release();
  dest->release();
}
BENCHMARK(BM_CopyTo32)->Unit(benchmark::kMicrosecond);

// The conversion with the 5-6-5 layout fixed at compile time.
void convert565Direct(const std::uint8_t* in, std::uint16_t* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t v;
    std::memcpy(&v, in + i * 4, 4);
    out[i] = static_cast<std::uint16_t>((v >> 8 & 0xF800) | (v >> 5 & 0x07E0) | (v >> 3 & 0x001F));
  }
}

// The 32-bit image's own copy to 5-6-5, or (generic) the per-pixel path
// every other pair of formats takes: one virtual getPixel and setPixel per
// pixel.
void BM_Convert32To565(benchmark::State& state, bool generic) {
  if (generic) warningRecord.handler = nullptr;
  Image32* source = patternImage();
  Image16* dest = Image16::create(frame, PixelFormat::rgb565());
  std::vector<std::uint16_t> plain(static_cast<std::size_t>(frame.x) * frame.y);
  double ours = 0;
  double reference = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    convert565Direct(source->pixels(), plain.data(), plain.size());
    benchmark::ClobberMemory();
    auto t1 = Clock::now();
    if (generic) {
      source->Image::copyTo(dest, Point(0, 0));
    } else {
      source->copyTo(dest, Point(0, 0));
    }
    benchmark::ClobberMemory();
    auto t2 = Clock::now();
    reference += seconds(t1 - t0);
    ours += seconds(t2 - t1);
  }
  if (std::memcmp(plain.data(), dest->pixels(), plain.size() * 2) != 0)
    state.SkipWithError("conversions differ");
  setCounters(state, ours, reference);
  source->release();
  dest->release();
}
BENCHMARK_CAPTURE(BM_Convert32To565, own, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Convert32To565, generic, true)->Unit(benchmark::kMicrosecond);

// A shaded variant build of a full palette: what a draw with a new
// combination of effects costs before its first pixel.
void BM_VariantBuild(benchmark::State& state) {
  Palette palette;
  palette.setGreyRamp();
  const PixelFormat format = PixelFormat::standard32();
  int k = 0;
  for (auto _ : state) {
    // Seven combinations in turn: more than the cache keeps, so each builds.
    palette.setMultiplyColor(ColorVector{0.1f * static_cast<float>(k % 7 + 1), 1, 1});
    palette.setFadeColor(ColorVector::red, 0.25f);
    palette.selectVariant(format);
    benchmark::DoNotOptimize(palette.currentVariant());
    ++k;
  }
  state.counters["builds"] = static_cast<double>(palette.variantBuilds());
}
BENCHMARK(BM_VariantBuild)->Unit(benchmark::kMicrosecond);

}  // namespace
