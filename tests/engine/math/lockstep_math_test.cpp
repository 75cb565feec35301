// The angle of a cosine worked out from two directions: a cosine rounded a
// hair past either end counts as that end.

#include "engine/math/lockstep_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/math/vec3.h"

namespace {

TEST(LockstepMath, TheAngleOfACosineRoundedPastEitherEndIsThatEnd) {
  const float pi = 3.14159265f;
  const struct {
    float cosine;
    float angle;
  } cases[] = {
      {1.0f, 0.0f},
      {std::nextafter(1.0f, 2.0f), 0.0f},
      {-1.0f, pi},
      {std::nextafter(-1.0f, -2.0f), pi},
      {-1.5f, pi},
      {0.0f, pi / 2.0f},
      {0.5f, pi / 3.0f},
      {std::numeric_limits<float>::quiet_NaN(), 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cosine);
    EXPECT_NEAR(lockstep::angleOfCosine(c.cosine), c.angle, 1e-6f);
  }
}

TEST(LockstepMath, OppositeDirectionsAreAHalfTurnApart) {
  // These two unit vectors, each normalised in floats, give a cosine just
  // below -1.
  const Vec3 a = normalised(Vec3{-20.0f, 0.0f, -12.0f});
  const Vec3 b = normalised(Vec3{60.0f, 0.0f, 36.0f});
  ASSERT_LT(dot(a, b), -1.0f);
  EXPECT_NEAR(lockstep::angleOfCosine(dot(a, b)), 3.14159265f, 1e-6f);
}

}  // namespace
