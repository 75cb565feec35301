/*
 * Builds, applies and inverts a rotation with a translation. The free functions make or invert
 * bare 3 x 3 matrices and the 4 x 4 type calls them too, so a change to one reaches both types.
 * setRotation and the from methods drop the old translation, while invert works on what is stored.
 */
#include "engine/math/matrix34.h"

#include <cmath>

Matrix3 axisRotation(float angle, int axis) {
  Matrix3 rotation;
  switch (axis) {
    case 0:
      rotation.setRotationX(angle);
      break;
    case 1:
      rotation.setRotationY(angle);
      break;
    case 2:
      rotation.setRotationZ(angle);
      break;
    default:
      break;
  }
  return rotation;
}

// Takes q as unit length and does not normalise it. For (0, 0, 0.7071, 0.7071) row 0 comes out as
// (0, -1, 0), so x is sent to -y.
Matrix3 quaternionRotation(const Quaternion& q) {
  float x = q.x, y = q.y, z = q.z, w = q.w;
  return Matrix3({1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y - z * w), 2.0f * (y * w + z * x)},
                 {2.0f * (x * y + z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z - x * w)},
                 {2.0f * (z * x - y * w), 2.0f * (y * z + x * w), 1.0f - 2.0f * (x * x + y * y)});
}

std::optional<Matrix3> inverseOf(const Matrix3& a) {
  const float* m = a.m;
  // Cofactors of the transposed matrix (the adjugate), row by row.
  float c00 = m[4] * m[8] - m[5] * m[7];
  float c01 = m[2] * m[7] - m[1] * m[8];
  float c02 = m[1] * m[5] - m[2] * m[4];
  float c10 = m[5] * m[6] - m[3] * m[8];
  float c11 = m[0] * m[8] - m[2] * m[6];
  float c12 = m[2] * m[3] - m[0] * m[5];
  float c20 = m[3] * m[7] - m[4] * m[6];
  float c21 = m[1] * m[6] - m[0] * m[7];
  float c22 = m[0] * m[4] - m[1] * m[3];
  // Row 0 times the first adjugate column: for 2, 4, 5 on the diagonal, c00 = 20 and the
  // determinant is 40, giving 20 / 40 = 0.5.
  float determinant = m[0] * c00 + m[1] * c10 + m[2] * c20;
  float f = 1.0f / determinant;
  Matrix3 inverse({c00 * f, c01 * f, c02 * f}, {c10 * f, c11 * f, c12 * f}, {c20 * f, c21 * f, c22 * f});
  // A zero determinant (or one too small to divide by) gives infinities, and
  // those or elements that were no number give no numbers: no inverse.
  for (float e : inverse.m)
    if (!std::isfinite(e)) return std::nullopt;
  return inverse;
}

Vec3 Matrix34::transform(const Vec3& p) const { return r.transform(p) + t; }

Vec3 Matrix34::inverseTransform(const Vec3& p) const { return r.transformTransposed(p - t); }

void Matrix34::setRotation(float angle, int axis) {
  t = Vec3();
  // axisRotation answers an unknown axis with the identity, which would wipe r.
  if (axis < 0 || axis > 2) return;
  r = axisRotation(angle, axis);
}

void Matrix34::fromQuaternion(const Quaternion& q) {
  r = quaternionRotation(q);
  t = Vec3();
}

void Matrix34::fromEulerYXZ(const Vec3& angles) {
  r = axisRotation(angles.y, 1) * axisRotation(angles.x, 0) * axisRotation(angles.z, 2);
  t = Vec3();
}

void Matrix34::fromEulerZXY(const Vec3& angles) {
  r = axisRotation(angles.z, 2) * axisRotation(angles.x, 0) * axisRotation(angles.y, 1);
  t = Vec3();
}

bool Matrix34::invert() {
  std::optional<Matrix3> inverse = inverseOf(r);
  if (!inverse) return false;
  r = *inverse;
  // Needs the r just inverted: with 2 on the diagonal and t = (4, 0, 0), r becomes 0.5 and t (-2,
  // 0, 0).
  t = -r.transform(t);
  return true;
}
