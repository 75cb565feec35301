/*
 * Converts between world positions and isometric screen pixels, in whole world units or in
 * quarters of one. setScale derives the factors and setCentre the screen offset; the forward
 * methods add that offset and the inverse ones subtract it, so both directions must use the same
 * settings.
 */
#include "engine/image/iso_projection.h"

#include <cmath>

#include "engine/math/saturating.h"

IsoProjection isoProjection;

IsoProjection::IsoProjection() { setScale(7.5f, 3); }

// unit must not be 0, as the inverses divide by it. The defaults 7.5 and 3 give a height factor of
// 30 and a unit factor of 12.
void IsoProjection::setScale(float heightScale, std::int32_t unit) {
  heightScale_ = heightScale;
  unit_ = unit;
  quarterInverse_ = -1.0f / static_cast<float>(2 * std::int64_t{unit});
  worldInverse_ = -1.0f / static_cast<float>(8 * std::int64_t{unit});
  heightFactor_ = 4.0f * heightScale;
  unitFactor_ = static_cast<float>(4 * std::int64_t{unit});
  // The offset depends on the factors, so it is worked out again for the same centre.
  setCentre(centre_);
}

void IsoProjection::setCentre(const Vec3& centre) {
  centre_ = centre;
  // worldToScreen adds offset_, so the old one must be cleared before the centre is projected.
  offset_ = Point(0, 0);
  Point p = worldToScreen(centre);
  // Even offsets keep the two-pixel steps of the isometric grid aligned.
  offset_ = Point(clampToInt32(-std::int64_t{p.x}) & ~1, clampToInt32(-std::int64_t{p.y}) & ~1);
}

Point IsoProjection::worldToScreen(const Vec3& w) const {
  const float px = -(w.x * unitFactor_);
  const float py = -(w.y * heightFactor_);
  const float pz = -(w.z * unitFactor_);
  // With the default scale and no offset, (1, 0, 0) lands at (24, -12) and (0, 1, 0) at (0, -30).
  const float sx = 2.0f * pz - 2.0f * px;
  const float sy = (pz + py) + px;
  return Point(truncateSaturated(sx), truncateSaturated(sy)) + offset_;
}

Point IsoProjection::worldToScreenQuarter(std::int32_t x, std::int32_t y, std::int32_t z) const {
  // Wide: the unit and the coordinates are each 32 bits.
  const __int128 u = unit_;
  // Quarter coordinates (4, 0, 0) give 2 * 3 * 4 = 24, the same column as world x = 1.
  const __int128 across = 2 * u * (std::int64_t{x} - z) + offset_.x;
  const float up = static_cast<float>(u * x + u * z) + static_cast<float>(y) * heightScale_;
  return Point(clampToInt32(across), clampToInt32(std::int64_t{truncateSaturated(-up)} + offset_.y));
}

Vec3 IsoProjection::worldToScreenFloat(const Vec3& w) const {
  const float px = -(w.x * unitFactor_);
  const float py = -(w.y * heightFactor_);
  const float pz = -(w.z * unitFactor_);
  return Vec3{(2.0f * pz - 2.0f * px) + static_cast<float>(offset_.x), ((pz + py) + px) + static_cast<float>(offset_.y),
              0.0f};
}

Vec3 IsoProjection::worldToScreenQuarterFloat(const Vec3& quarter) const {
  const float u = static_cast<float>(unit_);
  const float px = -(quarter.x * u);
  const float py = -(quarter.y * heightScale_);
  const float pz = -(quarter.z * u);
  return Vec3{(2.0f * pz - 2.0f * px) + static_cast<float>(offset_.x), ((pz + py) + px) + static_cast<float>(offset_.y),
              0.0f};
}

QuarterPoint IsoProjection::screenToWorld(Point p, std::int32_t y) const {
  const float d = static_cast<float>(std::int64_t{p.x} - offset_.x);
  const float dy = static_cast<float>(std::int64_t{p.y} - offset_.y);
  // A pixel alone fixes no position, so the height y is given. Screen (24, -12) at y = 0 gives
  // (-12 - 12) * (-1/6) = 4 for x, and 4 - 24/6 = 0 for z.
  const float c = (static_cast<float>(y) * heightScale_ - d / 2.0f + dy) * quarterInverse_;
  return QuarterPoint{truncateSaturated(c), y,
                      truncateSaturated(c - d / static_cast<float>(2 * std::int64_t{unit_}))};
}

Vec3 IsoProjection::screenToWorldFloat(Point p, float y) const {
  const float d = static_cast<float>(std::int64_t{p.x} - offset_.x);
  const float dy = static_cast<float>(std::int64_t{p.y} - offset_.y);
  // The same solution in whole units: (24, -12) gives -24 * (-1/24) = 1.
  const float x = (y * heightFactor_ - d / 2.0f + dy) * worldInverse_;
  return Vec3{x, y, x - d / static_cast<float>(8 * std::int64_t{unit_})};
}
