#include "engine/map/map_object.h"

#include <bit>
#include <cstring>
#include <new>

#include "engine/image/iso_projection.h"
#include "engine/map/placement_record.h"
#include "engine/math/saturating.h"
#include "engine/stream/binary_stream.h"

std::int32_t mapObjectSerialCounter = 0;

std::int32_t nextMapObjectSerial() {
  mapObjectSerialCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(mapObjectSerialCounter) + 1u);
  return mapObjectSerialCounter;
}

namespace {

static_assert(std::endian::native == std::endian::little && sizeof(MapBox) == 24 && sizeof(Rect) == 16,
              "placement records are read in place: little-endian, packed 32-bit fields");

// The square root of 2/3, and ten times it, as single-precision floats.
constexpr float depthHeightFactor = 0.8164966f;
constexpr float depthScale = 8.164966f;

// A float toward zero in 32 bits: held to the range, NaN 0, unless the
// caller knows the value lies inside it (then the plain conversion gives
// the same).
template <bool Saturating>
std::int32_t truncateFloat(float v) {
  if constexpr (Saturating) {
    return truncateSaturated(v);
  } else {
    return static_cast<std::int32_t>(v);
  }
}

template <bool Saturating>
std::int32_t depthKey(std::int64_t ground, std::int32_t height) {
  return truncateFloat<Saturating>(
      (static_cast<float>(ground) - static_cast<float>(height) * depthHeightFactor) * depthScale);
}

// Coordinates below 2^22 and projection factors up to 64 keep every
// product, sum and key below 2^31 in magnitude (the depth keys below
// 2^28): nothing needs holding to 32 bits. Every map's own boxes are far
// inside; a box from a damaged file may not be.
constexpr std::int32_t plainCoordinate = 1 << 22;
constexpr std::int64_t plainUnit = 64;
constexpr float plainHeightScale = 64.0f;

bool projectsPlainly(const MapBox& b, std::int64_t u, float h) {
  const auto small = [](std::int32_t v) { return v > -plainCoordinate && v < plainCoordinate; };
  // The float test is false for NaN.
  return u >= -plainUnit && u <= plainUnit && h >= -plainHeightScale && h <= plainHeightScale &&
         small(b.x0) && small(b.y0) && small(b.z0) && small(b.x1) && small(b.y1) && small(b.z1);
}

template <bool Saturating>
[[gnu::always_inline]] inline void project(const MapBox& box, const Rect& extents, std::int64_t u, float h,
                                           ScreenBox& out) {
  std::int32_t px;
  if constexpr (Saturating) {
    px = clampToInt32(__int128{2 * u} * (std::int64_t{box.x0} - box.z0));
  } else {
    px = static_cast<std::int32_t>(2 * u * (std::int64_t{box.x0} - box.z0));
  }
  // The two ground products are integers, negated, then floats; the sums
  // are formed in floating point.
  const float ground = static_cast<float>(-(u * box.x0)) + static_cast<float>(-(u * box.z0));
  const std::int32_t py = truncateFloat<Saturating>(ground + -(h * static_cast<float>(box.y0)));
  out.left = clampToInt32(std::int64_t{px} + extents.left);
  out.right = clampToInt32(std::int64_t{px} + extents.right);
  out.top = clampToInt32(std::int64_t{py} + extents.top);
  out.bottom = clampToInt32(std::int64_t{py} + extents.bottom);
  // The near key from the min ground corner at the top, the far key from
  // the max ground corner at the bottom.
  out.nearDepth = depthKey<Saturating>(std::int64_t{box.x0} + box.z0, box.y1);
  out.farDepth = depthKey<Saturating>(std::int64_t{box.x1} + box.z1, box.y0);
}

std::int32_t readInt32(BIStream& stream) {
  std::int32_t v = 0;
  stream >> v;
  return v;
}

}  // namespace

void MapObjectCore::updateScreenRect() {
  // The global projection's own factors, without its view offset: the
  // screen box is in map-picture coordinates.
  const std::int64_t u = isoProjection.unit();
  const float h = isoProjection.heightScale();
  if (projectsPlainly(box, u, h)) {
    project<false>(box, screenExtents, u, h, screenBox);
  } else {
    project<true>(box, screenExtents, u, h, screenBox);
  }
}

MapObject::MapObject(const PlacementRecord& record) { initFromRecord(record); }

void MapObject::initFromRecord(const PlacementRecord& record) {
  tileIndex = record.tileIndex;
  flags = record.flags;
  box = record.box;
  screenExtents = record.screenExtents;
  auxValue = record.auxValue;
  groupA = record.groupA;
  groupB = record.groupB;
  groupC = record.groupC;
  drawOrder = record.drawOrder;
  mapFlags = placedBit;
  searchStamp = 0;
  backLink = nullptr;
  serial = nextMapObjectSerial();
  updateScreenRect();
}

void MapObject::makePlacements(MapObject* room, const std::uint8_t* records, std::uint32_t count) {
  const std::int64_t u = isoProjection.unit();
  const float h = isoProjection.heightScale();
  std::int32_t serial = mapObjectSerialCounter;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* b = records + std::size_t{i} * PlacementRecord::size;
    auto* o = new (room + i) MapObject;
    // The record's fields lie as the stored bytes do (little-endian, at the
    // offsets PlacementRecord::fromBytes reads).
    std::memcpy(&o->tileIndex, b + 0, 2);
    std::memcpy(&o->flags, b + 2, 2);
    std::memcpy(&o->box, b + 4, sizeof(MapBox));
    std::memcpy(&o->screenExtents, b + 28, sizeof(Rect));
    std::memcpy(&o->auxValue, b + 44, 2);
    std::memcpy(&o->groupA, b + 46, 2);
    std::memcpy(&o->groupB, b + 48, 2);
    std::memcpy(&o->groupC, b + 50, 2);
    std::memcpy(&o->drawOrder, b + 52, 4);
    o->mapFlags = placedBit;
    serial = static_cast<std::int32_t>(static_cast<std::uint32_t>(serial) + 1u);
    o->serial = serial;
    if (projectsPlainly(o->box, u, h)) {
      project<false>(o->box, o->screenExtents, u, h, o->screenBox);
    } else {
      project<true>(o->box, o->screenExtents, u, h, o->screenBox);
    }
  }
  mapObjectSerialCounter = serial;
}

void MapObject::readRecord(BIStream& stream, std::int32_t version, const MapPoint& origin) {
  searchStamp = 0;
  serial = nextMapObjectSerial();
  mapFlags |= placedBit;
  groupB = 0;
  groupC = 0;
  drawOrder = 0;
  stream >> tileIndex;
  if (version <= 2) {
    // Offsets from the region's origin and sizes, one unsigned byte each.
    std::uint8_t offset[3] = {};
    std::uint8_t size[3] = {};
    std::uint8_t ignored = 0;
    stream >> offset[0] >> offset[1] >> offset[2];
    stream >> groupA >> ignored;
    stream >> size[0] >> size[1] >> size[2];
    flags = 0;
    auxValue = 0;
    box.x0 = static_cast<std::int32_t>(std::int64_t{origin.x} + offset[0]);
    box.y0 = static_cast<std::int32_t>(std::int64_t{origin.y} + offset[1]);
    box.z0 = static_cast<std::int32_t>(std::int64_t{origin.z} + offset[2]);
    box.x1 = static_cast<std::int32_t>(std::int64_t{box.x0} + size[0]);
    box.y1 = static_cast<std::int32_t>(std::int64_t{box.y0} + size[1]);
    box.z1 = static_cast<std::int32_t>(std::int64_t{box.z0} + size[2]);
  } else {
    if (version >= 8) {
      stream >> flags;
    } else {
      std::uint8_t lowFlags = 0;
      stream >> lowFlags;
      flags = lowFlags;
    }
    box.x0 = readInt32(stream);
    box.y0 = readInt32(stream);
    box.z0 = readInt32(stream);
    box.x1 = readInt32(stream);
    box.y1 = readInt32(stream);
    box.z1 = readInt32(stream);
  }
  screenExtents.left = readInt32(stream);
  screenExtents.top = readInt32(stream);
  screenExtents.right = readInt32(stream);
  screenExtents.bottom = readInt32(stream);
  if (version >= 3) {
    if (version >= 7) {
      stream >> auxValue;
    } else {
      std::uint8_t ignored = 0;
      stream >> ignored;
      auxValue = 0;
    }
    stream >> groupA;
    if (version >= 4) stream >> groupB;
    if (version >= 6) stream >> groupC;
    if (version >= 5) stream >> drawOrder;
  }
  updateScreenRect();
}
