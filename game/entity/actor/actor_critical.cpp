// Critical effects on an actor: knocked down or out, crippled locations and
// the queries on them, a hand item dropped or broken, hurting oneself and
// the stun. The combat rules decide which effects a hit or a fumble has;
// the overdose, first aid and explosions call the same operations. Every
// draw comes from the World's generator, so that every peer agrees.

#include <algorithm>

#include "engine/math/lockstep_math.h"
#include "engine/math/saturating.h"
#include "game/core/attribute_groups.h"
#include "game/core/combat_geometry.h"
#include "game/core/damage.h"
#include "game/core/tables.h"
#include "game/entity/actor/actor.h"
#include "game/entity/actor/actor_names.h"
#include "game/entity/unusable/combat_fx.h"
#include "game/world/world.h"

namespace {

constexpr float degreesPerRadian = 57.29578f;

// The hit locations of the rules' table.
constexpr std::int32_t torso = 1, head = 2, eyes = 3, rightArm = 4, leftArm = 5, groin = 6, leftLeg = 7,
                       rightLeg = 8;

// The taunt the brain's controller says when a location is crippled; 0
// says nothing.
constexpr std::int32_t crippleTaunts[Actor::bodyLocationCount] = {0, 5, 6, 7, 8, 8, 9, 10, 10};

// A knock-out keeps an actor down no longer than this.
constexpr float longestKnockDown = 7.0f;
constexpr float knockOutSeconds = 25.0f;
// A permanent knock-out lasts until the actor is woken.
constexpr float untilWoken = -1.0f;

float rangeDraw(float lo, float hi) { return theWorld->random.range(lo, hi); }

// The shot a fumbling actor fires at itself with its active weapon, when
// the weapon can spend the ammunition; otherwise the fumble only hurts,
// adding its extra damage. A critical self-hit also rolls a critical on
// the shot: neither the better-criticals perk nor a trait changes that
// roll.
ActionResult shootSelf(Actor& actor, std::int32_t& extraDamage, bool critical) {
  if (theWorld == nullptr) return ActionResult::success();
  EntityHandle weapon = actor.getActiveItem();
  Entity* item = weapon.get();
  const std::int32_t minimum = item->getMinDamage(actor.handle);
  const std::int32_t maximum = item->getMaxDamage(actor.handle);
  const std::int32_t rounds =
      combatTrunc(rangeDraw(1.0f, static_cast<float>(std::max<std::int32_t>(1, item->getAmmoCount()))));
  if (weapon.isValid() && minimum != 0 && maximum != 0 && item->isWeapon() && item->useAmmo()) {
    CombatMessage message;
    message.attacker = actor.handle;
    message.target = actor.handle;
    message.weapon = weapon;
    const Vec3 facing = normalised(actor.orientation.row(2));
    message.launchPoint = actor.position + facing * 2.0f;
    message.aimPoint = actor.position + facing;
    // A damage below zero (an edited weapon) would heal the shooter: it
    // is no damage.
    message.damage =
        std::max(0, combatTrunc(rangeDraw(static_cast<float>(minimum), static_cast<float>(maximum)) *
                                static_cast<float>(rounds)));
    message.shots = rounds;
    message.location = 0;
    if (critical) {
      const std::int32_t k = combatTrunc(rangeDraw(1.0f, 100.0f)) + 1;
      const float a = rangeDraw(1.0f, static_cast<float>(k));
      const float b = rangeDraw(0.0f, 100.0f);
      const std::int32_t roll = std::clamp(combatTrunc(a + b), 1, 100);
      rollCritical(message.critical, 0, roll);
      // Held to the int range: a shot already at the top (a weapon with an
      // edited damage) must not wrap round to a heal.
      message.damage =
          clampToInt32(std::int64_t{message.damage} * criticalDamageMultiplier(message.critical));
    }
    actor.takeDamage(message);
    return ActionResult::success();
  }
  extraDamage += critical ? combatTrunc(rangeDraw(6.0f, 15.0f)) : combatTrunc(rangeDraw(3.0f, 10.0f));
  return ActionResult::success();
}

}  // namespace

// ---- Knocked down and knocked out ----

void Actor::fallAlong(const Vec3& direction) {
  const Vec3 facing = orientation.row(2);
  const float lengths = length(facing) * length(direction);
  float angle = 0.0f;
  if (lengths != 0.0f) {
    const float cosine = dot(facing, direction) / lengths;
    angle = lockstep::angleOfCosine(cosine) * degreesPerRadian;
  }
  if (angle > 90.0f) {
    face(-direction);
    setSequence(ActorNames::Fallback, String());
  } else {
    face(direction);
    setSequence(ActorNames::Fallforward, String());
  }
  // A sprite set without the fall leaves the actor in its posture (its
  // action then the plain one): it keeps that posture's box, for nothing
  // would raise a lying one again.
  updatePostureBox(isFallen());
}

ActionResult Actor::knockDown(const Vec3& direction, std::int32_t duration, bool knockedOut, bool forced) {
  // A corpse lies flat where it fell: a blow that killed does not turn it
  // or raise it to the lying box again.
  if (!isAlive()) return ActionResult::failure(ActionResult::DoesNothing);
  const Attributes& a = getAttributes();
  if (!forced && a.perks[Perks::stonewall] > 0 && theWorld != nullptr) {
    const float u = rangeDraw(0.0f, 1.0f);
    if (u > 0.5f && unconscious == 0) return ActionResult::failure(ActionResult::DoesNothing);
  }
  // Knocked down on a ladder (an overdose from a dose still working), it
  // falls off as a hit climber does: else it would lie, and then stand, in
  // mid-air where the climb left it.
  const bool offALadder = isClimbing();
  stopActions(false);
  // The fall ends the work of a skill used over time: its action, which
  // alone completes it, does not run again. Left pending, the refill would
  // go on paying its price while the actor lay, keeping it down until the
  // whole was paid, and the use would complete at the next action of the
  // hands, wherever the actor stood by then.
  dropPendingUse();
  fallAlong(direction);
  if (offALadder) dropFromHere();
  if (knockedOut) {
    unconscious = 1;
    // A time below zero would never run out: the actor would not wake.
    unconsciousTime += static_cast<float>(std::max(duration, 0));
  } else if (unconscious == 0) {
    unconsciousTime = 0.0f;
  }
  unconsciousTime = std::min(unconsciousTime, longestKnockDown);
  // Only a time that runs out is halved: an actor out until woken stays so.
  if (!forced && a.perks[Perks::quickRecovery] > 0 && unconsciousTime > 0.0f) unconsciousTime *= 0.5f;
  return ActionResult::success();
}

ActionResult Actor::knockOut(std::int32_t extraDamage, bool forced, bool permanent) {
  (void)extraDamage;
  const std::int32_t rank = getAttributes().perks[Perks::boneHead];
  if (!forced && rank > 0 && theWorld != nullptr) {
    const float u = rangeDraw(0.0f, 1.0f);
    if (u > 0.5f / static_cast<float>(rank)) return ActionResult::failure(ActionResult::DoesNothing);
  }
  unconscious = 1;
  resetActionPoints(false);
  unconsciousTime = permanent ? untilWoken : knockOutSeconds;
  return ActionResult::success();
}

// ---- Crippled locations ----

ActionResult Actor::crippleLocation(std::int32_t location, std::int32_t value) {
  (void)value;
  if (location < 0 || location >= bodyLocationCount) return ActionResult::failure(0x001, "badLocation");
  const auto bit = static_cast<std::uint16_t>(1u << location);
  if ((crippledLocations & bit) != 0) return ActionResult::failure(0x001, "alreadyDone");
  crippledLocations = static_cast<std::uint16_t>(crippledLocations | bit);
  const std::int32_t taunt = crippleTaunts[location];
  if (taunt != 0) brain()->getController().get()->sayTaunt(handle, taunt);
  if (location == head) applyMentalPenalty();
  if (location == eyes) applyPerceptionPenalty();
  return ActionResult::success();
}

namespace {

// A creature with the rabid trait shrugs its injuries off, unless the
// caller asks for the flags themselves.
bool injured(Actor& actor, bool ignoreTrait, std::int32_t location) {
  if (!ignoreTrait && actor.getAttributes().oTraits[OTraits::rabid]) return false;
  return (actor.crippledLocations & (1u << location)) != 0;
}

}  // namespace

bool Actor::isRightArmCrippled(bool ignoreTrait) { return injured(*this, ignoreTrait, rightArm); }
bool Actor::isLeftArmCrippled(bool ignoreTrait) { return injured(*this, ignoreTrait, leftArm); }
bool Actor::isRightLegCrippled(bool ignoreTrait) { return injured(*this, ignoreTrait, rightLeg); }
bool Actor::isLeftLegCrippled(bool ignoreTrait) { return injured(*this, ignoreTrait, leftLeg); }
bool Actor::isBlinded(bool ignoreTrait) { return injured(*this, ignoreTrait, eyes); }
bool Actor::isConcussed(bool ignoreTrait) { return injured(*this, ignoreTrait, head); }

bool Actor::isWinded(bool ignoreTrait) {
  return injured(*this, ignoreTrait, torso) || injured(*this, ignoreTrait, groin);
}

bool Actor::isStunned(bool ignoreTrait) {
  if (!ignoreTrait && getAttributes().oTraits[OTraits::rabid]) return false;
  return stunned;
}

bool Actor::isImmobile(bool ignoreTrait) {
  if (isDead() || unconscious != 0 || isFallen()) return true;
  if (isRightLegCrippled(ignoreTrait) && isLeftLegCrippled(ignoreTrait)) return true;
  if (injured(*this, ignoreTrait, torso) && injured(*this, ignoreTrait, groin)) return true;
  const float limit = static_cast<float>(getAttributes().derived[Derived::maxCarryWeight]);
  return getWeight() > 1.25f * limit;
}

// ---- Hand items ----

ActionResult Actor::dropHandWeapon(std::int32_t hand, std::int32_t value) {
  (void)value;
  EntityHandle dropped;
  ActionResult result = unequipSlot(hand, dropped);
  if (result.flags != 0) return result;
  // All of what the hand held: a stack put down one at a time would leave
  // the rest out of the hand and nowhere.
  if (dropped.isValid() && theWorld != nullptr)
    putDownHere(dropped, slotItemCount(dropped));
  return ActionResult::success();
}

ActionResult Actor::damageHandWeapon(std::int32_t hand, std::int32_t extraDamage) {
  if (hand < 0 || hand >= handSlotCount) return ActionResult::failure(ActionResult::BadItem);
  EntityHandle held = handSlots[hand].item;
  Entity* item = held.get();
  if (!held.isValid()) return ActionResult::failure(ActionResult::BadItem);
  if (!item->breakItem()) return ActionResult::failure(0x001, "alreadyDone");
  item->onUnequip(handle);

  std::int32_t sum = 0;
  if (item->isWeapon()) {
    // The loaded rounds are weighed before they go back to the actor: a
    // like stack in the pack takes them in, and their own stack is gone.
    EntityHandle ammunition = item->unloadAmmo(handle, false);
    Entity* rounds = ammunition.get();
    if (ammunition.isValid() && rounds->isExplosive()) sum = rounds->getDamageRating();
    item->unloadAmmo(handle, true);
    // A weapon that is its own charge (no magazine, a damage type of its
    // own) comes out of the hand and goes off with the rest: nothing of it
    // is left.
    bool spent = false;
    if (item->isExplosive()) {
      EntityHandle out;
      unequipSlot(hand, out);
      sum = addSaturated(sum, item->getDamageRating());
      spent = true;
    }
    if (sum > 0) {
      const String type = item->getDamageBaseType();
      if (type != ActorNames::normalDamage && type != ActorNames::energyDamage) {
        lastHitMessage.weapon = held;
        if (CombatFX* effect = CombatFX::create()) effect->spawnHitEffect(lastHitMessage);
      }
    }
    if (spent) item->destroy();
  }
  ActionResult result = ActionResult::success();
  // Held to the int range: a charge and its rounds from an edited weapon
  // file may each be rated at the top of it.
  result.amount = addSaturated(extraDamage, sum);
  return result;
}

// ---- Hurting oneself ----

ActionResult Actor::hitSelf(std::int32_t& extraDamage) { return shootSelf(*this, extraDamage, false); }

ActionResult Actor::criticalSelf(std::int32_t& extraDamage) { return shootSelf(*this, extraDamage, true); }

// ---- The stun ----

// The penalty is added once, when the stun begins; the think takes it away
// when the stun ends.
void Actor::stun(float seconds) {
  if (!isAlive()) return;
  if (!stunned) {
    Attributes penalty;
    Tables::perceptionAgilityPenalty(penalty);
    applyModifiers(penalty);
  }
  stunned = true;
  const std::int64_t now = theWorld != nullptr ? theWorld->gameTime : 0;
  // Held at the end of the clock: an end read from a saved game may lie
  // there, and wrapped round it would end the stun at once.
  stunEnd = saturatedAdd(std::max(now, stunEnd), truncateSaturated(seconds * 1000.0f));
}

bool Actor::isKnockedDown() { return isFallen(); }
