#pragma once
// Armour: worn in the armour slot. Putting it on lends the wearer its
// Effect and dresses the wearer in the sprite set of the armour's type (its
// Item Type); taking it off undoes both. The wearer goes on with the
// sequence it was running.

#include <cstdint>

#include "game/entity/collectable/collectable.h"

class Armour : public Collectable {
 public:
  class ClassTypeArmour : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "Armour"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeArmour classType;

  Armour();

  ClassType& getClassType() override { return classType; }
  bool isArmour() override { return true; }
  // Armour is listed with the weapons, ammunition and traps.
  std::int32_t getInventoryCategory() override { return 1; }
  // Only in the armour slot, once: the Effect, then the armoured sprite.
  void onEquip(EntityHandle actor, std::int32_t slot) override;
  // Only when it was applied: the Effect goes, and the plain sprite comes.
  void onUnequip(EntityHandle actor) override;

  // "Armour Type" is the Item Type under another name, shown to the
  // editors only; files carry it in "Item Type".
  void stream(EntityStream& stream) override;

  // "None", "Leather", "Metal", "Environmental", "Power", "Raider",
  // "Reaver", "Mutant".
  static const std::vector<String>& armourTypeChoices();

 private:
  // Gives the wearer the sprite of its sex and type in this armour type
  // and restarts the sequence it was running.
  static void dress(Entity& wearer, const String& armourType);
};
