// The bytes the entity stream writes: the tagged block with its back-patched
// count and "esbin" record, the untagged checksum form, and which fields
// leave a record when they hold their default. Expected bytes are built by
// hand from the record layout.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/estream_fixtures.h"
#include "tests/support/little_endian.h"

namespace estream_test {
namespace {

using little_endian::ByteBuilder;

// The "esbin" record holding the given extra bytes.
ByteBuilder& esbin(ByteBuilder& b, const std::string& extra = "") {
  // The extra bytes go in as a length-prefixed string, so the payload is never empty: with no
  // extra it is the four bytes of a zero length, and the record's size field reads 4.
  return putRecord(b, "esbin", 11, ByteBuilder().string(extra).bytes());
}

// Each kind of outcome is here once: two fields off their defaults, which give records in the
// order they were streamed, and one at its default between them, which gives none. The count of 3
// is "a", "b" and the closing "esbin".
TEST(EntityStreamWrite, TaggedBlockLayout) {
  std::int32_t number = 5;
  String text = "xy";
  bool flag = false;
  FieldsOf fields([&](EntityStream& s) {
    s.intField("a", number, 0, 0);
    s.boolField("c", flag, false, 0);  // at its default: no record
    s.textField("b", text, "", 0);
  });
  bool ok = false;
  const std::string bytes = writeBlock(fields, true, &ok);
  EXPECT_TRUE(ok);

  ByteBuilder expected;
  // The header is spelled out as raw bytes. The length of 8 must be given, since a string built
  // from the bare literal would end at the first zero byte. The literal is split because "\0"
  // followed directly by "1" would be read as the single octal escape \01.
  expected
      .raw(std::string("<esh>\0"
                       "1\0",
                       8))
      .u32(3);
  putRecord(expected, "a", 3, ByteBuilder().i32(5).bytes());
  putRecord(expected, "b", 4, ByteBuilder().string("xy").bytes());
  esbin(expected);
  EXPECT_EQ(bytes, expected.bytes());
}

// The record streams no fields, so the count is 1 and the bytes from writeExtra are the only thing
// that varies.
TEST(EntityStreamWrite, EsbinCarriesTheExtraBytes) {
  struct Extra : EntityStreamStruct {
    std::string bytes;
    bool writeExtra(BOStream& out) override {
      // Pointer and size are passed rather than a C string, so zero bytes inside the extra data
      // are kept.
      out.write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
      return true;
    }
  };
  // The last case has zero bytes at both ends and a byte above 0x7f. It has to arrive as 3 bytes,
  // giving a record size of 7.
  for (const std::string& extra : {std::string(), std::string("abc"), std::string("\0\xff\0", 3)}) {
    SCOPED_TRACE(extra.size());
    Extra record;
    record.bytes = extra;
    const std::string bytes = writeBlock(record);
    ByteBuilder expected;
    expected.header("<esh>", 1).u32(1);
    // Size = payload + 4: an empty payload gives size 4.
    expected.string("esbin").i32(11).u32(static_cast<std::uint32_t>(extra.size() + 4)).string(extra);
    EXPECT_EQ(bytes, expected.bytes());
  }
}

TEST(EntityStreamWrite, AllDefaultsLeaveOnlyTheEsbinRecord) {
  EveryFieldRecord record;
  record.alwaysWrittenFields = false;
  ByteBuilder expected;
  expected.header("<esh>", 1).u32(1);
  esbin(expected);
  EXPECT_EQ(writeBlock(record), expected.bytes());

  // And it reads back as all defaults.
  EveryFieldRecord read;
  // The flag must match the written record's, because this object is written out again below and
  // compared with the same bytes.
  read.alwaysWrittenFields = false;
  // Starting from sample values proves that reading resets fields with no record; on a fresh
  // object the checks would pass even if reading touched nothing.
  read.setSample();
  EXPECT_TRUE(readBlock(read, expected.bytes()));
  // A field left off its default would add a record here, so equal bytes cover the fields that are
  // not checked by name.
  EXPECT_EQ(writeBlock(read), expected.bytes());
  EXPECT_EQ(read.text, "No Name");
  EXPECT_EQ(read.zone, "Anywhere");
  EXPECT_TRUE(read.items.empty() && read.links.empty() && read.extra.empty());
}

// The rectangle is the contrast: at its default it leaves no record, while the other three are
// written though equal to theirs. That makes the count 4 with "esbin".
TEST(EntityStreamWrite, TriggerValuesAreWrittenAtTheirDefaults) {
  ModifierValue modifier;
  RandomRange random;
  QuantityType quantity("Alive", "");
  Rect rect;
  FieldsOf fields([&](EntityStream& s) {
    s.rectField("ImageRect", rect, Rect(), 0);
    s.modifierField("Set Modifier", modifier, ModifierValue(), 0);
    s.randomField("Random", random, RandomRange(), 0);
    s.quantityTypeField("Quantity", quantity, QuantityType("Alive", ""), 0);
  });
  ByteBuilder expected;
  expected.header("<esh>", 1).u32(4);
  putRecord(expected, "Set Modifier", 22, ByteBuilder().u8(0).i16(0).i16(0).bytes());
  putRecord(expected, "Random", 23, ByteBuilder().i16(0).i16(0).bytes());
  putRecord(expected, "Quantity", 20, ByteBuilder().string("Alive").string("").bytes());
  esbin(expected);
  EXPECT_EQ(writeBlock(fields), expected.bytes());
}

// Every kind's payload, member by member in declaration order.
TEST(EntityStreamWrite, Payloads) {
  EveryFieldRecord record;
  record.setSample();
  const std::string bytes = writeBlock(record);
  struct Case {
    const char* name;
    std::int32_t type;
    std::string payload;
  };
  // The expected rotation is computed with the same call instead of typed in as decimals, because
  // the comparison is on exact float bytes. The matrix elements come first, then the three
  // position values.
  Matrix34 frame;
  frame.r.setRotationY(0.5f);
  ByteBuilder framePayload;
  for (float element : frame.r.m) framePayload.f32(element);
  framePayload.f32(1.0f).f32(-2.0f).f32(3.5f);
  const Case cases[] = {
      {"Flag", 1, ByteBuilder().u8(0).bytes()},
      {"Real", 2, ByteBuilder().f32(-2.25f).bytes()},
      {"Number", 3, ByteBuilder().i32(-123456).bytes()},
      {"Colour", 5, ByteBuilder().f32(0.1f).f32(0.2f).f32(0.3f).bytes()},
      {"Remap", 6, ByteBuilder().f32(0.75f).f32(0.5f).f32(0.25f).f32(0.5f).f32(1.0f).bytes()},
      {"frame", 13, framePayload.bytes()},
      {"ImageRect", 14, ByteBuilder().i32(-4).i32(5).i32(60).i32(70).bytes()},
      {"Player", 17, ByteBuilder().u8(3).u8(7).bytes()},
      {"Qualified", 18, ByteBuilder().u8(2).i16(10).i16(-3).bytes()},
      {"Set Modifier", 22, ByteBuilder().u8(2).i16(-5).i16(300).bytes()},
      {"Random", 23, ByteBuilder().i16(-1).i16(32767).bytes()},
      {"Choice", 9, ByteBuilder().string("High").bytes()},
      // Per handle the index, then the serial.
      {"Links", 15, ByteBuilder().u32(3).u16(12).i16(3).u16(65535).i16(-1).u16(0).i16(0).bytes()},
      {"Quantity", 20, ByteBuilder().string("Dead").string("Raiders").bytes()},
      {"Items", 7,
       ByteBuilder()
           .u32(2)
           .i32(2)
           .i32(1)
           .string("entities/weapons/knife.ent")
           .i32(5)
           .i32(0)
           .string("x")
           .bytes()},
      {"Working Zone", 21, ByteBuilder().string("Bunker").bytes()},
      {"Sound File", 26, ByteBuilder().string("sound/door.wav").bytes()},
  };
  // Each record is searched for whole, with its name, type and size, so a wrong size fails as well
  // as a wrong payload. Where the record stands in the block is not checked.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteBuilder one;
    putRecord(one, c.name, c.type, c.payload);
    EXPECT_NE(bytes.find(one.bytes()), std::string::npos);
  }
}

TEST(EntityStreamWrite, InventoryPayload) {
  // An empty payload can stand for "no record" because a written list holds at least its four-byte
  // count.
  struct Case {
    const char* what;
    InventoryList items;
    InventoryList defaultItems;
    std::string payload;  // empty: no record
  };
  // An empty list is left out only if the default is empty too. Against a non-empty default it
  // needs a record with count 0, since a missing record would read back as the default.
  const Case cases[] = {
      {"empty at an empty default", {}, {}, ""},
      {"empty against a non-empty default", {}, {{"a", 1, 0}}, ByteBuilder().u32(0).bytes()},
      // 4 + 12 + 1 = 17 bytes; the counts come before the path.
      {"one entry", {{"x", 3, 2}}, {}, ByteBuilder().u32(1).i32(3).i32(2).string("x").bytes()},
      {"equal lists", {{"x", 3, 2}}, {{"x", 3, 2}}, ""},
      {"non-lootable count differs",
       {{"x", 3, 2}},
       {{"x", 3, 1}},
       ByteBuilder().u32(1).i32(3).i32(2).string("x").bytes()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InventoryList items = c.items;
    FieldsOf fields([&](EntityStream& s) { s.inventoryField("Items", items, c.defaultItems, 0); });
    ByteBuilder expected;
    // One record is "esbin" alone, two are "Items" and "esbin".
    expected.header("<esh>", 1).u32(c.payload.empty() ? 1 : 2);
    if (!c.payload.empty()) putRecord(expected, "Items", 7, c.payload);
    esbin(expected);
    EXPECT_EQ(writeBlock(fields), expected.bytes());
  }
  EXPECT_EQ(ByteBuilder().u32(1).i32(3).i32(2).string("x").size(), 17u);
}

// The untagged form has no header, count, names or types: each field is its payload size followed
// by its payload. Being at the default does not drop a field; only noChecksum does.
TEST(EntityStreamWrite, UntaggedLayout) {
  std::int32_t number = 5;
  // This differs from its default of 0, so its absence from the bytes can only come from the
  // noChecksum flag.
  std::int32_t hidden = 9;
  float real = -1.5f;
  String text = "xy";
  String shown = "abc";
  String empty;
  bool flag = false;
  InventoryList items;
  FieldsOf fields([&](EntityStream& s) {
    s.intField("a", number, 5, 0);  // at its default, written all the same
    s.textField("b", text, "", FieldFlags::noChecksum);
    s.boolField("c", flag, false, FieldFlags::instance | FieldFlags::classTemplate);
    s.inventoryField("d", items, InventoryList(), 0);
    s.intField("e", hidden, 0, FieldFlags::noChecksum);
    s.realField("f", real, 0.0f, FieldFlags::instance);
    s.textField("g", shown, "abc", 0);
    s.textField("h", empty, "", 0);
  });
  bool ok = false;
  const std::string bytes = writeBlock(fields, false, &ok);
  EXPECT_TRUE(ok);
  ByteBuilder expected;
  expected.u32(4).i32(5);  // "b" carries noChecksum: absent
  expected.u32(1).u8(0);
  expected.u32(4).u32(0);  // an empty list is its count; "e" absent
  expected.u32(4).f32(-1.5f);
  // The size of 7 is the text's own four-byte length plus three characters, so two lengths stand
  // in a row: 7, then 3.
  expected.u32(7).string("abc");  // a text: its record size, then the text
  expected.u32(4).string("");
  esbin(expected);  // still tagged
  EXPECT_EQ(bytes, expected.bytes());
}

TEST(EntityStreamWrite, CountIsPatchedInPlaceAfterEarlierBytes) {
  // A block written after other data: the count lands at its own position.
  std::int32_t number = 1;
  FieldsOf fields([&](EntityStream& s) { s.intField("n", number, 0, 0); });
  auto* file = new StringFile;
  {
    BOStream out(true, file);
    // These four bytes shift the block: the eight-byte header takes offsets 4 to 11 and the count
    // 12 to 15. A patch aimed at a fixed offset from the start of the file would hit the header
    // instead.
    out << std::uint32_t{0xdeadbeef};
    EntityStream stream;
    EXPECT_TRUE(stream.writeTagged(fields, out, false));
    // The counter ends at the patched value: "n" and "esbin".
    EXPECT_EQ(stream.counter, 2);
    // If the position stayed just behind the patched count, this byte would overwrite the first
    // record instead of following the block.
    out << std::uint8_t{0x7f};  // the output is left at the block's end
  }
  // The bytes are copied out before the file is released, and after the inner scope has destroyed
  // the stream writing to it.
  const std::string bytes = toBytes(file->string());
  file->release();
  ByteBuilder expected;
  expected.u32(0xdeadbeef).header("<esh>", 1).u32(2);
  putRecord(expected, "n", 3, ByteBuilder().i32(1).bytes());
  esbin(expected).u8(0x7f);
  EXPECT_EQ(bytes, expected.bytes());
}

}  // namespace
}  // namespace estream_test
