#pragma once
// The game's protocol over the engine's network layer: message ids, the
// protocol version, the one length-and-shape check every reader of a
// message goes through, and the random values the host draws for frames
// and game starts.
//
// A message is one block handed to the network in one send. Its first field
// is a signed 32-bit id; every integer is little-endian and fields follow
// each other without gaps. Every message is sent guaranteed.

#include <cstdint>

#include "engine/math/random.h"
#include "engine/stream/byte_order.h"

enum MessageId : std::int32_t {
  // Frames of commands, host to all.
  messageFrame = 1,
  // A client's pending commands.
  messageCommands = 2,
  // A client's lobby record.
  messagePlayerInfo = 100,
  // The host's answer to a join: player number and protocol version.
  messageVersion = 200,
  messagePlayerList = 201,
  messageKicked = 202,
  messageStartGame = 203,
  // A client's character files, or all players' files relayed by the host.
  messageFiles = 204,
  messageLoaded = 205,
  messageBeginPlay = 206,
  messageChatToPlayer = 300,
  messageChatToTeam = 301,
  messageChatToAll = 302,
  // Kept by the network transport for its own use; they never reach the
  // game.
  messageReservedA = -100,
  messageReservedB = -101,
};

constexpr std::int32_t protocolVersion = 117;

// The XNetwork key with which a receiver ends a session whose peer sent a
// malformed message.
constexpr const char* malformedMessageKey = "net_badMessage";

// Who sent a message: message 204 has one form from a client and another
// from the host.
enum class MessageSender { client, host };

enum class MessageCheck {
  // Length and shape fit the id. (A player list too short for the players
  // it counts is valid: its header stands, its players are not listed.)
  valid,
  // Not an id of the protocol: the receiver ignores it.
  unknownId,
  // Shorter than its id, a wrong length for its id, a count larger than the
  // bytes, or a negative count or length.
  malformed,
};

// The message's id, or 0 for a block shorter than four bytes.
std::int32_t messageIdOf(const void* data, std::int32_t length);

// The rule of message 1: a 24-byte header whose count n (at 12) is 0 to
// 1000, and exactly 24 + 27 n bytes. Inline: every received frame passes
// here, and checkMessage uses the same rule for id 1.
inline bool isFrameShape(const void* data, std::int32_t length) {
  if (data == nullptr || length < 24) return false;
  const auto* p = static_cast<const std::uint8_t*>(data);
  const std::int32_t n = loadLEI32(p + 12);
  return loadLEI32(p) == 1 && n >= 0 && n <= 1000 && length == 24 + 27 * n;
}

// The rules, per id:
//   1     24 + 27 n, n (at 12) from 0 to 1000
//   2     6 + 27 n, n the uint16 at 4
//   100   58        200  16        203  8        202, 205, 206  4
//   201   328 + 54 n, n (at 324) not negative; from 328 to less than that
//         is the short form
//   204   from a client: int32 playerNumber, int32 n, n times (int32
//         length, that many bytes), nothing after; from the host: int32 m,
//         m times (int32 length, a client's block of that form without its
//         id), nothing after; counts and lengths bounded by the bytes left
//   300-302  16 + the uint16 text length at 10
// problem, when given, receives a short description of a malformed one.
MessageCheck checkMessage(const void* data, std::int32_t length, MessageSender from,
                          const char** problem = nullptr);

// checkMessage, with a warning for a malformed message; true only for a
// valid one.
bool validateMessage(const void* data, std::int32_t length, MessageSender from);
// The same for a reader of one message: a message of another id is refused
// with a warning too.
bool validateMessage(const void* data, std::int32_t length, MessageSender from, MessageId expected);

// The random value of a frame or a game start: the calendar time in seconds
// as a 32-bit seed, two steps of the linear congruential generator, and the
// upper 15 bits of the second result. Values drawn in the same second are
// equal.
constexpr std::int32_t protocolSeedFor(std::uint32_t calendarSeconds) {
  Random generator(calendarSeconds);
  generator.draw();
  return generator.draw();
}

// The calendar time in seconds, from the system or from the clock a test
// set.
std::uint32_t calendarSeconds();
inline std::int32_t drawProtocolSeed() { return protocolSeedFor(calendarSeconds()); }

// The clock calendarSeconds reads; null restores the system's calendar
// time. For tests.
using CalendarClock = std::uint32_t (*)();
void setCalendarClock(CalendarClock clock);
