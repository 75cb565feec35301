#pragma once
// Fuzz support: a read-only file over a byte run that cannot tell its size,
// so that a reader must bound the counts it reads by reading, not by the
// file's size.

#include <cstddef>
#include <cstdint>

#include "engine/file/file.h"

// A read-only file over the bytes that cannot tell its size.
class SizelessFile : public File {
 public:
  SizelessFile(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::int32_t read(void* buffer, std::int32_t count) override {
    if (count <= 0) return 0;
    std::size_t n = static_cast<std::size_t>(count);
    if (n > size_ - position_) n = size_ - position_;
    for (std::size_t i = 0; i < n; ++i) static_cast<std::uint8_t*>(buffer)[i] = data_[position_ + i];
    position_ += n;
    return static_cast<std::int32_t>(n);
  }
  std::int32_t write(const void*, std::int32_t) override { return -1; }
  std::int32_t size() override { return -1; }
  std::int32_t tell() override { return static_cast<std::int32_t>(position_); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};
