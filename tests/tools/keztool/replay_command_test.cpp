// Runs the built keztool's replay command on replays built byte by byte
// (zlib compresses the body): the blocks, the frame count and each frame's
// ticks, seed and command count; damaged files end with a message and exit
// code 1.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/little_endian.h"
#include "tests/tools/keztool/keztool_fixture.h"

namespace {

namespace fs = std::filesystem;
using little_endian::ByteBuilder;

std::string compressedBody(const std::string& plain) {
  uLongf size = compressBound(uLong(plain.size()));
  std::string packed(size, '\0');
  EXPECT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &size,
                     reinterpret_cast<const Bytef*>(plain.data()), uLong(plain.size())),
            Z_OK);
  packed.resize(size);
  return ByteBuilder().u32(std::uint32_t(plain.size())).bytes() + packed;
}

std::string frameRecord(std::int32_t tick, std::int32_t seed, std::uint32_t commands) {
  ByteBuilder out;
  out.u32(commands).i32(1).i32(0).i32(seed).u32(commands).i32(tick + 4).i32(tick);
  for (std::uint32_t i = 0; i < commands; ++i) out.raw(std::string(27, '\x01'));
  return out.bytes();
}

std::string replay(const std::string& plain, const char* tag = "<recording>") {
  return ByteBuilder().header(tag, 2).bytes() + compressedBody(plain);
}

class KeztoolReplay : public keztool_test::KeztoolTest {
 protected:
  KeztoolReplay() : KeztoolTest("keztool_replay_test_") {}
  void SetUp() override {
    KeztoolTest::SetUp();
    if (IsSkipped()) return;
    fs::create_directories(root_ / "core" / "replays");
  }
  int run(const std::string& bytes, std::string& out, std::string& err) {
    std::ofstream(root_ / "core" / "replays" / "game.rep", std::ios::binary) << bytes;
    const keztool_test::ToolRun dump = KeztoolTest::run("replay dump replays/game.rep");
    out = dump.out;
    err = dump.err;
    return dump.status;
  }
};

TEST_F(KeztoolReplay, DumpsBlocksAndFrames) {
  const std::string plain =
      ByteBuilder().u32(8).i32(201).i32(0).u32(8).i32(203).i32(17).u32(4).i32(204).u32(2).bytes() +
      frameRecord(1, 300, 0) + frameRecord(5, 301, 2);
  std::string out, err;
  ASSERT_EQ(run(replay(plain), out, err), 0) << err;
  EXPECT_EQ(out,
            "recording version 2\n"
            "player list: 8 bytes, message 201\n"
            "start: 8 bytes, message 203\n"
            "files: 4 bytes, message 204\n"
            "frames: 2\n"
            "frame 0: tick 1, next 5, seed 300, commands 0\n"
            "frame 1: tick 5, next 9, seed 301, commands 2\n");
}

TEST_F(KeztoolReplay, DamagedReplaysEndWithExitCodeOne) {
  const std::string plain =
      ByteBuilder().u32(4).i32(201).u32(4).i32(203).u32(4).i32(204).u32(1).bytes() + frameRecord(1, 300, 0);
  const std::string whole = replay(plain);
  const std::string cases[] = {replay(plain, "<record>"), whole.substr(0, whole.size() - 3),
                               replay(ByteBuilder().u32(0x7FFFFFFF).i32(201).bytes()), ""};
  for (const std::string& bytes : cases) {
    std::string out, err;
    EXPECT_EQ(run(bytes, out, err), 1);
    EXPECT_NE(err.find("is not a readable recording"), std::string::npos) << err;
    // The reader's own warning says what is wrong; nothing is listed.
    EXPECT_NE((out + err).find("recording"), std::string::npos);
    EXPECT_EQ(out.find("frames:"), std::string::npos);
  }
}

// A reader's warning quotes the tag it found as the file holds it: control
// bytes there reach the terminal escaped, never raw.
TEST_F(KeztoolReplay, AWarningQuotingTheFileShowsItsControlBytesEscaped) {
  std::string out, err;
  EXPECT_EQ(run(replay("", "<rec\x1b[2J\x07\r>"), out, err), 1);
  EXPECT_NE(err.find("tag \"<rec\\x1B[2J\\x07\\x0D>\" version 2\n"), std::string::npos) << err;
  for (const char control : {'\x07', '\x1b', '\r'}) EXPECT_EQ(err.find(control), std::string::npos);
}

}  // namespace
