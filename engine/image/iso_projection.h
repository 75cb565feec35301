#pragma once
// The isometric view's mapping of world positions (y is height) onto
// screen pixels and back. World units project by U = 4u across and
// H = 4h up; "quarter" coordinates (map cells, a quarter of a world unit)
// by u and h. The centre is the world point shown at the screen origin
// (up to the rounding of the offset to even pixels).

#include <cstdint>

#include "engine/image/rect.h"
#include "engine/math/vec3.h"

struct QuarterPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  constexpr bool operator==(const QuarterPoint& other) const = default;
};

class IsoProjection {
 public:
  // Centre (0, 0, 0), height scale 7.5, unit 3.
  IsoProjection();

  // Height pixels per quarter unit and the width factor; keeps the centre.
  void setScale(float heightScale, std::int32_t unit);
  // Moves the view so that the point lands on the screen origin, rounded
  // down to even offsets.
  void setCentre(const Vec3& centre);

  // Sets the screen offset itself, for a picture whose top-left must fall
  // on a given point; the centre is left as it was.
  void setOffset(Point offset) { offset_ = offset; }
  Point worldToScreen(const Vec3& w) const;
  Point worldToScreenQuarter(std::int32_t x, std::int32_t y, std::int32_t z) const;
  // Untruncated; the third component is 0.
  Vec3 worldToScreenFloat(const Vec3& w) const;
  Vec3 worldToScreenQuarterFloat(const Vec3& quarter) const;
  // The quarter coordinates on the plane of quarter height y that project
  // onto the point.
  QuarterPoint screenToWorld(Point p, std::int32_t y) const;
  // The world position on the plane of height y.
  Vec3 screenToWorldFloat(Point p, float y) const;

  float heightScale() const { return heightScale_; }
  std::int32_t unit() const { return unit_; }
  float heightFactor() const { return heightFactor_; }
  float unitFactor() const { return unitFactor_; }
  const Vec3& centre() const { return centre_; }
  Point offset() const { return offset_; }

 private:
  float heightScale_ = 7.5f;
  std::int32_t unit_ = 3;
  float quarterInverse_ = 0;
  float worldInverse_ = 0;
  float heightFactor_ = 0;
  float unitFactor_ = 0;
  Vec3 centre_;
  Point offset_;
};

// The map view's projection.
extern IsoProjection isoProjection;
