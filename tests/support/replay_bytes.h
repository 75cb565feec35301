#pragma once
// A recording as the bytes of a replay file, written by keztool's replay
// writer, and a recording read back from such bytes: for tests that play
// back what was written, or compare it with what was read.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/file/ram_file.h"
#include "engine/file/string_file.h"
#include "engine/stream/binary_stream.h"
#include "game/net/recording.h"
#include "tools/keztool/recording_writer.h"

inline std::string replayBytes(const Recording& recording) {
  StringFile file;
  EXPECT_TRUE(writeRecording(recording, &file));
  return std::string(file.string().text(), file.string().length());
}

// Reads the bytes as a replay; false when the read failed.
inline bool readReplayBytes(const std::string& bytes, Recording& recording) {
  std::vector<std::uint8_t> block(bytes.begin(), bytes.end());
  auto* file = new RamFile;
  file->open(block.data(), static_cast<std::int32_t>(block.size()));
  BIStream in(true, file);
  file->release();
  readRecording(recording, in);
  return !in.failed();
}
