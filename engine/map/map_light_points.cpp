#include "engine/map/map_light_points.h"

#include <algorithm>
#include <cmath>

#include "engine/map/map_entity.h"

namespace {

bool finitePoint(const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Points far beyond any map are asked by every light rather than stretch
// the grid over them.
constexpr float gridReach = 1.0e7f;

bool onGrid(const Vec3& p) {
  return finitePoint(p) && std::fabs(p.x) <= gridReach && std::fabs(p.z) <= gridReach;
}

constexpr std::uint32_t strayCell = 0xFFFFFFFFu;

}  // namespace

void MapEntity::addLightAt(const Vec3* points, std::size_t count, float rangeSquared, ColorVector* sums) {
  for (std::size_t k = 0; k < count; ++k) {
    const float d2 = lightDistanceSquared(points[k], position);
    if (d2 <= rangeSquared) sums[k] = sums[k] + lightAt(points[k], d2);
  }
}

// The same monotonic mapping serves points and a light's reach, so that a
// point at or beyond a reach's edge falls in or beyond the edge's cell.
inline std::int64_t LightPointGrid::columnOf(double x) const {
  const double c = std::floor((x - originX_) * inverseCell_);
  return static_cast<std::int64_t>(std::clamp(c, 0.0, static_cast<double>(columns_ - 1)));
}

inline std::int64_t LightPointGrid::rowOf(double z) const {
  const double r = std::floor((z - originZ_) * inverseCell_);
  return static_cast<std::int64_t>(std::clamp(r, 0.0, static_cast<double>(rows_ - 1)));
}

void LightPointGrid::assign(const Vec3* points, std::size_t count, float cellSize) {
  count_ = count;
  cellStart_.clear();
  strayPoints_.clear();
  strays_.clear();
  columns_ = 0;
  rows_ = 0;
  float x0 = 0.0f, x1 = 0.0f, z0 = 0.0f, z1 = 0.0f;
  bool any = false;
  cellOf_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const Vec3& p = points[i];
    if (!onGrid(p)) {
      cellOf_[i] = strayCell;
      strayPoints_.push_back(p);
      strays_.push_back(static_cast<std::uint32_t>(i));
      continue;
    }
    cellOf_[i] = 0;
    if (!any) {
      x0 = x1 = p.x;
      z0 = z1 = p.z;
      any = true;
    }
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    z0 = std::min(z0, p.z);
    z1 = std::max(z1, p.z);
  }
  if (!any) return;
  double cell = cellSize > 0.0f && std::isfinite(cellSize) ? cellSize : 1.0;
  const auto cellsAcross = [](double extent, double side) {
    return static_cast<std::int64_t>(std::floor(extent / side)) + 1;
  };
  // A wide spread of points gets larger cells rather than a huge grid.
  while (cellsAcross(double{x1} - x0, cell) * cellsAcross(double{z1} - z0, cell) > maximumCells) cell *= 2.0;
  originX_ = x0;
  originZ_ = z0;
  inverseCell_ = 1.0 / cell;
  columns_ = cellsAcross(double{x1} - x0, cell);
  rows_ = cellsAcross(double{z1} - z0, cell);
  const auto cells = static_cast<std::size_t>(columns_ * rows_);
  cellStart_.assign(cells + 1, 0);
  for (std::size_t i = 0; i < count; ++i) {
    if (cellOf_[i] == strayCell) continue;
    const Vec3& p = points[i];
    const auto c = static_cast<std::uint32_t>(rowOf(p.z) * columns_ + columnOf(p.x));
    ++cellStart_[c + 1];
    cellOf_[i] = c;
  }
  for (std::size_t c = 0; c < cells; ++c) cellStart_[c + 1] += cellStart_[c];
  cellPoints_.resize(cellStart_[cells]);
  cellIndices_.resize(cellStart_[cells]);
  next_.assign(cellStart_.begin(), cellStart_.end() - 1);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t c = cellOf_[i];
    if (c == strayCell) continue;
    const std::uint32_t slot = next_[c]++;
    cellPoints_[slot] = points[i];
    cellIndices_[slot] = static_cast<std::uint32_t>(i);
  }
}

void LightPointGrid::light(const std::vector<MapEntity*>& lights, const ColorVector& base,
                           std::vector<ColorVector>& out) const {
  // The sums run in the grid's order, a light's span of cells one block;
  // each point's sum goes to its place at the end.
  cellSums_.assign(cellPoints_.size(), base);
  straySums_.assign(strayPoints_.size(), base);
  visits_ = 0;
  for (MapEntity* entry : lights) {
    MapEntity& light = *entry;
    const float rangeSquared = light.lightRangeSquared();
    // A squared distance is +0 or more: a negative range, or none, reaches
    // no point.
    if (!(rangeSquared >= 0.0f)) continue;
    const Vec3& at = light.position;
    if (!strayPoints_.empty()) {
      light.addLightAt(strayPoints_.data(), strayPoints_.size(), rangeSquared, straySums_.data());
      visits_ += strayPoints_.size();
    }
    if (columns_ == 0) continue;
    std::int64_t c0 = 0, c1 = columns_ - 1, r0 = 0, r1 = rows_ - 1;
    if (std::isfinite(rangeSquared) && finitePoint(at)) {
      // A point within range lies within the range's square on the
      // ground; the reach is widened past any rounding of the squared
      // distance.
      const double reach = std::sqrt(static_cast<double>(rangeSquared)) * 1.001 + 1.0e-3;
      c0 = columnOf(at.x - reach);
      c1 = columnOf(at.x + reach);
      r0 = rowOf(at.z - reach);
      r1 = rowOf(at.z + reach);
    }
    for (std::int64_t r = r0; r <= r1; ++r) {
      // The cells of a row's span lie one after another.
      const std::uint32_t from = cellStart_[static_cast<std::size_t>(r * columns_ + c0)];
      const std::uint32_t to = cellStart_[static_cast<std::size_t>(r * columns_ + c1 + 1)];
      if (from == to) continue;
      light.addLightAt(cellPoints_.data() + from, to - from, rangeSquared, cellSums_.data() + from);
      visits_ += to - from;
    }
  }
  out.resize(count_);
  for (std::size_t k = 0; k < cellIndices_.size(); ++k) out[cellIndices_[k]] = cellSums_[k];
  for (std::size_t k = 0; k < strays_.size(); ++k) out[strays_[k]] = straySums_[k];
}
