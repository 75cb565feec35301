#pragma once
// A breakable with an on/off state, shown by its sprite ("default" on,
// "off" off), switched by switches and scripts. Broken, it goes off for
// good and kills every other entity carrying its Tag Name with the reason
// "Explode": one broken generator takes down the machines tagged with it.
// It does not blast.

#include <cstdint>

#include "game/entity/unusable/breakable.h"

class StateBreakable : public Breakable {
 public:
  class ClassTypeStateBreakable : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "StateBreakable"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeStateBreakable classType;

  StateBreakable();

  ClassType& getClassType() override { return classType; }
  // The Breakable defaults, then on.
  void initDefaults() override;
  void stream(EntityStream& stream) override;
  // Broken (and so off) before it was saved, it shows "Death" again, not
  // "off", at the end of its breaking.
  void postLoad() override;
  // Through a switch it toggles; used directly it does nothing.
  ActionResult use(EntityHandle user, EntityHandle target) override;
  void kill(const String& reason) override;
  void setActivated(bool on) override;
  bool isActivated() override { return on; }
  // Off, and "Found nothing to activate" or "Explode" for its tag group.
  void die() override;

  // ---- Fields.
  bool on = true;

 private:
  // "default" when on, else "off".
  void showSwitched();
  // "default" when on; else "off", and the overlay goes.
  void showState();
};
