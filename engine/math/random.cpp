#include "engine/math/random.h"

#include <cmath>

#include "engine/math/lockstep_math.h"

float Random::range(float lo, float hi) {
  float r = static_cast<float>(draw());
  return lo + r * kUnit * (hi - lo);
}

float Random::gaussian() {
  float u = static_cast<float>(draw()) * kUnit;
  float angle = static_cast<float>(draw()) * kHalfTurnUnit;
  // The game's draws (heals, doses) take this: through the lockstep
  // functions, as every rule of the game does.
  double z =
      std::sqrt(-2.0 * lockstep::log(static_cast<double>(u))) * lockstep::cos(static_cast<double>(angle));
  return static_cast<float>(z);
}

float Random::gaussian(float lo, float hi, float spread) {
  float z = gaussian();
  float value = lo + (z / (2.0f * spread) + 0.5f) * (hi - lo);
  // Written so that a NaN (an infinite z over an empty range) also lands on
  // the bounds: the first test fails for NaN and yields hi, the second
  // then settles lo == hi or any lo > hi on lo.
  if (!(value < hi)) value = hi;
  if (!(value > lo)) value = lo;
  return value;
}
