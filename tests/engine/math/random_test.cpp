/*
 * Checks a 32-bit generator that steps its state to state * kMultiplier + kIncrement, modulo 2^32,
 * and answers bits 16 to 30 of the new state. range scales one draw to an interval; gaussian
 * spends two, the first for the size of the deviate and the second for its angle. Because the step
 * can be undone, seedBefore turns a wanted state into the seed that leads to it, which lets tests
 * force rare draws such as 0 and 32767.
 */
#include "engine/math/random.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace {

// The multiplicative inverse of the multiplier mod 2^32 (Newton iteration),
// so a test can pick the state that the next step will produce.
std::uint32_t inverseMultiplier() {
  std::uint32_t a = Random::kMultiplier;
  std::uint32_t inv = a;
  // An odd number is its own inverse in the lowest 3 bits, and each pass doubles the bits that are
  // right: 6, 12, 24, 48. The fourth already covers all 32. An even multiplier would have no
  // inverse.
  for (int i = 0; i < 5; ++i) inv *= 2u - a * inv;
  return inv;
}

// The seed whose next step leaves the generator at `state`.
std::uint32_t seedBefore(std::uint32_t state) { return (state - Random::kIncrement) * inverseMultiplier(); }

TEST(Random, FirstDrawFromSeedZero) {
  Random random(0);
  // The state advances before it is read: from 0 it becomes 2531011, and 2531011 >> 16 is 38.
  EXPECT_EQ(random.draw(), 38);
  EXPECT_EQ(random.seed(), 2531011u);
}

TEST(Random, SetSeedRestartsTheSequence) {
  Random random(99);
  std::int32_t first = random.draw();
  random.draw();
  random.setSeed(99);
  EXPECT_EQ(random.draw(), first);
}

TEST(Random, TwoStepsEqualTheComposedStep) {
  const std::uint32_t seeds[] = {0u, 1u, 2u, 12345u, 0x7fffffffu, 0x80000000u, 0xdeadbeefu, 0xffffffffu};
  for (std::uint32_t seed : seeds) {
    SCOPED_TRACE(seed);
    // With multiplier m and increment c, (s * m + c) * m + c is s * m * m + c * (m + 1); the
    // constants are m * m and c * (m + 1) modulo 2^32. Both gaussian forms must land here too, or
    // later draws would shift.
    std::uint32_t expected = seed * 2851891209u + 505908858u;
    Random twice(seed);
    twice.draw();
    twice.draw();
    EXPECT_EQ(twice.seed(), expected);
    Random gauss(seed);
    gauss.gaussian(0.0f, 1.0f, 1.0f);
    EXPECT_EQ(gauss.seed(), expected);
    Random bare(seed);
    bare.gaussian();
    EXPECT_EQ(bare.seed(), expected);
  }
}

TEST(Random, InverseMultiplierFindsTheSeed) {
  EXPECT_EQ(Random::kMultiplier * inverseMultiplier(), 1u);
  Random random(seedBefore(0x12340000u));
  random.draw();
  EXPECT_EQ(random.seed(), 0x12340000u);
}

TEST(Random, UnitIsTheFloatNearest0_000030518) {
  // 0x38000074, from python3: struct.pack('<f', 0.000030518).
  EXPECT_EQ(std::bit_cast<std::uint32_t>(Random::kUnit), 0x38000074u);
  // Slightly above 1/32768 but below 1/32767, which keeps the largest draw under 1.
  EXPECT_GT(Random::kUnit, 1.0f / 32768.0f);
  // The largest angle stays below pi.
  EXPECT_LT(32767.0 * Random::kHalfTurnUnit, 3.14159265358979);
  EXPECT_GT(32767.0 * Random::kHalfTurnUnit, 3.1415);
}

TEST(Random, RangeFromSeedZero) {
  Random random(0);
  float value = random.range(0.0f, 1.0f);
  EXPECT_EQ(value, 38.0f * Random::kUnit);
  EXPECT_NEAR(value, 38 * 0.000030518, 1e-9);
  EXPECT_EQ(random.seed(), 2531011u);
}

TEST(Random, EmptyRangeAnswersItsBound) {
  const float bounds[] = {0.0f, 1.0f, -7.5f, 1e6f, -3e-5f};
  for (float lo : bounds) {
    SCOPED_TRACE(lo);
    Random random(31337);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(random.range(lo, lo), lo);
  }
}

TEST(Random, RangeStaysBelowHi) {
  struct Case {
    float lo, hi;
  } cases[] = {{0.0f, 1.0f}, {-1.0f, 1.0f}, {1.0f, 9.0f}, {-30.0f, 30.0f}, {0.0f, 100.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi);
    Random random(4711);
    for (int i = 0; i < 100000; ++i) {
      float v = random.range(c.lo, c.hi);
      ASSERT_GE(v, c.lo);
      ASSERT_LT(v, c.hi);
    }
  }
}

TEST(Random, LargestDrawGivesAlmostHi) {
  // A state whose bits 16..30 are all set gives the draw 32767.
  Random random(seedBefore(0x7fff0000u));
  float v = random.range(0.0f, 1.0f);
  EXPECT_EQ(v, 32767.0f * Random::kUnit);
  EXPECT_NEAR(v, 0.99998, 1e-5);
  EXPECT_LT(v, 1.0f);
}

TEST(Random, GaussianNeverLeavesItsRange) {
  struct Case {
    float lo, hi, spread;
  } cases[] = {{0.0f, 1.0f, 4.0f}, {10.0f, 20.0f, 4.0f}, {-5.0f, 5.0f, 0.5f},
               {0.0f, 1.0f, 0.1f}, {3.0f, 3.0f, 4.0f},   {0.0f, 100.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi << " spread " << c.spread);
    Random random(2024);
    for (int i = 0; i < 100000; ++i) {
      float v = random.gaussian(c.lo, c.hi, c.spread);
      ASSERT_GE(v, c.lo);
      // The upper bound is included, unlike in range, because a deviate that maps outside is
      // clamped. With bounds 0 and 1 and spread 0.1 it reaches the top at 0.1: 0.1 / 0.2 + 0.5 =
      // 1.
      ASSERT_LE(v, c.hi);
    }
  }
}

TEST(Random, GaussianCentresOnTheMiddle) {
  Random random(8);
  double sum = 0.0;
  const int n = 20000;
  for (int i = 0; i < n; ++i) sum += random.gaussian(0.0f, 10.0f, 4.0f);
  EXPECT_NEAR(sum / n, 5.0, 0.1);
}

TEST(Random, GaussianDeviateFollowsTheFormula) {
  const std::uint32_t seeds[] = {1u, 777u, 0xabcdef01u};
  for (std::uint32_t seed : seeds) {
    SCOPED_TRACE(seed);
    Random probe(seed);
    std::int32_t r1 = probe.draw();
    std::int32_t r2 = probe.draw();
    double expected = std::sqrt(-2.0 * std::log(r1 * 0.000030518)) * std::cos(r2 * 0.000095875126);
    Random random(seed);
    EXPECT_NEAR(random.gaussian(), expected, 1e-5);
    Random mapped(seed);
    float lo = -1.0f, hi = 1.0f, spread = 100.0f;  // wide spread: no clamping
    EXPECT_NEAR(mapped.gaussian(lo, hi, spread), lo + (expected / (2 * spread) + 0.5) * (hi - lo), 1e-5);
  }
}

// A first draw of 0 makes the deviate infinite; its sign is that of the
// cosine of the second draw's angle, which covers only a half turn.
TEST(Random, FirstDrawZeroClampsToABound) {
  int lows = 0, highs = 0;
  for (std::uint32_t low = 0; low < 0x10000u; low += 97) {
    // Bit 31 is no part of a draw, and multiplying by an odd number carries it only into bit 31,
    // so both tops give the same second draw.
    for (std::uint32_t top : {0x00000000u, 0x80000000u}) {
      std::uint32_t state = top | low;  // bits 16..30 zero: the draw is 0
      SCOPED_TRACE(state);
      // state is what the first draw leaves behind, so a generator seeded with it yields the
      // second draw.
      Random second(state);
      float angle = static_cast<float>(second.draw()) * Random::kHalfTurnUnit;
      bool high = std::cos(static_cast<double>(angle)) > 0.0;
      (high ? highs : lows)++;

      Random bare(seedBefore(state));
      float z = bare.gaussian();
      ASSERT_TRUE(std::isinf(z));
      ASSERT_EQ(z > 0.0f, high);
      Random random(seedBefore(state));
      ASSERT_EQ(random.gaussian(2.0f, 6.0f, 4.0f), high ? 6.0f : 2.0f);
    }
  }
  EXPECT_GT(lows, 0);
  EXPECT_GT(highs, 0);
}

TEST(Random, InfiniteDeviateOverAnEmptyRangeAnswersTheBound) {
  Random random(seedBefore(0));
  // By the plain formula, infinity times a width of 0 would be NaN; the bound must come out all
  // the same.
  EXPECT_EQ(random.gaussian(4.0f, 4.0f, 1.0f), 4.0f);
}

TEST(Random, IsAPlainWord) {
  static_assert(sizeof(Random) == 4);
  static_assert(std::is_trivially_copyable_v<Random>);
  // The state is the whole object, so a copy made mid-sequence goes on from the same point.
  Random a(5);
  a.draw();
  Random b = a;
  EXPECT_EQ(a.draw(), b.draw());
}

}  // namespace
