// Nested records: written as a blob whose text is the nested record's own
// tagged block (even when all its fields are defaults), read back with the
// outer stream's flags, reset to defaults when missing or damaged, left out
// of the checksum form, and numbered on from the outer fields in the editor
// modes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/estream_fixtures.h"
#include "tests/support/little_endian.h"
#include "tests/support/report_capture.h"

namespace estream_test {
namespace {

using little_endian::ByteBuilder;

// A nested record of two fields, and an outer one holding it between two
// fields of its own.
struct Inner : EntityStreamStruct {
  std::int32_t level = 3;
  String label = "Inner";
  void stream(EntityStream& s) override {
    s.group("Inner Group");
    s.intField("Level", level, 3, FieldFlags::classTemplate);
    s.textField("Label", label, "Inner", FieldFlags::classTemplate | FieldFlags::instance);
  }
};

struct Outer : EntityStreamStruct {
  std::int32_t before = 0;
  Inner inner;
  bool after = false;
  bool hideInner = false;
  void stream(EntityStream& s) override {
    s.intField("Before", before, 0, FieldFlags::classTemplate);
    s.structField("Inner", inner, hideInner);
    s.boolField("After", after, false, FieldFlags::classTemplate);
  }
};

std::string innerBlock(const Inner& inner) {
  Inner copy = inner;
  return writeBlock(copy);
}

// The outer block with the given nested payload (the blob's text) and type.
std::string outerBlock(const std::string& innerText, std::int32_t type = 11, bool withAfter = true) {
  ByteBuilder b;
  b.header("<esh>", 1).u32(withAfter ? 4 : 3);
  b.string("Before").i32(3).u32(4).i32(5);
  b.string("Inner").i32(type).u32(static_cast<std::uint32_t>(innerText.size() + 4)).string(innerText);
  if (withAfter) b.string("After").i32(1).u32(1).u8(1);
  b.string("esbin").i32(11).u32(4).u32(0);
  return b.bytes();
}

TEST(EntityStreamStructField, WrittenAsABlobHoldingTheNestedBlockEvenAtDefaults) {
  Outer outer;
  const std::string bytes = writeBlock(outer);
  // The header, a count of 2 (the nested record and "esbin"), the nested
  // record with the nested block of defaults as its text.
  const std::string nested = innerBlock(Inner());
  ByteBuilder expected;
  expected.header("<esh>", 1).u32(2);
  expected.string("Inner").i32(11).u32(static_cast<std::uint32_t>(nested.size() + 4)).string(nested);
  expected.string("esbin").i32(11).u32(4).u32(0);
  EXPECT_EQ(bytes, expected.bytes());
  // That nested block holds nothing but its own "esbin".
  EXPECT_EQ(nested, ByteBuilder().header("<esh>", 1).u32(1).string("esbin").i32(11).u32(4).u32(0).bytes());
}

TEST(EntityStreamStructField, RoundTripAndMissingOrDamagedRecordsGiveDefaults) {
  Outer written;
  written.before = 5;
  written.inner.level = -9;
  written.inner.label = "Nested";
  written.after = true;
  const std::string bytes = writeBlock(written);
  EXPECT_EQ(bytes, outerBlock(innerBlock(written.inner)));

  Inner changed;
  changed.level = -9;
  changed.label = "Nested";
  const struct {
    const char* name;
    std::string bytes;
    bool nestedRead;
  } cases[] = {
      {"round trip", bytes, true},
      {"no nested record",
       ByteBuilder()
           .header("<esh>", 1)
           .u32(2)
           .string("Before")
           .i32(3)
           .u32(4)
           .i32(5)
           .string("After")
           .i32(1)
           .u32(1)
           .u8(1)
           .bytes(),
       false},
      {"of another type", outerBlock(innerBlock(changed), 4), false},
      {"an empty text", outerBlock(""), false},
      {"text not a block", outerBlock("not a block"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outer read;
    read.inner.level = 77;
    read.inner.label = "stale";
    EXPECT_TRUE(readBlock(read, c.bytes));
    EXPECT_EQ(read.before, 5);
    EXPECT_TRUE(read.after);
    EXPECT_EQ(read.inner.level, c.nestedRead ? -9 : 3);
    EXPECT_EQ(toBytes(read.inner.label), c.nestedRead ? "Nested" : "Inner");
  }
}

TEST(EntityStreamStructField, TextLengthRunningPastTheRecordIsRefused) {
  // The blob's text claims more bytes than its record holds: nothing after
  // the record is taken for it, and the next field still reads.
  Inner changed;
  changed.level = 12;
  const std::string nested = innerBlock(changed);
  ByteBuilder b;
  b.header("<esh>", 1).u32(3);
  b.string("Inner").i32(11).u32(static_cast<std::uint32_t>(nested.size() + 4));
  b.u32(static_cast<std::uint32_t>(nested.size() + 40)).raw(nested);
  b.string("After").i32(1).u32(1).u8(1);
  b.string("esbin").i32(11).u32(4).u32(0);
  Outer read;
  read.inner.level = 77;
  EXPECT_TRUE(readBlock(read, b.bytes()));
  EXPECT_EQ(read.inner.level, 3);
  EXPECT_TRUE(read.after);
}

TEST(EntityStreamStructField, NestedRecordLargerThanAStringReadsBack) {
  Outer written;
  written.inner.label = String::allocateFilled(70000, 'x');
  const std::string bytes = writeBlock(written);
  Outer read;
  EXPECT_TRUE(readBlock(read, bytes));
  EXPECT_EQ(read.inner.label.length(), 70000u);
}

TEST(EntityStreamStructField, SkipInstanceFieldsReachesTheNestedFields) {
  Outer written;
  written.inner.level = 8;
  written.inner.label = "Placed";
  const std::string bytes = writeBlock(written);
  Outer read;
  read.inner.label = "Kept";
  EXPECT_TRUE(readBlock(read, bytes, true));
  EXPECT_EQ(read.inner.level, 8);
  EXPECT_EQ(toBytes(read.inner.label), "Kept");
}

TEST(EntityStreamStructField, ChecksumFormLeavesNestedRecordsOut) {
  Outer outer;
  outer.before = 5;
  outer.inner.level = 44;
  const std::string bytes = writeBlock(outer, false);
  // Before and After untagged, then the tagged "esbin".
  EXPECT_EQ(bytes, ByteBuilder().u32(4).i32(5).u32(1).u8(0).string("esbin").i32(11).u32(4).u32(0).bytes());
}

// A record nesting the next one, down to the last.
struct NestingChain : EntityStreamStruct {
  std::int32_t value = 0;
  std::unique_ptr<NestingChain> next;
  explicit NestingChain(int nested) {
    if (nested > 0) next = std::make_unique<NestingChain>(nested - 1);
  }
  void stream(EntityStream& s) override {
    s.intField("Value", value, 0, FieldFlags::classTemplate);
    if (next) s.structField("Next", *next, false);
  }
  NestingChain& last() { return next ? next->last() : *this; }
};

// Nesting is refused past 32 levels. A write that meets the refusal fails
// rather than answer a block whose deepest records would read back as
// defaults.
TEST(EntityStreamStructField, NestingPast32LevelsFailsTheWrite) {
  for (const int nested : {32, 33}) {
    SCOPED_TRACE(nested);
    NestingChain written(nested);
    written.last().value = 7;
    ReportCapture warnings;
    bool ok = false;
    const std::string bytes = writeBlock(written, true, &ok);
    EXPECT_EQ(ok, nested <= 32);
    EXPECT_EQ(warnings.countContaining("nest deeper than 32"), nested <= 32 ? 0u : 1u);
    EXPECT_EQ(warnings.countContaining("levels: the write fails"), nested <= 32 ? 0u : 1u);
    if (ok) {
      NestingChain read(nested);
      EXPECT_TRUE(readBlock(read, bytes));
      EXPECT_EQ(read.last().value, 7);
    }
  }
}

TEST(EntityStreamStructField, EditorModesNumberNestedFieldsOnFromTheOuterOnes) {
  Outer outer;
  outer.inner.level = 6;
  EntityStream describe;
  describe.describe(outer, {}, 10, false);
  // Before, the nested group marker and its two template fields, After.
  ASSERT_EQ(describe.descriptors.size(), 15u);
  EXPECT_EQ(describe.counter, 15);
  const std::vector<std::pair<FieldKind, std::string>> sheet = {{FieldKind::integer, "Before"},
                                                                {FieldKind::group, "Inner Group"},
                                                                {FieldKind::integer, "Level"},
                                                                {FieldKind::text, "Label"},
                                                                {FieldKind::checkBox, "After"}};
  for (std::size_t i = 0; i < sheet.size(); ++i) {
    SCOPED_TRACE(sheet[i].second);
    EXPECT_EQ(describe.descriptors[10 + i].kind, sheet[i].first);
    EXPECT_EQ(toBytes(describe.descriptors[10 + i].name), sheet[i].second);
  }
  EXPECT_EQ(describe.descriptors[12].value.intValue, 6);

  // Copy acts on the same numbers: number 12 is the nested Level.
  FieldDescriptor incoming;
  incoming.value.intValue = 21;
  FieldDescriptor old;
  EntityStream copy;
  copy.copyField(outer, 12, 10, &incoming, &old, false);
  EXPECT_EQ(old.value.intValue, 6);
  EXPECT_EQ(outer.inner.level, 21);
  EXPECT_EQ(copy.counter, 15);

  // The placement editor sees only the nested instance field.
  EntityStream instance;
  instance.describe(outer, {}, 0, true);
  ASSERT_EQ(instance.descriptors.size(), 1u);
  EXPECT_EQ(toBytes(instance.descriptors[0].name), "Label");

  // Hidden, the nested record adds nothing to either mode.
  outer.hideInner = true;
  EntityStream hidden;
  hidden.describe(outer, {}, 0, false);
  ASSERT_EQ(hidden.descriptors.size(), 2u);
  EXPECT_EQ(toBytes(hidden.descriptors[1].name), "After");
  EntityStream hiddenCopy;
  hiddenCopy.copyField(outer, 1, 0, &incoming, &old, false);
  EXPECT_EQ(outer.inner.level, 21);
  EXPECT_EQ(hiddenCopy.counter, 2);
}

}  // namespace
}  // namespace estream_test
