// The sample mission's Raiders saved in the middle of each thing their
// brains do once a Warden turns up in the yard (attacking, moving to cover,
// fleeing, making for the alarm, investigating) and the game loaded: every
// brain comes back with the target, the desires and the Controller it was
// saved with, thinks again within its longest pace, and picks a demeanour;
// no link of a brain or a sentry names an entity that is gone, and nothing
// is left behind. (What a brain does next may differ from the game never
// saved: the demeanour it was in, its waits and its thinks' times are not
// kept in a saved game.)

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/event/event_manager.h"
#include "engine/event/input_events.h"
#include "engine/event/keys.h"
#include "game/entity/actor/actor.h"
#include "game/entity/ai/base_ai.h"
#include "game/entity/ai/sentry_ai.h"
#include "game/net/client.h"
#include "game/world/world.h"
#include "tests/game/net/loop_application.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/report_capture.h"
#include "tests/tools/keztool/sample_run.h"
#include "tests/tools/keztool/sample_tree.h"

namespace {

using namespace net_test;

// The tick the Warden is set down in the yard by the Raiders, and the
// last one a save is taken at.
constexpr std::int32_t meetingTick = 1500;
constexpr std::int32_t lastSaveTick = 1900;
// Ticks played after a load; more than the longest pace of a brain's
// thinks (2.5 seconds) and the first look it takes after a load.
constexpr std::int32_t ticksAfterLoad = 60;

// A brain as a saved game holds it.
struct BrainAtSave {
  EntityHandle target;
  EntityHandle controller;
  std::vector<float> desires;
  float highestDesire = 0.0f;
};

BrainAtSave heldBy(const BaseAI& brain) {
  BrainAtSave at;
  at.target = brain.currentTarget;
  at.controller = brain.controller;
  at.highestDesire = brain.highestDesire;
  for (const auto& line : brain.demeanours) at.desires.push_back(line->desire);
  return at;
}

struct SavePoint {
  std::int32_t tick = 0;
  std::string file;
  std::string demeanour;
  BrainAtSave brains[2];
};

std::vector<BaseAI*> raiderBrains(World& world) {
  std::vector<BaseAI*> brains;
  Player* raiders = world.getPlayer(2);
  if (raiders == nullptr) return brains;
  for (EntityHandle member : raiders->squad)
    if (auto* brain = dynamic_cast<BaseAI*>(member.get()->attached.get())) brains.push_back(brain);
  return brains;
}

// A link that names something and no longer resolves.
bool dangles(EntityHandle link) { return !link.isNull() && !link.isValid(); }

// Every link a brain or a sentry of the World keeps, dangling ones named.
std::vector<std::string> danglingLinks(World& world) {
  std::vector<std::string> found;
  std::vector<EntityHandle> all;
  world.getAllEntities(all);
  for (EntityHandle& handle : all) {
    Entity* entity = handle.get();
    std::vector<std::pair<const char*, EntityHandle>> links;
    if (auto* brain = dynamic_cast<BaseAI*>(entity)) {
      links = {{"Attached", brain->attached},
               {"Current Target", brain->currentTarget},
               {"Controller", brain->controller}};
      for (EntityHandle seen : brain->visibleList) links.emplace_back("Link_", seen);
    } else if (auto* sentry = dynamic_cast<SentryAI*>(entity)) {
      links = {{"Attached", sentry->attached},
               {"currentTarget", sentry->currentTarget},
               {"userTarget", sentry->userTarget}};
    }
    for (const auto& [name, link] : links)
      if (dangles(link)) found.push_back(entity->className.text() + std::string(" ") + name);
  }
  return found;
}

// The sample mission played to lastSaveTick with the Warden set down by
// the Raiders (the coward among them hurt), saved at the first tick the
// coward is in each demeanour it takes.
std::vector<SavePoint> playAndSave() {
  std::vector<SavePoint> saves;
  bool ended = false;
  sample_run::playSampleMission(57, [&](LoopApplication& app, Client& client) {
    app.bound = lastSaveTick + 600;
    app.script = [&] {
      Player* local = sample_run::commandingPlayer(client);
      if (local == nullptr || ended) return;
      World& world = *theWorld;
      const std::vector<BaseAI*> brains = raiderBrains(world);
      if (brains.size() != 2) return;
      const std::int32_t tick = world.tickCount;
      const int coward = brains[1]->nature == "Coward" ? 1 : 0;
      Entity* hurt = brains[coward]->attached.get();
      if (tick == meetingTick) {
        Entity* warden = local->squad.front().get();
        warden->position = hurt->position + Vec3{0.0f, 0.0f, 3.0f};
        warden->updateMapPosition();
        if (auto* actor = dynamic_cast<Actor*>(hurt))
          actor->status.hitPoints = hurt->getAttributes().derived[Derived::maxHitPoints] / 3;
      }
      const std::string doing = brains[coward]->currentDemeanour.text();
      bool seen = doing.empty();
      for (const SavePoint& save : saves) seen = seen || save.demeanour == doing;
      if (tick > meetingTick && !seen) {
        SavePoint save;
        save.tick = tick;
        save.demeanour = doing;
        save.file = "ai_" + doing;
        for (std::size_t i = 0; i < 2; ++i) save.brains[i] = heldBy(*brains[i]);
        sample_run::savedGame(world, save.file.c_str(), &client);
        saves.push_back(save);
      }
      if (tick >= lastSaveTick) {
        ended = true;
        eventManager.postEvent(KeyPressEvent(0, 0, keyEscape, 0));
      }
    };
  });
  return saves;
}

struct AfterLoad {
  bool loaded = false;
  BrainAtSave brains[2];
  // Whether each brain thought after the load, and what it was doing then.
  bool thought[2] = {false, false};
  std::string demeanour[2];
  std::vector<std::string> dangling;
  float lastThinkAtLoad[2] = {0.0f, 0.0f};
};

AfterLoad loadAndPlay(const SavePoint& save) {
  AfterLoad after;
  bool ended = false;
  const std::string path = "user/save/" + save.file + ".sav";
  sample_run::playSampleFile(path.c_str(), 57, [&](LoopApplication& app, Client& client) {
    app.bound = save.tick + ticksAfterLoad + 600;
    app.script = [&] {
      if (sample_run::commandingPlayer(client) == nullptr || ended) return;
      World& world = *theWorld;
      const std::vector<BaseAI*> brains = raiderBrains(world);
      if (brains.size() != 2) return;
      if (!after.loaded) {
        after.loaded = true;
        for (std::size_t i = 0; i < 2; ++i) {
          after.brains[i] = heldBy(*brains[i]);
          after.lastThinkAtLoad[i] = brains[i]->lastThink;
        }
      }
      for (std::size_t i = 0; i < 2; ++i) {
        if (brains[i]->lastThink != after.lastThinkAtLoad[i] && !after.thought[i]) {
          after.thought[i] = true;
          after.demeanour[i] = brains[i]->currentDemeanour.text();
        }
      }
      for (const std::string& link : danglingLinks(world)) after.dangling.push_back(link);
      if (world.tickCount >= save.tick + ticksAfterLoad) {
        ended = true;
        eventManager.postEvent(KeyPressEvent(0, 0, keyEscape, 0));
      }
    };
  });
  return after;
}

TEST(SampleAISaveRun, ABrainSavedInEachOfItsBehavioursComesBackWithItsTargetAndThinksOn) {
  SampleTree tree;
  if (!tree.make()) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  ReportCapture warnings;
  FixedWallClock clock(4242u);
  const std::vector<SavePoint> saves = playAndSave();
  std::map<std::string, bool> taken;
  for (const SavePoint& save : saves) taken[save.demeanour] = true;
  for (const char* demeanour : {"Attack", "MoveCover", "MoveFlee", "MiscTriggerAlarm", "MiscInvestigate"})
    EXPECT_TRUE(taken[demeanour]) << demeanour;

  for (const SavePoint& save : saves) {
    SCOPED_TRACE(save.demeanour);
    const AfterLoad after = loadAndPlay(save);
    ASSERT_TRUE(after.loaded);
    for (std::size_t i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      const BrainAtSave& before = save.brains[i];
      const BrainAtSave& loaded = after.brains[i];
      EXPECT_TRUE(loaded.target == before.target);
      EXPECT_TRUE(loaded.controller == before.controller);
      EXPECT_FALSE(loaded.controller.isNull());
      EXPECT_EQ(loaded.desires, before.desires);
      EXPECT_EQ(loaded.highestDesire, before.highestDesire);
      EXPECT_TRUE(after.thought[i]);
      EXPECT_FALSE(after.demeanour[i].empty());
    }
    EXPECT_TRUE(after.dangling.empty()) << after.dangling.front();
  }
  EXPECT_EQ(warnings.countContaining("Leak"), 0u);
}

}  // namespace
