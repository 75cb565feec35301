#pragma once
// The keys a lookup benchmark asks for, in one pseudo-random order drawn
// by the engine's generator, as the table's String keys and as the plain
// std::string keys its reference asks for: both halves look up the same
// keys in the same order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/string/string.h"

namespace bench_lookup {

// `lookups` keys among the first `entryCount` that keyName names.
template <typename KeyName>
void drawKeys(std::size_t entryCount, std::size_t lookups, KeyName keyName, std::vector<String>& keys,
              std::vector<std::string>& plainKeys) {
  std::uint32_t x = 1;
  for (std::size_t i = 0; i < lookups; ++i) {
    x = x * 214013u + 2531011u;
    const std::string key = keyName((x >> 8) % entryCount);
    keys.emplace_back(key.c_str());
    plainKeys.push_back(key);
  }
}

}  // namespace bench_lookup
