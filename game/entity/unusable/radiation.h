#pragma once
// An invisible zone that every 10 seconds of game time doses every living
// actor within its radius with radiation. Always active; the first dose
// comes 1 millisecond of game time after it is made or loaded.

#include <cstdint>

#include "game/entity/entity.h"

class Radiation : public Entity {
 public:
  class ClassTypeRadiation : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "Radiation"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeRadiation classType;

  // Milliseconds of game time between two doses.
  static constexpr std::int64_t doseInterval = 10000;

  Radiation();

  ClassType& getClassType() override { return classType; }
  // The Entity defaults, the fields' defaults, transient and shown only as
  // an editor marker.
  void initDefaults() override;
  void postLoad() override;
  void onCreated() override;
  void stream(EntityStream& stream) override;
  // One dosing pass, then the next in 10 seconds of game time.
  void gameThink() override;

  // ---- Fields.
  // World units.
  float radius = 1.0f;
  // Given to each actor in range every 10 seconds.
  float radiationLevel = 10.0f;

 private:
  void scheduleFirstDose();
};
