// The least forms of what the actor's other sources complete: paying
// action points, a posture change, the pending skill use, the path search,
// sneaking, speech, using and stealing, the unarmed attacks, the ally and
// overdose steps, the equip rules and the turn armour bonus. Each answers
// as its own source will in the cases the dispatch, the queue and the
// think rely on, and does nothing more; the source that builds one
// replaces its form here.

#include <algorithm>
#include <cmath>

#include "game/core/attribute_groups.h"
#include "game/core/tables.h"
#include "game/entity/actor/actor.h"
#include "game/entity/actor/actor_names.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"

namespace {

bool turnBased() { return theWorld != nullptr && (theWorld->turnMode == 1 || theWorld->turnMode == 2); }

ActionResult succeeded() {
  ActionResult result;
  result.flags = 0;
  return result;
}

}  // namespace

// ---- Action points ----

float Actor::getActionPointFraction() {
  const std::int32_t maximum = attributes.effective.derived[Derived::maxActionPoints];
  return maximum > 0 ? status.actionPoints / static_cast<float>(maximum) : 0.0f;
}

void Actor::refundActionPoints(float delta) {
  const float maximum = static_cast<float>(attributes.effective.derived[Derived::maxActionPoints]);
  float points = std::clamp(status.actionPoints + delta, 0.0f, std::max(maximum, 0.0f));
  if (points < 0.05f) points = 0.0f;
  status.actionPoints = points;
}

bool Actor::spendActionPoints(const String& action, EntityHandle item) {
  if (status.actionPoints < 1.0f || unconsciousTime > 0.0f || unconscious != 0) return false;
  float cost = 0.0f;
  if (isPostureName(action)) {
    if (!turnBased()) return true;
    cost = static_cast<float>(Tables::getActionCost("stance", handle));
  } else {
    std::int32_t own = item.isValid() ? item.get()->activate(handle) : 0;
    if (own == 0) own = Tables::getActionCost(action, handle);
    cost = static_cast<float>(own);
  }
  if ((isStanding() && action == ActorNames::Prone) || (isProne() && action == ActorNames::Stand))
    cost *= 2.0f;
  if (!Tables::isSkillAction(action)) {
    if (cost > status.actionPoints) return false;
    refundActionPoints(-cost);
    return true;
  }
  // A skill used over time pays its bank, over several turns if need be.
  if (skillBank <= status.actionPoints) {
    status.actionPoints -= skillBank;
  } else {
    status.actionPoints = 0.0f;
    if (turnBased()) theWorld->endEntityTurn(handle);
  }
  return true;
}

ActionResult Actor::changePosture(const String& name) {
  ActionResult result = succeeded();
  if (name == posture) return result;
  if (spendActionPoints(name, EntityHandle())) {
    setStance(name);
  } else {
    result.flags = ActionResult::BadAP;
    if (turnBased()) selectedStance = ActorNames::stanceOf(posture);
  }
  return result;
}

bool Actor::isMale() { return attributes.effective.traits[Traits::sex] == 0; }

bool Actor::isFemale() { return attributes.effective.traits[Traits::sex] == 1; }

void Actor::keepUnspentActionPoints() {
  attributes.modifiers.traits[Traits::bonusAC] = static_cast<std::int32_t>(status.actionPoints);
  attributes.recomputeEffective();
}

void Actor::clearTurnArmourBonus() {
  attributes.modifiers.traits[Traits::bonusAC] = 0;
  attributes.recomputeEffective();
}

// ---- The pending skill use: completed at once ----

ActionResult Actor::continueSkillUse() {
  ActionResult result = succeeded();
  const String skill = pendingIndex >= 0 && static_cast<std::size_t>(pendingIndex) < Skills::count
                           ? Skills::nameTable()[static_cast<std::size_t>(pendingIndex)]
                           : String();
  Entity* target = pendingTarget.get();
  if (skill == "steal") {
    if (target->isActor()) {
      if (theWorld != nullptr && theWorld->worldHandler != nullptr)
        theWorld->worldHandler->onSteal(handle, pendingTarget);
    } else {
      result.flags = ActionResult::DoesNothing;
    }
  } else {
    result = target->applySkill(skill, handle, pendingItem);
    skillTarget = pendingTarget;
    if (scriptEventsEnabled() && theWorld != nullptr)
      theWorld->triggers.notifySkillUse(handle, pendingTarget, skill);
  }
  refundActionPoints(-skillBank);
  pendingTarget.clear();
  pendingItem.clear();
  pendingIndex = -1;
  skillBank = 0.0f;
  return result;
}

// ---- Movement: no path finder yet ----

bool Actor::hasPathFinder() { return false; }

void Actor::searchPath() {}

// ---- Sneaking, speech, use and theft ----

ActionResult Actor::sneakCheck(const Command& command) {
  (void)command;
  return succeeded();
}

void Actor::setSneaking(bool on) {
  if (on) return;
  sneakLink.get()->destroy();
  sneakLink.clear();
}

void Actor::hearClickSpeech(EntityHandle speaker) { (void)speaker; }

ActionResult Actor::applyUse(EntityHandle target, EntityHandle item) {
  if (item.isValid()) return item.get()->use(handle, target);
  return target.get()->use(handle, EntityHandle());
}

ActionResult Actor::stealItem(EntityHandle victim, EntityHandle item, std::int32_t count, bool planting) {
  (void)victim;
  (void)item;
  (void)count;
  (void)planting;
  return ActionResult();
}

// ---- Equipment and the periodic steps ----

ActionResult Actor::canEquip(EntityHandle item) {
  (void)item;
  return succeeded();
}

void Actor::refreshUnarmedWeapons() {}

void Actor::updateAllyEffects() {}

void Actor::overdoseTick() {}
