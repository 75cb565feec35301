#pragma once
// A combat effect: what an attack leaves in the world after the shot
// (the projectile's flight and its impact). So far it keeps what it was
// spawned with; the flight and the landing come with the combat rules and
// the world objects.

#include "game/core/combat_message.h"
#include "game/entity/entity.h"

class CombatFX : public Entity {
 public:
  class ClassTypeCombatFX : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "CombatFX"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeCombatFX classType;

  // A new combat effect with a slot in the World.
  static CombatFX* create();

  CombatFX();

  ClassType& getClassType() override { return classType; }
  // Keeps a copy of the attack's message and whether a hard obstacle
  // stands on the shot's path.
  void spawnImpact(const CombatMessage& message, bool blocked) override;

  CombatMessage impact;
  bool blocked = false;
  bool spawned = false;
};
