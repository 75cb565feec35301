#pragma once
// A File over the process's standard input and output: the log stream until
// the entry point installs its own. One static instance, created with a
// count of 2 so that releasing it never deletes it.

#include "engine/file/file.h"

class DebugFile : public File {
 public:
  String className() const override { return "DebugFile"; }
  std::int32_t read(void* buffer, std::int32_t count) override;
  std::int32_t write(const void* buffer, std::int32_t count) override;
  std::int32_t size() override { return 0; }
  std::int32_t tell() override { return 0; }
  std::int32_t flush() override;

  static DebugFile& instance();

 private:
  DebugFile() { setReferenceCount(2); }
};
