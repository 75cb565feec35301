// The physics entity: its class, its switches and motion, the step clock,
// the step with its sweeps against the map, and the swept-box test.

#include "game/entity/actor/physics.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/map/map_manager.h"
#include "engine/map/map_search.h"
#include "engine/math/saturating.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/world/world.h"

Physics::ClassTypePhysics Physics::classType;

namespace {

const ClassRegistration physicsRegistration(Physics::classType);

float& axis(Vec3& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }
float axis(const Vec3& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

bool isZeroBox(const WorldBox& box) { return box.min == Vec3{} && box.max == Vec3{}; }

// Equal, or both no number: a coordinate that is no number never equals
// itself, yet a step that leaves it so has not moved the entity along it.
bool unchanged(float before, float after) { return before == after || (before != before && after != after); }
bool unchanged(const Vec3& before, const Vec3& after) {
  return unchanged(before.x, after.x) && unchanged(before.y, after.y) && unchanged(before.z, after.z);
}

// The box covering both; a box of six zeros adds nothing.
WorldBox unionOf(const WorldBox& a, const WorldBox& b) {
  if (isZeroBox(a)) return b;
  if (isZeroBox(b)) return a;
  WorldBox out;
  for (int k = 0; k < 3; ++k) {
    axis(out.min, k) = std::min(axis(a.min, k), axis(b.min, k));
    axis(out.max, k) = std::max(axis(a.max, k), axis(b.max, k));
  }
  return out;
}

// The map cells of a world box, one cell of margin below and two above on
// every axis.
MapBox cellsAround(const WorldBox& box) {
  // Held to the cells there are: a box at the last cell has no margin
  // beyond it.
  const auto low = [](float v) { return clampToInt32(std::int64_t{truncateSaturated(v * 4.0f)} - 1); };
  const auto high = [](float v) { return clampToInt32(std::int64_t{truncateSaturated(v * 4.0f)} + 2); };
  return MapBox{low(box.min.x),  low(box.min.y),  low(box.min.z),
                high(box.max.x), high(box.max.y), high(box.max.z)};
}

// The entity's box of map extents around its position, which is the middle
// of the box's bottom.
WorldBox movingBoxOf(const Entity& moved) {
  const float q = BaseEntity::worldUnitsPerMapUnit;
  const float w = static_cast<float>(moved.box.x1 - moved.box.x0) * q;
  const float h = static_cast<float>(moved.box.y1 - moved.box.y0) * q;
  const float d = static_cast<float>(moved.box.z1 - moved.box.z0) * q;
  const Vec3& p = moved.position;
  return WorldBox{Vec3{p.x - w / 2.0f, p.y, p.z - d / 2.0f}, Vec3{p.x + w / 2.0f, p.y + h, p.z + d / 2.0f}};
}

// The moving box and its velocity as the test reads them, per axis.
struct SweepAxes {
  SweepAxes(const Vec3& p, const Vec3& v, const WorldBox& a)
      : vel{v.x, v.y, v.z}, amin{a.min.x, a.min.y, a.min.z}, amax{a.max.x, a.max.y, a.max.z}, from(p) {}
  float vel[3];
  float amin[3];
  float amax[3];
  Vec3 from;
};

bool sweepAgainst(const SweepAxes& s, float bound, const float (&bmin)[3], const float (&bmax)[3],
                  SweptBoxHit& hit);

// The map objects of a sweep's cells, tested one by one as the walk meets
// them: the objects a ListCollision search would collect, in its order,
// with its admission (scenery flagged 0x0001 left out; the moved entity's
// own object takes the search's stamp and is passed over), without
// gathering them first.
class ObstacleSweep : public MapSearch {
 public:
  ObstacleSweep(const MapBox& cells, Entity* moved, const Entity* passed, const WorldBox& box,
                const Vec3& velocity, float remaining, float& best)
      : MapSearch(cells, moved),
        passed(passed),
        axes(moved->position, velocity, box),
        remaining(remaining),
        best(best) {}

  void visit(MapObjectCore* object) override {
    // An object filed in several cells is met once for each: the stamp
    // turns the later meetings away before anything else is asked.
    if (object->searchStamp == stamp || !admits(object)) return;
    if (passed != nullptr && MapEntity::fromObject(object) == passed) return;
    const float q = BaseEntity::worldUnitsPerMapUnit;
    const MapBox& cells = object->box;
    const float bmin[3] = {static_cast<float>(cells.x0) * q, static_cast<float>(cells.y0) * q,
                           static_cast<float>(cells.z0) * q};
    const float bmax[3] = {static_cast<float>(cells.x1) * q, static_cast<float>(cells.y1) * q,
                           static_cast<float>(cells.z1) * q};
    SweptBoxHit candidate;
    if (!sweepAgainst(axes, best, bmin, bmax, candidate)) return;
    if (!(candidate.time >= 0.0f) || !(candidate.time < remaining)) return;
    // The bound is the best time so far, and a tie counts: among equal
    // times the later object wins.
    best = candidate.time;
    hit = candidate;
    found = true;
  }

  const Entity* const passed;
  const SweepAxes axes;
  const float remaining;
  float& best;
  SweptBoxHit hit;
  bool found = false;
};

}  // namespace

namespace {

bool sweepAgainst(const SweepAxes& s, float bound, const float (&bmin)[3], const float (&bmax)[3],
                  SweptBoxHit& hit) {
  const float(&vel)[3] = s.vel;
  const float(&amin)[3] = s.amin;
  const float(&amax)[3] = s.amax;
  // An axis the box does not move along keeps its overlap at every time:
  // without one there, nothing is ever hit.
  for (int j = 0; j < 3; ++j)
    if (vel[j] == 0.0f && !(amax[j] > bmin[j] && amin[j] < bmax[j])) return false;
  // Height first: on a tie between axes the table's order decides.
  constexpr int order[3] = {1, 0, 2};
  int hitAxis = -1;
  float earliest = 0.0f;
  for (int k : order) {
    float t;
    if (vel[k] > 0.0f) {
      t = (bmin[k] - amax[k]) / vel[k];
    } else if (vel[k] < 0.0f) {
      t = (bmax[k] - amin[k]) / vel[k];
    } else {
      continue;
    }
    if (!(t >= 0.0f) || (hitAxis >= 0 && !(t < earliest))) continue;
    const int j1 = k == 0 ? 1 : 0;
    const int j2 = k == 2 ? 1 : 2;
    const float m1 = vel[j1] * t;
    const float m2 = vel[j2] * t;
    if (!(amax[j1] + m1 > bmin[j1] && amin[j1] + m1 < bmax[j1])) continue;
    if (!(amax[j2] + m2 > bmin[j2] && amin[j2] + m2 < bmax[j2])) continue;
    hitAxis = k;
    earliest = t;
  }
  if (hitAxis < 0 || earliest > bound) return false;

  hit.time = earliest;
  hit.contact = s.from + Vec3{vel[0], vel[1], vel[2]} * earliest;
  hit.normal = Vec3{};
  const float toward = vel[hitAxis];
  if (hitAxis == 1) {
    if (toward < 0.0f) {
      hit.contact.y = bmax[1];
      hit.normal.y = 1.0f;
    } else {
      hit.contact.y = bmin[1] - (amax[1] - amin[1]);
      hit.normal.y = -1.0f;
    }
  } else {
    const float half = (amax[hitAxis] - amin[hitAxis]) / 2.0f;
    if (toward > 0.0f) {
      axis(hit.contact, hitAxis) = bmin[hitAxis] - half;
      axis(hit.normal, hitAxis) = -1.0f;
    } else {
      axis(hit.contact, hitAxis) = bmax[hitAxis] + half;
      axis(hit.normal, hitAxis) = 1.0f;
    }
  }
  return true;
}

}  // namespace

bool sweptBoxTest(const Vec3& p, const Vec3& v, float bound, const WorldBox& a, const WorldBox& b,
                  SweptBoxHit& hit) {
  const SweepAxes s(p, v, a);
  const float bmin[3] = {b.min.x, b.min.y, b.min.z};
  const float bmax[3] = {b.max.x, b.max.y, b.max.z};
  return sweepAgainst(s, bound, bmin, bmax, hit);
}

// Referenced by the linker so that the class registers in every program
// that links the actors.
extern "C" const int kezPhysicsClassLinked = 1;

Entity* Physics::ClassTypePhysics::create(bool addToWorld) const {
  return finishCreate(new Physics, addToWorld);
}

std::uint32_t Physics::ClassTypePhysics::getFlags() const { return entityClassFlags("Physics"); }

Physics* Physics::create() { return static_cast<Physics*>(classType.create(true)); }

Physics* Physics::carrying(EntityHandle moved) {
  World* world = theWorld;
  if (world == nullptr || !moved.isValid()) return nullptr;
  for (const World::EntityEntry& entry : world->entities) {
    auto* body = dynamic_cast<Physics*>(entry.entity);
    if (body != nullptr && body->pendingRemoval == 0 && body->options != 0 && body->attached == moved)
      return body;
  }
  return nullptr;
}

void Physics::startFall(EntityHandle moved, const Vec3& velocity, EntityHandle letGoBy, const char* name) {
  if (!moved.isValid()) return;
  Physics* body = create();
  if (body == nullptr) return;
  body->setInternalName(name);
  body->setPhysicsFlags(true, true, false, true, true, false);
  body->setPhysicsState(velocity, Vec3{}, 0.0f, Vec3{}, 0.0f, 0.0f);
  body->passedThrough = letGoBy;
  body->setAttached(moved);
}

Physics::Physics() { className = "Physics"; }

void Physics::initDefaults() {
  Entity::initDefaults();
  options = 0;
  velocity = Vec3{};
  acceleration = Vec3{};
  auxScalar = 0.0f;
  auxVector = Vec3{};
  resetStepClock();
}

void Physics::postLoad() {
  Entity::postLoad();
  // The record is the plain Entity record: the switches and the velocity
  // were lost with it. Without switches the step would never run again,
  // leaving a fall that was under way when the game was saved hanging for
  // good; the step clock read from the file belongs to the saved clock.
  setPhysicsFlags(true, true, false, false, false, false);
}

void Physics::setPhysicsFlags(bool collide, bool withGravity, bool stickOnHit, bool unused, bool third,
                              bool fourth) {
  (void)unused;
  options = static_cast<std::uint8_t>((collide ? collideOption : 0) | (withGravity ? gravityOption : 0) |
                                      (stickOnHit ? stickOption : 0) | (third ? option3 : 0) |
                                      (fourth ? option4 : 0) | (options & keptOptions));
  resetStepClock();
}

void Physics::setPhysicsState(const Vec3& newVelocity, const Vec3& newAcceleration, float scalar,
                              const Vec3& vector, float, float) {
  velocity = newVelocity;
  acceleration = newAcceleration;
  auxScalar = scalar;
  auxVector = vector;
}

void Physics::resetStepClock() {
  World* world = theWorld;
  if (world == nullptr) return;
  lastStepTime = world->tickTime;
  setNextEngineThink(world->tickTime + world->tickLength);
}

void Physics::think() {
  // Without options it sleeps until its switches are set.
  if (options == 0) return;
  Entity* moved = attached.get();
  if (!attached.isValid()) {
    destroy();
    return;
  }
  const Matrix3 oldOrientation = moved->orientation;
  const Vec3 oldPosition = moved->position;
  const float now = theWorld != nullptr ? theWorld->tickTime : lastStepTime;
  integrate(now - lastStepTime);
  bool still = unchanged(oldPosition, moved->position);
  for (int row = 0; row < 3; ++row)
    still = still && unchanged(oldOrientation.row(row), moved->orientation.row(row));
  if (still) {
    destroy();
    return;
  }
  resetStepClock();
}

Vec3 Physics::advanceVelocity(float dt) {
  velocity.x += acceleration.x * dt;
  velocity.z += acceleration.z * dt;
  if ((options & gravityOption) != 0) {
    velocity.y += dt * (acceleration.y - gravity);
  } else {
    velocity.y += dt * acceleration.y;
  }
  return velocity * dt;
}

void Physics::integrate(float dt) {
  Entity* moved = attached.get();
  if (!attached.isValid()) return;
  Vec3 displacement = advanceVelocity(dt);
  float remaining = dt;
  const float startY = moved->position.y;
  Vec3 target = moved->position;
  for (int pass = 0; pass < maxPasses; ++pass) {
    if (!(length(displacement) > 0.0f)) break;
    float best = FLT_MAX;
    target = moved->position + displacement;
    const WorldBox box = movingBoxOf(*moved);
    if ((options & collideOption) == 0) {
      displacement = Vec3{};
      continue;
    }
    SweptBoxHit hit;
    if (!sweep(*moved, box, displacement, remaining, best, hit)) {
      displacement = Vec3{};
      continue;
    }
    target = hit.contact;
    // The rest of the motion after the hit: the time left once the hit's
    // time is taken off, less the hit's time again.
    remaining -= hit.time;
    Vec3 rest = hit.time < remaining ? velocity * (remaining - hit.time) : Vec3{};
    const float factor = moved->getPhysicsValue(EntityHandle(), velocity);
    rest *= factor;
    velocity *= factor;
    if ((options & stickOption) != 0) {
      stick(hit.normal, rest);
    } else {
      bounce(hit.normal, rest);
    }
    placeAt(*moved, hit.contact);
    displacement = rest;
  }
  // What a third pass leaves is dropped.
  if (MapManager* map = BaseEntity::map()) {
    const float bottom =
        std::min(static_cast<float>(map->bounds.y0) * BaseEntity::worldUnitsPerMapUnit, startY);
    if (!(target.y >= bottom)) {
      // Landed on the bottom: at rest there, so the next step ends the fall.
      target.y = bottom;
      velocity = Vec3{};
    }
  }
  placeAt(*moved, target);
}

bool Physics::sweep(Entity& moved, const WorldBox& box, const Vec3& displacement, float remaining,
                    float& best, SweptBoxHit& hit) {
  MapManager* map = BaseEntity::map();
  if (map == nullptr) return false;
  const WorldBox moving{box.min + displacement, box.max + displacement};
  const Entity* passed = passedThrough.isValid() ? passedThrough.get() : nullptr;
  ObstacleSweep search(cellsAround(unionOf(box, moving)), &moved, passed, box, velocity, remaining, best);
  map->search(search);
  if (search.found) hit = search.hit;
  return search.found;
}

void Physics::stick(const Vec3& normal, Vec3& rest) {
  if (length(rest) == 0.0f) return;
  for (int k = 0; k < 3; ++k) {
    if (axis(normal, k) == 0.0f) continue;
    axis(velocity, k) = 0.0f;
    axis(rest, k) = 0.0f;
  }
}

void Physics::bounce(const Vec3& normal, Vec3& rest) {
  if (length(rest) == 0.0f) return;
  for (int k = 0; k < 3; ++k) {
    const float n = axis(normal, k);
    if (n > 0.0f) {
      axis(velocity, k) = std::fabs(axis(velocity, k));
      axis(rest, k) = std::fabs(axis(rest, k));
    } else if (n < 0.0f) {
      axis(velocity, k) = -std::fabs(axis(velocity, k));
      axis(rest, k) = -std::fabs(axis(rest, k));
    }
  }
}

void Physics::placeAt(Entity& moved, const Vec3& point) {
  moved.position = point;
  if (moved.isOnMap()) {
    moved.updateMapPosition();
    return;
  }
  // Off the map the box follows by hand, extents kept, and so does its
  // place on the screen. A corner past the last cell holds the box there
  // rather than wrapping it round.
  const Vec3 corner = (point + moved.anchor) * BaseEntity::mapUnitsPerWorldUnit;
  const MapBox& box = moved.box;
  moved.box = box.movedBy(std::int64_t{truncateSaturated(corner.x)} - box.x0,
                          std::int64_t{truncateSaturated(corner.y)} - box.y0,
                          std::int64_t{truncateSaturated(corner.z)} - box.z0);
  moved.updateScreenRect();
}
