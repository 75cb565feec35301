// The sample mission's robot guard as the game plays it: the first Warden
// is set down in the guard's view, behind it and within its pistol's
// reach; the guard's sentry brain (the robot guards' mode) picks the Warden
// out, the guard turns to it and fires, with no order from anyone.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/event/event_manager.h"
#include "engine/event/input_events.h"
#include "engine/event/keys.h"
#include "game/entity/actor/actor.h"
#include "game/entity/ai/sentry_ai.h"
#include "game/entity/collectable/weapon.h"
#include "game/net/client.h"
#include "game/world/world.h"
#include "tests/game/net/loop_application.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/report_capture.h"
#include "tests/tools/keztool/sample_run.h"
#include "tests/tools/keztool/sample_tree.h"
#include "tools/keztool/sample_robot_guard.h"

namespace {

using namespace net_test;

struct GuardWatch {
  bool found = false;
  bool ended = false;
  std::int32_t sentryMode = -1;
  std::int32_t roundsAtStart = -1;
  std::int32_t roundsLeft = -1;
  // The cosine between the guard's facing and the way to the Warden, when
  // it was placed and at the end.
  float facingBefore = 2.0f;
  float facingAfter = 2.0f;
  int wardenHitPoints = -1;
  int wardenMaxHitPoints = -1;
};

float facingCosine(Entity& guard, Entity& target) {
  const Vec3 facing = guard.orientation.row(2);
  Vec3 way = target.position - guard.position;
  way.y = 0.0f;
  const float n = std::sqrt(way.x * way.x + way.z * way.z);
  return (facing.x * way.x + facing.z * way.z) / n;
}

GuardWatch watchTheRobotGuard(std::uint32_t seed) {
  GuardWatch watch;
  Actor* guard = nullptr;
  std::int32_t placedAt = -1;
  std::int32_t firedAt = -1;
  sample_run::playSampleMission(seed, [&](LoopApplication& app, Client& client) {
    app.script = [&] {
      Player* local = sample_run::commandingPlayer(client);
      if (local == nullptr || watch.ended) return;
      World* world = theWorld;
      Player* robots = world->getPlayer(3);
      if (robots == nullptr || robots->squad.empty()) return;
      auto* warden = dynamic_cast<Actor*>(local->squad.front().get());
      if (warden == nullptr) return;
      if (guard == nullptr) {
        guard = dynamic_cast<Actor*>(robots->squad.front().get());
        if (guard == nullptr) {
          watch.ended = true;
          eventManager.postEvent(KeyPressEvent(0, 0, keyEscape, 0));
          return;
        }
        watch.found = true;
        watch.sentryMode = guard->attached.get()->getSentryMode();
        watch.roundsAtStart = guard->getActiveItem().get()->getAmmoCount();
        // Ten units south of the guard, which looks north.
        warden->position = sampleRobotGuardPosition + Vec3{0.0f, 0.0f, -10.0f};
        warden->updateMapPosition();
        watch.facingBefore = facingCosine(*guard, *warden);
        placedAt = world->tickCount;
      }
      watch.roundsLeft = guard->getActiveItem().get()->getAmmoCount();
      watch.facingAfter = facingCosine(*guard, *warden);
      watch.wardenHitPoints = warden->getHitPoints();
      watch.wardenMaxHitPoints = warden->getAttributes().derived[Derived::maxHitPoints];
      // Once it has fired, the shot's effects are given time to play out.
      if (firedAt < 0 && watch.roundsLeft < watch.roundsAtStart) firedAt = world->tickCount;
      if ((firedAt >= 0 && world->tickCount >= firedAt + 60) || world->tickCount >= placedAt + 300) {
        watch.ended = true;
        eventManager.postEvent(KeyPressEvent(0, 0, keyEscape, 0));
      }
    };
  });
  return watch;
}

TEST(SampleGuardRun, TheRobotGuardTurnsToAWardenInItsViewAndFires) {
  SampleTree tree;
  if (!tree.make()) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  ReportCapture warnings;
  FixedWallClock clock(4242u);
  const GuardWatch watch = watchTheRobotGuard(17);
  ASSERT_TRUE(watch.found);
  EXPECT_TRUE(watch.ended);
  EXPECT_EQ(watch.sentryMode, 3);
  // Behind it at first, in front of it at the end: the chance of about one in five is above the guard's
  // accuracy of 15.
  EXPECT_LT(watch.facingBefore, -0.9f);
  EXPECT_GT(watch.facingAfter, 0.9f);
  // Its shots leave its magazine.
  EXPECT_GT(watch.roundsAtStart, 0);
  EXPECT_LT(watch.roundsLeft, watch.roundsAtStart);
  EXPECT_EQ(warnings.countContaining("Leak"), 0u);
}

}  // namespace
