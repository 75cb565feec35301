#include "engine/math/distribution_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

namespace {

// A uniform source that plays back a script and counts its calls.
struct Script {
  std::vector<double> values;
  size_t used = 0;
  std::function<double()> source() {
    return [this] { return values.at(used++); };
  }
};

TEST(DistributionSamples, PiIsSinglePrecision) {
  EXPECT_EQ(kSamplePi, static_cast<double>(3.1415927f));
  EXPECT_EQ(kSampleHalfPi, static_cast<double>(1.5707964f));
  EXPECT_EQ(kSampleHalfPi * 2.0, kSamplePi);
}

TEST(DistributionSamples, Cauchy) {
  EXPECT_NEAR(cauchySample(0.5), 0.0, 1e-12);
  struct Case {
    double u, expected;
  } cases[] = {{0.75, 1.0},
               {0.25, -1.0},
               {0.5 + 1.0 / 6.0, std::tan(std::numbers::pi / 6.0)},
               {0.9, std::tan(0.4 * std::numbers::pi)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.u);
    EXPECT_NEAR(cauchySample(c.u), c.expected, 1e-6);
  }
  EXPECT_LT(cauchySample(0.001), -100.0);
}

TEST(DistributionSamples, Exponential) {
  EXPECT_EQ(exponentialSample(1.0), 0.0);
  EXPECT_NEAR(exponentialSample(std::exp(-2.0)), 2.0, 1e-12);
  EXPECT_NEAR(exponentialSample(0.5), std::log(2.0), 1e-12);
}

TEST(DistributionSamples, Normal) {
  for (double u : {0.0, 0.1, 0.25, 0.5, 0.9, 0.999}) {
    SCOPED_TRACE(u);
    EXPECT_EQ(normalSample(1.0, u), 0.0);
  }
  EXPECT_NEAR(normalSample(std::exp(-0.5), 0.0), 1.0, 1e-12);
  EXPECT_NEAR(normalSample(std::exp(-2.0), 0.0), 2.0, 1e-12);
  // The angle is pi times u2: u2 = 1/2 is a quarter turn, u2 = 1 a half turn.
  EXPECT_NEAR(normalSample(std::exp(-2.0), 0.5), 0.0, 1e-6);
  EXPECT_NEAR(normalSample(std::exp(-2.0), 1.0), -2.0, 1e-6);
  EXPECT_NEAR(normalSample(std::exp(-2.0), 1.0 / 3.0), 1.0, 1e-6);
}

TEST(DistributionSamples, BoundedNormalWritesTheValueBack) {
  struct Case {
    double u1, u2, low, high, spread;
    double returned, written;
  } cases[] = {
      // n = 0: the midpoint.
      {1.0, 0.3, 0.0, 1.0, 4.0, 0.5, 0.5},
      {1.0, 0.9, -6.0, 10.0, 0.25, 2.0, 2.0},
      // n = 2 (u2 = 0), spread 4: 2 / 8 + 0.5 = 0.75 of the range.
      {std::exp(-2.0), 0.0, 10.0, 20.0, 4.0, 17.5, 17.5},
      // n = 2, spread 0.5: 2.5 of the range, clamped to high; the written
      // value is not clamped.
      {std::exp(-2.0), 0.0, 0.0, 4.0, 0.5, 4.0, 10.0},
      // n = -2 (u2 = 1): -1.5 of the range, clamped to low.
      {std::exp(-2.0), 1.0, 0.0, 4.0, 0.5, 0.0, -6.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.u1 << ", " << c.u2);
    double slot = c.u2;
    EXPECT_NEAR(boundedNormalSample(c.u1, slot, c.low, c.high, c.spread), c.returned, 1e-6);
    EXPECT_NEAR(slot, c.written, 1e-6);
  }
}

TEST(DistributionSamples, BoundedNormalClampsNaNToTheBounds) {
  // n = 0 over a zero spread is 0 / 0.
  double slot = 0.2;
  double v = boundedNormalSample(1.0, slot, 1.0, 3.0, 0.0);
  EXPECT_TRUE(std::isnan(slot));
  EXPECT_EQ(v, 3.0);
}

TEST(DistributionSamples, PolarUsesOneDrawForTwoCalls) {
  // u = 0.75, 0.25: x = 0.5, y = -0.5, s = 0.5.
  Script script{{0.75, 0.25, 0.6, 0.6}};
  PolarNormalCache cache;
  double factor = std::sqrt(-2.0 * std::log(0.5) / 0.5);
  EXPECT_DOUBLE_EQ(polarNormalSample(script.source(), cache), factor * 0.5);
  EXPECT_EQ(script.used, 2u);
  EXPECT_TRUE(cache.pending);
  EXPECT_EQ(cache.y, -0.5);
  EXPECT_DOUBLE_EQ(polarNormalSample(script.source(), cache), factor * -0.5);
  EXPECT_EQ(script.used, 2u);
  EXPECT_FALSE(cache.pending);
  // The third call draws again: x = y = 0.2, s = 0.08.
  double s = 0.2 * 0.2 + 0.2 * 0.2;
  EXPECT_NEAR(polarNormalSample(script.source(), cache), std::sqrt(-2.0 * std::log(s) / s) * 0.2, 1e-12);
  EXPECT_EQ(script.used, 4u);
}

TEST(DistributionSamples, PolarRedrawsOutsideTheDiscAndAtTheCentre) {
  // (0, 0) gives s = 2, (0.5, 0.5) s = 0, (1 - 2^-53, 0.5) s just below 1,
  // which is accepted.
  double nearOne = 1.0 - 0x1p-53;
  Script script{{0.0, 0.0, 0.5, 0.5, nearOne, 0.5}};
  PolarNormalCache cache;
  double x = 2.0 * nearOne - 1.0;
  double s = x * x;
  ASSERT_LT(s, 1.0);
  EXPECT_DOUBLE_EQ(polarNormalSample(script.source(), cache), std::sqrt(-2.0 * std::log(s) / s) * x);
  EXPECT_EQ(script.used, 6u);
  EXPECT_TRUE(cache.pending);
  EXPECT_EQ(cache.y, 0.0);
  EXPECT_EQ(polarNormalSample(script.source(), cache), 0.0);
}

TEST(DistributionSamples, PolarGivesUpAfterFiveDraws) {
  Script script{std::vector<double>(12, 0.5)};  // every pair is the centre
  PolarNormalCache cache;
  cache.x = 0.25;
  cache.y = -0.125;
  cache.s = 0.078125;
  PolarNormalCache before = cache;
  EXPECT_EQ(polarNormalSample(script.source(), cache), 0.0);
  EXPECT_EQ(script.used, 10u);
  EXPECT_FALSE(cache.pending);
  EXPECT_EQ(cache.x, before.x);
  EXPECT_EQ(cache.y, before.y);
  EXPECT_EQ(cache.s, before.s);
}

TEST(DistributionSamples, PolarSharesOneProcessWideCache) {
  PolarNormalCache& shared = processPolarNormalCache();
  shared = PolarNormalCache{};
  Script first{{0.75, 0.25}};
  Script second{{}};
  double a = polarNormalSample(first.source());
  EXPECT_TRUE(shared.pending);
  // Another caller with another source gets the pending value, no draw.
  double b = polarNormalSample(second.source());
  EXPECT_EQ(second.used, 0u);
  EXPECT_DOUBLE_EQ(b, -a);
  EXPECT_FALSE(shared.pending);
}

TEST(DistributionSamples, PolarSamplesLookNormal) {
  // A small LCG as the source: mean near 0, variance near 1.
  std::uint32_t state = 1;
  std::function<double()> source = [&state] {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) * 0x1p-24;
  };
  PolarNormalCache cache;
  double sum = 0.0, squares = 0.0;
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    double v = polarNormalSample(source, cache);
    sum += v;
    squares += v * v;
  }
  EXPECT_NEAR(sum / n, 0.0, 0.05);
  EXPECT_NEAR(squares / n, 1.0, 0.05);
}

}  // namespace
