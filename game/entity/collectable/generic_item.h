#pragma once
// The plain carried object (mission objects, junk, trade goods), which has
// only the collectable's properties and cannot be used; and the key, a
// generic item used on a target. A key carries no code of its own: its Tag
// Name is the code, and a door or container whose Tag Name is the same
// takes it for its key. The target decides what the key does; the key is
// never used up.

#include <cstdint>

#include "game/entity/collectable/collectable.h"

class GenericItem : public Collectable {
 public:
  class ClassTypeGenericItem : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "GenericItem"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeGenericItem classType;

  GenericItem();

  ClassType& getClassType() override { return classType; }
  // Listed with the miscellaneous items.
  std::int32_t getInventoryCategory() override { return 0; }
};

class Keys : public GenericItem {
 public:
  class ClassTypeKeys : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "Keys"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeKeys classType;

  Keys();

  ClassType& getClassType() override { return classType; }
  String getUseAction() override { return "useOn"; }
  bool needsUseTarget() override { return true; }
  bool isKey() override { return true; }
  bool isUsable() override { return true; }
  // The target's use by the same user with this key; its answer unchanged.
  // Another key (or this one) does nothing with it (flag 64).
  ActionResult use(EntityHandle user, EntityHandle target) override;
};
