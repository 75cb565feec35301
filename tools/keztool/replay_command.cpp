#include "tools/keztool/replay_command.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/file/ram_file.h"
#include "engine/stream/binary_stream.h"
#include "game/net/protocol.h"
#include "game/net/recording.h"

namespace {

constexpr const char* usageText =
    "usage: keztool replay dump FILE\n"
    "  reads FILE as a replay (\"<recording>\" version 2) with the game's reader and\n"
    "  prints its message blocks, its frame count and each frame's tick, next\n"
    "  tick, random seed and command count\n";

int usage() {
  std::fputs(usageText, stderr);
  return 2;
}

void printBlock(const char* name, const MessageBytes& block) {
  std::printf("%s: %zu bytes, message %d\n", name, block.size(),
              messageIdOf(block.data(), static_cast<std::int32_t>(block.size())));
}

}  // namespace

int runReplay(std::span<char*> args) {
  if (args.size() != 2 || std::strcmp(args[0], "dump") != 0) return usage();
  const char* path = args[1];
  std::FILE* in = std::fopen(path, "rb");
  if (in == nullptr) {
    std::fprintf(stderr, "keztool replay: cannot open %s\n", path);
    return 1;
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t piece[65536];
  for (std::size_t got; (got = std::fread(piece, 1, sizeof piece, in)) > 0;) bytes.insert(bytes.end(), piece, piece + got);
  std::fclose(in);
  if (bytes.size() > 0x7FFFFFFF) {
    std::fprintf(stderr, "keztool replay: %s is longer than 2 GB\n", path);
    return 1;
  }
  auto* file = new RamFile;
  file->open(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  Recording recording;
  {
    BIStream stream(true, file);
    file->release();
    readRecording(recording, stream);
    if (stream.failed()) {
      std::fprintf(stderr, "keztool replay: %s is not a readable recording\n", path);
      return 1;
    }
  }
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
  return 0;
}
