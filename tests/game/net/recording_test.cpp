#include "game/net/recording.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/file/compress_file.h"
#include "engine/file/manager/file_manager.h"
#include "engine/file/ram_file.h"
#include "engine/file/string_file.h"
#include "engine/file/uncompress_file.h"
#include "engine/report/exception.h"
#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"
#include "engine/time/time_manager.h"
#include "game/gui/game_main.h"
#include "game/net/client.h"
#include "game/world/player.h"
#include "platform/dplay/dplay_wire.h"
#include "tests/engine/file/win32/disk_test_support.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/environment_scope.h"
#include "tests/support/replay_bytes.h"
#include "tests/support/report_capture.h"
#include "tests/support/squad_member.h"
#include "tests/support/test_network.h"
#include "tools/keztool/recording_writer.h"

namespace {

Command stopBy(std::uint16_t issuer) {
  Command command;
  command.opcode = static_cast<std::uint8_t>(CommandType::Stop);
  command.issuer = issuer;
  return command;
}

// A frame as the host sends it: the header (id 1, reserved 0, seed, count,
// next tick, tick) and the commands.
std::unique_ptr<CommandFrame> makeFrame(std::int32_t tick, std::int32_t seed, std::int32_t commands,
                                        std::uint16_t issuer = 1) {
  auto frame = std::make_unique<CommandFrame>();
  for (std::int32_t i = 0; i < commands; ++i) frame->append(stopBy(issuer));
  MessageBytes message(frame->data(), frame->data() + frame->messageLength());
  storeLE32(message.data() + 8, std::uint32_t(seed));
  storeLE32(message.data() + 16, std::uint32_t(tick + 4));
  storeLE32(message.data() + 20, std::uint32_t(tick));
  auto copy = std::make_unique<CommandFrame>();
  EXPECT_TRUE(copy->copyFrom(message.data(), std::int32_t(message.size())));
  return copy;
}

void fill(Recording& recording, const std::vector<std::int32_t>& commandCounts) {
  PlayerListMessage list;
  list.missionName = "missions/sample.mis";
  recording.playerListBlock = encodePlayerList(list);
  recording.startBlock = encodeStartGame(321);
  recording.filesBlock = encodeCollectedFiles({});
  std::int32_t tick = 1;
  for (std::int32_t n : commandCounts) {
    recording.frames.push_back(makeFrame(tick, 1000 + tick, n));
    tick += 4;
  }
}

// A replay whose body is the given bytes, under the given header.
std::string replayWithBody(const std::string& body, const char* tag = Recording::tag,
                           std::int32_t version = Recording::version) {
  StringFile file;
  {
    BOStream header(true, &file);
    BinaryHeader(tag, version).write(header);
  }
  CompressFile compressor;
  EXPECT_TRUE(compressor.open(&file, 65536));
  compressor.write(body.data(), std::int32_t(body.size()));
  compressor.close();
  return std::string(file.string().text(), file.string().length());
}

std::string u32(std::uint32_t value) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[std::size_t(i)] = char(value >> (8 * i));
  return out;
}

TEST(Recording, FramesRoundTripWhateverTheirCommandCounts) {
  const std::vector<std::vector<std::int32_t>> cases = {{}, {0}, {0, 0, 0}, {1}, {1000, 0, 3}};
  for (const auto& counts : cases) {
    SCOPED_TRACE(counts.size());
    Recording original;
    fill(original, counts);
    Recording back;
    ASSERT_TRUE(readReplayBytes(replayBytes(original), back));
    EXPECT_EQ(back.playerListBlock, original.playerListBlock);
    EXPECT_EQ(back.startBlock, original.startBlock);
    EXPECT_EQ(back.filesBlock, original.filesBlock);
    ASSERT_EQ(back.frames.size(), counts.size());
    for (std::size_t i = 0; i < counts.size(); ++i) {
      EXPECT_EQ(back.frames[i]->commandCount(), counts[i]);
      EXPECT_EQ(back.frames[i]->frameTick(), original.frames[i]->frameTick());
      EXPECT_EQ(back.frames[i]->randomSeed(), original.frames[i]->randomSeed());
      const MessageBytes a(back.frames[i]->data(), back.frames[i]->data() + back.frames[i]->messageLength());
      const MessageBytes b(original.frames[i]->data(),
                           original.frames[i]->data() + original.frames[i]->messageLength());
      EXPECT_EQ(a, b);
    }
  }
}

TEST(Recording, AFrameOfNoCommandsIsItsCountAndItsHeader) {
  Recording recording;
  fill(recording, {0});
  const std::string file = replayBytes(recording);
  // The body as stored: header, then the compressed body.
  const std::string header = std::string(Recording::tag) + '\0' + "2" + '\0';
  ASSERT_EQ(file.substr(0, header.size()), header);
  std::vector<std::uint8_t> packed(file.begin() + std::ptrdiff_t(header.size()), file.end());
  RamFile source;
  source.open(packed.data(), std::int32_t(packed.size()));
  UncompressFile body;
  ASSERT_TRUE(body.open(&source, 65536));
  std::string plain(std::size_t(body.size()), '\0');
  ASSERT_EQ(body.read(plain.data(), std::int32_t(plain.size())), body.size());
  std::size_t at = 0;
  for (const MessageBytes* block :
       {&recording.playerListBlock, &recording.startBlock, &recording.filesBlock}) {
    EXPECT_EQ(plain.substr(at, 4), u32(std::uint32_t(block->size())));
    at += 4 + block->size();
  }
  EXPECT_EQ(plain.substr(at, 4), u32(1));
  EXPECT_EQ(plain.substr(at + 4, 4), u32(0)) << "the frame's count";
  EXPECT_EQ(plain.substr(at + 8, 4), u32(1)) << "the header's id";
  EXPECT_EQ(plain.substr(at + 20, 4), u32(0)) << "the header's count";
  EXPECT_EQ(plain.size(), at + 4 + 4 + 24) << "nothing after the 24-byte header";
}

TEST(Recording, AnotherTagOrVersionWarnsFailsAndKeepsNoFrames) {
  Recording good;
  fill(good, {2});
  const std::string body = replayBytes(good).substr(std::string(Recording::tag).size() + 3);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"another tag", replayWithBody("", "<record>", 2)},
      {"version 1", replayWithBody("", Recording::tag, 1)},
      {"version 3", replayWithBody("", Recording::tag, 3)},
      {"no header", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReportCapture warnings;
    Recording recording;
    fill(recording, {1, 1});
    EXPECT_FALSE(readReplayBytes(c.bytes, recording));
    EXPECT_TRUE(recording.frames.empty());
    EXPECT_EQ(warnings.countContaining("not a recording"), 1u);
  }
}

TEST(Recording, LengthsAndCountsBeyondTheBodyFailWithoutFrames) {
  const std::string list = u32(8) + u32(201) + u32(0);
  const std::string start = u32(8) + u32(203) + u32(5);
  const std::string files = u32(8) + u32(204) + u32(0);
  const std::string emptyFrame = u32(0) + u32(1) + u32(0) + u32(9) + u32(0) + u32(5) + u32(1);
  const struct {
    const char* name;
    std::string body;
    bool ok;
  } cases[] = {
      {"a whole body", list + start + files + u32(1) + emptyFrame, true},
      {"a block length of 4 GB", u32(0xFFFFFFF0u) + u32(201), false},
      {"a block length one past the body", u32(9) + u32(201) + u32(0), false},
      {"a frame count of 4 billion", list + start + files + u32(0xFFFFFFFFu) + emptyFrame, false},
      {"one frame more than there are", list + start + files + u32(2) + emptyFrame, false},
      {"a frame of 1001 commands", list + start + files + u32(1) + u32(1001) + emptyFrame.substr(4), false},
      {"a frame whose header count disagrees",
       list + start + files + u32(1) + u32(0) + u32(1) + u32(0) + u32(9) + u32(3) + u32(5) + u32(1), false},
      {"a frame whose id is not 1", list + start + files + u32(1) + u32(0) + u32(2) + emptyFrame.substr(8),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReportCapture warnings;
    Recording recording;
    fill(recording, {3});
    EXPECT_EQ(readReplayBytes(replayWithBody(c.body), recording), c.ok);
    EXPECT_EQ(recording.frames.size(), c.ok ? 1u : 0u);
    EXPECT_EQ(warnings.countContaining("damaged recording"), c.ok ? 0u : 1u);
  }
}

TEST(Recording, MoreFramesThanAGameMakesAreRefusedUnread) {
  // Empty frames compress to next to nothing: a small replay could claim
  // more of them than memory holds.
  const std::string emptyFrame = u32(0) + u32(1) + u32(0) + u32(9) + u32(0) + u32(5) + u32(1);
  std::string body = u32(8) + u32(201) + u32(0) + u32(8) + u32(203) + u32(5) + u32(8) + u32(204) + u32(0);
  body += u32(Recording::maxFrames + 1);
  body.reserve(body.size() + std::size_t(Recording::maxFrames + 1) * emptyFrame.size());
  for (std::uint32_t i = 0; i <= Recording::maxFrames; ++i) body += emptyFrame;
  const std::string replay = replayWithBody(body);
  EXPECT_LT(replay.size(), body.size() / 100);
  ReportCapture warnings;
  Recording recording;
  EXPECT_FALSE(readReplayBytes(replay, recording));
  EXPECT_TRUE(recording.frames.empty());
  EXPECT_EQ(warnings.countContaining("damaged recording"), 1u);
}

// The bytes a recording holds: its three blocks and its frames.
std::size_t heldBytes(Recording& recording) {
  std::size_t held =
      recording.playerListBlock.size() + recording.startBlock.size() + recording.filesBlock.size();
  for (const auto& frame : recording.frames) held += std::size_t(frame->messageLength());
  return held;
}

TEST(Recording, ABlockLongerThanAnyMessageIsRefusedHoldingNothing) {
  // Zeros inflate a thousandfold: a file of kilobytes could fill a block of
  // gigabytes. A block is a message a client received, and none is longer
  // than the transport carries.
  const std::string startAndFiles = u32(8) + u32(203) + u32(5) + u32(8) + u32(204) + u32(0);
  const struct {
    const char* name;
    std::uint32_t length;
    bool ok;
  } cases[] = {
      {"the longest message", plat::dp::maxMessageBytes, true},
      {"one byte longer", plat::dp::maxMessageBytes + 1, false},
      {"eight times as long", 8 * plat::dp::maxMessageBytes, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string list(c.length, '\0');
    list[0] = char(messagePlayerList);
    const std::string replay = replayWithBody(u32(c.length) + list + startAndFiles + u32(0));
    EXPECT_LT(replay.size(), c.length / 100);
    ReportCapture warnings;
    Recording recording;
    fill(recording, {3});
    EXPECT_EQ(readReplayBytes(replay, recording), c.ok);
    EXPECT_EQ(heldBytes(recording), c.ok ? c.length + 16 : 0u);
    EXPECT_EQ(warnings.countContaining("damaged recording"), c.ok ? 0u : 1u);
  }
}

TEST(Recording, ABodyThatSaysItInflatesPastTheBudgetIsRefusedUnread) {
  Recording original;
  fill(original, {0, 2});
  const std::string file = replayBytes(original);
  // The body's stored size follows the binary header.
  const std::size_t sizeAt = std::string(Recording::tag).size() + 3;
  const struct {
    const char* name;
    std::uint32_t stored;
    bool ok;
  } cases[] = {
      {"the budget", Recording::maxBodyBytes, true},
      {"one byte past the budget", Recording::maxBodyBytes + 1, false},
      {"more than an int holds", 0xFFFFFFFFu, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string patched = file;
    patched.replace(sizeAt, 4, u32(c.stored));
    ReportCapture warnings;
    Recording recording;
    fill(recording, {3});
    EXPECT_EQ(readReplayBytes(patched, recording), c.ok);
    EXPECT_EQ(recording.frames.size(), c.ok ? 2u : 0u);
    EXPECT_EQ(heldBytes(recording), c.ok ? heldBytes(original) : 0u);
    EXPECT_EQ(warnings.countContaining("damaged recording"), c.ok ? 0u : 1u);
  }
}

// The writer counts a body as the reader does: the size it stores is the
// one it computes beforehand.
TEST(Recording, TheWriterKnowsItsBodySizeBeforeWriting) {
  const std::size_t sizeAt = std::string(Recording::tag).size() + 3;
  for (const std::vector<std::int32_t>& counts : {std::vector<std::int32_t>{}, {0}, {0, 2, 5}}) {
    Recording recording;
    fill(recording, counts);
    const std::string file = replayBytes(recording);
    ASSERT_GT(file.size(), sizeAt + 4);
    EXPECT_EQ(recordingBodyBytes(recording),
              loadLE32(reinterpret_cast<const std::uint8_t*>(file.data()) + sizeAt));
  }
}

// A replay past the reader's frame count or body size would be refused
// by the game, so the writer refuses it first (keztool then ends with
// exit code 1 naming the file). A recording that large is too costly to
// build here; the check the writer makes is tried at its edges.
TEST(Recording, TheWriterKeepsToTheReadersLimits) {
  const struct {
    const char* name;
    std::uint64_t frames;
    std::uint64_t bytes;
    bool ok;
  } cases[] = {
      {"both at the limit", Recording::maxFrames, Recording::maxBodyBytes, true},
      {"one frame too many", Recording::maxFrames + 1u, 1000, false},
      {"one byte too many", 0, Recording::maxBodyBytes + 1u, false},
      {"past a 32-bit count", std::uint64_t{1} << 32, std::uint64_t{1} << 32, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(recordingWithinReaderLimits(c.frames, c.bytes), c.ok);
  }
}

// A message block longer than any message a peer receives is refused by
// the reader: the writer writes no replay holding one, in any of the three
// places, and one at the limit is written and read back.
TEST(Recording, TheWriterRefusesABlockTheReaderWouldRefuse) {
  ReportCapture warnings;
  for (int which = 0; which < 3; ++which) {
    for (const std::uint32_t size : {Recording::maxBlockBytes, Recording::maxBlockBytes + 1u}) {
      SCOPED_TRACE(std::to_string(which) + " " + std::to_string(size));
      Recording recording;
      fill(recording, {1});
      MessageBytes* blocks[] = {&recording.playerListBlock, &recording.startBlock, &recording.filesBlock};
      blocks[which]->resize(size, 7);
      StringFile file;
      const bool wrote = writeRecording(recording, &file);
      EXPECT_EQ(wrote, size <= Recording::maxBlockBytes);
      if (!wrote) {
        EXPECT_EQ(file.string().length(), 0u);
        continue;
      }
      Recording read;
      EXPECT_TRUE(readReplayBytes(std::string(file.string().text(), file.string().length()), read));
      EXPECT_EQ(read.frames.size(), 1u);
    }
  }
  EXPECT_EQ(warnings.countContaining("recording too large"), 3u);
}

// The reader takes no frame of more commands than a frame message carries;
// only a frame filled by hand holds more, and the writer writes no replay
// with one.
TEST(Recording, TheWriterRefusesAFrameTheReaderWouldRefuse) {
  ReportCapture warnings;
  for (const std::int32_t commands : {CommandFrame::maxCommands, CommandFrame::maxCommands + 1}) {
    SCOPED_TRACE(commands);
    Recording recording;
    fill(recording, {2});
    auto frame = std::make_unique<CommandFrame>();
    for (std::int32_t i = 0; i < commands; ++i) frame->append(stopBy(1));
    recording.frames.push_back(std::move(frame));
    warnings.clear();
    StringFile file;
    const bool wrote = writeRecording(recording, &file);
    EXPECT_EQ(wrote, commands <= 1000);
    EXPECT_EQ(warnings.countContaining("a frame of 1001 commands"), wrote ? 0u : 1u);
    if (!wrote) {
      EXPECT_EQ(file.string().length(), 0u);
      continue;
    }
    Recording read;
    ASSERT_TRUE(readReplayBytes(std::string(file.string().text(), file.string().length()), read));
    ASSERT_EQ(read.frames.size(), 2u);
    EXPECT_EQ(read.frames[1]->commandCount(), 1000);
  }
}

TEST(Recording, EveryCutOfTheFileFailsCleanly) {
  Recording original;
  fill(original, {0, 2, 1});
  const std::string file = replayBytes(original);
  ReportCapture warnings;
  for (std::size_t cut = 0; cut < file.size(); ++cut) {
    Recording recording;
    EXPECT_FALSE(readReplayBytes(file.substr(0, cut), recording)) << cut;
    EXPECT_TRUE(recording.frames.empty()) << cut;
  }
  Recording whole;
  EXPECT_TRUE(readReplayBytes(file, whole));
}

TEST(Recording, BlocksOfFewerThanFourBytesAreTheIdZero) {
  const std::string body = u32(2) + "ab" + u32(0) + u32(3) + "xyz" + u32(0);
  Recording recording;
  ASSERT_TRUE(readReplayBytes(replayWithBody(body), recording));
  const MessageBytes zero(4, 0);
  EXPECT_EQ(recording.playerListBlock, zero);
  EXPECT_EQ(recording.startBlock, zero);
  EXPECT_EQ(recording.filesBlock, zero);
}

// A recording keeps one game, as the client runs it: frames that reach a
// client before its start are not run, and a new start begins a new game
// whose ticks come round again.
TEST(Recording, RecordedFramesAreTheFramesOfTheLastStartOnly) {
  auto message = [](const CommandFrame& frame) {
    CommandFrame copy;
    EXPECT_TRUE(copy.copyFrom(const_cast<CommandFrame&>(frame).data(), frame.messageLength()));
    return MessageBytes(copy.data(), copy.data() + copy.messageLength());
  };
  const MessageBytes early = message(*makeFrame(1, 11, 0));
  const MessageBytes firstGame = message(*makeFrame(1, 22, 1));
  const MessageBytes secondGame = message(*makeFrame(1, 33, 2));
  const MessageBytes start = encodeStartGame(5);

  Recording recording;
  auto record = [&](const MessageBytes& bytes, bool started) {
    recordMessage(recording, bytes.data(), std::int32_t(bytes.size()), started);
  };
  // In the lobby, before any start.
  record(early, false);
  EXPECT_TRUE(recording.frames.empty());
  record(start, false);
  record(firstGame, true);
  ASSERT_EQ(recording.frames.size(), 1u);
  EXPECT_EQ(recording.frames[0]->randomSeed(), 22);
  // Back in the lobby, then the next game.
  record(early, false);
  record(start, false);
  record(secondGame, true);
  ASSERT_EQ(recording.frames.size(), 1u);
  EXPECT_EQ(recording.frames[0]->randomSeed(), 33);
  EXPECT_EQ(recording.frames[0]->commandCount(), 2);
}

// The recorded player list is the one the client spawns from: the last
// that came before the files of the recorded start, also after the start
// (a player who went while the others loaded is gone from it).
TEST(Recording, TheRecordedPlayerListIsTheLastBeforeTheFiles) {
  const auto listOf = [](const char* mission) {
    PlayerListMessage list;
    list.missionName = mission;
    return encodePlayerList(list);
  };
  const MessageBytes lobby = listOf("missions/lobby.mis");
  const MessageBytes started = listOf("missions/started.mis");
  const MessageBytes loaded = listOf("missions/loaded.mis");
  const MessageBytes start = encodeStartGame(5);
  const MessageBytes own = encodeFiles({3, {"entities/characters/a.ent"}});
  const MessageBytes files = encodeCollectedFiles({fileBlockOf(own.data(), std::int32_t(own.size()))});

  Recording recording;
  auto record = [&](const MessageBytes& bytes, bool started) {
    recordMessage(recording, bytes.data(), std::int32_t(bytes.size()), started);
  };
  auto recordedMission = [&] {
    PlayerListMessage list;
    EXPECT_TRUE(decodePlayerList(recording.playerListBlock.data(),
                                 std::int32_t(recording.playerListBlock.size()), list));
    return std::string(list.missionName.text());
  };
  record(lobby, false);
  record(start, false);
  record(started, true);
  EXPECT_EQ(recordedMission(), "missions/started.mis");
  record(files, true);
  record(loaded, true);
  EXPECT_EQ(recordedMission(), "missions/started.mis");
  EXPECT_TRUE(recording.filesBlock == files);
  // The next game's start forgets this game's files.
  record(lobby, false);
  record(start, false);
  EXPECT_TRUE(recording.filesBlock.empty());
  record(started, true);
  EXPECT_EQ(recordedMission(), "missions/started.mis");
}

// Whatever a client receives, the replay written from its recording reads
// back as that recording: the same three blocks (an empty one as the id 0)
// and the same frames, byte for byte. Random streams of host messages as a
// client meets them (lobby lists, starts, files, frames of any size and
// ticks, chat, malformed messages) drive the recording.
TEST(Recording, WhatAClientRecordsReadsBackAsRecordedWhateverItReceived) {
  std::mt19937 draw(20261217);
  const auto pick = [&](std::uint32_t below) { return std::uint32_t(draw() % below); };
  const auto frameMessage = [&](std::int32_t commands) {
    MessageBytes message(CommandFrame::headerSize + std::size_t(commands) * Command::recordSize);
    for (std::uint8_t& byte : message) byte = std::uint8_t(draw());
    storeLE32(message.data(), std::uint32_t(messageFrame));
    storeLE32(message.data() + 12, std::uint32_t(commands));
    return message;
  };
  const auto playerList = [&] {
    PlayerListMessage list;
    list.missionName = pick(2) != 0 ? "missions/a.mis" : "missions/b.mis";
    list.players.resize(pick(17));
    for (LobbyPlayer& player : list.players) player.setup.playerNumber = std::int32_t(pick(40));
    return encodePlayerList(list);
  };
  const auto collectedFiles = [&] {
    std::vector<MessageBytes> blocks;
    for (std::uint32_t i = pick(4); i > 0; --i) {
      const MessageBytes own = encodeFiles({std::int32_t(pick(40)), {"entities/characters/a.ent"}});
      blocks.push_back(fileBlockOf(own.data(), std::int32_t(own.size())));
    }
    return encodeCollectedFiles(blocks);
  };
  ReportCapture warnings;
  std::size_t framesRecorded = 0;
  for (int stream = 0; stream < 60; ++stream) {
    SCOPED_TRACE(stream);
    Recording recording;
    bool started = false;
    for (int step = 0, steps = int(pick(400)); step < steps; ++step) {
      MessageBytes message;
      switch (pick(10)) {
        case 0:
          message = playerList();
          break;
        case 1:
          message = encodeStartGame(std::int32_t(pick(32768)));
          break;
        case 2:
          message = collectedFiles();
          break;
        case 3: {
          ChatMessage chat;
          chat.id = messageChatToAll;
          chat.text = "hello";
          message = encodeChat(chat);
          break;
        }
        case 4:
          message.resize(pick(40));
          for (std::uint8_t& byte : message) byte = std::uint8_t(draw());
          break;
        case 5:
          message = frameMessage(pick(8) == 0 ? CommandFrame::maxCommands : std::int32_t(pick(30)));
          break;
        default:
          message = frameMessage(std::int32_t(pick(4)));
          break;
      }
      recordMessage(recording, message.data(), std::int32_t(message.size()), started);
      if (messageIdOf(message.data(), std::int32_t(message.size())) == messageStartGame) started = true;
      if (pick(50) == 0) started = false;
    }
    Recording back;
    ASSERT_TRUE(readReplayBytes(replayBytes(recording), back));
    const auto asRead = [](const MessageBytes& block) {
      return block.size() < 4 ? MessageBytes(4, 0) : block;
    };
    EXPECT_EQ(back.playerListBlock, asRead(recording.playerListBlock));
    EXPECT_EQ(back.startBlock, asRead(recording.startBlock));
    EXPECT_EQ(back.filesBlock, asRead(recording.filesBlock));
    ASSERT_EQ(back.frames.size(), recording.frames.size());
    framesRecorded += back.frames.size();
    for (std::size_t i = 0; i < back.frames.size(); ++i) {
      CommandFrame& a = *back.frames[i];
      CommandFrame& b = *recording.frames[i];
      ASSERT_EQ(a.messageLength(), b.messageLength()) << i;
      EXPECT_EQ(MessageBytes(a.data(), a.data() + a.messageLength()),
                MessageBytes(b.data(), b.data() + b.messageLength()))
          << i;
    }
  }
  EXPECT_GT(framesRecorded, 200u);
  EXPECT_EQ(warnings.countContaining("damaged recording"), 0u);
}

// The client plays a recording back into the World it has.
class PlaybackTest : public ::testing::Test {
 protected:
  PlaybackTest() {
    scope.world.mapManager().mapReady = 1;
    host.initialise(String());
    host.host("Test", String(), &hostHandler);
    client.setNetwork(new TestNetwork(hub), String());
    client.network->release();
    client.joinSession(String(), nullptr);
  }
  ~PlaybackTest() override { timeManager.removePeriodicTimers(&client.centreTimer); }

  // The lobby a recording is played from: its own mission and one player.
  void enterLobby() {
    client.missionName = "missions/lobby.mis";
    LobbyPlayer lobbyPlayer;
    lobbyPlayer.setup.playerNumber = 8;
    client.lobbyPlayers.push_back(lobbyPlayer);
  }
  // The host publishes its lobby's mission and starts the game: both reach
  // the client, whose game the host's messages are.
  void expectTheHostsStartReachesTheClient() {
    PlayerListMessage live;
    live.missionName = "missions/live.mis";
    const MessageBytes list = encodePlayerList(live);
    host.send(list.data(), std::int32_t(list.size()), nullptr, true);
    const MessageBytes start = encodeStartGame(42);
    host.send(start.data(), std::int32_t(start.size()), nullptr, true);
    client.poll();
    EXPECT_EQ(std::string(client.missionName.text()), "missions/live.mis");
    EXPECT_EQ(client.startReceived, 1);
    EXPECT_EQ(client.startSeed, 42);
  }
  // True when the lobby still has its own mission and player.
  bool lobbyAsItWas() const {
    return std::string(client.missionName.text()) == "missions/lobby.mis" &&
           client.lobbyPlayers.size() == 1u && client.lobbyPlayers[0].setup.playerNumber == 8;
  }

  struct Quiet : Network::Handler {
    void playerJoined(Network::PlayerRecord*) override {}
    void playerLeft(Network::PlayerRecord*) override {}
    void sessionLost() override {}
    void handleMessage(const void*, std::int32_t, Network::PlayerRecord*) override {}
  };

  // The connection of a recorded player, as the recorded lobby names it:
  // the commands of its members run.
  static constexpr std::uint32_t recordedNetworkId = 4;

  WorldScope scope;
  TestNetworkHub hub;
  Quiet hostHandler;
  TestNetwork host{hub};
  ReportCapture warnings;
  Client client;
};

TEST_F(PlaybackTest, TheRecordedGameRunsFrameByFrameAtItsTicksWithItsSeeds) {
  disk_test::TempTree tree;
  tree.write("entities/kept.ent", "a");
  fileManager.setSearchPath(tree.deviceRoot());
  // The recording's own player is number 3, with one squad member.
  client.localSetup.playerNumber = 3;
  Player& player = scope.world.players[1];
  player.setup.playerNumber = 3;
  SquadMember* member = SquadMember::create(1, 1);
  player.addMember(member->handle);

  Recording recording;
  PlayerListMessage list;
  list.missionName = "missions/sample.mis";
  LobbyPlayer lobbyPlayer;
  lobbyPlayer.setup.playerNumber = 3;
  lobbyPlayer.setup.present = 1;
  lobbyPlayer.setup.networkId = recordedNetworkId;
  list.players.push_back(lobbyPlayer);
  recording.playerListBlock = encodePlayerList(list);
  recording.startBlock = encodeStartGame(77);
  const MessageBytes files = encodeFiles({3, {"entities/kept.ent", "entities/gone.ent"}});
  recording.filesBlock = encodeCollectedFiles({fileBlockOf(files.data(), std::int32_t(files.size()))});
  recording.frames.push_back(makeFrame(1, 111, 0));
  recording.frames.push_back(makeFrame(5, 222, 1, member->entryIndex));
  recording.frames.push_back(makeFrame(9, 333, 0));

  client.playRecordingInPlace(recording);
  EXPECT_EQ(client.replayPlayback, 1);
  EXPECT_EQ(client.acceptCommands, 1);
  EXPECT_EQ(std::string(client.missionName.text()), "missions/sample.mis");
  EXPECT_EQ(client.waitingFrameCount(), 3u);
  ASSERT_EQ(client.getReceivedFiles().size(), 1u);
  EXPECT_EQ(client.getReceivedFiles()[0].second.size(), 1u);
  EXPECT_EQ(warnings.countContaining("cannot open file entities/gone.ent"), 1u);

  // The host's own frames and lobby messages are ignored while it plays.
  const MessageBytes hostList = encodePlayerList(PlayerListMessage{});
  host.send(hostList.data(), std::int32_t(hostList.size()), nullptr, true);
  auto hostFrame = makeFrame(1, 999, 0);
  host.send(hostFrame->data(), hostFrame->messageLength(), nullptr, true);
  client.poll();
  EXPECT_EQ(client.waitingFrameCount(), 3u);
  EXPECT_EQ(std::string(client.missionName.text()), "missions/sample.mis");

  World& world = scope.world;
  const std::int32_t seeds[] = {111, 222, 333};
  for (int f = 0; f < 3; ++f) {
    for (world.tickCount = 4 * f + 1 - (f == 0 ? 1 : 3); world.tickCount < 4 * f + 1; ++world.tickCount)
      EXPECT_TRUE(client.update());
    world.tickCount = 4 * f + 1;
    ASSERT_TRUE(client.update()) << f;
    ASSERT_TRUE(client.runFrames()) << f;
    EXPECT_EQ(world.baseSeed, seeds[f]);
  }
  ASSERT_EQ(member->actions.size(), 1u);
  EXPECT_EQ(member->actions[0].type(), CommandType::Stop);
  EXPECT_EQ(client.bufferedFrames, 0) << "no catch-up during a replay";
  client.resetGame();
  fileManager.setSearchPath(String());
}

// A recording whose player list, start or files are not those messages is
// refused before anything changes: the lobby's state stays, and the host's
// messages still reach the client.
TEST_F(PlaybackTest, ARecordingWithADamagedSetupIsRefusedLeavingTheLobbyAsItWas) {
  enterLobby();
  const std::vector<MessageBytes> damaged = {MessageBytes(4, 0), MessageBytes(),
                                             encodeSignal(messageBeginPlay), MessageBytes(3, 1)};
  for (int which = 0; which < 3; ++which) {
    for (const MessageBytes& block : damaged) {
      Recording recording;
      fill(recording, {0, 1});
      MessageBytes* blocks[] = {&recording.playerListBlock, &recording.startBlock, &recording.filesBlock};
      *blocks[which] = block;
      const std::size_t before = warnings.countContaining("recording refused");
      EXPECT_FALSE(client.playRecordingInPlace(recording)) << which;
      EXPECT_FALSE(client.playRecording(recording)) << which;
      EXPECT_EQ(warnings.countContaining("recording refused"), before + 2) << which;
      EXPECT_EQ(client.replayPlayback, 0) << which;
      EXPECT_EQ(client.startReceived, 0) << which;
      EXPECT_EQ(client.acceptCommands, 0) << which;
      EXPECT_EQ(client.waitingFrameCount(), 0u) << which;
      EXPECT_TRUE(lobbyAsItWas()) << which;
    }
  }
  Recording whole;
  fill(whole, {0});
  EXPECT_TRUE(client.playRecordingInPlace(whole));
  client.resetGame();
}

// A host always lists its players in full. A recorded player list cut short
// of the players it counts names the mission but nobody to spawn: played,
// every recorded order would land on whatever entity holds its index.
TEST_F(PlaybackTest, ARecordingWhosePlayerListIsCutShortOfItsPlayersIsRefused) {
  enterLobby();
  Recording recording;
  fill(recording, {0, 1});
  PlayerListMessage list;
  list.missionName = "missions/sample.mis";
  list.players.resize(2);
  list.players[0].setup.playerNumber = 3;
  list.players[1].setup.playerNumber = 4;
  const MessageBytes whole = encodePlayerList(list);
  const struct {
    const char* name;
    std::size_t cut;
  } cases[] = {{"one player short", PlayerSetup::recordWithTeamSize},
               {"the header alone", 2 * PlayerSetup::recordWithTeamSize},
               {"one byte short", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    recording.playerListBlock.assign(whole.begin(), whole.end() - std::ptrdiff_t(c.cut));
    const std::size_t before = warnings.countContaining("recording refused");
    EXPECT_FALSE(client.playRecordingInPlace(recording));
    EXPECT_EQ(warnings.countContaining("recording refused"), before + 1);
    EXPECT_EQ(client.replayPlayback, 0);
    EXPECT_EQ(client.startReceived, 0);
    EXPECT_EQ(client.waitingFrameCount(), 0u);
    EXPECT_TRUE(lobbyAsItWas());
  }
  recording.playerListBlock = whole;
  EXPECT_TRUE(client.playRecordingInPlace(recording));
  EXPECT_EQ(client.lobbyPlayers.size(), 2u);
  client.resetGame();
}

// A recording made in another session numbers its players as that session
// did: the watching client's own number need not be among them, and the
// recorded game plays all the same.
TEST_F(PlaybackTest, ARecordingWithoutTheWatchersNumberPlaysAllTheSame) {
  client.localSetup.playerNumber = 1;
  Player& recorded = scope.world.players[1];
  recorded.setup.playerNumber = 5;
  // Its participant was spawned into it when the recorded game began.
  recorded.setup.present = 1;
  recorded.setup.networkId = recordedNetworkId;
  SquadMember* member = SquadMember::create(1, 1);
  recorded.addMember(member->handle);
  Recording recording;
  fill(recording, {0});
  recording.frames.push_back(makeFrame(5, 222, 1, member->entryIndex));
  ASSERT_TRUE(client.playRecordingInPlace(recording));

  World& world = scope.world;
  for (world.tickCount = 0; world.tickCount <= 5; ++world.tickCount) {
    ASSERT_TRUE(client.update()) << world.tickCount;
    if (world.tickCount == 1 || world.tickCount == 5) {
      EXPECT_TRUE(client.runFrames()) << world.tickCount;
    }
  }
  EXPECT_EQ(client.waitingFrameCount(), 0u);
  EXPECT_EQ(member->actions.size(), 1u);
  EXPECT_EQ(world.baseSeed, 222);
  client.resetGame();
}

// Every frame of a recording waits from the start: when the World needs one
// the recording does not hold (cut short, or a frame lost from it), none will
// come. Playback ends there, the World resting at that tick, and says so
// once. A whole recording ends with its mission, which closed the screen.
TEST_F(PlaybackTest, ARecordingCutShortEndsWhereItsFramesEndAndSaysSo) {
  struct Log : WorldHandler {
    std::vector<std::string> lines;
    void onMessage(const String& text, std::int32_t, std::uint8_t, std::uint32_t) override {
      lines.emplace_back(text.text());
    }
  };
  client.localSetup.playerNumber = 3;
  const struct {
    const char* name;
    std::vector<std::int32_t> frameTicks;
    std::int32_t endTick;
    bool missionEnded;
  } cases[] = {{"cut after its last frame", {1, 5}, 9, false},
               {"a frame lost between", {1, 9}, 5, false},
               {"whole: its mission ended first", {1, 5}, 9, true}};
  World& world = scope.world;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recording recording;
    fill(recording, {});
    for (std::int32_t tick : c.frameTicks) recording.frames.push_back(makeFrame(tick, 1000 + tick, 0));
    ASSERT_TRUE(client.playRecordingInPlace(recording));
    auto* main = new WGameMain(&client, &client);
    Log log;
    world.worldHandler = &log;
    const std::string where = "no frame for tick " + std::to_string(c.endTick);
    const std::size_t before = warnings.countContaining(where);
    for (world.tickCount = 0; world.tickCount < c.endTick; ++world.tickCount) {
      ASSERT_TRUE(client.update()) << world.tickCount;
      client.runFrames();
    }
    if (c.missionEnded) main->close(WWindow::closeOk);
    for (int call = 0; call < 3; ++call) EXPECT_FALSE(client.update());
    EXPECT_FALSE(client.runFrames());
    EXPECT_EQ(world.tickCount, c.endTick);
    const std::size_t said = c.missionEnded ? 0 : 1;
    EXPECT_EQ(warnings.countContaining(where), before + said);
    EXPECT_EQ(log.lines.size(), said);
    world.worldHandler = nullptr;
    delete main;
    client.resetGame();
  }
}

// A recording whose players the World refuses ends the session as a live
// start would; playback then stops there and says it did not play: no
// frames wait and no commands are taken for a game nobody was spawned in.
TEST_F(PlaybackTest, ARecordingWhosePlayersCannotBeSpawnedIsNotPlayed) {
  client.localSetup.playerNumber = 3;
  // The slot the recorded player asks for is somebody's already.
  Player& taken = scope.world.players[1];
  taken.setType(Player::typeHuman);
  taken.setup.present = 1;
  Recording recording;
  fill(recording, {0, 1});
  PlayerListMessage list;
  list.missionName = "missions/sample.mis";
  LobbyPlayer lobbyPlayer;
  lobbyPlayer.setup.playerNumber = 3;
  lobbyPlayer.setup.present = 1;
  lobbyPlayer.setup.spawnChoice = 1;
  list.players.push_back(lobbyPlayer);
  recording.playerListBlock = encodePlayerList(list);

  EXPECT_FALSE(client.playRecordingInPlace(recording));
  EXPECT_TRUE(client.isClosed());
  EXPECT_EQ(client.missionRunning, 0);
  EXPECT_EQ(client.waitingFrameCount(), 0u);
  EXPECT_EQ(client.acceptCommands, 0);
  EXPECT_EQ(client.replayPlayback, 0);
  EXPECT_EQ(client.startReceived, 0);
  client.resetGame();
}

// A recording whose mission cannot be loaded (gone from this machine, or
// damaged) fails with the load's error for the menu to show, and leaves
// the lobby as it found it: no recording playing, no start, nothing
// waiting, the lobby's own mission and players, and the host's messages
// reaching the client again, so that the next game starts as any would.
TEST_F(PlaybackTest, ARecordingWhoseMissionCannotBeLoadedLeavesTheLobbyAsItWas) {
  enterLobby();
  Recording recording;
  fill(recording, {0, 1});
  EXPECT_THROW(client.playRecording(recording), XMissionRead);
  EXPECT_EQ(client.replayPlayback, 0);
  EXPECT_EQ(client.startReceived, 0);
  EXPECT_EQ(client.acceptCommands, 0);
  EXPECT_EQ(client.missionRunning, 0);
  EXPECT_EQ(client.waitingFrameCount(), 0u);
  EXPECT_TRUE(lobbyAsItWas());

  expectTheHostsStartReachesTheClient();
  client.resetGame();
}

// After a recording has played, going back to the lobby makes the host's
// messages the client's game again: the lobby state it publishes and the
// start of its next game reach the client.
TEST_F(PlaybackTest, BackInTheLobbyTheHostsMessagesCountAgain) {
  client.localSetup.playerNumber = 3;
  Recording recording;
  fill(recording, {0});
  client.playRecordingInPlace(recording);
  ASSERT_EQ(client.replayPlayback, 1);

  client.resetGame();
  client.startReceived = 0;
  client.acceptCommands = 0;
  EXPECT_EQ(client.replayPlayback, 0);
  expectTheHostsStartReachesTheClient();
  client.resetGame();
}

}  // namespace

namespace {

// connectTCP attaches a TCP/IP network when its address can be built and
// answers false, holding none, when it cannot.
TEST(ClientTCP, ConnectTCPAttachesANetworkForAnAddressThatParses) {
  EnvironmentScope environment;
  environment.set("KEZ_NET_LOOPBACK_ONLY", "1");
  WorldScope scope;
  Client client;
  EXPECT_FALSE(client.connectTCP("[::1"));
  EXPECT_EQ(client.network, nullptr);
  EXPECT_FALSE(client.connectTCP("127.0.0.1:99999"));
  EXPECT_EQ(client.network, nullptr);
  ASSERT_TRUE(client.connectTCP("127.0.0.1:1"));
  ASSERT_NE(client.network, nullptr);
  EXPECT_EQ(std::string(client.network->className().text()), "DPTCPNetwork");
  EXPECT_EQ(client.network->initialised, 1);
  // Nothing listens there: the join fails as no connection.
  EXPECT_THROW(client.joinSession(String(), nullptr), XNetwork);
  client.clearNetwork();
}

}  // namespace
