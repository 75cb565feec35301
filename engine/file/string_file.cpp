/*
 * Reads and writes a String at a movable position, lengthening it when a write ends past its
 * content. Seeks check nothing against the content, so read and write test the position themselves
 * before they touch any bytes.
 */
#include "engine/file/string_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr std::int32_t maxInt = std::numeric_limits<std::int32_t>::max();

std::int32_t clampToInt(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(), maxInt));
}

}  // namespace

std::int32_t StringFile::size() {
  // A longer content is reported as the largest int, so the cast cannot turn negative.
  return static_cast<std::int32_t>(std::min<std::uint32_t>(content_.length(), maxInt));
}

std::int32_t StringFile::read(void* buffer, std::int32_t count) {
  std::int32_t length = size();
  // Nothing moves while the position lies outside the content.
  if (count <= 0 || position_ < 0 || position_ >= length) return 0;
  std::int32_t n = std::min(count, length - position_);
  std::memcpy(buffer, content_.text() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

std::int32_t StringFile::write(const void* buffer, std::int32_t count) {
  if (count <= 0 || position_ < 0) return 0;
  // The content cannot grow past the largest position.
  count = std::min(count, maxInt - position_);
  if (count == 0) return 0;
  std::int32_t end = position_ + count;
  // Growing comes before writableText, so the pointer covers the full new length. With 3 bytes,
  // position 5 and count 2, the content grows to 7 and bytes 3 and 4 stay zero.
  if (size() < end) content_.resize(static_cast<std::uint32_t>(end), 0);
  // Copy on write: other holders of the String keep the old content.
  char* text = content_.writableText();
  std::memmove(text + position_, buffer, static_cast<std::size_t>(count));
  position_ = end;
  return count;
}

// A position outside the content is kept and answered as it is, even a negative one.
std::int32_t StringFile::seek(std::int32_t position) {
  position_ = position;
  return position_;
}

std::int32_t StringFile::seekRelative(std::int32_t offset) {
  position_ = clampToInt(static_cast<std::int64_t>(position_) + offset);
  return position_;
}

std::int32_t StringFile::seekFromEnd(std::int32_t offset) {
  position_ = clampToInt(static_cast<std::int64_t>(size()) + offset);
  return position_;
}
