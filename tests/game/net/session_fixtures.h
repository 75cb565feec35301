#pragma once
// Fixtures of the session tests: peers that join a host over the test
// network and keep every message they receive, a host with such peers,
// and a hand-driven millisecond clock for the client's timers.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/time/clock.h"
#include "game/net/protocol_messages.h"
#include "game/net/server.h"
#include "platform/clock/clock.h"
#include "tests/game/net/net_fixtures.h"
#include "tests/support/test_network.h"

namespace net_test {

// A client in its rawest form: it joins, sends bytes and keeps what the
// host sends it.
class RecordingPeer : public Network::Handler {
 public:
  explicit RecordingPeer(TestNetworkHub& hub) : network(hub) { network.initialise(String()); }

  void join() { network.join(String(), nullptr, this); }
  void leave() { network.leave(); }
  void playerJoined(Network::PlayerRecord*) override {}
  void playerLeft(Network::PlayerRecord*) override {}
  void sessionLost() override { lost = true; }
  void handleMessage(const void* data, std::int32_t length, Network::PlayerRecord*) override {
    const auto* bytes = static_cast<const char*>(data);
    messages.emplace_back(bytes, bytes + length);
    if (messageIdOf(data, length) == messageVersion)
      playerNumber = loadLEI32(static_cast<const std::uint8_t*>(data) + 4);
  }
  bool send(const MessageBytes& message) {
    return network.send(message.data(), static_cast<std::int32_t>(message.size()), nullptr, true);
  }
  bool sendBytes(const std::string& bytes) {
    return network.send(bytes.data(), static_cast<std::int32_t>(bytes.size()), nullptr, true);
  }
  void poll() {
    while (network.receive()) {
    }
  }
  // The messages of one id, oldest first.
  std::vector<std::string> received(std::int32_t id) const {
    std::vector<std::string> out;
    for (const std::string& message : messages)
      if (messageIdOf(message.data(), static_cast<std::int32_t>(message.size())) == id)
        out.push_back(message);
    return out;
  }
  // The last player list received.
  PlayerListMessage lastList() const {
    PlayerListMessage list;
    const std::vector<std::string> lists = received(messagePlayerList);
    if (!lists.empty())
      decodePlayerList(lists.back().data(), static_cast<std::int32_t>(lists.back().size()), list);
    return list;
  }
  // This peer's lobby record as it would send it: its number, a name, a
  // colour and readiness.
  LobbyPlayer record(const char* name, std::int32_t colour = 2, std::uint8_t ready = 1) const {
    LobbyPlayer player;
    player.setup.setName(name);
    player.setup.colour = colour;
    player.setup.ready = ready;
    player.setup.playerNumber = playerNumber;
    return player;
  }

  TestNetwork network;
  std::vector<std::string> messages;
  std::int32_t playerNumber = 0;
  bool lost = false;
};

// A host on the test network with peers that join it.
class HostFixture {
 public:
  HostFixture() {
    auto* hosting = new TestNetwork(hub);
    server.addNetwork(hosting);
    hosting->release();
    server.host("Test", String());
  }

  RecordingPeer& addPeer() {
    peers.push_back(std::make_unique<RecordingPeer>(hub));
    peers.back()->join();
    pump();
    return *peers.back();
  }
  // Host and peers take their messages until none is left.
  void pump() {
    for (int round = 0; round < 20; ++round) {
      server.poll();
      for (auto& peer : peers) peer->poll();
    }
  }
  // The host's record of the peer, or null.
  LobbyPlayer* recordOf(const RecordingPeer& peer) {
    for (LobbyPlayer& record : server.players)
      if (record.setup.playerNumber == peer.playerNumber) return &record;
    return nullptr;
  }
  std::uint32_t networkIdOf(const RecordingPeer& peer) {
    LobbyPlayer* record = recordOf(peer);
    return record != nullptr ? record->setup.networkId : 0;
  }
  // The peer joins and sends its record.
  RecordingPeer& addNamedPeer(const char* name, std::int32_t colour = 2, std::uint8_t ready = 1) {
    RecordingPeer& peer = addPeer();
    peer.send(encodePlayerInfo(peer.record(name, colour, ready)));
    pump();
    return peer;
  }

  TestNetworkHub hub;
  Server server;
  std::vector<std::unique_ptr<RecordingPeer>> peers;
};

// The engine's millisecond clock, moved by the test.
class ManualClock {
 public:
  static inline std::uint32_t now = 1000;

  ManualClock() {
    now = 1000;
    plat::setTickSource([] { return now; });
    restartMillisecondClock();
  }
  ~ManualClock() {
    plat::setTickSource(nullptr);
    restartMillisecondClock();
  }
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  void advance(std::uint32_t milliseconds) { now += milliseconds; }
};

// The calendar seconds the frames and game starts draw their seeds from:
// one more every `perSecond` reads, from a start the test gives.
class ManualCalendar {
 public:
  static inline std::uint32_t seconds = 0;
  static inline std::uint32_t reads = 0;
  static inline std::uint32_t readsPerSecond = 3;

  explicit ManualCalendar(std::uint32_t start, std::uint32_t perSecond = 3) {
    seconds = start;
    reads = 0;
    readsPerSecond = perSecond;
    setCalendarClock([] { return seconds + reads++ / readsPerSecond; });
  }
  ~ManualCalendar() { setCalendarClock(nullptr); }
  ManualCalendar(const ManualCalendar&) = delete;
  ManualCalendar& operator=(const ManualCalendar&) = delete;
};

}  // namespace net_test
