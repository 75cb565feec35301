#pragma once
// A weapon mounted on a vehicle: a turret that rides with its vehicle
// (the entity its Vehicle field names), turns toward its aim point at most
// five degrees a think, plays its own "Attack" and "Parked" sequences and
// fires through a combat record of its own when the attack sequence
// reaches its release frame. The entity that operates it (its attached
// entity) checks the line of fire, is recorded as the attacker and pays
// the action points.

#include "game/core/combat_message.h"
#include "game/entity/collectable/weapon.h"

class VehicleWeapon : public Weapon {
 public:
  class ClassTypeVehicleWeapon : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "VehicleWeapon"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeVehicleWeapon classType;

  // The most the turret turns in one think (5 degrees), and the least
  // bearing off its heading that makes it turn before it fires (15
  // degrees).
  static constexpr float turnStep = 0.08726646f;
  static constexpr float aimTolerance = 0.2617994f;

  VehicleWeapon();

  ClassType& getClassType() override { return classType; }
  // The Weapon's defaults, then parked facing nowhere in particular; the
  // scene asks the turret itself for its draw record.
  void initDefaults() override;
  void onSequenceEnd() override { setCurrentAction("Parked"); }
  // Steps the sequence, turns toward the destination, then rides with the
  // vehicle.
  void think() override;
  bool isVehicleWeapon() override { return true; }
  // Turns toward the point; every other argument is ignored.
  void moveTo(const Vec3& point, bool, float, float, std::int32_t) override;
  // An attack on the target, made at once when the turret faces it within
  // 15 degrees, else stored and made once the turn is done. The answer
  // starts with every byte 0: only a target that is gone (Dead, and
  // nothing changes) or the operator's line-of-fire check fails an order.
  LineOfFireResult attack(EntityHandle target, const String& location, bool calledShot) override;
  // The same on a map point.
  LineOfFireResult attackPoint(const Vec3& point) override;
  // Fires the prepared attack from the release point and charges the
  // operator.
  void onSequenceRelease(const SequenceRelease& release) override;
  // "Vehicle Weapon", its own fields, then the Weapon's without the
  // "Weapon" marker.
  void stream(EntityStream& stream) override;

  // Turns at most one step toward the point; on arrival makes the stored
  // attack.
  virtual void trackDestination(const Vec3& point);
  // Starts the sequence, or "Parked" when the sprite lacks it.
  virtual void setCurrentAction(const String& name);

  // The yaw of the forward axis, atan2(x, z), in 0..2pi.
  float heading() const;
  // The bearing of the point from the turret, the same way.
  float bearingTo(const Vec3& point) const;

  String currentAction = "Parked";
  // "destx", "desty", "destz".
  Vec3 destination{};
  bool destReached = true;
  // The attack being prepared; not stored.
  CombatMessage combatRecord;
  // The attack stored while the turret turns.
  EntityHandle target;
  std::int32_t targetLoc = 0;
  bool vff = false;

 private:
  // Fills the record for an attack that the operator's check allowed, then
  // starts the attack sequence.
  void prepareRecord(EntityHandle targetHandle, std::int32_t location, const Vec3& aim);
};
