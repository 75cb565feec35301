#pragma once
// PNG and JPEG files written by libpng and libjpeg themselves, in memory:
// the picture format tests read them, and the format benchmark times our
// decoding of them against the libraries'.

#include <cstdint>
#include <vector>

#include "engine/image/color32.h"

using Bytes = std::vector<std::uint8_t>;

// PNG written by libpng: rows of samples as the colour type and depth
// lay them out (16-bit samples big-endian).
struct PngLayout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t colourType = 0;
  std::int32_t depth = 8;
  std::vector<Bytes> rows;
  std::vector<Color32> palette;  // colour type 3
  bool interlaced = false;
};
Bytes makePng(const PngLayout& layout);

// JPEG written by libjpeg from rows of red, green, blue bytes (or grey
// bytes with one component). exif: the first marker is an Exif APP1
// instead of the JFIF APP0; progressive: libjpeg's simple progression;
// arithmetic: arithmetic instead of Huffman coding.
Bytes makeJpeg(std::uint32_t width, std::uint32_t height, std::int32_t components,
               const std::vector<Bytes>& rows, std::int32_t quality = 90, bool exif = false,
               bool progressive = false, bool arithmetic = false);
