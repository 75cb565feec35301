#include "engine/map/map_manager.h"

#include <algorithm>
#include <limits>

#include "engine/map/map_entity.h"
#include "engine/map/map_region.h"
#include "engine/map/map_render_state.h"
#include "engine/map/map_search.h"
#include "engine/map/tile.h"
#include "engine/render/render.h"
#include "engine/sprite/sprite.h"

namespace {

constexpr std::int64_t cellShift = 8;

// The cell of a coordinate, and the end (exclusive) of the cells up to a
// coordinate: 64 bits, so that x1 + 255 cannot overflow.
std::int64_t firstCell(std::int64_t v) { return v >> cellShift; }
std::int64_t endCell(std::int64_t v) { return (v + MapManager::cellSize - 1) >> cellShift; }

bool fitsInt16(std::int64_t v) {
  return v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max();
}

}  // namespace

namespace {

// Shared by every map, so that no two maps' placement revisions meet.
std::uint64_t placementRevisionCounter = 0;

}  // namespace

void MapManager::notePlacementChange() { placementRevision = ++placementRevisionCounter; }

void MapManager::notePlacementFiled() {
  filingChanged = 1;
  notePlacementChange();
}

MapManager::MapManager() {
  addStampedMap(this);
  notePlacementChange();
  levelTable.fill(255);
  tiles.reserve(2000);
  clearGroups();
  reset();
}

MapManager::~MapManager() {
  removeStampedMap(this);
  // What clear has not freed; the renderer is not asked to purge (at
  // shutdown its managers are gone).
  deleteRegions();
  releaseTiles();
  releaseSprites();
  destroyRenderState();
  setRender(nullptr);
}

void MapManager::deleteRegions() {
  // The whole grid goes: out of the grid first, so that no region spends
  // time taking its placements out of neighbours that go too.
  std::vector<MapRegion*> regions;
  regions.swap(grid);
  for (MapRegion* region : regions) delete region;
  // The render's cache of visible placements named placements of these
  // regions.
  notePlacementFiled();
}

void MapManager::clear() {
  deleteRegions();
  // The entities stay the World's; the map only forgets them.
  unbounded.clear();
  releaseTiles();
  tileNames.clear();
  releaseSprites();
  groupIndexWarned_ = false;
  destroyRenderState();
  if (render_ != nullptr) render_->purge();
}

bool MapManager::reset() {
  clear();
  enterNoneEntries();
  createRenderState();
  return true;
}

void MapManager::setRender(Render* render) {
  if (render) render->retain();
  Render* previous = render_;
  render_ = render;
  // The last frame's renderer may go with this reference: dirty regions
  // are no longer measured against it.
  if (renderState != nullptr && previous != render && renderState->renderer == previous)
    renderState->renderer = nullptr;
  if (previous) {
    // A renderer without a map leaves its caches alone (they load through
    // the map's tables) until it is given one again.
    if (previous->map == this) previous->map = nullptr;
    previous->release();
  }
  if (render_) {
    render_->map = this;
    render_->purge();
  }
}

// --- The grid.

bool MapManager::setBounds(const MapBox& box) {
  bounds = box;
  bounds.y0 = 0;
  bounds.y1 = cellSize;
  // Map units are a quarter of a world unit.
  extent = Limits{static_cast<float>(bounds.x0) * 0.25f, static_cast<float>(bounds.z0) * 0.25f,
                  static_cast<float>(bounds.x1) * 0.25f, static_cast<float>(bounds.z1) * 0.25f};
  if (cellRangeOf(bounds, cellRange)) return true;
  cellRange = CellRange{};
  return false;
}

bool MapManager::cellRangeOf(const MapBox& box, CellRange& range) {
  const std::int64_t minX = firstCell(box.x0);
  const std::int64_t minZ = firstCell(box.z0);
  const std::int64_t maxX = endCell(box.x1);
  const std::int64_t maxZ = endCell(box.z1);
  if (!fitsInt16(minX) || !fitsInt16(minZ) || !fitsInt16(maxX) || !fitsInt16(maxZ)) return false;
  range = CellRange{static_cast<std::int16_t>(minX), 0, static_cast<std::int16_t>(minZ),
                    static_cast<std::int16_t>(maxX), 1, static_cast<std::int16_t>(maxZ)};
  return true;
}

std::int64_t MapManager::cellCountOf(const CellRange& range) {
  const std::int64_t w = std::max<std::int64_t>(0, std::int64_t{range.maxX} - range.minX);
  const std::int64_t h = std::max<std::int64_t>(0, std::int64_t{range.maxY} - range.minY);
  const std::int64_t d = std::max<std::int64_t>(0, std::int64_t{range.maxZ} - range.minZ);
  return w * h * d;
}

std::int64_t MapManager::cellCount() const { return cellCountOf(cellRange); }

bool MapManager::buildGrid() {
  deleteRegions();
  const std::int64_t n = cellCount();
  if (n > maxRegions) return false;
  const std::int64_t w = std::int64_t{cellRange.maxX} - cellRange.minX;
  grid.resize(static_cast<std::size_t>(n), nullptr);
  for (std::int64_t i = 0; i < n; ++i) {
    const MapPoint origin{static_cast<std::int32_t>((i % w + cellRange.minX) * cellSize), 0,
                          static_cast<std::int32_t>((i / w + cellRange.minZ) * cellSize)};
    grid[static_cast<std::size_t>(i)] = new MapRegion(this, origin);
  }
  return true;
}

MapRegion* MapManager::regionAt(std::int64_t cx, std::int64_t cz) const {
  if (cx < cellRange.minX || cx >= cellRange.maxX || cz < cellRange.minZ || cz >= cellRange.maxZ)
    return nullptr;
  const std::int64_t index =
      (std::int64_t{cellRange.maxX} - cellRange.minX) * (cz - cellRange.minZ) + (cx - cellRange.minX);
  if (index < 0 || static_cast<std::size_t>(index) >= grid.size()) return nullptr;
  return grid[static_cast<std::size_t>(index)];
}

MapManager::Cells MapManager::coveredCells(std::int64_t x0, std::int64_t z0, std::int64_t x1,
                                           std::int64_t z1) const {
  Cells c;
  c.x0 = std::max<std::int64_t>(firstCell(x0), cellRange.minX);
  c.z0 = std::max<std::int64_t>(firstCell(z0), cellRange.minZ);
  c.x1 = std::min<std::int64_t>(endCell(x1), cellRange.maxX);
  c.z1 = std::min<std::int64_t>(endCell(z1), cellRange.maxZ);
  return c;
}

MapManager::Cells MapManager::filingCells(std::int64_t x0, std::int64_t z0, std::int64_t x1,
                                           std::int64_t z1) const {
  return coveredCells(x0, z0, x1 == x0 ? x1 + 1 : x1, z1 == z0 ? z1 + 1 : z1);
}

// --- Searching and filing.

void MapManager::search(MapSearch& s) {
  if (s.done != 0) {
    // A search that is done before it starts looks at its first cell only,
    // as the walk would.
    if (MapRegion* region = regionAt(firstCell(s.box.x0), firstCell(s.box.z0))) region->search(s);
    return;
  }
  const Cells c = coveredCells(s.box.x0, s.box.z0, s.box.x1, s.box.z1);
  for (std::int64_t cx = c.x0; cx < c.x1; ++cx) {
    for (std::int64_t cz = c.z0; cz < c.z1; ++cz) {
      if (MapRegion* region = regionAt(cx, cz)) region->search(s);
      if (s.done != 0) return;
    }
  }
}

void MapManager::forgetStamps(std::uint32_t half, bool every) {
  for (MapRegion* region : grid)
    if (region != nullptr) region->forgetStamps(half, every);
  for (MapEntity* entity : unbounded) forgetOldStamp(*entity, half, every);
}

void MapManager::updateObject(MapEntity* entity, const MapBox& box) {
  const GroundRect ground = GroundRect::of(box);
  if (ground == entity->filedBox) return;
  // Off the map, or filed beyond the grid where no region holds it, it
  // missed the stamps set back as the counter ran on.
  forgetStampAhead(*entity);
  if (entity->isFiled() && !entity->isUnbounded() && !ground.isZero()) {
    moveFiled(entity, box);
    return;
  }
  if (entity->isFiled()) removeObject(entity);
  // A ground rectangle of four zeros reads as "not filed": filing it would
  // leave the entity in lists that removeObject never looks at again.
  if (ground.isZero()) return;
  entity->filedBox = ground;
  if (entity->isUnbounded()) {
    unbounded.push_back(entity);
    return;
  }
  const Cells c = filingCells(box.x0, box.z0, box.x1, box.z1);
  for (std::int64_t cx = c.x0; cx < c.x1; ++cx)
    for (std::int64_t cz = c.z0; cz < c.z1; ++cz)
      if (MapRegion* region = regionAt(cx, cz)) region->addEntity(entity, box);
}

void MapManager::moveFiled(MapEntity* entity, const MapBox& box) {
  // As removeObject then filing again, region by region: the regions under
  // both boxes move the entity within their lists.
  std::erase(pickList.objects, static_cast<MapObjectCore*>(entity));
  const GroundRect filed = entity->filedBox;
  const MapBox from{filed.x0, 0, filed.z0, filed.x1, 1, filed.z1};
  const Cells before = filingCells(filed.x0, filed.z0, filed.x1, filed.z1);
  const Cells after = filingCells(box.x0, box.z0, box.x1, box.z1);
  if (before.x0 == after.x0 && before.z0 == after.z0 && before.x1 == before.x0 + 1 &&
      before.z1 == before.z0 + 1 && after.x1 == before.x1 && after.z1 == before.z1) {
    // Most moves stay inside one region: the walks below come to it alone.
    entity->filedBox = GroundRect::of(box);
    if (MapRegion* region = regionAt(after.x0, after.z0)) region->moveEntity(entity, from, box);
    return;
  }
  const auto covers = [](const Cells& c, std::int64_t cx, std::int64_t cz) {
    return cx >= c.x0 && cx < c.x1 && cz >= c.z0 && cz < c.z1;
  };
  for (std::int64_t cx = before.x0; cx < before.x1; ++cx)
    for (std::int64_t cz = before.z0; cz < before.z1; ++cz)
      if (!covers(after, cx, cz))
        if (MapRegion* region = regionAt(cx, cz)) region->removeEntity(entity, from);
  entity->filedBox = GroundRect::of(box);
  for (std::int64_t cx = after.x0; cx < after.x1; ++cx)
    for (std::int64_t cz = after.z0; cz < after.z1; ++cz) {
      MapRegion* region = regionAt(cx, cz);
      if (region == nullptr) continue;
      if (covers(before, cx, cz)) {
        region->moveEntity(entity, from, box);
      } else {
        region->addEntity(entity, box);
      }
    }
}

void MapManager::removeObject(MapEntity* entity) {
  // The pick list outlives the frame; an entity taken off the map may be
  // deleted before the next one.
  std::erase(pickList.objects, static_cast<MapObjectCore*>(entity));
  if (!entity->isFiled()) return;
  const GroundRect& filed = entity->filedBox;
  if (entity->isUnbounded()) {
    unbounded.remove(entity);
  } else {
    const MapBox box{filed.x0, 0, filed.z0, filed.x1, 1, filed.z1};
    const Cells c = filingCells(filed.x0, filed.z0, filed.x1, filed.z1);
    for (std::int64_t cx = c.x0; cx < c.x1; ++cx)
      for (std::int64_t cz = c.z0; cz < c.z1; ++cz)
        if (MapRegion* region = regionAt(cx, cz)) region->removeEntity(entity, box);
  }
  entity->filedBox = GroundRect{};
}

void MapManager::fileInSubcells(MapObject* object) {
  forgetStampAhead(*object);
  const MapBox& box = object->box;
  const Cells c = coveredCells(box.x0, box.z0, box.x1, box.z1);
  for (std::int64_t cx = c.x0; cx < c.x1; ++cx)
    for (std::int64_t cz = c.z0; cz < c.z1; ++cz)
      if (MapRegion* region = regionAt(cx, cz)) region->fileObject(object, box);
  notePlacementFiled();
}

void MapManager::unfileFromSubcells(MapObjectCore* object) {
  const MapBox& box = object->box;
  const Cells c = coveredCells(box.x0, box.z0, box.x1, box.z1);
  for (std::int64_t cx = c.x0; cx < c.x1; ++cx)
    for (std::int64_t cz = c.z0; cz < c.z1; ++cz)
      if (MapRegion* region = regionAt(cx, cz)) region->unfileObject(object, box);
  // A filing change like any other: the render's cache of the placements
  // in view may name this one, which is about to go.
  notePlacementFiled();
}

void MapManager::setLimits(const MapBox& box) {
  limits = Limits{static_cast<float>(box.x0) * 0.25f, static_cast<float>(box.z0) * 0.25f,
                  static_cast<float>(box.x1) * 0.25f, static_cast<float>(box.z1) * 0.25f};
}
