/*
 * Turns join requests, join answers and discovery datagrams into little-endian bytes and back, and
 * cuts a byte stream into frames. A sender encodes a payload and wraps it with appendFrame; a
 * receiver feeds FrameReader::append, calls next until it stops returning frames, and passes each
 * payload to the decoder for its type. Both ends share the limits in frameBounds, so an oversized
 * frame is refused from its header. Datagrams need no framing: each starts with the magic bytes
 * and a kind byte, and its length must match exactly.
 */
#include "platform/dplay/dplay_wire.h"

#include <algorithm>
#include <cstring>

namespace plat::dp {

namespace {

constexpr std::uint8_t magic[4] = {'K', 'Z', 'D', 'P'};

// Shifting keeps the byte order independent of the machine: 0x01020304 goes out as 04 03 02 01.
void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
}

std::uint32_t get32(const std::uint8_t* p) {
  // Each byte is widened to unsigned before its shift; as a promoted int, a top byte of 0x80 or
  // more would shift into the sign bit.
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

void putGuid(std::vector<std::uint8_t>& out, const GUID& guid) {
  out.insert(out.end(), guid.bytes, guid.bytes + 16);
}

}  // namespace

bool frameBounds(std::uint8_t type, std::uint32_t& minimum, std::uint32_t& maximum) {
  switch (type) {
    case frameJoinRequest:
      minimum = joinRequestMinBytes;
      maximum = joinRequestMaxBytes;
      return true;
    case frameJoinAnswer:
      minimum = maximum = joinAnswerBytes;
      return true;
    case frameMessage:
      minimum = 0;
      maximum = maxMessageBytes;
      return true;
    default:
      return false;
  }
}

// The length is not checked here: one outside frameBounds for its type makes the receiving reader
// garbled.
void appendFrame(std::vector<std::uint8_t>& out, FrameType type, const void* payload, std::uint32_t length) {
  put32(out, length);
  out.push_back(type);
  const auto* bytes = static_cast<const std::uint8_t*>(payload);
  if (length > 0) out.insert(out.end(), bytes, bytes + length);
}

std::string carriedPassword(const std::string& password) { return password.substr(0, maxPasswordBytes); }

std::vector<std::uint8_t> encodeJoinRequest(const JoinRequest& request) {
  std::vector<std::uint8_t> out;
  putGuid(out, request.application);
  putGuid(out, request.instance);
  const std::string password = carriedPassword(request.password);
  // The cut to 255 bytes lets the size fit this byte; an uncut 256 would be written as 0.
  out.push_back(std::uint8_t(password.size()));
  out.insert(out.end(), password.begin(), password.end());
  return out;
}

bool decodeJoinRequest(const std::uint8_t* payload, std::uint32_t length, JoinRequest& out) {
  if (payload == nullptr || length < joinRequestMinBytes || length > joinRequestMaxBytes) return false;
  std::memcpy(out.application.bytes, payload, 16);
  std::memcpy(out.instance.bytes, payload + 16, 16);
  const std::uint32_t passwordLength = payload[32];
  // The length must match exactly, so both cut and trailing bytes are refused: a password length
  // of 5 needs 38 bytes. By now the ids in out are already overwritten, so out means nothing after
  // false.
  if (length != joinRequestMinBytes + passwordLength) return false;
  out.password.assign(reinterpret_cast<const char*>(payload + 33), passwordLength);
  return true;
}

std::vector<std::uint8_t> encodeJoinAnswer(const JoinAnswer& answer) {
  std::vector<std::uint8_t> out;
  put32(out, std::uint32_t(answer.result));
  put32(out, answer.player);
  return out;
}

bool decodeJoinAnswer(const std::uint8_t* payload, std::uint32_t length, JoinAnswer& out) {
  if (payload == nullptr || length != joinAnswerBytes) return false;
  const std::uint32_t result = get32(payload);
  // Checked before the cast, so that out never holds a value outside the enum. A result added
  // after noSession must raise this limit too.
  if (result > std::uint32_t(JoinResult::noSession)) return false;
  out.result = JoinResult(result);
  out.player = get32(payload + 4);
  // An accepted player is never the system (0) or the host (1).
  return out.result != JoinResult::accepted || out.player > DPID_SERVERPLAYER;
}

void FrameReader::append(const void* data, std::size_t length) {
  if (garbled_ || length == 0) return;
  // Compact once the consumed part is the larger one, so the buffer stays
  // about one frame long.
  if (start_ > 0 && start_ >= buffer_.size() / 2) {
    // With 100 bytes held and 60 consumed, the last 40 move to the front. This invalidates payload
    // pointers handed out by next.
    buffer_.erase(buffer_.begin(), buffer_.begin() + std::ptrdiff_t(start_));
    start_ = 0;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  buffer_.insert(buffer_.end(), bytes, bytes + length);
}

FrameReader::Status FrameReader::next(std::uint8_t& type, const std::uint8_t*& payload,
                                      std::uint32_t& length) {
  if (garbled_) return Status::garbled;
  if (pending() < frameHeaderSize) return Status::incomplete;
  const std::uint8_t* header = buffer_.data() + start_;
  const std::uint32_t size = get32(header);
  std::uint32_t minimum = 0;
  std::uint32_t maximum = 0;
  // The header alone tells a garbled frame: no need to wait for its bytes.
  if (!frameBounds(header[4], minimum, maximum) || size < minimum || size > maximum ||
      (expected_ != 0 && header[4] != expected_)) {
    // Garbled is final: once a length cannot be trusted, the start of the following frame is
    // unknown.
    garbled_ = true;
    buffer_.clear();
    start_ = 0;
    return Status::garbled;
  }
  // Nothing is consumed yet, so the next call reads the same header again with whatever append has
  // added.
  if (pending() < frameHeaderSize + size) return Status::incomplete;
  type = header[4];
  payload = header + frameHeaderSize;
  length = size;
  // Only the offset moves; the payload bytes stay in place until a later append shifts or
  // reallocates the buffer.
  start_ += frameHeaderSize + size;
  return Status::frame;
}

std::vector<std::uint8_t> encodeProbe(const GUID& application) {
  std::vector<std::uint8_t> out(magic, magic + 4);
  out.push_back(datagramProbe);
  putGuid(out, application);
  return out;
}

bool decodeProbe(const std::uint8_t* data, std::size_t length, GUID& application) {
  // The length is tested before any byte is read, so the order of these conditions matters.
  if (data == nullptr || length != probeBytes || std::memcmp(data, magic, 4) != 0 || data[4] != datagramProbe)
    return false;
  std::memcpy(application.bytes, data + 5, 16);
  return true;
}

std::vector<std::uint8_t> encodeReply(const SessionReply& reply) {
  std::vector<std::uint8_t> out(magic, magic + 4);
  out.push_back(datagramReply);
  putGuid(out, reply.application);
  putGuid(out, reply.instance);
  put32(out, reply.flags);
  put32(out, reply.currentPlayers);
  put32(out, reply.maxPlayers);
  for (DWORD word : reply.user) put32(out, word);
  out.push_back(std::uint8_t(reply.port));
  out.push_back(std::uint8_t(reply.port >> 8));
  // The name is cut by bytes, not characters, so that its length fits the single byte before it.
  const std::size_t length = std::min<std::size_t>(reply.name.size(), maxSessionNameBytes);
  out.push_back(std::uint8_t(length));
  out.insert(out.end(), reply.name.begin(), reply.name.begin() + std::ptrdiff_t(length));
  return out;
}

bool decodeReply(const std::uint8_t* data, std::size_t length, SessionReply& out) {
  if (data == nullptr || length < replyMinBytes || std::memcmp(data, magic, 4) != 0 ||
      data[4] != datagramReply)
    return false;
  const std::uint8_t* p = data + 5;
  std::memcpy(out.application.bytes, p, 16);
  std::memcpy(out.instance.bytes, p + 16, 16);
  p += 32;
  out.flags = get32(p);
  out.currentPlayers = get32(p + 4);
  out.maxPlayers = get32(p + 8);
  for (int i = 0; i < 4; ++i) out.user[i] = get32(p + 12 + 4 * i);
  // Skips seven 32-bit words: the flags, the two player counts and the four user words.
  p += 28;
  out.port = std::uint16_t(p[0] | p[1] << 8);
  const std::size_t nameLength = p[2];
  // The fixed part is 68 bytes, so a 10-byte name needs a datagram of exactly 78.
  if (length != replyMinBytes + nameLength) return false;
  out.name.assign(reinterpret_cast<const char*>(p + 3), nameLength);
  return true;
}

}  // namespace plat::dp
