/*
 * Converts a placement's stored fields between the packed bytes and the record struct, and copies
 * them out of a live map object. fromObject followed by toBytes gives an object's stored bytes,
 * and fromBytes reverses toBytes. Both byte methods spell out the same offsets by hand, so a
 * change to one must be matched in the other. Neither checks a length: the caller supplies all 56
 * bytes.
 */
#include "engine/map/placement_record.h"

#include "engine/map/map_object.h"

namespace {

std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::int32_t get32(const std::uint8_t* p) {
  // Each byte is widened to unsigned before its shift: a top byte of 0x80 or more would not fit a
  // signed int.
  return static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                   std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
}
// Stores only the low 16 bits; put32 counts on this when it passes its whole value first.
void put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  put16(p, v);
  put16(p + 2, v >> 16);
}

}  // namespace

PlacementRecord PlacementRecord::fromBytes(const std::uint8_t* b) {
  PlacementRecord r;
  r.tileIndex = get16(b + 0);
  r.flags = get16(b + 2);
  r.box = MapBox{get32(b + 4), get32(b + 8), get32(b + 12), get32(b + 16), get32(b + 20), get32(b + 24)};
  r.screenExtents = Rect(get32(b + 28), get32(b + 32), get32(b + 36), get32(b + 40));
  r.auxValue = get16(b + 44);
  r.groupA = get16(b + 46);
  r.groupB = get16(b + 48);
  r.groupC = get16(b + 50);
  r.drawOrder = get32(b + 52);
  return r;
}

void PlacementRecord::toBytes(std::uint8_t* b) const {
  put16(b + 0, tileIndex);
  put16(b + 2, flags);
  const std::int32_t corners[6] = {box.x0, box.y0, box.z0, box.x1, box.y1, box.z1};
  for (int i = 0; i < 6; ++i) put32(b + 4 + 4 * i, corners[i]);
  put32(b + 28, screenExtents.left);
  put32(b + 32, screenExtents.top);
  put32(b + 36, screenExtents.right);
  put32(b + 40, screenExtents.bottom);
  put16(b + 44, auxValue);
  put16(b + 46, groupA);
  put16(b + 48, groupB);
  put16(b + 50, groupC);
  put32(b + 52, drawOrder);
}

PlacementRecord PlacementRecord::fromObject(const MapObjectCore& o) {
  PlacementRecord r;
  r.tileIndex = o.tileIndex;
  r.flags = o.flags;
  r.box = o.box;
  r.screenExtents = o.screenExtents;
  r.auxValue = o.auxValue;
  r.groupA = o.groupA;
  r.groupB = o.groupB;
  r.groupC = o.groupC;
  r.drawOrder = o.drawOrder;
  return r;
}
