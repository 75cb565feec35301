// The brain's movement behaviours: fleeing from a target, moving into cover
// on the way to a target, and wandering along the Controller's route with
// its pauses and waypoint actions.
//
// Every destination is first offered to the Controller's point rule; only
// the flee move may leave the squad's working zone. A behaviour that gives
// up because a living target turned up leaves the actor's current move
// running: the next winner stops or redirects it.

#include <cstdint>
#include <limits>

#include "game/core/attribute_groups.h"
#include "game/core/attributes.h"
#include "game/entity/ai/base_ai.h"
#include "game/entity/ai/controller.h"
#include "game/world/world.h"

namespace {

// The taunt kind of a member that starts to flee.
constexpr std::int32_t fleeTaunt = 3;

// The tolerance of a repeated move: one unit more every second attempt (the
// attempts halved, rounded down).
float halfAttempts(std::int32_t attempts) { return static_cast<float>(attempts / 2); }

}  // namespace

void BaseAI::countPathAttempt() {
  if (pathAttempts < std::numeric_limits<std::int32_t>::max()) ++pathAttempts;
}

// ---- MoveFlee ----

float BaseAI::startMoveFlee(float amount) {
  World* world = theWorld;
  Entity* actor = attached.get();
  Entity* group = controller.get();
  if (actor->isMoving() || actor->hasPath()) actor->stopActions(true);
  // Not hurt enough to flee, unless pinned down or the whole squad flees.
  if (!supressed && group->getControllerType() != "Flee" &&
      static_cast<float>(group->getAggression()) * 0.1f > actor->getWoundLevel())
    return 0.0f;
  Vec3 destination;
  const float desire = group->getFleeDirection(attached, destination);
  const float result = desire * amount;
  if (desire != 1.0f) {
    chooseTarget();
    if (!currentTarget.get()->isAlive()) return 0.0f;
  }
  if (!actor->isStanding() && actor->fitsStandingAt(actor->position, true)) {
    actor->setStandPosture(true);
    return 0.5f;
  }
  if (desire == 1.0f || result != 0.0f) {
    // A draw that decides nothing, kept so that every peer draws alike.
    if (world != nullptr) world->random.draw();
    // No way out at all (the map's edge on every side the Controller
    // offers): the flee cannot be made from here, and carrying on would
    // stand the actor still, neither fleeing nor fighting, think after
    // think for as long as the target is in sight.
    if (!group->isPointAllowed(attached, destination, true)) return 0.0f;
    countPathAttempt();
    if (orderMove(destination, true, 10.0f, halfAttempts(pathAttempts))) {
      // The flee has started once the actor walks, or once its path
      // search runs on: a long way out is searched over several thinks.
      if (actor->isMoving() || actor->hasPath()) group->sayTaunt(attached, fleeTaunt);
      return result;
    }
    // The same way out refused again and again: dodge aside instead.
    if (repeatedMoves > 2) {
      attackSettled = false;
      takeCover();
    }
  }
  return result;
}

float BaseAI::actMoveFlee(float amount) {
  Entity* actor = attached.get();
  if (actor->isMoving() || actor->hasPath() || !actor->isIdleAction()) return amount;
  const bool threatened = chooseTarget();
  const std::int64_t sinceDamaged = controller.get()->getThreatMask(attached);
  if (sinceDamaged < 0) return 0.0f;
  // Safe: unhurt for half a minute and far away (squared gap 5000, about
  // 70.7 units). No target left is far away: the gap to it would be the
  // gap to the World's null entity, so an actor near the map's origin
  // would lie hidden from nobody until its wish to flee wore off.
  const float gap = entityGap(attached, currentTarget);
  if (sinceDamaged > 30000 && (!threatened || gap * gap > 5000.0f)) return 0.0f;
  if (currentTarget.isValid() && actor->canSee(currentTarget)) return startMoveFlee(amount);
  // Out of sight: hide where it stands.
  if (actor->isStanding() && actor->fitsCrouchingAt(actor->position, true)) actor->setPronePosture(true);
  return 0.5f;
}

// ---- MoveCover ----

float BaseAI::startMoveCover(float amount) {
  Entity* actor = attached.get();
  if (actor->getAttributes().stats[Stats::intelligence] <= 3) return 0.0f;
  chooseTarget();
  Entity* target = currentTarget.get();
  if (!target->isAlive() || targetRating < 0.3f) return 0.0f;
  if (EntityHandle(actor->getActiveItem()).get()->getModeRange(attached) < 5.0f) return 0.0f;
  // Between 3 and 21 units away: nearer there is no time, farther no need.
  const float proximity = proximityTo(currentTarget);
  if (proximity > 0.9f || proximity < 0.3f) return 0.0f;

  // A square about the midpoint between the two, as wide as they are apart.
  const Vec3 mid = (actor->position + target->position) * 0.5f;
  const float half = length(target->position - actor->position) * 0.5f;
  const Vec3 low{mid.x - half, actor->position.y, mid.z - half};
  const Vec3 high{mid.x + half, actor->position.y + 2.0f, mid.z + half};
  actor->stopActions(true);
  const Vec3 cover = findCoverPosition(low, high, 0);
  if (cover == Vec3{} || !controller.get()->isPointAllowed(attached, cover, false)) return 0.0f;
  countPathAttempt();
  orderMove(cover, true, 0.5f, halfAttempts(pathAttempts));
  return amount;
}

float BaseAI::actMoveCover(float amount) {
  Entity* actor = attached.get();
  chooseTarget();
  if (currentTarget.get()->isAlive()) return 0.0f;
  if (!actor->hasPath() && !actor->isMoving()) {
    maybeGoProne();
    return 0.0f;
  }
  pathAttempts = 0;
  return amount;
}

// ---- MoveWander ----

float BaseAI::startMoveWander(float amount) {
  World* world = theWorld;
  Entity* actor = attached.get();
  Entity* group = controller.get();
  supressed = false;
  trySneak();
  // A follower keeps the walk it has: the leader's moves re-aim it.
  if (group->getControllerType() != "Follow") actor->stopActions(true);
  currentTarget = EntityHandle();
  if (!actor->canAct()) return amount;
  const float now = world != nullptr ? world->tickTime : 0.0f;
  if (waitUntil > now) {
    performWaypointAction(false);
    return amount;
  }
  waitUntil = -1.0f;
  Vec3 destination = actor->position;
  const float wanted = group->getMoveScore(attached, destination) * amount;
  if (wanted == 0.0f || destination == actor->position) {
    actor->stopActions(true);
    // Started all the same: the demeanour keeps its place.
    return 0.1f;
  }
  const bool run = (!actor->isHidden() && wanted > 7.0f) || (world != nullptr && world->isTurnBased()) ||
                   group->getMoveTypePriority() >= 9;
  if (maybeStandUp(0.0f)) return amount;
  if (!group->isPointAllowed(attached, destination, false)) return 0.0f;
  // The stop distance grows with every attempt at the same goal and starts
  // again at 0 after fifteen.
  const float stop = static_cast<float>(pathAttempts % 15);
  countPathAttempt();
  orderMove(destination, run, stop, halfAttempts(pathAttempts));
  return wanted;
}

float BaseAI::actMoveWander(float amount) {
  World* world = theWorld;
  Entity* actor = attached.get();
  if (actor->hasPath()) return amount;
  if (actor->isMoving()) {
    pathAttempts = 0;
    return amount;
  }
  if (!actor->canAct()) return amount;
  if (waitUntil == -1.0f) {
    // Arrived: the pause at the waypoint begins with its action.
    const float now = world != nullptr ? world->tickTime : 0.0f;
    waitUntil = now + controller.get()->getMemberWaitTime(attached);
    performWaypointAction(true);
  }
  if (actor->isIdleAction() || actor->isClimbing()) return startMoveWander(amount);
  return amount;
}
