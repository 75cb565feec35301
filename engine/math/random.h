#pragma once
// The game's pseudo-random generator: a 32-bit linear congruential generator.
// Every peer of a networked game must draw the same numbers in the same order,
// so the state is one plain word that the World reseeds every tick, and every
// result is computed in a fixed precision (single, except the logarithm,
// square root and cosine of the normal deviate, which run in double and are
// rounded once).

#include <cstdint>

class Random {
 public:
  // The float nearest 0.000030518, a little above 1/32768: the largest draw
  // maps to 0.99998 of the range.
  static constexpr float kUnit = 0.000030518f;
  // Turns a draw into an angle over [0, pi), not a full turn.
  static constexpr float kHalfTurnUnit = 0.000095875126f;
  static constexpr std::uint32_t kMultiplier = 214013u;
  static constexpr std::uint32_t kIncrement = 2531011u;

  constexpr explicit Random(std::uint32_t seed = 0) : seed_(seed) {}

  constexpr std::uint32_t seed() const { return seed_; }
  constexpr void setSeed(std::uint32_t seed) { seed_ = seed; }

  // One step of the generator; the answer is 0 to 32767.
  constexpr std::int32_t draw() {
    seed_ = seed_ * kMultiplier + kIncrement;
    return static_cast<std::int32_t>((seed_ >> 16) & 0x7fffu);
  }

  // One draw mapped onto [lo, hi): lo + r * kUnit * (hi - lo).
  float range(float lo, float hi);

  // Two draws: a normal deviate z (Box-Muller over a half turn), mapped so
  // that +-spread covers lo..hi, then clamped to [lo, hi]. A first draw of 0
  // gives an infinite z, which the clamp turns into lo or hi.
  float gaussian(float lo, float hi, float spread);
  // The deviate z itself (infinite when the first draw is 0).
  float gaussian();

 private:
  std::uint32_t seed_;
};
