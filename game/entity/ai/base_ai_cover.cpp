// Cover: whether an entity stands covered from its opponent, and where the
// actor could stand covered from its target. Both look only at what the
// map holds: the cover test at any blocking object on four short lines,
// the cover search at static placements (the map's own scenery, never an
// entity, which may move or break).

#include <cmath>
#include <cstdint>

#include "engine/map/map_manager.h"
#include "engine/map/map_searches.h"
#include "engine/math/saturating.h"
#include "game/core/combat_geometry.h"
#include "game/entity/ai/base_ai.h"
#include "game/entity/ai/controller.h"
#include "game/world/world.h"

namespace {

// The box centre and extremes of a map box in world units.
struct CoverBoxWorld {
  Vec3 low;
  Vec3 high;
  Vec3 centre;
};

CoverBoxWorld coverBoxInWorld(const MapBox& box) {
  CoverBoxWorld out;
  out.low = Vec3{static_cast<float>(box.x0) * 0.25f, static_cast<float>(box.y0) * 0.25f,
                 static_cast<float>(box.z0) * 0.25f};
  out.high = Vec3{static_cast<float>(box.x1) * 0.25f, static_cast<float>(box.y1) * 0.25f,
                  static_cast<float>(box.z1) * 0.25f};
  out.centre = (out.low + out.high) * 0.5f;
  return out;
}

}  // namespace

bool BaseAI::hasCover(EntityHandle entity) {
  Entity* actor = attached.get();
  Entity* tested = entity == attached ? actor : entity.get();
  Entity* other = entity == attached ? currentTarget.get() : actor;
  // The attack rules' cover lines are the same four lines: any of them
  // stopped by a placed object gives a penalty above 0. They also answer 0
  // for a dead entity and for one within 3 units of the other.
  return coverPenalty(*tested, other->position) > 0;
}

Vec3 BaseAI::findCoverPosition(const Vec3& low, const Vec3& high, std::int32_t kind) {
  World* world = theWorld;
  if (world == nullptr) return Vec3{};
  Entity* actor = attached.get();
  Entity* target = currentTarget.get();
  const float gap = entityGap(attached, currentTarget);
  // A position that is no number or infinite (a damaged saved game) leaves
  // no distance to keep from the target, and the spot behind a block would
  // be no number either, which a walk must never be sent to.
  if (!std::isfinite(gap)) return Vec3{};
  const float heightLimit = actor->position.y + (kind == 7 ? 20.0f : 0.3f);
  const float nearestToTarget = kind == 2 ? 16.0f : 11.0f;

  const MapPoint a = toMapPoint(low);
  const MapPoint b = toMapPoint(high);
  // One cell more on the far side, never past the last cell (a box far out
  // from a damaged saved game).
  ListCollision search(
      MapBox{a.x, a.y, a.z, nextSaturated(b.x), nextSaturated(b.y), nextSaturated(b.z)}.normalised(), actor);
  world->mapManager().search(search);

  const MapObjectCore* best = nullptr;
  float bestScore = 0.0f;
  for (const MapObjectCore* object : search.results) {
    if (!object->isPlaced()) continue;
    const CoverBoxWorld seen = coverBoxInWorld(object->box);
    if (seen.high.y < heightLimit) continue;
    const float toTarget = length(seen.centre - target->position);
    if (toTarget < nearestToTarget) continue;
    // A spot about as far from the target as the actor already is gains
    // nothing.
    if (std::fabs(gap - toTarget) < 3.0f) continue;
    const float toActor = length(seen.centre - actor->position);
    if ((kind == 1 || kind == 5) && gap < toActor) continue;
    if ((kind == 2 || kind == 4) && gap > toActor) continue;
    const float score = 5.0f / toActor;
    if (best == nullptr || score > bestScore) {
      best = object;
      bestScore = score;
    }
  }
  if (best == nullptr) return Vec3{};

  // The corner (or the middle of the side) facing away from the target,
  // then the actor's footprint radius further out.
  const CoverBoxWorld chosen = coverBoxInWorld(best->box);
  const Vec3 v = normalised(actor->position - target->position);
  float x = v.x > 0.0f ? chosen.high.x : chosen.low.x;
  float z = v.z > 0.0f ? chosen.high.z : chosen.low.z;
  if (std::fabs(v.x) > 2.0f * std::fabs(v.z))
    z = chosen.centre.z;
  else if (std::fabs(v.z) > 2.0f * std::fabs(v.x))
    x = chosen.centre.x;
  const float r = footprintRadius(*actor);
  return Vec3{x + r * v.x, chosen.low.y + r * v.y, z + r * v.z};
}
