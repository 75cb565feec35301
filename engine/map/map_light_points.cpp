#include "engine/map/map_light_points.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/map/map_entity.h"

namespace {

// Points far beyond any map make their run one that every light visits,
// rather than stretch the grid over them.
constexpr float lightGridReach = 1.0e7f;

constexpr float lightGridInfinity = std::numeric_limits<float>::infinity();

// The box of the points [from, to) of count points. A point with a
// coordinate that is not a number is never lit by a light of finite reach:
// the box may pass over it, unless it is the first, which leaves the box
// not a number.
LightPointGrid::RunBox runBoxOf(const Vec3* points, std::size_t from, std::size_t to, std::size_t count) {
  const Vec3& first = points[from];
#if defined(__SSE2__)
  // Each point's x, y, z and the float after it are read as one vector,
  // of which lanes 0 (x) and 2 (z) count; the array's last point is read
  // alone. Two boxes, of the even and the odd points, so that neighbouring
  // points need not wait for each other; both start from the first point.
  static_assert(sizeof(Vec3) == 3 * sizeof(float));
  const __m128 start = _mm_setr_ps(first.x, 0.0f, first.z, 0.0f);
  __m128 low = start, high = start, lowOdd = start, highOdd = start;
  const std::size_t wholeEnd = to == count ? to - 1 : to;
  std::size_t i = from + 1;
  for (; i + 2 <= wholeEnd; i += 2) {
    const __m128 v = _mm_loadu_ps(&points[i].x);
    const __m128 w = _mm_loadu_ps(&points[i + 1].x);
    // min(a, b) answers b when either is not a number: the box keeps its
    // bound past such a point.
    low = _mm_min_ps(v, low);
    high = _mm_max_ps(v, high);
    lowOdd = _mm_min_ps(w, lowOdd);
    highOdd = _mm_max_ps(w, highOdd);
  }
  for (; i < to; ++i) {
    const __m128 v = _mm_setr_ps(points[i].x, 0.0f, points[i].z, 0.0f);
    low = _mm_min_ps(v, low);
    high = _mm_max_ps(v, high);
  }
  low = _mm_min_ps(lowOdd, low);
  high = _mm_max_ps(highOdd, high);
  float lows[4], highs[4];
  _mm_storeu_ps(lows, low);
  _mm_storeu_ps(highs, high);
  return LightPointGrid::RunBox{lows[0], highs[0], lows[2], highs[2]};
#else
  LightPointGrid::RunBox box{first.x, first.x, first.z, first.z};
  for (std::size_t i = from + 1; i < to; ++i) {
    box.x0 = std::min(box.x0, points[i].x);
    box.x1 = std::max(box.x1, points[i].x);
    box.z0 = std::min(box.z0, points[i].z);
    box.z1 = std::max(box.z1, points[i].z);
  }
  (void)count;
  return box;
#endif
}

// sums[0 .. n) = block[0]. Four colours are three vectors: they are
// stored four at a time.
void fillLightSums(ColorVector* sums, std::size_t n, const ColorVector (&block)[4]) {
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) std::memcpy(sums + i, block, sizeof block);
  for (; i < n; ++i) sums[i] = block[0];
}

}  // namespace

void MapEntity::addLightAt(const Vec3* points, std::size_t count, float rangeSquared, ColorVector* sums) {
  for (std::size_t k = 0; k < count; ++k) {
    const float d2 = lightDistanceSquared(points[k], position);
    if (d2 <= rangeSquared) sums[k] = sums[k] + lightAt(points[k], d2);
  }
}

// The same monotonic mapping serves run boxes and a light's reach, so that
// a box at or beyond a reach's edge falls in or beyond the edge's cell.
// Truncation is the floor here: the value is 0 or more.
inline std::int64_t LightPointGrid::columnOf(double x) const {
  const double c = (x - originX_) * inverseCell_;
  if (!(c > 0.0)) return 0;
  if (c >= static_cast<double>(columns_ - 1)) return columns_ - 1;
  return static_cast<std::int64_t>(c);
}

inline std::int64_t LightPointGrid::rowOf(double z) const {
  const double r = (z - originZ_) * inverseCell_;
  if (!(r > 0.0)) return 0;
  if (r >= static_cast<double>(rows_ - 1)) return rows_ - 1;
  return static_cast<std::int64_t>(r);
}

void LightPointGrid::assign(const Vec3* points, std::size_t count, float cellSize) {
  points_ = points;
  count_ = count;
  columns_ = 0;
  rows_ = 0;
  cellStart_.clear();
  cellRuns_.clear();
  wideRuns_.clear();
  const std::size_t runs = (count + runLength - 1) / runLength;
  boxes_.resize(runs);
  runCell_.resize(runs);
  double cell = cellSize > 0.0f && std::isfinite(cellSize) ? cellSize : 1.0;
  // The low corners of the narrow runs' boxes span the grid.
  float lowX = lightGridInfinity, highX = -lightGridInfinity;
  float lowZ = lightGridInfinity, highZ = -lightGridInfinity;
  constexpr std::uint32_t wide = 0xFFFFFFFFu;
  for (std::size_t j = 0; j < runs; ++j) {
    const std::size_t from = j * runLength;
    const std::size_t to = std::min(from + runLength, count);
    RunBox box = runBoxOf(points, from, to, count);
    // False for a box that is not a number or reaches far out.
    const bool placed = std::fabs(box.x0) <= lightGridReach && std::fabs(box.x1) <= lightGridReach &&
                        std::fabs(box.z0) <= lightGridReach && std::fabs(box.z1) <= lightGridReach;
    if (!placed) box = RunBox{-lightGridInfinity, lightGridInfinity, -lightGridInfinity, lightGridInfinity};
    boxes_[j] = box;
    if (!placed || double{box.x1} - box.x0 > cell || double{box.z1} - box.z0 > cell) {
      runCell_[j] = wide;
      wideRuns_.push_back(FiledRun{box, static_cast<std::uint32_t>(j)});
      continue;
    }
    runCell_[j] = 0;
    lowX = std::min(lowX, box.x0);
    highX = std::max(highX, box.x0);
    lowZ = std::min(lowZ, box.z0);
    highZ = std::max(highZ, box.z0);
  }
  if (wideRuns_.size() == runs) return;
  const auto cellsAcross = [](double extent, double side) {
    return static_cast<std::int64_t>(std::floor(extent / side)) + 1;
  };
  // A wide spread of runs gets larger cells rather than a huge grid; the
  // runs stay at most a cell across.
  while (cellsAcross(double{highX} - lowX, cell) * cellsAcross(double{highZ} - lowZ, cell) > maximumCells)
    cell *= 2.0;
  originX_ = lowX;
  originZ_ = lowZ;
  cell_ = cell;
  inverseCell_ = 1.0 / cell;
  columns_ = cellsAcross(double{highX} - lowX, cell);
  rows_ = cellsAcross(double{highZ} - lowZ, cell);
  // A counting sort of the runs by cell, stable: a cell's runs keep their
  // order.
  const auto cells = static_cast<std::size_t>(columns_ * rows_);
  cellStart_.assign(cells + 1, 0);
  for (std::size_t j = 0; j < runs; ++j) {
    if (runCell_[j] == wide) continue;
    const auto c = static_cast<std::uint32_t>(rowOf(boxes_[j].z0) * columns_ + columnOf(boxes_[j].x0));
    runCell_[j] = c;
    ++cellStart_[c + 1];
  }
  for (std::size_t c = 0; c < cells; ++c) cellStart_[c + 1] += cellStart_[c];
  cellRuns_.resize(cellStart_[cells]);
  for (std::size_t j = 0; j < runs; ++j) {
    const std::uint32_t c = runCell_[j];
    if (c == wide) continue;
    // The cell's next free slot; the starts are set back below.
    cellRuns_[cellStart_[c]++] = FiledRun{boxes_[j], static_cast<std::uint32_t>(j)};
  }
  for (std::size_t c = cells; c > 0; --c) cellStart_[c] = cellStart_[c - 1];
  cellStart_[0] = 0;
}

void LightPointGrid::listRunsInReach(std::uint32_t lightIndex, const Vec3& at, const FiledRun* runs,
                                     std::size_t n, double reachSquared) {
  const double atX = at.x;
  const double atZ = at.z;
  for (std::size_t k = 0; k < n; ++k) {
    const RunBox& b = runs[k].box;
    const double dx = std::max({0.0, b.x0 - atX, atX - b.x1});
    const double dz = std::max({0.0, b.z0 - atZ, atZ - b.z1});
    if (dx * dx + dz * dz <= reachSquared) reached_.push_back(RunLight{runs[k].run, lightIndex});
  }
}

void LightPointGrid::light(const std::vector<MapEntity*>& lights, const ColorVector& base,
                           std::vector<ColorVector>& out) {
  out.resize(count_);
  visits_ = 0;
  const std::size_t runCount = (count_ + runLength - 1) / runLength;
  constexpr double infinity = std::numeric_limits<double>::infinity();
  // First the runs each light may reach, the lights in their order.
  reached_.clear();
  ranges_.resize(lights.size());
  for (std::size_t index = 0; index < lights.size(); ++index) {
    const MapEntity& light = *lights[index];
    const auto lightIndex = static_cast<std::uint32_t>(index);
    const float rangeSquared = light.lightRangeSquared();
    ranges_[index] = rangeSquared;
    // A squared distance is +0 or more: a negative range, or none, reaches
    // no point.
    if (!(rangeSquared >= 0.0f)) continue;
    const Vec3& at = light.position;
    if (!std::isfinite(rangeSquared) || !isFinite(at)) {
      for (std::size_t run = 0; run < runCount; ++run)
        reached_.push_back(RunLight{static_cast<std::uint32_t>(run), lightIndex});
      continue;
    }
    // A point within range lies within the range's circle on the ground;
    // the reach is widened past any rounding of the squared distance.
    const double reach = std::sqrt(static_cast<double>(rangeSquared)) * 1.001 + 1.0e-3;
    const double reachSquared = reach * reach;
    listRunsInReach(lightIndex, at, wideRuns_.data(), wideRuns_.size(), reachSquared);
    if (columns_ == 0) continue;
    // A run in reach has its low corner at most a cell before the reach.
    const std::int64_t r0 = rowOf(at.z - reach - cell_);
    const std::int64_t r1 = rowOf(at.z + reach);
    for (std::int64_t r = r0; r <= r1; ++r) {
      // The boxes of a row's runs lie within two cells from the row's
      // start (a little more for the rounding of the filing; the first and
      // last rows take what lies before or after them): in reach only
      // within the width of the reach's circle there.
      const double slack = cell_ * 1.0e-3;
      const double zLow = r == 0 ? -infinity : originZ_ + static_cast<double>(r) * cell_ - slack;
      const double zHigh = r == rows_ - 1 ? infinity : originZ_ + static_cast<double>(r + 2) * cell_ + slack;
      const double dz = std::max({0.0, zLow - at.z, at.z - zHigh});
      if (dz > reach) continue;
      const double halfWidth = std::sqrt(reachSquared - dz * dz);
      const std::int64_t c0 = columnOf(at.x - halfWidth - cell_);
      const std::int64_t c1 = columnOf(at.x + halfWidth);
      // The cells of a row's span lie one after another.
      const std::uint32_t from = cellStart_[static_cast<std::size_t>(r * columns_ + c0)];
      const std::uint32_t to = cellStart_[static_cast<std::size_t>(r * columns_ + c1 + 1)];
      listRunsInReach(lightIndex, at, cellRuns_.data() + from, to - from, reachSquared);
    }
  }
  // Then the lights of each run, in the lights' order: a stable counting
  // sort of the pairs by run.
  runLightStart_.assign(runCount + 1, 0);
  for (const RunLight& pair : reached_) ++runLightStart_[pair.run + 1];
  for (std::size_t run = 0; run < runCount; ++run) runLightStart_[run + 1] += runLightStart_[run];
  runLights_.resize(reached_.size());
  for (const RunLight& pair : reached_) runLights_[runLightStart_[pair.run]++] = pair.light;
  for (std::size_t run = runCount; run > 0; --run) runLightStart_[run] = runLightStart_[run - 1];
  if (runCount > 0) runLightStart_[0] = 0;
  // Last, run after run in the points' order, the base and then each of
  // the run's lights: a run's points and sums are fetched once, whichever
  // lights reach it. Neighbouring runs with the same lights are lit as one
  // block, small enough to stay in the nearest cache.
  constexpr std::size_t blockRuns = 32;
  const ColorVector block[4] = {base, base, base, base};
  const auto lightsOf = [&](std::size_t run) {
    return std::pair{runLights_.data() + runLightStart_[run], runLights_.data() + runLightStart_[run + 1]};
  };
  for (std::size_t run = 0; run < runCount;) {
    const auto [first, last] = lightsOf(run);
    std::size_t end = run + 1;
    while (end < runCount && (first == last || end - run < blockRuns)) {
      const auto [nextFirst, nextLast] = lightsOf(end);
      if (!std::equal(first, last, nextFirst, nextLast)) break;
      ++end;
    }
    const std::size_t from = run * runLength;
    const std::size_t n = std::min(end * runLength, count_) - from;
    ColorVector* sums = out.data() + from;
    fillLightSums(sums, n, block);
    for (const std::uint32_t* index = first; index != last; ++index) {
      lights[*index]->addLightAt(points_ + from, n, ranges_[*index], sums);
      visits_ += n;
    }
    run = end;
  }
}
