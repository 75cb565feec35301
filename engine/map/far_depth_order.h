#pragma once
// The far-depth order of the depth sort: keys by far depth, largest first,
// then by the map's numbers, sorted side by side with each object's place
// in the list.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace depth_order_detail {

// The far-depth order as one key: far depth falling, then the number
// rising (unsigned); sorted side by side with the object's place in the
// list, away from the objects themselves.
struct FarKey {
  std::uint64_t key;
  std::uint32_t index;
};

inline std::uint64_t farKeyOf(std::int32_t farDepth, std::int32_t drawOrder) {
  const std::uint32_t far = static_cast<std::uint32_t>(farDepth) ^ 0x80000000u;
  return (std::uint64_t{~far} << 32) | static_cast<std::uint32_t>(drawOrder);
}

inline bool further(const FarKey& a, const FarKey& b) { return a.key < b.key; }

// Sorts [first, last) by insertion, equal keys in the order given.
template <typename Before = bool (*)(const FarKey&, const FarKey&)>
void insertKeys(FarKey* first, FarKey* last, Before before = further) {
  // An empty range may be two null pointers (a buffer never filled): no
  // step past first may be taken then.
  if (first == last) return;
  for (FarKey* hi = first + 1; hi < last; ++hi) {
    const FarKey k = *hi;
    FarKey* j = hi;
    for (; j != first && before(k, *(j - 1)); --j) *j = *(j - 1);
    *j = k;
  }
}

// Sorts keys by far-depth order, equal keys in the order given, by merging
// the runs already in order (buffer is scratch).
void mergeRuns(std::vector<FarKey>& keys, std::vector<FarKey>& buffer);

// Sorts keys by far-depth order through the map's numbers; false, with
// keys as they were, where the numbers cannot tell it (buffer is scratch).
bool orderByNumbers(std::vector<FarKey>& keys, std::vector<FarKey>& buffer);

// Whether the objects were in order already; otherwise order holds their
// positions in far-depth order. keyAt (k) gives the far key of object k.
template <typename KeyAt>
bool farOrder(std::size_t n, std::vector<FarKey>& order, KeyAt keyAt) {
  order.resize(n);
  bool sorted = true;
  for (std::size_t k = 0; k < n; ++k) {
    order[k] = FarKey{keyAt(k), static_cast<std::uint32_t>(k)};
    sorted = sorted && (k == 0 || !further(order[k], order[k - 1]));
  }
  // Regions are stored in this order and the view's order changes little
  // from frame to frame: a list in order costs one pass.
  if (sorted) return true;
  thread_local std::vector<FarKey> buffer;
  if (!orderByNumbers(order, buffer)) mergeRuns(order, buffer);
  return false;
}

}  // namespace depth_order_detail
