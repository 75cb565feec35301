#pragma once
// Conversions to 32-bit integers that stay defined for any input: a value
// from a damaged file or a far-off point must not make the conversion
// undefined. Inside the range they are the plain conversions.

#include <cstdint>
#include <limits>

// Toward zero, held to the 32-bit range; NaN gives 0.
inline std::int32_t truncateSaturated(float v) {
  if (!(v == v)) return 0;
  if (v >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// The same for a double.
inline std::int32_t truncateSaturated(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// Held to the 32-bit range.
constexpr std::int32_t clampToInt32(std::int64_t v) {
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}
constexpr std::int32_t clampToInt32(__int128 v) {
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// Half the sum, toward zero, summed in 64 bits: a damage range from a file
// may lie at either end of the range, and the average always fits.
constexpr std::int32_t halfSum(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>((std::int64_t{a} + b) / 2);
}

// v moved by any amount, held to the 32-bit range: a corner moved by an
// extent stops at the last cell, a damage sum at the largest int.
constexpr std::int32_t addSaturated(std::int32_t v, std::int64_t by) {
  return clampToInt32(static_cast<__int128>(v) + by);
}

// v + 1, held at the top of the range: the far side of a half-open box,
// one cell past its last, for a cell at the end of the range.
constexpr std::int32_t nextSaturated(std::int32_t v) { return addSaturated(v, 1); }

// v + 1, past the top back to the bottom of the range: a frame counter or
// a stamp that is only compared for equality runs on for ever, as it would
// on a host left running for years, where the plain increment would be
// undefined.
constexpr std::int32_t nextWrapped(std::int32_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + 1u);
}

// base plus the amount truncated toward zero, held to the 64-bit range: a
// delay or a limit from a file may be infinite or too long to count, and a
// clock from a saved game may be near its end. NaN adds nothing.
inline std::int64_t addTruncatedSaturated(std::int64_t base, float amount) {
  constexpr std::int64_t first = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t last = std::numeric_limits<std::int64_t>::max();
  if (!(amount == amount)) return base;
  // 2^63 as a float: every float below it converts exactly.
  if (amount >= 9223372036854775808.0f) return last;
  if (amount <= -9223372036854775808.0f) return first;
  const auto whole = static_cast<std::int64_t>(amount);
  if (whole > 0 && base > last - whole) return last;
  if (whole < 0 && base < first - whole) return first;
  return base + whole;
}

// a + b, a × b and a − b held to the 64-bit range: script timers take any
// number, and a remembered time from a saved game may lie anywhere.
inline std::int64_t saturatedAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

inline std::int64_t saturatedMultiply(std::int64_t a, std::int64_t b) {
  std::int64_t product = 0;
  if (!__builtin_mul_overflow(a, b, &product)) return product;
  return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min()
                            : std::numeric_limits<std::int64_t>::max();
}

inline std::int64_t saturatedSubtract(std::int64_t a, std::int64_t b) {
  std::int64_t difference = 0;
  if (!__builtin_sub_overflow(a, b, &difference)) return difference;
  return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}
