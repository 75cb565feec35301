#pragma once
// A write-only sink that keeps four running 8-bit sums over every byte that
// passes: cheap enough to run over every entity when peers compare their
// game states.

#include <cstdint>

#include "engine/file/file.h"

class ChecksumFile : public File {
 public:
  // The seed's bytes start the four sums, the least significant first.
  explicit ChecksumFile(std::uint32_t seed = 0) { setChecksum(seed); }

  String className() const override { return "ChecksumFile"; }

  // Restarts the sums; the count of bytes written goes on.
  void setChecksum(std::uint32_t value);
  std::uint32_t checksum() const;

  // Nothing can be read back or sought.
  std::int32_t read(void* buffer, std::int32_t count) override;
  std::int32_t write(const void* buffer, std::int32_t count) override;
  std::int32_t seek(std::int32_t position) override;
  std::int32_t seekRelative(std::int32_t offset) override;
  std::int32_t seekFromEnd(std::int32_t offset) override;
  // Both answer the bytes written so far.
  std::int32_t size() override { return count_; }
  std::int32_t tell() override { return count_; }
  std::int32_t flush() override { return 0; }

 private:
  std::uint8_t s0_ = 0;
  std::uint8_t s1_ = 0;
  std::uint8_t s2_ = 0;
  std::uint8_t s3_ = 0;
  std::int32_t count_ = 0;
};
