#include "engine/file/zip/unzip_file.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "engine/file/ram_file.h"
#include "engine/file/zip/mapped_bytes.h"
#include "engine/report/error_record.h"

namespace {

// Skipped bytes of forward seeks land here. One buffer serves every unzip
// file: the program reads files from one thread only.
std::uint8_t* sharedScratch() {
  static std::unique_ptr<std::uint8_t[]> scratch;
  if (!scratch) scratch = std::make_unique<std::uint8_t[]>(UnzipFile::bufferSize);
  return scratch.get();
}

// inflateReset clears the running totals; the totals stay those of the whole
// entry.
void resetKeepingTotals(z_stream& stream) {
  const uLong totalIn = stream.total_in;
  const uLong totalOut = stream.total_out;
  inflateReset(&stream);
  stream.total_in = totalIn;
  stream.total_out = totalOut;
}

}  // namespace

UnzipFile::UnzipFile() : inflater_(std::make_unique<z_stream>()) {}

UnzipFile::~UnzipFile() { close(); }

bool UnzipFile::openInflater(File* source, std::int32_t size) {
  source->retain();
  source_ = source;
  start_ = source->tell();
  size_ = std::max<std::int32_t>(size, 0);
  startPass();
  *inflater_ = z_stream{};
  // Window bits -15: a raw deflate stream, as zip entries store it.
  inflaterReady_ = inflateInit2(inflater_.get(), -15) == Z_OK;
  return inflaterReady_;
}

bool UnzipFile::open(File* source, std::int32_t size, std::int32_t inputBufferSize) {
  // Held across close: opening again on the file already held must not
  // let close free it.
  const ObjectRef kept = ObjectRef::retained(source);
  close();
  if (source == nullptr || inputBufferSize <= 0) return false;
  input_.assign(static_cast<std::size_t>(inputBufferSize), 0);
  if (!openInflater(source, size)) return false;
  inflater_->next_in = input_.data();
  inflater_->avail_in = 0;
  return true;
}

void UnzipFile::close() {
  if (source_ != nullptr) flush();
  if (inflaterReady_) inflateEnd(inflater_.get());
  inflaterReady_ = false;
  if (source_ != nullptr) source_->release();
  source_ = nullptr;
  produced_ = 0;
  checked_ = false;
  damaged_ = false;
  what_.clear();
}

void UnzipFile::startPass() {
  produced_ = 0;
  crc_ = 0;
  crcWhole_ = true;
  damaged_ = false;
}

void UnzipFile::checkAgainst(std::uint32_t crc, std::string what) {
  checked_ = true;
  expectedCrc_ = crc;
  what_ = std::move(what);
}

void UnzipFile::rewindInput() {
  inflater_->next_in = input_.data();
  inflater_->avail_in = 0;
  source_->seek(start_);
}

bool UnzipFile::refillInput() {
  const std::int32_t got = source_->read(input_.data(), static_cast<std::int32_t>(input_.size()));
  if (got <= 0) return false;
  inflater_->next_in = input_.data();
  inflater_->avail_in = static_cast<uInt>(got);
  return true;
}

std::int32_t UnzipFile::read(void* buffer, std::int32_t count) {
  if (source_ == nullptr || !inflaterReady_ || damaged_) return -1;
  // Never more than the entry holds: a stream that unpacks to more than its
  // stated size (or data after its end) cannot make the file longer.
  const std::int64_t room = std::max<std::int64_t>(0, std::min<std::int64_t>(count, size_ - produced_));
  if (room == 0) return 0;
  z_stream& stream = *inflater_;
  stream.next_out = static_cast<Bytef*>(buffer);
  stream.avail_out = static_cast<uInt>(room);
  int result = Z_OK;
  while (stream.avail_out > 0) {
    // Without more input the inflater is still asked: it may owe output
    // after taking in the last compressed bytes (the rest of a match it
    // holds), and answers Z_BUF_ERROR once it has nothing more to give.
    if (stream.avail_in == 0) refillInput();
    result = inflate(&stream, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      resetKeepingTotals(stream);
      break;
    }
    if (result == Z_DATA_ERROR) {
      if (checked_)
        reportWarning("unzip_file", __LINE__, "Archive entry %s cannot be unpacked: %s", what_.c_str(),
                      stream.msg != nullptr ? stream.msg : "damaged deflate data");
      damaged_ = true;
      return -1;
    }
    if (result != Z_OK) break;
  }
  const std::int32_t delivered = static_cast<std::int32_t>(room - stream.avail_out);
  produced_ += delivered;
  if (checked_) {
    if (crcWhole_)
      crc_ = static_cast<std::uint32_t>(
          crc32(crc_, static_cast<const Bytef*>(buffer), static_cast<uInt>(delivered)));
    // No more bytes come once the size is reached, or when the stream has
    // nothing more to give (ended or stalled, its input used up).
    const bool exhausted =
        stream.avail_out > 0 &&
        (result == Z_BUF_ERROR || (result == Z_STREAM_END && stream.avail_in == 0 && !refillInput()));
    if ((produced_ == size_ || exhausted) && !passesCheck(result == Z_STREAM_END)) return -1;
  }
  return delivered;
}

bool UnzipFile::endsAtTheSize() {
  z_stream& stream = *inflater_;
  Bytef past = 0;
  for (;;) {
    stream.next_out = &past;
    stream.avail_out = 1;
    if (stream.avail_in == 0) refillInput();
    const int result = inflate(&stream, Z_NO_FLUSH);
    if (stream.avail_out == 0) return false;
    // The stream's end, or nothing more to give: every byte it had is out.
    if (result != Z_OK) return true;
  }
}

bool UnzipFile::passesCheck(bool streamEnded) {
  const char* what = what_.c_str();
  if (produced_ < size_) {
    reportWarning("unzip_file", __LINE__, "Archive entry %s ends after %lld of its %d bytes", what,
                  static_cast<long long>(produced_), size_);
  } else if (!streamEnded && !endsAtTheSize()) {
    reportWarning("unzip_file", __LINE__, "Archive entry %s unpacks to more than its %d bytes", what, size_);
  } else if (crcWhole_ && crc_ != expectedCrc_) {
    reportWarning("unzip_file", __LINE__, "Archive entry %s does not match its CRC-32", what);
  } else {
    return true;
  }
  damaged_ = true;
  return false;
}

std::int32_t UnzipFile::write(const void* buffer, std::int32_t count) {
  (void)buffer;
  (void)count;
  return -1;
}

std::int32_t UnzipFile::seek(std::int32_t position) {
  if (source_ == nullptr || !inflaterReady_ || position < 0) return -1;
  if (position < produced_) {
    rewindInput();
    inflateReset(inflater_.get());
    startPass();
  }
  std::int64_t skip = position - produced_;
  // Skipped bytes are not read: the CRC of this pass through the entry is
  // not worked out (a reader that picks pieces out of it does not pay for
  // it), and its size is still checked.
  if (skip > 0) crcWhole_ = false;
  std::uint8_t* scratch = sharedScratch();
  while (skip > 0) {
    const std::int32_t chunk = static_cast<std::int32_t>(std::min<std::int64_t>(skip, bufferSize));
    const std::int32_t got = read(scratch, chunk);
    if (got <= 0) break;
    skip -= got;
    if (got < chunk) break;
  }
  return static_cast<std::int32_t>(produced_);
}

bool UnzipFileRam::open(RamFile* archive, std::int32_t size, std::int32_t inputLength) {
  // Held across close: opening again on the file already held must not
  // let close free it.
  const ObjectRef kept = ObjectRef::retained(archive);
  close();
  if (archive == nullptr) return false;
  if (!openInflater(archive, size)) return false;
  const std::int32_t available = start_ >= 0 && start_ <= archive->size() ? archive->size() - start_ : 0;
  mappedLength_ = std::clamp(inputLength, 0, available);
  mapped_ = zip_detail::mappedBytes(*archive) + (mappedLength_ > 0 ? start_ : 0);
  rewindInput();
  return true;
}

void UnzipFileRam::rewindInput() {
  // zlib never writes through next_in.
  inflater_->next_in = const_cast<Bytef*>(mapped_);
  inflater_->avail_in = static_cast<uInt>(mappedLength_);
}
