#include "engine/network/null_network.h"

#include <cstring>
#include <memory>
#include <utility>

#include "engine/report/error_record.h"
#include "engine/report/exception.h"

const Network::Kind NullNetwork::kind{"NullNetwork"};

namespace {

NullNetwork* theLocalServer = nullptr;
NullNetwork* theLocalClient = nullptr;

// The one session record a client enumerates, rewritten from the local
// host at every enumeration.
NullNetwork::NullSession& sharedSession() {
  static NullNetwork::NullSession session;
  return session;
}

}  // namespace

Network::Session* NullNetwork::NullSession::clone() const {
  auto* copy = new NullSession;
  copy->name = name;
  copy->host = host;
  return copy;
}

bool NullNetwork::NullSession::equals(const Session& other) const { return other.kind == &NullNetwork::kind; }

NullNetwork* NullNetwork::localServer() { return theLocalServer; }
NullNetwork* NullNetwork::localClient() { return theLocalClient; }

NullNetwork::~NullNetwork() { NullNetwork::shutdown(); }

void NullNetwork::initialise(const String& newAddress) {
  shutdown();
  address = newAddress;
  initialised = 1;
}

void NullNetwork::shutdown() {
  leave();
  initialised = 0;
}

bool NullNetwork::host(const String& sessionName, const String& sessionPassword, Handler* handler) {
  if (!initialised) throw XNetwork("net_CnotConnected");
  if (theLocalServer != nullptr) throw XNetwork("net_ChasLocalServer");
  leave();
  name = sessionName;
  password = sessionPassword;
  handler_ = handler;
  sharedSession().name = name;
  sharedSession().host = this;
  theLocalServer = this;
  inSession = 1;
  hosting = 1;
  return true;
}

void NullNetwork::join(const String& sessionPassword, const Session* session, Handler* handler) {
  if (!initialised) throw XNetwork("net_CnotConnected");
  if (theLocalServer == nullptr) throw XNetwork("net_CnoLocalServer");
  if (theLocalClient != nullptr) throw XNetwork("net_ChasLocalClient");
  if (hosting) throw XNetwork("net_CinvalidOpServer");
  if (session != nullptr && session->kind != &kind) throw XNetwork("net_CinvalidSession");
  // The place is taken before the password is checked: a refused client
  // keeps it until it leaves.
  theLocalClient = this;
  if (!(sessionPassword == theLocalServer->password)) throw XNetwork("net_incorrectPassword");
  inSession = 1;
  handler_ = handler;
  hosting = 0;
  theLocalServer->post(clientJoined);
}

void NullNetwork::leave() {
  // A host lets its client go as a transport lets go of every player it
  // hosts: its handler hears of it, after this network has left, so that
  // it keeps no record that is deleted here and a handler that leaves
  // again finds nobody.
  std::unique_ptr<PlayerRecord> client(std::exchange(clientRecord_, nullptr));
  Handler* const handler = handler_;
  if (hosting) {
    if (theLocalClient != nullptr) theLocalClient->post(hostLeft);
  } else if (theLocalServer != nullptr && theLocalServer != this &&
             (theLocalClient == nullptr || theLocalClient == this)) {
    // Also a network that never joined says it left: the host ignores that
    // while it has no client. Only while another network is the joined
    // client does it keep quiet, so that it cannot end that client's place.
    theLocalServer->post(clientLeft);
  }
  inSession = 0;
  hosting = 0;
  if (theLocalServer == this) {
    theLocalServer = nullptr;
    sharedSession().host = nullptr;
  }
  if (theLocalClient == this) theLocalClient = nullptr;
  queue_.clear();
  if (client != nullptr && handler != nullptr) handler->playerLeft(client.get());
}

void NullNetwork::enumerateSessions(std::vector<Session*>& out) {
  out.clear();
  if (hosting || theLocalServer == nullptr) throw XNetwork("net_CinvalidOpServer");
  NullSession& session = sharedSession();
  session.name = theLocalServer->name;
  session.host = theLocalServer;
  out.push_back(&session);
}

void NullNetwork::setSessionInfo(const String& sessionName, const String& sessionPassword,
                                 const SessionSettings*) {
  if (!inSession || !hosting) return;
  name = sessionName;
  password = sessionPassword;
}

bool NullNetwork::send(const void* bytes, std::int32_t length, PlayerRecord* to, bool) {
  if (!inSession) return false;
  if (to != nullptr && to->kind != &kind) return false;
  NullNetwork* peer = hosting ? theLocalClient : theLocalServer;
  if (peer == nullptr || length < 0 || (length > 0 && bytes == nullptr)) return false;
  peer->post(data, bytes, length);
  return true;
}

bool NullNetwork::receive() {
  if (!inSession || queue_.empty()) return false;
  // The message leaves the queue before the handler runs: the handler may
  // leave, shut down or release this network, so nothing after a callback
  // touches it.
  QueuedMessage message = std::move(queue_.front());
  queue_.pop_front();
  Handler* handler = handler_;
  switch (message.type) {
    case clientJoined:
      if (hosting && clientRecord_ == nullptr) {
        clientRecord_ = new PlayerRecord(kind);
        if (handler != nullptr) handler->playerJoined(clientRecord_);
      }
      break;
    case clientLeft:
      if (hosting && clientRecord_ != nullptr) {
        std::unique_ptr<PlayerRecord> record(std::exchange(clientRecord_, nullptr));
        if (handler != nullptr) handler->playerLeft(record.get());
      }
      break;
    case hostLeft:
      if (handler != nullptr) handler->sessionLost();
      break;
    case data:
      // A host hears only its joined client: data that reaches it with no
      // client record comes from a local client of an earlier host, which
      // never joined this one, and is nobody's in this session.
      if (hosting && clientRecord_ == nullptr) break;
      if (message.bytes.size() > 3 && handler != nullptr) {
        handler->handleMessage(message.bytes.data(), static_cast<std::int32_t>(message.bytes.size()),
                               hosting ? clientRecord_ : nullptr);
      }
      break;
  }
  return true;
}

void NullNetwork::kickPlayer(PlayerRecord* player) {
  if (!inSession || (player != nullptr && player->kind != &kind)) return;
  reportWarning("null_network", __LINE__, "Unimplemented kickplayer for null network");
}

void NullNetwork::post(MessageType type, const void* bytes, std::int32_t length) {
  QueuedMessage& message = queue_.emplace_back();
  message.type = type;
  if (length > 0) {
    message.bytes.resize(static_cast<std::size_t>(length));
    std::memcpy(message.bytes.data(), bytes, static_cast<std::size_t>(length));
  }
}
