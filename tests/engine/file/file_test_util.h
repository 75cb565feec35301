#pragma once
// Shared helpers of the file tests.

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/file/string_file.h"

namespace file_test {

// The buffer the compressing and uncompressing files are opened with.
constexpr std::int32_t bufferSize = 65536;

inline std::vector<std::uint8_t> bytesOf(const String& s) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.text());
  return std::vector<std::uint8_t>(p, p + s.length());
}

inline std::vector<std::uint8_t> bytesOf(const char* text) {
  std::vector<std::uint8_t> out;
  for (const char* p = text; *p != 0; ++p) out.push_back(static_cast<std::uint8_t>(*p));
  return out;
}

inline std::vector<std::uint8_t> randomBytes(std::size_t count, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::vector<std::uint8_t> out(count);
  for (auto& b : out) b = static_cast<std::uint8_t>(generator() >> 24);
  return out;
}

inline String stringOf(const std::vector<std::uint8_t>& bytes) {
  return String::fromBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// A compressed body: the 4-byte length word, then the zlib stream.
inline std::vector<std::uint8_t> body(std::uint32_t length, const std::vector<std::uint8_t>& stream) {
  std::vector<std::uint8_t> out(4 + stream.size());
  for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
  std::copy(stream.begin(), stream.end(), out.begin() + 4);
  return out;
}

// "The quick brown fox jumps over the lazy dog." (44 bytes) and its zlib
// stream, made with python3:
//   zlib.compressobj(6, zlib.DEFLATED, 15, 8).compress(d) + .flush()
inline const char* foxText() { return "The quick brown fox jumps over the lazy dog."; }
inline std::vector<std::uint8_t> foxStream() {
  return {0x78, 0x9c, 0x0b, 0xc9, 0x48, 0x55, 0x28, 0x2c, 0xcd, 0x4c, 0xce, 0x56, 0x48, 0x2a, 0xca, 0x2f, 0xcf,
          0x53, 0x48, 0xcb, 0xaf, 0x50, 0xc8, 0x2a, 0xcd, 0x2d, 0x28, 0x56, 0xc8, 0x2f, 0x4b, 0x2d, 0x52, 0x28,
          0x01, 0x4a, 0xe7, 0x24, 0x56, 0x55, 0x2a, 0xa4, 0xe4, 0xa7, 0xeb, 0x01, 0x00, 0x6b, 0xe4, 0x10, 0x08};
}

}  // namespace file_test
