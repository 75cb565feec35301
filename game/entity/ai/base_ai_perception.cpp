// What the brain sees and chooses: the perception scan that fills the
// visible list and tells the Controller about targets and corpses, the
// choice and rating of the Current Target, the body part of a called shot,
// standing up and lying down, and the alarm and friend finders. Every draw
// takes from the World's generator in the order written here, which every
// peer of a lockstep game repeats.

#include <algorithm>

#include "engine/map/map_entity.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_searches.h"
#include "engine/math/saturating.h"
#include "game/core/attributes.h"
#include "game/core/hit_chance.h"
#include "game/core/sprite_set_rules.h"
#include "game/core/tables.h"
#include "game/entity/ai/base_ai.h"
#include "game/entity/ai/controller.h"
#include "game/entity/ai/game_event.h"
#include "game/entity/collectable/weapon_mode.h"
#include "game/world/player_relation_search.h"
#include "game/world/world.h"

namespace {

// A draw of the World's generator as a fraction of 1.
float drawFraction(World& world) { return static_cast<float>(world.random.draw()) / 32768.0f; }

// The evaluation's own fail bit: the actor cannot use the weapon.
constexpr std::uint16_t unusableWeapon = 0x0008;

bool contains(const EntityHandleList& list, EntityHandle handle) {
  return std::find(list.begin(), list.end(), handle) != list.end();
}

}  // namespace

MapBox BaseAI::searchBox(const Vec3& centre, float radius) {
  // Map cells, four to a world unit; one more on the far side so that the
  // far end's cell is walked too, but never past the last cell (a far-off
  // position from a damaged saved game).
  auto cell = [](float units) { return truncateSaturated(units * 4.0f); };
  return MapBox{cell(centre.x - radius),
                cell(centre.y - radius),
                cell(centre.z - radius),
                nextSaturated(cell(centre.x + radius)),
                nextSaturated(cell(centre.y + radius)),
                nextSaturated(cell(centre.z + radius))};
}

bool BaseAI::checkActorAlive() {
  if (attached.get()->isAlive()) return true;
  destroy();
  return false;
}

void BaseAI::scanTargets() {
  World* world = theWorld;
  if (world == nullptr) return;
  Entity* actor = attached.get();
  const EntityHandleList seenBefore = visibleList;
  visibleList.clear();

  Vec3 centre;
  float radius = 3.0f;
  if (sleeping) {
    centre = actor->position;
  } else {
    Tables::perceptionSphere(attached, centre, radius);
  }

  PlayerRelationSearch enemies(attached, centre, radius, true, PlayerRelationSearch::Hostile);
  // A far nearest enemy (or none: the gap to the null entity) makes the
  // next look come later.
  const float gap = entityGap(attached, enemies.nearest);
  if (gap * gap > 10000.0f) {
    nextPerceptionTime = world->tickTime + 10.0f;
  } else if (gap * gap > 5000.0f) {
    nextPerceptionTime = world->tickTime + 3.0f;
  }

  // The alert is asked anew each time: an event this scan raises comes back
  // through the Controller and may alert (or calm) the brain halfway.
  for (EntityHandle target : enemies.results) {
    if (rateTarget(target) == 0.0f || !actor->canSee(target)) continue;
    visibleList.push_back(target);
    if (!hasStrongDesire() && contains(seenBefore, target)) continue;
    controller.get()->notifyEvent(GameEvent("seeTarget", attached, target, target.get()->position, 1.0f));
  }

  chooseTarget();

  const bool looter = nature == "Looter";
  if (hasStrongDesire() && !looter) return;
  PlayerRelationSearch bodies(attached, centre, radius, false,
                              looter ? PlayerRelationSearch::Any : PlayerRelationSearch::SameTeam);
  for (EntityHandle corpse : bodies.results) {
    Entity* body = corpse.get();
    if (body->isAlive()) continue;
    if (looter && !body->hasItemTagged(itemTag)) continue;
    controller.get()->notifyEvent(GameEvent("seeCorpse", attached, corpse, body->position, 1.0f));
  }
}

bool BaseAI::chooseTarget() {
  targetRating = 0.0f;
  bool keep = true;
  World* world = theWorld;
  if (attackSettled && world != nullptr && drawFraction(*world) >= 0.5f &&
      !controller.get()->hasAlertedMember()) {
    keep = false;
  }
  if (keep) {
    considerTarget(currentTarget);
    considerTarget(controller.get()->pickTarget(attached, true));
  }
  for (EntityHandle candidate : visibleList) considerTarget(candidate);
  if (!keep || targetRating == 0.0f) {
    // Nothing found leaves no rating behind either.
    currentTarget = EntityHandle();
    targetRating = 0.0f;
    return false;
  }
  // Shooting at a rider means shooting at what it rides, while that still
  // lives: a wreck would be fired on or fled from for ever, and would tell
  // the World that the fight is over while its rider lives on.
  EntityHandle ride = currentTarget.get()->vehicle;
  if (ride.isValid() && !ride.get()->nullFlag && ride.get()->isAlive()) currentTarget = ride;
  return true;
}

void BaseAI::considerTarget(EntityHandle candidate) {
  if (!candidate.get()->isAlive()) return;
  float weight = rateTarget(candidate);
  if (!attached.get()->canSee(candidate)) weight *= 0.3f;
  if (weight > 0.0f && weight > targetRating) {
    currentTarget = candidate;
    targetRating = weight;
  }
}

float BaseAI::rateTarget(EntityHandle candidate) {
  const std::int32_t relation = attached.get()->getRelationTo(candidate);
  if (relation >= 0) return 0.0f;
  Entity* target = candidate.get();
  if (target->isHidden()) return 0.0f;
  Entity* group = controller.get();
  float weight = 0.5f - 0.05f * static_cast<float>(relation) + 0.5f * proximityTo(candidate) +
                 group->getMemberPriority(candidate) / 3.0f;
  const String tag = target->getTagName();
  if (!tag.isEmpty() && tag == group->getKillTargetTag()) weight += 10.0f;
  return weight;
}

float BaseAI::proximityTo(EntityHandle other) {
  return 1.0f - length(other.get()->position - attached.get()->position) / 30.0f;
}

String BaseAI::aimedBodyPart(std::int32_t chance) {
  World* world = theWorld;
  Entity* actor = attached.get();
  const std::int32_t intelligence = actor->getAttributes().stats[Stats::intelligence];
  Entity* weapon = EntityHandle(actor->getActiveItem()).get();
  // A clever actor that passes its check shoots for the body: that is the
  // rule as the game plays it, kept as it stands. The check is drawn only
  // when the rest would aim. A shot it decides not to aim takes back the
  // aim of an earlier one: the switch outlives the shot, and the next attack
  // would be charged, and made, as a called shot at no part of the body.
  if (intelligence < 5 || chance < 50 || world == nullptr || actor->skillCheck("intelligence", 5)) {
    weapon->setTargeted(false);
    return String();
  }

  Entity* target = currentTarget.get();
  if (!weapon->setTargeted(true)) return String();
  if (actor->getActionPoints() < static_cast<float>(weapon->activate(attached))) {
    // Real time leaves the aim set; the turns take it back.
    if (world->isTurnBased()) weapon->setTargeted(false);
    return String();
  }
  const float gap = entityGap(attached, currentTarget);
  String location;
  if (gap > 15.0f) {
    Entity* theirs = EntityHandle(target->getActiveItem()).get();
    if (weapon->getModeRange(attached) < theirs->getModeRange(currentTarget))
      location = target->isHand2Active() ? "Left Arm" : "Right Arm";
  }
  if ((intelligence > 8 || gap < 2.0f) && chance > 80)
    location = drawFraction(*world) < 0.5f ? "Eyes" : "Head";
  if (EntityHandle(target->getActiveItem()).get()->getAverageDamage() > actor->getHitPoints())
    location = drawFraction(*world) < 0.5f ? "Right Leg" : "Left Leg";
  if (location.isEmpty())
    location = Tables::hitLocationName(static_cast<std::int32_t>(world->random.range(1.0f, 9.0f)));
  return location;
}

EntityHandle BaseAI::chooseAttackWeapon() {
  World* world = theWorld;
  Entity* actor = attached.get();
  EntityHandle active = actor->getActiveItem();
  if (world == nullptr || world->tickTime - lastWeaponCheck < 2.0f) return active;
  lastWeaponCheck = world->tickTime;
  Entity* target = currentTarget.get();
  EntityHandle other = actor->getOffHandItem();
  const EntityHandleList items = actor->getItems();

  // A short weapon in hand and a usable one in the other: a long other is
  // taken at once, a short one now and then.
  Entity* otherItem = other.get();
  if (otherItem->isWeapon() &&
      (evaluateWeapon(currentTarget, target->position, other, items).failFlags & unusableWeapon) == 0 &&
      active.get()->getModeRange(attached) < 5.0f) {
    if (otherItem->getModeRange(attached) > 5.0f || drawFraction(*world) < 0.3f) actor->swapActiveHand();
  }

  active = actor->getActiveItem();
  EntityHandle best = chooseBestWeapon(items);
  Entity* bestItem = best.get();
  // Only a weapon the actor carries goes into its hand: one whose pick-up
  // has just begun still lies on the map until the pick-up's frame. The
  // equip would refuse it, and the direct equip after the refusal would put
  // it in the hand while it lies there (to be taken into the pack as well
  // at that frame), the hand's own weapon dropped out of both. A later
  // check equips it from the pack.
  if (best.isValid() && !bestItem->nullFlag && contains(items, best) &&
      bestItem->getModeRange(attached) > active.get()->getModeRange(attached)) {
    const std::int32_t hand = actor->isHand2Active() ? 1 : 0;
    EntityHandle holder;
    if (actor->equipItem(best, holder, hand).flags != 0) actor->equipFromSlot(best, holder, hand, false);
  }

  active = actor->getActiveItem();
  Entity* arm = active.get();
  if (!arm->selectStrongestMode()) return active;
  if (arm->getAmmoHandle(items).get()->getCount() < 10) {
    arm->selectConeMode();
    return active;
  }
  if (!arm->isWeapon()) return active;
  String type = arm->getWeaponMode().spread;
  if (arm->getDamageRadius() > 0.0f) type = "Radius";
  if (type != "Radius" && type != "Burst" && type != "Spray" && type != "Cone") return active;

  // The hits the area attack would expect on each side: friends count
  // against it, enemies for it. Friend and foe are the actor's: the brain
  // keeps the player index it was made with, nobody's, whatever side its
  // actor joins.
  const Vec3 aim = target->position;
  const SphereSearch struck = GameEvent::radiusSearch(attached, active, aim, type);
  float sum = 0.0f;
  for (MapObjectCore* object : struck.results) {
    auto* entity = dynamic_cast<Entity*>(MapEntity::fromObject(object));
    if (entity == nullptr || !entity->isAlive() || entity == this) continue;
    const std::int32_t relation = actor->getRelationTo(entity->handle);
    if (relation == 0) continue;
    LineOfFireResult chance;
    if (type == "Spray") {
      chance = calcSprayHitChance(*actor, aim, *arm, *entity);
    } else if (type == "Radius" || (type == "Burst" && entity->handle == currentTarget)) {
      chance = calcHitChance(*actor, *entity, aim, *arm, String());
    } else {
      chance = calcAreaHitChance(*actor, aim, *arm, *entity);
    }
    if (chance.failFlags == 0)
      sum += -0.1f * static_cast<float>(relation) * static_cast<float>(chance.chance);
  }
  if (sum < 0.0f) arm->selectConeMode();
  return actor->getActiveItem();
}

LineOfFireResult BaseAI::evaluateWeapon(EntityHandle target, const Vec3& targetPosition, EntityHandle weapon,
                                        const EntityHandleList& items) {
  // Built here, not the shared default: only the unusable bit is set.
  LineOfFireResult result;
  result.chance = 0;
  result.failFlags = unusableWeapon;
  Entity* item = weapon.get();
  Entity* actor = attached.get();
  if (!item->isWeapon() || actor->canEquip(weapon).flags != 0) return result;
  // Rounds count only when the weapon would take them: the reload of a
  // weapon taken up for rounds it refuses (no room for them, a unique stack
  // that does not fit whole) is refused, the weapon is put away, and the
  // next choice would take it up again, never firing another weapon.
  EntityHandle rounds = item->getAmmoHandle(items);
  if (!item->isModeReady() && (!rounds.isValid() || rounds.get()->nullFlag || !item->canLoadAmmo(rounds)))
    return result;
  result = calcHitChance(*actor, *target.get(), targetPosition, *item, String());
  result.failFlags &= static_cast<std::uint16_t>(~unusableWeapon);
  return result;
}

EntityHandle BaseAI::chooseBestWeapon(const EntityHandleList& items) {
  Entity* actor = attached.get();
  const Vec3 aim = currentTarget.get()->position;
  World* world = theWorld;
  if (world != nullptr) {
    const float radius = footprintRadius(*actor) + 2.5f;
    SphereSearch search(actor->position, radius, searchBox(actor->position, radius));
    world->mapManager().search(search);
    for (MapObjectCore* object : search.results) {
      auto* lying = dynamic_cast<Entity*>(MapEntity::fromObject(object));
      // A vehicle's mounted gun rides on the map with it but does not lie
      // there: taken, it would be torn off the vehicle into the pack.
      if (lying == nullptr || lying == actor || !lying->isWeapon() || lying->isVehicleWeapon()) continue;
      // The search reaches further than a hand: a weapon the actor cannot
      // take from where it stands would be "picked up" to no effect at
      // every check, and the carried ones never chosen.
      if (!actor->canPickUpFromHere(lying->handle)) continue;
      // A trap the actor has spotted on it goes off at the next touch: a
      // pick-up at the next check would blow the actor up where it stands.
      if (actor->hasSpottedTrapOn(lying->handle)) continue;
      const LineOfFireResult chance = evaluateWeapon(currentTarget, aim, lying->handle, items);
      if ((chance.failFlags & unusableWeapon) != 0 || chance.chance == 0) continue;
      const EntityHandle found = lying->handle;
      actor->pickUp(found, lying->getCount());
      return found;
    }
  }
  EntityHandle best;
  std::int32_t bestChance = 0;
  for (EntityHandle item : items) {
    if (!item.get()->isWeapon()) continue;
    const LineOfFireResult chance = evaluateWeapon(currentTarget, aim, item, items);
    if ((chance.failFlags & unusableWeapon) != 0 || chance.chance < bestChance) continue;
    best = item;
    bestChance = chance.chance;
  }
  return best;
}

bool BaseAI::maybeStandUp(float distance) {
  Entity* actor = attached.get();
  if (actor->isStanding() || supressed) return false;
  Entity* weapon = EntityHandle(actor->getActiveItem()).get();
  if (weapon->getModeRange(attached) >= 5.0f && currentTarget.get()->isAlive() &&
      entityGap(attached, currentTarget) > 5.0f) {
    if (distance > 0.0f && distance <= 5.0f) return false;
    if (distance <= 0.0f && (actor->canSee(currentTarget) || actor->getActionPointFraction() < 1.0f))
      return false;
  }
  // The actor rises one step, prone to crouching or crouching to standing,
  // and only where it has room to: under too low a ceiling the order does
  // nothing, and reported as given, the move, wander or attack waiting on
  // it would never come, think after think.
  const bool room = actor->isProne() ? actor->fitsCrouchingAt(actor->position, false)
                                     : actor->fitsStandingAt(actor->position, false);
  if (!room) return false;
  actor->setStandPosture(true);
  return true;
}

bool BaseAI::maybeGoProne() {
  Entity* actor = attached.get();
  Entity* weapon = EntityHandle(actor->getActiveItem()).get();
  if (actor->isProne() || !currentTarget.get()->isAlive() || weapon->getModeRange(attached) < 5.0f)
    return false;
  const bool crouching = actor->isCrouching();
  if (actor->isStanding() && !actor->fitsCrouchingAt(actor->position, true)) return false;
  if (crouching && !actor->fitsProneAt(actor->position, true)) return false;
  if (entityGap(attached, currentTarget) < 5.0f || !actor->canSee(currentTarget)) return false;
  if (crouching && !canUseWeaponProne(actor->itemType, weapon->itemType)) return false;
  actor->setPronePosture(true);
  return true;
}

EntityHandle BaseAI::findNearestAlarm() {
  World* world = theWorld;
  if (world == nullptr) return EntityHandle();
  Entity* actor = attached.get();
  const float radius = 50.0f;
  const Vec3 centre = actor->position;
  SphereSearch search(centre, radius, searchBox(centre, radius));
  world->mapManager().search(search);
  EntityHandle best;
  float bestGap = 0.0f;
  for (MapObjectCore* object : search.results) {
    auto* alarm = dynamic_cast<Entity*>(MapEntity::fromObject(object));
    if (alarm == nullptr || !alarm->isAlarm()) continue;
    // A trap the actor has spotted on an alarm goes off at the next use:
    // that alarm is no use to it, and the next nearest is taken.
    if (actor->hasSpottedTrapOn(alarm->handle)) continue;
    const float gap = entityGap(attached, alarm->handle);
    if (!best.isValid() || gap * gap < bestGap) {
      best = alarm->handle;
      bestGap = gap * gap;
    }
  }
  if (!best.isValid() || !best.get()->canHear(attached)) return EntityHandle();
  return best;
}

EntityHandle BaseAI::findNearestFriend(const Vec3& centre) {
  PlayerRelationSearch friends(attached, centre, 5.0f, true, PlayerRelationSearch::SamePlayer);
  // The search's nearest is the nearest of the whole squad, however far:
  // only one within the radius counts.
  if (friends.nearest == attached || friends.nearestDistanceSquared >= friends.radiusSquared)
    return EntityHandle();
  return friends.nearest;
}
