// The client's session modes and the mission start: the screens they run
// (scripted here: a window run without a manager answers the close code it
// holds at once), the retries of a refused participant, the mission name's
// check, the saved-game switch and the end screen.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/campaign_time.h"
#include "common/language.h"
#include "common/wmisc_gui.h"
#include "engine/file/string_file.h"
#include "engine/network/win32/dp_tcp_network.h"
#include "engine/report/exception.h"
#include "game/entity/entity.h"
#include "game/gui/game_main.h"
#include "game/gui/session_screens.h"
#include "game/net/client.h"
#include "game/net/server.h"
#include "game/world/player.h"
#include "game/world/world.h"
#include "platform/dplay/dplay_lobby.h"
#include "tests/game/net/loop_application.h"
#include "tests/game/net/net_fixtures.h"
#include "tests/game/net/peer_mission.h"
#include "tests/game/net/session_fixtures.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/campaign_in_place.h"
#include "tests/support/map_data_tree.h"
#include "tests/support/report_capture.h"

namespace {

// A screen that closes with a code given in advance.
class ScriptedScreen : public WWindow {
 public:
  ScriptedScreen(WWindow* parent, std::int32_t code) : WWindow(parent) { closeCode = code; }
};

// A client whose screens are scripted and counted.
class ScriptedClient : public Client {
 public:
  WWindow* makeDummyGameSetup() override {
    savedGameWhileSetUp = loadingSavedGame;
    return screen("setup", dummyCode);
  }
  WWindow* makeLobby() override {
    if (inLobby) inLobby();
    const std::int32_t code = lobbyCodes.empty() ? closeCancel : lobbyCodes.front();
    if (!lobbyCodes.empty()) lobbyCodes.erase(lobbyCodes.begin());
    return screen("lobby", code);
  }
  WWindow* makeJoinScreen() override { return screen("join", closeOk); }
  WWindow* makeSquadSetup() override {
    if (inSquad) inSquad();
    return screen("squad", squadCode);
  }
  WWindow* makeCampaignWindow() override {
    if (inCampaign) inCampaign();
    return screen("campaign", campaignCode);
  }
  WWindow* makeEndScreen(const String& picture, bool won) override {
    shown.push_back(std::string(won ? "won " : "lost ") + picture.text());
    return screen("end", closeOk);
  }
  WWindow* makeGameScreen() override {
    if (inGame) inGame();
    // The player leaves the game for the menus: the client's window goes.
    if (quitsInGame) close(closeCancel);
    return screen("game", closeOk);
  }

  WWindow* screen(const char* name, std::int32_t code) {
    shown.push_back(name);
    return new ScriptedScreen(this, code);
  }

  std::vector<std::string> shown;
  std::vector<std::int32_t> lobbyCodes;
  std::int32_t squadCode = closeOk;
  std::int32_t dummyCode = closeCancel;
  std::int32_t campaignCode = closeCancel;
  std::function<void()> inCampaign;
  bool savedGameWhileSetUp = false;
  bool quitsInGame = false;
  std::function<void()> inGame;
  // Run while the lobby, or the squad choice, is open, before it closes
  // with its code.
  std::function<void()> inLobby;
  std::function<void()> inSquad;
};

// The client joined, as "Me" and ready, to a host on the test network.
void joinAsReadyMe(Client& client, net_test::HostFixture& host) {
  client.localSetup.setName("Me");
  client.localSetup.ready = 1;
  client.setNetwork(new TestNetwork(host.hub), String());
  client.network->release();
  client.joinSession(String(), nullptr);
}

// Ten rounds of the host, the client and the host's other peers.
void pumpSession(net_test::HostFixture& host, Client& client) {
  for (int round = 0; round < 10; ++round) {
    host.server.poll();
    client.poll();
    for (auto& peer : host.peers) peer->poll();
  }
}

// Empty missions at the paths given, on the current file tree.
bool writeEmptyMissions(std::initializer_list<const char*> paths) {
  World world;
  World* const saved = theWorld;
  theWorld = &world;
  world.mapManager().setBounds(MapBox{0, 0, 0, 64, 16, 64});
  world.mapManager().buildGrid();
  bool written = true;
  for (const char* path : paths) written = written && world.writeMission(path, nullptr, false, nullptr);
  world.clear();
  theWorld = saved;
  return written;
}

// A World of the heap made current, as createWorld expects to replace it;
// the one before comes back afterwards.
class HeapWorld {
 public:
  HeapWorld() : saved_(theWorld) { theWorld = new World; }
  ~HeapWorld() {
    delete theWorld;
    theWorld = saved_;
  }
  HeapWorld(const HeapWorld&) = delete;
  HeapWorld& operator=(const HeapWorld&) = delete;

 private:
  World* saved_;
};

// A campaign of two empty missions, "missions/first.mission" and
// "missions/second.mission", with a party of one (empty) file, in the
// game's place while it lives.
struct TwoMissionCampaign {
  ReportCapture warnings;
  map_data::MountedTree tree;
  const bool written = writeEmptyMissions({"missions/first.mission", "missions/second.mission"});
  CampaignInPlace inPlace;
  Campaign& campaign = inPlace.campaign;
  TwoMissionCampaign() { campaign.characters.push_back(new StringFile); }
};

LobbyPlayer lobbyPlayer(std::int32_t number, const char* name, std::int16_t team) {
  LobbyPlayer player;
  player.setup.playerNumber = number;
  player.setup.setName(name);
  player.setup.human = 1;
  player.team = team;
  return player;
}

}  // namespace

TEST(SessionModes, APlayerRefusedTwiceIsAcceptedTheThirdTime) {
  WorldScope scope;
  World& world = scope.world;
  world.mapManager().mapReady = 1;
  world.multiplayer = 1;
  world.multiplayerHeader.gameMode = 2;
  world.players[1].team = 1;
  // The mission's one team in use.
  for (std::size_t t = 2; t < World::teamCount; ++t) world.teams[t].inUse = 0;
  ScriptedClient client;
  client.gameSettings.maxSquadMembers = 6;
  // No team in an assault game: refused while a team is required.
  client.lobbyPlayers = {lobbyPlayer(7, "Late", 0)};
  ReportCapture warnings;
  client.spawnAndStart();
  EXPECT_EQ(client.missionRunning, 1);
  EXPECT_EQ(world.players[1].joined, 1);
  EXPECT_EQ(world.players[1].team, 1);
  EXPECT_EQ(world.players[1].setup.playerNumber, 7);

  // A slot that somebody has already: the World's error leaves the start.
  WorldScope again;
  again.world.players[1].setup.present = 1;
  again.world.players[1].team = 1;
  ScriptedClient offline;
  offline.offline = 1;
  offline.lobbyPlayers = {lobbyPlayer(3, "Solo", 1)};
  try {
    offline.spawnAndStart();
    ADD_FAILURE() << "no error";
  } catch (const XRuntime& error) {
    EXPECT_EQ(error.message(), String("world_spawnp_already"));
  }
  EXPECT_EQ(offline.lobbyPlayers[0].setup.spawnChoice, 1);
  EXPECT_EQ(offline.missionRunning, 0);
}

// The slot a lobby record asks for is the peer's own word: two may ask for
// one, or for the scenery's, a computer side's or one past the mission's.
// The first to ask for a free human slot of its team has it; every other
// participant gets a slot of its own, never one already joined (which would
// refuse the whole start on every peer), the scenery's or a computer's.
TEST(SessionModes, ASlotAskedForByTwoOrNoneAPlayerMayHaveGoesToOneParticipant) {
  WorldScope scope;
  World& world = scope.world;
  world.mapManager().mapReady = 1;
  world.multiplayer = 1;
  world.multiplayerHeader.gameMode = 1;
  world.players.resize(5);
  const std::uint16_t teams[] = {0, 1, 1, 1, 2};
  for (std::size_t i = 1; i < world.players.size(); ++i) {
    world.players[i].type = i == 3 ? Player::typeAI : Player::typeHuman;
    world.players[i].team = teams[i];
  }
  ScriptedClient client;
  client.gameSettings.maxSquadMembers = 6;
  const std::uint8_t asked[] = {2, 2, 0, 3, 40};
  for (std::int32_t n = 0; n < 5; ++n) {
    LobbyPlayer player = lobbyPlayer(n + 1, "p", 1);
    player.setup.spawnChoice = asked[n];
    client.lobbyPlayers.push_back(player);
  }
  ReportCapture warnings;
  ASSERT_NO_THROW(client.spawnAndStart());
  EXPECT_EQ(client.missionRunning, 1);
  EXPECT_EQ(world.players[2].setup.playerNumber, 1);
  EXPECT_EQ(world.players[1].setup.playerNumber, 2);
  EXPECT_EQ(world.players[0].joined, 0);
  EXPECT_EQ(world.players[3].joined, 0);
  EXPECT_TRUE(world.players[3].isAI());
  EXPECT_EQ(world.players[4].joined, 0);
  // Each participant in one slot, of the team it asked for.
  for (std::int32_t n = 1; n <= 5; ++n) {
    SCOPED_TRACE(n);
    std::int32_t slots = 0;
    for (const Player& player : world.players) {
      if (player.setup.present == 0 || player.setup.playerNumber != n) continue;
      ++slots;
      EXPECT_EQ(player.joined, 1);
      EXPECT_EQ(player.team, 1);
      EXPECT_TRUE(player.isHuman());
    }
    EXPECT_EQ(slots, 1);
  }
}

TEST(SessionModes, AMissionNameOutsideTheDataFoldersIsNotLoaded) {
  WorldScope scope;
  for (const char* name : {"../secret.mission", "/etc/passwd", "c:/x.mission", ""}) {
    SCOPED_TRACE(name);
    ScriptedClient client;
    client.missionName = name;
    try {
      client.connectToWorld();
      ADD_FAILURE() << "loaded";
    } catch (const XRuntime& error) {
      EXPECT_EQ(error.message(), String("mission_connect"));
    }
    EXPECT_EQ(client.loading, 0);
    EXPECT_TRUE(client.shown.empty());
  }
}

TEST(SessionModes, ASavedGameIsKnownByItsExtension) {
  HeapWorld heap;
  struct Case {
    const char* name;
    bool saved;
  };
  for (const Case c : {Case{"user/save/quick_save.sav", true}, Case{"missions/demo.mission", false},
                       Case{"missions/sav", true}, Case{"missions/demo.save", false}}) {
    SCOPED_TRACE(c.name);
    ScriptedClient client;
    client.runSinglePlayer(c.name);
    EXPECT_EQ(client.savedGameWhileSetUp, c.saved);
    EXPECT_FALSE(loadingSavedGame);
    EXPECT_EQ(client.offline, 1);
    EXPECT_EQ(client.missionName, String(c.name));
    ASSERT_NE(client.getLocalServer(), nullptr);
    EXPECT_EQ(client.getLocalServer()->missionName, String(c.name));
    // The setup window closed without a start: nothing more.
    EXPECT_EQ(client.shown, (std::vector<std::string>{"setup"}));
    EXPECT_EQ(theWorld->singlePlayer, 1);
  }
}

TEST(SessionModes, ACancelledSquadChoiceGoesBackToTheLobby) {
  HeapWorld heap;
  ReportCapture warnings;  // the demo characters are not in this tree
  ScriptedClient client;
  client.lobbyCodes = {WWindow::closeOk, WWindow::closeCancel};
  client.squadCode = WWindow::closeCancel;
  client.run(1);
  // The mission was not loaded; without a result no end screen.
  EXPECT_EQ(client.shown, (std::vector<std::string>{"join", "lobby", "squad", "lobby"}));
  EXPECT_EQ(client.returnToLobby, 0);

  // A mission that ended won shows the winners' screen once, and the flags
  // are cleared.
  ScriptedClient second;
  second.lobbyCodes = {WWindow::closeCancel};
  missionWon = 1;
  second.run(1);
  EXPECT_EQ(second.shown, (std::vector<std::string>{"join", "lobby", "won gui/back/winscreen.jpg", "end"}));
  EXPECT_EQ(missionWon, 0);
  EXPECT_EQ(missionLost, 0);
}

// A player who leaves the squad choice of a started game for the lobby
// tells the host: the others' files go out without its own, and nobody
// waits in the loading screen for good.
TEST(SessionModes, ASquadChoiceLeftInAStartedGameKeepsNobodyWaiting) {
  HeapWorld heap;
  ReportCapture warnings;  // the demo characters are not in this tree
  net_test::HostFixture host;
  ScriptedClient client;
  client.squadCode = WWindow::closeCancel;
  joinAsReadyMe(client, host);
  const auto pump = [&] { pumpSession(host, client); };
  pump();
  net_test::RecordingPeer& other = host.addNamedPeer("Other");
  host.server.startGame(false);
  pump();
  ASSERT_EQ(client.startReceived, 1);
  client.enterMission();
  EXPECT_EQ(client.shown, (std::vector<std::string>{"squad"}));
  EXPECT_EQ(client.returnToLobby, 1);
  pump();
  other.send(encodeFiles(FilesMessage{0, {}}));
  pump();
  EXPECT_EQ(other.received(messageFiles).size(), 1u);
  EXPECT_EQ(host.server.players.front().setup.inGame, 0);
}

TEST(SessionModes, TheEndScreenListsTheScoresByTeam) {
  WorldScope scope;
  World& world = scope.world;
  world.players.resize(4);
  const char* names[] = {"", "Ann", "Bob", "Cid"};
  for (std::size_t i = 1; i < 4; ++i) {
    world.players[i].type = Player::typeHuman;
    world.players[i].setup.present = 1;
    world.players[i].setup.playerNumber = static_cast<std::int32_t>(10 + i);
    world.players[i].setup.colour = static_cast<std::int32_t>(16 + i);
    world.players[i].name = names[i];
    world.players[i].setup.setName(names[i]);
  }
  world.players[1].team = 2;
  world.players[2].team = 2;
  world.players[1].setup.inGame = 1;
  world.players[2].setup.inGame = 1;
  world.players[3].team = 0;
  Client client;
  client.localSetup.playerNumber = 12;
  // The labels are window texts: the gui table's, else the game tables'
  // (the outcome from "game/misc.txt").
  struct Labels {
    Labels() {
      const std::string gui =
          "scoreList_teams = Team\nscoreList_frags = Kills\nscoreList_alive = Alive\n"
          "scoreList_lobbyTeam = Lobby\ngenericGui_close = Close\n";
      const std::string misc = "misc_failure = Defeated\n";
      language.guiTable.parse(gui.data(), gui.size(), "gui/gui_text.txt");
      language.rulesTable.parse(misc.data(), misc.size(), "game/misc.txt");
    }
    ~Labels() {
      language.guiTable.clear();
      language.rulesTable.clear();
    }
  } labels;
  WMultiEndScreen screen(nullptr, "gui/back/losescreen.jpg", false, &client);
  EXPECT_EQ(screen.rect(), (Rect{0, 0, 800, 600}));
  EXPECT_EQ(screen.picture, String("gui/back/losescreen.jpg"));
  // Title, three headings and the close button, where the screen puts them.
  const std::vector<WWindow*>& parts = screen.children();
  ASSERT_EQ(parts.size(), 5u);
  EXPECT_EQ(parts[0]->rect(), (Rect{0, 50, 800, 75}));
  EXPECT_EQ(parts[1]->rect(), (Rect{135, 165, 425, 185}));
  EXPECT_EQ(parts[2]->rect(), (Rect{425, 165, 525, 185}));
  EXPECT_EQ(parts[3]->rect(), (Rect{525, 165, 625, 185}));
  EXPECT_EQ(parts[4]->rect().left, 280);
  EXPECT_EQ(parts[4]->rect().top, 540);
  const auto label = [&](std::size_t i) {
    const auto* line = dynamic_cast<const WKEZText*>(parts[i]);
    return line != nullptr ? std::string(line->text.text()) : std::string("(not a text)");
  };
  EXPECT_EQ(label(0), "Defeated");
  EXPECT_EQ(label(1), "Team");
  EXPECT_EQ(label(2), "Kills");
  EXPECT_EQ(label(3), "Alive");
  ASSERT_NE(dynamic_cast<WKEZButton*>(parts[4]), nullptr);
  EXPECT_STREQ(dynamic_cast<WKEZButton*>(parts[4])->text.text(), "Close");
  // Team 2 (Ann, Bob), then the lobby team (Cid); Bob is this player.
  ASSERT_EQ(screen.rows.size(), 5u);
  EXPECT_TRUE(screen.rows[0].team);
  EXPECT_TRUE(screen.rows[0].local);
  EXPECT_EQ(screen.rows[1].name, String("Ann"));
  EXPECT_EQ(screen.rows[1].colour, 1);
  EXPECT_FALSE(screen.rows[1].local);
  EXPECT_TRUE(screen.rows[2].local);
  EXPECT_TRUE(screen.rows[3].team);
  EXPECT_STREQ(screen.rows[3].name.text(), "Lobby");
  EXPECT_FALSE(screen.rows[3].local);
  EXPECT_EQ(screen.rows[4].name, String("Cid"));
}

TEST(SessionModes, TheDecidedMatchEndsTheMissionWonOrLost) {
  for (const bool won : {true, false}) {
    SCOPED_TRACE(won);
    WorldScope scope;
    scope.world.players[1].setup.playerNumber = 5;
    scope.world.players[1].setup.present = 1;
    scope.world.players[1].won = won ? 1 : 0;
    Client client;
    client.localSetup.playerNumber = 5;
    auto* main = new WGameMain(&client, &client);
    main->onMissionEnd();
    EXPECT_TRUE(main->isClosed());
    EXPECT_EQ(missionWon, won ? 1 : 0);
    EXPECT_EQ(missionLost, won ? 0 : 1);
    missionWon = 0;
    missionLost = 0;
    delete main;
  }
}

TEST(SessionModes, TheTeamsObjectiveWinsTheMissionToo) {
  // A time limit in an assault game marks only the teams' objectives.
  struct Case {
    const char* name;
    std::uint8_t playerWon;
    std::uint8_t teamDone;
    bool won;
  };
  const Case cases[] = {
      {"the team's objective", 0, 1, true},
      {"the player's own", 1, 0, true},
      {"neither", 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorldScope scope;
    Player& local = scope.world.players[1];
    local.setup.playerNumber = 5;
    local.setup.present = 1;
    local.team = 2;
    local.won = c.playerWon;
    scope.world.teams[2].objectiveDone = c.teamDone;
    Client client;
    client.localSetup.playerNumber = 5;
    auto* main = new WGameMain(&client, &client);
    main->onMissionEnd();
    EXPECT_TRUE(main->isClosed());
    EXPECT_EQ(missionWon, c.won ? 1 : 0);
    EXPECT_EQ(missionLost, c.won ? 0 : 1);
    missionWon = 0;
    missionLost = 0;
    delete main;
  }
}

TEST(SessionModes, TheFirstEndOfTheMissionStands) {
  // The World tells the end every tick until the window's run is over: a
  // later telling with another outcome (a time limit running out in the
  // next tick clears every side's win) changes nothing.
  for (const bool won : {true, false}) {
    SCOPED_TRACE(won);
    WorldScope scope;
    Player& local = scope.world.players[1];
    local.setup.playerNumber = 5;
    local.setup.present = 1;
    local.won = won ? 1 : 0;
    Client client;
    client.localSetup.playerNumber = 5;
    auto* main = new WGameMain(&client, &client);
    main->onMissionEnd();
    local.won = won ? 0 : 1;
    main->onMissionEnd();
    EXPECT_EQ(missionWon, won ? 1 : 0);
    EXPECT_EQ(missionLost, won ? 0 : 1);
    missionWon = 0;
    missionLost = 0;
    delete main;
  }
}

TEST(SessionModes, TheViewFollowsOnlyTheLocalPlayersSelectedMember) {
  WorldScope scope;
  World& world = scope.world;
  world.players.resize(3);
  world.players[1].setup.playerNumber = 5;
  world.players[2].setup.playerNumber = 6;
  for (Player& player : world.players) player.setup.present = 1;
  struct Case {
    const char* name;
    std::int32_t player;  // -1: none given
    bool glides;
    bool current;
  };
  const Case cases[] = {
      {"the local player's member", 1, true, true},
      {"a member given without a player", -1, true, false},
      {"another player's member", 2, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* member = new Entity;
    world.allocateEntity(member);
    member->initDefaults();
    member->position = Vec3{12.0f, 0.0f, 34.0f};
    Client client;
    client.localSetup.playerNumber = 5;
    auto* main = new WGameMain(&client, &client);
    Player* player = c.player >= 0 ? &world.players[static_cast<std::size_t>(c.player)] : nullptr;
    if (player != nullptr) player->currentMember = EntityHandle();
    main->onMemberSelected(player, member->handle);
    EXPECT_EQ(main->worldView->gliding, c.glides);
    if (c.glides) {
      EXPECT_TRUE(main->worldView->cameraTarget() == member->position);
    }
    if (player != nullptr) {
      EXPECT_EQ(player->currentMember == member->handle, c.current);
    }
    delete main;
  }
}

TEST(SessionModes, TheTrapFrequencyDialogStartsFromTheSidesLastFrequency) {
  WorldScope scope;
  World& world = scope.world;
  scope.world.players[1].lastTrapFrequency = 1337;
  auto* actor = new Entity;
  world.allocateEntity(actor);
  actor->initDefaults();
  actor->playerIndex = 1;
  auto* trap = new Entity;
  world.allocateEntity(trap);
  trap->initDefaults();
  Client client;
  // Commands are refused before play.
  EXPECT_FALSE(WKEZFrequency::askFrequency(&client, actor->handle, trap->handle));
  client.acceptCommands = 1;
  ASSERT_TRUE(WKEZFrequency::askFrequency(&client, actor->handle, trap->handle));
  ASSERT_EQ(client.pendingCommands.size(), 1u);
  EXPECT_EQ(client.pendingCommands[0].type(), CommandType::SetTrapFrequency);
  EXPECT_EQ(client.pendingCommands[0].value(), 1337u);
  EXPECT_EQ(client.pendingCommands[0].item, trap->handle);
}

TEST(SessionModes, ACampaignWithoutMissionsEndsAtItsWindow) {
  HeapWorld heap;
  ReportCapture warnings;  // no starting character in this tree
  CampaignInPlace inPlace;
  ScriptedClient client;
  client.run(3);
  EXPECT_EQ(client.shown, (std::vector<std::string>{"campaign"}));
  EXPECT_EQ(client.offline, 1);
}

// The private host's own player stays ready when the host goes back to the
// lobby between missions (as a campaign does before each), so the next
// mission starts unforced as the first did.
TEST(SessionModes, ThePrivateHostsPlayerStaysReadyBackInTheLobby) {
  HeapWorld heap;
  ScriptedClient client;
  client.createLocalServer();
  Server& server = *client.getLocalServer();
  const auto pump = [&] {
    for (int round = 0; round < 10; ++round) {
      server.poll();
      client.poll();
    }
  };
  pump();
  ASSERT_EQ(server.players.size(), 1u);
  EXPECT_NO_THROW(server.startGame(false));
  pump();
  server.resetLobby();
  pump();
  EXPECT_EQ(server.players[0].setup.ready, 1);
  EXPECT_EQ(client.localSetup.ready, 1);
  EXPECT_NO_THROW(server.startGame(false));
  client.reset();
}

// The single-player setup asks its host to start once a tick. A start the
// host refuses is refused for good (the host's one player is ready from the
// first tick on): the error is shown once and the setup goes back to its
// caller, instead of asking again every frame behind an unchanging screen.
TEST(SessionModes, TheSinglePlayerSetupGivesUpOnARefusedStart) {
  struct Case {
    const char* name;
    std::uint8_t ready;
    std::size_t warnings;
    bool closed;
    std::uint8_t launching;
  };
  for (const Case c : {Case{"refused", 0, 1, true, 0}, Case{"started", 1, 0, false, 1}}) {
    SCOPED_TRACE(c.name);
    Server server;
    LobbyPlayer& record = server.players.emplace_back();
    record.setup.present = 1;
    record.setup.human = 1;
    record.setup.ready = c.ready;
    WDummyGameSetup setup(nullptr, nullptr, &server);
    ReportCapture warnings;
    for (int tick = 0; tick < 3; ++tick) setup.onTick();
    EXPECT_EQ(warnings.count(), c.warnings);
    EXPECT_EQ(setup.isClosed(), c.closed);
    if (c.closed) {
      EXPECT_EQ(setup.closeCode, WWindow::closeCancel);
    }
    EXPECT_EQ(server.launching, c.launching);
  }
}

// A campaign whose mission failed to start (the error goes back to the
// menus) is no longer played: the games after it take neither its party nor
// its rules. A network game's early-campaign switch stays as every other
// peer, without this leftover campaign, computes it.
TEST(SessionModes, ACampaignLeftByAFailedMissionStaysOutOfTheNextGame) {
  CampaignInPlace inPlace;
  Campaign& campaign = inPlace.campaign;
  // A mission name outside the data folders fails at connection.
  campaign.coreMissions = {"../outside.mis"};
  campaign.characters.push_back(new StringFile);
  {
    HeapWorld heap;
    ReportCapture warnings;
    ScriptedClient client;
    client.dummyCode = WWindow::closeOk;
    EXPECT_THROW(client.run(3), XRuntime);
  }
  EXPECT_FALSE(campaign.missionRunning);
  ASSERT_FALSE(campaign.isEmpty());

  WorldScope scope;
  World& world = scope.world;
  world.mapManager().mapReady = 1;
  world.multiplayer = 1;
  world.players[1].team = 1;
  ScriptedClient client;
  client.lobbyPlayers = {lobbyPlayer(7, "Peer", 1)};
  client.spawnAndStart();
  EXPECT_EQ(client.missionRunning, 1);
  EXPECT_EQ(world.earlyCampaign, 1);
}

// Leaving a campaign's mission for the menus (the client's window closes)
// ends the campaign there: the next mission is not loaded and played behind
// the menus, and the mission left stays the campaign's next.
TEST(SessionModes, LeavingACampaignMissionForTheMenusEndsTheCampaign) {
  TwoMissionCampaign fixture;
  ASSERT_TRUE(fixture.written);
  Campaign& campaign = fixture.campaign;
  campaign.coreMissions = {"missions/first.mission", "missions/second.mission"};
  HeapWorld heap;
  ScriptedClient client;
  client.dummyCode = WWindow::closeOk;
  client.quitsInGame = true;
  client.run(3);
  EXPECT_EQ(client.shown, (std::vector<std::string>{"setup", "game"}));
  EXPECT_EQ(campaign.coreMissions,
            (std::vector<String>{"missions/first.mission", "missions/second.mission"}));
  EXPECT_FALSE(campaign.missionRunning);
}

// A mission the campaign's map started (the host's start came while the map
// ran) is played without another start of the private host.
TEST(SessionModes, ACampaignMissionTheMapStartedIsNotStartedAgain) {
  ReportCapture warnings;
  map_data::MountedTree tree;
  ASSERT_TRUE(writeEmptyMissions({"missions/first.mission"}));
  CampaignInPlace inPlace;
  Campaign& campaign = inPlace.campaign;
  campaign.characters.push_back(new StringFile);
  HeapWorld heap;
  ScriptedClient client;
  client.campaignCode = WWindow::closeOk;
  client.inCampaign = [&] {
    campaign.coreMissions = {"missions/first.mission"};
    client.startReceived = 1;
  };
  client.quitsInGame = true;
  client.run(3);
  EXPECT_EQ(client.shown, (std::vector<std::string>{"campaign", "game"}));
}

// The flag that a mission entered from an encounter starts with its exit
// grids on holds for that one mission: the campaign loop clears it after
// every mission, also one that fails to start, so neither the campaign's
// next mission nor a game after the campaign starts with them on.
TEST(SessionModes, TheExitGridFlagOfACampaignLastsOneMission) {
  TwoMissionCampaign fixture;
  ASSERT_TRUE(fixture.written);
  Campaign& campaign = fixture.campaign;
  HeapWorld heap;
  {
    campaign.coreMissions = {"missions/first.mission", "missions/second.mission"};
    campaign.exitGridsAtStart = true;
    ScriptedClient client;
    client.dummyCode = WWindow::closeOk;
    std::vector<bool> flags;
    client.inGame = [&] { flags.push_back(campaign.exitGridsAtStart); };
    client.run(3);
    EXPECT_EQ(flags, (std::vector<bool>{true, false}));
    EXPECT_FALSE(campaign.exitGridsAtStart);
  }
  {
    // A mission name outside the data folders fails at connection.
    campaign.coreMissions = {"../outside.mis"};
    campaign.exitGridsAtStart = true;
    ScriptedClient client;
    client.dummyCode = WWindow::closeOk;
    EXPECT_THROW(client.run(3), XRuntime);
    EXPECT_FALSE(campaign.exitGridsAtStart);
  }
}

// The campaign's clock runs on through its missions: each mission starts
// at the time the one before it ended, across the turn of a year, and the
// campaign keeps the time its last mission ended at.
TEST(SessionModes, EachCampaignMissionStartsAtTheTimeTheOneBeforeEnded) {
  TwoMissionCampaign fixture;
  ASSERT_TRUE(fixture.written);
  Campaign& campaign = fixture.campaign;
  campaign.coreMissions = {"missions/first.mission", "missions/second.mission"};
  // The calendar starts at 9:00 of January 1st, 2197 and runs three times
  // as fast as the game: 23:59 of December 31st is 364 days, 14 hours and
  // 59 minutes after its start, a third of that in game time.
  constexpr std::int64_t calendarMinute = 60000;
  constexpr std::int64_t lastMinuteOf2197 = ((364 * 24 + 14) * 60 + 59) * calendarMinute / 3;
  // One game minute: three calendar minutes.
  constexpr std::int64_t played = 60000;
  campaign.gameTime = lastMinuteOf2197;
  HeapWorld heap;
  ScriptedClient client;
  client.dummyCode = WWindow::closeOk;
  std::vector<std::int64_t> starts;
  client.inGame = [&] {
    starts.push_back(theWorld->gameTime);
    theWorld->gameTime += played;
  };
  client.run(3);
  ASSERT_EQ(starts, (std::vector<std::int64_t>{lastMinuteOf2197, lastMinuteOf2197 + played}));
  EXPECT_EQ(campaign.gameTime, lastMinuteOf2197 + 2 * played);
  const CampaignTime first = CampaignTime::fromMilliseconds(starts[0], true);
  EXPECT_EQ((std::vector<std::int32_t>{first.year, first.month, first.dayOfMonth, first.hours, first.minutes}),
            (std::vector<std::int32_t>{2197, 12, 31, 23, 59}));
  const CampaignTime second = CampaignTime::fromMilliseconds(starts[1], true);
  EXPECT_EQ((std::vector<std::int32_t>{second.year, second.month, second.dayOfMonth, second.hours, second.minutes}),
            (std::vector<std::int32_t>{2198, 1, 1, 0, 2}));
}

// The encounter groups waiting for a campaign's mission wait for that one
// only: when it fails to start they are dropped with it, and a single-player
// game started afterwards places no random encounter.
TEST(SessionModes, AFailedCampaignMissionLeavesNoEncounterWaiting) {
  ReportCapture warnings;  // no spawn point for the squad
  CampaignInPlace inPlace;
  Campaign& campaign = inPlace.campaign;
  Campaign::EncounterGroup pack;
  pack.name = "pack";
  pack.kind = "critter";
  campaign.groups = {pack};
  campaign.pendingEncounters = {"pack"};
  // A mission name outside the data folders fails at connection.
  campaign.coreMissions = {"../outside.mis"};
  campaign.characters.push_back(new StringFile);
  {
    HeapWorld heap;
    ScriptedClient client;
    client.dummyCode = WWindow::closeOk;
    EXPECT_THROW(client.run(3), XRuntime);
  }
  EXPECT_FALSE(campaign.hasPendingEncounters());

  WorldScope scope;
  World& world = scope.world;
  world.mapManager().mapReady = 1;
  ScriptedClient client;
  client.offline = 1;
  client.lobbyPlayers = {lobbyPlayer(3, "Solo", 1)};
  client.spawnAndStart();
  EXPECT_EQ(world.encounterChoice, -1);
}

// Without a network, or with one no lobby launched, a lobby session is
// refused before anything is connected or any screen runs.
TEST(SessionModes, ALobbySessionNeedsANetworkALobbyLaunched) {
  HeapWorld heap;
  plat::dp::prepareLobbyLaunch(std::nullopt);
  struct Case {
    const char* name;
    bool network;
    const char* key;
  };
  for (const Case c : {Case{"no network", false, "gen_Cparams"}, Case{"not launched", true, "net_lobbyConnect"}}) {
    SCOPED_TRACE(c.name);
    ScriptedClient client;
    DPTCPNetwork* network = c.network ? createDPTCPNetwork() : nullptr;
    try {
      client.runLobbyLaunched(network);
      ADD_FAILURE() << "launched";
    } catch (const XNetwork& error) {
      EXPECT_EQ(error.message(), String(c.key));
    }
    EXPECT_EQ(client.getLocalServer(), nullptr);
    EXPECT_EQ(client.connected, 0);
    EXPECT_TRUE(client.shown.empty());
    if (network != nullptr) network->release();
  }
}

// The ways a session ends from outside while the player is on a screen of
// its start, and the player's own quit.
struct SessionEnd {
  const char* name;
  const char* key;  // the message shown, or null
  std::function<void(Client&)> end;
};

std::vector<SessionEnd> sessionEnds() {
  return {
      {"kicked", "net_kicked", [](Client& client) { client.onKicked(); }},
      {"host gone", "net_lostSession", [](Client& client) { client.onSessionLost(); }},
      {"version refused", "net_incorrectVersion",
       [](Client& client) {
         const std::string bytes = net_test::ByteBuilder().i32(200).i32(4).i32(116).i32(116).bytes();
         client.onVersion(bytes.data(), static_cast<std::int32_t>(bytes.size()));
       }},
      {"player quit", nullptr, [](Client& client) { client.close(WWindow::closeCancel); }},
  };
}

// A session that ended while the lobby or the squad choice ran (the screen
// closing as if to go on all the same, in the frame the end came) goes
// back to the menus with its message: it neither loads the mission nor
// runs a game screen, which no frame would ever reach.
TEST(SessionModes, ASessionEndedBeforeTheMissionLoadsNoMission) {
  map_data::MountedTree tree;
  ASSERT_TRUE(writeEmptyMissions({"missions/first.mission"}));
  struct Stage {
    const char* name;
    std::vector<std::string> shown;
  };
  for (const Stage& stage : {Stage{"lobby", {"join", "lobby"}}, Stage{"squad", {"join", "lobby", "squad"}}}) {
    for (const SessionEnd& c : sessionEnds()) {
      SCOPED_TRACE(std::string(stage.name) + ": " + c.name);
      HeapWorld heap;
      ReportCapture warnings;  // the demo characters are not in this tree
      ScriptedClient client;
      client.lobbyCodes = {WWindow::closeOk, WWindow::closeOk};
      std::function<void()>& during = std::string(stage.name) == "lobby" ? client.inLobby : client.inSquad;
      during = [&] {
        client.missionName = "missions/first.mission";
        c.end(client);
      };
      client.run(1);
      EXPECT_EQ(client.shown, stage.shown);
      EXPECT_EQ(theWorld->mapManager().mapReady, 0);
      EXPECT_EQ(client.returnToLobby, 0);
      EXPECT_TRUE(client.isClosed());
      if (c.key != nullptr) {
        EXPECT_EQ(warnings.countContaining(c.key), 1u);
      }
    }
  }
}

// A client run by the test loop and joined, as "Me" and ready, to a host on
// the test network.
struct JoinedLoopClient {
  JoinedLoopClient() { joinAsReadyMe(client, host); }
  void pump() { pumpSession(host, client); }
  // The host ends the session: it kicks this client, or goes.
  void endSession(bool kick) {
    if (kick)
      host.server.kickPlayer(host.server.players.front().setup.networkId);
    else
      host.hub.host->leave();
  }

  net_test::HostFixture host;
  net_test::LoopClient loop;
  Client& client = loop.client;
};

// The host goes, or kicks this player, while the squad choice runs or the
// game screen waits for the other players' files: the screens close in
// that frame with the session's message, without the player pressing
// Escape, no mission loads after the squad choice, and the session
// returns.
TEST(SessionModes, AHostThatGoesDuringTheStartEndsItInThatFrame) {
  map_data::MountedTree tree;
  ASSERT_TRUE(writeEmptyMissions({"missions/first.mission"}));
  struct Case {
    const char* name;
    const char* key;
    bool kick;
    bool inSquadChoice;
  };
  for (const Case c : {Case{"host gone in the squad choice", "net_lostSession", false, true},
                       Case{"kicked in the squad choice", "net_kicked", true, true},
                       Case{"host gone while waiting", "net_lostSession", false, false},
                       Case{"kicked while waiting", "net_kicked", true, false}}) {
    SCOPED_TRACE(c.name);
    HeapWorld heap;
    ReportCapture warnings;  // the demo characters are not in this tree
    JoinedLoopClient joined;
    net_test::HostFixture& host = joined.host;
    net_test::LoopClient& loop = joined.loop;
    Client& client = joined.client;
    const auto pump = [&] { joined.pump(); };
    pump();
    // Another player who never sends its files keeps the game waiting.
    host.addNamedPeer("Other");
    host.server.missionName = "missions/first.mission";
    host.server.startGame(true);
    pump();
    ASSERT_EQ(client.startReceived, 1);
    const auto endSession = [&] { joined.endSession(c.kick); };
    int screenFrames = 0;
    int endedAt = -1;
    bool screenShown = false;
    loop.app.script = [&] {
      host.server.poll();
      if (WGameMain::singleton == nullptr) return;
      screenShown = true;
      if (endedAt >= 0 || ++screenFrames < 20) return;
      endedAt = loop.app.frames;
      endSession();
    };
    // The squad choice's first frame hears of the end.
    if (c.inSquadChoice) {
      endSession();
      endedAt = 0;
    }
    loop.app.bound = 400;
    client.enterMission();
    if (c.inSquadChoice) {
      EXPECT_FALSE(screenShown);
      EXPECT_EQ(theWorld->mapManager().mapReady, 0);
      EXPECT_LE(loop.app.frames, 3);
    } else {
      ASSERT_GE(endedAt, 0);
      EXPECT_LE(loop.app.frames, endedAt + 3);
    }
    EXPECT_TRUE(client.isClosed());
    EXPECT_EQ(WGameMain::singleton, nullptr);
    EXPECT_EQ(warnings.countContaining(c.key), 1u);
    timeManager.removePeriodicTimers(&client.centreTimer);
  }
}

// A session that ends in the middle of play (the host gone, or this client
// kicked), with two sides whose squads live so that the match is not
// decided: the game screen closes in the frame that hears of it, with the
// session's message and no key pressed, and nothing of the match or its
// start is left for the next session.
TEST(SessionModes, ASessionThatEndsInPlayClosesTheGameScreenInThatFrame) {
  map_data::MountedTree tree;
  ASSERT_TRUE(net_test::writePeerMission());
  struct Case {
    const char* name;
    const char* key;
    bool kick;
  };
  for (const Case c : {Case{"host gone", "net_lostSession", false}, Case{"kicked", "net_kicked", true}}) {
    SCOPED_TRACE(c.name);
    HeapWorld heap;
    ReportCapture warnings;  // the demo characters are not in this tree
    JoinedLoopClient joined;
    net_test::HostFixture& host = joined.host;
    net_test::LoopClient& loop = joined.loop;
    Client& client = joined.client;
    const auto pump = [&] { joined.pump(); };
    pump();
    net_test::RecordingPeer& other = host.addNamedPeer("Other");
    host.server.missionName = net_test::missionPath;
    host.server.startGame(true);
    pump();
    ASSERT_EQ(client.startReceived, 1);
    // The other player sends no characters and has loaded as soon as the
    // files come back: the game begins for both.
    other.send(encodeFiles(FilesMessage{other.playerNumber, {}}));
    bool otherLoaded = false;
    const auto endSession = [&] { joined.endSession(c.kick); };
    constexpr std::int32_t ticksInPlay = 40;
    int endedAt = -1;
    bool decidedInPlay = false;
    std::int32_t ticksAtEnd = 0;
    EntityHandle ownMember;
    // The host's clock runs with the loop's: a frame every four ticks.
    loop.app.script = [&] {
      host.server.advanceTicks(0.07f);
      host.server.poll();
      other.poll();
      if (!otherLoaded && !other.received(messageFiles).empty()) {
        other.send(encodeSignal(messageLoaded));
        otherLoaded = true;
      }
      if (endedAt >= 0 || WGameMain::singleton == nullptr || client.acceptCommands == 0) return;
      if (theWorld->tickCount < ticksInPlay) return;
      decidedInPlay = missionWon != 0 || missionLost != 0 || WGameMain::singleton->isClosed();
      ticksAtEnd = theWorld->tickCount;
      for (const Player& player : theWorld->players)
        if (client.isLocalPlayer(player) && !player.squad.empty()) ownMember = player.squad.front();
      endedAt = loop.app.frames + 1;
      endSession();
    };
    loop.app.bound = 600;
    client.enterMission();
    ASSERT_GE(endedAt, 0) << "the game never played " << ticksInPlay << " ticks";
    EXPECT_FALSE(decidedInPlay);
    ASSERT_TRUE(ownMember.isValid()) << "this client has no squad in the match";
    // The next frame's poll hears of the end, and that frame is the game
    // screen's last.
    EXPECT_EQ(loop.app.frames, endedAt + 1);
    EXPECT_LE(theWorld->tickCount, ticksAtEnd + 1);
    EXPECT_TRUE(client.isClosed());
    EXPECT_EQ(client.closeCode, WWindow::closeCancel);
    EXPECT_EQ(WGameMain::singleton, nullptr);
    EXPECT_EQ(warnings.countContaining(c.key), 1u);
    // Clean for the next session.
    EXPECT_EQ(missionWon, 0);
    EXPECT_EQ(missionLost, 0);
    EXPECT_FALSE(loadingSavedGame);
    EXPECT_EQ(client.startReceived, 0);
    EXPECT_EQ(client.acceptCommands, 0);
    EXPECT_EQ(client.missionRunning, 0);
    EXPECT_EQ(client.loadedPending, 0);
    // An order given now is not taken for a game that has ended.
    EXPECT_FALSE(client.queueMove(ownMember, Vec3{1.0f, 0.0f, 1.0f}, 0));
    missionWon = 0;
    missionLost = 0;
    timeManager.removePeriodicTimers(&client.centreTimer);
  }
}

// The host goes back to its lobby (it left its own squad choice, or the
// game) while this player chooses its squad, waits for the others' files
// or plays: nothing more of that game will come, and the game is off here
// too. The screen closes in the frame that hears of it, without a key
// pressed, no mission loads after the squad choice, the session stays and
// the lobby comes next.
TEST(SessionModes, AHostBackInItsLobbyTakesItsPlayersBackThere) {
  map_data::MountedTree tree;
  ASSERT_TRUE(net_test::writePeerMission());
  struct Case {
    const char* name;
    bool inSquadChoice;
    bool inPlay;
  };
  for (const Case c : {Case{"in the squad choice", true, false}, Case{"waiting for the files", false, false},
                       Case{"in play", false, true}}) {
    SCOPED_TRACE(c.name);
    HeapWorld heap;
    ReportCapture warnings;  // the demo characters are not in this tree
    JoinedLoopClient joined;
    net_test::HostFixture& host = joined.host;
    net_test::LoopClient& loop = joined.loop;
    Client& client = joined.client;
    joined.pump();
    net_test::RecordingPeer& other = host.addNamedPeer("Other");
    host.server.missionName = net_test::missionPath;
    host.server.startGame(true);
    joined.pump();
    ASSERT_EQ(client.startReceived, 1);
    // In play the other player sends no characters and has loaded as soon
    // as the files come back; else it never sends its files.
    if (c.inPlay) other.send(encodeFiles(FilesMessage{other.playerNumber, {}}));
    bool otherLoaded = false;
    int screenFrames = 0;
    int calledOffAt = -1;
    loop.app.script = [&] {
      if (c.inPlay) host.server.advanceTicks(0.07f);
      host.server.poll();
      other.poll();
      if (c.inPlay && !otherLoaded && !other.received(messageFiles).empty()) {
        other.send(encodeSignal(messageLoaded));
        otherLoaded = true;
      }
      if (calledOffAt >= 0 || WGameMain::singleton == nullptr) return;
      if (c.inPlay ? client.acceptCommands == 0 || theWorld->tickCount < 20 : ++screenFrames < 20) return;
      calledOffAt = loop.app.frames;
      host.server.resetLobby();
    };
    // The squad choice's first frame hears of it.
    if (c.inSquadChoice) {
      host.server.resetLobby();
      calledOffAt = 0;
    }
    loop.app.bound = 600;
    client.enterMission();
    ASSERT_GE(calledOffAt, 0);
    EXPECT_LE(loop.app.frames, calledOffAt + 3);
    if (c.inSquadChoice) {
      EXPECT_EQ(theWorld->mapManager().mapReady, 0);
    }
    EXPECT_FALSE(client.isClosed());
    EXPECT_EQ(WGameMain::singleton, nullptr);
    EXPECT_EQ(client.returnToLobby, 1);
    EXPECT_EQ(client.startReceived, 0);
    EXPECT_EQ(client.acceptCommands, 0);
    EXPECT_EQ(client.missionRunning, 0);
    EXPECT_EQ(client.loadedPending, 0);
    missionWon = 0;
    missionLost = 0;
    timeManager.removePeriodicTimers(&client.centreTimer);
  }
}

// The start and the host's return to its lobby arrive in one poll, while
// this player's lobby is open: the game is not entered, no squad is chosen
// for it and nothing is loaded. The next start is entered again.
TEST(SessionModes, AGameCalledOffWithItsStartIsNotEntered) {
  map_data::MountedTree tree;
  ASSERT_TRUE(writeEmptyMissions({"missions/first.mission"}));
  HeapWorld heap;
  ReportCapture warnings;  // the demo characters are not in this tree
  net_test::HostFixture host;
  ScriptedClient client;
  joinAsReadyMe(client, host);
  const auto pump = [&] { pumpSession(host, client); };
  pump();
  host.server.missionName = "missions/first.mission";
  host.server.startGame(true);
  host.server.resetLobby();
  pump();
  EXPECT_EQ(client.startReceived, 0);
  client.enterMission();
  EXPECT_TRUE(client.shown.empty());
  EXPECT_EQ(theWorld->mapManager().mapReady, 0);

  // Back in the lobby, the next start goes on into the squad choice.
  client.clearStart();
  client.resetGame();
  client.localSetup.ready = 1;
  client.sendPlayerInfo();
  pump();
  host.server.startGame(true);
  pump();
  ASSERT_EQ(client.startReceived, 1);
  client.squadCode = WWindow::closeCancel;
  client.enterMission();
  EXPECT_EQ(client.shown, (std::vector<std::string>{"squad"}));
}

// Every mission of a campaign starts on the private host and plays: the
// host was never asked to start, so the mission's files went unanswered
// and its game screen stood still until the player left it.
TEST(SessionModes, EveryCampaignMissionStartsAndPlays) {
  ReportCapture warnings;  // an empty party: the player watches
  map_data::MountedTree tree;
  ASSERT_TRUE(writeEmptyMissions({"missions/first.mission", "missions/second.mission"}));
  CampaignInPlace inPlace;
  Campaign& campaign = inPlace.campaign;
  campaign.coreMissions = {"missions/first.mission", "missions/second.mission"};
  campaign.characters.push_back(new StringFile);
  HeapWorld heap;
  net_test::LoopClient loop;
  Client& client = loop.client;
  loop.app.bound = 1000;
  // Per game screen: the highest tick its World reached; each closes at
  // tick 20, or after 200 frames that never got there.
  std::vector<std::int32_t> reached;
  int screenFrames = 0;
  const WGameMain* screen = nullptr;
  loop.app.script = [&] {
    WGameMain* main = WGameMain::singleton;
    // Between missions there is no screen: the next may come at the same
    // address, so it is known as new by the gap, not by its address.
    if (main == nullptr || main->isClosed()) {
      screen = nullptr;
      return;
    }
    if (main != screen) {
      screen = main;
      screenFrames = 0;
      reached.push_back(0);
    }
    reached.back() = std::max(reached.back(), theWorld->tickCount);
    if (reached.back() >= 20 || ++screenFrames >= 200) main->close(WWindow::closeOk);
  };
  client.run(3);
  EXPECT_EQ(reached, (std::vector<std::int32_t>{20, 20}));
  EXPECT_TRUE(campaign.coreMissions.empty());
  EXPECT_FALSE(client.isClosed());
  timeManager.removePeriodicTimers(&client.centreTimer);
}
