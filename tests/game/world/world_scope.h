#pragma once
// A World made current for one test, and the previous one put back after
// the World is gone: its teardown still finds itself current.

#include "game/world/world.h"

class WorldScope {
 public:
  WorldScope() { theWorld = &world; }
  WorldScope(const WorldScope&) = delete;
  WorldScope& operator=(const WorldScope&) = delete;

 private:
  // Destroyed after the World.
  struct Restore {
    World* saved = theWorld;
    ~Restore() { theWorld = saved; }
  } restore_;

 public:
  World world;
};
