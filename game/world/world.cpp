#include "game/world/world.h"

#include "engine/report/error_record.h"
#include "game/entity/entity.h"
#include "game/world/world_handler.h"

World* theWorld = nullptr;
bool savedGameStream = false;

namespace {

// The table's first growth, and the size from which it doubles.
constexpr std::size_t firstTableSize = 1000;
constexpr std::size_t doublingFrom = 501;

std::int16_t nextSerial(std::int16_t serial) { return static_cast<std::int16_t>(serial + 1); }

}  // namespace

World::World()
    // The generator is reseeded before every tick; its first state is the
    // one step from 0 rather than the wall clock, so that two runs compute
    // the same before their first tick too.
    : random(Random::kIncrement) {
  nullEntity = new Entity;
  nullEntity->nullFlag = 1;
  nullEntity->offMap = 1;
  reset();
}

World::~World() {
  // The renderer outlives the World only in name at shutdown (its managers
  // are gone): let go of it before the teardown would have it purge.
  map_.setRender(nullptr);
  clear();
  delete nullEntity;
}

void World::reset() {
  clear();
  map_.reset();
  gameTime = 1;
  tickCount = 0;
  baseSeed = 0;
  frameCount = 0;
  tickTime = 0.0001f;
  multiplayer = 0;
  resetEntities();

  players.clear();
  players.resize(2);
  players[0].name = "Scenery";
  players[1].name = "Human";
  players[1].setType(Player::typeHuman);

  for (auto& row : baseAlignment) row.fill(0);
  for (int team = 0; team < teamCount; ++team) baseAlignment[team][team] = 10;
  baseAlignment[0][0] = -10;
  alignment = baseAlignment;

  speechDictionary.clear();
}

void World::clear() {
  // Entities queued for deletion first, so the sweep below sees each live
  // entity once.
  drainRemovalQueue();
  for (std::size_t i = 1; i < entities.size(); ++i) {
    Entity* entity = entities[i].entity;
    if (entity != nullEntity && entity != nullptr) delete entity;
  }
  entities.clear();
  freeEntry = 0;
  map_.clear();
}

// --- The entity table.

void World::resetNullEntity() {
  // The null entity keeps none of what a stale handle wrote to it.
  nullEntity->entryIndex = 0;
  nullEntity->pendingRemoval = 1;
  nullEntity->nullFlag = 1;
  nullEntity->offMap = 1;
  if (entities.empty()) entities.resize(1);
  entities[0] = EntityEntry{nullEntity, 0, 0};
}

void World::resetEntities() {
  freeEntry = 0;
  entities.resize(1);
  resetNullEntity();
}

void World::growEntityTable() {
  const std::size_t n = entities.size();
  std::size_t size = n >= doublingFrom ? 2 * n : firstTableSize;
  if (size > maxEntities) size = maxEntities;
  if (size <= n) return;
  entities.resize(size, EntityEntry{nullEntity, 0, 0});
  // New entries join the free list in ascending order.
  freeEntry = static_cast<std::uint16_t>(n);
  for (std::size_t i = n; i < size; ++i)
    entities[i].nextFree = i + 1 < size ? static_cast<std::uint16_t>(i + 1) : 0;
}

void World::allocateEntity(Entity* entity) {
  if (entity == nullptr) return;
  if (entities.empty()) resetEntities();
  if (freeEntry == 0) growEntityTable();
  if (freeEntry == 0 || freeEntry >= entities.size()) {
    reportFatal("world-entities", 142, "Invalid entity allocation index");
    return;
  }
  const std::uint16_t index = freeEntry;
  EntityEntry& entry = entities[index];
  entity->entryIndex = index;
  freeEntry = entry.nextFree;
  entry.nextFree = 0;
  entry.entity = entity;
}

void World::removeEntity(EntityHandle& handle) {
  if (!handle.isValid()) return;
  EntityEntry& entry = entities[handle.index];
  Entity* entity = entry.entity;
  if (entity->pendingRemoval != 0) return;
  removalQueue.push_back(entity);
  entity->pendingRemoval = 1;
  entry.serial = nextSerial(entry.serial);
}

void World::drainRemovalQueue() {
  while (!removalQueue.empty()) {
    Entity* entity = removalQueue.front();
    removalQueue.pop_front();
    if (entity == nullptr || entity == nullEntity || entity->entryIndex == 0) continue;
    const std::uint16_t index = entity->entryIndex;
    delete entity;
    if (index >= entities.size()) continue;
    EntityEntry& entry = entities[index];
    entry.entity = nullEntity;
    entry.serial = nextSerial(entry.serial);
    entry.nextFree = freeEntry;
    freeEntry = index;
  }
}

void World::getAllEntities(std::vector<EntityHandle>& out) const {
  for (std::size_t i = 0; i < entities.size(); ++i)
    if (entities[i].entity != nullEntity) out.emplace_back(entities[i].serial, static_cast<std::uint16_t>(i));
}

// --- Tags.

void World::addTag(const String& tag, EntityHandle handle) { tags.add(tag, handle); }

void World::removeTag(const String& tag, EntityHandle handle) { tags.remove(tag, handle); }

// --- Clocks.

void World::reseedRandom() {
  random.setSeed(static_cast<std::uint32_t>(baseSeed) + static_cast<std::uint32_t>(tickCount));
}

void World::runTick() {
  reseedRandom();
  drainRemovalQueue();
  resetNullEntity();
  ++tickCount;
  const float previous = tickTime;
  // From the count, so that no error accumulates over a long mission.
  tickTime = static_cast<float>(tickCount) * tickLength;
  // The truncation makes a tick 69 or 70 ms of mission time.
  if (turnMode != 1 && turnMode != 2) gameTime += static_cast<std::int64_t>((tickTime - previous) * 1000.0f);
}

// --- Players.

Player* World::getPlayer(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= players.size()) return nullptr;
  return &players[static_cast<std::size_t>(index)];
}

std::int8_t World::getPlayerAlignment(std::int32_t a, std::int32_t b) const {
  const auto valid = [this](std::int32_t i) { return i > 0 && static_cast<std::size_t>(i) < players.size(); };
  if (!valid(a) || !valid(b)) return 0;
  if (a == b) return 10;
  const std::uint16_t teamA = players[static_cast<std::size_t>(a)].team;
  const std::uint16_t teamB = players[static_cast<std::size_t>(b)].team;
  // A team number past the nine teams (a damaged file) counts as none.
  if (teamA == 0 || teamB == 0 || teamA >= teamCount || teamB >= teamCount) return -10;
  return alignment[teamA][teamB];
}

// --- Stand-ins.

bool World::lineOfSight(EntityHandle viewer, EntityHandle target) {
  if (!viewer.isValid() || !target.isValid()) return false;
  return answers.lineOfSight;
}

std::int32_t World::canAnySee(const Player* player, const EntityHandleList& viewers, EntityHandle target,
                              bool targetMustBeAlive) {
  (void)viewers;
  (void)target;
  (void)targetMustBeAlive;
  if (player == nullptr) return 1;
  return answers.canAnySee;
}

float World::getLightIndex(Entity* entity) {
  (void)entity;
  return answers.lightIndex;
}

void World::startCombat(EntityHandle instigator, bool force) {
  (void)force;
  answers.combatStarts.push_back(instigator);
}

// --- Messages.

void World::showLogMessage(const String& text, std::int32_t level, std::int32_t argument,
                           std::uint32_t colour) {
  if (worldHandler == nullptr) return;
  worldHandler->onMessage(text, level, static_cast<std::uint8_t>(argument), colour);
}
