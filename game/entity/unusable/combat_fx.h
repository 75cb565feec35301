#pragma once
// A combat effect: what an attack leaves in the world after the shot
// (the projectile's flight and its impact). So far it keeps what it was
// spawned with and lands at the next tick, where the shot is resolved; the
// flight with its sprite, lights and sounds comes with the world objects.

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
  // stands on the shot's path, and lands at the next tick.
  void spawnImpact(const CombatMessage& message, bool blocked) override;
  // The landing, once; a blood effect ends.
  void think() override;
  // Resolves the shot where it lands (applyHit of the copy at full force);
  // a shot that did nothing to a target that is still there is shown as a
  // miss. Then the effect is done and destroys itself.
  void projectileArrived();

  // ---- Blood. The pictures come with the world objects; until then each
  // effect keeps what it was asked for and ends at its next think.
  // 3 a squirt of blood at the hit, 4 a pool left by a hit, 5 a pool under
  // a body; 0 for a shot.
  void bloodSquirt(const CombatMessage& message) override;
  void bloodPool(const CombatMessage& message) override;
  void spawnBloodPool(EntityHandle body) override;
  std::int32_t effectState = 0;
  EntityHandle bloodBody;

  CombatMessage impact;
  bool blocked = false;
  bool spawned = false;
  bool landed = false;
};
