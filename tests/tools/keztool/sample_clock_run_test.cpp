// The sample mission played with the Wardens sent at the Raiders, in real
// time and in turns, while the machine's clock misbehaves: the game paused
// for a while, the clock jumping seconds ahead or back, frames of uneven
// length. Whatever the clock did, the game reaches a later tick in the state
// a game played at steady frames has there: no tick is skipped or run twice,
// and nothing moves while the game is paused.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/event/event_manager.h"
#include "engine/event/input_events.h"
#include "engine/event/keys.h"
#include "game/net/client.h"
#include "game/world/world.h"
#include "tests/game/net/loop_application.h"
#include "tests/support/report_capture.h"
#include "tests/tools/keztool/sample_run.h"
#include "tests/tools/keztool/sample_tree.h"

namespace {

using namespace net_test;

// The Wardens are sent at the Raiders at the first, the clock misbehaves
// at the second, the game is saved at the third.
constexpr std::int32_t orderTick = 100;
constexpr std::int32_t troubleTick = 400;
constexpr std::int32_t savedTick = 1200;
// Frames the game stays paused.
constexpr int pausedFrames = 50;

enum class Trouble { none, paused, ahead, back, uneven };

struct Played {
  std::string saved;
  std::int32_t tickAtSave = -1;
  bool foughtInTurns = false;
  // Ticks run while the game was paused.
  std::int32_t ticksWhilePaused = 0;
};

Played play(Trouble trouble) {
  Played played;
  bool ordered = false;
  bool troubled = false;
  int pausedLeft = 0;
  std::int32_t tickAtPause = 0;
  int frame = 0;
  sample_run::playSampleMission(57, [&](LoopApplication& app, Client& client) {
    app.bound = savedTick * 2;
    app.script = [&] {
      Player* local = sample_run::commandingPlayer(client);
      if (local == nullptr || played.tickAtSave >= 0) return;
      World& world = *theWorld;
      const std::int32_t tick = world.tickCount;
      if (world.isTurnBased()) played.foughtInTurns = true;
      Player* raiders = world.getPlayer(2);
      if (!ordered && tick >= orderTick && raiders != nullptr && !raiders->squad.empty()) {
        ordered = true;
        for (EntityHandle member : local->squad)
          client.queueMove(member, raiders->squad.front().get()->position, 0);
      }
      // Frames of 20 and 150 ms by turns, from the start.
      if (trouble == Trouble::uneven) app.clock.now += ++frame % 2 == 0 ? 80 : -50;
      if (pausedLeft > 0) {
        played.ticksWhilePaused += tick - tickAtPause;
        if (--pausedLeft == 0) world.pause(false);
      }
      if (!troubled && tick >= troubleTick) {
        troubled = true;
        if (trouble == Trouble::paused) {
          world.pause(true);
          pausedLeft = pausedFrames;
          tickAtPause = tick;
        }
        if (trouble == Trouble::ahead) app.clock.now += 5000;
        if (trouble == Trouble::back) app.clock.now -= 3000;
      }
      if (tick >= savedTick) {
        played.tickAtSave = tick;
        // Without the host's clock, which keeps this machine's real time.
        played.saved = sample_run::savedGame(world, "clock_run");
        eventManager.postEvent(KeyPressEvent(0, 0, keyEscape, 0));
      }
    };
  });
  return played;
}

}  // namespace

TEST(SampleClockRun, AGamePausedStalledOrOnUnevenFramesReachesATickAsAGameOnSteadyFrames) {
  SampleTree tree;
  if (!tree.make()) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  ReportCapture warnings;
  FixedWallClock clock(4242u);
  for (const std::int32_t turns : {0, 1}) {
    SCOPED_TRACE(turns != 0 ? "in turns" : "in real time");
    sample_run::TurnSetting setting(turns);
    const Played steady = play(Trouble::none);
    ASSERT_EQ(steady.tickAtSave, savedTick);
    ASSERT_FALSE(steady.saved.empty());
    EXPECT_EQ(steady.foughtInTurns, turns != 0);
    for (const Trouble trouble : {Trouble::paused, Trouble::ahead, Trouble::back, Trouble::uneven}) {
      SCOPED_TRACE(static_cast<int>(trouble));
      const Played troubled = play(trouble);
      EXPECT_EQ(troubled.tickAtSave, savedTick);
      EXPECT_EQ(troubled.ticksWhilePaused, 0);
      EXPECT_EQ(troubled.foughtInTurns, steady.foughtInTurns);
      EXPECT_TRUE(troubled.saved == steady.saved);
    }
  }
}
