// The game as a process: the options file it writes at its end, and the
// language check that ends its start-up. Runs the built game and keztool.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/common/options_golden.h"
#include "tests/support/game_folder_test.h"

namespace {

namespace fs = std::filesystem;

using options_test::golden;
using process_support::quoted;
using process_support::readAll;

class OptionsProcess : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    if (IsSkipped()) return;
    makeSampleData();
    ASSERT_FALSE(fs::exists(folder_ / "game/core/kez.cfg"));
  }

  // The game in its folder, without a desktop or sound; its exit code.
  int runGame(const std::string& switches = "") {
    const std::string command = "cd " + quoted(folder_ / "game") + " && env -u DISPLAY -u WAYLAND_DISPLAY " +
                                "SDL_VIDEODRIVER=dummy KEZ_LOG_DIR=" + quoted(folder_ / "logs") + " " +
                                quoted(bin_ / "kez") + " -nosound " + switches + " > " +
                                quoted(folder_ / "output") + " 2>&1";
    const int status = std::system(command.c_str());
    output_ = readAll(folder_ / "output");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string output_;
};

TEST_F(OptionsProcess, FirstRunWritesTheDefaultOptionsFile) {
  ASSERT_EQ(runGame(), 0) << output_;
  EXPECT_EQ(readAll(folder_ / "game/core/kez.cfg"), golden());
  // A second run reads it and writes it back unchanged.
  ASSERT_EQ(runGame(), 0) << output_;
  EXPECT_EQ(readAll(folder_ / "game/core/kez.cfg"), golden());
}

// A windowed start opens its window for that run only: the full-screen mode
// the player chose stays in the file.
TEST_F(OptionsProcess, WindowedStartKeepsTheStoredMode) {
  std::string stored = golden();
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"{display.bpp} = {32}", "{display.bpp} = {16}"},
        {"{display.height} = {600}", "{display.height} = {768}"},
        {"{display.width} = {800}", "{display.width} = {1024}"}}) {
    const std::size_t at = stored.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    stored.replace(at, from.size(), to);
  }
  std::ofstream(folder_ / "game/core/kez.cfg", std::ios::binary) << stored;
  ASSERT_EQ(runGame("-window"), 0) << output_;
  EXPECT_EQ(readAll(folder_ / "game/core/kez.cfg"), stored);
  ASSERT_EQ(runGame("-w"), 0) << output_;
  EXPECT_EQ(readAll(folder_ / "game/core/kez.cfg"), stored);
}

TEST_F(OptionsProcess, BrokenGuiTableEndsStartUp) {
  std::ofstream(folder_ / "game/core/locale/gui/gui_text.txt", std::ios::binary | std::ios::trunc)
      << "sentinel = \"!!\"\r\n";
  EXPECT_NE(runGame(), 0);
  EXPECT_NE(output_.find("language(119): **fatal error**: Failed to parse: gui/gui_text.txt"),
            std::string::npos)
      << output_;
  // Start-up ended before anything after the options.
  EXPECT_EQ(output_.find("Done: eventManager.create()"), std::string::npos) << output_;
  EXPECT_FALSE(fs::exists(folder_ / "game/core/kez.cfg"));
}

}  // namespace
