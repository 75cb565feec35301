#pragma once
// The record every object on the map carries: a tile placement of the
// map's scenery as well as every entity. It holds the tile reference and
// flags, the object's box in map units, the box projected to the screen
// with two depth keys, and the bookkeeping that filing and searching need.

#include <cstdint>

#include "engine/image/rect.h"
#include "engine/map/map_box.h"

class BIStream;
struct PlacementRecord;
class MapObjectCore;

// The screen rectangle of a map object in map-picture coordinates (no view
// offset) with its two depth keys; a larger depth lies further back.
struct ScreenBox {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t nearDepth = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  std::int32_t farDepth = 0;

  constexpr bool operator==(const ScreenBox& other) const = default;
};

// The start of the one outside record that refers to a map object (its
// draw record): the object it draws. The object clears it when it goes.
struct MapObjectLink {
  MapObjectCore* object = nullptr;
};

// The serial counter shared by map objects and entities: each placement
// read and each entity made takes the next value. The World starts it
// again at 0 with each mission, so serials are never reused within a
// mission and come out alike on every peer.
extern std::int32_t mapObjectSerialCounter;
// Advances the counter and answers the new value (wrapping past the top).
std::int32_t nextMapObjectSerial();

class MapObjectCore {
 public:
  // Bits of flags (the tile's flags) that the searches and the render read.
  static constexpr std::uint16_t flag0001 = 0x0001;
  // An animated tile: redrawn when the animation counter steps.
  static constexpr std::uint16_t animatedFlag = 0x0002;
  // Only the lower five twelfths of a low object count for the searches.
  static constexpr std::uint16_t lowObjectFlag = 0x0004;
  // A soft obstacle: a blocking test passes it and counts it.
  static constexpr std::uint16_t softObstacleFlag = 0x0008;
  // A ladder: the direction search lets a walker climb it, and a pick
  // takes it anywhere in its rectangle.
  static constexpr std::uint16_t ladderFlag = 0x0010;
  // Never in the sun's shadow.
  static constexpr std::uint16_t noShadowFlag = 0x0020;
  // Stays shown while its group is popped.
  static constexpr std::uint16_t keepsShowingFlag = 0x0040;
  // An invisible tile: shown only in the editor, on request.
  static constexpr std::uint16_t invisibleFlag = 0x0080;
  // Loses half its red and blue while the map's tint switch is on.
  static constexpr std::uint16_t tintedFlag = 0x0100;
  // A placement outside the map's limits rectangle.
  static constexpr std::uint16_t outsideLimitsFlag = 0x0200;
  // An exit grid: a squad standing on such tiles may leave the map.
  static constexpr std::uint16_t exitGridFlag = 0x0400;
  static constexpr std::uint16_t flag0800 = 0x0800;

  // Bits of mapFlags.
  // Built from a placement record (clear for an entity's map object).
  static constexpr std::uint8_t placedBit = 0x01;
  // Intersects another object (written by the intersection check).
  static constexpr std::uint8_t intersectsBit = 0x04;
  // An overlay entity's object.
  static constexpr std::uint8_t overlayBit = 0x08;

  // Every field zero; no serial is taken.
  MapObjectCore() = default;

  bool isPlaced() const { return (mapFlags & placedBit) != 0; }

  // Recomputes screenBox from box and screenExtents with the global
  // projection's ground unit and height scale. Every change of box or
  // screenExtents is followed by it.
  void updateScreenRect();

  // The fields of a placement record, in its order and widths.
  std::uint16_t tileIndex = 0;
  std::uint16_t flags = 0;
  MapBox box;
  // The picture relative to the projected min corner: left = -anchor x,
  // top = -anchor y, right = width - anchor x, bottom = height - anchor y.
  Rect screenExtents;
  // The group whose roof hides the placement until the group is popped.
  std::uint16_t auxValue = 0;
  // The placement's group; for an entity, the group of its floor.
  std::uint16_t groupA = 0;
  // The group of the floor below; kept and written back unchanged.
  std::uint16_t groupB = 0;
  // An index into the map's group slots.
  std::uint16_t groupC = 0;
  // 1-based position in the map's depth order as stored; 0 = none.
  std::int32_t drawOrder = 0;

  // In memory only.
  std::uint8_t mapFlags = 0;
  MapObjectLink* backLink = nullptr;
  // The stamp of the last search that examined the object.
  std::int32_t searchStamp = 0;
  ScreenBox screenBox;
  std::int32_t serial = 0;
};

// A map object with its link duty: when it goes, the outside record that
// refers to it is told.
class MapObject : public MapObjectCore {
 public:
  MapObject() = default;
  // A placement from a record of the current region format, as
  // initFromRecord makes it.
  explicit MapObject(const PlacementRecord& record);
  MapObject(const MapObject&) = delete;
  MapObject& operator=(const MapObject&) = delete;
  ~MapObject() {
    if (backLink != nullptr) backLink->object = nullptr;
  }

  // A placement from a record of the current region format: the record's
  // fields, placed, no search stamp and no link, the next serial, then the
  // screen box.
  void initFromRecord(const PlacementRecord& record);
  // Builds count placements in room, one after another, from consecutive
  // records of the current region format (PlacementRecord::size bytes
  // each) read in place: each as initFromRecord of its record makes it,
  // the serials following one another. A map read makes tens of thousands
  // at once, so the projection's factors are read once for all of them.
  static void makePlacements(MapObject* room, const std::uint8_t* records, std::uint32_t count);
  // A placement from a record of an older region format (versions 1 to 7;
  // 8 and later read the current layout). The oldest versions store the
  // box as offsets from the region's origin. Fields a version lacks are 0.
  void readRecord(BIStream& stream, std::int32_t version, const MapPoint& origin);
};
