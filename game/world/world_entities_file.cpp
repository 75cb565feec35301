// The Entities section of mission and saved-game files: the class-name
// table, the entry count, the free list and one class-number record per
// entry after entry 0. Little-endian throughout.
//
//   "<entity_file>" 0 "3" 0     the common header; versions 1 to 3 read
//   u32 classCount, classCount × String
//   (version 1: u32 count, count × String, read and dropped)
//   u16 entryCount              entry 0 included
//   u16 liveCount               version 3: entries holding an entity
//   u16 freeEntry
//   per entry 1 .. entryCount - 1:
//     u16 nextFree, i16 serial, the class-number record (0xFFFF: free)

#include <optional>
#include <vector>

#include "engine/gui/status.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"
#include "game/entity/entity.h"
#include "game/entity/entity_registry.h"
#include "game/world/stream_counts.h"
#include "game/world/world.h"

namespace {

constexpr const char* sectionTag = "<entity_file>";
constexpr std::int32_t sectionVersion = 3;
// Progress in thousandths: the map takes the first 200.
constexpr std::int32_t progressStart = 200;
constexpr std::int32_t progressTotal = 1000;

// Reads count Strings into names (or drops them when names is null). The
// names grow as they are read: a stream that cannot tell its size still
// ends the walk at its end.
bool readClassNames(BIStream& input, std::uint32_t count, std::vector<String>* names) {
  // A count of Strings that the bytes left cannot hold comes from a
  // damaged file.
  if (!countFits(input, count, minStringSize)) {
    input.setState(Stream::fail);
    return false;
  }
  if (names != nullptr) names->clear();
  for (std::uint32_t i = 0; i < count; ++i) {
    String name;
    input >> name;
    if (input.failed()) return false;
    if (names != nullptr) names->push_back(name);
  }
  return true;
}

}  // namespace

bool World::writeEntities(BOStream& output, Status& progress) {
  BinaryHeader(sectionTag, sectionVersion).write(output);
  buildClassNameTable();
  const std::vector<String>& names = classNameTable();
  output << static_cast<std::uint32_t>(names.size());
  for (const String& name : names) output << name;

  // Entities queued for deletion are saved as the drain at the end of the
  // tick leaves them: a game saved between a removal and the drain must
  // not bring them back when it is loaded.
  std::vector<EntityEntry> drained;
  std::uint16_t firstFree = freeEntry;
  if (!removalQueue.empty()) {
    drained = entities;
    for (Entity* entity : removalQueue) {
      if (entity == nullptr || entity == nullEntity || entity->entryIndex == 0) continue;
      const std::uint16_t index = entity->entryIndex;
      if (index < drained.size() && drained[index].entity == entity) releaseEntry(drained, firstFree, index);
    }
  }
  const std::vector<EntityEntry>& table = removalQueue.empty() ? entities : drained;

  std::int32_t live = 0;
  for (const EntityEntry& entry : table)
    if (entry.entity != nullEntity) ++live;
  // The table never grows past what 16 bits count.
  output << static_cast<std::uint16_t>(table.size()) << static_cast<std::uint16_t>(live) << firstFree;

  std::int32_t written = 0;
  for (std::size_t i = 1; i < table.size(); ++i) {
    const EntityEntry& entry = table[i];
    output << entry.nextFree << entry.serial;
    // A free entry holds the null entity, whose entry index 0 writes 0xFFFF.
    if (!writeEntityByClassIndex(output, EntityHandle(entry.serial, entry.entity->entryIndex))) return false;
    if (entry.entity != nullEntity) {
      ++written;
      progress.setProgress(progressStart + 800 * written / live, progressTotal);
    }
  }
  return !output.failed();
}

bool World::readEntities(BIStream& input, bool resolveEntityPaths, Status& progress) {
  BinaryHeader header;
  header.read(input);
  if (!(header.tag == sectionTag)) return false;
  std::uint32_t classCount = 0;
  input >> classCount;
  if (input.failed() || !readClassNames(input, classCount, &classNameTable())) return false;
  if (header.version < 2) {
    std::uint32_t oldCount = 0;
    input >> oldCount;
    if (input.failed() || !readClassNames(input, oldCount, nullptr)) return false;
  }

  std::uint16_t entryCount = 0;
  input >> entryCount;
  std::uint16_t liveCount = entryCount;
  if (header.version > 2) input >> liveCount;
  std::uint16_t storedFree = 0;
  input >> storedFree;
  if (input.failed()) return false;

  // The mission reader resets the World first; entities still here would be
  // lost with the entries the file replaces.
  for (std::size_t i = 1; i < entities.size(); ++i)
    if (entities[i].entity != nullEntity) {
      checkLeaks();
      break;
    }
  entities.assign(entryCount > 0 ? entryCount : 1, EntityEntry{nullEntity, 0, 0, 0});
  const std::size_t storedEntries = entities.size();
  entriesInUse = 1;
  // Reading an entity may make others (a "default" sequence that starts an
  // overlay): while the table is read they take entries the table grows by
  // after the stored ones, never a stored entry, which the read would then
  // overwrite. The stored free list leads the list again afterwards.
  freeEntry = 0;
  resetNullEntity();

  const std::int32_t live = liveCount > 0 ? liveCount : 1;
  const std::int32_t readRange = resolveEntityPaths ? 400 : 800;
  std::int32_t read = 0;
  // The overlays the entities start as their sprites are set wait for the
  // table to be whole: made now, each would take an entry the table grows
  // by, and a game saved and loaded again would have a larger table each
  // time until it could hold them no longer.
  struct Deferring {
    std::optional<std::vector<DeferredOverlay>>& overlays;
    explicit Deferring(std::optional<std::vector<DeferredOverlay>>& pending) : overlays(pending) {
      overlays.emplace();
    }
    ~Deferring() { overlays.reset(); }
  } deferring(deferredOverlays);
  for (std::size_t i = 1; i < storedEntries; ++i) {
    input >> entities[i].nextFree >> entities[i].serial;
    Entity* entity = nullptr;
    String storedClass;
    const bool made = readEntityByClassIndex(input, entity, static_cast<std::uint16_t>(i), &storedClass);
    if (input.failed()) {
      delete entity;
      break;
    }
    // Looked up after the read: growth for an entity made on the way moves
    // the table.
    EntityEntry& entry = entities[i];
    if (entity != nullptr) {
      entry.fill(entity);
      if (i >= entriesInUse) entriesInUse = i + 1;
      ++read;
      progress.setProgress(progressStart + readRange * read / live, progressTotal);
    } else if (!made) {
      // The entry stays empty; a saved game says so as a mission does. Its
      // serial moves on as at a removal, so that handles to the entity that
      // was lost never name whatever takes the entry later.
      reportWarning("world-entities", 264, "entity read failure: %s", storedClass.text());
      entry.serial = static_cast<std::int16_t>(entry.serial + 1);
    }
  }
  linkFreeEntriesAfter(storedFree);
  // Even a section cut short leaves a table that allocation can trust.
  repairFreeList();
  startDeferredOverlays();
  if (input.failed()) return false;

  if (resolveEntityPaths) {
    const bool savedOverride = entityOverride;
    entityOverride = true;
    std::int32_t applied = 0;
    for (std::size_t i = 1; i < entities.size(); ++i) {
      Entity* entity = entities[i].entity;
      if (entity == nullEntity) continue;
      applyEntityPathOverride(entity);
      ++applied;
      progress.setProgress(600 + 400 * applied / live, progressTotal);
    }
    entityOverride = savedOverride;
  }
  return true;
}

bool World::freeListIsValid() const {
  const std::size_t n = entities.size();
  std::size_t emptyEntries = 0;
  for (std::size_t i = 1; i < n; ++i)
    if (entities[i].entity == nullEntity) ++emptyEntries;
  // Walk the list: every link inside the table, on an empty entry, each
  // entry at most once (no cycle), and every empty entry reached.
  std::vector<bool> seen(n, false);
  std::size_t reached = 0;
  for (std::uint16_t at = freeEntry; at != 0; at = entities[at].nextFree) {
    if (at >= n || entities[at].entity != nullEntity || seen[at]) return false;
    seen[at] = true;
    ++reached;
  }
  return reached == emptyEntries;
}

void World::linkFreeEntriesAfter(std::uint16_t storedFree) {
  const std::uint16_t grown = freeEntry;
  freeEntry = storedFree;
  if (grown == 0) return;
  // To the stored list's end. A stored list that leaves the table or runs
  // round without end is broken, and rebuilt whole by the repair.
  std::uint16_t* link = &freeEntry;
  for (std::size_t steps = 0; *link != 0; ++steps) {
    if (*link >= entities.size() || steps >= entities.size()) return;
    link = &entities[*link].nextFree;
  }
  *link = grown;
}

bool World::deferOverlay(std::uint16_t owner, const String& sprite, const String& sequence,
                         const Matrix3& turned) {
  if (!deferredOverlays) return false;
  // An entity that sets its sprite again replaces the overlay it started:
  // only its last one starts.
  std::vector<DeferredOverlay>& pending = *deferredOverlays;
  if (pending.empty() || pending.back().owner != owner) pending.emplace_back();
  pending.back() = DeferredOverlay{owner, sprite, sequence, turned};
  return true;
}

void World::startDeferredOverlays() {
  if (!deferredOverlays) return;
  const std::vector<DeferredOverlay> pending = std::move(*deferredOverlays);
  deferredOverlays.reset();
  for (const DeferredOverlay& wanted : pending) {
    // An entry the read left empty (its entity failed) starts nothing.
    if (wanted.owner == 0 || wanted.owner >= entities.size()) continue;
    Entity* owner = entities[wanted.owner].entity;
    if (owner == nullEntity) continue;
    owner->startOverlay(wanted.sprite, wanted.sequence, wanted.turned);
  }
}

void World::repairFreeList() {
  if (freeListIsValid()) return;
  reportWarning("world-entities", __LINE__, "the stored list of free entities is broken; it is rebuilt");
  // Ascending, as growth links new entries.
  freeEntry = 0;
  std::uint16_t* link = &freeEntry;
  for (std::size_t i = 1; i < entities.size(); ++i) {
    if (entities[i].entity != nullEntity) continue;
    *link = static_cast<std::uint16_t>(i);
    link = &entities[i].nextFree;
  }
  *link = 0;
  // Entries in use link nowhere.
  for (std::size_t i = 1; i < entities.size(); ++i)
    if (entities[i].entity != nullEntity) entities[i].nextFree = 0;
}
