// Roof popping and object visibility: the roof probe around the view's
// focus, the per-object decision of the first pass (popped and hidden
// groups, the roofs popped by distance, the editor's filters), and the fog
// of war that fades entities the player's characters do not see.

#include <climits>
#include <cstdlib>

#include "common/options.h"
#include "engine/image/iso_projection.h"
#include "engine/map/map_entity.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_profiles.h"
#include "engine/map/map_render_state.h"
#include "engine/map/map_searches.h"
#include "engine/map/map_world_view.h"
#include "engine/map/tile.h"
#include "engine/math/saturating.h"

namespace {

// The top of the roof probe's box, in map units.
constexpr std::int32_t probeTop = 255;
// A roof must stand more than this above the focus to be probed.
constexpr std::int32_t roofClearance = 4;

std::int32_t sum(std::int32_t a, std::int32_t b) { return clampToInt32(std::int64_t{a} + b); }

bool editorOn() { return options.editor.editorActive; }

}  // namespace

void MapManager::popRoofs() {
  MapRenderState& state = *renderState;
  state.roofFocus = state.focusCell;
  const MapPoint& f = state.roofFocus;
  const std::int32_t low = sum(f.y, roofClearance);
  const std::int32_t columns[4][2] = {{sum(f.x, -3), sum(f.z, -3)},
                                      {sum(f.x, 2), sum(f.z, -3)},
                                      {sum(f.x, -3), sum(f.z, 2)},
                                      {sum(f.x, 2), sum(f.z, 2)}};
  MapObjectCore* roofs[4] = {nullptr, nullptr, nullptr, nullptr};
  for (int i = 0; i < 4; ++i) {
    const std::int32_t px = columns[i][0];
    const std::int32_t pz = columns[i][1];
    ListCollision probe(MapBox{px, low, pz, sum(px, 1), probeTop, sum(pz, 1)}.normalised());
    probe.withFlag0800 = 1;
    probe.withFlag0001 = 1;
    search(probe);
    for (MapObjectCore* found : probe.results) {
      const std::int32_t y0 = found->box.y0;
      if (!found->isPlaced() || y0 <= low || y0 >= probeTop) continue;
      if (roofs[i] == nullptr || y0 < roofs[i]->box.y0) roofs[i] = found;
    }
    if (roofs[i] == nullptr) break;
  }

  if (!editorOn() || options.editor.viewRoofPopping) {
    const ProfileScope timing(mapProfiles().roofPopping);
    if (roofs[3] != nullptr && roofs[0]->groupA != 0) setGroupState(roofs[0]->groupA, 1, true, true);
    if (tickGroups()) invalidateView();
  }
  resetGroupValues();
}

bool MapManager::classifyObject(MapObjectCore* object, const Rect* screenRect) {
  MapRenderState& state = *renderState;
  ObjectDrawRecord& record = *drawRecordOf(*object);
  if (getGroupState(object->groupC, false) == 1) return false;

  // Most objects in view are placements: they need no call.
  MapEntity* entity = object->isPlaced() ? nullptr : MapEntity::fromObject(object);
  if (entity != nullptr) {
    const Vec3 p = entity->worldPosition();
    record.worldMin = p;
    record.worldMax = p;
    record.heightCell = truncateSaturated(p.y * 4.0f);
    record.screenRect = screenRect != nullptr ? *screenRect : entity->screenRectIn(projection);
    record.selfLit = (entity->entityFlags & MapEntity::selfLitBit) != 0 ? 1 : 0;
  } else {
    if (record.tile == nullptr) return false;
    // The world box was taken when the record was made. A placement's
    // height and rectangle seldom change: they are written only when they
    // do, so that a steady frame leaves the record's line clean.
    if (record.heightCell != object->box.y0) record.heightCell = object->box.y0;
    const ScreenBox& s = object->screenBox;
    const Point o = projection.offset();
    const Rect rect(sum(s.left, o.x), sum(s.top, o.y), sum(s.right, o.x), sum(s.bottom, o.y));
    if (!(record.screenRect == rect)) record.screenRect = rect;
  }

  const MapBox& b = object->box;
  const MapPoint& f = state.focusCell;
  const bool editor = editorOn();
  const auto bigTile = [&] { return record.tile != nullptr && record.tile->sizeX * record.tile->sizeZ > 4; };
  if (!editor) {
    // Placements high above the focus and in front of it on screen pop
    // their group, inside a cone that widens 1.577 units a unit of height.
    if (entity == nullptr && object->groupA != 0 && std::int64_t{b.y0} >= std::int64_t{f.y} + 8 &&
        std::int64_t{b.x0} < std::int64_t{f.x} - 4 && std::int64_t{b.z0} < std::int64_t{f.z} - 4 &&
        bigTile()) {
      const std::int64_t mx = (std::int64_t{b.x0} + b.x1) / 2;
      const std::int64_t mz = (std::int64_t{b.z0} + b.z1) / 2;
      const double d = static_cast<double>(std::int64_t{b.y1} - f.y);
      const double dx = static_cast<double>(mx - f.x);
      const double dz = static_cast<double>(mz - f.z);
      if (dz * dz + dx * dx < (d * 1.577) * (d * 1.577)) {
        setGroupState(object->groupA, 1, true, true);
        state.distancePops.push_back(object->groupA);
      }
    }
  } else if (options.editor.viewReveal) {
    const Rect& r = record.screenRect;
    const std::int64_t cx = r.left + r.width() / 2 - state.focusScreen.x;
    const std::int64_t cy = r.top + r.height() / 2 - state.focusScreen.y;
    const std::int32_t m = viewMode == 1 ? 6 : -4;
    // Each side within 200 first: far off the focus the squares would
    // not fit 64 bits.
    const bool near = std::abs(cx) < 200 && std::abs(cy) < 200 && cx * cx + cy * cy < 40000;
    const bool revealed =
        near && std::int64_t{b.y1} >= std::int64_t{f.y} + 6 && std::int64_t{b.x0} < std::int64_t{f.x} + m &&
        std::int64_t{b.z0} < std::int64_t{f.z} + m && (object->flags & MapObjectCore::ladderFlag) == 0;
    if (revealed && entity == nullptr && object->groupA != 0 && bigTile()) setGroupValue(object->groupA, 0);
    if ((revealed ? 1 : 0) != record.revealed) {
      record.revealed = revealed ? 1 : 0;
      record.changed = 1;
    }
  }
  if (record.revealed != 0 && !(editor && options.editor.viewReveal)) {
    // The reveal ends with the editor or its switch: a record kept in view
    // since is drawn whole and picked again.
    record.revealed = 0;
    record.changed = 1;
  }

  if ((object->flags & MapObjectCore::keepsShowingFlag) == 0 && getGroupState(object->groupA, true) == 1)
    return false;

  if (!editor) {
    if ((object->flags & MapObjectCore::invisibleFlag) != 0) return false;
  } else {
    if (levelTable[static_cast<std::uint32_t>(record.heightCell) & 0xFF] == 0) return false;
    if (options.editor.viewLevelHiding && b.y0 != f.y) return false;
    if (options.editor.viewFloorHiding && entity == nullptr && record.tile != nullptr &&
        record.tile->kind == Tile::floorKind)
      return false;
    if ((object->flags & MapObjectCore::invisibleFlag) != 0 && !options.editor.viewInvisibleTiles)
      return false;
  }

  if (entity != nullptr && worldView != nullptr && worldView->isOwnedBy(entity, state.localPlayer)) {
    if ((entity->entityFlags & MapEntity::markedBit) != 0) {
      state.ownMarkedEntities.push_back(entity);
    } else {
      state.ownEntities.push_back(entity);
    }
  }
  return true;
}

void MapManager::updateEntityVisibility(MapEntity* entity) {
  MapRenderState& state = *renderState;
  ObjectDrawRecord& record = *drawRecordOf(*entity);
  std::uint8_t& bits = entity->entityFlags;
  const auto setBit = [&](std::uint8_t bit, bool on) {
    bits = static_cast<std::uint8_t>(on ? bits | bit : bits & ~bit);
  };

  std::int32_t a = 1;
  if (state.localPlayer != nullptr && (bits & MapEntity::revealedBit) == 0 && worldView != nullptr)
    a = worldView->canAnySee(state.localPlayer, state.viewers, entity);

  bool seen = false;
  if (a != 0) {
    if ((bits & MapEntity::hiddenUntilSeenBit) == 0) {
      seen = true;
    } else if (a == 1) {
      setBit(MapEntity::hiddenUntilSeenBit, false);
      setBit(MapEntity::revealedBit, true);
      record.changed = 1;
      seen = true;
    } else {
      // Partly seen does not reveal what hides until it is seen.
      a = 0;
    }
  }

  if (record.fade < 0.0f) {
    record.fade = seen ? 1.0f : 0.0f;
    record.changed = 1;
    setBit(MapEntity::visibleBit, seen);
  } else {
    float f;
    if (seen) {
      f = record.fade + state.frameTime;
      if (f > 1.0f) f = 1.0f;
    } else {
      f = record.fade - state.frameTime;
      if (!(f > 0.05f)) f = 0.0f;
    }
    if (f != record.fade) {
      record.fade = f;
      record.changed = 1;
      // An entity fading out stays drawn until its fade reaches 0.
      setBit(MapEntity::visibleBit, true);
    } else {
      setBit(MapEntity::visibleBit, seen);
    }
  }

  const bool partly = a == 2;
  const bool partlyNow = (bits & MapEntity::partlySeenBit) != 0;
  if (partlyNow != partly && !(a == 0 && (bits & MapEntity::visibleBit) != 0)) {
    setBit(MapEntity::partlySeenBit, partly);
    record.changed = 1;
  }
}
