#pragma once
// Turn uniform numbers in [0, 1) into samples of other distributions, for the
// graph test window. Double precision, with pi as its single-precision value.
// Inputs of exactly 0 to the logarithms are the caller's to avoid.

#include <functional>

// pi and pi / 2 as single-precision values (pi / 2 is exactly half of pi).
inline constexpr double kSamplePi = 3.1415927f;
inline constexpr double kSampleHalfPi = 1.5707964f;

// tan(u * pi - pi / 2).
double cauchySample(double u);
// -ln(u).
double exponentialSample(double u);
// sqrt(-2 ln(u1)) * cos(pi * u2): the angle covers a half turn.
double normalSample(double u1, double u2);
// value = low + (normalSample(u1, u2) / (2 * spread) + 0.5) * (high - low) is
// stored into u2, and returned clamped to [low, high].
double boundedNormalSample(double u1, double& u2, double low, double high, double spread);

// The pair the polar method keeps for its next call.
struct PolarNormalCache {
  bool pending = false;
  double x = 0.0;
  double y = 0.0;
  double s = 0.0;
};

// The polar method. A pending value is answered first, without drawing.
// Otherwise pairs x = 2u - 1, y = 2u - 1 are drawn from the source until
// 0 < x*x + y*y < 1, at most five pairs; the answer is sqrt(-2 ln(s) / s) * x
// and y is kept pending. When all five pairs fail the answer is 0.0 and the
// cache is left exactly as it was.
double polarNormalSample(const std::function<double()>& source, PolarNormalCache& cache);
// The same with the one process-wide cache.
double polarNormalSample(const std::function<double()>& source);
PolarNormalCache& processPolarNormalCache();
