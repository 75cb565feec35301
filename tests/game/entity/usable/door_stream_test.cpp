// The door's record: the stored fields read back, a locked door becomes
// lockable, postLoad sets the state; the fuzz target's seeds are the
// writer's bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/file/string_file.h"
#include "engine/stream/binary_stream.h"
#include "game/entity/estream.h"
#include "tests/game/entity/usable/door_fixture.h"
#include "tests/support/fuzz_corpus.h"
#include "tests/support/report_capture.h"

namespace door_test {
namespace {

std::string doorRecordBytes(Entity& entity) {
  StringFile file;
  {
    BOStream out(true, &file);
    writeEntityFields(entity, out, false);
  }
  return std::string(file.string().text(), file.string().length());
}

bool readDoorRecord(Entity& entity, const std::string& bytes) {
  StringFile file(String::fromBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
  BIStream in(true, &file);
  return readEntityFields(entity, in, false);
}

Door& taggedLockedDoor(DoorWorld& w) {
  auto& door = w.door(Vec3{20.0f, 0.0f, 20.0f}, "vault");
  door.locked = true;
  door.lockable = false;
  door.chanceToUnlock = 40;
  door.autoClose = true;
  door.timeOpen = 4;
  door.typeOfSounds = "metalDoor";
  door.sensorOpen = true;
  door.sensorRange = 5.5f;
  door.canBreak = true;
  door.openOutwards = true;
  return door;
}

TEST(DoorStream, FieldsReadBackAndALockedDoorBecomesLockable) {
  DoorWorld w;
  Door& door = taggedLockedDoor(w);
  door.open = true;
  const std::string bytes = doorRecordBytes(door);
  auto& copy = w.plain<RecordingDoor>();
  ASSERT_TRUE(readDoorRecord(copy, bytes));
  EXPECT_TRUE(copy.locked);
  EXPECT_TRUE(copy.lockable);
  EXPECT_EQ(copy.chanceToUnlock, 40);
  EXPECT_TRUE(copy.autoClose);
  EXPECT_EQ(copy.timeOpen, 4);
  EXPECT_EQ(copy.typeOfSounds, String("metalDoor"));
  EXPECT_TRUE(copy.sensorOpen);
  EXPECT_FLOAT_EQ(copy.sensorRange, 5.5f);
  EXPECT_TRUE(copy.canBreak);
  EXPECT_TRUE(copy.openOutwards);
  EXPECT_EQ(copy.getTagName(), String("vault"));
  copy.setSprite(doorSprite);
  copy.postLoad();
  EXPECT_EQ(copy.state, String("Opened"));
  EXPECT_EQ(copy.sequenceName, String("OpenedOut"));
  EXPECT_NE(copy.flags & MapObjectCore::flag0001, 0);
}

// A sensor door opens for someone nearer than its Sensor Range, and the
// sensor measures nobody nearer than a thousandth of a unit: a range of 0
// (or no number) leaves it shut to everyone, unexplained. Such a door, and
// a rotating one, is warned of as it is read, naming it and the value; a
// range below 0 reaches as far as its size, a door without the sensor
// never asks, and both read silently. The range read is the file's.
TEST(DoorStream, ASensorDoorWhoseRangeReachesNobodyIsWarnedOfAsItIsRead) {
  struct Case {
    bool rotating;
    bool sensor;
    float range;
    const char* warning;
  };
  const Case cases[] = {
      {false, true, 3.0f, nullptr},
      {false, true, 0.01f, nullptr},
      {false, true, -2.0f, nullptr},
      {false, false, 0.0f, nullptr},
      {false, true, 0.0f, "Door Lab Door: Sensor Range 0: its sensor opens it for nobody"},
      {false, true, 0.0005f, "Door Lab Door: Sensor Range 0.0005: its sensor opens it for nobody"},
      {true, true, 0.0f, "Door Lab Door: Sensor Range 0: its sensor opens it for nobody"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rotating) + " " + std::to_string(c.sensor) + " " + std::to_string(c.range));
    DoorWorld w;
    Door& door = c.rotating ? static_cast<Door&>(w.plain<RecordingRotatingDoor>()) : w.plain<RecordingDoor>();
    door.displayName = "Lab Door";
    door.sensorOpen = c.sensor;
    door.sensorRange = c.range;
    const std::string bytes = doorRecordBytes(door);
    ReportCapture warnings;
    Door& copy = c.rotating ? static_cast<Door&>(w.plain<RecordingRotatingDoor>()) : w.plain<RecordingDoor>();
    ASSERT_TRUE(readDoorRecord(copy, bytes));
    EXPECT_EQ(copy.sensorRange, c.range);
    if (c.warning == nullptr) {
      EXPECT_TRUE(warnings.empty()) << warnings.last();
      continue;
    }
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_NE(warnings.last().find(c.warning), std::string::npos) << warnings.last();
  }
}

// An auto-closing door closes Time Open seconds after it has opened: at 0 or
// below it shuts at its next think, before anyone can step through,
// unexplained. Such a door, and a rotating one, is warned of as it is read,
// naming it and the value; a door without Auto Close never asks and reads
// silently. The time read is the file's.
TEST(DoorStream, AnAutoClosingDoorOpenForNoTimeIsWarnedOfAsItIsRead) {
  struct Case {
    bool rotating;
    bool autoClose;
    std::int32_t timeOpen;
    const char* warning;
  };
  const Case cases[] = {
      {false, true, 10, nullptr},
      {false, true, 1, nullptr},
      {false, false, 0, nullptr},
      {false, false, -5, nullptr},
      {false, true, 0, "Door Lab Door: Auto Close with Time Open 0: it closes as soon as it opens"},
      {false, true, -3, "Door Lab Door: Auto Close with Time Open -3: it closes as soon as it opens"},
      {true, true, 0, "Door Lab Door: Auto Close with Time Open 0: it closes as soon as it opens"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rotating) + " " + std::to_string(c.autoClose) + " " + std::to_string(c.timeOpen));
    DoorWorld w;
    Door& door = c.rotating ? static_cast<Door&>(w.plain<RecordingRotatingDoor>()) : w.plain<RecordingDoor>();
    door.displayName = "Lab Door";
    door.autoClose = c.autoClose;
    door.timeOpen = c.timeOpen;
    const std::string bytes = doorRecordBytes(door);
    ReportCapture warnings;
    Door& copy = c.rotating ? static_cast<Door&>(w.plain<RecordingRotatingDoor>()) : w.plain<RecordingDoor>();
    ASSERT_TRUE(readDoorRecord(copy, bytes));
    EXPECT_EQ(copy.timeOpen, c.timeOpen);
    if (c.warning == nullptr) {
      EXPECT_TRUE(warnings.empty()) << warnings.last();
      continue;
    }
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_NE(warnings.last().find(c.warning), std::string::npos) << warnings.last();
  }
}

// A door its key locked is the same door whether or not a game was saved
// since: the record makes every locked door lockable, on writing as on
// reading, so a lock a key closes is lockable from the start. (Saving once
// changed the live door, and a peer that saved could pick a lock the
// others could not.)
TEST(DoorStream, AKeyLockedDoorIsTheSameBeforeAndAfterItsRecord) {
  DoorWorld w;
  auto& door = w.door(Vec3{20.0f, 0.0f, 20.0f}, "vault");
  door.chanceToUnlock = 30;
  auto& user = w.user();
  auto& key = w.plain<KeyDouble>();
  key.tagName = "vault";
  ASSERT_FALSE(door.lockable);
  ASSERT_EQ(door.use(user.handle, key.handle).key, String("nowLocked"));
  const bool lockableBefore = door.lockable;
  const std::string bytes = doorRecordBytes(door);
  EXPECT_EQ(door.lockable, lockableBefore);
  auto& copy = w.plain<RecordingDoor>();
  ASSERT_TRUE(readDoorRecord(copy, bytes));
  EXPECT_TRUE(copy.locked);
  EXPECT_EQ(copy.lockable, lockableBefore);
}

// A door an explosion broke is still broken after a saved game is loaded:
// it no longer blocks, and no use, script or sensor brings it back.
TEST(DoorStream, ABrokenDoorStaysBrokenThroughItsRecord) {
  DoorWorld w;
  Door& door = taggedLockedDoor(w);
  door.setSprite(doorSprite);
  door.postLoad();
  auto& weapon = w.plain<WeaponDouble>();
  weapon.damageType = "explode";
  CombatMessage message;
  message.weapon = weapon.handle;
  door.takeDamage(message);
  ASSERT_EQ(door.state, String("Death"));
  const std::string bytes = doorRecordBytes(door);
  auto& copy = w.plain<RecordingDoor>();
  ASSERT_TRUE(readDoorRecord(copy, bytes));
  copy.setSprite(doorSprite);
  copy.postLoad();
  EXPECT_EQ(copy.state, String("Death"));
  EXPECT_NE(copy.flags & MapObjectCore::flag0001, 0) << "a broken door does not block";
  EXPECT_FALSE(copy.open);
  copy.setLocked(false);
  copy.setActivated(true);
  EXPECT_EQ(copy.state, String("Death"));
}

// A running door closes by itself Time Open seconds after an opening at
// most. A close read further ahead (a damaged file) left it open as long:
// it is taken to Time Open seconds from now (none for a time below none),
// and the door closes then. Times within reach or behind read as stored,
// and no close stays none.
TEST(DoorStream, ACloseFurtherAheadThanTimeOpenComesTimeOpenFromNow) {
  constexpr std::int64_t clock = 100000;
  const struct {
    const char* name;
    std::int32_t timeOpen;
    std::int64_t stored;
    std::int64_t read;
  } cases[] = {
      {"as an opening now sets it", 4, clock + 4000, clock + 4000},
      {"behind", 4, 5, 5},
      {"none", 4, 0, 0},
      {"a moment past reach", 4, clock + 4001, clock + 4000},
      {"years ahead", 4, clock + (std::int64_t{1} << 40), clock + 4000},
      {"at the end of the clock", 4, std::numeric_limits<std::int64_t>::max(), clock + 4000},
      {"a time open below none", -3, clock + 4000, clock},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorWorld w;
    w.world().gameTime = clock;
    Door& door = w.door();
    door.autoClose = true;
    door.open = true;
    door.timeOpen = c.timeOpen;
    door.setNextGameThink(c.stored);
    const std::string bytes = doorRecordBytes(door);
    auto& copy = w.plain<RecordingDoor>();
    ASSERT_TRUE(readDoorRecord(copy, bytes));
    EXPECT_EQ(copy.nextGameThink(), c.read);
    if (c.read == 0) continue;
    // The door read stands where the one written stood.
    door.destroy();
    w.world().drainRemovalQueue();
    copy.setSprite(doorSprite);
    copy.postLoad();
    ASSERT_EQ(copy.state, String("Opened"));
    w.world().gameTime = std::max(c.read, clock);
    copy.updateThinks();
    EXPECT_EQ(copy.state, String("Closing"));
  }
}

// The seeds of the fuzz target door_stream are what the writer makes of
// a tagged locked door, of a rotating door and of a broken door, each behind the byte that
// picks its class: kept in step with it here, and written anew with
// KEZ_WRITE_CORPUS=1.
TEST(DoorStream, FuzzSeedsAreTheWritersBytes) {
  DoorWorld w;
  std::vector<std::pair<std::string, std::string>> seeds;
  Door& door = taggedLockedDoor(w);
  seeds.emplace_back("door_locked_tagged", std::string(1, '\0') + doorRecordBytes(door));
  auto& rotating = w.door<RecordingRotatingDoor>(Vec3{40.0f, 0.0f, 40.0f});
  rotating.open = true;
  rotating.typeOfSounds = "powerDoor";
  seeds.emplace_back("rotating_door_open", std::string(1, '\1') + doorRecordBytes(rotating));
  auto& broken = w.door(Vec3{60.0f, 0.0f, 60.0f});
  broken.canBreak = true;
  auto& weapon = w.plain<WeaponDouble>();
  weapon.damageType = "explode";
  CombatMessage message;
  message.weapon = weapon.handle;
  broken.takeDamage(message);
  seeds.emplace_back("door_broken", std::string(1, '\0') + doorRecordBytes(broken));
  fuzz_corpus::expectStoredSeeds("door_stream", seeds);
}

}  // namespace
}  // namespace door_test
