/*
 * Opens one replay through the file manager, reads it into a Recording and prints a summary.
 * Arguments are left to runFileDumpCommand, which is handed usage and runDump as callbacks. The
 * exit codes tell outcomes apart: 2 from usage, 1 when the file or the output fails, 0 for a full
 * dump.
 */
#include "tools/keztool/replay_command.h"

#include <cstdio>

#include "engine/file/file.h"
#include "engine/file/manager/file_manager.h"
#include "engine/stream/binary_stream.h"
#include "game/net/protocol.h"
#include "game/net/recording.h"
#include "tools/keztool/game_mount.h"

namespace {

constexpr const char* usageText =
    "usage: keztool replay [-path FOLDERS]... dump FILE\n"
    "  reads FILE (each -path folder, then its *.kez archives, then \"core\",\n"
    "  relative to the current folder; replays live in \"replays/\") as a replay\n"
    "  (\"<recording>\" version 2) with the game's reader and prints its message\n"
    "  blocks, its frame count and each frame's tick, next tick, random seed and\n"
    "  command count\n";

int usage() {
  std::fputs(usageText, stderr);
  return 2;
}

void printBlock(const char* name, const MessageBytes& block) {
  // The id is read from the block's own bytes, so a block kept under the wrong name shows here.
  std::printf("%s: %zu bytes, message %d\n", name, block.size(),
              messageIdOf(block.data(), static_cast<std::int32_t>(block.size())));
}

int runDump(const char* path) {
  File* file = fileManager.open(path, fileMode::read);
  if (file == nullptr) {
    std::fprintf(stderr, "keztool replay: cannot open %s\n", path);
    return 1;
  }
  Recording recording;
  {
    BIStream input(false, file);
    readRecording(recording, input);
    // Tested before the first printf, so an unreadable replay puts nothing on standard output.
    if (input.failed()) {
      std::fprintf(stderr, "keztool replay: %s is not a readable recording\n", path);
      return 1;
    }
  }
  // This is Recording's own constant, not a field kept from the file.
  std::printf("recording version %d\n", Recording::version);
  printBlock("player list", recording.playerListBlock);
  printBlock("start", recording.startBlock);
  printBlock("files", recording.filesBlock);
  std::printf("frames: %zu\n", recording.frames.size());
  std::size_t index = 0;
  for (const auto& frame : recording.frames) {
    std::printf("frame %zu: tick %d, next %d, seed %d, commands %d\n", index++, frame->frameTick(),
                frame->nextFrameTick(), frame->randomSeed(), frame->commandCount());
  }
  // The printf results above go unchecked; this one test stands for all of them.
  if (!streamDelivered(stdout)) {
    std::fprintf(stderr, "keztool replay: cannot write standard output for %s\n", path);
    return 1;
  }
  return 0;
}

}  // namespace

int runReplay(std::span<char*> args) { return runFileDumpCommand(args, usage, runDump); }
