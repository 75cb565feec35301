// How an entity is drawn and turned: its draw record with the ground
// marker and the fades, the pixel test, the facing steps, and the floor
// under it.

#include "game/entity/entity.h"

void Entity::getDrawInfo(Render* render, SpriteDrawRecord& record) {
  if (spriteIndex == 0) return;
  MapEntity::getDrawInfo(render, record);
}

float Entity::spritePixelTest(Render& render, Point at) {
  (void)render;
  (void)at;
  return 0.0f;
}

void Entity::stepRotationBack() {}

void Entity::stepRotationForward() {}

std::int32_t Entity::getGroundType() { return -1; }
