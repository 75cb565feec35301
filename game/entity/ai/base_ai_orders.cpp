// The brain's physical acts: the waypoint actions a Controller route gives
// its members, the move order that remembers recent orders so that a stuck
// actor does not repeat itself, sneaking, and the reactions the actor's
// move step asks of its brain (a door met, an entity behind it).

#include <cmath>
#include <cstring>

#include "engine/map/map_entity.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_searches.h"
#include "engine/math/lockstep_math.h"
#include "engine/report/error_record.h"
#include "game/core/attribute_groups.h"
#include "game/core/sprite_set_rules.h"
#include "game/entity/ai/base_ai.h"
#include "game/world/world.h"

namespace {

const char* const ordersReportSource = "game/entity/ai/base_ai";

// The one kind of actor that digs itself in, and the ground kind it can
// dig into.
const char* const burrowingType = "Skimrod";
constexpr std::int32_t diggableGround = 1;

// All seven fields equal, the stop distance bit for bit.
bool sameOrder(const BaseAI::MoveRecord& a, const BaseAI::MoveRecord& b) {
  return a.start.x == b.start.x && a.start.y == b.start.y && a.start.z == b.start.z &&
         a.destination.x == b.destination.x && a.destination.y == b.destination.y &&
         a.destination.z == b.destination.z &&
         std::memcmp(&a.stopDistance, &b.stopDistance, sizeof(float)) == 0;
}

}  // namespace

void BaseAI::performWaypointAction(bool first) {
  Entity* actor = attached.get();
  Entity* group = controller.get();
  if (first) actor->faceAlong(group->getFacingOf(attached));
  const String action = group->getMemberWaypointAction(attached);
  if (action.isEmpty() || !actor->isIdleAction()) return;
  if (!first && !group->isMemberWaypointRepeat(attached)) return;

  if (action == "Look Around") {
    World* world = theWorld;
    if (world == nullptr) return;
    const float a = world->random.range(-1.0f, 1.0f);
    const float b = world->random.range(-1.0f, 1.0f);
    const Vec3 here = actor->position;
    const Vec3 point{here.x + a, here.y, here.z + b};
    if (point.x == here.x && point.y == here.y && point.z == here.z) return;
    actor->faceAlong(point - here);
  } else if (action == "Magic Low") {
    actor->setSequence(actor->isStanding() ? "Magiclow" : "Magic", String());
  } else if (action == "Magic High") {
    actor->setSequence(actor->isStanding() ? "Magichigh" : "Magic", String());
  } else if (action == "Punch") {
    if (!actor->isStanding()) return;
    actor->resetCombatMessages();
    actor->startDefaultSequence("StandAttackUnarmedOne");
  } else if (action == "Open Door") {
    EntityHandle door = findNearbyDoor();
    if (!door.isValid()) reportWarning(ordersReportSource, __LINE__, "AI Couldnt find door to open");
    Entity* leaf = door.get();
    if (leaf->isOpen() || leaf->isLocked()) return;
    // A trap the actor has spotted on the door goes off at the next use: the
    // door stays shut to it, as a locked one does.
    if (actor->hasSpottedTrapOn(door)) return;
    actor->useItemOn(door, EntityHandle(), false);
  } else if (action == "Close Door") {
    EntityHandle door = findNearbyDoor();
    if (!door.isValid()) reportWarning(ordersReportSource, __LINE__, "AI Couldnt find door to close");
    if (door.get()->isClosed() || actor->hasSpottedTrapOn(door)) return;
    actor->useItemOn(door, EntityHandle(), false);
  } else if (action != "None") {
    if (unknownActionsReported_.first(action))
      reportWarning(ordersReportSource, __LINE__, "Could not find AI Action: %s", action.text());
  }
}

EntityHandle BaseAI::findNearbyDoor() {
  World* world = theWorld;
  if (world == nullptr) return EntityHandle();
  const Vec3 centre = attached.get()->position;
  SphereSearch search(centre, 3.0f, searchBox(centre, 3.0f));
  world->mapManager().search(search);
  // The first door of the walk, not the nearest.
  for (MapObjectCore* object : search.results) {
    auto* door = dynamic_cast<Entity*>(MapEntity::fromObject(object));
    if (door != nullptr && door->isDoor()) return door->handle;
  }
  return EntityHandle();
}

bool BaseAI::orderMove(const Vec3& destination, bool run, float stopDistance, float tolerance) {
  repeatedMoves = 0;
  const std::size_t keep = hasStrongDesire() ? 4 : 1;
  while (historyRecords.size() > keep) historyRecords.erase(historyRecords.begin());
  Entity* actor = attached.get();
  const MoveRecord order{actor->position, destination, stopDistance};
  for (const MoveRecord& earlier : historyRecords)
    if (sameOrder(earlier, order)) ++repeatedMoves;
  historyRecords.push_back(order);
  if (repeatedMoves > 0) return false;
  actor->moveTo(destination, run, stopDistance, tolerance, 0);
  return true;
}

bool BaseAI::trySneak() {
  if (!useSneak) return false;
  Entity* actor = attached.get();
  if (actor->isHidden()) return true;
  useSkillOn(attached, "sneak");
  return actor->isHidden();
}

bool BaseAI::tryBurrow() {
  Entity* actor = attached.get();
  if (actor->itemType != burrowingType || actor->getGroundType() != diggableGround) return false;
  actor->setBurrowed(true);
  return true;
}

bool BaseAI::blocksMove(MapObjectCore* object) {
  auto* door = dynamic_cast<Entity*>(MapEntity::fromObject(object));
  if (door == nullptr) return false;
  Entity* actor = attached.get();
  if (!door->isDoor() || !door->isClosed() || actor->checkReach(door->handle).flags != 0 || door->isLocked())
    return false;
  if (!spriteSetHasPosture(actor->itemType, "Magic")) return false;
  // A trap the actor has spotted on the door goes off at the next use: the
  // door stays shut to it, as a locked one does.
  if (actor->hasSpottedTrapOn(door->handle)) return false;
  // A use that is refused leaves the door shut: the step must count it as
  // any other blocker, or the actor would try the door again every think
  // and never give up or look for another way.
  if (actor->useItemOn(door->handle, EntityHandle(), false).flags != 0) return false;
  // A door beyond arm's length is walked up to before it is used: the use
  // set off that walk, and stopping it would drop the use with it.
  if (!actor->hasPath() && !actor->isMoving()) actor->stopActions(true);
  return true;
}

void BaseAI::chooseAction(EntityHandle other) {
  if (nature == "Dummy") return;
  Entity* actor = attached.get();
  Entity* behind = other.get();
  if (actor->hasPath() || actor->isMoving()) {
    // A moving actor makes way only when the way from the other to it lies
    // 90 degrees or more off its facing: when it heads toward the other.
    const Vec3 toActor = normalised(actor->position - behind->position);
    const Vec3 facing = actor->orientation.row(2);
    const float cosine = dot(toActor, normalised(facing));
    if (lockstep::angleOfCosine(cosine) < 1.5707964f) return;
  }
  if (!actor->canSee(other)) return;
  if (!actor->isStanding()) {
    actor->setStandPosture(true);
    return;
  }
  World* world = theWorld;
  if (world == nullptr) return;
  world->random.draw();
  const std::int32_t pick = world->random.draw() % 8;
  // 0 and 1 give no direction: no move, so every peer does the same.
  if (pick < 2) return;
  const Vec3 heading = behind->orientation.row(0);
  const Vec3 direction = pick < 5 ? heading : -heading;
  const Vec3 destination = actor->position + direction * 20.0f;
  if (controller.get()->isPointAllowed(attached, destination, true))
    orderMove(destination, true, 10.0f, 1.5f);
}
