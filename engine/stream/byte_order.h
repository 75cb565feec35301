#pragma once
// Little-endian fields at any byte position of a record held in memory.
// Packed records (network messages, stored placements) put multi-byte
// fields at odd offsets, so they are read and written byte by byte here and
// never through a cast or a struct copy.

#include <bit>
#include <cstdint>

inline std::uint16_t loadLE16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t loadLE32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}
inline std::int16_t loadLEI16(const std::uint8_t* p) { return static_cast<std::int16_t>(loadLE16(p)); }
inline std::int32_t loadLEI32(const std::uint8_t* p) { return static_cast<std::int32_t>(loadLE32(p)); }
inline float loadLEFloat(const std::uint8_t* p) { return std::bit_cast<float>(loadLE32(p)); }

inline void storeLE16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void storeLE32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline void storeLEFloat(std::uint8_t* p, float v) { storeLE32(p, std::bit_cast<std::uint32_t>(v)); }
