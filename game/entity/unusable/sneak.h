#pragma once
// The marker of a sneaking actor: while it exists the actor is sneaking.
// The actor makes it when the sneak starts, attaches it to itself and
// destroys it when the sneak ends. The marker is the timer of the sneak:
// every five seconds of game time it tests whether anyone around notices
// the actor; when someone does it says so ("sneakRevealed"), tells the
// observer's squad what it heard, and removes itself, which ends the sneak.
// It draws no random number, so every peer reveals the same sneaker at the
// same moment.

#include "game/entity/entity.h"

class Sneak : public Entity {
 public:
  class ClassTypeSneak : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "Sneak"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeSneak classType;

  // The game time between two tests, in milliseconds.
  static constexpr std::int64_t testInterval = 5000;

  // A new marker with a slot in the World; null when none could be made.
  static Sneak* create();

  Sneak();

  ClassType& getClassType() override { return classType; }
  void postLoad() override;
  void onCreated() override;
  void gameThink() override;

  // True while the attached actor stays unnoticed, false when someone
  // around notices it (that observer's squad is told).
  virtual bool detect();
};
