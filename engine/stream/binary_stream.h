#pragma once
// Binary streams: every value as the raw little-endian bytes of its type, a
// String as a 32-bit length and its characters. "long" values of the file
// formats are 32 bits: stream them as std::int32_t / std::uint32_t.

#include <bit>
#include <cstdint>

#include "engine/stream/stream.h"

class File;
class String;

static_assert(std::endian::native == std::endian::little,
              "the binary streams copy values as they lie in memory");
static_assert(sizeof(float) == 4 && sizeof(double) == 8, "IEEE 754 single and double expected");

class BOStream : public virtual Stream {
 public:
  BOStream() = default;
  // With retain the stream takes its own reference, else it takes over one
  // the caller hands to it.
  BOStream(bool retain, File* file);
  BOStream(const BOStream& other) = default;
  BOStream& operator=(const BOStream& other) = default;
  ~BOStream() override = default;

  // The raw write every other output uses. A short write sets fail and bad.
  BOStream& write(const void* bytes, std::int32_t count);

  BOStream& operator<<(char v) { return put(v); }
  BOStream& operator<<(signed char v) { return put(v); }
  BOStream& operator<<(unsigned char v) { return put(v); }
  BOStream& operator<<(bool v) { return put(static_cast<std::uint8_t>(v ? 1 : 0)); }
  BOStream& operator<<(std::int16_t v) { return put(v); }
  BOStream& operator<<(std::uint16_t v) { return put(v); }
  BOStream& operator<<(std::int32_t v) { return put(v); }
  BOStream& operator<<(std::uint32_t v) { return put(v); }
  // long and long long are 64-bit integers here: 8 bytes.
  BOStream& operator<<(long v) { return put(static_cast<std::int64_t>(v)); }
  BOStream& operator<<(unsigned long v) { return put(static_cast<std::uint64_t>(v)); }
  BOStream& operator<<(long long v) { return put(static_cast<std::int64_t>(v)); }
  BOStream& operator<<(unsigned long long v) { return put(static_cast<std::uint64_t>(v)); }
  BOStream& operator<<(float v) { return put(v); }
  BOStream& operator<<(double v) { return put(v); }
  // Stored as a double.
  BOStream& operator<<(long double v) { return put(static_cast<double>(v)); }
  // The length as 4 bytes, then the characters, no terminator. A String
  // longer than BIStream::maxStringLength sets fail and writes nothing.
  BOStream& operator<<(const String& s);

  // Copies every remaining byte of another file into this stream's file.
  BOStream& copyFrom(File* other);
  // Drops the file's held character; the file itself is not flushed.
  BOStream& flush();

 private:
  template <typename T>
  BOStream& put(T v) {
    return write(&v, static_cast<std::int32_t>(sizeof v));
  }
  bool outputPrefix();
  void outputSuffix();
};

class BIStream : public virtual Stream {
 public:
  BIStream();
  BIStream(bool retain, File* file);
  BIStream(const BIStream& other) = default;
  BIStream& operator=(const BIStream& other) = default;
  ~BIStream() override = default;

  // The raw read every other input uses. Fewer bytes than asked sets end and
  // fail.
  BIStream& read(void* bytes, std::int32_t count);

  // A typed read that fails yields 0, also on a stream that had already
  // failed.
  BIStream& operator>>(char& v) { return get(v); }
  BIStream& operator>>(signed char& v) { return get(v); }
  BIStream& operator>>(unsigned char& v) { return get(v); }
  BIStream& operator>>(bool& v);
  BIStream& operator>>(std::int16_t& v) { return get(v); }
  BIStream& operator>>(std::uint16_t& v) { return get(v); }
  BIStream& operator>>(std::int32_t& v) { return get(v); }
  BIStream& operator>>(std::uint32_t& v) { return get(v); }
  BIStream& operator>>(long& v) { return getAs<std::int64_t>(v); }
  BIStream& operator>>(unsigned long& v) { return getAs<std::uint64_t>(v); }
  BIStream& operator>>(long long& v) { return getAs<std::int64_t>(v); }
  BIStream& operator>>(unsigned long long& v) { return getAs<std::uint64_t>(v); }
  BIStream& operator>>(float& v) { return get(v); }
  BIStream& operator>>(double& v) { return get(v); }
  BIStream& operator>>(long double& v) { return getAs<double>(v); }
  // Lengths above maxStringLength set fail and leave the String unchanged
  // (the length word is consumed); a short read empties it.
  BIStream& operator>>(String& s);

  static constexpr std::uint32_t maxStringLength = 65535;

  // The next byte without consuming it, or -1 (also when not usable). A
  // read that fails, rather than meeting the end, sets fail and bad.
  int peek();
  // Copies every remaining byte of this stream's file into another file.
  BIStream& copyTo(File* other);
  // Drops the file's held character.
  int sync();
  // Bytes delivered by the last read.
  std::int32_t count() const { return count_; }
  // The bytes still to be read before the end of the file (a held
  // character included), or -1 when the file cannot tell its size or the
  // stream has failed. Readers bound counts from a file by it before they
  // allocate.
  std::int64_t bytesLeft();
  // The same against the file's size measured before with fileSize(): a
  // reader that bounds many counts by one file measures its size once (on
  // a file on disk each measure asks the system). The file must not have
  // changed size since.
  std::int64_t bytesLeft(std::int32_t fileSize);
  // The file's size, or -1 when it cannot tell or there is no file.
  std::int32_t fileSize();

 private:
  template <typename T>
  BIStream& get(T& v) {
    unsigned char bytes[sizeof(T)];
    read(bytes, static_cast<std::int32_t>(sizeof bytes));
    if (failed()) {
      v = T(0);
    } else {
      v = std::bit_cast<T>(bytes);
    }
    return *this;
  }
  template <typename Wire, typename T>
  BIStream& getAs(T& v) {
    Wire w;
    get(w);
    v = static_cast<T>(w);
    return *this;
  }
  bool inputPrefix();

  std::int32_t count_ = 0;
};
