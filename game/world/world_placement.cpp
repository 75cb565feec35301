// The World's shared services for placing and seeing entities: a free
// standing place near a point, items laid on and taken off the ground
// (merging into a stack that lies there), whose sight a player has and
// shares, the mission's tag names and the players by network id.

#include <algorithm>
#include <cmath>

#include "engine/map/map_searches.h"
#include "engine/math/saturating.h"
#include "game/entity/entity.h"
#include "game/world/world.h"

namespace {

// Map cells per world unit, and back.
constexpr float cellsPerUnit = 4.0f;
constexpr float unitsPerCell = 0.25f;
// The rings findFreeSpot walks around its target, and the cells it steps
// along each side.
constexpr std::int32_t freeSpotRings = 8;
constexpr std::int32_t ringStep = 2;
// The heights tryPlaceAt tries, in cells relative to the asked one.
constexpr float placementHeights[] = {0.0f, -0.25f, -0.5f, 0.25f, 0.5f, 0.75f};
// How far around a dropped item a lying stack may take it, in world units.
constexpr float mergeRadius = 1.0f;

std::int32_t toCell(float world) { return truncateSaturated(world * cellsPerUnit); }

// A cell moved by a number of cells, held to the 32-bit range: near the
// range's ends a box or a ring stops at the end instead of wrapping round to
// the other side of the map.
std::int32_t cellMovedBy(std::int32_t cell, std::int64_t by) { return clampToInt32(std::int64_t{cell} + by); }

bool touchesAnything(MapManager& map, const MapBox& box, Entity* self) {
  TouchSearch search(box.normalised(), self);
  map.search(search);
  return search.hit != nullptr;
}

// Moves the entity to the point: one on the map is re-filed there; one off
// it only has its box moved by the same cells and its screen rectangle
// recomputed.
void moveEntityTo(Entity& entity, const Vec3& point) {
  if (entity.isOnMap()) {
    entity.position = point;
    entity.updateMapPosition();
    return;
  }
  const Vec3 before = entity.worldPosition();
  entity.position = point;
  const Vec3 after = entity.worldPosition();
  // Two cells near opposite ends lie up to 2^32 apart: wide.
  const std::int64_t dx = std::int64_t{toCell(after.x)} - toCell(before.x);
  const std::int64_t dy = std::int64_t{toCell(after.y)} - toCell(before.y);
  const std::int64_t dz = std::int64_t{toCell(after.z)} - toCell(before.z);
  entity.box = entity.box.movedBy(dx, dy, dz);
  entity.updateScreenRect();
}

}  // namespace

bool World::tryPlaceAt(EntityHandle handle, std::int32_t x, std::int32_t y, std::int32_t z, Vec3& out) {
  Entity* entity = handle.get();
  if (entity == nullEntity) return false;
  const MapBox& own = entity->box;
  // A box without extent on an axis (a character whose posture has not
  // sized it yet) is tried as one cell there: an empty box touches nothing,
  // not even the floor it would stand on.
  const std::int64_t dx = std::max<std::int64_t>(std::abs(std::int64_t{own.x1} - own.x0), 1);
  const std::int64_t dy = std::max<std::int64_t>(std::abs(std::int64_t{own.y1} - own.y0), 1);
  const std::int64_t dz = std::max<std::int64_t>(std::abs(std::int64_t{own.z1} - own.z0), 1);
  const float wx = static_cast<float>(x) * unitsPerCell;
  const float wz = static_cast<float>(z) * unitsPerCell;
  const std::int32_t x0 = toCell(wx - static_cast<float>(dx) * unitsPerCell * 0.5f);
  const std::int32_t z0 = toCell(wz - static_cast<float>(dz) * unitsPerCell * 0.5f);
  for (const float offset : placementHeights) {
    const float h = static_cast<float>(y) * unitsPerCell + offset;
    const std::int32_t y0 = toCell(h);
    const MapBox box{x0, y0, z0, cellMovedBy(x0, dx), cellMovedBy(y0, dy), cellMovedBy(z0, dz)};
    if (touchesAnything(map_, box, entity)) continue;
    // Something one cell lower: the entity would stand on it.
    const MapBox below{x0, cellMovedBy(y0, -1), z0, box.x1, cellMovedBy(y0, dy - 1), box.z1};
    if (!touchesAnything(map_, below, entity)) continue;
    out = Vec3{wx, h, wz};
    return true;
  }
  return false;
}

bool World::findFreeSpot(EntityHandle handle, const Vec3& target) {
  Entity* entity = handle.get();
  if (entity == nullEntity) return false;
  // A coordinate that is no number names no cell: read as cell 0, it would
  // put the entity at the map's origin, far from wherever it was meant to go.
  if (std::isnan(target.x) || std::isnan(target.y) || std::isnan(target.z)) return false;
  const std::int32_t cx = toCell(target.x);
  const std::int32_t cy = toCell(target.y);
  const std::int32_t cz = toCell(target.z);
  Vec3 found;
  for (std::int32_t r = 1; r <= freeSpotRings; ++r) {
    // The four sides in turn: the near row, the left column, the far row,
    // the right column; every second cell of each.
    struct Side {
      std::int32_t x, z, stepX, stepZ;
    };
    const Side sides[] = {{cellMovedBy(cx, -r), cellMovedBy(cz, -r), ringStep, 0},
                          {cellMovedBy(cx, -r), cellMovedBy(cz, -r), 0, ringStep},
                          {cellMovedBy(cx, -r), cellMovedBy(cz, r), ringStep, 0},
                          {cellMovedBy(cx, r), cellMovedBy(cz, -r), 0, ringStep}};
    for (const Side& side : sides) {
      for (std::int32_t k = 0; k <= 2 * r; k += ringStep) {
        const std::int32_t x = cellMovedBy(side.x, side.stepX != 0 ? k : 0);
        const std::int32_t z = cellMovedBy(side.z, side.stepZ != 0 ? k : 0);
        if (!tryPlaceAt(handle, x, cy, z, found)) continue;
        moveEntityTo(*entity, found);
        return true;
      }
    }
  }
  return false;
}

EntityHandle World::putOnGround(EntityHandle item, std::int32_t count, const Vec3& position) {
  Entity* entity = item.get();
  if (entity == nullEntity) return EntityHandle();
  EntityHandle dropped = item;
  if (entity->isCollectable()) {
    const std::int32_t reach = toCell(mergeRadius);
    const MapPoint centre{toCell(position.x), toCell(position.y), toCell(position.z)};
    // The points within the radius lie in the cells from the centre's cell
    // less the reach to the centre's cell plus the reach: the box's far
    // edges lie one past those, so that a stack whose box begins in the last
    // of them (the first of a sub-cell, perhaps) is walked too.
    const MapBox box{cellMovedBy(centre.x, -reach),    cellMovedBy(centre.y, -reach),
                     cellMovedBy(centre.z, -reach),    cellMovedBy(centre.x, reach + 1),
                     cellMovedBy(centre.y, reach + 1), cellMovedBy(centre.z, reach + 1)};
    SphereSearch search(position, mergeRadius, box, entity);
    map_.search(search);
    for (MapObjectCore* object : search.results) {
      auto* lying = dynamic_cast<Entity*>(MapEntity::fromObject(object));
      // The item itself, lying there already, is no stack to merge into.
      if (lying == nullptr || lying == entity) continue;
      if (lying->merge(item, count)) return lying->handle;
    }
    // Taken out of wherever it was held to be put down here.
    dropped = entity->splitWhole(count);
  }
  Entity* part = dropped.get();
  if (part == nullEntity) return EntityHandle();
  moveEntityTo(*part, position);
  part->updateMapPosition();
  return dropped;
}

EntityHandle World::takeOffGround(EntityHandle item, std::int32_t count) {
  Entity* entity = item.get();
  if (entity == nullEntity) return EntityHandle();
  EntityHandle taken = entity->isCollectable() ? entity->split(count) : item;
  Entity* part = taken.get();
  if (part == nullEntity) return EntityHandle();
  if (map_.render() != nullptr) map_.invalidateObject(part);
  map_.removeObject(part);
  return taken;
}

// ---- Vision.

std::int32_t World::canAnySee(const Player* player, const EntityHandleList& viewers, EntityHandle target,
                              bool targetMustBeAlive) {
  if (player == nullptr || player->setup.observer != 0) return 1;
  if (answers.canAnySee.has_value()) return *answers.canAnySee;
  Entity* seen = target.get();
  if (targetMustBeAlive && !seen->isAlive()) return 0;
  if (viewers.empty()) return 0;
  if (multiplayer != 0 && gameSettings.lineOfSightType == 2) {
    EntityHandle first = viewers.front();
    if (first.get()->isFriendTo(target)) return 1;
    return seen->isHidden() ? 0 : 1;
  }
  std::int32_t result = 0;
  for (EntityHandle viewer : viewers) {
    Entity* entity = viewer.get();
    if (entity == nullEntity || !entity->isAlive()) continue;
    const std::int32_t answer = entity->checkVisibility(target, true, false);
    if (answer == 1) return 1;
    if (answer == 2) result = 2;
  }
  return result;
}

void World::getSharedVisionEntities(const Player* player, std::vector<Entity*>& out) {
  if (player == nullptr) return;
  if (multiplayer != 0 && gameSettings.lineOfSightType == 1 && player->team != 0) {
    for (const Player& other : players)
      if (other.team == player->team && !other.isNone()) other.getFieldEntities(out);
    return;
  }
  player->getFieldEntities(out);
}

// ---- Lookups.

void World::getTagNames(std::vector<String>& out) const {
  out.clear();
  for (std::size_t i = 1; i < entities.size(); ++i) {
    const Entity* entity = entities[i].entity;
    if (entity == nullptr || entity == nullEntity || entity->pendingRemoval != 0 || entity->tagName.isEmpty())
      continue;
    if (std::find(out.begin(), out.end(), entity->tagName) == out.end()) out.push_back(entity->tagName);
  }
}

Player* World::findPlayerByNetId(std::int32_t networkId) {
  for (Player& player : players)
    if (static_cast<std::int32_t>(player.setup.networkId) == networkId) return &player;
  return nullptr;
}
