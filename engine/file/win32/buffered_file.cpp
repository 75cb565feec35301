/*
 * Keeps one window of the source in memory, from file position bufferStart_ up to but not
 * including bufferEnd_, and copies between it and the caller at position_. A read that misses the
 * window sends pending bytes out, then refills it at position_. A write lands in the window and
 * sets written_, and writeOut passes the bytes on when the window fills, has to move or is
 * flushed. Positions count from base_, which seekSource adds just before a transfer.
 */
#include "engine/file/win32/buffered_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {
constexpr std::int32_t maxPosition = std::numeric_limits<std::int32_t>::max();
}

BufferedFile::~BufferedFile() { close(); }

bool BufferedFile::attach(File* source, std::int32_t bufferSize, std::int32_t startPosition,
                          std::int32_t length) {
  // Held across close: opening again on the file already held must not
  // let close free it.
  const ObjectRef kept = ObjectRef::retained(source);
  close();
  if (source == nullptr || bufferSize < 1) return false;
  source->retain();
  source_ = source;
  // The base is taken from where the source stands now, so the caller positions the source before
  // attaching. A source that answers a negative position counts as starting at 0.
  std::int32_t base = source->tell();
  base_ = base < 0 ? 0 : base;
  buffer_.assign(static_cast<std::size_t>(bufferSize), 0);
  position_ = startPosition < 0 ? 0 : startPosition;
  // An empty window at the start position makes the first read go to the source.
  bufferStart_ = bufferEnd_ = position_;
  length_ = length < 0 ? -1 : length;
  written_ = false;
  held = -1;
  return true;
}

void BufferedFile::close() {
  if (source_ != nullptr) {
    flush();
    source_->release();
    source_ = nullptr;
  }
  buffer_.clear();
  buffer_.shrink_to_fit();
  bufferStart_ = bufferEnd_ = position_ = base_ = 0;
  length_ = -1;
  written_ = false;
  held = -1;
}

bool BufferedFile::seekSource(std::int32_t position) {
  // Added in 64 bits, since base and position can together pass the 32-bit range. With base 512,
  // position 100 becomes source offset 612.
  std::int64_t target = static_cast<std::int64_t>(base_) + position;
  if (target < 0 || target > maxPosition) return false;
  std::int32_t t = static_cast<std::int32_t>(target);
  // A source that cannot seek is still usable while it stands where needed.
  return source_->seek(t) == t || source_->tell() == t;
}

bool BufferedFile::writeOut() {
  if (!written_ || bufferEnd_ <= bufferStart_) {
    written_ = false;
    return true;
  }
  std::int32_t count = bufferEnd_ - bufferStart_;
  if (!seekSource(bufferStart_)) return false;
  if (source_->write(buffer_.data(), count) != count) return false;
  written_ = false;
  // The window empties at its old end, so sequential writing carries on there: after 0 to 4096 has
  // gone out, the next byte at 4096 becomes buffer index 0. On the failures above, window and mark
  // stay as they are for another try.
  bufferStart_ = bufferEnd_;
  return true;
}

std::int32_t BufferedFile::transferable(std::int32_t count) const {
  // With a bound of 100 and position 90, a count of 20 is cut to 10. At 100 or beyond the answer
  // is 0, so the subtraction below cannot go negative.
  std::int32_t limit = length_ >= 0 ? length_ : maxPosition;
  if (position_ >= limit) return 0;
  return std::min(count, limit - position_);
}

std::int32_t BufferedFile::read(void* buffer, std::int32_t count) {
  if (source_ == nullptr || count < 0 || position_ < 0) return -1;
  count = transferable(count);
  auto* out = static_cast<std::uint8_t*>(buffer);
  const std::int32_t capacity = static_cast<std::int32_t>(buffer_.size());
  std::int32_t copied = 0;
  while (copied < count) {
    if (position_ >= bufferStart_ && position_ < bufferEnd_) {
      std::int32_t n = std::min(bufferEnd_ - position_, count - copied);
      std::memcpy(out + copied, buffer_.data() + (position_ - bufferStart_), static_cast<std::size_t>(n));
      position_ += n;
      copied += n;
      continue;
    }
    // Pending bytes go out first: the refill reuses the buffer.
    if (!writeOut()) return -1;
    // Emptied before the source is asked, so a failed refill cannot leave old bytes passing for
    // those at the new position.
    bufferStart_ = bufferEnd_ = position_;
    if (!seekSource(position_)) return -1;
    std::int32_t want = transferable(capacity);
    std::int32_t got = source_->read(buffer_.data(), want);
    if (got < 0) return -1;
    bufferEnd_ = position_ + std::min(got, want);
    if (got == 0) break;
  }
  return copied;
}

std::int32_t BufferedFile::write(const void* buffer, std::int32_t count) {
  if (source_ == nullptr || count < 0 || position_ < 0) return -1;
  count = transferable(count);
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  const std::int32_t capacity = static_cast<std::int32_t>(buffer_.size());
  std::int32_t taken = 0;
  while (taken < count) {
    // The window can take bytes inside it or right at its end. With 100 to 150 buffered, position
    // 150 appends, but 160 would leave ten unset bytes in between that would later be written out,
    // so a new window starts there.
    if (position_ < bufferStart_ || position_ > bufferEnd_ || position_ - bufferStart_ >= capacity) {
      if (!writeOut()) return taken > 0 ? taken : -1;
      bufferStart_ = bufferEnd_ = position_;
    }
    std::int64_t room = static_cast<std::int64_t>(bufferStart_) + capacity - position_;
    std::int32_t n = static_cast<std::int32_t>(std::min<std::int64_t>(room, count - taken));
    std::memcpy(buffer_.data() + (position_ - bufferStart_), in + taken, static_cast<std::size_t>(n));
    // The mark covers the whole window, including bytes that came from a read. Changing 5 bytes in
    // a full 4096-byte window therefore sends all 4096 back at once through the check below.
    written_ = true;
    position_ += n;
    taken += n;
    if (position_ > bufferEnd_) bufferEnd_ = position_;
    // The bytes already taken still count when this fails: they stay pending, and the next write
    // or flush tries them again.
    if (bufferEnd_ - bufferStart_ == capacity && !writeOut()) return taken;
  }
  return taken;
}

std::int32_t BufferedFile::flush() {
  if (source_ == nullptr) return -1;
  if (!written_ || bufferEnd_ <= bufferStart_) return 0;
  return writeOut() ? 0 : -1;
}

std::int32_t BufferedFile::seek(std::int32_t position) {
  if (source_ == nullptr || position < 0) return -1;
  position_ = position;
  return position_;
}

std::int32_t BufferedFile::seekRelative(std::int32_t offset) {
  if (source_ == nullptr) return -1;
  std::int64_t target = static_cast<std::int64_t>(position_) + offset;
  if (target < 0 || target > maxPosition) return -1;
  return seek(static_cast<std::int32_t>(target));
}

std::int32_t BufferedFile::seekFromEnd(std::int32_t offset) {
  std::int32_t end = size();
  if (end < 0) return -1;
  std::int64_t target = static_cast<std::int64_t>(end) + offset;
  if (target < 0 || target > maxPosition) return -1;
  return seek(static_cast<std::int32_t>(target));
}

std::int32_t BufferedFile::size() {
  if (source_ == nullptr) return -1;
  if (length_ >= 0) return length_;
  std::int32_t sourceSize = source_->size();
  if (sourceSize < 0) return -1;
  std::int32_t size = std::max(sourceSize - base_, 0);
  // Pending bytes may reach past the source's end. A source of 1000 bytes with base 200 gives 800,
  // but bytes waiting up to position 850 make it 850.
  if (written_) size = std::max(size, bufferEnd_);
  return size;
}

std::int32_t BufferedFile::tell() { return source_ == nullptr ? -1 : position_; }
