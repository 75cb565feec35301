#include "engine/file/checksum_file.h"

#include <limits>

void ChecksumFile::setChecksum(std::uint32_t value) {
  s0_ = static_cast<std::uint8_t>(value);
  s1_ = static_cast<std::uint8_t>(value >> 8);
  s2_ = static_cast<std::uint8_t>(value >> 16);
  s3_ = static_cast<std::uint8_t>(value >> 24);
}

std::uint32_t ChecksumFile::checksum() const {
  return static_cast<std::uint32_t>(s0_) | static_cast<std::uint32_t>(s1_) << 8 |
         static_cast<std::uint32_t>(s2_) << 16 | static_cast<std::uint32_t>(s3_) << 24;
}

std::int32_t ChecksumFile::read(void*, std::int32_t) { return -1; }

std::int32_t ChecksumFile::write(const void* buffer, std::int32_t count) {
  if (count <= 0) return 0;
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  // Each sum takes the one before it just after that one was updated; the
  // 8-bit wrap-around is part of the result.
  std::uint8_t a = s0_, b = s1_, c = s2_, d = s3_;
  for (std::int32_t i = 0; i < count; ++i) {
    a = static_cast<std::uint8_t>(a + bytes[i]);
    b = static_cast<std::uint8_t>(b + a);
    c = static_cast<std::uint8_t>(c + b);
    d = static_cast<std::uint8_t>(d + c);
  }
  s0_ = a;
  s1_ = b;
  s2_ = c;
  s3_ = d;
  // A long game streams far more than 2 GB through one sink; the count stops
  // at the largest int instead of turning negative.
  constexpr std::int32_t maxInt = std::numeric_limits<std::int32_t>::max();
  count_ = count > maxInt - count_ ? maxInt : count_ + count;
  return count;
}

std::int32_t ChecksumFile::seek(std::int32_t) { return -1; }
std::int32_t ChecksumFile::seekRelative(std::int32_t) { return -1; }
std::int32_t ChecksumFile::seekFromEnd(std::int32_t) { return -1; }
