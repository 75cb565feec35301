#pragma once
// A rotation with a translation: maps a point p of an object's own frame to
// p x R + t in the world. The rotation part is a Matrix3 with all its
// operations; angles are in radians.

#include <optional>

#include "engine/math/matrix3.h"
#include "engine/math/quaternion.h"
#include "engine/math/vec3.h"

class Matrix34 {
 public:
  // Identity rotation, no translation.
  Matrix34() = default;
  // Identity rotation and the translation.
  explicit Matrix34(const Vec3& translation) : t(translation) {}

  // p x R + t.
  Vec3 transform(const Vec3& p) const;
  // (p - t) x transposed R: undoes transform when R is a rotation.
  Vec3 inverseTransform(const Vec3& p) const;
  // The rotation about axis 0, 1 or 2 and no translation; any other axis
  // only clears the translation.
  void setRotation(float angle, int axis);
  void fromQuaternion(const Quaternion& q);
  // Ry x Rx x Rz and Rz x Rx x Ry, as for Matrix4; no translation.
  void fromEulerYXZ(const Vec3& angles);
  void fromEulerZXY(const Vec3& angles);
  // R becomes its inverse and t becomes -(t x inverse R), so that transform
  // undoes the old transform: true. A singular R (or one with elements that
  // are no number) has no inverse and is left as it is, with t: false.
  bool invert();

  Matrix3 r;
  Vec3 t;
};

// The 3 x 3 rotations of the two matrix types, shared by both.
Matrix3 axisRotation(float angle, int axis);
Matrix3 quaternionRotation(const Quaternion& q);
// The inverse by cofactors and determinant; nothing when a is singular or
// the inverse would hold an element that is no number or infinite.
std::optional<Matrix3> inverseOf(const Matrix3& a);
