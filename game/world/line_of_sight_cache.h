#pragma once
// The line-of-sight results of the current tick. The key of two entity
// table indices a and b is min(a, b) << 16 | max(a, b), so one entry serves
// both directions; the World empties the cache before every tick.

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

class LineOfSightCache {
 public:
  static constexpr std::uint32_t key(std::uint16_t a, std::uint16_t b) {
    return static_cast<std::uint32_t>(std::min(a, b)) << 16 | std::max(a, b);
  }

  void clear() { results_.clear(); }
  bool empty() const { return results_.empty(); }
  // The cached result, or null when the pair was not tested this tick.
  const bool* find(std::uint16_t a, std::uint16_t b) const {
    auto at = results_.find(key(a, b));
    return at == results_.end() ? nullptr : &at->second;
  }
  void store(std::uint16_t a, std::uint16_t b, bool result) { results_[key(a, b)] = result; }
  // Drops every result that involves one of the indices (sorted ascending):
  // their entries were freed, and the entity given one of them next is
  // another entity, whose sight is not yet known.
  void forget(const std::vector<std::uint16_t>& indices) {
    const auto listed = [&indices](std::uint32_t index) {
      return std::binary_search(indices.begin(), indices.end(), static_cast<std::uint16_t>(index));
    };
    std::erase_if(results_, [&listed](const auto& result) {
      return listed(result.first >> 16) || listed(result.first & 0xFFFFu);
    });
  }

 private:
  std::map<std::uint32_t, bool> results_;
};
