/*
 * Checks how CommandFrame queues, sends, accepts and records commands by comparing its bytes with
 * images that frameImage lays out field by field. Sending is tested end to end: a Session's server
 * sends over the null network and its client keeps what arrives. Received and recorded bytes take
 * the opposite path, through copyFrom and read, where a refused input must leave the frame
 * untouched. Seeds come from the calendar second, so tests that send pin the clock before they
 * build a Session.
 */
#include "game/net/command_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/file/string_file.h"
#include "engine/network/network_client.h"
#include "engine/network/network_server.h"
#include "engine/stream/binary_stream.h"
#include "game/net/protocol.h"
#include "game/net/protocol_messages.h"
#include "tests/game/net/net_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

using net_test::ByteBuilder;
using net_test::frameImage;
using net_test::sampleCommand;
using net_test::text;

// fixedClock is a plain function and can carry no state, so the time lives here, where a test can
// also move it on midway.
std::uint32_t second = 1000000000u;
std::uint32_t fixedClock() { return second; }

// The calendar clock fixed at a second of the test's choice.
class ClockScope {
 public:
  explicit ClockScope(std::uint32_t at) {
    second = at;
    setCalendarClock(fixedClock);
  }
  // Runs even when a failed ASSERT returns early, so the fixed second does not leak into later
  // tests.
  ~ClockScope() { setCalendarClock(nullptr); }
};

// A host on a null network with one joined client that keeps every message
// it is handed.
class Session {
 public:
  class Receiver : public NetworkClient {
   public:
    // Copies the bytes, so a message stays valid whatever becomes of the caller's buffer.
    void handleMessage(const void* data, std::int32_t length, Network::PlayerRecord*) override {
      messages.push_back(text(static_cast<const std::uint8_t*>(data), length));
    }
    std::vector<std::string> messages;
  };

  // Order matters: the network is added before hosting, the session is hosted before the client
  // joins, and the server polls once after the join, before a test sends.
  Session() {
    server.addNullNetwork();
    server.host("SinglePlayer", "");
    client.useNullNetwork();
    client.joinSession("", nullptr);
    server.poll();
  }
  // Messages accumulate across calls, because polling appends to the list and nothing here clears
  // it.
  std::vector<std::string>& received() {
    client.poll();
    return client.messages;
  }

  NetworkServer server;
  Receiver client;
};

// Samples are numbered from first, so frameOf(1, 50) holds sample 50 alone. Seed and ticks are
// left as a new frame has them.
CommandFrame frameOf(int commands, int first = 0) {
  CommandFrame frame;
  for (int i = 0; i < commands; ++i) frame.append(sampleCommand(first + i));
  return frame;
}

TEST(CommandFrame, SendFrameWritesTheHeaderAndEmptiesTheFrame) {
  ClockScope clock(1000000000u);
  // Golden value: 10^9 through two generator steps, upper 15 bits.
  ASSERT_EQ(protocolSeedFor(1000000000u), 28840);
  Session session;
  CommandFrame frame = frameOf(2);
  EXPECT_TRUE(frame.sendFrame(session.server, 5, 9));
  EXPECT_EQ(frame.commandCount(), 0);
  // An empty frame still goes out, with the header alone.
  EXPECT_TRUE(frame.sendFrame(session.server, 9, 13));
  const std::vector<std::string>& sent = session.received();
  ASSERT_EQ(sent.size(), 2u);
  // nextFrameTick (16) comes before frameTick (20); the reserved word is 0.
  EXPECT_EQ(sent[0], frameImage(28840, 2, 9, 5, 2));
  EXPECT_EQ(sent[0].size(), 24u + 2 * 27);
  EXPECT_EQ(sent[1], frameImage(28840, 0, 13, 9, 0));

  // A start message drawn in the same second carries the same value; the
  // next second gives another.
  EXPECT_EQ(text(encodeStartGame(drawProtocolSeed())), ByteBuilder().i32(203).i32(28840).bytes());
  second += 1;
  EXPECT_NE(drawProtocolSeed(), 28840);
}

TEST(CommandFrame, AFrameCarriesAtMostAThousandCommandsAndKeepsTheRest) {
  ClockScope clock(7);
  // The split is under test here, not the generator, so the expected seed is computed rather than
  // written out.
  const std::int32_t seed = protocolSeedFor(7);
  Session session;
  CommandFrame frame = frameOf(1002);
  EXPECT_EQ(frame.commandCount(), 1002);
  frame.sendFrame(session.server, 1, 5);
  ASSERT_EQ(frame.commandCount(), 2);
  EXPECT_EQ(frame.command(0), sampleCommand(1000));
  EXPECT_EQ(frame.command(1), sampleCommand(1001));
  EXPECT_EQ(frame.messageLength(), 24 + 2 * 27);
  // Bytes 12 to 15 are the header's count, after three four-byte fields. It must already say 2 for
  // the commands left over, before the next send.
  EXPECT_EQ(text(frame.data(), 24).substr(12, 4), ByteBuilder().i32(2).bytes());
  frame.append(sampleCommand(1002));
  frame.sendFrame(session.server, 5, 9);
  const std::vector<std::string>& sent = session.received();
  ASSERT_EQ(sent.size(), 2u);
  // 24 header bytes plus 1000 commands of 27 bytes each.
  EXPECT_EQ(sent[0].size(), 27024u);
  EXPECT_EQ(sent[0], frameImage(seed, 1000, 5, 1, 1000));
  EXPECT_EQ(sent[1], frameImage(seed, 3, 9, 5, 3, 1000));
}

TEST(CommandFrame, CopyFromTakesExactlySizedFramesOnly) {
  ReportCapture warnings;
  ReportCapture fatal(fatalErrorRecord);
  const std::string valid = frameImage(123, 3, 9, 5, 3);
  const std::string full = frameImage(4, 1000, 2, 1, 1000);
  struct Case {
    const char* name;
    std::string message;
    bool accepted;
  };
  // frameImage takes the header's count and the number of commands separately, so the two can
  // disagree: count 4 over 3 commands gives 105 bytes where 132 are due. The 1001 case is
  // consistent in size, so only the limit can refuse it.
  const Case cases[] = {
      {"no commands", frameImage(1, 0, 5, 1, 0), true},
      {"three commands", valid, true},
      {"a thousand", full, true},
      {"1001 commands", frameImage(4, 1001, 2, 1, 1001), false},
      {"a count larger than the commands", frameImage(4, 4, 9, 5, 3), false},
      {"a count smaller than the commands", frameImage(4, 2, 9, 5, 3), false},
      {"a negative count", frameImage(4, -1, 9, 5, 0), false},
      {"a huge count", frameImage(4, 0x7fffffff, 9, 5, 1), false},
      {"a byte too many", valid + std::string(1, '\0'), false},
      {"a byte short", valid.substr(0, valid.size() - 1), false},
      {"a header cut short", valid.substr(0, 23), false},
      {"another message", ByteBuilder().i32(2).u16(0).bytes(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every refused image that carries commands starts with sample 0, so a partial copy would show
    // when command 0 is compared with sample 50.
    CommandFrame frame = frameOf(1, 50);
    warnings.clear();
    const bool accepted = frame.copyFrom(reinterpret_cast<const std::uint8_t*>(c.message.data()),
                                         static_cast<std::int32_t>(c.message.size()));
    EXPECT_EQ(accepted, c.accepted);
    if (accepted) {
      EXPECT_EQ(text(frame.data(), frame.messageLength()), c.message);
      EXPECT_TRUE(warnings.empty());
    } else {
      // Refused with a warning; the frame is as it was.
      EXPECT_EQ(warnings.count(), 1u);
      EXPECT_EQ(frame.commandCount(), 1);
      EXPECT_EQ(frame.command(0), sampleCommand(50));
    }
  }
  // Bad input from the network may warn but must not raise a fatal error.
  EXPECT_TRUE(fatal.empty());

  CommandFrame frame;
  ASSERT_TRUE(frame.copyFrom(valid.data(), static_cast<std::int32_t>(valid.size())));
  EXPECT_EQ(frame.randomSeed(), 123);
  EXPECT_EQ(frame.frameTick(), 5);
  EXPECT_EQ(frame.nextFrameTick(), 9);
  EXPECT_EQ(frame.command(2), sampleCommand(2));
  std::unique_ptr<CommandFrame> copy = frame.clone();
  EXPECT_EQ(text(copy->data(), copy->messageLength()), valid);
}

TEST(CommandFrame, WriteAndReadTheReplayRecord) {
  CommandFrame frame;
  const std::string message = frameImage(77, 3, 13, 9, 3);
  ASSERT_TRUE(frame.copyFrom(message.data(), static_cast<std::int32_t>(message.size())));
  auto* file = new StringFile;
  {
    // The inner scope ends the stream before the file's bytes are read and the test's reference is
    // released.
    BOStream out(true, file);
    frame.write(out);
  }
  const String written = file->string();
  file->release();
  // The length is passed because the record holds zero bytes: the count 3 is stored as 03 00 00
  // 00, and a plain C string would end after its first byte.
  const std::string record(written.text(), written.length());
  EXPECT_EQ(record, ByteBuilder().u32(3).raw(message).bytes());

  // A frame built by appending writes its count in the header too; so
  // does its clone.
  CommandFrame appended = frameOf(3);
  auto* appendedFile = new StringFile;
  {
    BOStream out(true, appendedFile);
    appended.write(out);
  }
  const String appendedRecord = appendedFile->string();
  appendedFile->release();
  EXPECT_EQ(std::string(appendedRecord.text(), appendedRecord.length()),
            ByteBuilder().u32(3).raw(frameImage(0, 3, 0, 0, 3)).bytes());
  std::unique_ptr<CommandFrame> appendedCopy = appended.clone();
  EXPECT_EQ(text(appendedCopy->data(), appendedCopy->messageLength()), frameImage(0, 3, 0, 0, 3));

  auto readBack = [](const std::string& bytes, CommandFrame& into) {
    // With false the stream takes over the new file's only reference, so no release follows as it
    // does for the files written above.
    BIStream in(false,
                new StringFile(String::fromBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()))));
    return into.read(in);
  };
  CommandFrame back;
  ASSERT_TRUE(readBack(record, back));
  EXPECT_EQ(text(back.data(), back.messageLength()), message);

  const std::string overCount = ByteBuilder().u32(1001).raw(frameImage(1, 1001, 2, 1, 1001)).bytes();
  // The leading count 2 fits the two commands present, but the header says 3, so read has to
  // compare both counts.
  const std::string mismatch = ByteBuilder().u32(2).raw(frameImage(1, 3, 2, 1, 2)).bytes();
  for (const std::string& bad :
       {record.substr(0, record.size() - 1), record.substr(0, 3), overCount, mismatch}) {
    // The sizes tell the cases apart: 108, 3, 27055 and 82 bytes.
    SCOPED_TRACE(bad.size());
    CommandFrame untouched = frameOf(1, 9);
    EXPECT_FALSE(readBack(bad, untouched));
    EXPECT_EQ(untouched.commandCount(), 1);
    EXPECT_EQ(untouched.command(0), sampleCommand(9));
  }
}

}  // namespace
