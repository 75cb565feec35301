/*
 * Decides whether a received block has the length and shape its id demands, so that a reader can
 * then follow its counts and offsets without bounds checks of its own. checkMessage selects the
 * rule by the leading id and reports nothing beyond the problem text; the two validateMessage
 * functions turn its answer into true or false and warn about refusals. The calendar clock is
 * separate: a replaceable function pointer, the one piece of state kept here between calls.
 */
#include "game/net/protocol.h"

#include <ctime>

#include "engine/report/error_record.h"
#include "engine/stream/byte_order.h"
#include "game/net/command.h"
#include "game/net/command_frame.h"
#include "game/net/player_setup.h"

namespace {

// 64-bit, so that sizes computed from a message's own 32-bit count do not overflow: 2147483647
// players of 54 bytes come to about 116 billion.
constexpr std::int64_t playerListHeaderSize = 328;
constexpr std::int64_t chatHeaderSize = 16;

CalendarClock calendarClock = nullptr;

MessageCheck fail(const char** problem, const char* text) {
  if (problem != nullptr) *problem = text;
  return MessageCheck::malformed;
}

MessageCheck exactly(std::int64_t length, std::int64_t expected, const char** problem) {
  return length == expected ? MessageCheck::valid : fail(problem, "wrong length");
}

// A run of n entries of (int32 length, that many bytes) from p to end, each
// accepted by the entry check, filling the bytes exactly.
template <typename EntryCheck>
bool lengthPrefixedRun(const std::uint8_t* p, const std::uint8_t* end, std::int32_t n, EntryCheck&& entryOk) {
  // Every entry takes at least its four length bytes.
  if (n < 0 || n > (end - p) / 4) return false;
  for (std::int32_t i = 0; i < n; ++i) {
    // The count test above covers only the length fields, and earlier entries may have used up the
    // bytes: with 12 bytes and n = 2, a first entry of size 8 leaves nothing for the second.
    if (end - p < 4) return false;
    const std::int32_t size = loadLEI32(p);
    p += 4;
    // The size is compared with the bytes left before p moves, so p never passes end.
    if (size < 0 || size > end - p) return false;
    if (!entryOk(p, size)) return false;
    p += size;
  }
  return p == end;
}

// A client's file block without its id: int32 playerNumber, int32 n, the
// n names.
bool fileBlockOk(const std::uint8_t* p, std::int64_t size) {
  // Both int32 fields must be there before the count at 4 is read.
  if (size < 8) return false;
  return lengthPrefixedRun(p + 8, p + size, loadLEI32(p + 4),
                           [](const std::uint8_t*, std::int32_t) { return true; });
}

}  // namespace

std::int32_t messageIdOf(const void* data, std::int32_t length) {
  if (data == nullptr || length < 4) return 0;
  return loadLEI32(static_cast<const std::uint8_t*>(data));
}

MessageCheck checkMessage(const void* data, std::int32_t length, MessageSender from, const char** problem) {
  if (problem != nullptr) *problem = "";
  if (data == nullptr || length < 4) return fail(problem, "shorter than its id");
  const auto* p = static_cast<const std::uint8_t*>(data);
  const std::int64_t size = length;
  switch (loadLEI32(p)) {
    case messageFrame:
      // isFrameShape alone decides; the lines after it only choose the text. The size test
      // precedes the count test because the count at 12 may lie past the end of a short block.
      if (isFrameShape(p, length)) return MessageCheck::valid;
      if (size < CommandFrame::headerSize) return fail(problem, "shorter than a frame header");
      if (const std::int32_t n = loadLEI32(p + 12); n < 0 || n > CommandFrame::maxCommands) {
        return fail(problem, "invalid number of commands");
      }
      return fail(problem, "wrong length");
    case messageCommands:
      if (size < 6) return fail(problem, "shorter than its count");
      return exactly(size, 6 + std::int64_t{loadLE16(p + 4)} * Command::recordSize, problem);
    case messagePlayerInfo:
      return exactly(size, 4 + PlayerSetup::recordWithTeamSize, problem);
    case messageVersion:
      return exactly(size, 16, problem);
    case messagePlayerList: {
      if (size < playerListHeaderSize) return fail(problem, "shorter than the lobby header");
      const std::int32_t n = loadLEI32(p + 324);
      if (n < 0) return fail(problem, "negative player count");
      // With n = 2 the full form is 328 + 108 = 436 bytes: 328 to 435 pass as the short form, 437
      // is refused.
      const std::int64_t full = playerListHeaderSize + std::int64_t{n} * PlayerSetup::recordWithTeamSize;
      // Shorter than its players: the header alone counts.
      return size <= full ? MessageCheck::valid : fail(problem, "longer than its players");
    }
    case messageKicked:
    case messageLoaded:
    case messageBeginPlay:
      return exactly(size, 4, problem);
    case messageStartGame:
      return exactly(size, 8, problem);
    case messageFiles:
      // Both forms share the id and no field says which one it is, so the caller's from must be
      // right.
      if (from == MessageSender::client) {
        return fileBlockOk(p + 4, size - 4) ? MessageCheck::valid
                                            : fail(problem, "file names do not fill the message");
      }
      if (size < 8) return fail(problem, "shorter than its count");
      return lengthPrefixedRun(p + 8, p + size, loadLEI32(p + 4), fileBlockOk)
                 ? MessageCheck::valid
                 : fail(problem, "file blocks do not fill the message");
    case messageChatToPlayer:
    case messageChatToTeam:
    case messageChatToAll:
      if (size < chatHeaderSize) return fail(problem, "shorter than the chat header");
      return exactly(size, chatHeaderSize + loadLE16(p + 10), problem);
    default:
      return MessageCheck::unknownId;
  }
}

bool validateMessage(const void* data, std::int32_t length, MessageSender from) {
  const char* problem = "";
  const MessageCheck check = checkMessage(data, length, from, &problem);
  // An unknown id also gives false, but without a warning.
  if (check == MessageCheck::malformed) {
    reportWarning("protocol", __LINE__, "Malformed network message %d of %d bytes refused: %s",
                  static_cast<int>(messageIdOf(data, length)), static_cast<int>(length), problem);
  }
  return check == MessageCheck::valid;
}

bool validateMessage(const void* data, std::int32_t length, MessageSender from, MessageId expected) {
  const std::int32_t id = messageIdOf(data, length);
  // A block shorter than four bytes has no id to compare; it goes on to the shape check, which
  // reports it as too short.
  if (length >= 4 && id != expected) {
    reportWarning("protocol", __LINE__, "Network message %d of %d bytes refused: message %d expected",
                  static_cast<int>(id), static_cast<int>(length), static_cast<int>(expected));
    return false;
  }
  return validateMessage(data, length, from);
}

std::uint32_t calendarSeconds() {
  return calendarClock != nullptr ? calendarClock() : static_cast<std::uint32_t>(std::time(nullptr));
}

void setCalendarClock(CalendarClock clock) { calendarClock = clock; }
