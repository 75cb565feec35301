#pragma once
// The base of the world objects a character walks up to and uses (doors,
// switches, alarms, containers): usable, activatable, and carrying the
// "Is Reuseable" field that every one of them stores.

#include <cstdint>

#include "game/entity/entity.h"

class Usable : public Entity {
 public:
  class ClassTypeUsable : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "Usable"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeUsable classType;

  Usable();

  ClassType& getClassType() override { return classType; }
  // The Entity defaults, then reuseable.
  void initDefaults() override;
  // The Entity fields, then group "Re-Usable" with "Is Reuseable".
  void stream(EntityStream& stream) override;
  bool isUsable() override { return true; }

  // Stored and streamed; nothing consults it.
  bool isReuseable = true;
};
