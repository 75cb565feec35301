#include "engine/file/uncompress_file.h"

#include <algorithm>
#include <limits>

#define ZLIB_CONST
#include <zlib.h>

namespace {

constexpr std::int32_t uncompressMaxInt = std::numeric_limits<std::int32_t>::max();

}  // namespace

UncompressFile::~UncompressFile() { close(); }

bool UncompressFile::open(File* source, std::int32_t bufferSize) {
  // Held across close: opening again on the file already held must not
  // let close free it.
  const ObjectRef kept = ObjectRef::retained(source);
  close();
  if (source == nullptr || bufferSize <= 0) return false;
  source->retain();
  source_ = source;
  stream_ = new z_stream{};
  stream_->zalloc = Z_NULL;
  stream_->zfree = Z_NULL;
  stream_->opaque = Z_NULL;
  stream_->next_in = Z_NULL;
  stream_->avail_in = 0;
  if (inflateInit2(stream_, 15) != Z_OK) {
    delete stream_;
    stream_ = nullptr;
    close();
    return false;
  }
  input_.assign(static_cast<std::size_t>(bufferSize), 0);
  stream_->next_in = input_.data();
  stream_->avail_in = 0;

  std::uint8_t length[4];
  // A source that ends inside the length word holds no body at all.
  if (source_->read(length, 4) != 4) {
    close();
    return false;
  }
  storedSize_ = static_cast<std::uint32_t>(length[0]) | static_cast<std::uint32_t>(length[1]) << 8 |
                static_cast<std::uint32_t>(length[2]) << 16 | static_cast<std::uint32_t>(length[3]) << 24;
  dataStart_ = source_->tell();
  failed_ = false;
  streamComplete_ = false;
  return true;
}

void UncompressFile::close() {
  if (stream_ != nullptr) {
    inflateEnd(stream_);
    delete stream_;
    stream_ = nullptr;
  }
  if (source_ != nullptr) {
    File* source = source_;
    source_ = nullptr;
    source->release();
  }
  input_.clear();
  scratch_.clear();
  dataStart_ = 0;
  storedSize_ = 0;
  failed_ = false;
  streamComplete_ = false;
}

std::int32_t UncompressFile::read(void* buffer, std::int32_t count) {
  if (!isOpen() || failed_ || count < 0) return -1;
  if (count == 0) return 0;
  stream_->next_out = static_cast<Bytef*>(buffer);
  stream_->avail_out = static_cast<uInt>(count);
  while (stream_->avail_out > 0) {
    if (stream_->avail_in == 0) {
      // A source that fails here ends the read like one that has ended.
      std::int32_t got = source_->read(input_.data(), static_cast<std::int32_t>(input_.size()));
      if (got <= 0) break;
      stream_->next_in = input_.data();
      stream_->avail_in = static_cast<uInt>(std::min<std::int32_t>(got, static_cast<std::int32_t>(input_.size())));
    }
    int result = inflate(stream_, Z_NO_FLUSH);
    // Progress short of the end means a stream, perhaps one following a
    // finished one, is under way.
    if (result != Z_BUF_ERROR) streamComplete_ = result == Z_STREAM_END;
    if (result == Z_STREAM_END) {
      // What follows, if anything, is read as a new zlib stream; the totals
      // keep counting across it so that tell stays right.
      uLong totalIn = stream_->total_in;
      uLong totalOut = stream_->total_out;
      inflateReset(stream_);
      stream_->total_in = totalIn;
      stream_->total_out = totalOut;
      break;
    }
    if (result == Z_OK) continue;
    if (result == Z_BUF_ERROR) break;
    // Corrupt data, a preset dictionary we cannot have, or no memory.
    failed_ = true;
    stream_->next_out = Z_NULL;
    stream_->avail_out = 0;
    return -1;
  }
  std::int32_t left = static_cast<std::int32_t>(stream_->avail_out);
  // The caller's buffer is not ours to keep pointing at.
  stream_->next_out = Z_NULL;
  stream_->avail_out = 0;
  return count - left;
}

std::int32_t UncompressFile::write(const void*, std::int32_t) { return -1; }

bool UncompressFile::rewind() {
  stream_->next_in = input_.data();
  stream_->avail_in = 0;
  inflateReset(stream_);
  streamComplete_ = false;
  if (source_->seek(dataStart_) != dataStart_) {
    failed_ = true;
    return false;
  }
  failed_ = false;
  return true;
}

std::int32_t UncompressFile::seek(std::int32_t position) {
  if (!isOpen() || position < 0) return -1;
  std::int64_t distance;
  if (position < tell()) {
    if (!rewind()) return -1;
    distance = position;
  } else {
    distance = static_cast<std::int64_t>(position) - tell();
  }
  if (distance > 0) {
    scratch_.resize(static_cast<std::size_t>(std::min<std::int64_t>(distance, static_cast<std::int64_t>(input_.size()))));
    while (distance > 0) {
      std::int32_t piece = static_cast<std::int32_t>(std::min<std::int64_t>(distance, static_cast<std::int64_t>(scratch_.size())));
      std::int32_t got = read(scratch_.data(), piece);
      if (got > 0) distance -= got;
      if (got != piece) break;
    }
  }
  return tell();
}

std::int32_t UncompressFile::size() {
  if (!isOpen()) return -1;
  return storedSize_ > static_cast<std::uint32_t>(uncompressMaxInt) ? -1 : static_cast<std::int32_t>(storedSize_);
}

std::int32_t UncompressFile::tell() {
  if (!isOpen()) return -1;
  return static_cast<std::int32_t>(std::min<uLong>(stream_->total_out, static_cast<uLong>(uncompressMaxInt)));
}

std::int32_t UncompressFile::flush() { return isOpen() ? 0 : -1; }
