// The preparation of a frame of the map view: the frame's clock and focus,
// the objects and lights in view, and the two passes over their draw
// records (classification, then visibility and lighting).

#include <algorithm>

#include "common/options.h"
#include "engine/gui/status.h"
#include "engine/image/iso_projection.h"
#include "engine/map/depth_order.h"
#include "engine/map/map_entity.h"
#include "engine/map/map_light_manager.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_profiles.h"
#include "engine/map/map_region.h"
#include "engine/map/map_render_state.h"
#include "engine/map/tile.h"
#include "engine/math/saturating.h"
#include "engine/render/render.h"
#include "engine/time/clock.h"

namespace {

const ColorVector prerenderWhite{1.0f, 1.0f, 1.0f};

std::int32_t toMapUnits(float v) { return truncateSaturated(v * 4.0f); }

// An object spans two cache lines (its link to the record lies past the
// first): both are asked for.
void prefetchObject(const MapObjectCore* object) {
  const char* bytes = reinterpret_cast<const char*>(object);
  __builtin_prefetch(bytes);
  __builtin_prefetch(bytes + sizeof(MapObjectCore) - 1);
}

// How many objects ahead the passes ask for the memory they will read.
constexpr std::size_t lookAhead = 8;

// What a placement's decisions read of the placement itself besides its
// box (which changes only with a new filing): its flags and groups.
std::uint64_t decisionKeyOf(const MapObjectCore& object) {
  return std::uint64_t{object.flags} | std::uint64_t{object.auxValue} << 16 |
         std::uint64_t{object.groupA} << 32 | std::uint64_t{object.groupC} << 48;
}

// Whether the leading objects of the draw list still carry the keys the
// kept decisions were made with.
bool sameDecisionKeys(const std::vector<MapObjectCore*>& drawList, const std::vector<std::uint64_t>& keys) {
  if (keys.size() > drawList.size()) return false;
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (decisionKeyOf(*drawList[i]) != keys[i]) return false;
  return true;
}

}  // namespace

void MapManager::preRender(Render* renderer, const Player* localPlayer, std::int32_t tickCount,
                           MapLightManager* lightManager, const std::vector<MapEntity*>& viewers,
                           Status* progress) {
  MapRenderState* state = renderState;
  if (state == nullptr) return;
  const ProfileScope timing(mapProfiles().preRender);
  state->renderer = renderer;
  state->localPlayer = localPlayer;
  state->currentTick = tickCount;
  state->lightManager = lightManager;
  state->viewers = viewers;
  updateFrameState();
  popRoofs();
  gatherVisible();
  prepareDrawRecords(progress);
  lightDrawRecords(progress);
  depthSort(pickList.objects);
  state->relightAll = 0;
}

void MapManager::updateFrameState() {
  MapRenderState& state = *renderState;
  const std::uint64_t now = millisecondSource != nullptr ? millisecondSource() : millisecondClock();
  // The step is taken from the milliseconds themselves: the seconds as a
  // float lose the milliseconds after a few days of running (a whole
  // second in 2^32 ms). A clock set back gives no time rather than less.
  state.frameTime =
      now > state.clock ? static_cast<float>(static_cast<double>(now - state.clock) * 0.001) : 0.0f;
  state.clock = now;
  state.time = static_cast<float>(now) * 0.001f;
  state.animationDue = state.animationStepDue() ? 1 : 0;
  state.frameCounter = nextWrapped(state.frameCounter);
  state.tint = tint;
  state.tickChanged = state.lastTick != state.currentTick ? 1 : 0;
  state.lastTick = state.currentTick;
  state.ownEntities.clear();
  state.ownMarkedEntities.clear();
  pickList.objects.clear();
  state.focusCell = MapPoint{toMapUnits(focus.x), toMapUnits(focus.y), toMapUnits(focus.z)};
  state.focusScreen = projection.worldToScreen(focus);
  mapFocusScreen = state.focusScreen;
  state.limits = limits;
  state.ambient = options.render.dynamicLight ? ambient : prerenderWhite;
  state.sunColour = sunColour;
  if (focus.x != state.lastFocus.x || focus.y != state.lastFocus.y || focus.z != state.lastFocus.z) {
    filingChanged = 1;
    state.lastFocus = focus;
  }
}

void MapManager::gatherVisible() {
  MapRenderState& state = *renderState;
  Render* renderer = state.renderer;
  state.drawList.clear();
  state.entityRects.clear();
  if (renderer == nullptr) return;
  const RegionRange range = visibleRegionRange();
  // From the last column and row back to the first: the regions' own
  // far-depth order runs the same way.
  const auto eachRegion = [&](auto&& visit) {
    for (std::int32_t cx = range.x1; cx >= range.x0; --cx) {
      if (cx < cellRange.minX || cx >= cellRange.maxX) continue;
      for (std::int32_t cz = range.z1; cz >= range.z0; --cz) {
        if (cz < cellRange.minZ || cz >= cellRange.maxZ) continue;
        if (MapRegion* region = regionAt(cx, cz)) visit(*region);
      }
    }
  };
  const bool anyRange = !(range == RegionRange{});
  const MapRenderState::VisibleView view{projection.offset(), renderer->viewRect, renderer->viewOffset,
                                         renderer->viewOrigin};
  if (!(view == state.visibleView)) {
    state.visibleView = view;
    filingChanged = 1;
  }
  if (filingChanged != 0) {
    state.visiblePlacements.clear();
    ++state.visibleSerial;
    if (anyRange)
      eachRegion([&](MapRegion& region) {
        region.getVisibleTiles(*renderer, state.visiblePlacements, state.frameCounter);
      });
    filingChanged = 0;
  }
  state.drawList = state.visiblePlacements;
  if (anyRange)
    eachRegion([&](MapRegion& region) {
      region.getVisibleEntities(*renderer, state.drawList, state.frameCounter, &state.entityRects);
    });

  {
    const ProfileScope timing(mapProfiles().getLights);
    state.colourLights.clear();
    state.tintLights.clear();
    if (state.lightManager != nullptr)
      state.lightManager->gatherLights(renderer, state.colourLights, state.tintLights, state.frameCounter);
  }

  for (MapEntity* entity : unbounded) {
    const Rect rect = entity->screenRectIn(projection);
    if (!MapRegion::isEntityRectOnScreen(rect, *renderer)) continue;
    state.drawList.push_back(entity);
    state.entityRects.push_back(rect);
  }
}

void MapManager::prepareDrawRecords(Status* progress) {
  const ProfileScope timing(mapProfiles().pass1);
  MapRenderState& state = *renderState;
  std::swap(state.records, state.previousRecords);
  const std::size_t n = state.drawList.size();
  state.records.clear();
  state.records.reserve(n);
  std::size_t made = 0;
  // The draw list holds the visible placements, then the entities.
  const std::size_t firstEntity =
      state.drawList.size() - std::min(state.entityRects.size(), state.drawList.size());
  // A frame that relights nothing and shows no progress lights each
  // object right after classifying it, while its object and record are at
  // hand, as long as the lighting reads nothing a later classification may
  // change: the hidden groups. From the first object whose lighting reads
  // them on, the second pass lights the rest.
  const bool relightFrame = state.relightsEverything();
  bool lightNow = progress == nullptr && !relightFrame;
  const bool occlusionShown = !options.editor.editorActive || options.editor.viewOcclusion;
  state.recordsLit = 0;
  state.distancePops.clear();
  // Outside the editor, with no fog light in view, the decisions for the
  // leading placements are kept for the next frame; a steady frame that
  // reads what they read takes them.
  KeptPlacementPass& kept = state.keptPlacements;
  const bool keepable = keepPlacementPass && !options.editor.editorActive && state.tintLights.empty();
  if (keepable) {
    state.groupStates.clear();
    state.groupStates.push_back(static_cast<std::int32_t>(groups.size()));
    for (const MapGroup& group : groups) state.groupStates.push_back(group.state);
    for (std::size_t i = 0; i < groupSlots.size() && i < groupSlotLimit; ++i)
      state.groupStates.push_back(groupSlots[i].state);
  }
  std::size_t first = 0;
  if (keepable && lightNow && kept.valid && kept.drawn <= firstEntity &&
      kept.placementRevision == placementRevision && kept.visibleSerial == state.visibleSerial &&
      kept.offset == projection.offset() && kept.focusCell == state.focusCell && kept.pickRect == pickRect &&
      kept.groupStates == state.groupStates && sameDecisionKeys(state.drawList, kept.objectKeys)) {
    // The full pass would decide the same and, with nothing to relight and
    // no tint, light nothing anew but the animated placements at an
    // animation step: its records are listed, its pops, picks and the
    // animated placements' dirty rectangles made again in order.
    for (ObjectDrawRecord* record : kept.records) record->lastFrame = state.frameCounter;
    state.records.insert(state.records.end(), kept.records.begin(), kept.records.end());
    for (const std::uint16_t group : kept.pops) setGroupState(group, 1, true, true);
    for (MapObjectCore* object : kept.pickable)
      addToPickList(state.renderer, object, drawRecordOf(*object)->screenRect);
    if (state.animationDue != 0)
      for (const MapObjectCore* object : kept.animated) invalidateRect(drawRecordOf(*object)->screenRect);
    state.recordsLit = state.records.size();
    first = kept.drawn;
    ++state.keptPlacementFrames;
  } else {
    kept.valid = false;
    kept.records.clear();
    kept.objectKeys.clear();
    kept.pickable.clear();
    kept.animated.clear();
  }
  // Whether this pass makes the decisions to keep, up to where.
  bool keeping = keepable && !kept.valid;
  // An entity no longer drawn (hidden by its floor's group, gone out of
  // view, or gone) is not lit again, so nothing else would redraw the
  // place it was last drawn in: its picture would stay on the screen.
  const auto redrawLastPicture = [&](const ObjectDrawRecord& record) {
    if (record.object != nullptr && !record.object->isPlaced() && !record.lastDirtyRect.isEmpty())
      invalidateRect(record.lastDirtyRect.translated(projection.offset()));
  };
  std::size_t keptEnd = firstEntity;
  std::size_t keptPops = 0;
  // The objects and their records lie all over the heap: each object is
  // asked for well ahead, its record (what a frame reads of it lies in its
  // first cache line) a little later.
  for (std::size_t i = first; i < n; ++i) {
    if (keeping && i == firstEntity) keeping = false;
    if (i + 2 * lookAhead < n) prefetchObject(state.drawList[i + 2 * lookAhead]);
    if (i + lookAhead < n)
      if (const ObjectDrawRecord* next = drawRecordOf(*state.drawList[i + lookAhead]))
        __builtin_prefetch(next);
    MapObjectCore* object = state.drawList[i];
    if (progress != nullptr && i % 2 == 0)
      progress->setProgress(static_cast<std::int32_t>(i + 1), static_cast<std::int32_t>(2 * n));
    ObjectDrawRecord* record = drawRecordOf(*object);
    if (record == nullptr) {
      record = state.newRecord();
      ++made;
      record->object = object;
      object->backLink = record;
      if (object->isPlaced()) {
        // A placement never moves: its box in world units is taken once.
        const MapBox& b = object->box;
        record->worldMin = Vec3{static_cast<float>(b.x0) * 0.25f, static_cast<float>(b.y0) * 0.25f,
                                static_cast<float>(b.z0) * 0.25f};
        record->worldMax = Vec3{static_cast<float>(b.x1) * 0.25f, static_cast<float>(b.y1) * 0.25f,
                                static_cast<float>(b.z1) * 0.25f};
        if (object->tileIndex != 0 && object->tileIndex < tiles.size()) {
          record->tile = tileAt(object->tileIndex);
          if (record->tile != nullptr) record->shapeClass = record->tile->shapeClass;
        }
      }
    } else if (record->lastFrame == state.frameCounter) {
      // Listed twice in one frame: it is prepared once.
      if (keeping) {
        keeping = false;
        keptEnd = i;
        keptPops = state.distancePops.size();
      }
      continue;
    }
    record->lastFrame = state.frameCounter;
    state.records.push_back(record);
    // Written only when it changes: a steady frame leaves the line clean.
    const Rect* entityRect = i >= firstEntity ? &state.entityRects[i - firstEntity] : nullptr;
    const std::size_t popsBefore = state.distancePops.size();
    const std::uint8_t culled = classifyObject(object, entityRect) ? 0 : 1;
    if (culled != 0 && relightFrame) record->missedRelight = 1;
    if (record->culled != culled) {
      if (culled != 0) {
        redrawLastPicture(*record);
        // Drawn again, it makes its place dirty anew.
        record->lastDirtyRect = Rect();
        record->changed = 1;
      }
      record->culled = culled;
    }
    if (keeping) {
      if (culled == 0 && object->auxValue != 0 && occlusionShown) {
        // A roof may hide it: what its lighting reads may change later in
        // the pass.
        keeping = false;
        keptEnd = i;
        keptPops = popsBefore;
      } else {
        kept.records.push_back(record);
        kept.objectKeys.push_back(decisionKeyOf(*object));
        if (culled == 0 && record->revealed == 0 && mayPick(record->screenRect))
          kept.pickable.push_back(object);
        if (culled == 0 && (object->flags & MapObjectCore::animatedFlag) != 0)
          kept.animated.push_back(object);
      }
    }
    if (lightNow) {
      if (culled == 0 && object->auxValue != 0 && occlusionShown) {
        lightNow = false;
      } else {
        if (culled == 0 && !lightObject(object)) record->culled = 1;
        state.recordsLit = state.records.size();
      }
    }
  }
  if (keepable && !kept.valid) {
    kept.valid = true;
    kept.drawn = keptEnd;
    if (keptEnd == firstEntity) keptPops = state.distancePops.size();
    kept.pops.assign(state.distancePops.begin(),
                     state.distancePops.begin() + static_cast<std::ptrdiff_t>(keptPops));
    kept.placementRevision = placementRevision;
    kept.visibleSerial = state.visibleSerial;
    kept.offset = projection.offset();
    kept.focusCell = state.focusCell;
    kept.pickRect = pickRect;
    kept.groupStates = state.groupStates;
  }
  // The records of objects no longer in view, or gone, go. When every
  // record of the last frame was met again (an object that went is never
  // met), there is nothing to look for.
  if (state.records.size() - made != state.previousRecords.size())
    for (ObjectDrawRecord* record : state.previousRecords)
      if (record->lastFrame != state.frameCounter || record->object == nullptr) {
        // An entity destroyed made its place dirty itself as it went (its
        // record has no object left).
        redrawLastPicture(*record);
        state.deleteRecord(record);
      }
  state.previousRecords.clear();
}

void MapManager::lightDrawRecords(Status* progress) {
  const ProfileScope timing(mapProfiles().pass2);
  MapRenderState& state = *renderState;
  const std::size_t n = state.drawList.size();
  batchLightCorners();
  for (std::size_t i = state.recordsLit; i < state.records.size(); ++i) {
    if (i + 2 * lookAhead < state.records.size()) __builtin_prefetch(state.records[i + 2 * lookAhead]);
    if (i + lookAhead < state.records.size())
      if (const MapObjectCore* next = state.records[i + lookAhead]->object) prefetchObject(next);
    if (progress != nullptr && (n + i) % 2 == 0)
      progress->setProgress(static_cast<std::int32_t>(n + i + 1), static_cast<std::int32_t>(2 * n));
    ObjectDrawRecord* record = state.records[i];
    if (record->culled != 0 || record->object == nullptr) continue;
    if (!lightObject(record->object)) record->culled = 1;
  }
  state.cornerBatchReady = false;
  state.recordsLit = 0;
}
