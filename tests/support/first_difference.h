#pragma once
// Test support: where two byte strings (saved games, sections) first
// differ, for comparisons that say where they part.

#include <algorithm>
#include <cstddef>
#include <string>

// The first position at which a and b differ, the shorter one's length
// when it is the other's start, std::string::npos when they are equal.
inline std::size_t firstDifferenceAt(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return i;
  return a.size() == b.size() ? std::string::npos : n;
}
