// The sample mission's pressure mine as the game plays it: laid by the
// Wardens on the Raiders' patrol route, it goes off under the first Raider
// who walks onto it on its rounds, with no order from anyone; the blast
// shows its effect sprite with a light attached and hurts the Raider. The trigger mine by
// the water stays armed on the World's trigger-mine list.

#include <gtest/gtest.h>

#include "engine/event/event_manager.h"
#include "engine/event/input_events.h"
#include "engine/event/keys.h"
#include "game/entity/actor/actor.h"
#include "game/entity/actor/actor_names.h"
#include "game/entity/collectable/trap.h"
#include "game/entity/unusable/unusable.h"
#include "game/net/client.h"
#include "game/world/world.h"
#include "tests/game/net/loop_application.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/report_capture.h"
#include "tests/tools/keztool/sample_run.h"
#include "tests/tools/keztool/sample_tree.h"
#include "tools/keztool/sample_traps.h"

namespace {

using namespace net_test;

// Filled in by the script that runs during the mission and read by the test once the mission is
// over. The hit points and ticks are rewritten at each pass, so they end as the last pass left
// them.
struct MineWatch {
  bool found = false;
  bool ended = false;
  bool wentOff = false;
  bool triggerMineListed = false;
  bool effectShown = false;
  bool lightAttached = false;
  std::int32_t raiderHitPoints = -1;
  std::int32_t raiderHitPointsAtStart = -1;
  std::int32_t ticks = 0;
};

// The script holds these locals by reference, so they must outlive the whole mission run.
MineWatch watchTheMine(std::uint32_t seed) {
  MineWatch watch;
  EntityHandle mine;
  std::int32_t startTick = -1;
  std::int32_t wentOffAt = -1;
  sample_run::playSampleMission(seed, [&](LoopApplication& app, Client& client) {
    app.script = [&] {
      World* world = theWorld;
      // Nothing is measured until the client takes commands, and nothing after the end, so Escape
      // is posted only once.
      if (world == nullptr || client.acceptCommands == 0 || watch.ended) return;
      Player* raiders = world->getPlayer(2);
      if (raiders == nullptr || raiders->squad.empty()) return;
      if (startTick < 0) {
        startTick = world->tickCount;
        std::vector<EntityHandle> all;
        world->getAllEntities(all);
        for (EntityHandle handle : all) {
          auto* trap = dynamic_cast<Trap*>(handle.get());
          if (trap == nullptr) continue;
          if (trap->itemType == "Pressure Mine") mine = handle;
          // Looked at only in the first pass: the mine must be armed and the sole entry of the
          // World's list.
          if (trap->itemType == "Trigger Mine")
            watch.triggerMineListed =
                trap->activated && world->triggerMines.size() == 1 && world->triggerMines[0] == handle;
        }
        // If no armed mine is found, the next check passes in this same tick and sets wentOff, so
        // wentOff means something only when found is true.
        watch.found = mine.isValid() && static_cast<Trap*>(mine.get())->activated;
        watch.raiderHitPointsAtStart = raiders->squad.front().get()->getHitPoints();
      }
      // A mine that is gone and one no longer activated both count as gone off. wentOffAt lets
      // this run once, so the sprite and its light must already exist in that tick.
      if (wentOffAt < 0 && (!mine.isValid() || !static_cast<Trap*>(mine.get())->activated)) {
        wentOffAt = world->tickCount;
        watch.wentOff = true;
        std::vector<EntityHandle> all;
        world->getAllEntities(all);
        for (EntityHandle handle : all) {
          auto* effect = dynamic_cast<Unusable*>(handle.get());
          if (effect != nullptr && effect->spriteName == String(sampleBlastSprite)) watch.effectShown = true;
        }
        for (EntityHandle handle : all) {
          Entity* light = handle.get();
          if (light->isLight() && light->attached.isValid() &&
              dynamic_cast<Unusable*>(light->attached.get()) != nullptr)
            watch.lightAttached = true;
        }
      }
      // Summed afresh over the whole squad, while the starting value is the front member's alone.
      watch.raiderHitPoints = 0;
      for (EntityHandle member : raiders->squad) watch.raiderHitPoints += member.get()->getHitPoints();
      watch.ticks = world->tickCount - startTick;
      // Twenty more ticks follow the blast: gone off at tick 300, the watch ends at 320. Without a
      // blast it ends 1500 ticks after the start, so ended alone does not prove one.
      if ((wentOffAt >= 0 && world->tickCount >= wentOffAt + 20) || watch.ticks >= 1500) {
        watch.ended = true;
        eventManager.postEvent(KeyPressEvent(0, 0, keyEscape, 0));
      }
    };
  });
  return watch;
}

TEST(SampleTrapRun, ARaiderOnPatrolSetsOffTheWardensPressureMine) {
  SampleTree tree;
  if (!tree.make()) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  ReportCapture warnings;
  FixedWallClock clock(4242u);
  const MineWatch watch = watchTheMine(17);
  ASSERT_TRUE(watch.found);
  EXPECT_TRUE(watch.triggerMineListed);
  EXPECT_TRUE(watch.ended);
  EXPECT_TRUE(watch.wentOff) << "after " << watch.ticks << " ticks";
  EXPECT_TRUE(watch.effectShown);
  EXPECT_TRUE(watch.lightAttached);
  // Twice the front member's start stands for a squad of two with equal hit points: from 30 each,
  // any sum below 60 passes.
  EXPECT_LT(watch.raiderHitPoints, 2 * watch.raiderHitPointsAtStart);
  EXPECT_EQ(warnings.countContaining("Leak"), 0u);
}

}  // namespace
