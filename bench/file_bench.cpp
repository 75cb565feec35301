// Compressed bodies at the buffer size every caller uses, against zlib
// called directly on the same data with the same parameters in the same run.
// The "ratio" counter is the reference's time over ours: 1.0 means as fast as
// plain zlib (or, for the checksum, the sums written out inline); the target
// for the compressed files is at least 0.9.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "engine/file/checksum_file.h"
#include "engine/file/compress_file.h"
#include "engine/file/ram_file.h"
#include "engine/file/uncompress_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// Signed 32-bit, as the file classes take their sizes, so each std::min against a vector's size
// names std::size_t explicitly.
constexpr std::int32_t bufferSize = 65536;

// About 4 MB of save-game-like data: runs of word text with random binary
// records in between.
const Bytes& sampleData() {
  // Built on the first call and kept, so the benchmarks, which fetch it before their loops, never
  // time its making.
  static const Bytes data = [] {
    const char* words[] = {"unit ", "squad ", "health ", "armor ", "position ", "target ", "weapon ",
                           "ammo ", "mission ", "trigger ", "12 ", "0 ", "255 ", "-1 ", "\n"};
    // A fixed seed gives the same bytes on every run, so ratios from separate runs can be
    // compared.
    std::mt19937 generator(42);
    Bytes out;
    out.reserve(4 << 20);
    while (out.size() < (4u << 20)) {
      // About one run in four is binary, 64 to 575 bytes long; the others are 20 to 219 words.
      if (generator() % 4 == 0) {
        std::size_t n = 64 + generator() % 512;
        for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(generator()));
      } else {
        std::size_t n = 20 + generator() % 200;
        for (std::size_t i = 0; i < n; ++i) {
          const char* w = words[generator() % (sizeof words / sizeof words[0])];
          out.insert(out.end(), w, w + std::strlen(w));
        }
      }
    }
    // The last run usually overshoots; the cut leaves exactly 4194304 bytes, which is 64 full
    // pieces of bufferSize.
    out.resize(4u << 20);
    return out;
  }();
  return data;
}

// zlib used directly: 65536-byte input pieces, one 65536-byte output window
// copied out into a preallocated block, as our file does into its target.
std::size_t deflateDirect(const Bytes& in, Bytes& out) {
  // Zeroing leaves the allocator fields null, which makes zlib use its own defaults.
  z_stream s{};
  deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
  std::vector<std::uint8_t> window(bufferSize);
  std::size_t written = 4;  // the length word's place
  std::size_t offset = 0;
  int flush = Z_NO_FLUSH;
  do {
    std::size_t piece = std::min<std::size_t>(bufferSize, in.size() - offset);
    s.next_in = const_cast<Bytef*>(in.data() + offset);
    s.avail_in = static_cast<uInt>(piece);
    offset += piece;
    // The flag must go with the last piece, here the 64th, or the stream would never be ended. It
    // also stops the outer loop.
    flush = offset == in.size() ? Z_FINISH : Z_NO_FLUSH;
    // A full window means deflate may hold more output, so it is called again with the same input.
    // Room left over means the piece is used up and next_in may move on.
    do {
      s.next_out = window.data();
      s.avail_out = bufferSize;
      deflate(&s, flush);
      std::size_t produced = bufferSize - s.avail_out;
      std::memcpy(out.data() + written, window.data(), produced);
      written += produced;
    } while (s.avail_out == 0);
  } while (flush != Z_FINISH);
  deflateEnd(&s);
  return written;
}

// Takes bodySize separately because body is an oversized buffer whose tail is not part of the
// stream. Reading starts at 4, past the length word.
std::size_t inflateDirect(const Bytes& body, std::size_t bodySize, Bytes& out) {
  z_stream s{};
  inflateInit2(&s, 15);
  std::size_t offset = 4;
  std::size_t produced = 0;
  int result = Z_OK;
  // Z_STREAM_END and errors both leave the loop, as does running out of input; the caller tells
  // them apart by the size returned.
  while (result == Z_OK) {
    if (s.avail_in == 0) {
      std::size_t piece = std::min<std::size_t>(bufferSize, bodySize - offset);
      if (piece == 0) break;
      s.next_in = const_cast<Bytef*>(body.data() + offset);
      s.avail_in = static_cast<uInt>(piece);
      offset += piece;
    }
    s.next_out = out.data() + produced;
    s.avail_out = static_cast<uInt>(std::min<std::size_t>(bufferSize, out.size() - produced));
    // inflate may fill less than it was offered, so the drop in avail_out gives the bytes really
    // written.
    uInt before = s.avail_out;
    result = inflate(&s, Z_NO_FLUSH);
    produced += before - s.avail_out;
  }
  inflateEnd(&s);
  return produced;
}

// Writes straight into out's memory, so out must already have room for the whole body.
std::size_t compressOurs(const Bytes& in, Bytes& out) {
  RamFile target;
  target.open(out.data(), static_cast<std::int32_t>(out.size()));
  CompressFile file;
  file.open(&target, bufferSize);
  for (std::size_t offset = 0; offset < in.size(); offset += bufferSize) {
    std::int32_t piece = static_cast<std::int32_t>(std::min<std::size_t>(bufferSize, in.size() - offset));
    file.write(in.data() + offset, piece);
  }
  // Only close tells the file that the data has ended, so the position is taken after it to count
  // the stream's tail as well.
  file.close();
  return static_cast<std::size_t>(target.tell());
}

std::size_t uncompressOurs(Bytes& body, std::size_t bodySize, Bytes& out) {
  RamFile source;
  source.open(body.data(), static_cast<std::int32_t>(bodySize));
  UncompressFile file;
  file.open(&source, bufferSize);
  std::size_t produced = 0;
  // Ends on a read that returns zero or less. The piece shrinks to the room left in out, down to 0
  // once it is full.
  for (;;) {
    std::int32_t piece = static_cast<std::int32_t>(std::min<std::size_t>(bufferSize, out.size() - produced));
    std::int32_t got = file.read(out.data() + produced, piece);
    if (got <= 0) break;
    produced += static_cast<std::size_t>(got);
  }
  return produced;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Both times are totals over all iterations, hence the multiplication. With 10 iterations of
// 4194304 bytes, 0.5 s for ours and 0.4 s for the reference give about 83.9 and 104.9 MB/s, ratio
// 0.8.
void setCounters(benchmark::State& state, double ours, double reference, std::size_t bytes) {
  double megabytes = static_cast<double>(bytes) * static_cast<double>(state.iterations()) / 1e6;
  state.counters["MB/s"] = megabytes / ours;
  state.counters["reference_MB/s"] = megabytes / reference;
  state.counters["ratio"] = reference / ours;
}

void BM_CompressFile(benchmark::State& state) {
  const Bytes& data = sampleData();
  // compressBound covers the worst case of the zlib stream alone; the extra 64 bytes leave room
  // for the length word.
  Bytes out(compressBound(static_cast<uLong>(data.size())) + 64);
  double ours = 0;
  double reference = 0;
  std::size_t oursSize = 0;
  std::size_t referenceSize = 0;
  for (auto _ : state) {
    // Both sides run in every iteration on the same buffers, so a change in machine speed during
    // the run touches both.
    auto t0 = Clock::now();
    referenceSize = deflateDirect(data, out);
    auto t1 = Clock::now();
    oursSize = compressOurs(data, out);
    auto t2 = Clock::now();
    reference += seconds(t1 - t0);
    ours += seconds(t2 - t1);
    benchmark::DoNotOptimize(out.data());
  }
  // Equal sizes, length word included, are a sign that both sides did the same compression work;
  // the bytes themselves are not compared.
  if (oursSize != referenceSize) state.SkipWithError("compressed sizes differ");
  setCounters(state, ours, reference, data.size());
  state.counters["packed%"] = 100.0 * static_cast<double>(oursSize) / static_cast<double>(data.size());
}
BENCHMARK(BM_CompressFile)->Unit(benchmark::kMillisecond);

void BM_UncompressFile(benchmark::State& state) {
  const Bytes& data = sampleData();
  Bytes body(compressBound(static_cast<uLong>(data.size())) + 64);
  // Packed once, outside the timing; both decoders then read this same body.
  std::size_t bodySize = compressOurs(data, body);
  Bytes out(data.size());
  double ours = 0;
  double reference = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    std::size_t a = inflateDirect(body, bodySize, out);
    auto t1 = Clock::now();
    std::size_t b = uncompressOurs(body, bodySize, out);
    auto t2 = Clock::now();
    reference += seconds(t1 - t0);
    ours += seconds(t2 - t1);
    if (a != data.size() || b != data.size()) state.SkipWithError("inflated sizes differ");
    benchmark::DoNotOptimize(out.data());
  }
  // Ours runs second in each iteration, so out holds its result here. The full comparison is made
  // once, after the timed loop.
  if (out != data) state.SkipWithError("inflated bytes differ");
  setCounters(state, ours, reference, data.size());
}
BENCHMARK(BM_UncompressFile)->Unit(benchmark::kMillisecond);

// The four running sums written out inline: the cost floor of the checksum.
std::uint32_t sumsDirect(const std::uint8_t* p, std::size_t n) {
  // Each sum adds up the one before it and wraps at 256. Bytes 1, 2 leave a=3, b=4, c=5, d=6,
  // returned as 0x06050403.
  std::uint8_t a = 0, b = 0, c = 0, d = 0;
  for (std::size_t i = 0; i < n; ++i) {
    a = static_cast<std::uint8_t>(a + p[i]);
    b = static_cast<std::uint8_t>(b + a);
    c = static_cast<std::uint8_t>(c + b);
    d = static_cast<std::uint8_t>(d + c);
  }
  // The cast keeps d's top bit from being shifted into the sign of an int; the other three fit
  // without it.
  return a | b << 8 | c << 16 | static_cast<std::uint32_t>(d) << 24;
}

void BM_ChecksumFile(benchmark::State& state) {
  // Entities are streamed a few values at a time.
  const Bytes& data = sampleData();
  const std::size_t bytes = 1 << 20;
  // Must divide bytes evenly, as the loop always writes whole pieces: 4, 64 and 4096 give 262144,
  // 16384 and 256 writes. The reference makes one pass whatever the piece, so the ratio shows the
  // cost of the calls.
  const std::size_t piece = static_cast<std::size_t>(state.range(0));
  double ours = 0;
  double reference = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(sumsDirect(data.data(), bytes));
    auto t1 = Clock::now();
    ChecksumFile file(0);
    for (std::size_t offset = 0; offset < bytes; offset += piece)
      file.write(data.data() + offset, static_cast<std::int32_t>(piece));
    benchmark::DoNotOptimize(file.checksum());
    auto t2 = Clock::now();
    reference += seconds(t1 - t0);
    ours += seconds(t2 - t1);
  }
  setCounters(state, ours, reference, bytes);
}
BENCHMARK(BM_ChecksumFile)->Arg(4)->Arg(64)->Arg(4096)->Unit(benchmark::kMicrosecond);

}  // namespace
