#pragma once
// The main loop of the session runs in tests: each frame the clock moves
// 70 ms, the timers fire, the client's tree ticks, the top modal window
// ticks, and the test's script runs. A bound ends a run that does not
// finish.

#include <functional>

#include "engine/event/event_manager.h"
#include "engine/time/time_manager.h"
#include "engine/window/window_manager.h"
#include "std_app/application.h"
#include "tests/game/net/session_fixtures.h"

namespace net_test {

class LoopApplication : public Application {
 public:
  bool processEvents() override { return false; }
  void process() override {
    clock.advance(70);
    timeManager.processEvents();
    eventManager._flushEvents();
    if (root != nullptr) root->tickAll();
    if (manager != nullptr) manager->tick();
    if (script) script();
    if (++frames >= bound) quit();
  }
  void draw() override {}
  bool init() override { return true; }
  void uninit() override {}

  ManualClock clock;
  WWindow* root = nullptr;
  WWindowManager* manager = nullptr;
  std::function<void()> script;
  int frames = 0;
  int bound = 4000;
};

// The loop's clock, for Client::clock.
inline std::int64_t manualNow() { return ManualClock::now; }

}  // namespace net_test
