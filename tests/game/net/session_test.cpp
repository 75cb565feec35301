// Whole sessions: a host and its clients joined over networks, the lobby,
// the start, the files, the loads and play, with Worlds that run the frames
// at their ticks.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/event/event_manager.h"
#include "engine/file/ram_file.h"
#include "engine/file/string_file.h"
#include "engine/gui/status.h"
#include "engine/network/null_network.h"
#include "engine/network/win32/dp_tcp_network.h"
#include "engine/stream/binary_stream.h"
#include "engine/time/time_manager.h"
#include "game/entity/entity_registry.h"
#include "game/gui/game_main.h"
#include "game/net/client.h"
#include "game/net/recording.h"
#include "game/net/server.h"
#include "game/world/player.h"
#include "platform/dplay/dplay.h"
#include "tests/game/net/marcher.h"
#include "tests/game/net/session_fixtures.h"
#include "tests/game/net/session_peers.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/environment_scope.h"
#include "tests/support/map_data_tree.h"
#include "tests/support/replay_bytes.h"
#include "tests/support/report_capture.h"
#include "tools/keztool/recording_writer.h"

namespace {

using namespace net_test;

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
    peer.joinOwnHost(server, "Solo");
    client.offline = 1;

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

// How the remote peer reaches the host in playHostAndRemote.
enum class RemoteLink { testNetwork, tcp };

// What a two-peer game left: the remote World's Entities section, its
// tick and seed, and (when asked) the remote client's recording.
struct TwoPeerGame {
  std::string hostSection;
  std::string remoteSection;
  std::int32_t tick = 0;
  std::int32_t baseSeed = 0;
  // The players of the recorded client's World, and its own number.
  std::size_t players = 0;
  std::int32_t playerNumber = 0;
};

// Keeps what the peer's World holds now as the game's recorded side.
void keepRemoteSide(TwoPeerGame& game, Peer& peer) {
  peer.use();
  game.remoteSection = entitiesSection(peer.world);
  game.tick = peer.world.tickCount;
  game.baseSeed = peer.world.baseSeed;
  game.players = peer.world.players.size();
  game.playerNumber = peer.client.localSetup.playerNumber;
}

// Two peers in lockstep: the host's own client on the null network, a
// remote one on the test network or over TCP/IP on 127.0.0.1, each with
// its own World. Both end at the same tick with the same entities. With a
// capture, the remote client's player list, start, files and every frame
// it receives are kept as a recording.
TwoPeerGame playHostAndRemote(RemoteLink link, bool scripted, std::int32_t ticks, Recording* capture = nullptr) {
  TwoPeerGame game;
  World* const previous = theWorld;
  ManualClock clock;
  ManualCalendar calendar(1234567u);
  TestNetworkHub hub;
  EnvironmentScope environment;
  environment.set("KEZ_NET_LOOPBACK_ONLY", "1");
  plat::dp::directPlaySettings().port = 0;
  {
    Peer host;
    Peer remote;
    host.client.scripted = scripted;
    remote.client.scripted = scripted;
    remote.client.capture = capture;
    auto* server = new Server;
    server->addNullNetwork();
    std::string address;
    if (link == RemoteLink::testNetwork) {
      auto* remoteSide = new TestNetwork(hub);
      server->addNetwork(remoteSide);
      remoteSide->release();
    } else {
      DPTCPNetwork* remoteSide = createDPTCPNetwork();
      server->addNetwork(remoteSide);
      remoteSide->release();
    }
    server->host("Game", String());
    if (link == RemoteLink::tcp) {
      // The port is known once the session is hosted.
      auto* remoteSide = static_cast<DPTCPNetwork*>(server->networks.back());
      address = "127.0.0.1:" + std::to_string(remoteSide->directPlay->listeningPort());
    }
    host.joinOwnHost(server, "Host");
    remote.use();
    if (link == RemoteLink::testNetwork) {
      remote.client.setNetwork(new TestNetwork(hub), String());
      remote.client.network->release();
    } else {
      EXPECT_TRUE(remote.client.connectTCP(address.c_str()));
    }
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
    EXPECT_TRUE(runUntil(clock, peers, bothPresent));
    EXPECT_TRUE(startAndSendFiles(clock, *server, peers));

    EXPECT_TRUE(runUntil(clock, peers, [&] { return host.world.tickCount >= ticks; }));
    // The host's clock stops; both Worlds run to the tick the last frame
    // names and wait there.
    server->inGame = 0;
    runUntilStillAtOneTick(clock, peers, host.world, remote.world);
    EXPECT_EQ(host.world.tickCount, remote.world.tickCount);
    EXPECT_GE(host.world.tickCount, ticks);
    EXPECT_EQ(host.world.baseSeed, remote.world.baseSeed);
    if (scripted) {
      // Both players' orders reached both Worlds.
      std::int32_t orders = 0;
      for (const auto& entry : host.world.entities)
        if (auto* marcher = dynamic_cast<Marcher*>(entry.entity)) orders += marcher->orders;
      EXPECT_GT(orders, 2 * (ticks * 3 / 20));
    }
    host.use();
    game.hostSection = entitiesSection(host.world);
    keepRemoteSide(game, remote);
  }
  plat::dp::directPlaySettings() = plat::dp::DirectPlaySettings{};
  theWorld = previous;
  WGameMain::singleton = nullptr;
  WMapWindow::current = nullptr;
  return game;
}

TEST(Session, AHostAndARemoteClientComputeTheSameWorld) {
  ReportCapture warnings;
  const TwoPeerGame game = playHostAndRemote(RemoteLink::testNetwork, true, 2000);
  EXPECT_FALSE(game.hostSection.empty());
  EXPECT_TRUE(game.hostSection == game.remoteSection);
}

// The same over TCP/IP on the loopback address: no checksum travels, the
// Worlds agree byte for byte.
TEST(Session, AHostAndAClientOverTCPComputeTheSameWorld) {
  ReportCapture warnings;
  const TwoPeerGame game = playHostAndRemote(RemoteLink::tcp, true, 2000);
  EXPECT_FALSE(game.hostSection.empty());
  EXPECT_TRUE(game.hostSection == game.remoteSection);
}

// When the third of three players goes in a session.
enum class LeaveStage { beforeItsFiles, afterTheFiles, inPlay };

// A host and two remote players on the test network; the second remote
// player goes at the stage given. The two that stay end at the same tick
// with the same entities, the one who went has no living member in either
// World, and nobody waits for it. With a capture, the staying remote
// client's recording is kept and the game holds that client's World.
void playWhileOneLeaves(LeaveStage stage, Recording* capture = nullptr, TwoPeerGame* game = nullptr) {
  World* const previous = theWorld;
  ManualClock clock;
  ManualCalendar calendar(7654321u);
  TestNetworkHub hub;
  {
    Peer host;
    Peer stays;
    Peer goes;
    stays.client.capture = capture;
    Server* const server = hostOverTestNetwork(hub, host);
    stays.joinOverTestNetwork(hub, "Stays");
    goes.joinOverTestNetwork(hub, "Goes");

    std::vector<Peer*> all{&host, &stays, &goes};
    std::vector<Peer*> staying{&host, &stays};
    ASSERT_TRUE(runUntil(clock, all, [&] { return everyoneListed(*server, 3); }));
    server->startGame(false);
    ASSERT_TRUE(runUntil(clock, all, [&] {
      return host.client.startReceived && stays.client.startReceived && goes.client.startReceived;
    }));
    const std::int32_t gone = goes.client.localSetup.playerNumber;
    const auto leave = [&] {
      goes.use();
      goes.client.leaveSession();
    };
    host.client.sendFiles();
    stays.client.sendFiles();
    if (stage == LeaveStage::beforeItsFiles) {
      leave();
    } else {
      goes.use();
      goes.client.sendFiles();
    }
    if (stage == LeaveStage::afterTheFiles) {
      // It goes once everybody has the files, before it has loaded.
      ASSERT_TRUE(runUntil(clock, staying, [&] { return stays.client.missionRunning != 0; }));
      leave();
    }
    std::vector<Peer*>& running = stage == LeaveStage::inPlay ? all : staying;
    ASSERT_TRUE(
        runUntil(clock, running, [&] { return host.client.acceptCommands && stays.client.acceptCommands; }));
    if (stage == LeaveStage::inPlay) {
      ASSERT_TRUE(runUntil(clock, all, [&] { return host.world.tickCount >= 100; }));
      leave();
    }
    ASSERT_TRUE(runUntil(clock, staying, [&] { return host.world.tickCount >= 400; }));
    server->inGame = 0;
    runUntilStillAtOneTick(clock, staying, host.world, stays.world);
    EXPECT_EQ(host.world.tickCount, stays.world.tickCount);
    EXPECT_EQ(host.world.baseSeed, stays.world.baseSeed);
    // Spawned by all once they had the files, it is dropped by all.
    for (Peer* peer : staying) {
      peer->use();
      const auto found =
          std::find_if(peer->world.players.begin(), peer->world.players.end(),
                       [&](const Player& player) { return player.setup.playerNumber == gone; });
      EXPECT_EQ(peer->world.players.size(), stage == LeaveStage::beforeItsFiles ? 3u : 4u);
      if (found == peer->world.players.end()) continue;
      EXPECT_FALSE(found->hasLivingMember());
      EXPECT_EQ(found->setup.networkId, 0u);
    }
    EXPECT_GE(host.world.tickCount, 400);
    host.use();
    const std::string hostSection = entitiesSection(host.world);
    stays.use();
    const std::string staysSection = entitiesSection(stays.world);
    EXPECT_FALSE(hostSection.empty());
    EXPECT_TRUE(hostSection == staysSection);
    if (game != nullptr) {
      game->hostSection = hostSection;
      game->remoteSection = staysSection;
      game->tick = stays.world.tickCount;
      game->baseSeed = stays.world.baseSeed;
      game->players = stays.world.players.size();
      game->playerNumber = stays.client.localSetup.playerNumber;
    }
  }
  theWorld = previous;
  WGameMain::singleton = nullptr;
  WMapWindow::current = nullptr;
}

TEST(Session, ThePlayersWhoStayKeepInStepWhenAThirdGoes) {
  for (LeaveStage stage : {LeaveStage::beforeItsFiles, LeaveStage::afterTheFiles, LeaveStage::inPlay}) {
    SCOPED_TRACE(static_cast<int>(stage));
    ReportCapture warnings;
    playWhileOneLeaves(stage);
  }
}

// What goes wrong in a game of three.
enum class Trouble {
  // The second guest orders its marcher and leaves in the same frame: the
  // order and its removal reach the host together.
  orderThenLeave,
  // Every player speaks to all and to its team while the game runs.
  chat,
  // The first guest hears a frame twice, and a frame of a tick long past.
  repeatedFrames,
  // A fourth player joins the running game, says it has loaded, sends
  // files, orders the others' marchers, speaks and goes.
  lateJoin,
};

// A host and two guests on the test network, each ordering its own
// marchers; the trouble given happens around tick 100. The players who
// stay end at the same tick with the same entities and, but for what is
// each peer's own, the same saved game.
void playThree(Trouble trouble) {
  World* const previous = theWorld;
  ManualClock clock;
  ManualCalendar calendar(4455667u);
  TestNetworkHub hub;
  {
    Peer host;
    Peer first;
    Peer second;
    Server* const server = hostOverTestNetwork(hub, host);
    first.joinOverTestNetwork(hub, "First");
    second.joinOverTestNetwork(hub, "Second");
    // Two teams: the host against the two guests.
    host.client.localTeam = 1;
    first.client.localTeam = 2;
    second.client.localTeam = 2;

    std::vector<Peer*> all{&host, &first, &second};
    ASSERT_TRUE(runUntil(clock, all, [&] { return everyoneListed(*server, 3); }));
    for (Peer* peer : all) {
      peer->use();
      peer->client.sendPlayerInfo();
    }
    ASSERT_TRUE(startAndSendFiles(clock, *server, all));
    ASSERT_TRUE(runUntil(clock, all, [&] { return host.world.tickCount >= 100; }));

    std::vector<Peer*> staying = all;
    switch (trouble) {
      case Trouble::orderThenLeave: {
        second.use();
        const EntityHandle marcher = second.client.ownSquad()->front();
        ASSERT_TRUE(second.client.queueMove(marcher, Vec3{3.0f, 0.0f, 0.0f}, 0));
        ASSERT_TRUE(second.client.sendCommands());
        second.client.leaveSession();
        staying = {&host, &first};
        break;
      }
      case Trouble::chat:
        for (Peer* peer : all) {
          peer->use();
          EXPECT_TRUE(peer->client.sendChat("to all", 0, EntityHandle()));
          EXPECT_TRUE(peer->client.sendChat("to the team", peer->client.localTeam, EntityHandle()));
          EXPECT_TRUE(peer->client.sendChat("said", 0, peer->client.ownSquad()->front()));
        }
        break;
      case Trouble::repeatedFrames: {
        // The first guest's next frames each come twice, and the first frame
        // of the game once more.
        const std::int32_t firstTick = 1;
        for (int i = 0; i < 10; ++i) {
          ASSERT_TRUE(runUntil(
              clock, all, [&] { return first.client.waitingFrameCount() > 0; }, 50));
          first.use();
          CommandFrame& waiting = *first.client.frames.front();
          const std::string message(reinterpret_cast<const char*>(waiting.data()),
                                    static_cast<std::size_t>(waiting.messageLength()));
          first.client.handleMessage(message.data(), static_cast<std::int32_t>(message.size()), nullptr);
          std::string old = message;
          storeLE32(reinterpret_cast<std::uint8_t*>(old.data()) + 20, static_cast<std::uint32_t>(firstTick));
          first.client.handleMessage(old.data(), static_cast<std::int32_t>(old.size()), nullptr);
          runUntil(
              clock, all, [] { return false; }, 1);
        }
        break;
      }
      case Trouble::lateJoin: {
        Peer late;
        late.use();
        late.client.scripted = false;
        late.client.setNetwork(new TestNetwork(hub), String());
        late.client.network->release();
        late.client.joinSession(String(), nullptr);
        late.client.localSetup.setName("Late");
        late.client.localSetup.ready = 1;
        std::vector<Peer*> four{&host, &first, &second, &late};
        ASSERT_TRUE(runUntil(
            clock, four, [&] { return server->players.size() == 4; }, 50));
        late.use();
        late.client.ownFiles.push_back("entities/late.ent");
        late.client.sendFiles();
        late.client.sendLoaded();
        late.client.sendChat("late", 0, EntityHandle());
        std::vector<Command> orders;
        for (std::uint16_t index = 1; index < 12; ++index) {
          Command order;
          order.opcode = static_cast<std::uint8_t>(CommandType::Move);
          order.issuer = index;
          order.x = 50.0f;
          orders.push_back(order);
        }
        const MessageBytes message = encodeCommands(orders.data(), static_cast<std::uint16_t>(orders.size()));
        late.client.NetworkClient::send(message.data(), static_cast<std::int32_t>(message.size()), true);
        runUntil(
            clock, four, [] { return false; }, 20);
        EXPECT_EQ(late.client.startReceived, 0);
        EXPECT_EQ(late.client.spawns, 0);
        late.use();
        late.client.leaveSession();
        runUntil(
            clock, all, [] { return false; }, 5);
        EXPECT_EQ(server->players.size(), 3u);
        break;
      }
    }
    ASSERT_TRUE(runUntil(clock, staying, [&] { return host.world.tickCount >= 400; }));
    server->inGame = 0;
    runUntilStillAtOneTick(clock, staying, staying[0]->world, staying[1]->world);
    std::vector<std::string> entities;
    for (Peer* peer : staying) {
      peer->use();
      EXPECT_EQ(peer->world.tickCount, host.world.tickCount);
      EXPECT_EQ(peer->world.baseSeed, host.world.baseSeed);
      EXPECT_FALSE(peer->client.isClosed());
      EXPECT_FALSE(peer->main->isClosed());
      entities.push_back(entitiesSection(peer->world));
    }
    for (std::size_t i = 1; i < staying.size(); ++i) {
      EXPECT_TRUE(entities[i] == entities[0]) << i;
    }
    // The whole saved games agree too, once every peer looks at the same
    // place and no member is any screen's current one (the view and the
    // current member are each peer's own).
    {
      const std::vector<std::string> saves = savedGames(staying);
      for (std::size_t i = 1; i < saves.size(); ++i) {
        EXPECT_FALSE(saves[i].empty());
        EXPECT_TRUE(saves[i] == saves[0]) << i;
      }
    }
    if (trouble == Trouble::orderThenLeave) {
      // The order went out with the removal: every peer ran it before
      // dropping the side.
      for (Peer* peer : staying) {
        Player& gone = peer->world.players.back();
        EXPECT_FALSE(gone.hasLivingMember());
        EXPECT_EQ(gone.setup.networkId, 0u);
        EXPECT_GT(static_cast<Marcher*>(gone.squad.front().get())->orders, 0);
      }
    }
    if (trouble == Trouble::chat) {
      for (Peer* peer : all) EXPECT_FALSE(peer->main->lastChatLine.isEmpty());
    }
  }
  theWorld = previous;
  WGameMain::singleton = nullptr;
  WMapWindow::current = nullptr;
}

TEST(Session, ThreePlayersKeepInStepThroughTheirTroubles) {
  for (Trouble trouble :
       {Trouble::orderThenLeave, Trouble::chat, Trouble::repeatedFrames, Trouble::lateJoin}) {
    SCOPED_TRACE(static_cast<int>(trouble));
    ReportCapture warnings;
    playThree(trouble);
  }
}

// A game in which nothing was commanded still holds a frame every four
// ticks from tick 1, each with its own seed drawn from the calendar.
TEST(Session, ARecordingOfAQuietGameHoldsAFrameEveryFourTicks) {
  ReportCapture warnings;
  Recording captured;
  const TwoPeerGame game = playHostAndRemote(RemoteLink::testNetwork, false, 200, &captured);
  Recording recording;
  EXPECT_TRUE(readReplayBytes(replayBytes(captured), recording));
  ASSERT_GE(recording.frames.size(), std::size_t(game.tick / 4));
  std::int32_t tick = 1;
  std::vector<std::int32_t> seeds;
  for (const auto& frame : recording.frames) {
    EXPECT_EQ(frame->frameTick(), tick);
    EXPECT_EQ(frame->nextFrameTick(), tick + 4);
    EXPECT_EQ(frame->commandCount(), 0);
    EXPECT_GE(frame->randomSeed(), 0);
    EXPECT_LE(frame->randomSeed(), 32767);
    seeds.push_back(frame->randomSeed());
    tick += 4;
  }
  // The calendar moves on during the game: the seeds change with it.
  std::sort(seeds.begin(), seeds.end());
  EXPECT_GT(std::unique(seeds.begin(), seeds.end()) - seeds.begin(), 5);
  EXPECT_EQ(messageIdOf(recording.playerListBlock.data(), std::int32_t(recording.playerListBlock.size())),
            messagePlayerList);
  EXPECT_EQ(messageIdOf(recording.startBlock.data(), std::int32_t(recording.startBlock.size())), messageStartGame);
  EXPECT_EQ(messageIdOf(recording.filesBlock.data(), std::int32_t(recording.filesBlock.size())), messageFiles);
}

// A recording played back through a client of its own, watched as the
// recorded player of the number: what its World holds once it rests at
// the tick the last frame names.
TwoPeerGame playBack(const Recording& recording, std::int32_t playerNumber) {
  TwoPeerGame replayed;
  World* const previous = theWorld;
  ManualClock clock;
  {
    Peer viewer;
    viewer.client.scripted = false;
    viewer.world.multiplayer = 1;
    viewer.client.localSetup.playerNumber = playerNumber;
    viewer.use();
    EXPECT_TRUE(viewer.client.playRecordingInPlace(recording));
    EXPECT_EQ(viewer.client.spawns, 1);
    EXPECT_EQ(viewer.client.waitingFrameCount(), recording.frames.size());
    const std::int32_t lastTick = recording.frames.empty() ? 0 : recording.frames.back()->nextFrameTick();
    runUntil(clock, {&viewer}, [&] { return viewer.world.tickCount >= lastTick; });
    // It waits there, as the recorded game did.
    runUntil(
        clock, {&viewer}, [] { return false; }, 20);
    keepRemoteSide(replayed, viewer);
  }
  theWorld = previous;
  WGameMain::singleton = nullptr;
  WMapWindow::current = nullptr;
  return replayed;
}

void expectTheSameGame(const TwoPeerGame& replayed, const TwoPeerGame& game) {
  EXPECT_EQ(replayed.tick, game.tick);
  EXPECT_EQ(replayed.baseSeed, game.baseSeed);
  EXPECT_EQ(replayed.players, game.players);
  EXPECT_FALSE(game.remoteSection.empty());
  EXPECT_TRUE(replayed.remoteSection == game.remoteSection);
}

// A recorded game played back through a client of its own gives the same
// World at the same tick as the game it recorded.
TEST(Session, PlayingARecordingRepeatsTheRecordedGame) {
  ReportCapture warnings;
  Recording captured;
  const TwoPeerGame game = playHostAndRemote(RemoteLink::testNetwork, true, 600, &captured);
  Recording recording;
  EXPECT_TRUE(readReplayBytes(replayBytes(captured), recording));
  ASSERT_FALSE(recording.frames.empty());
  expectTheSameGame(playBack(recording, game.playerNumber), game);
}

// A player who goes after the start is no part of the recorded game from
// where it went: played back, the recording spawns the players the
// recording client spawned and drops the one who went at the tick it was
// dropped, whether it went before its files, while loading or in play.
TEST(Session, ARecordingOfAGameAPlayerLeftRepeatsTheGame) {
  for (LeaveStage stage : {LeaveStage::beforeItsFiles, LeaveStage::afterTheFiles, LeaveStage::inPlay}) {
    SCOPED_TRACE(static_cast<int>(stage));
    ReportCapture warnings;
    Recording captured;
    TwoPeerGame game;
    playWhileOneLeaves(stage, &captured, &game);
    Recording recording;
    EXPECT_TRUE(readReplayBytes(replayBytes(captured), recording));
    ASSERT_FALSE(recording.frames.empty());
    expectTheSameGame(playBack(recording, game.playerNumber), game);
  }
}

// A player who joins after the start, before the files, is in the list the
// players spawn from: every peer spawns it (with no files of its own), and
// so does the recording played back.
TEST(Session, ARecordingOfAGameJoinedAfterItsStartRepeatsTheGame) {
  ReportCapture warnings;
  Recording captured;
  TwoPeerGame game;
  World* const previous = theWorld;
  ManualClock clock;
  ManualCalendar calendar(2345678u);
  TestNetworkHub hub;
  {
    Peer host;
    Peer remote;
    Peer late;
    late.client.scripted = false;
    remote.client.capture = &captured;
    Server* const server = hostOverTestNetwork(hub, host);
    remote.joinOverTestNetwork(hub, "Guest");
    std::vector<Peer*> playing{&host, &remote};
    ASSERT_TRUE(runUntil(clock, playing, [&] { return everyoneListed(*server, 2); }));
    server->startGame(false);
    ASSERT_TRUE(
        runUntil(clock, playing, [&] { return host.client.startReceived && remote.client.startReceived; }));
    late.joinOverTestNetwork(hub, "Late");
    std::vector<Peer*> all{&host, &remote, &late};
    ASSERT_TRUE(runUntil(clock, all, [&] {
      return remote.client.lobbyPlayers.size() == 3 && remote.client.lobbyPlayers[2].setup.present;
    }));
    host.client.sendFiles();
    remote.use();
    remote.client.sendFiles();
    ASSERT_TRUE(
        runUntil(clock, all, [&] { return host.client.acceptCommands && remote.client.acceptCommands; }));
    ASSERT_TRUE(runUntil(clock, all, [&] { return host.world.tickCount >= 200; }));
    server->inGame = 0;
    runUntilStillAtOneTick(clock, all, host.world, remote.world);
    EXPECT_EQ(remote.world.players.size(), 4u);
    keepRemoteSide(game, remote);
  }
  theWorld = previous;
  WGameMain::singleton = nullptr;
  WMapWindow::current = nullptr;

  Recording recording;
  EXPECT_TRUE(readReplayBytes(replayBytes(captured), recording));
  ASSERT_FALSE(recording.frames.empty());
  expectTheSameGame(playBack(recording, game.playerNumber), game);
}

}  // namespace
