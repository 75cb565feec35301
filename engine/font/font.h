#pragma once
// The interface text is drawn through. Fonts are bitmap fonts cut from
// pictures; the window toolkit and the renderers only ask a font to measure
// and draw characters.

#include <cstdint>

#include "engine/image/color_vector.h"
#include "engine/image/rect.h"
#include "engine/math/saturating.h"
#include "engine/object/object.h"
#include "engine/string/string.h"

class FontRenderData;
class Image;

class Font : public Object {
 public:
  String className() const override { return "Font"; }

  // A width kept beside the height; the picture fonts answer 0.
  virtual std::int32_t getWidth() { return 0; }
  // The glyph height in pixels.
  virtual std::int32_t getHeight() { return 0; }
  // Width and height of the character's glyph; (0, 0) without one.
  virtual Point charSize(char c) {
    (void)c;
    return Point(0, 0);
  }
  // The sum of the glyph widths of the characters, and the font height.
  // Inline like the rest, so that every image user gets the class without
  // linking the fonts. The sum stops at the range's end: a long text in a
  // font of very wide glyphs measures as far too wide, never as negative.
  virtual Point stringSize(const String& text) {
    std::int32_t width = 0;
    for (std::uint32_t i = 0; i < text.length(); ++i) width = addSaturated(width, charSize(text.text()[i]).x);
    return Point(width, getHeight());
  }
  // Draws one character with its top-left corner at the point; returns the
  // x after it (the point's x when it has no glyph).
  virtual std::int32_t drawChar(Image* image, Point at, char c, const Rect* clip) {
    (void)image;
    (void)c;
    (void)clip;
    return at.x;
  }
  // Draws the characters one after another from the point (its top-left
  // corner), cut to the image and the clip rectangle when one is given;
  // returns the x after the last character (the point's x for no text).
  virtual std::int32_t drawString(Image* image, Point at, const String& text, const Rect* clip) = 0;
  virtual void setColor(const ColorVector& colour) { (void)colour; }
  virtual ColorVector getColor() { return ColorVector{1.0f, 1.0f, 1.0f}; }
  virtual String getName() { return String(); }
  // The path of the font picture.
  virtual String getPath() { return String(); }
  // An object a renderer may attach to keep a texture per font; not owned.
  virtual FontRenderData* getRenderData() { return nullptr; }
  virtual void setRenderData(FontRenderData* data) { (void)data; }
};
