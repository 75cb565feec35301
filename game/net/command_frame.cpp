#include "game/net/command_frame.h"

#include <algorithm>
#include <cstring>

#include "engine/network/network_server.h"
#include "engine/stream/binary_stream.h"
#include "engine/stream/byte_order.h"
#include "game/net/protocol.h"

// The frame's rule in the protocol's check spells these numbers out.
static_assert(CommandFrame::headerSize == 24 && Command::recordSize == 27 &&
              CommandFrame::maxCommands == 1000);

namespace {

constexpr std::size_t idOffset = 0;
constexpr std::size_t reservedOffset = 4;
constexpr std::size_t randomSeedOffset = 8;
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

std::int32_t CommandFrame::randomSeed() const { return field(randomSeedOffset); }
std::int32_t CommandFrame::nextFrameTick() const { return field(nextFrameTickOffset); }
std::int32_t CommandFrame::frameTick() const { return field(frameTickOffset); }

Command CommandFrame::command(std::int32_t i) const { return Command::read(commandBytes(i)); }

bool CommandFrame::copyFrom(const void* data, std::int32_t length) {
  // The length and the count are checked against each other before a byte
  // is copied: a count the message cannot hold, or more commands than any
  // frame may carry, is refused and the session ends rather than the
  // program.
  if (!isFrameShape(data, length)) {
    // The full check says what is wrong with it.
    validateMessage(data, length, MessageSender::host, messageFrame);
    return false;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  const std::int32_t n = loadLEI32(bytes + countOffset);
  if (block_.size() < blockSizeFor(n)) block_.resize(blockSizeFor(n));
  std::memcpy(block_.data(), bytes, static_cast<std::size_t>(length));
  count_ = n;
  return true;
}

std::unique_ptr<CommandFrame> CommandFrame::copyOf(const void* data, std::int32_t length) {
  if (!isFrameShape(data, length)) {
    validateMessage(data, length, MessageSender::host, messageFrame);
    return nullptr;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  const std::int32_t n = loadLEI32(bytes + countOffset);
  std::unique_ptr<CommandFrame> frame(new CommandFrame(Uninitialised{}));
  frame->block_.resize(blockSizeFor(n));
  std::memcpy(frame->block_.data(), bytes, static_cast<std::size_t>(length));
  frame->count_ = n;
  return frame;
}

void CommandFrame::growTo(std::size_t bytes) {
  // The host appends commands one by one, up to a thousand between two
  // frames: doubling keeps that linear.
  block_.resize(std::max(bytes, 2 * block_.size()));
}

std::int32_t CommandFrame::writeHeader(std::int32_t frameTick, std::int32_t nextFrameTick) {
  const std::int32_t sent = std::min(count_, maxCommands);
  const std::int32_t seed = drawProtocolSeed();
  std::uint8_t* header = block_.data();
  storeLE32(header + idOffset, messageFrame);
  storeLE32(header + reservedOffset, 0);
  storeLE32(header + randomSeedOffset, static_cast<std::uint32_t>(seed));
  storeLE32(header + countOffset, static_cast<std::uint32_t>(sent));
  storeLE32(header + nextFrameTickOffset, static_cast<std::uint32_t>(nextFrameTick));
  storeLE32(header + frameTickOffset, static_cast<std::uint32_t>(frameTick));
  return headerSize + sent * static_cast<std::int32_t>(Command::recordSize);
}

bool CommandFrame::sendFrame(NetworkServer& server, std::int32_t frameTick, std::int32_t nextFrameTick) {
  const std::int32_t length = writeHeader(frameTick, nextFrameTick);
  const bool delivered = server.broadcast(block_.data(), length, true);
  // What a full frame could not take goes out with the next one, in the
  // order the host received it.
  const std::int32_t sent = std::min(count_, maxCommands);
  const std::int32_t kept = count_ - sent;
  if (kept > 0) {
    std::memmove(commandBytes(0), commandBytes(sent), std::size_t(kept) * Command::recordSize);
  }
  count_ = kept;
  return delivered;
}

void CommandFrame::clear() {
  setField(countOffset, 0);
  count_ = 0;
}

std::unique_ptr<CommandFrame> CommandFrame::clone() const {
  auto copy = std::make_unique<CommandFrame>();
  copy->block_.assign(block_.begin(), block_.begin() + static_cast<std::ptrdiff_t>(blockSizeFor(count_)));
  copy->count_ = count_;
  storeLE32(copy->block_.data() + countOffset, static_cast<std::uint32_t>(count_));
  return copy;
}

void CommandFrame::write(BOStream& out) const {
  // The header's own count is written with the frame (append leaves it
  // behind).
  out << static_cast<std::uint32_t>(count_);
  out.write(block_.data(), static_cast<std::int32_t>(countOffset));
  out << count_;
  out.write(block_.data() + countOffset + 4, messageLength() - static_cast<std::int32_t>(countOffset + 4));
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
  count_ = static_cast<std::int32_t>(n);
  return true;
}
