#pragma once
// The marker of a sneaking actor: while it exists the actor is sneaking.
// The actor makes it when the sneak starts, attaches it to itself and
// destroys it when the sneak ends. So far the least of it: an entity that
// is never on the map and does nothing; what it shows comes with the world
// objects.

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

  // A new marker with a slot in the World; null when none could be made.
  static Sneak* create();

  Sneak();

  ClassType& getClassType() override { return classType; }
};
