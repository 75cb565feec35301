#pragma once
// The four-byte colour of pixels and palette entries. The bytes lie in the
// order blue, green, red, alpha, so that the value read as one little-endian
// word is alpha << 24 | red << 16 | green << 8 | blue. Alpha 255 is opaque.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

class BIStream;
class BOStream;

struct Color32 {
  std::uint8_t b = 0;
  std::uint8_t g = 0;
  std::uint8_t r = 0;
  std::uint8_t a = 0;

  // Channels given in reading order rather than byte order.
  static constexpr Color32 rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                               std::uint8_t alpha = 255) {
    return Color32{blue, green, red, alpha};
  }
  static constexpr Color32 fromWord(std::uint32_t word) {
    return Color32{static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
                   static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
  }
  constexpr std::uint32_t word() const {
    return std::uint32_t{a} << 24 | std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
  }
  // The grey that 8-bit grey images store for this colour.
  constexpr std::uint8_t greyLevel() const {
    return static_cast<std::uint8_t>((183 * g + 54 * r + 19 * b) >> 8);
  }
  constexpr bool operator==(const Color32& other) const = default;
  // Red, green and blue equal; alpha ignored.
  constexpr bool sameRgb(const Color32& other) const { return r == other.r && g == other.g && b == other.b; }

  // Turns a colour that was blended over black with the given alpha back
  // into an opaque one. The alpha is first raised to the largest channel
  // when that is larger, and the raised value is written back.
  Color32 unpremultiply(std::uint8_t& alpha) const;

  static const Color32 black;
  static const Color32 white;
  static const Color32 grey;  // 127, not 128
  static const Color32 red;
  static const Color32 green;
  static const Color32 blue;
  static const Color32 yellow;
  static const Color32 cyan;
  static const Color32 magenta;
};

static_assert(sizeof(Color32) == 4, "palette entries and pixels are copied as raw 4-byte values");

inline constexpr Color32 Color32::black{0, 0, 0, 255};
inline constexpr Color32 Color32::white{255, 255, 255, 255};
inline constexpr Color32 Color32::grey{127, 127, 127, 255};
inline constexpr Color32 Color32::red{0, 0, 255, 255};
inline constexpr Color32 Color32::green{0, 255, 0, 255};
inline constexpr Color32 Color32::blue{255, 0, 0, 255};
inline constexpr Color32 Color32::yellow{0, 255, 255, 255};
inline constexpr Color32 Color32::cyan{255, 255, 0, 255};
inline constexpr Color32 Color32::magenta{255, 0, 255, 255};

// Binary form of a colour list: uint32 count, then the 4-byte values.
// Reading refuses a count above maxColorListLength or one whose values the
// stream cannot still hold (warning and fail bit; the list is emptied);
// writing refuses a list longer than that the same way, writing nothing.
inline constexpr std::uint32_t maxColorListLength = 65536;
void writeColorList(BOStream& out, const std::vector<Color32>& colors);
void readColorList(BIStream& in, std::vector<Color32>& colors);
// Whether a count read from the stream may size a list of 4-byte values:
// false (with a warning from the given source and the stream's fail bit)
// above the limit or when the stream has fewer bytes left than the values
// need. Streams over files of unknown size are only held to the limit.
bool acceptColorCount(BIStream& in, std::uint32_t count, std::uint32_t limit, const char* source);
// The writer's side: whether a list of count values may be written where a
// reader takes at most limit; false (warning, the stream's fail bit) when
// not, so that nothing is stored that reads back as no list.
bool writableColorCount(BOStream& out, std::size_t count, std::uint32_t limit, const char* source);
