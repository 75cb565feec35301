// Whole sessions: a host and its clients joined over networks, the lobby,
// the start, the files, the loads and play, with Worlds that run the frames
// at their ticks.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/event/event_manager.h"
#include "engine/file/string_file.h"
#include "engine/gui/status.h"
#include "engine/network/null_network.h"
#include "engine/stream/binary_stream.h"
#include "engine/time/time_manager.h"
#include "game/entity/entity_registry.h"
#include "game/gui/game_main.h"
#include "game/net/client.h"
#include "game/net/server.h"
#include "game/world/player.h"
#include "tests/game/net/session_fixtures.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/report_capture.h"

namespace {

using namespace net_test;

// A character of the session tests, stored in the Entities section: every
// tick it draws from the World's generator, and a move order shifts it by
// the order's x times a draw.
class Marcher : public Entity {
 public:
  class Type : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override {
      auto* entity = new Marcher;
      if (addToWorld && theWorld != nullptr) theWorld->allocateEntity(entity);
      entity->initDefaults();
      return entity;
    }
    String getName() const override { return "Marcher"; }
  };
  static inline Type classType;

  Marcher() { className = "Marcher"; }
  ClassType& getClassType() override { return classType; }
  bool isActor() override { return true; }
  bool isAlive() override { return alive; }
  void kill(const String&) override { alive = false; }

  void stream(EntityStream& stream) override {
    stream.realField("X", x, 0.0f, 0);
    stream.intField("Steps", steps, 0, 0);
    stream.intField("Orders", orders, 0, 0);
    stream.boolField("Alive", alive, true, 0);
  }
  void updateThinks() override { steps += theWorld->random.draw() % 7; }
  void doAction(const Command& command) override {
    if (command.type() != CommandType::Move) return;
    x += command.x * theWorld->random.range(0.5f, 1.5f);
    ++orders;
  }

  float x = 0.0f;
  std::int32_t steps = 0;
  std::int32_t orders = 0;
  bool alive = true;
};

const std::int32_t marcherClassNumber = registerClassType(&Marcher::classType);

constexpr int marchersEach = 3;

// The mission start of these tests: every lobby player gets a World player
// with its record, in list order from index 1, and three marchers.
class SessionClient : public Client {
 public:
  using Client::Client;
  void spawnAndStart() override {
    World& world = *theWorld;
    world.players.resize(1 + lobbyPlayers.size());
    for (std::size_t i = 0; i < lobbyPlayers.size(); ++i) {
      Player& player = world.players[1 + i];
      player.setup = lobbyPlayers[i].setup;
      player.team = static_cast<std::uint16_t>(lobbyPlayers[i].team);
      player.type = Player::typeHuman;
      for (int m = 0; m < marchersEach; ++m) {
        Entity* marcher = Marcher::classType.create(true);
        marcher->playerIndex = static_cast<std::int32_t>(1 + i);
        player.squad.push_back(marcher->handle);
      }
    }
    ++spawns;
    Client::spawnAndStart();
  }
  // The own player's squad in the World.
  const EntityHandleList* ownSquad() const {
    for (const Player& player : theWorld->players)
      if (isLocalPlayer(player)) return &player.squad;
    return nullptr;
  }
  // Every fifth tick, one move order for one of the own marchers.
  void script() {
    const std::int32_t tick = theWorld->tickCount;
    const EntityHandleList* squad = ownSquad();
    if (acceptCommands == 0 || squad == nullptr || tick % 5 != 0 || tick == lastScripted) return;
    lastScripted = tick;
    const auto which = static_cast<std::size_t>(tick / 5) % squad->size();
    const EntityHandle marcher = *std::next(squad->begin(), static_cast<std::ptrdiff_t>(which));
    queueMove(marcher, Vec3{0.01f * static_cast<float>(tick % 97), 0.0f, 0.0f}, 0);
  }

  int spawns = 0;
  std::int32_t lastScripted = -1;
};

std::string entitiesSection(World& world) {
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

// A single-player session: the private host "SinglePlayer" on a null
// network, the client on another, one World. Answers the Entities section
// after `ticks` ticks.
std::string playSinglePlayer(std::uint32_t calendarStart, std::int32_t ticks) {
  World* const previous = theWorld;
  ManualClock clock;
  ManualCalendar calendar(calendarStart);
  std::string section;
  {
    Peer peer;
    SessionClient& client = peer.client;
    auto* server = new Server;
    server->addNullNetwork();
    server->host("SinglePlayer", String());
    client.setLocalServer(server);
    client.useNullNetwork();
    client.joinSession(String(), nullptr);
    client.offline = 1;
    client.localSetup.ready = 1;
    client.localSetup.setName("Solo");

    // The lobby: the client's record reaches the host, which starts.
    EXPECT_TRUE(runUntil(clock, {&peer},
                         [&] { return !server->players.empty() && server->players[0].setup.present; }));
    EXPECT_EQ(NullNetwork::localServer()->name, "SinglePlayer");
    EXPECT_TRUE(NullNetwork::localServer()->password.isEmpty());
    server->startGame(false);
    EXPECT_TRUE(runUntil(clock, {&peer}, [&] { return client.startReceived != 0; }));
    client.sendFiles();
    EXPECT_TRUE(runUntil(clock, {&peer}, [&] { return client.acceptCommands != 0; }));
    EXPECT_EQ(client.spawns, 1);
    EXPECT_EQ(peer.world.players[1].setup.playerNumber, client.localSetup.playerNumber);

    EXPECT_TRUE(runUntil(clock, {&peer}, [&] { return peer.world.tickCount >= ticks; }));
    // The World keeps pace with the host's clock: a tick a frame of 70 ms.
    EXPECT_LE(peer.world.tickCount, ticks + 1);
    EXPECT_LE(server->tickCount - peer.world.tickCount, 4);
    // Every order reached a marcher.
    std::int32_t orders = 0;
    for (const auto& entry : peer.world.entities)
      if (auto* marcher = dynamic_cast<Marcher*>(entry.entity)) orders += marcher->orders;
    EXPECT_GE(orders, ticks / 5 - 3);
    section = entitiesSection(peer.world);
  }
  theWorld = previous;
  return section;
}

TEST(Session, ASinglePlayerGameRunsTheFramesAtTheirTicks) {
  ReportCapture warnings;
  const std::string section = playSinglePlayer(5000, 200);
  EXPECT_FALSE(section.empty());
  // Every warning is the end-of-mission sweep of the marchers.
  for (const std::string& text : warnings.texts()) EXPECT_NE(text.find("Leak"), std::string::npos) << text;
}

// The lockstep's promise: the same commands and the same calendar (the
// frames' seeds come from it) give the same game, byte for byte; another
// calendar gives another.
TEST(Session, TwoThousandTicksOfTheSameCommandsAndSeedsGiveTheSameEntities) {
  ReportCapture warnings;
  const std::string first = playSinglePlayer(1700000000u, 2000);
  const std::string second = playSinglePlayer(1700000000u, 2000);
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(first == second);
  const std::string other = playSinglePlayer(1700000999u, 2000);
  EXPECT_FALSE(first == other);
}

// Two peers in lockstep: the host's own client on the null network, a
// remote one on the test network, each with its own World. Both end at the
// same tick with the same entities.
TEST(Session, AHostAndARemoteClientComputeTheSameWorld) {
  World* const previous = theWorld;
  ReportCapture warnings;
  ManualClock clock;
  ManualCalendar calendar(1234567u);
  TestNetworkHub hub;
  {
    Peer host;
    Peer remote;
    auto* server = new Server;
    server->addNullNetwork();
    auto* remoteSide = new TestNetwork(hub);
    server->addNetwork(remoteSide);
    remoteSide->release();
    server->host("Game", String());
    host.client.setLocalServer(server);
    host.use();
    host.client.useNullNetwork();
    host.client.joinSession(String(), nullptr);
    host.client.localSetup.ready = 1;
    host.client.localSetup.setName("Host");
    remote.use();
    remote.client.setNetwork(new TestNetwork(hub), String());
    remote.client.network->release();
    remote.client.joinSession(String(), nullptr);
    remote.client.localSetup.ready = 1;
    remote.client.localSetup.setName("Guest");
    host.world.multiplayer = 1;
    remote.world.multiplayer = 1;

    std::vector<Peer*> peers{&host, &remote};
    const auto bothPresent = [&] {
      return server->players.size() == 2 && server->players[0].setup.present &&
             server->players[1].setup.present;
    };
    ASSERT_TRUE(runUntil(clock, peers, bothPresent));
    server->startGame(false);
    ASSERT_TRUE(
        runUntil(clock, peers, [&] { return host.client.startReceived && remote.client.startReceived; }));
    host.client.sendFiles();
    remote.client.sendFiles();
    ASSERT_TRUE(
        runUntil(clock, peers, [&] { return host.client.acceptCommands && remote.client.acceptCommands; }));

    ASSERT_TRUE(runUntil(clock, peers, [&] { return host.world.tickCount >= 2000; }));
    // The host's clock stops; both Worlds run to the tick the last frame
    // names and wait there.
    server->inGame = 0;
    std::int32_t hostTick = -1;
    std::int32_t remoteTick = -1;
    runUntil(
        clock, peers,
        [&] {
          const bool still = hostTick == host.world.tickCount && remoteTick == remote.world.tickCount;
          hostTick = host.world.tickCount;
          remoteTick = remote.world.tickCount;
          return still && hostTick == remoteTick;
        },
        400);
    EXPECT_EQ(host.world.tickCount, remote.world.tickCount);
    EXPECT_GE(host.world.tickCount, 2000);
    EXPECT_EQ(host.world.baseSeed, remote.world.baseSeed);
    // Both players' orders reached both Worlds.
    std::int32_t orders = 0;
    for (const auto& entry : host.world.entities)
      if (auto* marcher = dynamic_cast<Marcher*>(entry.entity)) orders += marcher->orders;
    EXPECT_GT(orders, 2 * 300);
    host.use();
    const std::string hostSection = entitiesSection(host.world);
    remote.use();
    const std::string remoteSection = entitiesSection(remote.world);
    EXPECT_TRUE(hostSection == remoteSection);
  }
  theWorld = previous;
  WGameMain::singleton = nullptr;
  WMapWindow::current = nullptr;
}

}  // namespace
