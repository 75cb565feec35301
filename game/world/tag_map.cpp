/*
 * Keeps entity handles under their tags in a multimap, where removal and lookup walk one run of
 * equal keys.
 */
#include "game/world/tag_map.h"

#include <algorithm>
#include <cstring>

bool TagMap::TagOrder::operator()(const String& a, const String& b) const {
  const std::uint32_t n = std::min(a.length(), b.length());
  const int result = std::memcmp(a.text(), b.text(), n);
  if (result != 0) return result < 0;
  // A tag that begins another sorts first: "door" comes before "door2".
  return a.length() < b.length();
}

void TagMap::add(const String& tag, EntityHandle handle) {
  if (tag.isEmpty()) return;
  // A multimap inserts after the pairs of an equal key: insertion order.
  pairs_.emplace(tag, handle);
}

void TagMap::remove(const String& tag, EntityHandle handle) {
  if (tag.isEmpty()) return;
  auto [at, end] = pairs_.equal_range(tag);
  while (at != end) {
    if (at->second == handle) {
      // Erasing invalidates only this pair's iterator, so end stays usable and duplicates go too.
      at = pairs_.erase(at);
    } else {
      ++at;
    }
  }
}

void TagMap::findAll(const String& tag, std::vector<EntityHandle>& out) const {
  // Cleared before the empty-tag return, so no old handles remain.
  out.clear();
  if (tag.isEmpty()) return;
  auto [at, end] = pairs_.equal_range(tag);
  for (; at != end; ++at) out.push_back(at->second);
}
