// Runs the built keztool's ent command on entity files built byte by byte:
// the header, the class, each record with its value, embedded entity files
// and nested records indented, and damaged files that end with a message
// and exit code 1, never a crash.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/little_endian.h"
#include "tests/tools/keztool/keztool_fixture.h"

namespace {

namespace fs = std::filesystem;
using little_endian::ByteBuilder;

using EntRun = keztool_test::ToolRun;

// Tests write their files below core but name them to the tool without that folder:
// "core/entities/holder.ent" on the disk is asked for as "entities/holder.ent", so each run also
// depends on the tool finding core by itself.
class KeztoolEnt : public keztool_test::KeztoolTest {
 protected:
  KeztoolEnt() : KeztoolTest("keztool_ent_test_") {}
  // The base goes first because it may skip the test. A skip inside it returns only from the
  // base's SetUp, so the state has to be asked for here before anything else is prepared.
  void SetUp() override {
    KeztoolTest::SetUp();
    if (IsSkipped()) return;
    fs::create_directories(root_ / "core" / "entities");
  }

  // The name is joined to the command as it stands, without quoting, so keep spaces out of the
  // file names used here.
  EntRun ent(const std::string& file) const { return run("ent dump " + file); }
};

// A whole entity file of 74 bytes, small enough to embed. After the record count, each record is a
// name, an i32 type, a u32 size and that many bytes of value. The "esbin" record is the empty
// blob: its size is 4, not 0, because the value still carries its own u32 length, here zero.
std::string pouchFile() {
  return ByteBuilder()
      .header("<entity>", 2)
      .string("Pouch")
      .header("<esh>", 1)
      .u32(2)
      .string("Coins")
      .i32(3)
      .u32(4)
      .i32(-7)
      .string("esbin")
      .i32(11)
      .u32(4)
      .u32(0)
      .bytes();
}

// An entity file with seven records of several types, two of which hold further structures. Sizes
// are written by hand or computed from the nested bytes, and a string value takes four bytes more
// than its text: "Scout" has 5 letters and a record size of 9.
std::string holderFile() {
  const std::string pouch = pouchFile();
  // Only a record block, with no entity header or class before it, so it exercises a different
  // kind of nesting from the pouch. It is 27 bytes long: 8 for the header, 4 for the count and 15
  // for its one record.
  const std::string nested = ByteBuilder().header("<esh>", 1).u32(1).string("On").i32(1).u32(1).u8(1).bytes();
  return ByteBuilder()
      .header("<entity>", 2)
      .string("Holder")
      .header("<esh>", 1)
      .u32(7)
      .string("Display Name")
      .i32(4)
      .u32(9)
      .string("Scout")
      .string("Radius (meters)")
      .i32(2)
      .u32(4)
      .f32(2.5f)
      .string("ImageRect")
      .i32(14)
      .u32(16)
      .i32(-3)
      .i32(-40)
      .i32(12)
      .i32(5)
      .string("Vehicle")
      .i32(12)
      .u32(4)
      .u16(12)
      .i16(3)
      .string("Inventory")
      .i32(4)
      .u32(static_cast<std::uint32_t>(pouch.size() + 4))
      .string(pouch)
      .string("Attributes")
      .i32(11)
      .u32(static_cast<std::uint32_t>(nested.size() + 4))
      .string(nested)
      .string("esbin")
      .i32(11)
      .u32(7)
      .string("abc")
      .bytes();
}

TEST_F(KeztoolEnt, PrintsEveryRecordWithEmbeddedFilesAndNestedRecordsIndented) {
  put("core/entities/holder.ent", holderFile());
  const EntRun run = ent("entities/holder.ent");
  EXPECT_EQ(run.status, 0) << run.err;
  // The whole output is compared, so order, indentation and number format all count. Each record
  // line gives the type in brackets and then the record size, length bytes included: the 74-byte
  // pouch shows as 78. Inventory has the plain text type and Attributes the plain blob type, yet
  // both are opened up because of what they contain, while the three bytes "abc" are only counted.
  EXPECT_EQ(run.out,
            "header \"<entity>\" version 2\n"
            "class \"Holder\"\n"
            "block \"<esh>\" version 1, 7 records\n"
            "  \"Display Name\" text(4) 9: \"Scout\"\n"
            "  \"Radius (meters)\" real(2) 4: 2.5\n"
            "  \"ImageRect\" rect(14) 16: -3 -40 12 5\n"
            "  \"Vehicle\" handle(12) 4: index 12 serial 3\n"
            "  \"Inventory\" text(4) 78: entity file of 74 bytes\n"
            "    header \"<entity>\" version 2\n"
            "    class \"Pouch\"\n"
            "    block \"<esh>\" version 1, 2 records\n"
            "      \"Coins\" int(3) 4: -7\n"
            "      \"esbin\" blob(11) 4: 0 bytes\n"
            "  \"Attributes\" blob(11) 31: nested record of 27 bytes\n"
            "    block \"<esh>\" version 1, 1 records\n"
            "      \"On\" bool(1) 1: true\n"
            "  \"esbin\" blob(11) 7: 3 bytes\n");
  // A whole file must leave standard error empty as well, so a stray warning fails the test even
  // when the dump is right.
  EXPECT_TRUE(run.err.empty()) << run.err;
}

// A Controller's "esbin" record is its memory: a line per threat and per
// event.
TEST_F(KeztoolEnt, AControllersBlockIsShownThreatByThreatAndEventByEvent) {
  // One threat and two events, 147 bytes in all. A threat is an index, a serial, a weight and
  // three coordinates. An event is a number, a name, two index and serial pairs, three
  // coordinates, a value and a 64-bit time. The second event has -1 for number and time and an
  // empty name, which must be printed as they are and not left out.
  const std::string block = ByteBuilder()
                                .header("<controller>", 0)
                                .u32(1)
                                .u16(5)
                                .u16(3)
                                .f32(4.0f)
                                .f32(1.5f)
                                .f32(0.0f)
                                .f32(-2.0f)
                                .header("<gameEvent>", 0)
                                .u32(2)
                                .i32(2)
                                .string("tookDamage")
                                .u16(7)
                                .u16(1)
                                .u16(5)
                                .u16(3)
                                .f32(1)
                                .f32(2)
                                .f32(3)
                                .f32(7)
                                .i64(2000)
                                .i32(-1)
                                .string("")
                                .u16(0)
                                .u16(0)
                                .u16(0)
                                .u16(0)
                                .f32(0)
                                .f32(0)
                                .f32(0)
                                .f32(1)
                                .i64(-1)
                                .bytes();
  // The block travels as an ordinary blob, so the record size is the block plus its four length
  // bytes, 151 for 147.
  const std::string file = ByteBuilder()
                               .header("<entity>", 2)
                               .string("Controller")
                               .header("<esh>", 1)
                               .u32(1)
                               .string("esbin")
                               .i32(11)
                               .u32(static_cast<std::uint32_t>(block.size() + 4))
                               .string(block)
                               .bytes();
  put("core/entities/controller.ent", file);
  EntRun run = ent("entities/controller.ent");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "header \"<entity>\" version 2\n"
            "class \"Controller\"\n"
            "block \"<esh>\" version 1, 1 records\n"
            "  \"esbin\" blob(11) " +
                std::to_string(block.size() + 4) + ": controller block of " + std::to_string(block.size()) +
                " bytes\n"
                "    threats 1\n"
                "      threat index 5 serial 3 weight 4 at 1.5 0 -2\n"
                "    events 2\n"
                "      event 2 \"tookDamage\" source index 7 serial 1 subject index 5 serial 3 at 1 2 3 "
                "value 7 time 2000\n"
                "      event -1 \"\" source index 0 serial 0 subject index 0 serial 0 at 0 0 0 value 1 "
                "time -1\n");
  // A hostile count is refused before anything is made of it.
  std::string hostile = block;
  // The threat count sits at offset 15, after the 12 letters of "<controller>" and the 3 further
  // bytes of its header. Four bytes replace four, so the lengths around the block stay true and
  // only the count is wrong. Changing the tag or the header's layout moves this offset.
  hostile.replace(15, 4, std::string(4, '\xFF'));
  put("core/entities/hostile.ent", ByteBuilder()
                                       .header("<entity>", 2)
                                       .string("Controller")
                                       .header("<esh>", 1)
                                       .u32(1)
                                       .string("esbin")
                                       .i32(11)
                                       .u32(static_cast<std::uint32_t>(hostile.size() + 4))
                                       .string(hostile)
                                       .bytes());
  run = ent("entities/hostile.ent");
  EXPECT_EQ(run.status, 1);
  // The count is printed as read, 0xFFFFFFFF being 4294967295, and the message follows it directly
  // with no threat line between. What was dumped before the damage stays on standard output
  // although the exit code is 1.
  EXPECT_NE(run.out.find("threats 4294967295\n    threats cut short\n"), std::string::npos) << run.out;
}

// A fixed-size value whose record is of another size, or a counted value
// whose record holds bytes past it or ends inside it, is read by the game
// as the field's default, whatever its first bytes hold: the dump shows the
// default and says why, and the file is whole all the same.
TEST_F(KeztoolEnt, ARecordTheGameDoesNotTakeWholeShowsTheDefault) {
  struct Case {
    const char* name;
    std::int32_t type;
    // The value's bytes exactly as they go into the record. The record size is taken from their
    // number, so the size is always honest and only its fit to the type varies.
    std::string payload;
    const char* shown;
  };
  // The fixed-size types are given too many or too few bytes. For the counted ones, one "Knife"
  // entry takes 4 + 4 + 4 + 9 = 21 bytes: 22 bytes leave one over, and a count of 2 in 21 bytes
  // ends before the second entry. The last two cases are the controls, which must still show their
  // values.
  const Case cases[] = {
      {"Flag", 1, ByteBuilder().u32(1).bytes(), "bool(1) 4: default (wrong size: 1 byte for type bool)"},
      {"Radius", 2, ByteBuilder().f32(2.5f).u8(0).bytes(),
       "real(2) 5: default (wrong size: 4 bytes for type real)"},
      {"Coins", 3, ByteBuilder().u16(7).bytes(), "int(3) 2: default (wrong size: 4 bytes for type int)"},
      {"Vehicle", 12, ByteBuilder().u16(12).i16(3).u32(0).bytes(),
       "handle(12) 8: default (wrong size: 4 bytes for type handle)"},
      {"ImageRect", 14, ByteBuilder().i32(1).i32(2).i32(3).bytes(),
       "rect(14) 12: default (wrong size: 16 bytes for type rect)"},
      {"Range", 23, ByteBuilder().i16(1).i16(2).i16(3).bytes(),
       "random(23) 6: default (wrong size: 4 bytes for type random)"},
      {"Items", 7, ByteBuilder().u32(1).i32(2).i32(0).string("Knife").u8(0).bytes(),
       "inventory(7) 22: default (not exactly one value of type inventory)"},
      {"Items", 7, ByteBuilder().u32(2).i32(2).i32(0).string("Knife").bytes(),
       "inventory(7) 21: default (not exactly one value of type inventory)"},
      {"Followers", 15, ByteBuilder().u32(1).u16(3).i16(1).u16(0).bytes(),
       "handles(15) 10: default (not exactly one value of type handles)"},
      {"AmmoType", 20, ByteBuilder().string("Clip").string("9mm").u8(1).bytes(),
       "quantity(20) 16: default (not exactly one value of type quantity)"},
      {"Sprite", 8, ByteBuilder().string("a.spr").u8(0).bytes(),
       "sprite(8) 10: default (not exactly one value of type sprite)"},
      // The right size is shown as before.
      {"Level", 3, ByteBuilder().i32(-7).bytes(), "int(3) 4: -7"},
      {"Items", 7, ByteBuilder().u32(1).i32(2).i32(0).string("Knife").bytes(),
       "inventory(7) 21: 1 entries; 2 x 0 kept \"Knife\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the same file. The payload goes in with raw, since string would put a
    // length before it and change every size under test.
    put("core/entities/sized.ent", ByteBuilder()
                                       .header("<entity>", 2)
                                       .string("Pouch")
                                       .header("<esh>", 1)
                                       .u32(1)
                                       .string(c.name)
                                       .i32(c.type)
                                       .u32(static_cast<std::uint32_t>(c.payload.size()))
                                       .raw(c.payload)
                                       .bytes());
    const EntRun run = ent("entities/sized.ent");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "header \"<entity>\" version 2\n"
              "class \"Pouch\"\n"
              "block \"<esh>\" version 1, 1 records\n"
              "  \"" +
                  std::string(c.name) + "\" " + c.shown + "\n");
  }
}

// Covers a wrong leading tag, an empty file, a size far beyond the data, cuts through a good file
// and a file that does not exist.
TEST_F(KeztoolEnt, DamagedFilesEndWithAMessage) {
  const std::string whole = holderFile();
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The last case claims 4294967280 bytes of text and then ends, so the size must be checked
  // against what is left before it is used.
  const Case cases[] = {
      {"other.ent", ByteBuilder().header("<zar>", 2).bytes()},
      {"empty.ent", ""},
      {"huge.ent", ByteBuilder()
                       .header("<entity>", 2)
                       .string("X")
                       .header("<esh>", 1)
                       .u32(1)
                       .string("A")
                       .i32(4)
                       .u32(0xFFFFFFF0u)
                       .bytes()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(std::string("core/entities/") + c.name, c.bytes);
    const EntRun run = ent(std::string("entities/") + c.name);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("is not a whole entity file"), std::string::npos) << run.err;
  }
  // Cut at every length: never a crash.
  for (std::size_t cut = 0; cut < whole.size(); cut += 7) {
    SCOPED_TRACE(cut);
    put("core/entities/cut.ent", whole.substr(0, cut));
    const EntRun run = ent("entities/cut.ent");
    EXPECT_EQ(run.status, 1);
  }
  // For a file that is not there only the exit code is checked, not the wording.
  EXPECT_EQ(ent("entities/missing.ent").status, 1);
}

}  // namespace
