#pragma once
// Networks over the session layer for tests: hosts on a port the system
// picks, clients that reach them over a loopback address, and a bounded
// loop that polls every network until a condition holds.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/network/win32/dp_tcp_network.h"
#include "platform/dplay/dplay.h"
#include "platform/dplay/dplay_lobby.h"
#include "platform/net/socket_backend.h"
#include "tests/engine/network/handler_log.h"
#include "tests/support/environment_scope.h"

struct ReleaseNetwork {
  void operator()(Network* network) const { network->release(); }
};
using DPRef = std::unique_ptr<DPTCPNetwork, ReleaseNetwork>;

// Every test starts from the layer's defaults with short times, hosts on a
// port the system picks and keeps the loopback-only guard on.
class DPFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    environment_.set("KEZ_NET_LOOPBACK_ONLY", "1");
    plat::dp::directPlaySettings() = plat::dp::DirectPlaySettings{};
    plat::dp::directPlaySettings().port = 0;
    plat::dp::directPlaySettings().connectTimeoutMs = 3000;
    plat::dp::directPlayFaults() = plat::dp::DirectPlayFaults{};
    plat::dp::prepareLobbyLaunch(std::nullopt);
  }
  void TearDown() override {
    // The tests' handlers are gone by now: nobody hears the last departures.
    for (auto& network : networks_)
      if (network) network->handler = nullptr;
    networks_.clear();
    plat::dp::directPlaySettings() = plat::dp::DirectPlaySettings{};
    plat::dp::directPlayFaults() = plat::dp::DirectPlayFaults{};
    plat::dp::prepareLobbyLaunch(std::nullopt);
  }

  DPTCPNetwork* make() {
    networks_.emplace_back(createDPTCPNetwork());
    return networks_.back().get();
  }

  // A network hosting "Game" (password as given) with the log as handler.
  DPTCPNetwork* makeHost(HandlerLog& log, const char* password = "") {
    DPTCPNetwork* network = make();
    network->initialise("");
    network->host("Game", password, &log);
    return network;
  }

  static std::string addressOf(DPTCPNetwork* host, bool ipv6 = false) {
    const std::string port = std::to_string(host->directPlay->listeningPort());
    return ipv6 ? "[::1]:" + port : "127.0.0.1:" + port;
  }

  // A client initialised towards the host, joined without a session (the
  // address names the host).
  DPTCPNetwork* makeClient(DPTCPNetwork* host, HandlerLog& log, const char* password = "",
                           bool ipv6 = false) {
    DPTCPNetwork* network = make();
    network->initialise(addressOf(host, ipv6).c_str());
    network->join(password, nullptr, &log);
    return network;
  }

  // Polls every network until the condition holds; false after the time
  // limit.
  bool pollUntil(const std::function<bool()>& done, int milliseconds = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      for (auto& network : networks_)
        while (network && network->receive()) {
        }
    }
    return true;
  }

  void pollFor(int milliseconds) {
    pollUntil([] { return false; }, milliseconds);
  }

  std::vector<DPRef> networks_;
  EnvironmentScope environment_;
};
