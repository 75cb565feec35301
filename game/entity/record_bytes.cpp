#include "game/entity/record_bytes.h"

#include <algorithm>

#include "engine/stream/binary_stream.h"
#include "game/entity/tag_table.h"

namespace {

// The first read ahead brings this much, when the data holds it; each
// further one as much as the window already holds, so a block costs a
// couple of reads and little is read past its end.
constexpr std::int64_t firstReadAhead = 512;

// A record read outside the window comes in pieces of this much, then of
// as much as has come.
constexpr std::uint32_t firstScratchPiece = 65536;

}  // namespace

void RecordBytes::start(BIStream& input, std::int64_t position, std::int64_t dataEnd) {
  input_ = &input;
  dataEnd_ = dataEnd;
  held_ = 0;
  windowStart_ = position;
  cursor_ = 0;
  keeping_ = true;
}

bool RecordBytes::fill(std::uint32_t count) {
  const std::int64_t needed = cursor_ + count - held_;
  if (needed <= 0) return true;
  // Without the data's size a read ahead could run past its end and fail
  // the input: every read is then exactly what the walk asks.
  std::int64_t piece = needed;
  if (dataEnd_ >= 0) {
    const std::int64_t available = dataEnd_ - (windowStart_ + held_);
    if (available < needed) {
      input_->setState(Stream::end | Stream::fail);
      return false;
    }
    piece = std::min(std::max({needed, held_, firstReadAhead}), available);
  }
  if (held_ + piece > capacity_) {
    const std::int64_t capacity = std::max(held_ + piece, 2 * capacity_);
    std::unique_ptr<unsigned char[]> grown(new unsigned char[static_cast<std::size_t>(capacity)]);
    if (held_ > 0) std::memcpy(grown.get(), window_.get(), static_cast<std::size_t>(held_));
    window_ = std::move(grown);
    capacity_ = capacity;
  }
  input_->read(window_.get() + held_, static_cast<std::int32_t>(piece));
  if (input_->failed()) return false;
  held_ += piece;
  return true;
}

bool RecordBytes::readMore(void* out, std::uint32_t count) {
  if (!keeping_) {
    input_->read(out, static_cast<std::int32_t>(count));
    cursor_ += count;
    return !input_->failed();
  }
  if (!fill(count)) return false;
  std::memcpy(out, window_.get() + cursor_, count);
  cursor_ += count;
  return true;
}

void RecordBytes::skipMore(std::uint32_t count) {
  if (keeping_ && cursor_ + count <= windowLimit) {
    if (fill(count)) cursor_ += count;
    return;
  }
  // Too much to keep: from here the walk reads from the input itself.
  keeping_ = false;
  cursor_ += count;
  input_->seek(static_cast<std::int32_t>(position()));
}

void RecordBytes::finish() {
  if (keeping_ && input_ != nullptr && !input_->failed()) input_->seek(static_cast<std::int32_t>(position()));
}

const unsigned char* RecordBytes::payload(const TagEntry& entry) {
  const std::int64_t start = std::int64_t{entry.position} + 4 - windowStart_;
  if (start >= 0 && start + entry.size <= held_) return window_.get() + start;
  input_->seek(entry.position + 4);
  // The size is the file's word, and a file may hold less than its size
  // says (a damaged archive member): the scratch grows as the bytes arrive,
  // never ahead of them by more than it holds already.
  scratch_.clear();
  std::uint32_t done = 0;
  while (done < entry.size && !input_->failed()) {
    const std::uint32_t piece = std::min(entry.size - done, std::max(done, firstScratchPiece));
    scratch_.resize(done + piece);
    input_->read(scratch_.data() + done, static_cast<std::int32_t>(piece));
    done += piece;
  }
  if (scratch_.empty()) scratch_.resize(1);
  return input_->failed() ? nullptr : scratch_.data();
}
