#pragma once
// Lighting many points at once. Asking every light at every point costs
// points × lights calls, though a light reaches only the points near it.
// The grid takes the points in runs of consecutive points (a frame's
// points come in screen order, an object's corners one after another, so
// a run lies close together), takes each run's box on the ground (x, z)
// and files the runs into square cells by their boxes. Each light walks
// only the cells its reach covers and lists the runs whose boxes it
// reaches; then the runs are lit one after another in the points' order,
// each from the base and then by its own lights, so that a run's points
// and sums are fetched once. Each point gets the same sum as the object
// lighting's corner loop gives it: the base, then every light in reach
// added in the lights' order, by the same float operations. Points in any
// order get the same sums; points far apart in their order only cost more.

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
  // Files the points' runs into cells of about the given side in world
  // units (2 suits lights of 2 to 6 over a view's pixels); a grid that
  // would have too many cells gets larger ones. The grid keeps the
  // pointer: the points must stay in place, unchanged, while it lights
  // them. Buffers are kept from one filing to the next.
  void assign(const Vec3* points, std::size_t count, float cellSize = 2.0f);

  // out[i] = base + the light of every light whose range reaches point i,
  // in the lights' order.
  void light(const std::vector<MapEntity*>& lights, const ColorVector& base, std::vector<ColorVector>& out);

  // How many point visits the last lighting made (for measurements).
  std::size_t visits() const { return visits_; }

  // The cell budget of one grid.
  static constexpr std::int64_t maximumCells = std::int64_t{1} << 20;
  // Points per run: long enough that a light asks a run once for many
  // points, short enough that a run's box stays small.
  static constexpr std::size_t runLength = 32;

  // A run's box on the ground; infinite for a run with a point that is no
  // place (not finite, or far beyond any map), which every light visits.
  struct RunBox {
    float x0, x1, z0, z1;
  };

 private:
  std::int64_t columnOf(double x) const;
  std::int64_t rowOf(double z) const;
  const Vec3* points_ = nullptr;
  std::size_t count_ = 0;
  double originX_ = 0.0;
  double originZ_ = 0.0;
  double cell_ = 1.0;
  double inverseCell_ = 1.0;
  std::int64_t columns_ = 0;
  std::int64_t rows_ = 0;
  // A run's box and the run's number (its first point is the number ×
  // runLength).
  struct FiledRun {
    RunBox box;
    std::uint32_t run;
  };
  // A run a light may reach: its box lies within the light's reach.
  struct RunLight {
    std::uint32_t run;
    std::uint32_t light;
  };
  // Adds the runs among runs[0 .. n) whose boxes lie within the reach.
  void listRunsInReach(std::uint32_t lightIndex, const Vec3& at, const FiledRun* runs, std::size_t n,
                       double reachSquared);
  std::vector<RunBox> boxes_;
  // Cell c holds the runs cellRuns_[cellStart_[c] .. cellStart_[c + 1]),
  // each filed by its box's low corner; a run's box is at most a cell
  // across.
  std::vector<std::uint32_t> cellStart_;
  std::vector<FiledRun> cellRuns_;
  // Runs with a wider box, or a point that is no place: every light tests
  // their boxes.
  std::vector<FiledRun> wideRuns_;
  // Scratch of the filing: each run's cell.
  std::vector<std::uint32_t> runCell_;
  // Scratch of the lighting: the pairs of runs and lights in reach, each
  // light's range, and each run's lights runLights_[runLightStart_[run] ..
  // runLightStart_[run + 1]) in the lights' order.
  std::vector<RunLight> reached_;
  std::vector<float> ranges_;
  std::vector<std::uint32_t> runLightStart_;
  std::vector<std::uint32_t> runLights_;
  std::size_t visits_ = 0;
};
