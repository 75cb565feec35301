#pragma once
// The two ways the World compares the names a mission gives: zone names,
// tags, speech node names and brief titles byte for byte, whatever the
// String comparison's global case switch says at the time; script timers and
// variables, and the speech name lists, without regard to letter case.

#include <cstring>

#include "engine/string/string.h"

inline bool sameName(const String& a, const String& b) {
  return a.length() == b.length() && std::memcmp(a.text(), b.text(), a.length()) == 0;
}

// Lowers the process-wide case switch around one comparison, as every
// case-blind caller does, and puts it back.
inline bool sameNameIgnoringCase(const String& a, const String& b) {
  --String::caseSensitive;
  const bool same = a.compare(b) == 0;
  ++String::caseSensitive;
  return same;
}
