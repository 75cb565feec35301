#pragma once
// The main loop of the session runs in tests: each frame the clock moves
// 70 ms, the timers fire, the client's tree ticks, the top modal window
// ticks, and the test's script runs. A bound ends a run that does not
// finish. LoopClient: a client run by that loop.

#include <functional>

#include "engine/event/event_manager.h"
#include "engine/time/time_manager.h"
#include "engine/window/window_manager.h"
#include "game/net/client.h"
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

// A client at the root of the loop: its windows under the loop's window
// manager, its clock the loop's.
struct LoopClient {
  LoopClient() {
    app.manager = &manager;
    client.manager = &manager;
    client.clock = manualNow;
    app.root = &client;
  }
  LoopClient(const LoopClient&) = delete;
  LoopClient& operator=(const LoopClient&) = delete;

  LoopApplication app;
  WWindowManager manager{app, nullptr};
  Client client;
};

}  // namespace net_test
