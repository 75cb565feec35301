#include "engine/map/dir_search.h"

#include <cstdlib>

#include "engine/map/map_entity.h"
#include "engine/math/saturating.h"

namespace {

constexpr std::uint16_t ladderFlag = MapObjectCore::ladderFlag;
// Never solid: 0x0001 objects and placements outside the map's limits.
constexpr std::uint16_t neverSolidFlags = MapObjectCore::flag0001 | MapObjectCore::outsideLimitsFlag;

// The walker's box grown by the given units below and above on each axis,
// each side held to the 32-bit range: a walker at the edge of the range
// must not wrap round to the other side.
MapBox grownBy(const MapBox& w, std::int64_t below, std::int64_t belowY, std::int64_t above,
               std::int64_t aboveY) {
  return MapBox{clampToInt32(w.x0 - below), clampToInt32(w.y0 - belowY), clampToInt32(w.z0 - below),
                clampToInt32(w.x1 + above), clampToInt32(w.y1 + aboveY), clampToInt32(w.z1 + above)};
}

MapBox grownBox(const MapBox& w) { return grownBy(w, 1, 2, 1, 2); }

int stepX(int n) { return n / 12 - 1; }
int stepY(int n) { return (n % 12) / 3 - 2; }
int stepZ(int n) { return n % 3 - 1; }

// Halves truncated toward zero, as the ladder alignment compares them.
// Summed in 64 bits: a box from a damaged file may reach both ends of the
// 32-bit range.
bool centresWithinOne(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
  return std::abs((a0 + a1) / 2 - (b0 + b1) / 2) <= 1;
}

}  // namespace

DirSearch::DirSearch(const MapBox& walker, MapObjectCore* exclude, bool includeEntities, bool findLadders,
                     bool openDoors)
    : MapSearch(grownBox(walker), exclude),
      reach(grownBy(walker, 1, 0, 1, 2)),
      includeEntities(includeEntities),
      findLadders(findLadders),
      openDoors(openDoors) {
  for (int n = 0; n < cellCount; ++n) {
    const int dx = stepX(n), dy = stepY(n), dz = stepZ(n);
    cells[n].box = walker.movedBy(dx, dy, dz);
  }
}

void DirSearch::visit(MapObjectCore* object) {
  // The filters, the stamp and the grown box; no low-object rule.
  if (!admits(object, false)) return;

  MapEntity* entity = MapEntity::fromObject(object);
  const bool placed = entity == nullptr;
  if (!includeEntities && entity) {
    if (entity->isActor()) return;
    if (openDoors && entity->isDoor() && !entity->isLocked() && entity->isUsable()) return;
  }

  // An object below the reach can only touch the two lower layers, which
  // are the first two rows of each x slice.
  const bool allLayers = object->box.overlaps(reach);
  const bool solid = !(object->flags & neverSolidFlags) && (placed || !entity->isActor());
  const bool ladder = findLadders && (object->flags & ladderFlag);
  for (int n = 0; n < cellCount; ++n) {
    const int dy = stepY(n);
    if (!allLayers && dy >= 0) continue;
    DirCell& cell = cells[n];
    if (cell.occupied || !object->box.overlaps(cell.box)) continue;
    cell.occupied = 1;
    cell.object = object;
    cell.solid = solid;
    if (dy == -1 || dy == 0) groundContact = 1;
    if (!ladder || ladderAhead) continue;
    // A ladder wider in x than deep faces the step (0, +1), any other the
    // step (+1, 0); it must be centred on that step within one unit.
    const int dx = stepX(n), dz = stepZ(n);
    const MapBox& l = object->box;
    if (l.widerThanDeep()) {
      if (dx == 0 && dz == 1 && centresWithinOne(l.x0, l.x1, cell.box.x0, cell.box.x1)) ladderAhead = 1;
    } else {
      if (dx == 1 && dz == 0 && centresWithinOne(l.z0, l.z1, cell.box.z0, cell.box.z1)) ladderAhead = 1;
    }
  }
}

void DirSearch::evaluate() {
  const DirCell& below = cells[cellNumber(0, -2, 0)];
  const bool ladderBelow = ladderAhead && below.object && (below.object->flags & ladderFlag);

  DirCell& down = cells[stepDownCell];
  down.passable = !down.occupied && (below.occupied || ladderAhead);

  DirCell& up = cells[stepUpCell];
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dz = -1; dz <= 1; ++dz) {
      if (dx == 0 && dz == 0) continue;
      DirCell& level = cells[cellNumber(dx, 0, dz)];
      const DirCell& ground = cells[cellNumber(dx, -1, dz)];
      const DirCell& lowGround = cells[cellNumber(dx, -2, dz)];
      if (groundContact && !level.passable && !level.occupied &&
          ((ground.occupied && ground.solid) || (lowGround.occupied && lowGround.solid) || ladderBelow))
        level.passable = 1;
      // Up: over a ladder, or onto an obstacle with room above it while the
      // walker stands on something.
      const DirCell& above = cells[cellNumber(dx, 1, dz)];
      if (!up.passable && !up.occupied &&
          (ladderAhead || (!above.occupied && down.occupied && level.occupied)))
        up.passable = 1;
    }
  }

  // No corner cutting: a diagonal needs both of its sides.
  struct Corner {
    int side, a, b;
  };
  static constexpr Corner corners[] = {{7, 6, 8}, {20, 8, 32}, {18, 6, 30}, {31, 30, 32}};
  for (const Corner& c : corners) {
    if (cells[c.side].passable) continue;
    cells[c.a].passable = 0;
    cells[c.b].passable = 0;
  }

  firstPassable = cellCount;
  for (int n = 0; n < cellCount; ++n) {
    if (cells[n].passable) {
      firstPassable = n;
      break;
    }
  }
}
