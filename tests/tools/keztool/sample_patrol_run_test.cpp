// The sample mission's Raiders as the game plays them, with no order from
// anyone: they walk their "patrol" route round the yard in the order of its
// indices and open the route's door at its first waypoint; when the first
// Warden is set down in the yard they take it on, and the coward among
// them, hurt, flees and taunts as it goes.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "common/language.h"
#include "engine/event/event_manager.h"
#include "engine/event/input_events.h"
#include "engine/event/keys.h"
#include "game/entity/actor/actor.h"
#include "game/entity/ai/base_ai.h"
#include "game/entity/ai/controller.h"
#include "game/net/client.h"
#include "game/world/world.h"
#include "tests/game/net/loop_application.h"
#include "tests/support/report_capture.h"
#include "tests/tools/keztool/sample_run.h"
#include "tests/tools/keztool/sample_tree.h"
#include "tools/keztool/sample_raiders.h"

namespace {

using namespace net_test;

// The tick the Warden is set down in the yard, and the last one watched.
constexpr std::int32_t meetingTick = 1500;
constexpr std::int32_t lastTick = 2300;

struct PatrolWatch {
  // Each Raider's waypoint index whenever it changed, before the meeting.
  std::array<std::vector<std::int32_t>, 2> visits;
  bool doorOpened = false;
  std::array<std::string, 2> natures;
  std::array<bool, 2> attacked{false, false};
  bool cowardFled = false;
  bool cowardTaunted = false;
  float cowardDistanceAtMeeting = 0.0f;
  float cowardDistanceAtEnd = 0.0f;
  bool ended = false;
  bool tauntsRead = false;
};

PatrolWatch watchThePatrol(std::uint32_t seed) {
  PatrolWatch watch;
  sample_run::playSampleMission(seed, [&](LoopApplication& app, Client& client) {
    app.script = [&] {
      Player* local = sample_run::commandingPlayer(client);
      if (local == nullptr || watch.ended) return;
      World* world = theWorld;
      Player* raiders = world->getPlayer(2);
      if (raiders == nullptr || raiders->squad.size() != 2) return;
      Entity* warden = local->squad.front().get();
      Entity* members[2] = {raiders->squad.front().get(), raiders->squad.back().get()};
      BaseAI* brains[2] = {dynamic_cast<BaseAI*>(members[0]->attached.get()),
                           dynamic_cast<BaseAI*>(members[1]->attached.get())};
      if (brains[0] == nullptr || brains[1] == nullptr) return;
      const std::int32_t tick = world->tickCount;
      if (!watch.tauntsRead) {
        // The game's start-up reads the language tables; the test's start
        // reads only the taunts the Raiders say.
        watch.tauntsRead = true;
        language.tauntTable.Load("locale/game/taunts.txt");
        // The Wardens' mine on the route would cut a round short: this run
        // watches the patrol alone (the mine's own run is in
        // sample_trap_run_test.cpp).
        std::vector<EntityHandle> placed;
        world->getAllEntities(placed);
        for (EntityHandle& handle : placed)
          if (handle.get()->isTrap()) handle.get()->setActivated(false);
      }
      // The coward is the one of nature "Coward".
      const int coward = brains[1]->nature == "Coward" ? 1 : 0;

      for (int i = 0; i < 2; ++i) {
        watch.natures[i] = brains[i]->nature.text();
        const std::int32_t index = members[i]->getWaypointIndex();
        if (tick < meetingTick && (watch.visits[i].empty() || watch.visits[i].back() != index))
          watch.visits[i].push_back(index);
        if (brains[i]->currentDemeanour == "Attack") watch.attacked[i] = true;
      }
      std::vector<EntityHandle> all;
      world->getAllEntities(all);
      for (EntityHandle& handle : all) {
        Entity* door = handle.get();
        if (door->isDoor() && door->position == sampleRouteDoorPosition && door->isOpen())
          watch.doorOpened = true;
      }

      if (tick == meetingTick) {
        // The Warden turns up in the yard by the Raiders; the coward has
        // already been hurt.
        warden->position = members[coward]->position + Vec3{0.0f, 0.0f, 3.0f};
        warden->updateMapPosition();
        Entity* hurt = members[coward];
        if (auto* actor = dynamic_cast<Actor*>(hurt))
          actor->status.hitPoints = hurt->getAttributes().derived[Derived::maxHitPoints] / 3;
        watch.cowardDistanceAtMeeting = length(hurt->position - warden->position);
      }
      if (tick > meetingTick) {
        if (brains[coward]->currentDemeanour == "MoveFlee") watch.cowardFled = true;
        auto* group = dynamic_cast<Controller*>(raiders->controller.get());
        if (group != nullptr && group->lastTaunter == members[coward]->handle) watch.cowardTaunted = true;
        watch.cowardDistanceAtEnd = length(members[coward]->position - warden->position);
      }
      if (tick >= lastTick) {
        watch.ended = true;
        eventManager.postEvent(KeyPressEvent(0, 0, keyEscape, 0));
      }
    };
  });
  return watch;
}

std::string listed(const std::vector<std::int32_t>& visits) {
  std::string text;
  for (std::int32_t v : visits) text += std::to_string(v) + ' ';
  return text;
}

TEST(SamplePatrolRun, TheRaidersPatrolOpenTheRouteDoorAndTakeOnAWardenWhileTheCowardFlees) {
  SampleTree tree;
  if (!tree.make()) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  ReportCapture warnings;
  const PatrolWatch watch = watchThePatrol(57);
  language.tauntTable.clear();
  EXPECT_TRUE(watch.ended);
  EXPECT_EQ(watch.natures[0], "Default");
  EXPECT_EQ(watch.natures[1], "Coward");
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const std::vector<std::int32_t>& visits = watch.visits[i];
    // Round the route in the order of its indices.
    EXPECT_GE(visits.size(), 5u) << listed(visits);
    for (std::size_t k = 1; k < visits.size(); ++k) {
      if (visits[k - 1] >= 0) {
        EXPECT_EQ(visits[k], (visits[k - 1] + 1) % 4) << listed(visits);
      }
    }
  }
  EXPECT_TRUE(watch.doorOpened);
  EXPECT_EQ(warnings.countContaining("AI Couldnt find door"), 0u);
  // The one who holds its ground attacks; the coward runs, taunting.
  EXPECT_TRUE(watch.attacked[0]);
  EXPECT_TRUE(watch.cowardFled);
  EXPECT_TRUE(watch.cowardTaunted);
  EXPECT_EQ(warnings.countContaining("Couldnt find taunt"), 0u);
  EXPECT_GT(watch.cowardDistanceAtEnd, watch.cowardDistanceAtMeeting + 5.0f);
}

}  // namespace
