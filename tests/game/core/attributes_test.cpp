// The attribute record: its two stored forms (nested records outside saved
// games, a "Binary" record and the "<attribs>" extra data inside them), the
// extra data's layout and versions, a record cut at every length, the
// checksum form, the editors' walk and the name-based modification.

#include "game/core/attributes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "engine/file/string_file.h"
#include "engine/profile/profile.h"
#include "engine/stream/binary_stream.h"
#include "game/world/world.h"
#include "tests/support/estream_fixtures.h"
#include "tests/support/little_endian.h"
#include "tests/support/report_capture.h"

namespace {

using estream_test::readBlock;
using estream_test::toBytes;
using estream_test::writeBlock;
using little_endian::ByteBuilder;

// Every value away from its default, each different.
Attributes sample() {
  Attributes a;
  a.temporaryEffect = false;
  std::int32_t next = 1;
  for (auto& v : a.stats.values) v = next++;
  for (auto& v : a.traits.values) v = -(next++);
  a.traits[Traits::sex] = 2;
  for (auto& v : a.derived.values) v = next++;
  for (auto& v : a.skills.values) v = next++ * 3;
  for (std::size_t i = 0; i < Skills::count; i += 3) a.skills.tags[i] = true;
  for (std::size_t i = 1; i < OTraits::count; i += 2) a.oTraits.flags[i] = true;
  // The four robot slots share one field name, so the named form keeps
  // them only when they agree.
  a.oTraits.set("Skimrod", 1);
  for (auto& v : a.perks.values) v = next++ % 4;
  for (auto& v : a.chems.values) v = next++;
  a.levSincePerk = 2;
  return a;
}

using Record = estream_test::TaggedRecord;

// The records of a tagged block, in order; the block holds nothing else.
std::vector<Record> recordsOf(const std::string& block) {
  std::size_t end = 0;
  std::vector<Record> records = estream_test::taggedRecords(block, &end);
  EXPECT_EQ(end, block.size());
  return records;
}

using estream_test::namesOf;

// The extra data of a record as writeExtra makes it, by hand.
std::string extraBytes(const Attributes& a, std::int32_t version) {
  ByteBuilder b;
  b.header("<attribs>", version);
  for (auto v : a.stats.values) b.i32(v);
  for (auto v : a.traits.values) b.i32(v);
  for (auto v : a.derived.values) b.i32(v);
  for (auto v : a.skills.values) b.i32(v);
  if (version > 1)
    for (bool t : a.skills.tags) b.u8(t ? 1 : 0);
  for (bool f : a.oTraits.flags) b.u8(f ? 1 : 0);
  for (auto v : a.perks.values) b.i32(v);
  for (auto v : a.chems.values) b.i32(v);
  return b.bytes();
}

bool readExtraFrom(Attributes& a, const std::string& bytes) {
  StringFile file(String::fromBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
  BIStream in(true, &file);
  return a.readExtra(in);
}

TEST(Attributes, OutsideSavedGamesTheGroupsAreNestedRecords) {
  SavedGameScope flag(false);
  Attributes written = sample();
  const std::vector<Record> records = recordsOf(writeBlock(written));
  EXPECT_EQ(namesOf(records),
            (std::vector<std::string>{"Temporary Effect", "levSincePerk", "Stats", "Traits", "DerivedStats",
                                      "Skills", "OTraits", "Perks", "Chems", "esbin"}));
  for (std::size_t i = 2; i < 9; ++i) EXPECT_EQ(records[i].type, 11);
  // No extra data.
  EXPECT_EQ(records.back().payload, std::string(4, '\0'));

  // Defaults still write every group.
  Attributes defaults;
  EXPECT_EQ(namesOf(recordsOf(writeBlock(defaults))),
            (std::vector<std::string>{"Stats", "Traits", "DerivedStats", "Skills", "OTraits", "Perks",
                                      "Chems", "esbin"}));

  // Everything but the race reads back; the reader keeps its own race.
  Attributes read;
  read.traits[Traits::race] = 28;
  EXPECT_TRUE(readBlock(read, writeBlock(written)));
  Attributes expected = written;
  expected.traits[Traits::race] = 28;
  EXPECT_EQ(read, expected);
}

TEST(Attributes, TheFourRobotSlotsTravelUnderOneNameOutsideSavedGames) {
  SavedGameScope flag(false);
  Attributes written;
  written.oTraits.flags[OTraits::skimrod3] = true;
  Attributes read;
  EXPECT_TRUE(readBlock(read, writeBlock(written)));
  // Every field named "Skimrod" reads the one record of that name.
  for (std::size_t i = OTraits::skimrod1; i <= OTraits::skimrod4; ++i) EXPECT_TRUE(read.oTraits[i]) << i;
  // The extra data of a saved game keeps them apart.
  SavedGameScope saved(true);
  Attributes exact;
  EXPECT_TRUE(readBlock(exact, writeBlock(written)));
  EXPECT_EQ(exact, written);
}

TEST(Attributes, InsideSavedGamesABinaryRecordAndTheExtraData) {
  SavedGameScope flag(true);
  Attributes written = sample();
  const std::vector<Record> records = recordsOf(writeBlock(written));
  EXPECT_EQ(namesOf(records),
            (std::vector<std::string>{"Temporary Effect", "levSincePerk", "Binary", "esbin"}));
  EXPECT_EQ(records[2].type, 1);
  EXPECT_EQ(records[2].payload, std::string(1, '\1'));
  EXPECT_EQ(records[3].payload, ByteBuilder().string(extraBytes(written, 2)).bytes());

  // The race travels too in this form.
  Attributes read;
  EXPECT_TRUE(readBlock(read, writeBlock(written)));
  EXPECT_EQ(read, written);
}

TEST(Attributes, EachFormReadsWithTheFlagEitherWay) {
  Attributes written = sample();
  written.traits[Traits::race] = 0;
  std::string nested, binary;
  {
    SavedGameScope flag(false);
    nested = writeBlock(written);
  }
  {
    SavedGameScope flag(true);
    binary = writeBlock(written);
  }
  {
    // A record without "Binary" read during a saved game: nested records.
    SavedGameScope flag(true);
    Attributes read;
    EXPECT_TRUE(readBlock(read, nested));
    EXPECT_EQ(read, written);
  }
  {
    // A saved game's record read outside one: neither nested records nor
    // extra data for it; the groups take their defaults.
    SavedGameScope flag(false);
    Attributes read = written;
    EXPECT_TRUE(readBlock(read, binary));
    Attributes expected;
    expected.temporaryEffect = written.temporaryEffect;
    expected.levSincePerk = written.levSincePerk;
    EXPECT_EQ(read, expected);
  }
}

TEST(Attributes, ExtraDataVersionsAndTags) {
  SavedGameScope flag(true);
  const Attributes written = sample();
  Attributes copy = written;
  StringFile file;
  {
    BOStream out(true, &file);
    EXPECT_TRUE(copy.writeExtra(out));
  }
  EXPECT_EQ(toBytes(file.string()), extraBytes(written, 2));
  EXPECT_EQ(extraBytes(written, 2).size(), std::string("<attribs>").size() + 3 + 734);

  // Version 1 has no tag bytes: the tags keep what the record held.
  Attributes v1;
  v1.skills.tags[4] = true;
  EXPECT_TRUE(readExtraFrom(v1, extraBytes(written, 1)));
  Attributes expected = written;
  expected.temporaryEffect = true;
  expected.levSincePerk = 0;
  expected.skills.tags = {};
  expected.skills.tags[4] = true;
  EXPECT_EQ(v1, expected);

  // Another tag, or nothing at all, changes nothing.
  for (const std::string& bytes :
       {std::string(), ByteBuilder().header("<attrib>", 2).raw(std::string(800, '\1')).bytes()}) {
    Attributes untouched;
    EXPECT_FALSE(readExtraFrom(untouched, bytes));
    EXPECT_EQ(untouched, Attributes());
  }

  // Outside a saved game nothing is written or read.
  SavedGameScope off(false);
  StringFile none;
  {
    BOStream out(true, &none);
    EXPECT_FALSE(copy.writeExtra(out));
  }
  EXPECT_EQ(none.string().length(), 0u);
  Attributes untouched;
  EXPECT_FALSE(readExtraFrom(untouched, extraBytes(written, 2)));
  EXPECT_EQ(untouched, Attributes());
}

TEST(Attributes, ExtraDataCutAtEveryLengthChangesNothing) {
  SavedGameScope flag(true);
  const std::string bytes = extraBytes(sample(), 2);
  const std::size_t headerSize = std::string("<attribs>").size() + 3;
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    ReportCapture warnings;
    Attributes read;
    read.stats[Stats::luck] = 42;
    EXPECT_FALSE(readExtraFrom(read, bytes.substr(0, cut)));
    Attributes expected;
    expected.stats[Stats::luck] = 42;
    EXPECT_EQ(read, expected);
    // Cut inside the arrays: said once.
    if (cut >= headerSize) {
      ASSERT_EQ(warnings.count(), 1u);
      EXPECT_EQ(warnings.reports()[0].source, "game/core/attributes");
      EXPECT_NE(warnings.last().find("<attribs> version 2 is cut short"), std::string::npos);
    } else {
      EXPECT_TRUE(warnings.empty());
    }
  }
}

TEST(Attributes, ChecksumFormHasTheOwnFieldsAndTheExtraData) {
  const Attributes written = sample();
  {
    SavedGameScope flag(true);
    Attributes copy = written;
    const std::string expected = ByteBuilder()
                                     .u32(1)
                                     .u8(0)
                                     .u32(4)
                                     .i32(2)
                                     .u32(1)
                                     .u8(1)
                                     .string("esbin")
                                     .i32(11)
                                     .u32(static_cast<std::uint32_t>(extraBytes(written, 2).size() + 4))
                                     .string(extraBytes(written, 2))
                                     .bytes();
    EXPECT_EQ(writeBlock(copy, false), expected);
  }
  {
    // The nested records are not part of the checksum form.
    SavedGameScope flag(false);
    Attributes copy = written;
    EXPECT_EQ(writeBlock(copy, false),
              ByteBuilder().u32(1).u8(0).u32(4).i32(2).string("esbin").i32(11).u32(4).u32(0).bytes());
  }
}

TEST(Attributes, EditorsWalkTheGroupsInBothModes) {
  for (bool saved : {false, true}) {
    SCOPED_TRACE(saved);
    SavedGameScope flag(saved);
    Attributes a = sample();
    EntityStream describe;
    describe.describe(a, {}, 0, false);
    const auto& sheet = describe.descriptors;
    // The record's group and two fields, then every group's marker and
    // fields ("Binary" is no template field).
    ASSERT_EQ(sheet.size(), 3u + 8 + 11 + 27 + 38 + 37 + 99 + 11);
    EXPECT_EQ(toBytes(sheet[0].name), "Attributes");
    EXPECT_EQ(toBytes(sheet[1].name), "Temporary Effect");
    EXPECT_EQ(toBytes(sheet[2].name), "levSincePerk");
    EXPECT_EQ(toBytes(sheet[3].name), "Stats");
    EXPECT_EQ(toBytes(sheet[4].name), "strength");
    EXPECT_EQ(sheet[4].value.intValue, 1);

    // Copy reaches a nested field by the same number.
    FieldDescriptor incoming;
    incoming.value.intValue = 55;
    FieldDescriptor old;
    EntityStream copy;
    copy.copyField(a, 4, 0, &incoming, &old, false);
    EXPECT_EQ(old.value.intValue, 1);
    EXPECT_EQ(a.stats[Stats::strength], 55);
  }
}

TEST(Attributes, StreamingIsTimedAsAttributesDm) {
  SavedGameScope flag(false);
  Attributes a = sample();
  enableProfiling();
  writeBlock(a);
  disableProfiling();
  Profile* section = Profile::first();
  while (section != nullptr && !(section->name() == "Attributes DM")) section = section->next();
  ASSERT_NE(section, nullptr);
  EXPECT_GT(section->accumulated, 0u);
}

TEST(Attributes, ModifyLooksInStatsSkillsTraitsDerivedAndChems) {
  const struct {
    const char* name;
    const char* group;  // where the amount lands; null: nowhere
    std::size_t index;
  } cases[] = {
      {"armorClass", "derived", Derived::armorClass},
      {"strength", "stats", Stats::strength},
      {"sneak", "skills", Skills::sneak},
      {"experience", "traits", Traits::experience},
      {"race", "traits", Traits::race},
      {"drunk", "chems", Chems::drunk},
      // Tags, optional traits and perks are not searched.
      {"tgsneak", nullptr, 0},
      {"jinxed", nullptr, 0},
      {"awareness", nullptr, 0},
      {"armourClass", nullptr, 0},
      {"", nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Attributes a;
    a.modify(c.name, 5);
    Attributes expected;
    if (c.group != nullptr) {
      const std::string group = c.group;
      if (group == "derived") expected.derived[c.index] = 5;
      if (group == "stats") expected.stats[c.index] = 5;
      if (group == "skills") expected.skills[c.index] = 5;
      if (group == "traits") expected.traits[c.index] = 5;
      if (group == "chems") expected.chems[c.index] = 5;
    }
    EXPECT_EQ(a, expected);
  }
}

TEST(Attributes, ModifyStopsAtTheEndsOfTheIntRange) {
  // Values from a damaged file may sit at either end of the range: a change
  // stops there instead of wrapping to the other end.
  const struct {
    const char* name;
    std::int32_t start, amount, expected;
  } cases[] = {
      {"strength", INT32_MAX - 1, 5, INT32_MAX},
      {"sneak", INT32_MIN + 2, -5, INT32_MIN},
      {"perksToTake", INT32_MAX, 1, INT32_MAX},
      {"maxCarryWeight", INT32_MAX, INT32_MAX, INT32_MAX},
      {"drunk", INT32_MIN, INT32_MIN, INT32_MIN},
      // Within the range the sum is exact.
      {"armorClass", INT32_MAX, -7, INT32_MAX - 7},
      {"barter", 3, 4, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Attributes a;
    const String name(c.name);
    // The name is in one group only; the others answer 0.
    const auto value = [&] {
      return a.stats.get(name) + a.skills.get(name) + a.traits.get(name) + a.derived.get(name) +
             a.chems.get(name);
    };
    a.modify(name, c.start);
    ASSERT_EQ(value(), c.start);
    a.modify(name, c.amount);
    EXPECT_EQ(value(), c.expected);
  }
}

}  // namespace
