#pragma once
// The engine's client role: one network, joined to one session, and the
// handler of what arrives on it. The game's client derives from it and
// overrides the handler operations, which do nothing here.

#include <cstdint>
#include <vector>

#include "engine/network/network.h"

class NetworkClient : public Network::Handler {
 public:
  NetworkClient() = default;
  NetworkClient(const NetworkClient&) = delete;
  NetworkClient& operator=(const NetworkClient&) = delete;
  // Leaves the session and lets go of the network (clearNetwork), so that
  // no reference outlives the client.
  ~NetworkClient() override;

  void playerJoined(Network::PlayerRecord*) override {}
  void playerLeft(Network::PlayerRecord*) override {}
  void sessionLost() override {}
  void handleMessage(const void*, std::int32_t, Network::PlayerRecord*) override {}

  // A new null network, held by this client alone.
  void useNullNetwork();
  // Lets go of the network held, then holds this one (a reference of its
  // own), initialising it with the address when it is not yet. A null
  // network throws "gen_Cparams".
  void setNetwork(Network* network, const String& address);
  // Leaves the session, then shuts the network down and lets go of it.
  void clearNetwork();
  // The sessions the network sees; "net_CnoNetwork" without one.
  void enumerateSessions(std::vector<Network::Session*>& out);
  // Joins with this client as the handler; "net_CnoNetwork" without a
  // network. A join that throws leaves the client as it was.
  void joinSession(const String& password, const Network::Session* session);
  void leaveSession();
  // To the host. False without a network, and when the network sent
  // nothing.
  bool send(const void* data, std::int32_t length, bool guaranteed);
  // While connected, takes every waiting message off the network, up to
  // Network::maxMessagesPerPoll; every handler callback of the client
  // happens inside this call.
  void poll();

  Network* network = nullptr;
  std::uint8_t connected = 0;
};
