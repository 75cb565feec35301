#pragma once
// Helpers shared by the image tests: warning capture, byte files and a
// deterministic pixel pattern.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/file/string_file.h"
#include "engine/image/color32.h"
#include "engine/image/image.h"
#include "engine/image/palette.h"
#include "engine/report/error_record.h"
#include "engine/string/string.h"
#include "tests/support/report_capture.h"

namespace image_test {

// Collects warnings while alive.
using WarningCapture = ReportCapture;

inline String stringOf(const std::vector<std::uint8_t>& bytes) {
  return String::fromBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

inline std::vector<std::uint8_t> bytesOf(const String& s) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.text());
  return std::vector<std::uint8_t>(p, p + s.length());
}

// A colour that differs for every position and seed, alpha included.
inline Color32 patternColour(std::int32_t x, std::int32_t y, std::uint32_t seed = 0) {
  std::uint32_t v =
      static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u ^ seed * 97u;
  v ^= v >> 13;
  v *= 0x5bd1e995u;
  v ^= v >> 15;
  return Color32::fromWord(v);
}

// Fills every pixel through setPixel. A palettised image matches each
// colour through its palette's table, held for the fill as a converter
// holds it: pixel by pixel without it, each set warns of a slow search.
inline void fillPattern(Image* image, std::uint32_t seed = 0) {
  Palette* palette = image->palette();
  if (palette != nullptr) palette->beginColorMatching();
  {
    ImageLock hold(image);
    for (std::int32_t y = 0; y < image->height(); ++y)
      for (std::int32_t x = 0; x < image->width(); ++x) image->setPixel(Point(x, y), patternColour(x, y, seed));
  }
  if (palette != nullptr) palette->endColorMatching();
}

// Every pixel through getPixel, row by row.
inline std::vector<std::uint32_t> pixelsOf(Image* image) {
  std::vector<std::uint32_t> out;
  ImageLock hold(image);
  for (std::int32_t y = 0; y < image->height(); ++y)
    for (std::int32_t x = 0; x < image->width(); ++x) out.push_back(image->getPixel(Point(x, y)).word());
  return out;
}

}  // namespace image_test
