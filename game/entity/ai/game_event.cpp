#include "game/entity/ai/game_event.h"

#include "engine/math/saturating.h"
#include "game/entity/entity.h"
#include "game/world/world.h"

namespace {

std::int32_t mapUnits(float worldUnits) { return truncateSaturated(worldUnits * 4.0f); }

const String radiusKind = "Radius";

}  // namespace

SphereSearch GameEvent::radiusSearch(EntityHandle attacker, EntityHandle weapon, const Vec3& point,
                                     const String& kind) {
  Entity* shooter = attacker.get();
  Entity* arm = weapon.get();
  Vec3 centre = point;
  float radius = 0.0f;
  if (kind == radiusKind) {
    radius = arm->getDamageRadius();
  } else {
    radius = arm->getModeRange(attacker) + 3.0f;
    centre = shooter->position + normalised(point - shooter->position) * radius;
  }
  const MapBox box{mapUnits(centre.x - radius), mapUnits(centre.y - radius), mapUnits(centre.z - radius),
                   mapUnits(centre.x + radius), mapUnits(centre.y + radius), mapUnits(centre.z + radius)};
  SphereSearch search(centre, radius, box);
  if (theWorld == nullptr) return search;
  theWorld->mapManager().search(search);
  search.sortByDistance(shooter->position);
  return search;
}
