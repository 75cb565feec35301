// The draw pass of the map view: the records of the frame that meet the
// frame's clip region, in depth order, drawn through the renderer as tiles
// and as the entities' sprites, with the editor's highlights and boxes;
// the overlay pass; the pick list of the objects under the pointer.

#include <algorithm>
#include <cstdlib>

#include "common/options.h"
#include "engine/display/draw_context.h"
#include "engine/gui/status.h"
#include "engine/map/depth_order.h"
#include "engine/map/map_entity.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_profiles.h"
#include "engine/map/map_render_state.h"
#include "engine/map/tile.h"
#include "engine/math/saturating.h"
#include "engine/render/render.h"

namespace {

// A pick's pixel test counts a point as hit above this coverage.
constexpr float pickCoverage = 0.3f;
// Entities whose picture covers at most this many pixels are picked
// anywhere in their rectangle.
constexpr std::int64_t smallPicture = 225;
// A placement whose tile kind is this shows yellow among the editor's
// flag colours.
constexpr std::uint8_t markedKind = 3;

Box3D boxOf(const MapObjectCore& object) {
  const MapBox& b = object.box;
  Box3D box;
  box.minX = b.x0;
  box.minY = b.y0;
  box.minZ = b.z0;
  box.maxX = b.x1;
  box.maxY = b.y1;
  box.maxZ = b.z1;
  return box;
}

// The editor's colour of a placement's flags: the first of its bits in
// this order, else none.
const ColorVector* flagColour(std::uint16_t flags) {
  // Static, because the function hands out pointers to these colours that the caller reads after
  // it has returned.
  static const ColorVector outside{0.25f, 0.25f, 0.25f};
  static const ColorVector navy{0.0f, 0.0f, 0.5f};
  static const ColorVector ladder{0.9f, 0.9f, 0.0f};
  static const ColorVector teal{0.0f, 0.5f, 0.5f};
  // The order decides when several bits are set: a ladder outside the limits shows dark grey, not
  // the ladder's yellow.
  if ((flags & MapObjectCore::outsideLimitsFlag) != 0) return &outside;
  if ((flags & MapObjectCore::lowObjectFlag) != 0) return &ColorVector::blue;
  if ((flags & MapObjectCore::flag0800) != 0) return &navy;
  if ((flags & MapObjectCore::ladderFlag) != 0) return &ladder;
  if ((flags & MapObjectCore::tintedFlag) != 0) return &ColorVector::green;
  if ((flags & MapObjectCore::flag0001) != 0) return &teal;
  return nullptr;
}

}  // namespace

// Gathers the visible objects once, sorts them, then walks the same sorted list twice: objects
// first, overlays second. With a null renderer nothing is drawn, but the animation clock at the
// end still runs.
void MapManager::render(Render* renderer, Status* progress) {
  MapRenderState* state = renderState;
  if (state == nullptr) return;
  const ProfileScope timing(mapProfiles().render);
  // Must be set before the loops: drawObject and drawEntityOverlay take the renderer from the
  // state, not as a parameter.
  state->renderer = renderer;
  std::vector<MapObjectCore*>& list = state->drawList;
  list.clear();
  if (renderer != nullptr) {
    const bool whole = renderer->needsFullRedraw();
    const DrawContext* context = renderer->drawContext;
    for (ObjectDrawRecord* record : state->records) {
      if (record->culled != 0 || record->object == nullptr) continue;
      // Without a context there is no clip region to keep to.
      if (whole || context == nullptr ||
          context->clip.intersects(record->screenRect.translated(renderer->viewOrigin)))
        list.push_back(record->object);
    }
    depthSort(list);
    // Two steps per object, since both loops report every object, even a placement that the
    // overlay loop passes over.
    const auto total = static_cast<std::int32_t>(2 * list.size());
    std::int32_t step = 0;
    const auto report = [&] {
      // Only even steps reach the progress bar, which halves the calls: three objects give a total
      // of 6 and the values 1, 3 and 5.
      if (progress != nullptr && step % 2 == 0) progress->setProgress(step + 1, total);
      ++step;
    };
    for (MapObjectCore* object : list) {
      drawObject(object);
      report();
    }
    // A separate loop after all the objects, so that a marked entity's overlay also lands on top
    // of objects drawn later than the entity itself.
    for (MapObjectCore* object : list) {
      if (!object->isPlaced()) drawEntityOverlay(object);
      report();
    }
    renderer->endMapPass();
  }
  // The next tick counts from the current clock, not from the tick that was due, so a long gap
  // between frames advances the counter by one step only. The tiles of this frame were drawn with
  // the old count.
  if (state->animationStepDue()) {
    state->nextAnimationTick = state->clock + animationStep;
    ++animationCounter;
  }
}

void MapManager::drawObject(MapObjectCore* object) {
  const MapRenderState& state = *renderState;
  const ObjectDrawRecord* record = drawRecordOf(*object);
  Render* renderer = state.renderer;
  if (record == nullptr || renderer == nullptr) return;
  const bool editor = options.editor.editorActive;
  const bool graphic = !editor || options.editor.viewGraphic;

  ColorVector highlight = ColorVector::white;
  float weight = 0.0f;
  bool highlighted = false;
  // A difference of exactly 1 is still shown normally: with a focus y of 10, objects whose y0 is 9
  // to 11 keep their colours and 12 is ghosted. Widened first, so that the subtraction cannot
  // overflow.
  if (editor && options.editor.viewLevelGhosting &&
      std::abs(std::int64_t{state.focusCell.y} - object->box.y0) > 1) {
    // Other levels fade toward dark grey.
    const ColorVector grey{0.2f, 0.2f, 0.2f};
    // Moves white 70% of the way to the grey: 1 + (0.2 - 1) × 0.7 = 0.44 in each channel.
    highlight = highlight + (grey + highlight * -1.0f) * 0.7f;
    weight = 0.7f;
    highlighted = true;
  }
  // Starts from the ghost colour, or white, and keeps it when no flag colour applies below.
  ColorVector boxColour = highlight;
  if (editor && options.editor.viewFlags) {
    if (object->isPlaced() && record->tile != nullptr && record->tile->kind == markedKind) {
      boxColour = ColorVector::yellow;
    } else if (const ColorVector* colour = flagColour(object->flags)) {
      boxColour = *colour;
    }
    // Mixed half and half with white, so the underlying flag colour stays recognisable: the
    // ladder's (0.9, 0.9, 0) becomes (0.95, 0.95, 0.5).
    if ((object->flags & MapObjectCore::softObstacleFlag) != 0)
      boxColour = (boxColour + ColorVector::white) * 0.5f;
    highlight = boxColour;
    // Replaces the ghosting weight of 0.7 as well, even for an object without any flag colour.
    weight = 0.5f;
    highlighted = true;
  }

  if (object->isPlaced()) {
    TileDrawRecord tile;
    tile.tileNumber = object->tileIndex;
    tile.x = record->screenRect.left;
    tile.y = record->screenRect.top;
    tile.cornerLights = record->cornerColours;
    tile.tint = record->tintColour;
    tile.tintAmount = record->tintStrength;
    tile.splitQuadrants = record->topFace;
    tile.frameCounter = static_cast<std::uint32_t>(animationCounter);
    tile.cutAway = 0;
    if (highlighted) {
      const float a = record->tintStrength;
      // The average of both tints, weighted by their strengths. The highlight's weight is 0.5 or
      // 0.7 here, so the divisor is not zero for a strength of 0 or more.
      tile.tint = (highlight * weight + record->tintColour * a) * (1.0f / (weight + a));
      // Strengths combine like two layers laid over each other: 0.5 and 0.5 give 0.75, and two
      // values within 0 to 1 never pass 1.
      tile.tintAmount = weight + a - weight * a;
    }
    if (record->revealed == 0) {
      if (graphic) renderer->drawTile(tile);
    } else {
      // A revealed placement is drawn as a box in any view mode but 1, even with the editor's
      // graphics off; mode 1 draws the tile cut away.
      if (viewMode != 1) {
        renderer->drawBox3D(boxOf(*object), projection, highlight, false);
      } else if (graphic) {
        tile.cutAway = 1;
        renderer->drawTile(tile);
      }
      // Leaves before the editor's boxes at the end, which a revealed placement therefore never
      // gets.
      return;
    }
  } else {
    MapEntity* entity = MapEntity::fromObject(object);
    SpriteDrawRecord sprite;
    sprite.x = record->screenRect.left;
    sprite.y = record->screenRect.top;
    sprite.lights = record->cornerColours;
    // Entities keep their record's own tint; the editor's highlight reaches them only through the
    // colour of the boxes below.
    sprite.fadeColor = record->tintColour;
    sprite.fadeAmount = record->tintStrength;
    sprite.opacity = record->fade;
    sprite.overlayMark = (entity->entityFlags & MapEntity::overlayMarkBit) != 0 ? 1 : 0;
    sprite.overlayPass = 0;
    sprite.spareFlag = 0;
    sprite.partlySeen = (entity->entityFlags & MapEntity::partlySeenBit) != 0 ? 1 : 0;
    if (graphic) entity->getDrawInfo(renderer, sprite);
  }

  if (editor) {
    if (options.editor.viewPoly) renderer->drawBox3D(boxOf(*object), projection, boxColour, true);
    if (options.editor.viewBBox) renderer->drawBox3D(boxOf(*object), projection, boxColour, false);
  }
}

void MapManager::drawEntityOverlay(MapObjectCore* object) {
  MapEntity* entity = MapEntity::fromObject(object);
  const ObjectDrawRecord* record = drawRecordOf(*object);
  Render* renderer = renderState != nullptr ? renderState->renderer : nullptr;
  if (entity == nullptr || record == nullptr || renderer == nullptr) return;
  if ((entity->entityFlags & MapEntity::overlayMarkBit) == 0) return;
  SpriteDrawRecord sprite;
  sprite.x = record->screenRect.left;
  sprite.y = record->screenRect.top;
  sprite.lights = record->cornerColours;
  sprite.opacity = record->fade;
  sprite.layerTints = nullptr;
  sprite.fadeAmount = 0.0f;
  sprite.overlayMark = 1;
  sprite.overlayPass = 1;
  sprite.spareFlag = 0;
  sprite.partlySeen = (entity->entityFlags & MapEntity::partlySeenBit) != 0 ? 1 : 0;
  entity->getDrawInfo(renderer, sprite);
}

// A pick area of at most one pixel each way is a click and tests the picture itself; a larger one
// is a selection frame and takes whatever rectangle it overlaps. Hits are appended in the order of
// the calls.
void MapManager::addToPickList(Render* renderer, MapObjectCore* object, const Rect& rect) {
  const Rect& pick = pickRect;
  bool add = false;
  if (pick.width() <= 1 && pick.height() <= 1) {
    const Point at(pick.left, pick.top);
    if (!rect.contains(at)) return;
    const Point local = at - rect.topLeft();
    if (object->isPlaced()) {
      // A ladder counts anywhere in its rectangle, without a pixel test and so without a renderer.
      add = (object->flags & MapObjectCore::ladderFlag) != 0 ||
            (renderer != nullptr && renderer->tileAlphaAt(object->tileIndex, local) > pickCoverage);
    } else {
      // 15 by 15 pixels is 225 and still counts anywhere; 16 by 15 is 240 and needs the pixel
      // test.
      add = rect.width() * rect.height() <= smallPicture ||
            (renderer != nullptr &&
             MapEntity::fromObject(object)->spritePixelTest(*renderer, local) > pickCoverage);
    }
  } else {
    add =
        rect.right > pick.left && rect.left < pick.right && rect.bottom > pick.top && rect.top < pick.bottom;
  }
  if (add) pickList.objects.push_back(object);
}

// --- Dirty regions.

void MapManager::invalidateRect(const Rect& rect) {
  const Render* renderer = viewRender();
  if (renderer == nullptr) return;
  // The same shift by the view origin as in the clip test of render, so both work in the same
  // coordinates.
  Rect moved = rect.translated(renderer->viewOrigin);
  const std::int32_t w = clampToInt32(renderer->viewRect.width());
  const std::int32_t h = clampToInt32(renderer->viewRect.height());
  if (!(moved == Rect())) {
    moved.left = std::max(moved.left, 0);
    moved.top = std::max(moved.top, 0);
    moved.right = std::min(moved.right, w);
    moved.bottom = std::min(moved.bottom, h);
  }
  // A rectangle wholly outside the view comes out of the clamping with its edges crossed and is
  // dropped: in a view 800 wide, 810 to 830 becomes 810 to 800.
  if (moved.left < moved.right && moved.top < moved.bottom) dirtyRects.addRect(moved);
}

void MapManager::invalidateView() {
  const Render* renderer = viewRender();
  if (renderer == nullptr) return;
  const std::int32_t w = clampToInt32(renderer->viewRect.width());
  const std::int32_t h = clampToInt32(renderer->viewRect.height());
  // Laid out round the view origin. Subtracting the half instead of halving twice keeps an odd
  // size whole: 801 gives -400 to 401.
  invalidateRect(Rect(-(w / 2), -(h / 2), w - w / 2, h - h / 2));
}

void MapManager::scrollDirtyRects(std::int32_t dx, std::int32_t dy) {
  dirtyRects = dirtyRects.translated(Point(dx, dy));
}

// Marks both the place where the entity was last drawn and the place where it is now, so that a
// move leaves no old picture behind.
void MapManager::invalidateEntity(MapEntity* entity) {
  ObjectDrawRecord* record = drawRecordOf(*entity);
  if (record == nullptr) return;
  const Point offset = projection.offset();
  if (!record->lastDirtyRect.isEmpty()) {
    // The stored rectangle is free of the projection's offset, so it follows a scroll: one stored
    // at 100 is marked at 130 under an offset of 30 and at 150 under 50.
    invalidateRect(record->lastDirtyRect.translated(offset));
    // Cleared before the filed test, so that an entity taken off the map has its old place marked
    // just once.
    record->lastDirtyRect = Rect();
  }
  if (!entity->isFiled()) return;
  // Grown to cover what is drawn round the picture (markers, effects).
  const Rect& r = record->screenRect;
  // Widened before the margin is applied, then held to 32 bits, so that a rectangle near the end
  // of the range does not wrap round.
  const Rect dirty(clampToInt32(std::int64_t{r.left} - entityDirtyMargin),
                   clampToInt32(std::int64_t{r.top} - entityDirtyMargin),
                   clampToInt32(std::int64_t{r.right} + entityDirtyMargin),
                   clampToInt32(std::int64_t{r.bottom} + entityDirtyMargin));
  if (!dirty.isEmpty()) invalidateRect(dirty);
  record->lastDirtyRect = dirty.translated(-offset);
  record->changed = 0;
}

void MapManager::invalidateObject(MapEntity* entity) {
  if (entity->backLink != nullptr) invalidateEntity(entity);
}
