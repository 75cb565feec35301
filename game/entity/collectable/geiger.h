#pragma once
// A geiger counter: switched on and off in the active hand. While one that
// is on is held, the carrier's radiation doses click (the carrier plays the
// clicks). A geiger used from anywhere but the active hand reports what it
// would show but keeps its state; putting it away switches it off.

#include <cstdint>

#include "game/entity/collectable/collectable.h"

class Geiger : public Collectable {
 public:
  class ClassTypeGeiger : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "Geiger"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeGeiger classType;

  Geiger();

  ClassType& getClassType() override { return classType; }
  // The Collectable defaults, then off.
  void initDefaults() override;
  String getUseAction() override { return "use"; }
  bool isUsable() override { return true; }
  bool isGeiger() override { return true; }
  // On: "itemOff" with flag 1. Off: "geigerOn" with the user as the
  // subject and its rad points as the amount. The key is chosen from the
  // old state; only a geiger in the user's active hand then switches. A
  // user that is neither an actor nor alive gets flag 0x80.
  ActionResult use(EntityHandle user, EntityHandle target) override;
  // Switches off for an actor. It replaces the lent-Effect hook: a geiger
  // lends nothing.
  void onUnequip(EntityHandle actor) override;
  // The action points of "activate".
  std::int32_t activate(EntityHandle user) override;
  // A geiger that is on never stacks.
  bool isArmed() override { return on; }

  // Not streamed: a geiger read from a file is off.
  bool on = false;
};
