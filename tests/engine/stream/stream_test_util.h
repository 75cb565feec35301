#pragma once
// Byte helpers shared by the stream tests.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/file/string_file.h"
#include "engine/string/string.h"

namespace stream_test {

// "3C 77 6F" → {0x3C, 0x77, 0x6F}.
inline std::vector<std::uint8_t> hex(const char* text) {
  std::vector<std::uint8_t> out;
  const char* p = text;
  while (*p != 0) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    char* next = nullptr;
    out.push_back(static_cast<std::uint8_t>(std::strtoul(p, &next, 16)));
    p = next;
  }
  return out;
}

inline std::vector<std::uint8_t> bytesOf(const String& s) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.text());
  return std::vector<std::uint8_t>(p, p + s.length());
}

inline String stringOf(const std::vector<std::uint8_t>& bytes) {
  return String::fromBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// A new StringFile over the given bytes (one reference for the caller).
inline StringFile* fileOf(const std::vector<std::uint8_t>& bytes) { return new StringFile(stringOf(bytes)); }

}  // namespace stream_test
