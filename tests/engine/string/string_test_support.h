#pragma once
// What the string tests share.

#include <string>

#include "engine/string/string.h"

namespace string_test {

// The string's bytes, embedded zeros included.
inline std::string bytesOf(const String& s) { return std::string(s.text(), s.length()); }

}  // namespace string_test
