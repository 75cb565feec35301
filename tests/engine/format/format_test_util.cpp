#include "tests/engine/format/format_test_util.h"

#include <cstdio>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/file/ram_file.h"
#include "engine/format/image_format_device.h"
#include "engine/image/image.h"

Image* readBytes(ImageFormatDevice& device, const Bytes& bytes) {
  Bytes copy = bytes;
  auto* file = new RamFile;
  file->open(copy.data(), static_cast<std::int32_t>(copy.size()));
  BIStream in(false, file);
  return device.read(in);
}

std::vector<Image*> readAllBytes(ImageFormatDevice& device, const Bytes& bytes) {
  Bytes copy = bytes;
  auto* file = new RamFile;
  file->open(copy.data(), static_cast<std::int32_t>(copy.size()));
  BIStream in(false, file);
  std::vector<Image*> images{nullptr};  // readAll empties the list first
  device.readAll(in, images);
  return images;
}

void put8(Bytes& b, std::uint32_t v) { b.push_back(static_cast<std::uint8_t>(v)); }
void put16(Bytes& b, std::uint32_t v) {
  put8(b, v);
  put8(b, v >> 8);
}
void put32(Bytes& b, std::uint32_t v) {
  put16(b, v);
  put16(b, v >> 16);
}
void putText(Bytes& b, const char* text) { b.insert(b.end(), text, text + std::strlen(text)); }

Bytes makeBmp(const BmpLayout& layout) {
  const bool core = layout.headerSize == 12;
  const std::uint32_t entrySize = core ? 3 : 4;
  const std::uint32_t paletteBytes = static_cast<std::uint32_t>(layout.palette.size()) * entrySize;
  const std::uint32_t offset = 14 + layout.headerSize + paletteBytes;
  Bytes b;
  putText(b, "BM");
  put32(b, offset + static_cast<std::uint32_t>(layout.pixelData.size()));
  put16(b, 0);
  put16(b, 0);
  put32(b, offset);
  put32(b, layout.headerSize);
  if (core) {
    put16(b, static_cast<std::uint32_t>(layout.width));
    put16(b, static_cast<std::uint32_t>(layout.height));
    put16(b, layout.planes);
    put16(b, layout.bits);
  } else {
    put32(b, static_cast<std::uint32_t>(layout.width));
    put32(b, static_cast<std::uint32_t>(layout.height));
    put16(b, layout.planes);
    put16(b, layout.bits);
    put32(b, layout.compression);
    put32(b, 0);
    put32(b, 2835);
    put32(b, 2835);
    put32(b, layout.coloursUsed);
    put32(b, 0);
    b.resize(14 + layout.headerSize, 0);
  }
  for (Color32 c : layout.palette) {
    put8(b, c.b);
    put8(b, c.g);
    put8(b, c.r);
    if (!core) put8(b, 0);
  }
  b.insert(b.end(), layout.pixelData.begin(), layout.pixelData.end());
  return b;
}

Bytes bmpRows(const std::vector<Bytes>& topFirstRows) {
  Bytes b;
  for (auto row = topFirstRows.rbegin(); row != topFirstRows.rend(); ++row) {
    b.insert(b.end(), row->begin(), row->end());
    b.insert(b.end(), (4 - row->size() % 4) % 4, 0);
  }
  return b;
}

Bytes makePcx(const PcxLayout& layout) {
  Bytes b;
  put8(b, 10);
  put8(b, 5);
  put8(b, 1);
  put8(b, 8);
  put16(b, layout.xmin);
  put16(b, layout.ymin);
  put16(b, layout.xmax);
  put16(b, layout.ymax);
  put16(b, 72);
  put16(b, 72);
  b.resize(65, 0);
  put8(b, layout.planes);
  put16(b, layout.bytesPerLine);
  put16(b, 1);
  b.resize(128, 0);
  b.insert(b.end(), layout.encodedRows.begin(), layout.encodedRows.end());
  put8(b, layout.marker);
  for (std::size_t i = 0; i < 256; ++i) {
    Color32 c = i < layout.palette.size() ? layout.palette[i] : Color32{0, 0, 0, 0};
    put8(b, c.r);
    put8(b, c.g);
    put8(b, c.b);
  }
  return b;
}

Bytes makeTga(const TgaLayout& layout) {
  Bytes b;
  put8(b, static_cast<std::uint32_t>(layout.identification.size()));
  put8(b, layout.colourMapType);
  put8(b, layout.imageType);
  for (int i = 0; i < 9; ++i) put8(b, 0);
  put16(b, layout.width);
  put16(b, layout.height);
  put8(b, layout.depth);
  put8(b, layout.descriptor);
  b.insert(b.end(), layout.identification.begin(), layout.identification.end());
  b.insert(b.end(), layout.data.begin(), layout.data.end());
  return b;
}

void putTgaPixel(Bytes& b, Color32 c, std::int32_t bytes) {
  put8(b, c.b);
  put8(b, c.g);
  put8(b, c.r);
  if (bytes == 4) put8(b, c.a);
}

namespace {

void appendPng(png_structp png, png_bytep data, std::size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void flushPng(png_structp) {}

void appendJpeg(Bytes& out, const unsigned char* data, unsigned long size) { out.insert(out.end(), data, data + size); }

}  // namespace

Bytes makePng(const PngLayout& layout) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, appendPng, flushPng);
  png_set_IHDR(png, info, layout.width, layout.height, layout.depth, layout.colourType,
               layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> entries;
  for (Color32 c : layout.palette) entries.push_back(png_color{c.r, c.g, c.b});
  if (layout.colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
  png_write_info(png, info);
  std::vector<png_bytep> rows;
  std::vector<Bytes> copies = layout.rows;
  for (Bytes& row : copies) rows.push_back(row.data());
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes makeJpeg(std::uint32_t width, std::uint32_t height, std::int32_t components,
               const std::vector<Bytes>& rows, std::int32_t quality, bool exif, bool progressive) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = components;
  info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  if (exif) info.write_JFIF_header = FALSE;
  jpeg_set_quality(&info, quality, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  if (exif) {
    static const JOCTET exifData[] = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0};
    jpeg_write_marker(&info, JPEG_APP0 + 1, exifData, sizeof exifData);
  }
  for (const Bytes& row : rows) {
    Bytes copy = row;
    JSAMPROW pointer = copy.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes out;
  appendJpeg(out, buffer, size);
  std::free(buffer);
  return out;
}

Bytes withJpegSize(Bytes jpeg, std::uint16_t width, std::uint16_t height) {
  // A frame header: FF Cn, length (2), precision (1), height (2), width (2).
  for (std::size_t i = 2; i + 9 <= jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xC0 && jpeg[i + 1] <= 0xC2) {
      jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(height);
      jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(width);
      break;
    }
  }
  return jpeg;
}

std::vector<Color32> pixelsOf(Image* image) {
  std::vector<Color32> out;
  if (image == nullptr) return out;
  ImageLock lock(image);
  for (std::int32_t y = 0; y < image->height(); ++y)
    for (std::int32_t x = 0; x < image->width(); ++x) out.push_back(image->getPixel(Point(x, y)));
  return out;
}

std::int32_t maxColourDifference(Image* a, Image* b) {
  if (a == nullptr || b == nullptr || a->size() != b->size()) return -1;
  std::vector<Color32> pa = pixelsOf(a);
  std::vector<Color32> pb = pixelsOf(b);
  std::int32_t worst = 0;
  for (std::size_t i = 0; i < pa.size(); ++i) {
    worst = std::max({worst, std::abs(pa[i].b - pb[i].b), std::abs(pa[i].g - pb[i].g), std::abs(pa[i].r - pb[i].r)});
  }
  return worst;
}
