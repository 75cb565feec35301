#pragma once
// Little-endian fields at any byte position of a record held in memory.
// Packed records (network messages, stored placements) put multi-byte
// fields at odd offsets, so they are never read or written through a cast
// or a struct copy: on a little-endian machine each field is one unaligned
// copy of its bytes, elsewhere it is put together byte by byte.

#include <bit>
#include <cstdint>
#include <cstring>

namespace byte_order_detail {

template <typename T>
inline T load(const std::uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
  } else {
    T v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) v = static_cast<T>(v | T(p[i]) << (8 * i));
    return v;
  }
}

template <typename T>
inline void store(std::uint8_t* p, T v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, sizeof v);
  } else {
    for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
}

}  // namespace byte_order_detail

inline std::uint16_t loadLE16(const std::uint8_t* p) { return byte_order_detail::load<std::uint16_t>(p); }
inline std::uint32_t loadLE32(const std::uint8_t* p) { return byte_order_detail::load<std::uint32_t>(p); }
inline std::int16_t loadLEI16(const std::uint8_t* p) { return static_cast<std::int16_t>(loadLE16(p)); }
inline std::int32_t loadLEI32(const std::uint8_t* p) { return static_cast<std::int32_t>(loadLE32(p)); }
inline float loadLEFloat(const std::uint8_t* p) { return std::bit_cast<float>(loadLE32(p)); }

inline void storeLE16(std::uint8_t* p, std::uint32_t v) {
  byte_order_detail::store(p, static_cast<std::uint16_t>(v));
}
inline void storeLE32(std::uint8_t* p, std::uint32_t v) { byte_order_detail::store(p, v); }
inline void storeLE64(std::uint8_t* p, std::uint64_t v) { byte_order_detail::store(p, v); }
inline void storeLEFloat(std::uint8_t* p, float v) { storeLE32(p, std::bit_cast<std::uint32_t>(v)); }
