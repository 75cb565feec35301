/*
 * Checks the stored form of players, selection groups and teams against byte images built by hand.
 * An image goes through the record's own read(), after which the tests compare fields, or write
 * the record back and compare bytes. Because the images do not come from write(), a mistake that
 * read() and write() share still shows. The version thresholds in playerImage() are repeated in
 * the expectations of the version loop, so the two must change together.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/file/string_file.h"
#include "engine/stream/binary_stream.h"
#include "game/world/player.h"
#include "game/world/team.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/little_endian.h"

namespace {

using little_endian::ByteBuilder;

// Reads a record of type T from the bytes; answers the reader's result.
template <typename T>
bool readFrom(const std::string& bytes, T& record) {
  // The length is passed along because records hold zero bytes, at which a plain C string would
  // end.
  BIStream input(false,
                 new StringFile(String::fromBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()))));
  return record.read(input);
}

template <typename T>
std::string writeOf(const T& record) {
  auto* file = new StringFile;
  BOStream output(true, file);
  // EXPECT rather than ASSERT: gtest's ASSERT macros return without a value, which a function
  // returning a string cannot do.
  EXPECT_TRUE(record.write(output));
  // The text is fetched before release() gives up this function's hold on the file.
  const String bytes = file->string();
  file->release();
  return std::string(bytes.text(), bytes.length());
}

// Appends a group to the builder it is given, so groups can follow one another inside a player's
// image. For version 1 the stored argument is ignored, as that layout ends after the members.
ByteBuilder& groupImage(ByteBuilder& out, int version, const std::vector<int>& bits, int stored) {
  out.header("<Group Header>", version).u32(static_cast<std::uint32_t>(bits.size()));
  for (int bit : bits) out.u8(static_cast<std::uint32_t>(bit));
  if (version >= 2) out.u8(static_cast<std::uint32_t>(stored));
  return out;
}

// A "<Player>" record of the version, field by field from the layout.
// From version 5 the first view position is (9, 9, 9) and the second,
// which the reader keeps, (1, 2, 3).
std::string playerImage(int v) {
  ByteBuilder out;
  out.header("<Player>", v).string("Reds").i32(Player::typeHuman);
  if (v > 4)
    out.f32(9).f32(9).f32(9);
  else
    out.f32(1).f32(2).f32(3);
  out.i32(14);
  if (v > 1) out.u16(0x0203).i16(7);  // controller: index, then serial
  // 6 here and 5 in the setup below, so that the test can tell which of the two the reader took.
  if (v == 3 || v == 4) out.u16(6);   // the team
  if (v > 3) {
    groupImage(out, 2, {1, 0, 1}, 1);
    // Ten groups in all: the filled one above and nine empty ones.
    for (int g = 1; g < 10; ++g) groupImage(out, 2, {}, 0);
  }
  if (v > 4) {
    out.f32(12.5f).u8(1).f32(1).f32(2).f32(3);
    // Each list is its count followed by its elements: three kill counters, one kill position, no
    // death positions.
    out.u32(3).i32(0).i32(2).i32(5);
    out.u32(1).f32(4).f32(5).f32(6);
    out.u32(0);
    // The setup: present, ready, loaded, spawnChoice, human, number,
    // colour, team, name.
    out.header("<PInfoH>", 1).u8(1).u8(1).u8(1).u8(4).u8(1).i32(3).i32(9).u16(5);
    std::string name = "Red leader";
    // The name fills a fixed 32 bytes: 10 letters and 22 zeros, with no count before it.
    name.resize(32, '\0');
    out.raw(name);
  }
  if (v > 5) out.u16(0x0304).i16(2).u16(0x0405).i16(3);
  if (v > 6) out.i32(1234);
  return out.bytes();
}

TEST(PlayerRecord, EveryVersionReadsItsFields) {
  for (int v = 1; v <= 7; ++v) {
    SCOPED_TRACE(v);
    Player player;
    // What the reader must not leave from before.
    player.setup.present = 1;
    ASSERT_TRUE(readFrom(playerImage(v), player));
    EXPECT_EQ(player.name, "Reds");
    EXPECT_EQ(player.type, Player::typeHuman);
    EXPECT_EQ(player.viewPosition, (Vec3{1, 2, 3}));
    EXPECT_EQ(player.captureScore, 14);
    // The handle's constructor takes the serial first, the reverse of the order in the record.
    EXPECT_EQ(player.controller, v > 1 ? EntityHandle(7, 0x0203) : EntityHandle());
    // The team: none in versions 1 and 2, its own field in 3 and 4, the
    // setup's from 5.
    EXPECT_EQ(player.team, v < 3 ? 0 : v < 5 ? 6 : 5);
    EXPECT_EQ(player.selectionGroups[0].stored, v > 3 ? 1 : 0);
    EXPECT_EQ(player.selectionGroups[0].members,
              v > 3 ? (std::vector<bool>{true, false, true}) : std::vector<bool>{});
    EXPECT_FLOAT_EQ(player.pendingExperience, v > 4 ? 12.5f : 0.0f);
    EXPECT_EQ(player.joined, v > 4 ? 1 : 0);
    EXPECT_EQ(player.killCounters,
              v > 4 ? (std::vector<std::int32_t>{0, 2, 5}) : std::vector<std::int32_t>{});
    EXPECT_EQ(player.killPositions.size(), v > 4 ? 1u : 0u);
    EXPECT_TRUE(player.deathPositions.empty());
    // Set to 1 beforehand, and also 1 in the image from version 5, yet 0 is expected after every
    // read.
    EXPECT_EQ(player.setup.present, 0);
    EXPECT_EQ(player.setup.ready, v > 4 ? 1 : 0);
    EXPECT_EQ(player.setup.loaded, v > 4 ? 1 : 0);
    EXPECT_EQ(player.setup.spawnChoice, v > 4 ? 4 : 0);
    EXPECT_EQ(player.setup.human, v > 4 ? 1 : 0);
    EXPECT_EQ(player.setup.playerNumber, v > 4 ? 3 : 0);
    EXPECT_EQ(player.setup.colour, v > 4 ? 9 : 0);
    EXPECT_EQ(player.setup.getName(), v > 4 ? "Red leader" : "");
    EXPECT_EQ(player.currentMember, v > 5 ? EntityHandle(2, 0x0304) : EntityHandle());
    EXPECT_EQ(player.secondMember, v > 5 ? EntityHandle(3, 0x0405) : EntityHandle());
    EXPECT_EQ(player.lastTrapFrequency, v > 6 ? 1234 : 0);
  }
}

TEST(PlayerRecord, TheWriterWritesVersionSevenAndReadsBackWhatItWrote) {
  // The image's version 7 is the writer's layout, byte for byte, but for the
  // first view position (written as the kept one) and present (read as 0).
  Player player;
  ASSERT_TRUE(readFrom(playerImage(7), player));
  std::string expected = playerImage(7);
  ByteBuilder firstView;
  firstView.f32(1).f32(2).f32(3);
  // The first view position starts at byte 23: 11 of header, 8 for the string "Reds", 4 for the
  // type. The literal is split because "\07" would be one octal escape, and its length is given
  // because it holds zeros.
  const std::size_t at = std::string(
                             "<Player>\0"
                             "7\0",
                             11)
                             .size() +
                         4 + 4 + 4;
  expected.replace(at, 12, firstView.bytes());
  // The setup's header is 11 bytes too, 9 for the tag and 2 for the version; present is the byte
  // right after it.
  const std::size_t setupAt = expected.find(std::string("<PInfoH>\0"
                                                        "1\0",
                                                        11)) +
                              11;
  expected[setupAt] = 0;
  EXPECT_EQ(writeOf(player), expected);

  Player again;
  ASSERT_TRUE(readFrom(writeOf(player), again));
  EXPECT_EQ(writeOf(again), writeOf(player));
}

TEST(PlayerRecord, AnotherTagOrAnyCutIsRefused) {
  Player player;
  EXPECT_FALSE(readFrom(ByteBuilder().header("<Team>", 2).string("x").bytes(), player));
  const std::string whole = playerImage(7);
  // Runs from no bytes at all to all but the last, so even a cut inside the final field must fail.
  for (std::size_t keep = 0; keep < whole.size(); ++keep) {
    SCOPED_TRACE(keep);
    Player cut;
    EXPECT_FALSE(readFrom(whole.substr(0, keep), cut));
  }
}

TEST(PlayerRecord, ACountLargerThanTheRecordIsRefusedWithoutAllocating) {
  ByteBuilder out;
  out.header("<Player>", 5).string("").i32(0).f32(0).f32(0).f32(0).i32(0).u16(0).i16(0);
  for (int g = 0; g < 10; ++g) groupImage(out, 2, {}, 0);
  // The last number is the count of kill counters, with no element behind it; everything before it
  // is well formed, so the read gets that far.
  out.f32(0).u8(0).f32(0).f32(0).f32(0).u32(0x7FFFFFFF);
  Player player;
  EXPECT_FALSE(readFrom(out.bytes(), player));
}

TEST(SelectionGroupRecord, VersionOneHasNoStoredByteAndReadsAsStored) {
  SelectionGroup group;
  ByteBuilder v1;
  // The 0 passed for stored is not written in version 1, so the 1 expected next comes from the
  // reader.
  ASSERT_TRUE(readFrom(groupImage(v1, 1, {1, 1, 0}, 0).bytes(), group));
  EXPECT_EQ(group.stored, 1);
  EXPECT_EQ(group.members, (std::vector<bool>{true, true, false}));

  ByteBuilder v2;
  groupImage(v2, 2, {0, 1}, 0);
  // Reads into the group used above: its three members must give way to two, not be added to.
  ASSERT_TRUE(readFrom(v2.bytes(), group));
  EXPECT_EQ(group.stored, 0);
  EXPECT_EQ(writeOf(group), v2.bytes());
}

TEST(TeamRecord, BothVersionsReadAndTheWriterWritesTheSecond) {
  Team team;
  ASSERT_TRUE(readFrom(ByteBuilder().header("<Team>", 1).string("Blue").u8(0).bytes(), team));
  EXPECT_EQ(team.name, "Blue");
  EXPECT_EQ(team.inUse, 0);
  EXPECT_EQ(team.role, 0);

  const std::string v2 = ByteBuilder().header("<Team>", 2).string("Red").u8(1).i32(1).bytes();
  // Given a value first, so that the 0 expected below can only come from the read.
  team.captures = 5;
  ASSERT_TRUE(readFrom(v2, team));
  EXPECT_EQ(team.name, "Red");
  EXPECT_EQ(team.role, 1);
  // Not stored: a read starts from a fresh team.
  EXPECT_EQ(team.captures, 0);
  EXPECT_EQ(writeOf(team), v2);

  // One letter off in the tag, with the rest as in the valid version 2 record.
  EXPECT_FALSE(readFrom(ByteBuilder().header("<Tean>", 2).string("Red").u8(1).i32(1).bytes(), team));
  EXPECT_EQ(Team().inUse, 1);
}

}  // namespace
