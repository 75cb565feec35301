// Postures and animation. Two texts hold the state: the posture ("Stand",
// "Crouch", "Prone", "Death") and the current action. Every change of
// action starts a sequence named after posture, action, the active item's
// type and its mode's animation (the longest of the four names the sprite
// set has); the end of a sequence decides what follows: the next step of a
// posture change, the next queued command, a return to the chosen stance,
// or an idle animation. The box follows the posture: 5/9 of the standing
// height crouching, 2/9 lying.

#include <cmath>

#include "engine/math/saturating.h"
#include "game/core/sprite_set_rules.h"
#include "game/core/tables.h"
#include "game/entity/actor/actor.h"
#include "game/entity/actor/actor_names.h"
#include "game/entity/actor/posture_heights.h"
#include "game/entity/collectable/weapon_mode.h"
#include "game/entity/nesting_guard.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"

namespace {

using namespace ActorNames;

// Nested ends deeper than this are left to the next think: a sprite whose
// sequences all end at once would otherwise recurse without end.
constexpr std::int32_t maxSequenceEndDepth = 8;

float worldTime() { return theWorld != nullptr ? theWorld->tickTime : 0.0f; }

}  // namespace

// ---- Boxes ----

void Actor::applyBox(std::int32_t height) {
  const std::int32_t w = clampToInt32(std::int64_t{box.x1} - box.x0);
  const std::int32_t d = clampToInt32(std::int64_t{box.z1} - box.z0);
  anchor = Vec3{-static_cast<float>(w) * 0.125f, 0.0f, -static_cast<float>(d) * 0.125f};
  // A box at the last cell of the range (a far position from a damaged
  // saved game) stays there rather than wrapping round to the other end.
  box.x1 = addSaturated(box.x0, w);
  box.y1 = addSaturated(box.y0, height);
  box.z1 = addSaturated(box.z0, d);
  if (isFiled()) updateMapPosition();
}

void Actor::updatePostureBox(bool lying) {
  if (lying || (posture != Stand && posture != Crouch)) {
    applyBox(PostureHeights::lying(standHeight));
  } else if (posture == Stand) {
    applyBox(standHeight);
  } else {
    applyBox(PostureHeights::crouching(standHeight));
  }
}

// ---- The sprite ----

bool Actor::setSprite(const String& name) {
  const String requested = name;
  const String previous = spriteName;
  String tried = name;
  if (tried.isEmpty()) {
    EntityHandle& armour = handSlots[armourSlot].item;
    const String armourType = armour.isValid() ? armour.get()->itemType : None;
    tried = characterSpritePath(getGenderName(), itemType, armourType);
  }
  if (!BaseEntity::setSprite(tried)) {
    if (requested != previous)
      worldMessage("The sprite selected for %s is not set by race: %s", displayName.text(), tried.text());
    // The sprite kept comes back at its full height: a crouching or lying
    // actor takes its posture's box on it again, as on any sprite.
    if (!BaseEntity::setSprite(previous)) return false;
  }
  standHeight = box.y1 - box.y0;
  updatePostureBox(isFallen());
  return true;
}

// ---- Actions ----

bool Actor::startActionSequence(const String& shownPosture) {
  EntityHandle item = getActiveItem();
  Entity* held = item.get();
  const String itemTypeName = item.isValid() ? held->itemType : String();
  return startSequenceVariant(shownPosture, currentAction, itemTypeName, held->getWeaponMode().animationName);
}

void Actor::setSequence(const String& action, const String& second) {
  if (posture == Death) return;
  // A manipulation cut short by another action (a fall, a hit, a walk, a
  // death) completes nothing: its end never comes, and what it was to use
  // or apply would otherwise be completed by the end of a later, unrelated
  // manipulation, wherever the actor stands then.
  if (currentAction == Magic && action != Magic && action != Magichigh && action != Magiclow) {
    useTarget.clear();
    useItem.clear();
    pendingTarget.clear();
  }
  currentAction = action;
  busyUntil = 0.0f;
  if (action == Death) {
    posture = Death;
    currentAction = second;
  }
  if (action == Run && (posture == Crouch || posture == Prone)) {
    currentAction = Walk;
    running = 0;
  }
  if (action == Magic && posture == Stand) {
    // The hands go low for what lies on the ground or stands low, and to
    // set a trap; a tall use target leaves the later rules to decide.
    bool low = false;
    if (useTarget.isValid()) {
      Entity* target = useTarget.get();
      low = target->isDead() || target->box.y1 - target->box.y0 <= 4;
    }
    if (!low && pendingTarget.isValid()) {
      Entity* target = pendingTarget.get();
      low = target->box.y1 - target->box.y0 < 5;
    }
    if (!low && useItem.isValid()) low = useItem.get()->isTrap();
    currentAction = low ? Magiclow : Magichigh;
  }
  // The sequence is named after the posture left (StandCrouch), but the
  // actor holds the new one from the start: a sequence of no frames ends
  // inside its own start, and what follows it (the second step of a change,
  // the return to the chosen stance) must not take the step again.
  const String shownPosture = posture;
  if (isPostureName(action)) posture = action;
  if (!startActionSequence(shownPosture)) {
    if (isTurret() && isAlive()) {
      posture = shownPosture;
      onSequenceEnd();
      return;
    }
    // A climb, or a walk, that cannot be shown stops: the plain posture
    // played instead carries the actor nowhere, and the walk would wait
    // for ever with what was queued after it (a sprite set edited without
    // a run, or without a walk in this posture).
    if (isClimbing() || isMoving()) stopActions(false);
    currentAction = String();
    if (!startActionSequence(shownPosture) && posture == Death) {
      // Nothing in the sprite set shows the death: the sequence left
      // running (a walk that loops for ever) would keep the dead on their
      // feet and the death unfinished. It ends at the next step instead.
      stepScript.clear();
      ++sequenceStarts;
    }
  }
  if (currentAction == Magichigh || currentAction == Magiclow) currentAction = Magic;
}

void Actor::restartPostureAnimation() {
  setSequence(String(), String());
  setNextEngineThink(worldTime() + 0.25f);
}

// ---- Predicates ----

bool Actor::isIdleAction() {
  return currentAction.isEmpty() || currentAction == Fidget || currentAction == Armed ||
         currentAction == Breathe || currentAction == Burrowed;
}

bool Actor::isMoving() {
  return currentAction == Walk || currentAction == Run || currentAction == Climbup ||
         currentAction == Climbdown;
}

bool Actor::isClimbing() {
  return currentAction == Climbup || currentAction == Climbdown || currentAction == Climb;
}

bool Actor::canBeInterrupted() { return isIdleAction() || currentAction == Walk || currentAction == Run; }

bool Actor::isFallen() {
  return currentAction == Fallenforward || currentAction == Fallenback || currentAction == Fallforward ||
         currentAction == Fallback || currentAction == Getupforward || currentAction == Getupback;
}

bool Actor::isAttacking() { return currentAction == Attack || currentAction == Death; }

bool Actor::canWalk() {
  return !isRightLegCrippled(false) && !isLeftLegCrippled(false) && !isWinded(false) && !isEncumbered();
}

bool Actor::canAct() {
  if (posture == Death) return false;
  // Walking, running or climbing is none of the states below: the answer
  // every step of a walk asks for, without the other names.
  if (isMoving()) return !isImmobile(false);
  if (currentAction == Attack || currentAction == Death) return false;
  if (currentAction == Fallenback || currentAction == Fallenforward || isImmobile(false)) return false;
  return isIdleAction() || isMoving() || currentAction == Climb;
}

bool Actor::isStanding() { return posture == Stand; }
bool Actor::isCrouching() { return posture == Crouch; }
bool Actor::isProne() { return posture == Prone; }

// ---- Stances ----

bool Actor::postureFitsHere(const String& name) {
  if (name == Stand) return fitsStandingAt(position, false);
  if (name == Crouch) return fitsCrouchingAt(position, false);
  if (name == Prone) return fitsProneAt(position, false);
  return false;
}

bool Actor::stanceStepFits(bool lower) {
  if (posture == Crouch) return postureFitsHere(lower ? Prone : Stand);
  if (posture == (lower ? Stand : Prone)) return postureFitsHere(Crouch);
  return false;
}

bool Actor::stanceStepFits(const String& name) {
  if (name == posture) return false;
  if (name == Prone) return stanceStepFits(true);
  if (name == Crouch) return stanceStepFits(!isProne());
  if (name == Stand) return stanceStepFits(false);
  return false;
}

void Actor::lowerStance(bool setStances) {
  if (!stanceStepFits(true)) return;
  std::int32_t stance = 1;
  Attributes crouch;
  Tables::crouchModifiers(crouch);
  if (posture == Stand) {
    applyModifiers(crouch);
    applyBox(PostureHeights::crouching(standHeight));
    setSequence(Crouch, String());
  } else {
    Attributes prone;
    Tables::proneModifiers(prone);
    removeModifiers(crouch);
    applyModifiers(prone);
    applyBox(PostureHeights::lying(standHeight));
    setSequence(Prone, String());
    stance = 2;
  }
  if (setStances) wantedStance = selectedStance = stance;
}

void Actor::raiseStance(bool setStances) {
  if (!stanceStepFits(false)) return;
  std::int32_t stance = 1;
  Attributes crouch;
  Tables::crouchModifiers(crouch);
  if (posture == Prone) {
    Attributes prone;
    Tables::proneModifiers(prone);
    removeModifiers(prone);
    applyModifiers(crouch);
    applyBox(PostureHeights::crouching(standHeight));
    setSequence(Crouch, String());
  } else {
    removeModifiers(crouch);
    applyBox(standHeight);
    setSequence(Stand, String());
    stance = 0;
  }
  if (setStances) wantedStance = selectedStance = stance;
}

void Actor::setStance(const String& name) {
  if (name == posture) return;
  if (name == Prone) {
    wantedStance = 2;
    lowerStance(false);
  } else if (name == Crouch) {
    wantedStance = 1;
    if (isProne()) {
      raiseStance(false);
    } else {
      lowerStance(false);
    }
  } else if (name == Stand) {
    wantedStance = 0;
    raiseStance(false);
  }
}

// The stance is chosen before the step: a step whose sequence ends inside
// its own start already returns to the chosen stance, and would undo the
// step for the stance chosen before.
void Actor::setStandPosture(bool select) {
  if (select) selectedStance = 0;
  setStance(Stand);
}

void Actor::setPronePosture(bool select) {
  if (select) selectedStance = 2;
  setStance(Prone);
}

// ---- What follows a sequence ----

void Actor::onSequenceEnd() {
  if (sequenceEndDepth >= maxSequenceEndDepth) {
    // Looked at again at the next think.
    setNextEngineThink(worldTime() + 0.25f);
    return;
  }
  const NestingGuard guard(sequenceEndDepth);

  // 1. The death sequence has run out: the corpse lies still.
  if (posture == Death) {
    finishDeath();
    return;
  }
  busyUntil = 0.0f;
  if (!isPostureName(currentAction)) {
    if (currentAction == Climbup || currentAction == Climbdown || currentAction == Climb) {
      setSequence(Climb, String());
      return;
    }
    if (isTurret()) {
      setSequence(turretArmed != 0 ? Armed : Unarmed, String());
      return;
    }
  } else {
    // A posture step ended: the second step of a change across two. One
    // whose box no longer fits is dropped, and the step just taken ends as
    // any other: else its action would be held for ever, the actor busy.
    if (currentAction == Crouch && (wantedStance == 0 || wantedStance == 2) &&
        stanceStepFits(wantedStance == 2)) {
      if (wantedStance == 0) {
        raiseStance(false);
      } else {
        lowerStance(false);
      }
      return;
    }
    currentAction = String();
  }
  if (currentAction == Recoil) currentAction = String();
  const std::int32_t stance = stanceOf(posture);

  if (!queue.empty() && queuedCommandDelay <= 0.0f && !hasPath() && !hasPathFinder()) {
    queuedCommandDelay = 0.0f;
    runQueuedCommand();
    return;
  }
  if (selectedStance != stance && queue.empty() && isIdleAction() && canTakeTurn() && !hasPathFinder()) {
    QueuedCommand back;
    back.command.opcode = static_cast<std::uint8_t>(selectedStance == 2   ? CommandType::Prone
                                                    : selectedStance == 1 ? CommandType::Crouch
                                                                          : CommandType::Stand);
    back.command.issuer = entryIndex;
    queueCommand(back);
    runQueuedCommand();
    return;
  }
  if (currentAction == BurrowIn) {
    setSequence(Burrowed, String());
  } else {
    chooseNextAction();
  }
}

void Actor::chooseNextAction() {
  const float now = worldTime();
  setNextEngineThink(now + 0.25f);
  ActionResult result;
  result.flags = 0;

  if (currentAction.isEmpty()) {
    setSequence(Breathe, String());
    // The more points it has, the slower it breathes.
    sequenceDelay = static_cast<std::uint16_t>(
        truncateSaturated(static_cast<float>(sequenceDelay) + 2.0f * status.actionPoints));
  } else if (currentAction == Magic) {
    if (!isAlive() || unconscious != 0) {
      // Knocked out (or killed) while its hands worked: the work is not
      // finished, and no stale use is left to take over a later one.
      clearQueuedCommands(true);
      skillBank = 0.0f;
    } else if (pendingTarget.isValid()) {
      result = continueSkillUse();
      if (skillBank > 0.0f) return;
    } else if (useTarget.isValid()) {
      if (useTarget.get()->isDead()) {
        if (theWorld != nullptr && theWorld->worldHandler != nullptr)
          theWorld->worldHandler->onLoot(handle, useTarget);
        setMemberFlag(true);
      } else {
        result = applyUse(useTarget, useItem);
      }
      useTarget.clear();
      useItem.clear();
    }
    if (isIdleAction() || currentAction == Magic) {
      setSequence(String(), String());
      busyUntil = worldTime() + 0.2f * status.actionPoints;
    }
  } else if (currentAction == Fallback || currentAction == Fallforward) {
    const bool back = currentAction == Fallback;
    if (!isIncapacitated() && spendActionPoints("getup", EntityHandle())) {
      setSequence(back ? Getupback : Getupforward, String());
      updatePostureBox(false);
    } else {
      setSequence(back ? Fallenback : Fallenforward, String());
    }
  } else if (currentAction == Fallenback || currentAction == Fallenforward) {
    // Unconscious until woken: it stays down.
    if (unconsciousTime == -1.0f) return;
    const bool back = currentAction == Fallenback;
    if (!isSleeping() && spendActionPoints("getup", EntityHandle())) {
      unconscious = 0;
      unconsciousTime = 0.0f;
      setSequence(back ? Getupback : Getupforward, String());
      updatePostureBox(false);
    }
  } else if (currentAction == Burrowed) {
    return;
  } else {
    setSequence(String(), String());
    busyUntil = worldTime() + 0.2f * status.actionPoints;
  }
  if (result.flags != 0 || !result.key.isEmpty()) result.report(handle);
}
