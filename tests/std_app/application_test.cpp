// The main loop: the three calls of a frame, the checks after each of them,
// nested loops with their own running flags, and quit ending every loop.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "std_app/application.h"

namespace {

// Notes each call of a frame as "<depth><letter>" (e = processEvents, p =
// process, d = draw) and runs the scripted action of the n-th call (counted
// over every loop, from 1).
class ScriptedApplication : public Application {
 public:
  bool processEvents() override {
    step("e");
    return false;
  }
  void process() override { step("p"); }
  void draw() override { step("d"); }
  bool init() override { return true; }
  void uninit() override {}

  // Runs a nested loop on its own flag.
  void nested() {
    ++depth;
    loop(innerRunning);
    --depth;
  }

  std::vector<std::string> calls;
  std::vector<std::function<void()>> actions;  // index = call number - 1
  bool innerRunning = false;
  bool* outerRunning = nullptr;
  int depth = 0;

 private:
  void step(const char* letter) {
    calls.push_back(std::to_string(depth) + letter);
    std::size_t n = calls.size();
    // A runaway loop ends the test instead of hanging it.
    if (n > 100) quit();
    if (n <= actions.size() && actions[n - 1]) actions[n - 1]();
  }
};

struct LoopCase {
  const char* name;
  // Builds the script on the application.
  std::function<void(ScriptedApplication&)> script;
  std::vector<std::string> expected;
};

TEST(ApplicationLoop, FrameChecksAndNesting) {
  const LoopCase cases[] = {
      {"quit in the first processEvents ends the loop before process",
       [](ScriptedApplication& a) { a.actions = {[&a] { a.quit(); }}; },
       {"0e"}},
      {"a cleared running flag in process ends the loop before draw",
       [](ScriptedApplication& a) { a.actions = {nullptr, [&a] { *a.outerRunning = false; }}; },
       {"0e", "0p"}},
      {"a cleared running flag in the second draw ends after two frames",
       [](ScriptedApplication& a) {
         a.actions.assign(6, nullptr);
         a.actions[5] = [&a] { *a.outerRunning = false; };
       },
       {"0e", "0p", "0d", "0e", "0p", "0d"}},
      {"closing a nested loop ends only that loop",
       [](ScriptedApplication& a) {
         a.actions.assign(8, nullptr);
         a.actions[1] = [&a] { a.nested(); };                // outer process opens a nested loop
         a.actions[3] = [&a] { a.innerRunning = false; };    // nested process closes it
         a.actions[7] = [&a] { a.quit(); };                  // outer draw of frame 2 quits
       },
       {"0e", "0p", "1e", "1p", "0d", "0e", "0p", "0d"}},
      {"quit in a nested loop ends it and every outer loop",
       [](ScriptedApplication& a) {
         a.actions.assign(5, nullptr);
         a.actions[1] = [&a] { a.nested(); };
         a.actions[4] = [&a] { a.quit(); };  // nested draw
       },
       {"0e", "0p", "1e", "1p", "1d"}},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedApplication application;
    bool running = false;
    application.outerRunning = &running;
    c.script(application);
    application.loop(running);
    EXPECT_EQ(application.calls, c.expected);
    EXPECT_FALSE(running);
    EXPECT_FALSE(application.innerRunning);
  }
}

TEST(ApplicationLoop, RunClearsAnEarlierQuit) {
  ScriptedApplication application;
  application.quit();
  application.actions = {nullptr, nullptr, [&application] { application.quit(); }};
  application.run();
  EXPECT_EQ(application.calls, (std::vector<std::string>{"0e", "0p", "0d"}));
  EXPECT_TRUE(application.quitRequested());
}

TEST(ApplicationLoop, LoopSetsTheRunningFlag) {
  // A flag that is false on entry still runs the loop: the loop sets it.
  ScriptedApplication application;
  bool running = false;
  application.actions = {[&] { EXPECT_TRUE(running); }, [&] { running = false; }};
  application.loop(running);
  EXPECT_EQ(application.calls.size(), 2u);
}

}  // namespace
