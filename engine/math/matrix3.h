#pragma once
// The 3 x 3 float matrix that keeps the orientation of game objects.
// Vectors are rows and are transformed as v x M, so row 0 is the image of the
// x axis, row 1 of y and row 2 of z; a look-at frame holds right, up and
// forward as rows 0, 1 and 2. Angles are in radians. All arithmetic is single
// precision, in the order written, so that every peer rounds alike.

#include "engine/math/vec3.h"

class Matrix3 {
 public:
  // The identity.
  Matrix3() : Matrix3(1.0f) {}
  // v on the diagonal, zeros elsewhere (1 gives the identity).
  explicit Matrix3(float v);
  // d.x, d.y, d.z on the diagonal.
  explicit Matrix3(const Vec3& d);
  // Rows given one after the other.
  Matrix3(const Vec3& row0, const Vec3& row1, const Vec3& row2);

  Vec3 row(int i) const { return {m[3 * i], m[3 * i + 1], m[3 * i + 2]}; }
  void setRow(int i, const Vec3& r);

  void setRotationX(float a);
  void setRotationY(float a);
  void setRotationZ(float a);

  // Turn the whole frame about an axis: M' = Rotation(a) x M. Only the two
  // rows that change are touched, and a zero angle does nothing at all.
  void rotateX(float a);
  void rotateY(float a);
  void rotateZ(float a);

  // Rotation about X by angles.x, then Y by angles.y, then Z by angles.z as
  // vectors see it: RotationX x RotationY x RotationZ.
  void setEuler(const Vec3& angles);
  // Rotation by a about the axis (normalised here; a zero axis leaves c on
  // the diagonal and nothing else).
  void setAxisAngle(const Vec3& axis, float a);
  // Row 2 = forward, row 0 = up x forward, row 1 = forward x (up x forward),
  // each normalised; a vector of length 0 gives a zero row.
  void setLookAt(const Vec3& forward, const Vec3& up);
  // setLookAt with up = (0, 1, 0).
  void setDirection(const Vec3& forward);

  // Every element times f.
  void scale(float f);
  // Row 0 times d.x, row 1 times d.y, row 2 times d.z.
  void scaleRows(const Vec3& d);

  // v x M.
  Vec3 transform(const Vec3& v) const;
  // M x v: the inverse of transform for a pure rotation.
  Vec3 transformTransposed(const Vec3& v) const;

  Matrix3 transposed() const;
  // Row-vector product: v x (A * B) = (v x A) x B.
  friend Matrix3 operator*(const Matrix3& a, const Matrix3& b);
  friend bool operator==(const Matrix3&, const Matrix3&) = default;

  // m0..m8 row after row.
  float m[9];
};

static_assert(sizeof(Matrix3) == 36, "Matrix3 is nine 32-bit floats");
