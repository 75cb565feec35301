// What an armed trap does when it meets others: the pressure mine's scan,
// noticing, the traps and science skills, being hit, and the blast. Every
// draw comes from the World's generator in the order written here.

#include <algorithm>
#include <cmath>

#include "engine/map/map_entity.h"
#include "engine/math/saturating.h"
#include "game/core/attribute_groups.h"
#include "game/core/combat_message.h"
#include "game/core/tables.h"
#include "game/entity/collectable/trap.h"
#include "game/entity/unusable/blast_victims.h"
#include "game/entity/unusable/unusable.h"
#include "game/entity/unusable/weapon_light_table.h"
#include "game/world/world.h"

using trap_rules::criticalFailure;
using trap_rules::hasPerk;
using trap_rules::trapsSkill;

namespace {

// Seconds between two scans while nobody is near, and while somebody
// unfriendly with its turn is.
constexpr float trapQuietScan = 1.25f;
constexpr float trapBusyScan = 0.25f;
// Seconds of the World's clock between two spotting tests.
constexpr float trapSpotInterval = 3.0f;
// A walker within this squared gap steps on the mine.
constexpr float trapContactGap2 = 0.01f;
// A light-footed walker passes when the draw is above this.
constexpr float trapLightStepChance = 0.2f;
constexpr const char* trapBlastLight = "entities/lights/weapons/SmallGrenade.ent";

// The footprint of an entity in map cells: its box along x plus along z.
float trapFootprint(const Entity& entity) { return static_cast<float>(entity.box.groundExtent()); }

std::int32_t trapExperience(std::int32_t level) { return std::max(15, std::min(level, 150)); }

// A draw of 15 bits as a fraction of 32768.
float trapDrawFraction(World& world) { return static_cast<float>(world.random.draw()) / 32768.0f; }

}  // namespace

bool Trap::canSee(EntityHandle target) {
  World* world = theWorld;
  return world != nullptr && world->lineOfSight(handle, target);
}

void Trap::think() {
  World* world = theWorld;
  if (world == nullptr || !activated || itemType != "Pressure Mine") return;
  float interval = trapQuietScan;
  const float ownFootprint = trapFootprint(*this);
  const float radius = ownFootprint * 0.25f * 0.25f + 0.5f + 10.0f;
  const SphereSearch search = searchSphere(position, radius, this);
  for (MapObjectCore* object : search.results) {
    auto* found = dynamic_cast<Entity*>(MapEntity::fromObject(object));
    if (found == nullptr) continue;
    Entity& other = *found;
    const EntityHandle otherHandle = other.handle;
    if (!otherHandle.isValid() || !other.isAlive() || isFriendTo(otherHandle) || !other.canTakeTurn())
      continue;
    interval = trapBusyScan;
    const float contact = (trapFootprint(other) + ownFootprint) * 0.25f * 0.25f;
    const float apart = length(other.position - position);
    const float gap = std::max(apart - contact, 0.001f);
    const float gap2 = apart == 0.0f ? 0.0f : gap * gap;
    // An actor knocked out sees no mine; the look goes to one awake.
    if (trapHidden && !other.isUnconscious() && world->tickTime - lastSpotCheck > trapSpotInterval) {
      const Attributes& theirs = other.getAttributes();
      const std::int32_t shortfall = clampToInt32(
          std::min<std::int64_t>(std::int64_t{theirs.skills[Skills::traps]} - difficulty - skillRoll, 0));
      const std::int32_t reach = std::max(addSaturated(theirs.stats[Stats::perception], shortfall / 5), 0);
      const float reach2 = static_cast<float>(reach) * static_cast<float>(reach);
      if (reach2 > gap2 && canSee(otherHandle)) {
        trapHidden = false;
        stampChange();
        ActionResult spotted = ActionResult::success();
        spotted.thing = handle;
        spotted.key = "trapFound";
        spotted.report(otherHandle);
        // A player's walker stops short of the mine it has seen.
        if (other.isActor() && other.isMoving() && !other.isAIControlled()) other.stopActions(true);
      }
      lastSpotCheck = world->tickTime;
    }
    if (gap2 <= trapContactGap2 && canSee(otherHandle) && other.isMoving()) {
      if (hasPerk(other, "lightStep") && trapDrawFraction(*world) > trapLightStepChance) continue;
      detonate();
      return;
    }
  }
  setNextEngineThink(world->tickTime + interval);
}

bool Trap::spotTrap(EntityHandle user) {
  if (isFriendTo(user)) return true;
  Entity& finder = *user.get();
  const SkillRoll roll =
      rollSkillCheck(user, clampToInt32(std::int64_t{skillRoll} - difficulty + trapsSkill(finder)), 0);
  if ((roll.flags & SkillRoll::success) != 0) return true;
  if (!isOnMap()) moveToEntity(finder);
  detonate();
  return false;
}

ActionResult Trap::applySkill(const String& skill, EntityHandle user, EntityHandle) {
  ActionResult result = ActionResult::success();
  result.thing = handle;
  if (!activated) {
    if (skill == "traps") {
      result.flags = 0x001;
      result.key = "trapAlreadyDisarm";
    } else {
      result.flags = ActionResult::DoesNothing;
    }
    return result;
  }
  if (itemType == "Deadboy") {
    result.flags = ActionResult::DoesNothing;
    return result;
  }
  if (skill == "science" && itemType == "Trigger Mine") {
    Entity& reader = *user.get();
    const bool friendly = isFriendTo(user);
    const std::int32_t level = addSaturated(difficulty, friendly ? 0 : skillRoll);
    const SkillRoll roll = rollSkillCheck(
        user, addSaturated(reader.getAttributes().skills[Skills::science], -std::int64_t{level}), 0);
    const bool success = (roll.flags & SkillRoll::success) != 0;
    if (friendly) {
      result.key = "trapScience";
      result.amount = getFrequency();
    }
    if (success) {
      if (!friendly) {
        result.amount = getFrequency();
        result.experience += trapExperience(level);
        result.key = "trapScience";
      }
      return result;
    }
    if (criticalFailure(roll)) {
      detonate();
      result.flags = 0x001 | 0x002;
      result.key = "trapCritical";
      return result;
    }
    if (!friendly) {
      result.flags = 0x001;
      result.key = "trapFailScience";
    }
    return result;
  }
  if (skill != "traps") {
    result.flags = ActionResult::DoesNothing;
    return result;
  }
  result = attemptDisarm(user);
  if (result.key == "trapDisarm") disarm();
  return result;
}

ActionResult Trap::attemptDisarm(EntityHandle user) {
  ActionResult result = ActionResult::success();
  result.thing = handle;
  Entity& disarmer = *user.get();
  const std::int32_t bonus =
      clampToInt32(25 * (std::int64_t{disarmer.getAttributes().perks.get("demolitionExpert")} + 2));
  const std::int32_t level = addSaturated(difficulty, isFriendTo(user) ? 0 : skillRoll);
  const std::int32_t chance = addSaturated(trapsSkill(disarmer), -std::int64_t{level});
  const bool crazy = hasPerk(disarmer, "crazyBomber");
  // A risky first attempt only warns: the actor remembers this trap as its
  // last skill target, so the next attempt rolls.
  if (!crazy && std::int64_t{100} - chance - bonus > 0 && disarmer.getTrapHandle() != handle) {
    result.flags = 0x001;
    result.key = "trapFailWarning";
    return result;
  }
  const SkillRoll roll = rollSkillCheck(user, chance, 0);
  const bool success = (roll.flags & SkillRoll::success) != 0;
  const bool blowsUp = criticalFailure(roll) || std::int64_t{roll.margin} < -std::int64_t{bonus};
  if (crazy || !blowsUp) {
    if (!success && playerIndex != disarmer.playerIndex) {
      result.flags = 0x001;
      result.key = "trapFailDisarm";
      return result;
    }
    if (itemType == "Item Trap") moveToEntity(disarmer);
    result.key = "trapDisarm";
    if (success && level > difficulty) result.experience += trapExperience(level);
    return result;
  }
  detonate();
  result.flags = 0x001 | 0x002;
  result.key = "trapCritical";
  return result;
}

void Trap::takeDamage(CombatMessage& message) {
  World* world = theWorld;
  if (!activated || world == nullptr) return;
  Entity& weapon = *message.weapon.get();
  const float armourMult = Tables::ammoArmourMultiplier(weapon.getAmmoVariant());
  const float range = weapon.getModeRange(message.attacker);
  const String base = weapon.getDamageBaseType();
  float p = (1.0f - armourMult) * 0.33333334f + 0.1f;
  if (trapHidden) p -= 0.2f;
  p += static_cast<float>(message.damage) * 0.01f;
  // The damage types are stored in lower case.
  if (base == "explode") p += 0.3f;
  if (weapon.isWeapon() && range < 5.0f) p += 0.5f;
  const bool byTrap = weapon.isTrap();
  if (byTrap) p = std::min(p, 0.6f);
  if (trapDrawFraction(*world) <= p) {
    message.display();
    detonate();
    return;
  }
  message.damage = 0;
  if (!byTrap) message.display();
}

BlastSettings Trap::blastSettings() {
  BlastSettings blast;
  blast.source = this;
  blast.centre = position;
  blast.radius = damageRadius;
  blast.minDamage = getMinDamage(owner);
  blast.maxDamage = getMaxDamage(owner);
  blast.damageBaseType = damageBaseType;
  blast.ammoVariant = ammoVariant;
  blast.location = String();
  blast.legHits = itemType == "Pressure Mine" || itemType == "Trigger Mine";
  blast.rollsCriticals = true;
  blast.criticalChance = criticalChance;
  blast.criticalOwner = owner;
  return blast;
}

void Trap::fillBlastMessage(CombatMessage& message, Entity& victim) {
  ::fillBlastMessage(message, blastSettings(), victim);
}

void Trap::detonate() {
  if (!activated) return;
  // A carried trap goes off where its carrier stands, but stays carried: it
  // is not put down on the map as well.
  const bool carried = !isOnMap();
  EntityHandle carrier = holder;
  // A trap laid on an item without lying on the map itself, and not in
  // that item's pack or hand (a mission's booby trap), is held by the
  // laying alone, which the blast undoes: a reusable one is then left
  // lying where it went off, not kept in the World by nothing.
  bool heldByLaying = false;
  if (carried && carrier.isValid()) {
    Entity& holding = *carrier.get();
    orientation = holding.orientation;
    position = holding.position;
    heldByLaying = holding.trap == handle && !holding.containsItem(handle) && !holding.isEquipped(handle);
  }
  // Unarmed before anything is hit: a chain of blasts cannot reach it again.
  disarm();
  blastVictims(blastSettings());
  // The blast is shown unless the entity table is full.
  if (Unusable* effect = Unusable::create()) {
    Matrix34 transform(position);
    transform.r = orientation;
    effect->startEffect(transform, impactFx, "default", 1);
    attachWeaponLight(trapBlastLight, effect->handle, Matrix34());
  }
  if (reusable) {
    if (!carried || heldByLaying) updateMapPosition();
    return;
  }
  // Spent in a hand, it lets go of the hand first, which takes back what it
  // lent while held: gone, it could no longer be put away.
  if (carried && carrier.isValid() && carrier.get()->isEquipped(handle)) {
    EntityHandle released;
    carrier.get()->unequipItem(handle, released);
  }
  destroy();
}
