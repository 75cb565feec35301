// The sample replay that keztool sample-data writes: it is the recording of
// the scripted sample game (the same run here records the same bytes), and
// played back through Client::playRecording it reaches the same state at
// the same tick as the recorded run.

#include "tools/keztool/sample_replay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/language.h"
#include "engine/file/manager/file_manager.h"
#include "engine/report/exception.h"
#include "engine/time/time_manager.h"
#include "engine/window/window_manager.h"
#include "game/gui/game_main.h"
#include "game/net/client.h"
#include "game/net/protocol_messages.h"
#include "game/net/recording.h"
#include "game/world/world.h"
#include "tests/game/net/loop_application.h"
#include "tests/support/process_support.h"
#include "tests/support/replay_bytes.h"
#include "tests/support/report_capture.h"
#include "tests/tools/keztool/sample_tree.h"
#include "tools/keztool/recording_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace net_test;

// The recording's bytes with the network ids of its player list set to 0.
// The network layer numbers connections across the whole process, so those
// ids tell how many sessions the process ran before this one; nothing the
// game plays back reads them.
std::string writtenWithoutNetworkIds(Recording& recording) {
  PlayerListMessage list;
  EXPECT_TRUE(decodePlayerList(recording.playerListBlock.data(),
                               static_cast<std::int32_t>(recording.playerListBlock.size()), list));
  for (LobbyPlayer& player : list.players) player.setup.networkId = 0;
  const MessageBytes kept = recording.playerListBlock;
  recording.playerListBlock = encodePlayerList(list);
  std::string bytes = replayBytes(recording);
  recording.playerListBlock = kept;
  return bytes;
}

// Plays the recording back as its recorded player until the tick, and
// answers what lockstep keeps there.
std::string playBackToTick(const Recording& recording, std::int32_t tick) {
  PlayerListMessage list;
  EXPECT_TRUE(decodePlayerList(recording.playerListBlock.data(),
                               static_cast<std::int32_t>(recording.playerListBlock.size()), list));
  if (list.players.empty()) return std::string();
  World* const previous = theWorld;
  theWorld = new World;
  std::string state;
  {
    LoopClient loop;
    LoopApplication& app = loop.app;
    Client& client = loop.client;
    app.bound = 20000;
    client.localSetup.playerNumber = list.players[0].setup.playerNumber;
    app.script = [&] {
      World* world = theWorld;
      if (world == nullptr || client.acceptCommands == 0 || world->tickCount < tick || !state.empty()) return;
      state = world->tickCount == tick ? lockstepState(*world) : std::string("passed the tick");
      if (WGameMain::singleton != nullptr) WGameMain::singleton->close(WWindow::closeOk);
      app.quit();
    };
    try {
      client.playRecording(recording);
    } catch (const Exception& error) {
      ADD_FAILURE() << error.message().text();
    }
    EXPECT_LT(app.frames, app.bound);
    timeManager.removePeriodicTimers(&client.centreTimer);
    client.reset();
  }
  delete theWorld;
  theWorld = previous;
  return state;
}

TEST(SampleReplay, PlayingItBackGivesTheRecordedRunsStateAtItsTick) {
  SampleTree tree;
  if (!tree.make()) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  const std::string replay = process_support::readAll(tree.folder / "core" / sampleReplayPath);
  ASSERT_FALSE(replay.empty());

  ReportCapture warnings;
  {
    Recording read;
    EXPECT_TRUE(readReplayBytes(replay, read));
    // The scripted run again: the same recording, and its state at the end.
    Recording recorded;
    std::string recordedState;
    const std::int32_t tick = recordSampleGame(recorded, 400, &recordedState);
    ASSERT_GE(tick, 400);
    EXPECT_TRUE(replayBytes(read) == replay);
    // The same game, whatever sessions this process ran before it.
    EXPECT_TRUE(writtenWithoutNetworkIds(recorded) == writtenWithoutNetworkIds(read));
    std::int32_t commands = 0;
    for (const auto& frame : read.frames) commands += frame->commandCount();
    EXPECT_GT(commands, 10) << "the squad was ordered about";

    // Played back as the game plays it: with the language tables read at
    // start-up. A character's taunt draws from the World's generator only
    // when the taunt table holds its line.
    ASSERT_TRUE(language.load("locale", true));
    const std::string replayed = playBackToTick(read, tick);
    ASSERT_FALSE(replayed.empty());
    EXPECT_TRUE(replayed == recordedState);
  }
}

}  // namespace
