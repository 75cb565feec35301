#pragma once
// The hand-held remote that sets off Trigger Mines: used on a frequency,
// it detonates every armed mine of the World's trigger-mine list whose
// frequency matches, whoever laid it. It keeps no frequency of its own:
// the player picks one each time, through the same dialog and command
// that set a mine's frequency.

#include <cstdint>

#include "game/entity/collectable/collectable.h"

class TrapTrigger : public Collectable {
 public:
  class ClassTypeTrapTrigger : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "TrapTrigger"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeTrapTrigger classType;

  TrapTrigger();

  ClassType& getClassType() override { return classType; }
  String getUseAction() override { return "trigger"; }
  // The screens ask for a frequency before use.
  bool hasFrequency() override { return true; }
  bool isUsable() override { return true; }
  // Listed with the weapons and traps.
  std::int32_t getInventoryCategory() override { return 1; }
  // The action points of "Set Trap" for the user.
  std::int32_t activate(EntityHandle user) override;
  // Fires the frequency.
  void setCounter(EntityHandle user, std::int32_t value) override;
};
