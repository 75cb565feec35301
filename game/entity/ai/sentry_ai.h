#pragma once
// The brain of a squad member the player commands, and of a mission's robot
// guards: it never picks goals of its own, it only defends. Several times a
// second it picks a target by its sentry mode, makes sure the weapon can
// fire (swapping hands or reloading when it cannot) and orders the actor to
// fire, to turn toward the target, or to walk up to a target the player
// chose for a melee weapon.
//
// Modes: 0 holds fire, 1 guards (fires only at attackers and reports other
// enemies), 2 engages (the player's target, else the nearest enemy actor in
// sight), 3 is a robot guard's (the nearest enemy actor in sight, ignoring
// the player's target and the attackers). Overwatch makes any mode but 3
// engage.

#include <cstdint>
#include <vector>

#include "game/entity/entity.h"

class SentryAI : public Entity {
 public:
  class ClassTypeSentryAI : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "SentryAI"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeSentryAI classType;

  // A new sentry brain; with addToWorld it gets an entry in the World's
  // entity table, its defaults and is told it was created.
  static SentryAI* create(bool addToWorld);

  SentryAI();

  ClassType& getClassType() override { return classType; }
  void initDefaults() override;
  void stream(EntityStream& stream) override;
  void think() override;
  // Not an AI brain: the player commands the member, the sentry only
  // watches over it while the player does not.
  bool isSentryAI() override { return true; }
  void setSentryMode(std::int32_t value) override { mode = value; }
  std::int32_t getSentryMode() override { return mode; }
  void setSentryAccuracy(std::int32_t value) override { accuracy = value; }
  std::int32_t getSentryAccuracy() override { return accuracy; }
  void clearSentryTargets() override;
  void setSentryUserTarget(EntityHandle target, const String& location) override;
  void onSentryHit(EntityHandle attacker) override;

  virtual bool isSentry() { return true; }

  // The mode tests; mode 3 passes none of them.
  bool isHoldingFire();
  bool isGuarding();
  bool isEngaging();
  // Chooses "currentTarget" by the mode; false when there is none.
  bool scanForTarget();
  // Whether the active weapon can fire at "currentTarget", swapping to the
  // other hand in the actor's turn when the first cannot; sets a called
  // shot's location to "Torso" when none was chosen.
  bool readyWeapon();
  // Whether the active weapon can fire at "currentTarget"; reloads it from
  // the inventory when it only lacks ammunition.
  bool canFire();

  float repathTime = 3.0f;
  float scanTime = 0.5f;
  std::int32_t mode = 0;
  std::int32_t accuracy = 33;
  String location;
  EntityHandle currentTarget;
  EntityHandle userTarget;
  // Who hurt the actor recently; not stored in files.
  std::vector<EntityHandle> attackers;

 private:
  // The gap between the actor's and another entity's positions less both
  // footprints, at least 0.001.
  float gapToActor(EntityHandle other);
  // Turns the actor to face a point in the ground plane and beyond.
  void faceToward(const Vec3& point);
};
