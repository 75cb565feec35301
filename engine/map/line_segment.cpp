#include "engine/map/line_segment.h"

std::int32_t interpolateTruncated(std::int64_t base, std::int64_t num, std::int64_t delta, std::int64_t den) {
  if (den == 0) return 0;
  return static_cast<std::int32_t>(base + static_cast<__int128>(num) * delta / den);
}

namespace {

bool whollyOutside(const LineSegment& s, std::int32_t left, std::int32_t top, std::int32_t right,
                   std::int32_t bottom) {
  return (s.x0 < left && s.x1 < left) || (s.y0 < top && s.y1 < top) || (s.x0 >= right && s.x1 >= right) ||
         (s.y0 >= bottom && s.y1 >= bottom);
}

// One axis of the cut: each end point a of the segment outside [low, high)
// is moved onto the low edge or onto high - 1, and its other coordinate b is
// interpolated along the segment as it came in (A0, B0) to (A1, B1). The two
// ends' rules mirror each other, and each edge is measured from the end
// point on the far side of it.
inline void clipAxis(std::int32_t& a0, std::int32_t& b0, std::int32_t& a1, std::int32_t& b1, std::int64_t A0,
              std::int64_t B0, std::int64_t A1, std::int64_t B1, std::int32_t low, std::int32_t high) {
  if (a0 < low) {
    b0 = interpolateTruncated(B0, low - A0, B1 - B0, A1 - A0);
    a0 = low;
  }
  if (a1 < low) {
    b1 = interpolateTruncated(B1, low - A1, B0 - B1, A0 - A1);
    a1 = low;
  }
  if (a0 >= high) {
    b0 = interpolateTruncated(B1, high - A1 - 1, B0 - B1, A0 - A1);
    a0 = high - 1;
  }
  if (a1 >= high) {
    b1 = interpolateTruncated(B0, high - A0 - 1, B1 - B0, A1 - A0);
    a1 = high - 1;
  }
}

}  // namespace

LineSegment& LineSegment::clipTo(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  clipMeets(left, top, right, bottom);
  return *this;
}

bool LineSegment::clipMeets(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  if (whollyOutside(*this, left, top, right, bottom)) {
    *this = LineSegment{};
    return false;
  }
  // Every intersection is taken from the segment as it came in.
  const std::int64_t X0 = x0;
  const std::int64_t Y0 = y0;
  const std::int64_t X1 = x1;
  const std::int64_t Y1 = y1;

  clipAxis(x0, y0, x1, y1, X0, Y0, X1, Y1, left, right);
  clipAxis(y0, x0, y1, x1, Y0, X0, Y1, X1, top, bottom);
  if (whollyOutside(*this, left, top, right, bottom)) {
    *this = LineSegment{};
    return false;
  }
  return true;
}
