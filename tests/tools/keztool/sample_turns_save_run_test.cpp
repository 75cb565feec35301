// A fight in the sample mission played in turns, a turn for each character,
// as the turn fight plays it (the Wardens set down by the Raiders, each
// Warden's turn a crouch, attacks, a reload, overwatch, the turn's end),
// saved at the start of each of a Warden's first turns and loaded: the game
// loaded stands where the game never loaded stands at the same tick, in
// everything the turns keep: the turn mode, the current group, the groups'
// members and initiative, the mission clock, and each character's points,
// turn, overwatch, armour bonus kept from its last turn, hit points, posture
// and place. (A load restarts animations and reselects a squad member when
// none is selected: the current action and the selection are not compared.)

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/language.h"
#include "engine/event/event_manager.h"
#include "engine/event/input_events.h"
#include "engine/event/keys.h"
#include "game/entity/actor/actor.h"
#include "game/net/client.h"
#include "game/world/world.h"
#include "tests/game/net/loop_application.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/report_capture.h"
#include "tests/tools/keztool/sample_run.h"
#include "tests/tools/keztool/sample_tree.h"
#include "tests/tools/keztool/sample_turn_orders.h"

namespace turn_saves {

using namespace net_test;
using sample_run::livingActors;

constexpr std::int32_t tickBound = 12000;

// What the player's script remembers; carried across loads.
struct Script {
  bool placed = false;
  sample_run::WardenTurns turns;
  std::uint32_t lastTurnEntity = 0xFFFFFFFFu;
  std::int32_t lastTurnGroup = -1;
};

// Whether the turn passed to another member since the script's last tick.
bool turnStarted(World& world, Script& script) {
  const std::uint32_t turn = world.getTurnEntity().index;
  const bool started = turn != script.lastTurnEntity || world.currentTurnGroup != script.lastTurnGroup;
  script.lastTurnEntity = turn;
  script.lastTurnGroup = world.currentTurnGroup;
  return started;
}

// Plays the file (the sample mission or a game saved from it) with the
// script until one side is beaten, the bound is reached, or onTick, called
// at each tick in turns with whether a turn started, returns true.
void play(const char* file, Script& script,
          const std::function<bool(World&, Client&, std::int32_t, bool)>& onTick) {
  bool stopped = false;
  sample_run::playSampleFile(file, 91, [&](LoopApplication& app, Client& client) {
    app.bound = tickBound + 200;
    app.script = [&] {
      Player* local = sample_run::commandingPlayer(client);
      if (local == nullptr || stopped) return;
      World& world = *theWorld;
      const Player* raiders = world.getPlayer(2);
      if (raiders == nullptr) return;
      const std::int32_t tick = world.tickCount;
      if (!script.placed) {
        script.placed = true;
        sample_run::setDownByTheRaiders(*local);
      }
      const std::vector<Actor*> wardens = livingActors(*local);
      const std::vector<Actor*> foes = livingActors(*raiders);
      if (wardens.empty() || foes.empty() || tick >= tickBound) {
        stopped = true;
        eventManager.postEvent(KeyPressEvent(0, 0, keyEscape, 0));
        return;
      }
      if (!world.isTurnBased()) return;
      script.turns.order(world, client, *local, foes);
      const bool started = turnStarted(world, script);
      if (onTick(world, client, tick, started)) {
        stopped = true;
        eventManager.postEvent(KeyPressEvent(0, 0, keyEscape, 0));
      }
    };
  });
}

// What the turns keep at this tick, one line a group and a character.
std::string turnState(World& world) {
  std::string out = "mode " + std::to_string(world.turnMode) + " group " +
                    std::to_string(world.currentTurnGroup) + " gameTime " + std::to_string(world.gameTime) +
                    "\n";
  for (const TurnGroup& group : world.turnGroups) {
    out += " group ini " + std::to_string(group.initiative) + ":";
    for (const EntityHandle& m : group.members) out += " " + std::to_string(m.index);
    out += "\n";
  }
  std::vector<EntityHandle> all;
  world.getAllEntities(all);
  for (EntityHandle& handle : all) {
    auto* actor = dynamic_cast<Actor*>(handle.get());
    if (actor == nullptr) continue;
    char line[400];
    std::snprintf(line, sizeof line,
                  " actor %u points %.4f turn %d overwatch %d armour %d hp %d posture %s at %.3f %.3f\n",
                  handle.index, actor->getActionPoints(), actor->isHavingTurn(), actor->isOnOverwatch(),
                  actor->attributes.modifiers.traits[Traits::bonusAC], actor->status.hitPoints,
                  actor->posture.text(), actor->position.x, actor->position.z);
    out += line;
  }
  return out;
}

std::string saveName(std::int32_t tick) { return "turn_" + std::to_string(tick); }

constexpr int savedTurns = 4;

TEST(SampleTurnsSaveRun, AGameSavedAtAWardensTurnStartLoadsWhereTheTurnsStood) {
  SampleTree tree;
  if (!tree.make()) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  ASSERT_TRUE(language.load("locale", false));
  const sample_run::TurnSetting setting(1);
  ReportCapture warnings;
  FixedWallClock clock(4242u);

  // The game never loaded: the turns' state at every tick, a save at the
  // start of each of the Wardens' first turns.
  std::map<std::int32_t, std::string> stateAt;
  std::vector<std::int32_t> savedAt;
  std::map<std::int32_t, Script> scriptAt;
  Script script;
  std::int32_t lastSave = -1;
  play(sampleMissionPath, script, [&](World& world, Client& client, std::int32_t tick, bool started) {
    stateAt[tick] = turnState(world);
    if (lastSave >= 0 && tick > lastSave + 5) return true;
    auto* turn = dynamic_cast<Actor*>(world.getTurnEntity().get());
    const bool wardensTurn = turn != nullptr && turn->playerIndex == 1;
    if (started && wardensTurn && static_cast<int>(savedAt.size()) < savedTurns) {
      sample_run::savedGame(world, saveName(tick).c_str(), &client);
      savedAt.push_back(tick);
      scriptAt[tick] = script;
      if (static_cast<int>(savedAt.size()) == savedTurns) lastSave = tick;
    }
    return false;
  });
  ASSERT_EQ(static_cast<int>(savedAt.size()), savedTurns);

  for (const std::int32_t tick : savedAt) {
    SCOPED_TRACE("saved at tick " + std::to_string(tick));
    Script loadedScript = scriptAt[tick];
    const std::string path = "user/save/" + saveName(tick) + ".sav";
    std::int32_t loadedAt = -1;
    std::string loaded;
    play(path.c_str(), loadedScript, [&](World& world, Client&, std::int32_t at, bool) {
      loadedAt = at;
      loaded = turnState(world);
      return true;
    });
    ASSERT_GT(loadedAt, tick);
    ASSERT_EQ(stateAt.count(loadedAt), 1u);
    EXPECT_EQ(loaded, stateAt[loadedAt]);
  }
  EXPECT_EQ(warnings.countContaining("Leak"), 0u);
}

}  // namespace turn_saves
