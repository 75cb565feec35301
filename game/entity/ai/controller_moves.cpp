// The movement decisions the members' brains ask of their Controller: how
// much a member wants to move and where to, where to run from the nearest
// threat, whether a spot is allowed, and the floor height of a
// destination.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/map/map_manager.h"
#include "engine/map/map_searches.h"
#include "engine/math/lockstep_math.h"
#include "engine/math/saturating.h"
#include "game/entity/ai/controller.h"
#include "game/world/world.h"

namespace {

// Squared length of the home offset at or below which a post counts as
// kept.
constexpr float atPostSquared = 2.0f;
// Beyond this squared distance a threat is too far away to flee from.
constexpr float fleeHorizonSquared = 70000.0f;
constexpr float fleeStep = 30.0f;
constexpr float radiansToDegrees = 57.29577951308232f;

// The vector from the member's home to the point of its footprint nearest
// home; zero when the home is exactly the origin (never set).
Vec3 homeOffset(Entity& member, const Vec3& home) {
  if (home == Vec3{}) return Vec3{};
  const Vec3 u = normalised(member.position - home);
  return (member.position - u * footprintRadius(member)) - home;
}

}  // namespace

float footprintRadius(Entity& entity) {
  return static_cast<float>(entity.box.groundExtent()) * 0.25f * 0.25f;
}

float entityGap(EntityHandle a, EntityHandle b) {
  Entity* first = a.get();
  Entity* second = b.get();
  const float gap =
      length(first->position - second->position) - footprintRadius(*first) - footprintRadius(*second);
  return gap < 0.001f ? 0.001f : gap;
}

float Controller::getMoveScore(EntityHandle member, Vec3& destination) {
  Entity* self = member.get();
  EntityHandle leader;
  World* world = theWorld;
  if (world != nullptr && playerIndex >= 0 && playerIndex < static_cast<std::int32_t>(world->players.size()))
    leader = world->players[static_cast<std::size_t>(playerIndex)].getMember(0);
  Entity* lead = leader.get();

  if (groupMove && lead->isAlive() && !(member == leader)) {
    destination = formationPosition(member, leader);
    const float gap = entityGap(member, leader);
    if (gap * gap > 10.0f) {
      const Vec3 forward = lead->orientation.row(2);
      const Vec3 toLeader = lead->position - self->position;
      const float norms = length(forward) * length(toLeader);
      float angle = 0.0f;
      if (norms > 0.0f) {
        const float cosine = dot(forward, toLeader) / norms;
        angle = lockstep::angleOfCosine(cosine) * radiansToDegrees;
      }
      // Below 90 degrees the member is behind its leader.
      if (angle < 90.0f) return 10.0f;
    }
    return 1.0f;
  }

  if (controllerType == "Stationary") {
    const Vec3 home = self->getGuardPoint();
    const Vec3 offset = homeOffset(*self, home);
    if (dot(offset, offset) <= atPostSquared) {
      destination = self->position;
      return 0.0f;
    }
    destination = home;
    return 1.0f;
  }

  if (waypoints.empty()) resetMember(member);
  bool far = false;
  if (controllerType == "Follow") {
    if (followMember(member)) {
      const float gap = entityGap(member, followTarget);
      far = gap * gap > 25.0f;
    }
    findWaypoint(member);
  }
  // Flee and Deactivate keep no route: the reset above left the member's
  // home where it stands.
  Vec3 home = self->getGuardPoint();
  Vec3 v = -homeOffset(*self, home);
  const float r = arrivalRadius(member);
  if (length(v) < r) {
    if (nextWaypoint(member)) {
      findWaypoint(member);
      home = self->getGuardPoint();
      v = -homeOffset(*self, home);
    }
    if (length(v) < r) {
      destination = self->position;
      return 0.0f;
    }
  }
  const float mobilityScore = static_cast<float>(mobility) * 0.1f;
  if (std::fabs(v.y) > 1.0f) {
    destination = home;
    return mobilityScore;
  }
  const float d = length(v);
  // A "Mobility" below 0 (a mission file or a script may set any) steps no
  // further than 0 does: a step below 0 led away from home, further on
  // every think, to the map's edge.
  const float step =
      workingZone.containsEntity(member) ? d * static_cast<float>(std::max(mobility, 0)) / 9.0f : d;
  if (d < 5.0f || mobility > 8) {
    destination = home;
    return 1.0f;
  }
  destination = self->position + normalised(v) * std::fmin(d, step);
  planMemberMove(member, destination);
  return far ? 10.0f : mobilityScore;
}

float Controller::getFleeDirection(EntityHandle member, Vec3& destination) {
  destination = Vec3{};
  EntityHandle threat = pickTarget(member, true);
  if (threat.isNull() || !threat.isValid()) return 0.0f;
  Entity* self = member.get();
  const Vec3 at = self->position;
  const Vec3 w = normalised(at - threat.get()->position) * entityGap(member, threat);
  if (dot(w, w) > fleeHorizonSquared) return 0.0f;
  const Vec3 u = normalised(w);
  destination = at + fleeStep * u;
  destination.y = at.y;
  if (isPointAllowed(member, destination, false)) return 1.0f;
  destination = Vec3{at.x - fleeStep * u.x, at.y + fleeStep * u.y, at.z + fleeStep * u.z};
  if (isPointAllowed(member, destination, false)) return 1.0f;
  destination = Vec3{at.x + fleeStep * u.x, at.y + fleeStep * u.y, at.z - fleeStep * u.z};
  return 1.0f;
}

bool Controller::isPointAllowed(EntityHandle member, const Vec3& point, bool ignoreZone) {
  if (moveTypePriority > 8 && controllerType == "Stationary") return false;
  if (member.get()->isTurret()) return false;
  World* world = theWorld;
  if (world == nullptr) return false;
  const MapManager::Limits& extent = world->mapManager().extent;
  // Asked as "within" so that a coordinate that is not a number (a position
  // from a damaged file) lies outside the map, not on it.
  if (!(point.x >= extent.x0 && point.x < extent.x1 && point.z >= extent.z0 && point.z < extent.z1))
    return false;
  if (!neverLeaveZone || ignoreZone || workingZone.name == "Anywhere") return true;
  const Vec3& low = workingZone.minimum;
  const Vec3& high = workingZone.maximum;
  const bool inside = low.x <= point.x && point.x < high.x && low.y <= point.y && point.y < high.y &&
                      low.z <= point.z && point.z < high.z;
  return workingZone.touching != 0 ? inside : !inside;
}

void Controller::planMemberMove(EntityHandle member, Vec3& destination) {
  Entity* self = member.get();
  if (std::fabs(self->position.y - destination.y) > 1.0f) return;
  if (self->fitsStandingAt(destination, true)) return;
  World* world = theWorld;
  if (world == nullptr) return;
  // The Controller's own box offset, not the member's. A destination far
  // out (a damaged saved game) or a zone from a mission file may lie past
  // the cell range: the box then stops at its end instead of wrapping round
  // to the other end of the map.
  const auto extent = [](std::int32_t low, std::int32_t high) { return std::int64_t{high} - low; };
  MapBox box;
  box.x0 = truncateSaturated(4.0f * (destination.x + anchor.x));
  box.x1 = clampToInt32(box.x0 + extent(self->box.x0, self->box.x1));
  box.z0 = truncateSaturated(4.0f * (destination.z + anchor.z));
  box.z1 = clampToInt32(box.z0 + extent(self->box.z0, self->box.z1));
  box.y0 = clampToInt32(std::int64_t{truncateSaturated(4.0f * workingZone.minimum.y)} - 6);
  box.y1 = clampToInt32(
      box.y0 + std::int64_t{truncateSaturated((workingZone.maximum.y - workingZone.minimum.y) +
                                              static_cast<float>(extent(self->box.y0, self->box.y1)))});
  ListCollision search(box.normalised());
  world->mapManager().search(search);
  if (search.results.empty()) {
    destination.y = self->position.y;
    return;
  }
  constexpr std::uint16_t passable = MapObjectCore::flag0001 | 0x0200;
  MapObjectCore* chosen = nullptr;
  for (MapObjectCore* object : search.results) {
    if (chosen == nullptr) {
      chosen = object;
      continue;
    }
    const bool solid = (object->flags & passable) == 0;
    const bool chosenSolid = (chosen->flags & passable) == 0;
    if (solid != chosenSolid) {
      if (solid) chosen = object;
      continue;
    }
    // The smaller height above the top is the higher top.
    if (object->box.y1 > chosen->box.y1) chosen = object;
  }
  destination.y = static_cast<float>(chosen->box.y1) * 0.25f;
}
