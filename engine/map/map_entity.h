#pragma once
// The map-facing base of every entity: a map object with the entity's
// hooks. The map files it by its ground rectangle, the searches meet its
// map object (one whose placed bit is clear) and reach it with fromObject,
// the lighting asks it what light it adds.

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "engine/image/color_vector.h"
#include "engine/map/map_box.h"
#include "engine/map/map_object.h"
#include "engine/math/matrix3.h"
#include "engine/math/vec3.h"
#include "engine/string/string.h"

class IsoProjection;
class Render;
struct SpriteDrawRecord;

class MapEntity : public MapObject {
 public:
  // Bits of entityFlags; all but the last belong to the scene render's fog
  // of war and draw pass.
  // Drawn unlit, with white corners.
  static constexpr std::uint8_t selfLitBit = 0x01;
  // Drawn a second time in the overlay pass.
  static constexpr std::uint8_t overlayMarkBit = 0x02;
  // Hidden until a viewer first sees it fully.
  static constexpr std::uint8_t hiddenUntilSeenBit = 0x04;
  // Seen fully once: no more sight tests.
  static constexpr std::uint8_t revealedBit = 0x08;
  // Visible to the local player: drawn.
  static constexpr std::uint8_t visibleBit = 0x10;
  // Only partly seen: drawn with the shared ghost tints.
  static constexpr std::uint8_t partlySeenBit = 0x20;
  // One of the local player's marked (selected) members.
  static constexpr std::uint8_t markedBit = 0x40;
  // Filed in the map's unbounded list instead of the grid.
  static constexpr std::uint8_t unboundedBit = 0x80;

  // The map object zeroed, the name empty, the flag byte clear.
  MapEntity() = default;
  MapEntity(const MapEntity&) = delete;
  MapEntity& operator=(const MapEntity&) = delete;
  virtual ~MapEntity() = default;

  // The entity of a map object met by a search, or null for a tile
  // placement.
  static MapEntity* fromObject(MapObjectCore* object);

  // What this entity's light adds at a point at the given squared
  // distance; white by default (the light entity answers its own).
  virtual ColorVector lightAt(const Vec3& point, float squaredDistance) {
    (void)point;
    (void)squaredDistance;
    return ColorVector{1.0f, 1.0f, 1.0f};
  }
  // The fog a fog light adds at a point at the given squared distance:
  // false when it adds none there (colour and alpha left alone). Only
  // lights answer.
  virtual bool getFogColor(const Vec3& point, float squaredDistance, ColorVector& colour, float& alpha) {
    (void)point;
    (void)squaredDistance;
    (void)colour;
    (void)alpha;
    return false;
  }
  // The squared distance up to which a light is asked at all; 0 for an
  // entity that is no light.
  virtual float lightRangeSquared() const { return 0.0f; }

  // ---- Lighting many points (LightPointGrid).
  // Adds this light's lightAt to sums[k] at each points[k] whose squared
  // distance (lightDistanceSquared) is within rangeSquared, in the points'
  // order: the same sums as asking one point at a time.
  virtual void addLightAt(const Vec3* points, std::size_t count, float rangeSquared, ColorVector* sums);
  // Fills the renderer's sprite record and draws; nothing by default.
  virtual void getDrawInfo(Render* render, SpriteDrawRecord& record) {
    (void)render;
    (void)record;
  }
  // How opaque the entity's current picture is at a point relative to its
  // screen rectangle's top-left, 0 to 1; 0 without a picture.
  virtual float spritePixelTest(Render& render, Point at) {
    (void)render;
    (void)at;
    return 0.0f;
  }

  // What the searches ask of the entity behind a map object; the game's
  // Entity answers them in its operation table. A map entity with nothing
  // behind it is none of these.
  virtual bool isActor() { return false; }
  virtual bool isDoor() { return false; }
  virtual bool isLocked() { return false; }
  virtual bool isUsable() { return false; }

  // The point the entity's box is placed from: position plus anchor.
  Vec3 worldPosition() const { return position + anchor; }
  // Where the entity's picture lies in the view: the world position
  // projected with the projection (its offset included) plus the screen
  // extents.
  Rect screenRectIn(const IsoProjection& projection) const;

  bool isUnbounded() const { return (entityFlags & unboundedBit) != 0; }
  void setUnbounded(bool on) {
    entityFlags = static_cast<std::uint8_t>(on ? entityFlags | unboundedBit : entityFlags & ~unboundedBit);
  }
  // Whether the map has the entity filed.
  bool isFiled() const { return !filedBox.isZero(); }

  // The entity's "Internal Name".
  String internalName;
  // The ground rectangle under which the map filed the entity; all zero
  // while it is not filed.
  GroundRect filedBox;
  // Where the entity stands in the entity list of each region it is filed
  // in, so that a moving entity leaves even a crowded region at once. Kept
  // by the regions; a link whose list has been emptied since (its serial is
  // no longer the region's) stands for nothing.
  struct RegionLink {
    const void* region = nullptr;
    std::uint64_t listSerial = 0;
    std::list<MapEntity*>::iterator at;
  };
  std::vector<RegionLink> regionLinks;
  // Set for a hidden entity, which the visible sets leave out (cleared by
  // the entity's defaults).
  std::uint8_t hidden = 0;
  // The render frame in which the visible query last took the entity, so
  // that an entity filed in several regions is taken once.
  std::int32_t visibleQueryStamp = 0;
  // The floor the visible query's probe last found under the entity, and
  // what the answer was worked out for (MapManager::keptFloorUnder);
  // revision 0: none yet.
  MapObjectCore* keptFloor = nullptr;
  MapPoint keptFloorCorner;
  std::uint64_t keptFloorRevision = 0;
  std::size_t keptFloorTiles = 0;
  // Row 3 is the facing vector.
  Matrix3 orientation;
  // World units.
  Vec3 position;
  // Added to the position to reach the footprint's min corner.
  Vec3 anchor;
  // Visibility bits and the unbounded bit; cleared by the constructor.
  std::uint8_t entityFlags = 0;
};
