// The entity table: allocation with growth through the free list, removal
// with deferred deletion, the null entity, and the leak sweep at mission end.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

#include "engine/map/map_searches.h"
#include "engine/math/saturating.h"
#include "engine/report/error_record.h"
#include "game/entity/entity.h"
#include "game/world/world.h"

namespace {

// The table's first growth, and the size from which it doubles.
constexpr std::size_t firstTableSize = 1000;
constexpr std::size_t doublingFrom = 501;

std::int16_t nextSerial(std::int16_t serial) { return static_cast<std::int16_t>(serial + 1); }

// The free entries that growth appends, each linked to the next and the
// last ending the list: a forward range, so that the table writes each
// entry once, in place, without a check of its room per entry.
class NewFreeEntries {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = World::EntityEntry;
  using difference_type = std::ptrdiff_t;
  using pointer = const World::EntityEntry*;
  using reference = World::EntityEntry;

  NewFreeEntries(Entity* nullEntity, std::size_t index, std::size_t end)
      : nullEntity_(nullEntity), index_(index), end_(end) {}
  World::EntityEntry operator*() const {
    const std::size_t next = index_ + 1 < end_ ? index_ + 1 : 0;
    return World::EntityEntry{nullEntity_, static_cast<std::uint16_t>(next), 0, 0};
  }
  NewFreeEntries& operator++() {
    ++index_;
    return *this;
  }
  NewFreeEntries operator++(int) {
    NewFreeEntries before = *this;
    ++index_;
    return before;
  }
  bool operator==(const NewFreeEntries& other) const { return index_ == other.index_; }

 private:
  Entity* nullEntity_;
  std::size_t index_;
  std::size_t end_;
};

}  // namespace

void World::EntityEntry::fill(Entity* newEntity) {
  entity = newEntity;
  actor = newEntity->isActor() ? 1 : 0;
  mirrorThinkTimes(*newEntity);
}

void World::EntityEntry::mirrorThinkTimes(const Entity& source) {
  if (source.updateEveryTick != 0) {
    engineThinkDue = -engineThinkNever;
  } else {
    const float engine = source.nextEngineThink();
    engineThinkDue = engine != 0.0f ? engine : engineThinkNever;
  }
  const std::int64_t game = source.nextGameThink();
  gameThinkDue = game != 0 ? game : gameThinkNever;
}

void World::EntityEntry::empty(Entity* nullEntity) {
  entity = nullEntity;
  actor = 0;
  engineThinkDue = engineThinkNever;
  gameThinkDue = gameThinkNever;
}

void World::resetNullEntity() {
  // The null entity keeps none of what a stale handle wrote to it.
  nullEntity->initDefaults();
  nullEntity->className = "nullEntity";
  nullEntity->entryIndex = 0;
  // Never queued, never filed.
  nullEntity->pendingRemoval = 1;
  nullEntity->nullFlag = 1;
  nullEntity->offMap = 1;
  if (entities.empty()) entities.resize(1);
  entities[0] = EntityEntry{nullEntity, 0, 0, 0};
}

void World::resetEntities() {
  freeEntry = 0;
  entities.resize(1);
  entriesInUse = 1;
  resetNullEntity();
}

void World::growEntityTable() {
  const std::size_t n = entities.size();
  std::size_t size = n >= doublingFrom ? 2 * n : firstTableSize;
  if (size > maxEntities) size = maxEntities;
  if (size <= n) return;
  // Room for the largest table at the first growth: a later one moves no
  // record, and the pages of the room are only touched as entries are
  // used. The entities stay where they are in any case.
  if (entities.capacity() < maxEntities) entities.reserve(maxEntities);
  // New entries are free, nothing due, and join the free list in ascending
  // order.
  entities.insert(entities.end(), NewFreeEntries(nullEntity, n, size),
                  NewFreeEntries(nullEntity, size, size));
  freeEntry = static_cast<std::uint16_t>(n);
}

bool World::allocateEntity(Entity* entity) {
  if (entity == nullptr) return false;
  // A cleared World has no entry 0 until its reset; never hand that out.
  if (entities.empty()) resetEntities();
  if (freeEntry == 0) growEntityTable();
  // A full table is reached by what peers, replays and files ask to be
  // made (a squad of thousands of files, a mission of too many entities):
  // the entity is refused and its maker told, never the program ended.
  if (freeEntry == 0) {
    ++refusedEntities;
    reportWarning("world-entities", __LINE__, "The entity table is full (%u entries): %s not made",
                  static_cast<unsigned>(entities.size()), entity->className.text());
    return false;
  }
  // The free list must name a free entry: taking a live one would leave
  // its entity without an entry and give its handles to the new one. Only
  // the table's own code links the list (a stored one is checked and
  // rebuilt as it is read), so a broken list is a fault of the program.
  if (freeEntry >= entities.size() || entities[freeEntry].entity != nullEntity) {
    reportFatal("world-entities", 142, "Invalid entity allocation index");
    return false;
  }
  const std::uint16_t index = freeEntry;
  EntityEntry& entry = entities[index];
  entity->entryIndex = index;
  freeEntry = entry.nextFree;
  entry.nextFree = 0;
  entry.fill(entity);
  if (index >= entriesInUse) entriesInUse = index + 1u;
  return true;
}

void World::removeEntity(EntityHandle& handle) {
  // Valid in this World's own table, whichever World is current.
  if (handle.index == 0 || handle.index >= entities.size()) return;
  EntityEntry& entry = entities[handle.index];
  Entity* entity = entry.entity;
  if (entry.serial != handle.serial || entity == nullEntity || entity->pendingRemoval != 0) return;
  removalQueue.push_back(entity);
  entity->pendingRemoval = 1;
  entry.serial = nextSerial(entry.serial);
}

void World::drainRemovalQueue() {
  std::vector<std::uint16_t> freed;
  // A destructor may queue further entities; they are deleted in this
  // drain too, after those queued before them.
  while (!removalQueue.empty()) {
    Entity* entity = removalQueue.front();
    removalQueue.pop_front();
    if (entity == nullptr || entity == nullEntity || entity->entryIndex == 0) continue;
    const std::uint16_t index = entity->entryIndex;
    // Its destroy took it off the map, but it may have thought or been
    // moved since and been filed again: the regions must not keep it.
    if (entity->isFiled()) map_.invalidateObject(entity);
    map_.removeObject(entity);
    delete entity;
    // Only the entry that holds it is freed: an entity made for an entry
    // it never took must not free a neighbour's.
    if (index >= entities.size() || entities[index].entity != entity) continue;
    releaseEntry(entities, freeEntry, index);
    if (!losCache.empty()) freed.push_back(index);
  }
  // The tick's sight results name entities by entry: an entity made in a
  // freed entry before the next tick (by a trigger, after this pass) must
  // not be answered for by the one deleted here.
  if (!freed.empty()) {
    std::sort(freed.begin(), freed.end());
    losCache.forget(freed);
  }
}

void World::releaseEntry(std::vector<EntityEntry>& table, std::uint16_t& head, std::uint16_t index) const {
  EntityEntry& entry = table[index];
  entry.empty(nullEntity);
  entry.serial = nextSerial(entry.serial);
  entry.nextFree = head;
  head = index;
}

void World::checkLeaks() {
  // Entities on the map first: destroying them takes what they own along.
  for (std::size_t i = 0; i < entities.size(); ++i) {
    Entity* entity = entities[i].entity;
    if (entity != nullEntity && entity->isOnMap()) entity->destroy();
  }
  // A computer player's controller is the player's own, never on the map:
  // it goes with the player.
  for (Player& player : players) {
    if (!player.controller.isValid()) continue;
    EntityHandle controller = player.controller;
    player.controller = EntityHandle();
    Entity* entity = controller.get();
    entity->destroy();
    if (entity->pendingRemoval == 0) removeEntity(controller);
  }
  drainRemovalQueue();
  // Whatever is left, nothing on the map owned: a leak of the mission.
  for (std::size_t i = 0; i < entities.size(); ++i) {
    Entity* entity = entities[i].entity;
    if (entity == nullEntity) continue;
    entity->destroy();
    const std::int32_t count = entity->getCount();
    worldMessage("Leak: %d x <%s> %s", count > 1 ? count : 1, entity->className.text(),
                 entity->displayName.text());
    // An entity that refuses to be destroyed (one never filed in the map)
    // would be lost with the table: the World queues it itself.
    if (entity->pendingRemoval == 0) {
      EntityHandle handle(entities[i].serial, static_cast<std::uint16_t>(i));
      removeEntity(handle);
    }
  }
  drainRemovalQueue();
  entities.clear();
  freeEntry = 0;
  entriesInUse = 1;
}

void World::getAllEntities(std::vector<EntityHandle>& out) const {
  for (std::size_t i = 0; i < entities.size(); ++i)
    if (entities[i].entity != nullEntity) out.emplace_back(entities[i].serial, static_cast<std::uint16_t>(i));
}

bool World::findOverlapping(EntityHandle handle) {
  Entity* entity = handle.get();
  // The entity's box reaching one cell deeper, so that what it stands on
  // counts (none below the lowest cell, where a box from a file may lie).
  MapBox box = entity->box;
  box.y0 = addSaturated(box.y0, -1);
  ListCollision search(box.normalised(), entity);
  map_.search(search);
  for (MapObjectCore* object : search.results)
    if (object->isPlaced() && (object->flags & overlapTypeBit) != 0) return true;
  return false;
}
