// The sample mission's breakables and hazards in the running game: the
// crusher plate's switch turns it on and it crushes a member standing on
// it; the barrel, broken, blasts a member beside it; the generator, broken,
// takes its two machines down; the radiation leak doses a member standing
// in it.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/event/event_manager.h"
#include "engine/event/input_events.h"
#include "engine/event/keys.h"
#include "game/core/combat_message.h"
#include "game/entity/unusable/breakable.h"
#include "game/entity/unusable/deathtrap.h"
#include "game/entity/unusable/radiation.h"
#include "game/entity/unusable/state_breakable.h"
#include "game/entity/usable/switch.h"
#include "game/net/client.h"
#include "game/world/world.h"
#include "tests/game/net/loop_application.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/report_capture.h"
#include "tests/tools/keztool/sample_run.h"
#include "tests/tools/keztool/sample_tree.h"

namespace {

using namespace net_test;

struct HazardRun {
  bool found = false;
  std::int32_t machines = 0;
  bool crusherOn = false;
  std::int32_t crushedBefore = 0, crushedAfter = 0;
  std::int32_t blastBefore = 0, blastAfter = 0;
  std::int32_t machinesAliveAfter = -1;
  std::int32_t radiationAfter = 0;
  bool turnBased = false;
};

HazardRun playSampleHazards() {
  HazardRun run;
  Breakable* barrel = nullptr;
  StateBreakable* generator = nullptr;
  std::vector<StateBreakable*> machines;
  Deathtrap* crusher = nullptr;
  Switch* lever = nullptr;
  Radiation* leak = nullptr;
  bool escaped = false;
  sample_run::playSampleMission(9, [&](LoopApplication& app, Client& client) {
    app.script = [&] {
      Player* local = sample_run::commandingPlayer(client);
      if (local == nullptr || escaped || local->squad.size() < 2) return;
      World* world = theWorld;
      Entity* first = local->squad.front().get();
      Entity* second = std::next(local->squad.begin())->get();
      const std::int32_t tick = world->tickCount;
      if (world->isTurnBased()) run.turnBased = true;
      if (!run.found) {
        std::vector<EntityHandle> all;
        world->getAllEntities(all);
        for (EntityHandle& handle : all) {
          Entity* e = handle.get();
          if (auto* machine = dynamic_cast<StateBreakable*>(e)) {
            if (machine->displayName == "Generator")
              generator = machine;
            else
              machines.push_back(machine);
          } else if (auto* b = dynamic_cast<Breakable*>(e)) {
            barrel = b;
          } else if (auto* d = dynamic_cast<Deathtrap*>(e)) {
            crusher = d;
          } else if (auto* r = dynamic_cast<Radiation*>(e)) {
            leak = r;
          } else if (auto* s = dynamic_cast<Switch*>(e);
                     s != nullptr && s->getTagName() == "sample_crusher") {
            lever = s;
          }
        }
        run.machines = static_cast<std::int32_t>(machines.size());
        run.found = barrel && generator && crusher && lever && leak;
        if (!run.found) {
          escaped = true;
          eventManager.postEvent(KeyPressEvent(0, 0, keyEscape, 0));
          return;
        }
        // The first member onto the plate, the second beside its switch,
        // which they work.
        first->position = crusher->position;
        first->updateMapPosition();
        second->position = lever->position + Vec3{0.0f, 0.0f, 0.75f};
        second->updateMapPosition();
        run.crushedBefore = first->getActorStatus().hitPoints;
        lever->use(second->handle, EntityHandle());
        run.crusherOn = crusher->isActivated();
      }
      // The second member beside the barrel when it breaks.
      if (tick == 20) {
        second->position = barrel->position + Vec3{1.0f, 0.0f, 0.0f};
        second->updateMapPosition();
        run.blastBefore = second->getActorStatus().hitPoints;
        CombatMessage hit;
        hit.damage = 100;
        barrel->takeDamage(hit);
        run.blastAfter = second->getActorStatus().hitPoints;
        generator->kill("Explode");
        run.machinesAliveAfter = 0;
        for (StateBreakable* machine : machines) run.machinesAliveAfter += machine->isAlive() ? 1 : 0;
        // Then into the radiation leak.
        second->position = leak->position;
        second->updateMapPosition();
      }
      if (tick == 100) {
        run.crushedAfter = first->getActorStatus().hitPoints;
        // Off the plate before it crushes again.
        first->position = first->position + Vec3{-4.0f, 0.0f, 0.0f};
        first->updateMapPosition();
      }
      if (tick >= 200) {
        run.radiationAfter = second->getActorStatus().radPoints;
        escaped = true;
        eventManager.postEvent(KeyPressEvent(0, 0, keyEscape, 0));
      }
    };
  });
  return run;
}

TEST(SampleHazards, TheCrusherBarrelGeneratorAndLeakWorkInTheRunningGame) {
  SampleTree tree;
  if (!tree.make()) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  ReportCapture warnings;
  FixedWallClock clock(4242u);
  const HazardRun run = playSampleHazards();

  ASSERT_TRUE(run.found);
  EXPECT_EQ(run.machines, 2);
  EXPECT_TRUE(run.crusherOn);
  EXPECT_LT(run.blastAfter, run.blastBefore) << "the barrel's blast hurts the member beside it";
  EXPECT_EQ(run.machinesAliveAfter, 0) << "the broken generator takes its machines down";
  EXPECT_FALSE(run.turnBased);
  // 80 ticks of 70 ms: the plate has crushed at least once after its 3 s.
  EXPECT_LT(run.crushedAfter, run.crushedBefore);
  EXPECT_GT(run.radiationAfter, 0);
}

}  // namespace
