#pragma once
// A switch that only works through a successful science skill use of its
// user: a plain use answers "needsScience". Intact while its sequence is
// "default" (on) or "off"; a kill whose "Death" sequence the sprite has
// breaks it for good, which the Broken flag keeps through a saved game.

#include <cstdint>

#include "game/entity/usable/switch.h"

class ScienceSwitch : public Switch {
 public:
  class ClassTypeScienceSwitch : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "ScienceSwitch"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeScienceSwitch classType;

  // The experience of a successful use: the difficulty held to this range.
  static constexpr std::int32_t minimumExperience = 25;
  static constexpr std::int32_t maximumExperience = 150;

  ScienceSwitch();

  ClassType& getClassType() override { return classType; }
  // The Switch defaults, then on.
  void initDefaults() override;
  void stream(EntityStream& stream) override;
  // The Opening and Closing ends of a plain switch do not apply.
  void onSequenceEnd() override {}
  ActionResult use(EntityHandle user, EntityHandle with) override;
  ActionResult applySkill(const String& skill, EntityHandle user, EntityHandle tool) override;
  bool acceptsSkill(const String& skill) override { return isAlive() && skill == "science"; }
  // A read sets the sprite anew, which starts "default": the Broken flag
  // tells a broken switch read back from an intact one.
  bool isAlive() override { return broken == 0 && (sequenceName == "off" || sequenceName == "default"); }
  void kill(const String& reason) override;
  void setActivated(bool value) override;

  // Subtracted from the user's science skill.
  std::int32_t scienceDifficulty = 0;
  // Set only while a science skill use runs the switch's use.
  bool scienceApplied = false;

 private:
  // "default" when on; else "off", and the overlay goes.
  void showPosition();
};
