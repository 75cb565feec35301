// What the base Entity does itself: its class object and creation, the
// defaults, the re-arming after a load, destruction, the two think clocks,
// relations and visibility, error reports and texts, ownership, and the
// simple answers it builds from other operations. The sequence script is in
// entity_sequence.cpp, drawing in entity_draw.cpp, the streamed fields in
// entity_fields.cpp.

#include "game/entity/entity.h"

#include <cstdarg>

#include "engine/map/map_searches.h"
#include "engine/report/error_record.h"
#include "game/core/actor_status.h"
#include "game/core/attributes.h"
#include "game/entity/collectable/weapon_mode.h"
#include "game/entity/entity_class_flags.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"

namespace {

// The records an entity hands out when it has none of its own: one each,
// shared by every entity and every call.
const Stats emptyStats;
const Attributes emptyAttributes;
const ActorStatus emptyActorStatus;
const WeaponMode emptyWeaponMode;

// Error reports are shown in cyan, alpha first.
constexpr std::uint32_t errorColour = 0xFF00FFFFu;

// The longest text reportError formats.
constexpr std::size_t maxErrorText = 2047;

}  // namespace

Entity::ClassType Entity::classType;

Entity::ClassType::~ClassType() = default;

Entity* Entity::ClassType::create(bool addToWorld) const { return finishCreate(new Entity, addToWorld); }

String Entity::ClassType::getName() const { return "Entity"; }

std::uint32_t Entity::ClassType::getFlags() const { return entityClassFlags("Entity"); }

Entity* Entity::finishCreate(Entity* entity, bool addToWorld) {
  const bool inWorld = addToWorld && theWorld != nullptr;
  // A full table refuses the entity: it is not made, and the caller gets
  // no entity, as for a class it does not know.
  if (inWorld && !theWorld->allocateEntity(entity)) {
    delete entity;
    return nullptr;
  }
  entity->initDefaults();
  if (inWorld) entity->onCreated();
  return entity;
}

namespace {

// Every entity starts with its class's name: one shared block, not a new
// one per entity made.
const String& entityClassName() {
  static const String name("Entity");
  return name;
}

const String& defaultInternalName() {
  static const String name("No Name");
  return name;
}

}  // namespace

Entity::Entity() : className(entityClassName()) {}

Entity::~Entity() = default;

// ---- Life cycle ----

void Entity::initDefaults() {
  handle = EntityHandle::fromEntity(this);
  overridden = 0;
  BaseEntity::initDefaults();
  nextGameThink_ = 0;
  playerIndex = 0;
  nextEngineThink_ = 0.0f;
  mirrorThinkTimes();
  drawFlags = 0;
  hidden = 0;
  visibleQueryStamp = -1;
  pendingSound = -1;
  lightCacheTick = -1;
  lightCacheValue = 1.0f;
  internalName = defaultInternalName();
  overlay = EntityHandle();
  vehicle = EntityHandle();
  broken = 0;
}

void Entity::postLoad() {
  World* world = theWorld;
  if (world == nullptr) return;
  if (offMap == 0 && !tagName.isEmpty()) world->addTag(tagName, handle);
  // The trap learns again whom it guards.
  if (trap.isValid()) trap.get()->setTrapOwner(EntityHandle(), handle);
}

void Entity::postLoadOnce() {
  if (postLoaded != 0) return;
  postLoaded = 1;
  postLoad();
}

// Destroys what the entity owns, takes it out of the tag map and the map,
// and queues it for deletion. An off-map entity (the null entity among
// them) is never destroyed, and an entity is destroyed once: owned links
// that loop back (from damaged data) end here.
void Entity::destroy() {
  if (offMap != 0 || destroying != 0) return;
  destroying = 1;
  EntityHandleList owned;
  getOwnedEntities(owned);
  for (EntityHandle& item : owned) item.get()->destroy();
  World* world = theWorld;
  if (world == nullptr) return;
  world->removeTag(tagName, handle);
  MapManager& map = world->mapManager();
  map.invalidateObject(this);
  map.removeObject(this);
  EntityHandle own = handle;
  world->removeEntity(own);
}

void Entity::remove(const String&) { destroy(); }

// Every entity whose box meets this one's is removed.
void Entity::explode() {
  if (offMap != 0 || theWorld == nullptr) return;
  ListCollision search(box, this);
  theWorld->mapManager().search(search);
  for (MapObjectCore* object : search.results) {
    auto* entity = dynamic_cast<Entity*>(MapEntity::fromObject(object));
    if (entity != nullptr) entity->remove("explode");
  }
}

// ---- Think clocks ----

void Entity::updateThinks() {
  World* world = theWorld;
  if (world == nullptr) return;
  if (nextEngineThink_ != 0.0f && !(nextEngineThink_ > world->tickTime)) {
    setNextEngineThink(0.0f);
    think();
  }
  if (nextGameThink_ != 0 && nextGameThink_ <= world->gameTime) {
    setNextGameThink(0);
    gameThink();
  }
}

void Entity::setNextEngineThink(float seconds) {
  nextEngineThink_ = seconds;
  mirrorThinkTimes();
}

void Entity::setNextGameThink(std::int64_t milliseconds) {
  nextGameThink_ = milliseconds;
  mirrorThinkTimes();
}

std::int64_t Entity::gameTimeWithinReach(std::int64_t time, std::int64_t reach) {
  if (time == 0 || time <= reach) return time;
  return reach != 0 ? reach : -1;
}

void Entity::keepGameThinkWithin(std::int64_t reach) {
  const std::int64_t think = gameTimeWithinReach(nextGameThink_, reach);
  if (think != nextGameThink_) setNextGameThink(think);
}

void Entity::mirrorThinkTimes() {
  World* world = theWorld;
  // Only the entry that holds this entity: one made outside the table, or
  // read for an entry not yet filled, has none.
  if (world == nullptr || entryIndex >= world->entities.size()) return;
  World::EntityEntry& entry = world->entities[entryIndex];
  if (entry.entity == this) entry.mirrorThinkTimes(*this);
}

// ---- Relations and visibility ----

std::int32_t Entity::getRelationTo(EntityHandle other) {
  if (usesDriverRelations() && playerIndex == 0) {
    EntityHandle driver = getDriver();
    if (driver.isValid()) return driver.get()->getRelationTo(other);
  }
  Entity* target = other.get();
  if (target->usesDriverRelations() && target->playerIndex == 0) {
    EntityHandle driver = target->getDriver();
    if (driver.isValid()) target = driver.get();
  }
  World* world = theWorld;
  if (world == nullptr || !handle.isValid() || !target->handle.isValid()) return 0;
  const Player* mine = world->getPlayer(playerIndex);
  const Player* theirs = world->getPlayer(target->playerIndex);
  // A human side sees an AI side as that side sees it.
  if (mine != nullptr && mine->isHuman() && theirs != nullptr && theirs->isAI())
    return world->getPlayerAlignment(target->playerIndex, playerIndex);
  return world->getPlayerAlignment(playerIndex, target->playerIndex);
}

std::int32_t Entity::checkVisibility(EntityHandle target, bool usePerception, bool ignoreHiding) {
  Entity* other = target.get();
  // An actor switched off (a squad its controller holds off the map until
  // a script brings it in) is nowhere: from where it last stood it neither
  // sees, nor is seen, nor lies there as a corpse to be seen.
  if (!isActive() || !other->isActive()) return 0;
  if (other->isDead()) return 1;
  if (other->isHidden() && !other->isFriendTo(handle) && !ignoreHiding) return 0;
  std::int32_t sensed = 0;
  if (usePerception) {
    const float perception = static_cast<float>(getAttributes().stats[Stats::perception]);
    if (perception >= 1.0f) {
      const float dx = other->position.x - position.x;
      const float dy = other->position.y - position.y;
      const float dz = other->position.z - position.z;
      const float reach = 1.2f * perception;
      if (dy > -1.0f && dy < 2.5f && dx * dx + dy * dy + dz * dz < reach * reach) sensed = 2;
    }
  }
  if (theWorld != nullptr && theWorld->lineOfSight(handle, target)) return 1;
  return sensed;
}

// ---- Errors and texts ----

void Entity::reportError(const char* format, ...) {
  String text;
  va_list args;
  va_start(args, format);
  String::vformat(text, format, args);
  va_end(args);
  if (text.length() > maxErrorText) text = text.substr(0, maxErrorText);
  onError(className + ": " + displayName + ": " + text);
}

void Entity::onError(const String& message) {
  // The text is data (names, paths): it goes in as an argument, never as
  // the format.
  reportWarning("game/entity/entity", 1297, "%s", message.text());
  postWorldMessage(handle, message, errorColour);
}

void Entity::notifyListener(const String& text, std::uint32_t colour) {
  if (theWorld == nullptr || theWorld->worldHandler == nullptr) return;
  theWorld->worldHandler->onEntityText(handle, text, colour);
}

void Entity::postMessage(const String& text, std::int32_t level, std::uint8_t popUp, std::uint32_t colour) {
  if (theWorld == nullptr || theWorld->worldHandler == nullptr) return;
  theWorld->worldHandler->onEntityMessage(handle, level, text, popUp, colour);
}

// ---- Ownership ----

void Entity::getOwnedEntities(EntityHandleList& owned) {
  if (trap.isValid()) owned.push_back(trap);
  // The overlay shows on this entity only: it goes with it rather than
  // playing on over the place where it stood.
  if (overlay.isValid()) owned.push_back(overlay);
}

bool Entity::ownsEntity(EntityHandle other) {
  if (!other.isValid()) return false;
  EntityHandleList owned;
  getOwnedEntities(owned);
  for (const EntityHandle& item : owned)
    if (item == other) return true;
  return false;
}

EntityHandle Entity::splitWhole(std::int32_t count) {
  EntityHandle part = split(count);
  if (part.isNull() && count >= getCount() && getCount() >= 1) part = handle;
  return part;
}

void Entity::markReachable() {
  reachable = 1;
  EntityHandleList owned;
  getOwnedEntities(owned);
  for (EntityHandle& item : owned) {
    Entity* entity = item.get();
    if (entity->reachable == 0) entity->markReachable();
  }
}

// ---- Checksums ----

bool Entity::writeChecksumFields(BOStream& output) {
  EntityStream stream;
  return stream.writeUntagged(*this, output);
}

bool Entity::addToChecksum(BOStream& output) {
  output << position.x << position.y << position.z;
  output << spriteName;
  output << sequenceIndex << sequenceFrame;
  output << playerIndex;
  return true;
}

// ---- Answers built from other operations ----

const Stats& Entity::getRequiredStats() { return emptyStats; }

bool Entity::breakItem() {
  if (broken) return false;
  broken = 1;
  return true;
}

bool Entity::repairItem() {
  if (!broken) return false;
  broken = 0;
  return true;
}

Vec3 Entity::getFacingOf(EntityHandle entity) { return entity.get()->orientation.row(2); }

bool Entity::providesSkill(const String& skill) { return skill == "None"; }

bool Entity::hasItemTagged(const String& tag) { return holdsItemTagged(tag) || findItemTagged(tag); }

bool Entity::hasItem(EntityHandle item) { return isEquipped(item) || containsItem(item); }

const Attributes& Entity::getAttributes() { return emptyAttributes; }
const Attributes& Entity::getBaseAttributes() { return emptyAttributes; }
const Attributes& Entity::getModifierAttributes() { return emptyAttributes; }
const Attributes& Entity::getCurrentAttributes() { return emptyAttributes; }
const ActorStatus& Entity::getActorStatus() { return emptyActorStatus; }

String Entity::getGenderName() {
  if (isMale()) return "Male";
  if (isFemale()) return "Female";
  return "Thing";
}

// A class that owns an inventory must keep it itself; the base has nowhere
// to put one, so it says so and destroys what it was given rather than
// leaking it.
void Entity::setInventoryHandle(EntityHandle inventory) {
  reportWarning("game/entity/entity", __LINE__, "destroying inv");
  inventory.get()->destroy();
}

void Entity::setBarterInventoryHandle(EntityHandle inventory) {
  reportWarning("game/entity/entity", __LINE__, "destroying inv");
  inventory.get()->destroy();
}

const WeaponMode& Entity::getWeaponMode() { return emptyWeaponMode; }

bool Entity::isTrapped() { return trap.get()->isTrap(); }

bool Entity::isOnMap() { return isFiled(); }
