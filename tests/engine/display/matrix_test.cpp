// Matrices and quaternions: rotations about one axis, quaternions, Euler
// products, affine inversion, normalising, the perspective projection and
// the printed dump.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/math/matrix34.h"
#include "engine/math/matrix4.h"

namespace {

constexpr float pi = 3.14159265358979f;

void expectNear(const Vec3& a, const Vec3& b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

void expectIdentity(const Matrix4& m, float tolerance = 1e-5f) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.at(r, c), r == c ? 1.0f : 0.0f, tolerance) << r << "," << c;
  }
}

TEST(Matrix4, AxisRotationsTurnTheAxesTheWayTheConventionSays) {
  const struct {
    int axis;
    Vec3 from;
    Vec3 to;
  } cases[] = {
      {0, {0, 1, 0}, {0, 0, 1}},  // +Y toward +Z about X
      {1, {0, 0, 1}, {1, 0, 0}},  // +Z toward +X about Y
      {2, {1, 0, 0}, {0, 1, 0}},  // +X toward +Y about Z
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.axis);
    Matrix4 m;
    m.at(3, 0) = 9.0f;
    m.setRotation(pi / 2, c.axis);
    expectNear(m.transformPoint(c.from), c.to);
    EXPECT_EQ(m.at(3, 0), 0.0f);
    EXPECT_EQ(m.at(3, 3), 1.0f);
  }
  Matrix4 unchanged;
  unchanged.at(0, 1) = 7.0f;
  Matrix4 before = unchanged;
  unchanged.setRotation(1.0f, 3);
  EXPECT_EQ(unchanged, before);
}

TEST(Matrix4, QuaternionsAgreeWithAxisRotations) {
  Matrix4 identity;
  identity.fromQuaternion(Quaternion{0, 0, 0, 1});
  expectIdentity(identity);
  for (float a : {0.3f, 1.2f, -2.0f}) {
    SCOPED_TRACE(a);
    Matrix4 fromQ;
    fromQ.fromQuaternion(Quaternion{0, 0, std::sin(a / 2), std::cos(a / 2)});
    Matrix4 axis;
    axis.setRotation(a, 2);
    // The same 3 x 3 part transposed: a rotation by -a in row vectors.
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(fromQ.at(r, c), axis.at(c, r), 1e-6f);
    }
  }
}

TEST(Matrix4, EulerProductsApplyTheirAxesInOrder) {
  Vec3 angles{0.4f, -0.7f, 1.1f};
  Vec3 p{1.0f, 2.0f, 3.0f};
  Matrix4 rx, ry, rz;
  rx.setRotation(angles.x, 0);
  ry.setRotation(angles.y, 1);
  rz.setRotation(angles.z, 2);
  Matrix4 yxz;
  yxz.fromEulerYXZ(angles);
  expectNear(yxz.transformPoint(p), rz.transformPoint(rx.transformPoint(ry.transformPoint(p))));
  Matrix4 zxy;
  zxy.fromEulerZXY(angles);
  expectNear(zxy.transformPoint(p), ry.transformPoint(rx.transformPoint(rz.transformPoint(p))));
  EXPECT_EQ(yxz.at(3, 3), 1.0f);
  EXPECT_EQ(yxz.at(0, 3), 0.0f);
}

TEST(Matrix4, InvertAffine) {
  Matrix4 m;
  m.fromEulerYXZ(Vec3{0.3f, 0.5f, -0.2f});
  m.at(3, 0) = 1.0f;
  m.at(3, 1) = 2.0f;
  m.at(3, 2) = 3.0f;
  Matrix4 inverse = m;
  EXPECT_EQ(inverse.invertAffine(), 0);
  expectIdentity(m * inverse);
  expectIdentity(inverse * m);
  Matrix4 projective = m;
  projective.at(0, 3) = 0.5f;
  Matrix4 kept = projective;
  EXPECT_EQ(projective.invertAffine(), -1);
  EXPECT_EQ(projective, kept);
}

// A 3 x 3 part without an inverse (a projection onto a plane, a scale by
// zero, elements that are no number) cannot be inverted: the matrix is left
// as it was and the answer says so, instead of a matrix of infinities.
TEST(Matrix4, InvertAffineRefusesASingularRotationPart) {
  struct Case {
    const char* name;
    Matrix3 r;
  };
  const Case cases[] = {
      {"zero", Matrix3(0.0f)},
      {"flattened", Matrix3(Vec3{1, 1, 0})},
      {"equal rows", Matrix3({1, 2, 3}, {1, 2, 3}, {0, 0, 1})},
      {"no number", Matrix3(Vec3{1, std::nanf(""), 1})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Matrix4 m;
    for (int row = 0; row < 3; ++row)
      for (int column = 0; column < 3; ++column) m.at(row, column) = c.r.m[3 * row + column];
    m.at(3, 0) = 1.0f;
    Matrix4 kept = m;
    EXPECT_EQ(m.invertAffine(), -1);
    EXPECT_EQ(std::memcmp(m.m, kept.m, sizeof m.m), 0);

    Matrix34 frame(Vec3{1, 2, 3});
    frame.r = c.r;
    const Matrix34 before = frame;
    EXPECT_FALSE(frame.invert());
    EXPECT_EQ(std::memcmp(&frame, &before, sizeof frame), 0);
  }
  Matrix34 turned;
  turned.setRotation(0.5f, 1);
  EXPECT_TRUE(turned.invert());
}

// A last element of 0 (a point at infinity) or one that is no number has
// nothing to divide by: the matrix is left alone.
TEST(Matrix4, NormaliseRefusesALastElementOfZero) {
  for (float last : {0.0f, -0.0f, std::nanf(""), INFINITY}) {
    SCOPED_TRACE(last);
    Matrix4 m;
    m.m[1] = 4.0f;
    m.m[15] = last;
    Matrix4 kept = m;
    EXPECT_EQ(m.normalise(), -1);
    EXPECT_EQ(std::memcmp(m.m, kept.m, sizeof m.m), 0);
  }
}

TEST(Matrix4, NormaliseDividesByTheLastElement) {
  Matrix4 m;
  for (int i = 0; i < 15; ++i) m.m[i] = static_cast<float>(i + 1);
  m.m[15] = 2.0f;
  EXPECT_EQ(m.normalise(), 0);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(m.m[i], static_cast<float>(i + 1) / 2.0f);
  EXPECT_EQ(m.m[15], 1.0f);
  Matrix4 nearlyOne;
  nearlyOne.m[15] = 1.000001f;
  nearlyOne.m[1] = 4.0f;
  EXPECT_EQ(nearlyOne.normalise(), -1);
  EXPECT_EQ(nearlyOne.m[1], 4.0f);
}

TEST(Matrix4, PerspectiveProjection) {
  Matrix4 m;
  m.setPerspective(2, 2, 1, 101);
  EXPECT_FLOAT_EQ(m.at(0, 0), 1.0f);
  EXPECT_FLOAT_EQ(m.at(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(m.at(2, 2), 1.01f);
  EXPECT_FLOAT_EQ(m.at(3, 2), -1.01f);
  EXPECT_FLOAT_EQ(m.at(2, 3), 1.0f);
  EXPECT_EQ(m.at(3, 3), 0.0f);
  EXPECT_EQ(m.at(0, 1), 0.0f);
  // Depth 0 on the near plane, 1 on the far one.
  EXPECT_NEAR(m.transformPoint(Vec3{0, 0, 1}).z, 0.0f, 1e-6f);
  EXPECT_NEAR(m.transformPoint(Vec3{0, 0, 101}).z, 1.0f, 1e-6f);
}

std::vector<std::string> traced;

TEST(Matrix4, DumpHandsEachRowToTheTrace) {
  Matrix4 m;
  m.at(3, 0) = 1.5f;
  m.dump();  // no trace listening: nothing happens
  traced.clear();
  Matrix4::trace = [](const char* text) { traced.emplace_back(text); };
  m.dump();
  Matrix4::trace = nullptr;
  EXPECT_EQ(traced, (std::vector<std::string>{"    1.0000 0.0000 0.0000 0.0000\n", "    0.0000 1.0000 0.0000 0.0000\n",
                                              "    0.0000 0.0000 1.0000 0.0000\n", "    1.5000 0.0000 0.0000 1.0000\n"}));
}

TEST(Matrix34, TransformsAndTheirInverses) {
  Matrix34 moved(Vec3{1, 2, 3});
  expectNear(moved.transform(Vec3{1, 1, 1}), Vec3{2, 3, 4});
  const Vec3 points[] = {{0, 0, 0}, {1, -2, 3}, {10, 0.5f, -7}};
  Matrix34 frames[4];
  frames[0].setRotation(0.8f, 0);
  frames[1].fromEulerYXZ(Vec3{0.1f, 0.2f, 0.3f});
  frames[2].fromEulerZXY(Vec3{-1.0f, 0.4f, 2.0f});
  frames[3].fromQuaternion(Quaternion{0.0f, std::sin(0.35f), 0.0f, std::cos(0.35f)});
  for (Matrix34& frame : frames) {
    frame.t = Vec3{4, -5, 6};
    for (const Vec3& p : points) {
      expectNear(frame.inverseTransform(frame.transform(p)), p, 1e-4f);
      Matrix34 inverse = frame;
      inverse.invert();
      expectNear(inverse.transform(frame.transform(p)), p, 1e-4f);
    }
  }
  Matrix34 odd(Vec3{1, 1, 1});
  odd.r.m[1] = 5.0f;
  odd.setRotation(1.0f, 7);
  EXPECT_EQ(odd.t, Vec3());
  EXPECT_EQ(odd.r.m[1], 5.0f);
}

// Values worked out apart from this code, in double precision from the
// formulas of each operation: a wrong sign, a transposed inverse or an
// axis taken in the wrong order shows here even where a product with the
// matrix itself would still give the identity (a rotation's inverse is its
// transpose; these matrices are sheared and scaled).
void expectRows(const Matrix3& m, const float (&expected)[9], float tolerance) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m.m[i], expected[i], tolerance) << "element " << i;
}

Matrix3 rotationOf(const Matrix4& m) {
  return Matrix3({m.at(0, 0), m.at(0, 1), m.at(0, 2)}, {m.at(1, 0), m.at(1, 1), m.at(1, 2)},
                 {m.at(2, 0), m.at(2, 1), m.at(2, 2)});
}

TEST(Matrix4, InversesOfShearedAndNearlySingularMatricesMatchOutsideValues) {
  const Matrix3 sheared({2.0f, 0.5f, 0.0f}, {0.0f, 3.0f, -1.0f}, {1.0f, 0.0f, 0.5f});
  const float shearedInverse[9] = {0.6f, -0.1f, -0.2f, -0.4f, 0.4f, 0.8f, -1.2f, 0.2f, 2.4f};
  Matrix4 m;
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) m.at(row, column) = sheared.m[3 * row + column];
  m.at(3, 0) = 4.0f;
  m.at(3, 1) = -5.0f;
  m.at(3, 2) = 6.0f;
  ASSERT_EQ(m.invertAffine(), 0);
  expectRows(rotationOf(m), shearedInverse, 1e-6f);
  expectNear(Vec3{m.at(3, 0), m.at(3, 1), m.at(3, 2)}, Vec3{2.8f, 1.2f, -9.6f});
  EXPECT_EQ(m.at(3, 3), 1.0f);

  Matrix34 frame(Vec3{4.0f, -5.0f, 6.0f});
  frame.r = sheared;
  ASSERT_TRUE(frame.invert());
  expectRows(frame.r, shearedInverse, 1e-6f);
  expectNear(frame.t, Vec3{2.8f, 1.2f, -9.6f});

  // Determinant -0.0234375 (every element and cofactor exact in floats):
  // an inverse with elements in the hundreds, still worked out.
  Matrix34 nearlySingular;
  nearlySingular.r = Matrix3({1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, {7.0f, 8.0f, 9.0078125f});
  ASSERT_TRUE(nearlySingular.invert());
  const float nearlySingularInverse[9] = {126.333333f, -255.333333f, 128.0f, -254.666667f, 511.666667f,
                                          -256.0f,     128.0f,       -256.0f, 128.0f};
  expectRows(nearlySingular.r, nearlySingularInverse, 1e-3f);
}

TEST(Matrix4, RotationsMatchOutsideValues) {
  // The unit quaternion (1, 2, 3, 4) / sqrt(30).
  Matrix4 q;
  q.fromQuaternion(Quaternion{0.18257418f, 0.36514837f, 0.54772258f, 0.73029673f});
  expectRows(rotationOf(q),
             {0.13333330f, -0.66666669f, 0.73333332f, 0.93333335f, 0.33333329f, 0.13333335f, -0.33333331f,
              0.66666667f, 0.66666668f},
             1e-6f);
  const Vec3 angles{0.4f, -0.7f, 1.1f};
  Matrix4 yxz;
  yxz.fromEulerYXZ(angles);
  expectRows(rotationOf(yxz),
             {0.57050679f, 0.56783926f, 0.59336377f, -0.82085634f, 0.41778967f, 0.38941835f, -0.02677423f,
              -0.70923223f, 0.70446631f},
             1e-6f);
  Matrix4 zxy;
  zxy.fromEulerZXY(angles);
  expectRows(rotationOf(zxy),
             {0.12335208f, 0.82085634f, 0.55765502f, -0.79542674f, 0.41778967f, -0.43903086f, -0.59336377f,
              -0.38941835f, 0.70446631f},
             1e-6f);
  // A third of a turn about (1, 1, 1) takes x to y, y to z and z to x.
  Matrix3 cyclic;
  cyclic.setAxisAngle(Vec3{1.0f, 1.0f, 1.0f}, 2.0943952f);
  expectRows(cyclic, {0, 1, 0, 0, 0, 1, 1, 0, 0}, 1e-6f);
}

}  // namespace
