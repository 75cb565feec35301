#include "engine/network/network_client.h"

#include "engine/network/null_network.h"
#include "engine/report/exception.h"

NetworkClient::~NetworkClient() { clearNetwork(); }

void NetworkClient::useNullNetwork() {
  auto* created = new NullNetwork;
  try {
    setNetwork(created, String());
  } catch (...) {
    created->release();
    throw;
  }
  created->release();
}

void NetworkClient::setNetwork(Network* newNetwork, const String& address) {
  clearNetwork();
  if (newNetwork == nullptr) throw XNetwork("gen_Cparams");
  if (!newNetwork->initialised) newNetwork->initialise(address);
  newNetwork->retain();
  network = newNetwork;
}

void NetworkClient::clearNetwork() {
  leaveSession();
  if (network != nullptr) {
    Network* held = network;
    network = nullptr;
    held->shutdown();
    held->release();
  }
}

void NetworkClient::enumerateSessions(std::vector<Network::Session*>& out) {
  if (network == nullptr) throw XNetwork("net_CnoNetwork");
  network->enumerateSessions(out);
}

void NetworkClient::joinSession(const String& password, const Network::Session* session) {
  if (network == nullptr) throw XNetwork("net_CnoNetwork");
  network->join(password, session, this);
  connected = 1;
}

void NetworkClient::leaveSession() {
  connected = 0;
  if (network != nullptr) network->leave();
}

bool NetworkClient::send(const void* data, std::int32_t length, bool guaranteed) {
  return network != nullptr && network->send(data, length, nullptr, guaranteed);
}

void NetworkClient::poll() {
  // A handler may let go of the network inside receive: it is looked up
  // again before every call. A host that sends faster than its messages
  // are handled would keep this loop going for good: past the budget the
  // rest waits for the next poll.
  for (std::size_t taken = 0; taken < Network::maxMessagesPerPoll; ++taken) {
    if (!connected || network == nullptr || !network->receive()) break;
  }
}
