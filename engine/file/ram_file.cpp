/*
 * Moves bytes between a caller's buffer and a fixed block, starting at a position that seeks may
 * leave outside the block. Reads and writes both take their length from transferable, and the
 * three seeks all end in setPosition.
 */
#include "engine/file/ram_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

bool RamFile::open(void* data, std::int32_t size) {
  data_ = static_cast<std::uint8_t*>(data);
  size_ = data_ != nullptr ? std::max<std::int32_t>(size, 0) : 0;
  position_ = 0;
  held = -1;
  return true;
}

std::int32_t RamFile::transferable(std::int32_t count) const {
  if (count <= 0 || position_ < 0 || position_ >= size_) return 0;
  // The check above puts position_ inside the block, so the difference is at least 1 and cannot
  // overflow.
  return std::min(count, size_ - position_);
}

std::int32_t RamFile::read(void* buffer, std::int32_t count) {
  std::int32_t n = transferable(count);
  if (n == 0) return 0;
  std::memcpy(buffer, data_ + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

std::int32_t RamFile::write(const void* buffer, std::int32_t count) {
  std::int32_t n = transferable(count);
  if (n == 0) return 0;
  // Unlike memcpy, memmove allows the source to overlap the block.
  std::memmove(data_ + position_, buffer, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

std::int32_t RamFile::setPosition(std::int64_t position) {
  // A position beyond the range of an int cannot be kept exactly; it stays
  // outside the block all the same.
  position = std::clamp<std::int64_t>(position, std::numeric_limits<std::int32_t>::min(),
                                      std::numeric_limits<std::int32_t>::max());
  // Stored before the range check: in a block of 10, seekRelative(5) from 8 answers -1 but leaves
  // 13, and seekRelative(-4) then answers 9.
  position_ = static_cast<std::int32_t>(position);
  if (position < 0 || position > size_) return -1;
  return position_;
}

std::int32_t RamFile::seek(std::int32_t position) { return setPosition(position); }

std::int32_t RamFile::seekRelative(std::int32_t offset) {
  return setPosition(static_cast<std::int64_t>(position_) + offset);
}

std::int32_t RamFile::seekFromEnd(std::int32_t offset) {
  return setPosition(static_cast<std::int64_t>(size_) + offset);
}
