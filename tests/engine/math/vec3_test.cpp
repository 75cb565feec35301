// Whether a normalised vector points somewhere: every finite vector other
// than zero does, and nothing with a coordinate that is no number or
// infinite, nor one too long for its length to be a float.

#include "engine/math/vec3.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(Vec3, ANormalisedVectorIsADirectionOnlyWhenItPointsSomewhere) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float most = std::numeric_limits<float>::max();
  struct Case {
    Vec3 v;
    bool direction;
  };
  for (const Case& c :
       {Case{{3.0f, 0.0f, 4.0f}, true}, Case{{0.0f, -2.0f, 0.0f}, true}, Case{{1e-18f, 0.0f, 1e-18f}, true},
        Case{{0.0f, 0.0f, 0.0f}, false}, Case{{nan, 0.0f, 1.0f}, false}, Case{{0.0f, inf, 0.0f}, false},
        Case{{1.0f, 0.0f, -inf}, false}, Case{{most, 0.0f, most}, false}}) {
    SCOPED_TRACE(testing::Message() << c.v.x << " " << c.v.y << " " << c.v.z);
    EXPECT_EQ(isDirection(normalised(c.v)), c.direction);
  }
}

}  // namespace
