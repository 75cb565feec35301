// Lockstep guard: every peer must draw the very same numbers, so the
// generator is pinned against sequences computed from its formulas by
// random_golden.py, not by this code.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "engine/math/random.h"
#include "engine/math/subtractive_random.h"

namespace {

#include "tests/engine/math/random_golden.inc"

TEST(RandomGolden, ThousandDraws) {
  Random random(kGoldenDrawSeed);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(random.draw(), kGoldenDraws[i]) << "draw " << i;
  EXPECT_EQ(random.seed(), kGoldenDrawFinalSeed);
}

TEST(RandomGolden, ThousandRangesBitForBit) {
  Random random(kGoldenRangeSeed);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(std::bit_cast<std::uint32_t>(random.range(-3.5f, 7.25f)), kGoldenRangeBits[i]) << "draw " << i;
  }
  EXPECT_EQ(random.seed(), kGoldenRangeFinalSeed);
}

// The logarithm and cosine come from the C library, whose last bit may vary
// between library versions, so these are compared to within a few units in
// the last place; the range and draw sequences above are exact.
TEST(RandomGolden, ThousandGaussians) {
  Random random(kGoldenGaussianSeed);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_FLOAT_EQ(random.gaussian(10.0f, 20.0f, 4.0f), std::bit_cast<float>(kGoldenGaussianBits[i]))
        << "draw " << i;
  }
  EXPECT_EQ(random.seed(), kGoldenGaussianFinalSeed);
}

TEST(RandomGolden, SubtractiveDraws) {
  struct Case {
    std::uint32_t seed;
    const std::uint32_t* golden;
  } cases[] = {{0u, kGoldenSubtractive0}, {12345u, kGoldenSubtractive12345}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    SubtractiveRandom random(c.seed);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(random.draw(), c.golden[i]) << "draw " << i;
  }
}

}  // namespace
