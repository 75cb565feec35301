#pragma once
// What the session layer sends over its sockets, and the parsers of it.
// Everything here comes from outside: every parser checks lengths before it
// reads, and a frame that breaks a rule makes its connection go.
//
// A TCP connection carries frames: u32 payload length, u8 type, then the
// payload, little-endian throughout. The joining side first sends a join
// request; the host answers with a join answer; from then on both send
// message frames, whose payload is one whole message of the game. Each
// frame type has its own bounds, and a frame outside them, or of a type
// that is not expected at that point, is garbled.
//
// Discovery runs over UDP: a probe carries the application id; a host of
// that application answers with its session's description.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dplay/dplay_types.h"

namespace plat::dp {

enum FrameType : std::uint8_t { frameJoinRequest = 1, frameJoinAnswer = 2, frameMessage = 3 };

constexpr std::size_t frameHeaderSize = 5;
// The largest message the game sends: a client's 65,535 pending commands
// (6 + 27 n bytes). Frames of the game (24 + 27 × 1000 bytes), lobby lists
// and chat lines (16 + 65,535) are all shorter.
constexpr std::uint32_t maxMessageBytes = 6 + 27u * 65535u;
constexpr std::uint32_t maxPasswordBytes = 255;
constexpr std::uint32_t maxSessionNameBytes = 255;
// Join request: application id, instance id (zero: whatever the host
// hosts), u8 password length, the password.
constexpr std::uint32_t joinRequestMinBytes = 16 + 16 + 1;
constexpr std::uint32_t joinRequestMaxBytes = joinRequestMinBytes + maxPasswordBytes;
// Join answer: u32 result (JoinResult), u32 the player id given.
constexpr std::uint32_t joinAnswerBytes = 8;

enum class JoinResult : std::uint32_t { accepted = 0, wrongPassword = 1, full = 2, noSession = 3 };

// The first word of the messages the layer sends itself to measure the
// round trip and keep a connection alive: -100 asks, -101 answers, each
// followed by the asker's u64 time stamp. They travel as messages and reach
// the receiver like any other.
constexpr std::int32_t pingWord = -100;
constexpr std::int32_t pongWord = -101;
constexpr std::uint32_t pingBytes = 12;

// The bounds of a payload of that type, or false for an unknown type.
bool frameBounds(std::uint8_t type, std::uint32_t& minimum, std::uint32_t& maximum);

// Appends one frame to out.
void appendFrame(std::vector<std::uint8_t>& out, FrameType type, const void* payload, std::uint32_t length);

// What of a password a join request carries: its first maxPasswordBytes.
// The host compares what it holds in the same form, so a longer password
// still lets in whoever types it.
std::string carriedPassword(const std::string& password);

struct JoinRequest {
  GUID application;
  GUID instance;
  std::string password;
};
std::vector<std::uint8_t> encodeJoinRequest(const JoinRequest& request);
bool decodeJoinRequest(const std::uint8_t* payload, std::uint32_t length, JoinRequest& out);

struct JoinAnswer {
  JoinResult result = JoinResult::accepted;
  DPID player = 0;
};
std::vector<std::uint8_t> encodeJoinAnswer(const JoinAnswer& answer);
bool decodeJoinAnswer(const std::uint8_t* payload, std::uint32_t length, JoinAnswer& out);

// Splits a connection's incoming bytes into frames. Bytes are appended as
// they arrive; next hands out one whole frame at a time.
class FrameReader {
 public:
  enum class Status { frame, incomplete, garbled };

  void append(const void* data, std::size_t length);
  // From now on only frames of the type are expected (0, the start: any
  // known type): a header of another type is garbled at once, before its
  // payload is waited for and held.
  void expect(std::uint8_t type) { expected_ = type; }
  // The next whole frame (type and payload, valid until the next call), or
  // incomplete, or garbled: a length outside its type's bounds, an unknown
  // type or one not expected. After garbled the reader hands out nothing
  // more.
  Status next(std::uint8_t& type, const std::uint8_t*& payload, std::uint32_t& length);
  // Bytes held that no frame has taken yet.
  std::size_t pending() const { return buffer_.size() - start_; }

 private:
  std::vector<std::uint8_t> buffer_;
  std::size_t start_ = 0;
  std::uint8_t expected_ = 0;
  bool garbled_ = false;
};

// Discovery datagrams.
constexpr std::uint8_t datagramProbe = 1;
constexpr std::uint8_t datagramReply = 2;
constexpr std::size_t probeBytes = 4 + 1 + 16;
constexpr std::size_t replyMinBytes = 4 + 1 + 16 + 16 + 4 * 7 + 2 + 1;

// The most sessions an enumeration keeps at once: far more than a network
// has hosts of one game, and a bound on what answers from anybody can
// make it hold.
constexpr std::size_t maxFoundSessions = 64;
// A host answers for its own session only, from its own port: an
// enumeration keeps one session per answering address, and at most this
// many per machine, so that one answerer cannot fill the list and keep the
// real hosts out of it.
constexpr std::size_t maxSessionsPerMachine = 8;

std::vector<std::uint8_t> encodeProbe(const GUID& application);
bool decodeProbe(const std::uint8_t* data, std::size_t length, GUID& application);

struct SessionReply {
  GUID application;
  GUID instance;
  DWORD flags = 0;
  DWORD currentPlayers = 0;
  DWORD maxPlayers = 0;
  DWORD user[4] = {};
  std::uint16_t port = 0;
  std::string name;
};
std::vector<std::uint8_t> encodeReply(const SessionReply& reply);
bool decodeReply(const std::uint8_t* data, std::size_t length, SessionReply& out);

}  // namespace plat::dp
