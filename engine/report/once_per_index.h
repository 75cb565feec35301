#pragma once
// Which numbered things have been reported: a lookup that fails on every
// frame (a tile that never loads) warns once a number until cleared.

#include <cstddef>
#include <cstdint>
#include <vector>

class OncePerIndex {
 public:
  // True the first time the index is asked for since the last clear.
  bool first(std::uint32_t index) {
    if (index >= seen_.size()) seen_.resize(std::size_t{index} + 1, false);
    if (seen_[index]) return false;
    seen_[index] = true;
    return true;
  }
  void clear() { seen_.clear(); }

 private:
  std::vector<bool> seen_;
};
