#pragma once
// A File that sends everything written to it to the debugger's output, which
// is standard error here. It is the log stream of the running game.

#include "engine/file/file.h"

class Win32DebugStream : public File {
 public:
  // The largest write sent in one piece, with its terminating zero.
  static constexpr std::int32_t bufferSize = 1024;

  String className() const override { return "Win32DebugStream"; }

  std::int32_t seek(std::int32_t) override { return -1; }
  std::int32_t read(void*, std::int32_t) override { return 0; }
  // A write of fewer than bufferSize bytes goes out in one piece, up to its
  // first zero byte (the debugger takes zero-terminated texts); a longer one
  // goes out one character at a time. Answers the count.
  std::int32_t write(const void* buffer, std::int32_t count) override;
  std::int32_t size() override { return -1; }
  std::int32_t tell() override { return -1; }
  std::int32_t flush() override { return 0; }
};
