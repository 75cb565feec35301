// The World's trigger manager as far as it is built: an empty record both
// ways, what it refuses, and the events it is told about.

#include "script/trigger_manager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/file/string_file.h"
#include "engine/stream/binary_stream.h"
#include "tests/support/little_endian.h"
#include "tests/support/report_capture.h"

namespace {

using little_endian::ByteBuilder;

bool readFrom(TriggerManager& manager, const std::string& bytes) {
  BIStream input(false,
                 new StringFile(String::fromBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()))));
  return manager.read(input);
}

TEST(TriggerManager, AnEmptyRecordBothWays) {
  TriggerManager manager;
  auto* file = new StringFile;
  BOStream output(true, file);
  EXPECT_TRUE(manager.write(output));
  const String written = file->string();
  file->release();
  const std::string expected = ByteBuilder().header("<TriggerManager>", 1).u32(0).bytes();
  EXPECT_EQ(std::string(written.text(), written.length()), expected);

  struct Case {
    const char* name;
    std::string bytes;
    bool result;
  };
  const Case cases[] = {
      {"empty, version 1", expected, true},
      {"any version", ByteBuilder().header("<TriggerManager>", 7).u32(0).bytes(), true},
      {"other tag", ByteBuilder().header("<Trigger>", 1).u32(0).bytes(), false},
      {"count cut short", ByteBuilder().header("<TriggerManager>", 1).u16(0).bytes(), false},
      {"triggers this build cannot read", ByteBuilder().header("<TriggerManager>", 1).u32(2).bytes(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportCapture warnings;
    TriggerManager reader;
    EXPECT_EQ(readFrom(reader, c.bytes), c.result);
    EXPECT_EQ(reader.triggerCount(), 0u);
  }
}

TEST(TriggerManager, KeepsTheEventsItIsTold) {
  TriggerManager manager;
  manager.update();
  manager.notifySkillUse(EntityHandle(1, 4), EntityHandle(2, 9), "lockpick");
  manager.notifySpeech("guardAlerted");
  ASSERT_EQ(manager.notifications.size(), 2u);
  EXPECT_EQ(manager.notifications[0].user, EntityHandle(1, 4));
  EXPECT_EQ(manager.notifications[0].target, EntityHandle(2, 9));
  EXPECT_EQ(manager.notifications[0].skill, "lockpick");
  EXPECT_TRUE(manager.notifications[0].speech.isEmpty());
  EXPECT_EQ(manager.notifications[1].speech, "guardAlerted");
  EXPECT_EQ(manager.notifications[1].user, EntityHandle());
}

// Every Talk click and every skill use of an actor raising script events
// is told to the manager. Over a long game the events of past ticks must
// not pile up: the triggers listening for an event check it as it comes,
// and a polled trigger finds no event, so each tick's update forgets the
// events told before it.
TEST(TriggerManager, ALongGameKeepsOnlyTheEventsToldSinceTheLastTick) {
  TriggerManager manager;
  constexpr int ticks = 100000;
  for (int tick = 0; tick < ticks; ++tick) {
    manager.update();
    manager.notifySpeech("guardAlerted");
    manager.notifySkillUse(EntityHandle(1, static_cast<std::uint16_t>(tick % 500 + 1)), EntityHandle(), "sneak");
  }
  ASSERT_EQ(manager.notifications.size(), 2u);
  EXPECT_EQ(manager.notifications[0].speech, "guardAlerted");
  EXPECT_EQ(manager.notifications[1].user, EntityHandle(1, (ticks - 1) % 500 + 1));
  EXPECT_EQ(manager.notifications[1].skill, "sneak");
  manager.update();
  EXPECT_TRUE(manager.notifications.empty());
}

TEST(TriggerManager, ReadingAMissionsRecordForgetsTheEventsOfTheOneBefore) {
  // The handles of the events name the entities of the mission that was
  // running; the next mission's triggers must not see them.
  const std::string empty = ByteBuilder().header("<TriggerManager>", 1).u32(0).bytes();
  const std::string wrongTag = ByteBuilder().header("<Trigger>", 1).u32(0).bytes();
  for (const std::string* bytes : {&empty, &wrongTag}) {
    ReportCapture warnings;
    TriggerManager manager;
    manager.notifySkillUse(EntityHandle(1, 4), EntityHandle(2, 9), "lockpick");
    manager.notifySpeech("guardAlerted");
    readFrom(manager, *bytes);
    EXPECT_TRUE(manager.notifications.empty());
  }
}

}  // namespace
