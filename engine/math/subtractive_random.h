#pragma once
// A lag-55 subtractive generator with 32-bit output, kept for the graph test
// window as a second uniform source beside Random.

#include <cstdint>

class SubtractiveRandom {
 public:
  static constexpr int kTableSize = 55;

  explicit SubtractiveRandom(std::uint32_t s = 0) { seed(s); }

  // Fills the table from s. The whole table is cleared first: the seeding run
  // never writes one position, and leaving it to whatever an earlier seeding
  // put there would make the output depend on history.
  void seed(std::uint32_t s);

  // Advances both indexes and answers the new table entry, 0 to 2^32 - 1.
  std::uint32_t draw();
  // One draw mapped onto [lo, hi): lo + d * 2^-32 * (hi - lo).
  float range(float lo, float hi);

  std::uint32_t lastSeed() const { return seed_; }
  int nextIndex() const { return next_; }
  int nextPlusIndex() const { return nextPlus_; }

 private:
  std::uint32_t seed_ = 0;
  std::uint32_t table_[kTableSize] = {};
  int next_ = 0;
  int nextPlus_ = 31;
};
