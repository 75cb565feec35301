#pragma once
// The stored form of a tile placement in the current region format: 56
// bytes, little-endian, packed. It equals the first fields of a map object,
// but is always converted field by field: the object's in-memory tail holds
// pointers and its layout is the compiler's.

#include <cstddef>
#include <cstdint>

#include "engine/image/rect.h"
#include "engine/map/map_box.h"

class MapObjectCore;

struct PlacementRecord {
  static constexpr std::size_t size = 56;

  std::uint16_t tileIndex = 0;
  std::uint16_t flags = 0;
  MapBox box;
  Rect screenExtents;
  std::uint16_t auxValue = 0;
  std::uint16_t groupA = 0;
  std::uint16_t groupB = 0;
  std::uint16_t groupC = 0;
  std::int32_t drawOrder = 0;

  constexpr bool operator==(const PlacementRecord& other) const = default;

  // From the record's bytes (offsets 0, 2, 4, 28, 44, 46, 48, 50, 52).
  static PlacementRecord fromBytes(const std::uint8_t* bytes);
  void toBytes(std::uint8_t* bytes) const;
  // The stored fields of a map object.
  static PlacementRecord fromObject(const MapObjectCore& object);
};
