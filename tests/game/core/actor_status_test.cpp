// The actor status: counters by name with the float action points, the
// clamp to an attribute record's maxima, and its stored form with the
// overdose counter (kept across a save, 0 from a record without it, and
// stepped over by a reader that does not know it).

#include "game/core/actor_status.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "game/core/attributes.h"
#include "tests/support/estream_fixtures.h"
#include "tests/support/little_endian.h"

namespace {

using estream_test::readBlock;
using estream_test::taggedRecords;
using estream_test::writeBlock;
using little_endian::ByteBuilder;

// Every field away from zero, each different.
ActorStatus sample() {
  // The counters here already lie inside the limits the clamp test sets (bandage 2 of 3, action
  // points 6.25 of 8, radiation level 3 of 5), so a clamp case differs only in the field it
  // changes. Keep that when changing a value.
  ActorStatus s;
  s.hitPoints = 31;
  s.bandageLevel = 2;
  // 6.25 has an exact binary form, so the tests can compare it with plain equality and byte for
  // byte.
  s.actionPoints = 6.25f;
  s.radPoints = 140;
  s.radLevel = 3;
  s.poisonPoints = 12;
  s.poisonLevel = 1;
  s.overdosePoints = 7;
  s.goneUpLevel = true;
  return s;
}

TEST(ActorStatus, CountersByName) {
  // The entry already in the list must be gone afterwards: getNames replaces the contents rather
  // than appending to them.
  std::vector<String> names = {"left over"};
  ActorStatus::getNames(names);
  // The order matters as well as the names. goneUpLevel is a flag, not a counter, so it is not
  // listed.
  const std::vector<String> expected = {"hitPoints", "bandageLevel", "actionPoints", "radPoints",
                                        "radLevel",  "poisonPoints", "poisonLevel",  "overdosePoints"};
  EXPECT_EQ(names, expected);

  // Each name reads and changes its own counter and no other.
  const struct {
    const char* name;
    // Reads the member directly, so that get and add are checked against the field itself and not
    // only against each other.
    std::function<std::int32_t(const ActorStatus&)> field;
  } counters[] = {
      {"hitPoints", [](const ActorStatus& s) { return s.hitPoints; }},
      {"bandageLevel", [](const ActorStatus& s) { return s.bandageLevel; }},
      {"actionPoints", [](const ActorStatus& s) { return static_cast<std::int32_t>(s.actionPoints); }},
      {"radPoints", [](const ActorStatus& s) { return s.radPoints; }},
      {"radLevel", [](const ActorStatus& s) { return s.radLevel; }},
      {"poisonPoints", [](const ActorStatus& s) { return s.poisonPoints; }},
      {"poisonLevel", [](const ActorStatus& s) { return s.poisonLevel; }},
      {"overdosePoints", [](const ActorStatus& s) { return s.overdosePoints; }},
  };
  ActorStatus base = sample();
  // A whole number is needed here. With 6.25, adding -40 gives -33.75, which reads as -33, while
  // the test expects 6 - 40 = -34.
  base.actionPoints = 6.0f;
  for (const auto& c : counters) {
    SCOPED_TRACE(c.name);
    ActorStatus s = base;
    EXPECT_EQ(s.get(c.name), c.field(base));
    // Large enough to take most counters below zero (31 becomes -9), which shows that add itself
    // has no floor.
    s.add(c.name, -40);
    EXPECT_EQ(s.get(c.name), c.field(base) - 40);
    EXPECT_EQ(c.field(s), c.field(base) - 40);
    for (const auto& other : counters) {
      // Compares addresses: both references point into the same array, so this skips just the
      // counter that was changed.
      if (&other != &c) {
        EXPECT_EQ(other.field(s), other.field(base)) << other.name;
      }
    }
    EXPECT_TRUE(s.goneUpLevel);
  }
}

TEST(ActorStatus, ActionPointsAreAFloat) {
  ActorStatus s;
  s.actionPoints = 7.9f;
  // The fraction is cut off, not rounded: 7.9 reads as 7, not 8.
  EXPECT_EQ(s.get("actionPoints"), 7);
  s.actionPoints = -0.5f;
  EXPECT_EQ(s.get("actionPoints"), 0);  // toward zero

  s.actionPoints = 2.5f;
  // The sum is made on the float, 2.5 - 3 = -0.5. Going through the whole count would give 2 - 3 =
  // -1 and lose the fraction.
  s.add("actionPoints", -3);
  EXPECT_EQ(s.actionPoints, -0.5f);  // no limit until the clamp
}

// A saved game's action points may be any float: read as a whole count they
// are held to the int range, and a NaN counts none.
TEST(ActorStatus, ActionPointsNoIntHoldsReadAtTheRangesEnds) {
  // In C++ the conversion of a NaN or an out-of-range float to an int is undefined, so get has to
  // sort out these values before it converts. 1e10 is finite but still above the int maximum of
  // 2147483647.
  const std::pair<float, std::int32_t> cases[] = {
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {std::numeric_limits<float>::infinity(), std::numeric_limits<std::int32_t>::max()},
      {1e10f, std::numeric_limits<std::int32_t>::max()},
      {-1e10f, std::numeric_limits<std::int32_t>::min()},
      {-std::numeric_limits<float>::infinity(), std::numeric_limits<std::int32_t>::min()},
  };
  for (const auto& [points, expected] : cases) {
    ActorStatus s;
    s.actionPoints = points;
    EXPECT_EQ(s.get("actionPoints"), expected) << points;
  }
}

TEST(ActorStatus, UnknownNamesReadZeroAndChangeNothing) {
  ActorStatus s = sample();
  // In turn: a field that is no counter, a counter's name in the wrong case, an empty name, and
  // the name of a limit that belongs to the attributes.
  for (const char* name : {"goneUpLevel", "hitpoints", "", "maxHitPoints"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(s.get(name), 0);
    s.add(name, 5);
    EXPECT_TRUE(s == sample());
  }
}

TEST(ActorStatus, ClampHoldsTheCountersToTheMaxima) {
  Attributes limits;
  limits.derived[Derived::maxHitPoints] = 40;
  limits.derived[Derived::maxActionPoints] = 8;
  using Change = std::function<void(ActorStatus&)>;
  // "before" puts the value to be clamped into the status; "after" puts the wanted result into the
  // expected copy. Both set plain values, so neither depends on what the other did.
  const struct {
    const char* what;
    Change before;
    Change after;
  } cases[] = {
      {"bandage below 0", [](ActorStatus& s) { s.bandageLevel = -2; },
       [](ActorStatus& s) { s.bandageLevel = 0; }},
      {"bandage above 3", [](ActorStatus& s) { s.bandageLevel = 7; },
       [](ActorStatus& s) { s.bandageLevel = 3; }},
      {"hit points above the maximum", [](ActorStatus& s) { s.hitPoints = 41; },
       [](ActorStatus& s) { s.hitPoints = 40; }},
      {"negative hit points stay", [](ActorStatus& s) { s.hitPoints = -12; },
       [](ActorStatus& s) { s.hitPoints = -12; }},
      {"action points above the maximum", [](ActorStatus& s) { s.actionPoints = 8.5f; },
       [](ActorStatus& s) { s.actionPoints = 8.0f; }},
      {"negative action points stay", [](ActorStatus& s) { s.actionPoints = -0.5f; },
       [](ActorStatus& s) { s.actionPoints = -0.5f; }},
      {"radiation level above 5", [](ActorStatus& s) { s.radLevel = 9; },
       [](ActorStatus& s) { s.radLevel = 5; }},
      {"negative radiation level stays", [](ActorStatus& s) { s.radLevel = -3; },
       [](ActorStatus& s) { s.radLevel = -3; }},
      {"negative overdose", [](ActorStatus& s) { s.overdosePoints = -4; },
       [](ActorStatus& s) { s.overdosePoints = 0; }},
      {"other counters untouched",
       [](ActorStatus& s) {
         // These three have no limit in the clamp, unlike their neighbours: radLevel stops at 5
         // but poisonLevel may be 99, and overdosePoints is raised to 0 but poisonPoints may stay
         // at -7.
         s.radPoints = 100000;
         s.poisonPoints = -7;
         s.poisonLevel = 99;
       },
       [](ActorStatus& s) {
         s.radPoints = 100000;
         s.poisonPoints = -7;
         s.poisonLevel = 99;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ActorStatus s = sample();
    s.hitPoints = 20;
    // Copied before the change is made, so the comparison also catches a clamp that alters a field
    // other than the one under test.
    ActorStatus expected = s;
    c.before(s);
    c.after(expected);
    s.clamp(limits);
    EXPECT_TRUE(s == expected) << s.hitPoints << " " << s.bandageLevel << " " << s.actionPoints << " "
                               << s.radLevel << " " << s.overdosePoints;
  }
}

// Action points that are no number pass every "enough points?" test, so
// the character never runs out: the clamp gives them none, and so does the
// reader of a damaged record. An infinite store is no count either.
TEST(ActorStatus, ActionPointsThatAreNoNumberBecomeNone) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();

  Attributes limits;
  limits.derived[Derived::maxActionPoints] = 8;
  ActorStatus clamped = sample();
  // Comparisons such as "greater than the maximum" are false for a NaN, so an ordinary upper limit
  // would let it through; the clamp needs a test of its own for it.
  clamped.actionPoints = nan;
  clamped.clamp(limits);
  EXPECT_EQ(clamped.actionPoints, 0.0f);

  // The reader turns only NaN and the infinities into 0. A finite value is kept however large,
  // 1e30 included, because the reader has no maximum to hold it to; that is left to the clamp.
  const std::pair<float, float> stored[] = {{nan, 0.0f},  {infinity, 0.0f}, {-infinity, 0.0f},
                                            {3.5f, 3.5f}, {-0.5f, -0.5f},   {1e30f, 1e30f}};
  for (const auto& [points, expected] : stored) {
    SCOPED_TRACE(points);
    ByteBuilder b;
    // The number after the header counts the records that follow, the closing "esbin" included:
    // here actionPoints and "esbin" make 2.
    b.header("<esh>", 1).u32(2);
    // A tagged record is its name, its type number, the payload's size in bytes and the payload.
    b.string("actionPoints").i32(2).u32(4).f32(points);
    b.string("esbin").i32(11).u32(4).u32(0);
    ActorStatus read;
    ASSERT_TRUE(readBlock(read, b.bytes()));
    EXPECT_EQ(read.actionPoints, expected);
  }
}

TEST(ActorStatus, StoredFieldsInOrderWithTheOverdoseCounter) {
  ActorStatus written = sample();
  const std::string block = writeBlock(written);
  const auto records = taggedRecords(block);
  // Must stop the test on a mismatch: the loop below indexes the expected table by record number,
  // and more than ten records would run past its end.
  ASSERT_EQ(records.size(), 10u);
  const struct {
    const char* name;
    std::int32_t type;
  } expected[] = {{"hitPoints", 3},   {"bandageLevel", 3}, {"actionPoints", 2}, {"radPoints", 3},
                  {"radLevel", 3},    {"poisonPoints", 3}, {"poisonLevel", 3},  {"overdosePoints", 3},
                  {"goneUpLevel", 1}, {"esbin", 11}};
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(records[i].name, expected[i].name);
    EXPECT_EQ(records[i].type, expected[i].type);
  }
  EXPECT_EQ(records[7].payload, ByteBuilder().i32(7).bytes());

  // Saved and read back, the overdose counter is still there.
  ActorStatus read;
  ASSERT_TRUE(readBlock(read, block));
  // Since the sample has no field at its default, one lost on the way would come back as 0 or
  // false and break the equality.
  EXPECT_TRUE(read == written);
  EXPECT_EQ(read.overdosePoints, 7);

  // At their defaults no field is stored.
  ActorStatus zero;
  EXPECT_EQ(estream_test::namesOf(taggedRecords(writeBlock(zero))), std::vector<std::string>{"esbin"});
}

TEST(ActorStatus, RecordWithoutTheOverdoseCounterReadsZero) {
  // A record from before the counter was stored.
  ByteBuilder b;
  b.header("<esh>", 1).u32(3);
  b.string("hitPoints").i32(3).u32(4).i32(25);
  b.string("actionPoints").i32(2).u32(4).f32(3.5f);
  b.string("esbin").i32(11).u32(4).u32(0);
  // Starts from the filled sample on purpose: the reader must reset fields the record lacks, not
  // leave them. radLevel has to go from 3 to 0 and overdosePoints from 7 to 0.
  ActorStatus read = sample();
  ASSERT_TRUE(readBlock(read, b.bytes()));
  EXPECT_EQ(read.hitPoints, 25);
  EXPECT_EQ(read.actionPoints, 3.5f);
  EXPECT_EQ(read.overdosePoints, 0);
  EXPECT_EQ(read.radLevel, 0);
  EXPECT_FALSE(read.goneUpLevel);
}

TEST(ActorStatus, AReaderWithoutTheOverdoseCounterStepsOverIt) {
  // The fields of the record as a reader that does not store the counter
  // declares them.
  ActorStatus older;
  estream_test::FieldsOf oldReader([&](EntityStream& s) {
    s.group("ActorStatus");
    s.intField("hitPoints", older.hitPoints, 0, FieldFlags::classTemplate);
    s.intField("bandageLevel", older.bandageLevel, 0, FieldFlags::classTemplate);
    s.realField("actionPoints", older.actionPoints, 0.0f, FieldFlags::classTemplate);
    s.intField("radPoints", older.radPoints, 0, FieldFlags::classTemplate);
    s.intField("radLevel", older.radLevel, 0, FieldFlags::classTemplate);
    s.intField("poisonPoints", older.poisonPoints, 0, FieldFlags::classTemplate);
    s.intField("poisonLevel", older.poisonLevel, 0, FieldFlags::classTemplate);
    // Stored after the overdose counter, so it arrives correctly only if the reader skipped the
    // unknown record by exactly its size.
    s.boolField("goneUpLevel", older.goneUpLevel, false, FieldFlags::classTemplate);
  });
  ActorStatus written = sample();
  ASSERT_TRUE(readBlock(oldReader, writeBlock(written)));
  ActorStatus expected = sample();
  // The old reader never touches this member, so it keeps the 0 it was created with.
  expected.overdosePoints = 0;
  EXPECT_TRUE(older == expected);
}

TEST(ActorStatus, ChecksumFormHasEveryField) {
  // Per field its size and payload, in order, then the tagged "esbin".
  ActorStatus s = sample();
  ByteBuilder b;
  // Without names or types, only the position tells the fields apart, so changing their order or
  // adding one changes these bytes.
  b.u32(4).i32(31).u32(4).i32(2).u32(4).f32(6.25f).u32(4).i32(140).u32(4).i32(3);
  // The last field, the flag, takes a single byte, where the counters take four.
  b.u32(4).i32(12).u32(4).i32(1).u32(4).i32(7).u32(1).u8(1);
  b.string("esbin").i32(11).u32(4).u32(0);
  // The second argument, false, selects this untagged form; the stored form above comes from the
  // call without it.
  EXPECT_EQ(writeBlock(s, false), b.bytes());
}

TEST(ActorStatus, TheTemplateEditorListsEveryField) {
  ActorStatus s;
  EntityStream stream;
  // The status is at its defaults, yet its fields are still described, whereas writing the same
  // status stores none of them.
  stream.describe(s, {}, 0, false);
  std::vector<std::string> names;
  for (const FieldDescriptor& d : stream.descriptors) names.push_back(d.name.text());
  // The group's own name comes first, as a descriptor ahead of its fields.
  const std::vector<std::string> expected = {"ActorStatus",    "hitPoints",  "bandageLevel", "actionPoints",
                                             "radPoints",      "radLevel",   "poisonPoints", "poisonLevel",
                                             "overdosePoints", "goneUpLevel"};
  EXPECT_EQ(names, expected);
}

}  // namespace
