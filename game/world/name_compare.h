#pragma once
// The two ways the World compares the names a mission gives: zone names,
// tags, speech node names and brief titles byte for byte, whatever the
// String comparison's global case switch says at the time; script timers and
// variables, and the speech name lists, without regard to letter case
// (equalIgnoringCase, which leaves the switch alone).

#include <cstring>

#include "engine/string/string.h"

inline bool sameName(const String& a, const String& b) {
  return a.length() == b.length() && std::memcmp(a.text(), b.text(), a.length()) == 0;
}
