#pragma once
// A World made current for one test, and the previous one put back after
// the World is gone: its teardown still finds itself current. The World
// messages waiting for a listener are process-wide: the scope starts with
// none and leaves none, so that the leak reports of one test's teardown
// never reach the next test's listener.

#include "game/world/world.h"

class WorldScope {
 public:
  WorldScope() {
    discardPendingWorldMessages();
    theWorld = &world;
  }
  WorldScope(const WorldScope&) = delete;
  WorldScope& operator=(const WorldScope&) = delete;

 private:
  // Destroyed after the World.
  struct Restore {
    World* saved = theWorld;
    ~Restore() {
      theWorld = saved;
      discardPendingWorldMessages();
    }
  } restore_;

 public:
  World world;
};
