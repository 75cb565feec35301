#pragma once
// Binary streams over bytes a test builds by hand, and a file that cannot
// tell its size (as a stream over a pipe), so that readers are shown to
// stay safe without it.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "engine/file/file.h"
#include "engine/file/string_file.h"
#include "engine/stream/binary_stream.h"
#include "engine/string/string.h"

namespace byte_streams {

inline String stringOf(const std::string& bytes) {
  return String::fromBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// A read-only file that answers -1 for its size, as a stream over a pipe
// does: readers must not need the size to stay safe.
class SizelessFile : public File {
 public:
  explicit SizelessFile(std::string content) : content_(std::move(content)) {}
  std::int32_t read(void* buffer, std::int32_t count) override {
    if (count <= 0) return 0;
    const std::size_t n = std::min(static_cast<std::size_t>(count), content_.size() - position_);
    std::memcpy(buffer, content_.data() + position_, n);
    position_ += n;
    return static_cast<std::int32_t>(n);
  }
  std::int32_t write(const void*, std::int32_t) override { return -1; }
  std::int32_t size() override { return -1; }
  std::int32_t tell() override { return static_cast<std::int32_t>(position_); }

 private:
  std::string content_;
  std::size_t position_ = 0;
};

// A read-only file that says it holds more bytes than it does, as an
// archive member whose directory is damaged may: every size check passes,
// and the reads end at its real end. It seeks anywhere, as a disk file
// does.
class OverclaimingFile : public File {
 public:
  OverclaimingFile(std::string content, std::int32_t claimed)
      : content_(std::move(content)), claimed_(claimed) {}
  std::int32_t read(void* buffer, std::int32_t count) override {
    if (count <= 0 || position_ >= content_.size()) return 0;
    const std::size_t n = std::min(static_cast<std::size_t>(count), content_.size() - position_);
    std::memcpy(buffer, content_.data() + position_, n);
    position_ += n;
    return static_cast<std::int32_t>(n);
  }
  std::int32_t write(const void*, std::int32_t) override { return -1; }
  std::int32_t seek(std::int32_t position) override {
    if (position < 0) return -1;
    position_ = static_cast<std::size_t>(position);
    return position;
  }
  std::int32_t size() override { return claimed_; }
  std::int32_t tell() override { return static_cast<std::int32_t>(position_); }

 private:
  std::string content_;
  std::int32_t claimed_;
  std::size_t position_ = 0;
};

// A binary input stream over the bytes (the stream takes over the file's
// first reference).
class ByteInput {
 public:
  explicit ByteInput(const std::string& bytes, bool sizeless = false)
      : stream(false,
               sizeless ? static_cast<File*>(new SizelessFile(bytes)) : new StringFile(stringOf(bytes))) {}
  BIStream stream;
};

// The bytes a writer puts into a string file (which can seek, as the
// sprite writer needs).
template <typename Write>
std::string writtenBytes(Write&& write) {
  auto* file = new StringFile;
  {
    BOStream out(true, file);
    write(out);
  }
  const String content = file->string();
  file->release();
  return std::string(content.text(), content.length());
}

// A binary output stream into a string file; bytes() is what was written.
class ByteOutput {
 public:
  ByteOutput() : file_(new StringFile), stream(false, file_) {}
  std::string bytes() const {
    const String content = file_->string();
    return std::string(content.text(), content.length());
  }

 private:
  StringFile* file_;

 public:
  BOStream stream;
};

}  // namespace byte_streams
