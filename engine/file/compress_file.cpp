#include "engine/file/compress_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

#define ZLIB_CONST
#include <zlib.h>

namespace {

constexpr std::int32_t compressMaxInt = std::numeric_limits<std::int32_t>::max();

void putLength(std::uint8_t* out, std::uint32_t value) {
  out[0] = static_cast<std::uint8_t>(value);
  out[1] = static_cast<std::uint8_t>(value >> 8);
  out[2] = static_cast<std::uint8_t>(value >> 16);
  out[3] = static_cast<std::uint8_t>(value >> 24);
}

}  // namespace

CompressFile::~CompressFile() { close(); }

bool CompressFile::open(File* target, std::int32_t bufferSize) {
  // Held across close: opening again on the file already held must not
  // let close free it.
  const ObjectRef kept = ObjectRef::retained(target);
  close();
  if (target == nullptr || bufferSize <= 0) return false;
  target->retain();
  target_ = target;
  stream_ = new z_stream{};
  stream_->zalloc = Z_NULL;
  stream_->zfree = Z_NULL;
  stream_->opaque = Z_NULL;
  if (deflateInit2(stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    delete stream_;
    stream_ = nullptr;
    teardown();
    return false;
  }
  output_.assign(static_cast<std::size_t>(bufferSize), 0);
  stream_->next_out = output_.data();
  stream_->avail_out = static_cast<uInt>(bufferSize);
  count_ = 0;
  finished_ = false;

  std::uint8_t length[4];
  putLength(length, 0);
  // Without its length word the body could never be patched or read back.
  if (target_->write(length, 4) != 4) {
    teardown();
    return false;
  }
  dataStart_ = target_->tell();
  if (dataStart_ < 4) {
    teardown();
    return false;
  }
  return true;
}

void CompressFile::close() {
  if (isOpen()) flush();
  teardown();
}

void CompressFile::teardown() {
  if (stream_ != nullptr) {
    deflateEnd(stream_);
    delete stream_;
    stream_ = nullptr;
  }
  if (target_ != nullptr) {
    File* target = target_;
    target_ = nullptr;
    target->release();
  }
  scratch_.clear();
  output_.clear();
  dataStart_ = 0;
  count_ = 0;
  finished_ = false;
  targetFailed_ = false;
}

bool CompressFile::writeOutput() {
  if (targetFailed_) return false;
  std::int32_t produced = static_cast<std::int32_t>(output_.size() - stream_->avail_out);
  std::int32_t taken = produced > 0 ? target_->write(output_.data(), produced) : 0;
  if (taken != produced) {
    // A target that failed may have kept any part of the bytes: whatever
    // followed could land anywhere in the stream, so the body is lost.
    if (taken < 0 || taken > produced) {
      targetFailed_ = true;
      return false;
    }
    // What the target took is out for good; the rest goes first next time,
    // so that going on neither repeats nor skips stream bytes.
    std::int32_t rest = produced - taken;
    std::memmove(output_.data(), output_.data() + taken, static_cast<std::size_t>(rest));
    stream_->next_out = output_.data() + rest;
    stream_->avail_out = static_cast<uInt>(output_.size() - static_cast<std::size_t>(rest));
    return false;
  }
  stream_->next_out = output_.data();
  stream_->avail_out = static_cast<uInt>(output_.size());
  return true;
}

int CompressFile::setLevel(int level) {
  if (target_ == nullptr) return 0;
  if (stream_ == nullptr || finished_ || targetFailed_) return -1;
  for (;;) {
    if (stream_->avail_out == 0 && !writeOutput()) return -1;
    int result = deflateParams(stream_, level, Z_DEFAULT_STRATEGY);
    if (result == Z_OK) return 0;
    // The pending data needs more output room before the level can change.
    if (result != Z_BUF_ERROR || stream_->avail_out != 0) return -1;
  }
}

std::int32_t CompressFile::read(void*, std::int32_t) { return -1; }

std::int32_t CompressFile::write(const void* buffer, std::int32_t count) {
  if (!isOpen() || finished_ || targetFailed_ || count < 0) return -1;
  if (count == 0) return 0;
  stream_->next_in = static_cast<const Bytef*>(buffer);
  stream_->avail_in = static_cast<uInt>(count);
  bool failed = false;
  while (stream_->avail_in > 0) {
    if (stream_->avail_out == 0 && !writeOutput()) break;
    int result = deflate(stream_, Z_NO_FLUSH);
    if (result == Z_OK) continue;
    if (result != Z_STREAM_END) failed = true;
    break;
  }
  std::int32_t left = static_cast<std::int32_t>(stream_->avail_in);
  // The caller's buffer is not ours to keep pointing at.
  stream_->next_in = Z_NULL;
  stream_->avail_in = 0;
  count_ = static_cast<std::uint32_t>(stream_->total_in);
  if (failed) return -1;
  return count - left;
}

bool CompressFile::patchLength() {
  count_ = static_cast<std::uint32_t>(stream_->total_in);
  std::int32_t here = target_->tell();
  if (here < 0) return false;
  std::int32_t wordAt = dataStart_ - 4;
  // Writing the word anywhere but over the old one would corrupt the body.
  if (target_->seek(wordAt) != wordAt) {
    target_->seek(here);
    return false;
  }
  std::uint8_t length[4];
  putLength(length, count_);
  bool written = target_->write(length, 4) == 4;
  return target_->seek(here) == here && written;
}

std::int32_t CompressFile::flush() {
  if (!isOpen() || targetFailed_) return -1;
  if (!finished_) {
    bool passFinished = false;
    for (;;) {
      if (!writeOutput()) return -1;
      if (passFinished) break;
      bool wasEmpty = stream_->avail_out == output_.size();
      int result = deflate(stream_, Z_FINISH);
      if (result == Z_BUF_ERROR && wasEmpty) result = Z_OK;
      if (result != Z_OK && result != Z_STREAM_END) return -1;
      passFinished = stream_->avail_out > 0 || result == Z_STREAM_END;
    }
    finished_ = true;
  }
  return patchLength() ? 0 : -1;
}

std::int32_t CompressFile::seek(std::int32_t position) {
  if (!isOpen()) return -1;
  std::int64_t gap = static_cast<std::int64_t>(position) - count_;
  if (gap < 0) return -1;
  if (gap > 0) {
    scratch_.resize(static_cast<std::size_t>(std::min<std::int64_t>(gap, static_cast<std::int64_t>(output_.size()))));
    while (gap > 0) {
      std::int32_t piece = static_cast<std::int32_t>(std::min<std::int64_t>(gap, static_cast<std::int64_t>(scratch_.size())));
      std::int32_t written = write(scratch_.data(), piece);
      if (written > 0) gap -= written;
      if (written != piece) break;
    }
  }
  return tell();
}

std::int32_t CompressFile::size() { return tell(); }

std::int32_t CompressFile::tell() {
  if (!isOpen()) return -1;
  return static_cast<std::int32_t>(std::min<std::uint32_t>(count_, compressMaxInt));
}
