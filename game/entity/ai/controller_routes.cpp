// The move types: building the squad's route from its waypoints, its
// working zone or its follow target, giving every member its home, and the
// route questions the members' brains ask.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/math/nearer.h"
#include "engine/math/saturating.h"
#include "engine/report/error_record.h"
#include "engine/text/dictionary.h"
#include "game/entity/ai/controller.h"
#include "game/world/world.h"

namespace {

const char* const reportSource = "game/entity/ai/controller";

// A world coordinate as map cells, as the editor shows them.
int cell(float coordinate) { return truncateSaturated(coordinate * 4.0f); }

bool compareWaypointIndex(EntityHandle a, EntityHandle b) {
  return a.get()->getWaypointIndex() < b.get()->getWaypointIndex();
}

}  // namespace

WaypointRecord WaypointRecord::fromWayPoint(EntityHandle waypoint, std::vector<String>* unread) {
  WaypointRecord record;
  Entity* entity = waypoint.get();
  record.position = entity->position;
  record.waypoint = waypoint;
  std::vector<String> tokens;
  Dictionary::splitTokens(entity->getNextWaypointList(), tokens);
  // Decimal, or hexadecimal and octal by their prefixes, as the text
  // stream reads an integer: past the 32-bit range at its nearest end, not
  // wrapped round onto some point of the route.
  for (const String& token : tokens) {
    char* end = nullptr;
    const long long value = std::strtoll(token.text(), &end, 0);
    record.next.push_back(clampToInt32(static_cast<std::int64_t>(value)));
    if (unread != nullptr && (end == token.text() || *end != '\0')) unread->push_back(token);
  }
  return record;
}

void Controller::setMoveType() {
  World* world = theWorld;
  if (playerIndex < 0 || world == nullptr) return;
  if (isEmptyZone(workingZone)) workingZone = world->findZone("Anywhere");
  waypoints.clear();
  const std::vector<EntityHandle> members = squad();
  for (const EntityHandle& member : members) resetMember(member);
  if (controllerType == "Deactivate") {
    for (EntityHandle member : members) member.get()->deactivate();
  } else if (controllerType == "Waypoints") {
    bindOrderedRoute();
  } else if (controllerType == "RandomWaypoints") {
    bindUnorderedRoute();
  } else if (controllerType == "Stationary") {
    for (const EntityHandle& member : members) stationaryMember(member);
  } else if (controllerType == "PerimeterZone") {
    buildPerimeterRoute();
  } else if (controllerType == "Follow") {
    findFollowTarget();
  } else if (controllerType == "Flee") {
    applyFlee();
  } else {
    reportError("Uknown moveType: %s", controllerType.text());
  }
}

void Controller::bindOrderedRoute() {
  std::vector<EntityHandle> tagged;
  theWorld->tags.findAll(moveTargetTag, tagged);
  if (tagged.empty()) {
    reportWarning(reportSource, __LINE__, "Controller: %d, has no waypoints", static_cast<int>(playerIndex));
    return;
  }
  // Stable: waypoints of one index keep the tag list's order on every peer,
  // whatever the standard library's sort does with equal keys.
  std::stable_sort(tagged.begin(), tagged.end(), compareWaypointIndex);
  std::int32_t expected = 0;
  for (EntityHandle handle : tagged) {
    Entity* entity = handle.get();
    if (entity->isFiled() && entity->isWayPoint()) {
      std::vector<String> unread;
      waypoints.push_back(WaypointRecord::fromWayPoint(handle, &unread));
      // A misspelt entry ("2a", "one", "1.5") still leads somewhere: to
      // whatever the number it begins with names, 0 when none.
      for (const String& token : unread) {
        reportWarning(reportSource, __LINE__,
                      "Waypoint list %s, node: %d. Next node %s is not a number. Location(%d, %d, %d)",
                      moveTargetTag.text(), static_cast<int>(waypoints.size()) - 1, token.text(),
                      cell(entity->position.x), cell(entity->position.y), cell(entity->position.z));
      }
      const std::int32_t index = entity->getWaypointIndex();
      if (index != expected) {
        reportWarning(reportSource, __LINE__,
                      "Waypoint index: %d should be: %d, in list: %s. Location(%d, %d, %d)",
                      static_cast<int>(index), static_cast<int>(expected), moveTargetTag.text(),
                      cell(entity->position.x), cell(entity->position.y), cell(entity->position.z));
      }
      ++expected;
    } else {
      reportWarning(reportSource, __LINE__, "Object tagged: %s, is not a bound waypoint.",
                    moveTargetTag.text());
    }
  }
  const std::int32_t count = static_cast<std::int32_t>(waypoints.size());
  for (std::int32_t i = 0; i < count; ++i) {
    WaypointRecord& record = waypoints[static_cast<std::size_t>(i)];
    for (std::int32_t e : record.next) {
      if (e < count) continue;
      const Vec3 at = record.waypoint.get()->position;
      reportWarning(reportSource, __LINE__,
                    "Waypoint list %s, node: %d. Next node %d is larger than the list. Location(%d, %d, %d)",
                    moveTargetTag.text(), static_cast<int>(i), static_cast<int>(e), cell(at.x), cell(at.y),
                    cell(at.z));
    }
  }
}

void Controller::bindUnorderedRoute() {
  std::vector<EntityHandle> tagged;
  theWorld->tags.findAll(moveTargetTag, tagged);
  if (tagged.empty()) {
    reportWarning(reportSource, __LINE__, "Controller: %d, has no waypoints", static_cast<int>(playerIndex));
    return;
  }
  for (EntityHandle handle : tagged) {
    Entity* entity = handle.get();
    if (entity->isFiled() && entity->isWayPoint()) {
      waypoints.push_back(WaypointRecord::fromWayPoint(handle));
    } else {
      reportWarning(reportSource, __LINE__, "Object tagged: %s, is not a bound waypoint.",
                    moveTargetTag.text());
    }
  }
}

void Controller::buildPerimeterRoute() {
  const Vec3& low = workingZone.minimum;
  const Vec3& high = workingZone.maximum;
  const float xm = (low.x + high.x) * 0.5f;
  const float zm = (low.z + high.z) * 0.5f;
  const float corners[8][2] = {{low.x, high.z}, {xm, high.z}, {high.x, high.z}, {high.x, zm},
                               {high.x, low.z}, {xm, low.z},  {low.x, low.z},   {low.x, zm}};
  for (std::int32_t i = 0; i < 8; ++i) {
    WaypointRecord record;
    record.position = Vec3{corners[i][0], high.y, corners[i][1]};
    record.next = {(i + 1) % 8};
    waypoints.push_back(record);
  }
  const std::vector<EntityHandle> members = squad();
  for (const EntityHandle& member : members) nextWaypoint(member);
  for (const EntityHandle& member : members) findWaypoint(member);
}

void Controller::findFollowTarget() {
  std::vector<EntityHandle> tagged;
  theWorld->tags.findAll(moveTargetTag, tagged);
  if (tagged.size() == 1) {
    followTarget = tagged.front();
  } else if (tagged.empty()) {
    reportWarning(reportSource, __LINE__, "No entities with tag: %s", moveTargetTag.text());
  } else {
    reportWarning(reportSource, __LINE__, "Too many entities with tag: %s", moveTargetTag.text());
  }
}

void Controller::applyFlee() {
  if (!isEmptyZone(retreatZone)) {
    workingZone = retreatZone;
  } else {
    retreatZone = workingZone;
  }
  notifyEvent(GameEvent("ovverideFlee", EntityHandle(), EntityHandle(), Vec3{}, 1.0f));
}

bool Controller::stationaryMember(EntityHandle member) {
  Entity* entity = member.get();
  if (!entity->isActor() || !entity->isAlive()) return false;
  WaypointRecord record;
  record.facing = entity->orientation.row(2);
  record.position = entity->position;
  record.next = {-1};
  waypoints.push_back(record);
  entity->setWaypointIndex(static_cast<std::int32_t>(waypoints.size()) - 1);
  entity->setGuardPoint(entity->position);
  return true;
}

bool Controller::deactivateMember(EntityHandle member) {
  member.get()->deactivate();
  return true;
}

bool Controller::nextWaypoint(EntityHandle member) {
  if (waypoints.empty()) {
    resetMember(member);
    return false;
  }
  Entity* entity = member.get();
  Random& random = theWorld->random;
  const std::int32_t count = static_cast<std::int32_t>(waypoints.size());
  const std::int32_t current = entity->getWaypointIndex();
  if (controllerType == "RandomWaypoints") {
    std::int32_t pick = random.draw() % count;
    if (pick == current) pick = (current + 1) % count;
    entity->setWaypointIndex(pick);
    return true;
  }
  if (current < 0) {
    entity->setWaypointIndex(nearestWaypoint(member));
    return true;
  }
  // A current index beyond the route (a next entry past its end) counts as
  // a point without successors.
  const std::vector<std::int32_t>* next =
      validIndex(current) ? &waypoints[static_cast<std::size_t>(current)].next : nullptr;
  const std::int32_t n = next != nullptr ? static_cast<std::int32_t>(next->size()) : 0;
  std::int32_t chosen = -1;
  if (n > 0) {
    std::int32_t k = static_cast<std::int32_t>(random.range(0.0f, static_cast<float>(n)));
    if (k > n - 1) k = n - 1;
    chosen = (*next)[static_cast<std::size_t>(k)];
  }
  entity->setWaypointIndex(chosen);
  return chosen != current;
}

std::int32_t Controller::nearestWaypoint(EntityHandle member) {
  const Vec3 at = member.get()->position;
  std::int32_t best = 0;
  float bestDistance = 0.0f;
  for (std::size_t i = 0; i < waypoints.size(); ++i) {
    const Vec3 d = waypoints[i].position - at;
    const float squared = dot(d, d);
    // A distance that is not a number (a point from a damaged file) ranks
    // after every other.
    if (i == 0 || nearerThan(squared, bestDistance)) {
      best = static_cast<std::int32_t>(i);
      bestDistance = squared;
    }
  }
  return best;
}

bool Controller::findWaypoint(EntityHandle member) {
  Entity* entity = member.get();
  if (!entity->isActor()) {
    reportError("Non actor passed into findWaypoint");
    return false;
  }
  const std::int32_t index = entity->getWaypointIndex();
  if (validIndex(index)) {
    entity->setGuardPoint(waypoints[static_cast<std::size_t>(index)].position);
    return true;
  }
  resetMember(member);
  return false;
}

bool Controller::followMember(EntityHandle member) {
  waypoints.clear();
  Entity* entity = member.get();
  const bool following = !followTarget.isNull() && followTarget.isValid();
  // A target that has left the World resolves to the null entity at the
  // map's origin: its slot would lead the squad there. The member keeps
  // the spot where it stands instead.
  const Vec3 slot = following ? formationPosition(member, followTarget) : entity->position;
  WaypointRecord record;
  record.position = slot;
  record.next = {-1};
  waypoints.push_back(record);
  entity->setWaypointIndex(0);
  entity->setGuardPoint(slot);
  return following;
}

Vec3 Controller::formationPosition(EntityHandle member, EntityHandle leader) {
  Entity* lead = leader.get();
  // A home of exactly the origin was never set (no Controller keeps the
  // leader's: a human side's actor, or no actor at all): the slot is then
  // behind where the leader stands, not behind the map's origin.
  Vec3 home = lead->getGuardPoint();
  if (home == Vec3{}) home = lead->position;
  Vec3 p = home - 1.5f * lead->orientation.row(2);
  std::int32_t i = 0;
  World* world = theWorld;
  if (world != nullptr && playerIndex >= 0 &&
      playerIndex < static_cast<std::int32_t>(world->players.size())) {
    i = world->players[static_cast<std::size_t>(playerIndex)].getMemberIndex(member);
  }
  const Vec3 right = lead->orientation.row(0);
  if (i > 0) {
    if (i % 2 == 0) {
      p += static_cast<float>(i) * right;
    } else {
      p -= static_cast<float>(i + 1) * right;
    }
  }
  return p;
}

float Controller::previousLegLength(std::int32_t index) {
  if (!validIndex(index)) return 5.0f;
  const std::int32_t count = static_cast<std::int32_t>(waypoints.size());
  const WaypointRecord& before = waypoints[static_cast<std::size_t>((count + index - 1) % count)];
  if (before.next.empty()) return 5.0f;
  return length(before.position - waypoints[static_cast<std::size_t>(index)].position);
}

float Controller::arrivalRadius(EntityHandle member) {
  float base = 0.0f;
  if (waypoints.size() > 1) {
    base = previousLegLength(member.get()->getWaypointIndex());
  } else if (controllerType == "Follow") {
    base = 2.0f;
  } else {
    base = (workingZone.maximum.x - workingZone.minimum.x) + (workingZone.maximum.z - workingZone.minimum.z);
  }
  // A leg or zone that is no number (a point or a zone from a damaged file)
  // counts as no leg: held to 2..6 it would stay no number, and no member
  // would ever count as arrived and go on.
  if (std::isnan(base)) base = 5.0f;
  return std::clamp(base / 3.0f, 2.0f, 6.0f);
}

// ---- Route questions ----

float Controller::getMemberWaitTime(EntityHandle member) {
  if (controllerType == "Stationary") return theWorld->random.range(10.0f, 30.0f);
  const std::int32_t index = member.get()->getWaypointIndex();
  if (validIndex(index)) {
    const float pause = waypoints[static_cast<std::size_t>(index)].waypoint.get()->getPauseTime();
    if (pause != 0.0f) return pause;
  }
  return 20.0f - 2.0f * static_cast<float>(mobility);
}

String Controller::getMemberWaypointAction(EntityHandle member) {
  const std::int32_t index = member.get()->getWaypointIndex();
  if (!validIndex(index)) return String();
  return waypoints[static_cast<std::size_t>(index)].waypoint.get()->getWaypointAction();
}

bool Controller::isMemberWaypointRepeat(EntityHandle member) {
  const std::int32_t index = member.get()->getWaypointIndex();
  if (!validIndex(index)) return false;
  return waypoints[static_cast<std::size_t>(index)].waypoint.get()->isRepeatAction();
}

Vec3 Controller::getFacingOf(EntityHandle member) {
  Entity* entity = member.get();
  const std::int32_t index = entity->getWaypointIndex();
  if (validIndex(index)) {
    WaypointRecord& record = waypoints[static_cast<std::size_t>(index)];
    Entity* waypoint = record.waypoint.get();
    if (waypoint->usesDirection()) return waypoint->orientation.row(2);
    if (controllerType == "Stationary") return record.facing;
  }
  return entity->orientation.row(2);
}
