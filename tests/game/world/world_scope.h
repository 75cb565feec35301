#pragma once
// A World made current for one test, and the previous one put back after
// the World is gone: its teardown still finds itself current. The World
// messages waiting for a listener are process-wide: the scope starts with
// none and leaves none, so that the leak reports of one test's teardown
// never reach the next test's listener. FixedWallClock holds the World's
// wall clock at one second for a scope, so that what a run draws from it
// repeats.

#include <cstdint>
#include <functional>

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

// The World's wall clock answers the given second until the scope ends; then
// the clock before it is put back.
class FixedWallClock {
 public:
  explicit FixedWallClock(std::uint32_t second) : saved_(World::wallClockSeconds) {
    World::wallClockSeconds = [second] { return second; };
  }
  ~FixedWallClock() { World::wallClockSeconds = saved_; }
  FixedWallClock(const FixedWallClock&) = delete;
  FixedWallClock& operator=(const FixedWallClock&) = delete;

 private:
  std::function<std::uint32_t()> saved_;
};
