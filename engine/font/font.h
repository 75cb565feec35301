#pragma once
// The interface text is drawn through. Fonts are bitmap fonts cut from
// pictures; images only ask a font to draw a string into them.

#include <cstdint>

#include "engine/image/rect.h"
#include "engine/object/object.h"
#include "engine/string/string.h"

class Image;

class Font : public Object {
 public:
  String className() const override { return "Font"; }

  // Draws the characters one after another from the point (its top-left
  // corner), cut to the image and the clip rectangle when one is given;
  // returns the x after the last character (the point's x for no text).
  virtual std::int32_t drawString(Image* image, Point at, const String& text, const Rect* clip) = 0;
};
