#pragma once
// The brain every actor carries in its "Attached" link. So far the least of
// it: an entity that says it is an AI brain; its demeanours, perception and
// reactions come with the AI.

#include "game/entity/entity.h"

class BaseAI : public Entity {
 public:
  class ClassTypeBaseAI : public Entity::ClassType {
   public:
    // addToWorld: BaseAI::createInWorld, else BaseAI::create.
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "BaseAI"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeBaseAI classType;

  // A new brain, not in the World.
  static BaseAI* create();
  // A new brain with an entry in the World's entity table, its defaults
  // set and told it was created.
  static BaseAI* createInWorld();

  BaseAI();

  ClassType& getClassType() override { return classType; }
  bool isAI() override { return true; }
};
