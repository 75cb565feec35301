#pragma once
// The 4 x 4 float matrix of the hardware transforms (world, view,
// projection). Points are row vectors multiplied on the left,
// (x, y, z, 1) x M, so an affine matrix keeps its translation in row 3 and
// (0, 0, 0, 1) in column 3. Angles are in radians; all arithmetic is single
// precision in the order written.

#include "engine/math/quaternion.h"
#include "engine/math/vec3.h"

class Matrix4 {
 public:
  // The identity.
  Matrix4();

  float& at(int row, int column) { return m[4 * row + column]; }
  float at(int row, int column) const { return m[4 * row + column]; }

  // The rotation about axis 0 (X), 1 (Y) or 2 (Z) with no translation; any
  // other axis leaves the matrix as it is.
  void setRotation(float angle, int axis);
  // The rotation of a unit quaternion, no translation.
  void fromQuaternion(const Quaternion& q);
  // Ry x Rx x Rz: a point turns about Y first, then X, then Z.
  void fromEulerYXZ(const Vec3& angles);
  // Rz x Rx x Ry.
  void fromEulerZXY(const Vec3& angles);
  // The inverse of an affine matrix (m33 = 1 and column 3 zero, each within
  // 0.0001): 0. Any other matrix, and one whose 3 x 3 part has no inverse,
  // is left alone: -1.
  int invertAffine();
  // Divides the other fifteen elements by m33 and sets it to 1: 0; when m33
  // is already 1 within 0.00001, or is 0 or not a finite number, nothing
  // changes: -1.
  int normalise();
  // The left-handed perspective projection of a view of that size with
  // depth 0 at the near plane and 1 at the far one.
  void setPerspective(float width, float height, float nearPlane, float farPlane);
  // Hands each row, formatted "    %5.4f %5.4f %5.4f %5.4f\n", to the debug
  // trace, which keeps nothing unless a test listens.
  void dump() const;

  // (x, y, z, 1) x M, divided by the fourth component when it is not 1.
  Vec3 transformPoint(const Vec3& p) const;

  // Row-vector product: p x (A * B) = (p x A) x B.
  friend Matrix4 operator*(const Matrix4& a, const Matrix4& b);
  friend bool operator==(const Matrix4&, const Matrix4&) = default;

  // The debug trace of dump: null keeps nothing.
  static void (*trace)(const char* text);

  // m00, m01, m02, m03, m10, ... row after row.
  float m[16];
};

static_assert(sizeof(Matrix4) == 64, "Matrix4 is sixteen 32-bit floats");
