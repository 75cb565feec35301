// A peer of the cross-process network test, over DPTCPNetwork on the
// loopback address only:
//   net_peer host PORTFILE   hosts "Peers", writes its port into PORTFILE,
//                            answers each message with its sequence number
//                            and ends (0) once its client has left
//   net_peer join ADDRESS    joins, sends 50 numbered messages, checks that
//                            every answer comes back in order, leaves (0)
// Any failure or a time limit of 10 seconds ends it with 1.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/network/win32/dp_tcp_network.h"
#include "engine/report/exception.h"
#include "platform/dplay/dplay.h"

namespace {

constexpr int messages = 50;

struct Peer : Network::Handler {
  void playerJoined(Network::PlayerRecord* player) override { client = player; }
  void playerLeft(Network::PlayerRecord*) override { left = true; }
  void sessionLost() override { lost = true; }
  void handleMessage(const void* data, std::int32_t length, Network::PlayerRecord* from) override {
    if (length != 8) return;
    std::int32_t sequence = 0;
    std::memcpy(&sequence, static_cast<const char*>(data) + 4, 4);
    if (sequence != next) failed = true;
    ++next;
    if (network->hosting) network->send(data, length, from, true);
  }
  DPTCPNetwork* network = nullptr;
  Network::PlayerRecord* client = nullptr;
  int next = 0;
  bool left = false;
  bool lost = false;
  bool failed = false;
};

bool pollUntil(DPTCPNetwork* network, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    while (network->receive()) {
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Whatever the environment says, this program talks over loopback only.
  setenv("KEZ_NET_LOOPBACK_ONLY", "1", 1);
  if (argc != 3) return 2;
  const bool host = std::strcmp(argv[1], "host") == 0;
  Peer peer;
  DPTCPNetwork* network = createDPTCPNetwork();
  peer.network = network;
  int result = 1;
  try {
    if (host) {
      plat::dp::directPlaySettings().port = 0;
      network->initialise("");
      network->host("Peers", "pw", &peer);
      const std::string port = std::to_string(network->directPlay->listeningPort());
      const std::string temporary = std::string(argv[2]) + ".part";
      std::FILE* out = std::fopen(temporary.c_str(), "w");
      if (out == nullptr) return 1;
      std::fputs(port.c_str(), out);
      std::fclose(out);
      std::rename(temporary.c_str(), argv[2]);
      if (pollUntil(network, [&] { return peer.left || peer.failed; }) && !peer.failed &&
          peer.next == messages)
        result = 0;
    } else {
      network->initialise(argv[2]);
      network->join("pw", nullptr, &peer);
      for (std::int32_t i = 0; i < messages; ++i) {
        std::int32_t message[2] = {7, i};
        if (!network->send(message, 8, nullptr, true)) peer.failed = true;
      }
      if (pollUntil(network, [&] { return peer.next == messages || peer.failed || peer.lost; }) &&
          !peer.failed && !peer.lost)
        result = 0;
      network->leave();
    }
  } catch (const XNetwork& error) {
    std::fprintf(stderr, "net_peer: %s\n", error.message().text());
    result = 1;
  }
  network->handler = nullptr;
  network->release();
  return result;
}
