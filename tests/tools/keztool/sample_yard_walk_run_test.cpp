// The way from the Wardens' room to the yard the Raiders patrol, as a
// player walks it: the first Warden, ordered through the client from where
// it spawns to a cell of the yard, finds a way there and arrives within a
// bound of ticks.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/event/event_manager.h"
#include "engine/event/input_events.h"
#include "engine/event/keys.h"
#include "game/net/client.h"
#include "game/world/world.h"
#include "tests/game/net/loop_application.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/report_capture.h"
#include "tests/tools/keztool/sample_run.h"
#include "tests/tools/keztool/sample_tree.h"

namespace {

using namespace net_test;

// The yard cell, by the Raiders' route door, and how near the Warden must
// come to it.
constexpr Vec3 yardCell{84.0f, 0.25f, 88.0f};
constexpr float arrivedWithin = 0.5f;
// The way out of the room and round to the yard is about 50 units; a
// walking step covers a quarter unit a frame, a frame or more a tick: 400
// ticks would walk it twice.
constexpr std::int32_t walkTickBound = 400;

struct YardWalk {
  Vec3 start;
  std::int32_t orderedAt = -1;
  std::int32_t arrivedAt = -1;
  Vec3 last;
};

YardWalk walkToTheYard() {
  YardWalk walk;
  bool ended = false;
  sample_run::playSampleMission(29, [&](LoopApplication& app, Client& client) {
    app.script = [&] {
      Player* local = sample_run::commandingPlayer(client);
      if (local == nullptr || ended) return;
      Entity* warden = local->squad.front().get();
      const std::int32_t tick = theWorld->tickCount;
      if (walk.orderedAt < 0) {
        if (!client.queueMove(warden->handle, yardCell, 0)) return;
        walk.orderedAt = tick;
        walk.start = warden->position;
      }
      walk.last = warden->position;
      if (walk.arrivedAt < 0 && sample_run::groundDistance(warden->position, yardCell) <= arrivedWithin)
        walk.arrivedAt = tick;
      if (walk.arrivedAt >= 0 || tick >= walk.orderedAt + walkTickBound) {
        ended = true;
        eventManager.postEvent(KeyPressEvent(0, 0, keyEscape, 0));
      }
    };
  });
  return walk;
}

TEST(SampleYardWalk, AWardenOrderedFromItsSpawnToTheYardWalksThereWithinABound) {
  SampleTree tree;
  if (!tree.make()) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  ReportCapture warnings;
  FixedWallClock clock(4242u);
  const YardWalk walk = walkToTheYard();
  ASSERT_GE(walk.orderedAt, 0);
  // It starts in the room.
  EXPECT_LT(walk.start.x, 68.0f);
  EXPECT_LT(walk.start.z, 68.0f);
  EXPECT_GE(walk.arrivedAt, 0) << "stopped at (" << walk.last.x << ", " << walk.last.y << ", " << walk.last.z
                               << ")";
  EXPECT_LE(walk.arrivedAt - walk.orderedAt, walkTickBound);
}

}  // namespace
