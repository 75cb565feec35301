#pragma once
// A recorded game: the three messages that set it up (the player list 201,
// the start 203 and the collected files 204) and every executed command
// frame in execution order. Played back through the client's own message
// handlers, it makes the World repeat the game.
//
// Replay file ("replays/*.rep"), little-endian: the binary header
// "<recording>" version 2, then one compressed body (the 4-byte
// uncompressed count and a zlib stream) holding
//   three blocks, each uint32 length L (the 4-byte id included) and L bytes
//   uint32 F, then F frames: uint32 n, the 24-byte header, n commands.
// The game reads replays and writes none; keztool's writer makes them.

#include <cstdint>
#include <memory>
#include <vector>

#include "game/net/command_frame.h"
#include "game/net/protocol_messages.h"
#include "platform/dplay/dplay_wire.h"

class BIStream;

class Recording {
 public:
  static constexpr const char* tag = "<recording>";
  static constexpr std::int32_t version = 2;
  // Replays live in this folder.
  static constexpr const char* folder = "replays";
  // The most frames a replay may hold: a frame every four ticks of 0.07 s
  // makes this about a week of play. A well-compressed body can claim far
  // more empty frames than memory holds, so a count above it is refused.
  static constexpr std::uint32_t maxFrames = 1u << 21;
  // The most bytes a body may inflate to. Zeros inflate a thousandfold, so
  // a small file could otherwise fill gigabytes. A week of empty frames
  // (maxFrames) takes 59 MB; the rest leaves room for about 7.7 million
  // commands, one every two seconds from each of sixteen players all week.
  static constexpr std::uint32_t maxBodyBytes = 256u << 20;
  // The longest message block: a block is a message as the client received
  // it, and none is longer than the transport carries.
  static constexpr std::uint32_t maxBlockBytes = plat::dp::maxMessageBytes;

  Recording() = default;
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;

  // Frees every frame and empties the three blocks.
  void clear();

  // Every executed frame, in execution order.
  std::vector<std::unique_ptr<CommandFrame>> frames;
  // Whole messages as received, id first. A block of fewer than 4 bytes is
  // read as the id 0 alone.
  MessageBytes playerListBlock;
  MessageBytes startBlock;
  MessageBytes filesBlock;
};

// Frees the recording's frames, then reads a replay from the stream. A
// header of another tag or version, and a damaged body (a length or count
// larger than the bytes left, a block longer than any message a peer can
// receive, a body that says it inflates past maxBodyBytes, a frame that is
// not one, a body that ends or breaks early), raise a warning, set the
// stream's fail bit and leave the recording empty. Nothing is allocated
// beyond what the body really holds.
void readRecording(Recording& recording, BIStream& in);
