// The sample mission's doors in the running game: the sensor door by the
// Wardens' spawn point stays shut while the squad stands back, opens by
// itself while a member stands beside it and closes again once the member
// has gone; the switch's door and the rotating door are there to work.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/event/event_manager.h"
#include "engine/event/input_events.h"
#include "engine/event/keys.h"
#include "game/entity/usable/door.h"
#include "game/entity/usable/rotating_door.h"
#include "game/net/client.h"
#include "game/world/world.h"
#include "tests/game/net/loop_application.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/report_capture.h"
#include "tests/tools/keztool/sample_run.h"
#include "tests/tools/keztool/sample_tree.h"

namespace {

using namespace net_test;

struct DoorRun {
  std::size_t doors = 0;
  bool rotatingDoor = false;
  bool switchDoor = false;
  bool closedAtStart = false;
  std::int32_t openedAtTick = -1;
  std::int32_t closedAgainAtTick = -1;
};

DoorRun playSampleDoors() {
  DoorRun run;
  Door* sensor = nullptr;
  Vec3 home;
  bool escaped = false;
  constexpr std::int32_t approachTick = 40;
  constexpr std::int32_t leaveTick = 120;
  sample_run::playSampleMission(5, [&](LoopApplication& app, Client& client) {
    app.script = [&] {
      Player* local = sample_run::commandingPlayer(client);
      if (local == nullptr) return;
      World* world = theWorld;
      Entity* first = local->squad.front().get();
      const std::int32_t tick = world->tickCount;
      if (sensor == nullptr) {
        std::vector<EntityHandle> all;
        world->getAllEntities(all);
        for (EntityHandle& handle : all) {
          auto* door = dynamic_cast<Door*>(handle.get());
          if (door == nullptr) continue;
          ++run.doors;
          if (dynamic_cast<RotatingDoor*>(door) != nullptr) run.rotatingDoor = true;
          if (door->getTagName() == "sample_door") run.switchDoor = true;
          if (door->sensorOpen) sensor = door;
        }
        if (sensor == nullptr) {
          escaped = true;
          eventManager.postEvent(KeyPressEvent(0, 0, keyEscape, 0));
          return;
        }
        home = first->position;
      }
      if (tick == approachTick - 1) run.closedAtStart = sensor->isClosed() && sensor->state == "Closed";
      // A member steps beside the door, then back to where it stood.
      if (tick == approachTick) {
        first->position = sensor->position + Vec3{0.0f, 0.0f, -1.5f};
        first->updateMapPosition();
      }
      if (tick > approachTick && run.openedAtTick < 0 && sensor->isOpen()) run.openedAtTick = tick;
      if (tick == leaveTick) {
        first->position = home;
        first->updateMapPosition();
      }
      if (tick > leaveTick && run.closedAgainAtTick < 0 && sensor->state == "Closed")
        run.closedAgainAtTick = tick;
      if (tick >= 220 && !escaped) {
        escaped = true;
        eventManager.postEvent(KeyPressEvent(0, 0, keyEscape, 0));
      }
    };
  });
  return run;
}

TEST(SampleDoors, TheSensorDoorOpensWhileAMemberStandsNearAndClosesAfterTheyLeave) {
  SampleTree tree;
  if (!tree.make()) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  ReportCapture warnings;
  FixedWallClock clock(4242u);
  const DoorRun run = playSampleDoors();

  // The three by the room and the door on the Raiders' route.
  EXPECT_EQ(run.doors, 4u);
  EXPECT_TRUE(run.rotatingDoor);
  EXPECT_TRUE(run.switchDoor);
  EXPECT_TRUE(run.closedAtStart);
  // The sensor looks every half second (about 7 ticks of 70 ms).
  ASSERT_GT(run.openedAtTick, 0);
  EXPECT_LE(run.openedAtTick, 40 + 10);
  ASSERT_GT(run.closedAgainAtTick, 0);
  // A look within half a second, then the closing sequence's frames.
  EXPECT_LE(run.closedAgainAtTick, 120 + 30);
}

}  // namespace
