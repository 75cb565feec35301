#pragma once
// A qualified number: the comparison that mission triggers make against a
// number drawn from a range ("less than 1 to 10"). Five bytes, streamed as
// they stand: the mode, then the two bounds, which may come in either order.

#include <cstdint>

struct QualifiedNumber {
  // The relation evaluate tests: value < draw, value > draw, value == draw.
  static constexpr std::uint8_t lessThan = 0;
  static constexpr std::uint8_t greaterThan = 1;
  static constexpr std::uint8_t equalTo = 2;

  std::uint8_t mode = lessThan;
  std::int16_t first = 0;
  std::int16_t second = 0;

  friend bool operator==(const QualifiedNumber& a, const QualifiedNumber& b) = default;
};
