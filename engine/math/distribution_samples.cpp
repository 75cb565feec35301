/*
 * Formulas that turn uniform numbers into samples of other distributions. The polar method makes
 * two samples from one accepted pair and keeps the second in a cache, so its result depends on
 * earlier calls with that cache.
 */
#include "engine/math/distribution_samples.h"

#include <cmath>

double cauchySample(double u) { return std::tan(u * kSamplePi - kSampleHalfPi); }

double exponentialSample(double u) { return -std::log(u); }

double normalSample(double u1, double u2) {
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(kSamplePi * u2);
}

double boundedNormalSample(double u1, double& u2, double low, double high, double spread) {
  double n = normalSample(u1, u2);
  double value = low + (n / (2.0 * spread) + 0.5) * (high - low);
  // The caller gets the unclamped value here: with low 0, high 10, spread 2 and n 1 it is 7.5.
  u2 = value;
  // Written as a negated test so that a NaN also ends at high.
  if (!(value < high)) value = high;
  if (!(value > low)) value = low;
  return value;
}

double polarNormalSample(const std::function<double()>& source, PolarNormalCache& cache) {
  if (cache.pending) {
    cache.pending = false;
    return std::sqrt(-2.0 * std::log(cache.s) / cache.s) * cache.y;
  }
  for (int attempt = 0; attempt < 5; ++attempt) {
    double x = 2.0 * source() - 1.0;
    double y = 2.0 * source() - 1.0;
    double s = x * x + y * y;
    // Zero is refused because the formula takes its logarithm and divides by it.
    if (s < 1.0 && s != 0.0) {
      cache.pending = true;
      cache.x = x;
      cache.y = y;
      cache.s = s;
      return std::sqrt(-2.0 * std::log(s) / s) * x;
    }
  }
  return 0.0;
}

PolarNormalCache& processPolarNormalCache() {
  static PolarNormalCache cache;
  return cache;
}

double polarNormalSample(const std::function<double()>& source) {
  return polarNormalSample(source, processPolarNormalCache());
}
