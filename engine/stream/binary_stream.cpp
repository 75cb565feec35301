#include "engine/stream/binary_stream.h"

#include <algorithm>
#include <vector>

#include "engine/file/file.h"
#include "engine/string/string.h"

BOStream::BOStream(bool retain, File* file) { attach(retain, file); }

bool BOStream::outputPrefix() {
  if (state_ != 0) {
    state_ |= fail;
    return false;
  }
  return true;
}

void BOStream::outputSuffix() {
  width_ = 0;
  if (flags_ & unitBuffer) dropHeldChar();
}

BOStream& BOStream::write(const void* bytes, std::int32_t count) {
  if (!outputPrefix()) return *this;
  if (file_->write(bytes, count) != count) state_ |= fail | bad;
  outputSuffix();
  return *this;
}

BOStream& BOStream::operator<<(const String& s) {
  std::uint32_t length = s.length();
  // No reader takes a longer String: written, it would make a record that
  // never reads back (a lost save, reported as written).
  if (length > BIStream::maxStringLength) {
    state_ |= fail;
    return *this;
  }
  write(&length, 4);
  return write(s.text(), static_cast<std::int32_t>(length));
}

BOStream& BOStream::copyFrom(File* other) {
  if (!outputPrefix()) return *this;
  if (other == nullptr) {
    state_ |= fail;
    return *this;
  }
  // Whole blocks instead of one character at a time; the other file's held
  // character comes first, as getChar would deliver it. A source whose read
  // fails is not copied whole, and fails the copy as a failed put does.
  dropHeldChar();
  if (copyRemaining(*other, *file_) != CopyResult::copied) state_ |= fail;
  outputSuffix();
  return *this;
}

BOStream& BOStream::flush() {
  dropHeldChar();
  return *this;
}

BIStream::BIStream() { addInitialFlags(skipWhite); }

BIStream::BIStream(bool retain, File* file) {
  addInitialFlags(skipWhite);
  attach(retain, file);
}

bool BIStream::inputPrefix() {
  count_ = 0;
  if (state_ != 0) {
    state_ |= fail;
    return false;
  }
  return true;
}

BIStream& BIStream::read(void* bytes, std::int32_t count) {
  if (!inputPrefix()) return *this;
  if (count <= 0) return *this;
  std::int32_t delivered = file_->getBytes(bytes, count);
  count_ = delivered;
  if (delivered < count) state_ |= end | fail;
  return *this;
}

BIStream& BIStream::operator>>(bool& v) {
  std::uint8_t byte;
  get(byte);
  v = byte != 0;
  return *this;
}

BIStream& BIStream::operator>>(String& s) {
  std::uint32_t length;
  get(length);
  if (failed()) {
    // The length itself could not be read: nothing to keep.
    s = String();
    return *this;
  }
  if (length > maxStringLength) {
    state_ |= fail;
    return *this;
  }
  // Small strings come off the stack; longer ones through one scratch block.
  char small[256];
  std::vector<char> large;
  char* buffer = small;
  if (length > sizeof small) {
    large.resize(length);
    buffer = large.data();
  }
  read(buffer, static_cast<std::int32_t>(length));
  if (failed()) {
    s = String();
  } else {
    s = String::fromBytes(buffer, length);
  }
  return *this;
}

int BIStream::peek() {
  if (state_ != 0) return -1;
  return checkedChar(file_->peekChar());
}

BIStream& BIStream::copyTo(File* other) {
  if (state_ != 0) {
    state_ |= fail;
    return *this;
  }
  if (other == nullptr) {
    state_ |= fail;
    return *this;
  }
  // A failed put does not end the copy: the rest of this file is consumed
  // either way, so the stream ends up at the end as the caller expects. A
  // read that fails is no end of the data: the copy is not whole and fails.
  if (copyRemaining(*file_, *other, OnWriteFailure::goOn) != CopyResult::copied) state_ |= fail;
  return *this;
}

std::int64_t BIStream::bytesLeft() {
  if (file_ == nullptr || failed()) return -1;
  return bytesLeft(file_->size());
}

std::int32_t BIStream::fileSize() { return file_ == nullptr ? -1 : file_->size(); }

std::int64_t BIStream::bytesLeft(std::int32_t size) {
  if (file_ == nullptr || failed()) return -1;
  const std::int32_t position = file_->tell();
  if (size < 0 || position < 0) return -1;
  const std::int64_t left = std::int64_t{size} - position + (file_->holdsChar() ? 1 : 0);
  return left < 0 ? 0 : left;
}

int BIStream::sync() {
  dropHeldChar();
  return 0;
}
