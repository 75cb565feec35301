#pragma once
// A switch: used by a character within reach, it passes the use on to every
// entity that shares its Tag Name and flips its own position. Its sprite
// runs Closed, Opening, Opened, Closing; the position changes at the moment
// of use, so a use while it is opening starts it closing.
//
// A use that a switch passes on is never passed on again: a switch that
// receives a use from a switch only flips itself, and a use that reaches a
// switch while its own passing-on runs does nothing. So switches that share
// a tag flip once each per action of the user, and a door tagged with them
// operates once.

#include <cstdint>

#include "game/entity/usable/usable.h"

class Switch : public Usable {
 public:
  class ClassTypeSwitch : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "Switch"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeSwitch classType;

  Switch();

  ClassType& getClassType() override { return classType; }
  // The Usable defaults, drawn without a sight test, off.
  void initDefaults() override;
  void stream(EntityStream& stream) override;
  // A finished "Opening" shows "Opened", a finished "Closing" "Closed".
  void onSequenceEnd() override;
  void think() override { stepSequence(); }
  bool isSwitch() override { return true; }
  ActionResult use(EntityHandle user, EntityHandle with) override;
  bool isActivated() override { return on; }
  // A sound event of the sprite's sequence: the click of the switch going
  // on while it opens, off while it closes.
  void playSound(std::int32_t code) override;

  // The switch's position.
  bool on = false;

 protected:
  // The switch use: the user must be an actor within reach and the switch
  // tagged; the tagged entities receive the use, then the switch flips.
  ActionResult switchUse(EntityHandle user, EntityHandle with);
  // The result every answer starts from: it names the switch, no flags.
  ActionResult namedResult() const;
  // The named result with the flag that turns the user away (not an actor,
  // out of reach, or the switch untagged), or with no flags for a use that
  // may go on.
  ActionResult checkedUser(EntityHandle user) const;

 private:
  // Set while this switch passes a use on.
  bool passingOn = false;
};
