// Reading tagged blocks: round trips of every value kind, and hand-built
// blocks with the faults a file can hold (duplicate, mistyped, mis-sized,
// oversized and missing records, no header, a table cut short, counts that
// cannot fit their record). A bad record gives its field the default and
// the next field reads normally; nothing reads or allocates past a record.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/stream/binary_header.h"
#include "game/entity/entity.h"
#include "game/entity/tag_table.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/byte_streams.h"
#include "tests/support/estream_fixtures.h"
#include "tests/support/largest_allocation.h"
#include "tests/support/little_endian.h"

namespace estream_test {
namespace {

using little_endian::ByteBuilder;

// Texts are compared through toBytes because String's own == follows String::caseSensitive: with
// case ignored, "ABC" would pass for "abc". The frame goes through one EXPECT_TRUE over its r and
// t parts, so a mismatch there reports no values. extraRead is left out of the comparison, and a
// test that cares about it checks it separately.
void expectSameFields(const EveryFieldRecord& a, const EveryFieldRecord& b) {
  EXPECT_EQ(a.flag, b.flag);
  EXPECT_EQ(a.real, b.real);
  EXPECT_EQ(a.number, b.number);
  EXPECT_EQ(toBytes(a.text), toBytes(b.text));
  EXPECT_EQ(a.colour, b.colour);
  EXPECT_EQ(a.remap, b.remap);
  EXPECT_EQ(a.items, b.items);
  EXPECT_EQ(toBytes(a.sprite), toBytes(b.sprite));
  EXPECT_EQ(toBytes(a.choice), toBytes(b.choice));
  EXPECT_EQ(toBytes(a.entPath), toBytes(b.entPath));
  EXPECT_TRUE(a.frame.r == b.frame.r && a.frame.t == b.frame.t);
  EXPECT_EQ(a.imageRect, b.imageRect);
  EXPECT_EQ(a.links, b.links);
  EXPECT_EQ(a.quantity, b.quantity);
  EXPECT_EQ(toBytes(a.pathText), toBytes(b.pathText));
  EXPECT_EQ(a.player, b.player);
  EXPECT_EQ(a.qualified, b.qualified);
  EXPECT_EQ(toBytes(a.unit), toBytes(b.unit));
  EXPECT_EQ(toBytes(a.zone), toBytes(b.zone));
  EXPECT_EQ(a.modifier, b.modifier);
  EXPECT_EQ(a.random, b.random);
  EXPECT_EQ(toBytes(a.missionFile), toBytes(b.missionFile));
  EXPECT_EQ(toBytes(a.soundFile), toBytes(b.soundFile));
  EXPECT_EQ(a.extra, b.extra);
}

TEST(EntityStreamRead, RoundTripOfEveryKind) {
  EveryFieldRecord written;
  written.setSample();
  const std::string bytes = writeBlock(written);
  EveryFieldRecord read;
  EXPECT_TRUE(readBlock(read, bytes));
  // extraRead is no part of expectSameFields, so the call to the extra-data reader is asserted
  // here.
  EXPECT_TRUE(read.extraRead);
  expectSameFields(read, written);
}

TEST(EntityStreamRead, DefaultsReadBackAsDefaults) {
  EveryFieldRecord defaults;
  const std::string bytes = writeBlock(defaults);
  EveryFieldRecord read;
  // Sample values go in first, so that a field the read failed to touch would still hold its
  // sample and not pass for a default.
  read.setSample();
  EXPECT_TRUE(readBlock(read, bytes));
  expectSameFields(read, EveryFieldRecord());
}

// Values before the read are none of the defaults, so a default shows.
struct Probe : EntityStreamStruct {
  bool flag = false;
  // 0 is neither the default 7 nor a number the test blocks store, so a field left untouched, one
  // given its default and one read from a record can be told apart.
  std::int32_t number = 0;
  String text = "junk";
  InventoryList items = {{"junk", 1, 1}};
  std::int32_t after = 0;
  // Input position right after the text field was handled, or -1 when the stream has no input. The
  // reading table uses it to see that a short text still leaves the input at the end of its
  // record.
  std::int32_t positionAfterText = -1;
  std::string extra = "junk";
  bool extraRead = false;

  void stream(EntityStream& s) override {
    s.boolField("Flag", flag, true, 0);
    // Number and Items carry the instance flag while Flag, Text and After carry no flags. The test
    // of skipped instance fields rests on this difference, so changing a flag here changes what
    // that test proves.
    s.intField("Number", number, 7, FieldFlags::instance | FieldFlags::classTemplate);
    s.textField("Text", text, "No Name", 0);
    positionAfterText = s.input != nullptr ? s.input->tell() : -1;
    s.inventoryField("Items", items, InventoryList(), FieldFlags::instance);
    // After follows the fields that most cases damage, so its value shows whether the reader found
    // its way to the next record. Its default, -1, differs from the stored 4 and from the initial
    // 0.
    s.intField("After", after, -1, 0);
  }
  bool readExtra(BIStream& input) override {
    extraRead = true;
    // Cleared before reading, so an empty stream gives "" while a reader that was never called
    // leaves "junk".
    extra.clear();
    // Reads byte by byte until the stream stops being good. The result is therefore exactly what
    // the stream was willing to give, which is how the cases with a wrong esbin length see where
    // it ends.
    char byte = 0;
    while (input.read(&byte, 1).good()) extra.push_back(byte);
    return true;
  }
};

// A block with the given count and records.
std::string block(std::uint32_t count, const std::function<void(ByteBuilder&)>& records) {
  ByteBuilder b;
  // The count is written as given and is not compared with what the callback adds. Tests use that
  // to promise more records than follow, such as 3 with two present.
  b.header("<esh>", 1).u32(count);
  records(b);
  return b.bytes();
}

const std::string padding(std::size_t n) { return std::string(n, '\x5a'); }

// Each case builds its own bytes, reads them into a fresh Probe, compares the returned result and
// then runs its check. To add a case, choose stored values that differ from both the Probe's
// initial values and its defaults, otherwise a skipped or refused read can pass unnoticed.
TEST(EntityStreamRead, ReadingTable) {
  struct Case {
    const char* what;
    std::string bytes;
    std::function<void(const Probe&)> check;
    // True unless a case says otherwise: a refused record costs its field the value but does not
    // fail the read. The cases that expect false are those whose input runs out.
    bool result = true;
  };
  // Set while the cases array is being built and read later by that case's check, both by
  // reference, so it has to be declared before the array.
  std::int32_t shortTextEnd = 0;
  const Case cases[] = {
      {"every record present",
       block(6,
             [](ByteBuilder& b) {
               // A stored 0 gives false, which the default, true, could not produce.
               putRecord(b, "Flag", 1, ByteBuilder().u8(0).bytes());
               putRecord(b, "Number", 3, ByteBuilder().i32(9).bytes());
               putRecord(b, "Text", 4, ByteBuilder().string("abc").bytes());
               // The payload is a count of 1, then the numbers 2 and 1, then the name. The name
               // comes last in the bytes but first in the list entry, hence {"x", 2, 1} below.
               putRecord(b, "Items", 7, ByteBuilder().u32(1).i32(2).i32(1).string("x").bytes());
               putRecord(b, "After", 3, ByteBuilder().i32(4).bytes());
               // The extra data has a length of its own inside the record: the payload is the
               // length 2 followed by "zz", six bytes in all, and the extra reader sees just the
               // two.
               putRecord(b, "esbin", 11, ByteBuilder().string("zz").bytes());
             }),
       [](const Probe& p) {
         EXPECT_FALSE(p.flag);
         EXPECT_EQ(p.number, 9);
         EXPECT_EQ(p.text, "abc");
         EXPECT_EQ(p.items, (InventoryList{{"x", 2, 1}}));
         EXPECT_EQ(p.after, 4);
         EXPECT_EQ(p.extra, "zz");
       }},
      {"the first of two records of one name wins",
       block(2,
             [](ByteBuilder& b) {
               putRecord(b, "Number", 3, ByteBuilder().i32(3).bytes());
               putRecord(b, "Number", 3, ByteBuilder().i32(9).bytes());
             }),
       [](const Probe& p) { EXPECT_EQ(p.number, 3); }},
      {"a sprite record read by a text field gives the default",
       block(2,
             [](ByteBuilder& b) {
               // The payload is laid out as a text's would be, so the type number, 8 where a text
               // has 4, is the one thing wrong with it. Getting "abc" here would mean the type was
               // not checked.
               putRecord(b, "Text", 8, ByteBuilder().string("abc").bytes());
               putRecord(b, "After", 3, ByteBuilder().i32(4).bytes());
             }),
       [](const Probe& p) {
         EXPECT_EQ(p.text, "No Name");
         EXPECT_EQ(p.after, 4);
       }},
      {"a bool of size 4 is refused and the next field reads",
       block(2,
             [](ByteBuilder& b) {
               // The first of the four bytes is 0 and would read as false, so the expected true
               // shows that the record was refused for its size and the default taken.
               putRecord(b, "Flag", 1, ByteBuilder().u32(0).bytes());
               putRecord(b, "Number", 3, ByteBuilder().i32(9).bytes());
             }),
       [](const Probe& p) {
         EXPECT_TRUE(p.flag);
         EXPECT_EQ(p.number, 9);
       }},
      {"a text that ends short of its record",
       block(2,
             [&](ByteBuilder& b) {
               // Written by hand to make the two lengths disagree: the record claims 10 bytes,
               // made of a 4-byte length, "abc" and three bytes left over. The text does not fill
               // its record, so it is refused as a whole and not cut to "abc".
               b.string("Text").i32(4).u32(10).string("abc").raw("XYZ");
               // The builder already holds the header and the count, so its size here is the input
               // position where the Text record ends. The reader must stand there after the field,
               // past the "XYZ" and not in front of it.
               shortTextEnd = static_cast<std::int32_t>(b.size());
               putRecord(b, "After", 3, ByteBuilder().i32(4).bytes());
             }),
       [&](const Probe& p) {
         EXPECT_EQ(p.text, "No Name");
         EXPECT_EQ(p.positionAfterText, shortTextEnd);
         EXPECT_EQ(p.after, 4);
       }},
      {"a text whose length runs past its record",
       block(2,
             [](ByteBuilder& b) {
               // The record is 7 bytes long and complete, but the text inside it claims 1000.
               // Following that length would run into the After record, which must still read as
               // 4.
               putRecord(b, "Text", 4, ByteBuilder().u32(1000).raw("abc").bytes());
               putRecord(b, "After", 3, ByteBuilder().i32(4).bytes());
             }),
       [](const Probe& p) {
         EXPECT_EQ(p.text, "No Name");
         EXPECT_EQ(p.after, 4);
       }},
      {"an unknown record is ignored",
       block(2,
             [](ByteBuilder& b) {
               putRecord(b, "Mystery", 3, ByteBuilder().i32(1).bytes());
               putRecord(b, "Number", 3, ByteBuilder().i32(9).bytes());
             }),
       [](const Probe& p) {
         // The unknown record uses up one of the two counted places, yet the fields without a
         // record still get their defaults.
         EXPECT_EQ(p.number, 9);
         EXPECT_TRUE(p.flag);
         EXPECT_EQ(p.text, "No Name");
         EXPECT_TRUE(p.items.empty());
         EXPECT_EQ(p.after, -1);
       }},
      {"without an esbin record the extra data reads an empty stream", block(0, [](ByteBuilder&) {}),
       [](const Probe& p) {
         // The extra reader is called even when there is nothing for it, so a record can rely on
         // the call to reset its extra data.
         EXPECT_TRUE(p.extraRead);
         EXPECT_EQ(p.extra, "");
       }},
      {"an inventory record above the size limit is refused unread",
       block(2,
             [](ByteBuilder& b) {
               // A valid entry of 17 bytes, count included. It opens the oversized record, so a
               // reader that ignored the limit would end up with one item instead of none.
               const std::string entry = ByteBuilder().u32(1).i32(2).i32(1).string("x").bytes();
               // The padding fills the record to the full size it claims. The After record
               // therefore lies where the size says, and the refusal can come from the limit alone
               // and not from missing bytes.
               b.string("Items").i32(7).u32(16000001).raw(entry).raw(padding(16000001 - entry.size()));
               putRecord(b, "After", 3, ByteBuilder().i32(4).bytes());
             }),
       [](const Probe& p) {
         EXPECT_TRUE(p.items.empty());
         EXPECT_EQ(p.after, 4);
       }},
      {"an inventory count that its record cannot hold",
       block(2,
             [](ByteBuilder& b) {
               // After the count word 13 bytes remain: two numbers and the name "x" with its
               // length. Two entries need at least 24 bytes even with empty names, so the list
               // must come out empty and not with the one entry that is there.
               putRecord(b, "Items", 7, ByteBuilder().u32(2).i32(2).i32(1).string("x").bytes());
               putRecord(b, "After", 3, ByteBuilder().i32(4).bytes());
             }),
       [](const Probe& p) {
         EXPECT_TRUE(p.items.empty());
         EXPECT_EQ(p.after, 4);
       }},
      {"an inventory count of four billion",
       block(1, [](ByteBuilder& b) { putRecord(b, "Items", 7, ByteBuilder().u32(0xFFFFFFFFu).bytes()); }),
       [](const Probe& p) { EXPECT_TRUE(p.items.empty()); }},
      {"an esbin record above the size limit is skipped",
       block(2,
             [](ByteBuilder& b) {
               // The 7 subtracted is the inner length word and "abc", so the record is as long as
               // it claims and Number follows directly. Had the record been used, the extra data
               // would be "abc".
               b.string("esbin").i32(11).u32(16000001).string("abc").raw(padding(16000001 - 7));
               putRecord(b, "Number", 3, ByteBuilder().i32(9).bytes());
             }),
       [](const Probe& p) {
         EXPECT_TRUE(p.extraRead);
         EXPECT_EQ(p.extra, "");
         EXPECT_EQ(p.number, 9);
       }},
      {"an esbin record of another type is not used",
       block(1, [](ByteBuilder& b) { putRecord(b, "esbin", 4, ByteBuilder().string("abc").bytes()); }),
       [](const Probe& p) { EXPECT_EQ(p.extra, ""); }},
      {"an esbin length that runs past its record gives nothing",
       block(1, [](ByteBuilder& b) { putRecord(b, "esbin", 11, ByteBuilder().u32(100).raw("abc").bytes()); }),
       [](const Probe& p) { EXPECT_EQ(p.extra, ""); }},
      {"an esbin shorter than its record keeps its bytes",
       block(
           1,
           [](ByteBuilder& b) { putRecord(b, "esbin", 11, ByteBuilder().string("abc").raw("XYZ").bytes()); }),
       [](const Probe& p) { EXPECT_EQ(p.extra, "abc"); }},
      {"another tag: every field takes its default",
       ByteBuilder()
           .header("<esx>", 1)
           .u32(1)
           .raw(ByteBuilder().string("Number").i32(3).u32(4).i32(9).bytes())
           .bytes(),
       [](const Probe& p) {
         // The record behind the foreign tag is well formed and would give 9. The defaults show
         // that nothing after such a header is used, yet the read still returns true, because a
         // foreign tag is not an input failure.
         EXPECT_TRUE(p.flag);
         EXPECT_EQ(p.number, 7);
         EXPECT_EQ(p.text, "No Name");
         EXPECT_TRUE(p.items.empty());
         EXPECT_EQ(p.after, -1);
         EXPECT_TRUE(p.extraRead);
       }},
      {"the version is not checked",
       ByteBuilder()
           .header("<esh>", 7)
           .u32(1)
           .raw(ByteBuilder().string("Number").i32(3).u32(4).i32(9).bytes())
           .bytes(),
       [](const Probe& p) { EXPECT_EQ(p.number, 9); }},
      {"no bytes at all: every default, and the input failed", "",
       [](const Probe& p) {
         EXPECT_TRUE(p.flag);
         EXPECT_EQ(p.number, 7);
         EXPECT_EQ(p.text, "No Name");
         EXPECT_EQ(p.after, -1);
       },
       false},
      {"a table cut short: every default, and the input failed",
       block(3,
             [](ByteBuilder& b) {
               // Both records present are complete, but the count promises a third. The block then
               // counts as failed as a whole: Number ends as 7 and not 9, although the table walk
               // had already met its record.
               putRecord(b, "Number", 3, ByteBuilder().i32(9).bytes());
               putRecord(b, "After", 3, ByteBuilder().i32(4).bytes());
             }),
       [](const Probe& p) {
         EXPECT_EQ(p.number, 7);
         EXPECT_EQ(p.after, -1);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Probe probe;
    EXPECT_EQ(readBlock(probe, c.bytes), c.result);
    c.check(probe);
  }
}

// A text read over a value that already holds the record's bytes (or,
// with no record, the default's) keeps its block; any other value, one
// that differs in letter case only included, takes the record's bytes
// exactly, and a String sharing the old block keeps it.
TEST(EntityStreamRead, ATextReadKeepsItsBlockOnlyForTheSameBytes) {
  struct Case {
    const char* what;
    std::string before;
    bool hasRecord;
    std::string record;
    std::int32_t caseRule;
    std::string after;
  };
  // The columns are the value before the read, whether a Text record exists, its bytes, the letter
  // case rule and the value expected after. Expected values are exact bytes, so "ABC" must become
  // "abc" even under the rule that calls them equal.
  const Case cases[] = {
      {"the record's bytes", "abc", true, "abc", 0, "abc"},
      {"another letter case, case ignored", "ABC", true, "abc", 0, "abc"},
      {"another letter case, exact case", "ABC", true, "abc", 1, "abc"},
      {"a shorter value", "ab", true, "abc", 0, "abc"},
      {"a longer value", "abcd", true, "abc", 0, "abc"},
      {"an empty record", "abc", true, "", 0, ""},
      {"empty over empty", "", true, "", 0, ""},
      {"a zero byte inside", std::string("a\0c", 3), true, std::string("a\0c", 3), 0, std::string("a\0c", 3)},
      {"no record over the default", "No Name", false, "", 0, "No Name"},
      {"no record over the default in capitals", "NO NAME", false, "", 0, "No Name"},
      {"no record over a longer value", "No Names", false, "", 0, "No Name"},
      {"no record over an empty value", "", false, "", 0, "No Name"},
  };
  // The rule is one static value shared by the whole program, so it is saved here and put back
  // after the loop. The loop uses EXPECT and not ASSERT, which lets a failing case still reach
  // that line.
  const std::int32_t savedRule = String::caseSensitive;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    String::caseSensitive = c.caseRule;
    const std::string bytes = block(c.hasRecord ? 1 : 0, [&](ByteBuilder& b) {
      if (c.hasRecord) putRecord(b, "Text", 4, ByteBuilder().string(c.record).bytes());
    });
    Probe probe;
    // Built from a pointer and a length, because going through a C string would cut "a\0c" down to
    // "a".
    probe.text = String::fromBytes(c.before.data(), static_cast<std::uint32_t>(c.before.size()));
    // The second holder serves two ends. It would show a text overwritten in place, and it keeps
    // the old block alive, so a newly made block cannot land on the same address and pass for the
    // kept one.
    const String sharer = probe.text;
    const char* heldBlock = probe.text.text();
    EXPECT_TRUE(readBlock(probe, bytes));
    EXPECT_EQ(toBytes(probe.text), c.after);
    EXPECT_EQ(toBytes(sharer), c.before);
    // The comparison is on std::string and so is exact whatever the case rule. Where the bytes
    // differ, or the result is empty, nothing is asked about the block's address.
    if (c.before == c.after && !c.after.empty()) {
      EXPECT_EQ(probe.text.text(), heldBlock);
    }
  }
  String::caseSensitive = savedRule;
}

// A field read back to its default takes the default's bytes as they are
// at that read, also from a buffer that held other bytes at the last one.
TEST(EntityStreamRead, ADefaultTextIsTakenAsItStandsAtEachRead) {
  struct Shifting : EntityStreamStruct {
    // One buffer at one address serves as the default for three reads with different contents, so
    // a reader that recognised a default by its pointer would return the old text. It holds 8
    // bytes, and the longest text used, "second", takes 7 with its ending zero.
    char defaultText[8] = "first";
    String text = "junk";
    void stream(EntityStream& s) override { s.textField("Text", text, defaultText, 0); }
  };
  Shifting record;
  const std::string empty = block(0, [](ByteBuilder&) {});
  EXPECT_TRUE(readBlock(record, empty));
  EXPECT_EQ(toBytes(record.text), "first");
  // Shares the text from the first read, to show at the end that the later defaults did not write
  // into it.
  const String kept = record.text;
  std::memcpy(record.defaultText, "second", 7);
  record.text = "junk";
  EXPECT_TRUE(readBlock(record, empty));
  EXPECT_EQ(toBytes(record.text), "second");
  // The field is not reset to "junk" this time. It still holds "second", taken from this same
  // buffer, which is the state in which the read could most easily take the field for already
  // being at its default.
  std::memcpy(record.defaultText, "third", 6);
  EXPECT_TRUE(readBlock(record, empty));
  EXPECT_EQ(toBytes(record.text), "third");
  EXPECT_EQ(toBytes(kept), "first");
}

TEST(EntityStreamRead, SkippedInstanceFieldsKeepTheirValuesButTheInventoryIsRead) {
  const std::string bytes = block(3, [](ByteBuilder& b) {
    putRecord(b, "Number", 3, ByteBuilder().i32(9).bytes());
    putRecord(b, "Items", 7, ByteBuilder().u32(1).i32(2).i32(1).string("x").bytes());
    putRecord(b, "After", 3, ByteBuilder().i32(4).bytes());
  });
  Probe probe;
  probe.number = 55;
  // The last argument asks for instance fields to be skipped. Number has that flag and keeps 55
  // although the block holds a 9 for it, while Items has the flag too and is read all the same.
  EXPECT_TRUE(readBlock(probe, bytes, true));
  EXPECT_EQ(probe.number, 55);  // flags 3: kept
  EXPECT_EQ(probe.items, (InventoryList{{"x", 2, 1}}));
  EXPECT_EQ(probe.after, 4);
  EXPECT_TRUE(probe.flag);  // flags 0 and no record: the default
}

TEST(EntityStreamRead, InputIsLeftAfterTheBlockAndTheCounterStays) {
  EveryFieldRecord written;
  written.setSample();
  const std::string bytes = writeBlock(written) + "trailing";
  EveryFieldRecord read;
  BIStream in(false,
              new StringFile(String::fromBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()))));
  EntityStream stream;
  EXPECT_TRUE(stream.readTagged(read, in, false, false));
  // "trailing" is 8 bytes long, so the input must stand on its first letter, ready for whatever
  // follows a block.
  EXPECT_EQ(in.tell(), static_cast<std::int32_t>(bytes.size() - 8));
  EXPECT_EQ(stream.counter, 0);
}

// An entity of the World: its stream is the record.
struct EntityRecord : Entity {
  // One entry is added for each call of stream, in call order, so a write followed by a read
  // leaves the write at index 0 and the read at index 1. No field is streamed.
  std::vector<std::pair<StreamMode, EntityHandle>> owners;
  void stream(EntityStream& s) override { owners.emplace_back(s.mode, s.owner); }
};

TEST(EntityStreamRead, OwnerIsTheStreamedEntity) {
  WorldScope scope;
  auto* entity = new EntityRecord;
  scope.world.allocateEntity(entity);
  // Taken after the World has allocated the entity. The ASSERT below stops the test on a null
  // handle, since comparing two null owners would prove nothing.
  const EntityHandle handle = EntityHandle::fromEntity(entity);
  ASSERT_FALSE(handle.isNull());
  const std::string bytes = writeBlock(*entity);
  EXPECT_TRUE(readBlock(*entity, bytes));
  // This record is no entity, so the owner must be null in both directions. The check sits in the
  // callback, which runs once for the write and once for the read.
  FieldsOf plain([](EntityStream& s) { EXPECT_TRUE(s.owner.isNull()); });
  EXPECT_TRUE(readBlock(plain, writeBlock(plain)));
  ASSERT_EQ(entity->owners.size(), 2u);
  EXPECT_EQ(entity->owners[0], std::make_pair(StreamMode::write, handle));
  EXPECT_EQ(entity->owners[1], std::make_pair(StreamMode::read, handle));
}

// Cut anywhere, a block fails its read and leaves every field at its
// default; nothing is read past the cut.
TEST(EntityStreamRead, EveryTruncationFailsCleanly) {
  EveryFieldRecord written;
  written.setSample();
  const std::string bytes = writeBlock(written);
  EveryFieldRecord defaults;
  // The defaults' own extra data is cleared because a cut block hands the extra reader nothing,
  // which leaves an empty string whatever the record starts with.
  defaults.extra.clear();
  // Runs from no bytes at all up to one byte short. The full length is left out, since that block
  // reads successfully.
  for (std::size_t keep = 0; keep < bytes.size(); ++keep) {
    SCOPED_TRACE(keep);
    EveryFieldRecord read;
    // Starting from the sample makes a field that survived the failed read visible.
    read.setSample();
    EXPECT_FALSE(readBlock(read, bytes.substr(0, keep)));
    expectSameFields(read, defaults);
    // Stops at the first bad length. The cut positions after it would likely fail for the same
    // reason and bury the useful report.
    if (HasFailure()) break;
  }
}

TEST(EntityStreamRead, TagTableCountIsBoundedByTheBytesLeft) {
  // The count promises four billion records where two follow. The walk has to end with the bytes
  // and must not set memory aside for the count.
  const std::string bytes = block(0xFFFFFFFFu, [](ByteBuilder& b) {
    putRecord(b, "a", 3, ByteBuilder().i32(1).bytes());
    putRecord(b, "b", 3, ByteBuilder().i32(2).bytes());
  });
  BIStream in(false,
              new StringFile(String::fromBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()))));
  EntityStream stream;
  stream.readTagTable(in);
  ASSERT_EQ(stream.tagMap.size(), 2u);
  ASSERT_NE(stream.tagMap.find("a"), nullptr);
  EXPECT_EQ(stream.tagMap.find("a")->type, 3);
  ASSERT_NE(stream.tagMap.find("b"), nullptr);
  // A table entry's position is that of the record's size word and not of its payload. The last 8
  // bytes of this block are that word and the 4-byte value, hence the 8.
  EXPECT_EQ(stream.tagMap.find("b")->position, static_cast<std::int32_t>(bytes.size()) - 8);
  EXPECT_EQ(stream.tagMap.find("b")->size, 4u);
  EXPECT_TRUE(in.failed());  // more were promised than there are
}

// A record's size is the file's word: a record of 15 MB in a file of a few
// kilobytes costs memory as its bytes arrive, not its size ahead of them, and
// its field takes the default. The sizes are within the most a record may
// hold, and past the bytes kept while the table is walked.
TEST(EntityStreamRead, ARecordLargerThanItsFileReservesOnlyWhatArrives) {
  allocation_test::LargestAllocation largest;
  if (!largest.watching()) GTEST_SKIP() << "allocations are seen only under the address sanitizer";
  for (std::uint32_t size : {15000000u, EntityStream::maxRecordSize}) {
    SCOPED_TRACE(size);
    // The record claims 15,000,000 bytes or the maximum, but just 4,103 follow: a 4-byte length,
    // "abc" and 4,096 of padding.
    const std::string bytes = block(
        1, [size](ByteBuilder& b) { b.string("Text").i32(4).u32(size).string("abc").raw(padding(4096)); });
    // The file reports a length large enough for the claimed record. A comparison with the file's
    // length would thus let the record through, and what is tested is how memory grows while the
    // bytes are read.
    BIStream in(false,
                new byte_streams::OverclaimingFile(bytes, static_cast<std::int32_t>(bytes.size() + size)));
    Probe probe;
    // Reset after the block, the input and the probe are made, so their allocations are not
    // counted. The stream is created after it and is.
    largest.reset();
    EntityStream stream;
    EXPECT_FALSE(stream.readTagged(probe, in, false, false));
    // The bound is 1,048,576 bytes: far above the roughly 4 KB that arrive and far below the
    // 15,000,000 claimed.
    EXPECT_LT(largest.bytes(), std::size_t{1} << 20);
    EXPECT_EQ(probe.text, "No Name");
  }
}

// The block header is checked without the header's Strings: it must take
// the same bytes from the input as the binary header's own read and accept
// exactly the headers whose tag equals the block's as Strings compare.
TEST(EntityStreamRead, TheBlockHeaderIsReadAsTheBinaryHeaderReadsIt) {
  struct Case {
    const char* what;
    std::string header;
    std::int32_t caseRule;
  };
  // A string of one zero byte, given its length explicitly, because a plain "\0" literal would
  // convert to an empty string and the headers below would lose their terminators.
  const std::string z(1, '\0');
  const Case cases[] = {
      {"the writer's header", "<esh>" + z + "1" + z, 0},
      {"exact letter case", "<esh>" + z + "1" + z, 1},
      {"capitals, case ignored", "<ESH>" + z + "1" + z, 0},
      {"capitals, exact case", "<ESH>" + z + "1" + z, 1},
      {"another version", "<esh>" + z + "12" + z, 0},
      {"a version without its 0", "<esh>" + z + "1234", 0},
      {"a shorter tag", "<es>" + z + "1" + z, 0},
      {"a longer tag", "<eshx>" + z + "1" + z, 0},
      {"an empty tag", z + "1" + z, 0},
      {"a tag without its 0", std::string(600, 'x'), 0},
  };
  const std::int32_t savedRule = String::caseSensitive;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    String::caseSensitive = c.caseRule;
    ByteBuilder b;
    // The header goes in raw so that it can be malformed; one count and one record follow it
    // whatever it looks like. An accepted header then shows as one table entry and a refused one
    // as none.
    b.raw(c.header).u32(1);
    putRecord(b, "a", 3, ByteBuilder().i32(1).bytes());
    const std::string bytes = b.bytes();
    const String text = String::fromBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));

    BIStream oracle(false, new StringFile(text));
    BinaryHeader header;
    header.read(oracle);
    // The expected answer comes from BinaryHeader and String's own ==, so it follows the case rule
    // set for this case: "<ESH>" is accepted under 0 and refused under 1.
    const bool accepted = header.tag == "<esh>";

    BIStream in(false, new StringFile(text));
    EntityStream stream;
    stream.readTagTable(in);
    EXPECT_EQ(stream.tagMap.size(), accepted ? 1u : 0u);
    // Positions are compared for refused headers, where the table reader stops after the header as
    // the oracle does. After an accepted one it walks on through the records and the two positions
    // differ.
    if (!accepted) {
      EXPECT_EQ(in.tell(), oracle.tell());
    }
  }
  String::caseSensitive = savedRule;
}

// The table answers as a walk over its records would: the first record
// whose name equals the asked one as Strings compare, under either letter
// case rule, for names of no, one or many bytes, a name holding a zero
// byte, and names that share their first bytes with a held one or differ
// from one only in bit 5 ("@" and "`").
TEST(EntityStreamRead, TagTableFindsWhatAWalkOverItsNamesFinds) {
  const std::vector<std::string> held = {"",      "a",          "B",       "ab",     "Ab",
                                         "Count", "count",      "NLCount", "Weight", std::string("x\0y", 3),
                                         "Co",    "ColorRemap", "@a"};
  const std::vector<std::string> asked = {"",        "a",      "A",     "b",      "ab",         "AB",
                                          "aB",      "Count",  "COUNT", "Counts", "Coun",       "NLCount",
                                          "nlcount", "Weight", "weigh", "x",      "ColorRemap", "colorremap",
                                          "Co",      "co",     "C",     "Zz",     "@a",         "`a"};
  const std::int32_t savedRule = String::caseSensitive;
  // A block of an entity's few records is walked, a larger one hashed:
  // the names go in before the change, across it and after it.
  for (const std::int32_t rule : {1, 0}) {
    for (const int others : {0, 10, 40}) {
      // Set before the first name goes in, because entering a name compares it with those already
      // held. Changing the rule on a filled table would leave entries judged under the other rule.
      String::caseSensitive = rule;
      TagTable table;
      for (int i = 0; i < others; ++i) {
        const std::string other = "other " + std::to_string(i);
        const auto length = static_cast<std::uint32_t>(other.size());
        // Entering takes two steps: the name's bytes are copied into the buffer the table
        // provides, then enter is called with the same length. The length is passed along so that
        // a name may hold a zero byte.
        std::memcpy(table.nameBuffer(length), other.data(), length);
        // The type serves as a label. Starting at 1000 keeps these apart from the held names,
        // labelled 0 to 12, so a wrong hit shows which name was found.
        table.enter(length, TagEntry{1000 + i, 0, 0});
      }
      for (std::size_t i = 0; i < held.size(); ++i) {
        const auto length = static_cast<std::uint32_t>(held[i].size());
        std::memcpy(table.nameBuffer(length), held[i].data(), length);
        table.enter(length, TagEntry{static_cast<std::int32_t>(i), 0, 0});
      }
      // With case ignored, "Ab" repeats "ab" and "count" repeats "Count", and a repeated name adds
      // no entry. Of the 13 names 11 remain, while the exact rule keeps all 13.
      EXPECT_EQ(table.size(), static_cast<std::size_t>(others) + (rule > 0 ? held.size() : held.size() - 2));
      for (const std::string& name : asked) {
        SCOPED_TRACE("\"" + name + (rule > 0 ? "\", exact case" : "\", case ignored") + ", after " +
                     std::to_string(others) + " others");
        // The expected label is worked out by a plain walk that stops at the first equal name,
        // with -1 for none. Asking for "AB" gives 3, the place of "ab", when case is ignored and
        // -1 when it is exact.
        std::int32_t expected = -1;
        for (std::size_t i = 0; i < held.size() && expected < 0; ++i)
          if (String::fromBytes(held[i].data(), static_cast<std::uint32_t>(held[i].size())) ==
              String(name.c_str()))
            expected = static_cast<std::int32_t>(i);
        // Both forms of find are asked, one measuring the zero-terminated name and one given its
        // length, and they must agree with the walk.
        const TagEntry* byText = table.find(name.c_str());
        const TagEntry* byLength = table.find(name.c_str(), static_cast<std::uint32_t>(name.size()));
        EXPECT_EQ(byText != nullptr ? byText->type : -1, expected);
        EXPECT_EQ(byLength != nullptr ? byLength->type : -1, expected);
      }
    }
  }
  String::caseSensitive = savedRule;
}

TEST(EntityStreamRead, TagTableKeepsTheRecordsBeforeACut) {
  // The second record claims more bytes than there are: it is the last one
  // entered, and the walk stops there.
  const std::string bytes = block(3, [](ByteBuilder& b) {
    putRecord(b, "a", 3, ByteBuilder().i32(1).bytes());
    // Claims 100 bytes where 21 follow: its own 4-byte value and the 17 bytes of record "c". That
    // record is swallowed by the claim and must not be found, while "b" itself counts as entered.
    b.string("b").i32(3).u32(100).i32(2);
    putRecord(b, "c", 3, ByteBuilder().i32(3).bytes());
  });
  BIStream in(false,
              new StringFile(String::fromBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()))));
  EntityStream stream;
  stream.readTagTable(in);
  EXPECT_EQ(stream.tagMap.size(), 2u);
  EXPECT_EQ(stream.tagMap.find("c"), nullptr);
  EXPECT_TRUE(in.failed());
}

TEST(EntityStreamRead, HandleListsAppendAndRefuseCountsTheirRecordCannotHold) {
  struct Case {
    const char* what;
    std::string payload;
    EntityHandleList expected;
  };
  const EntityHandleList before = {EntityHandle(1, 1)};
  const Case cases[] = {
      {"appended to what the list holds",
       ByteBuilder().u32(2).u16(12).i16(3).u16(7).i16(-2).bytes(),
       {EntityHandle(1, 1), EntityHandle(3, 12), EntityHandle(-2, 7)}},
      {"an empty list adds nothing", ByteBuilder().u32(0).bytes(), before},
      {"a count its record cannot hold", ByteBuilder().u32(3).u16(12).i16(3).u16(7).i16(-2).bytes(), {}},
      {"a count of four billion", ByteBuilder().u32(0xFFFFFFFFu).bytes(), {}},
      {"a record shorter than its count word", ByteBuilder().u16(1).bytes(), {}},
      {"bytes after the last handle", ByteBuilder().u32(1).u16(12).i16(3).u8(0).bytes(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EntityHandleList links = before;
    std::int32_t after = 0;
    FieldsOf fields([&](EntityStream& s) {
      s.handleListField("Links", links, EntityHandleList(), 0);
      s.intField("After", after, -1, 0);
    });
    const std::string bytes = block(2, [&](ByteBuilder& b) {
      putRecord(b, "Links", 15, c.payload);
      putRecord(b, "After", 3, ByteBuilder().i32(4).bytes());
    });
    // True for the refused payloads as well: a bad list costs its own field and neither fails the
    // read nor disturbs After.
    EXPECT_TRUE(readBlock(fields, bytes));
    EXPECT_EQ(links, c.expected);
    EXPECT_EQ(after, 4);
  }
}

TEST(EntityStreamRead, HandleListWhoseDefaultIsTheListItself) {
  EntityHandleList links = {EntityHandle(1, 1)};
  // The list is passed both as the field and as its default. Emptying the field before copying the
  // default would empty the default too and lose the handle.
  FieldsOf fields([&](EntityStream& s) { s.handleListField("Links", links, links, 0); });
  // No record: the list becomes its default, which it already was.
  EXPECT_TRUE(readBlock(fields, block(0, [](ByteBuilder&) {})));
  EXPECT_EQ(links, (EntityHandleList{EntityHandle(1, 1)}));
  // A refused record: the same.
  const std::string refused =
      block(1, [](ByteBuilder& b) { putRecord(b, "Links", 15, ByteBuilder().u32(5).bytes()); });
  EXPECT_TRUE(readBlock(fields, refused));
  EXPECT_EQ(links, (EntityHandleList{EntityHandle(1, 1)}));
}

// Texts and extra data are limited by the record size, not by the 65,535
// characters of the stream's own String read: what is written reads back.
TEST(EntityStreamRead, LongTextAndLargeExtraDataRoundTrip) {
  EveryFieldRecord written;
  std::string longText(70000, 'a');
  // A repeating alphabet instead of one letter, so a piece that is lost, doubled or shifted
  // changes the text and not just its length.
  for (std::size_t i = 0; i < longText.size(); ++i) longText[i] = static_cast<char>('a' + i % 26);
  written.text = String::fromBytes(longText.data(), static_cast<std::uint32_t>(longText.size()));
  written.items = {{String::fromBytes(longText.data(), 66000), 1, 0}};
  written.extra.resize(100000);
  // Multiplying by 7 and keeping the low byte runs through all 256 byte values, zero included, so
  // extra data treated as text would be cut short.
  for (std::size_t i = 0; i < written.extra.size(); ++i) written.extra[i] = static_cast<char>(i * 7);
  const std::string bytes = writeBlock(written);
  EveryFieldRecord read;
  EXPECT_TRUE(readBlock(read, bytes));
  expectSameFields(read, written);
}

// The table walk keeps the bytes it reads for the fields, up to a limit;
// a block beyond it is read from the input, with the same result.
TEST(EntityStreamRead, BlockLargerThanTheKeptBytesReadsAlike) {
  EveryFieldRecord written;
  written.setSample();
  // This text alone is larger than the window of kept bytes, so the block cannot fit whatever the
  // other fields take.
  std::string longText(RecordBytes::windowLimit + 1000, 'q');
  written.text = String::fromBytes(longText.data(), static_cast<std::uint32_t>(longText.size()));
  const std::string bytes = writeBlock(written) + "trailing";
  EveryFieldRecord read;
  BIStream in(false,
              new StringFile(String::fromBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()))));
  EntityStream stream;
  EXPECT_TRUE(stream.readTagged(read, in, false, false));
  // The position must be right on this path too, where fields are read from the input itself: just
  // in front of the 8 bytes of "trailing".
  EXPECT_EQ(in.tell(), static_cast<std::int32_t>(bytes.size() - 8));
  expectSameFields(read, written);
}

// A record of int fields under the names given (repeats allowed), a text,
// a 64-bit value (its two names are made in one buffer) and extra data.
struct NamedIntsRecord : EntityStreamStruct {
  std::vector<std::string> names;
  std::vector<std::int32_t> values;
  String text;
  std::int64_t big = 0;
  std::string extra;

  void stream(EntityStream& s) override {
    // A reading record is given names but no values, so its slots start at -1. The fields' default
    // is 0, which makes a field that was never handled visible.
    values.resize(names.size(), -1);
    for (std::size_t i = 0; i < names.size(); ++i) s.intField(names[i].c_str(), values[i], 0, 0);
    s.textField("Text", text, "", 0);
    s.int64Field("Big", big, 0);
  }
  bool writeExtra(BOStream& output) override {
    output.write(extra.data(), static_cast<std::int32_t>(extra.size()));
    // False when there is no extra data, which tells the writer that nothing was added.
    return !extra.empty();
  }
  bool readExtra(BIStream& input) override {
    extra.clear();
    char byte = 0;
    while (input.read(&byte, 1).good()) extra.push_back(byte);
    return true;
  }
};

// A writer that keeps the table of what it wrote hands it to the reader of
// the same bytes: the read gives every field, the extra data and the input
// position that the read walking the bytes gives, and the table answers
// every name as the walked one does. One writer and one table go through
// blocks of the same records with other values, fewer records, other
// records, repeated names under both letter case rules, and a block
// hashed by its table next to ones walked.
TEST(EntityStreamRead, TheWritersTableReadsAsTheWalkedOne) {
  struct Step {
    const char* what;
    std::vector<std::string> names;
    std::vector<std::int32_t> values;
    const char* text;
    std::int64_t big;
    std::int32_t caseRule;
  };
  std::vector<std::string> many;
  std::vector<std::int32_t> manyValues, otherValues, middleZero;
  for (int i = 0; i < 20; ++i) {
    many.push_back("Field " + std::to_string(i));
    manyValues.push_back(i + 1);
    otherValues.push_back(1000 * (i + 1));
    // 0 is the fields' default, and a field at its default is left out of the block. This list
    // therefore drops records 8 to 11 from the middle, as firstFive drops those from 5 on.
    middleZero.push_back(i >= 8 && i < 12 ? 0 : i + 1);
  }
  std::vector<std::int32_t> firstFive = manyValues;
  for (std::size_t i = 5; i < firstFive.size(); ++i) firstFive[i] = 0;
  const std::vector<std::string> repeats = {"Count", "count", "Count", "Weight"};
  const std::vector<Step> steps = {
      {"twenty records, hashed", many, manyValues, "Rusty Nail", 0, 0},
      {"the same records, other sizes", many, otherValues, "A much longer text than before", 5, 0},
      {"the first five only", many, firstFive, "", 0, 0},
      {"four records left out in the middle", many, middleZero, "x", std::int64_t{1} << 40, 0},
      {"repeated names, case ignored", repeats, {1, 2, 3, 4}, "", -1, 0},
      {"repeated names, exact case", repeats, {1, 2, 3, 4}, "", -1, 1},
      {"repeated names, case ignored again", repeats, {5, 6, 7, 8}, "t", 0, 0},
      {"nothing but the extra data", {}, {}, "", 0, 0},
      {"twenty records again", many, manyValues, "Rusty Nail", 3, 1},
  };
  const std::int32_t savedRule = String::caseSensitive;
  // The writer and its table live outside the loop on purpose. What one step leaves in them is
  // there when the next begins, so an entry surviving from an earlier block would show as a name
  // the walked table lacks.
  EntityStream writer;
  TagTable written;
  writer.writtenTable = &written;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    String::caseSensitive = step.caseRule;
    NamedIntsRecord source;
    source.names = step.names;
    source.values = step.values;
    source.text = step.text;
    source.big = step.big;
    // The length is given because the first byte is zero; without it the string would be empty.
    source.extra = std::string("\x00\x07more", 6);
    auto* file = new StringFile;
    {
      BOStream out(true, file);
      ASSERT_TRUE(writer.writeTagged(source, out, false));
    }
    const std::string bytes = toBytes(file->string());
    file->release();

    NamedIntsRecord walked;
    // The reader gets the names but not the values, so whatever ends up in values came through the
    // read.
    walked.names = step.names;
    BIStream walkedInput(
        false, new StringFile(String::fromBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()))));
    EntityStream walker;
    ASSERT_TRUE(walker.readTagged(walked, walkedInput, false, false));

    NamedIntsRecord handed;
    handed.names = step.names;
    BIStream handedInput(
        false, new StringFile(String::fromBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()))));
    EntityStream reader;
    // The same bytes as the walked read, but with the writer's table and the block's length handed
    // in, so the table does not have to be built from the input.
    ASSERT_TRUE(reader.readWrittenBlock(handed, handedInput, written, static_cast<std::int32_t>(bytes.size()),
                                        false, false));

    // Compared with the walked read and not with the source, because repeated names do not read
    // back as written. With case ignored, {1, 2, 3, 4} under Count, count, Count, Weight reads as
    // 1, 1, 1, 4, since the first record of a name wins.
    EXPECT_EQ(handed.values, walked.values);
    EXPECT_EQ(toBytes(handed.text), toBytes(walked.text));
    EXPECT_EQ(handed.big, walked.big);
    EXPECT_EQ(handed.extra, walked.extra);
    EXPECT_EQ(handed.extra, source.extra);
    EXPECT_EQ(handedInput.tell(), walkedInput.tell());
    EXPECT_EQ(written.size(), walker.tagMap.size());
    // Every step asks for the twenty field names as well as the others, including steps whose
    // block has none of them. Those must be missing from both tables.
    std::vector<std::string> asked = many;
    for (const char* other : {"Count", "COUNT", "count", "Weight", "Text", "BigLo", "BigHi", "esbin", "none"})
      asked.emplace_back(other);
    for (const std::string& name : asked) {
      SCOPED_TRACE(name);
      const TagEntry* expected = walker.tagMap.find(name.c_str());
      const TagEntry* found = written.find(name.c_str());
      // Fatal on a mismatch, since the lines below follow both pointers. When neither table has
      // the name there is nothing more to compare.
      ASSERT_EQ(found != nullptr, expected != nullptr);
      if (found == nullptr) continue;
      EXPECT_EQ(found->type, expected->type);
      EXPECT_EQ(found->position, expected->position);
      EXPECT_EQ(found->size, expected->size);
    }
  }
  String::caseSensitive = savedRule;
}

}  // namespace
}  // namespace estream_test
