#pragma once
// Peers of the in-process session tests: each with its own World, client
// and main game window, joined to a host over the test network, and the
// loops that run their frames on one hand-driven clock.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/event/event_manager.h"
#include "engine/file/string_file.h"
#include "engine/gui/status.h"
#include "engine/network/null_network.h"
#include "engine/stream/binary_stream.h"
#include "engine/time/time_manager.h"
#include "game/gui/game_main.h"
#include "game/net/client.h"
#include "game/net/recording.h"
#include "game/net/server.h"
#include "game/world/player.h"
#include "tests/game/net/marcher.h"
#include "tests/game/net/session_fixtures.h"
#include "tests/support/map_data_tree.h"
#include "tools/keztool/recording_writer.h"

namespace net_test {

inline constexpr int squadMarchers = 3;

// The mission start of these tests: every lobby player gets a World player
// with its record, in list order from index 1, and three marchers. With
// `gameStart` set, the game's own: the World places the participants into
// the slots of the mission it loaded.
class SessionClient : public Client {
 public:
  using Client::Client;
  void spawnAndStart() override {
    if (gameStart) {
      Client::spawnAndStart();
      ++spawns;
      return;
    }
    World& world = *theWorld;
    world.players.resize(1 + lobbyPlayers.size());
    for (std::size_t i = 0; i < lobbyPlayers.size(); ++i) {
      Player& player = world.players[1 + i];
      player.setup = lobbyPlayers[i].setup;
      player.team = static_cast<std::uint16_t>(lobbyPlayers[i].team);
      player.type = Player::typeHuman;
      for (int m = 0; m < squadMarchers; ++m) {
        Entity* marcher = Marcher::classType.create(true);
        marcher->playerIndex = static_cast<std::int32_t>(1 + i);
        player.squad.push_back(marcher->handle);
      }
    }
    ++spawns;
    missionRunning = 1;
  }
  // The own player's squad in the World.
  const EntityHandleList* ownSquad() const {
    for (const Player& player : theWorld->players)
      if (isLocalPlayer(player)) return &player.squad;
    return nullptr;
  }
  // Keeps what a recording of this client's game holds.
  void handleMessage(const void* data, std::int32_t length, Network::PlayerRecord* from) override {
    if (capture != nullptr) recordMessage(*capture, data, length, startReceived != 0);
    Client::handleMessage(data, length, from);
  }
  // Every fifth tick, one move order for one of the own marchers.
  void script() {
    if (!scripted) return;
    const std::int32_t tick = theWorld->tickCount;
    const EntityHandleList* squad = ownSquad();
    if (acceptCommands == 0 || squad == nullptr || squad->empty() || tick % 5 != 0 || tick == lastScripted)
      return;
    lastScripted = tick;
    const auto which = static_cast<std::size_t>(tick / 5) % squad->size();
    const EntityHandle marcher = *std::next(squad->begin(), static_cast<std::ptrdiff_t>(which));
    if (queueMove(marcher, Vec3{0.01f * static_cast<float>(tick % 97), 0.0f, 0.0f}, 0)) ++ordersQueued;
  }

  int spawns = 0;
  bool gameStart = false;
  // The move orders script() queued.
  std::int32_t ordersQueued = 0;
  std::int32_t lastScripted = -1;
  bool scripted = true;
  Recording* capture = nullptr;
};

inline std::string entitiesSection(World& world) {
  Status silent;
  auto* file = new StringFile;
  {
    BOStream output(true, file);
    EXPECT_TRUE(world.writeEntities(output, silent));
  }
  const String bytes = file->string();
  file->release();
  return std::string(bytes.text(), bytes.length());
}

// One peer: its World, its client and its main game window. Only one
// peer's World and window are current at a time.
struct Peer {
  Peer() {
    world.mapManager().mapReady = 1;
    use();
    main = new WGameMain(&client, &client);
  }
  ~Peer() {
    use();
    timeManager.removePeriodicTimers(&client.centreTimer);
  }
  void use() {
    theWorld = &world;
    WGameMain::singleton = main;
    WMapWindow::current = main != nullptr ? main->worldView : nullptr;
  }
  // This peer's client joins a host over the test network as a player of
  // the name, ready, for a network game.
  void joinOverTestNetwork(TestNetworkHub& hub, const char* name) {
    use();
    client.setNetwork(new TestNetwork(hub), String());
    client.network->release();
    client.joinSession(String(), nullptr);
    client.localSetup.ready = 1;
    client.localSetup.setName(name);
    world.multiplayer = 1;
  }
  // This peer's client joins the host it runs as its own player of the
  // name, ready.
  void joinOwnHost(Server* server, const char* name) {
    client.setLocalServer(server);
    use();
    client.useNullNetwork();
    client.joinSession(String(), nullptr);
    client.localSetup.ready = 1;
    client.localSetup.setName(name);
  }
  // One frame of this peer: its window ticks and its timers fire.
  void frame() {
    use();
    client.script();
    client.tickAll();
    timeManager.processEvents();
    eventManager._flushEvents();
  }

  World world;
  SessionClient client;
  WGameMain* main = nullptr;
};

// A game hosted by the host peer's own server, on the null network for the
// host's own player and on the test network for its guests; the host joins
// it as "Host", for a network game.
inline Server* hostOverTestNetwork(TestNetworkHub& hub, Peer& host) {
  auto* server = new Server;
  server->addNullNetwork();
  auto* remoteSide = new TestNetwork(hub);
  server->addNetwork(remoteSide);
  remoteSide->release();
  server->host("Game", String());
  host.joinOwnHost(server, "Host");
  host.world.multiplayer = 1;
  return server;
}

// Whether the host lists that many players, every one of them present.
inline bool everyoneListed(const Server& server, std::size_t players) {
  return server.players.size() == players &&
         std::all_of(server.players.begin(), server.players.end(),
                     [](const LobbyPlayer& record) { return record.setup.present != 0; });
}

// Runs frames of 70 ms on every peer until the test holds or the bound
// is reached.
template <typename Done>
bool runUntil(ManualClock& clock, std::vector<Peer*> peers, Done&& done, int bound = 6000) {
  for (int i = 0; i < bound; ++i) {
    if (done()) return true;
    clock.advance(70);
    for (Peer* peer : peers) peer->frame();
  }
  return done();
}

// What the peers' saved games hold, once each looks at one place and no
// member is its screen's current one (the view is each peer's own).
inline std::vector<std::string> savedGames(const std::vector<Peer*>& peers) {
  map_data::MountedTree tree;
  std::vector<std::string> saves;
  for (Peer* peer : peers) {
    peer->use();
    peer->world.mapManager().projection.setCentre(Vec3{10.0f, 0.0f, 20.0f});
    for (Player& player : peer->world.players) player.currentMember = EntityHandle();
    const String path = String("user/save/") + std::to_string(saves.size()).c_str() + ".sav";
    EXPECT_TRUE(peer->world.writeMission(path, nullptr, true, nullptr));
    std::ifstream in(tree.root() / path.text(), std::ios::binary);
    saves.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return saves;
}

// The host starts the game, each peer sends its files once the start has
// reached it; true once every peer takes commands.
inline bool startAndSendFiles(ManualClock& clock, Server& server, const std::vector<Peer*>& peers) {
  server.startGame(false);
  if (!runUntil(clock, peers, [&] {
        return std::all_of(peers.begin(), peers.end(), [](Peer* peer) { return peer->client.startReceived != 0; });
      }))
    return false;
  for (Peer* peer : peers) {
    peer->use();
    peer->client.sendFiles();
  }
  return runUntil(clock, peers, [&] {
    return std::all_of(peers.begin(), peers.end(), [](Peer* peer) { return peer->client.acceptCommands != 0; });
  });
}

// Runs the peers until the two Worlds stand still at one tick: once the
// host's clock has stopped, the tick the last frame names.
inline void runUntilStillAtOneTick(ManualClock& clock, const std::vector<Peer*>& peers, const World& a,
                                   const World& b) {
  std::int32_t aTick = -1;
  std::int32_t bTick = -1;
  runUntil(
      clock, peers,
      [&] {
        const bool still = aTick == a.tickCount && bTick == b.tickCount;
        aTick = a.tickCount;
        bTick = b.tickCount;
        return still && aTick == bTick;
      },
      400);
}

}  // namespace net_test
