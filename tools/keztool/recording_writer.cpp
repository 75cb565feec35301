#include "tools/keztool/recording_writer.h"

#include "engine/file/compress_file.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"
#include "game/net/command_frame.h"
#include "game/net/protocol_messages.h"
#include "game/net/recording.h"

namespace {

constexpr std::int32_t bodyBufferSize = 65536;

void writeBlock(BOStream& out, const MessageBytes& block) {
  out << static_cast<std::uint32_t>(block.size());
  if (!block.empty()) out.write(block.data(), static_cast<std::int32_t>(block.size()));
}

}  // namespace

std::uint64_t recordingBodyBytes(const Recording& recording) {
  // Three blocks and the frame count, each with its length word, then
  // each frame's count word and message.
  std::uint64_t bytes =
      4 * 4 + recording.playerListBlock.size() + recording.startBlock.size() + recording.filesBlock.size();
  for (const auto& frame : recording.frames) bytes += 4 + std::uint64_t(frame->messageLength());
  return bytes;
}

bool recordingWithinReaderLimits(std::uint64_t frameCount, std::uint64_t bodyBytes) {
  return frameCount <= Recording::maxFrames && bodyBytes <= Recording::maxBodyBytes;
}

bool writeRecording(const Recording& recording, File* target) {
  if (target == nullptr) return false;
  // A replay the game refuses to read is no replay.
  const std::uint64_t bodyBytes = recordingBodyBytes(recording);
  if (!recordingWithinReaderLimits(recording.frames.size(), bodyBytes)) {
    reportWarning("recording", __LINE__,
                  "recording too large for a replay: %llu frames (at most %u), %llu body bytes (at most %u)",
                  static_cast<unsigned long long>(recording.frames.size()), Recording::maxFrames,
                  static_cast<unsigned long long>(bodyBytes), Recording::maxBodyBytes);
    return false;
  }
  for (const MessageBytes* block :
       {&recording.playerListBlock, &recording.startBlock, &recording.filesBlock}) {
    if (block->size() <= Recording::maxBlockBytes) continue;
    reportWarning("recording", __LINE__,
                  "recording too large for a replay: a message block of %llu bytes (at most %u)",
                  static_cast<unsigned long long>(block->size()), Recording::maxBlockBytes);
    return false;
  }
  // A frame grows past a message's commands only when filled by hand (a
  // received one never holds more), and the reader takes none that does.
  for (const auto& frame : recording.frames) {
    if (frame->commandCount() <= CommandFrame::maxCommands) continue;
    reportWarning("recording", __LINE__,
                  "recording too large for a replay: a frame of %d commands (at most %d)",
                  frame->commandCount(), CommandFrame::maxCommands);
    return false;
  }
  {
    BOStream header(true, target);
    BinaryHeader(Recording::tag, Recording::version).write(header);
    if (header.failed()) return false;
  }
  CompressFile body;
  if (!body.open(target, bodyBufferSize)) return false;
  bool good = false;
  {
    BOStream out(true, &body);
    writeBlock(out, recording.playerListBlock);
    writeBlock(out, recording.startBlock);
    writeBlock(out, recording.filesBlock);
    out << static_cast<std::uint32_t>(recording.frames.size());
    for (const auto& frame : recording.frames) frame->write(out);
    out.flush();
    good = !out.failed();
  }
  good = body.flush() == 0 && good;
  body.close();
  return good;
}

void recordMessage(Recording& recording, const void* data, std::int32_t length, bool startReceived) {
  if (checkMessage(data, length, MessageSender::host) != MessageCheck::valid) return;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  const MessageBytes message(bytes, bytes + length);
  switch (messageIdOf(data, length)) {
    case messagePlayerList:
      // The client spawns the players of the list it holds when the files
      // arrive: one who went after the start, before the files, is no
      // longer in it and was never spawned.
      if (!startReceived || recording.filesBlock.empty()) recording.playerListBlock = message;
      break;
    case messageStartGame:
      // A new game: frames and files kept so far belong to one that has
      // ended, and their ticks come round again in this one.
      recording.startBlock = message;
      recording.frames.clear();
      recording.filesBlock.clear();
      break;
    case messageFiles:
      recording.filesBlock = message;
      break;
    case messageFrame:
      // The client runs no frame before its start.
      if (startReceived) recording.frames.push_back(CommandFrame::copyOf(data, length));
      break;
    default:
      break;
  }
}
