// The brain's positioning while it fights: the tactical move that brings
// the actor into range of its target, round it or away from it; the
// steering of that move; the evasive step; the flee test; and the reaction
// to a shot it cannot make (pinned down: burrow, lie down, run for cover or
// flee). Every draw takes from the World's generator in the order written
// here, which every peer of a lockstep game repeats.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/map/map_searches.h"
#include "engine/math/matrix3.h"
#include "engine/math/random.h"
#include "game/core/combat_geometry.h"
#include "game/core/sprite_set_rules.h"
#include "game/entity/ai/base_ai.h"
#include "game/entity/ai/controller.h"
#include "game/world/world.h"

namespace {

// 30 degrees: the turn of a flanking line and the step of a detour.
constexpr float tacticTurn = 0.5235988f;
// The outside-the-firing-arc bit of a hit result.
constexpr std::uint16_t outsideArcBit = 0x0010;

// d turned about the vertical axis by the angle (radians).
Vec3 turnedAboutVertical(const Vec3& d, float angle) {
  Matrix3 turn;
  turn.setRotationY(angle);
  return turn.transform(d);
}

// Whether anything on the map meets the segment (world units), the
// excluded entity passed over.
bool segmentMeetsAnything(const Vec3& from, const Vec3& to, Entity* exclude) {
  const MapPoint start = toMapPoint(from);
  const MapPoint end = toMapPoint(to);
  LineSearch search(start, end, segmentBounds(start, end), exclude);
  runMapSearch(search);
  return search.done != 0;
}

// Where an entity looks from: its eye point while alive, just above the
// ground once dead.
Vec3 tacticEyePoint(Entity& entity) {
  if (entity.isAlive()) return eyePoint(entity);
  return entity.position + Vec3{0.0f, 0.25f, 0.0f};
}

}  // namespace

float BaseAI::tacticalMove(std::int32_t kind) {
  Entity* actor = attached.get();
  Entity* target = currentTarget.get();
  if (!target->isAlive()) {
    raiseDemeanour("MoveFlee");
    return 0.0f;
  }
  World* world = theWorld;
  if (holdPosition && kind == 0 && world != nullptr) {
    const float roll = static_cast<float>(world->random.draw()) * Random::kUnit;
    if (roll < 0.2f && actor->getCureScore() > 0.0f) {
      actor->useBestBooster();
      return targetRating;
    }
  }

  const float range = EntityHandle(actor->getActiveItem()).get()->getModeRange(attached);
  const float gap = entityGap(attached, currentTarget);
  const Vec3 u = normalised(target->position - actor->position);
  const bool run = !actor->isHidden();
  Entity* group = controller.get();
  moveGoal = target->position;

  if (range - gap < 0.0f) {
    if (kind != 1 && kind != 5 && range >= 5.0f) {
      // A ranged weapon out of range: a covered actor lies down and waits;
      // an uncovered one repositions.
      if (hasCover(attached)) {
        if (maybeGoProne()) {
          maybeGoProne();
          actor->resetActionPoints(false);
        }
        return targetRating;
      }
    } else {
      const Vec3 probe = actor->position + u * std::max(gap - range, 5.0f);
      if (group->isPointAllowed(attached, probe, true)) {
        if (!maybeStandUp(length(actor->position - target->position)))
          orderMove(target->position, run, range, 1.5f);
      } else {
        actor->stopActions(true);
      }
      return targetRating;
    }
  }

  // Reposition.
  Vec3 d = u * gap;
  steerDirection(kind, d);
  float k = 10.0f;
  if (kind != 2 && kind != 4) {
    k = std::min(gap - 5.0f, 10.0f);
    if (k < 0.0f) return targetRating;
  }
  Vec3 goal = actor->position + d * k;
  bool move = kind >= 3;
  if (useCover && gap > 10.0f) {
    const float half = k - 2.0f;
    const Vec3 cover = findCoverPosition(Vec3{goal.x - half, actor->position.y, goal.z - half},
                                         Vec3{goal.x + half, actor->position.y + 2.0f, goal.z + half}, kind);
    if (cover != Vec3{}) {
      goal = cover;
      move = true;
    }
  }
  if (move) {
    // A goal at no distance that is a number (a target at a position that
    // is no number, from a damaged saved game) counts as too near to walk
    // to, like one within 1.0.
    const bool refused = !group->isPointAllowed(attached, goal, false) || findNearestFriend(goal).isValid() ||
                         !(length(goal - actor->position) >= 1.0f);
    if (!refused) {
      if (!maybeStandUp(length(goal - actor->position))) {
        actor->stopActions(false);
        orderMove(goal, run, 0.0f, static_cast<float>(std::int64_t{pathAttempts} + 1) * 0.25f);
        countPathAttempt();
      }
      return targetRating;
    }
  }
  // Stay.
  if (actor->isMoving()) actor->stopActions(true);
  return targetRating;
}

void BaseAI::steerDirection(std::int32_t kind, Vec3& d) {
  Entity* actor = attached.get();
  Entity* target = currentTarget.get();
  if (kind == 2 || kind == 4) {
    d = -normalised(d);
  } else if (kind == 3 || kind == 6) {
    const Vec3 b = normalised(-d);
    const Vec3 turned = turnedAboutVertical(b, tacticTurn);
    const Vec3 candidates[3] = {b, turned, -turned};
    const Vec3 from = target->position + Vec3{0.0f, 0.3f, 0.0f};
    const float gap = entityGap(attached, currentTarget);
    for (const Vec3& candidate : candidates) {
      if (segmentMeetsAnything(from, from + candidate * 3.0f, target)) continue;
      d = (target->position + candidate * gap) - actor->position;
      break;
    }
  } else if (dot(d, d) > 80.0f) {
    // A detour only round something that blocks the way.
    const BlockSearch blocked = blockSegment(tacticEyePoint(*actor), tacticEyePoint(*target), actor, target);
    if (blocked.done != 0) {
      const float angle = static_cast<float>(kind) * tacticTurn;
      d = turnedAboutVertical(d, kind % 2 == 0 ? -angle : angle);
    }
  }
  d = normalised(d);
}

void BaseAI::takeCover() {
  Entity* actor = attached.get();
  if (!actor->isStanding() && maybeStandUp(20.0f) && !actor->isIdleAction()) return;
  World* world = theWorld;
  const std::int32_t pick = world != nullptr ? world->random.draw() % 3 : 0;
  // Right two times in three, else straight back. A step the squad's rules
  // forbid (a turret, a squad held stationary, a spot off the map) is not
  // ordered; like the flee it serves, it may leave the working zone.
  Entity* group = controller.get();
  const auto stepAside = [&](float distance, float stop, float tolerance) {
    const Vec3 goal = pick == 1 ? actor->position - actor->orientation.row(2) * distance
                                : actor->position + actor->orientation.row(0) * distance;
    if (group->isPointAllowed(attached, goal, true)) orderMove(goal, true, stop, tolerance);
    return actor->isMoving();
  };
  if (stepAside(20.0f, 15.0f, 1.0f)) {
    attackSettled = true;
    return;
  }
  attackSettled = stepAside(10.0f, 8.0f, 2.0f);
}

bool BaseAI::shouldFlee() {
  Entity* group = controller.get();
  const float damage = attached.get()->getWoundLevel();
  const float threshold = static_cast<float>(group->getAggression()) * 0.1f;
  if (group->getControllerType() != "Flee" && damage < threshold) return false;
  if (!chooseTarget()) return false;
  return nature == "Coward";
}

float BaseAI::suppressTarget(const LineOfFireResult& hit) {
  if (hit.failFlags == 0) {
    supressed = false;
    attemptSupressed = false;
    return 1.0f;
  }
  Entity* actor = attached.get();
  const std::int64_t sinceHurt = controller.get()->getThreatMask(attached);
  if (!supressed) {
    // Pinned down only after repeated refused moves, soon after being hurt,
    // by a target beyond the firing arc.
    if (repeatedMoves < 3 || holdPosition || actor->getWoundLevel() == 0.0f || sinceHurt < 0 ||
        sinceHurt > 30000 || (hit.failFlags & outsideArcBit) == 0)
      return 1.0f;
    if (tryBurrow()) {
      supressed = true;
      return 1.0f;
    }
  }
  supressed = true;
  chooseTarget();
  if (!currentTarget.isValid() && sinceHurt < 2000) {
    raiseDemeanour("MoveFlee");
    return 0.0f;
  }
  if (sinceHurt > 30000) {
    supressed = false;
    return 1.0f;
  }
  const bool sees = actor->canSee(currentTarget);
  if (sees && hasCover(currentTarget) && actor->getPosture() != "Prone" &&
      spriteSetHasPosture(actor->getRace(), "Prone")) {
    actor->setPronePosture(true);
    return 1.0f;
  }
  if (!sees && sinceHurt > 500) return 1.0f;
  if (attemptSupressed) {
    raiseDemeanour("MoveFlee");
    return 0.0f;
  }
  // Tall cover nearby, whether or not this brain takes cover by habit. The
  // squad's rules hold here as for every other move of the fight: a turret,
  // a squad held stationary or one kept in its zone does not run there, and
  // cover it may not reach counts as none.
  const Vec3 at = actor->position;
  const Vec3 cover = findCoverPosition(at - Vec3{15.0f, 0.0f, 15.0f}, at + Vec3{15.0f, 2.0f, 15.0f}, 7);
  if (cover != Vec3{} && controller.get()->isPointAllowed(attached, cover, false) &&
      orderMove(cover, true, 0.5f, 1.5f)) {
    attemptSupressed = true;
    return 1.0f;
  }
  raiseDemeanour("MoveFlee");
  return 0.0f;
}
