// Qualified numbers draw once from the World's generator per evaluation, in
// every mode. Expected draws are computed from the generator's formula
// (x = x * 214013 + 2531011, output (x >> 16) & 0x7fff, lo + (hi - lo) *
// output * 3.0518e-5, truncated), with the seed chosen so that the next
// output is the one wanted.

#include "game/entity/qualified_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/math/random.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/report_capture.h"

namespace {

constexpr std::uint32_t multiplier = 214013u;
constexpr std::uint32_t increment = 2531011u;

// The seed whose next step yields the given 15-bit output.
std::uint32_t seedFor(std::uint32_t output) {
  // The multiplier is odd, so it has an inverse modulo 2^32 (Newton's
  // iteration doubles the correct bits each step).
  std::uint32_t inverse = multiplier;
  for (int i = 0; i < 5; ++i) inverse *= 2u - multiplier * inverse;
  return ((output << 16) - increment) * inverse;
}

std::uint32_t stepped(std::uint32_t seed) { return seed * multiplier + increment; }

std::int32_t expectedDraw(std::int32_t lo, std::int32_t hi, std::uint32_t output) {
  return static_cast<std::int32_t>(lo + (hi - lo) * static_cast<double>(output) * 3.0518e-5);
}

TEST(QualifiedNumber, EveryDrawBetweenOneAndTen) {
  WorldScope scope;
  const QualifiedNumber number{QualifiedNumber::equalTo, 1, 10};
  std::int32_t lowest = 100, highest = -100;
  for (std::uint32_t output = 0; output <= 0x7fff; ++output) {
    scope.world.random.setSeed(seedFor(output));
    const std::int32_t drawn = number.rollRange();
    ASSERT_EQ(drawn, expectedDraw(1, 10, output)) << output;
    ASSERT_EQ(scope.world.random.seed(), stepped(seedFor(output)));
    lowest = std::min(lowest, drawn);
    highest = std::max(highest, drawn);
  }
  // The upper bound is never drawn from a wider range.
  EXPECT_EQ(lowest, 1);
  EXPECT_EQ(highest, 9);
}

TEST(QualifiedNumber, ModesCompareTheValueWithOneDraw) {
  WorldScope scope;
  struct Case {
    QualifiedNumber number;
    std::uint32_t output;
    std::int32_t value;
    bool expected;
  };
  // With output 16384 a range 1..10 draws 5 (1 + 9 * 0.50001).
  ASSERT_EQ(expectedDraw(1, 10, 16384), 5);
  const Case cases[] = {
      {{QualifiedNumber::lessThan, 1, 10}, 16384, 4, true},
      {{QualifiedNumber::lessThan, 1, 10}, 16384, 5, false},
      {{QualifiedNumber::greaterThan, 1, 10}, 16384, 6, true},
      {{QualifiedNumber::greaterThan, 1, 10}, 16384, 5, false},
      {{QualifiedNumber::equalTo, 1, 10}, 16384, 5, true},
      {{QualifiedNumber::equalTo, 1, 10}, 16384, 4, false},
      // Bounds in either order.
      {{QualifiedNumber::lessThan, 10, 1}, 16384, 4, true},
      {{QualifiedNumber::equalTo, 10, 1}, 16384, 5, true},
      // Negative bounds truncate toward zero: -10 + 9 * 0.50001 = -5.4999.
      {{QualifiedNumber::equalTo, -10, -1}, 16384, -5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.number.mode) + " " + std::to_string(c.value));
    scope.world.random.setSeed(seedFor(c.output));
    EXPECT_EQ(c.number.evaluate(c.value), c.expected);
    EXPECT_EQ(scope.world.random.seed(), stepped(seedFor(c.output)));
  }
}

TEST(QualifiedNumber, CollapsedRangeIsEqualOnlyToItsValue) {
  WorldScope scope;
  const QualifiedNumber number{QualifiedNumber::equalTo, 5, 5};
  for (std::uint32_t seed : {0u, 1u, 0x12345678u, 0xFFFFFFFFu, seedFor(0x7fff)}) {
    for (std::int32_t value = 3; value <= 7; ++value) {
      scope.world.random.setSeed(seed);
      EXPECT_EQ(number.evaluate(value), value == 5) << seed << " " << value;
    }
  }
}

TEST(QualifiedNumber, BoundsInEitherOrderDrawAlike) {
  WorldScope scope;
  const QualifiedNumber reversed{QualifiedNumber::lessThan, 10, 1};
  const QualifiedNumber ordered{QualifiedNumber::lessThan, 1, 10};
  for (std::uint32_t output = 0; output <= 0x7fff; output += 97) {
    for (std::int32_t value : {0, 3, 9}) {
      scope.world.random.setSeed(seedFor(output));
      const bool a = reversed.evaluate(value);
      scope.world.random.setSeed(seedFor(output));
      ASSERT_EQ(a, ordered.evaluate(value)) << output << " " << value;
    }
  }
}

TEST(QualifiedNumber, InvalidModeDrawsAndReports) {
  WorldScope scope;
  ReportCapture warnings;
  const QualifiedNumber number{3, 1, 10};
  scope.world.random.setSeed(777);
  EXPECT_FALSE(number.evaluate(0));
  EXPECT_EQ(scope.world.random.seed(), stepped(777));
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_EQ(warnings.countContaining("invalid qualified number mode"), 1u);
}

}  // namespace
