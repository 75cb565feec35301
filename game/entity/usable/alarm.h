#pragma once
// An alarm: a friendly or neutral character who uses it sets it off, and
// the Controller of the player that owns it wakes that player's squad; an
// enemy who tries it breaks it. It does not animate.

#include <cstdint>

#include "game/entity/usable/usable.h"

class Alarm : public Usable {
 public:
  class ClassTypeAlarm : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "Alarm"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeAlarm classType;

  Alarm();

  ClassType& getClassType() override { return classType; }
  // The Usable defaults, drawn without a sight test, not set off.
  void initDefaults() override;
  void stream(EntityStream& stream) override;
  bool isAlarm() override { return true; }
  ActionResult use(EntityHandle user, EntityHandle with) override;
  // Whether the AI should send that character to raise the alarm: it is
  // idle and whole, and the character's side is friendly to its owner
  // (neutrals could set it off, but are not sent).
  bool canHear(EntityHandle entity) override;
  // By script: nothing for the same value or a broken alarm; setting it
  // off wakes the owner's squad, switching it back wakes nobody.
  void setActivated(bool value) override;
  bool isActivated() override { return activated; }

  // The alarm has gone off.
  bool activated = false;

 private:
  // The Controller of the owning player, if it has one, wakes its squad.
  void wakeOwner();
};
