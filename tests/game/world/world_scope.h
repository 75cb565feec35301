#pragma once
// A World made current for one test, and the previous one put back after.

#include "game/world/world.h"

class WorldScope {
 public:
  WorldScope() : saved_(theWorld) { theWorld = &world; }
  ~WorldScope() { theWorld = saved_; }
  WorldScope(const WorldScope&) = delete;
  WorldScope& operator=(const WorldScope&) = delete;

  World world;

 private:
  World* saved_;
};
