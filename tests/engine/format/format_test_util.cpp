/*
 * Builds BMP, PCX and TGA files in memory from layout descriptions, feeds bytes to a format reader
 * and turns the resulting images into values that tests can compare. The builders append to one
 * byte vector through the little-endian put helpers and write the layout's values without checking
 * them, so a test can describe an invalid file as easily as a valid one. Images that come back
 * from the readers belong to the caller, who has to release them.
 */
#include "tests/engine/format/format_test_util.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/file/ram_file.h"
#include "engine/format/image_format_device.h"
#include "engine/image/image.h"

Image* readBytes(ImageFormatDevice& device, const Bytes& bytes) {
  // The file is opened on a writable buffer, hence the copy. It is declared before the stream and
  // so outlives it.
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

// Keeps the low byte and drops the rest; put16 and put32 rely on that to split a value, low part
// first.
void put8(Bytes& b, std::uint32_t v) { b.push_back(static_cast<std::uint8_t>(v)); }
void put16(Bytes& b, std::uint32_t v) {
  put8(b, v);
  put8(b, v >> 8);
}
void put32(Bytes& b, std::uint32_t v) {
  put16(b, v);
  put16(b, v >> 16);
}
// The terminating zero is not written.
void putText(Bytes& b, const char* text) { b.insert(b.end(), text, text + std::strlen(text)); }

Bytes makeBmp(const BmpLayout& layout) {
  const bool core = layout.headerSize == 12;
  const std::uint32_t entrySize = core ? 3 : 4;
  const std::uint32_t paletteBytes = static_cast<std::uint32_t>(layout.palette.size()) * entrySize;
  // The pixel data follows the file header, the information header and the palette directly: 14 +
  // 40 + 256 * 4 = 1078 for a full palette.
  const std::uint32_t offset = 14 + layout.headerSize + paletteBytes;
  Bytes b;
  putText(b, "BM");
  put32(b, offset + static_cast<std::uint32_t>(layout.pixelData.size()));
  put16(b, 0);
  put16(b, 0);
  put32(b, offset);
  put32(b, layout.headerSize);
  if (core) {
    // Only the low 16 bits survive here, so this header cannot carry a negative height.
    put16(b, static_cast<std::uint32_t>(layout.width));
    put16(b, static_cast<std::uint32_t>(layout.height));
    put16(b, layout.planes);
    put16(b, layout.bits);
  } else {
    // The cast keeps the bit pattern, so a height of -2 is stored as FE FF FF FF.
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
    // Brings the header to the stated size either way: 124 adds zeros up to byte 138, 20 cuts the
    // file back to 34 bytes.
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
    // The outer remainder matters for rows that are already a multiple of 4: 12 bytes get 0 more
    // instead of 4, and 9 bytes get 3.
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
  // Sixteen bytes are written so far; the zeros put the plane count at offset 65.
  b.resize(65, 0);
  put8(b, layout.planes);
  put16(b, layout.bytesPerLine);
  put16(b, 1);
  b.resize(128, 0);
  b.insert(b.end(), layout.encodedRows.begin(), layout.encodedRows.end());
  // The marker and the 768 palette bytes form the tail of the file, right after the encoded rows.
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
  // Nine zero bytes for the colour map description and the origin, which puts the width at offset
  // 12.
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

// Works on its own copy and changes the first match only; without a match the bytes come back as
// they were. Sizes are stored high byte first here: a width of 300 becomes 01 2C.
Bytes withJpegSize(Bytes jpeg, std::uint16_t width, std::uint16_t height) {
  // A frame header: FF Cn, length (2), precision (1), height (2), width (2).
  for (std::size_t i = 2; i + 9 <= jpeg.size(); ++i) {
    const std::uint8_t marker = jpeg[i + 1];
    const bool huffman = marker >= 0xC0 && marker <= 0xC2;
    const bool arithmetic = marker == 0xC9 || marker == 0xCA;
    if (jpeg[i] == 0xFF && (huffman || arithmetic)) {
      jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(height);
      jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(width);
      break;
    }
  }
  return jpeg;
}

// Top row first, so pixel (x, y) is at y * width + x. Null gives an empty list.
std::vector<Color32> pixelsOf(Image* image) {
  std::vector<Color32> out;
  if (image == nullptr) return out;
  ImageLock lock(image);
  for (std::int32_t y = 0; y < image->height(); ++y)
    for (std::int32_t x = 0; x < image->width(); ++x) out.push_back(image->getPixel(Point(x, y)));
  return out;
}

// Gives the largest difference in a single blue, green or red value, leaving alpha out. A missing
// image or unequal sizes give -1, which no real difference can be.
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
