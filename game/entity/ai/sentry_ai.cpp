#include "game/entity/ai/sentry_ai.h"

#include "engine/profile/profile.h"
#include "game/core/hit_chance.h"
#include "game/entity/ai/controller.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/entity/estream.h"
#include "game/world/player_relation_search.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"

SentryAI::ClassTypeSentryAI SentryAI::classType;

namespace {

// Sentry brains travel inside their members' records, which name their class.
const ClassRegistration sentryAIRegistration(SentryAI::classType);

// A sentry's pace: idle, and while it aims at a target.
constexpr float idleThinkDelay = 0.15f;
constexpr float aimingThinkDelay = 0.075f;
// Targets are rechosen at most this often, and a walk toward an
// out-of-reach user target is reordered at most this often.
constexpr float scanDelay = 0.5f;
constexpr float repathDelay = 3.0f;

bool alive(EntityHandle handle) { return handle.isValid() && handle.get()->isAlive(); }

}  // namespace

extern "C" const int kezSentryAIClassLinked = 1;

Entity* SentryAI::ClassTypeSentryAI::create(bool addToWorld) const {
  return finishCreate(new SentryAI, addToWorld);
}

std::uint32_t SentryAI::ClassTypeSentryAI::getFlags() const { return entityClassFlags("SentryAI"); }

SentryAI* SentryAI::create(bool addToWorld) { return static_cast<SentryAI*>(classType.create(addToWorld)); }

SentryAI::SentryAI() { className = "SentryAI"; }

void SentryAI::initDefaults() {
  Entity::initDefaults();
  repathTime = 0.0f;
  scanTime = 0.0f;
  mode = 0;
  World* world = theWorld;
  const float now = world != nullptr ? world->tickTime : 0.0f;
  setNextEngineThink(now + idleThinkDelay);
  clearSentryTargets();
  accuracy = 33;
  // Spread the sentries of a squad over the first second; the one draw
  // comes from the World's generator so every peer makes the same.
  if (world != nullptr) setNextEngineThink(world->tickTime + world->random.range(0.0f, 1.0f));
}

void SentryAI::stream(EntityStream& s) {
  // Only the names and the link of the Entity's fields: a sentry has no
  // place on the map, no picture and no items.
  s.group("Name");
  s.textField("Display Name", displayName, "Object", FieldFlags::classTemplate);
  s.textField("Internal Name", internalName, "No Name", 0);
  s.textField("Item Type", itemType, "None", 0);
  if (!entityOverride || entityCloning) s.textField("EntPath", entPath, "", 0);
  // The pair points at each other: when the actor pointed back before the
  // field, the actor the field now names points back after it.
  const bool pointedBack = attached.isValid() && attached.get()->attached == handle;
  s.entityField("Attached", attached, false);
  if (pointedBack && attached.isValid()) attached.get()->attached = entryIndex != 0 ? handle : EntityHandle();
  std::int64_t gameThink = nextGameThink();
  s.int64Field("NextGameThink", gameThink, 0);
  s.realField("repathTime", repathTime, 3.0f, 0);
  s.realField("scanTime", scanTime, 0.5f, 0);
  s.intField("mode", mode, 0, 0);
  s.intField("accuracy", accuracy, 33, 0);
  s.textField("location", location, "", 0);
  s.entityField("currentTarget", currentTarget, false);
  s.entityField("userTarget", userTarget, false);
  if (s.bringsValuesIn()) {
    setNextGameThink(gameThink);
    // The World clock think is not among the stored fields: a sentry read
    // back thinks at once and then keeps its own pace.
    World* world = theWorld;
    if (world != nullptr) setNextEngineThink(world->tickTime);
  }
}

bool SentryAI::isHoldingFire() { return mode == 0 && !attached.get()->isOnOverwatch(); }

bool SentryAI::isGuarding() { return mode == 1 && !attached.get()->isOnOverwatch(); }

bool SentryAI::isEngaging() { return mode == 2 || (mode != 3 && attached.get()->isOnOverwatch()); }

void SentryAI::clearSentryTargets() {
  currentTarget = EntityHandle();
  userTarget = EntityHandle();
}

void SentryAI::setSentryUserTarget(EntityHandle target, const String& where) {
  clearSentryTargets();
  userTarget = target;
  location = where;
  if (World* world = theWorld) setNextEngineThink(world->tickTime);
}

float SentryAI::gapToActor(EntityHandle other) { return entityGap(attached, other); }

void SentryAI::faceToward(const Vec3& point) {
  // The same place, or a position that is no number, leaves the facing.
  Entity* actor = attached.get();
  actor->faceAlong(point - actor->position);
}

void SentryAI::think() {
  static Profile section("Sentry");
  ProfileScope timing(section);
  World* world = theWorld;
  if (world == nullptr) return;
  Entity* actor = attached.get();
  if (!actor->isAlive()) return;
  const float now = world->tickTime;
  setNextEngineThink(now + idleThinkDelay);
  if (isHoldingFire()) return;
  // In turn-based play a sentry fires only out of its actor's turn, from
  // overwatch.
  if (world->isTurnBased() && (actor->canTakeTurn() || !actor->isOnOverwatch())) return;
  if (!actor->canAct() || actor->hasPath() || actor->isMoving()) return;
  // Asked as "not yet due" so that a stored time that is no number (a
  // damaged saved game) counts as past instead of stopping the scans for
  // good; the same for the walk below.
  if (!(now <= scanTime)) {
    scanTime = now + scanDelay;
    if (!scanForTarget()) return;
  }
  if (!alive(currentTarget)) return;
  if (!readyWeapon()) return;
  Entity* weapon = actor->getActiveItem().get();
  if (!weapon->isWeapon()) return;
  Entity* target = currentTarget.get();
  LineOfFireResult hit = getHitChance(*actor, *target);
  const bool isUserTarget = currentTarget == userTarget;
  std::int32_t chance = hit.chance;
  if ((hit.failFlags & LineOfFire::BadRange) != 0) {
    if (!isUserTarget) return;
  } else if (!alive(userTarget) && chance < accuracy) {
    return;
  }
  const float range = weapon->getModeRange(attached);
  if (range < 3.0f) hit.failFlags &= static_cast<std::uint16_t>(~LineOfFire::BadRange);
  setNextEngineThink(now + aimingThinkDelay);
  if (isUserTarget) {
    // The player chose it: whatever its chance, it is worth the shot.
    chance = 100;
    if (range < 5.0f && gapToActor(currentTarget) > range) {
      if (!(repathTime >= now)) {
        actor->moveTo(target->position, actor->getRunMode(), range, 1.0f, 0);
        repathTime = now + repathDelay;
      }
      return;
    }
  }
  if (hit.failFlags != 0 || chance < accuracy) {
    if (actor->canTakeTurn()) faceToward(target->position);
    return;
  }
  if (weapon->isAimedShot(attached)) {
    actor->attack(currentTarget, location, true);
  } else {
    actor->attack(currentTarget, String(), false);
  }
}

bool SentryAI::scanForTarget() {
  Entity* actor = attached.get();
  currentTarget = EntityHandle();
  if (isEngaging() && alive(userTarget) && actor->canSee(userTarget)) {
    currentTarget = userTarget;
    return true;
  }
  const bool guarding = isGuarding();
  if (guarding) {
    float best = 0.0f;
    for (EntityHandle attacker : attackers) {
      if (!alive(attacker) || !actor->canSee(attacker)) continue;
      const float gap = gapToActor(attacker);
      if (currentTarget.isNull() || gap < best) {
        currentTarget = attacker;
        best = gap;
      }
    }
    if (!currentTarget.isNull()) return true;
  }
  PlayerRelationSearch search(attached, actor->position, 100.0f, true, PlayerRelationSearch::Hostile);
  float best = 0.0f;
  for (EntityHandle found : search.results) {
    Entity* enemy = found.get();
    // The scenery's characters pass every relation search: a sentry of the
    // scenery would find itself, nearest of all, and its fellows there. No
    // side is its own enemy.
    if (enemy->playerIndex == actor->playerIndex) continue;
    if (!actor->canSee(found) || !enemy->isActor()) continue;
    const Vec3 offset = enemy->position - actor->position;
    const float distance = offset.x * offset.x + offset.y * offset.y + offset.z * offset.z;
    if (currentTarget.isNull() || distance < best) {
      currentTarget = found;
      best = distance;
    }
  }
  if (!alive(currentTarget)) return false;
  if (guarding) {
    // A guard only reports an enemy that has not attacked it.
    World* world = theWorld;
    if (world != nullptr && world->worldHandler != nullptr)
      world->worldHandler->onMemberNotice(world->getPlayer(actor->playerIndex), currentTarget.index,
                                          attached);
    currentTarget = EntityHandle();
  }
  return true;
}

bool SentryAI::readyWeapon() {
  Entity* actor = attached.get();
  if (!canFire() && actor->canTakeTurn() && !actor->isHand2Active() &&
      actor->getActiveItem().get()->isWeapon()) {
    actor->swapActiveHand();
    if (!canFire()) {
      actor->swapActiveHand();
      return false;
    }
  }
  if (actor->getActiveItem().get()->isAimedShot(attached) && location.isEmpty()) location = "Torso";
  return true;
}

bool SentryAI::canFire() {
  Entity* actor = attached.get();
  EntityHandle item = actor->getActiveItem();
  if (actor->canEquip(item).flags != 0) return false;
  const LineOfFireResult hit = getHitChance(*actor, *currentTarget.get());
  if (hit.failFlags == 0) return true;
  if ((hit.failFlags & LineOfFire::BadSequence) != 0) return false;
  if ((hit.failFlags & LineOfFire::BadAmmo) == 0) return true;
  const EntityHandle ammo = item.get()->getAmmoHandle(actor->getInventoryHandle().get()->getItems());
  if (!ammo.isValid()) return false;
  const std::int32_t code = actor->reload(actor->isHand2Active() ? 1 : 0, ammo).flags;
  return code == 0 || (code & 0x08) != 0;
}

void SentryAI::onSentryHit(EntityHandle attacker) {
  clearSentryTargets();
  World* world = theWorld;
  if (world != nullptr) setNextEngineThink(world->tickTime);
  Entity* actor = attached.get();
  const float range = actor->getActiveItem().get()->getModeRange(attached);
  // At least 40 units: a range that is no number (damaged item data) keeps
  // that least limit instead of a limit that no distance passes.
  const float limit = range * range > 1600.0f ? range * range : 1600.0f;
  if (!alive(attacker)) return;
  for (auto it = attackers.begin(); it != attackers.end();) {
    if (!alive(*it)) {
      it = attackers.erase(it);
      continue;
    }
    const float gap = gapToActor(*it);
    if (gap * gap > limit) {
      it = attackers.erase(it);
      continue;
    }
    if (*it == attacker) return;
    ++it;
  }
  attackers.push_back(attacker);
}
