#pragma once
// The three-float colour of tints, window and text colours, lights and
// effect parameters: red, green, blue, with 0 as none and 1 as full
// intensity. Values outside 0..1 are allowed; only the operations that say
// so clamp them.

#include <cstdint>

#include "engine/image/color32.h"

class String;
class TIStream;

struct ColorVector {
  float r = 0;
  float g = 0;
  float b = 0;

  // Bytes become floats by this factor, 1/255 to the float's precision
  // (the same float as 1.0f / 255); byte 255 gives exactly 1.
  static constexpr float byteScale = 0.003921569f;

  // A float channel as a byte: × 255, truncated toward zero, clamped to
  // 0..255 (NaN gives 0).
  static std::uint8_t toByte(float channel) {
    float scaled = channel * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<std::uint8_t>(scaled);
  }
  static float fromByte(std::uint8_t channel) { return static_cast<float>(channel) * byteScale; }

  static ColorVector fromColor32(Color32 c) {
    return ColorVector{fromByte(c.r), fromByte(c.g), fromByte(c.b)};
  }
  Color32 toColor32(std::uint8_t alpha = 255) const {
    return Color32{toByte(b), toByte(g), toByte(r), alpha};
  }

  constexpr bool operator==(const ColorVector& other) const = default;
  ColorVector operator*(float f) const { return ColorVector{r * f, g * f, b * f}; }
  ColorVector operator*(const ColorVector& o) const { return ColorVector{r * o.r, g * o.g, b * o.b}; }
  ColorVector operator+(const ColorVector& o) const { return ColorVector{r + o.r, g + o.g, b + o.b}; }

  // Scales by 1 + amount (amount >= 0) or by 1 / (1 - amount) (amount < 0),
  // then clampSpread: lighter and darker shades of a colour.
  ColorVector brighten(float amount) const;
  // Brings the colour into 0..1, handing the excess of the clipped channels
  // to the others: (1.5, 0.5, 0.5) becomes (1, 0.75, 0.75).
  ColorVector clampSpread() const;

  static const ColorVector black;
  static const ColorVector white;
  static const ColorVector grey;
  static const ColorVector red;
  static const ColorVector green;
  static const ColorVector blue;
  static const ColorVector yellow;
  static const ColorVector cyan;
  static const ColorVector magenta;
};

inline constexpr ColorVector ColorVector::black{0, 0, 0};
inline constexpr ColorVector ColorVector::white{1, 1, 1};
inline constexpr ColorVector ColorVector::grey{0.5f, 0.5f, 0.5f};
inline constexpr ColorVector ColorVector::red{1, 0, 0};
inline constexpr ColorVector ColorVector::green{0, 1, 0};
inline constexpr ColorVector ColorVector::blue{0, 0, 1};
inline constexpr ColorVector ColorVector::yellow{1, 1, 0};
inline constexpr ColorVector ColorVector::cyan{0, 1, 1};
inline constexpr ColorVector ColorVector::magenta{1, 0, 1};

// Reads one colour in its text form:
//   ColorVector( r, g, b )  with three reals taken as they stand, or
//   Color( r, g, b )        with three integers scaled by 1/255, unclamped.
// The word before "(" is read as it stands (no white space skipped, at most
// 11 characters); numbers and separators are read with the stream's
// extraction, which skips white space before each. Any other word, or text
// that does not follow the form, sets the stream's fail bit and leaves the
// colour unchanged; a separator that does not match is put back.
void readColorVector(TIStream& in, ColorVector& colour);
// The same over a text; false when the read failed.
bool readColorVector(const String& text, ColorVector& colour);
