// Movement: the move order that turns a world point into a path search, the
// step of each think that walks the actor along the path with touch tests
// of its box (waiting for a walking actor, asking the brain, detours, and a
// whole new search after 45 blocked thinks), the walk, run and climb
// actions, the action points a walk costs in turn-based play, the
// placement tests, and the knock-down push.
//
// Positions are world units; the map works in cells of a quarter unit. An
// actor's position is the middle of its footprint at its feet: its box's
// minimum corner is the position plus the anchor (-width/8, 0, -depth/8).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/map/map_manager.h"
#include "engine/map/map_searches.h"
#include "engine/math/saturating.h"
#include "engine/profile/profile.h"
#include "engine/report/error_record.h"
#include "game/core/attribute_groups.h"
#include "game/core/reason_message.h"
#include "game/entity/actor/actor.h"
#include "game/entity/actor/actor_names.h"
#include "game/entity/actor/physics.h"
#include "game/entity/actor/posture_heights.h"
#include "game/entity/entity_registry.h"
#include "game/world/world.h"

namespace {

using namespace ActorNames;

// Node budgets of a move order: per think, and the base of the whole limit;
// a human player's actors search further.
constexpr std::int32_t thinkBudget = 300;
constexpr std::int32_t baseLimit = 500;
constexpr std::int32_t playerThinkBudget = 850;
constexpr std::int32_t playerBaseLimit = 1200;
constexpr std::int32_t limitPerCell = 20;
constexpr std::int32_t limitCap = 3000;
// Goals nearer than this many cells count other actors as obstacles.
constexpr std::int32_t nearCells = 9;
// A walk cost query searches this many nodes at most.
constexpr std::int32_t costQueryNodes = 550;
// A blocked actor searches the whole way again after so many thinks.
constexpr std::int32_t rerouteThinks = 45;
// Thinks a player's actor waits for a walking actor before a detour.
constexpr std::int32_t waitForWalker = 4;
// A reachable end this far from the goal is not worth walking to: 8 cells
// above or below, or a squared cell distance of 401.
constexpr std::int32_t farHeight = 8;
constexpr std::int64_t farSquared = 401;
// The action points a world unit costs are 1 / (k × (1 + 0.2 × rank)).
constexpr float perkRankShare = 0.2f;
constexpr float runningStride = 0.7f;

bool turnBased() { return theWorld != nullptr && theWorld->isTurnBased(); }
float worldTime() { return theWorld != nullptr ? theWorld->tickTime : 0.0f; }

// Cells a whole int range apart square past 64 bits: the sum saturates.
std::int64_t squaredCells(const MapPoint& a, const MapPoint& b) {
  const __int128 dx = std::int64_t{a.x} - b.x, dy = std::int64_t{a.y} - b.y, dz = std::int64_t{a.z} - b.z;
  const __int128 sum = dx * dx + dy * dy + dz * dz;
  return sum > INT64_MAX ? INT64_MAX : static_cast<std::int64_t>(sum);
}

// Whether a frame's stride moves its walker: neither 0 nor no number.
bool carries(float stride) { return stride != 0.0f && !std::isnan(stride); }

// Whether some frame of a sequence moves its walker.
bool carriesAStride(const std::vector<float>& strides) {
  return std::any_of(strides.begin(), strides.end(), carries);
}

}  // namespace

// ---- Boxes and placement ----

MapPoint Actor::cellOf(const Vec3& point) const {
  const Vec3 corner = point + anchor;
  return MapPoint{truncateSaturated(corner.x * 4.0f), truncateSaturated(corner.y * 4.0f),
                  truncateSaturated(corner.z * 4.0f)};
}

// A far point or a box read from a file may lie at the edge of the int
// range: the sums saturate there rather than wrap.
MapBox Actor::boxAt(const Vec3& point, std::int32_t height) const {
  const std::int32_t w = clampToInt32(std::int64_t{box.x1} - box.x0),
                     d = clampToInt32(std::int64_t{box.z1} - box.z0);
  const Vec3 corner = point + Vec3{-static_cast<float>(w) * 0.125f, 0.0f, -static_cast<float>(d) * 0.125f};
  const std::int32_t x = truncateSaturated(corner.x * 4.0f), y = truncateSaturated(corner.y * 4.0f),
                     z = truncateSaturated(corner.z * 4.0f);
  return MapBox{x,
                y,
                z,
                clampToInt32(std::int64_t{x} + w),
                clampToInt32(std::int64_t{y} + height),
                clampToInt32(std::int64_t{z} + d)};
}

MapObjectCore* Actor::touching(const MapBox& area) {
  MapManager* m = map();
  if (m == nullptr) return nullptr;
  TouchSearch touch(area, this);
  m->search(touch);
  return touch.hit;
}

bool Actor::onlyTouchesWhatHoldsIt(const MapBox& area) {
  MapManager* m = map();
  if (m == nullptr) return true;
  ListCollision touched(area, this);
  m->search(touched);
  for (MapObjectCore* object : touched.results)
    if (!touched.testBox(*object).overlaps(box)) return false;
  return true;
}

bool Actor::boxFitsAt(const Vec3& point, std::int32_t height, bool needFloor) {
  MapBox area = boxAt(point, height);
  if (touching(area) != nullptr) return false;
  if (!needFloor) return true;
  // A box at the very bottom of the range has no floor below it.
  if (area.y0 == INT32_MIN) return false;
  --area.y0;
  --area.y1;
  return touching(area) != nullptr;
}

bool Actor::fitsStandingAt(const Vec3& point, bool needFloor) {
  return boxFitsAt(point, standHeight, needFloor);
}

bool Actor::fitsCrouchingAt(const Vec3& point, bool needFloor) {
  return crouchSupport != 0 && boxFitsAt(point, PostureHeights::crouching(standHeight), needFloor);
}

bool Actor::fitsProneAt(const Vec3& point, bool needFloor) {
  return crouchSupport != 0 && boxFitsAt(point, PostureHeights::lying(standHeight), needFloor);
}

bool Actor::touchesDoor() {
  MapObjectCore* first = touching(box);
  auto* entity = dynamic_cast<Entity*>(MapEntity::fromObject(first));
  return entity != nullptr && entity->isDoor();
}

void Actor::face(const Vec3& direction) {
  const Vec3 unit = facingMemo(direction);
  // No direction (a zero vector, or one to a point that is no number)
  // leaves the facing as it is rather than the orientation no number.
  if (!isDirection(unit)) return;
  // A walk faces the same way step after step: the frame stays.
  if (unit == orientation.row(2)) return;
  orientation.setDirection(direction);
  updateFacingFrame();
}

void Actor::queuePosture(std::uint8_t opcode) {
  QueuedCommand change;
  change.command.opcode = opcode;
  change.command.issuer = entryIndex;
  const std::size_t queued = queue.size();
  queueCommand(change);
  if (queue.size() == queued && isClimbing()) {
    // Off the ladder with the climb's last step still showing: the return
    // to the chosen stance is taken at the next think, as when nothing is
    // queued. What was ordered after the walk waits for the walk's end.
    chooseNextAction();
    return;
  }
  // Ahead of what was ordered after the walk: a pick-up or a use run in its
  // place, at the foot of a ladder, would be out of reach and lost.
  if (queue.size() > queued) std::rotate(queue.begin(), queue.end() - 1, queue.end());
  // The step is the walk's own: a new order given during the walk still
  // waits out its reaction delay and then replaces the walk, rather than
  // waiting for the old walk to end.
  const bool ownStep = queue.size() > queued;
  const float orderDelay = queuedCommandDelay;
  runQueuedCommand();
  if (ownStep) queuedCommandDelay = orderDelay;
}

// ---- Speed and cost ----

float Actor::getSpeedFactor() {
  const Attributes& a = attributes.effective;
  // Wide: an item's effect or an entity file may bring the maximum to the
  // bottom of the int range.
  float factor = 0.9f + 0.04f * static_cast<float>(std::int64_t{a.derived[Derived::maxActionPoints]} - 5);
  const float capacity = static_cast<float>(a.derived[Derived::maxCarryWeight]);
  const float weight = getWeight();
  if (capacity > 0.0f && weight > capacity) factor = factor - weight / capacity + 1.0f;
  if (sneakLink.isValid()) factor *= 0.9f;
  return factor;
}

float Actor::walkRate(bool countRunning) {
  float k = 1.5f;
  if (isClimbing()) {
    k = 1.0f;
  } else if (countRunning && running != 0) {
    k = 1.5f;
  } else if (isCrouching()) {
    k = 0.85f;
  } else if (isProne()) {
    k = 0.65f;
  }
  return k * (1.0f + perkRankShare * static_cast<float>(attributes.effective.perks[Perks::bonusMove]));
}

std::int32_t Actor::findPathLength(const Vec3& destination) {
  if (!isAlive()) return -1;
  if (destination == position) return 0;
  // No number, or infinitely far, is no cell to walk to or from (its cells
  // would saturate to the first or last one).
  if (!isFinite(destination) || !isFinite(position)) return -1;
  const MapPoint start = cellOf(position);
  PathFinder probe(start, cellOf(destination), MapPoint{box.x1 - box.x0, box.y1 - box.y0, box.z1 - box.z0},
                   this, costQueryNodes, costQueryNodes, false, 0.0f, climbSupport != 0, true, false);
  if (!probe.searchFinished) return -1;
  const float length = probe.length(start);
  if (length == 0.0f) return -1;
  // Running and the crawling perk do not enter the estimate. No rate (ranks
  // of slowness past the whole rate, from a file) makes the steps free, as
  // the walk itself pays them.
  const float rate = walkRate(false);
  const float cost = rate > 0.0f ? length / rate : 0.0f;
  const float points = status.actionPoints;
  if (cost > points) return -1;
  // Points from a file or a saved game may pass the int range: the whole
  // parts are taken as floats and only their difference is held to it.
  return truncateSaturated(static_cast<double>(std::trunc(points)) -
                           static_cast<double>(std::trunc(points - cost)));
}

// ---- The move order ----

Vec3 Actor::standingAt(const MapPoint& cell) const { return PathFinder::toWorld(cell) - anchor; }

Vec3 Actor::getPosition() {
  if (pathFinder == nullptr) return position;
  // An empty path has no end to head for.
  if (pathFinder->searchFinished) {
    if (pathFinder->path().empty()) return position;
    return standingAt(pathFinder->finalPoint());
  }
  return standingAt(pathFinder->requestedGoal);
}

void Actor::stopActions(bool stopAnimation) {
  stuckCounter = 0;
  if (stopAnimation) apReserve = 0;
  pathFinder.reset();
  if (stopAnimation && isMoving()) onSequenceEnd();
}

void Actor::endWalkForAction() {
  if (pathFinder == nullptr) return;
  stopActions(false);
  apReserve = 0;
}

void Actor::moveTo(const Vec3& destination, bool run, float tolerance, float effort, std::int32_t extra) {
  (void)extra;
  running = canWalk() && run ? 1 : 0;
  if (!isAlive()) return;
  if (destination == position) {
    // Staying where it stands ends the walk, also one that waits idle for
    // its way to clear or is still searching: it must not set off for the
    // old goal afterwards.
    if (isMoving() || pathFinder != nullptr) stopActions(true);
    return;
  }
  if (destination == Vec3{}) {
    reportWarning("game/entity/actor/actor-move", __LINE__, "Null destination given to AI");
    return;
  }
  // No number, or infinitely far, names no cell: the cells would saturate
  // to the first or last one, a walk to the edge of the map.
  if (!isFinite(destination)) {
    reportWarning("game/entity/actor/actor-move", __LINE__,
                  "Destination that is not a finite point given to AI");
    return;
  }
  // Nor can an actor walk from such a point (a damaged record's): no step
  // from it reaches a point of the path, and the walk would never end.
  if (!isFinite(position)) {
    reportWarning("game/entity/actor/actor-move", __LINE__,
                  "Actor at a point that is not finite cannot walk");
    stopActions(true);
    return;
  }

  const float stopWithin = std::max(tolerance - 0.25f, 0.0f);
  if (fitsStandingAt(destination, true)) {
    effort += 1.5f;
    if (position.y == destination.y) effort += 1.5f;
  }
  effort = std::clamp(effort, 0.5f, 3.0f);

  std::int32_t perThink = thinkBudget, base = baseLimit;
  World* world = theWorld;
  if (world != nullptr) {
    const Player* player = world->getPlayer(playerIndex);
    if (player != nullptr && player->isHuman()) {
      perThink = playerThinkBudget;
      base = playerBaseLimit;
    }
  }

  stopActions(false);
  const MapPoint goal = cellOf(destination);
  const MapPoint start = cellOf(position);
  const MapPoint extent{box.x1 - box.x0, box.y1 - box.y0, box.z1 - box.z0};
  const std::int32_t d = PathFinder::integerLength(squaredCells(start, goal));
  const std::int64_t reach = std::min<std::int64_t>(std::int64_t{limitPerCell} * d, limitCap);
  const std::int32_t limit =
      truncateSaturated(static_cast<float>(std::max<std::int64_t>(base, reach)) * effort);
  const bool nearFlag = turnBased() || d < nearCells;
  const bool lenientFlag = isAIControlled() || touchesDoor();
  {
    ProfileScope profile(pathFindProfile());
    pathFinder = std::make_unique<PathFinder>(start, goal, extent, this, perThink, limit, true, stopWithin,
                                              climbSupport != 0, nearFlag, lenientFlag);
  }

  // Running gives a sneaking actor away, unless it has the perk for it.
  if (sneakLink.isValid() && running != 0 && attributes.effective.perks[Perks::silentRunning] == 0) {
    setSneaking(false);
    reportReason(handle, "sneakRevealed");
  }

  if (pathFinder->searchFinished) {
    if (pathFinder->isFinished() && pathFinder->startBlocked) {
      stopActions(true);
      nudgeTowards(destination);
    } else {
      startPathWalk();
    }
    return;
  }
  // Still searching: the actor stands and looks where it will go.
  if (isMoving()) onSequenceEnd();
  if (currentAction != Climb && currentAction != Climbup && currentAction != Climbdown)
    face(normalised(destination - position));
}

void Actor::startPathWalk() {
  if (pathFinder == nullptr || pathFinder->isFinished() || !isAlive()) {
    stopActions(true);
    return;
  }
  const MapPoint end = pathFinder->finalPoint();
  const MapPoint& goal = pathFinder->requestedGoal;
  const bool nearGoal =
      std::llabs(std::int64_t{end.y} - goal.y) <= farHeight && squaredCells(end, goal) < farSquared;
  if (isAIControlled() || nearGoal) {
    startMoveAnimation();
    return;
  }
  // The nearest reachable end is far from where the player pointed: the
  // actor turns away rather than walking somewhere else.
  face(-orientation.row(2));
  stopActions(true);
}

void Actor::startMoveAnimation() {
  if (pathFinder == nullptr || isImmobile(false)) {
    if (isMoving()) chooseNextAction();
    return;
  }
  const Vec3 d = pathFinder->direction(position + anchor);
  MapObjectCore* ladder = pathFinder->climbObject;
  if (ladder != nullptr) {
    // Face the ladder: it stands across the longer side of its box.
    face(ladder->box.widerThanDeep() ? Vec3{0.0f, 0.0f, 1.0f} : Vec3{1.0f, 0.0f, 0.0f});
    if (!isStanding() && !isPostureName(currentAction)) {
      queuePosture(static_cast<std::uint8_t>(CommandType::Stand));
      // In turns a stand refused (its points short, or no room for it) is
      // not taken later in the turn: the walk would wait at the foot of the
      // ladder for good, refused again at every think. It ends there.
      if (turnBased() && !isStanding() && !isPostureName(currentAction)) stopActions(true);
      return;
    }
  }
  // A posture change is running.
  if (isPostureName(currentAction)) return;

  const String* action = &Walk;
  if (ladder != nullptr && d.y > 0.0f) {
    posture = Stand;
    action = &Climbup;
  } else if (ladder != nullptr && d.y < 0.0f) {
    posture = Stand;
    action = &Climbdown;
  } else if (running != 0) {
    action = &Run;
  } else if (selectedStance == 1 && !isCrouching()) {
    queuePosture(static_cast<std::uint8_t>(CommandType::Crouch));
    return;
  } else if (selectedStance == 2 && !isProne()) {
    queuePosture(static_cast<std::uint8_t>(CommandType::Prone));
    return;
  }
  face(Vec3{d.x, 0.0f, d.z});
  if (currentAction != *action) setSequence(*action, String());
}

void Actor::nudgeTowards(const Vec3& destination) {
  if (touching(box) == nullptr) {
    if (destination.y != position.y) {
      // A quarter up or down, but never into what lies there: an actor
      // hemmed in on a floor and ordered to another level would sink into
      // the floor, or rise into the ceiling, at every order.
      const Vec3 shifted{position.x, position.y + (destination.y > position.y ? 0.25f : -0.25f), position.z};
      if (touching(boxAt(shifted, box.y1 - box.y0)) != nullptr) return;
      position = shifted;
      updateMapPosition();
      return;
    }
  } else {
    auto* blocker = dynamic_cast<Entity*>(MapEntity::fromObject(touching(box)));
    if (blocker != nullptr && (blocker->isActor() || blocker->isDoor())) return;
  }
  // Stuck in the scenery: a quarter unit straight toward the destination,
  // unless that would put the actor inside another actor or a door (an
  // actor hemmed in by others cannot step either).
  const Vec3 way = normalised(destination - position);
  const Vec3 nudged = position + way * 0.25f;
  if (MapManager* m = map()) {
    ListCollision there(boxAt(nudged, box.y1 - box.y0), this);
    m->search(there);
    for (MapObjectCore* object : there.results) {
      auto* other = dynamic_cast<Entity*>(MapEntity::fromObject(object));
      if (other != nullptr && (other->isActor() || other->isDoor())) return;
    }
  }
  setSequence(Walk, String());
  face(way);
  position = nudged;
  updateMapPosition();
}

// ---- The path search of the think ----

void Actor::searchPath() {
  if (pathFinder == nullptr || pathFinder->searchFinished) return;
  ProfileScope profile(pathFindProfile());
  if (!pathFinder->advance()) return;
  // A search that cost this much is worth knowing about.
  if (pathFinder->nodesUsed() > 1500 && isAIControlled()) {
    Entity* controller = brain()->getController().get();
    reportError("used %d nodes. Waypoints: %s, Headed to Node: %d", pathFinder->nodesUsed(),
                controller->getMoveTargetTag().text(), waypointIndex);
  }
}

// ---- The step of each think ----

void Actor::moveStep() {
  if (!isAlive() || hasPath()) return;
  if (isImmobile(false) && isMoving()) {
    stopActions(true);
    return;
  }
  if (!canAct()) return;
  if (pathFinder == nullptr || pathFinder->isFinished()) {
    stopActions(true);
    return;
  }

  // Blocked at an earlier step: wait while the place is taken, trying now
  // and then, and after long enough search the whole way again.
  if (pathFinder->abort) {
    ++stuckCounter;
    if (touching(boxAt(waitPosition, box.y1 - box.y0)) == nullptr) {
      pathFinder->abort = false;
    } else if (stuckCounter > rerouteThinks) {
      moveTo(standingAt(pathFinder->requestedGoal), running != 0, std::max(pathFinder->tolerance, 0.5f), 1.0f,
             0);
      return;
    } else if (stuckCounter % (entryIndex % 4 + 3) != 0) {
      setSequence(String(), String());
      return;
    }
  }

  if (!isMoving()) {
    startPathWalk();
    if (pathFinder == nullptr) {
      stopActions(true);
      return;
    }
  }

  // A walking sequence none of whose frames carries the actor (strides of
  // 0 or no number in the sprite file, or none at all) would play on the
  // spot for ever, the queue and the brain waiting for an arrival that
  // never comes: the walk ends instead. A brain orders the walk again at
  // every think, so the sequence is reported once for the sprite.
  if (isMoving() && !carriesAStride(animationValues)) {
    if (spriteReports().stridelessSequences.first(sequenceName))
      reportWarning("game/entity/actor/actor-move", __LINE__, "Sequence %s of sprite %s carries no stride",
                    sequenceName.text(), spriteName.text());
    stopActions(true);
    return;
  }

  // The stride of the animation's frame.
  float stride = 0.0f;
  if (!animationValues.empty())
    stride = animationValues[std::min<std::size_t>(sequenceFrame, animationValues.size() - 1)];
  const float frameStride = stride;
  stride *= getSpeedFactor();
  // The distances come from the sprite file: one that is not a number is
  // no stride at all, rather than a position and a cost that are none.
  if (std::isnan(stride)) stride = 0.0f;
  if (running != 0 && status.actionPoints >= 0.0f) stride *= runningStride;

  float rate = turnBased() ? walkRate(true) : 0.0f;
  if (attributes.effective.perks[Perks::tunnelRat] > 0 && isProne()) {
    stride *= 2.0f;
    rate *= 0.5f;
  }

  pathFinder->markCurrent();
  const Vec3 corner = position + anchor;
  const Vec3 next = pathFinder->pointAhead(corner, std::fabs(stride));
  const Vec3 newPosition = next - anchor;

  // A speed factor of 0, or so near it that a frame's stride leaves the
  // actor where it stands (action points far below zero, from an entity
  // file or a saved game, and a load), would walk on the spot for ever,
  // and free in turns: the walk ends instead.
  if (carries(frameStride) && newPosition == position && !pathFinder->isFinished()) {
    reportWarning("game/entity/actor/actor-move", __LINE__, "Speed factor %g carries no stride",
                  static_cast<double>(getSpeedFactor()));
    stopActions(true);
    return;
  }

  const float cost = rate > 0.0f ? length(next - corner) / rate : 0.0f;
  if (turnBased() && apReserve > 0 && status.actionPoints - cost < static_cast<float>(apReserve)) {
    stopActions(true);
    return;
  }
  const float pointsBefore = status.actionPoints;
  refundActionPoints(-cost);
  if (turnBased() && status.actionPoints <= 0.0f) {
    stopActions(true);
    return;
  }

  const std::int32_t height = box.y1 - box.y0;
  MapObjectCore* blocker = touching(boxAt(newPosition, height));
  bool walkOn = blocker == nullptr;
  // An entity the actor is already inside, for an AI's brain to hear of.
  EntityHandle bumped;
  if (!walkOn) {
    // Already inside something: the actor may walk out of it, but not on
    // into something else (a wall, a door closed since the search).
    MapObjectCore* around = touching(box);
    if (around != nullptr && onlyTouchesWhatHoldsIt(boxAt(newPosition, height))) {
      walkOn = true;
      bumped = EntityHandle::fromEntity(dynamic_cast<Entity*>(MapEntity::fromObject(around)));
    }
  }
  if (!walkOn) {
    // The step is not taken, so it is not paid: an actor waiting for its
    // way to clear, or searching round, would otherwise pay a stride for
    // every think it stands still.
    status.actionPoints = pointsBefore;
    waitPosition = newPosition;
    Entity* mind = brain();
    const bool aiControlled = isAIControlled();
    // A brain may open a door in the way.
    if (aiControlled && mind->blocksMove(blocker)) return;
    ++stuckCounter;
    auto* other = dynamic_cast<Entity*>(MapEntity::fromObject(blocker));
    const bool otherWalking = other != nullptr && other->isActor() && (other->isMoving() || other->hasPath());
    if (aiControlled && other != nullptr && other->isActor() && other->isAIControlled())
      mind->canPassObject(blocker);
    if (otherWalking && stuckCounter < waitForWalker) return;

    const float toGoal = length(next - PathFinder::toWorld(pathFinder->requestedGoal));
    if (pathFinder->climbObject != nullptr) {
      if (aiControlled) mind->canPassObject(blocker);
      stopActions(true);
    } else if (aiControlled && static_cast<float>(stuckCounter - 1) > toGoal) {
      // Close enough.
      stopActions(true);
    } else {
      const float detourTolerance = aiControlled || stuckCounter >= 10 ? 0.5f : 0.0f;
      const std::int32_t budget = aiControlled ? thinkBudget : 400;
      std::int32_t skip = (stuckCounter + 2) % 5 + 1;
      if (otherWalking && !aiControlled) skip = (skip + 4) % 5 + 1;
      {
        ProfileScope profile(pathFindProfile());
        pathFinder->repath(cellOf(position), budget, budget, skip, detourTolerance);
      }
      if (pathFinder->abort) {
        if (!aiControlled && toGoal >= 3.0f) {
          // A player's actor keeps its way and waits for it to clear.
          pathFinder->searchFinished = false;
          setSequence(String(), String());
        } else {
          stopActions(true);
        }
      }
    }
    setNextEngineThink(worldTime());
    return;
  }

  pathFinder->abort = false;
  position = newPosition;
  if (isFiled()) {
    updateMapPosition();
  } else {
    // The box follows by hand, its size kept; at the last cell its far
    // side stops at the end of the range rather than wrapping round.
    const MapPoint corner2 = cellOf(position);
    box = box.movedBy(std::int64_t{corner2.x} - box.x0, std::int64_t{corner2.y} - box.y0,
                      std::int64_t{corner2.z} - box.z0);
    updateScreenRect();
  }
  startMoveAnimation();
  stuckCounter = 0;
  // Told only once the step is over: the brain may give a new order, which
  // replaces or ends the path this step walked.
  if (isAIControlled() && bumped.isValid()) brain()->chooseAction(bumped);
}

// ---- Knocked off a ladder ----

float Actor::updatePhysics(EntityHandle strength, const Vec3& push) {
  (void)strength;
  stopActions(false);
  fallAlong(push);
  unconsciousTime = 1.5f;
  dropFromHere();
  return 0.0f;
}

void Actor::dropFromHere() {
  // The physics entity moves the actor from now on: it falls from rest.
  Physics* body = Physics::create();
  // A full entity table: the actor falls where it stands.
  if (body == nullptr) return;
  body->displayName = "Actor Physics";
  // Collision, gravity and the last two switches on; sticking off, so a
  // hit bounces.
  body->setPhysicsFlags(true, true, false, true, true, true);
  body->setPhysicsState(Vec3{}, Vec3{}, 0.0f, Vec3{}, 0.0f, 0.0f);
  body->setAttached(handle);
}
