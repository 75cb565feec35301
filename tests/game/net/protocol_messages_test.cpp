/*
 * Checks the bytes of the game's network messages in both directions. Expected images are
 * assembled by hand with ByteBuilder and compared with what the encoders return, which pins the
 * layouts. The decoder test then feeds encoder output back in, so it relies on the layouts pinned
 * before it. Two further tests cover names that fill or overflow their fixed fields and a table of
 * well-formed and malformed messages for the validator. ReportCapture collects the warnings,
 * because whether a refusal is reported is part of what is tested.
 */
#include "game/net/protocol_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/net/command_frame.h"
#include "tests/game/net/net_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

using net_test::ByteBuilder;
using net_test::sampleCommand;
using net_test::sampleCommandImage;
using net_test::text;

// A 52-byte lobby record and its team, written from the layout.
ByteBuilder& setupImage(ByteBuilder& out, const std::string& name32, std::uint32_t networkId,
                        std::int32_t number, std::int32_t colour, std::int32_t team) {
  // The eight leading bytes are fixed and fit only what samplePlayer sets, so the two must change
  // together. With a 32-byte name and three four-byte numbers they make 52 bytes, and the two-byte
  // team brings a listed player to 54. The name is written as given, so it must already be padded
  // to 32.
  return out.u8(1)
      .u8(0)
      .u8(1)
      .u8(0)
      .u8(1)
      .u8(0)
      .u8(1)
      .u8(3)
      .raw(name32)
      .u32(networkId)
      .i32(number)
      .i32(colour)
      .i16(team);
}

// Resizing fills the rest with zeros: "Ann" in a field of 32 is followed by 29 of them. A text as
// long as the field or longer would leave no zero at its end.
std::string padded(const std::string& text, std::size_t size) {
  std::string field = text;
  field.resize(size, '\0');
  return field;
}

// Counterpart of setupImage: the flags and spawn choice set here are the ones and the 3 written
// there. The four bytes of the network id all differ, so a wrong byte order shows in the
// comparison.
LobbyPlayer samplePlayer(const char* name, std::int32_t number, std::int16_t team) {
  LobbyPlayer player;
  player.setup.present = 1;
  player.setup.filesReceived = 1;
  player.setup.observer = 1;
  player.setup.human = 1;
  player.setup.spawnChoice = 3;
  player.setup.setName(name);
  player.setup.networkId = 0xdeadbeefu;
  player.setup.playerNumber = number;
  player.setup.colour = 15;
  player.team = team;
  return player;
}

// Fields not assigned here keep the defaults of GameSettings.
GameSettings sampleSettings() {
  GameSettings settings;
  settings.randomSeed = 99;
  settings.ctbSpeed = 1.5f;
  settings.hardCore = true;
  settings.turnBasedTimeLimit = 30;
  settings.gameTimeLimit = 600.0f;
  return settings;
}

// The record comes from toRecord itself, so the images built with it pin where the settings lie in
// a player list and that they take 58 bytes, not the order of the fields inside.
std::string settingsBytes(const GameSettings& settings) {
  const GameSettings::Record record = settings.toRecord();
  return std::string(record.begin(), record.end());
}

// Three things are checked for a message: its bytes, its length as a separately written number,
// and that checkMessage accepts what the encoder made.
TEST(ProtocolMessages, EncodersWriteTheLayoutsAndTheirLengths) {
  const Command commands[] = {sampleCommand(1), sampleCommand(2)};
  ByteBuilder twoCommands;
  // Id 2 and a two-byte count make a header of 6 bytes. At 27 bytes a command, two commands give 6
  // + 54 = 60.
  twoCommands.i32(2).u16(2);
  sampleCommandImage(twoCommands, 1);
  sampleCommandImage(twoCommands, 2);

  ByteBuilder playerInfo;
  // The id is written first and the same builder is passed on, so the record follows it directly:
  // 4 + 54 = 58 bytes.
  setupImage(playerInfo.i32(100), padded("Ann", 32), 0xdeadbeefu, 4, 15, -3);

  PlayerListMessage noPlayers;
  noPlayers.settings = sampleSettings();
  noPlayers.missionName = "missions/demo.msn";
  noPlayers.lobbyReset = 1;
  // Copied before launching is set, so the two lists differ in the launching byte, the count and
  // the players.
  PlayerListMessage twoPlayers = noPlayers;
  twoPlayers.launching = 1;
  twoPlayers.players = {samplePlayer("Ann", 4, -3), samplePlayer("Bo", 5, 2)};
  ByteBuilder listHeader;
  // The fixed part of a player list: 4 for the id, 58 for the settings, 260 for the mission name,
  // one byte each for lobbyReset and launching, and 4 for the count, 328 in all.
  listHeader.i32(201)
      .raw(settingsBytes(sampleSettings()))
      .raw(padded("missions/demo.msn", 260))
      .u8(1)
      .u8(0)
      .i32(0);
  ByteBuilder fullList;
  fullList.i32(201)
      .raw(settingsBytes(sampleSettings()))
      .raw(padded("missions/demo.msn", 260))
      .u8(1)
      .u8(1)
      .i32(2);
  setupImage(fullList, padded("Ann", 32), 0xdeadbeefu, 4, 15, -3);
  setupImage(fullList, padded("Bo", 32), 0xdeadbeefu, 5, 15, 2);

  // The empty name in the middle still takes its four-byte length. The body is 8 + (4 + 14) + 4 +
  // (4 + 1) = 35 bytes.
  FilesMessage files{7, {"entities/a.ent", "", "b"}};
  const std::string filesBody =
      ByteBuilder().i32(7).i32(3).string("entities/a.ent").string("").string("b").bytes();
  // A player without files still has a block of 8 bytes: its number and a count of zero.
  const std::string otherBody = ByteBuilder().i32(8).i32(0).bytes();

  ChatMessage chat;
  chat.id = messageChatToTeam;
  chat.target = 2;
  // A negative and a positive part show that both halves of the handle are stored in two bytes
  // each, after the text length.
  chat.speaker = EntityHandle(-5, 300);
  chat.text = "hello";
  // Left at its defaults, which the table below expects to be encoded as id 302 with zeros after
  // it, 16 bytes without text.
  ChatMessage emptyChat;

  struct Case {
    const char* name;
    MessageBytes encoded;
    std::string expected;
    std::size_t length;
  };
  // Lengths are spelled out as sums so that a changed field can be traced. The host's files
  // message, for instance, is an 8-byte head, then 4 + 35 and 4 + 8 for the two length-prefixed
  // blocks, 59 bytes.
  const Case cases[] = {
      {"commands, none", encodeCommands(commands, 0), ByteBuilder().i32(2).u16(0).bytes(), 6},
      {"commands, two", encodeCommands(commands, 2), twoCommands.bytes(), 6 + 2 * 27},
      {"player info", encodePlayerInfo(samplePlayer("Ann", 4, -3)), playerInfo.bytes(), 58},
      {"version", encodeVersion(3), ByteBuilder().i32(200).i32(3).i32(117).i32(117).bytes(), 16},
      {"player list, nobody", encodePlayerList(noPlayers), listHeader.bytes(), 328},
      {"player list, two", encodePlayerList(twoPlayers), fullList.bytes(), 328 + 2 * 54},
      {"kicked", encodeSignal(messageKicked), ByteBuilder().i32(202).bytes(), 4},
      {"start", encodeStartGame(32767), ByteBuilder().i32(203).i32(32767).bytes(), 8},
      {"files from a client", encodeFiles(files), ByteBuilder().i32(204).raw(filesBody).bytes(),
       12 + (4 + 14) + 4 + (4 + 1)},
      {"files from the host",
       encodeCollectedFiles({MessageBytes(filesBody.begin(), filesBody.end()),
                             MessageBytes(otherBody.begin(), otherBody.end())}),
       ByteBuilder().i32(204).i32(2).string(filesBody).string(otherBody).bytes(), 8 + (4 + 35) + (4 + 8)},
      {"loaded", encodeSignal(messageLoaded), ByteBuilder().i32(205).bytes(), 4},
      {"begin play", encodeSignal(messageBeginPlay), ByteBuilder().i32(206).bytes(), 4},
      {"chat to a team", encodeChat(chat),
       ByteBuilder().i32(301).i32(0).i16(2).u16(5).i16(-5).u16(300).raw("hello").bytes(), 16 + 5},
      {"empty chat", encodeChat(emptyChat), ByteBuilder().i32(302).i32(0).i16(0).u16(0).i16(0).u16(0).bytes(),
       16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text(c.encoded), c.expected);
    EXPECT_EQ(c.encoded.size(), c.length);
    // Id 204 has two layouts: a client sends its number and file names, the host sends a list of
    // such blocks. The sender selects the layout, so the collected form must be checked as the
    // host's. The other messages here are expected to pass as a client's, even those a host would
    // send, such as the start.
    EXPECT_EQ(checkMessage(
                  c.encoded.data(), static_cast<std::int32_t>(c.encoded.size()),
                  std::string(c.name) == "files from the host" ? MessageSender::host : MessageSender::client),
              MessageCheck::valid);
  }
}

TEST(ProtocolMessages, DecodersGiveBackWhatWasEncoded) {
  // Stays in force for the whole test: nothing may be reported up to the check for an empty
  // capture, and the two refusals after it are then counted from zero.
  ReportCapture warnings;
  std::vector<Command> commands;
  const Command sent[] = {sampleCommand(3), sampleCommand(4), sampleCommand(5)};
  const MessageBytes commandsMessage = encodeCommands(sent, 3);
  ASSERT_TRUE(
      decodeCommands(commandsMessage.data(), static_cast<std::int32_t>(commandsMessage.size()), commands));
  EXPECT_EQ(commands, std::vector<Command>(std::begin(sent), std::end(sent)));

  LobbyPlayer player;
  const MessageBytes info = encodePlayerInfo(samplePlayer("Ann", 4, -3));
  ASSERT_TRUE(decodePlayerInfo(info.data(), static_cast<std::int32_t>(info.size()), player));
  EXPECT_EQ(player, samplePlayer("Ann", 4, -3));
  EXPECT_EQ(player.setup.getName(), "Ann");

  VersionMessage version;
  const MessageBytes versionMessage = encodeVersion(12);
  ASSERT_TRUE(decodeVersion(versionMessage.data(), 16, version));
  EXPECT_EQ(version.playerNumber, 12);
  EXPECT_EQ(version.version, 117);
  EXPECT_EQ(version.versionAgain, 117);

  PlayerListMessage list;
  list.settings = sampleSettings();
  list.missionName = "m.msn";
  list.lobbyReset = 1;
  list.launching = 1;
  list.players = {samplePlayer("Ann", 4, -3), samplePlayer("Bo", 5, 2)};
  const MessageBytes listMessage = encodePlayerList(list);
  PlayerListMessage back;
  ASSERT_TRUE(decodePlayerList(listMessage.data(), static_cast<std::int32_t>(listMessage.size()), back));
  EXPECT_EQ(back.settings, list.settings);
  EXPECT_EQ(back.missionName, "m.msn");
  EXPECT_EQ(back.lobbyReset, 1);
  EXPECT_EQ(back.launching, 1);
  EXPECT_EQ(back.players, list.players);
  EXPECT_TRUE(back.playersListed);

  // Shorter than its players: the header stands, no player is listed.
  PlayerListMessage shortForm;
  // The old entry is there to prove that the decoder clears the list instead of leaving earlier
  // players in place.
  shortForm.players = {samplePlayer("Old", 1, 0)};
  // The whole message is 328 + 2 * 54 = 436 bytes, so 435 is one byte short of the second player.
  // The first player, though complete, is not listed either.
  ASSERT_TRUE(decodePlayerList(listMessage.data(), 328 + 54 + 53, shortForm));
  EXPECT_FALSE(shortForm.playersListed);
  EXPECT_TRUE(shortForm.players.empty());
  EXPECT_EQ(shortForm.missionName, "m.msn");
  EXPECT_EQ(shortForm.settings, list.settings);

  std::int32_t seed = 0;
  const MessageBytes start = encodeStartGame(4321);
  ASSERT_TRUE(decodeStartGame(start.data(), 8, seed));
  EXPECT_EQ(seed, 4321);

  const FilesMessage mine{6, {"entities/x.ent", "entities/y.ent"}};
  const FilesMessage theirs{9, {}};
  FilesMessage files;
  const MessageBytes filesMessage = encodeFiles(mine);
  ASSERT_TRUE(decodeFiles(filesMessage.data(), static_cast<std::int32_t>(filesMessage.size()), files));
  EXPECT_EQ(files, mine);
  const MessageBytes theirsMessage = encodeFiles(theirs);
  // fileBlockOf turns a client's message into the block that encodeCollectedFiles takes, the body
  // without the id. The blocks must come back in the order given, including the one with no files.
  const MessageBytes collected = encodeCollectedFiles(
      {fileBlockOf(filesMessage.data(), static_cast<std::int32_t>(filesMessage.size())),
       fileBlockOf(theirsMessage.data(), static_cast<std::int32_t>(theirsMessage.size()))});
  std::vector<FilesMessage> all;
  ASSERT_TRUE(decodeCollectedFiles(collected.data(), static_cast<std::int32_t>(collected.size()), all));
  EXPECT_EQ(all, (std::vector<FilesMessage>{mine, theirs}));

  ChatMessage chat;
  chat.id = messageChatToPlayer;
  chat.sender = 3;
  chat.target = -7;
  chat.speaker = EntityHandle(2, 40);
  // The zero byte in the middle shows that the text is carried by its stored length and does not
  // end at the first zero.
  chat.text = String::fromBytes("a\0b", 3);
  const MessageBytes chatMessage = encodeChat(chat);
  ChatMessage chatBack;
  ASSERT_TRUE(decodeChat(chatMessage.data(), static_cast<std::int32_t>(chatMessage.size()), chatBack));
  EXPECT_EQ(chatBack.id, messageChatToPlayer);
  EXPECT_EQ(chatBack.sender, 3);
  EXPECT_EQ(chatBack.target, -7);
  EXPECT_EQ(chatBack.speaker, chat.speaker);
  EXPECT_EQ(chatBack.text, chat.text);
  EXPECT_TRUE(warnings.empty());

  // A decoder refuses a message of another id, with a warning.
  EXPECT_FALSE(decodeStartGame(versionMessage.data(), 16, seed));
  EXPECT_FALSE(decodeChat(start.data(), 8, chatBack));
  // One warning for each of the two refused messages; the version message and the start were
  // intact, merely of another kind.
  EXPECT_EQ(warnings.count(), 2u);
}

TEST(ProtocolMessages, NamesAlwaysEndInsideTheirFields) {
  // A mission name of 259 characters leaves exactly one zero byte; a longer
  // one is cut to 259.
  for (const std::size_t size : {259u, 300u}) {
    SCOPED_TRACE(size);
    PlayerListMessage list;
    list.missionName = String(std::string(size, 'm').c_str());
    const MessageBytes message = encodePlayerList(list);
    // The mission name starts after the id and the settings, 4 + 58 = 62.
    const std::string field = text(message).substr(62, 260);
    EXPECT_EQ(field, std::string(259, 'm') + std::string(1, '\0'));
    PlayerListMessage back;
    ASSERT_TRUE(decodePlayerList(message.data(), static_cast<std::int32_t>(message.size()), back));
    EXPECT_EQ(back.missionName.length(), 259u);
  }

  // Received without any zero byte, the mission name and the player name
  // still end at their fields' last bytes.
  ByteBuilder unterminated;
  // All 260 bytes of the name are filled, so the decoder has to give up the last one for the
  // terminator, leaving 259 characters.
  unterminated.i32(201).raw(settingsBytes(GameSettings())).raw(std::string(260, 'x')).u8(0).u8(0).i32(1);
  setupImage(unterminated, std::string(32, 'n'), 1, 2, 3, 4);
  PlayerListMessage list;
  ASSERT_TRUE(
      decodePlayerList(unterminated.bytes().data(), static_cast<std::int32_t>(unterminated.size()), list));
  EXPECT_EQ(list.missionName, String(std::string(259, 'x').c_str()));
  ASSERT_EQ(list.players.size(), 1u);
  // The 32 bytes received become 31 characters, and the number read after them shows that ending
  // the name did not disturb the next fields.
  EXPECT_EQ(list.players[0].setup.getName(), String(std::string(31, 'n').c_str()));
  EXPECT_EQ(list.players[0].setup.name[31], 0);
  EXPECT_EQ(list.players[0].setup.playerNumber, 2);

  PlayerSetup setup;
  setup.setName("A name far longer than thirty-one characters");
  EXPECT_EQ(setup.getName(), "A name far longer than thirty-o");
  // Overwrites the terminator that setName left, so write has to supply one itself. In the record
  // the name follows the eight leading bytes, which puts its last byte at 8 + 31.
  setup.name.fill('z');
  std::uint8_t bytes[PlayerSetup::recordSize];
  setup.write(bytes);
  EXPECT_EQ(bytes[8 + 31], 0);
}

TEST(ProtocolMessages, TheValidatorRefusesEveryMalformedShape) {
  // A frame header is six numbers, 24 bytes, with the command count at offset 12. One command of
  // 27 bytes follows, so the count of 1 agrees with the length. The altered frames in the table
  // start from this one.
  const std::string frame =
      ByteBuilder().i32(1).i32(0).i32(0).i32(1).i32(5).i32(1).raw(std::string(27, 'c')).bytes();
  const std::string files = ByteBuilder().i32(204).i32(7).i32(2).string("ab").string("c").bytes();
  // The same shape as a client's files message without its id, as it stands inside the host's
  // collected message.
  const std::string block = ByteBuilder().i32(7).i32(1).string("ab").bytes();
  const std::string collected = ByteBuilder().i32(204).i32(1).string(block).bytes();
  // The player count lies at offset 324, after 4 + 58 + 260 + 2 bytes, and the fixed part ends at
  // 328. One player of 54 bytes makes 382.
  const std::string list =
      ByteBuilder().i32(201).raw(std::string(58 + 260 + 2, '\0')).i32(1).raw(std::string(54, 'p')).bytes();
  using M = MessageCheck;
  const MessageSender client = MessageSender::client;
  const MessageSender host = MessageSender::host;
  struct Case {
    const char* name;
    std::string bytes;
    MessageSender from;
    MessageCheck check;
  };
  // Most malformed entries change one thing about a valid shape: a count, a length or the end. A
  // player list is the lenient case: with its 328-byte head whole it is valid even without the
  // players it counts, matching the short form the decoder accepts, but a byte too many is
  // refused. The huge and negative counts must be refused although no such number of entries could
  // fit in the message.
  const Case cases[] = {
      {"three bytes", "\x01\x00\x00", host, M::malformed},
      {"an unknown id", ByteBuilder().i32(999).bytes(), host, M::unknownId},
      {"a reserved id", ByteBuilder().i32(-100).i32(0).bytes(), host, M::unknownId},
      {"a frame", frame, host, M::valid},
      {"a frame over-counted", ByteBuilder().raw(frame.substr(0, 12)).i32(2).raw(frame.substr(16)).bytes(),
       host, M::malformed},
      {"a frame cut", frame.substr(0, frame.size() - 1), host, M::malformed},
      {"commands", ByteBuilder().i32(2).u16(1).raw(std::string(27, 'c')).bytes(), client, M::valid},
      {"commands over-counted", ByteBuilder().i32(2).u16(2).raw(std::string(27, 'c')).bytes(), client,
       M::malformed},
      {"commands without a count", ByteBuilder().i32(2).u8(0).bytes(), client, M::malformed},
      {"player info short", ByteBuilder().i32(100).raw(std::string(53, 'p')).bytes(), client, M::malformed},
      {"player info long", ByteBuilder().i32(100).raw(std::string(55, 'p')).bytes(), client, M::malformed},
      {"version short", ByteBuilder().i32(200).i32(1).i32(117).bytes(), host, M::malformed},
      {"version long", ByteBuilder().i32(200).i32(1).i32(117).i32(117).u8(0).bytes(), host, M::malformed},
      {"player list", list, host, M::valid},
      {"player list without its players", list.substr(0, 328), host, M::valid},
      {"player list header cut", list.substr(0, 327), host, M::malformed},
      {"player list longer than its players", list + "p", host, M::malformed},
      {"player list with a negative count", ByteBuilder().raw(list.substr(0, 324)).i32(-1).bytes(), host,
       M::malformed},
      {"kicked with a tail", ByteBuilder().i32(202).u8(0).bytes(), host, M::malformed},
      {"start short", ByteBuilder().i32(203).u16(0).bytes(), host, M::malformed},
      {"loaded with a tail", ByteBuilder().i32(205).i32(0).bytes(), client, M::malformed},
      {"begin play with a tail", ByteBuilder().i32(206).u8(1).bytes(), host, M::malformed},
      {"files", files, client, M::valid},
      {"files over-counted", ByteBuilder().i32(204).i32(7).i32(3).string("ab").string("c").bytes(), client,
       M::malformed},
      {"files with a huge count", ByteBuilder().i32(204).i32(7).i32(0x7fffffff).string("ab").bytes(), client,
       M::malformed},
      {"files with a negative count", ByteBuilder().i32(204).i32(7).i32(-1).bytes(), client, M::malformed},
      {"a file name past the end", ByteBuilder().i32(204).i32(7).i32(1).i32(3).raw("ab").bytes(), client,
       M::malformed},
      {"a negative name length", ByteBuilder().i32(204).i32(7).i32(1).i32(-1).bytes(), client, M::malformed},
      {"files with a tail", files + "!", client, M::malformed},
      {"files without a count", ByteBuilder().i32(204).i32(7).bytes(), client, M::malformed},
      {"collected files", collected, host, M::valid},
      {"collected files are not a client's", collected, client, M::malformed},
      {"no collected files", ByteBuilder().i32(204).i32(0).bytes(), host, M::valid},
      {"collected files over-counted", ByteBuilder().i32(204).i32(2).string(block).bytes(), host,
       M::malformed},
      {"a block past the end", ByteBuilder().i32(204).i32(1).i32(100).raw(block).bytes(), host, M::malformed},
      {"a block over-counted inside",
       ByteBuilder().i32(204).i32(1).string(ByteBuilder().i32(7).i32(2).string("ab").bytes()).bytes(), host,
       M::malformed},
      {"a block shorter than its header", ByteBuilder().i32(204).i32(1).string("1234567").bytes(), host,
       M::malformed},
      {"chat", ByteBuilder().i32(302).i32(0).i16(0).u16(2).i32(0).raw("hi").bytes(), client, M::valid},
      {"chat over-counted", ByteBuilder().i32(301).i32(0).i16(0).u16(3).i32(0).raw("hi").bytes(), client,
       M::malformed},
      {"chat with a tail", ByteBuilder().i32(300).i32(0).i16(0).u16(1).i32(0).raw("hi").bytes(), host,
       M::malformed},
      {"chat header cut", ByteBuilder().i32(302).i32(0).i16(0).u16(0).u16(0).bytes(), client, M::malformed},
  };
  ReportCapture warnings;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto length = static_cast<std::int32_t>(c.bytes.size());
    EXPECT_EQ(checkMessage(c.bytes.data(), length, c.from), c.check);
    // Drops whatever was captured before, so that the count below belongs to validateMessage
    // alone.
    warnings.clear();
    EXPECT_EQ(validateMessage(c.bytes.data(), length, c.from), c.check == M::valid);
    // Malformed messages are reported once. An unknown id is refused as well, but without a
    // warning.
    EXPECT_EQ(warnings.count(), c.check == M::malformed ? 1u : 0u);
  }
}

}  // namespace
