// Items on the ground: where a dropped stack comes to lie and how a stack
// picked up leaves the map. A dropped stack joins a like stack lying close
// by, so that the ground does not fill with stacks of one kind.

#include "engine/map/map_searches.h"
#include "engine/math/saturating.h"
#include "game/entity/entity.h"
#include "game/world/world.h"

namespace {

std::int32_t mapUnits(float worldUnits) { return truncateSaturated(worldUnits * 4.0f); }

// Stacks lie within this many world units of each other to merge.
constexpr float mergeRadius = 1.0f;

}  // namespace

EntityHandle World::putOnGround(EntityHandle item, std::int32_t count, const Vec3& position) {
  Entity* dropping = item.get();
  if (!item.isValid()) return EntityHandle();
  EntityHandle part = item;
  if (dropping->isCollectable()) {
    const MapBox box{mapUnits(position.x - mergeRadius), mapUnits(position.y - mergeRadius),
                     mapUnits(position.z - mergeRadius), mapUnits(position.x + mergeRadius),
                     mapUnits(position.y + mergeRadius), mapUnits(position.z + mergeRadius)};
    SphereSearch nearby(position, mergeRadius, box, dropping);
    mapManager().search(nearby);
    for (MapObjectCore* object : nearby.results) {
      auto* lying = dynamic_cast<Entity*>(MapEntity::fromObject(object));
      if (lying == nullptr || lying == dropping) continue;
      if (lying->merge(item, count)) return lying->handle;
    }
    part = dropping->split(count);
  }
  Entity* placed = part.get();
  if (!part.isValid()) return EntityHandle();
  placed->position = position;
  placed->updateMapPosition();
  return part;
}

EntityHandle World::takeOffGround(EntityHandle item, std::int32_t count) {
  Entity* taking = item.get();
  if (!item.isValid()) return EntityHandle();
  EntityHandle part = taking->isCollectable() ? taking->split(count) : item;
  Entity* taken = part.get();
  if (!part.isValid()) return EntityHandle();
  if (taken->isFiled()) {
    mapManager().invalidateObject(taken);
    mapManager().removeObject(taken);
  }
  return part;
}
