/*
 * Ties an entity to its sprite and to the map. setSprite loads the sprite and sizes the box,
 * startDefaultSequence copies one of its animation records into the entity, updateFacingFrame
 * turns the orientation and the animation frame into a direction and screen extents, and
 * updateMapPosition files the moved box. The sprite is looked up by index through the World's map
 * at each use, so without a World there is none and these steps return early. Drawing only reads
 * what they stored.
 */
#include "game/entity/base_entity.h"

#include <algorithm>
#include <cmath>

#include "engine/map/map_manager.h"
#include "engine/math/lockstep_math.h"
#include "engine/math/saturating.h"
#include "engine/render/render.h"
#include "engine/report/error_record.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_animation.h"
#include "game/entity/entity.h"
#include "game/world/world.h"

namespace {

const char* const source = "game/entity/base_entity";

constexpr float twoPi = 6.28318530717958647692f;
constexpr float pi = 3.14159265358979323846f;

// The tints every partly seen entity draws with: a grey green, fully
// blended and desaturated.
const LayerTint ghostTints[BaseEntity::RemapCount] = {
    {0.3f, 0.4f, 0.3f, 1.0f, 1.0f},
    {0.3f, 0.4f, 0.3f, 1.0f, 1.0f},
    {0.3f, 0.4f, 0.3f, 1.0f, 1.0f},
    {0.3f, 0.4f, 0.3f, 1.0f, 1.0f},
};

// A world coordinate in map units, truncated toward zero.
std::int32_t mapUnits(float world) { return truncateSaturated(world * BaseEntity::mapUnitsPerWorldUnit); }

}  // namespace

BaseEntity::BaseEntity() = default;

BaseEntity::~BaseEntity() = default;

MapManager* BaseEntity::map() { return theWorld ? &theWorld->mapManager() : nullptr; }

Sprite* BaseEntity::sprite() const {
  MapManager* m = map();
  return m ? m->spriteAt(spriteIndex) : nullptr;
}

// Without a World the stamp is 1, which still differs from the 0 that resetPosition leaves.
void BaseEntity::stampChange() { changeStamp = theWorld ? theWorld->nextFrameStamp() : 1; }

void BaseEntity::initDefaults() { resetPosition(); }

// The map is not told of any of this, so an entity that is still filed has to leave through
// takeOffMap beforehand. The animation index, step script and step values stay as they were until
// a sequence starts.
void BaseEntity::resetPosition() {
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
  sequenceDelay = defaultSequenceDelay;
  animationRotation = 0;
  started = 0;
  for (ColorRemap& remap : remaps) remap = ColorRemap();
  updateScreenRect();
}

bool BaseEntity::setSprite(const String& name) {
  spriteName = name;
  MapManager* m = map();
  spriteIndex = m ? m->loadSprite(name) : 0;
  const Sprite* loaded = sprite();
  // The new name is kept even though nothing loaded, while the anchor and the box remain those of
  // the former sprite.
  if (!loaded) return false;
  // The footprint: the anchor centres it under the position.
  anchor = Vec3{-static_cast<float>(loaded->sizeX) * worldUnitsPerMapUnit / 2.0f, 0.0f,
                -static_cast<float>(loaded->sizeZ) * worldUnitsPerMapUnit / 2.0f};
  // The corner may come from a damaged file: the far corner is held to
  // the 32-bit range rather than overflowing.
  box.x1 = clampToInt32(static_cast<std::int64_t>(box.x0) + loaded->sizeX);
  // Height grows up from the position, while x and z are centred on it. With sizeX 6 the anchor's
  // x is -0.75; at position.x 10 the box runs from 37 to 43 map units, around 40.
  box.y1 = clampToInt32(static_cast<std::int64_t>(box.y0) + loaded->sizeY);
  box.z1 = clampToInt32(static_cast<std::int64_t>(box.z0) + loaded->sizeZ);
  // The new anchor shifts the min corner, so a filed entity has to be filed again. One that is not
  // filed keeps its old corner until updateMapPosition is next called.
  if (isFiled()) updateMapPosition();
  // Stands until a record is found, so a sprite without "default" does not keep an index into the
  // former sprite's records.
  sequenceIndex = 0xFFFF;
  return startDefaultSequence("default");
}

bool BaseEntity::startDefaultSequence(const String& name) {
  // Set before the lookup, so even a failed start puts the delay back, though it leaves the rest
  // of the running sequence alone.
  sequenceDelay = defaultSequenceDelay;
  const Sprite* loaded = sprite();
  if (!loaded) return false;
  const std::int32_t found = loaded->findAnimation(name);
  if (found < 0) {
    if (name == "default")
      reportWarning(source, __LINE__, "No default sequence for sprite: Entity:%s", spriteName.text());
    return false;
  }
  sequenceName = name;
  ++sequenceStarts;
  sequenceIndex = static_cast<std::uint16_t>(found);
  started = 0;
  const AnimationInfo& info = loaded->animationInfo(sequenceIndex);
  animationName = info.name;
  animationIndex = info.animationIndex;
  stepScript = info.steps;
  animationValues = info.stepValues;
  // The place before the first step: adding one in 16 bits wraps to 0. The animation frame is not
  // touched here.
  sequenceFrame = 0xFFFF;
  return true;
}

float BaseEntity::shownStepValue() const {
  // Also keeps the clamp below valid, since its upper bound would be -1 with no values.
  if (animationValues.empty()) return 0.0f;
  const std::int32_t last = static_cast<std::int32_t>(animationValues.size()) - 1;
  // 0xFFFF before the first step counts as the first.
  const std::int32_t frame = sequenceFrame == 0xFFFF ? 0 : static_cast<std::int32_t>(sequenceFrame);
  // With three values, position 2 gives the value at index 1, position 0 the first and position 9
  // the last.
  return animationValues[static_cast<std::size_t>(std::clamp(frame - 1, 0, last))];
}

std::uint8_t BaseEntity::facingDirection(const Vec3& facing, std::int32_t directions) {
  float angle = 0.0f;
  // Along the x axis the angle is a quarter or three quarters of a turn by the sign of x; a zero
  // vector counts as facing +z.
  if (facing.z == 0.0f) {
    angle = facing.x > 0.0f ? pi / 2.0f : facing.x < 0.0f ? 3.0f * pi / 2.0f : 0.0f;
  } else {
    angle = lockstep::atan2(facing.x, facing.z);
    // Brings the negative half of the result into 0 to a full turn: a facing of (-1, 0, 1) goes
    // from -45 to 315 degrees, direction 7 of 8.
    if (angle < 0.0f) angle += twoPi;
  }
  const float n = static_cast<float>(directions);
  // The half rounds to the nearest direction. With 8 directions, +x gives 2.5 and so 2; an angle
  // of 6.2 gives about 8.4, so 8, which turns back to 0 below.
  auto direction = static_cast<std::uint8_t>(truncateSaturated(angle * n / twoPi + 0.5f));
  if (direction >= directions) direction = static_cast<std::uint8_t>(direction - directions);
  // Catches what one subtraction does not bring into range, so the result stays below any count of
  // at least 1.
  if (direction >= directions) direction = 0;
  return direction;
}

void BaseEntity::updateFacingFrame() {
  const Sprite* loaded = sprite();
  if (!loaded) {
    screenExtents = {};
    updateScreenRect();
    stampChange();
    return;
  }
  // The number of directions is at least 1, also for an animation
  // without frames.
  const std::uint8_t direction = facingDirection(orientation.row(2), loaded->frameCount(animationIndex));
  animationRotation = static_cast<std::int8_t>(direction);
  // When the sprite has no such animation or frame, the former extents stay, but the new direction
  // and the stamp still count.
  if (animationIndex < loaded->animations.size()) {
    const SpriteAnimation* animation = loaded->animations[animationIndex];
    if (const SpriteFrame* frame = animation ? animation->frame(animationFrame, direction) : nullptr) {
      screenExtents = loaded->screenExtents(*frame);
      updateScreenRect();
    }
  }
  stampChange();
}

void BaseEntity::faceAlong(const Vec3& direction) {
  if (!isDirection(normalised(direction))) return;
  orientation.setDirection(direction);
  updateFacingFrame();
}

void BaseEntity::updateMapPosition() {
  if (offMap) return;
  // Truncation comes after the anchor is added: 10 - 0.75 is 9.25 world units, so 37 map units,
  // and -0.3 becomes -1 rather than -2.
  const std::int32_t x = mapUnits(position.x + anchor.x);
  const std::int32_t y = mapUnits(position.y + anchor.y);
  const std::int32_t z = mapUnits(position.z + anchor.z);
  // Moved, keeping its size: its min corner lands on (x, y, z) exactly.
  box = box.movedBy(std::int64_t{x} - box.x0, std::int64_t{y} - box.y0, std::int64_t{z} - box.z0);
  updateScreenRect();
  if (MapManager* m = map()) m->updateObject(this, box);
  stampChange();
}

void BaseEntity::takeOffMap() {
  MapManager* m = map();
  if (m == nullptr || !isFiled()) return;
  // Done while the entity is still filed, before its entry goes.
  m->invalidateObject(this);
  m->removeObject(this);
}

void BaseEntity::getDrawInfo(Render* render, SpriteDrawRecord& record) {
  if (spriteIndex == 0 || !render) return;
  fillDrawRecord(record);
  render->drawSprite(record);
}

void BaseEntity::fillDrawRecord(SpriteDrawRecord& record) {
  if (spriteIndex == 0) return;
  record.spriteNumber = spriteIndex;
  record.animationNumber = animationIndex;
  record.frame = animationFrame;
  // Sign-extended: a direction stored as -1 stays -1 in 16 bits.
  record.direction = static_cast<std::uint16_t>(static_cast<std::int16_t>(animationRotation));
  if (record.partlySeen != 0) {
    record.layerTints = ghostTints;
  } else {
    // The record refers to this entity's own array, so it holds good only while the entity lives
    // and until the next fill.
    for (int i = 0; i < RemapCount; ++i)
      drawTints_[i] = LayerTint{remaps[i].color.r, remaps[i].color.g, remaps[i].color.b, remaps[i].blend,
                                remaps[i].desaturation};
    record.layerTints = drawTints_;
  }
}

// The cache fields belong to Entity, hence the cast; anything else is fully lit at 1. Without a
// World an Entity answers with its last cached value.
float BaseEntity::getLightLevel() {
  auto* self = dynamic_cast<Entity*>(this);
  if (!self || !theWorld) return self ? self->lightCacheValue : 1.0f;
  if (self->lightCacheTick != theWorld->tickCount) {
    self->lightCacheValue = theWorld->getLightIndex(self);
    self->lightCacheTick = theWorld->tickCount;
  }
  return self->lightCacheValue;
}
