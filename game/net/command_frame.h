#pragma once
// A numbered batch of commands in the form it travels in (message 1): the
// host collects commands into one, sends it every four ticks, and every
// peer executes the commands of each frame in order at the frame's tick.
// The client holds the frames it received, and a replay stores the frames
// that were executed.
//
// Header, 24 bytes, little-endian:
//   0  i32 id = 1
//   4  i32 reserved, written as 0
//   8  i32 randomSeed: 0 to 32767, the World's base seed from this frame on
//   12 i32 commandCount n, 0 to 1000
//   16 i32 nextFrameTick: the tick of the frame that follows
//   20 i32 frameTick: the World tick at which this frame executes
// then the n commands of 27 bytes. The frame is kept in exactly that form,
// so that sending it is one block and receiving it one copy.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/stream/byte_order.h"
#include "game/net/command.h"

class BIStream;
class BOStream;
class NetworkServer;

class CommandFrame {
 public:
  static constexpr std::int32_t headerSize = 24;
  // The most commands a frame carries: peers refuse larger frames.
  static constexpr std::int32_t maxCommands = 1000;

  // An empty frame (id 1, no commands) with room for one command.
  CommandFrame();

  // Takes the header and the commands of a received message 1. A message
  // whose length is not exactly 24 + 27 n, or whose n exceeds 1000, is
  // refused with a warning and leaves the frame as it was; the receiver
  // then ends the session.
  bool copyFrom(const void* data, std::int32_t length);
  // A new frame holding a copy of a message 1 (one allocation for its
  // bytes), or null with copyFrom's warning when the message is not one.
  static std::unique_ptr<CommandFrame> copyOf(const void* data, std::int32_t length);

  // Adds a command at the end. Inline: the host appends every command
  // that reaches it.
  void append(const Command& command) {
    const std::int32_t n = count_;
    const std::size_t end = headerSize + std::size_t(n + 1) * Command::recordSize;
    if (end > block_.size()) growTo(end);
    // Every field is read before the first byte is stored: stores through
    // bytes could otherwise alias the command and force reloads.
    const Command record = command;
    std::uint8_t* block = block_.data();
    record.write(block + end - Command::recordSize);
    count_ = n + 1;
  }

  // Adds a command at the end from its 27 bytes as they travel: the host
  // relays the records of a client's message without decoding them.
  void appendRecord(const std::uint8_t* record) {
    const std::int32_t n = count_;
    const std::size_t end = headerSize + std::size_t(n + 1) * Command::recordSize;
    if (end > block_.size()) growTo(end);
    std::memcpy(block_.data() + end - Command::recordSize, record, Command::recordSize);
    count_ = n + 1;
  }

  // Writes the header of the message the frame sends next: id 1, the
  // reserved word 0, a fresh random value, the number of commands that go
  // and the two ticks. A frame never carries more than 1000 commands: the
  // message holds the first 1000 when more wait. Returns the message's
  // length.
  std::int32_t writeHeader(std::int32_t frameTick, std::int32_t nextFrameTick);

  // writeHeader, then the message broadcast through the server
  // (guaranteed); the commands sent leave the frame, and any beyond 1000
  // stay, in order, for the next one. Returns the broadcast's answer.
  bool sendFrame(NetworkServer& server, std::int32_t frameTick, std::int32_t nextFrameTick);

  // Drops every command.
  void clear();

  std::unique_ptr<CommandFrame> clone() const;

  // The replay's frame record: the uint32 count n, then the header (its
  // count n) and the n commands.
  void write(BOStream& out) const;
  // The reverse; false, leaving the frame as it was, for a count above 1000
  // (or larger than the bytes left), a header that is not a frame's, or a
  // short read.
  bool read(BIStream& in);

  std::int32_t commandCount() const { return count_; }
  // The i-th command (i below commandCount).
  Command command(std::int32_t i) const;
  std::int32_t randomSeed() const;
  std::int32_t nextFrameTick() const;
  std::int32_t frameTick() const;

  // The message: header and commands, 24 + 27 n bytes. The header's count
  // is brought up to date here rather than at every append.
  const std::uint8_t* data() {
    storeLE32(block_.data() + countOffset, static_cast<std::uint32_t>(count_));
    return block_.data();
  }
  std::int32_t messageLength() const {
    return headerSize + count_ * static_cast<std::int32_t>(Command::recordSize);
  }

 private:
  static constexpr std::size_t countOffset = 12;
  struct Uninitialised {};
  explicit CommandFrame(Uninitialised) {}

  // Room for at least that many bytes, the block at least doubled.
  void growTo(std::size_t bytes);
  std::int32_t field(std::size_t offset) const;
  void setField(std::size_t offset, std::int32_t value);
  std::uint8_t* commandBytes(std::int32_t i) {
    return block_.data() + headerSize + std::size_t(i) * Command::recordSize;
  }
  const std::uint8_t* commandBytes(std::int32_t i) const {
    return block_.data() + headerSize + std::size_t(i) * Command::recordSize;
  }

  // The header, then room for at least commandCount commands.
  std::vector<std::uint8_t> block_;
  // The header's count, kept beside it.
  std::int32_t count_ = 0;
};
