#include "game/entity/base_entity.h"

BaseEntity::BaseEntity() = default;

BaseEntity::~BaseEntity() = default;

void BaseEntity::initDefaults() {
  offMap = 0;
  filedBox = {};
  box = {};
  screenExtents = {};
  changeStamp = 0;
  mapFlags = 0;
  orientation = Matrix3();
  position = Vec3{};
  anchor = Vec3{};
  spriteIndex = 0;
  spriteName = String();
  sequenceName = String();
  sequenceIndex = 0;
  sequenceFrame = 0;
  animationFrame = 0;
  sequenceDelay = 66;
  animationRotation = 0;
  started = 0;
  for (ColorRemap& remap : remaps) remap = ColorRemap();
  updateScreenRect();
}

bool BaseEntity::startDefaultSequence(const String&) {
  sequenceDelay = 66;
  return false;
}

bool BaseEntity::setSprite(const String& name) {
  spriteName = name;
  return false;
}

void BaseEntity::updateFacingFrame() {}

void BaseEntity::updateMapPosition() {}
