// The game's main: the run through init, run and uninit with stand-in
// managers, the exit code of a failed start-up, the profiling report, and an
// exception escaping the loop.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "campaign/campaign.h"
#include "engine/gui/log_lines.h"
#include "engine/profile/profile.h"
#include "engine/report/exception.h"
#include "game/world/world.h"
#include "main/command_line.h"
#include "main/game_application.h"
#include "main/main.h"
#include "main/report_handlers.h"
#include "main/startup_flags.h"
#include "platform/base/process.h"
#include "tests/std_app/fake_services.h"
#include "tests/support/environment_scope.h"
#include "tests/support/report_capture.h"

namespace {

namespace fs = std::filesystem;
using fakes::FakeServices;
using fakes::WindowManagerFake;
using fakes::entriesWith;
using fakes::trace;
using Strings = std::vector<std::string>;

// Runs gameMain on stand-ins, with the game's warning handler keeping lines,
// a fatal channel that records and returns, and the crash log in a folder
// of its own.
class GameMain : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = defaultApplicationServices();
    defaultApplicationServices() = fakes_.services();
    warningSaved_ = warningRecord.handler;
    warningRecord.handler = warningReportHandler;
    logLines.clear();
    std::random_device random;
    folder_ = fs::temp_directory_path() / ("kez_game_main_" + std::to_string(random()));
    environment_.emplace();
    environment_->set("KEZ_LOG_DIR", folder_.c_str());
  }
  void TearDown() override {
    defaultApplicationServices() = saved_;
    warningRecord.handler = warningSaved_;
    logLines.clear();
    environment_.reset();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  std::string crashLog() const {
    std::ifstream in(folder_ / "kez_log.txt", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  FakeServices fakes_;
  ApplicationServices saved_;
  ErrorRecord::Handler warningSaved_ = nullptr;
  fs::path folder_;
  std::optional<EnvironmentScope> environment_;
};

TEST_F(GameMain, RunsTheMenusOnceAndEndsWithZero) {
  EXPECT_EQ(gameMain(makeProgramArguments("-w")), plat::exitOk);
  EXPECT_FALSE(fullscreen);
  // The menu root had nothing to show and closed on the first frame.
  EXPECT_EQ(entriesWith("windowManager.tick").size(), 1u);
  EXPECT_EQ(entriesWith("display.setMode"), Strings{"display.setMode 800x600x0"});
  EXPECT_EQ(entriesWith("log: Done:").size(), 15u);
  EXPECT_FALSE(entriesWith("fileManager.destroy").empty());
  EXPECT_EQ(crashLog(), "");
}

TEST_F(GameMain, FailedStartUpEndsWithOneAfterUninitAndTheCrashLog) {
  fakes_.gameData.result = false;
  reportWarning("game_data", 1, "tables missing");
  EXPECT_EQ(gameMain(makeProgramArguments("")), plat::exitStartupFailed);
  EXPECT_TRUE(entriesWith("windowManager.tick").empty());
  EXPECT_EQ(trace().back(), "campaign.delete");
  EXPECT_FALSE(entriesWith("fileManager.destroy").empty());
  EXPECT_EQ(crashLog(), "\"game_data(1): warning: tables missing\"\r\n");
}

TEST_F(GameMain, ProfileSwitchPrintsTheReport) {
  EXPECT_EQ(gameMain(makeProgramArguments("-p")), plat::exitOk);
  disableProfiling();
  bool report = false;
  for (const std::string& entry : entriesWith("log: ")) {
    if (entry.find("Profiling Report") != std::string::npos) report = true;
  }
  EXPECT_TRUE(report);
  // Profiling twice is profiling off: no report.
  trace().clear();
  resetStartupFlags();
  EXPECT_EQ(gameMain(makeProgramArguments("-p -profile")), plat::exitOk);
  for (const std::string& entry : entriesWith("log: ")) EXPECT_EQ(entry.find("Profiling Report"), std::string::npos);
}

TEST_F(GameMain, EscapingExceptionIsWarnedLoggedAndFatal) {
  const std::string text = "escaped the loop at 100%s %d";
  WindowManagerFake::onTick = [text] { throw XRuntime(text.c_str()); };
  ReportCapture fatals(fatalErrorRecord, 1);
  EXPECT_EQ(gameMain(makeProgramArguments("")), plat::exitFatal);
  ASSERT_EQ(logLines.size(), 1u);
  EXPECT_EQ(std::string(logLines[0].text()), "main(486): warning: " + text + "\n");
  EXPECT_EQ(crashLog(), "\"main(486): warning: " + text + "\"\r\n");
  EXPECT_EQ(fatals.texts(), Strings{"main(488): **fatal error**: " + text + "\n"});
  // The exception left init's objects behind; the real fatal handler ends
  // the process here.
  EXPECT_TRUE(entriesWith("fileManager.destroy").empty());
  delete theWorld;
  theWorld = nullptr;
  delete theCampaign;
  theCampaign = nullptr;
}

// An exception of the standard library (an allocation refused, a range
// broken) that escapes the loop ends the game the same way: its text is
// warned, the crash log written and the same text reported as fatal; it
// used to end the process through std::terminate with no crash log.
TEST_F(GameMain, EscapingStandardExceptionIsWarnedLoggedAndFatal) {
  const struct {
    std::function<void()> thrower;
    std::string text;
  } cases[] = {
      {[] { throw std::bad_alloc(); }, std::bad_alloc().what()},
      {[] { throw std::runtime_error("broken at 100%s"); }, "broken at 100%s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    trace().clear();
    logLines.clear();
    resetStartupFlags();
    WindowManagerFake::onTick = c.thrower;
    ReportCapture fatals(fatalErrorRecord, 1);
    EXPECT_EQ(gameMain(makeProgramArguments("")), plat::exitFatal);
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_EQ(std::string(logLines[0].text()), "main(486): warning: " + c.text + "\n");
    EXPECT_EQ(crashLog(), "\"main(486): warning: " + c.text + "\"\r\n");
    EXPECT_EQ(fatals.texts(), Strings{"main(488): **fatal error**: " + c.text + "\n"});
    WindowManagerFake::onTick = nullptr;
    delete theWorld;
    theWorld = nullptr;
    delete theCampaign;
    theCampaign = nullptr;
  }
}

TEST_F(GameMain, ProcessIsNotReentered) {
  int depth = 0;
  int nestedTicks = 0;
  GameApplication* application = nullptr;
  // The first tick runs the application's processing again from inside.
  WindowManagerFake::onTick = [&] {
    ++nestedTicks;
    if (depth++ == 0) application->process();
  };
  GameApplication game(fakes_.services());
  application = &game;
  ASSERT_TRUE(game.init());
  game.process();
  EXPECT_EQ(nestedTicks, 1);
  // The guard is down again after the frame.
  game.process();
  EXPECT_EQ(nestedTicks, 2);
  game.uninit();
}

}  // namespace
