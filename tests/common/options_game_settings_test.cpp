/*
 * Pins the byte layout of the game settings block, its trip through records and streams, and the
 * defaults Options gives it. The tests build on distinctGameSettings(), whose recognisable values
 * make a swapped or shifted field show up. le32() picks fields out by offset without fromRecord(),
 * so a mistake made alike in both directions is still noticed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/game_settings.h"
#include "common/options.h"
#include "engine/file/string_file.h"
#include "engine/stream/binary_stream.h"
#include "tests/support/distinct_game_settings.h"

namespace {

// Joins four bytes, lowest first, whatever the host's byte order: 04 03 02 01 gives 0x01020304.
// Widening to unsigned comes before the shift, since 0x80 shifted by 24 does not fit a signed int.
// at + 3 must lie inside the record.
std::uint32_t le32(const GameSettings::Record& r, std::size_t at) {
  return static_cast<std::uint32_t>(r[at]) | static_cast<std::uint32_t>(r[at + 1]) << 8 |
         static_cast<std::uint32_t>(r[at + 2]) << 16 | static_cast<std::uint32_t>(r[at + 3]) << 24;
}

TEST(OptionsGameSettings, RecordIs58BytesWithTheFieldsInOrder) {
  static_assert(GameSettings::recordSize == 58);
  const GameSettings::Record r = distinctGameSettings().toRecord();
  ASSERT_EQ(r.size(), 58u);
  struct Field {
    const char* name;
    std::size_t offset;
    std::uint32_t bits;
  };
  // Fourteen four-byte fields and two one-byte flags make 58. The flags at 32 and 33 leave no
  // padding after them, so the next field starts at 34. Floats appear as bit patterns: 0x3FC00000
  // is 1.5, 0x44610000 is 900.
  const Field fields[] = {
      {"randomSeed", 0, 0x01020304},          {"bandwidth", 4, 0x11121314},
      {"difficulty", 8, 0x21222324},          {"reserved", 12, 0x31323334},
      {"numTeams", 16, 0x41424344},           {"ctbSpeed", 20, 0x3FC00000},
      {"friendlyFire", 24, 0xC0000000},       {"turnBased", 28, 0x51525354},
      {"turnBasedTimeLimit", 34, 0x61626364}, {"lineOfSightType", 38, 0x71727374},
      {"maxSquadMembers", 42, 0xFFFFFFFE},    {"gameTimeLimit", 46, 0x44610000},
      {"timeOfDay", 50, 0x3E800000},          {"squadSelectTime", 54, 0x0A0B0C0D},
  };
  for (const Field& f : fields) EXPECT_EQ(le32(r, f.offset), f.bits) << f.name;
  EXPECT_EQ(r[32], 1);  // allowTeamChanges
  EXPECT_EQ(r[33], 0);  // hardCore
  EXPECT_EQ(GameSettings::Offset::allowTeamChanges, 32u);
  EXPECT_EQ(GameSettings::Offset::hardCore, 33u);
  EXPECT_EQ(GameSettings::Offset::turnBasedTimeLimit, 34u);
  EXPECT_EQ(GameSettings::Offset::squadSelectTime, 54u);
}

TEST(OptionsGameSettings, RecordReadsBack) {
  const GameSettings s = distinctGameSettings();
  EXPECT_EQ(GameSettings::fromRecord(s.toRecord()), s);
  GameSettings::Record r = s.toRecord();
  r[33] = 0x80;  // any byte but 0 is true
  EXPECT_TRUE(GameSettings::fromRecord(r).hardCore);
}

TEST(OptionsGameSettings, StreamsExactly58Bytes) {
  StringFile* file = new StringFile;
  {
    BOStream out(true, file);
    distinctGameSettings().write(out);
    EXPECT_FALSE(out.failed());
  }
  EXPECT_EQ(file->size(), 58);
  file->seek(0);
  GameSettings back;
  {
    BIStream in(true, file);
    back.read(in);
    EXPECT_FALSE(in.failed());
  }
  EXPECT_EQ(back, distinctGameSettings());

  // One byte short: the block stays as it was.
  StringFile* shortFile = new StringFile;
  {
    BOStream out(true, shortFile);
    const GameSettings::Record r = distinctGameSettings().toRecord();
    // The missing byte is the last of squadSelectTime, which fills 54 to 57. A read that stored
    // field by field would have changed bandwidth and numTeams before running out.
    out.write(r.data(), 57);
  }
  shortFile->seek(0);
  GameSettings untouched;
  untouched.numTeams = 5;
  {
    BIStream in(true, shortFile);
    untouched.read(in);
    EXPECT_TRUE(in.failed());
  }
  EXPECT_EQ(untouched.numTeams, 5);
  EXPECT_EQ(untouched.bandwidth, 0);
  file->release();
  shortFile->release();
}

TEST(OptionsGameSettings, GameDefaultsLeaveTheSeed) {
  GameSettings s = distinctGameSettings();
  // The distinct block has hardCore off, so without this the check for false would pass even if
  // the defaults left the flag alone.
  s.hardCore = true;
  Options::setGameDefaults(s);
  EXPECT_EQ(s.randomSeed, 0x01020304);
  EXPECT_EQ(s.bandwidth, 4);
  EXPECT_EQ(s.difficulty, 1);
  EXPECT_EQ(s.reserved, 0);
  EXPECT_EQ(s.numTeams, 2);
  EXPECT_EQ(s.ctbSpeed, 1.0f);
  EXPECT_EQ(s.friendlyFire, 0.25f);
  EXPECT_EQ(s.turnBased, 0);
  EXPECT_TRUE(s.allowTeamChanges);
  EXPECT_FALSE(s.hardCore);
  EXPECT_EQ(s.turnBasedTimeLimit, 0);
  EXPECT_EQ(s.lineOfSightType, 0);
  EXPECT_EQ(s.maxSquadMembers, 6);
  EXPECT_EQ(s.gameTimeLimit, 900.0f);
  EXPECT_EQ(s.timeOfDay, 0.0f);
  EXPECT_EQ(s.squadSelectTime, 80);

  // The options start with the same block and a zero seed.
  Options o;
  GameSettings expected = s;
  expected.randomSeed = 0;
  EXPECT_EQ(o.gameSettings, expected);
}

}  // namespace
