#pragma once
// A File over a String that grows as it is written: writers build a record
// here and take the content afterwards. The content is byte data; zero bytes
// inside it are kept.

#include <cstdint>

#include "engine/file/file.h"

class StringFile : public File {
 public:
  // Shares the given String until the first write detaches the copy.
  explicit StringFile(const String& content = String()) : content_(content) {}

  String className() const override { return "StringFile"; }

  // The content, length included (it may hold zero bytes).
  String string() const { return content_; }

  std::int32_t read(void* buffer, std::int32_t count) override;
  // Writing past the end first pads the gap with zero bytes.
  std::int32_t write(const void* buffer, std::int32_t count) override;
  std::int32_t seek(std::int32_t position) override;
  std::int32_t seekRelative(std::int32_t offset) override;
  std::int32_t seekFromEnd(std::int32_t offset) override;
  std::int32_t size() override;
  std::int32_t tell() override { return position_; }
  std::int32_t flush() override { return 0; }

 private:
  String content_;
  std::int32_t position_ = 0;
};
