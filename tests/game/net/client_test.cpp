#include "game/net/client.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/event/event_manager.h"
#include "engine/file/manager/file_manager.h"
#include "engine/time/time_manager.h"
#include "game/entity/actor/actor.h"
#include "game/entity/ai/sentry_ai.h"
#include "game/gui/game_main.h"
#include "game/world/player.h"
#include "tests/engine/file/win32/disk_test_support.h"
#include "tests/game/net/session_fixtures.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/report_capture.h"
#include "tests/support/squad_member.h"

namespace {

using namespace net_test;

// The host end of the test network: keeps what the client sends and sends
// the client what the test gives it.
class RecordingHost : public Network::Handler {
 public:
  explicit RecordingHost(TestNetworkHub& hub) : network(hub) {
    network.initialise(String());
    network.host("Test", String(), this);
  }
  void playerJoined(Network::PlayerRecord*) override {}
  void playerLeft(Network::PlayerRecord*) override {}
  void sessionLost() override {}
  void handleMessage(const void* data, std::int32_t length, Network::PlayerRecord*) override {
    const auto* bytes = static_cast<const char*>(data);
    messages.emplace_back(bytes, bytes + length);
  }
  void poll() {
    while (network.receive()) {
    }
  }
  std::vector<std::string> received(std::int32_t id) {
    poll();
    std::vector<std::string> out;
    for (const std::string& message : messages)
      if (messageIdOf(message.data(), static_cast<std::int32_t>(message.size())) == id)
        out.push_back(message);
    return out;
  }

  TestNetwork network;
  std::vector<std::string> messages;
};

// A client window that keeps the notifications.
class RecordingWindow : public Client::ClientWindow {
 public:
  using Client::ClientWindow::ClientWindow;
  void onLobbyUpdate(std::uint8_t reset) override { lobbyUpdates.push_back(reset); }
  void onGameStart() override { ++starts; }
  void onChat(std::int32_t sender, const String& text, std::uint8_t team) override {
    lines.push_back(formatString("chat %d %s %d", sender, text.text(), team).text());
  }
  void onEntityChat(std::int32_t sender, EntityHandle speaker, const String& text) override {
    lines.push_back(formatString("entity %d %d %s", sender, speaker.index, text.text()).text());
  }
  std::vector<std::uint8_t> lobbyUpdates;
  int starts = 0;
  std::vector<std::string> lines;
};

// A client whose mission start only marks the mission running: these
// tests set the World's players up themselves.
class StartingClient : public Client {
 public:
  void spawnAndStart() override {
    ++spawns;
    missionRunning = 1;
  }
  int spawns = 0;
};

class ClientTest : public ::testing::Test {
 protected:
  ClientTest() {
    scope.world.mapManager().mapReady = 1;
    client.setNetwork(new TestNetwork(hub), String());
    client.network->release();
    client.joinSession(String(), nullptr);
  }
  ~ClientTest() override { timeManager.removePeriodicTimers(&client.centreTimer); }

  // The host sends the bytes; the client takes them.
  void deliver(const MessageBytes& message) { deliver(text(message)); }
  void deliver(const std::string& bytes) {
    host.network.send(bytes.data(), static_cast<std::int32_t>(bytes.size()), nullptr, true);
    client.poll();
  }
  void startGame() { deliver(encodeStartGame(5)); }
  // A World player for this client, with one member, in a game whose start
  // has come.
  SquadMember* playAsPlayer(std::int32_t playerNumber = 3) {
    client.startReceived = 1;
    client.localSetup.playerNumber = playerNumber;
    Player& player = scope.world.players[1];
    player.setup.playerNumber = playerNumber;
    player.setup.networkId = connectedNetworkId;
    // Spawned, as every peer spawns a participant.
    player.setup.present = 1;
    SquadMember* member = SquadMember::create(1, 1);
    player.addMember(member->handle);
    return member;
  }
  std::string frame(std::int32_t frameTick, std::int32_t nextFrameTick, const std::vector<Command>& commands,
                    std::int32_t seed = 7) {
    ByteBuilder out;
    out.i32(1)
        .i32(0)
        .i32(seed)
        .i32(static_cast<std::int32_t>(commands.size()))
        .i32(nextFrameTick)
        .i32(frameTick);
    for (const Command& command : commands) {
      std::uint8_t bytes[Command::recordSize];
      command.write(bytes);
      out.raw(std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
    }
    return out.bytes();
  }
  Command command(std::uint16_t issuer, CommandType type, std::uint32_t value = 0) {
    Command c;
    c.opcode = static_cast<std::uint8_t>(type);
    c.issuer = issuer;
    c.setValue(value);
    return c;
  }

  // The host's id of a participant's connection, as the lobby gave it.
  static constexpr std::uint32_t connectedNetworkId = 5;

  WorldScope scope;
  TestNetworkHub hub;
  RecordingHost host{hub};
  ReportCapture warnings;
  StartingClient client;
  RecordingWindow* window = new RecordingWindow(&client);
};

TEST_F(ClientTest, TheVersionAnswerNamesThePlayerAndAsksForItsRecord) {
  client.localSetup.setName("Me");
  client.localTeam = 2;
  deliver(encodeVersion(4));
  EXPECT_EQ(client.localSetup.playerNumber, 4);
  const std::vector<std::string> info = host.received(messagePlayerInfo);
  ASSERT_EQ(info.size(), 1u);
  EXPECT_EQ(info[0], text(encodePlayerInfo(LobbyPlayer{client.localSetup, 2})));
  EXPECT_FALSE(client.isClosed());
}

TEST_F(ClientTest, AWrongVersionALostSessionAKickOrABrokenMessageCloseTheWindowWithCancel) {
  const struct {
    const char* key;
    std::string bytes;  // empty: the session is lost
  } cases[] = {
      {"net_incorrectVersion", ByteBuilder().i32(200).i32(4).i32(116).i32(116).bytes()},
      {"net_lostSession", ""},
      {"net_kicked", text(encodeSignal(messageKicked))},
      {"net_badMessage", frame(1, 5, {}) + "x"},
      {"net_badMessage", ByteBuilder().i32(1).i32(0).i32(0).i32(1001).i32(5).i32(1).bytes()},
      // A count below none, one past the commands carried, a header cut.
      {"net_badMessage", ByteBuilder().i32(1).i32(0).i32(0).i32(-1).i32(5).i32(1).bytes()},
      {"net_badMessage", frame(1, 5, {command(1, CommandType::Stop)}).replace(12, 1, 1, '\2')},
      {"net_badMessage", frame(1, 5, {}).substr(0, 20)},
      {"net_badMessage", ByteBuilder().i32(200).i32(4).bytes()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    Client fresh;
    fresh.setNetwork(new TestNetwork(hub), String());
    fresh.network->release();
    fresh.joinSession(String(), nullptr);
    warnings.clear();
    if (c.bytes.empty()) {
      fresh.sessionLost();
    } else {
      host.network.send(c.bytes.data(), static_cast<std::int32_t>(c.bytes.size()), nullptr, true);
      fresh.poll();
    }
    EXPECT_TRUE(fresh.isClosed());
    EXPECT_EQ(fresh.closeCode, WWindow::closeCancel);
    EXPECT_EQ(warnings.countContaining(c.key), 1u);
    EXPECT_EQ(fresh.waitingFrameCount(), 0u);
  }
}

TEST_F(ClientTest, APlayerListUpdatesTheLobbyButKeepsTheOwnName) {
  client.localSetup.setName("Mine");
  client.localSetup.playerNumber = 2;
  EXPECT_EQ(client.lobbyLaunching, Client::lobbyLaunchingUnknown);

  PlayerListMessage list;
  list.missionName = "missions/one.mis";
  list.settings.turnBased = 1;
  list.lobbyReset = 1;
  list.launching = 1;
  LobbyPlayer other;
  other.setup.playerNumber = 1;
  other.setup.setName("Other");
  LobbyPlayer own;
  own.setup.playerNumber = 2;
  own.setup.setName("Renamed(1)");
  own.setup.ready = 1;
  own.setup.colour = 6;
  own.team = 4;
  list.players = {other, own};
  deliver(encodePlayerList(list));
  EXPECT_EQ(client.missionName, "missions/one.mis");
  EXPECT_EQ(client.gameSettings.turnBased, 1);
  ASSERT_EQ(client.lobbyPlayers.size(), 2u);
  EXPECT_EQ(client.localSetup.getName(), "Mine");
  EXPECT_EQ(client.localSetup.colour, 6);
  EXPECT_EQ(client.localSetup.ready, 1);
  EXPECT_EQ(client.localTeam, 4);
  EXPECT_EQ(window->lobbyUpdates, std::vector<std::uint8_t>{1});
  EXPECT_EQ(client.lobbyLaunching, 1);
  EXPECT_EQ(client.getPlayerName(1), "Other");
  EXPECT_EQ(client.getPlayerName(9), "");
  EXPECT_EQ(client.findPlayerSetup(2)->team, 4);

  // A list shorter than its players: the header stands, nobody is listed.
  list.missionName = "missions/two.mis";
  list.settings.turnBased = 2;
  MessageBytes shortList = encodePlayerList(list);
  shortList.resize(328 + 54);
  deliver(shortList);
  EXPECT_EQ(client.missionName, "missions/two.mis");
  EXPECT_EQ(client.gameSettings.turnBased, 2);
  EXPECT_TRUE(client.lobbyPlayers.empty());
  EXPECT_EQ(window->lobbyUpdates.size(), 1u);

  // After the start the launching flag reads 0.
  startGame();
  EXPECT_EQ(window->starts, 1);
  deliver(encodePlayerList(list));
  EXPECT_EQ(client.lobbyLaunching, 0);
}

TEST_F(ClientTest, FilesFramesAndBeginPlayBeforeTheStartAreIgnored) {
  deliver(encodeCollectedFiles({}));
  deliver(encodeSignal(messageBeginPlay));
  // A player who sits a game out in the lobby still hears its frames: kept,
  // they would pile up for as long as the game lasts.
  for (std::int32_t tick = 1; tick < 100; tick += 4) deliver(frame(tick, tick + 4, {}, tick));
  EXPECT_EQ(client.waitingFrameCount(), 0u);
  EXPECT_EQ(client.missionRunning, 0);
  EXPECT_EQ(client.acceptCommands, 0);
  EXPECT_EQ(client.loadedPending, 0);
  startGame();
  deliver(encodeCollectedFiles({}));
  deliver(encodeSignal(messageBeginPlay));
  EXPECT_EQ(client.missionRunning, 1);
  EXPECT_EQ(client.loadedPending, 1);
  EXPECT_EQ(client.acceptCommands, 1);
}

// What the host sent behind the message that ended the session, taken in
// the same poll, belongs to a session that is over: no start, no spawn, no
// play, no frame, no lobby or chat line, and the end told once.
TEST_F(ClientTest, NothingAfterTheEndOfTheSessionIsTaken) {
  const struct {
    const char* key;
    std::string ending;
  } cases[] = {
      {"net_kicked", text(encodeSignal(messageKicked))},
      {"net_badMessage", ByteBuilder().i32(200).i32(4).bytes()},
      {"net_incorrectVersion", ByteBuilder().i32(200).i32(4).i32(116).i32(116).bytes()},
  };
  PlayerListMessage list;
  list.missionName = "missions/one.mis";
  ChatMessage chat;
  chat.id = messageChatToAll;
  chat.text = "hi";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    StartingClient fresh;
    auto* seen = new RecordingWindow(&fresh);
    fresh.setNetwork(new TestNetwork(hub), String());
    fresh.network->release();
    fresh.joinSession(String(), nullptr);
    warnings.clear();
    for (const std::string& bytes : {c.ending, text(encodeStartGame(5)), text(encodeCollectedFiles({})),
                                     text(encodeSignal(messageBeginPlay)), frame(1, 5, {}),
                                     text(encodePlayerList(list)), text(encodeChat(chat)), c.ending})
      host.network.send(bytes.data(), static_cast<std::int32_t>(bytes.size()), nullptr, true);
    fresh.poll();
    EXPECT_TRUE(fresh.isClosed());
    EXPECT_EQ(warnings.countContaining(c.key), 1u);
    EXPECT_EQ(fresh.startReceived, 0);
    EXPECT_EQ(seen->starts, 0);
    EXPECT_EQ(fresh.spawns, 0);
    EXPECT_EQ(fresh.acceptCommands, 0);
    EXPECT_EQ(fresh.loadedPending, 0);
    EXPECT_EQ(fresh.waitingFrameCount(), 0u);
    EXPECT_TRUE(seen->lobbyUpdates.empty());
    EXPECT_TRUE(seen->lines.empty());
    EXPECT_NE(fresh.missionName, "missions/one.mis");
  }
}

TEST_F(ClientTest, OnlyCharacterFilesNamedByPeersAreOpened) {
  disk_test::TempTree tree;
  tree.write("entities/a.ent", "a");
  tree.write("Entities/Sub/b.ent", "b");
  tree.write("secret.txt", "s");
  fileManager.setSearchPath(tree.deviceRoot());
  startGame();
  const std::string root = tree.path("secret.txt");
  FilesMessage first{3, {"entities/a.ent", "secret.txt", "entities/../secret.txt", root.c_str()}};
  FilesMessage second{5, {"Entities\\Sub\\b.ent", "entities/missing.ent", "entities/"}};
  const auto blockOf = [](const FilesMessage& files) {
    const MessageBytes message = encodeFiles(files);
    return fileBlockOf(message.data(), static_cast<std::int32_t>(message.size()));
  };
  deliver(encodeCollectedFiles({blockOf(first), blockOf(second)}));
  const auto& files = client.getReceivedFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].first, 3);
  EXPECT_EQ(files[0].second.size(), 1u);
  EXPECT_EQ(files[1].first, 5);
  EXPECT_EQ(files[1].second.size(), 1u);
  EXPECT_EQ(warnings.countContaining("cannot open file"), 5u);
  EXPECT_EQ(warnings.countContaining("cannot open file secret.txt"), 1u);
  EXPECT_EQ(warnings.countContaining("cannot open file entities/missing.ent"), 1u);
  client.resetGame();
  EXPECT_TRUE(client.getReceivedFiles().empty());
  fileManager.setSearchPath(String());
}

// A name given many times, in any spelling the data devices take for the
// same file, holds that file open once; every mention still reaches the
// spawn, and each reads the whole character from the start.
TEST_F(ClientTest, ACharacterFileNamedManyTimesIsOpenedOnce) {
  disk_test::TempTree tree;
  tree.write("entities/a.ent", "alpha");
  tree.write("entities/b.ent", "beta");
  fileManager.setSearchPath(tree.deviceRoot());
  startGame();
  FilesMessage flood{3, std::vector<String>(3000, String("entities/a.ent"))};
  for (const char* other : {"Entities\\A.ENT", "entities/./a.ent", "entities//a.ent"})
    flood.fileNames.push_back(other);
  const FilesMessage squad{5, {"entities/a.ent", "entities/b.ent", "entities/a.ent"}};
  const auto blockOf = [](const FilesMessage& files) {
    const MessageBytes message = encodeFiles(files);
    return fileBlockOf(message.data(), static_cast<std::int32_t>(message.size()));
  };
  deliver(encodeCollectedFiles({blockOf(flood), blockOf(squad)}));
  const auto& files = client.getReceivedFiles();
  ASSERT_EQ(files.size(), 2u);
  ASSERT_EQ(files[0].second.size(), flood.fileNames.size());
  ASSERT_EQ(files[1].second.size(), 3u);
  std::set<const File*> held;
  for (const auto& player : files) held.insert(player.second.begin(), player.second.end());
  EXPECT_EQ(held.size(), 2u);
  EXPECT_EQ(warnings.countContaining("cannot open file"), 0u);
  // Read one after another as the spawn reads them: rewound, then read.
  std::vector<std::string> contents;
  for (File* file : files[1].second) {
    char bytes[8] = {};
    file->seek(0);
    contents.emplace_back(bytes, static_cast<std::size_t>(file->read(bytes, sizeof bytes)));
  }
  EXPECT_EQ(contents, (std::vector<std::string>{"alpha", "beta", "alpha"}));
  client.resetGame();
  EXPECT_TRUE(client.getReceivedFiles().empty());
  fileManager.setSearchPath(String());
}

// The host's files spawn the mission once a start: the same message again
// (or other files) while it runs changes nothing.
TEST_F(ClientTest, FilesThatComeAgainWhileTheMissionRunsAreIgnored) {
  disk_test::TempTree tree;
  tree.write("entities/a.ent", "a");
  tree.write("entities/b.ent", "b");
  fileManager.setSearchPath(tree.deviceRoot());
  startGame();
  const auto filesOf = [](const FilesMessage& files) {
    const MessageBytes message = encodeFiles(files);
    return encodeCollectedFiles({fileBlockOf(message.data(), static_cast<std::int32_t>(message.size()))});
  };
  const MessageBytes first = filesOf({3, {"entities/a.ent"}});
  deliver(first);
  ASSERT_EQ(client.spawns, 1);
  const File* opened = client.getReceivedFiles().at(0).second.at(0);
  deliver(first);
  deliver(filesOf({4, {"entities/b.ent"}}));
  EXPECT_EQ(client.spawns, 1);
  ASSERT_EQ(client.getReceivedFiles().size(), 1u);
  EXPECT_EQ(client.getReceivedFiles()[0].first, 3);
  EXPECT_EQ(client.getReceivedFiles()[0].second.at(0), opened);
  EXPECT_EQ(warnings.countContaining("files of a mission already started ignored"), 2u);
  client.resetGame();
  fileManager.setSearchPath(String());
}

TEST_F(ClientTest, CommandsLeaveAtMostOnceEveryThreeTicks) {
  playAsPlayer();
  client.acceptCommands = 1;
  World& world = scope.world;
  const auto sends = [&] { return host.received(messageCommands).size(); };
  // Nothing pending, nothing sent.
  for (world.tickCount = 0; world.tickCount < 10; ++world.tickCount) client.update();
  EXPECT_EQ(sends(), 0u);

  ASSERT_TRUE(client.queueSimpleCommand(EntityHandle(0, 4), CommandType::Stop));
  world.tickCount = 10;
  client.update();
  EXPECT_EQ(sends(), 1u);
  EXPECT_EQ(client.lastSendTick, 10);
  EXPECT_TRUE(client.pendingCommands.empty());
  // Queued one tick after the send: it waits until tick 13.
  world.tickCount = 11;
  client.queueSimpleCommand(EntityHandle(0, 4), CommandType::Crouch);
  for (std::int32_t tick : {11, 12}) {
    world.tickCount = tick;
    client.update();
  }
  EXPECT_EQ(sends(), 1u);
  world.tickCount = 13;
  client.update();
  ASSERT_EQ(sends(), 2u);
  std::vector<Command> sent;
  const std::string second = host.received(messageCommands)[1];
  ASSERT_TRUE(decodeCommands(second.data(), static_cast<std::int32_t>(second.size()), sent));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].type(), CommandType::Crouch);
  EXPECT_EQ(sent[0].issuer, 4);
}

TEST_F(ClientTest, AnOrderOfOneGameIsNeverSentInTheNext) {
  playAsPlayer();
  client.acceptCommands = 1;
  World& world = scope.world;
  // Queued on the last tick of a game: it waits for the three-tick rule.
  world.tickCount = 1;
  ASSERT_TRUE(client.queueSimpleCommand(EntityHandle(0, 4), CommandType::Stop));
  // The game ends; back in the lobby, the next game begins.
  client.acceptCommands = 0;
  client.resetGame();
  client.acceptCommands = 1;
  for (world.tickCount = 0; world.tickCount < 8; ++world.tickCount) client.update();
  EXPECT_TRUE(host.received(messageCommands).empty());
}

TEST_F(ClientTest, ACommandThatCannotBeSentStaysPending) {
  client.acceptCommands = 1;
  client.queueSimpleCommand(EntityHandle(0, 4), CommandType::Stop);
  client.leaveSession();
  EXPECT_FALSE(client.sendCommands());
  EXPECT_EQ(client.pendingCommands.size(), 1u);
}

TEST_F(ClientTest, TheWorldWaitsAtTheNextFramesTickForThatFrame) {
  SquadMember* member = playAsPlayer();
  client.acceptCommands = 1;
  World& world = scope.world;
  world.tickCount = 0;
  EXPECT_TRUE(client.update());  // below nextFrameTick 1
  world.tickCount = 1;
  EXPECT_FALSE(client.update());  // no frame yet
  EXPECT_FALSE(client.runFrames());

  // A frame for another tick does not let tick 1 run.
  deliver(frame(5, 9, {}));
  EXPECT_FALSE(client.update());
  deliver(frame(1, 5,
                {command(member->entryIndex, CommandType::Stop), command(0, CommandType::Stand),
                 command(60000, CommandType::Stand), command(member->entryIndex, CommandType::Crouch)},
                321));
  EXPECT_TRUE(client.update());
  EXPECT_EQ(client.bufferedFrames, 2);
  ASSERT_TRUE(client.runFrames());
  // The commands of the null entity's slot (or beyond the table) are
  // skipped; the member's run in order.
  ASSERT_EQ(member->actions.size(), 2u);
  EXPECT_EQ(member->actions[0].type(), CommandType::Stop);
  EXPECT_EQ(member->actions[1].type(), CommandType::Crouch);
  EXPECT_EQ(client.nextFrameTick, 5);
  EXPECT_EQ(world.baseSeed, 321);
  EXPECT_EQ(client.waitingFrameCount(), 1u);

  // One frame waiting: no catch-up.
  world.tickCount = 2;
  EXPECT_TRUE(client.update());
  EXPECT_EQ(client.bufferedFrames, 0);
  // A frame for a tick that has passed is never run.
  deliver(frame(1, 5, {command(member->entryIndex, CommandType::Prone)}));
  for (world.tickCount = 2; world.tickCount < 5; ++world.tickCount) EXPECT_FALSE(client.runFrames());
  world.tickCount = 5;
  EXPECT_TRUE(client.runFrames());
  EXPECT_EQ(member->actions.size(), 2u);
  EXPECT_EQ(client.waitingFrameCount(), 1u);
  EXPECT_EQ(client.nextFrameTick, 9);

  // Without a World player of this client's number nothing runs at a frame
  // tick; neither before commands are accepted.
  world.tickCount = 9;
  deliver(frame(9, 13, {}));
  client.localSetup.playerNumber = 8;
  EXPECT_FALSE(client.update());
  client.localSetup.playerNumber = 3;
  EXPECT_TRUE(client.update());
  client.acceptCommands = 0;
  EXPECT_FALSE(client.update());
  // During a replay no catch-up is counted.
  client.acceptCommands = 1;
  client.replayPlayback = 1;
  client.update();
  EXPECT_EQ(client.bufferedFrames, 0);
}

// Frames for ticks that have passed stay waiting and never run: a host
// that sends them without end would fill the client's memory.
TEST_F(ClientTest, AHostThatBuriesTheClientInFramesEndsTheSession) {
  playAsPlayer();
  client.acceptCommands = 1;
  scope.world.tickCount = 10;
  const std::string stale = frame(1, 5, {});
  const auto send = [&](std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
      host.network.send(stale.data(), static_cast<std::int32_t>(stale.size()), nullptr, true);
    client.poll();
  };
  send(Client::maxWaitingFrames);
  EXPECT_EQ(client.waitingFrameCount(), Client::maxWaitingFrames);
  EXPECT_FALSE(client.isClosed());
  send(100);
  EXPECT_EQ(client.waitingFrameCount(), Client::maxWaitingFrames);
  EXPECT_TRUE(client.isClosed());
  EXPECT_EQ(client.closeCode, WWindow::closeCancel);
  EXPECT_EQ(warnings.countContaining("net_badMessage"), 1u);
  EXPECT_EQ(warnings.countContaining("wait unrun"), 1u);

  // A replay hands over all of its frames at once.
  Client replaying;
  replaying.startReceived = 1;
  replaying.replayPlayback = 1;
  for (std::size_t i = 0; i <= Client::maxWaitingFrames; ++i)
    replaying.onFrame(stale.data(), static_cast<std::int32_t>(stale.size()));
  EXPECT_EQ(replaying.waitingFrameCount(), Client::maxWaitingFrames + 1);
  EXPECT_FALSE(replaying.isClosed());
}

TEST_F(ClientTest, AFrameOfAnEarlierGameNeverRunsInTheNext) {
  SquadMember* member = playAsPlayer();
  World& world = scope.world;
  // Frames of the game that ended still arrive after this client went back
  // to the lobby (a host ahead of it, a player who returned early).
  deliver(frame(5, 9, {command(member->entryIndex, CommandType::Prone)}, 1111));
  deliver(frame(9, 13, {}, 2222));
  // The next game.
  startGame();
  deliver(encodeCollectedFiles({}));
  deliver(encodeSignal(messageBeginPlay));
  deliver(frame(1, 5, {}, 10));
  deliver(frame(5, 9, {command(member->entryIndex, CommandType::Crouch)}, 20));
  for (world.tickCount = 0; world.tickCount < 9; ++world.tickCount) {
    if (client.update()) client.runFrames();
  }
  ASSERT_EQ(member->actions.size(), 1u);
  EXPECT_EQ(member->actions[0].type(), CommandType::Crouch);
  EXPECT_EQ(world.baseSeed, 20);
  EXPECT_EQ(client.nextFrameTick, 9);
  EXPECT_EQ(client.waitingFrameCount(), 0u);
}

// A command names its issuer by table slot alone, and the World may have
// moved on between the host's relay and the frame's tick: the entity
// destroyed and its slot not yet freed, or the slot given to an entity of
// the scenery or of a side that no participant plays. Only an entity still
// in the World, of a side a participant plays, takes the command: this
// client's members and every other participant's alike.
TEST_F(ClientTest, ACommandRunsOnlyForAnIssuerOfAParticipantStillInTheWorld) {
  World& world = scope.world;
  playAsPlayer();
  client.acceptCommands = 1;
  world.players.resize(4);
  world.players[2].setup.networkId = connectedNetworkId + 1;
  // Player 3 is a side that nobody connected plays.
  const struct {
    const char* name;
    std::int32_t owner;
    bool destroyed;
    bool runs;
  } cases[] = {
      {"a member of this client's side", 1, false, true},
      {"a member of another participant's side", 2, false, true},
      {"an entity of the scenery", 0, false, false},
      {"an entity of a side nobody connected plays", 3, false, false},
      {"an entity of no side", -1, false, false},
      {"an entity of a side beyond the World's", 4, false, false},
      {"a member destroyed, its slot not yet freed", 1, true, false},
  };
  std::int32_t tick = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SquadMember* issuer = SquadMember::create(c.owner);
    const std::uint16_t slot = issuer->entryIndex;
    if (c.destroyed) {
      EntityHandle handle = issuer->handle;
      world.removeEntity(handle);
    }
    world.tickCount = tick;
    deliver(frame(tick, tick + 1, {command(slot, CommandType::Stop)}));
    ASSERT_TRUE(client.runFrames());
    EXPECT_EQ(issuer->actions.size(), c.runs ? 1u : 0u);
    ++tick;
  }
}

// A participant's own member may still be given an order that no screen of
// the game sends: the host relays it, for the member is the sender's, and
// every peer refuses it alike as it runs the frame. A network game's member
// takes no robot guard's sentry mode and starts no combat on demand; what
// the buttons send goes through.
TEST_F(ClientTest, AnOrderNoScreenSendsIsRefusedByEveryPeerAsTheFrameRuns) {
  World& world = scope.world;
  playAsPlayer();
  client.acceptCommands = 1;
  world.multiplayer = 1;
  world.players[1].type = Player::typeHuman;
  auto* member = static_cast<Actor*>(Actor::classType.create(true));
  member->playerIndex = 1;
  world.players[1].squad.push_back(member->handle);
  SentryAI* sentry = SentryAI::create(true);
  if (member->attached.isValid()) member->attached.get()->destroy();
  member->setAttached(sentry->handle);
  sentry->setAttached(member->handle);
  const struct {
    const char* name;
    CommandType type;
    std::uint32_t value;
    bool taken;
  } cases[] = {
      {"the engage button", CommandType::SetSentryMode, 2, true},
      {"a robot guard's sentry mode", CommandType::SetSentryMode, 3, false},
      {"a sentry mode past the modes", CommandType::SetSentryMode, 9, false},
      {"combat on demand", CommandType::StartCombat, 0, false},
  };
  std::int32_t tick = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sentry->setSentryMode(1);
    warnings.clear();
    world.tickCount = tick;
    deliver(frame(tick, tick + 1, {command(member->entryIndex, c.type, c.value)}));
    ASSERT_TRUE(client.runFrames());
    EXPECT_EQ(warnings.countContaining("dropped"), c.taken ? 0u : 1u);
    EXPECT_EQ(sentry->getSentryMode(), c.taken ? static_cast<std::int32_t>(c.value) : 1);
    EXPECT_FALSE(world.isTurnBased());
    ++tick;
  }
}

TEST_F(ClientTest, ARemovalDropsThePlayerItNamesNeverTheScenery) {
  World& world = scope.world;
  playAsPlayer();
  client.acceptCommands = 1;
  world.players.resize(4);
  std::vector<SquadMember*> members;
  for (int i = 0; i < 4; ++i) {
    members.push_back(SquadMember::create(i, 1));
    world.players[static_cast<std::size_t>(i)].squad.push_back(members.back()->handle);
  }
  const struct {
    const char* name;
    std::uint16_t issuer;
    std::uint32_t value;
    int dropped;  // -1: nobody
  } cases[] = {
      {"by the index in the value", members[0]->entryIndex, 2, 2},
      {"by the issuer's owner without an index", members[3]->entryIndex, 0, 3},
      {"by the issuer's owner for an index beyond the players", members[2]->entryIndex, 40, 2},
      {"the scenery is never dropped", members[0]->entryIndex, 0, -1},
      {"an issuer of 0 without an index names nobody", 0, 0, -1},
  };
  std::int32_t tick = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (SquadMember* m : members) m->alive = true;
    world.tickCount = tick;
    deliver(frame(tick, tick + 1, {command(c.issuer, CommandType::RemovePlayer, c.value)}));
    ASSERT_TRUE(client.runFrames());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(members[static_cast<std::size_t>(i)]->alive, i != c.dropped) << i;
    ++tick;
  }
}

TEST_F(ClientTest, ChatReachesTheClientWindowByItsKind) {
  SquadMember* speaker = playAsPlayer();
  const struct {
    MessageId id;
    std::int16_t target;
    EntityHandle speaker;
    const char* line;  // empty: nothing shown
  } cases[] = {
      {messageChatToAll, 0, EntityHandle(), "chat 7 hi 0"},
      {messageChatToAll, 3, EntityHandle(), "chat 7 hi 0"},
      {messageChatToTeam, 2, EntityHandle(), "chat 7 hi 1"},
      {messageChatToTeam, 0, EntityHandle(), "chat 7 hi 0"},
      {messageChatToPlayer, 0, EntityHandle(), "chat 7 hi 0"},
      {messageChatToPlayer, 4, EntityHandle(), ""},
      {messageChatToTeam, 2, speaker->handle, "entity 7 %d hi"},
      {messageChatToAll, 0, EntityHandle(5, 0), "chat 7 hi 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.id));
    window->lines.clear();
    ChatMessage chat;
    chat.id = c.id;
    chat.sender = 7;
    chat.target = c.target;
    chat.speaker = c.speaker;
    chat.text = "hi";
    deliver(encodeChat(chat));
    const std::string expected = formatString(c.line, speaker->entryIndex).text();
    EXPECT_EQ(window->lines,
              expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected});
  }
  // Sending: to the team, else to all, the sender left for the host.
  client.sendChat("team", 2, speaker->handle);
  client.sendChat("all", 0, EntityHandle());
  const std::vector<std::string> team = host.received(messageChatToTeam);
  const std::vector<std::string> all = host.received(messageChatToAll);
  ASSERT_EQ(team.size(), 1u);
  ASSERT_EQ(all.size(), 1u);
  ChatMessage sent;
  ASSERT_TRUE(decodeChat(team[0].data(), static_cast<std::int32_t>(team[0].size()), sent));
  EXPECT_EQ(sent.target, 2);
  EXPECT_EQ(sent.sender, 0);
  EXPECT_EQ(sent.speaker, speaker->handle);
}

// A chat message gives its text 16 bits of length: the longest text that
// fits goes whole, a longer one is refused rather than sent cut.
TEST_F(ClientTest, AChatTextLongerThanTheMessageCarriesIsRefusedNotCut) {
  for (const std::uint32_t size : {ChatMessage::maxTextBytes, ChatMessage::maxTextBytes + 1}) {
    SCOPED_TRACE(size);
    const std::size_t before = host.received(messageChatToAll).size();
    warnings.clear();
    const String said(std::string(size, 'a').c_str());
    const bool fits = size <= 65535;
    EXPECT_EQ(client.sendChat(said, 0, EntityHandle()), fits);
    const std::vector<std::string> sent = host.received(messageChatToAll);
    EXPECT_EQ(warnings.countContaining("chat text of"), fits ? 0u : 1u);
    ASSERT_EQ(sent.size() - before, fits ? 1u : 0u);
    if (!fits) continue;
    ChatMessage chat;
    ASSERT_TRUE(decodeChat(sent.back().data(), static_cast<std::int32_t>(sent.back().size()), chat));
    EXPECT_EQ(chat.text.length(), size);
  }
}

TEST_F(ClientTest, LoadedGoesOnlyOnceTheCentreTimerFiredAndTheViewRests) {
  ManualClock clock;
  SquadMember* member = playAsPlayer();
  member->position = Vec3{4.0f, 0.0f, 8.0f};
  member->entityFlags = 0x40;
  auto* main = new WGameMain(&client, &client);
  EXPECT_EQ(WGameMain::singleton, main);
  EXPECT_EQ(scope.world.worldHandler, main);
  startGame();
  deliver(encodeCollectedFiles({}));
  ASSERT_EQ(client.loadedPending, 1);
  const auto loadedSent = [&] { return host.received(messageLoaded).size(); };

  // The timer has not fired: the view rests where it is, but nothing goes.
  client.tickAll();
  EXPECT_EQ(loadedSent(), 0u);
  EXPECT_NE(client.centreTimer.period, 0);

  // It fires: the view glides to the selected member and is not at rest.
  clock.advance(5);
  timeManager.processEvents();
  eventManager._flushEvents();
  EXPECT_EQ(client.centreTimer.period, 0);
  EXPECT_TRUE(main->worldView->gliding);
  client.onTick();
  EXPECT_EQ(loadedSent(), 0u);
  // The glide ends; the next tick sends 205, once.
  main->worldView->onTick();
  EXPECT_EQ(main->worldView->camera, member->position);
  client.onTick();
  client.onTick();
  EXPECT_EQ(loadedSent(), 1u);
  EXPECT_EQ(client.loadedPending, 0);
  EXPECT_EQ(WMapWindow::findLocalPlayer(), &scope.world.players[1]);

  // 206: commands from now on; the waiting list goes in a network game.
  main->showPlayerList(true);
  deliver(encodeSignal(messageBeginPlay));
  EXPECT_EQ(client.acceptCommands, 1);
  EXPECT_FALSE(main->playerListShown);
  delete main;
  EXPECT_EQ(WGameMain::singleton, nullptr);
  EXPECT_EQ(scope.world.worldHandler, nullptr);
}

TEST_F(ClientTest, TheMainWindowSelectsAMemberWhenNoneIs) {
  SquadMember* dead = playAsPlayer();
  dead->alive = false;
  SquadMember* living = SquadMember::create(1, 2);
  scope.world.players[1].addMember(living->handle);
  WGameMain main(nullptr, &client);
  main.ensureSelection();
  EXPECT_EQ(living->entityFlags & 0x40, 0x40);
  EXPECT_EQ(dead->entityFlags & 0x40, 0);
  EXPECT_EQ(scope.world.players[1].currentMember, living->handle);
}

TEST_F(ClientTest, TheMainWindowMakesTheSelectedMemberCurrent) {
  // A saved game's selection: the second member is selected, while the
  // current member the player record holds is the first.
  SquadMember* first = playAsPlayer();
  SquadMember* second = SquadMember::create(1, 2);
  scope.world.players[1].addMember(second->handle);
  second->entityFlags = 0x40;
  scope.world.players[1].currentMember = first->handle;
  WGameMain main(nullptr, &client);
  main.ensureSelection();
  EXPECT_EQ(scope.world.players[1].currentMember, second->handle);
  EXPECT_EQ(first->entityFlags & 0x40, 0);
  EXPECT_EQ(second->entityFlags & 0x40, 0x40);
}

// A side read from the mission keeps the player number of whoever played
// it when the file was written, and is nobody's until a participant is
// spawned into it: the player whose number it keeps plays the side it was
// spawned into, and its screen shows that one.
TEST_F(ClientTest, ASideNobodyJoinedIsNotTheLocalPlayer) {
  playAsPlayer(3);
  scope.world.players.resize(3);
  Player& unjoined = scope.world.players[1];
  Player& joined = scope.world.players[2];
  joined.setup = unjoined.setup;
  joined.type = Player::typeHuman;
  unjoined.setup.present = 0;
  EXPECT_FALSE(client.isLocalPlayer(unjoined));
  EXPECT_TRUE(client.isLocalPlayer(joined));
  WGameMain main(nullptr, &client);
  EXPECT_EQ(main.localPlayer(), &joined);
}

TEST_F(ClientTest, ResetGameGoesBackToTheLobbyState) {
  client.nextFrameTick = 17;
  client.lastSendTick = 40;
  client.localSetup.filesReceived = 1;
  client.localSetup.loaded = 1;
  client.ownFiles = {"entities/x.ent"};
  deliver(frame(17, 21, {}));
  EXPECT_FALSE(client.resetGame());
  EXPECT_EQ(client.nextFrameTick, 1);
  EXPECT_EQ(client.lastSendTick, 0);
  EXPECT_EQ(client.waitingFrameCount(), 0u);
  EXPECT_TRUE(client.ownFiles.empty());
  EXPECT_EQ(client.localSetup.ready + client.localSetup.filesReceived + client.localSetup.loaded, 0);
  client.setLocalServer(new Server);
  EXPECT_TRUE(client.resetGame());
  EXPECT_EQ(client.localSetup.ready, 1);
  client.reset();
  EXPECT_EQ(client.getLocalServer(), nullptr);
  EXPECT_EQ(client.network, nullptr);
}

}  // namespace
