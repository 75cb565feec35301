#include "game/gui/map_view_pass.h"

#include "engine/display/draw_context.h"
#include "engine/display/rect_list.h"
#include "engine/event/display_events.h"
#include "engine/event/event_callback.h"
#include "engine/event/event_manager.h"
#include "engine/image/image.h"
#include "engine/map/map_manager.h"
#include "engine/render/render.h"
#include "game/world/world.h"

MapViewPass::MapViewPass() {
  eventManager.addListener(EventCallback(this, &MapViewPass::onDisplayChange),
                           DisplayChangeEvent::staticType());
}

void MapViewPass::onDisplayChange(const DisplayChangeEvent&) {
  // Delivered inside the rebuild: the next frame draws everything.
  invalidate();
}

void MapViewPass::centre(Render& render, MapManager& map, const Rect& area, const Vec3& focus,
                         std::int32_t lower) {
  // The renderer's caches load through the map it is attached to.
  if (render.map != &map) map.setRender(&render);
  render.setViewCentred(area);
  // A focus that is no place (an entity's position from a damaged file)
  // leaves the view where it was: a centre that is not a finite number is
  // saved with the game, and such a saved game does not load.
  map.projection.setCentre(isFinite(focus) ? focus : map.projection.centre());
  // Held to the 32-bit range: a far-off centre already puts the offset at
  // its end.
  map.projection.setOffset(map.projection.offset() + Point(0, lower));
}

bool MapViewPass::draw(Render& render, Image& back, MapManager& map, bool loaded, World* world,
                       const std::function<void(DrawContext*)>& overlay) {
  const Rect whole(0, 0, back.width(), back.height());
  if (loaded) map.preRender(&render, nullptr, world != nullptr ? world->tickCount : 0, world, {}, nullptr);

  // Everything on a new back buffer, else what the frame made dirty.
  RectList dirty;
  if (drawnSize_ != Point(whole.right, whole.bottom)) {
    dirty.addRect(whole);
    drawnSize_ = Point(whole.right, whole.bottom);
  } else {
    dirty = map.dirtyRects;
    dirty.clipTo(whole);
  }
  map.dirtyRects.clear();
  if (dirty.empty()) return false;
  for (const Rect& r : dirty) back.rect(r, Color32::rgb(20, 24, 32), true);

  DrawContext* context = render.createDrawContext(&back, dirty, Point(0, 0));
  if (loaded) {
    render.drawContext = context;
    render.beginDraw();
    map.render(&render, nullptr);
    render.endDraw();
    render.drawContext = nullptr;
  }
  if (overlay) overlay(context);
  delete context;
  return true;
}
