// A fight in the sample mission played in turns, as a player plays one: the two
// Wardens set down in the yard beside the Raiders (so that the fight starts at
// once), the Raiders' brains start the fight, and in each turn of a Warden the
// player crouches it, orders three attacks at the nearest living Raider (or
// walks after it once it has fled out of reach), a reload, on some turns
// overwatch, and ends its turn. The computer's Raiders take their own turns.
// Per character and by team, the fight ends with one side beaten well within
// the bound, each side having spent points in its turns, and no text of the
// fight missing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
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

namespace {

using namespace net_test;
using sample_run::livingActors;

constexpr std::int32_t tickBound = 12000;

struct TurnFight {
  bool placed = false;
  bool ended = false;
  bool foughtInTurns = false;
  std::int32_t endedAt = -1;
  std::int32_t wardensAlive = 0;
  std::int32_t raidersAlive = 0;
  // Points spent by a side's member in its own turn.
  bool wardensActed = false;
  bool raidersActed = false;
  std::int32_t wardenTurnsEnded = 0;
};

TurnFight fightInTurns(std::uint32_t seed) {
  TurnFight fight;
  sample_run::WardenTurns turns;
  std::map<std::uint32_t, float> pointsSeen;
  sample_run::playSampleMission(seed, [&](LoopApplication& app, Client& client) {
    app.bound = tickBound + 100;
    app.script = [&] {
      Player* local = sample_run::commandingPlayer(client);
      if (local == nullptr || fight.ended) return;
      World& world = *theWorld;
      const Player* raiders = world.getPlayer(2);
      if (raiders == nullptr) return;
      const std::int32_t tick = world.tickCount;
      if (!fight.placed) {
        fight.placed = true;
        sample_run::setDownByTheRaiders(*local);
      }
      const std::vector<Actor*> wardens = livingActors(*local);
      const std::vector<Actor*> foes = livingActors(*raiders);
      fight.wardensAlive = static_cast<std::int32_t>(wardens.size());
      fight.raidersAlive = static_cast<std::int32_t>(foes.size());
      if (wardens.empty() || foes.empty() || tick >= tickBound) {
        fight.ended = true;
        fight.endedAt = tick;
        eventManager.postEvent(KeyPressEvent(0, 0, keyEscape, 0));
        return;
      }
      if (!world.isTurnBased()) return;
      fight.foughtInTurns = true;

      // Who spent points in a turn of their own since the last tick.
      for (const Player* side : {static_cast<const Player*>(local), raiders}) {
        for (Actor* actor : livingActors(*side)) {
          const float points = actor->getActionPoints();
          const auto seen = pointsSeen.find(actor->handle.index);
          if (seen != pointsSeen.end() && points < seen->second && world.isEntityTurn(actor->handle))
            (side == local ? fight.wardensActed : fight.raidersActed) = true;
          pointsSeen[actor->handle.index] = points;
        }
      }

      // The player orders the Warden whose turn it is.
      turns.order(world, client, *local, foes);
    };
  });
  fight.wardenTurnsEnded = turns.turnsEnded;
  return fight;
}

TEST(SampleTurnsRun, AFightInTurnsEndsWithOneSideBeatenEachSideActing) {
  SampleTree tree;
  if (!tree.make()) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  ASSERT_TRUE(language.load("locale", false));
  for (const std::int32_t turns : {1, 2}) {
    SCOPED_TRACE(turns == 1 ? "a turn for each character" : "the squad's turn together");
    const sample_run::TurnSetting setting(turns);
    ReportCapture warnings;
    FixedWallClock clock(4242u);
    const TurnFight fight = fightInTurns(91);
    EXPECT_TRUE(fight.ended);
    EXPECT_TRUE(fight.foughtInTurns);
    EXPECT_LT(fight.endedAt, tickBound);
    EXPECT_TRUE(fight.wardensAlive == 0 || fight.raidersAlive == 0)
        << fight.wardensAlive << " Wardens and " << fight.raidersAlive << " Raiders standing";
    EXPECT_TRUE(fight.wardensActed);
    EXPECT_TRUE(fight.raidersActed);
    EXPECT_GE(fight.wardenTurnsEnded, 3);
    EXPECT_EQ(warnings.countContaining("Leak"), 0u);
    EXPECT_EQ(warnings.countContaining("No localised message set"), 0u);
    EXPECT_EQ(warnings.countContaining("didnt replace tokens"), 0u);
    EXPECT_EQ(warnings.countContaining("Could not find combat string"), 0u);
  }
}

}  // namespace
