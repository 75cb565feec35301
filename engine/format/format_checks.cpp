/*
 * Bounds picture sizes and byte counts before format code relies on them, and feeds decoders from
 * a block buffer. The checks report a refusal themselves, so a caller only has to give up. In
 * ByteReader the bytes from position_ up to filled_ are those not yet taken; when the two meet,
 * refill loads the next block.
 */
#include "engine/format/format_checks.h"

#include <algorithm>
#include <cstring>

#include "engine/file/file.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_stream.h"

namespace formatChecks {

bool acceptSize(std::int64_t width, std::int64_t height, const char* source, const char* format) {
  if (width >= 1 && height >= 1 && width <= maxSide && height <= maxSide) return true;
  reportWarning(source, __LINE__, "%s size %lld x %lld refused", format, static_cast<long long>(width),
                static_cast<long long>(height));
  return false;
}

bool writableSize(std::int64_t width, std::int64_t height, std::int64_t largest, const char* source,
                  const char* format) {
  if (width >= 1 && height >= 1 && width <= largest && height <= largest) return true;
  reportWarning(source, __LINE__, "Cannot write a %lld x %lld %s file", static_cast<long long>(width),
                static_cast<long long>(height), format);
  return false;
}

std::int64_t bytesLeft(BIStream& in) { return in.bytesLeft(); }

bool holds(BIStream& in, std::int64_t bytes, const char* source, const char* what) {
  std::int64_t left = bytesLeft(in);
  // A negative value means the size is unknown; that passes, so the caller must still check its
  // reads.
  if (left < 0 || left >= bytes) return true;
  reportWarning(source, __LINE__, "%s needs %lld bytes but the file holds only %lld", what,
                static_cast<long long>(bytes), static_cast<long long>(left));
  return false;
}

}  // namespace formatChecks

bool ByteReader::refill() {
  if (in_.failed()) return false;
  in_.read(buffer_, static_cast<std::int32_t>(sizeof buffer_));
  position_ = 0;
  // Uses the count actually read, so a short last block is still served before the end is
  // reported.
  filled_ = in_.count();
  return filled_ > 0;
}

bool ByteReader::read(std::uint8_t* bytes, std::int32_t count) {
  while (count > 0) {
    if (position_ == filled_ && !refill()) return false;
    // With 6 bytes buffered and 10 wanted, this copies 6, refills and copies 4.
    std::int32_t n = std::min(count, filled_ - position_);
    std::memcpy(bytes, buffer_ + position_, static_cast<std::size_t>(n));
    bytes += n;
    position_ += n;
    count -= n;
  }
  return true;
}
