#pragma once
// Window and back-buffer coordinates: a point (also used as a size) and a
// rectangle whose right and bottom edges are exclusive.

#include <algorithm>
#include <cstdint>

#include "engine/math/saturating.h"

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;

  constexpr Point() = default;
  constexpr Point(std::int32_t px, std::int32_t py) : x(px), y(py) {}

  constexpr bool operator==(const Point& other) const = default;
};

// Sums and differences of positions are held to the 32-bit range: a far-off
// or hostile position stays far off instead of wrapping round onto the
// picture. Inside the range they are the plain sums.
constexpr Point operator+(Point a, Point b) {
  return Point(clampToInt32(std::int64_t{a.x} + b.x), clampToInt32(std::int64_t{a.y} + b.y));
}
constexpr Point operator-(Point a, Point b) {
  return Point(clampToInt32(std::int64_t{a.x} - b.x), clampToInt32(std::int64_t{a.y} - b.y));
}
constexpr Point operator-(Point a) { return Point() - a; }

struct Rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;

  constexpr Rect() = default;
  constexpr Rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
      : left(l), top(t), right(r), bottom(b) {}
  // The rectangle of the given size with its top-left corner at the origin.
  static constexpr Rect ofSize(Point size) { return Rect(0, 0, size.x, size.y); }

  constexpr bool operator==(const Rect& other) const = default;

  // Left >= right or top >= bottom.
  constexpr bool isEmpty() const { return left >= right || top >= bottom; }
  // Computed wide: the corners of a hostile rectangle may lie 2^32 apart.
  constexpr std::int64_t width() const { return std::int64_t{right} - left; }
  constexpr std::int64_t height() const { return std::int64_t{bottom} - top; }
  constexpr Point topLeft() const { return Point(left, top); }
  // Moved by an offset, each edge held to the 32-bit range (see Point's
  // sums): an edge pushed past the range's end stops there, so a rectangle
  // moved out of the range comes out empty or cut at the end, never
  // wrapped round.
  constexpr Rect translated(Point by) const {
    return Rect(clampToInt32(std::int64_t{left} + by.x), clampToInt32(std::int64_t{top} + by.y),
                clampToInt32(std::int64_t{right} + by.x), clampToInt32(std::int64_t{bottom} + by.y));
  }
  constexpr bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

  // The common part; empty when there is none (its corners then say nothing).
  constexpr Rect intersect(const Rect& other) const {
    return Rect(std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                std::min(bottom, other.bottom));
  }
};
