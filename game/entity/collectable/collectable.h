#pragma once
// A collectable: anything that can be carried. It is a stack of Count
// items of one kind, with a weight each; stacks split into entities of
// their own and merge with like stacks, and a unique item never stacks.
// While equipped in its slot it lends its Effect to the actor, and a broken
// one can be repaired with the repair skill.

#include <cstdint>

#include "game/core/attributes.h"
#include "game/entity/entity.h"

class Collectable : public Entity {
 public:
  class ClassTypeCollectable : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "Collectable"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeCollectable classType;

  Collectable();

  ClassType& getClassType() override { return classType; }
  // The Entity's defaults, then the Internal Name "Unnamed Collectable", the
  // transient map flag and the stack's defaults (one item).
  void initDefaults() override;
  bool isCollectable() override { return true; }

  // Takes count items off the stack into an entity of their own (the item
  // itself for a unique item, or when every item goes); the null handle for
  // a count below 1.
  EntityHandle split(std::int32_t count) override;
  // Moves count items of a like stack into this one; the emptied stack is
  // destroyed.
  bool merge(EntityHandle other, std::int32_t count) override;
  // Not unique, a collectable of the same names, type, tag and file, neither
  // broken nor active, with the same rounds loaded.
  bool canMergeWith(EntityHandle other) override;
  bool canBeRemoved() override { return removable; }
  void setCanBeRemoved(bool on) override { removable = on; }
  bool isUnique() override { return unique; }
  void setUnique(bool on) override { unique = on; }
  // Every primary stat at least the required one (negatives count as 0).
  bool meetsRequirements(const Attributes& user) override;
  const Stats& getRequiredStats() override { return requirements.stats; }
  std::int32_t getCount() override { return count; }
  void setCount(std::int32_t value) override { count = value; }
  std::int32_t getNonLootableCount() override { return nonLootableCount; }
  void setNonLootableCount(std::int32_t value) override { nonLootableCount = value; }
  bool isLootable() override { return lootable; }
  std::int32_t getValueBase() override { return valueBase; }
  std::int32_t getRankRequired() override { return rankRequired; }
  // The weight of the lootable items.
  float getWeight() override;
  // Lends the Effect to an actor that may equip the item, once, when the
  // slot is its kind's: the armour slot (2) for armour, a hand otherwise.
  void onEquip(EntityHandle actor, std::int32_t slot) override;
  // Takes the lent Effect back.
  void onUnequip(EntityHandle actor) override;
  // "repair" on a broken item: the user's repair skill rolled, with its
  // critical chance; any other skill does nothing.
  ActionResult applySkill(const String& skill, EntityHandle user, EntityHandle item) override;
  bool acceptsSkill(const String& skill) override { return skill == "repair"; }
  // Any item may be used by anyone; the kinds refine it.
  bool canBeUsedBy(EntityHandle, EntityHandle) override { return true; }

  void stream(EntityStream& stream) override;

  bool unique = false;
  bool removable = true;
  bool beenApplied = false;
  float weight = 0.0f;
  std::int32_t count = 1;
  std::int32_t nonLootableCount = 0;
  bool lootable = true;
  std::int32_t valueBase = 0;
  std::int32_t rankRequired = 0;
  Attributes requirements;
  Attributes effect;
};

// The damage rating of an explosive weapon or trap, which is also what
// using it up as an explosive answers: (damage radius x 0.5 + 1) x the most
// damage, truncated toward zero.
std::int32_t explosiveDamageRating(float damageRadius, std::int32_t maxDamage);
