// Honest peers that are slow: a guest whose frames reach it late, all at
// once after a stall of seconds, or that falls far behind and catches up,
// and one that stops answering and is dropped. The host never waits for
// them; every World that plays on runs the same frames with the same
// commands at the same ticks.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/network/win32/dp_tcp_network.h"
#include "game/net/client.h"
#include "game/net/server.h"
#include "game/world/player.h"
#include "platform/dplay/dplay.h"
#include "platform/net/socket_backend.h"
#include "tests/game/net/marcher.h"
#include "tests/game/net/session_fixtures.h"
#include "tests/game/net/session_peers.h"
#include "tests/support/environment_scope.h"
#include "tests/support/map_data_tree.h"
#include "tests/support/report_capture.h"
#include "tests/support/test_network.h"

namespace {

using namespace net_test;

// How the guests reach the host: the test network, or DirectPlay over
// TCP/IP on 127.0.0.1.
enum class Link { testNetwork, tcp };

// The peer's client joins the host at the address over TCP/IP as a player
// of the name, ready, for a network game.
void joinOverTCP(Peer& peer, const std::string& address, const char* name) {
  peer.use();
  ASSERT_TRUE(peer.client.connectTCP(address.c_str()));
  peer.client.joinSession(String(), nullptr);
  peer.client.localSetup.ready = 1;
  peer.client.localSetup.setName(name);
  peer.world.multiplayer = 1;
}

// Whether the host has let the player of the name go: its record stays,
// connected to nobody.
bool droppedBy(const Server& server, const char* name) {
  for (const LobbyPlayer& record : server.players)
    if (record.setup.getName() == name) return record.setup.networkId == 0;
  return false;
}

// How the slow guest takes its frames while the others take every one.
enum class Slowness {
  // Nothing for 110 frames (almost 8 seconds), then every frame: what
  // came meanwhile arrives at once.
  stall,
  // One frame in four for 900 frames: it falls behind, then catches up.
  behind,
  // Runs of frames taken and missed, of uneven lengths.
  uneven,
  // It stalls, and the host's network gives up on it as on a peer that no
  // longer answers.
  silent,
};

// Whether the slow guest takes the host's frame i of the slow spell.
bool takesFrame(Slowness slowness, int i) {
  switch (slowness) {
    case Slowness::stall:
    case Slowness::silent:
      return i >= 110;
    case Slowness::behind:
      return i >= 900 || i % 4 == 0;
    case Slowness::uneven: {
      // A fixed pseudo-random walk: misses of 0 to 12 frames.
      const auto x = static_cast<std::uint32_t>(i / 3) * 2654435761u;
      return (x >> 28) < 4 || i % 3 == 0;
    }
  }
  return true;
}

// The move orders the World's marchers of each player index ran.
std::vector<std::int32_t> ordersRunBy(const World& world) {
  std::vector<std::int32_t> orders(world.players.size(), 0);
  for (const auto& entry : world.entities)
    if (const auto* marcher = dynamic_cast<const Marcher*>(entry.entity))
      if (marcher->playerIndex > 0 && static_cast<std::size_t>(marcher->playerIndex) < orders.size())
        orders[static_cast<std::size_t>(marcher->playerIndex)] += marcher->orders;
  return orders;
}

// The World's player index of the client's own player, or 0.
std::size_t ownIndex(const Peer& peer) {
  for (std::size_t i = 1; i < peer.world.players.size(); ++i)
    if (peer.client.isLocalPlayer(peer.world.players[i])) return i;
  return 0;
}

// The orders stop; those queued leave within three ticks and run with the
// next frame; the host's clock stops and the peers run to the tick the
// last frame names. Every one of them then stands at that tick with the
// same entities and saved game, and ran each of their orders once.
void finishInStep(ManualClock& clock, Server& server, const std::vector<Peer*>& peers) {
  for (Peer* peer : peers) peer->client.scripted = false;
  runUntil(
      clock, peers, [] { return false; }, 30);
  server.inGame = 0;
  // Still: no World moved for ten frames.
  std::vector<std::int32_t> ticks;
  int stillFrames = 0;
  runUntil(
      clock, peers,
      [&] {
        std::vector<std::int32_t> now;
        for (Peer* peer : peers) now.push_back(peer->world.tickCount);
        stillFrames = now == ticks ? stillFrames + 1 : 0;
        ticks = now;
        return stillFrames >= 10;
      },
      400);

  const World& first = peers[0]->world;
  std::vector<std::string> entities;
  for (Peer* peer : peers) {
    peer->use();
    EXPECT_EQ(peer->world.tickCount, first.tickCount);
    EXPECT_EQ(peer->world.baseSeed, first.baseSeed);
    EXPECT_EQ(peer->client.waitingFrameCount(), 0u);
    EXPECT_FALSE(peer->client.isClosed());
    entities.push_back(entitiesSection(peer->world));
  }
  for (std::size_t i = 1; i < peers.size(); ++i) EXPECT_TRUE(entities[i] == entities[0]) << i;
  const std::vector<std::string> saves = savedGames(peers);
  for (std::size_t i = 1; i < saves.size(); ++i) {
    EXPECT_FALSE(saves[i].empty());
    EXPECT_TRUE(saves[i] == saves[0]) << i;
  }

  // No order was lost or run twice: every World ran each player's orders
  // exactly as often as that player gave one.
  for (Peer* peer : peers) {
    const std::vector<std::int32_t> orders = ordersRunBy(peer->world);
    for (Peer* giver : peers) {
      const std::size_t index = ownIndex(*giver);
      ASSERT_GT(index, 0u);
      ASSERT_LT(index, orders.size());
      EXPECT_GT(giver->client.ordersQueued, 30);
      EXPECT_EQ(orders[index], giver->client.ordersQueued) << index;
    }
  }
}

// A host and two guests on the test network, each ordering its own
// marchers every fifth tick; from tick 100 the second guest is slow as
// given for 900 of the host's frames, then keeps pace again (or, silent,
// is dropped). At the end the orders stop, the last of them run, the
// host's clock stops and the Worlds that play on rest at one tick.
void playWithASlowGuest(Link link, Slowness slowness) {
  World* const previous = theWorld;
  ManualClock clock;
  ManualCalendar calendar(9988776u);
  TestNetworkHub hub;
  EnvironmentScope environment;
  environment.set("KEZ_NET_LOOPBACK_ONLY", "1");
  // Over TCP/IP every send carries at most five bytes, so that each
  // message reaches the other side in pieces, and a peer silent for a
  // second is dropped.
  plat::FaultInjectingBackend sockets(plat::systemSocketBackend());
  sockets.sendLimit = 5;
  plat::setSocketBackend(&sockets);
  plat::dp::directPlaySettings().port = 0;
  plat::dp::directPlaySettings().pingIntervalMs = 100;
  plat::dp::directPlaySettings().sessionTimeoutMs = 1000;
  {
    Peer host;
    Peer steady;
    Peer slow;
    plat::SocketId slowSocket = plat::noSocket;
    Server* server = nullptr;
    if (link == Link::testNetwork) {
      server = hostOverTestNetwork(hub, host);
      steady.joinOverTestNetwork(hub, "Steady");
      slow.joinOverTestNetwork(hub, "Slow");
    } else {
      server = new Server;
      server->addNullNetwork();
      DPTCPNetwork* remoteSide = createDPTCPNetwork();
      server->addNetwork(remoteSide);
      remoteSide->release();
      server->host("Game", String());
      const std::string address = "127.0.0.1:" + std::to_string(remoteSide->directPlay->listeningPort());
      host.joinOwnHost(server, "Host");
      host.world.multiplayer = 1;
      joinOverTCP(steady, address, "Steady");
      joinOverTCP(slow, address, "Slow");
      slowSocket = sockets.lastConnect;
    }

    std::vector<Peer*> all{&host, &steady, &slow};
    ASSERT_TRUE(runUntil(clock, all, [&] { return everyoneListed(*server, 3); }));
    ASSERT_TRUE(startAndSendFiles(clock, *server, all));
    ASSERT_TRUE(runUntil(clock, all, [&] { return host.world.tickCount >= 100; }));

    // The slow spell. The host's frames never wait for the slow guest.
    const std::int32_t hostTickBefore = host.world.tickCount;
    std::size_t mostWaiting = 0;
    std::int32_t furthestBehind = 0;
    Network::PlayerRecord* const slowOnHost =
        link == Link::testNetwork ? static_cast<TestNetwork*>(slow.client.network)->recordOnHost() : nullptr;
    // Over TCP/IP the silent guest's process stops: nothing moves on its
    // connection.
    if (slowness == Slowness::silent) sockets.stalledSocket = slowSocket;
    for (int i = 0; i < 900; ++i) {
      clock.advance(70);
      host.frame();
      steady.frame();
      if (slowness == Slowness::silent && i == 100) {
        if (link == Link::testNetwork) {
          // The test network has no time-out: it drops the guest as a
          // time-out would.
          server->networks.back()->kickPlayer(slowOnHost);
        } else {
          // A second of real time without a word from it.
          for (int wait = 0; wait < 300 && !droppedBy(*server, "Slow"); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            clock.advance(70);
            host.frame();
            steady.frame();
          }
          EXPECT_TRUE(droppedBy(*server, "Slow"));
        }
      }
      if (slowness == Slowness::silent && i == 110) sockets.stalledSocket = plat::noSocket;
      if (takesFrame(slowness, i)) slow.frame();
      mostWaiting = std::max(mostWaiting, slow.client.waitingFrameCount());
      furthestBehind = std::max(furthestBehind, host.world.tickCount - slow.world.tickCount);
    }
    // 900 frames of 70 ms are 900 ticks: the host kept its pace.
    EXPECT_GE(host.world.tickCount - hostTickBefore, 890);

    std::vector<Peer*> staying = all;
    if (slowness == Slowness::silent) {
      staying = {&host, &steady};
      // The slow guest heard that its session ended and left the game.
      EXPECT_TRUE(slow.client.isClosed());
      EXPECT_EQ(slow.client.acceptCommands, 0);
    } else {
      EXPECT_GT(furthestBehind, slowness == Slowness::uneven ? 8 : 20);
      // What waits for a slow peer is what the host sent while it was slow,
      // no more.
      EXPECT_LE(mostWaiting, static_cast<std::size_t>(furthestBehind / 4 + 2));
      // Caught up, it keeps pace.
      ASSERT_TRUE(runUntil(
          clock, all, [&] { return host.world.tickCount - slow.world.tickCount <= 4; }, 400));
      for (int i = 0; i < 50; ++i) {
        clock.advance(70);
        for (Peer* peer : all) peer->frame();
        EXPECT_LE(host.world.tickCount - slow.world.tickCount, 4);
        EXPECT_LE(slow.client.waitingFrameCount(), 2u);
      }
    }

    finishInStep(clock, *server, staying);
    if (slowness == Slowness::silent) {
      // Every World that plays on dropped the silent guest's side once, at
      // the same tick, having run the orders it gave before it went.
      const std::size_t gone = ownIndex(slow);
      ASSERT_GT(gone, 0u);
      std::int32_t ranBefore = -1;
      for (Peer* peer : staying) {
        const Player& player = peer->world.players.at(gone);
        EXPECT_FALSE(player.hasLivingMember());
        EXPECT_EQ(player.setup.networkId, 0u);
        const std::int32_t ran = ordersRunBy(peer->world).at(gone);
        if (ranBefore < 0) ranBefore = ran;
        EXPECT_EQ(ran, ranBefore);
        EXPECT_LE(ran, slow.client.ordersQueued);
      }
    }
  }
  plat::setSocketBackend(nullptr);
  plat::dp::directPlaySettings() = plat::dp::DirectPlaySettings{};
  theWorld = previous;
  WGameMain::singleton = nullptr;
  WMapWindow::current = nullptr;
}

TEST(SlowPeers, TheWorldsThatPlayOnRunTheSameOrdersAtTheSameTicksWhateverTheSlowGuestDoes) {
  for (Link link : {Link::testNetwork, Link::tcp}) {
    for (Slowness slowness : {Slowness::stall, Slowness::behind, Slowness::uneven, Slowness::silent}) {
      SCOPED_TRACE(testing::Message()
                   << "link " << static_cast<int>(link) << ", slowness " << static_cast<int>(slowness));
      ReportCapture warnings;
      playWithASlowGuest(link, slowness);
    }
  }
}

// A guest takes nothing for 110 frames in the lobby while another guest
// leaves, a new one joins and the host starts the game: it hears all of it
// at once, loads late, and play begins only once it has loaded. The three
// who take part then play in step.
TEST(SlowPeers, AGuestSlowInTheLobbyWhileOthersComeAndGoStartsWithTheRest) {
  ReportCapture warnings;
  World* const previous = theWorld;
  ManualClock clock;
  ManualCalendar calendar(1122334u);
  TestNetworkHub hub;
  {
    Peer host;
    Peer slow;
    Peer goes;
    Peer late;
    Server* const server = hostOverTestNetwork(hub, host);
    slow.joinOverTestNetwork(hub, "Slow");
    goes.joinOverTestNetwork(hub, "Goes");
    ASSERT_TRUE(runUntil(clock, {&host, &slow, &goes}, [&] { return everyoneListed(*server, 3); }));

    // From here the slow guest takes nothing.
    goes.use();
    goes.client.leaveSession();
    late.joinOverTestNetwork(hub, "Late");
    const std::vector<Peer*> others{&host, &late};
    const auto listed = [&](const char* name) {
      return std::any_of(server->players.begin(), server->players.end(),
                         [&](const LobbyPlayer& record) { return record.setup.getName() == name; });
    };
    ASSERT_TRUE(runUntil(
        clock, others, [&] { return everyoneListed(*server, 3) && listed("Late") && !listed("Goes"); }, 50));
    server->startGame(false);
    bool filesSent[2] = {false, false};
    for (int i = 0; i < 110; ++i) {
      clock.advance(70);
      for (std::size_t p = 0; p < others.size(); ++p) {
        Peer& peer = *others[p];
        peer.frame();
        if (peer.client.startReceived != 0 && !filesSent[p]) {
          peer.client.sendFiles();
          filesSent[p] = true;
        }
      }
    }
    EXPECT_TRUE(filesSent[0] && filesSent[1]);
    // The files wait for the slow guest's.
    EXPECT_EQ(host.client.missionRunning, 0);
    EXPECT_EQ(late.client.missionRunning, 0);

    const std::vector<Peer*> all{&host, &slow, &late};
    ASSERT_TRUE(runUntil(
        clock, all, [&] { return slow.client.startReceived != 0; }, 50));
    slow.use();
    slow.client.sendFiles();
    ASSERT_TRUE(runUntil(clock, all, [&] {
      return std::all_of(all.begin(), all.end(), [](Peer* peer) { return peer->client.acceptCommands != 0; });
    }));
    // Every World holds the scenery and the three who took part, the one
    // who left in the lobby being nobody's side.
    for (Peer* peer : all) {
      EXPECT_EQ(peer->world.players.size(), 4u);
      EXPECT_GT(ownIndex(*peer), 0u);
    }
    ASSERT_TRUE(runUntil(clock, all, [&] { return host.world.tickCount >= 400; }));
    finishInStep(clock, *server, all);
  }
  theWorld = previous;
  WGameMain::singleton = nullptr;
  WMapWindow::current = nullptr;
}

}  // namespace
