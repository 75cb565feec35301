#pragma once
// Gathers the small pieces of the records a stream writes (names, types,
// sizes, payloads) and hands them to the output stream in large writes: a
// field costs a few stores instead of a call into the file per value.
// Pieces too large for the buffer go straight through, after what was
// gathered before them. Whoever writes to the output itself, or asks it for
// its position, flushes first.

#include <cstdint>
#include <cstring>

#include "engine/stream/binary_stream.h"
#include "engine/string/string.h"

class StagedOutput {
 public:
  StagedOutput() = default;
  explicit StagedOutput(BOStream& output) : output_(&output) {}
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;
  ~StagedOutput() { flush(); }

  BOStream* output() const { return output_; }
  // Every byte handed to it so far, gathered or passed on: the distance
  // between two counts is what went to the output in between.
  std::int64_t count() const { return passed_ + static_cast<std::int64_t>(used_); }
  // Flushes what was gathered for the previous output.
  void attach(BOStream* output) {
    flush();
    output_ = output;
  }

  void bytes(const void* data, std::size_t count) {
    if (used_ + count > sizeof buffer_) {
      flush();
      if (count > sizeof buffer_) {
        if (output_ != nullptr) output_->write(data, static_cast<std::int32_t>(count));
        passed_ += static_cast<std::int64_t>(count);
        return;
      }
    }
    std::memcpy(buffer_ + used_, data, count);
    used_ += count;
  }
  // Room for `count` bytes (at most the buffer's size) that the caller
  // fills at once: one check for a whole fixed-size record.
  unsigned char* reserve(std::size_t count) {
    if (used_ + count > sizeof buffer_) flush();
    unsigned char* room = buffer_ + used_;
    used_ += count;
    return room;
  }
  // One value as its little-endian bytes.
  template <typename T>
  void put(T value) {
    static_assert(sizeof(T) <= 8);
    if (used_ + sizeof value > sizeof buffer_) flush();
    std::memcpy(buffer_ + used_, &value, sizeof value);
    used_ += sizeof value;
  }
  // A text as the binary streams write a String: u32 length, the bytes.
  void text(const char* characters, std::uint32_t length) {
    put(length);
    bytes(characters, length);
  }
  void text(const String& s) { text(s.text(), s.length()); }
  // A record payload as the entity stream sizes it: the size word, then a
  // scalar's bytes, or a text's length word and characters.
  template <typename T>
  void sized(T value) {
    static_assert(sizeof(T) == 4, "a four-byte scalar");
    unsigned char* at = reserve(8);
    const std::uint32_t size = sizeof value;
    std::memcpy(at, &size, 4);
    std::memcpy(at + 4, &value, 4);
  }
  void sizedText(const String& s) {
    const std::uint32_t length = s.length();
    put(4 + length);
    text(s.text(), length);
  }

  void flush() {
    if (used_ > 0 && output_ != nullptr) output_->write(buffer_, static_cast<std::int32_t>(used_));
    passed_ += static_cast<std::int64_t>(used_);
    used_ = 0;
  }

 private:
  BOStream* output_ = nullptr;
  std::size_t used_ = 0;
  std::int64_t passed_ = 0;
  unsigned char buffer_[2048];
};
