#pragma once
// Fixtures of the World tests: entities that record what the World does to
// them, a scripted frame source that stands for the session's client and
// host, and the zones the quantity tests count in.

#include <cstdint>
#include <functional>
#include <vector>

#include "game/entity/entity.h"
#include "game/world/frame_source.h"
#include "game/world/mission_tables.h"
#include "game/world/world.h"

// Gives a new entity its entry and its defaults, as its class's create
// does when it adds it to the World.
template <typename T>
T* placeInWorld(World& world, T* entity) {
  world.allocateEntity(entity);
  entity->initDefaults();
  return entity;
}

// The entries the World's table can still give: those on its free list
// and those its growth would add.
inline std::size_t freeEntries(const World& world) {
  std::size_t free = World::maxEntities - world.entities.size();
  for (std::uint16_t at = world.freeEntry; at != 0; at = world.entities[at].nextFree) ++free;
  return free;
}

// Fills the World's entity table with plain entities until only room
// entries are left, the table grown to its largest, and takes them out
// again when it goes (they are no leak of the code under test).
class FullEntityTable {
 public:
  explicit FullEntityTable(World& world, std::size_t room = 0) : world_(world) {
    if (world.entities.empty()) world.resetEntities();
    for (std::size_t i = room, free = freeEntries(world); i < free; ++i) {
      auto* filler = new Entity;
      world.allocateEntity(filler);
      fillers_.push_back(EntityHandle::fromEntity(filler));
    }
  }
  ~FullEntityTable() { empty(); }
  FullEntityTable(const FullEntityTable&) = delete;
  FullEntityTable& operator=(const FullEntityTable&) = delete;

  // Gives the entries back now.
  void empty() {
    for (EntityHandle& filler : fillers_) world_.removeEntity(filler);
    fillers_.clear();
    world_.drainRemovalQueue();
  }

 private:
  World& world_;
  std::vector<EntityHandle> fillers_;
};

// Counts its deletions, so a test sees when the World deleted it.
class CountedEntity : public Entity {
 public:
  explicit CountedEntity(int* deleted) : deleted_(deleted) {}
  ~CountedEntity() override { ++*deleted_; }

 private:
  int* deleted_;
};

// A character as far as the tick is concerned: it keeps the action points
// and the healing ticks it is given, and its turn.
class ActorEntity : public Entity {
 public:
  bool isActor() override { return true; }
  bool isAlive() override { return alive; }
  void regenerateActionPoints(float step) override { steps.push_back(step); }
  void naturalHealingTick() override { ++healingTicks; }
  void setHavingTurn(bool on) override { havingTurn = on; }
  bool isHavingTurn() override { return havingTurn; }

  bool alive = true;
  std::vector<float> steps;
  int healingTicks = 0;
  bool havingTurn = false;
};

// Turn-based combat held open: one group of a character whose turn never
// ends (the human's, waiting for its player), so that the tick's
// bookkeeping keeps the turn mode.
inline ActorEntity& holdTurnMode(World& world, std::int32_t mode) {
  auto* fighter = placeInWorld(world, new ActorEntity);
  fighter->playerIndex = 1;
  fighter->havingTurn = true;
  TurnGroup group;
  group.members.push_back(fighter->handle);
  world.turnGroups = {group};
  world.currentTurnGroup = 0;
  world.turnMode = mode;
  return *fighter;
}

// Thinks every `period` seconds of tick time, running a scripted body. Its
// think clock is the entity framework's: due when set and not later than
// the World's tick time.
class ThinkingEntity : public Entity {
 public:
  void updateThinks() override {
    if (nextEngineThink() != 0.0f && nextEngineThink() <= theWorld->tickTime) {
      setNextEngineThink(0.0f);
      think();
    }
  }
  void think() override {
    ++thinks;
    if (body) body(*this);
    if (period > 0.0f) setNextEngineThink(theWorld->tickTime + period);
  }

  float period = 0.0f;
  int thinks = 0;
  std::function<void(ThinkingEntity&)> body;
};

// The session as the frame step sees it: frames for `ticksAvailable` more
// ticks (negative: without end), each carrying the seed the script gives
// for its tick; the host's clock steps are kept.
class ScriptedFrames : public FrameClient, public FrameHost {
 public:
  ScriptedFrames() { acceptCommands = 1; }

  bool update() override {
    ++updates;
    return ticksAvailable != 0;
  }
  bool runFrames() override {
    if (ticksAvailable > 0) --ticksAvailable;
    ++framesRun;
    if (seedFor) theWorld->baseSeed = seedFor(theWorld->tickCount);
    return true;
  }
  void advanceTicks(float elapsed) override { hostSteps.push_back(elapsed); }

  std::int32_t ticksAvailable = -1;
  std::function<std::int32_t(std::int32_t tick)> seedFor;
  int updates = 0;
  int framesRun = 0;
  std::vector<float> hostSteps;
};

// A box 5 units wide around x, z = 5..10, y = 0..5; touching or not.
inline Zone boxZone(std::uint8_t touching = 1) {
  Zone zone;
  zone.name = "Box";
  zone.minimum = Vec3{5.0f, 0.0f, 5.0f};
  zone.maximum = Vec3{10.0f, 5.0f, 10.0f};
  zone.touching = touching;
  return zone;
}

// The box under the name that takes in the whole map.
inline Zone anywhereZone() {
  Zone zone = boxZone();
  zone.name = "Anywhere";
  return zone;
}
