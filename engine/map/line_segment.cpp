#include "engine/map/line_segment.h"

namespace {

// base + num × delta / den with the product formed first and the division
// truncating toward zero. Wide arithmetic: the products of far-apart points
// pass even 64 bits, while every result lies between the end points and fits
// 32. A zero divisor gives 0.
std::int32_t interpolate(std::int64_t base, std::int64_t num, std::int64_t delta, std::int64_t den) {
  if (den == 0) return 0;
  return static_cast<std::int32_t>(base + static_cast<__int128>(num) * delta / den);
}

bool whollyOutside(const LineSegment& s, std::int32_t left, std::int32_t top, std::int32_t right,
                   std::int32_t bottom) {
  return (s.x0 < left && s.x1 < left) || (s.y0 < top && s.y1 < top) || (s.x0 >= right && s.x1 >= right) ||
         (s.y0 >= bottom && s.y1 >= bottom);
}

}  // namespace

LineSegment& LineSegment::clipTo(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  if (whollyOutside(*this, left, top, right, bottom)) {
    *this = LineSegment{};
    return *this;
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
    y0 = interpolate(Y0, l - X0, Y1 - Y0, X1 - X0);
    x0 = left;
  }
  if (x1 < left) {
    y1 = interpolate(Y1, l - X1, Y0 - Y1, X0 - X1);
    x1 = left;
  }
  if (x0 >= right) {
    y0 = interpolate(Y1, r - X1 - 1, Y0 - Y1, X0 - X1);
    x0 = right - 1;
  }
  if (x1 >= right) {
    y1 = interpolate(Y0, r - X0 - 1, Y1 - Y0, X1 - X0);
    x1 = right - 1;
  }
  if (y0 < top) {
    x0 = interpolate(X0, t - Y0, X1 - X0, Y1 - Y0);
    y0 = top;
  }
  if (y1 < top) {
    x1 = interpolate(X1, t - Y1, X0 - X1, Y0 - Y1);
    y1 = top;
  }
  if (y0 >= bottom) {
    x0 = interpolate(X1, b - Y1 - 1, X0 - X1, Y0 - Y1);
    y0 = bottom - 1;
  }
  if (y1 >= bottom) {
    x1 = interpolate(X0, b - Y0 - 1, X1 - X0, Y1 - Y0);
    y1 = bottom - 1;
  }
  if (whollyOutside(*this, left, top, right, bottom)) *this = LineSegment{};
  return *this;
}
