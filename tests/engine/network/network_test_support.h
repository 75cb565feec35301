#pragma once
// What several network tests share.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/report/exception.h"
#include "platform/net/socket_backend.h"

namespace network_test {

// The key of the XNetwork the call throws, or "" when it throws nothing.
inline std::string keyThrownBy(const std::function<void()>& call) {
  try {
    call();
  } catch (const XNetwork& error) {
    return error.message().text();
  }
  return "";
}

// The socket layer's calls go to the backend while this lives.
class BackendScope {
 public:
  explicit BackendScope(plat::SocketBackend& backend) { plat::setSocketBackend(&backend); }
  ~BackendScope() { plat::setSocketBackend(nullptr); }
  BackendScope(const BackendScope&) = delete;
  BackendScope& operator=(const BackendScope&) = delete;
};

// A UDP socket on the loopback address at a port free for TCP (a search
// probes the port a host would listen on); its port in port. Given held,
// the TCP listener that found the port stays open in it, for the caller to
// close at its end, so that the next call finds another (TCP calls the
// ports of UDP sockets free); else it is closed, for a host to take.
inline plat::SocketId openAnswerer(std::uint16_t& port, std::vector<plat::SocketId>* held,
                                   std::string& error) {
  plat::NetAddress bound;
  const plat::SocketId listener = plat::netListen(plat::NetAddress::loopback4(0), &bound, &error);
  if (listener == plat::noSocket) return plat::noSocket;
  if (held != nullptr) {
    held->push_back(listener);
  } else {
    plat::socketBackend().close(listener);
  }
  port = bound.port;
  return plat::netUdpOpen(plat::NetAddress::loopback4(bound.port), &error);
}

// Waits up to five seconds for a search's probe on the answerer; true with
// the prober's address when one came.
inline bool awaitProbe(plat::SocketId answerer, plat::NetAddress& prober) {
  std::uint8_t probe[64];
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (plat::socketBackend().udpReceive(answerer, probe, sizeof probe, &prober) == 0)
    if (std::chrono::steady_clock::now() >= end) return false;
  return true;
}

}  // namespace network_test
