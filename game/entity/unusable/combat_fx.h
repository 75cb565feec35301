#pragma once
// A combat effect: the invisible entity that stages what one attack leaves
// to be seen. One effect serves one shot (its projectile's flight and what
// the shot does where it lands), one impact, one squirt of blood or one
// blood pool. What is drawn is a mover attached to it (the projectile, the
// impact sprite) or, for a pool, the effect itself; the lights come from
// the weapon light table.

#include <cstdint>

#include "engine/math/matrix34.h"
#include "game/core/combat_message.h"
#include "game/entity/entity.h"
#include "game/entity/unusable/periphery.h"

class Unusable;

class CombatFX : public Entity {
 public:
  class ClassTypeCombatFX : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "CombatFX"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeCombatFX classType;

  // What the effect shows now.
  enum State : std::int32_t {
    thrownWeapon = 1,
    projectileFlight = 2,
    impactShown = 3,  // also a blood squirt, and the state of a new effect
    hitPool = 4,
    bodyPool = 5,
  };
  static constexpr const char* bloodSquirtSprite = "sprites/impactfx/bloodsquirt.spr";
  static constexpr const char* bloodPoolSprite = "sprites/impactfx/Blood Pool.spr";

  // A new combat effect with a slot in the World.
  static CombatFX* create();

  CombatFX();

  ClassType& getClassType() override { return classType; }
  void initDefaults() override;
  // A weapon whose blast this effect is (decided when it was made) goes
  // with it.
  void destroy() override;
  // Ends the effect, except a pool's.
  void onSequenceEnd() override;
  // A pool under a body plays its sequence; a pool from a hit shrinks. A
  // shot that flies no sprite lands here, at the next tick.
  void think() override;
  // The impact's explosion sound.
  void playSound(std::int32_t code) override;
  bool isTransient() override { return true; }
  // The Entity fields, then what a saved game needs to carry an effect on:
  // its state and its weapon's fate (not the rest of the attack record).
  void stream(EntityStream& stream) override;

  // One shot's flight: a thrown weapon (no ammunition, not used up) or a
  // projectile flies from the message's launch point to its aim point,
  // stopping at obstacles when told, with the projectile light of the
  // mode's Light FX. A weapon without a projectile sprite to fly lands at
  // the aim point at the next tick.
  void spawnImpact(const CombatMessage& message, bool stopAtObstacles) override;
  // The impact sprite and its light: a random sequence for a blast, "floor"
  // for a miss, "default" on the target otherwise; where the shot landed
  // when there is no target (any more).
  void spawnHitEffect(const CombatMessage& message) override;
  // The flight ended at the point: the rules resolve the shot there, then
  // the impact shows, or a thrown weapon lands there with physics.
  void spawnPhysicsDebris(const Vec3& point) override;
  // The attached mover's effect is over.
  void onEffectDone() override;
  // A shot landing at its destination (the flight's end without a mover).
  void projectileArrived() { spawnPhysicsDebris(destination); }

  void bloodSquirt(const CombatMessage& message) override;
  void bloodPool(const CombatMessage& message) override;
  void spawnBloodPool(EntityHandle body) override;

  // Where a hit shows on the message's target: turned toward the attacker,
  // at a height by the hit location.
  static Matrix34 computeImpactTransform(CombatMessage& message);

  std::int32_t effectState = impactShown;
  // The effect's own copy of the attack record.
  CombatMessage impact;
  Vec3 destination;
  // The flight was asked to stop at obstacles.
  bool blocked = false;
  // A flight was started; landed once it ended.
  bool spawned = false;
  bool landed = false;
  // Set when the effect is made for the flight or the impact of an attack
  // whose mode is used up by it: the weapon is destroyed with the effect.
  // Blood never destroys a weapon.
  bool destroysWeapon = false;
  // Whether an effect under way (other than the one given) destroys the
  // weapon when it ends: the shot of a single-use weapon still in flight,
  // which needs the weapon to land.
  static bool usingUp(EntityHandle weapon, const CombatFX* besides = nullptr);

  // ---- Thrown weapons in flight.
  // Set when a thrown weapon's flight is made: the effect carries the
  // weapon through the air and puts it down where the flight ends, so the
  // thrower does not put it down at the release.
  bool carriesWeapon = false;
  // Whether a flight under way carries the weapon.
  static bool carrying(EntityHandle weapon);
  // The thrower kept the weapon after all (a fumble): the flights under
  // way leave it where it is instead of putting it down where they end.
  static void leaveWeapon(EntityHandle weapon);
  // Set by leaveWeapon: the landing neither moves the weapon nor gives it
  // a body.
  bool weaponKept = false;

 private:
  // The impact sound names refused so far, each warned about once.
  periphery::RepeatedDataName refusedSounds_;
  // A mover attached to this effect, with the target's visibility; null
  // when the entity table is full.
  Unusable* newMover();
  // The rules resolve the shot where it landed; a shot that did nothing
  // to a target is shown as a miss.
  void resolveLanding();
  // The pool's frame, next think and the Cockroach colouring.
  void colourForRace(Entity& body);
};
