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
  const std::int64_t l = left;
  const std::int64_t t = top;
  const std::int64_t r = right;
  const std::int64_t b = bottom;

  if (x0 < left) {
    y0 = interpolateTruncated(Y0, l - X0, Y1 - Y0, X1 - X0);
    x0 = left;
  }
  if (x1 < left) {
    y1 = interpolateTruncated(Y1, l - X1, Y0 - Y1, X0 - X1);
    x1 = left;
  }
  if (x0 >= right) {
    y0 = interpolateTruncated(Y1, r - X1 - 1, Y0 - Y1, X0 - X1);
    x0 = right - 1;
  }
  if (x1 >= right) {
    y1 = interpolateTruncated(Y0, r - X0 - 1, Y1 - Y0, X1 - X0);
    x1 = right - 1;
  }
  if (y0 < top) {
    x0 = interpolateTruncated(X0, t - Y0, X1 - X0, Y1 - Y0);
    y0 = top;
  }
  if (y1 < top) {
    x1 = interpolateTruncated(X1, t - Y1, X0 - X1, Y0 - Y1);
    y1 = top;
  }
  if (y0 >= bottom) {
    x0 = interpolateTruncated(X1, b - Y1 - 1, X0 - X1, Y0 - Y1);
    y0 = bottom - 1;
  }
  if (y1 >= bottom) {
    x1 = interpolateTruncated(X0, b - Y0 - 1, X1 - X0, Y1 - Y0);
    y1 = bottom - 1;
  }
  if (whollyOutside(*this, left, top, right, bottom)) {
    *this = LineSegment{};
    return false;
  }
  return true;
}
