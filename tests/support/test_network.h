#pragma once
// Test support: a network kind that joins one host and any number of
// clients in one process, under the same contract as the null network
// (which admits a single local client). Networks meet through a hub that
// the test owns; messages wait in each network's queue until its receive
// takes them, so every callback happens inside the owner's poll.
//
// The host makes a record for every client that joins and reports messages
// with that record as the sender; a send to a record reaches that client
// alone, a send to none reaches every client. A kick ends the client's
// session (it hears sessionLost) and the host hears playerLeft.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "engine/network/network.h"
#include "engine/report/exception.h"

class TestNetwork;

struct TestNetworkHub {
  TestNetwork* host = nullptr;
  std::vector<TestNetwork*> clients;
};

class TestNetwork : public Network {
 public:
  static inline const Kind kind{"TestNetwork"};

  class TestSession : public Session {
   public:
    TestSession() : Session(TestNetwork::kind) {}
    Session* clone() const override { return new TestSession(*this); }
    bool equals(const Session& other) const override { return other.kind == &TestNetwork::kind; }
  };

  explicit TestNetwork(TestNetworkHub& hub) : hub_(hub) {}
  ~TestNetwork() override { TestNetwork::shutdown(); }

  String className() const override { return "TestNetwork"; }
  bool isLobbyLaunched() override { return false; }
  bool connectLobby(Handler*) override { return true; }
  String getLobbyPlayerName() override { return String(); }

  void initialise(const String& newAddress) override {
    shutdown();
    address = newAddress;
    initialised = 1;
  }
  void shutdown() override {
    leave();
    initialised = 0;
  }

  bool host(const String& sessionName, const String& sessionPassword, Handler* handler) override {
    if (!initialised) throw XNetwork("net_CnotConnected");
    if (hub_.host != nullptr) throw XNetwork("net_ChasLocalServer");
    leave();
    name = sessionName;
    password = sessionPassword;
    handler_ = handler;
    hub_.host = this;
    inSession = 1;
    hosting = 1;
    return true;
  }

  void join(const String& sessionPassword, const Session* session, Handler* handler) override {
    if (!initialised) throw XNetwork("net_CnotConnected");
    if (hub_.host == nullptr) throw XNetwork("net_CnoLocalServer");
    if (hosting) throw XNetwork("net_CinvalidOpServer");
    if (session != nullptr && session->kind != &kind) throw XNetwork("net_CinvalidSession");
    if (!(sessionPassword == hub_.host->password)) throw XNetwork("net_incorrectPassword");
    leave();
    handler_ = handler;
    inSession = 1;
    hub_.clients.push_back(this);
    TestNetwork& server = *hub_.host;
    recordOnHost_ = server.records_.emplace_back(std::make_unique<PlayerRecord>(kind)).get();
    server.post(joined, nullptr, 0, recordOnHost_);
  }

  void leave() override {
    if (hosting) {
      for (TestNetwork* client : hub_.clients) {
        client->post(hostLeft, nullptr, 0, nullptr);
        client->recordOnHost_ = nullptr;
      }
      hub_.clients.clear();
      hub_.host = nullptr;
      records_.clear();
    } else if (recordOnHost_ != nullptr) {
      hub_.host->post(left, nullptr, 0, recordOnHost_);
      detach();
    }
    inSession = 0;
    hosting = 0;
    queue_.clear();
  }

  void enumerateSessions(std::vector<Session*>& out) override {
    out.clear();
    if (hosting || hub_.host == nullptr) throw XNetwork("net_CinvalidOpServer");
    session_.name = hub_.host->name;
    session_.passwordRequired = hub_.host->password.isEmpty() ? 0 : 1;
    session_.currentPlayers = static_cast<std::int32_t>(hub_.clients.size());
    session_.settings = hub_.host->publishedSettings_;
    out.push_back(&session_);
  }

  void setSessionInfo(const String& sessionName, const String& sessionPassword,
                      const SessionSettings* settings) override {
    if (!inSession || !hosting) return;
    name = sessionName;
    password = sessionPassword;
    if (settings != nullptr) publishedSettings_ = *settings;
  }

  bool send(const void* data, std::int32_t length, PlayerRecord* to, bool) override {
    if (!inSession || length < 0) return false;
    if (to != nullptr && to->kind != &kind) return false;
    if (!hosting) {
      if (recordOnHost_ == nullptr) return false;
      hub_.host->post(message, data, length, recordOnHost_);
      return true;
    }
    if (to == nullptr) {
      for (TestNetwork* client : hub_.clients) client->post(message, data, length, nullptr);
      return true;
    }
    TestNetwork* client = clientOf(to);
    if (client == nullptr) return false;
    client->post(message, data, length, nullptr);
    return true;
  }

  bool receive() override {
    if (!inSession || queue_.empty()) return false;
    Queued entry = std::move(queue_.front());
    queue_.pop_front();
    Handler* handler = handler_;
    switch (entry.type) {
      case joined:
        if (handler != nullptr) handler->playerJoined(entry.from);
        break;
      case left: {
        std::unique_ptr<PlayerRecord> record = takeRecord(entry.from);
        if (handler != nullptr && record != nullptr) handler->playerLeft(record.get());
        break;
      }
      case hostLeft:
        if (handler != nullptr) handler->sessionLost();
        break;
      case message:
        if (handler != nullptr && entry.bytes.size() > 3) {
          handler->handleMessage(entry.bytes.data(), static_cast<std::int32_t>(entry.bytes.size()),
                                 entry.from);
        }
        break;
    }
    return true;
  }

  std::int32_t getLatency() override { return 0; }

  void kickPlayer(PlayerRecord* player) override {
    if (!hosting || player == nullptr || player->kind != &kind) return;
    TestNetwork* client = clientOf(player);
    if (client == nullptr) return;
    client->post(hostLeft, nullptr, 0, nullptr);
    client->detach();
    post(left, nullptr, 0, player);
  }

  std::size_t queuedMessageCount() const { return queue_.size(); }
  // Client side: the host's record of this client while joined, else null.
  PlayerRecord* recordOnHost() const { return recordOnHost_; }

 private:
  enum Type { message, joined, left, hostLeft };
  struct Queued {
    Type type;
    std::vector<std::uint8_t> bytes;
    PlayerRecord* from;
  };

  void post(Type type, const void* data, std::int32_t length, PlayerRecord* from) {
    Queued& entry = queue_.emplace_back();
    entry.type = type;
    entry.from = from;
    if (length > 0) {
      entry.bytes.resize(static_cast<std::size_t>(length));
      std::memcpy(entry.bytes.data(), data, entry.bytes.size());
    }
  }

  TestNetwork* clientOf(const PlayerRecord* record) const {
    for (TestNetwork* client : hub_.clients)
      if (client->recordOnHost_ == record) return client;
    return nullptr;
  }

  void detach() {
    recordOnHost_ = nullptr;
    hub_.clients.erase(std::remove(hub_.clients.begin(), hub_.clients.end(), this), hub_.clients.end());
  }

  std::unique_ptr<PlayerRecord> takeRecord(PlayerRecord* record) {
    auto found = std::find_if(records_.begin(), records_.end(),
                              [&](const auto& held) { return held.get() == record; });
    if (found == records_.end()) return nullptr;
    std::unique_ptr<PlayerRecord> taken = std::move(*found);
    records_.erase(found);
    return taken;
  }

  TestNetworkHub& hub_;
  std::deque<Queued> queue_;
  Handler* handler_ = nullptr;
  // Client side: the session enumerateSessions hands out.
  TestSession session_;
  // Host side: the settings of the last setSessionInfo.
  SessionSettings publishedSettings_;
  // Host side: the records of the clients, until their departure is
  // reported.
  std::vector<std::unique_ptr<PlayerRecord>> records_;
  // Client side: the host's record of this client while joined.
  PlayerRecord* recordOnHost_ = nullptr;
};
