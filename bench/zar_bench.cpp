// The six ZAR pixel loops, drawing through ImageZAR::copyTo into an
// 800 × 600 back buffer, on a 64 × 96 sprite (about 40 % of its pixels in
// transparent runs, translucent edges, a shadow) and on an opaque 64 × 96
// tile, for each drawing path.
//
// Two references, timed in the same iterations over the same destination
// pixels (64 × 96, row by row at the buffer's pitch):
// - memcpy of those bytes; "ratio" is its time over ours (1.0: as fast as
//   the copy). Goal for opaque 32-bit runs (tile, plain path): >= 0.5.
// - a plain per-pixel palette lookup, d[x] = table[index[x]], over the
//   picture's own indexes into a table of the target's pixels: what the
//   draw does at the least, as it reads one byte a pixel where memcpy reads
//   the whole pixel. "ratio_lookup" is its time over ours. Goal for the
//   opaque draw (tile, plain path, unshaded) on every target: >= 1.0, with
//   the wide copy and without it ("/narrow"); "meets_goal" says whether it
//   does.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/file/ram_file.h"
#include "engine/image/image16.h"
#include "engine/image/image32.h"
#include "engine/image/image_zar.h"
#include "engine/image/palette.h"
#include "engine/image/pixel_format.h"
#include "engine/image/zar_draw_state.h"
#include "engine/image/zar_wide_copy.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_stream.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr Point frame(800, 600);
constexpr Point spriteSize(64, 96);
constexpr Point drawAt(101, 77);
constexpr int drawsPerIteration = 8;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void appendRun(std::vector<std::uint8_t>& out, int kind, int count, std::mt19937& random) {
  while (count > 0) {
    const int n = count > 63 ? 63 : count;
    out.push_back(static_cast<std::uint8_t>(n << 2 | kind));
    for (int i = 0; i < n; ++i) {
      if (kind == 1 || kind == 2) out.push_back(static_cast<std::uint8_t>(random() & 0xFF));
      if (kind == 2 || kind == 3) out.push_back(static_cast<std::uint8_t>(40 + random() % 180));
    }
    count -= n;
  }
}

// A figure: transparent margins, a translucent pixel at each edge, an opaque
// body, and a translucent shadow under the feet. The body narrows towards
// the head so that about 40 % of the pixels are transparent.
std::vector<std::uint8_t> spriteRuns() {
  std::mt19937 random(1);
  std::vector<std::uint8_t> out;
  for (std::int32_t y = 0; y < spriteSize.y; ++y) {
    if (y >= 84) {
      const int shadowWidth = 40 - (y - 84) * 2;
      const int margin = (spriteSize.x - shadowWidth) / 2;
      appendRun(out, 0, margin, random);
      appendRun(out, 3, shadowWidth, random);
      appendRun(out, 0, spriteSize.x - margin - shadowWidth, random);
      continue;
    }
    const int body = y < 20 ? 18 + y / 2 : 40 + (y % 7);
    const int margin = (spriteSize.x - body) / 2;
    appendRun(out, 0, margin - 1, random);
    appendRun(out, 2, 1, random);
    appendRun(out, 1, body, random);
    appendRun(out, 2, 1, random);
    appendRun(out, 0, spriteSize.x - margin - body - 1, random);
  }
  return out;
}

std::vector<std::uint8_t> tileRuns() {
  std::mt19937 random(2);
  std::vector<std::uint8_t> out;
  for (std::int32_t y = 0; y < spriteSize.y; ++y) appendRun(out, 1, spriteSize.x, random);
  return out;
}

template <typename T>
void put(std::vector<std::uint8_t>& out, T value) {
  std::uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

ImageZAR* makeImage(const std::vector<std::uint8_t>& runs) {
  std::vector<std::uint8_t> record = {'<', 'z', 'a', 'r', '>', 0, '4', 0};
  put(record, spriteSize.x);
  put(record, spriteSize.y);
  record.push_back(1);
  put(record, std::uint32_t{256});
  std::mt19937 random(3);
  for (int i = 0; i < 256 * 4; ++i) record.push_back(static_cast<std::uint8_t>(random() & 0xFF));
  record.push_back(0);
  put(record, static_cast<std::uint32_t>(runs.size()));
  record.insert(record.end(), runs.begin(), runs.end());
  auto* file = new RamFile;
  file->open(record.data(), static_cast<std::int32_t>(record.size()));
  BIStream in(false, file);
  auto* image = new ImageZAR;
  image->read(in);
  image->buildZarRowIndex();
  return image;
}

// Every pixel's palette index, row by row (0 where a run holds none).
std::vector<std::uint8_t> pixelIndexes(const std::vector<std::uint8_t>& runs) {
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(spriteSize.x) * spriteSize.y);
  for (std::size_t at = 0; at < runs.size();) {
    const int count = runs[at] >> 2;
    const int kind = runs[at] & 3;
    const int stride = zarRunStride(kind);
    for (int i = 0; i < count; ++i)
      out.push_back(kind == 1 || kind == 2 ? runs[at + 1 + static_cast<std::size_t>(i * stride)] : 0);
    at += 1 + static_cast<std::size_t>(count * stride);
  }
  return out;
}

// The lookup reference: one table read and one store a pixel.
template <typename Pixel>
void lookupDraw(std::uint8_t* first, std::int64_t pitch, const std::uint8_t* indexes, const Pixel* table) {
  for (std::int32_t y = 0; y < spriteSize.y; ++y) {
    auto* d = reinterpret_cast<Pixel*>(first + std::int64_t{y} * pitch);
    const std::uint8_t* s = indexes + std::int64_t{y} * spriteSize.x;
    for (std::int32_t x = 0; x < spriteSize.x; ++x) d[x] = table[s[x]];
  }
}

double transparentShare(const std::vector<std::uint8_t>& runs) {
  double transparent = 0;
  double all = 0;
  for (std::size_t at = 0; at < runs.size();) {
    const int count = runs[at] >> 2;
    const int kind = runs[at] & 3;
    all += count;
    if (kind == 0) transparent += count;
    at += 1 + static_cast<std::size_t>(count * zarRunStride(kind));
  }
  return transparent / all;
}

enum class Target { bgra32, rgb555, rgb565 };
enum class Mode { plain, blended, alphaTest, stipple, dimRows };

Image* createTarget(Target target) {
  switch (target) {
    case Target::bgra32:
      return Image32::create(frame);
    case Target::rgb555:
      return Image16::create(frame, PixelFormat::rgb555());
    default:
      return Image16::create(frame, PixelFormat::rgb565());
  }
}

void setMode(Mode mode, bool shade) {
  resetZarDrawState();
  switch (mode) {
    case Mode::blended:
      zarDrawState.alpha = 160;
      break;
    case Mode::alphaTest:
      zarDrawState.alphaTest = true;
      zarDrawState.alphaThreshold = 128;
      break;
    case Mode::stipple:
      zarDrawState.stipple = true;
      break;
    case Mode::dimRows:
      zarDrawState.dimAlternateRows = true;
      break;
    default:
      break;
  }
  if (shade)
    setZarShadeColours(Color32::rgb(255, 200, 150), Color32::rgb(120, 255, 90), Color32::rgb(60, 60, 255),
                       Color32::rgb(255, 255, 255));
}

void BM_ZarLoop(benchmark::State& state, bool tile, Target target, bool shade, Mode mode, bool wide) {
  warningRecord.handler = nullptr;
  const bool wideBefore = zarWideCopy();
  setZarWideCopy(wide);
  const std::vector<std::uint8_t> runs = tile ? tileRuns() : spriteRuns();
  ImageZAR* image = makeImage(runs);
  Image* dest = createTarget(target);
  const bool wide32 = dest->pixelFormat().bytesPerPixel() == 4;
  const std::size_t rowBytes = static_cast<std::size_t>(spriteSize.x) * dest->pixelFormat().bytesPerPixel();
  std::vector<std::uint8_t> source(rowBytes * spriteSize.y, 0x5A);
  std::uint8_t* first = dest->pixels() + std::int64_t{drawAt.y} * dest->pitch() +
                        std::int64_t{drawAt.x} * dest->pixelFormat().bytesPerPixel();
  const std::vector<std::uint8_t> indexes = pixelIndexes(runs);
  std::vector<std::uint32_t> table32(256);
  std::vector<std::uint16_t> table16(256);
  std::mt19937 random(4);
  for (int i = 0; i < 256; ++i) {
    table32[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(random());
    table16[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(random());
  }
  setMode(mode, shade);
  image->copyTo(dest, drawAt);  // palette variant and loop choice made once

  double ours = 0;
  double reference = 0;
  double lookup = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int k = 0; k < drawsPerIteration; ++k) {
      for (std::int32_t y = 0; y < spriteSize.y; ++y)
        std::memcpy(first + std::int64_t{y} * dest->pitch(), source.data() + rowBytes * y, rowBytes);
      benchmark::ClobberMemory();
    }
    auto t1 = Clock::now();
    for (int k = 0; k < drawsPerIteration; ++k) {
      if (wide32) {
        lookupDraw(first, dest->pitch(), indexes.data(), table32.data());
      } else {
        lookupDraw(first, dest->pitch(), indexes.data(), table16.data());
      }
      benchmark::ClobberMemory();
    }
    auto t2 = Clock::now();
    for (int k = 0; k < drawsPerIteration; ++k) {
      image->copyTo(dest, drawAt);
      benchmark::ClobberMemory();
    }
    auto t3 = Clock::now();
    reference += seconds(t1 - t0);
    lookup += seconds(t2 - t1);
    ours += seconds(t3 - t2);
  }
  resetZarDrawState();
  setZarWideCopy(wideBefore);
  const double pixels =
      double{spriteSize.x} * spriteSize.y * drawsPerIteration * static_cast<double>(state.iterations());
  state.counters["Mpx/s"] = pixels / ours / 1e6;
  state.counters["memcpy_Mpx/s"] = pixels / reference / 1e6;
  state.counters["lookup_Mpx/s"] = pixels / lookup / 1e6;
  state.counters["ratio"] = reference / ours;
  state.counters["ratio_lookup"] = lookup / ours;
  if (tile && !shade && mode == Mode::plain) {
    constexpr double goal = 1.0;
    state.counters["goal_ratio_lookup"] = goal;
    state.counters["meets_goal"] = lookup / ours >= goal ? 1 : 0;
  }
  state.counters["transparent"] = transparentShare(runs);
  dest->release();
  image->release();
}

void registerAll() {
  struct TargetName {
    Target target;
    const char* loop;    // the loop's name up to the shading
    const char* layout;  // and after it
  };
  const TargetName targets[] = {
      {Target::bgra32, "ImageZARPixelLoop32", ""},
      {Target::rgb555, "ImageZARPixelLoop16", "_555"},
      {Target::rgb565, "ImageZARPixelLoop16", "_565"},
  };
  struct ModeName {
    Mode mode;
    const char* name;
  };
  const ModeName modes[] = {{Mode::plain, "plain"},
                            {Mode::blended, "blended"},
                            {Mode::alphaTest, "alphaTest"},
                            {Mode::stipple, "stipple"},
                            {Mode::dimRows, "dimRows"}};
  for (bool tile : {true, false})
    for (const TargetName& t : targets)
      for (bool shade : {false, true})
        for (const ModeName& m : modes) {
          std::string name = std::string("BM_") + t.loop + (shade ? "Shade" : "") + t.layout + "/" +
                             (tile ? "tile" : "sprite") + "/" + m.name;
          benchmark::RegisterBenchmark(name.c_str(), BM_ZarLoop, tile, t.target, shade, m.mode, true)
              ->Unit(benchmark::kMicrosecond);
          // The opaque copy once more without the wide copy, where there is one to leave out.
          if (tile && !shade && m.mode == Mode::plain && zarWideCopyAvailable())
            benchmark::RegisterBenchmark((name + "/narrow").c_str(), BM_ZarLoop, tile, t.target, shade,
                                         m.mode, false)
                ->Unit(benchmark::kMicrosecond);
        }
}

const int registered = (registerAll(), 0);

}  // namespace
