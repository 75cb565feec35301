#pragma once
// The least of the game's entities that the engine side needs so far: the
// internal name that identifies the entity's definition (the name of its
// entity file, for instance) and whether it is a character. The entity
// framework grows here.

#include "engine/string/string.h"

class Entity {
 public:
  Entity() = default;
  Entity(const Entity&) = default;
  Entity& operator=(const Entity&) = default;
  virtual ~Entity() = default;

  void setInternalName(const String& name) { internalName_ = name; }
  const String& getInternalName() const { return internalName_; }

  // True for characters: their texts come from the character table rather
  // than the item table.
  virtual bool isActor() const { return false; }

 private:
  String internalName_;
};
