// The brain's Attack behaviour: the opening move toward a target, then on
// every deciding think the fight itself: flee when it should, stay pinned
// down while suppressed, come up from under ground, reload, let the tactic
// pick the approach (approach_choice.h), and attack from where it stands
// with posture, healing and cover reactions around the shot.
//
// Every draw takes from the World's generator in the order written here
// (and inside the operations called), which every lockstep peer repeats.

#include "game/core/hit_chance.h"
#include "game/entity/ai/approach_choice.h"
#include "game/entity/ai/base_ai.h"
#include "game/entity/ai/controller.h"
#include "game/world/world.h"

namespace {

// The taunt kind of a member whose attack move starts walking.
constexpr std::int32_t advanceTaunt = 0;

// A draw of the World's generator as a fraction of 1.
float attackDrawFraction(World& world) { return static_cast<float>(world.random.draw()) / 32768.0f; }

// A weapon that cannot fire now and that no rounds in the pack would
// load. A weapon without ammunition, or any other item, is not.
bool isEmptyBeyondReload(EntityHandle item, const EntityHandleList& pack) {
  Entity* weapon = item.get();
  if (!weapon->isWeapon() || weapon->isModeReady()) return false;
  if (weapon->getAmmoType() == "None") return false;
  return !weapon->getAmmoHandle(pack).isValid();
}

}  // namespace

float BaseAI::startAttack(float amount) {
  Entity* actor = attached.get();
  actor->stopActions(true);
  attackSettled = false;
  lastWeaponCheck = 0.0f;
  supressed = false;
  attemptSupressed = false;
  // Hurt by someone it cannot find: get out of the line of fire.
  if (!chooseTarget() && actor->getWoundLevel() > 0.0f) {
    takeCover();
    return 0.5f;
  }
  chooseAttackWeapon();
  if (actor->isBurrowed()) return amount;
  return tacticalMove(approach::attackNow) * amount;
}

float BaseAI::actAttack(float amount) {
  World* world = theWorld;
  if (world == nullptr) return 0.0f;
  Entity* actor = attached.get();
  if (shouldFlee()) {
    raiseDemeanour("MoveFlee");
    return 0.0f;
  }
  if (supressed) {
    if (suppressTarget(LineOfFireResult{}) == 0.0f) {
      raiseDemeanour("MoveFlee");
      return 0.0f;
    }
    if (supressed) return 1.0f;
  }
  if (!chooseTarget()) return controller.get()->hasAlertedMember() ? 0.5f : 0.0f;
  Entity* target = currentTarget.get();

  if (actor->isBurrowed()) {
    // Under ground until hurt, or until the target shows itself close by.
    const float gap = entityGap(attached, currentTarget);
    if (!supressed && actor->getWoundLevel() > 0.0f) {
      actor->setBurrowed(false);
    } else if (actor->canSee(currentTarget) && gap * gap < 100.0f) {
      actor->setBurrowed(false);
    }
    return amount;
  }

  Entity* item = EntityHandle(chooseAttackWeapon()).get();
  const float range = item->getModeRange(attached);
  if (actor->isMoving()) {
    pathAttempts = 0;
    if (moveGoal != Vec3{}) {
      // Keep walking while the goal lies close to the target and within
      // the item's range of it; otherwise aim the move anew.
      const Vec3 off = moveGoal - target->position;
      const float squared = dot(off, off);
      if (squared < 9.0f && squared < range * range) return amount;
      return tacticalMove(approach::attackNow);
    }
  }
  if (actor->hasPath() || !actor->canAct()) return amount;
  pathAttempts = 0;

  if (item->isWeapon() && !actor->hasUsableWeapon()) {
    // The think goes on the reload; an empty or unusable weapon is put
    // away, and the other hand takes over when that fails. Only a lack of
    // action points passes: a reload refused for any other reason (rounds
    // the weapon will not take, a full weapon whose mode still cannot
    // fire) is refused alike at every think, and the brain would spend
    // them all on it, never firing nor taking up another weapon.
    //
    // When the weapon cannot be put away either, the other hand is taken
    // only if it is any better: a weapon just as empty, with no rounds for
    // it in the pack, would be handed back at the next think, and the
    // brain would swap hands for ever instead of giving up the attack.
    const ActionResult reload = actor->reloadActiveWeapon();
    if (reload.flags != 0 && (reload.flags & ActionResult::BadAP) == 0) {
      EntityHandle stowed;
      if (actor->unequipHand(actor->isHand2Active() ? 1 : 0, stowed).flags != 0) {
        if (isEmptyBeyondReload(actor->getOffHandItem(), actor->getItems())) {
          readyForTurn = true;
          return 0.0f;
        }
        actor->swapActiveHand();
      }
    }
    readyForTurn = true;
    return amount;
  }

  ApproachFacts facts;
  facts.tactic = tacticIndex;
  facts.holdPosition = holdPosition;
  facts.range = range;
  facts.gap = entityGap(attached, currentTarget);
  facts.shot = getHitChance(*actor, *target);
  const LineOfFireResult& shot = facts.shot;
  const std::int32_t kind = chooseApproach(
      facts, [this] { return hasCover(attached); }, [this] { return hasCover(currentTarget); },
      world->random);

  if (kind != approach::attackNow) {
    const float result = tacticalMove(kind) * amount;
    if (actor->hasPath() || actor->isMoving()) {
      controller.get()->sayTaunt(attached, advanceTaunt);
      holdPosition = false;
      return result;
    }
    // A move that came to nothing leaves an idle actor free to shoot.
    if (!actor->isIdleAction()) return result;
  }

  // Face the target (not when it stands where the actor does).
  actor->faceAlong(target->position - actor->position);
  if (holdPosition && actor->getWoundLevel() > 0.5f && attackDrawFraction(*world) < 0.3f &&
      actor->useBestHealingItem() > 0.0f)
    return amount;

  // A shot that something spoils (other than a blocked line or a busy
  // actor): lying down may mend it. Out of the arc on the opening kind the
  // turn's points go on it.
  const bool proneShot = kind == approach::attackNow && (shot.failFlags & LineOfFire::BadRange) != 0;
  if ((holdPosition || proneShot) && shot.failFlags != 0 &&
      (shot.failFlags & (LineOfFire::Blocked | LineOfFire::BadSequence)) == 0 && maybeGoProne()) {
    if (proneShot) actor->resetActionPoints(false);
    holdPosition = false;
    return amount;
  }
  // A blocked line with next to no chance: wait a little rather than waste
  // the shot, unless advancing.
  if (attackSettled && (shot.failFlags & LineOfFire::Blocked) != 0 && shot.chance < 10 &&
      tacticIndex != approach::advance) {
    holdPosition = false;
    thinkRate = 1.5f;
    return amount;
  }
  if (maybeStandUp(0.0f)) {
    holdPosition = false;
    return amount;
  }
  // Hidden close by with a poor chance: stay hidden.
  const Vec3 apart = target->position - actor->position;
  if (actor->isHidden() && shot.chance < 50 && dot(apart, apart) < 25.0f) return amount;

  const String location = aimedBodyPart(shot.chance);
  const LineOfFireResult fired = actor->attack(currentTarget, location, false);
  holdPosition = fired.failFlags == 0 && attackDrawFraction(*world) < 0.8f;
  if (!attackSettled && fired.failFlags != 0) {
    if (hasCover(currentTarget) && maybeGoProne()) {
      actor->resetActionPoints(false);
      return amount;
    }
    if ((fired.failFlags & (LineOfFire::BadRange | LineOfFire::TooInjured)) != 0) takeCover();
    return amount;
  }
  return suppressTarget(fired);
}
