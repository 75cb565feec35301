// The whole map drawn into one picture (for screenshots and map
// overviews): the view is moved to the picture, a full preparation and
// draw pass run into it, and the view is put back.

#include <algorithm>
#include <climits>

#include "engine/display/draw_context.h"
#include "engine/image/image32.h"
#include "engine/map/map_entity.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_region.h"
#include "engine/map/map_render_state.h"
#include "engine/math/saturating.h"
#include "engine/render/render.h"
#include "engine/report/error_record.h"

namespace {

// The largest side of a map picture: a map whose objects lie further apart
// (a damaged file) is not drawn whole.
constexpr std::int64_t largestSide = 32768;

struct Extent {
  std::int64_t left = INT64_MAX;
  std::int64_t top = INT64_MAX;
  std::int64_t right = INT64_MIN;
  std::int64_t bottom = INT64_MIN;

  void add(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b) {
    if (l >= r || t >= b) return;
    left = std::min(left, l);
    top = std::min(top, t);
    right = std::max(right, r);
    bottom = std::max(bottom, b);
  }
  bool empty() const { return left >= right || top >= bottom; }
};

}  // namespace

Image* MapManager::preRenderMap(Render* renderer, Status* progress) {
  MapRenderState* state = renderState;
  if (state == nullptr || renderer == nullptr) return nullptr;

  // The map's objects on the screen without the view's offset.
  Extent extent;
  const Point offset = projection.offset();
  const auto addEntity = [&](const MapEntity& entity) {
    const Rect r = entity.screenRectIn(projection);
    extent.add(std::int64_t{r.left} - offset.x, std::int64_t{r.top} - offset.y,
               std::int64_t{r.right} - offset.x, std::int64_t{r.bottom} - offset.y);
  };
  for (const MapRegion* region : grid) {
    if (region == nullptr) continue;
    for (const MapObjectCore* p : region->placements)
      extent.add(p->screenBox.left, p->screenBox.top, p->screenBox.right, p->screenBox.bottom);
    for (const MapEntity* entity : region->entities) addEntity(*entity);
  }
  for (const MapEntity* entity : unbounded) addEntity(*entity);
  if (extent.empty()) return nullptr;
  const std::int64_t width = extent.right - extent.left;
  const std::int64_t height = extent.bottom - extent.top;
  // An image addresses its pixels, four bytes each, with 32-bit offsets:
  // two sides within the limit may still hold more than one image can. The
  // sides are checked first: those of a damaged map multiplied would pass
  // any integer.
  if (width > largestSide || height > largestSide || width * height * 4 > std::int64_t{INT32_MAX}) {
    reportWarning("map/map_picture", __LINE__, "The map's picture would be %lld x %lld pixels: not drawn",
                  static_cast<long long>(width), static_cast<long long>(height));
    return nullptr;
  }
  Image32* picture =
      Image32::create(Point(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)));
  if (picture == nullptr) return nullptr;

  const IsoProjection savedProjection = projection;
  const Rect savedView = renderer->viewRect;
  DrawContext* savedContext = renderer->drawContext;
  const RectList savedDirty = dirtyRects;

  // The map's top-left falls on the picture's.
  projection.setOffset(Point(clampToInt32(-extent.left), clampToInt32(-extent.top)));
  filingChanged = 1;
  const Rect whole(0, 0, picture->width(), picture->height());
  renderer->setViewTopLeft(whole);
  RectList clip;
  clip.addRect(whole);
  DrawContext* context = renderer->createDrawContext(picture, clip, Point(0, 0));
  renderer->drawContext = context;
  renderer->beginDraw();
  const std::vector<MapEntity*> viewers = state->viewers;
  preRender(renderer, state->localPlayer, state->currentTick, state->lightManager, viewers, progress);
  render(renderer, progress);
  renderer->endDraw();
  renderer->drawContext = savedContext;
  delete context;

  projection = savedProjection;
  filingChanged = 1;
  renderer->setViewCentred(savedView);
  // What the frame made dirty lay in the picture; the view is drawn anew.
  dirtyRects = savedDirty;
  invalidateView();
  return picture;
}
