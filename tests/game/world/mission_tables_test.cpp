// Zones, script timers and variables, the multiplayer header and the
// minimap objectives: their queries and every version of their sections.

#include "game/world/mission_tables.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "game/entity/entity.h"
#include "game/world/world.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/byte_streams.h"
#include "tests/support/little_endian.h"
#include "tests/support/report_capture.h"

namespace {

using byte_streams::ByteInput;
using byte_streams::ByteOutput;
using little_endian::ByteBuilder;

// Hands the record over as it stands, so a test that reuses one also checks what a read does to
// values left from before; only the reader's own verdict comes back.
template <typename T>
bool readFrom(const std::string& bytes, T& record, bool sizeless = false) {
  ByteInput input(bytes, sizeless);
  return record.read(input.stream);
}

// A failed write is recorded but does not end the test: the bytes written so far still come back,
// and the caller's comparison then shows how far the writer got.
template <typename T>
std::string bytesOf(const T& record) {
  ByteOutput output;
  EXPECT_TRUE(record.write(output.stream));
  return output.bytes();
}

// Every cut of a record's bytes is refused: the readers test the stream.
template <typename T>
void expectEveryCutRefused(const std::string& bytes) {
  // The loop stops one byte short of the whole, so callers read the uncut bytes themselves.
  // Without that check a record refused for some other reason would pass here.
  for (std::size_t keep = 0; keep < bytes.size(); ++keep) {
    SCOPED_TRACE(keep);
    T record;
    EXPECT_FALSE(readFrom(bytes.substr(0, keep), record));
    // Tables walked side by side keep none of their lists when cut.
    if constexpr (requires { record.names; }) {
      // The requires test compiles this check only for records with a member of that name. A
      // MultiplayerHeader calls its lists teamNames, playerNames and so on, so this check skips it
      // and a test of its own looks at them.
      EXPECT_TRUE(record.names.empty());
    }
    if constexpr (requires { record.values; }) {
      EXPECT_TRUE(record.values.empty());
    }
    if constexpr (requires { record.shown; }) {
      EXPECT_TRUE(record.shown.empty());
    }
  }
}

// ---- Zones.

TEST(Zone, FindZoneGivesTheNamedZoneOrTheWholeMap) {
  WorldScope scope;
  World& world = scope.world;
  // Bounds are in map units, four to a world unit, minimum corner first: x from -40 to 400 becomes
  // -10 to 100, and z from 8 to 1200 becomes 2 to 300.
  world.mapManager().setBounds(MapBox{-40, 0, 8, 400, 256, 1200});
  Zone bunker;
  bunker.name = "Bunker";
  bunker.minimum = Vec3{1, 2, 3};
  world.zones.push_back(bunker);
  Zone other = bunker;
  other.minimum = Vec3{7, 7, 7};
  world.zones.push_back(other);  // the first of a name wins

  EXPECT_EQ(world.findZone("Bunker").minimum, (Vec3{1, 2, 3}));
  // "bunker" falls through to the whole map because zone names are compared with letter case,
  // unlike the names of timers and variables.
  for (const char* name : {"Anywhere", "Nowhere", "bunker"}) {
    SCOPED_TRACE(name);
    const Zone zone = world.findZone(name);
    EXPECT_EQ(zone.name, "Anywhere");
    // The map's horizontal extent in world units, heights 0 to 64.
    EXPECT_EQ(zone.minimum, (Vec3{-10.0f, 0.0f, 2.0f}));
    EXPECT_EQ(zone.maximum, (Vec3{100.0f, 64.0f, 300.0f}));
    EXPECT_EQ(zone.touching, 1);
  }
  // A zone named "Anywhere" does not hide the whole map.
  Zone named;
  named.name = "Anywhere";
  // Put at the front, this zone would be met first by a plain search of the list. It keeps the
  // default box, one unit high, so a top of 64 shows that the built zone came back.
  world.zones.push_front(named);
  EXPECT_EQ(world.findZone("Anywhere").maximum.y, 64.0f);
}

TEST(Zone, ANewZoneSitsAtTheViewCentre) {
  WorldScope scope;
  // The centre has to be set before the zone is made: the default constructor copies it as the
  // minimum and adds 1 on each axis for the maximum, so z runs from -4 to -3.
  scope.world.mapManager().projection.setCentre(Vec3{10.0f, 2.0f, -4.0f});
  const Zone zone;
  EXPECT_EQ(zone.minimum, (Vec3{10.0f, 2.0f, -4.0f}));
  EXPECT_EQ(zone.maximum, (Vec3{11.0f, 3.0f, -3.0f}));
  EXPECT_EQ(zone.colour, (Vec3{1.0f, 1.0f, 0.0f}));
  EXPECT_EQ(zone.name, "New Zone");
  EXPECT_EQ(zone.touching, 1);
}

// Boxes overlap strictly on all three axes; touching 0 turns the test round.
TEST(Zone, AnEntityTouchingAFaceIsNotInside) {
  WorldScope scope;
  Zone zone;
  zone.minimum = Vec3{2.0f, 0.0f, 2.0f};
  zone.maximum = Vec3{4.0f, 2.0f, 4.0f};
  Entity* entity = Entity::classType.create(true);
  struct Case {
    const char* name;
    MapBox box;  // map units: world × 4
    bool inside;
  };
  // In map units the zone spans 8 to 16 in x and z and 0 to 8 in y. A box ending at x 8 only meets
  // the face, since 8 is not above 8, while one ending at 9 reaches in. The outside rows each fail
  // on a single axis, so a test that skipped an axis would be caught.
  const Case cases[] = {
      {"inside", {9, 0, 9, 12, 4, 12}, true},
      {"over the min face", {4, 0, 9, 9, 4, 12}, true},
      {"max on the min face", {4, 0, 9, 8, 4, 12}, false},
      {"min on the max face", {16, 0, 9, 20, 4, 12}, false},
      {"on the top", {9, 8, 9, 12, 12, 12}, false},
      {"beside in z", {9, 0, 17, 12, 4, 20}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    entity->box = c.box;
    zone.touching = 1;
    EXPECT_EQ(zone.containsEntity(entity->handle), c.inside);
    // The same box is asked again with the flag at 0, and each answer must be the exact opposite,
    // also for the boxes that only meet a face.
    zone.touching = 0;
    EXPECT_EQ(zone.containsEntity(entity->handle), !c.inside);
  }
  // A stale handle tests the null entity's box, all zeros.
  zone.touching = 1;
  // The zero box is a single point at the origin. With the minimum at (2, 0, 2) it lies outside;
  // once the minimum moves to (-1, -1, -1) the origin is strictly between the corners, so even a
  // box without size counts as inside.
  EXPECT_FALSE(zone.containsEntity(EntityHandle(9, 9)));
  zone.minimum = Vec3{-1, -1, -1};
  EXPECT_TRUE(zone.containsEntity(EntityHandle(9, 9)));
  entity->destroy();
}

TEST(Zone, TheSectionKeepsColourNameAndBoundsButNotTouching) {
  WorldScope scope;
  Zone zone;
  zone.name = "Gate";
  zone.colour = Vec3{0.5f, 0.25f, 1.0f};
  zone.minimum = Vec3{1, 2, 3};
  zone.maximum = Vec3{4, 5, 6};
  // Set away from the default so that a lost flag can be told from a saved one: the bytes have no
  // place for it, and the zone read back has 1.
  zone.touching = 0;
  const std::string expected = ByteBuilder()
                                   .header("<world_zone>", 1)
                                   .f32(0.5f)
                                   .f32(0.25f)
                                   .f32(1.0f)
                                   .string("Gate")
                                   .f32(1)
                                   .f32(2)
                                   .f32(3)
                                   .f32(4)
                                   .f32(5)
                                   .f32(6)
                                   .bytes();
  EXPECT_EQ(bytesOf(zone), expected);
  Zone back;
  ASSERT_TRUE(readFrom(expected, back));
  EXPECT_EQ(back.name, "Gate");
  EXPECT_EQ(back.colour, zone.colour);
  EXPECT_EQ(back.maximum, zone.maximum);
  EXPECT_EQ(back.touching, 1);
  // Any version reads; another tag does not.
  std::string v7 = expected;
  // The header is text: the tag fills bytes 0 to 11, byte 12 separates, and byte 13 is the version
  // as a digit. A longer tag would move this index.
  v7[13] = '7';
  EXPECT_TRUE(readFrom(v7, back));
  EXPECT_FALSE(readFrom(ByteBuilder().header("<world_zon>", 1).bytes(), back));
  expectEveryCutRefused<Zone>(expected);
}

// A zone is a box between two corners, whichever way round a file stores
// them: read, the lower bound of each axis is its minimum. A bound that is
// no number takes the other bound of its axis, so the zone is flat there
// and holds nothing, and no such number reaches the routes planned round
// it.
TEST(Zone, ASectionsCornersAreOrderedAndABoundThatIsNoNumberIsFlattened) {
  WorldScope scope;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    Vec3 first, second;
    Vec3 minimum, maximum;
    bool warns;
  };
  // Each row gives the two corners as stored, then the ordered ones. With no number in the first x
  // and 4 in the second, both become 4; with none on either side of y, both become 0. Any change
  // to the stored corners is expected to warn.
  const Case cases[] = {
      {"in order", {2, 0, 2}, {4, 2, 4}, {2, 0, 2}, {4, 2, 4}, false},
      {"reversed", {4, 2, 4}, {2, 0, 2}, {2, 0, 2}, {4, 2, 4}, true},
      {"reversed in y only", {2, 2, 2}, {4, 0, 4}, {2, 0, 2}, {4, 2, 4}, true},
      {"no number below", {nan, 0, 2}, {4, 2, 4}, {4, 0, 2}, {4, 2, 4}, true},
      {"no number above", {2, 0, 2}, {4, 2, nan}, {2, 0, 2}, {4, 2, 2}, true},
      {"no number either", {2, nan, 2}, {4, nan, 4}, {2, 0, 2}, {4, 0, 4}, true},
  };
  Entity* entity = Entity::classType.create(true);
  // Inside the box (2, 0, 2)..(4, 2, 4), in map cells.
  entity->box = MapBox{9, 1, 9, 12, 4, 12};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = ByteBuilder()
                                  .header("<world_zone>", 1)
                                  .f32(1)
                                  .f32(1)
                                  .f32(0)
                                  .string("Gate")
                                  .f32(c.first.x)
                                  .f32(c.first.y)
                                  .f32(c.first.z)
                                  .f32(c.second.x)
                                  .f32(c.second.y)
                                  .f32(c.second.z)
                                  .bytes();
    // Must exist before the read, because the warning is raised while the section is being read. A
    // new capture for each case keeps the count at one per zone changed.
    ReportCapture warnings;
    Zone zone;
    ASSERT_TRUE(readFrom(bytes, zone));
    // This also proves that no such number is left in the corners, because a NaN compares unequal
    // to everything, itself included.
    EXPECT_EQ(zone.minimum, c.minimum);
    EXPECT_EQ(zone.maximum, c.maximum);
    EXPECT_EQ(warnings.countContaining("Gate"), c.warns ? 1u : 0u);
    const bool flat = c.minimum.x == c.maximum.x || c.minimum.y == c.maximum.y || c.minimum.z == c.maximum.z;
    EXPECT_EQ(zone.containsEntity(entity->handle), !flat);
    // Points are given in world units, entity boxes in map units. For "no number above" the zone's
    // z runs from 2 to 2, so the point at z 3 is off it.
    EXPECT_EQ(zone.countsPoint(Vec3{3, 1, 3}), !flat);
  }
  entity->destroy();
}

// ---- Timers.

TEST(TimerTable, TimersCountFromTheWorldsGameTime) {
  std::int64_t now = 10000;
  // The table keeps the address and not the value, so each later change of now moves its timers.
  // The clock must therefore outlive the table.
  TimerTable timers(&now);
  // Times go in as seconds and come out as milliseconds: 5 s counting down reads 5000 - 2000 =
  // 3000 after two seconds. Nothing stops a timer at zero, so four seconds later it reads -1000.
  timers.setTimer("t", 5, true);
  now += 2000;
  EXPECT_EQ(timers.getTime("t"), 3000);
  now += 4000;
  EXPECT_EQ(timers.getTime("T"), -1000);  // letter case ignored

  // A timer that counts up starts from the time it was given, not from zero: 5000 + 2000 = 7000.
  timers.setTimer("up", 5, false);
  now += 2000;
  EXPECT_EQ(timers.getTime("up"), 7000);

  // Stopped for 10 s: the reading stays and moves on from there.
  timers.stopTimer("up");
  now += 10000;
  EXPECT_EQ(timers.getTime("up"), 7000);
  timers.resumeTimer("UP");
  EXPECT_EQ(timers.getTime("up"), 7000);
  now += 500;
  EXPECT_EQ(timers.getTime("up"), 7500);
  // By now this timer has run 2 + 4 + 2 + 10 + 0.5 = 18.5 s from its 5 s. The 3 s that pass while
  // it is stopped must not count.
  timers.stopTimer("t");
  now += 3000;
  timers.resumeTimer("t");
  now += 1000;
  EXPECT_EQ(timers.getTime("t"), -14500);  // -13500 at the stop, 1 s on

  // An unknown name: stopping makes a stopped timer at 0; reading gives 0;
  // resuming is ignored.
  timers.stopTimer("new");
  // Asserted because the next lines use 2 as an index. New timers go at the end of the lists,
  // after "t" at 0 and "up" at 1.
  ASSERT_EQ(timers.find("new"), 2);
  EXPECT_EQ(timers.stopped[2], 1);
  EXPECT_EQ(timers.countsDown[2], 0);
  EXPECT_EQ(timers.getTime("new"), 0);
  EXPECT_EQ(timers.getTime("missing"), 0);
  timers.resumeTimer("missing");
  EXPECT_EQ(timers.size(), 3u);

  // Setting again restarts, keeps the shown flag and clears stopped.
  timers.shown[0] = 1;
  timers.stopTimer("t");
  timers.setTimer("t", 1, false);
  EXPECT_EQ(timers.stopped[0], 0);
  EXPECT_EQ(timers.shown[0], 1);
  EXPECT_EQ(timers.getTime("t"), 1000);
  // The typed index picks the lookup by position. Index 3 is one past the three timers and reads
  // as 0, just like an unknown name.
  EXPECT_EQ(timers.getTime(std::size_t{0}), 1000);
  EXPECT_EQ(timers.getTime(std::size_t{3}), 0);
  // Numbers a script may give never overflow.
  timers.setTimer("far", INT64_MAX / 10, true);
  EXPECT_GT(timers.getTime("far"), 0);
}

TEST(TimerTable, TheWorldsTimersRunOnItsClock) {
  WorldScope scope;
  World& world = scope.world;
  // The clock is moved off its starting value first, so a timer that measured from zero instead of
  // from the moment it was set would read wrongly.
  world.gameTime = 5000;
  world.timers.setTimer("t", 5, true);
  world.gameTime += 2000;
  EXPECT_EQ(world.timers.getTime("t"), 3000);
}

// A mission's timers are read at the clock of its start; the clock then
// jumps to the campaign's time and to the mission's start hour without the
// game playing through: the timers keep the readings the file gave them.
TEST(TimerTable, TimersKeepTheirReadingsWhenTheClockIsPutForward) {
  WorldScope scope;
  World& world = scope.world;
  ASSERT_EQ(world.gameTime, 1);
  world.timers.setTimer("reinforcements", 120, true);
  world.timers.setTimer("since", 30, false);
  // Stopping an unknown name makes a stopped timer at 0, setting it then gives it 7 s and clears
  // the stop, and the second stop holds it at 7000. A plain set and stop would not cover that
  // path.
  world.timers.stopTimer("held");
  world.timers.setTimer("held", 7, true);
  world.timers.stopTimer("held");

  // Five days in milliseconds. This call and initClock put the clock forward and take the timers
  // along, whereas adding to gameTime directly, as below, is time played and makes the running
  // timers move.
  world.moveGameClock(5 * 24 * 3600 * 1000LL);
  world.useStartHour = 1;
  world.startHour = 20;
  const std::int64_t before = world.gameTime;
  world.initClock();
  // Without this check the test could pass even if the start hour had left the clock alone, and
  // the second jump would go untested.
  ASSERT_GT(world.gameTime, before);
  EXPECT_EQ(world.timers.getTime("reinforcements"), 120000);
  EXPECT_EQ(world.timers.getTime("since"), 30000);
  EXPECT_EQ(world.timers.getTime("held"), 7000);
  world.gameTime += 1000;
  EXPECT_EQ(world.timers.getTime("reinforcements"), 119000);
  EXPECT_EQ(world.timers.getTime("since"), 31000);
  EXPECT_EQ(world.timers.getTime("held"), 7000);
}

// Writes each list with a count of its own and never compares them, so that tests can also build
// sections whose counts disagree. The values are milliseconds in 64 bits.
ByteBuilder timerTableV2(const std::vector<std::int64_t>& values, const std::vector<std::string>& names,
                         const std::vector<int>& down, const std::vector<int>& stopped,
                         const std::vector<int>& shown) {
  ByteBuilder b;
  b.header("timerTableHeader", 2).u32(static_cast<std::uint32_t>(values.size()));
  for (std::int64_t v : values) b.i64(v);
  b.u32(static_cast<std::uint32_t>(names.size()));
  for (const std::string& n : names) b.string(n);
  for (const auto* list : {&down, &stopped, &shown}) {
    b.u32(static_cast<std::uint32_t>(list->size()));
    for (int v : *list) b.i32(v);
  }
  return b;
}

TEST(TimerTable, SectionsOfBothVersions) {
  // The clock stands still at 0 throughout, so the values in the table are exactly the times
  // given: 3 s is stored as 3000.
  std::int64_t now = 0;
  TimerTable timers(&now);
  timers.setTimer("a", 3, true);
  timers.stopTimer("b");
  timers.shown[1] = 1;
  const std::string v2 = timerTableV2({3000, 0}, {"a", "b"}, {1, 0}, {0, 1}, {0, 1}).bytes();
  EXPECT_EQ(bytesOf(timers), v2);
  TimerTable back(&now);
  ASSERT_TRUE(readFrom(v2, back));
  EXPECT_EQ(back.values, timers.values);
  EXPECT_EQ(back.names, timers.names);
  EXPECT_EQ(back.shown, timers.shown);
  expectEveryCutRefused<TimerTable>(v2);

  // Version 1: names, float seconds, countsDown, shown; all running.
  const std::string v1 = ByteBuilder()
                             .header("timerTableHeader", 1)
                             .u32(2)
                             .string("x")
                             .string("y")
                             .u32(2)
                             .f32(1.5f)
                             .f32(-2.25f)
                             .u32(2)
                             .i32(1)
                             .i32(0)
                             .u32(2)
                             .i32(0)
                             .i32(1)
                             .bytes();
  // The table still holds "a" and "b" from before, so the read has to replace them. Seconds become
  // milliseconds, 1.5 to 1500 and -2.25 to -2250, and the stopped list, which this version lacks,
  // is filled with one 0 for each timer.
  ASSERT_TRUE(readFrom(v1, back));
  EXPECT_EQ(back.values, (std::vector<std::int64_t>{1500, -2250}));
  EXPECT_EQ(back.stopped, (std::vector<std::int32_t>{0, 0}));
  EXPECT_EQ(back.countsDown, (std::vector<std::int32_t>{1, 0}));
  EXPECT_EQ(back.shown, (std::vector<std::int32_t>{0, 1}));
  // A value that is no number reads as 0 rather than overflowing.
  const std::string nan = ByteBuilder()
                              .header("timerTableHeader", 1)
                              .u32(1)
                              .string("x")
                              .u32(1)
                              .u32(0x7FC00000u)
                              .u32(1)
                              .i32(0)
                              .u32(1)
                              .i32(0)
                              .bytes();
  // In C++ the conversion of a NaN to an integer is undefined, so the reader has to catch it
  // before the value becomes milliseconds.
  ASSERT_TRUE(readFrom(nan, back));
  EXPECT_EQ(back.values[0], 0);
  EXPECT_FALSE(readFrom(ByteBuilder().header("timerTable", 2).bytes(), back));
}

// The five counts must agree: a shorter vector would be read past its end
// through an index find hands out.
TEST(TimerTable, CountsThatDisagreeAreRefused) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // In each mismatched row the lists are complete as their own counts say, so only the comparison
  // of the counts can refuse them. The last row announces 0x10000000 values of 8 bytes, 2 GiB, and
  // then ends.
  const Case cases[] = {
      {"fewer names", timerTableV2({1, 2}, {"a"}, {0, 0}, {0, 0}, {0, 0}).bytes()},
      {"fewer stopped", timerTableV2({1, 2}, {"a", "b"}, {0, 0}, {0}, {0, 0}).bytes()},
      {"more shown", timerTableV2({1}, {"a"}, {0}, {0}, {0, 1}).bytes()},
      {"v1 fewer values", ByteBuilder()
                              .header("timerTableHeader", 1)
                              .u32(1)
                              .string("x")
                              .u32(0)
                              .u32(1)
                              .i32(0)
                              .u32(1)
                              .i32(0)
                              .bytes()},
      {"a count beyond the bytes", ByteBuilder().header("timerTableHeader", 2).u32(0x10000000).bytes()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TimerTable timers;
    EXPECT_FALSE(readFrom(c.bytes, timers));
    // A refused table may still be used, so its lists must keep equal lengths: a position found in
    // names is used as an index into the others.
    EXPECT_EQ(timers.values.size(), timers.names.size());
    EXPECT_EQ(timers.stopped.size(), timers.names.size());
  }
}

// ---- Variables.

TEST(VarTable, VariablesByNameIgnoringCase) {
  VarTable vars;
  EXPECT_EQ(vars.getVariable("door"), "");
  vars.setVariable("door", "open");
  // Only the value is replaced; the name keeps its first spelling, which is why the bytes below
  // hold "door".
  vars.setVariable("DOOR", "shut");
  EXPECT_EQ(vars.size(), 1u);
  EXPECT_EQ(vars.getVariable("Door"), "shut");
  // An empty value still makes an entry. getVariable cannot tell it from an unknown name, since
  // both give "", but it counts in the size and is written to the file.
  vars.setVariable("gate", "");
  // Names precede values in the file.
  const std::string expected = ByteBuilder()
                                   .header("varTableHeader", 1)
                                   .u32(2)
                                   .string("door")
                                   .string("gate")
                                   .u32(2)
                                   .string("shut")
                                   .string("")
                                   .bytes();
  EXPECT_EQ(bytesOf(vars), expected);
  VarTable back;
  ASSERT_TRUE(readFrom(expected, back));
  EXPECT_EQ(back.getVariable("DOOR"), "shut");
  EXPECT_EQ(back.size(), 2u);
  expectEveryCutRefused<VarTable>(expected);
  // The two counts must agree.
  const std::string unequal =
      ByteBuilder().header("varTableHeader", 1).u32(2).string("a").string("b").u32(1).string("x").bytes();
  // The table was filled by the read above, so this also checks that a refusal does not leave two
  // names beside one value.
  EXPECT_FALSE(readFrom(unequal, back));
  EXPECT_EQ(back.names.size(), back.values.size());
  // The case switch is put back.
  EXPECT_EQ(String::caseSensitive, 1);
}

// ---- The multiplayer header.

ByteBuilder headerImage(int version, const char* tag = "<mph>") {
  ByteBuilder b;
  b.header(tag, version);
  // Team names and team numbers come first, then four lists with one entry per player: name,
  // number, team and setup word. Each list carries its own count.
  b.u32(2).string("Red").string("Blue");
  b.u32(2).i32(1).i32(2);
  b.u32(1).string("Ann");
  b.u32(1).i32(1);
  b.u32(1).i32(2);
  b.u32(1).i32(7);
  // Each version adds one field at the end: the game mode, then the reserved word, then the speech
  // file. An older image is thus the start of a newer one, apart from the version in its header.
  if (version >= 2) b.i32(2);
  if (version >= 3) b.i32(9);
  if (version >= 4) b.string("maps/m.txt");
  return b;
}

TEST(MultiplayerHeader, EveryVersionReads) {
  struct Case {
    int version;
    std::int32_t gameMode;
    std::int32_t reserved;
    const char* speechFile;
  };
  // Fields a version lacks take defaults: 0 for the game mode, 2 for the reserved word and no
  // speech file. The image stores 9 as the reserved word from version 3 on, so a default can be
  // told from a value read.
  const Case cases[] = {{1, 0, 2, ""}, {2, 2, 2, ""}, {3, 2, 9, ""}, {4, 2, 9, "maps/m.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    MultiplayerHeader header;
    // Values from an earlier use, which a read must not let through: version 1 has neither field,
    // yet the header has to end up with 0 and an empty name.
    header.gameMode = 5;
    header.speechFile = "old";
    ASSERT_TRUE(readFrom(headerImage(c.version).bytes(), header));
    EXPECT_EQ(header.valid, 1);
    EXPECT_EQ(header.gameMode, c.gameMode);
    EXPECT_EQ(header.reserved, c.reserved);
    EXPECT_EQ(header.speechFile, c.speechFile);
    EXPECT_EQ(header.teamNames, (std::vector<String>{"Red", "Blue"}));
    EXPECT_EQ(header.playerSetupWords, std::vector<std::int32_t>{7});
    // The writer produces version 4 whatever was read, so only this image can be compared byte for
    // byte.
    if (c.version == 4) {
      EXPECT_EQ(bytesOf(header), headerImage(4).bytes());
      expectEveryCutRefused<MultiplayerHeader>(headerImage(4).bytes());
    }
  }
  ReportCapture warnings;
  MultiplayerHeader header;
  EXPECT_FALSE(readFrom(headerImage(4, "<mpx>").bytes(), header));
  EXPECT_EQ(warnings.countContaining("invalid mplayer Header"), 1u);
  EXPECT_EQ(header.valid, 0);
}

TEST(MultiplayerHeader, PlayerListsOfDifferentLengthsAreRefused) {
  ByteBuilder b;
  b.header("<mph>", 4).u32(0).u32(0);
  b.u32(2).string("Ann").string("Bob");
  b.u32(2).i32(1).i32(2);
  b.u32(1).i32(1);  // one team for two players
  b.u32(2).i32(0).i32(0);
  // The fields after the lists are complete, so the one missing team is the only reason to refuse.
  // Both player names were read before that could show, and they must be dropped again.
  b.i32(1).i32(2).string("");
  MultiplayerHeader header;
  EXPECT_FALSE(readFrom(b.bytes(), header));
  EXPECT_EQ(header.valid, 0);
  EXPECT_TRUE(header.playerNames.empty());
  // Team names without their numbers too.
  ByteBuilder teams;
  // Version 1 ends after the six lists. One team name is followed by five empty lists, the first
  // of them the team numbers.
  teams.header("<mph>", 1).u32(1).string("Red").u32(0).u32(0).u32(0).u32(0).u32(0);
  EXPECT_FALSE(readFrom(teams.bytes(), header));
}

TEST(MultiplayerHeader, AHeaderCutAnywhereKeepsNoneOfItsLists) {
  // All six lists get one entry, so one kept after a cut would show as not empty.
  ByteBuilder b;
  b.header("<mph>", 4).u32(1).string("Red").u32(1).i32(7);
  b.u32(1).string("Ann").u32(1).i32(1).u32(1).i32(7).u32(1).i32(0);
  b.i32(1).i32(2).string("missions/speech.txt");
  const std::string whole = b.bytes();
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    MultiplayerHeader header;
    EXPECT_FALSE(readFrom(whole.substr(0, cut), header)) << cut;
    EXPECT_EQ(header.valid, 0) << cut;
    EXPECT_TRUE(header.teamNames.empty() && header.teamNumbers.empty() && header.playerNames.empty() &&
                header.playerNumbers.empty() && header.playerTeams.empty() && header.playerSetupWords.empty())
        << cut;
  }
  MultiplayerHeader header;
  // Shows that the bytes are good as a whole, so each refusal above came from the cut alone.
  EXPECT_TRUE(readFrom(whole, header));
}

// The header lists teams 1 to 8 and the human sides, never more. A longer
// count is refused where it stands, before the names it announces are read:
// a zlib body of a few kilobytes inflates to a gigabyte of empty names, and
// the lobby reads the header of every mission it lists.
TEST(MultiplayerHeader, ListsLongerThanTheSidesAreRefusedAtTheirCount) {
  struct Case {
    std::uint32_t teams;
    std::uint32_t players;
    bool read;
  };
  // Both limits are tried at the last length allowed and at one more. In the player rows the team
  // lists are empty, so the reader gets as far as the player count.
  const Case cases[] = {{8, 1, true},
                        {9, 1, false},
                        {100000, 1, false},
                        {0, World::maxPlayers, true},
                        {0, World::maxPlayers + 1, false}};
  for (const Case& c : cases) {
    for (bool sizeless : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << c.teams << " teams, " << c.players << " players, sizeless " << sizeless);
      ByteBuilder b;
      b.header("<mph>", 4);
      b.u32(c.teams);
      for (std::uint32_t i = 0; i < c.teams; ++i) b.string("");
      // Where the reader stands after the first count that is too long.
      const std::size_t afterTeamCount = b.bytes().size() - c.teams * 4;
      b.u32(c.teams);
      for (std::uint32_t i = 0; i < c.teams; ++i) b.i32(static_cast<std::int32_t>(i + 1));
      b.u32(c.players);
      const std::size_t afterPlayerCount = b.bytes().size();
      for (std::uint32_t i = 0; i < c.players; ++i) b.string("");
      // The player numbers, teams and setup words. They are written in full even for lengths that
      // must be refused, so a reader without the limit would accept the header and fail the test.
      for (int list = 0; list < 3; ++list) {
        b.u32(c.players);
        for (std::uint32_t i = 0; i < c.players; ++i) b.i32(0);
      }
      b.i32(1).i32(2).string("");
      ReportCapture warnings;
      // Built here and not through readFrom, because the stream's position is needed after the
      // read.
      ByteInput input(b.bytes(), sizeless);
      MultiplayerHeader header;
      EXPECT_EQ(header.read(input.stream), c.read);
      EXPECT_EQ(header.teamNames.size(), c.read ? c.teams : 0u);
      EXPECT_EQ(header.playerNames.size(), c.read ? c.players : 0u);
      if (!c.read) {
        EXPECT_EQ(warnings.countContaining("mplayer Header"), 1u);
        // The first count over its limit decides where reading must stop: the team count if there
        // are more than 8 teams, otherwise the player count.
        const std::size_t refusedAt = c.teams > 8 ? afterTeamCount : afterPlayerCount;
        // The result of read alone would not show when the count was refused. A position past it
        // would mean that names were read first, which is the cost the limit is there to avoid.
        EXPECT_LE(static_cast<std::size_t>(input.stream.file()->tell()), refusedAt);
      }
    }
  }
}

// ---- Objectives.

TEST(MinimapObjective, BothVersions) {
  // The numbers all differ, so two fields swapped in the file would show, and -6 checks that the
  // sign survives.
  MinimapObjective objective{5, -6, "bridge", 2, 1, 3};
  const std::string v2 =
      ByteBuilder().header("<mnob>", 2).i32(5).i32(-6).string("bridge").i32(2).i32(1).i32(3).bytes();
  EXPECT_EQ(bytesOf(objective), v2);
  MinimapObjective back;
  ASSERT_TRUE(readFrom(v2, back));
  EXPECT_EQ(back, objective);
  expectEveryCutRefused<MinimapObjective>(v2);
  const std::string v1 = ByteBuilder().header("<mnob>", 1).i32(1).i32(2).string("k").i32(0).i32(2).bytes();
  // Version 1 ends one field earlier and has no number. The 9 left here must become 0, or an
  // objective read into a used record would keep the old one.
  back.number = 9;
  ASSERT_TRUE(readFrom(v1, back));
  EXPECT_EQ(back, (MinimapObjective{1, 2, "k", 0, 2, 0}));
  ReportCapture warnings;
  EXPECT_FALSE(readFrom(ByteBuilder().header("<mnox>", 2).bytes(), back));
  EXPECT_EQ(warnings.countContaining("invalid minimap objective"), 1u);
}

}  // namespace
