#include "engine/map/map_entity.h"

#include "engine/image/iso_projection.h"
#include "engine/math/saturating.h"

MapEntity* MapEntity::fromObject(MapObjectCore* object) {
  if (object == nullptr || object->isPlaced()) return nullptr;
  // Every map object without the placed bit is the map object of an entity.
  return static_cast<MapEntity*>(static_cast<MapObject*>(object));
}

Rect MapEntity::screenRectIn(const IsoProjection& projection) const {
  const Point at = projection.worldToScreen(worldPosition());
  return screenExtents.translated(at);
}
