#pragma once
// Test support: a file that gives its bytes and then, where another file
// would report its end, fails its read, as a disk read may part way.

#include <cstdint>

#include "engine/file/string_file.h"

class BrokenReadFile : public StringFile {
 public:
  using StringFile::StringFile;
  std::int32_t read(void* buffer, std::int32_t count) override {
    const std::int32_t got = StringFile::read(buffer, count);
    return got > 0 ? got : -1;
  }
};
