#include "game/net/command_frame.h"

#include <algorithm>
#include <cstring>

#include "engine/network/network_server.h"
#include "engine/stream/binary_stream.h"
#include "engine/stream/byte_order.h"
#include "game/net/protocol.h"

namespace {

constexpr std::size_t idOffset = 0;
constexpr std::size_t reservedOffset = 4;
constexpr std::size_t randomSeedOffset = 8;
constexpr std::size_t countOffset = 12;
constexpr std::size_t nextFrameTickOffset = 16;
constexpr std::size_t frameTickOffset = 20;

constexpr std::size_t blockSizeFor(std::int32_t commands) {
  return CommandFrame::headerSize + std::size_t(std::max(commands, 1)) * Command::recordSize;
}

}  // namespace

CommandFrame::CommandFrame() : block_(blockSizeFor(0), 0) { setField(idOffset, messageFrame); }

std::int32_t CommandFrame::field(std::size_t offset) const { return loadLEI32(block_.data() + offset); }

void CommandFrame::setField(std::size_t offset, std::int32_t value) {
  storeLE32(block_.data() + offset, static_cast<std::uint32_t>(value));
}

std::int32_t CommandFrame::commandCount() const { return field(countOffset); }
std::int32_t CommandFrame::randomSeed() const { return field(randomSeedOffset); }
std::int32_t CommandFrame::nextFrameTick() const { return field(nextFrameTickOffset); }
std::int32_t CommandFrame::frameTick() const { return field(frameTickOffset); }

std::int32_t CommandFrame::messageLength() const {
  return headerSize + commandCount() * static_cast<std::int32_t>(Command::recordSize);
}

Command CommandFrame::command(std::int32_t i) const { return Command::read(commandBytes(i)); }

bool CommandFrame::copyFrom(const void* data, std::int32_t length) {
  // The length and the count are checked against each other before a byte
  // is copied: a count the message cannot hold, or more commands than any
  // frame may carry, is refused and the session ends rather than the
  // program.
  if (!validateMessage(data, length, MessageSender::host, messageFrame)) return false;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  block_.resize(blockSizeFor(loadLEI32(bytes + countOffset)));
  std::memcpy(block_.data(), bytes, static_cast<std::size_t>(length));
  return true;
}

void CommandFrame::append(const Command& command) {
  const std::int32_t n = commandCount();
  if (blockSizeFor(n + 1) > block_.size()) block_.resize(blockSizeFor(n + 1));
  command.write(commandBytes(n));
  setField(countOffset, n + 1);
}

bool CommandFrame::sendFrame(NetworkServer& server, std::int32_t frameTick, std::int32_t nextFrameTick) {
  const std::int32_t total = commandCount();
  const std::int32_t sent = std::min(total, maxCommands);
  setField(idOffset, messageFrame);
  setField(reservedOffset, 0);
  setField(randomSeedOffset, drawProtocolSeed());
  setField(countOffset, sent);
  setField(nextFrameTickOffset, nextFrameTick);
  setField(frameTickOffset, frameTick);
  const bool delivered = server.broadcast(block_.data(), messageLength(), true);
  // What a full frame could not take goes out with the next one, in the
  // order the host received it.
  const std::int32_t kept = total - sent;
  if (kept > 0) {
    std::memmove(commandBytes(0), commandBytes(sent), std::size_t(kept) * Command::recordSize);
  }
  setField(countOffset, kept);
  return delivered;
}

void CommandFrame::clear() { setField(countOffset, 0); }

std::unique_ptr<CommandFrame> CommandFrame::clone() const {
  auto copy = std::make_unique<CommandFrame>();
  copy->block_.assign(block_.begin(),
                      block_.begin() + static_cast<std::ptrdiff_t>(blockSizeFor(commandCount())));
  return copy;
}

void CommandFrame::write(BOStream& out) const {
  out << static_cast<std::uint32_t>(commandCount());
  out.write(block_.data(), messageLength());
}

bool CommandFrame::read(BIStream& in) {
  std::uint32_t n = 0;
  in >> n;
  if (in.failed() || n > std::uint32_t(maxCommands)) return false;
  const std::int32_t length = headerSize + static_cast<std::int32_t>(n * Command::recordSize);
  const std::int64_t left = in.bytesLeft();
  if (left >= 0 && left < length) return false;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  in.read(bytes.data(), length);
  if (in.failed()) return false;
  if (loadLEI32(bytes.data() + idOffset) != messageFrame || loadLE32(bytes.data() + countOffset) != n) {
    return false;
  }
  block_.resize(blockSizeFor(static_cast<std::int32_t>(n)));
  std::memcpy(block_.data(), bytes.data(), bytes.size());
  return true;
}
