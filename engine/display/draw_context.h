#pragma once
// The window toolkit's drawing target as the displays make it: a copy of
// the clip list, an origin and the target image (no reference). Drawing
// happens once per clip rectangle, with positions moved by the origin.

#include "engine/display/rect_list.h"
#include "engine/image/rect.h"

class Image;

class DrawContext {
 public:
  DrawContext(Image* target, const RectList& clip, Point origin) : clip(clip), origin(origin), target(target) {}
  virtual ~DrawContext() = default;

  // Takes over clip list, origin and target of another context.
  virtual void copyFrom(const DrawContext& other) {
    clip = other.clip;
    origin = other.origin;
    target = other.target;
  }
  // A new context for drawing a child area: the clip list moved by minus
  // the area's top-left, the origin moved by it, the same target. The clip
  // list is not cut to the area (the caller clips). The caller deletes it.
  virtual DrawContext* subContext(const Rect& area) const {
    return new DrawContext(target, clip.translated(-area.topLeft()), origin + area.topLeft());
  }
  // A new copy; the caller deletes it.
  virtual DrawContext* clone() const { return new DrawContext(target, clip, origin); }
  // (-origin x, -origin y, target width - origin x, target height - origin y).
  void bounds(Rect& out) const;

  RectList clip;
  Point origin;
  Image* target;
};
