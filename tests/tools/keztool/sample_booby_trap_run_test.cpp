// The sample mission's booby-trapped ration box as the game plays it: a
// Warden who picks it up spots the Raiders' trap and the box stays on the
// floor; picking it up again sets the trap off at the Warden's feet, which
// hurts the Warden and leaves the box unarmed.

#include <gtest/gtest.h>

#include <string>

#include "engine/event/event_manager.h"
#include "engine/event/input_events.h"
#include "engine/event/keys.h"
#include "game/entity/actor/actor.h"
#include "game/entity/collectable/trap.h"
#include "game/net/client.h"
#include "game/world/world.h"
#include "tests/game/net/loop_application.h"
#include "tests/support/report_capture.h"
#include "tests/tools/keztool/sample_run.h"
#include "tests/tools/keztool/sample_tree.h"
#include "tools/keztool/sample_traps.h"

namespace {

using namespace net_test;

// What the script saw, kept as plain values for the test to check once the game has ended. The
// defaults make a step that never ran fail: both hit point counts stay -1, and -1 is not less than
// -1, while trapArmedAfter stays true.
struct BoobyTrapRun {
  bool found = false;
  bool armedByRaiders = false;
  std::string firstTouch;
  bool stillOnFloor = false;
  std::string secondTouch;
  std::int32_t hitPointsBefore = -1;
  std::int32_t hitPointsAfter = -1;
  bool trapArmedAfter = true;
};

// The script is called again and again as the game runs, so its steps are picked by the world's
// tick: 20 for the first touch, 30 for the second, 60 for the outcome. The box's handle lives
// outside the script to last from one step to the next.
BoobyTrapRun touchTheBox() {
  BoobyTrapRun run;
  bool escaped = false;
  EntityHandle box;
  sample_run::playSampleMission(3, [&](LoopApplication& app, Client& client) {
    app.script = [&] {
      World* world = theWorld;
      if (escaped || world == nullptr || client.acceptCommands == 0) return;
      Player* wardens = world->getPlayer(1);
      if (wardens == nullptr || wardens->squad.empty()) return;
      Entity* warden = wardens->squad.front().get();
      const std::int32_t tick = world->tickCount;
      if (tick == 20) {
        std::vector<EntityHandle> all;
        world->getAllEntities(all);
        for (EntityHandle handle : all) {
          Entity* thing = handle.get();
          // The name alone is not enough: an untrapped box of the same name must not be taken for
          // this one.
          if (thing->displayName == "Ration Box" && thing->isTrapped()) box = handle;
        }
        run.found = box.isValid();
        // With no box, escaped is set as Escape is posted, so the steps at 30 and 60 never use a
        // null handle.
        if (!run.found) {
          escaped = true;
          eventManager.postEvent(KeyPressEvent(0, 0, keyEscape, 0));
          return;
        }
        const auto* trap = static_cast<Trap*>(box.get()->trap.get());
        run.armedByRaiders = trap->activated && trap->playerIndex == 2;
        warden->position = box.get()->position + Vec3{-0.5f, 0.0f, 0.0f};
        warden->updateMapPosition();
        // Read before the first touch, so the final comparison covers the harm of both touches.
        run.hitPointsBefore = warden->getHitPoints();
        EntityHandle taken;
        // Called on the Actor directly rather than ordered through the client, which gives the
        // result's key at once.
        run.firstTouch = static_cast<Actor*>(warden)->pickUpItem(box, taken, 1, false).key.text();
        run.stillOnFloor = box.isValid() && box.get()->isOnMap();
      }
      if (tick == 30) {
        EntityHandle taken;
        run.secondTouch = static_cast<Actor*>(warden)->pickUpItem(box, taken, 1, false).key.text();
      }
      if (tick == 60) {
        run.hitPointsAfter = warden->getHitPoints();
        // A box that no longer exists counts as unarmed too.
        run.trapArmedAfter = box.isValid() && box.get()->isTrapped();
        escaped = true;
        eventManager.postEvent(KeyPressEvent(0, 0, keyEscape, 0));
      }
    };
  });
  return run;
}

TEST(SampleBoobyTrap, AWardenSpotsTheTrapInTheBoxAndTouchingItAgainSetsItOff) {
  SampleTree tree;
  if (!tree.make()) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  ReportCapture warnings;
  const BoobyTrapRun run = touchTheBox();
  ASSERT_TRUE(run.found);
  EXPECT_TRUE(run.armedByRaiders);
  EXPECT_EQ(run.firstTouch, "trapFound");
  EXPECT_TRUE(run.stillOnFloor);
  EXPECT_EQ(run.secondTouch, "trapBooby");
  EXPECT_LT(run.hitPointsAfter, run.hitPointsBefore);
  EXPECT_FALSE(run.trapArmedAfter);
}

}  // namespace
