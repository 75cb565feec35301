/*
 * Shades and clamps float colours and parses their text form. Brightening scales first and leaves
 * the overshoot to the clamp. Parsing picks the form by its leading word, then alternates
 * separators and numbers; a failed number shows at the next separator check.
 */
#include "engine/image/color_vector.h"

#include <cstring>

#include "engine/string/string.h"
#include "engine/text/text_input_stream.h"

ColorVector ColorVector::brighten(float amount) const {
  // The two branches mirror each other: 1 doubles, -1 halves. The divisor stays above 1 for
  // negative amounts.
  float factor = amount >= 0.0f ? 1.0f + amount : 1.0f / (1.0f - amount);
  return (*this * factor).clampSpread();
}

ColorVector ColorVector::clampSpread() const {
  float channels[3] = {r, g, b};
  int outside = 0;
  float excess = 0.0f;
  for (float c : channels) {
    if (c > 1.0f) {
      ++outside;
      excess += c - 1.0f;
    } else if (c < 0.0f) {
      ++outside;
      excess += c;
    }
  }
  if (outside == 0) return *this;
  // Excess is signed: (1.5, -0.25, 0.25) sums to 0.25 with one channel inside, giving (1, 0, 0.5).
  // With all three outside there is no receiver, and the division would be by zero.
  float share = outside == 3 ? 0.0f : excess / static_cast<float>(3 - outside);
  for (float& c : channels) {
    c += share;
    if (c >= 1.0f) {
      c = 1.0f;
    } else if (c <= 0.0f) {
      c = 0.0f;
    }
  }
  return ColorVector{channels[0], channels[1], channels[2]};
}

namespace {

// A separator character; a different one is put back and fails the read.
bool expect(TIStream& in, char wanted) {
  char c = '\0';
  in >> c;
  // Checked before the comparison, since a failed read leaves no character to put back.
  if (in.failed()) return false;
  if (c != wanted) {
    in.putback(c);
    in.setState(Stream::fail);
    return false;
  }
  return true;
}

}  // namespace

void readColorVector(TIStream& in, ColorVector& colour) {
  char word[12] = {};
  // Room for the 11 letters of "ColorVector" and the terminator; the bracket stays in the stream
  // for expect.
  in.get(word, sizeof word, '(');
  if (in.failed()) return;
  ColorVector result;
  if (std::strcmp(word, "ColorVector") == 0) {
    if (!expect(in, '(')) return;
    in >> result.r;
    if (!expect(in, ',')) return;
    in >> result.g;
    if (!expect(in, ',')) return;
    in >> result.b;
    if (!expect(in, ')')) return;
  } else if (std::strcmp(word, "Color") == 0) {
    int channels[3] = {0, 0, 0};
    if (!expect(in, '(')) return;
    in >> channels[0];
    if (!expect(in, ',')) return;
    in >> channels[1];
    if (!expect(in, ',')) return;
    in >> channels[2];
    if (!expect(in, ')')) return;
    result = ColorVector{static_cast<float>(channels[0]) * ColorVector::byteScale,
                         static_cast<float>(channels[1]) * ColorVector::byteScale,
                         static_cast<float>(channels[2]) * ColorVector::byteScale};
  } else {
    in.setState(Stream::fail);
    return;
  }
  // Assigned only after the closing bracket matched, so a failed read never leaves a half-changed
  // colour.
  colour = result;
}

bool readColorVector(const String& text, ColorVector& colour) {
  TIStringStream in(text);
  readColorVector(in, colour);
  // Text after the closing bracket is not examined.
  return !in.failed();
}
