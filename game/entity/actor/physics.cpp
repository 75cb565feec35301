// The physics entity: its class, its switches and motion, the step clock,
// the step with its sweeps against the map, and the swept-box test.

#include "game/entity/actor/physics.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/map/map_manager.h"
#include "engine/map/map_searches.h"
#include "engine/math/saturating.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/world/world.h"

Physics::ClassTypePhysics Physics::classType;

namespace {

const ClassRegistration registration(Physics::classType);

float& axis(Vec3& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }
float axis(const Vec3& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

bool isZeroBox(const WorldBox& box) {
  return box.min == Vec3{} && box.max == Vec3{};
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
  const auto low = [](float v) { return truncateSaturated(v * 4.0f) - 1; };
  const auto high = [](float v) { return truncateSaturated(v * 4.0f) + 2; };
  return MapBox{low(box.min.x), low(box.min.y), low(box.min.z), high(box.max.x), high(box.max.y), high(box.max.z)};
}

WorldBox worldBoxOf(const MapBox& cells) {
  const float q = BaseEntity::worldUnitsPerMapUnit;
  return WorldBox{Vec3{static_cast<float>(cells.x0) * q, static_cast<float>(cells.y0) * q,
                       static_cast<float>(cells.z0) * q},
                  Vec3{static_cast<float>(cells.x1) * q, static_cast<float>(cells.y1) * q,
                       static_cast<float>(cells.z1) * q}};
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

}  // namespace

bool sweptBoxTest(const Vec3& p, const Vec3& v, float bound, const WorldBox& a, const WorldBox& b,
                  SweptBoxHit& hit) {
  // Height first: on a tie between axes the table's order decides.
  constexpr int order[3] = {1, 0, 2};
  int hitAxis = -1;
  float earliest = 0.0f;
  for (int k : order) {
    const float vk = axis(v, k);
    float t;
    if (vk > 0.0f) {
      t = (axis(b.min, k) - axis(a.max, k)) / vk;
    } else if (vk < 0.0f) {
      t = (axis(b.max, k) - axis(a.min, k)) / vk;
    } else {
      continue;
    }
    if (!(t >= 0.0f)) continue;
    bool overlaps = true;
    for (int j = 0; j < 3 && overlaps; ++j) {
      if (j == k) continue;
      const float moved = axis(v, j) * t;
      overlaps = axis(a.max, j) + moved > axis(b.min, j) && axis(a.min, j) + moved < axis(b.max, j);
    }
    if (!overlaps) continue;
    if (hitAxis < 0 || t < earliest) {
      hitAxis = k;
      earliest = t;
    }
  }
  if (hitAxis < 0 || earliest > bound) return false;

  hit.time = earliest;
  hit.contact = p + v * earliest;
  hit.normal = Vec3{};
  const float toward = axis(v, hitAxis);
  if (hitAxis == 1) {
    if (toward < 0.0f) {
      hit.contact.y = b.max.y;
      hit.normal.y = 1.0f;
    } else {
      hit.contact.y = b.min.y - (a.max.y - a.min.y);
      hit.normal.y = -1.0f;
    }
  } else {
    const float half = (axis(a.max, hitAxis) - axis(a.min, hitAxis)) / 2.0f;
    if (toward > 0.0f) {
      axis(hit.contact, hitAxis) = axis(b.min, hitAxis) - half;
      axis(hit.normal, hitAxis) = -1.0f;
    } else {
      axis(hit.contact, hitAxis) = axis(b.max, hitAxis) + half;
      axis(hit.normal, hitAxis) = 1.0f;
    }
  }
  return true;
}

// Referenced by the linker so that the class registers in every program
// that links the actors.
extern "C" const int kezPhysicsClassLinked = 1;

Entity* Physics::ClassTypePhysics::create(bool addToWorld) const { return finishCreate(new Physics, addToWorld); }

std::uint32_t Physics::ClassTypePhysics::getFlags() const { return entityClassFlags("Physics"); }

Physics* Physics::create() { return static_cast<Physics*>(classType.create(true)); }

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
  if (moved->orientation == oldOrientation && moved->position == oldPosition) {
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
  placeAt(*moved, target);
}

bool Physics::sweep(Entity& moved, const WorldBox& box, const Vec3& displacement, float remaining, float& best,
                    SweptBoxHit& hit) {
  MapManager* map = BaseEntity::map();
  if (map == nullptr) return false;
  const WorldBox moving{box.min + displacement, box.max + displacement};
  // The entity's own object takes the search's stamp and is passed over.
  ListCollision search(cellsAround(unionOf(box, moving)), &moved);
  map->search(search);
  bool found = false;
  for (MapObjectCore* object : search.results) {
    SweptBoxHit candidate;
    if (!sweptBoxTest(moved.position, velocity, best, box, worldBoxOf(object->box), candidate)) continue;
    if (!(candidate.time >= 0.0f) || !(candidate.time < remaining)) continue;
    // The bound is the best time so far, and a tie counts: among equal
    // times the later object wins.
    best = candidate.time;
    hit = candidate;
    found = true;
  }
  return found;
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
  // place on the screen.
  const Vec3 corner = (point + moved.anchor) * BaseEntity::mapUnitsPerWorldUnit;
  const std::int32_t w = moved.box.x1 - moved.box.x0;
  const std::int32_t h = moved.box.y1 - moved.box.y0;
  const std::int32_t d = moved.box.z1 - moved.box.z0;
  moved.box.x0 = truncateSaturated(corner.x);
  moved.box.y0 = truncateSaturated(corner.y);
  moved.box.z0 = truncateSaturated(corner.z);
  moved.box.x1 = moved.box.x0 + w;
  moved.box.y1 = moved.box.y0 + h;
  moved.box.z1 = moved.box.z0 + d;
  moved.updateScreenRect();
}
