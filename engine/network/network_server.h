#pragma once
// The engine's host role: one session hosted on several networks at once
// (the null network for the host's own client, a transport for remote
// players), polled in turn and sent through together. The game's server
// derives from it and overrides the handler operations and kickPlayer,
// which do nothing here.

#include <cstdint>
#include <vector>

#include "engine/network/network.h"

class NetworkServer : public Network::Handler {
 public:
  NetworkServer() = default;
  NetworkServer(const NetworkServer&) = delete;
  NetworkServer& operator=(const NetworkServer&) = delete;
  // Stops hosting, then shuts every network down and lets go of it.
  ~NetworkServer() override;

  void playerJoined(Network::PlayerRecord*) override {}
  void playerLeft(Network::PlayerRecord*) override {}
  void sessionLost() override {}
  void handleMessage(const void*, std::int32_t, Network::PlayerRecord*) override {}

  // Asks every network to kick the player; only the record's own network
  // acts on it.
  virtual void kickPlayer(Network::PlayerRecord* player);

  // A new null network, added and held by the server alone.
  void addNullNetwork();
  // Initialises the network when it is not yet and, while the server
  // hosts, hosts the session on it; then holds a reference to it at the
  // end of the list. A null network throws "gen_Cparams"; when initialise
  // or host throws, the network is shut down, not added, and the
  // exception passed on.
  void addNetwork(Network* network);
  // Shuts down and lets go of a network of the list; others are ignored.
  void removeNetwork(Network* network);
  void removeAllNetworks();

  // Hosts the session on every network in list order. When one throws,
  // the networks before it host and the server stays marked as hosting.
  void host(const String& name, const String& password);
  // Every network leaves the session.
  void stop();
  // Kept, and while hosting published on every network.
  void setSessionInfo(const String& name, const String& password);
  void setSessionSettings(const Network::SessionSettings& settings);

  // Takes one message from each network per pass, passes until one takes
  // nothing or Network::maxMessagesPerPoll passes are done: networks are
  // served in turn. Every handler callback of the server happens inside
  // this call.
  void poll();
  // To everybody on every network; true only when every send was (an
  // empty list gives true).
  bool broadcast(const void* data, std::int32_t length, bool guaranteed);
  // Through every network; only the record's own network delivers it and
  // the others answer false for it. True only when every send was.
  bool sendTo(const void* data, std::int32_t length, Network::PlayerRecord* player, bool guaranteed);

  std::vector<Network*> networks;
  std::uint8_t hosting = 0;
  String name;
  String password;
  Network::SessionSettings settings;
};
