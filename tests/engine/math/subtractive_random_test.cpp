#include "engine/math/subtractive_random.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(SubtractiveRandom, SeedingSetsTheIndexes) {
  SubtractiveRandom random(42);
  EXPECT_EQ(random.lastSeed(), 42u);
  EXPECT_EQ(random.nextIndex(), 0);
  EXPECT_EQ(random.nextPlusIndex(), 31);
  random.draw();
  EXPECT_EQ(random.nextIndex(), 1);
  EXPECT_EQ(random.nextPlusIndex(), 32);
  for (int i = 1; i < 24; ++i) random.draw();
  EXPECT_EQ(random.nextIndex(), 24);
  EXPECT_EQ(random.nextPlusIndex(), 0);  // wrapped after 54
  for (int i = 24; i < 55; ++i) random.draw();
  EXPECT_EQ(random.nextIndex(), 0);
  EXPECT_EQ(random.nextPlusIndex(), 31);
}

TEST(SubtractiveRandom, SameSeedSameSequence) {
  const std::uint32_t seeds[] = {0u, 1u, 12345u, 0xffffffffu};
  for (std::uint32_t seed : seeds) {
    SCOPED_TRACE(seed);
    SubtractiveRandom a(seed);
    SubtractiveRandom b(seed);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(a.draw(), b.draw());
  }
}

// The seeding run never writes one table position; the output must still
// depend on the seed alone, not on what the table held before.
TEST(SubtractiveRandom, ReseedingForgetsThePast) {
  SubtractiveRandom fresh(7);
  SubtractiveRandom used(99);
  for (int i = 0; i < 500; ++i) used.draw();
  used.seed(7);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(fresh.draw(), used.draw());
}

TEST(SubtractiveRandom, DifferentSeedsDiffer) {
  SubtractiveRandom a(1);
  SubtractiveRandom b(2);
  int same = 0;
  for (int i = 0; i < 100; ++i) same += a.draw() == b.draw();
  EXPECT_LT(same, 5);
}

TEST(SubtractiveRandom, RangeMapsTheDraw) {
  SubtractiveRandom probe(3);
  SubtractiveRandom random(3);
  for (int i = 0; i < 1000; ++i) {
    std::uint32_t d = probe.draw();
    float v = random.range(-2.0f, 6.0f);
    ASSERT_FLOAT_EQ(v, static_cast<float>(-2.0 + d / 4294967296.0 * 8.0));
    ASSERT_GE(v, -2.0f);
    ASSERT_LE(v, 6.0f);
  }
  SubtractiveRandom empty(3);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(empty.range(5.0f, 5.0f), 5.0f);
}

// The range is half-open: a draw near 2^32 whose value rounds up to hi in
// single precision answers the float next to hi on lo's side instead. Where
// lo and hi are neighbouring floats, about half the draws round so, and lo
// is the only value the range holds.
TEST(SubtractiveRandom, RangeNeverAnswersHi) {
  struct Case {
    const char* name;
    float lo;
    float hi;
  } cases[] = {
      {"neighbours upward", 16777216.0f, 16777218.0f},
      {"neighbours downward", 16777218.0f, 16777216.0f},
      {"neighbours below zero", -1.0f, -0.99999994f},
      {"unit", 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SubtractiveRandom random(11);
    const float low = c.lo < c.hi ? c.lo : c.hi;
    const float high = c.lo < c.hi ? c.hi : c.lo;
    for (int i = 0; i < 200; ++i) {
      const float v = random.range(c.lo, c.hi);
      ASSERT_NE(v, c.hi) << "draw " << i;
      ASSERT_GE(v, low) << "draw " << i;
      ASSERT_LE(v, high) << "draw " << i;
    }
  }
}

}  // namespace
