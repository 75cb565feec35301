#pragma once
// Little-endian fields appended to a byte string, for tests that write file
// images by hand: the free put16/put32 for a field or two, ByteBuilder for
// whole records (the common binary header, streamed Strings, floats).

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

namespace little_endian {

inline void put16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

inline void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

inline void put64(std::string& out, std::uint64_t value) {
  put32(out, static_cast<std::uint32_t>(value));
  put32(out, static_cast<std::uint32_t>(value >> 32));
}

// Builds a record field by field; every method returns the builder so a
// fixture reads as one expression. The layouts are the binary streams' own:
// a String is its 32-bit length and its characters, a header is the tag,
// a 0 byte and, for a non-empty tag, the version in decimal and a 0 byte.
class ByteBuilder {
 public:
  ByteBuilder& u8(std::uint32_t value) {
    bytes_.push_back(static_cast<char>(value & 0xFF));
    return *this;
  }
  ByteBuilder& i8(std::int32_t value) { return u8(static_cast<std::uint32_t>(value)); }
  ByteBuilder& u16(std::uint32_t value) {
    put16(bytes_, value);
    return *this;
  }
  ByteBuilder& i16(std::int32_t value) { return u16(static_cast<std::uint32_t>(value)); }
  ByteBuilder& u32(std::uint32_t value) {
    put32(bytes_, value);
    return *this;
  }
  ByteBuilder& i32(std::int32_t value) { return u32(static_cast<std::uint32_t>(value)); }
  ByteBuilder& u64(std::uint64_t value) {
    put64(bytes_, value);
    return *this;
  }
  ByteBuilder& i64(std::int64_t value) { return u64(static_cast<std::uint64_t>(value)); }
  ByteBuilder& f32(float value) { return u32(std::bit_cast<std::uint32_t>(value)); }
  ByteBuilder& f64(double value) { return u64(std::bit_cast<std::uint64_t>(value)); }
  // A streamed String: 32-bit length, then the characters (no terminator).
  ByteBuilder& string(std::string_view text) {
    u32(static_cast<std::uint32_t>(text.size()));
    bytes_.append(text);
    return *this;
  }
  // Characters as they stand, with no length.
  ByteBuilder& raw(std::string_view bytes) {
    bytes_.append(bytes);
    return *this;
  }
  // The common binary header: "tag\0" and, unless the tag is empty, the
  // version's decimal digits and a 0 byte.
  ByteBuilder& header(std::string_view tag, int version) {
    bytes_.append(tag);
    bytes_.push_back('\0');
    if (!tag.empty()) {
      bytes_.append(std::to_string(version));
      bytes_.push_back('\0');
    }
    return *this;
  }
  // Overwrites four bytes at a position already written (a count or size
  // known only after what follows it).
  ByteBuilder& patch32(std::size_t position, std::uint32_t value) {
    std::string field;
    put32(field, value);
    bytes_.replace(position, 4, field);
    return *this;
  }

  std::size_t size() const { return bytes_.size(); }
  const std::string& bytes() const { return bytes_; }
  // Drops bytes from the end: a record cut short.
  std::string truncated(std::size_t keep) const { return bytes_.substr(0, keep); }

 private:
  std::string bytes_;
};

}  // namespace little_endian
