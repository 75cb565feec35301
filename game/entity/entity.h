#pragma once
// The least of the game's entities that the engine side and the World need
// so far: the internal name that identifies the entity's definition (the
// name of its entity file, for instance), its record and display names,
// whether it is a character, the World's bookkeeping of the entity and the
// operations the World's tick and leak sweep call. The entity framework
// grows here.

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

  // Back to the defaults of a new entity: the internal name "No Name", no
  // think due, its own handle from its entry; other texts keep their values.
  virtual void initDefaults();
  // Called once per entity after a mission or saved game was read.
  virtual void postLoad() {}
  // Queues the entity for deletion with the World; nothing for an entity
  // that is never filed in the map.
  virtual void destroy();
  // Runs the think whose time has come (the World's tick time).
  virtual void updateThinks();
  virtual void think() {}
  // True for characters: their texts come from the character table rather
  // than the item table.
  virtual bool isActor() const { return false; }
  virtual bool isAlive() { return false; }
  // Items in a stack; 0 for everything else.
  virtual std::int32_t getCount() { return 0; }
  // Whether the entity's map object is linked into map regions.
  virtual bool isOnMap() { return onMap != 0; }
  // Characters regain action points in real time and heal every game hour.
  virtual void regenerateActionPoints(float step) { (void)step; }
  virtual void naturalHealingTick() {}

  // The entity's entry in the World's entity table (0: none, or the null
  // entity), and whether the World has queued it for deletion.
  std::uint16_t entryIndex = 0;
  std::uint8_t pendingRemoval = 0;
  // Set on the World's null entity only: the entity every stale handle
  // resolves to.
  std::uint8_t nullFlag = 0;
  // Never filed in the map (the null entity has it).
  std::uint8_t offMap = 0;
  // Filed in the map's regions.
  std::uint8_t onMap = 0;

  EntityHandle handle;
  // The record name of the entity's stream and of its error reports.
  String className = "Entity";
  String displayName = "Object";
  // World tick time in seconds at which the think runs; 0 for none.
  float nextEngineThink = 0.0f;

 private:
  String internalName_;
};

#include "game/world/world.h"

inline void Entity::initDefaults() {
  handle = EntityHandle::fromEntity(this);
  internalName_ = "No Name";
  nextEngineThink = 0.0f;
}

inline void Entity::destroy() {
  if (offMap != 0 || theWorld == nullptr) return;
  theWorld->removeEntity(handle);
}

inline void Entity::updateThinks() {
  if (nextEngineThink != 0.0f && nextEngineThink <= theWorld->tickTime) {
    nextEngineThink = 0.0f;
    think();
  }
}
