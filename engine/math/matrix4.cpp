/*
 * Builds, combines and applies 4 x 4 transforms. The rotation setters and the affine inverse take
 * their 3 x 3 part from the functions shared with Matrix34 and write it back through setAffine,
 * which overwrites all sixteen elements. Projections are filled in directly, and transformPoint
 * does the divide they rely on.
 */
#include "engine/math/matrix4.h"

#include <cmath>
#include <cstdio>

#include "engine/math/matrix34.h"

void (*Matrix4::trace)(const char* text) = nullptr;

namespace {

// Skips elements 3 and 7, which belong to column 3.
Matrix3 rotationPart(const Matrix4& a) {
  return Matrix3({a.m[0], a.m[1], a.m[2]}, {a.m[4], a.m[5], a.m[6]}, {a.m[8], a.m[9], a.m[10]});
}

// The 3 x 3 part and translation set, column 3 = (0, 0, 0, 1).
void setAffine(Matrix4& a, const Matrix3& r, const Vec3& t) {
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) a.at(row, column) = r.m[3 * row + column];
    a.at(row, 3) = 0.0f;
  }
  a.at(3, 0) = t.x;
  a.at(3, 1) = t.y;
  a.at(3, 2) = t.z;
  a.at(3, 3) = 1.0f;
}

}  // namespace

Matrix4::Matrix4() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}

void Matrix4::setRotation(float angle, int axis) {
  // Checked before anything is written, since axisRotation would return the identity and setAffine
  // would then erase the matrix.
  if (axis < 0 || axis > 2) return;
  setAffine(*this, axisRotation(angle, axis), Vec3());
}

void Matrix4::fromQuaternion(const Quaternion& q) { setAffine(*this, quaternionRotation(q), Vec3()); }

void Matrix4::fromEulerYXZ(const Vec3& angles) {
  setAffine(*this, axisRotation(angles.y, 1) * axisRotation(angles.x, 0) * axisRotation(angles.z, 2), Vec3());
}

void Matrix4::fromEulerZXY(const Vec3& angles) {
  setAffine(*this, axisRotation(angles.z, 2) * axisRotation(angles.x, 0) * axisRotation(angles.y, 1), Vec3());
}

int Matrix4::invertAffine() {
  constexpr float tolerance = 0.0001f;
  // Each test is a negated <= so that an element that is no number fails it as well.
  if (!(std::fabs(at(3, 3) - 1.0f) <= tolerance) || !(std::fabs(at(0, 3)) <= tolerance) ||
      !(std::fabs(at(1, 3)) <= tolerance) || !(std::fabs(at(2, 3)) <= tolerance)) {
    return -1;
  }
  std::optional<Matrix3> inverse = inverseOf(rotationPart(*this));
  if (!inverse) return -1;
  Vec3 t{at(3, 0), at(3, 1), at(3, 2)};
  // Column 3 is rewritten exactly, so deviations within the tolerance do not survive the
  // inversion.
  setAffine(*this, *inverse, -inverse->transform(t));
  return 0;
}

int Matrix4::normalise() {
  float w = at(3, 3);
  // An already normal matrix also answers -1, so the result tells whether something changed, not
  // whether m33 is usable.
  if (std::fabs(w - 1.0f) < 0.00001f) return -1;
  // A point at infinity (or no number) has no normal form to divide into.
  if (w == 0.0f || !std::isfinite(w)) return -1;
  for (int i = 0; i < 15; ++i) m[i] /= w;
  m[15] = 1.0f;
  return 0;
}

void Matrix4::setPerspective(float width, float height, float nearPlane, float farPlane) {
  for (float& element : m) element = 0.0f;
  at(0, 0) = 2.0f * nearPlane / width;
  at(1, 1) = 2.0f * nearPlane / height;
  // With planes at 1 and 101 this is 1.01 and at(3, 2) is -1.01: z = 1 gives 0, and z = 101 gives
  // 101, which the divide by w = z turns into 1.
  at(2, 2) = farPlane / (farPlane - nearPlane);
  at(2, 3) = 1.0f;
  at(3, 2) = -nearPlane * farPlane / (farPlane - nearPlane);
}

void Matrix4::dump() const {
  for (int row = 0; row < 4; ++row) {
    char line[128];
    // Very large elements can exceed the buffer; snprintf then cuts the row, losing its newline,
    // but still terminates it.
    std::snprintf(line, sizeof line, "    %5.4f %5.4f %5.4f %5.4f\n", at(row, 0), at(row, 1), at(row, 2),
                  at(row, 3));
    if (trace) trace(line);
  }
}

Vec3 Matrix4::transformPoint(const Vec3& p) const {
  float out[4];
  for (int column = 0; column < 4; ++column) {
    out[column] = p.x * at(0, column) + p.y * at(1, column) + p.z * at(2, column) + at(3, column);
  }
  // A fourth component of 0 has no quotient, so the point is returned undivided; under
  // setPerspective that is a point at z = 0.
  if (out[3] != 1.0f && out[3] != 0.0f) return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
  return {out[0], out[1], out[2]};
}

Matrix4 operator*(const Matrix4& a, const Matrix4& b) {
  // Summed into a separate matrix, so a = a * b reads only old elements.
  Matrix4 product;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.at(row, k) * b.at(k, column);
      product.at(row, column) = sum;
    }
  }
  return product;
}
