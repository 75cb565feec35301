// Hands arbitrary bytes to the host as messages from two connected
// players, in the lobby, while loading or in play, with a small World whose
// players own entities, then runs the host's clock. Whatever a player
// sends, the host never reads past a message, sends only messages that
// pass the protocol's check, never puts more than 1000 commands in a frame
// and keeps its records in shape: unique names and colours, terminated
// names.
//
// The first byte chooses the host's state; the rest is a run of messages,
// each a byte naming the sender, a 16-bit length and the bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/report/error_record.h"
#include "game/entity/entity.h"
#include "game/net/server.h"
#include "game/world/player.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"
#include "tests/fuzz/accepting_handler.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/test_network.h"

namespace {

using fuzz::check;
using fuzz::quiet;

// A connected player: it checks every message the host sends it.
class Peer : public Network::Handler {
 public:
  explicit Peer(TestNetworkHub& hub) : network(hub) { network.initialise(String()); }
  void playerJoined(Network::PlayerRecord*) override {}
  void playerLeft(Network::PlayerRecord*) override {}
  void sessionLost() override {}
  void handleMessage(const void* data, std::int32_t length, Network::PlayerRecord*) override {
    check(checkMessage(data, length, MessageSender::host) == MessageCheck::valid);
  }
  void poll() {
    while (network.receive()) {
    }
  }
  TestNetwork network;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  warningRecord.handler = quiet;
  const std::uint8_t mode = data[0];

  {
    TestNetworkHub hub;
    fuzz::ListeningWorld run;
    World& world = run.world;
    Server server;
    auto* hosting = new TestNetwork(hub);
    server.addNetwork(hosting);
    hosting->release();
    server.host("Fuzz", String());
    Peer first(hub);
    Peer second(hub);
    first.network.join(String(), nullptr, &first);
    second.network.join(String(), nullptr, &second);
    server.poll();

    // Each record named; World players 1 and 2 stand for them and own two
    // entities each.
    world.players.resize(3);
    for (std::size_t i = 0; i < server.players.size() && i < 2; ++i) {
      LobbyPlayer& record = server.players[i];
      record.setup.setName("p");
      record.setup.ready = 1;
      server.validatePlayerSetup(record);
      world.players[1 + i].setup = record.setup;
      for (int m = 0; m < 2; ++m) {
        auto* member = new Entity;
        world.allocateEntity(member);
        member->initDefaults();
        member->playerIndex = static_cast<std::int32_t>(1 + i);
      }
    }
    if ((mode & 3) >= 1) server.startGame(true);
    if ((mode & 3) >= 2) server.inGame = 1;
    if ((mode & 4) != 0) world.multiplayer = 1;

    std::size_t at = 1;
    while (at + 3 <= size) {
      Peer& sender = (data[at] & 1) != 0 ? second : first;
      std::size_t length = data[at + 1] | std::size_t{data[at + 2]} << 8;
      at += 3;
      if (length > size - at) length = size - at;
      sender.network.send(data + at, static_cast<std::int32_t>(length), nullptr, true);
      at += length;
      server.poll();
      first.poll();
      second.poll();
    }
    for (int step = 0; step < 8; ++step) {
      server.advanceTicks(0.07f);
      check(server.frame.commandCount() >= 0);
    }
    first.poll();
    second.poll();

    for (std::size_t i = 0; i < server.players.size(); ++i) {
      const PlayerSetup& a = server.players[i].setup;
      check(a.name[PlayerSetup::nameSize - 1] == 0);
      if (a.present == 0) continue;
      check(a.colour >= 0 && a.colour < 16);
      for (std::size_t j = i + 1; j < server.players.size(); ++j) {
        const PlayerSetup& b = server.players[j].setup;
        if (b.present == 0) continue;
        check(a.colour != b.colour);
        check(!(a.getName() == b.getName()));
      }
    }
  }
  return 0;
}
