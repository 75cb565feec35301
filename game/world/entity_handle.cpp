#include "game/world/entity_handle.h"

#include "game/entity/entity.h"
#include "game/world/world.h"

namespace {

// What a handle resolves to while no World exists (before start-up, after
// shutdown): a null entity of its own, so that resolution still never
// answers a null pointer.
Entity* detachedNullEntity() {
  static Entity* entity = [] {
    auto* e = new Entity;
    e->nullFlag = 1;
    e->offMap = 1;
    e->pendingRemoval = 1;
    return e;
  }();
  return entity;
}

}  // namespace

EntityHandle EntityHandle::fromEntity(const Entity* entity) {
  if (entity == nullptr || theWorld == nullptr) return EntityHandle();
  const auto& entries = theWorld->entities;
  if (entity->entryIndex >= entries.size()) return EntityHandle();
  return EntityHandle(entries[entity->entryIndex].serial, entity->entryIndex);
}

Entity* EntityHandle::get() {
  World* world = theWorld;
  if (world != nullptr && index < world->entities.size() && world->entities[index].serial == serial)
    return world->entities[index].entity;
  clear();
  return world != nullptr ? world->nullEntity : detachedNullEntity();
}

bool EntityHandle::isValid() const {
  const World* world = theWorld;
  if (world == nullptr || index == 0 || index >= world->entities.size()) return false;
  const World::EntityEntry& entry = world->entities[index];
  // A free entry holds the null entity; a handle that happens to carry its
  // serial (one read from a damaged file) names nothing.
  return entry.serial == serial && entry.entity != world->nullEntity;
}
