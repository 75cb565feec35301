/*
 * Gives the target's area in context coordinates: 640 x 480 with origin (10, 20) becomes (-10,
 * -20, 630, 460).
 */
#include "engine/display/draw_context.h"

#include "engine/image/image.h"

void DrawContext::bounds(Rect& out) const {
  std::int32_t width = target ? target->width() : 0;
  std::int32_t height = target ? target->height() : 0;
  out = Rect::ofSize(Point(width, height)).translated(-origin);
}
