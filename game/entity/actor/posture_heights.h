#pragma once
// The heights of the crouching and lying boxes from the standing height:
// 5/9 and 2/9, halves rounded up, in single precision as every peer computes
// them. The posture's box and the search for where a box fits take the same.

#include <cmath>
#include <cstdint>

namespace PostureHeights {

inline std::int32_t crouching(std::int32_t stand) {
  return static_cast<std::int32_t>(std::floor(static_cast<float>(stand) * (5.0f / 9.0f) + 0.5f));
}

inline std::int32_t lying(std::int32_t stand) {
  return static_cast<std::int32_t>(std::floor(static_cast<float>(stand) * (2.0f / 9.0f) + 0.5f));
}

}  // namespace PostureHeights
