// Feeds arbitrary bytes to the session layer's parsers: the TCP frame
// reader (in changing chunk sizes), the join request and answer, the
// discovery probe and reply, the address bytes and the address text they
// carry (also the bytes themselves as the text a player types). The first
// byte picks the chunk size. Nothing may crash or read outside the bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dplay/dplay_lobby.h"
#include "platform/dplay/dplay_wire.h"
#include "platform/net/net_address.h"

using namespace plat::dp;

namespace {

// Host names stand for loopback addresses here: the fuzzer asks no
// resolver on the network.
std::vector<plat::NetAddress> resolveLocally(const std::string& host) {
  if (host != "localhost") return {};
  return {plat::NetAddress::loopback6(0), plat::NetAddress::loopback4(0), plat::NetAddress::loopback4(0)};
}

// An address text as InitializeConnection parses it: whatever it gives is a
// usable address, each once and at most the bound.
void parseAddressText(const std::string& text, std::uint16_t port) {
  plat::setHostResolver(&resolveLocally);
  std::vector<plat::NetAddress> addresses;
  if (!plat::parseNetAddresses(text, port, addresses)) return;
  if (addresses.empty() || addresses.size() > plat::maxNetAddresses) __builtin_trap();
  for (const plat::NetAddress& address : addresses) {
    if (!address.valid()) __builtin_trap();
    address.text();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const std::size_t chunks[] = {1, 2, 5, 7, 64, 4096};
  const std::size_t chunk = chunks[data[0] % (sizeof chunks / sizeof chunks[0])];
  const std::vector<std::uint8_t> bytes(data + 1, data + size);

  FrameReader reader;
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    reader.append(bytes.data() + at, std::min(chunk, bytes.size() - at));
    std::uint8_t type = 0;
    const std::uint8_t* payload = nullptr;
    std::uint32_t length = 0;
    FrameReader::Status status;
    while ((status = reader.next(type, payload, length)) == FrameReader::Status::frame) {
      // Each payload is parsed by what its type would be.
      std::vector<std::uint8_t> copy(payload, payload + length);
      JoinRequest request;
      JoinAnswer answer;
      if (type == frameJoinRequest && decodeJoinRequest(copy.data(), length, request) &&
          request.password.size() > maxPasswordBytes)
        __builtin_trap();
      if (type == frameJoinAnswer) decodeJoinAnswer(copy.data(), length, answer);
    }
    if (status == FrameReader::Status::garbled) break;
  }

  // The same bytes as one datagram and as each record.
  GUID application;
  decodeProbe(bytes.data(), bytes.size(), application);
  SessionReply reply;
  if (decodeReply(bytes.data(), bytes.size(), reply) && reply.name.size() > maxSessionNameBytes)
    __builtin_trap();
  JoinRequest request;
  decodeJoinRequest(bytes.data(), std::uint32_t(bytes.size()), request);
  JoinAnswer answer;
  decodeJoinAnswer(bytes.data(), std::uint32_t(bytes.size()), answer);

  // Address bytes are the program's own, but a lobby hands them over:
  // their header bounds their length.
  if (bytes.size() >= 20) {
    const std::size_t stated = addressSize(bytes.data());
    if (stated <= bytes.size()) {
      std::string text;
      std::uint16_t port = 0;
      if (decodeAddress(bytes.data(), text, port)) parseAddressText(text, port);
    }
  }
  parseAddressText(std::string(bytes.begin(), bytes.end()), 47700);
  return 0;
}
