// How an entity is drawn and turned: its draw record with the ground
// marker under a living entity and the whitened look of a fading or hidden
// one, the pixel test, the facing steps, and the floor under it.

#include <climits>

#include "engine/image/iso_projection.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_searches.h"
#include "engine/map/tile.h"
#include "engine/math/saturating.h"
#include "engine/render/render.h"
#include "engine/sprite/sprite.h"
#include "game/entity/entity.h"
#include "game/gui/map_window.h"
#include "game/world/player.h"
#include "game/world/world.h"

namespace {

constexpr float drawTwoPi = 6.28318530717958647692f;

// Drawing flag bits of an entity.
constexpr std::uint8_t fadingIn = 0x01;
// How far a fading or hidden entity's colours move toward white.
constexpr float whitening = 0.75f;
// A ground marker is drawn at this share of the entity's opacity.
constexpr float markerOpacity = 0.75f;

// The marker colours: white and red over-bright (three times), green.
const ColorVector selectedMarker{3.0f, 3.0f, 3.0f};
const ColorVector hostileMarker{3.0f, 0.0f, 0.0f};
const ColorVector friendlyMarker{0.0f, 1.0f, 0.0f};

}  // namespace

// The marker of a living entity of a side: white for the local player's
// selected members, red for an enemy of the local player's first member
// that is not hidden, green (when the World shows them) for the others of
// other players. Drawn with the record's other fields as they are, then
// the record is given back as it came.
void Entity::drawGroundMarker(Render* render, SpriteDrawRecord& record) {
  World* world = theWorld;
  if (world == nullptr || world->selectionCircleSprite == 0 || record.behind != 0) return;
  if (!isAlive() || usesDriverRelations()) return;
  const Player* local = WMapWindow::findLocalPlayer();
  if (local == nullptr) return;
  const Player* owner = world->getPlayer(playerIndex);
  const ColorVector* colour = nullptr;
  if (owner == local) {
    if ((entityFlags & markedBit) != 0) colour = &selectedMarker;
  } else {
    const EntityHandle member = local->getMember(0);
    if (isEnemyTo(member)) {
      if (!isHidden()) colour = &hostileMarker;
    } else if (world->greenMarkers != 0) {
      colour = &friendlyMarker;
    }
  }
  if (colour == nullptr) return;
  const auto markerIndex = static_cast<std::uint16_t>(world->selectionCircleSprite);
  const Sprite* marker = world->mapManager().spriteAt(markerIndex);
  if (marker == nullptr) return;

  const SpriteDrawRecord kept = record;
  LayerTint tints[RemapCount];
  for (int i = 0; i < RemapCount; ++i)
    tints[i] = LayerTint{remaps[i].color.r, remaps[i].color.g, remaps[i].color.b, remaps[i].blend,
                         remaps[i].desaturation};
  tints[0] = LayerTint{colour->r, colour->g, colour->b, 1.0f, 0.0f};
  const Point at = world->mapManager().projection.worldToScreen(position + anchor);
  record.spriteNumber = markerIndex;
  record.animationNumber = 0;
  record.frame = 0;
  record.direction = 0;
  record.layerTints = tints;
  // The origin comes from the marker's sprite file: held, never wrapped.
  record.x = clampToInt32(std::int64_t{at.x} - marker->originX);
  record.y = clampToInt32(std::int64_t{at.y} - marker->originY);
  record.opacity = kept.opacity * markerOpacity;
  render->drawSprite(record);
  record = kept;
}

void Entity::getDrawInfo(Render* render, SpriteDrawRecord& record) {
  if (spriteIndex == 0 || render == nullptr) return;
  drawGroundMarker(render, record);
  fillDrawRecord(record);

  const bool fading = (drawFlags & fadingIn) != 0;
  if (fading || isHidden()) {
    for (int i = 0; i < RemapCount; ++i) {
      const ColorVector& c = remaps[i].color;
      fadeTints_[i] = LayerTint{c.r + (1.0f - c.r) * whitening, c.g + (1.0f - c.g) * whitening,
                                c.b + (1.0f - c.b) * whitening, 1.0f, 1.0f};
    }
    if (!fading) {
      // A partly seen entity keeps the shared ghost tints fillDrawRecord
      // gave it.
      if (record.partlySeen == 0) record.layerTints = fadeTints_;
      record.opacity *= 0.5f;
    }
  }
  if (fading) {
    // From the whitened look toward the entity's own colours as the fade
    // value the record carried rises (the map's draw pass hands the fog of
    // war's fade over as the record's opacity).
    const float t = record.opacity;
    for (int i = 0; i < RemapCount; ++i) {
      const ColorVector& c = remaps[i].color;
      LayerTint& tint = fadeTints_[i];
      tint = LayerTint{tint.r + (c.r - tint.r) * t, tint.g + (c.g - tint.g) * t, tint.b + (c.b - tint.b) * t,
                       1.0f, 1.0f};
    }
    record.layerTints = fadeTints_;
    record.opacity = 1.0f;
    if (t >= 1.0f) drawFlags = static_cast<std::uint8_t>(drawFlags & ~fadingIn);
  }
  render->drawSprite(record);
}

float Entity::spritePixelTest(Render& render, Point at) {
  if (spriteIndex == 0) return 0.0f;
  SpriteDrawRecord record;
  fillDrawRecord(record);
  return render.spriteAlphaAt(record, at);
}

// One direction back or forward among the running animation's, the
// orientation turned to it and the frame's extents following.
static void stepRotation(Entity& entity, int step) {
  const Sprite* loaded = entity.sprite();
  if (loaded == nullptr) {
    entity.updateFacingFrame();
    return;
  }
  const std::int32_t n = loaded->frameCount(entity.animationIndex);
  std::int32_t direction = entity.animationRotation + step;
  if (direction < 0) direction = n - 1;
  if (direction >= n) direction = 0;
  entity.animationRotation = static_cast<std::int8_t>(direction);
  entity.orientation.setAxisAngle(Vec3{0.0f, 1.0f, 0.0f},
                                  static_cast<float>(direction) * drawTwoPi / static_cast<float>(n));
  entity.updateFacingFrame();
}

void Entity::stepRotationBack() { stepRotation(*this, -1); }

void Entity::stepRotationForward() { stepRotation(*this, 1); }

// The floor the entity stands on: the first tile placement met in the
// layer one map unit below its box.
std::int32_t Entity::getGroundType() {
  World* world = theWorld;
  if (world == nullptr) return -1;
  MapBox below = box;
  below.y1 = box.y0;
  below.y0 = box.y0 == INT32_MIN ? box.y0 : box.y0 - 1;
  ListCollision search(below);
  MapManager& map = world->mapManager();
  map.search(search);
  for (MapObjectCore* object : search.results) {
    if ((object->mapFlags & MapObjectCore::placedBit) == 0) continue;
    const Tile* tile = map.tileAt(object->tileIndex);
    return tile != nullptr ? tile->surface : -1;
  }
  return -1;
}
