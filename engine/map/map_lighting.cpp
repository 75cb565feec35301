// Object lighting: four corner colours per object from the ambient term,
// the lights in range, the sun (with shadows sampled once per record) and
// the fade past the map's limits, packed to bytes so that only a visible
// change makes the object's rectangle dirty; and a tint from the fog
// lights. Corners are relit only on a World tick, a change of the light
// colours, or when first computed.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/options.h"
#include "engine/map/map_entity.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_profiles.h"
#include "engine/map/map_render_state.h"
#include "engine/map/map_searches.h"
#include "engine/map/map_world_view.h"
#include "engine/map/tile.h"
#include "engine/math/saturating.h"

namespace {

const ColorVector white{1.0f, 1.0f, 1.0f};

// How far past the limits, in world units, a corner fades to black.
constexpr float limitsFade = 12.0f;

float squaredDistance(const Vec3& a, const Vec3& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  const float dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

MapPoint toMapPoint(const Vec3& v) {
  return MapPoint{truncateSaturated(v.x * 4.0f), truncateSaturated(v.y * 4.0f),
                  truncateSaturated(v.z * 4.0f)};
}

float clampUnit(float v) {
  if (v >= 1.0f) return 1.0f;
  if (!(v > 0.0f)) return 0.0f;
  return v;
}

std::uint32_t toByte(float v) {
  return static_cast<std::uint32_t>(std::clamp(truncateSaturated(v * 255.0f), 0, 255));
}

// The limits' fade of one side: 1 at the edge, 0 from 12 units past it.
float sideFade(float distance) { return std::max(0.0f, 1.0f - distance / limitsFade); }

}  // namespace

std::uint32_t packColour(ColorVector& c) {
  const std::uint32_t r = toByte(clampUnit(c.r));
  const std::uint32_t g = toByte(clampUnit(c.g));
  const std::uint32_t b = toByte(clampUnit(c.b));
  constexpr float byteToUnit = 1.0f / 255.0f;
  c = ColorVector{static_cast<float>(r) * byteToUnit, static_cast<float>(g) * byteToUnit,
                  static_cast<float>(b) * byteToUnit};
  return 0xFF000000u | r << 16 | g << 8 | b;
}

namespace {

// The four lighting sample points of a box by its shape class; whether
// they lie on the top face.
bool cornersOfBox(const Vec3& worldMin, const Vec3& worldMax, std::int32_t shapeClass, Vec3* c) {
  const float x0 = worldMin.x, y0 = worldMin.y, z0 = worldMin.z;
  const float x1 = worldMax.x, y1 = worldMax.y, z1 = worldMax.z;
  switch (shapeClass) {
    case 1:  // deeper than wide: a wall along z, lit on its face x = X0
      c[0] = Vec3{x0, y1, z1};
      c[1] = Vec3{x0, y1, z0};
      c[2] = Vec3{x0, y0, z0};
      c[3] = Vec3{x0, y0, z1};
      return false;
    case 3:  // wider than deep: a wall along x, lit on its face z = Z0
      c[0] = Vec3{x0, y1, z0};
      c[1] = Vec3{x1, y1, z0};
      c[2] = Vec3{x1, y0, z0};
      c[3] = Vec3{x0, y0, z0};
      return false;
    case 4:  // a post
      c[0] = Vec3{x0, y0, z0};
      c[1] = Vec3{x0, y0, z0};
      c[2] = Vec3{x0, y1, z0};
      c[3] = Vec3{x0, y1, z0};
      return false;
    default:  // the top face, entities too
      c[0] = Vec3{x1, y1, z1};
      c[1] = Vec3{x1, y1, z0};
      c[2] = Vec3{x0, y1, z0};
      c[3] = Vec3{x0, y1, z1};
      return true;
  }
}

// Whether a float is +0 by its bits: a cheaper test than the float
// comparison, where a false answer only costs a closer look.
bool zeroBits(float v) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return bits == 0;
}

// The side of the corner grid's cells: the corners of a few objects lie
// within one.
constexpr float cornerCellSize = 4.0f;

}  // namespace

void computeLightCorners(ObjectDrawRecord& record) {
  record.topFace = cornersOfBox(record.worldMin, record.worldMax, record.shapeClass, record.corners) ? 1 : 0;
}

bool MapManager::lightObject(MapObjectCore* object) {
  MapRenderState& state = *renderState;
  ObjectDrawRecord& record = *drawRecordOf(*object);
  const bool editor = options.editor.editorActive;
  // Most objects in view are placements: they need no call.
  MapEntity* entity = object->isPlaced() ? nullptr : MapEntity::fromObject(object);
  const bool relightFrame = state.relightsEverything();
  // An object not drawn this frame is not lit: shown again later, in a
  // frame that relights nothing, it must not keep the colours of a light
  // that has changed since (a roof back after nightfall, an entity back in
  // sight).
  const auto notDrawn = [&] {
    if (relightFrame) record.missedRelight = 1;
    return false;
  };
  if (entity != nullptr) {
    std::uint8_t& bits = entity->entityFlags;
    if ((bits & MapEntity::revealedBit) != 0 && record.fade >= 1.0f) {
      record.fade = 1.0f;
      bits = static_cast<std::uint8_t>((bits & ~MapEntity::partlySeenBit) | MapEntity::visibleBit);
    } else {
      updateEntityVisibility(entity);
    }
    if (!editor && (bits & MapEntity::visibleBit) == 0) return notDrawn();
    if (worldView != nullptr && worldView->changedLastFrame(entity)) invalidateEntity(entity);
    addToPickList(state.renderer, object, record.screenRect);
  } else if (record.revealed == 0 && (!editor || options.editor.viewGraphic) && mayPick(record.screenRect)) {
    addToPickList(state.renderer, object, record.screenRect);
  }

  // What a roof hides shows only while the roof's group is popped.
  if (object->auxValue != 0 && (!editor || options.editor.viewOcclusion) &&
      getGroupValue(object->auxValue) == 1 && getGroupState(object->auxValue, true) == 0)
    return notDrawn();

  const ProfileScope timing(mapProfiles().lighting);
  if (state.animationDue != 0 && (object->flags & MapObjectCore::animatedFlag) != 0) record.changed = 1;
  const bool relight = relightFrame || record.missedRelight != 0;
  bool cornersMade = false;
  if ((entity != nullptr && relight) || record.needCorners != 0) {
    computeLightCorners(record);
    record.needCorners = 0;
    cornersMade = true;
  }
  if (relight || cornersMade) {
    lightCorners(record, *object);
    record.missedRelight = 0;
  }
  // Without fog in view a record whose tint is none already (all bits
  // zero: the usual case) needs no call; anything else is left to
  // tintObject, which writes only on a change.
  if (!state.tintLights.empty() || record.shadowsSampled == 0 || !zeroBits(record.tintColour.r) ||
      !zeroBits(record.tintColour.g) || !zeroBits(record.tintColour.b) || !zeroBits(record.tintStrength))
    tintObject(record);

  if (record.changed != 0) {
    record.changed = 0;
    invalidateRect(record.screenRect);
    // An entity's place is remembered from its first drawing, so that its
    // first move clears the picture it leaves.
    if (entity != nullptr && record.lastDirtyRect.isEmpty()) invalidateEntity(entity);
  }
  return true;
}

void MapManager::lightCorners(ObjectDrawRecord& record, MapObjectCore& object) {
  MapRenderState& state = *renderState;
  const bool placement = object.isPlaced();
  const Limits& l = state.limits;
  for (int i = 0; i < 4; ++i) {
    const Vec3& p = record.corners[i];
    ColorVector c = white;
    if (record.selfLit == 0) {
      // The batch's sum where it holds this very point, else the lights
      // asked one by one: the same sum either way.
      const std::size_t slot = static_cast<std::size_t>(record.cornerBatchSlot) + static_cast<std::size_t>(i);
      if (state.cornerBatchReady && record.cornerBatchSlot >= 0 && slot < state.cornerPoints.size() &&
          std::memcmp(&state.cornerPoints[slot], &p, sizeof p) == 0) {
        c = state.cornerLight[slot];
        ++state.cornersFromBatch;
      } else {
        c = state.ambient;
        for (MapEntity* light : state.colourLights) {
          const float d2 = squaredDistance(p, light->position);
          if (d2 <= light->lightRangeSquared()) c = c + light->lightAt(p, d2);
        }
      }
      if (!options.render.dynamicShadow || !placement || (object.flags & MapObjectCore::noShadowFlag) != 0) {
        c = c + state.sunColour;
      } else {
        if (record.shadowsSampled == 0) record.shadowed[i] = sampleShadow(object, p) ? 1 : 0;
        if (record.shadowed[i] == 0) c = c + state.sunColour;
      }
      if ((object.flags & MapObjectCore::tintedFlag) != 0 && state.tint != 0) {
        c.r *= 0.5f;
        c.b *= 0.5f;
      }
      if ((object.flags & MapObjectCore::outsideLimitsFlag) != 0 &&
          (p.x < l.x0 || p.x >= l.x1 || p.z < l.z0 || p.z >= l.z1)) {
        if (p.x < l.x0) c = c * sideFade(l.x0 - p.x);
        if (p.z < l.z0) c = c * sideFade(l.z0 - p.z);
        if (p.x > l.x1) c = c * sideFade(p.x - l.x1);
        if (p.z > l.z1) c = c * sideFade(p.z - l.z1);
      }
    }
    const std::uint32_t packed = packColour(c);
    record.colours[i] = packed;
    record.cornerColours[i] = c;
    if (packed != record.previousColours[i]) {
      record.changed = 1;
      record.previousColours[i] = packed;
    }
  }
}

void MapManager::batchLightCorners() {
  MapRenderState& state = *renderState;
  state.cornerBatchReady = false;
  state.cornersFromBatch = 0;
  const bool relight = state.relightsEverything();
  if (!batchCornerLights || !relight || state.colourLights.empty()) return;
  const ProfileScope timing(mapProfiles().lighting);
  // The corners each record will be lit at: made anew where lightObject
  // makes them anew, else the record's.
  state.cornerPoints.clear();
  if (state.records.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 4)) return;
  for (ObjectDrawRecord* record : state.records) {
    record->cornerBatchSlot = -1;
    MapObjectCore* object = record->object;
    if (record->culled != 0 || object == nullptr || record->selfLit != 0) continue;
    record->cornerBatchSlot = static_cast<std::int32_t>(state.cornerPoints.size());
    Vec3 corners[4];
    const MapEntity* entity = object->isPlaced() ? nullptr : MapEntity::fromObject(object);
    if (entity != nullptr || record->needCorners != 0)
      cornersOfBox(record->worldMin, record->worldMax, record->shapeClass, corners);
    else
      std::copy(record->corners, record->corners + 4, corners);
    state.cornerPoints.insert(state.cornerPoints.end(), corners, corners + 4);
  }
  if (state.cornerPoints.empty()) return;
  state.cornerGrid.assign(state.cornerPoints.data(), state.cornerPoints.size(), cornerCellSize);
  state.cornerGrid.light(state.colourLights, state.ambient, state.cornerLight);
  state.cornerBatchReady = true;
}

void MapManager::tintObject(ObjectDrawRecord& record) {
  const MapRenderState& state = *renderState;
  if (state.tintLights.empty()) {
    // No fog in view: the tint is none.
    if (record.tintStrength != 0.0f || !(record.tintColour == ColorVector{0.0f, 0.0f, 0.0f})) {
      record.changed = 1;
      record.tintColour = ColorVector{0.0f, 0.0f, 0.0f};
      record.tintStrength = 0.0f;
    }
    if (record.shadowsSampled == 0) record.shadowsSampled = 1;
    return;
  }
  const Vec3& p = record.corners[0];
  ColorVector sum{0.0f, 0.0f, 0.0f};
  float weights = 0.0f;
  float strength = 0.0f;
  for (MapEntity* light : state.tintLights) {
    const float d2 = squaredDistance(p, light->position);
    if (d2 > light->lightRangeSquared()) continue;
    ColorVector v{0.0f, 0.0f, 0.0f};
    float w = 0.0f;
    if (!light->getFogColor(p, d2, v, w)) continue;
    // A weight is a chance of covering: held to 0..1. A light that answers
    // no number, or an endless colour, adds nothing: a tint of no number
    // would differ from itself and redraw the object every frame.
    if (!(w > 0.0f) || !std::isfinite(v.r) || !std::isfinite(v.g) || !std::isfinite(v.b)) continue;
    w = std::min(w, 1.0f);
    sum = sum + v * w;
    weights += w;
    strength = strength + w - strength * w;
  }
  if (weights > 0.0f) sum = ColorVector{sum.r / weights, sum.g / weights, sum.b / weights};
  if (!(sum == record.tintColour) || strength != record.tintStrength) {
    record.changed = 1;
    record.tintColour = sum;
    record.tintStrength = strength;
  }
  if (record.shadowsSampled == 0) record.shadowsSampled = 1;
}

bool MapManager::sampleShadow(MapObjectCore& object, const Vec3& corner) {
  const MapPoint nearPoint = toMapPoint(corner - sunDirection * 0.25f);
  const MapPoint farPoint = toMapPoint(corner - sunDirection * 60.0f);
  const MapBox bounds{nearPoint.x,
                      nearPoint.y,
                      nearPoint.z,
                      nextSaturated(farPoint.x),
                      nextSaturated(farPoint.y),
                      nextSaturated(farPoint.z)};
  LineSearch line(nearPoint, farPoint, bounds.normalised(), &object);
  line.withFlag0800 = 0;
  line.withFlag0001 = 0;
  // Only tiles throw shadows.
  line.stopAtEntities = 0;
  search(line);
  return line.done != 0;
}
