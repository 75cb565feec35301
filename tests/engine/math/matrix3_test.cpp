/*
 * Pins the conventions of Matrix3 and the Vec3 helpers by value. A vector is a row that multiplies
 * from the left, so the matrix rows are the images of the x, y and z axes, and a * b applies a
 * before b. The set calls replace the whole matrix, while rotateX, rotateY and rotateZ multiply a
 * turn in on the left and so mix two rows. Results that must come out identical are compared with
 * EXPECT_EQ; where two routes may round differently, expectNear allows a tolerance.
 */
#include "engine/math/matrix3.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/lockstep_math.h"

namespace {

// Floats near 1 lie about 1.2e-7 apart, so this allows some eight steps of rounding on entries of
// a rotation. Tests with larger entries pass a wider tolerance.
constexpr float kTol = 1e-6f;

// Index i is row * 3 + column, so a failure at element 5 means row 1, column 2.
void expectNear(const Matrix3& a, const Matrix3& b, float tol = kTol) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

void expectNear(const Vec3& a, const Vec3& b, float tol = kTol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Both signs, zero, the floats nearest a quarter and a half turn, and 6.0, which lies past a half
// turn and is passed on unreduced.
const float kAngles[] = {0.0f, 0.1f, -0.5f, 1.0f, 1.5707964f, 2.5f, 3.1415927f, -3.0f, 6.0f};

// An arbitrary, non-orthogonal matrix to watch operations on.
Matrix3 sample() { return Matrix3({1.0f, 2.0f, 3.0f}, {-4.0f, 5.0f, 0.5f}, {7.0f, -8.0f, 9.0f}); }

TEST(Matrix3, DiagonalConstructors) {
  Matrix3 identity(1.0f);
  EXPECT_EQ(identity, Matrix3({1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  EXPECT_EQ(Matrix3(), identity);
  EXPECT_EQ(Matrix3(2.5f), Matrix3({2.5f, 0, 0}, {0, 2.5f, 0}, {0, 0, 2.5f}));
  EXPECT_EQ(Matrix3(Vec3{1, 2, 3}), Matrix3({1, 0, 0}, {0, 2, 0}, {0, 0, 3}));
  Matrix3 m = sample();
  EXPECT_EQ(m.row(1), (Vec3{-4.0f, 5.0f, 0.5f}));
  EXPECT_EQ(m.m[5], 0.5f);
}

TEST(Matrix3, RotationsAboutEachAxis) {
  for (float a : kAngles) {
    SCOPED_TRACE(a);
    float c = std::cos(a), s = std::sin(a);
    // One matrix serves all three axes, so an entry that a setter failed to write would still hold
    // the previous turn.
    Matrix3 m;
    m.setRotationX(a);
    EXPECT_EQ(m, Matrix3({1, 0, 0}, {0, c, s}, {0, -s, c}));
    m.setRotationY(a);
    EXPECT_EQ(m, Matrix3({c, 0, -s}, {0, 1, 0}, {s, 0, c}));
    m.setRotationZ(a);
    EXPECT_EQ(m, Matrix3({c, s, 0}, {-s, c, 0}, {0, 0, 1}));
  }
  // Row vectors: a quarter turn about y takes x to -z.
  Matrix3 m;
  m.setRotationY(1.5707964f);
  expectNear(m.transform({1, 0, 0}), {0, 0, -1});
}

TEST(Matrix3, AxisAngleAboutYEqualsRotationY) {
  for (float a : kAngles) {
    SCOPED_TRACE(a);
    Matrix3 axis, y;
    axis.setAxisAngle({0, 1, 0}, a);
    y.setRotationY(a);
    expectNear(axis, y);
    axis.setAxisAngle({0, 5, 0}, a);  // the axis is normalised
    expectNear(axis, y);
    axis.setAxisAngle({1, 0, 0}, a);
    y.setRotationX(a);
    expectNear(axis, y);
    axis.setAxisAngle({0, 0, -2}, -a);
    y.setRotationZ(a);
    expectNear(axis, y);
  }
}

TEST(Matrix3, AxisAngleWithZeroAxisLeavesCosineOnTheDiagonal) {
  Matrix3 m = sample();
  m.setAxisAngle({0, 0, 0}, 0.7f);
  // A zero axis stays zero when normalised, so the terms built from it vanish and cos(0.7), about
  // 0.765, is left on the diagonal: a uniform scale, not a rotation.
  EXPECT_EQ(m, Matrix3(std::cos(0.7f)));
}

TEST(Matrix3, AxisAngleKeepsItsAxis) {
  Vec3 axis = normalised({1, 2, -2});
  Matrix3 m;
  m.setAxisAngle({1, 2, -2}, 1.2f);
  expectNear(m.transform(axis), axis);
  // Turning a perpendicular vector by a changes its angle to itself by a.
  Vec3 perpendicular = normalised(cross(axis, {0, 0, 1}));
  EXPECT_NEAR(dot(m.transform(perpendicular), perpendicular), std::cos(1.2f), kTol);
}

TEST(Matrix3, RotateByZeroChangesNothing) {
  Matrix3 m = sample();
  m.rotateX(0.0f);
  m.rotateY(0.0f);
  m.rotateZ(-0.0f);
  EXPECT_EQ(m, sample());
}

TEST(Matrix3, RotateTurnsOnlyTwoRows) {
  for (float a : kAngles) {
    SCOPED_TRACE(a);
    Matrix3 r;
    Matrix3 m = sample();
    m.rotateX(a);
    r.setRotationX(a);
    // The turn stands on the left, so rows of m are combined. On the right it would mix columns,
    // and row 0 would not survive unchanged.
    expectNear(m, r * sample(), 1e-5f);
    EXPECT_EQ(m.row(0), sample().row(0));

    m = sample();
    m.rotateY(a);
    r.setRotationY(a);
    expectNear(m, r * sample(), 1e-5f);
    EXPECT_EQ(m.row(1), sample().row(1));

    m = sample();
    m.rotateZ(a);
    r.setRotationZ(a);
    expectNear(m, r * sample(), 1e-5f);
    EXPECT_EQ(m.row(2), sample().row(2));
  }
}

TEST(Matrix3, RotateYFollowsItsFormula) {
  float a = 0.8f, c = std::cos(a), s = std::sin(a);
  Matrix3 m = sample();
  m.rotateY(a);
  // Both rows are taken before the turn: the new row 2 is built from the old row 0, so rotateY
  // must not reuse the row 0 it has just written.
  Vec3 r0 = sample().row(0), r2 = sample().row(2);
  EXPECT_EQ(m.row(0), c * r0 - s * r2);
  EXPECT_EQ(m.row(2), s * r0 + c * r2);
}

TEST(Matrix3, EachTurnFollowsItsFormulaToTheBit) {
  // Facings are game state: a turn must round as its formula is written,
  // each product and sum on its own, with the peers' sine and cosine.
  struct Case {
    const char* axis;
    void (Matrix3::*rotate)(float);
    int p, q;
    // The sine's sign in the turn from row p toward row q.
    float sign;
  } cases[] = {
      {"x", &Matrix3::rotateX, 1, 2, 1.0f},
      {"y", &Matrix3::rotateY, 0, 2, -1.0f},
      {"z", &Matrix3::rotateZ, 0, 1, 1.0f},
  };
  for (const Case& t : cases) {
    for (float a : kAngles) {
      if (a == 0.0f) continue;
      SCOPED_TRACE(testing::Message() << t.axis << " " << a);
      const float c = lockstep::cos(a);
      const float s = lockstep::sin(a);
      const Vec3 rp = sample().row(t.p), rq = sample().row(t.q);
      Matrix3 m = sample();
      (m.*t.rotate)(a);
      // The sign picks which row carries the minus: for x and z row q takes -s, for y row p does.
      if (t.sign > 0) {
        EXPECT_EQ(m.row(t.p), c * rp + s * rq);
        EXPECT_EQ(m.row(t.q), -s * rp + c * rq);
      } else {
        EXPECT_EQ(m.row(t.p), c * rp - s * rq);
        EXPECT_EQ(m.row(t.q), s * rp + c * rq);
      }
      // The row numbers add up to 3, so this is the row left out: for y, 3 - 0 - 2 = 1.
      const int other = 3 - t.p - t.q;
      EXPECT_EQ(m.row(other), sample().row(other));
    }
  }
}

TEST(Matrix3, EulerMatchesHandComputedValues) {
  // Evaluated in double from the row formulas (python3).
  struct Case {
    Vec3 angles;
    float expected[9];
  } cases[] = {
      {{0.3f, -1.1f, 2.0f},
       {-0.188762591f, 0.412453786f, 0.891207360f, -0.759084509f, -0.637041724f, 0.134046820f, 0.623024391f,
        -0.651198677f, 0.433336926f}},
      {{1.25f, 0.4f, -0.7f},
       {0.704466305f, -0.593363783f, -0.389418342f, 0.485785216f, 0.003099899f, 0.874072717f, -0.517435936f,
        -0.804928451f, 0.290431129f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.angles.x << ", " << c.angles.y << ", " << c.angles.z);
    Matrix3 m;
    m.setEuler(c.angles);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m.m[i], c.expected[i], kTol) << "element " << i;
    // The same frame built from single turns: X x Y x Z.
    Matrix3 turned;
    // Each rotate call multiplies on the left, so the turns are made in reverse of how the product
    // reads: Z, then Y x Z, then X x Y x Z. The last step leaves row 0 alone; its third entry is
    // -sin(y), 0.8912 for y = -1.1.
    turned.setRotationZ(c.angles.z);
    turned.rotateY(c.angles.y);
    turned.rotateX(c.angles.x);
    expectNear(m, turned);
  }
  Matrix3 zero = sample();
  zero.setEuler({0, 0, 0});
  EXPECT_EQ(zero, Matrix3(1.0f));
}

TEST(Matrix3, LookAtMatchesHandComputedValues) {
  struct Case {
    Vec3 forward, up;
    float expected[9];
  } cases[] = {
      {{1, 2, 3},
       {0, 1, 0},
       {0.948683298f, 0.0f, -0.316227766f, -0.169030851f, 0.845154255f, -0.507092553f, 0.267261242f,
        0.534522484f, 0.801783726f}},
      {{-2, 0.5f, 1},
       {0.3f, 1, -0.2f},
       {0.455085842f, 0.041371440f, 0.889485964f, 0.176045774f, 0.975022747f, -0.135419826f, -0.872871561f,
        0.218217890f, 0.436435780f}},
      {{0, -4, 0.001f},
       {0, 1, 0},
       {1.0f, 0.0f, 0.0f, 0.0f, 0.000250000f, 0.999999969f, 0.0f, -0.999999969f, 0.000250000f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.forward.x << ", " << c.forward.y << ", " << c.forward.z);
    Matrix3 m;
    // The rows come out as side, up and forward. In the first case side is up x forward = (3, 0,
    // -1) over sqrt(10), giving 0.9487 and -0.3162. The middle row is forward x side, so the given
    // up need not be perpendicular to forward. In the last case up x forward is only (0.001, 0,
    // 0), yet it normalises to (1, 0, 0).
    m.setLookAt(c.forward, c.up);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m.m[i], c.expected[i], kTol) << "element " << i;
  }
}

TEST(Matrix3, DirectionEdgeCases) {
  Matrix3 m = sample();
  m.setDirection({0, 0, 1});
  EXPECT_EQ(m, Matrix3(1.0f));
  m.setDirection({0, 0, 7});
  EXPECT_EQ(m, Matrix3(1.0f));

  m = sample();
  m.setDirection({0, 0, 0});
  EXPECT_EQ(m.row(0), Vec3{});
  EXPECT_EQ(m.row(2), Vec3{});
  EXPECT_EQ(m.row(1), Vec3{});  // forward x anything is zero too

  // Straight up: up x forward vanishes, so the side rows are zero.
  m = sample();
  m.setDirection({0, 3, 0});
  EXPECT_EQ(m.row(0), Vec3{});
  EXPECT_EQ(m.row(1), Vec3{});
  EXPECT_EQ(m.row(2), (Vec3{0, 1, 0}));

  // A direction in the ground plane gives an orthonormal frame around it.
  m.setDirection({1, 0, 1});
  expectNear(m.row(2), normalised({1, 0, 1}));
  expectNear(m.row(1), {0, 1, 0});
  expectNear(m.transform({0, 0, 1}), normalised({1, 0, 1}));
}

TEST(Matrix3, TransposedTransformUndoesARotation) {
  Matrix3 rotations[5];
  rotations[0].setRotationX(0.9f);
  rotations[1].setEuler({0.3f, -1.1f, 2.0f});
  rotations[2].setAxisAngle({1, 2, -2}, 2.2f);
  rotations[3].setLookAt({-2, 0.5f, 1}, {0.3f, 1, -0.2f});
  rotations[4].setDirection({4, -1, -3});
  const Vec3 vectors[] = {{1, 0, 0}, {0, 1, 0}, {-3, 4.5f, 2}, {100, -50, 25}};
  for (const Matrix3& r : rotations) {
    for (const Vec3& v : vectors) {
      SCOPED_TRACE(testing::Message() << v.x << ", " << v.y << ", " << v.z);
      // The rows of a rotation are orthonormal, so its transpose is its inverse.
      Vec3 back = r.transformTransposed(r.transform(v));
      // Rounding grows with the vector: (100, -50, 25) has length about 114.6 and is allowed about
      // 1.2e-3.
      float tol = 1e-5f * (1.0f + length(v));
      expectNear(back, v, tol);
      expectNear(r.transformTransposed(v), r.transposed().transform(v), tol);
    }
  }
}

TEST(Matrix3, TransformIsRowTimesMatrix) {
  Matrix3 m = sample();
  Vec3 v{2, -1, 0.5f};
  // (2, -1, 0.5) x M, and M x (2, -1, 0.5).
  EXPECT_EQ(m.transform(v), (Vec3{2 + 4 + 3.5f, 4 - 5 - 4, 6 - 0.5f + 4.5f}));
  // Here an entry is a row of m dotted with v: row 0 gives 2 * 1 - 1 * 2 + 0.5 * 3 = 1.5.
  EXPECT_EQ(m.transformTransposed(v), (Vec3{2 - 2 + 1.5f, -8 - 5 + 0.25f, 14 + 8 + 4.5f}));
}

TEST(Matrix3, Scaling) {
  Matrix3 m = sample();
  m.scale(2.0f);
  EXPECT_EQ(m, Matrix3({2, 4, 6}, {-8, 10, 1}, {14, -16, 18}));
  m = sample();
  m.scaleRows({1, -1, 0.5f});
  EXPECT_EQ(m, Matrix3({1, 2, 3}, {4, -5, -0.5f}, {3.5f, -4, 4.5f}));
}

TEST(Matrix3, ProductComposesTransforms) {
  Matrix3 a, b;
  a.setEuler({0.2f, 0.4f, -0.6f});
  b.setAxisAngle({1, 1, 0}, 0.5f);
  Vec3 v{1, -2, 3};
  expectNear((a * b).transform(v), b.transform(a.transform(v)), 1e-5f);
}

TEST(Vec3, Helpers) {
  Vec3 a{1, 2, 3}, b{-2, 0.5f, 4};
  EXPECT_EQ(a + b, (Vec3{-1, 2.5f, 7}));
  EXPECT_EQ(a - b, (Vec3{3, 1.5f, -1}));
  EXPECT_EQ(a * 2.0f, (Vec3{2, 4, 6}));
  EXPECT_EQ(-a, (Vec3{-1, -2, -3}));
  EXPECT_EQ(dot(a, b), 11.0f);
  EXPECT_EQ(cross(Vec3{1, 0, 0}, Vec3{0, 1, 0}), (Vec3{0, 0, 1}));
  EXPECT_EQ(length(Vec3{3, 4, 0}), 5.0f);
  EXPECT_EQ(normalised(Vec3{0, 0, -2}), (Vec3{0, 0, -1}));
  EXPECT_EQ(normalised(Vec3{}), Vec3{});
  // Only an exact zero length is refused.
  Vec3 tiny = normalised(Vec3{1e-15f, 0, 0});
  // The squared length, about 1e-30, is still a normal float, so the length is not 0 and a unit
  // vector results.
  EXPECT_NEAR(tiny.x, 1.0f, kTol);
}

}  // namespace
