#include "engine/network/network_server.h"

#include <algorithm>
#include <vector>

#include "engine/network/null_network.h"
#include "engine/object/object.h"
#include "engine/report/exception.h"

NetworkServer::~NetworkServer() {
  stop();
  removeAllNetworks();
}

void NetworkServer::kickPlayer(Network::PlayerRecord* player) {
  for (Network* network : networks) network->kickPlayer(player);
}

void NetworkServer::addNullNetwork() {
  auto* created = new NullNetwork;
  try {
    addNetwork(created);
  } catch (...) {
    created->release();
    throw;
  }
  created->release();
}

void NetworkServer::addNetwork(Network* network) {
  if (network == nullptr) throw XNetwork("gen_Cparams");
  try {
    if (!network->initialised) network->initialise(String());
    if (hosting) network->host(name, password, this);
  } catch (...) {
    network->shutdown();
    throw;
  }
  network->retain();
  networks.push_back(network);
}

void NetworkServer::removeNetwork(Network* network) {
  auto found = std::find(networks.begin(), networks.end(), network);
  if (found == networks.end()) return;
  networks.erase(found);
  network->shutdown();
  network->release();
}

void NetworkServer::removeAllNetworks() {
  while (!networks.empty()) {
    Network* network = networks.front();
    networks.erase(networks.begin());
    network->shutdown();
    network->release();
  }
}

void NetworkServer::host(const String& sessionName, const String& sessionPassword) {
  stop();
  name = sessionName;
  password = sessionPassword;
  hosting = 1;
  for (Network* network : networks) network->host(name, password, this);
}

void NetworkServer::stop() {
  // A network's leave tells the handler of every player that goes, and the
  // handler may remove networks meanwhile (the one leaving among them): the
  // walk goes over the networks listed when it began, each held while it
  // leaves, and passes over those no longer listed.
  std::vector<ObjectRef> listed;
  listed.reserve(networks.size());
  for (Network* network : networks) listed.push_back(ObjectRef::retained(network));
  for (const ObjectRef& held : listed) {
    auto* network = static_cast<Network*>(held.get());
    if (std::find(networks.begin(), networks.end(), network) != networks.end()) network->leave();
  }
  hosting = 0;
}

void NetworkServer::setSessionInfo(const String& sessionName, const String& sessionPassword) {
  name = sessionName;
  password = sessionPassword;
  if (!hosting) return;
  for (Network* network : networks) network->setSessionInfo(name, password, &settings);
}

void NetworkServer::setSessionSettings(const Network::SessionSettings& newSettings) {
  settings = newSettings;
  if (!hosting) return;
  for (Network* network : networks) network->setSessionInfo(name, password, &settings);
}

void NetworkServer::poll() {
  // By index: a handler may remove networks while the pass runs, the one
  // it hears from among them, which is held until its receive has
  // returned. Each pass takes at most one message of each network, so the
  // passes bound what one poll takes of any: a player that sends faster
  // than the host handles its messages cannot hold the host's game for
  // good.
  bool took = true;
  for (std::size_t pass = 0; took && pass < Network::maxMessagesPerPoll; ++pass) {
    took = false;
    for (std::size_t i = 0; i < networks.size(); ++i) {
      const ObjectRef held = ObjectRef::retained(networks[i]);
      if (static_cast<Network*>(held.get())->receive()) took = true;
    }
  }
}

bool NetworkServer::broadcast(const void* data, std::int32_t length, bool guaranteed) {
  bool all = true;
  for (Network* network : networks) {
    if (!network->send(data, length, nullptr, guaranteed)) all = false;
  }
  return all;
}

bool NetworkServer::sendTo(const void* data, std::int32_t length, Network::PlayerRecord* player,
                           bool guaranteed) {
  bool all = true;
  for (Network* network : networks) {
    if (!network->send(data, length, player, guaranteed)) all = false;
  }
  return all;
}
