// Action points: what every action costs, how the points refill in real
// time and at the start of a turn, posture changes paid in them, picking an
// item up, and the completion of a skill used over time, whose bank of
// points still owed is paid by the refill or by later turns. The turn
// armour bonus keeps the points left at a turn's end as armour.

#include <algorithm>

#include "engine/math/saturating.h"
#include "game/core/attribute_groups.h"
#include "game/core/tables.h"
#include "game/entity/actor/actor.h"
#include "game/entity/actor/actor_names.h"
#include "game/entity/collectable/inventory.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"

namespace {

using namespace ActorNames;

bool turnBased() { return theWorld != nullptr && theWorld->isTurnBased(); }

// A smaller remainder is no point at all, so that float dust cannot keep a
// character in its turn.
constexpr float leastPoints = 0.05f;

}  // namespace

// ---- The points ----

float Actor::getActionPointFraction() {
  const std::int32_t maximum = attributes.effective.derived[Derived::maxActionPoints];
  return maximum > 0 ? status.actionPoints / static_cast<float>(maximum) : 0.0f;
}

void Actor::refundActionPoints(float delta) {
  const float maximum = static_cast<float>(attributes.effective.derived[Derived::maxActionPoints]);
  float points = std::clamp(status.actionPoints + delta, 0.0f, std::max(maximum, 0.0f));
  if (points < leastPoints) points = 0.0f;
  status.actionPoints = points;
}

void Actor::regenerateActionPoints(float step) {
  const float maximum =
      std::max(static_cast<float>(attributes.effective.derived[Derived::maxActionPoints]), 0.0f);
  if (step < 0.0f) {
    status.actionPoints = std::clamp(status.actionPoints + step, 0.0f, maximum);
    return;
  }
  if ((turnBased() && step > 0.0f) || isMoving()) return;
  if (unconsciousTime > 0.0f) {
    unconsciousTime -= maximum * step;
    if (unconsciousTime > 0.0f) return;
    unconscious = 0;
    unconsciousTime = 0.0f;
  } else if (unconsciousTime == -1.0f) {
    // Out until somebody wakes it.
    return;
  } else if (unconscious != 0) {
    // Knocked out for no time at all: it has run out already.
    unconscious = 0;
    unconsciousTime = 0.0f;
  }
  if (pendingTarget.isValid() && skillBank > 0.0f) {
    skillBank -= maximum * step;
    return;
  }
  if (status.actionPoints >= maximum) return;
  status.actionPoints = std::clamp(status.actionPoints + maximum * step, 0.0f, maximum);
}

void Actor::resetActionPoints(bool fill) {
  // A maximum below nothing (from a file) fills no points, never fewer.
  const float maximum =
      std::max(static_cast<float>(attributes.effective.derived[Derived::maxActionPoints]), 0.0f);
  if (turnBased() && !fill) {
    status.actionPoints = 0.0f;
    return;
  }
  // Knocked out for no time (a blow that did no damage) is as a time that
  // has run down: the whole turn is left over, and the actor wakes.
  if (turnBased() && (unconsciousTime > 0.0f || (unconscious != 0 && unconsciousTime == 0.0f))) {
    // A turn's points go into sleeping it off; what is left over wakes.
    unconsciousTime -= maximum;
    if (unconsciousTime <= 0.0f) {
      status.actionPoints = -unconsciousTime;
      unconscious = 0;
      unconsciousTime = 0.0f;
    }
    return;
  }
  status.actionPoints = fill ? maximum : 0.0f;
}

bool Actor::spendActionPoints(const String& action, EntityHandle item) {
  if (status.actionPoints < 1.0f || isKnockedOut()) return false;
  float cost = 0.0f;
  if (isPostureName(action)) {
    if (!turnBased()) return true;
    cost = static_cast<float>(Tables::getActionCost("stance", handle));
  } else {
    std::int32_t own = item.isValid() ? item.get()->activate(handle) : 0;
    if (own == 0) own = Tables::getActionCost(action, handle);
    cost = static_cast<float>(own);
  }
  // Lying down from standing, or getting up from lying, is two steps.
  if ((isStanding() && action == Prone) || (isProne() && action == Stand)) cost *= 2.0f;
  // A price below nothing (a perk's rank from an entity file that takes
  // more off than the price has) is no price: paying never gives points.
  cost = std::max(cost, 0.0f);
  if (!Tables::isSkillAction(action)) {
    if (cost > status.actionPoints) return false;
    refundActionPoints(-cost);
    return true;
  }
  payIntoSkillBank();
  return true;
}

void Actor::payIntoSkillBank() {
  // The bank is what the skill still owes: paid as far as the points go,
  // the rest in later turns (or by the refill in real time). A bank set
  // from a price below nothing owes nothing.
  skillBank = std::max(skillBank, 0.0f);
  if (skillBank <= status.actionPoints) {
    status.actionPoints -= skillBank;
    skillBank = 0.0f;
  } else {
    skillBank -= status.actionPoints;
    status.actionPoints = 0.0f;
    if (turnBased()) theWorld->endEntityTurn(handle);
  }
}

void Actor::spendActionPoints(const String& action) { spendActionPoints(action, EntityHandle()); }

ActionResult Actor::changePosture(const String& name) {
  ActionResult result = ActionResult::success();
  if (name == posture) return result;
  // In turns a step whose box does not fit is dropped, and nothing is paid
  // for it. The chosen stance goes back to the posture held, as when the
  // points are short: else the return to it would be tried, and paid, at
  // the end of every animation. In real time the step costs nothing and
  // stays wanted, taken once the box fits.
  if (turnBased() && !stanceStepFits(name)) {
    selectedStance = stanceOf(posture);
    return result;
  }
  // A change across two steps whose far box does not fit (prone under a
  // roof too low to stand) goes as far as the crouch, paid as the one step
  // it takes.
  const bool acrossTwo = (isStanding() && name == Prone) || (isProne() && name == Stand);
  const bool farFits = !acrossTwo || !turnBased() || postureFitsHere(name);
  const String target = farFits ? name : Crouch;
  if (spendActionPoints(target, EntityHandle())) {
    setStance(target);
  } else {
    result.flags = ActionResult::BadAP;
    if (turnBased()) selectedStance = stanceOf(posture);
  }
  return result;
}

bool Actor::isMale() { return attributes.effective.traits[Traits::sex] == 0; }

bool Actor::isFemale() { return attributes.effective.traits[Traits::sex] == 1; }

// ---- Penalties of crippled eyes and head ----

namespace {

Attributes perceptionPenalty() {
  Attributes record;
  record.stats[Stats::perception] = -5;
  return record;
}

Attributes mentalPenalty() {
  Attributes record;
  record.stats[Stats::perception] = -2;
  record.stats[Stats::intelligence] = -4;
  record.stats[Stats::agility] = -2;
  return record;
}

}  // namespace

void Actor::applyPerceptionPenalty() { applyModifiers(perceptionPenalty()); }
void Actor::removePerceptionPenalty() { removeModifiers(perceptionPenalty()); }
void Actor::applyMentalPenalty() { applyModifiers(mentalPenalty()); }
void Actor::removeMentalPenalty() { removeModifiers(mentalPenalty()); }

// ---- The turn armour bonus ----

void Actor::keepUnspentActionPoints() {
  // An attack ordered and not yet released takes its points at the
  // release: they are not left over to guard the actor.
  const float unspent = std::max(status.actionPoints - pointsOfAttackUnderWay(), 0.0f);
  attributes.modifiers.traits[Traits::bonusAC] = truncateSaturated(unspent);
  attributes.recomputeEffective();
}

void Actor::clearTurnArmourBonus() {
  attributes.modifiers.traits[Traits::bonusAC] = 0;
  attributes.recomputeEffective();
}

// ---- Picking up ----

bool Actor::canPickUpFromHere(EntityHandle item) { return canReach(item) && canSee(item); }

ActionResult Actor::pickUp(EntityHandle item, std::int32_t count) {
  Entity* thing = item.get();
  // Only an item is picked up: an order naming a character, a crate or a
  // door within reach would pay for the stoop and take nothing.
  if (item.isValid() && !thing->isCollectable()) {
    chooseNextAction();
    return ActionResult::failure(ActionResult::BadItem);
  }
  if (thing->getCount() == 1) count = 1;
  if (!canPickUpFromHere(item)) {
    chooseNextAction();
    return ActionResult::success();
  }
  const float pointsBefore = status.actionPoints;
  if (!spendActionPoints("pickup", EntityHandle())) {
    chooseNextAction();
    return ActionResult::failure(ActionResult::BadAP);
  }
  if (count > 0) {
    endWalkForAction();
    faceEntity(item);
    // Noted before the action starts: its first step may be the action
    // frame, which takes what is noted then.
    pendingItem = item;
    pendingIndex = count;
    setSequence(Pickup, String());
    return ActionResult::success();
  }
  // How many of a stack: the player is asked, and the pick-up the answer
  // orders is paid then. The question itself takes nothing, so that a
  // stack is not paid for twice, nor a question the player cancels.
  status.actionPoints = pointsBefore;
  if (theWorld != nullptr && theWorld->worldHandler != nullptr)
    theWorld->worldHandler->onTakeStack(handle, item);
  return ActionResult::success();
}

void Actor::onActionFrame() {
  // Only the pick-up's own frame takes the item: a skill use keeps its tool
  // and skill in the same pending fields, and a manipulation's sprite may
  // mark a frame as well.
  if (currentAction != Pickup || !pendingItem.isValid() || pendingIndex <= 0) return;
  EntityHandle taken;
  pickUpItem(pendingItem, taken, pendingIndex, false);
  // Taken once: another action frame of the sequence takes nothing more.
  pendingItem.clear();
  pendingIndex = -1;
}

// ---- The pending skill use ----

void Actor::dropPendingUse() {
  pendingTarget.clear();
  pendingItem.clear();
  pendingIndex = -1;
  skillBank = 0.0f;
}

namespace {

// Whether anyone but the actor holds the item: in a pack, a hand or a
// container. The tool of a skill use may change hands before the use
// completes (a thief's steal), and is then no longer the actor's to use.
bool heldByAnother(Actor& actor, EntityHandle item) {
  World* world = theWorld;
  if (world == nullptr || !item.isValid()) return false;
  // Only the actor's own pack is passed over: a link to anything but an
  // inventory (a damaged file naming another character) is no pack of the
  // actor's, and what that character holds is held by another.
  const Entity* ownPack = Inventory::of(actor.inventory);
  for (const World::EntityEntry& entry : world->entities) {
    Entity* holder = entry.entity;
    if (holder == nullptr || holder == world->nullEntity || holder == &actor) continue;
    if (holder == ownPack) continue;
    if (holder->containsItem(item) || holder->isEquipped(item)) return true;
  }
  return false;
}

}  // namespace

ActionResult Actor::continueSkillUse() {
  ActionResult result = ActionResult::success();
  const bool paid = status.actionPoints >= skillBank || !(skillBank > 0.0f);
  if (paid) {
    const String skill = pendingIndex >= 0 && static_cast<std::size_t>(pendingIndex) < Skills::count
                             ? Skills::nameTable()[static_cast<std::size_t>(pendingIndex)]
                             : String();
    Entity* target = pendingTarget.get();
    // A tool the actor carries, or one nobody holds, does the work; one
    // that has gone to someone else is not used where it went.
    if (!containsItem(pendingItem) && !isEquipped(pendingItem) && heldByAnother(*this, pendingItem))
      pendingItem.clear();
    bool applied = false;
    if (skill == "steal") {
      if (target->isActor()) {
        if (theWorld != nullptr && theWorld->worldHandler != nullptr)
          theWorld->worldHandler->onSteal(handle, pendingTarget);
      } else {
        result.flags = ActionResult::DoesNothing;
      }
    } else if (skill == "traps" && target->isTrapped()) {
      // The trap on the target is what the skill works on.
      result = target->trap.get()->applySkill(skill, handle, pendingItem);
      skillTarget = target->trap;
      applied = true;
    } else {
      result = target->applySkill(skill, handle, pendingItem);
      skillTarget = pendingTarget;
      applied = true;
    }
    if (applied && scriptEventsEnabled() && theWorld != nullptr)
      theWorld->triggers.notifySkillUse(handle, skillTarget, skill);
    refundActionPoints(-skillBank);
  } else if (canReach(pendingTarget)) {
    // Points still owed: the work goes on. In turns each of the actor's
    // turns pays what it has into the bank: a bank above a whole turn's
    // points would never be covered by one turn alone.
    if (turnBased() && status.actionPoints > 0.0f && theWorld->isEntityTurn(handle)) payIntoSkillBank();
    setSequence(Magic, String());
    return ActionResult::success();
  } else {
    ActionResult away = ActionResult::failure(0x001);
    away.thing = pendingTarget;
    away.key = "skillOutOfReach";
    away.report(handle);
  }
  dropPendingUse();
  if (currentAction == Magic) {
    setSequence(String(), String());
    if (theWorld != nullptr) setNextEngineThink(theWorld->tickTime + status.actionPoints * 0.2f);
  }
  return paid ? result : ActionResult::success();
}
