#pragma once
// A segment between two integer points (map x and z, or pixel x and y) and
// the clipper that cuts it to a rectangle.

#include <cstdint>

// base + num × delta / den, the product formed first and the division
// truncating toward zero; a zero divisor gives 0. Computed wide: the
// products of far-apart points pass even 64 bits, while every result the
// clippers ask for lies between two 32-bit end points.
std::int32_t interpolateTruncated(std::int64_t base, std::int64_t num, std::int64_t delta, std::int64_t den);

struct LineSegment {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;

  constexpr bool operator==(const LineSegment& other) const = default;

  // Cuts the segment to the rectangle (right and bottom exclusive) in
  // place. End points outside are moved onto the left, right, top and
  // bottom edges in that order (onto right - 1 and bottom - 1 for the
  // exclusive edges), the other coordinate interpolated in integers from
  // the end points the segment had on entry (product first, division
  // truncating toward zero). A segment wholly outside, before or after the
  // cut, becomes (0, 0, 0, 0).
  LineSegment& clipTo(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
  // The same cut, answering whether the segment meets the rectangle: the
  // answer, not the coordinates, tells a miss, so a segment that meets it
  // only at (0, 0) counts as a hit.
  bool clipMeets(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
};
