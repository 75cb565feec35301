// The base fields every entity record stores: their order, names, types,
// defaults and editor flags as one table, the two halves of the 64-bit
// think time, the narrow members that travel as 32-bit ints, the placing
// after a read, the Attached back link, and the EntPath an override may
// not replace.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/file/string_file.h"
#include "game/entity/entity_registry.h"
#include "game/entity/estream.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/entity_fixtures.h"
#include "tests/support/estream_fixtures.h"
#include "tests/support/little_endian.h"
#include "tests/support/report_capture.h"

namespace entity_test {
namespace {

using little_endian::ByteBuilder;

// One record of a tagged block as the bytes hold it.
struct Record {
  std::string name;
  // The stream's number for the kind of value, compared as a bare number with the table in the
  // field order test.
  std::int32_t type = 0;
  // The raw bytes, undecoded. A std::string keeps embedded zeros, which a small integer stored in
  // four bytes contains.
  std::string payload;
};

// The records of a tagged block, parsed independently of the stream.
std::vector<Record> records(const std::string& bytes) {
  std::vector<Record> out;
  // Skips the block's header: 5 characters of tag, 1 more byte and 2 after it, so the record count
  // stands at byte 8.
  std::size_t at = std::strlen("<esh>") + 1 + 2;
  // Copies with memcpy because names of varying length leave the numbers at unaligned offsets. The
  // four bytes are taken in the host's order.
  auto u32 = [&](std::size_t where) {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + where, 4);
    return v;
  };
  const std::uint32_t count = u32(at);
  at += 4;
  // A record is name length, name, type, payload size, payload. For "Player Index" the length is
  // 12, so from the record's start the type stands at 16, the size at 20 and the payload at 24;
  // with 4 bytes of payload the next record begins at 28.
  for (std::uint32_t i = 0; i < count; ++i) {
    Record r;
    const std::uint32_t length = u32(at);
    r.name = bytes.substr(at + 4, length);
    at += 4 + length;
    r.type = static_cast<std::int32_t>(u32(at));
    const std::uint32_t size = u32(at + 4);
    r.payload = bytes.substr(at + 8, size);
    at += 8 + size;
    out.push_back(r);
  }
  return out;
}

// Leaving inlineEntities false gives the mission form, in which Attached, Trap and Vehicle are
// link records of type 12.
std::string block(Entity& entity, bool inlineEntities = false) {
  return written([&](BOStream& out) { writeEntityFields(entity, out, inlineEntities); });
}

// Reads in the mission form, matching what block writes by default. The file is declared before
// the stream that points to it, so it is destroyed after it.
void readInto(Entity& entity, const std::string& bytes) {
  StringFile file(fromBytes(bytes));
  BIStream in(true, &file);
  readEntityFields(entity, in, false);
}

// A collectable: its colours belong to its class, not to a placement.
class ItemLike : public Entity {
 public:
  bool isCollectable() override { return true; }
};
// Overrides isTrap alone, so a sheet that differs from a plain entity's can only come from that
// answer.
class TrapLike : public Entity {
 public:
  bool isTrap() override { return true; }
};

// Passing true asks for the entity to be added to the world, which is why the tests open a
// WorldScope before calling this.
Entity& makeEntity() { return *Entity::classType.create(true); }

// Every base field away from its default.
void setEveryField(Entity& e) {
  e.screenExtents = Rect(-3, -40, 12, 5);
  // Sets the highest and lowest of 16 bits: taken as signed, the value would widen to a negative
  // number and not to 0x8001.
  e.flags = 0x8001;
  e.filedBox = GroundRect{4, 4, 8, 8};
  e.position = Vec3{1.5f, 0.25f, -2.0f};
  e.displayName = "Scout";
  e.internalName = "scout_01";
  e.itemType = "Human";
  e.tagName = "squad";
  e.broken = 1;
  e.playerIndex = 3;
  e.spriteName = "sprites/characters/TribalMale.spr";
  e.sequenceIndex = 65535;
  e.sequenceFrame = 4;
  e.sequenceDelay = 100;
  e.animationFrame = 2;
  e.animationRotation = -3;
  for (ColorRemap& remap : e.remaps) remap = ColorRemap{ColorVector{0.5f, 0.5f, 0.5f}, 0.25f, 0.0f};
  e.setNextEngineThink(1.25f);
  // The halves differ, 1 above and 2 below, so swapping them or dropping the upper one changes the
  // value.
  e.setNextGameThink(0x100000002LL);
  e.entPath = "entities/scout.ent";
  // Three different handles, so that a link written under another link's name would be noticed
  // when blocks are compared.
  e.attached = EntityHandle(2, 7);
  e.trap = EntityHandle(3, 8);
  e.vehicle = EntityHandle(4, 9);
}

TEST(EntityFields, TheBaseFieldsInTheirOrderWithTheirTypes) {
  WorldScope scope;
  Entity& e = makeEntity();
  setEveryField(e);
  const std::vector<Record> written = records(block(e));
  struct Field {
    const char* name;
    std::int32_t type;
  };
  // The position of a row is part of what is checked. One member may give several records: the
  // remaps become Base, Skin, Hair and Team, and the game think time becomes a Lo and a Hi record.
  const Field table[] = {
      {"ImageRect", 14},
      {"motileflags", 3},
      {"bound", 1},
      {"frame", 13},
      {"Display Name", 4},
      {"Internal Name", 4},
      {"Item Type", 4},
      {"Tag Name", 4},
      {"Broken", 1},
      {"Player Index", 3},
      {"Sprite", 8},
      {"sequenceIndex", 3},
      {"sequenceFrame", 3},
      {"sequenceDelay", 3},
      {"animationFrame", 3},
      {"animationRotation", 3},
      {"Base", 6},
      {"Skin", 6},
      {"Hair", 6},
      {"Team", 6},
      {"Next Engine Think", 2},
      {"NextGameThinkLo", 3},
      {"NextGameThinkHi", 3},
      {"EntPath", 4},
      {"Attached", 12},
      {"Trap", 12},
      {"Vehicle", 12},
      {"esbin", 11},
  };
  // Has to stop the test on a mismatch, because the loop below indexes table by the number of
  // records written and would run past its end.
  ASSERT_EQ(written.size(), std::size(table));
  for (std::size_t i = 0; i < written.size(); ++i) {
    SCOPED_TRACE(table[i].name);
    EXPECT_EQ(written[i].name, table[i].name);
    EXPECT_EQ(written[i].type, table[i].type);
  }
  // The narrow members go through 32-bit ints: 65535 unsigned, -3 signed,
  // the 16-bit flags as they are; the think time as two halves.
  const auto intOf = [&](const char* name) {
    for (const Record& r : written)
      if (r.name == name) {
        std::int32_t v = 0;
        std::memcpy(&v, r.payload.data(), 4);
        return v;
      }
    // None of the expected values is -999, so a record that is absent fails its check.
    return -999;
  };
  EXPECT_EQ(intOf("sequenceIndex"), 65535);
  EXPECT_EQ(intOf("animationRotation"), -3);
  EXPECT_EQ(intOf("motileflags"), 0x8001);
  // 0x100000002 is 1 * 2^32 + 2, hence 2 in the low half and 1 in the high half.
  EXPECT_EQ(intOf("NextGameThinkLo"), 2);
  EXPECT_EQ(intOf("NextGameThinkHi"), 1);
}

TEST(EntityFields, MissingRecordsReadAsTheDefaults) {
  WorldScope scope;
  Entity& e = makeEntity();
  // Moves the fields off their defaults first; otherwise a read that left them untouched would
  // pass as well.
  setEveryField(e);
  e.filedBox = GroundRect{};
  // A header followed by a record count of 0: a valid block that names no field.
  readInto(e, ByteBuilder().header("<esh>", 1).u32(0).bytes());
  EXPECT_EQ(e.screenExtents, Rect());
  EXPECT_EQ(e.flags, 0);
  EXPECT_EQ(e.position, Vec3{});
  EXPECT_EQ(e.displayName, "Object");
  EXPECT_EQ(e.internalName, "No Name");
  EXPECT_EQ(e.itemType, "None");
  EXPECT_TRUE(e.tagName.isEmpty());
  EXPECT_EQ(e.broken, 0);
  EXPECT_EQ(e.playerIndex, 0);
  EXPECT_TRUE(e.spriteName.isEmpty());
  // A default need not be zero: the delay falls back to 66, as the names above fall back to their
  // own texts.
  EXPECT_EQ(e.sequenceDelay, 66);
  EXPECT_EQ(e.animationFrame, 0);
  EXPECT_EQ(e.remaps[0], ColorRemap());
  EXPECT_EQ(e.nextEngineThink(), 0.0f);
  EXPECT_EQ(e.nextGameThink(), 0);
  EXPECT_TRUE(e.entPath.isEmpty());
  // Links of the mission form without a record are null.
  EXPECT_TRUE(e.attached.isNull());
  EXPECT_TRUE(e.vehicle.isNull());
}

TEST(EntityFields, WrittenAndReadBackTheFieldsStay) {
  WorldScope scope;
  Entity& e = makeEntity();
  setEveryField(e);
  e.filedBox = GroundRect{};
  const std::string bytes = block(e);
  Entity& copy = makeEntity();
  readInto(copy, bytes);
  // Comparing the rewritten block with the first covers all the records at once. The checks after
  // it are still needed: a value cut short in the same way by both writes would give equal bytes.
  EXPECT_EQ(block(copy), bytes);
  EXPECT_EQ(copy.nextGameThink(), 0x100000002LL);
  EXPECT_EQ(copy.animationRotation, -3);
  EXPECT_EQ(copy.sequenceIndex, 65535);
}

TEST(EntityFields, ThinkTimeHalvesAndWideValuesInNarrowMembers) {
  WorldScope scope;
  Entity& e = makeEntity();
  // The old high half is 7, so keeping it would give 0x7FFFFFFFF after the read.
  e.setNextGameThink(0x700000005LL);
  // Only the low half: the high one takes its default 0.
  readInto(e, ByteBuilder()
                  .header("<esh>", 1)
                  .u32(3)
                  .string("NextGameThinkLo")
                  .i32(3)
                  .u32(4)
                  .i32(-1)
                  .string("sequenceIndex")
                  .i32(3)
                  .u32(4)
                  .i32(70000)
                  .string("animationRotation")
                  .i32(3)
                  .u32(4)
                  .i32(200)
                  .bytes());
  // The stored -1 counts as the unsigned low half 0xFFFFFFFF; extended with its sign it would have
  // made the whole time -1.
  EXPECT_EQ(e.nextGameThink(), 0xFFFFFFFFLL);
  // Only the low 16 bits stay: 70000 - 65536 = 4464. The rotation below keeps 8 signed bits, so
  // 200 becomes 200 - 256 = -56.
  EXPECT_EQ(e.sequenceIndex, 70000 & 0xFFFF);
  EXPECT_EQ(e.animationRotation, static_cast<std::int8_t>(200));
}

TEST(EntityFields, TheEditorSheetsTakeTheFieldsByTheirFlags) {
  WorldScope scope;
  // Collects the names alone, in sheet order, so a field that moves fails just as a missing one
  // does.
  const auto sheet = [](Entity& e, bool placement) {
    std::vector<FieldDescriptor> out;
    describeEntityFields(e, out, placement);
    std::vector<std::string> names;
    for (const FieldDescriptor& d : out) names.push_back(toBytes(d.name));
    return names;
  };
  Entity& plain = makeEntity();
  EXPECT_EQ(sheet(plain, false),
            (std::vector<std::string>{"Name", "Display Name", "Tag Name", "Broken", "Player Index", "Image",
                                      "Sprite", "animationRotation", "Base", "Skin", "Hair", "Team"}));
  // Compared with the class sheet above, a placement loses Name, Display Name, Image and Sprite
  // and gains Trap.
  EXPECT_EQ(sheet(plain, true),
            (std::vector<std::string>{"Tag Name", "Broken", "Player Index", "animationRotation", "Base",
                                      "Skin", "Hair", "Team", "Trap"}));
  // Items and traps are coloured per class.
  ItemLike item;
  TrapLike trap;
  const std::vector<std::string> placementWithoutColours{"Tag Name", "Broken", "Player Index",
                                                         "animationRotation", "Trap"};
  EXPECT_EQ(sheet(item, true), placementWithoutColours);
  EXPECT_EQ(sheet(trap, true), placementWithoutColours);
  // The colours are dropped from placements only: an item's class sheet equals a plain entity's.
  EXPECT_EQ(sheet(item, false), sheet(plain, false));
}

TEST(EntityFields, AReadPlacesTheBoxAtThePositionKeepingItsSize) {
  WorldScope scope;
  Entity& e = makeEntity();
  // Measures 8 by 20 by 12, and the read has to keep that: a new corner at 37, 2, -8 gives the far
  // corner 45, 22, 4.
  e.box = MapBox{0, 0, 0, 8, 20, 12};
  // Added to the position before scaling by 4. The negative sum on the last axis tells truncation
  // from rounding down: -8.4 becomes -8, not -9.
  e.anchor = Vec3{-1.0f, 0.0f, -1.5f};
  e.orientation.setRotationY(1.0f);
  const Matrix3 turned = e.orientation;
  readInto(e, ByteBuilder()
                  .header("<esh>", 1)
                  .u32(1)
                  .raw(estream_test::frameRecord(
                      Matrix3(Vec3{0.0f, 0.0f, 1.0f}, Vec3{0.0f, 1.0f, 0.0f}, Vec3{-1.0f, 0.0f, 0.0f}),
                      Vec3{10.3f, 0.5f, -0.6f}))
                  .bytes());
  // The position keeps its fractions; only the box is brought to whole units.
  EXPECT_EQ(e.position, (Vec3{10.3f, 0.5f, -0.6f}));
  // trunc((10.3 - 1) * 4) = 37, trunc(0.5 * 4) = 2, trunc((-0.6 - 1.5) * 4)
  // = trunc(-8.4) = -8.
  EXPECT_EQ(e.box, (MapBox{37, 2, -8, 45, 22, 4}));
  // The orientation is not taken from the record.
  EXPECT_EQ(e.orientation, turned);
}

// A position that is no place (a damaged file) is refused with a warning
// as a damaged frame record is: the entity stands at the origin, its box
// there. A far position is a place and is kept.
TEST(EntityFields, AFramePositionThatIsNotANumberIsRefused) {
  WorldScope scope;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  const struct {
    const char* name;
    Vec3 stored;
    // Whether the stored position is expected to survive. 1e30 is huge but finite, so size alone
    // is no ground for refusal.
    bool kept;
  } cases[] = {
      {"not a number across", Vec3{nan, 0.5f, 2.0f}, false},
      {"an infinite height", Vec3{1.0f, infinity, 2.0f}, false},
      {"infinitely far back", Vec3{1.0f, 0.5f, -infinity}, false},
      {"far away", Vec3{1e30f, 0.5f, -2.0f}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Created anew for each case and before the read, so the counts below belong to that case
    // alone.
    ReportCapture warnings;
    Entity& e = makeEntity();
    e.box = MapBox{0, 0, 0, 8, 20, 12};
    readInto(
        e,
        ByteBuilder().header("<esh>", 1).u32(1).raw(estream_test::frameRecord(Matrix3(), c.stored)).bytes());
    if (c.kept) {
      EXPECT_EQ(e.position, c.stored);
      EXPECT_EQ(warnings.count(), 0u);
    } else {
      // One bad component refuses the whole position: in the first case 0.5 and 2.0 are usable
      // numbers, yet they are not kept.
      EXPECT_EQ(e.position, Vec3{});
      EXPECT_EQ(e.box, (MapBox{0, 0, 0, 8, 20, 12}));
      EXPECT_EQ(warnings.countContaining("position"), 1u);
    }
  }
}

TEST(EntityFields, AnAttachedPartnerThatPointedBackPointsAtTheEntityAgain) {
  WorldScope scope;
  for (const bool pointsBack : {true, false}) {
    SCOPED_TRACE(pointsBack);
    Entity& a = makeEntity();
    Entity& b = makeEntity();
    Entity& c = makeEntity();
    // The link from a to b is there in both rounds; what varies is whether b answers it, and that
    // decides if the new partner c gets a back link.
    a.attached = b.handle;
    b.attached = pointsBack ? a.handle : EntityHandle();
    readInto(a, ByteBuilder()
                    .header("<esh>", 1)
                    .u32(1)
                    .string("Attached")
                    .i32(12)
                    .u32(4)
                    .u16(c.handle.index)
                    .i16(c.handle.serial)
                    .bytes());
    EXPECT_EQ(a.attached, c.handle);
    EXPECT_EQ(c.attached, pointsBack ? a.handle : EntityHandle());
    // The former partner is left as it was: b goes on naming a even though a now names c.
    EXPECT_EQ(b.attached, pointsBack ? a.handle : EntityHandle());
  }
}

TEST(EntityFields, AnOverrideNeverWritesOrReadsTheEntPathUnlessACloneIsMade) {
  WorldScope scope;
  Entity& e = makeEntity();
  e.entPath = "entities/mine.ent";
  // Writes a new block on each call, so the answer reflects the global switches as they stand at
  // that moment.
  const auto hasEntPath = [&] {
    for (const Record& r : records(block(e)))
      if (r.name == "EntPath") return true;
    return false;
  };
  EXPECT_TRUE(hasEntPath());
  entityOverride = true;
  EXPECT_FALSE(hasEntPath());
  entityCloning = true;
  EXPECT_TRUE(hasEntPath());
  entityCloning = false;
  // Cloning is off again while the override is still on. An ordinary read of an empty block would
  // clear the path, as the missing records test shows, so its survival proves that the override
  // left the field alone.
  readInto(e, ByteBuilder().header("<esh>", 1).u32(0).bytes());
  EXPECT_EQ(e.entPath, "entities/mine.ent");
  // The switch is global and would otherwise stay on for the tests that run later in the same
  // process.
  entityOverride = false;
}

TEST(EntityFields, WriteFieldsWritesTheMissionFormAndAnswersTrue) {
  WorldScope scope;
  Entity& e = makeEntity();
  setEveryField(e);
  // The inner expectation runs inside the lambda while the bytes are produced, so one call checks
  // both the answer and the output against writeEntityFields.
  EXPECT_EQ(written([&](BOStream& out) { EXPECT_TRUE(e.writeFields(out)); }), block(e));
}

}  // namespace
}  // namespace entity_test
