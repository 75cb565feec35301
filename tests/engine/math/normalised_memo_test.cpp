// The normalising memo: whatever it was given before, its answer is bit for
// bit what normalised gives, including signed zeros, NaN and the zero
// vector, and vectors equal under == but not bit for bit.

#include "engine/math/normalised_memo.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

namespace {

bool sameBits(const Vec3& a, const Vec3& b) {
  return std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
         std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y) &&
         std::bit_cast<std::uint32_t>(a.z) == std::bit_cast<std::uint32_t>(b.z);
}

TEST(NormalisedMemo, AnswersAsNormalisedWhateverCameBefore) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Vec3 inputs[] = {
      {3.0f, 0.0f, 4.0f},  {3.0f, 0.0f, 4.0f},  // the same again
      {-3.0f, 0.0f, 4.0f}, {0.0f, 0.0f, 1.0f},  // a new one
      {-0.0f, 0.0f, 1.0f},                      // == the last, another sign of zero
      {0.0f, 0.0f, 1.0f},  {0.0f, 0.0f, 0.0f},  // the zero vector
      {0.0f, 0.0f, 0.0f},  {nan, 1.0f, 0.0f},   // NaN never equals itself
      {nan, 1.0f, 0.0f},   {1e-30f, 0.0f, 1e-30f},
      {0.1f, 0.0f, 0.7f},  {0.1f, 0.0f, std::nextafter(0.7f, 1.0f)},
  };
  NormalisedMemo memo;
  for (const Vec3& v : inputs) {
    SCOPED_TRACE(testing::Message() << v.x << " " << v.y << " " << v.z);
    const Vec3 expected = normalised(v);
    EXPECT_TRUE(sameBits(memo(v), expected));
  }
}

}  // namespace
