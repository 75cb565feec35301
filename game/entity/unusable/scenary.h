#pragma once
// Scenery: a placed sprite that only plays its animation (Scenary); an
// invisible marker (ScenarySpawn) that releases a drifting sprite every so
// many seconds, up to a limit; and the drifting sprite itself
// (ScenaryMove), which moves with the World's wind one step of its
// sequence at a time, stops and jitters while something blocks it, and
// goes when it has been blocked too long or has left the map. Movers are
// no markers: the map's searches meet them, other movers' among them.

#include <cstdint>

#include "game/entity/entity.h"

class Scenary : public Entity {
 public:
  class ClassTypeScenary : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "Scenary"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeScenary classType;

  Scenary();

  ClassType& getClassType() override { return classType; }
  // The Entity defaults; revealed.
  void initDefaults() override;
  // The next step of its sequence.
  void think() override;
};

class ScenarySpawn : public Entity {
 public:
  class ClassTypeScenarySpawn : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "ScenarySpawn"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeScenarySpawn classType;

  ScenarySpawn();

  ClassType& getClassType() override { return classType; }
  void initDefaults() override;
  // A Frequency below one tick read from a file is raised to one tick,
  // with a warning.
  void stream(EntityStream& stream) override;
  // The first spawn one second after the mission is loaded; the movers
  // that the saved game holds count.
  void postLoad() override;
  // Spawns a mover every Frequency seconds while under the limit.
  void think() override;
  // A mover of this spawner has gone.
  void onEffectDone() override;

  // ---- Fields.
  float speed = 1.0f;
  float frequency = 60.0f;
  String spriteToSpawn;
  std::int32_t maximumToSpawn = 5;
  std::int32_t spawnedCount = 0;  // not streamed

 private:
  void markAsMarker();
  // A limit below 0, no sprite or no speed: warned of as it is read.
  void warnOfSpawnsThatNeverShow();
  // Its movers in the World now.
  std::int32_t countMovers() const;
};

class ScenaryMove : public Entity {
 public:
  class ClassTypeScenaryMove : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "ScenaryMove"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeScenaryMove classType;

  // Blocked steps a mover tolerates before it goes.
  static constexpr std::int32_t blockedStepLimit = 100;
  // Seconds between two turns of a blocked mover.
  static constexpr float blockedTurnDelay = 0.066f;
  // How far beyond the map's extent a mover may still start a step.
  static constexpr float extentMargin = 10.0f;

  ScenaryMove();

  ClassType& getClassType() override { return classType; }
  void initDefaults() override;
  // Read back, it drifts at its spawner's speed again.
  void postLoad() override;
  // Animates while drifting, jitters while blocked, follows the wind, then
  // takes its step.
  void think() override;
  // One step along the wind: blocked by what the line meets, gone beyond
  // the widened map.
  void moveStep() override;
  // Sets off along the direction at the speed factor, facing it.
  void startMove(const Vec3& direction, float speedFactor) override;

  // ---- Fields.
  Vec3 moveDirection;
  float speed = 1.0f;
  float currentSpeed = 1.0f;
  bool drifting = true;
  std::int64_t nextWindChange = 0;
  std::int32_t blockedStepsLeft = blockedStepLimit;

 private:
  // Tells the spawner that this mover goes, and goes.
  void leave();
  void turnBy(float degrees);
};
