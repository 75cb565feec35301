#pragma once
// Positions and boxes on the map, in map units: world coordinates times 4,
// truncated toward zero. x and z span the ground, y is height.

#include <algorithm>
#include <cstdint>

#include "engine/math/saturating.h"

struct MapPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;

  constexpr bool operator==(const MapPoint& other) const = default;
};

// A box given by its min corner, then its max corner.
struct MapBox {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t z0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
  std::int32_t z1 = 0;

  constexpr bool operator==(const MapBox& other) const = default;

  // On each axis the smaller value becomes the min.
  constexpr MapBox normalised() const {
    return MapBox{std::min(x0, x1), std::min(y0, y1), std::min(z0, z1),
                  std::max(x0, x1), std::max(y0, y1), std::max(z0, z1)};
  }
  // Moved by the given units on each axis, keeping its size; each side is
  // held to the 32-bit range, so that near the range's ends the box stops
  // at the end instead of wrapping round to the other side of the map.
  constexpr MapBox movedBy(std::int64_t dx, std::int64_t dy, std::int64_t dz) const {
    return MapBox{clampToInt32(x0 + dx), clampToInt32(y0 + dy), clampToInt32(z0 + dz),
                  clampToInt32(x1 + dx), clampToInt32(y1 + dy), clampToInt32(z1 + dz)};
  }
  // The width plus the depth, in 64 bits: a box held at the ends of the
  // 32-bit range (an entity read with a position far off the map) spans
  // more than an int on each side.
  constexpr std::int64_t groundExtent() const { return (std::int64_t{x1} - x0) + (std::int64_t{z1} - z0); }
  // Wider in x than deep in z, the sides compared in 64 bits for the same
  // reason (a ladder from a damaged map may span the whole range).
  constexpr bool widerThanDeep() const { return std::int64_t{x1} - x0 > std::int64_t{z1} - z0; }
  // Strict overlap on all three axes: boxes that only share a face do not
  // overlap.
  constexpr bool overlaps(const MapBox& other) const {
    return x0 < other.x1 && other.x0 < x1 && y0 < other.y1 && other.y0 < y1 && z0 < other.z1 && other.z0 < z1;
  }
};

// A segment between two map points.
struct MapSegment {
  MapPoint start;
  MapPoint end;

  constexpr bool operator==(const MapSegment& other) const = default;
};

// A ground rectangle: x0, z0, x1, z1 of a box.
struct GroundRect {
  std::int32_t x0 = 0;
  std::int32_t z0 = 0;
  std::int32_t x1 = 0;
  std::int32_t z1 = 0;

  static constexpr GroundRect of(const MapBox& box) { return GroundRect{box.x0, box.z0, box.x1, box.z1}; }
  constexpr bool isZero() const { return x0 == 0 && z0 == 0 && x1 == 0 && z1 == 0; }
  constexpr bool operator==(const GroundRect& other) const = default;
};
