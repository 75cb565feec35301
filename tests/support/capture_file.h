#pragma once
// Test support: a File that keeps everything written to it as text, for
// checking log lines and reports byte for byte.

#include <string>

#include "engine/file/file.h"

class CaptureFile : public File {
 public:
  std::int32_t read(void*, std::int32_t) override { return 0; }
  std::int32_t write(const void* buffer, std::int32_t count) override {
    if (count <= 0) return 0;
    text.append(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
    return count;
  }
  std::int32_t size() override { return static_cast<std::int32_t>(text.size()); }
  std::int32_t tell() override { return size(); }

  std::string text;
};
