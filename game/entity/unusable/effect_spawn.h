#pragma once
// An effect spawner: an invisible marker that, once switched on (by a
// script, a switch or a use), waits a random delay and then plays one
// sprite sequence at its own place, with an optional light attached to
// the effect and a sound at each sound code of the sequence; then it is
// off again. The effect itself is a mover (Unusable) attached to the
// spawner, which removes itself when its sequence ends.

#include <cstdint>

#include "game/entity/entity.h"
#include "game/entity/unusable/periphery.h"

class EffectSpawn : public Entity {
 public:
  class ClassTypeEffectSpawn : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "EffectSpawn"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeEffectSpawn classType;

  EffectSpawn();

  ClassType& getClassType() override { return classType; }
  // The Entity defaults, off, a revealed marker.
  void initDefaults() override;
  void stream(EntityStream& stream) override;
  // Starts the effect when switched on, and switches off.
  void think() override;
  // Every sound code of the effect plays "Wav to play" unpositioned.
  void playSound(std::int32_t code) override;
  // Switches to the other state; nothing is done for the user.
  ActionResult use(EntityHandle user, EntityHandle target) override;
  // On: the effect starts within "Random delay" seconds.
  void setActivated(bool on) override;
  bool isActivated() override { return on; }

  // ---- Fields.
  String spriteToUse;
  String sequenceToShow = "default";
  String lightToAttach;
  String wavToPlay;
  std::int32_t randomDelay = 0;
  bool on = false;
  // The last effect started (run time only).
  EntityHandle effect;

 private:
  void markAsMarker();
  // No sprite (and so no light or sound that lasts): warned of as it is
  // read.
  void warnOfSpawningNothing();
  periphery::RepeatedDataName wavName_;
};
