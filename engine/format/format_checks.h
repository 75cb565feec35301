#pragma once
// Checks every reader of outside picture files makes before it trusts a
// number from the file with an allocation: the picture's size, and whether
// the file can still hold the bytes a header promises. And the one check
// of the writers: whether the file's size fields can hold the picture.

#include <cstdint>

class BIStream;

namespace formatChecks {

// The largest width or height any reader accepts.
constexpr std::int64_t maxSide = 16384;

// True for 1 <= width, height <= maxSide; otherwise a warning from the
// source ("%s size %lld x %lld refused") and false.
bool acceptSize(std::int64_t width, std::int64_t height, const char* source, const char* format);

// True for 1 <= width, height <= largest, the sides a writer's file can
// describe; otherwise a warning from the source ("Cannot write a %lld x
// %lld %s file") and false. An empty picture makes no file that any reader
// accepts, and a side past a size field would be stored cut to its low
// bits, describing another picture.
bool writableSize(std::int64_t width, std::int64_t height, std::int64_t largest, const char* source,
                  const char* format);

// The bytes from the stream's position to the end of its file, or -1 when
// the file cannot tell its size (the stream is left as it was).
std::int64_t bytesLeft(BIStream& in);

// False, with a warning from the source naming what needs the bytes, when
// the file is known to hold fewer than that many bytes after the position.
bool holds(BIStream& in, std::int64_t bytes, const char* source, const char* what);

}  // namespace formatChecks

// Little-endian fields of a header read into a byte array.
namespace formatChecks {
inline std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
inline void putLe16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void putLe32(std::uint8_t* p, std::uint32_t v) {
  putLe16(p, v);
  putLe16(p + 2, v >> 16);
}
}  // namespace formatChecks

// Reads a stream in blocks for decoders that take one byte at a time. It
// reads ahead of what the decoder has taken, so the stream's position
// afterwards says nothing.
class ByteReader {
 public:
  explicit ByteReader(BIStream& in) : in_(in) {}
  ByteReader(const ByteReader&) = delete;
  ByteReader& operator=(const ByteReader&) = delete;

  // False at the end of the data.
  bool next(std::uint8_t& byte) {
    if (position_ == filled_ && !refill()) return false;
    byte = buffer_[position_++];
    return true;
  }
  // False when the data ends before count bytes.
  bool read(std::uint8_t* bytes, std::int32_t count);

 private:
  bool refill();

  BIStream& in_;
  std::int32_t position_ = 0;
  std::int32_t filled_ = 0;
  std::uint8_t buffer_[4096];
};
