#include "engine/math/matrix3.h"

#include <cmath>

#include "engine/math/lockstep_math.h"

// Orientations are game state (facings, the wind, turns of the rules): the
// rotations take the lockstep peers' functions.

namespace {

// Rows p and q turned in their plane by the angle of cosine c and sine s:
// p' = c p + s q, q' = -s p + c q, each product and sum rounded as written.
void turnRows(float* m, int p, int q, float c, float s) {
  for (int j = 0; j < 3; ++j) {
    float rp = m[3 * p + j];
    float rq = m[3 * q + j];
    m[3 * p + j] = c * rp + s * rq;
    m[3 * q + j] = -s * rp + c * rq;
  }
}

}  // namespace

Matrix3::Matrix3(float v) : m{v, 0.0f, 0.0f, 0.0f, v, 0.0f, 0.0f, 0.0f, v} {}

Matrix3::Matrix3(const Vec3& d) : m{d.x, 0.0f, 0.0f, 0.0f, d.y, 0.0f, 0.0f, 0.0f, d.z} {}

Matrix3::Matrix3(const Vec3& row0, const Vec3& row1, const Vec3& row2)
    : m{row0.x, row0.y, row0.z, row1.x, row1.y, row1.z, row2.x, row2.y, row2.z} {}

void Matrix3::setRow(int i, const Vec3& r) {
  m[3 * i] = r.x;
  m[3 * i + 1] = r.y;
  m[3 * i + 2] = r.z;
}

void Matrix3::setRotationX(float a) {
  float c = lockstep::cos(a);
  float s = lockstep::sin(a);
  *this = Matrix3({1.0f, 0.0f, 0.0f}, {0.0f, c, s}, {0.0f, -s, c});
}

void Matrix3::setRotationY(float a) {
  float c = lockstep::cos(a);
  float s = lockstep::sin(a);
  *this = Matrix3({c, 0.0f, -s}, {0.0f, 1.0f, 0.0f}, {s, 0.0f, c});
}

void Matrix3::setRotationZ(float a) {
  float c = lockstep::cos(a);
  float s = lockstep::sin(a);
  *this = Matrix3({c, s, 0.0f}, {-s, c, 0.0f}, {0.0f, 0.0f, 1.0f});
}

void Matrix3::rotateX(float a) {
  if (a == 0.0f) return;
  turnRows(m, 1, 2, lockstep::cos(a), lockstep::sin(a));
}

// The y turn runs from z to x, the other way round from rows 0 to 2.
void Matrix3::rotateY(float a) {
  if (a == 0.0f) return;
  turnRows(m, 0, 2, lockstep::cos(a), -lockstep::sin(a));
}

void Matrix3::rotateZ(float a) {
  if (a == 0.0f) return;
  turnRows(m, 0, 1, lockstep::cos(a), lockstep::sin(a));
}

void Matrix3::setEuler(const Vec3& angles) {
  float cx = lockstep::cos(angles.x), sx = lockstep::sin(angles.x);
  float cy = lockstep::cos(angles.y), sy = lockstep::sin(angles.y);
  float cz = lockstep::cos(angles.z), sz = lockstep::sin(angles.z);
  m[0] = cy * cz;
  m[1] = cy * sz;
  m[2] = -sy;
  m[3] = sx * sy * cz - cx * sz;
  m[4] = sx * sy * sz + cx * cz;
  m[5] = sx * cy;
  m[6] = cx * sy * cz + sx * sz;
  m[7] = cx * sy * sz - sx * cz;
  m[8] = cx * cy;
}

void Matrix3::setAxisAngle(const Vec3& axis, float a) {
  Vec3 n = normalised(axis);
  float x = n.x, y = n.y, z = n.z;
  float c = lockstep::cos(a);
  float s = lockstep::sin(a);
  float t = 1.0f - c;
  m[0] = c + t * x * x;
  m[1] = t * x * y + s * z;
  m[2] = t * x * z - s * y;
  m[3] = t * x * y - s * z;
  m[4] = c + t * y * y;
  m[5] = t * y * z + s * x;
  m[6] = t * x * z + s * y;
  m[7] = t * y * z - s * x;
  m[8] = c + t * z * z;
}

void Matrix3::setLookAt(const Vec3& forward, const Vec3& up) {
  Vec3 f = normalised(forward);
  Vec3 side = cross(up, f);
  setRow(2, f);
  setRow(0, normalised(side));
  setRow(1, normalised(cross(f, side)));
}

void Matrix3::setDirection(const Vec3& forward) { setLookAt(forward, {0.0f, 1.0f, 0.0f}); }

void Matrix3::scale(float f) {
  for (float& e : m) e *= f;
}

void Matrix3::scaleRows(const Vec3& d) {
  const float factor[3] = {d.x, d.y, d.z};
  for (int i = 0; i < 9; ++i) m[i] *= factor[i / 3];
}

Vec3 Matrix3::transform(const Vec3& v) const {
  return {v.x * m[0] + v.y * m[3] + v.z * m[6], v.x * m[1] + v.y * m[4] + v.z * m[7],
          v.x * m[2] + v.y * m[5] + v.z * m[8]};
}

Vec3 Matrix3::transformTransposed(const Vec3& v) const {
  return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
          m[6] * v.x + m[7] * v.y + m[8] * v.z};
}

Matrix3 Matrix3::transposed() const {
  return Matrix3({m[0], m[3], m[6]}, {m[1], m[4], m[7]}, {m[2], m[5], m[8]});
}

Matrix3 operator*(const Matrix3& a, const Matrix3& b) {
  // Each row of the product is that row of a transformed by b.
  return Matrix3(b.transform(a.row(0)), b.transform(a.row(1)), b.transform(a.row(2)));
}
