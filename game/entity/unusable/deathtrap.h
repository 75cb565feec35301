#pragma once
// A switchable hazard (crusher, flame jet, electrified floor) that gives a
// fixed damage to every entity overlapping it: once when switched on, then,
// if it repeats, every Repeat Interval seconds of game time while it stays
// on. An animated trap shows its action with sequences and damages on
// their release frame. No skill roll, no line of fire, no random draw.

#include <cstdint>

#include "game/entity/entity.h"

class Deathtrap : public Entity {
 public:
  class ClassTypeDeathtrap : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "Deathtrap"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeDeathtrap classType;

  Deathtrap();

  ClassType& getClassType() override { return classType; }
  void initDefaults() override;
  void postLoad() override;
  void stream(EntityStream& stream) override;
  void onSequenceEnd() override;
  void think() override;
  // The release frame of the animation: one damage pass.
  void onSequenceRelease(const SequenceRelease&) override { damageTouching(); }
  String getDamageBaseType() override { return damageType; }
  void setActivated(bool on) override;
  bool isActivated() override { return scriptState; }
  // A switch sharing its tag passes its use on: the trap is switched over.
  // Used directly it does nothing.
  ActionResult use(EntityHandle user, EntityHandle target) override;

  // Every entity overlapping the trap's box takes Damage.
  void damageTouching();

  // ---- Fields.
  bool repeatDamage = true;
  // Seconds of game time between two passes.
  float repeatInterval = 3.0f;
  String damageType = "normal";
  std::int32_t damage = 10;
  bool animated = false;
  // On.
  bool scriptState = false;
  // Game time in milliseconds of the next pass.
  float nextActivateTime = 0.0f;

 private:
  // A saved game's trap plays on from where its sequence stood.
  void resumeStoredSequence();
  // Tells of the sequences an animated trap plays that its sprite lacks.
  void warnOfMissingSequences();
  // The next pass of a trap that passes at the given game time.
  float passAfter(std::int64_t time) const;
  void scheduleNext();
};
