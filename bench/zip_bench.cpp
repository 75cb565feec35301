// Archive entries against the plain work underneath, in the same run: a
// stored entry read against memcpy of the same mapped bytes, a deflated
// entry against zlib's raw inflate and CRC-32 called directly on the same
// compressed bytes. The "ratio" counter is the reference's time over ours
// (1.0: as fast as the reference; the target for deflated entries is at least
// 0.9). Mount and lookup of 100 000 entries report their rates, lookups
// also against a hash map of the same names.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/file/ram_file.h"
#include "engine/file/zip/zip_file_device.h"
#include "tests/engine/file/zip/zip_writer.h"

namespace {

using zip_test::Bytes;
using Clock = std::chrono::steady_clock;

constexpr std::size_t dataSize = 8u << 20;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void setCounters(benchmark::State& state, double ours, double reference, std::size_t bytes) {
  const double megabytes = static_cast<double>(bytes) * static_cast<double>(state.iterations()) / 1e6;
  state.counters["MB/s"] = megabytes / ours;
  state.counters["reference_MB/s"] = megabytes / reference;
  state.counters["ratio"] = reference / ours;
}

// Game-data-like content: runs of text with random binary records between.
std::string sampleData() {
  const char* words[] = {"tile ", "sprite ", "frame ", "offset ", "palette ", "12 ", "0 ", "255 ", "\n"};
  std::mt19937 generator(7);
  std::string out;
  out.reserve(dataSize);
  while (out.size() < dataSize) {
    if (generator() % 3 == 0) {
      const std::size_t n = 64 + generator() % 1024;
      for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<char>(generator()));
    } else {
      const std::size_t n = 20 + generator() % 200;
      for (std::size_t i = 0; i < n; ++i) out += words[generator() % (sizeof words / sizeof words[0])];
    }
  }
  out.resize(dataSize);
  return out;
}

// One mapped archive holding the sample stored and deflated.
struct DataArchive {
  DataArchive() : content(sampleData()) {
    zip_test::Writer writer;
    writer.add("stored.bin", content, 0);
    writer.add("deflated.bin", content, 8);
    bytes = writer.bytes();
    archive = new RamFile;
    archive->open(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    device = new ZipFileDevice;
    device->addArchive(archive);
    device->buildIndex();
    // Opening once fixes the data offsets.
    device->open("stored.bin", 1)->release();
    device->open("deflated.bin", 1)->release();
    stored = device->find("stored.bin");
    deflated = device->find("deflated.bin");
  }
  std::string content;
  Bytes bytes;
  RamFile* archive = nullptr;
  ZipFileDevice* device = nullptr;
  const ZipEntry* stored = nullptr;
  const ZipEntry* deflated = nullptr;
};

DataArchive& dataArchive() {
  static DataArchive archive;
  return archive;
}

std::size_t readEntry(ZipFileDevice& device, const char* name, std::uint8_t* out, std::int32_t piece) {
  File* file = device.open(name, 1);
  std::size_t total = 0;
  for (;;) {
    const std::int32_t got = file->read(out + total, piece);
    if (got <= 0) break;
    total += static_cast<std::size_t>(got);
  }
  file->release();
  return total;
}

void BM_ZipStoredRead(benchmark::State& state) {
  DataArchive& a = dataArchive();
  const auto piece = static_cast<std::int32_t>(state.range(0));
  const std::uint8_t* mapped = a.bytes.data() + a.stored->dataOffset;
  std::vector<std::uint8_t> out(dataSize + static_cast<std::size_t>(piece));
  double ours = 0, reference = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (std::size_t at = 0; at < dataSize; at += static_cast<std::size_t>(piece)) {
      std::memcpy(out.data() + at, mapped + at,
                  std::min<std::size_t>(static_cast<std::size_t>(piece), dataSize - at));
    }
    benchmark::ClobberMemory();
    auto t1 = Clock::now();
    const std::size_t got = readEntry(*a.device, "stored.bin", out.data(), piece);
    benchmark::ClobberMemory();
    auto t2 = Clock::now();
    reference += seconds(t1 - t0);
    ours += seconds(t2 - t1);
    if (got != dataSize) state.SkipWithError("short stored read");
  }
  if (std::memcmp(out.data(), a.content.data(), dataSize) != 0) state.SkipWithError("stored bytes differ");
  setCounters(state, ours, reference, dataSize);
}
BENCHMARK(BM_ZipStoredRead)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

// zlib used directly: raw inflate of the mapped compressed bytes into the
// output in windows of the same piece size, each window added to the CRC-32
// that an entry read whole is checked against.
std::size_t inflateDirect(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out, std::int32_t piece) {
  z_stream s{};
  inflateInit2(&s, -15);
  s.next_in = const_cast<Bytef*>(in);
  s.avail_in = static_cast<uInt>(inSize);
  std::size_t total = 0;
  uLong crc = 0;
  for (;;) {
    s.next_out = out + total;
    s.avail_out = static_cast<uInt>(piece);
    const int result = inflate(&s, Z_NO_FLUSH);
    const std::size_t got = static_cast<std::size_t>(piece) - s.avail_out;
    crc = crc32(crc, out + total, static_cast<uInt>(got));
    total += got;
    if (result != Z_OK) break;
  }
  inflateEnd(&s);
  benchmark::DoNotOptimize(crc);
  return total;
}

void BM_ZipDeflatedRead(benchmark::State& state) {
  DataArchive& a = dataArchive();
  const auto piece = static_cast<std::int32_t>(state.range(0));
  const std::uint8_t* mapped = a.bytes.data() + a.deflated->dataOffset;
  std::vector<std::uint8_t> out(dataSize + static_cast<std::size_t>(piece));
  double ours = 0, reference = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    const std::size_t direct = inflateDirect(mapped, a.deflated->compressedSize, out.data(), piece);
    benchmark::ClobberMemory();
    auto t1 = Clock::now();
    const std::size_t got = readEntry(*a.device, "deflated.bin", out.data(), piece);
    benchmark::ClobberMemory();
    auto t2 = Clock::now();
    reference += seconds(t1 - t0);
    ours += seconds(t2 - t1);
    if (got != dataSize || direct != dataSize) state.SkipWithError("short deflated read");
  }
  if (std::memcmp(out.data(), a.content.data(), dataSize) != 0) state.SkipWithError("inflated bytes differ");
  setCounters(state, ours, reference, dataSize);
  state.counters["packed%"] = 100.0 * a.deflated->compressedSize / static_cast<double>(dataSize);
}
BENCHMARK(BM_ZipDeflatedRead)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

// Random-order reads of 4 KiB at offsets into the deflated entry, as sprite
// files are read: every backward seek inflates again from the start.
void BM_ZipDeflatedSeeks(benchmark::State& state) {
  DataArchive& a = dataArchive();
  std::mt19937 generator(3);
  std::vector<std::int32_t> offsets(16);
  for (auto& o : offsets) o = static_cast<std::int32_t>(generator() % (dataSize - 4096));
  std::vector<std::uint8_t> out(4096);
  File* file = a.device->open("deflated.bin", 1);
  for (auto _ : state) {
    for (std::int32_t o : offsets) {
      file->seek(o);
      file->read(out.data(), 4096);
    }
  }
  file->release();
  state.counters["seeks/s"] = benchmark::Counter(static_cast<double>(offsets.size()) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ZipDeflatedSeeks)->Unit(benchmark::kMillisecond);

constexpr int manyEntries = 100000;
// A zip archive counts its entries in 16 bits, so the 100 000 entries come in
// two archives of one folder, as one device holds them.
constexpr int archivesOfMany = 2;

std::string entryPath(int i) {
  return "Data\\Sprites\\Set" + std::to_string(i % 97) + "\\Frame" + std::to_string(i) + ".ZAR";
}

// 100 000 small stored entries in two archives.
const std::vector<Bytes>& manyEntryArchives() {
  static const std::vector<Bytes> archives = [] {
    std::vector<Bytes> out;
    for (int a = 0; a < archivesOfMany; ++a) {
      zip_test::Writer writer;
      for (int i = a; i < manyEntries; i += archivesOfMany) writer.add(entryPath(i), std::to_string(i), 0);
      out.push_back(writer.bytes());
    }
    return out;
  }();
  return archives;
}

ZipFileDevice* mountMany() {
  auto* device = new ZipFileDevice;
  for (const Bytes& bytes : manyEntryArchives()) {
    auto* archive = new RamFile;
    archive->open(const_cast<std::uint8_t*>(bytes.data()), static_cast<std::int32_t>(bytes.size()));
    device->addArchive(archive);
    archive->release();
  }
  device->buildIndex();
  return device;
}

void BM_ZipMount(benchmark::State& state) {
  manyEntryArchives();
  for (auto _ : state) {
    ZipFileDevice* device = mountMany();
    if (device->entryCount() != manyEntries) state.SkipWithError("entries missing");
    device->release();
  }
  state.counters["entries/s"] =
      benchmark::Counter(static_cast<double>(manyEntries) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ZipMount)->Unit(benchmark::kMillisecond);

void BM_ZipLookup(benchmark::State& state) {
  ZipFileDevice* device = mountMany();

  // The paths as callers write them, in random order.
  std::vector<int> order(manyEntries);
  for (int i = 0; i < manyEntries; ++i) order[static_cast<std::size_t>(i)] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(5));
  std::vector<String> paths;
  std::vector<std::string> stdPaths;
  std::unordered_map<std::string, int> map;
  for (int i : order) {
    const std::string path = entryPath(i);
    paths.emplace_back(path.c_str());
    stdPaths.push_back(path);
    std::string key = path;
    for (char& c : key) c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    map.emplace(key, i);
  }

  double ours = 0, reference = 0;
  std::size_t found = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (const std::string& path : stdPaths) {
      // The same normalisation as the device does: a lower-cased copy.
      std::string key = path;
      for (char& c : key)
        c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      found += map.count(key);
    }
    auto t1 = Clock::now();
    for (const String& path : paths) found += device->find(path) != nullptr;
    auto t2 = Clock::now();
    reference += seconds(t1 - t0);
    ours += seconds(t2 - t1);
  }
  if (found != 2u * manyEntries * static_cast<std::size_t>(state.iterations()))
    state.SkipWithError("lookups missed");
  const double lookups = static_cast<double>(manyEntries) * static_cast<double>(state.iterations());
  state.counters["lookups/s"] = lookups / ours;
  state.counters["reference_lookups/s"] = lookups / reference;
  state.counters["ratio"] = reference / ours;
  device->release();
}
BENCHMARK(BM_ZipLookup)->Unit(benchmark::kMillisecond);

}  // namespace
