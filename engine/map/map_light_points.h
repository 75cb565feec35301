#pragma once
// Lighting many points at once. Asking every light at every point costs
// points × lights calls, though a light reaches only the points near it.
// The grid files the points into square cells on the ground (x, z); each
// light then walks only the cells its reach covers and asks itself at the
// points there that lie within its range. Each point gets the same sum as
// the object lighting's corner loop gives it: the base, then every light
// in reach added in the lights' order, by the same float operations.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/image/color_vector.h"
#include "engine/math/vec3.h"

class MapEntity;

// The squared distance as the lighting takes it, in this order of sums.
inline float lightDistanceSquared(const Vec3& a, const Vec3& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  const float dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

class LightPointGrid {
 public:
  // Files copies of the points into cells of about the given side in
  // world units (2 suits lights of 2 to 6 over a view's pixels); a grid
  // that would have too many cells gets larger ones.
  void assign(const Vec3* points, std::size_t count, float cellSize = 2.0f);

  // out[i] = base + the light of every light whose range reaches point i,
  // in the lights' order.
  void light(const std::vector<MapEntity*>& lights, const ColorVector& base,
             std::vector<ColorVector>& out) const;

  // How many point visits the last lighting made (for measurements).
  std::size_t visits() const { return visits_; }

  // The cell budget of one grid.
  static constexpr std::int64_t maximumCells = std::int64_t{1} << 20;

 private:
  std::int64_t columnOf(double x) const;
  std::int64_t rowOf(double z) const;
  std::size_t count_ = 0;
  double originX_ = 0.0;
  double originZ_ = 0.0;
  double inverseCell_ = 1.0;
  std::int64_t columns_ = 0;
  std::int64_t rows_ = 0;
  // Cell c holds the points cellPoints_[cellStart_[c] .. cellStart_[c + 1])
  // with their indices in cellIndices_.
  std::vector<std::uint32_t> cellStart_;
  std::vector<Vec3> cellPoints_;
  std::vector<std::uint32_t> cellIndices_;
  // Points with a coordinate that is not finite or far beyond any map:
  // every light asks them.
  std::vector<Vec3> strayPoints_;
  std::vector<std::uint32_t> strays_;
  // Scratch of the filing, kept between frames.
  std::vector<std::uint32_t> cellOf_;
  std::vector<std::uint32_t> next_;
  // The sums of the lighting, in the grid's order.
  mutable std::vector<ColorVector> cellSums_;
  mutable std::vector<ColorVector> straySums_;
  mutable std::size_t visits_ = 0;
};
