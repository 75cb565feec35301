#include "game/world/entity_handle.h"

#include "game/entity/entity.h"
#include "game/world/world.h"

EntityHandle EntityHandle::fromEntity(const Entity* entity) {
  if (entity == nullptr || theWorld == nullptr) return EntityHandle();
  const auto& entries = theWorld->entities;
  if (entity->entryIndex >= entries.size()) return EntityHandle();
  return EntityHandle(entries[entity->entryIndex].serial, entity->entryIndex);
}

Entity* EntityHandle::detachedNullEntity() {
  static Entity* entity = [] {
    auto* e = new Entity;
    e->nullFlag = 1;
    e->offMap = 1;
    e->pendingRemoval = 1;
    return e;
  }();
  return entity;
}

bool EntityHandle::isValid() const {
  const World* world = theWorld;
  if (world == nullptr || index == 0 || index >= world->entities.size()) return false;
  const World::EntityEntry& entry = world->entities[index];
  // A free entry holds the null entity; a handle that happens to carry its
  // serial (one read from a damaged file) names nothing.
  return entry.serial == serial && entry.entity != world->nullEntity;
}
