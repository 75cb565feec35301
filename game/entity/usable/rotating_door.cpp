#include "game/entity/usable/rotating_door.h"

#include <cstdint>
#include <utility>

#include "engine/map/map_manager.h"
#include "engine/map/map_searches.h"
#include "engine/math/saturating.h"
#include "engine/sprite/sprite.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"

RotatingDoor::ClassTypeRotatingDoor RotatingDoor::classType;

namespace {

const ClassRegistration rotatingDoorRegistration(RotatingDoor::classType);

}  // namespace

extern "C" const int kezRotatingDoorClassLinked = 1;

Entity* RotatingDoor::ClassTypeRotatingDoor::create(bool addToWorld) const {
  return finishCreate(new RotatingDoor, addToWorld);
}

std::uint32_t RotatingDoor::ClassTypeRotatingDoor::getFlags() const {
  return entityClassFlags("RotatingDoor");
}

RotatingDoor::RotatingDoor() { className = "RotatingDoor"; }

void RotatingDoor::stream(EntityStream& s) {
  s.classMarker("RotatingDoor");
  s.group("RotatingDoor");
  Door::stream(s);
  // Only a pass that brings values in can change the boxes. Worked out
  // again on a save, an open door would be filed afresh, first in its
  // cells' lists: the searches would then meet what stands there in
  // another order than in a game that was not saved.
  if (s.bringsValuesIn()) computeSwingBoxes();
}

void RotatingDoor::computeSwingBoxes() {
  MapManager* m = map();
  if (m == nullptr) return;
  const std::uint16_t index = m->loadSprite(spriteName);
  const Sprite* leaf = m->spriteAt(index);
  if (index == 0 || leaf == nullptr) return;
  const std::int32_t sx = leaf->sizeX;
  const std::int32_t sy = leaf->sizeY;
  const std::int32_t sz = leaf->sizeZ;
  anchor = Vec3{-0.5f * static_cast<float>(sx) * 0.25f, 0.0f, -0.5f * static_cast<float>(sz) * 0.25f};
  const std::int32_t r = animationRotation;
  const bool odd = (r & 1) != 0;
  // A quarter turn swaps the door's extents along x and z.
  if (odd) std::swap(anchor.x, anchor.z);
  const std::int32_t X = odd ? sz : sx;
  const std::int32_t Z = odd ? sx : sz;
  // Corners moved by the extents stop at the ends of the cell range: a door
  // far out (a damaged saved game) keeps its boxes at the last cell.
  box.x1 = addSaturated(box.x0, X);
  box.y1 = addSaturated(box.y0, sy);
  box.z1 = addSaturated(box.z0, Z);
  updateMapPosition();
  if (odd) std::swap(anchor.x, anchor.z);

  const MapBox K = box;
  closedBox = K;
  MapBox in = K;
  MapBox out = K;
  switch (r) {
    case 0:
      in.z0 = addSaturated(K.z0, -X);
      in.x1 = addSaturated(K.x0, Z);
      out.x1 = addSaturated(K.x0, Z);
      out.z1 = addSaturated(K.z1, X);
      break;
    case 1:
      in.x0 = addSaturated(K.x0, -Z);
      in.z0 = addSaturated(K.z1, -X);
      out.z0 = addSaturated(K.z1, -X);
      out.x1 = addSaturated(K.x1, Z);
      break;
    case 2:
      in.x0 = addSaturated(K.x1, -Z);
      in.z1 = addSaturated(K.z1, X);
      out.x0 = addSaturated(K.x1, -Z);
      out.z0 = addSaturated(K.z0, -X);
      break;
    case 3:
      in.x1 = addSaturated(K.x1, Z);
      in.z1 = addSaturated(K.z0, X);
      out.x0 = addSaturated(K.x0, -Z);
      out.z1 = addSaturated(K.z0, X);
      break;
    default:
      // Not a quarter turn (a sprite of more directions): the swing boxes
      // stay as they were, and a door that never had any keeps its
      // doorway when it opens rather than an empty box at the origin.
      if (swingBoxesKnown) {
        in = inwardBox;
        out = outwardBox;
      }
      break;
  }
  inwardBox = in;
  outwardBox = out;
  swingBoxesKnown = true;
  if (open) {
    setOpen();
  } else {
    setClosed();
  }
}

void RotatingDoor::placeBox(const MapBox& footprint) {
  if (!swingBoxesKnown) return;
  box = footprint;
  updateScreenRect();
  if (MapManager* m = map(); m != nullptr && offMap == 0) m->updateObject(this, box);
}

void RotatingDoor::setOpen() {
  placeBox(openOutwards ? outwardBox : inwardBox);
  activated = true;
  open = true;
}

void RotatingDoor::setClosed() {
  placeBox(closedBox);
  open = false;
  activated = false;
}

bool RotatingDoor::touchedBy(const MapBox& area, EntityHandle allowed) {
  MapManager* m = map();
  if (m == nullptr) return false;
  TouchSearch search(area, this);
  m->search(search);
  if (search.hit == nullptr) return false;
  if (search.hit->isPlaced()) return true;
  auto* entity = dynamic_cast<Entity*>(MapEntity::fromObject(search.hit));
  return entity == nullptr || !(entity->handle == allowed);
}

bool RotatingDoor::canOpen(EntityHandle allowed) {
  MapBox swing = openOutwards ? outwardBox : inwardBox;
  if (swing.z0 > swing.z1) std::swap(swing.z0, swing.z1);
  return !touchedBy(swing, allowed);
}

bool RotatingDoor::isBlockedBy(EntityHandle allowed) { return touchedBy(closedBox.normalised(), allowed); }
