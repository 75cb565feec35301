#pragma once
// The skill tools: items that carry a skill to a target. A lockpick carries
// "lockpick", a repair object "repair" and a skill consumable the skill its
// Item Type names ("firstAid", "doctor" or "repair"). Using one asks the
// target to apply the skill on the user's behalf (applySkill with the tool
// as the item); the target decides what happens and answers for itself.
// The tools are not used up by that: a skill consumable counts its uses
// down when the healing it serves asks it (its own applySkill).

#include <cstdint>
#include <vector>

#include "game/entity/collectable/collectable.h"

// What the three tools share: the use that passes their skill on, and the
// skill they answer for.
class SkillTool : public Collectable {
 public:
  // Placeable items, listed with the books and consumables.
  std::int32_t getInventoryCategory() override { return 2; }
  String getUseAction() override { return "useOn"; }
  bool needsUseTarget() override { return true; }
  bool isUsable() override { return true; }
  // A user that is neither an actor nor alive cannot do it (flag 32);
  // otherwise the target's applySkill(skill, user, this tool) answers,
  // unchanged.
  ActionResult use(EntityHandle user, EntityHandle target) override;
  bool providesSkill(const String& skill) override { return skill == toolSkill(); }

 protected:
  // The skill the tool carries.
  virtual String toolSkill() = 0;
  // A result that names the tool, with no flag yet.
  ActionResult toolResult();
};

class Lockpick : public SkillTool {
 public:
  class ClassTypeLockpick : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "Lockpick"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeLockpick classType;

  Lockpick();

  ClassType& getClassType() override { return classType; }
  void initDefaults() override;
  void stream(EntityStream& stream) override;

  // Stored and streamed for the designers; no rule reads it yet.
  bool electronic = false;

 protected:
  String toolSkill() override { return "lockpick"; }
};

class RepairObject : public SkillTool {
 public:
  class ClassTypeRepairObject : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "RepairObject"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeRepairObject classType;

  RepairObject();

  ClassType& getClassType() override { return classType; }
  void initDefaults() override;
  // Listed with the plain items.
  std::int32_t getInventoryCategory() override { return 0; }
  // Whatever is asked, it reports itself used up (key "itemUsedUp",
  // flags 0): it has no count of uses.
  ActionResult applySkill(const String& skill, EntityHandle user, EntityHandle item) override;
  std::int32_t getRepairAmount() override { return difficulty; }
  void stream(EntityStream& stream) override;

  // "Difficulty": stored, streamed and answered; nothing asks for it yet.
  std::int32_t difficulty = 0;

 protected:
  String toolSkill() override { return "repair"; }
};

class SkillConsumable : public SkillTool {
 public:
  class ClassTypeSkillConsumable : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "SkillConsumable"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeSkillConsumable classType;

  SkillConsumable();

  ClassType& getClassType() override { return classType; }
  // The Collectable defaults, then one use of one.
  void initDefaults() override;
  // Spends a use, whatever the arguments; "itemUsedUp" (flags 0) once none
  // is left. The count goes on below zero if the item is asked again.
  ActionResult applySkill(const String& skill, EntityHandle user, EntityHandle item) override;
  // The action points of the skill action its Item Type names.
  std::int32_t activate(EntityHandle user) override;
  // Its skill while a use is left: a kit whose uses are gone (an edited
  // file, or one asked past its last) heals nobody.
  bool providesSkill(const String& skill) override {
    return remainingUses > 0 && SkillTool::providesSkill(skill);
  }
  // The uses left and the full count, in the places of a weapon's rounds,
  // so that items with different uses left never stack.
  std::int32_t getAmmoCount() override { return remainingUses; }
  std::int32_t getMagazineSize() override { return numberOfUses; }
  // The Collectable fields first, then the skill (the Item Type a second
  // time, as "skillType") and the two counts.
  void stream(EntityStream& stream) override;

  // "None", "firstAid", "doctor", "repair".
  static const std::vector<String>& skillTypeChoices();

  std::int32_t numberOfUses = 1;
  std::int32_t remainingUses = 1;

 protected:
  String toolSkill() override { return itemType; }

 private:
  // A skill none of the three, or no use left: warned of as it is read.
  void warnOfUselessSettings();
};
