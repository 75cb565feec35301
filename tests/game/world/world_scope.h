#pragma once
// A World made current for one test, and the previous one put back after
// the World is gone: its teardown still finds itself current. The World
// messages waiting for a listener are process-wide: the scope starts with
// none and leaves none, so that the leak reports of one test's teardown
// never reach the next test's listener. FixedWallClock holds the World's
// wall clock at one second for a scope, so that what a run draws from it
// repeats; the scope holds one of its own unless the test holds one.
// giveBackEntities empties a World's table without leak reports; the scope
// does so at its end.

#include <cstdint>
#include <functional>

#include "game/entity/entity.h"
#include "game/world/world.h"

// The World's wall clock answers the given second until the scope ends; then
// the clock before it is put back.
class FixedWallClock {
 public:
  explicit FixedWallClock(std::uint32_t second) { fix(second); }
  ~FixedWallClock() {
    if (!fixed_) return;
    World::wallClockSeconds = saved_;
    --held_;
  }
  FixedWallClock(const FixedWallClock&) = delete;
  FixedWallClock& operator=(const FixedWallClock&) = delete;

 protected:
  FixedWallClock() = default;
  void fix(std::uint32_t second) {
    saved_ = World::wallClockSeconds;
    World::wallClockSeconds = [second] { return second; };
    fixed_ = true;
    ++held_;
  }
  // How many clocks hold the second now.
  static inline std::int32_t held_ = 0;

 private:
  std::function<std::uint32_t()> saved_;
  bool fixed_ = false;
};

class WorldScope {
 public:
  WorldScope() {
    discardPendingWorldMessages();
    theWorld = &world;
  }
  // What the test made and left in the table is given back before the
  // World ends, with the World current, so that its end tells of no leak of
  // a mission: tests make entities off the map, read them from sections and
  // stop their falls and effects half-way. A test of the World's end calls
  // clear or checkLeaks itself.
  ~WorldScope();
  WorldScope(const WorldScope&) = delete;
  WorldScope& operator=(const WorldScope&) = delete;

 private:
  // The World seeds its generator from the wall clock's second: a test's
  // World draws the same numbers in every run, and two Worlds of one test
  // the same as each other, whatever second they start in. A clock the test
  // fixed itself is kept.
  struct TestWallClock : FixedWallClock {
    TestWallClock() {
      if (held_ == 0) fix(testSecond);
    }
    static constexpr std::uint32_t testSecond = 1000000u;
  } clock_;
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

// Destroys every entity left in the World's table and gives its entry back,
// as the World's end does but without a report. The World's end tells of
// each entity nothing placed on the map owned as a leak of the mission; a
// fixture that makes items, inventories and actors off the map, or that
// never ticks a fall to its end, calls this before its World ends.
inline void giveBackEntities(World& world) {
  for (std::size_t i = 0; i < world.entities.size(); ++i) {
    Entity* entity = world.entities[i].entity;
    if (entity == world.nullEntity || entity->pendingRemoval != 0) continue;
    entity->destroy();
    EntityHandle handle(world.entities[i].serial, static_cast<std::uint16_t>(i));
    if (entity->pendingRemoval == 0) world.removeEntity(handle);
  }
  world.drainRemovalQueue();
}

inline WorldScope::~WorldScope() {
  World* current = theWorld;
  theWorld = &world;
  giveBackEntities(world);
  theWorld = current;
}
