#pragma once
// Fixtures for the picture format tests: files built byte by byte from the
// format descriptions (BMP, PCX, TGA) or by libpng and libjpeg themselves
// (png_jpeg_writers.h), and helpers that run a reader over bytes in memory.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/color32.h"
#include "engine/image/image.h"
#include "tests/engine/format/png_jpeg_writers.h"

class ImageFormatDevice;

using Bytes = std::vector<std::uint8_t>;

// Releases the image a test reads when the test ends.
struct Held {
  explicit Held(Image* i = nullptr) : image(i) {}
  ~Held() {
    if (image) image->release();
  }
  Image* image;
};

// --- Reading and writing through the engine's streams.

// The device's read over a copy of the bytes.
Image* readBytes(ImageFormatDevice& device, const Bytes& bytes);
// readAll over a copy of the bytes; the images are the caller's.
std::vector<Image*> readAllBytes(ImageFormatDevice& device, const Bytes& bytes);
// What a writer of the form (Image&, BOStream&) puts into a growing file;
// written receives its answer.
template <typename Write>
Bytes writeBytes(Write write, std::int32_t* written = nullptr);

// --- Little-endian building.
void put8(Bytes& b, std::uint32_t v);
void put16(Bytes& b, std::uint32_t v);
void put32(Bytes& b, std::uint32_t v);
void putText(Bytes& b, const char* text);

// --- BMP: a file header, a 40-byte (or longer) information header or a
// 12-byte core header, the palette and the given pixel data.
struct BmpLayout {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t bits = 8;
  std::uint16_t planes = 1;
  std::uint32_t compression = 0;
  std::uint32_t coloursUsed = 0;  // written as is
  std::uint32_t headerSize = 40;  // 12: core header; above 40: zero filled
  std::vector<Color32> palette;   // written in full (3 bytes each with a core header)
  Bytes pixelData;                // rows as stored, padding included
};
Bytes makeBmp(const BmpLayout& layout);
// Uncompressed rows of a picture given top row first: bottom row first in
// the file, each padded with zeros to a multiple of 4 bytes.
Bytes bmpRows(const std::vector<Bytes>& topFirstRows);

// --- PCX: the 128-byte header, the given encoded rows, then the marker
// and the palette.
struct PcxLayout {
  std::uint16_t xmin = 0;
  std::uint16_t ymin = 0;
  std::uint16_t xmax = 0;
  std::uint16_t ymax = 0;
  std::uint8_t planes = 1;
  std::uint16_t bytesPerLine = 0;
  Bytes encodedRows;
  std::uint8_t marker = 12;
  std::vector<Color32> palette;  // 256 entries written; missing ones zero
};
Bytes makePcx(const PcxLayout& layout);

// --- TGA: the 18-byte header, the identification field and the given data.
struct TgaLayout {
  std::uint8_t colourMapType = 0;
  std::uint8_t imageType = 2;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t depth = 24;
  std::uint8_t descriptor = 0;
  std::string identification;
  Bytes data;
};
Bytes makeTga(const TgaLayout& layout);
// Pixels as they are stored: blue, green, red (and alpha for 4 bytes).
void putTgaPixel(Bytes& b, Color32 c, std::int32_t bytes);

// The bytes with the frame header's (SOF0 to SOF2, SOF9, SOF10) size
// replaced.
Bytes withJpegSize(Bytes jpeg, std::uint16_t width, std::uint16_t height);

// --- Comparing.
// The image's pixels through getPixel, row by row.
std::vector<Color32> pixelsOf(Image* image);
// Largest channel difference (blue, green, red) between two images of the
// same size; -1 when the sizes differ.
std::int32_t maxColourDifference(Image* a, Image* b);

#include "tests/engine/format/format_test_util_impl.h"
