#pragma once
// The bytes of a tagged block as the entity stream reads it: the walk over
// the record table reads ahead in large pieces and keeps what it read (the
// records' payloads with their headers), so that the fields decode their
// payloads from memory instead of seeking and reading value by value. A
// block larger than the window, or a record too large to keep, is read from
// the input as before.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/string/string.h"

class BIStream;
struct TagEntry;

// A payload being decoded: never reads past its end.
class Payload {
 public:
  Payload(const unsigned char* data, std::uint32_t size) : at_(data), left_(size) {}

  std::uint32_t left() const { return left_; }

  bool bytes(void* out, std::uint32_t count) {
    if (count > left_) return false;
    std::memcpy(out, at_, count);
    at_ += count;
    left_ -= count;
    return true;
  }
  template <typename T>
  bool get(T& value) {
    return bytes(&value, sizeof value);
  }
  // A text as the binary streams write a String: u32 length, then the
  // bytes, which must lie within the payload. Any length the payload can
  // hold reads, far past the 65,535 characters of the stream's own String
  // read: everything a writer wrote must read back.
  bool text(String& out) {
    std::uint32_t length = 0;
    if (!get(length) || length > left_) return false;
    out = length > 0 ? String::fromBytes(at_, length) : String();
    at_ += length;
    left_ -= length;
    return true;
  }
  // The same, except that a text already holding those bytes is kept as
  // it is: an entity read over its own defaults, or a copy, makes no new
  // block for them.
  bool textOver(String& out) {
    std::uint32_t length = 0;
    if (!get(length) || length > left_) return false;
    if (length != out.length() || (length > 0 && std::memcmp(out.text(), at_, length) != 0))
      out = length > 0 ? String::fromBytes(at_, length) : String();
    at_ += length;
    left_ -= length;
    return true;
  }

 private:
  const unsigned char* at_;
  std::uint32_t left_;
};

class RecordBytes {
 public:
  // At most this much of a block is kept in memory.
  static constexpr std::uint32_t windowLimit = 1u << 20;

  // Starts a walk at the input's position (after the record count); dataEnd
  // is the size of the data, or -1 when the input cannot say.
  void start(BIStream& input, std::int64_t position, std::int64_t dataEnd);
  // The next bytes of the walk. False (the input failed) when the data
  // ends first.
  bool read(void* out, std::uint32_t count) {
    if (keeping_ && cursor_ + count <= held_) {
      std::memcpy(out, window_.get() + cursor_, count);
      cursor_ += count;
      return true;
    }
    return readMore(out, count);
  }
  // Steps over a payload: within the bytes already kept, at once.
  void skip(std::uint32_t count) {
    if (keeping_ && cursor_ + count <= held_ && cursor_ + count <= windowLimit) {
      cursor_ += count;
      return;
    }
    skipMore(count);
  }
  // Where the walk stands in the input.
  std::int64_t position() const { return windowStart_ + cursor_; }
  // Leaves the input at the walk's position.
  void finish();

  // The payload of a record of the walk (at most the record size limit),
  // from memory when the walk kept it, else read from the input; null when
  // the input failed.
  const unsigned char* payload(const TagEntry& entry);

 private:
  bool readMore(void* out, std::uint32_t count);
  void skipMore(std::uint32_t count);
  // Makes count bytes from the cursor available in the window.
  bool fill(std::uint32_t count);

  BIStream* input_ = nullptr;
  std::int64_t dataEnd_ = -1;
  // The window holds `held_` of the input's bytes from windowStart_ (room
  // for `capacity_`, never cleared: every byte used was read); the input
  // stands at the window's end while the walk keeps bytes, at position()
  // once it stopped.
  std::unique_ptr<unsigned char[]> window_;
  std::int64_t capacity_ = 0;
  std::int64_t held_ = 0;
  std::int64_t windowStart_ = 0;
  std::int64_t cursor_ = 0;
  bool keeping_ = true;
  std::vector<unsigned char> scratch_;
};
