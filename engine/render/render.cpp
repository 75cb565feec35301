#include "engine/render/render.h"

#include "engine/display/draw_context.h"

ColorVector defaultSpriteLights[4] = {ColorVector{1.0f, 1.0f, 1.0f}, ColorVector{1.0f, 1.0f, 1.0f},
                                      ColorVector{1.0f, 1.0f, 1.0f}, ColorVector{1.0f, 1.0f, 1.0f}};

DrawContext* Render::createDrawContext(Image* target, const RectList& clip, Point origin) {
  return new DrawContext(target, clip, origin);
}

void Render::setViewCentred(const Rect& rect) {
  viewRect = rect;
  std::int32_t halfWidth = (rect.right - rect.left) / 2;
  std::int32_t halfHeight = (rect.bottom - rect.top) / 2;
  viewOffset = Point(halfWidth, halfHeight);
  viewOrigin = Point(rect.left + halfWidth, rect.top + halfHeight);
}

void Render::setViewTopLeft(const Rect& rect) {
  viewRect = rect;
  viewOffset = Point(-rect.left, -rect.top);
  viewOrigin = Point(0, 0);
}
