#pragma once
// A book: read once, it raises one skill of its reader by an amount that
// shrinks as the skill grows (a third of what the skill lacks of 100, at
// most 15), and is used up.

#include <cstdint>
#include <vector>

#include "game/entity/collectable/collectable.h"

class Book : public Collectable {
 public:
  class ClassTypeBook : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "Book"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeBook classType;

  Book();

  ClassType& getClassType() override { return classType; }
  // The Collectable defaults, then a book of "smallGuns".
  void initDefaults() override;
  String getUseAction() override { return "read"; }
  // Taken one at a time out of the stack.
  bool isSingleUse() override { return true; }
  bool isUsable() override { return true; }
  std::int32_t getInventoryCategory() override { return 2; }
  // Reading (the target is ignored): the reader's base skill s becomes
  // s + min(max((100 - s) / 3, 0), 15), the whole of it times 1.5 with the
  // perk "comprehension"; the book is spent (one of a stack, the rest
  // kept; a single book is destroyed). A reader that is neither
  // an actor nor alive gets flag 0x80 and the book stays.
  ActionResult use(EntityHandle user, EntityHandle target) override;
  void stream(EntityStream& stream) override;

  // The 18 skill names.
  static const std::vector<String>& skillChoices();

  String skillEffected = "smallGuns";
};
