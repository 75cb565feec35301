#pragma once
// The least of the game's entities that the engine side needs so far: the
// internal name that identifies the entity's definition (the name of its
// entity file, for instance), whether it is a character, and the World's
// bookkeeping of the entity. The entity framework grows here.

#include <cstdint>

#include "engine/string/string.h"
#include "game/world/entity_handle.h"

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

  // Appends the items the entity holds (an actor's or a container's
  // inventory); nothing by default.
  virtual void getItems(EntityHandleList& items) { static_cast<void>(items); }

  // The entity's entry in the World's entity table (0: none, or the null
  // entity), and whether the World has queued it for deletion.
  std::uint16_t entryIndex = 0;
  std::uint8_t pendingRemoval = 0;
  // Set on the World's null entity only: the entity every stale handle
  // resolves to.
  std::uint8_t nullFlag = 0;
  // Never filed in the map (the null entity has it).
  std::uint8_t offMap = 0;

 private:
  String internalName_;
};
