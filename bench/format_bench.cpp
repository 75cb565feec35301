// Picture loading. PNG and JPEG decoding through the format manager against
// libpng and libjpeg called directly on the same bytes (the "ratio" counter
// is the direct call's time over ours: 1.0 means as fast, the target is at
// least 0.9), and getImage of an 800 × 600 true-colour PNG end to end with
// the time of each stage: decode, quantise (palette generation), dither
// (palettising with error diffusion, colour matching included) and ZAR
// encoding.

#include <benchmark/benchmark.h>

#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <png.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/file/manager/file_manager.h"
#include "engine/file/ram_file.h"
#include "engine/format/image_format_manager.h"
#include "engine/format/png_format.h"
#include "engine/format/zar_proxy.h"
#include "engine/image/image.h"
#include "engine/image/image8_pal.h"
#include "engine/image/image_zar.h"
#include "engine/image/palette.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_stream.h"
#include "tests/engine/format/png_jpeg_writers.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t width = 800;
constexpr std::uint32_t height = 600;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A picture with smooth areas and some texture, as interface art has:
// red, green, blue rows.
std::vector<Bytes> pictureRows() {
  std::vector<Bytes> rows;
  std::uint32_t v = 2463534242u;
  for (std::uint32_t y = 0; y < height; ++y) {
    Bytes row(3 * width);
    for (std::uint32_t x = 0; x < width; ++x) {
      v ^= v << 13;
      v ^= v >> 17;
      v ^= v << 5;
      const std::uint32_t noise = v & 7;
      row[3 * x] = static_cast<std::uint8_t>((x * 255 / width + noise) & 255);
      row[3 * x + 1] = static_cast<std::uint8_t>((y * 255 / height + noise) & 255);
      row[3 * x + 2] = static_cast<std::uint8_t>(((x + y) / 6 + (x / 40 % 2) * 60) & 255);
    }
    rows.push_back(row);
  }
  return rows;
}

const Bytes& pngFile() {
  static const Bytes file = [] {
    PngLayout layout;
    layout.width = width;
    layout.height = height;
    layout.colourType = PNG_COLOR_TYPE_RGB;
    layout.depth = 8;
    layout.rows = pictureRows();
    return makePng(layout);
  }();
  return file;
}

const Bytes& jpegFile() {
  static const Bytes file = makeJpeg(width, height, 3, pictureRows(), 85);
  return file;
}

// The reference decodes: libpng and libjpeg on the bytes in memory into a
// new buffer of blue, green, red pixels, with the library's plain defaults.
struct MemoryReader {
  const Bytes* bytes;
  std::size_t at;
};
void readMemory(png_structp png, png_bytep data, std::size_t length) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  std::memcpy(data, reader->bytes->data() + reader->at, length);
  reader->at += length;
}

std::size_t decodePngDirectly(const Bytes& file) {
  MemoryReader reader{&file, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_read_fn(png, &reader, readMemory);
  png_read_info(png, info);
  png_set_bgr(png);
  png_read_update_info(png, info);
  const std::size_t pitch = png_get_rowbytes(png, info);
  const std::uint32_t rows = png_get_image_height(png, info);
  Bytes pixels(pitch * rows + 1);
  std::vector<png_bytep> pointers(rows);
  for (std::uint32_t y = 0; y < rows; ++y) pointers[y] = pixels.data() + pitch * y;
  png_read_image(png, pointers.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return pixels[pitch * rows / 2];
}

std::size_t decodeJpegDirectly(const Bytes& file) {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), file.size());
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  const std::size_t pitch = std::size_t{info.output_width} * 3;
  Bytes pixels(pitch * info.output_height + 1);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels.data() + pitch * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return pixels[pitch * height / 2];
}

// The manager's read over a copy-free file on the bytes.
Image* readThroughManager(ImageFormatManager& manager, const Bytes& file) {
  auto* ram = new RamFile;
  ram->open(const_cast<std::uint8_t*>(file.data()), static_cast<std::int32_t>(file.size()));
  BIStream in(false, ram);
  return manager.read(in);
}

ImageFormatManager& manager() {
  static ImageFormatManager* instance = [] {
    fileManager.created = true;
    auto* m = new ImageFormatManager;
    m->create();
    return m;
  }();
  return *instance;
}

void compareDecode(benchmark::State& state, const Bytes& file, std::size_t (*direct)(const Bytes&)) {
  warningRecord.handler = nullptr;
  double ours = 0;
  double reference = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(direct(file));
    auto t1 = Clock::now();
    Image* image = readThroughManager(manager(), file);
    benchmark::DoNotOptimize(image);
    auto t2 = Clock::now();
    if (image == nullptr) {
      state.SkipWithError("the manager read nothing");
      return;
    }
    image->release();
    reference += seconds(t1 - t0);
    ours += seconds(t2 - t1);
  }
  const double pixels = double{width} * height * static_cast<double>(state.iterations());
  state.counters["Mpx/s"] = pixels / ours / 1e6;
  state.counters["reference_Mpx/s"] = pixels / reference / 1e6;
  state.counters["ratio"] = reference / ours;
}

void BM_PngLoad(benchmark::State& state) { compareDecode(state, pngFile(), decodePngDirectly); }
BENCHMARK(BM_PngLoad)->Unit(benchmark::kMillisecond);

void BM_JpegLoad(benchmark::State& state) { compareDecode(state, jpegFile(), decodeJpegDirectly); }
BENCHMARK(BM_JpegLoad)->Unit(benchmark::kMillisecond);

// getImage from a file as the game asks for a picture, the cached copy
// dropped before each request; then the same path stage by stage.
void BM_GetImagePng800x600(benchmark::State& state) {
  warningRecord.handler = nullptr;
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / "kez_format_bench";
  fs::create_directories(folder);
  // Taken away on every way out, a stop on an error included.
  struct Cleanup {
    fs::path folder;
    ~Cleanup() {
      fileManager.setSearchPath("");
      std::error_code ignored;
      fs::remove_all(folder, ignored);
    }
  } cleanup{folder};
  {
    std::ofstream out(folder / "picture.png", std::ios::binary);
    out.write(reinterpret_cast<const char*>(pngFile().data()), static_cast<std::streamsize>(pngFile().size()));
  }
  ImageFormatManager& formats = manager();
  fileManager.setSearchPath(folder.string().c_str());

  double endToEnd = 0;
  double decode = 0;
  double quantise = 0;
  double dither = 0;
  double encode = 0;
  PngFormat png;
  for (auto _ : state) {
    auto t0 = Clock::now();
    ImageZAR* cached = formats.getImage("picture");
    auto t1 = Clock::now();
    if (cached == nullptr) {
      state.SkipWithError("getImage gave nothing");
      return;
    }
    cached->release();
    formats.cache().evict(*formats.cache().find("picture"));

    auto t2 = Clock::now();
    Image* image = readThroughManager(formats, pngFile());
    auto t3 = Clock::now();
    auto* palette = new Palette;
    image->generatePalette(256, palette);
    auto t4 = Clock::now();
    Image8Pal* palettised = image->createPalettised(palette, true);
    auto t5 = Clock::now();
    auto* zar = new ImageZAR;
    zar->encodePalettised(palettised, nullptr);
    auto t6 = Clock::now();
    benchmark::DoNotOptimize(zar->runData().data());
    zar->release();
    palettised->release();
    palette->release();
    image->release();

    endToEnd += seconds(t1 - t0);
    decode += seconds(t3 - t2);
    quantise += seconds(t4 - t3);
    dither += seconds(t5 - t4);
    encode += seconds(t6 - t5);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["getImage_ms"] = endToEnd / n * 1e3;
  state.counters["decode_ms"] = decode / n * 1e3;
  state.counters["quantise_ms"] = quantise / n * 1e3;
  state.counters["dither_ms"] = dither / n * 1e3;
  state.counters["encode_ms"] = encode / n * 1e3;
  // How many decodes the whole request costs: the decode is the floor.
  state.counters["getImage_per_decode"] = endToEnd / decode;
}
BENCHMARK(BM_GetImagePng800x600)->Unit(benchmark::kMillisecond);

}  // namespace
