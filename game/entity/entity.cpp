#include "game/entity/entity.h"

#include "engine/report/error_record.h"
#include "game/core/actor_status.h"
#include "game/core/attributes.h"
#include "game/entity/collectable/weapon_mode.h"
#include "game/entity/entity_class_flags.h"
#include "game/world/world.h"

namespace {

// The records an entity hands out when it has none of its own: one each,
// shared by every entity and every call.
const Stats emptyStats;
const Attributes emptyAttributes;
const ActorStatus emptyActorStatus;
const WeaponMode emptyWeaponMode;

}  // namespace

Entity::ClassType Entity::classType;

Entity::ClassType::~ClassType() = default;

Entity* Entity::ClassType::create(bool addToWorld) const {
  Entity* entity = new Entity;
  const bool inWorld = addToWorld && theWorld != nullptr;
  if (inWorld) theWorld->allocateEntity(entity);
  entity->initDefaults();
  if (inWorld) entity->onCreated();
  return entity;
}

String Entity::ClassType::getName() const { return "Entity"; }

std::uint32_t Entity::ClassType::getFlags() const { return entityClassFlags("Entity"); }

Entity::Entity() : className("Entity") {}

Entity::~Entity() = default;

void Entity::initDefaults() {
  handle = EntityHandle::fromEntity(this);
  overridden = 0;
  BaseEntity::initDefaults();
  nextGameThink = 0;
  playerIndex = 0;
  nextEngineThink = 0.0f;
  drawFlags = 0;
  hidden = 0;
  visibleQueryStamp = -1;
  pendingSound = -1;
  lightCacheTick = -1;
  lightCacheValue = 1.0f;
  internalName = "No Name";
  overlay = EntityHandle();
  vehicle = EntityHandle();
  broken = 0;
}

// Queues the entity for deletion; an off-map entity (the null entity among
// them) is never destroyed.
void Entity::destroy() {
  if (offMap || theWorld == nullptr) return;
  theWorld->removeEntity(handle);
}

void Entity::remove(const String&) { destroy(); }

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

bool Entity::isOnMap() {
  return filedBox.x0 != 0 || filedBox.z0 != 0 || filedBox.x1 != 0 || filedBox.z1 != 0;
}

void Entity::getOwnedEntities(EntityHandleList& owned) {
  if (trap.isValid()) owned.push_back(trap);
}
