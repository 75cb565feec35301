// The game as a process with a real window on a virtual X server: started
// windowed on the sample data, it keeps its window open, and closing the
// window as a window manager does ends it soon after with exit code 0; a
// termination signal ends it the same way; resizing the window leaves the
// sample mission's view drawn at the new size. Skipped where xvfb-run or the window helper
// is missing.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/game_folder_test.h"
#include "tests/support/process_support.h"
#include "tests/support/x_capture.h"

namespace {

namespace fs = std::filesystem;
using process_support::ChildProcess;
using process_support::have;
using process_support::quoted;
using process_support::readAll;
using x_capture::Picture;

// The text every caption of the game holds.
const char* const captionText = "v1.17";
// The map view's ground colour, where no tile, sprite or text lies.
constexpr std::uint32_t ground = 0x141820;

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
    if (!fs::exists(bin_ / "x_window")) GTEST_SKIP() << "no x_window (Xlib missing)";
    makeSampleData();
  }

  // The game started in the game folder with the switches, as its own
  // process, inside the virtual X server. A video driver chosen by an
  // earlier test of this program must not keep it from the X server.
  std::string gameCommand(const std::string& switches) const {
    return "cd " + quoted(folder_ / "game") +
           " && exec env -u SDL_VIDEODRIVER KEZ_LOG_DIR=" + quoted(folder_ / "logs") + " " +
           quoted(bin_ / "kez") + " " + switches + " > " + quoted(folder_ / "game.txt") + " 2>&1";
  }

  // Runs the window helper; its first line of output (the window id).
  std::string xWindow(const std::string& arguments, int& code) const {
    std::string command = quoted(bin_ / "x_window") + " " + arguments;
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
      code = -1;
      return out;
    }
    char buffer[256];
    if (std::fgets(buffer, sizeof buffer, pipe)) out = buffer;
    while (std::fgets(buffer, sizeof buffer, pipe)) {
    }
    int status = pclose(pipe);
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
  }
  std::uint64_t windowId(const std::string& arguments) const {
    int code = 0;
    std::string id = xWindow(arguments, code);
    return code == 0 ? std::strtoull(id.c_str(), nullptr, 16) : 0;
  }

  std::string gameOutput() const { return readAll(folder_ / "game.txt"); }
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
        << quoted(bin_ / "x_window") << " close '" << captionText << "' 20; echo \"helper $?\"\n"
        << "start=$(date +%s%N)\n"
        << "wait $game; code=$?\n"
        << "end=$(date +%s%N)\n"
        << "echo \"exit $code\"\n"
        << "echo \"milliseconds $(( (end - start) / 1000000 ))\"\n";
  }
  const fs::path output = folder_ / "output.txt";
  // A video driver chosen by an earlier test of this program must not keep
  // the game from the X server.
  std::string command = std::string("env -u SDL_VIDEODRIVER ") + x_capture::xvfbRun + " sh " +
                        quoted(script) + " > " + quoted(output) + " 2>&1";
  int status = std::system(command.c_str());
  const std::string printed = readAll(output);
  const std::string game = gameOutput();
  ASSERT_TRUE(WIFEXITED(status)) << printed;
  EXPECT_EQ(WEXITSTATUS(status), 0) << printed;
  // The window stayed open by itself until it was closed.
  EXPECT_EQ(valueOf(printed, "running"), 1) << printed << game;
  EXPECT_EQ(valueOf(printed, "helper"), 0) << printed << game;
  EXPECT_EQ(valueOf(printed, "exit"), 0) << printed << game;
  const long long milliseconds = valueOf(printed, "milliseconds");
  EXPECT_GE(milliseconds, 0) << printed;
  // Well inside the 60 s bound that kills a game which never ends, with
  // room for a machine busy with parallel builds.
  EXPECT_LT(milliseconds, 20000) << printed;
  EXPECT_EQ(crashLog(), "") << game;
}

TEST_F(GameWindow, TerminationSignalsCloseTheGameAsTheWindowDoes) {
  x_capture::workUnderXvfb("GameWindow.TerminationSignals*", [this] {
    const struct {
      int number;
      const char* name;
    } signals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
    const fs::path config = folder_ / "game" / "core" / "kez.cfg";
    const fs::path log = folder_ / "logs" / "kez_log.txt";
    for (const auto& s : signals) {
      SCOPED_TRACE(s.name);
      fs::remove(config);
      fs::remove(log);
      ChildProcess game(gameCommand("-w -nosound"));
      ASSERT_TRUE(game.started());
      ASSERT_NE(windowId(std::string("wait ") + captionText + " 20"), 0u) << gameOutput();
      ASSERT_TRUE(game.signal(s.number));
      // A signal during start-up is taken at the first frame after the
      // mission's load, which pumps no messages; on a busy machine under
      // ASan that and the shutdown took over 10 s. The bound only keeps a
      // game that never ends from holding the run.
      ASSERT_TRUE(game.waitFor(60)) << gameOutput();
      EXPECT_EQ(game.endingSignal(), 0) << gameOutput();
      EXPECT_EQ(game.exitCode(), 0) << gameOutput();
      // What the end of a run leaves: the configuration and the log.
      EXPECT_TRUE(fs::exists(config));
      EXPECT_TRUE(fs::exists(log));
    }
    // Started with the hangup ignored, as nohup does: it stays ignored.
    ChildProcess game("trap '' HUP; " + gameCommand("-w -nosound"));
    ASSERT_TRUE(game.started());
    const std::string title = std::string("'") + captionText + "'";
    ASSERT_NE(windowId("wait " + title + " 20"), 0u) << gameOutput();
    ASSERT_TRUE(game.signal(SIGHUP));
    EXPECT_FALSE(game.waitFor(0.5)) << gameOutput();
    int code = 0;
    xWindow("close " + title + " 10", code);
    ASSERT_TRUE(game.waitFor(60)) << gameOutput();
    EXPECT_EQ(game.exitCode(), 0) << gameOutput();
  });
}

// Pictures of the window, taken until one satisfies the test or the time is
// up (a failure naming what was awaited); the last one taken.
template <typename Test>
Picture captureUntil(std::uint64_t id, const char* awaited, Test test) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(120);
  Picture picture;
  int captures = 0;
  for (;;) {
    if (x_capture::capture(id, picture)) {
      ++captures;
      if (test(picture)) return picture;
    }
    if (Clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ADD_FAILURE() << "no picture of the window showed " << awaited << " within 120 s (" << captures
                << " pictures taken)";
  return picture;
}

// The share of the picture's pixels in the ground colour: most of it where
// the view is drawn, none on a blank window.
double groundShare(const Picture& picture) {
  if (picture.width <= 0 || picture.height <= 0) return 0;
  long count = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) count += picture.at(x, y) == ground;
  }
  return static_cast<double>(count) / (static_cast<double>(picture.width) * picture.height);
}

// The rows of the 800 × 600 window that stand still but for what moves on
// the map (below): below them lies the map's water, whose pictures step
// every 166 ms.
constexpr int stillRows = 360;

// One patch of pixels in which two pictures differ: differing pixels at
// most patchReach apart (a sprite's changed pixels need not touch) belong
// to the same patch.
struct Patch {
  int left = 0, top = 0, right = 0, bottom = 0;  // inclusive
  long pixels = 0;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};
constexpr int patchReach = 2;

// The patches in which the two pictures differ in the rectangle (0, 0,
// width, height).
std::vector<Patch> differingPatches(const Picture& a, const Picture& b, int width, int height) {
  std::vector<char> differs(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  auto at = [width](int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x;
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) differs[at(x, y)] = a.at(x, y) != b.at(x, y);
  }
  std::vector<Patch> patches;
  std::vector<std::pair<int, int>> open;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!differs[at(x, y)]) continue;
      differs[at(x, y)] = 0;
      Patch patch{x, y, x, y, 0};
      open.assign(1, {x, y});
      while (!open.empty()) {
        const auto [px, py] = open.back();
        open.pop_back();
        ++patch.pixels;
        patch.left = std::min(patch.left, px);
        patch.top = std::min(patch.top, py);
        patch.right = std::max(patch.right, px);
        patch.bottom = std::max(patch.bottom, py);
        for (int ny = std::max(0, py - patchReach); ny <= std::min(height - 1, py + patchReach); ++ny) {
          for (int nx = std::max(0, px - patchReach); nx <= std::min(width - 1, px + patchReach); ++nx) {
            if (!differs[at(nx, ny)]) continue;
            differs[at(nx, ny)] = 0;
            open.emplace_back(nx, ny);
          }
        }
      }
      patches.push_back(patch);
    }
  }
  return patches;
}

// What moves on the sample mission's map while nobody plays: the two squad
// members breathe and fidget in place, and the wind blows leaves (at most
// eight at once, each within an 8 × 8 frame) across the whole map, over
// the view's still rows too once the mission has run a while. A leaf
// anywhere differs from one picture to the next in at most two patches
// of its size: where it was and where it is.
constexpr int leafSize = 8 + 2 * patchReach;
constexpr std::size_t leafPatches = 2 * 8;

// Whether the two pictures are the same in the rectangle (0, 0, width,
// height) but for what moves: the patches larger than a leaf lie in one
// box no wider than the two squad members side by side and no taller than
// a character's frame, and the rest are no more than the leaves' patches.
// A view drawn elsewhere, or left partly undrawn, differs along every
// wall's edge or over a whole area, in patches no leaf or member makes.
bool sameButWhatMoves(const Picture& a, const Picture& b, int width, int height) {
  int left = width, top = height, right = -1, bottom = -1;
  std::size_t leaves = 0;
  for (const Patch& patch : differingPatches(a, b, width, height)) {
    if (patch.width() <= leafSize && patch.height() <= leafSize) {
      ++leaves;
      continue;
    }
    left = std::min(left, patch.left);
    top = std::min(top, patch.top);
    right = std::max(right, patch.right);
    bottom = std::max(bottom, patch.bottom);
  }
  // A character's frame is 32 x 84 pixels; the second member stands two
  // map cells (48 pixels) to the first one's right.
  return leaves <= leafPatches && (right < 0 || (right - left < 32 + 48 && bottom - top < 84 + 24));
}

// How the two pictures differ in the rectangle (0, 0, width, height), for
// a failure's message: the differing pixels and the largest patches.
std::string differences(const Picture& a, const Picture& b, int width, int height) {
  std::vector<Patch> patches = differingPatches(a, b, width, height);
  long pixels = 0;
  for (const Patch& patch : patches) pixels += patch.pixels;
  std::stable_sort(patches.begin(), patches.end(),
                   [](const Patch& p, const Patch& q) { return p.pixels > q.pixels; });
  std::ostringstream text;
  text << pixels << " pixels differ in " << patches.size() << " patches";
  for (std::size_t i = 0; i < patches.size() && i < 5; ++i) {
    const Patch& p = patches[i];
    text << (i == 0 ? "; the largest: " : ", ") << p.pixels << " in " << p.width() << "x" << p.height()
         << " at (" << p.left << ", " << p.top << ")";
  }
  return text.str();
}

TEST_F(GameWindow, ResizingLeavesTheSceneDrawnAtTheNewSize) {
  x_capture::workUnderXvfb("GameWindow.Resizing*", [this] {
    // The DirectDraw 7 display, and the GDI display.
    for (const char* switches : {"-ws", "-wsg"}) {
      SCOPED_TRACE(switches);
      ChildProcess game(gameCommand(switches));
      ASSERT_TRUE(game.started());
      const std::string title = std::string("'") + captionText + "'";
      const std::uint64_t id = windowId("wait " + title + " 20");
      ASSERT_NE(id, 0u) << gameOutput();
      // The view covers the whole window, up to its last column and row
      // (which the X server leaves black after growing a window until the
      // game draws there).
      auto drawn = [](int width, int height) {
        return [width, height](const Picture& p) {
          return p.width == width && p.height == height && groundShare(p) > 0.25 &&
                 p.at(width - 1, height / 2) == ground && p.at(width / 2, height - 1) == ground;
        };
      };
      // The baseline is the settled view: on a slow machine the first
      // pictures may come before the view has come to rest on the squad.
      Picture before = captureUntil(id, "the view at 800 x 600", drawn(800, 600));
      for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const Picture next = captureUntil(id, "the view at 800 x 600", drawn(800, 600));
        if (sameButWhatMoves(before, next, 800, stillRows)) break;
        before = next;
      }
      ASSERT_TRUE(drawn(800, 600)(before)) << "share " << groundShare(before) << gameOutput();

      // One pixel more each way: the view stays centred on the same point,
      // so everything above the water (which animates) stays where it was.
      ASSERT_EQ(windowId("resize " + title + " 801 601 10"), id);
      // Captured again until it matches: a capture may fall between the
      // character's animation frames on a busy machine, and the lamp in the
      // room pulses, full and dark by turns, so that only a picture of the
      // same turn as the baseline matches it.
      const Picture larger = captureUntil(id, "the view at 801 x 601 as at first", [&](const Picture& p) {
        return drawn(801, 601)(p) && sameButWhatMoves(before, p, 800, stillRows);
      });
      ASSERT_TRUE(drawn(801, 601)(larger)) << "share " << groundShare(larger) << gameOutput();
      EXPECT_TRUE(sameButWhatMoves(before, larger, 800, stillRows))
          << differences(before, larger, 800, stillRows);

      // Back to the first size: the first picture again, pixel for pixel
      // but for what moves on the map.
      ASSERT_EQ(windowId("resize " + title + " 800 600 10"), id);
      const Picture again = captureUntil(id, "the view at 800 x 600 as at first", [&](const Picture& p) {
        return p.width == 800 && p.height == 600 && sameButWhatMoves(before, p, 800, stillRows);
      });
      ASSERT_EQ(again.width, 800);
      ASSERT_EQ(again.height, 600);
      EXPECT_TRUE(sameButWhatMoves(before, again, 800, stillRows))
          << differences(before, again, 800, stillRows);

      int code = 0;
      xWindow("close " + title + " 10", code);
      EXPECT_EQ(code, 0);
      ASSERT_TRUE(game.waitFor(10)) << gameOutput();
      EXPECT_EQ(game.exitCode(), 0) << gameOutput();
    }
  });
}

}  // namespace
