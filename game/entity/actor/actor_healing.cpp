// Healing from the patient's side: whether a skill may be used on the
// actor, first aid and doctoring with a healing item (the healer's roll,
// what it heals, the experience the healer earns), and the hourly natural
// healing. Every draw comes from the World's generator in the order below,
// so every peer heals alike.

#include <algorithm>

#include "engine/math/random.h"
#include "engine/math/saturating.h"
#include "game/core/attribute_groups.h"
#include "game/core/skill_roll.h"
#include "game/entity/actor/actor.h"
#include "game/entity/actor/actor_names.h"
#include "game/world/world.h"

namespace {

const String firstAidSkill = "firstAid";
const String doctorSkill = "doctor";
const String stealSkill = "steal";
const String hitPointsName = "hitPoints";

// The healing perk: each rank widens both bounds of a heal by four points.
constexpr std::size_t healerPerk = 17;
// Eyes and head: curing them takes their penalties off again.
constexpr std::int32_t eyesLocation = 3;
constexpr std::int32_t headLocation = 2;
// A doctor above this skill wakes an unconscious patient.
constexpr std::int32_t wakingDoctorSkill = 50;
// Experience of one healing, whatever it healed.
constexpr std::int32_t minimumExperience = 15;
constexpr std::int32_t maximumExperience = 150;

std::int32_t healingExperience(std::int32_t amount) {
  return std::clamp(amount, minimumExperience, maximumExperience);
}

// A kit of the skill: what a heal may use up. Any other item named for it
// (a weapon, a bystander) is no kit at all and is left alone.
bool isKitFor(EntityHandle item, const String& skill) {
  return item.isValid() && item.get()->providesSkill(skill);
}

// A refusal or a failure: flag 0x01 and its key.
ActionResult refused(ActionResult result, const char* key) {
  result.flags |= 0x001;
  result.key = key;
  return result;
}

// What the healing did: its key alone.
ActionResult answered(ActionResult result, const char* key) {
  result.key = key;
  return result;
}

}  // namespace

bool Actor::acceptsSkill(const String& skill) {
  if (!isAlive()) return false;
  if (skill == stealSkill) return true;
  const bool wounded = status.hitPoints < attributes.effective.derived[Derived::maxHitPoints];
  if (skill == doctorSkill) return wounded || isUnconscious() || crippledLocations != 0;
  if (skill == firstAidSkill) return wounded;
  return false;
}

ActionResult Actor::applySkill(const String& skill, EntityHandle user, EntityHandle item) {
  return heal(skill, user, item);
}

void Actor::useHealingItem(EntityHandle healer, EntityHandle item) {
  Entity* user = healer.get();
  // One item of the healer's stack does the work: taken off the stack (out
  // of the backpack, or split off a stack in a hand), so that the others
  // keep their uses. A kit the healer does not carry is used as it is.
  EntityHandle one = item;
  // A unique item is taken out whole: the handle is the same, yet it has
  // left the backpack and must go back to it.
  bool takenOut = false;
  if (user->containsItem(item)) {
    takenOut = user->removeItem(item, one, 1).flags == 0;
    if (!takenOut) one = item;
  } else if (item.get()->getCount() > 1) {
    one = item.get()->split(1);
    takenOut = one.isValid();
    if (!takenOut) one = item;
  }
  Entity* tool = one.get();
  ActionResult used = tool->applySkill(String(), healer, handle);
  used.report(healer);
  // The item answers its uses left as its ammunition count.
  if (tool->getAmmoCount() <= 0) {
    // A kit used up in a hand lets go of the hand first, which takes back
    // what it lent while held: gone, it could no longer be put away.
    if (user->isEquipped(one)) {
      EntityHandle released;
      user->unequipItem(one, released);
    }
    tool->destroy();
    return;
  }
  if (takenOut) keepOrLayDown(*user, one);
}

ActionResult Actor::heal(const String& skill, EntityHandle healer, EntityHandle item) {
  ActionResult result = ActionResult::success();
  result.thing = handle;
  if (!isAlive()) {
    result.flags |= ActionResult::InvalidTarget;
    return result;
  }
  if (skill == firstAidSkill) return giveFirstAid(result, healer, item);
  if (skill == doctorSkill) return giveDoctoring(result, healer, item);
  result.flags |= ActionResult::DoesNothing;
  return result;
}

// Worked out wide and held to the int range: an edited healer may have a
// skill or a perk rank as large as an int holds.
std::int32_t Actor::healBound(EntityHandle healer, std::int64_t bound, bool critical) {
  bound += std::int64_t{4} * healer.get()->getAttributes().perks[healerPerk];
  return clampToInt32(critical ? 2 * bound : bound);
}

ActionResult Actor::giveFirstAid(ActionResult result, EntityHandle healer, EntityHandle item) {
  const std::int32_t maxHitPoints = attributes.effective.derived[Derived::maxHitPoints];
  // Wide: a maximum or hit points from a damaged file may lie anywhere.
  const std::int64_t missing = std::int64_t{maxHitPoints} - status.hitPoints;
  if (missing <= 0) return refused(result, "healDoesntNeed");
  if (status.bandageLevel > 2) return refused(result, "healBandaged");
  if (!isKitFor(item, firstAidSkill)) return refused(result, "healRequiresFirstAid");
  useHealingItem(healer, item);

  const Attributes& skills = healer.get()->getAttributes();
  const std::int32_t s = skills.skills[Skills::firstAid];
  const SkillRoll roll = rollSkillCheck(healer, s, skills.derived[Derived::criticalChance]);
  const bool critical = (roll.flags & SkillRoll::critical) != 0;
  if ((roll.flags & SkillRoll::success) != 0) {
    status.bandageLevel += 1;
    status.clamp(attributes.effective);
    const std::int64_t base = std::int64_t{35} * s / 100;
    const std::int32_t low = healBound(healer, base * 75 / 100, critical);
    const std::int32_t high = healBound(healer, base * 125 / 100, critical);
    const std::int32_t healed = applyStatusChange(low, high, hitPointsName);
    result.experience += healingExperience(clampToInt32(missing));
    if (status.hitPoints >= attributes.effective.derived[Derived::maxHitPoints])
      return answered(result, "healFull");
    result.amount = healed;
    return answered(result, "heal");
  }
  if (critical) {
    World* world = theWorld;
    const auto location = world != nullptr ? static_cast<std::int32_t>(world->random.range(1.0f, 9.0f)) : 1;
    if (crippleLocation(location, 0).flags == 0) {
      result.location = location;
      return refused(result, "healCriticalFail");
    }
  }
  return refused(result, "healFail");
}

ActionResult Actor::giveDoctoring(ActionResult result, EntityHandle healer, EntityHandle item) {
  const std::int32_t maxHitPoints = attributes.effective.derived[Derived::maxHitPoints];
  const std::int64_t missing = std::int64_t{maxHitPoints} - status.hitPoints;
  if (missing <= 0 && !isUnconscious() && crippledLocations == 0) return refused(result, "healDoesntNeed");
  if (!isKitFor(item, doctorSkill)) return refused(result, "healRequiresDoctor");
  useHealingItem(healer, item);

  const Attributes& skills = healer.get()->getAttributes();
  const std::int32_t s = skills.skills[Skills::doctor];
  if (isUnconscious() && s > wakingDoctorSkill) {
    unconscious = 0;
    unconsciousTime = 0.0f;
    if (!isIncapacitated()) {
      setSequence(
          currentAction == ActorNames::Fallenforward ? ActorNames::Getupforward : ActorNames::Getupback,
          String());
      updatePostureBox(false);
    }
    result.experience += minimumExperience;
  }

  const SkillRoll roll = rollSkillCheck(healer, s, skills.derived[Derived::criticalChance]);
  const bool critical = (roll.flags & SkillRoll::critical) != 0;
  if ((roll.flags & SkillRoll::success) != 0) {
    bool curedAny = false;
    for (std::int32_t location = 0; location < bodyLocationCount; ++location) {
      const auto bit = static_cast<std::uint16_t>(1u << location);
      if ((crippledLocations & bit) == 0) continue;
      crippledLocations = static_cast<std::uint16_t>(crippledLocations & ~bit);
      if (location == eyesLocation) removePerceptionPenalty();
      if (location == headLocation) removeMentalPenalty();
      result.experience += minimumExperience;
      curedAny = true;
      if (!critical) {
        result.location = location;
        result = answered(result, "healLocation");
        break;
      }
    }
    if (curedAny) {
      if (critical) result = answered(result, "healAllCripples");
      // The hit points' key replaces this one: the cure is shown first,
      // with the experience earned so far, which it grants once.
      if (result.flags == 0) {
        result.report(healer);
        result.experience = 0;
        result.location = -1;
      }
    }
    if (critical && !curedAny) {
      result.experience += 30;
      status.bandageLevel = addSaturated(status.bandageLevel, -1);
      status.hitPoints = maxHitPoints;
      status.clamp(attributes.effective);
      updatePerkConditions();
      return answered(result, "healFull");
    }
    // Held to the int range: a damaged saved game may bring either at its
    // bottom, and the clamp below keeps them in their own ranges.
    status.bandageLevel = addSaturated(status.bandageLevel, -1);
    status.overdosePoints = addSaturated(status.overdosePoints, -15);
    status.clamp(attributes.effective);
    const std::int64_t base = std::int64_t{35} * s / 100;
    const std::int32_t healed = applyStatusChange(healBound(healer, base, false),
                                                  healBound(healer, base * 166 / 100, false), hitPointsName);
    if (status.hitPoints >= attributes.effective.derived[Derived::maxHitPoints])
      return answered(result, "healFull");
    result.experience += healingExperience(healed);
    result.amount = healed;
    return answered(result, "heal");
  }
  if (critical) {
    // The next raw 15-bit value of the generator, 0..32767.
    const std::int32_t v = theWorld != nullptr ? theWorld->random.draw() : 0;
    const std::int32_t damage = v % 9 + 1;
    const Vec3 noDirection;
    onAttacked(healer, 1, damage, 0, ActorNames::normalDamage, &noDirection);
    result.amount = damage;
    return refused(result, "tookDamage");
  }
  return refused(result, "healFail");
}

void Actor::naturalHealingTick() {
  if (!isAlive()) return;
  const std::int32_t healRate = attributes.effective.derived[Derived::healRate];
  // Held to the int range: the heal rate and the maximum of an edited
  // character may reach its top.
  status.hitPoints = addSaturated(status.hitPoints, healRate);
  updatePerkConditions();
  if (!isAlive()) onKilled(EntityHandle(), 0, healRate, ActorNames::normalDamage);
  status.clamp(attributes.effective);
}
