#include "engine/math/subtractive_random.h"

#include <cmath>

void SubtractiveRandom::seed(std::uint32_t s) {
  seed_ = s;
  for (std::uint32_t& entry : table_) entry = 0;
  table_[kTableSize - 1] = s;

  // 54 values at positions 21 * k mod 55: 1, s - 1, then each value is the
  // one before the last minus the last.
  std::uint32_t before = 1;
  std::uint32_t last = s - 1;
  table_[0] = before;
  table_[21] = last;
  for (int k = 2; k < kTableSize - 1; ++k) {
    std::uint32_t value = before - last;
    table_[(21 * k) % kTableSize] = value;
    before = last;
    last = value;
  }

  for (int pass = 0; pass < 4; ++pass) {
    for (int i = 0; i < kTableSize; ++i) table_[i] -= table_[(i + 31) % kTableSize];
  }
  next_ = 0;
  nextPlus_ = 31;
}

std::uint32_t SubtractiveRandom::draw() {
  next_ = (next_ + 1) % kTableSize;
  nextPlus_ = (nextPlus_ + 1) % kTableSize;
  std::uint32_t d = table_[next_] - table_[nextPlus_];
  table_[next_] = d;
  return d;
}

float SubtractiveRandom::range(float lo, float hi) {
  // The unit value in double stays below 1 for every draw; in single
  // precision the largest draws would round up to exactly 1.
  double unit = static_cast<double>(draw()) * 0x1p-32;
  const auto value = static_cast<float>(lo + unit * (static_cast<double>(hi) - lo));
  // The result still rounds to hi where the draw lies within half a float
  // step of it (always for the upper half of a range between neighbouring
  // floats): the range leaves hi out, so the float next to it on lo's side
  // is answered instead.
  if (value == hi && lo != hi) return std::nextafter(hi, lo);
  return value;
}
