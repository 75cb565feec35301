// Visible sets: which placements and entities of a region fall inside the
// renderer's viewport, the floor an entity stands on, and the range of
// regions a view covers.

#include <algorithm>
#include <climits>

#include "common/options.h"
#include "engine/image/iso_projection.h"
#include "engine/map/map_entity.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_profiles.h"
#include "engine/map/map_region.h"
#include "engine/map/map_render_state.h"
#include "engine/map/map_searches.h"
#include "engine/map/tile.h"
#include "engine/math/saturating.h"
#include "engine/render/render.h"

namespace {

// Strict overlap of a rectangle moved by an offset with the viewport,
// computed wide so that far-off objects cannot wrap.
bool overlapsView(const Rect& r, std::int64_t dx, std::int64_t dy, const Rect& view) {
  return r.left + dx < view.right && view.left < r.right + dx && r.top + dy < view.bottom &&
         view.top < r.bottom + dy;
}

}  // namespace

bool MapRegion::isTileOnScreen(const MapObjectCore& placement, const Render& render,
                               const IsoProjection& projection) {
  const ScreenBox& s = placement.screenBox;
  return overlapsView(Rect(s.left, s.top, s.right, s.bottom),
                      std::int64_t{projection.offset().x} + render.viewOffset.x,
                      std::int64_t{projection.offset().y} + render.viewOffset.y, render.viewRect);
}

bool MapRegion::isEntityOnScreen(const MapEntity& entity, const Render& render,
                                 const IsoProjection& projection) {
  return isEntityRectOnScreen(entity.screenRectIn(projection), render);
}

bool MapRegion::isEntityRectOnScreen(const Rect& rect, const Render& render) {
  return overlapsView(rect, render.viewOffset.x, render.viewOffset.y, render.viewRect);
}

void MapRegion::getVisibleTiles(const Render& render, std::vector<MapObjectCore*>& out,
                                std::int32_t frameCounter) const {
  (void)frameCounter;
  const ProfileScope timing(mapProfiles().visibleTiles);
  const IsoProjection& projection = map->projection;
  const std::int64_t dx = std::int64_t{projection.offset().x} + render.viewOffset.x;
  const std::int64_t dy = std::int64_t{projection.offset().y} + render.viewOffset.y;
  for (MapObjectCore* placement : placements) {
    const ScreenBox& s = placement->screenBox;
    if (overlapsView(Rect(s.left, s.top, s.right, s.bottom), dx, dy, render.viewRect))
      out.push_back(placement);
  }
}

void MapRegion::getVisibleEntities(const Render& render, std::vector<MapObjectCore*>& out,
                                   std::int32_t frameCounter, std::vector<Rect>* rects) {
  const ProfileScope timing(mapProfiles().visibleEntities);
  const bool showHidden = options.editor.editorActive && options.editor.viewInvisibleEntities;
  for (MapEntity* entity : entities) {
    if (entity->hidden != 0 && !showHidden) continue;
    if (entity->visibleQueryStamp == frameCounter) continue;
    entity->visibleQueryStamp = frameCounter;
    const Rect rect = entity->screenRectIn(map->projection);
    if (!isEntityRectOnScreen(rect, render)) continue;
    if (const MapObjectCore* floor = map->keptFloorUnder(*entity)) entity->groupA = floor->groupA;
    out.push_back(entity);
    if (rects != nullptr) rects->push_back(rect);
  }
}

namespace {

// The box search of the floor probe, keeping only its answer: the floor
// placement above height 0 with the highest bottom, the first met of
// equals. Objects that cannot be that floor are passed over before the
// admission, which decides nothing else here; so a frame's probes collect
// no lists.
class FloorProbe : public MapSearch {
 public:
  FloorProbe(MapManager& map, const MapBox& box) : MapSearch(box), map_(map) {
    // Every filter class: placements and entities alike.
    withFlag0800 = 1;
    withFlag0001 = 1;
  }
  void visit(MapObjectCore* object) override {
    if (!object->isPlaced() || object->box.y0 <= 0) return;
    if (floor != nullptr && object->box.y0 <= floor->box.y0) return;
    const Tile* tile = map_.tileAt(object->tileIndex);
    if (tile == nullptr || tile->kind != Tile::floorKind) return;
    if (admits(object)) floor = object;
  }

  MapObjectCore* floor = nullptr;

 private:
  MapManager& map_;
};

}  // namespace

MapObjectCore* MapManager::floorUnder(const MapEntity& entity) {
  const MapBox& b = entity.box;
  const auto wide = [](std::int64_t v) { return clampToInt32(v); };
  FloorProbe probe(
      *this, MapBox{wide(std::int64_t{b.x0} - 1), 0, wide(std::int64_t{b.z0} - 1),
                    wide(std::int64_t{b.x0} + 1), wide(std::int64_t{b.y0} + 2), wide(std::int64_t{b.z0} + 1)}
                 .normalised());
  search(probe);
  return probe.floor;
}

MapObjectCore* MapManager::keptFloorUnder(MapEntity& entity) {
  // The probe reads the placements round the box's min corner and their
  // tiles, which change only with a new placement revision; a standing
  // entity's answer is the last one.
  const MapPoint corner{entity.box.x0, entity.box.y0, entity.box.z0};
  if (entity.keptFloorRevision != placementRevision || !(entity.keptFloorCorner == corner) ||
      entity.keptFloorTiles != tiles.size()) {
    entity.keptFloor = floorUnder(entity);
    entity.keptFloorCorner = corner;
    entity.keptFloorRevision = placementRevision;
    entity.keptFloorTiles = tiles.size();
  }
  return entity.keptFloor;
}

Render* MapManager::viewRender() const {
  if (renderState != nullptr && renderState->renderer != nullptr) return renderState->renderer;
  return render_;
}

MapManager::RegionRange MapManager::visibleRegionRange() const {
  const CellRange& g = cellRange;
  if (g.minX == 0 && g.minY == 0 && g.minZ == 0 && g.maxX == 0 && g.maxY == 0 && g.maxZ == 0)
    return RegionRange{};
  const Render* render = viewRender();
  if (render == nullptr) return RegionRange{};
  const Rect& view = render->viewRect;
  const std::int32_t w = clampToInt32(view.width());
  const std::int32_t h = clampToInt32(view.height());
  const Point corners[4] = {Point(0, 0), Point(w, h), Point(w, 0), Point(0, h)};
  std::int64_t x0 = INT64_MAX, z0 = INT64_MAX, x1 = INT64_MIN, z1 = INT64_MIN;
  for (const Point& corner : corners) {
    const Point at = corner - render->viewOrigin;
    const QuarterPoint q = projection.screenToWorld(at, 255);
    const std::int64_t column = q.x >> 8;
    const std::int64_t row = q.z >> 8;
    x0 = std::min(x0, column);
    z0 = std::min(z0, row);
    x1 = std::max(x1, column);
    z1 = std::max(z1, row);
  }
  x1 += 2;
  z1 += 2;
  const auto cell = [](std::int64_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, INT16_MIN, INT16_MAX));
  };
  return RegionRange{cell(std::max<std::int64_t>(x0, g.minX)), cell(std::max<std::int64_t>(0, g.minY)),
                     cell(std::max<std::int64_t>(z0, g.minZ)), cell(std::min<std::int64_t>(x1, g.maxX)),
                     cell(std::min<std::int64_t>(1, g.maxY)),  cell(std::min<std::int64_t>(z1, g.maxZ))};
}
