// The cost of one movie frame as the player pays it: decode, colour
// conversion into the back buffer's layout and the copy, for an 800 × 600
// movie at 30 frames a second, reported as the fraction of the frame period
// it takes (it must stay well below 1 to play in time). The reference in the
// same run is one plain copy of the back buffer, the least a frame can cost.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/movie/movie_system.h"
#include "platform/movie/movie_writer.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kFps = 30;
constexpr int kFrames = 30;

// One second of a moving gradient with some detail, so the encoder has real
// work to do and the decoder real work to undo.
const std::vector<std::uint8_t>& movie(const std::string& codec) {
  static std::vector<std::uint8_t> mpeg4, mjpeg;
  std::vector<std::uint8_t>& out = codec == "mpeg4" ? mpeg4 : mjpeg;
  if (!out.empty()) return out;
  plat::MovieWriterOptions o;
  o.container = "avi";
  o.videoCodec = codec;
  o.width = kWidth;
  o.height = kHeight;
  o.framesPerSecond = kFps;
  o.frameCount = kFrames;
  o.quality = 4;
  o.picture = [](int frame, std::vector<std::uint8_t>& bgra) {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        std::size_t i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
        bgra[i] = static_cast<std::uint8_t>(x + frame * 4);
        bgra[i + 1] = static_cast<std::uint8_t>(y * 2 - frame * 3);
        bgra[i + 2] = static_cast<std::uint8_t>(((x / 16) ^ (y / 16)) * 40 + frame);
      }
    }
  };
  std::string error;
  if (!plat::writeMovie(o, out, error)) out.clear();
  return out;
}

// Decode + convert + copy of every frame into an 800 × 600 back buffer.
void frameCost(benchmark::State& state, const std::string& codec, std::uint32_t layout) {
  const std::vector<std::uint8_t>& bytes = movie(codec);
  if (bytes.empty()) {
    state.SkipWithError("the encoder could not make the movie");
    return;
  }
  const int bytesPerPixel = layout == plat::movieCopy::rgb32 ? 4 : 2;
  std::vector<std::uint8_t> back(static_cast<std::size_t>(1024) * 768 * bytesPerPixel);
  const int pitch = 1024 * bytesPerPixel;
  plat::Movie* m = plat::openMovieFromMemory(bytes.data(), bytes.size());
  std::int64_t frames = 0;
  double seconds = 0;
  for (auto _ : state) {
    if (!m || plat::movieCurrentFrame(m) == plat::movieFrameCount(m)) {
      state.PauseTiming();
      plat::closeMovie(m);
      m = plat::openMovieFromMemory(bytes.data(), bytes.size());
      state.ResumeTiming();
    }
    auto start = std::chrono::steady_clock::now();
    plat::doMovieFrame(m);
    // Centred in a 1024 × 768 buffer, as on the larger display mode.
    plat::copyMovieToBuffer(m, back.data(), pitch, 1024, 768, (1024 - kWidth) / 2, (768 - kHeight) / 2, layout);
    plat::movieNextFrame(m);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++frames;
    benchmark::DoNotOptimize(back.data());
  }
  plat::closeMovie(m);
  // The reference: one copy of a whole 800 × 600 picture of the same layout.
  std::vector<std::uint8_t> from(static_cast<std::size_t>(kWidth) * kHeight * bytesPerPixel, 1);
  auto start = std::chrono::steady_clock::now();
  constexpr int kCopies = 50;
  for (int i = 0; i < kCopies; ++i) {
    for (int y = 0; y < kHeight; ++y) {
      std::memcpy(back.data() + static_cast<std::size_t>(y) * pitch,
                  from.data() + static_cast<std::size_t>(y) * kWidth * bytesPerPixel,
                  static_cast<std::size_t>(kWidth) * bytesPerPixel);
    }
    benchmark::DoNotOptimize(back.data());
  }
  double copySeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kCopies;
  const double perFrame = frames > 0 ? seconds / static_cast<double>(frames) : 0.0;
  state.counters["ms_per_frame"] = perFrame * 1000.0;
  state.counters["of_frame_period"] = perFrame * kFps;
  state.counters["x_plain_copy"] = copySeconds > 0 ? perFrame / copySeconds : 0.0;
}

void BM_MovieFrameMpeg4To32(benchmark::State& s) { frameCost(s, "mpeg4", plat::movieCopy::rgb32); }
void BM_MovieFrameMpeg4To565(benchmark::State& s) { frameCost(s, "mpeg4", plat::movieCopy::rgb565); }
void BM_MovieFrameMpeg4To555(benchmark::State& s) { frameCost(s, "mpeg4", plat::movieCopy::rgb555); }
void BM_MovieFrameMjpegTo32(benchmark::State& s) { frameCost(s, "mjpeg", plat::movieCopy::rgb32); }

BENCHMARK(BM_MovieFrameMpeg4To32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovieFrameMpeg4To565)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovieFrameMpeg4To555)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovieFrameMjpegTo32)->Unit(benchmark::kMillisecond);

}  // namespace
