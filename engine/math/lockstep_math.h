#pragma once
// The transcendental functions of the game's rules. Every lockstep peer
// must compute the same game state bit for bit, and the C library's acos,
// atan2, log, pow, sin and cos are not correctly rounded: builds and
// machines may differ in the last bit. The rules call them through here only, so that
// one deterministic version can replace them all at once. (Square roots are
// correctly rounded everywhere and need no such care.)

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

}  // namespace lockstep
