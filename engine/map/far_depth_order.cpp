#include "engine/map/far_depth_order.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace depth_order_detail {

namespace {

// Merges two runs in order, the first's keys first among equals. Without
// branches on the keys: the regions' runs interleave closely.
void mergeTwo(const FarKey* a, const FarKey* aEnd, const FarKey* b, const FarKey* bEnd, FarKey* out) {
  while (a != aEnd && b != bEnd) {
    const bool second = further(*b, *a);
    *out++ = *(second ? b : a);
    b += second ? 1 : 0;
    a += second ? 0 : 1;
  }
  out = std::copy(a, aEnd, out);
  std::copy(b, bEnd, out);
}

}  // namespace

// Sorts keys by far-depth order keeping equal keys in the order given, by
// merging the runs already in order: the view gathers its objects region
// by region, each region in this order, and appends its few entities. A
// run takes in a key out of order that belongs among its last few (equal
// far depths in another order of numbers); a run shorter than 32 takes in
// every key by insertion.
void mergeRuns(std::vector<FarKey>& keys, std::vector<FarKey>& buffer) {
  constexpr std::size_t shortest = 32;
  constexpr std::size_t nearby = 8;
  const std::size_t n = keys.size();
  thread_local std::vector<std::size_t> starts;
  starts.clear();
  for (std::size_t lo = 0; lo < n;) {
    std::size_t hi = lo + 1;
    for (; hi < n; ++hi) {
      if (!further(keys[hi], keys[hi - 1])) continue;
      const FarKey k = keys[hi];
      const std::size_t reach = hi - lo < shortest ? lo : hi - nearby;
      std::size_t j = hi - 1;
      while (j > reach && further(k, keys[j - 1])) --j;
      // Its place lies further back than the run reaches: the run ends.
      if (j == reach && j > lo && further(k, keys[j - 1])) break;
      std::move_backward(keys.begin() + static_cast<std::ptrdiff_t>(j),
                         keys.begin() + static_cast<std::ptrdiff_t>(hi),
                         keys.begin() + static_cast<std::ptrdiff_t>(hi + 1));
      keys[j] = k;
    }
    starts.push_back(lo);
    lo = hi;
  }
  starts.push_back(n);
  buffer.resize(n);
  while (starts.size() > 2) {
    std::size_t kept = 0;
    std::size_t r = 0;
    for (; r + 2 < starts.size(); r += 2) {
      mergeTwo(keys.data() + starts[r], keys.data() + starts[r + 1], keys.data() + starts[r + 1],
               keys.data() + starts[r + 2], buffer.data() + starts[r]);
      starts[kept++] = starts[r];
    }
    if (r + 1 < starts.size()) {
      std::copy(keys.begin() + static_cast<std::ptrdiff_t>(starts[r]), keys.end(),
                buffer.begin() + static_cast<std::ptrdiff_t>(starts[r]));
      starts[kept++] = starts[r];
    }
    starts[kept++] = n;
    starts.resize(kept);
    keys.swap(buffer);
  }
}

// Sorts keys by far-depth order through the map's numbers, where they
// agree with it: a map numbers its placements in far-depth order, so that
// the order of numbers among the numbered objects of a view is their
// far-depth order, ties included (which a region's run holds in any order:
// a diagonal of its floor shares one far depth, and no merge of runs takes
// them cheaply). The numbers, lying close together, are placed by value
// and read back in order, checked for far depths that never rise, and the
// few objects without a number are merged in. False, with keys as they
// were, where numbers repeat, lie far apart or disagree with far depths.
bool orderByNumbers(std::vector<FarKey>& keys, std::vector<FarKey>& buffer) {
  const std::size_t n = keys.size();
  // Two of each bound, over every other key: each pair's chain of
  // comparisons waits only on its own last. Without a number, 0 wraps
  // round to the largest: it is never least.
  std::uint32_t leastEven = ~0u, leastOdd = ~0u;
  std::uint32_t mostEven = 0, mostOdd = 0;
  std::size_t k = 0;
  for (; k + 1 < n; k += 2) {
    const auto even = static_cast<std::uint32_t>(keys[k].key);
    const auto odd = static_cast<std::uint32_t>(keys[k + 1].key);
    leastEven = std::min(leastEven, even - 1u);
    leastOdd = std::min(leastOdd, odd - 1u);
    mostEven = std::max(mostEven, even);
    mostOdd = std::max(mostOdd, odd);
  }
  if (k < n) {
    const auto last = static_cast<std::uint32_t>(keys[k].key);
    leastEven = std::min(leastEven, last - 1u);
    mostEven = std::max(mostEven, last);
  }
  const std::uint32_t highest = std::max(mostEven, mostOdd);
  if (highest == 0) return false;
  const std::uint32_t lowest = std::min(leastEven, leastOdd) + 1u;
  const std::size_t span = std::size_t{highest - lowest} + 1;
  if (span > 16 * n + 1024) return false;
  const std::size_t words = span / 64 + 1;
  thread_local std::vector<std::uint32_t> place;
  thread_local std::vector<std::uint8_t> present;
  thread_local std::vector<std::uint64_t> filled;
  thread_local std::vector<FarKey> loose;
  place.resize(span);
  // A byte per number, each stored on its own: bits set in one word one
  // after the other would each wait on the last.
  present.assign(words * 64, 0);
  loose.clear();
  std::size_t numbered = 0;
  for (k = 0; k < n; ++k) {
    const auto number = static_cast<std::uint32_t>(keys[k].key);
    if (number == 0) {
      loose.push_back(keys[k]);
      continue;
    }
    const std::uint32_t at = number - lowest;
    present[at] = 1;
    place[at] = static_cast<std::uint32_t>(k);
    ++numbered;
  }
  // The bytes packed eight at a time (a multiply gathers the low bit of
  // each byte into the top byte, the first byte's lowest: eight bytes read
  // as one little-endian word); a number given twice leaves fewer bits
  // than numbered objects.
  static_assert(std::endian::native == std::endian::little, "the byte packing reads words little-endian");
  filled.resize(words);
  std::size_t bitsSet = 0;
  for (std::size_t w = 0; w < words; ++w) {
    std::uint64_t bits = 0;
    for (std::size_t b = 0; b < 8; ++b) {
      std::uint64_t eight;
      std::memcpy(&eight, present.data() + w * 64 + b * 8, sizeof eight);
      bits |= ((eight * 0x0102040810204080u) >> 56) << (b * 8);
    }
    filled[w] = bits;
    bitsSet += static_cast<std::size_t>(std::popcount(bits));
  }
  if (bitsSet != numbered) return false;
  insertKeys(loose.data(), loose.data() + loose.size());
  buffer.resize(n);
  FarKey* out = buffer.data();
  const FarKey* nextLoose = loose.data();
  const FarKey* looseEnd = nextLoose + loose.size();
  std::uint64_t farthest = 0;
  bool agree = true;
  for (std::size_t w = 0; w < filled.size(); ++w) {
    for (std::uint64_t bits = filled[w]; bits != 0; bits &= bits - 1) {
      const FarKey& k = keys[place[w * 64 + static_cast<std::size_t>(std::countr_zero(bits))]];
      agree &= k.key >> 32 >= farthest;
      farthest = k.key >> 32;
      while (nextLoose != looseEnd && nextLoose->key < k.key) *out++ = *nextLoose++;
      *out++ = k;
    }
    if (!agree) return false;
  }
  std::copy(nextLoose, looseEnd, out);
  keys.swap(buffer);
  return true;
}

}  // namespace depth_order_detail
