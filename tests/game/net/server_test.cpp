#include "game/net/server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/file/string_file.h"
#include "engine/report/exception.h"
#include "engine/stream/binary_stream.h"
#include "game/net/command_frame.h"
#include "game/world/player.h"
#include "platform/dplay/dplay_wire.h"
#include "tests/game/net/session_fixtures.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/byte_streams.h"
#include "tests/support/report_capture.h"
#include "tests/support/squad_member.h"

namespace {

using namespace net_test;

std::vector<std::string> namesIn(const PlayerListMessage& list) {
  std::vector<std::string> names;
  for (const LobbyPlayer& player : list.players) {
    const String name = player.setup.getName();
    names.emplace_back(name.text(), name.length());
  }
  return names;
}

CommandFrame frameOf(const std::string& message) {
  CommandFrame frame;
  EXPECT_TRUE(frame.copyFrom(message.data(), static_cast<std::int32_t>(message.size())));
  return frame;
}

// The collected files a peer received: exactly one message, decoded.
std::vector<FilesMessage> collectedFilesOf(RecordingPeer& peer) {
  const std::vector<std::string> files = peer.received(messageFiles);
  EXPECT_EQ(files.size(), 1u);
  std::vector<FilesMessage> blocks;
  if (files.size() == 1u) {
    EXPECT_TRUE(decodeCollectedFiles(files[0].data(), static_cast<std::int32_t>(files[0].size()), blocks));
  }
  return blocks;
}

// Players 2 on of the World stand for the first count lobby records, each
// with one member of its own, as every peer spawns them; answers the members.
std::vector<SquadMember*> spawnLobbyPlayers(World& world, const Server& server, int count) {
  world.players.resize(static_cast<std::size_t>(2 + count));
  std::vector<SquadMember*> members;
  for (int i = 0; i < count; ++i) {
    Player& player = world.players[static_cast<std::size_t>(2 + i)];
    player.setup = server.players[static_cast<std::size_t>(i)].setup;
    player.type = Player::typeHuman;
    SquadMember* member = SquadMember::create(2 + i, 1);
    player.addMember(member->handle);
    members.push_back(member);
  }
  return members;
}

// An order of the member's.
Command commandOf(const SquadMember* issuer, CommandType type, std::uint32_t value = 0) {
  Command command;
  command.opcode = static_cast<std::uint8_t>(type);
  command.issuer = issuer->entryIndex;
  command.setValue(value);
  return command;
}

class ServerTest : public ::testing::Test {
 protected:
  HostFixture host;
  Server& server = host.server;
  ReportCapture warnings;
};

TEST_F(ServerTest, AJoiningPlayerGetsItsNumberAndTheListGoesToAll) {
  RecordingPeer& first = host.addPeer();
  RecordingPeer& second = host.addPeer();
  EXPECT_EQ(first.playerNumber, 1);
  EXPECT_EQ(second.playerNumber, 2);
  const std::vector<std::string> version = second.received(messageVersion);
  ASSERT_EQ(version.size(), 1u);
  EXPECT_EQ(version[0], text(encodeVersion(2)));
  // Two lists for the first (its own join, the second's), one for the
  // second; neither lists anybody before their first record.
  EXPECT_EQ(first.received(messagePlayerList).size(), 2u);
  EXPECT_TRUE(first.lastList().players.empty());
  ASSERT_EQ(server.players.size(), 2u);
  EXPECT_EQ(server.players[1].setup.human, 1);
  EXPECT_EQ(server.players[1].setup.colour, 2);
  EXPECT_EQ(server.players[1].setup.networkId, host.networkIdOf(second));
}

// A lobby left open for years counts past the largest player number. The
// count comes round to 1, past the numbers of those still in the lobby: a
// number names its player in every peer's list and in the chat.
TEST_F(ServerTest, APlayerNumberComingRoundSkipsThePlayersStillThere) {
  constexpr std::int32_t last = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(host.addPeer().playerNumber, 1);
  RecordingPeer& second = host.addPeer();
  EXPECT_EQ(second.playerNumber, 2);
  server.nextPlayerNumber = last;
  EXPECT_EQ(host.addPeer().playerNumber, last);
  EXPECT_EQ(host.addPeer().playerNumber, 3);
  // One who left frees its number.
  EXPECT_EQ(host.addPeer().playerNumber, 4);
  second.leave();
  host.pump();
  server.nextPlayerNumber = last;
  EXPECT_EQ(host.addPeer().playerNumber, 2);
  EXPECT_EQ(host.addPeer().playerNumber, 5);
}

TEST_F(ServerTest, NamesAreMadeUnique) {
  host.addNamedPeer("X");
  host.addNamedPeer("X");
  host.addNamedPeer("X");
  host.addNamedPeer("");
  const std::string longName(31, 'L');
  host.addNamedPeer(longName.c_str());
  RecordingPeer& last = host.addNamedPeer(longName.c_str());
  EXPECT_EQ(namesIn(last.lastList()), (std::vector<std::string>{"X", "X(1)", "X(2)", "Unnamed", longName,
                                                                longName.substr(0, 28) + "(1)"}));

  // A placeholder (a player gone during play) is a "Dummy Player".
  LobbyPlayer placeholder;
  placeholder.setup.playerNumber = 99;
  server.validatePlayerSetup(placeholder);
  EXPECT_EQ(placeholder.setup.getName(), "Dummy Player");
  EXPECT_EQ(placeholder.setup.human, 0);
  EXPECT_EQ(placeholder.setup.present, 1);
}

TEST_F(ServerTest, AtMostSixteenSuffixesAreTried) {
  for (int n = 0; n <= Server::maxNameTries; ++n) {
    LobbyPlayer& record = server.players.emplace_back();
    record.setup.playerNumber = 100 + n;
    record.setup.setName(n == 0 ? String("Y") : formatString("Y(%d)", n));
  }
  LobbyPlayer late;
  late.setup.playerNumber = 7;
  late.setup.setName("Y");
  server.validatePlayerSetup(late);
  EXPECT_EQ(late.setup.getName(), "Y(16)");
}

TEST_F(ServerTest, ColoursAreUniqueTheLowestFreeReplacingATakenOrInvalidOne) {
  host.addNamedPeer("a", 3);
  host.addNamedPeer("b", 3);
  host.addNamedPeer("c", 20);
  RecordingPeer& d = host.addNamedPeer("d", -1);
  std::vector<std::int32_t> colours;
  for (const LobbyPlayer& player : d.lastList().players) colours.push_back(player.setup.colour);
  EXPECT_EQ(colours, (std::vector<std::int32_t>{3, 0, 1, 2}));
}

// A connection whose first record has not come yet is listed nowhere and
// shows no colour: the colour it starts with is nobody's. A player who
// keeps or picks that colour meanwhile keeps it, also while a connection
// never says who it is.
TEST_F(ServerTest, OnlyAListedPlayerHoldsAColour) {
  RecordingPeer& first = host.addNamedPeer("first", 2, 0);
  RecordingPeer& joining = host.addPeer();
  ASSERT_EQ(host.recordOf(joining)->setup.present, 0);
  // Ready now, in the colour it had.
  first.send(encodePlayerInfo(first.record("first", 2, 1)));
  host.pump();
  EXPECT_EQ(host.recordOf(first)->setup.colour, 2);
  EXPECT_EQ(host.recordOf(first)->setup.ready, 1);
  // The colour given up is free for the next who picks it.
  first.send(encodePlayerInfo(first.record("first", 7, 1)));
  RecordingPeer& third = host.addNamedPeer("third", 2);
  EXPECT_EQ(host.recordOf(third)->setup.colour, 2);
  // The joiner's record, in a colour taken: the lowest free.
  joining.send(encodePlayerInfo(joining.record("joining", 2)));
  host.pump();
  std::vector<std::int32_t> colours;
  for (const LobbyPlayer& player : joining.lastList().players) colours.push_back(player.setup.colour);
  EXPECT_EQ(colours, (std::vector<std::int32_t>{7, 0, 2}));
}

TEST_F(ServerTest, ARecordTakesOnlyTheFieldsAPlayerEdits) {
  RecordingPeer& peer = host.addPeer();
  LobbyPlayer sent = peer.record("Cheat", 5, 1);
  sent.setup.present = 0;
  sent.setup.filesReceived = 1;
  sent.setup.loaded = 1;
  sent.setup.inGame = 1;
  sent.setup.human = 0;
  sent.setup.observer = 1;
  sent.setup.spawnChoice = 4;
  sent.setup.networkId = 12345;
  sent.setup.playerNumber = 77;
  sent.team = 3;
  peer.send(encodePlayerInfo(sent));
  host.pump();
  const LobbyPlayer& record = *host.recordOf(peer);
  EXPECT_EQ(record.setup.getName(), "Cheat");
  EXPECT_EQ(record.setup.colour, 5);
  EXPECT_EQ(record.setup.ready, 1);
  EXPECT_EQ(record.setup.spawnChoice, 4);
  EXPECT_EQ(record.setup.observer, 1);
  EXPECT_EQ(record.team, 3);
  EXPECT_EQ(record.setup.present, 1);
  EXPECT_EQ(record.setup.human, 1);
  EXPECT_EQ(record.setup.filesReceived, 0);
  EXPECT_EQ(record.setup.loaded, 0);
  EXPECT_EQ(record.setup.inGame, 0);
  EXPECT_EQ(record.setup.networkId, host.networkIdOf(peer));
  EXPECT_EQ(record.setup.playerNumber, 1);

  // After the start a player who takes no part joins without team, spawn
  // choice or observer flag.
  server.startGame(true);
  host.recordOf(peer)->setup.inGame = 0;
  peer.send(encodePlayerInfo(sent));
  host.pump();
  EXPECT_EQ(host.recordOf(peer)->team, 0);
  EXPECT_EQ(host.recordOf(peer)->setup.spawnChoice, 0);
  EXPECT_EQ(host.recordOf(peer)->setup.observer, 0);
}

TEST_F(ServerTest, AMalformedMessageGetsItsSenderKicked) {
  RecordingPeer& bad = host.addNamedPeer("bad");
  RecordingPeer& good = host.addNamedPeer("good");
  bad.sendBytes(ByteBuilder().i32(messagePlayerInfo).i32(0).bytes());
  host.pump();
  EXPECT_EQ(bad.received(messageKicked).size(), 1u);
  EXPECT_TRUE(bad.lost);
  EXPECT_EQ(host.recordOf(bad), nullptr);
  EXPECT_EQ(namesIn(good.lastList()), std::vector<std::string>{"good"});
  EXPECT_EQ(warnings.countContaining("Malformed network message 100"), 1u);
  // Unknown ids are ignored.
  good.sendBytes(ByteBuilder().i32(777).bytes());
  host.pump();
  EXPECT_FALSE(good.lost);
}

TEST_F(ServerTest, AnUnforcedStartNeedsEveryPresentHumanReady) {
  RecordingPeer& ready = host.addNamedPeer("ready", 2, 1);
  RecordingPeer& idle = host.addNamedPeer("idle", 3, 0);
  RecordingPeer& silent = host.addPeer();  // no record yet: not present
  try {
    server.startGame(false);
    FAIL() << "no exception";
  } catch (const XNetwork& error) {
    EXPECT_EQ(error.message(), "net_playersReady");
  }
  EXPECT_EQ(server.launching, 0);
  EXPECT_FALSE(server.gameStarted());

  server.startGame(true);
  host.pump();
  EXPECT_EQ(server.launching, 1);
  EXPECT_TRUE(server.gameStarted());
  EXPECT_EQ(ready.received(messageStartGame).size(), 1u);
  EXPECT_TRUE(idle.received(messageStartGame).empty());
  EXPECT_TRUE(silent.received(messageStartGame).empty());
  EXPECT_EQ(host.recordOf(ready)->setup.inGame, 1);
  EXPECT_EQ(host.recordOf(idle)->setup.inGame, 0);
  EXPECT_EQ(ready.lastList().launching, 1);
}

TEST_F(ServerTest, EveryStartingPlayerGetsTheSameStartSeed) {
  // Every read of the calendar falls in a new second: a seed drawn per
  // player would differ from player to player.
  ManualCalendar calendar(5000, 1);
  RecordingPeer& a = host.addNamedPeer("a");
  RecordingPeer& b = host.addNamedPeer("b");
  RecordingPeer& c = host.addNamedPeer("c");
  server.startGame(false);
  host.pump();
  std::int32_t seeds[3] = {-1, -2, -3};
  RecordingPeer* peers[3] = {&a, &b, &c};
  for (int i = 0; i < 3; ++i) {
    const std::vector<std::string> starts = peers[i]->received(messageStartGame);
    ASSERT_EQ(starts.size(), 1u) << i;
    ASSERT_TRUE(decodeStartGame(starts[0].data(), static_cast<std::int32_t>(starts[0].size()), seeds[i]));
  }
  EXPECT_EQ(seeds[1], seeds[0]);
  EXPECT_EQ(seeds[2], seeds[0]);
}

TEST_F(ServerTest, ALoadedMessageOutsideALaunchStartsNothing) {
  RecordingPeer& a = host.addNamedPeer("a");
  RecordingPeer& b = host.addNamedPeer("b");
  a.send(encodeSignal(messageLoaded));
  host.pump();
  EXPECT_EQ(server.inGame, 0);
  EXPECT_TRUE(b.received(messageBeginPlay).empty());
  // Still the lobby: a player who leaves goes from the list.
  b.leave();
  host.pump();
  EXPECT_EQ(server.players.size(), 1u);
  EXPECT_EQ(namesIn(a.lastList()), std::vector<std::string>{"a"});

  // And a start afterwards still waits for every player's own load.
  RecordingPeer& c = host.addNamedPeer("c");
  server.startGame(false);
  host.pump();
  for (RecordingPeer* peer : {&a, &c}) peer->send(encodeFiles(FilesMessage{0, {}}));
  c.send(encodeSignal(messageLoaded));
  host.pump();
  EXPECT_EQ(server.inGame, 0);
  EXPECT_TRUE(c.received(messageBeginPlay).empty());
  a.send(encodeSignal(messageLoaded));
  host.pump();
  EXPECT_EQ(server.inGame, 1);
  EXPECT_EQ(c.received(messageBeginPlay).size(), 1u);
}

// A player who says again and again that it has loaded, while the others
// still load, brings the list to everyone once, not once a repeat.
TEST_F(ServerTest, ALoadedMessageRepeatedWhileOthersLoadIsHeardOnce) {
  RecordingPeer& a = host.addNamedPeer("a");
  RecordingPeer& b = host.addNamedPeer("b");
  server.startGame(false);
  host.pump();
  for (RecordingPeer* peer : {&a, &b}) peer->send(encodeFiles(FilesMessage{0, {}}));
  host.pump();
  const std::size_t listsBefore = b.received(messagePlayerList).size();
  for (int i = 0; i < 50; ++i) a.send(encodeSignal(messageLoaded));
  host.pump();
  EXPECT_EQ(b.received(messagePlayerList).size(), listsBefore + 1);
  EXPECT_EQ(server.inGame, 0);
  b.send(encodeSignal(messageLoaded));
  host.pump();
  EXPECT_EQ(server.inGame, 1);
  EXPECT_EQ(a.received(messageBeginPlay).size(), 1u);
}

TEST_F(ServerTest, ALobbyResetMakesOnlyTheHostPlayerReady) {
  RecordingPeer& a = host.addNamedPeer("a", 2, 1);
  RecordingPeer& b = host.addNamedPeer("b", 3, 1);
  server.setLocalPlayer(b.playerNumber);
  host.pump();
  const PlayerListMessage list = a.lastList();
  EXPECT_EQ(list.lobbyReset, 1);
  ASSERT_EQ(list.players.size(), 2u);
  EXPECT_EQ(list.players[0].setup.ready, 0);
  EXPECT_EQ(list.players[1].setup.ready, 1);
  // The same player again changes nothing.
  const std::size_t lists = a.received(messagePlayerList).size();
  server.setLocalPlayer(b.playerNumber);
  host.pump();
  EXPECT_EQ(a.received(messagePlayerList).size(), lists);
}

TEST_F(ServerTest, TheFilesGoOutOnceEveryPlayerSentHisWithTheSendersOwnNumber) {
  RecordingPeer& a = host.addNamedPeer("a");
  RecordingPeer& b = host.addNamedPeer("b");
  server.startGame(false);
  host.pump();
  // a claims b's number; the host writes a's own.
  a.send(encodeFiles(FilesMessage{b.playerNumber, {"entities/a1.ent", "entities/a2.ent"}}));
  host.pump();
  EXPECT_TRUE(a.received(messageFiles).empty());
  b.send(encodeFiles(FilesMessage{b.playerNumber, {"entities/b1.ent"}}));
  host.pump();
  const std::vector<FilesMessage> blocks = collectedFilesOf(b);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0], (FilesMessage{a.playerNumber, {"entities/a1.ent", "entities/a2.ent"}}));
  EXPECT_EQ(blocks[1], (FilesMessage{b.playerNumber, {"entities/b1.ent"}}));
  EXPECT_TRUE(server.fileBlocks.empty());
  EXPECT_EQ(a.received(messageFiles).size(), 1u);
}

TEST_F(ServerTest, FilesOutsideALaunchOrSentTwiceOrOfAnOnlookerAreNotTheGamesFiles) {
  RecordingPeer& a = host.addNamedPeer("a");
  RecordingPeer& b = host.addNamedPeer("b");
  // Files sent in the lobby belong to no game: they go out to nobody and
  // do not stand for the player's files of the next start.
  a.send(encodeFiles(FilesMessage{0, {"entities/lobby.ent"}}));
  host.pump();
  EXPECT_TRUE(b.received(messageFiles).empty());
  EXPECT_TRUE(server.fileBlocks.empty());

  server.startGame(false);
  host.pump();
  b.send(encodeFiles(FilesMessage{0, {"entities/b1.ent"}}));
  // A second message of the same player would spawn its squad twice.
  b.send(encodeFiles(FilesMessage{0, {"entities/b2.ent"}}));
  host.pump();
  EXPECT_TRUE(b.received(messageFiles).empty());
  // Nor are the files of a player who takes no part in the game.
  RecordingPeer& late = host.addNamedPeer("late");
  late.send(encodeFiles(FilesMessage{0, {"entities/late.ent"}}));
  a.send(encodeFiles(FilesMessage{0, {"entities/a1.ent"}}));
  host.pump();
  const std::vector<FilesMessage> blocks = collectedFilesOf(b);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0], (FilesMessage{b.playerNumber, {"entities/b1.ent"}}));
  EXPECT_EQ(blocks[1], (FilesMessage{a.playerNumber, {"entities/a1.ent"}}));
}

// The host sends every player's files in one message: a player whose files
// alone fill a message would make that one larger than the transport
// carries, and every peer would wait for it for good. Such a player is
// kicked, and the others' files go out.
TEST_F(ServerTest, APlayerWhoseFilesWouldNotLetTheCollectedFilesTravelIsKicked) {
  RecordingPeer& greedy = host.addNamedPeer("greedy");
  RecordingPeer& b = host.addNamedPeer("b");
  server.startGame(false);
  host.pump();
  // One name that makes greedy's message as long as a message may be.
  const std::string name = "entities/" + std::string(plat::dp::maxMessageBytes - 16 - 9, 'x');
  const MessageBytes files =
      encodeFiles(FilesMessage{0, {String::fromBytes(name.data(), static_cast<std::uint32_t>(name.size()))}});
  ASSERT_EQ(files.size(), plat::dp::maxMessageBytes);
  greedy.send(files);
  b.send(encodeFiles(FilesMessage{0, {"entities/b1.ent"}}));
  host.pump();
  EXPECT_EQ(greedy.received(messageKicked).size(), 1u);
  EXPECT_EQ(host.recordOf(greedy), nullptr);
  EXPECT_EQ(warnings.countContaining("files"), 1u);
  const std::vector<FilesMessage> blocks = collectedFilesOf(b);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0], (FilesMessage{b.playerNumber, {"entities/b1.ent"}}));
  for (const std::string& message : b.messages) EXPECT_LE(message.size(), plat::dp::maxMessageBytes);
}

TEST_F(ServerTest, APlayerWhoLeavesWhileLoadingNoLongerBlocksTheFilesOrThePlay) {
  RecordingPeer& a = host.addNamedPeer("a");
  RecordingPeer& b = host.addNamedPeer("b");
  RecordingPeer& c = host.addNamedPeer("c");
  server.startGame(false);
  host.pump();
  a.send(encodeFiles(FilesMessage{0, {"entities/a.ent"}}));
  c.send(encodeFiles(FilesMessage{0, {"entities/c.ent"}}));
  host.pump();
  EXPECT_TRUE(a.received(messageFiles).empty());
  b.leave();
  host.pump();
  ASSERT_EQ(a.received(messageFiles).size(), 1u);

  a.send(encodeSignal(messageLoaded));
  host.pump();
  EXPECT_TRUE(a.received(messageBeginPlay).empty());
  c.leave();
  host.pump();
  EXPECT_EQ(a.received(messageBeginPlay).size(), 1u);
  EXPECT_EQ(server.inGame, 1);
  // The files went out once.
  EXPECT_EQ(a.received(messageFiles).size(), 1u);
}

// A player of the start who goes back to the lobby from its squad choice
// says it is not ready: it takes no part, and the others' files go out
// without its own. One whose files came stays in the game.
TEST_F(ServerTest, APlayerWhoIsNoLongerReadyBeforeItsFilesCameLeavesTheStart) {
  RecordingPeer& a = host.addNamedPeer("a");
  RecordingPeer& b = host.addNamedPeer("b");
  RecordingPeer& c = host.addNamedPeer("c");
  server.startGame(false);
  host.pump();
  c.send(encodeFiles(FilesMessage{0, {"entities/c.ent"}}));
  host.pump();
  // c, whose files came, says the same: it stays.
  c.send(encodePlayerInfo(c.record("c", 4, 0)));
  a.send(encodePlayerInfo(a.record("a", 2, 0)));
  host.pump();
  EXPECT_EQ(host.recordOf(a)->setup.inGame, 0);
  EXPECT_EQ(host.recordOf(c)->setup.inGame, 1);
  EXPECT_TRUE(b.received(messageFiles).empty());
  b.send(encodeFiles(FilesMessage{0, {"entities/b.ent"}}));
  host.pump();
  const std::vector<FilesMessage> blocks = collectedFilesOf(b);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].playerNumber, c.playerNumber);
  EXPECT_EQ(blocks[1].playerNumber, b.playerNumber);
  // The list tells every peer that a sits the game out.
  for (const LobbyPlayer& player : b.lastList().players)
    EXPECT_EQ(player.setup.inGame, player.setup.playerNumber == a.playerNumber ? 0 : 1);
  // Not ready once the files have gone out: every peer spawns the player.
  b.send(encodePlayerInfo(b.record("b", 3, 0)));
  host.pump();
  EXPECT_EQ(host.recordOf(b)->setup.inGame, 1);
}

// A player who leaves after the files went out has been spawned by every
// peer: the first frame removes it, as a leave during play would, instead of
// leaving its squad standing to hold its side for the rest of the match. One
// who left before they went out was spawned by no peer.
TEST_F(ServerTest, APlayerWhoLeavesAfterTheFilesWentOutIsRemovedByTheFirstFrame) {
  WorldScope scope;
  RecordingPeer& a = host.addNamedPeer("a");
  RecordingPeer& b = host.addNamedPeer("b");
  RecordingPeer& c = host.addNamedPeer("c");
  RecordingPeer& d = host.addNamedPeer("d");
  server.startGame(false);
  host.pump();
  d.leave();
  host.pump();
  for (RecordingPeer* peer : {&a, &b, &c}) peer->send(encodeFiles(FilesMessage{0, {}}));
  host.pump();
  ASSERT_EQ(a.received(messageFiles).size(), 1u);
  // The host's World as its own client spawned the three: players 2 to 4.
  spawnLobbyPlayers(scope.world, server, 3);
  b.leave();
  host.pump();
  EXPECT_EQ(server.frame.commandCount(), 0);
  for (RecordingPeer* peer : {&a, &c}) peer->send(encodeSignal(messageLoaded));
  host.pump();
  ASSERT_EQ(server.inGame, 1);
  server.advanceTicks(0.07f);
  host.pump();
  const std::vector<std::string> frames = a.received(messageFrame);
  ASSERT_EQ(frames.size(), 1u);
  const CommandFrame first = frameOf(frames[0]);
  EXPECT_EQ(first.frameTick(), 1);
  ASSERT_EQ(first.commandCount(), 1);
  EXPECT_EQ(first.command(0).type(), CommandType::RemovePlayer);
  EXPECT_EQ(first.command(0).value(), 3u);
}

// One who sits the game out is spawned by every peer all the same (every
// listed player is, and the mission's characters of its slot become its
// squad): when it leaves before play, the first frame removes it too, as a
// leave during play would.
TEST_F(ServerTest, APlayerWhoSitsOutAndLeavesAfterTheFilesWentOutIsRemovedByTheFirstFrame) {
  WorldScope scope;
  RecordingPeer& a = host.addNamedPeer("a");
  RecordingPeer& b = host.addNamedPeer("b");
  server.startGame(false);
  host.pump();
  a.send(encodePlayerInfo(a.record("a", 2, 0)));
  b.send(encodeFiles(FilesMessage{0, {}}));
  host.pump();
  ASSERT_EQ(host.recordOf(a)->setup.inGame, 0);
  ASSERT_EQ(b.received(messageFiles).size(), 1u);
  spawnLobbyPlayers(scope.world, server, 2);
  a.leave();
  host.pump();
  b.send(encodeSignal(messageLoaded));
  host.pump();
  ASSERT_EQ(server.inGame, 1);
  server.advanceTicks(0.07f);
  host.pump();
  const std::vector<std::string> frames = b.received(messageFrame);
  ASSERT_EQ(frames.size(), 1u);
  const CommandFrame first = frameOf(frames[0]);
  ASSERT_EQ(first.commandCount(), 1);
  EXPECT_EQ(first.command(0).type(), CommandType::RemovePlayer);
  EXPECT_EQ(first.command(0).value(), 2u);
}

TEST_F(ServerTest, WithNobodyTakingPartBothChecksPassAtOnce) {
  RecordingPeer& watcher = host.addPeer();  // joined, no record sent
  server.startGame(true);
  host.pump();
  EXPECT_TRUE(server.checkAllFiles());
  EXPECT_TRUE(server.checkAllLoaded());
  host.pump();
  EXPECT_EQ(watcher.received(messageFiles).size(), 1u);
  EXPECT_EQ(watcher.received(messageBeginPlay).size(), 1u);
}

// A host in play with a World whose players own entities.
class ServerPlay : public ServerTest {
 protected:
  ServerPlay() {
    scope.world.mapManager().mapReady = 1;
    a = &host.addNamedPeer("a");
    b = &host.addNamedPeer("b");
    startAndLoad();
    // Players 2 and 3 of the World stand for a and b; each owns one member.
    members = spawnLobbyPlayers(scope.world, server, 2);
  }
  // A start, and both players' files and loads: play begins.
  void startAndLoad() {
    server.startGame(false);
    host.pump();
    for (RecordingPeer* peer : {a, b}) {
      peer->send(encodeFiles(FilesMessage{0, {}}));
      peer->send(encodeSignal(messageLoaded));
    }
    host.pump();
  }
  std::vector<CommandFrame> framesReceived(const RecordingPeer& peer) {
    std::vector<CommandFrame> out;
    for (const std::string& message : peer.received(messageFrame)) out.push_back(frameOf(message));
    return out;
  }

  WorldScope scope;
  RecordingPeer* a = nullptr;
  RecordingPeer* b = nullptr;
  std::vector<SquadMember*> members;
};

TEST_F(ServerPlay, FramesGoOutEveryFourTicksFromTickOne) {
  ASSERT_EQ(server.inGame, 1);
  for (int call = 0; call < 9; ++call) server.advanceTicks(0.07f);
  host.pump();
  const std::vector<CommandFrame> frames = framesReceived(*a);
  ASSERT_GE(frames.size(), 2u);
  EXPECT_EQ(frames[0].frameTick(), 1);
  EXPECT_EQ(frames[0].nextFrameTick(), 5);
  EXPECT_EQ(frames[1].frameTick(), 5);
  EXPECT_EQ(frames[1].nextFrameTick(), 9);
  EXPECT_EQ(frames[0].commandCount(), 0);
}

TEST_F(ServerPlay, TheClockTakesAtMostTheLongestFrameStepAndOneTickACallInANetworkGame) {
  server.advanceTicks(5.0f);
  EXPECT_EQ(server.tickCount, 2);  // 0.1 s: ticks at 0 and 0.07
  EXPECT_FLOAT_EQ(server.accumulatedTime, 0.1f);
  scope.world.multiplayer = 1;
  server.advanceTicks(0.1f);
  EXPECT_EQ(server.tickCount, 3);
  server.advanceTicks(0.1f);
  EXPECT_EQ(server.tickCount, 4);
  EXPECT_FLOAT_EQ(server.tickLength, 0.07f);
  // Nothing before play.
  Server idle;
  idle.advanceTicks(0.1f);
  EXPECT_EQ(idle.tickCount, 0);
}

// A network game's host that runs slower than its ticks (ten frames a
// second, a tick a frame) gathers time it has not ticked. Kept, that time
// would be made up once its frames are fast again, a tick a frame: the
// whole game at four times its pace for as long as the host was slow. It
// holds over at most one frame step, as a long frame does.
TEST_F(ServerPlay, ANetworkHostThatRanSlowKeepsThePaceOnceItIsFastAgain) {
  scope.world.multiplayer = 1;
  for (int call = 0; call < 100; ++call) server.advanceTicks(0.1f);
  ASSERT_EQ(server.tickCount, 100);  // 7 s of ticks in 10 s
  const std::int32_t before = server.tickCount;
  for (int call = 0; call < 60; ++call) server.advanceTicks(1.0f / 60.0f);
  // Tick 100 fell at 7.0 s; the 0.1 s held over and the second give 8.1 s:
  // ticks 101 to 116 (at 8.05 s), not one for each of the 60 frames.
  EXPECT_EQ(server.tickCount - before, 16);
}

TEST_F(ServerPlay, OnlyCommandsOfTheSendersOwnEntitiesAreRelayed) {
  const Command own = commandOf(members[0], CommandType::Stop);
  const Command others = commandOf(members[1], CommandType::Stop);
  Command nobodys = own;
  nobodys.issuer = 0;
  Command beyond = own;
  beyond.issuer = 60000;
  const Command removal = commandOf(members[0], CommandType::RemovePlayer, 2);
  const Command ownAgain = commandOf(members[0], CommandType::Crouch);
  const Command all[] = {own, others, nobodys, beyond, removal, ownAgain};
  a->send(encodeCommands(all, 6));
  const Command fromB = commandOf(members[1], CommandType::Stand);
  b->send(encodeCommands(&fromB, 1));
  host.pump();
  ASSERT_EQ(server.frame.commandCount(), 3);
  EXPECT_EQ(server.frame.command(0), own);
  EXPECT_EQ(server.frame.command(1), ownAgain);
  EXPECT_EQ(server.frame.command(2), fromB);
}

// A line's speaker is a member of the sender's own squad, as an order's
// issuer is: a speaker of another player, a stale handle or no entity at
// all is relayed as no speaker, the line itself still goes.
TEST_F(ServerPlay, AChatLinesSpeakerIsOneOfTheSendersOwn) {
  const EntityHandle own = members[0]->handle;
  const struct {
    const char* name;
    EntityHandle speaker;
    EntityHandle relayed;
  } cases[] = {
      {"own member", own, own},
      {"another player's member", members[1]->handle, EntityHandle()},
      {"stale serial", EntityHandle(static_cast<std::int16_t>(own.serial + 1), own.index), EntityHandle()},
      {"beyond the table", EntityHandle(1, 60000), EntityHandle()},
      {"the null entity's slot", EntityHandle(5, 0), EntityHandle()},
      {"none", EntityHandle(), EntityHandle()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    b->messages.clear();
    ChatMessage chat;
    chat.id = messageChatToAll;
    chat.speaker = c.speaker;
    chat.text = "over here";
    a->send(encodeChat(chat));
    host.pump();
    const std::vector<std::string> heard = b->received(messageChatToAll);
    ASSERT_EQ(heard.size(), 1u);
    ChatMessage got;
    ASSERT_TRUE(decodeChat(heard[0].data(), static_cast<std::int32_t>(heard[0].size()), got));
    EXPECT_EQ(got.speaker, c.relayed);
    EXPECT_EQ(got.sender, a->playerNumber);
    EXPECT_EQ(got.text, "over here");
  }
}

TEST_F(ServerPlay, CommandsThatArriveOutsidePlayNeverReachAFrame) {
  // Back in the lobby (the World of the last game still stands): an order
  // that was on its way when the game ended would otherwise run in the
  // next game's first frame, for whatever entity then has its index.
  server.resetLobby();
  host.pump();
  const Command late = commandOf(members[0], CommandType::Stop);
  a->send(encodeCommands(&late, 1));
  host.pump();
  EXPECT_EQ(server.frame.commandCount(), 0);

  // The next game: the order that came in the lobby is not in its first
  // frame, and one sent in play is.
  a->send(encodePlayerInfo(a->record("a")));
  b->send(encodePlayerInfo(b->record("b")));
  host.pump();
  startAndLoad();
  ASSERT_EQ(server.inGame, 1);
  const Command inPlay = commandOf(members[0], CommandType::Crouch);
  a->send(encodeCommands(&inPlay, 1));
  host.pump();
  server.advanceTicks(0.07f);
  host.pump();
  const std::vector<CommandFrame> frames = framesReceived(*b);
  ASSERT_EQ(frames.size(), 1u);
  ASSERT_EQ(frames[0].commandCount(), 1);
  EXPECT_EQ(frames[0].command(0), inPlay);
}

TEST_F(ServerPlay, AFrameCarriesAtMostAThousandCommandsTheRestFollowInOrder) {
  std::vector<Command> many;
  for (int i = 0; i < 1005; ++i)
    many.push_back(commandOf(members[0], CommandType::Move, static_cast<std::uint32_t>(i)));
  a->send(encodeCommands(many.data(), static_cast<std::uint16_t>(many.size())));
  host.pump();
  for (int call = 0; call < 6; ++call) server.advanceTicks(0.07f);
  host.pump();
  const std::vector<CommandFrame> frames = framesReceived(*b);
  ASSERT_EQ(frames.size(), 2u);
  ASSERT_EQ(frames[0].commandCount(), 1000);
  ASSERT_EQ(frames[1].commandCount(), 5);
  EXPECT_EQ(frames[0].command(999).value(), 999u);
  EXPECT_EQ(frames[1].command(0).value(), 1000u);
  EXPECT_EQ(frames[1].command(4).value(), 1004u);
}

// A peer that floods the host with commands cannot make it hold more than
// two frames of them: the rest are refused with a warning, and the frames
// that go out still carry what was held, in order.
TEST_F(ServerPlay, TheHostHoldsAtMostTwoFramesOfCommandsOfOnePlayer) {
  std::vector<Command> many;
  for (int i = 0; i < 0xFFFF; ++i)
    many.push_back(commandOf(members[0], CommandType::Move, static_cast<std::uint32_t>(i)));
  for (int message = 0; message < 4; ++message) a->send(encodeCommands(many.data(), 0xFFFF));
  host.pump();
  const std::int32_t held = 2 * CommandFrame::maxCommands;
  EXPECT_EQ(server.frame.commandCount(), held);
  EXPECT_GE(warnings.countContaining("commands refused"), 1u);
  EXPECT_EQ(server.frame.command(held - 1).value(), static_cast<std::uint32_t>(held - 1));

  // Once a frame has gone, room opens again, the orders held in the order
  // they came.
  server.advanceTicks(0.07f);
  host.pump();
  const Command fromB = commandOf(members[1], CommandType::Stand);
  b->send(encodeCommands(&fromB, 1));
  a->send(encodeCommands(many.data(), 0xFFFF));
  host.pump();
  ASSERT_EQ(server.frame.commandCount(), held + 1);
  EXPECT_EQ(server.frame.command(0).value(), static_cast<std::uint32_t>(CommandFrame::maxCommands));
  EXPECT_EQ(server.frame.command(CommandFrame::maxCommands), fromB);
  EXPECT_EQ(server.frame.command(held).value(), static_cast<std::uint32_t>(CommandFrame::maxCommands - 1));
}

// A player who floods the host with orders, more every time it reads,
// neither crowds out another player's orders nor holds them back for long:
// each goes out at most three frames after it came, with the host hearing
// the flood before it and after it.
TEST_F(ServerPlay, APlayerWhoFloodsTheHostHoldsNoOtherPlayersOrdersBack) {
  // A network game's host: a tick a call.
  scope.world.multiplayer = 1;
  const std::vector<Command> flood(4 * CommandFrame::maxCommands,
                                   commandOf(members[0], CommandType::Rotate, 1));
  const auto sendFlood = [&] {
    a->send(encodeCommands(flood.data(), static_cast<std::uint16_t>(flood.size())));
  };
  constexpr std::int32_t ordered = 24;
  constexpr std::int32_t after = 4;
  std::map<std::uint32_t, std::int32_t> relayedAt;
  for (std::int32_t frameNumber = 0; frameNumber < ordered + after; ++frameNumber) {
    for (int tick = 0; tick < Server::defaultFrameInterval; ++tick) {
      sendFlood();
      host.pump();
      // b orders once a frame, the flood heard before and after it.
      if (tick == 1 && frameNumber < ordered) {
        const Command order =
            commandOf(members[1], CommandType::SetSentryAccuracy, static_cast<std::uint32_t>(frameNumber));
        b->send(encodeCommands(&order, 1));
        sendFlood();
        host.pump();
      }
      server.advanceTicks(0.1f);
    }
  }
  host.pump();
  const std::vector<CommandFrame> frames = framesReceived(*b);
  ASSERT_EQ(frames.size(), static_cast<std::size_t>(ordered + after));
  for (std::size_t f = 0; f < frames.size(); ++f) {
    EXPECT_LE(frames[f].commandCount(), CommandFrame::maxCommands);
    for (std::int32_t i = 0; i < frames[f].commandCount(); ++i) {
      const Command command = frames[f].command(i);
      if (command.issuer == members[1]->entryIndex) relayedAt[command.value()] = static_cast<std::int32_t>(f);
    }
  }
  // Given after frame n went, an order goes with frame n + 1 at the
  // earliest.
  ASSERT_EQ(relayedAt.size(), static_cast<std::size_t>(ordered));
  for (std::int32_t order = 0; order < ordered; ++order) {
    SCOPED_TRACE(order);
    ASSERT_EQ(relayedAt.count(static_cast<std::uint32_t>(order)), 1u);
    EXPECT_LE(relayedAt[static_cast<std::uint32_t>(order)] - order, 3);
  }
}

// Many players flooding the host together: each holds at most two frames
// of orders and all of them together sixteen, however many there are (eight
// fill the sixteen alone, ten press past it). The frames carry at most a
// thousand commands, each player's in the order sent, and once the flood
// ends the host sends all it held within sixteen frames.
TEST(ServerFlood, ManyPlayersFloodingTogetherMakeTheHostHoldAtMostSixteenFrames) {
  for (const int playerCount : {8, 10}) {
    SCOPED_TRACE(playerCount);
    HostFixture crowd;
    ReportCapture refusals;
    WorldScope scope;
    scope.world.mapManager().mapReady = 1;
    scope.world.multiplayer = 1;
    std::vector<RecordingPeer*> peers;
    for (int p = 0; p < playerCount; ++p)
      peers.push_back(&crowd.addNamedPeer(("p" + std::to_string(p)).c_str()));
    crowd.server.startGame(false);
    crowd.pump();
    for (RecordingPeer* peer : peers) {
      peer->send(encodeFiles(FilesMessage{0, {}}));
      peer->send(encodeSignal(messageLoaded));
    }
    crowd.pump();
    ASSERT_EQ(crowd.server.inGame, 1);
    const std::vector<SquadMember*> members = spawnLobbyPlayers(scope.world, crowd.server, playerCount);

    // Each player's orders are numbered on across its messages.
    std::vector<std::uint32_t> sent(static_cast<std::size_t>(playerCount), 0);
    constexpr std::int32_t floodFrames = 6;
    for (std::int32_t tick = 0; tick < floodFrames * Server::defaultFrameInterval; ++tick) {
      for (int p = 0; p < playerCount; ++p) {
        std::vector<Command> flood;
        for (int i = 0; i < 4 * CommandFrame::maxCommands; ++i)
          flood.push_back(commandOf(members[static_cast<std::size_t>(p)], CommandType::Rotate,
                                    sent[static_cast<std::size_t>(p)]++));
        peers[static_cast<std::size_t>(p)]->send(
            encodeCommands(flood.data(), static_cast<std::uint16_t>(flood.size())));
      }
      crowd.pump();
      const CommandFrame& held = crowd.server.frame;
      EXPECT_EQ(held.commandCount(), 16 * CommandFrame::maxCommands);
      std::map<std::uint16_t, std::int32_t> heldBy;
      for (std::int32_t i = 0; i < held.commandCount(); ++i) ++heldBy[held.command(i).issuer];
      for (const auto& [issuer, count] : heldBy) EXPECT_LE(count, Server::maxHeldPerPlayer);
      crowd.server.advanceTicks(0.1f);
    }
    EXPECT_GE(refusals.countContaining("commands refused"), 1u);
    for (int tick = 0; tick < 16 * Server::defaultFrameInterval; ++tick) crowd.server.advanceTicks(0.1f);
    crowd.pump();
    EXPECT_EQ(crowd.server.frame.commandCount(), 0);

    std::map<std::uint16_t, std::uint32_t> nextAbove;
    std::int32_t carried = 0;
    for (const std::string& message : peers[0]->received(messageFrame)) {
      const CommandFrame frame = frameOf(message);
      EXPECT_LE(frame.commandCount(), CommandFrame::maxCommands);
      carried += frame.commandCount();
      for (std::int32_t i = 0; i < frame.commandCount(); ++i) {
        const Command command = frame.command(i);
        const auto last = nextAbove.find(command.issuer);
        if (last != nextAbove.end()) {
          EXPECT_GT(command.value(), last->second);
        }
        nextAbove[command.issuer] = command.value();
      }
    }
    // Sixteen frames held at every tick of the flood, all of them sent:
    // the frames of the flood and the sixteen after it.
    EXPECT_EQ(carried, (floodFrames + 16) * CommandFrame::maxCommands);
  }
}

// A mission keeps the player number of whoever played a side when it was
// written (the editor's own player, a game saved before), and a side read
// from it is nobody's until a participant is spawned into it. Such a side
// that nobody joined, with the number of a player who plays elsewhere, is
// not that player: the removal, the chat's observer flag and the check of
// who took part all go by the side the participant plays.
TEST_F(ServerPlay, ASideNobodyJoinedIsNotThePlayerWhoseNumberItKeeps) {
  Player& unjoined = scope.world.players[1];
  const Player& bPlays = scope.world.players[3];
  {
    Player written;
    written.setup = bPlays.setup;
    written.team = bPlays.team;
    byte_streams::ByteInput in(byte_streams::writtenBytes([&](BOStream& out) { written.write(out); }));
    ASSERT_TRUE(unjoined.read(in.stream));
  }
  ASSERT_EQ(unjoined.setup.playerNumber, bPlays.setup.playerNumber);
  ASSERT_EQ(unjoined.setup.present, 0);
  EXPECT_EQ(Server::worldPlayerOf(bPlays.setup.playerNumber), &bPlays);
  b->leave();
  host.pump();
  ASSERT_EQ(server.frame.commandCount(), 1);
  EXPECT_EQ(server.frame.command(0).value(), 3u);
}

// Play begins once: a player who joins the running game and says it has
// loaded (it loaded nothing of this game) starts nothing again, and the
// lobby's records do not mark it loaded for a game it takes no part in.
TEST_F(ServerPlay, ALoadedFromAPlayerWhoJoinedDuringPlayBeginsNothingAgain) {
  ASSERT_EQ(a->received(messageBeginPlay).size(), 1u);
  RecordingPeer& late = host.addNamedPeer("late");
  late.send(encodeSignal(messageLoaded));
  host.pump();
  EXPECT_EQ(a->received(messageBeginPlay).size(), 1u);
  EXPECT_TRUE(late.received(messageBeginPlay).empty());
  ASSERT_NE(host.recordOf(late), nullptr);
  EXPECT_EQ(host.recordOf(late)->setup.loaded, 0);
}

TEST_F(ServerPlay, APlayerWhoLeavesInPlayBecomesOneRemovalByItsWorldIndex) {
  b->leave();
  host.pump();
  // The record stays as a placeholder.
  ASSERT_EQ(server.players.size(), 2u);
  EXPECT_EQ(server.players[1].setup.networkId, 0u);
  EXPECT_EQ(server.players[1].setup.human, 0);
  ASSERT_EQ(server.frame.commandCount(), 1);
  const Command removal = server.frame.command(0);
  EXPECT_EQ(removal.type(), CommandType::RemovePlayer);
  EXPECT_EQ(removal.issuer, members[1]->entryIndex);
  EXPECT_EQ(removal.value(), 3u);
  EXPECT_TRUE(removal.target.isNull());
  EXPECT_TRUE(removal.item.isNull());

  // A player without members still names its index; the issuer is 0.
  scope.world.players[2].squad.clear();
  a->leave();
  host.pump();
  ASSERT_EQ(server.frame.commandCount(), 2);
  EXPECT_EQ(server.frame.command(1).issuer, 0);
  EXPECT_EQ(server.frame.command(1).value(), 2u);
}

// Connections that come and go while a game runs, taking no part in it,
// leave no record behind: the list every peer sees stays the game's.
TEST_F(ServerPlay, AConnectionThatJoinsAndLeavesDuringPlayLeavesNoRecord) {
  for (int visit = 0; visit < 5; ++visit) {
    RecordingPeer& late = host.addNamedPeer("late");
    ASSERT_EQ(server.players.size(), 3u) << visit;
    late.leave();
    host.pump();
    EXPECT_EQ(server.players.size(), 2u) << visit;
  }
  // Also one that never sent its record.
  host.addPeer().leave();
  host.pump();
  EXPECT_EQ(server.players.size(), 2u);
  EXPECT_EQ(namesIn(a->lastList()), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(server.frame.commandCount(), 0);
  // A player of the game still stays as a placeholder.
  b->leave();
  host.pump();
  EXPECT_EQ(server.players.size(), 2u);
  EXPECT_EQ(server.frame.commandCount(), 1);
}

TEST_F(ServerPlay, AKickIsAMessageThenALeave) {
  server.kickPlayer(host.networkIdOf(*a));
  host.pump();
  EXPECT_EQ(a->received(messageKicked).size(), 1u);
  EXPECT_TRUE(a->lost);
  EXPECT_EQ(server.frame.commandCount(), 1);
}

TEST_F(ServerPlay, AKickAskedOfTheEngineHostRoleIsTheSameKick) {
  NetworkServer& engine = server;
  // Neither none nor a record of no connection touches a player.
  Network::PlayerRecord foreign(TestNetwork::kind);
  engine.kickPlayer(nullptr);
  engine.kickPlayer(&foreign);
  host.pump();
  EXPECT_TRUE(a->received(messageKicked).empty());
  EXPECT_EQ(server.frame.commandCount(), 0);

  engine.kickPlayer(a->network.recordOnHost());
  host.pump();
  EXPECT_EQ(a->received(messageKicked).size(), 1u);
  EXPECT_TRUE(a->lost);
  EXPECT_TRUE(b->received(messageKicked).empty());
  EXPECT_EQ(server.frame.commandCount(), 1);
}

TEST_F(ServerPlay, ResetLobbyKeepsTheConnectedHumansWithTheirStatesCleared) {
  b->leave();
  host.pump();
  server.setLocalPlayer(a->playerNumber);
  server.resetLobby();
  host.pump();
  EXPECT_EQ(server.launching, 0);
  EXPECT_EQ(server.inGame, 0);
  EXPECT_FALSE(server.gameStarted());
  EXPECT_EQ(server.tickCount, 0);
  EXPECT_EQ(server.nextFrameTick, 1);
  EXPECT_EQ(server.frame.commandCount(), 0);
  ASSERT_EQ(server.players.size(), 1u);
  const PlayerSetup& kept = server.players[0].setup;
  EXPECT_EQ(kept.filesReceived + kept.loaded + kept.inGame, 0);
  EXPECT_EQ(kept.ready, 1);
  EXPECT_EQ(a->lastList().lobbyReset, 1);
}

// A connection that joined just before the host went back to the lobby,
// its first record still on its way, is a player of the lobby: the record,
// when it comes, lists it there and counts it for the next start.
TEST_F(ServerPlay, APlayerWhoseFirstRecordIsOnItsWayWhenTheLobbyResetsIsListedWhenItComes) {
  RecordingPeer& late = host.addPeer();
  ASSERT_NE(late.playerNumber, 0);
  server.resetLobby();
  host.pump();
  EXPECT_EQ(namesIn(a->lastList()), (std::vector<std::string>{"a", "b"}));
  late.send(encodePlayerInfo(late.record("late", 7, 0)));
  host.pump();
  EXPECT_EQ(namesIn(a->lastList()), (std::vector<std::string>{"a", "b", "late"}));
  EXPECT_EQ(namesIn(late.lastList()), (std::vector<std::string>{"a", "b", "late"}));
  ASSERT_NE(host.recordOf(late), nullptr);
  EXPECT_EQ(host.recordOf(late)->setup.present, 1);
  // The next start waits for it, and takes it along once it is ready.
  a->send(encodePlayerInfo(a->record("a")));
  b->send(encodePlayerInfo(b->record("b")));
  host.pump();
  EXPECT_THROW(server.startGame(false), XNetwork);
  late.send(encodePlayerInfo(late.record("late", 7, 1)));
  host.pump();
  EXPECT_NO_THROW(server.startGame(false));
  host.pump();
  EXPECT_EQ(late.received(messageStartGame).size(), 1u);
}

// A host that hosts its session again lets go of the connections it had,
// its own process's player on the null network among them: the player's
// record goes with its connection, and nothing is sent to a connection that
// is gone. The player joins again as any player does.
TEST(ServerHostingAgain, TheOwnProcesssPlayerGoesWithItsConnectionAndJoinsAgain) {
  struct OwnPlayer : NetworkClient {
    void handleMessage(const void* data, std::int32_t length, Network::PlayerRecord*) override {
      ids.push_back(messageIdOf(data, length));
    }
    std::vector<std::int32_t> ids;
  };
  WorldScope scope;
  Server server;
  server.addNullNetwork();
  server.host("SinglePlayer", String());
  OwnPlayer own;
  own.useNullNetwork();
  own.joinSession(String(), nullptr);
  const auto sendReadyRecord = [&own] {
    LobbyPlayer ready;
    ready.setup.setName("own");
    ready.setup.ready = 1;
    const MessageBytes message = encodePlayerInfo(ready);
    own.send(message.data(), static_cast<std::int32_t>(message.size()), true);
  };
  sendReadyRecord();
  server.poll();
  ASSERT_EQ(server.players.size(), 1u);
  ASSERT_EQ(server.players[0].setup.ready, 1);

  server.host("SinglePlayer", String());
  EXPECT_TRUE(server.players.empty());
  server.startGame(true);
  own.poll();
  EXPECT_EQ(std::count(own.ids.begin(), own.ids.end(), messageStartGame), 0);

  server.resetLobby();
  own.leaveSession();
  own.joinSession(String(), nullptr);
  sendReadyRecord();
  server.poll();
  ASSERT_EQ(server.players.size(), 1u);
  own.ids.clear();
  server.startGame(true);
  own.poll();
  EXPECT_EQ(std::count(own.ids.begin(), own.ids.end(), messageStartGame), 1);
}

TEST(ServerClock, TheClockRecordRoundTripsAndAnotherTagGivesZero) {
  Server server;
  server.accumulatedTime = 12.5f;
  server.tickLength = 0.07f;
  server.nextTickTime = 12.53f;
  server.tickCount = 179;
  server.nextFrameTick = 181;
  auto* file = new StringFile;
  {
    BOStream output(true, file);
    ASSERT_TRUE(server.writeClock(output));
  }
  const String bytes = file->string();
  file->release();
  const std::string expected =
      ByteBuilder().header("<SSG>", 1).f32(12.5f).f32(0.07f).f32(12.53f).i32(179).i32(181).bytes();
  ASSERT_EQ(std::string(bytes.text(), bytes.length()), expected);

  Server loaded;
  BIStream input(false, new StringFile(bytes));
  EXPECT_EQ(loaded.readClock(input), 181);
  EXPECT_EQ(loaded.tickCount, 179);
  EXPECT_FLOAT_EQ(loaded.accumulatedTime, 12.5f);

  Server other;
  const std::string wrong = ByteBuilder().header("<SSH>", 1).f32(1).f32(1).f32(1).i32(1).i32(9).bytes();
  BIStream wrongInput(
      false, new StringFile(String::fromBytes(wrong.data(), static_cast<std::uint32_t>(wrong.size()))));
  EXPECT_EQ(other.readClock(wrongInput), 0);
  EXPECT_EQ(other.nextFrameTick, 1);
  const std::string cut = expected.substr(0, expected.size() - 2);
  BIStream cutInput(false,
                    new StringFile(String::fromBytes(cut.data(), static_cast<std::uint32_t>(cut.size()))));
  EXPECT_EQ(other.readClock(cutInput), 0);
}

// A clock that could not go on is refused, the host's own kept: a time that
// is not a number, or beyond what the ticks count, would never tick or
// never stop ticking; a next frame at or before the tick reached would
// never be sent; a next tick far past the time would never come, so no
// frame would go out again.
TEST(ServerClock, AClockThatCannotGoOnIsRefused) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    float accumulated, length, next;
    std::int32_t ticks, nextFrame;
    bool accepted;
  };
  const Case cases[] = {
      {"fresh", 0.0f, 0.0f, 0.0f, 0, 1, true},
      {"mid-game", 12.5f, 0.07f, 12.53f, 179, 181, true},
      {"a whole interval ahead", 12.5f, 0.07f, 12.53f, 179, 183, true},
      {"endless time", inf, 0.07f, 12.53f, 179, 181, false},
      {"time not a number", nan, 0.07f, 12.53f, 179, 181, false},
      {"next tick not a number", 12.5f, 0.07f, nan, 179, 181, false},
      {"tick length not a number", 12.5f, nan, 12.53f, 179, 181, false},
      {"negative time", -1.0f, 0.07f, 12.53f, 179, 181, false},
      {"more time than ticks count", 3.0e8f, 0.07f, 12.53f, 179, 181, false},
      {"negative ticks", 0.0f, 0.07f, 0.0f, -8, -7, false},
      {"next frame already passed", 12.5f, 0.07f, 12.53f, 179, 179, false},
      {"next tick out of reach", 12.5f, 0.07f, 1.0e30f, 179, 181, false},
      {"next tick a day ahead", 12.5f, 0.07f, 86400.0f, 179, 181, false},
      // The host times its next tick by its tick count: a count whose time
      // lies far past the time would never tick again, one far behind it
      // would tick a million times in one frame.
      {"ticks far past the time", 12.5f, 0.07f, 12.53f, 1000000, 1000001, false},
      {"ticks far behind the time", 1.0e6f, 0.07f, 1.0e6f, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string record = ByteBuilder()
                                   .header("<SSG>", 1)
                                   .f32(c.accumulated)
                                   .f32(c.length)
                                   .f32(c.next)
                                   .i32(c.ticks)
                                   .i32(c.nextFrame)
                                   .bytes();
    Server loaded;
    BIStream input(false, new StringFile(String::fromBytes(record.data(),
                                                           static_cast<std::uint32_t>(record.size()))));
    const std::int32_t answer = loaded.readClock(input);
    if (c.accepted) {
      EXPECT_EQ(answer, c.nextFrame);
      EXPECT_EQ(loaded.tickCount, c.ticks);
    } else {
      EXPECT_EQ(answer, 0);
      EXPECT_EQ(loaded.tickCount, 0);
      EXPECT_EQ(loaded.nextFrameTick, 1);
      EXPECT_EQ(loaded.accumulatedTime, 0.0f);
    }
  }
}

// A long game saves a clock whose times, stored as floats, lie whole
// seconds apart or more: what the host wrote loads again, for every tick
// count it can reach (a thousand spread over the range, up to the last),
// saved on its tick and half a tick before it.
TEST(ServerClock, ALongGamesClockLoadsAgain) {
  const std::int32_t lastTick = std::numeric_limits<std::int32_t>::max() / 2 - 1;
  std::vector<std::int32_t> tickCounts;
  for (std::int32_t ticks = 0; ticks < lastTick; ticks += 1048573) tickCounts.push_back(ticks);
  tickCounts.push_back(lastTick);
  std::int32_t refused = 0;
  for (const std::int32_t ticks : tickCounts) {
    for (const double before : {0.0, 0.035}) {
      Server saved;
      saved.tickCount = ticks;
      saved.tickLength = 0.07f;
      saved.nextTickTime = static_cast<double>(ticks) * static_cast<double>(0.07f);
      saved.accumulatedTime = std::max(saved.nextTickTime - before, 0.0);
      saved.nextFrameTick = ticks + 3;
      auto* file = new StringFile;
      {
        BOStream output(true, file);
        ASSERT_TRUE(saved.writeClock(output));
      }
      Server loaded;
      BIStream input(false, new StringFile(file->string()));
      file->release();
      const bool accepted = loaded.readClock(input) == ticks + 3 && loaded.tickCount == ticks;
      if (!accepted && refused++ < 3) ADD_FAILURE() << ticks << " ticks, " << before << " s before the tick";
      // And it goes on at its pace: a second of short frames is 15 ticks
      // of 0.07 s, give or take the tick the save was within.
      loaded.inGame = 1;
      for (int call = 0; call < 144; ++call) loaded.advanceTicks(1.0f / 144.0f);
      const std::int32_t ran = loaded.tickCount - ticks;
      if (accepted && (ran < 14 || ran > 16))
        ADD_FAILURE() << ticks << " ticks: " << ran << " ticks in a second";
    }
  }
  EXPECT_EQ(refused, 0);
}

// A network game's host ticks once a frame, so on a slow machine its time
// runs ahead of its ticks. Loaded, such a clock resumes at its tick: made
// up in one frame, the lag would run all its ticks at once and send a frame
// for every four of them (a damaged record's, a billion).
TEST(ServerClock, AClockThatLagsBehindItsTimeResumesAtItsTick) {
  const std::string record =
      ByteBuilder().header("<SSG>", 1).f32(1012.5f).f32(0.07f).f32(12.53f).i32(179).i32(181).bytes();
  Server loaded;
  BIStream input(false,
                 new StringFile(String::fromBytes(record.data(), static_cast<std::uint32_t>(record.size()))));
  ASSERT_EQ(loaded.readClock(input), 181);
  EXPECT_EQ(loaded.tickCount, 179);
  EXPECT_FLOAT_EQ(loaded.accumulatedTime, 12.53f);
  loaded.inGame = 1;
  loaded.advanceTicks(0.07f);
  EXPECT_EQ(loaded.tickCount, 180);
  loaded.advanceTicks(0.07f);
  EXPECT_EQ(loaded.tickCount, 181);
  EXPECT_EQ(loaded.nextFrameTick, 185);
}

// A host that has run long, or a game saved days into its clock, holds many
// seconds; a frame of a fast machine must still count. A second of frames at
// 144 a second is 15 ticks of 0.07 s (the first at once), however far on
// the clock is, whether it was resumed or loaded.
TEST(ServerClock, AClockFarOnStillTicksAtShortFrames) {
  struct Case {
    const char* name;
    std::int32_t ticks;
  };
  const Case cases[] = {
      {"fresh", 0},
      {"an hour on", 51429},
      {"36 hours on", 1851429},
      {"three days on", 3702858},
  };
  for (const Case& c : cases) {
    for (const bool fromRecord : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (fromRecord ? ", loaded" : ", resumed"));
      Server server;
      if (fromRecord) {
        const float time = static_cast<float>(c.ticks) * 0.07f;
        const std::string record = ByteBuilder()
                                       .header("<SSG>", 1)
                                       .f32(time)
                                       .f32(0.07f)
                                       .f32(time)
                                       .i32(c.ticks)
                                       .i32(c.ticks + 1)
                                       .bytes();
        BIStream input(false, new StringFile(String::fromBytes(record.data(),
                                                               static_cast<std::uint32_t>(record.size()))));
        ASSERT_EQ(server.readClock(input), c.ticks + 1);
      } else {
        server.resumeClock(c.ticks + 1);
      }
      ASSERT_EQ(server.tickCount, c.ticks);
      server.inGame = 1;
      for (int call = 0; call < 144; ++call) server.advanceTicks(1.0f / 144.0f);
      EXPECT_EQ(server.tickCount - c.ticks, 15);
      EXPECT_EQ(server.nextFrameTick, c.ticks + 17);
    }
  }
}

// A name or a chat line with control bytes reaches every peer with spaces
// in their place: a line break would fake a chat or log line of its own,
// 0x7F the colour marker of a sender in the chat lines.
TEST(ServerChat, ControlBytesInNamesAndLinesReachEveryPeerAsSpaces) {
  struct Case {
    const char* name;
    std::string sent;
    std::string relayed;
  };
  const Case cases[] = {
      {"a line break", "hi\nBob: give me your gun", "hi Bob: give me your gun"},
      {"a carriage return and a tab", "a\rb\tc", "a b c"},
      {"the colour marker and other low bytes", "x\x7Fy\x01z\x1F", "x y z "},
      {"printable and high bytes stay", "caf\xE9 ~!", "caf\xE9 ~!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostFixture host;
    RecordingPeer& speaker = host.addPeer();
    RecordingPeer& listener = host.addNamedPeer("listener");
    LobbyPlayer record = speaker.record("");
    record.setup.setName(String::fromBytes(c.sent.data(), static_cast<std::uint32_t>(c.sent.size())));
    speaker.send(encodePlayerInfo(record));
    ChatMessage chat;
    chat.text = String::fromBytes(c.sent.data(), static_cast<std::uint32_t>(c.sent.size()));
    speaker.send(encodeChat(chat));
    host.pump();
    const std::string kept = c.relayed.substr(0, PlayerSetup::nameSize - 1);
    for (RecordingPeer* peer : {&speaker, &listener}) {
      EXPECT_EQ(namesIn(peer->lastList()), (std::vector<std::string>{kept, "listener"}));
      const std::vector<std::string> lines = peer->received(messageChatToAll);
      ASSERT_EQ(lines.size(), 1u);
      ChatMessage got;
      ASSERT_TRUE(decodeChat(lines[0].data(), static_cast<std::int32_t>(lines[0].size()), got));
      EXPECT_EQ(std::string(got.text.text(), got.text.length()), c.relayed);
    }
  }
}

// A player who floods the host with chat lines or lobby records has its
// second's worth relayed and the rest dropped, warned of once a flood; a
// line too long for the chat entry goes out cut; the others chat on.
TEST(ServerChat, APlayerWhoFloodsTheLobbyHasItsSecondsWorthRelayed) {
  ManualClock clock;
  ReportCapture warnings;
  HostFixture host;
  RecordingPeer& flooder = host.addNamedPeer("flooder");
  RecordingPeer& listener = host.addNamedPeer("listener");
  const std::size_t listsBefore = listener.received(messagePlayerList).size();
  // The joins' records were a second ago.
  clock.advance(1000);
  constexpr int allowed = Server::maxLobbyMessagesPerSecond;
  ChatMessage chat;
  chat.text = String(std::string(0xFFFF, 'w').c_str());
  for (int second = 0; second < 3; ++second) {
    for (int i = 0; i < 100; ++i) {
      flooder.send(encodeChat(chat));
      flooder.send(encodePlayerInfo(flooder.record("flooder", i % 2 == 0 ? 3 : 4)));
    }
    host.pump();
    clock.advance(second < 2 ? 999 : 1000);
  }
  // Seconds 1 and 2 run from the first message on: 999 ms after it the
  // second has not yet passed.
  ChatMessage other;
  other.text = "still here";
  listener.send(encodeChat(other));
  host.pump();
  const std::vector<std::string> lines = listener.received(messageChatToAll);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(2 * allowed + 1));
  ChatMessage got;
  ASSERT_TRUE(decodeChat(lines[0].data(), static_cast<std::int32_t>(lines[0].size()), got));
  EXPECT_EQ(got.text.length(), Server::maxChatBytes);
  EXPECT_EQ(listener.received(messagePlayerList).size(), listsBefore + 2 * allowed);
  EXPECT_EQ(warnings.countContaining("chat lines a second"), 1u);
  EXPECT_EQ(warnings.countContaining("lobby records a second"), 1u);

  // After a quiet second the next flood is warned of again.
  clock.advance(2000);
  for (int i = 0; i <= allowed; ++i) flooder.send(encodeChat(other));
  host.pump();
  EXPECT_EQ(listener.received(messageChatToAll).size(), static_cast<std::size_t>(3 * allowed + 1));
  EXPECT_EQ(warnings.countContaining("chat lines a second"), 2u);
}

// Who hears a chat line: a table of senders, kinds and targets over a
// lobby of five players, with and without a World, in the lobby and in
// play.
TEST(ServerChat, TheRoutingTable) {
  enum WorldState { noWorld, freshWorld, lastGamesWorld, worldInPlay };
  struct Case {
    const char* name;
    int sender;  // index of the sending peer
    MessageId id;
    std::int16_t target;
    WorldState world;
    std::set<int> hearers;
  };
  // Peers 0..4: teams 1, 1, 2, 2, 1; 3 and 4 are observers; 4's World
  // player is no observer (in play the World holds over the lobby).
  const Case cases[] = {
      {"to all", 0, messageChatToAll, 0, noWorld, {0, 1, 2, 3, 4}},
      {"to all, a target is ignored", 0, messageChatToAll, 5, noWorld, {0, 1, 2, 3, 4}},
      {"to a team", 0, messageChatToTeam, 2, noWorld, {2, 3}},
      {"to a team 0 is to all", 1, messageChatToTeam, 0, noWorld, {0, 1, 2, 3, 4}},
      {"to a player with a target goes nowhere", 0, messageChatToPlayer, 3, noWorld, {}},
      {"to a player without a target is to all", 0, messageChatToPlayer, 0, noWorld, {0, 1, 2, 3, 4}},
      {"an observer reaches observers only", 3, messageChatToAll, 0, noWorld, {3, 4}},
      {"an observer's team line reaches its observers", 3, messageChatToTeam, 2, noWorld, {3}},
      {"in play the team comes from the World", 0, messageChatToTeam, 1, worldInPlay, {0, 1, 2, 4}},
      {"in play the observer flag is the World's", 4, messageChatToAll, 0, worldInPlay, {0, 1, 2, 3, 4}},
      {"an observer in play: the World's observers", 3, messageChatToAll, 0, worldInPlay, {3}},
      // In the lobby the World holds a fresh World's players, connected to
      // nobody, or the last game's sides: the lobby's records decide.
      {"a fresh World in the lobby holds nobody's team", 0, messageChatToTeam, 1, freshWorld, {0, 1, 4}},
      {"in the lobby the team comes from the lobby", 0, messageChatToTeam, 1, lastGamesWorld, {0, 1, 4}},
      {"in the lobby the observer flag comes from the lobby", 4, messageChatToAll, 0, lastGamesWorld, {3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostFixture host;
    std::vector<RecordingPeer*> peers;
    const std::int16_t teams[] = {1, 1, 2, 2, 1};
    for (int i = 0; i < 5; ++i) {
      RecordingPeer& peer = host.addPeer();
      LobbyPlayer record = peer.record(formatString("p%d", i).text(), i);
      record.team = teams[i];
      record.setup.observer = i >= 3 ? 1 : 0;
      peer.send(encodePlayerInfo(record));
      peers.push_back(&peer);
    }
    host.pump();
    std::unique_ptr<WorldScope> scope;
    host.server.inGame = c.world == worldInPlay ? 1 : 0;
    if (c.world != noWorld) scope = std::make_unique<WorldScope>();
    if (c.world == lastGamesWorld || c.world == worldInPlay) {
      scope->world.players.resize(5);
      for (int i = 0; i < 5; ++i) {
        Player& player = scope->world.players[static_cast<std::size_t>(i)];
        player.setup = host.server.players[static_cast<std::size_t>(i)].setup;
        // In the World, 2 is on team 1 and 4 watches no longer.
        player.team = static_cast<std::uint16_t>(i == 2 ? 1 : teams[i]);
        player.setup.observer = i == 3 ? 1 : 0;
      }
    }
    ChatMessage chat;
    chat.id = c.id;
    chat.target = c.target;
    chat.text = "hello";
    peers[static_cast<std::size_t>(c.sender)]->send(encodeChat(chat));
    host.pump();
    std::set<int> heard;
    for (int i = 0; i < 5; ++i) {
      for (const std::string& message : peers[static_cast<std::size_t>(i)]->messages) {
        ChatMessage got;
        const std::int32_t id = messageIdOf(message.data(), static_cast<std::int32_t>(message.size()));
        if (id < 300 || id > 302) continue;
        ASSERT_TRUE(decodeChat(message.data(), static_cast<std::int32_t>(message.size()), got));
        EXPECT_EQ(got.sender, peers[static_cast<std::size_t>(c.sender)]->playerNumber);
        EXPECT_EQ(got.text, "hello");
        heard.insert(i);
      }
    }
    EXPECT_EQ(heard, c.hearers);
  }
}

}  // namespace
