#pragma once
// What the fuzz targets share: a trap for a broken invariant, a warning
// handler that keeps a run quiet, a read-only file over the input that cannot
// tell its size (as a pipe), the files over the input a choice bit selects,
// the bytes a record writes, and a byte-for-byte comparison of dictionaries.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/file/file.h"
#include "engine/file/ram_file.h"
#include "engine/file/string_file.h"
#include "engine/stream/binary_stream.h"
#include "engine/string/string.h"

namespace fuzz {

inline void check(bool condition) {
  if (!condition) __builtin_trap();
}

// A warning handler that shows nothing: bad input warns, and that is expected.
inline int quiet(const char*) { return 0; }

// A read-only file over the bytes that cannot tell its size, so that a reader
// must bound the counts it reads by reading, not by the file's size. It seeks
// within the bytes only when made seekable; otherwise it refuses, as a pipe.
class SizelessFile : public File {
 public:
  SizelessFile(const std::uint8_t* data, std::size_t size, bool seekable = false)
      : data_(data), size_(size), seekable_(seekable) {}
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
  std::int32_t seek(std::int32_t position) override {
    if (!seekable_) return File::seek(position);
    if (position < 0 || static_cast<std::size_t>(position) > size_) return -1;
    position_ = static_cast<std::size_t>(position);
    return position;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  bool seekable_;
  std::size_t position_ = 0;
};

// A file over the bytes (which must outlive it): a seekable one that cannot
// tell its size when sizeless is set, else a memory file over the bytes as
// they are. One reference, the caller's.
inline File* fileOver(const std::uint8_t* data, std::size_t size, bool sizeless) {
  if (sizeless) return new SizelessFile(data, size, true);
  auto* ram = new RamFile;
  // Only read: the memory file takes the bytes as they are.
  ram->open(const_cast<std::uint8_t*>(data), static_cast<std::int32_t>(size));
  return ram;
}

// A file over the bytes: a copy in a string file when sized is set, else one
// that can neither tell its size nor seek, as a pipe. One reference, the
// caller's.
inline File* copyOver(const std::uint8_t* data, std::size_t size, bool sized) {
  if (sized) return new StringFile(String::fromBytes(data, static_cast<std::uint32_t>(size)));
  return new SizelessFile(data, size);
}

// The bytes a record's write gives; the write must succeed.
template <typename Record>
std::string written(const Record& record) {
  auto* file = new StringFile;
  {
    BOStream output(true, file);
    check(record.write(output));
  }
  const String bytes = file->string();
  file->release();
  return std::string(bytes.text(), bytes.length());
}

// Whether two dictionaries hold the same keys with the same values, byte for
// byte, in the same order.
template <typename Table>
bool sameEntries(const Table& a, const Table& b) {
  if (a.size() != b.size()) return false;
  auto i = a.entries().begin();
  auto j = b.entries().begin();
  for (; i != a.entries().end(); ++i, ++j) {
    if (i->first.length() != j->first.length() || i->second.length() != j->second.length()) return false;
    if (std::memcmp(i->first.text(), j->first.text(), i->first.length()) != 0) return false;
    if (std::memcmp(i->second.text(), j->second.text(), i->second.length()) != 0) return false;
  }
  return true;
}

// A record that read writes back to bytes that read into again, which then
// writes the same bytes.
template <typename Record>
void rereads(const Record& record, Record& again) {
  const std::string first = written(record);
  BIStream input(false,
                 new StringFile(String::fromBytes(first.data(), static_cast<std::uint32_t>(first.size()))));
  check(again.read(input));
  check(written(again) == first);
}

}  // namespace fuzz
