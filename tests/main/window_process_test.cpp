// The game as a process with a real window on a virtual X server: started
// windowed on the sample data, it keeps its window open, and closing the
// window as a window manager does ends it soon after with exit code 0.
// Skipped where xvfb-run or the closing helper is missing.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/game_folder_test.h"
#include "tests/support/process_support.h"

namespace {

namespace fs = std::filesystem;
using process_support::have;
using process_support::quoted;
using process_support::readAll;

// The value after "<key> " on a line of the text, or -1.
long long valueOf(const std::string& text, const std::string& key) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 && line[key.size()] == ' ')
      return std::atoll(line.c_str() + key.size() + 1);
  }
  return -1;
}

class GameWindow : public GameFolderTest {
 protected:
  void SetUp() override {
    if (!have("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
    GameFolderTest::SetUp();
    if (IsSkipped()) return;
    if (!fs::exists(bin_ / "x_close_window")) GTEST_SKIP() << "no x_close_window (Xlib missing)";
    makeSampleData();
  }
};

TEST_F(GameWindow, ClosingTheWindowEndsTheGameWithZero) {
  // The script runs inside the virtual X server: the game in the
  // background (bounded by timeout, so that a game that never ends is
  // killed), the helper closing its window once mapped, a look whether the
  // game was still running a moment later than the window appeared, and
  // the game's exit code with the time it took to end after the close.
  const fs::path script = folder_ / "run.sh";
  {
    std::ofstream out(script);
    out << "cd " << quoted(folder_ / "game") << "\n"
        << "KEZ_LOG_DIR=" << quoted(folder_ / "logs") << " timeout 60 " << quoted(bin_ / "kez")
        << " -w -nosound > " << quoted(folder_ / "game.txt") << " 2>&1 &\n"
        << "game=$!\n"
        << "sleep 1\n"
        << "kill -0 $game 2>/dev/null && echo 'running 1'\n"
        << quoted(bin_ / "x_close_window") << " 'v1.17' 20; echo \"helper $?\"\n"
        << "start=$(date +%s%N)\n"
        << "wait $game; code=$?\n"
        << "end=$(date +%s%N)\n"
        << "echo \"exit $code\"\n"
        << "echo \"milliseconds $(( (end - start) / 1000000 ))\"\n";
  }
  const fs::path output = folder_ / "output.txt";
  // Leak checks belong to the headless runs; the X libraries keep memory
  // until the process ends. A video driver chosen by an earlier test of
  // this program must not keep the game from the X server.
  std::string command = "env -u SDL_VIDEODRIVER ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 1024x768x24' sh " + quoted(script) +
                        " > " + quoted(output) + " 2>&1";
  int status = std::system(command.c_str());
  const std::string printed = readAll(output);
  const std::string game = readAll(folder_ / "game.txt");
  ASSERT_TRUE(WIFEXITED(status)) << printed;
  EXPECT_EQ(WEXITSTATUS(status), 0) << printed;
  // The window stayed open by itself until it was closed.
  EXPECT_EQ(valueOf(printed, "running"), 1) << printed << game;
  EXPECT_EQ(valueOf(printed, "helper"), 0) << printed << game;
  EXPECT_EQ(valueOf(printed, "exit"), 0) << printed << game;
  const long long milliseconds = valueOf(printed, "milliseconds");
  EXPECT_GE(milliseconds, 0) << printed;
  EXPECT_LT(milliseconds, 5000) << printed;
  EXPECT_EQ(crashLog(), "") << game;
}

}  // namespace
