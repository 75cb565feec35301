/*
 * Keeps a counted reference to a File beside a state word and formatting fields. Copying,
 * assignment and attach each gain a reference for a non-null file, and the destructor gives it
 * back. The seeks and tell share one path: drop the held character, move the file, turn a -1 into
 * fail. The format setters return the old value so a caller can restore it.
 */
#include "engine/stream/stream.h"

#include "engine/file/file.h"

Stream::Stream() = default;

Stream::Stream(const Stream& other)
    : file_(other.file_),
      state_(other.state_),
      flags_(other.flags_),
      precision_(other.precision_),
      fill_(other.fill_),
      width_(other.width_),
      initialFlags_(other.initialFlags_) {
  if (file_ != nullptr) file_->retain();
}

Stream& Stream::operator=(const Stream& other) {
  if (this == &other) return *this;
  // Retain before releasing: the two may share the file.
  if (other.file_ != nullptr) other.file_->retain();
  if (file_ != nullptr) file_->release();
  file_ = other.file_;
  state_ = other.state_;
  flags_ = other.flags_;
  precision_ = other.precision_;
  fill_ = other.fill_;
  width_ = other.width_;
  initialFlags_ = other.initialFlags_;
  return *this;
}

Stream::~Stream() {
  state_ = bad;
  if (file_ != nullptr) file_->release();
  file_ = nullptr;
}

void Stream::attach(bool retain, File* file) {
  if (file != nullptr && retain) file->retain();
  File* old = file_;
  file_ = file;
  // Released last: reattaching the held file with retain takes a count of 1 to 2 and back to 1,
  // never through 0.
  if (old != nullptr) old->release();
  flags_ = initialFlags_;
  precision_ = 6;
  fill_ = ' ';
  width_ = 0;
  state_ = file_ != nullptr ? 0 : bad;
}

void Stream::addInitialFlags(int bits) {
  initialFlags_ |= bits;
  // Set in both words: flags_ takes effect now, initialFlags_ brings the bits back when attach
  // resets flags_.
  flags_ |= bits;
}

int Stream::checkedChar(int c) {
  if (c < 0 && file_ != nullptr && file_->lastReadFailed()) state_ |= fail | bad;
  return c;
}

void Stream::dropHeldChar() {
  // Putting the "no character" value clears the look-ahead without writing.
  if (file_ != nullptr) file_->putChar(-1);
}

Stream& Stream::seek(std::int32_t position) {
  if (file_ == nullptr) {
    state_ |= fail;
    return *this;
  }
  dropHeldChar();
  // Success clears nothing: an end or fail bit set earlier stays until clearState, attach or an
  // assignment replaces the state.
  if (file_->seek(position) == -1) state_ |= fail;
  return *this;
}

Stream& Stream::seekRelative(std::int32_t offset) {
  if (file_ == nullptr) {
    state_ |= fail;
    return *this;
  }
  dropHeldChar();
  if (file_->seekRelative(offset) == -1) state_ |= fail;
  return *this;
}

Stream& Stream::seekFromEnd(std::int32_t offset) {
  if (file_ == nullptr) {
    state_ |= fail;
    return *this;
  }
  dropHeldChar();
  if (file_->seekFromEnd(offset) == -1) state_ |= fail;
  return *this;
}

std::int32_t Stream::tell() {
  if (file_ == nullptr) {
    state_ |= fail;
    return -1;
  }
  dropHeldChar();
  // A relative move by 0 leaves the position alone and returns it.
  std::int32_t position = file_->seekRelative(0);
  if (position == -1) state_ |= fail;
  return position;
}

int Stream::setFlags(int flags) {
  int old = flags_;
  flags_ = flags;
  return old;
}

int Stream::setPrecision(int precision) {
  int old = precision_;
  precision_ = precision;
  return old;
}

char Stream::setFill(char fill) {
  char old = fill_;
  fill_ = fill;
  return old;
}

int Stream::setWidth(int width) {
  int old = width_;
  width_ = width;
  return old;
}
