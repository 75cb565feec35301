/*
 * Holds what renderers share whatever they draw with: two ways of placing the view, a plain draw
 * context and a tile warning given once per number.
 */
#include "engine/render/render.h"

#include "engine/display/draw_context.h"
#include "engine/report/error_record.h"

ColorVector defaultSpriteLights[4] = {ColorVector{1.0f, 1.0f, 1.0f}, ColorVector{1.0f, 1.0f, 1.0f},
                                      ColorVector{1.0f, 1.0f, 1.0f}, ColorVector{1.0f, 1.0f, 1.0f}};

DrawContext* Render::createDrawContext(Image* target, const RectList& clip, Point origin) {
  return new DrawContext(target, clip, origin);
}

void Render::setViewCentred(const Rect& rect) {
  viewRect = rect;
  // Halves of the wide sizes fit 32 bits, and so do the middles.
  const auto halfWidth = static_cast<std::int32_t>(rect.width() / 2);
  const auto halfHeight = static_cast<std::int32_t>(rect.height() / 2);
  // A 640 by 480 view at (100, 50) gives offset (320, 240) and origin (420, 290).
  viewOffset = Point(halfWidth, halfHeight);
  viewOrigin = rect.topLeft() + viewOffset;
}

void Render::setViewTopLeft(const Rect& rect) {
  viewRect = rect;
  // A point at the view's corner thus lands on pixel (0, 0).
  viewOffset = -rect.topLeft();
  viewOrigin = Point(0, 0);
}

void Render::warnMissingTileData(const char* source, std::int32_t line, std::uint16_t tileNumber) {
  if (missingTileWarned_.first(tileNumber)) reportWarning(source, line, "Missing tile data");
}
