// Three peers start a mission through the game's own mission start: each
// loads the mission, the World places every participant into a slot of it,
// and one participant leaves in play, in real time and in turns.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "game/gui/game_main.h"
#include "game/net/client.h"
#include "game/net/server.h"
#include "game/world/player.h"
#include "tests/game/net/peer_mission.h"
#include "tests/game/net/session_fixtures.h"
#include "tests/game/net/session_peers.h"
#include "tests/support/map_data_tree.h"
#include "tests/support/report_capture.h"

namespace {

using namespace net_test;

// The sides a peer's World holds: number, team, squad and its living part,
// and whether a participant still plays it, side by side.
std::string sidesOf(const World& world) {
  std::string sides;
  for (const Player& player : world.players) {
    sides += std::to_string(player.setup.playerNumber) + " team " + std::to_string(player.team) + " squad " +
             std::to_string(player.squad.size()) + (player.hasLivingMember() ? " alive" : " dead") +
             (player.setup.networkId != 0 ? " played" : "") + "; ";
  }
  return sides;
}

const Player* sideOf(const World& world, std::int32_t playerNumber) {
  for (const Player& player : world.players)
    if (player.setup.playerNumber == playerNumber) return &player;
  return nullptr;
}

struct StartCase {
  const char* name;
  std::int32_t turnBased;
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class SessionStart : public testing::TestWithParam<StartCase> {};

// The host (team 1) and two guests (teams 2 and 3) start the mission of two
// sides of three: the host and the first guest take those sides, the
// second guest a side of its own without characters. The first guest, who
// opens the fight when it is fought in turns, leaves at tick 100. Every
// peer places the sides alike; on the two that stay the leaver's side is
// gone, a fight in turns goes on with the host's side, and both save the
// same game.
TEST_P(SessionStart, ThreePeersPlaceTheSidesAlikeAndPlayOnAlikeWhenOneLeaves) {
  World* const previous = theWorld;
  ReportCapture warnings;
  ManualClock clock;
  ManualCalendar calendar(4455667u);
  TestNetworkHub hub;
  map_data::MountedTree tree;
  ASSERT_TRUE(writePeerMission());
  {
    Peer host;
    Peer first;
    Peer second;
    Server* const server = hostOverTestNetwork(hub, host);
    server->missionName = missionPath;
    server->gameSettings.turnBased = GetParam().turnBased;
    server->gameSettings.turnBasedTimeLimit = 0;
    first.joinOverTestNetwork(hub, "First");
    second.joinOverTestNetwork(hub, "Second");
    const std::vector<Peer*> all{&host, &first, &second};
    const std::int16_t teams[] = {1, 2, 3};
    for (std::size_t i = 0; i < all.size(); ++i) {
      all[i]->client.localTeam = teams[i];
      all[i]->client.gameStart = true;
    }
    ASSERT_TRUE(runUntil(clock, all, [&] { return everyoneListed(*server, 3); }));
    for (Peer* peer : all) {
      peer->use();
      peer->client.sendPlayerInfo();
    }
    server->startGame(false);
    ASSERT_TRUE(runUntil(clock, all, [&] {
      return std::all_of(all.begin(), all.end(), [](Peer* peer) { return peer->client.startReceived != 0; });
    }));
    // Each loads the mission as the session's connection to the World does.
    for (Peer* peer : all) {
      peer->use();
      Client& client = peer->client;
      peer->world.random.setSeed(static_cast<std::uint32_t>(client.startSeed));
      peer->world.loadMission(client.missionName, true, nullptr, false, nullptr);
      ASSERT_TRUE(peer->world.setGameSettings(client.gameSettings, true));
      peer->world.mapManager().mapReady = 1;
      client.sendFiles();
    }
    ASSERT_TRUE(runUntil(clock, all, [&] {
      return std::all_of(all.begin(), all.end(), [](Peer* peer) { return peer->client.acceptCommands != 0; });
    }));
    host.use();
    const std::int32_t hostNumber = host.client.localSetup.playerNumber;
    const std::int32_t leaverNumber = first.client.localSetup.playerNumber;
    const std::int32_t secondNumber = second.client.localSetup.playerNumber;
    for (Peer* peer : all) {
      peer->use();
      EXPECT_EQ(peer->client.spawns, 1);
      EXPECT_EQ(sidesOf(peer->world), sidesOf(host.world));
      ASSERT_NE(sideOf(peer->world, hostNumber), nullptr);
      ASSERT_NE(sideOf(peer->world, leaverNumber), nullptr);
      ASSERT_NE(sideOf(peer->world, secondNumber), nullptr);
      EXPECT_EQ(sideOf(peer->world, hostNumber)->squad.size(), static_cast<std::size_t>(marchersEach));
      EXPECT_EQ(sideOf(peer->world, leaverNumber)->squad.size(), static_cast<std::size_t>(marchersEach));
      EXPECT_TRUE(sideOf(peer->world, secondNumber)->squad.empty());
      EXPECT_EQ(sideOf(peer->world, leaverNumber)->team, 2);
      EXPECT_EQ(sideOf(peer->world, secondNumber)->team, 3);
    }
    const bool inTurns = GetParam().turnBased != 0;
    ASSERT_TRUE(runUntil(clock, all, [&] { return host.world.tickCount >= 100; }));
    host.use();
    EXPECT_EQ(host.world.isTurnBased(), inTurns);
    if (inTurns) {
      ASSERT_NE(host.world.getTurnPlayer(), nullptr);
      ASSERT_EQ(host.world.getTurnPlayer()->setup.playerNumber, leaverNumber) << "the fight opens with the leaver";
    }
    first.use();
    first.client.leaveSession();

    const std::vector<Peer*> staying{&host, &second};
    ASSERT_TRUE(runUntil(clock, staying, [&] { return host.world.tickCount >= 300; }));
    server->inGame = 0;
    runUntilStillAtOneTick(clock, staying, host.world, second.world);
    for (Peer* peer : staying) {
      peer->use();
      EXPECT_EQ(peer->world.tickCount, host.world.tickCount);
      EXPECT_EQ(sidesOf(peer->world), sidesOf(host.world));
      const Player* leaver = sideOf(peer->world, leaverNumber);
      ASSERT_NE(leaver, nullptr);
      EXPECT_FALSE(leaver->hasLivingMember());
      EXPECT_EQ(leaver->setup.networkId, 0u);
      EXPECT_TRUE(sideOf(peer->world, hostNumber)->hasLivingMember());
      EXPECT_EQ(peer->world.isTurnBased(), inTurns);
      if (inTurns) {
        ASSERT_NE(peer->world.getTurnPlayer(), nullptr);
        EXPECT_EQ(peer->world.getTurnPlayer()->setup.playerNumber, hostNumber);
      }
      EXPECT_FALSE(peer->client.isClosed());
    }
    const std::vector<std::string> saves = savedGames(staying);
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_FALSE(saves[0].empty());
    EXPECT_TRUE(saves[0] == saves[1]);
    missionWon = 0;
    missionLost = 0;
  }
  theWorld = previous;
  WGameMain::singleton = nullptr;
  WMapWindow::current = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Settings, SessionStart,
                         testing::Values(StartCase{"realTime", 0}, StartCase{"turnsBySquad", 2}),
                         [](const testing::TestParamInfo<StartCase>& info) { return info.param.name; });

}  // namespace
