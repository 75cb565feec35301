#pragma once
// The transcendental functions of the game's rules. Every lockstep peer
// must compute the same game state bit for bit, and the C library's acos,
// atan2, log, pow, sin and cos are not correctly rounded: builds and
// machines may differ in the last bit. The rules call them through here only, so that
// one deterministic version can replace them all at once. (Square roots are
// correctly rounded everywhere and need no such care.)

#include <algorithm>
#include <cmath>

namespace lockstep {

inline float acos(float x) { return std::acos(x); }
inline float atan2(float y, float x) { return std::atan2(y, x); }
inline float sin(float x) { return std::sin(x); }
inline float cos(float x) { return std::cos(x); }
inline double cos(double x) { return std::cos(x); }
inline double log(double x) { return std::log(x); }
inline double log10(double x) { return std::log10(x); }
inline double pow(double x, double y) { return std::pow(x, y); }

// The angle (radians, 0 to pi) of a cosine worked out from two directions.
// Rounded in floats, the cosine of two opposite (or equal) directions may
// come out a hair past -1 (or 1): it counts as that end, a half turn (or
// none), not as no angle. A cosine that is no number gives 0.
inline float angleOfCosine(float cosine) {
  if (std::isnan(cosine)) return 0.0f;
  return acos(std::clamp(cosine, -1.0f, 1.0f));
}

}  // namespace lockstep
