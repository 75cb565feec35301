// Feeds arbitrary bytes to readRecording as a replay file. Nothing may
// crash; a read that fails keeps no frames, and one that succeeds holds
// only frames of at most 1000 commands.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/file/ram_file.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_stream.h"
#include "game/net/recording.h"
#include "tests/fuzz/fuzz_support.h"

namespace {
using fuzz::quiet;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  warningRecord.handler = quiet;
  std::vector<std::uint8_t> block(data, data + size);
  auto* file = new RamFile;
  file->open(block.data(), static_cast<std::int32_t>(std::min<std::size_t>(size, 1 << 24)));
  Recording recording;
  {
    BIStream in(true, file);
    file->release();
    readRecording(recording, in);
    if (in.failed() && !recording.frames.empty()) __builtin_trap();
  }
  for (const auto& frame : recording.frames)
    if (frame->commandCount() > CommandFrame::maxCommands) __builtin_trap();
  return 0;
}
