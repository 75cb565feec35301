#pragma once
// A qualified number: the comparison that mission triggers make against a
// number drawn from a range ("less than 1 to 10"). Five bytes, streamed as
// they stand: the mode, then the two bounds, which may come in either order.

#include <cstdint>

class Random;

struct QualifiedNumber {
  // The relation evaluate tests: value < draw, value > draw, value == draw.
  static constexpr std::uint8_t lessThan = 0;
  static constexpr std::uint8_t greaterThan = 1;
  static constexpr std::uint8_t equalTo = 2;

  std::uint8_t mode = lessThan;
  std::int16_t first = 0;
  std::int16_t second = 0;

  // One draw from the range on the World's generator, so that every peer of
  // a lockstep game draws the same: the bounds in either order as floats,
  // Random::range over them, truncated toward zero. The upper bound comes
  // up only when both bounds are equal. Every call advances the generator
  // once.
  std::int32_t rollRange() const;
  std::int32_t rollRange(Random& generator) const;
  // Whether value stands in the mode's relation to one draw. The draw is
  // always made, also for a mode that is none of the three, which gives
  // the World message "invalid qualified number mode" and false.
  bool evaluate(std::int32_t value) const;

  friend bool operator==(const QualifiedNumber& a, const QualifiedNumber& b) = default;
};
