/*
 * Cuts a font out of two equally large 8-bit pictures, a palettized one for colour and a second
 * one for alpha, and draws text with the pieces. Marker pixels in the top row divide the picture
 * into column ranges, and each drawable range becomes an ImageZAR that the font owns until it is
 * destroyed. Measuring and drawing go through the same glyph lookup, so they agree on widths and
 * on which characters are missing.
 */
#include "engine/font/anti_font.h"

#include <algorithm>

#include "engine/image/image8_gray.h"
#include "engine/image/image8_pal.h"
#include "engine/image/image_zar.h"
#include "engine/image/palette.h"

namespace {

// Glyph entry i is character 32 + i, and characters are bytes.
constexpr std::size_t reachableGlyphs = 256 - 32;

}  // namespace

// Answers a font even when the pictures are refused; that font has no glyphs, so it measures 0 by
// 0 and draws nothing.
AntiFont* AntiFont::create(const String& name, const String& path, Image* palette, Image* grey,
                           bool removeAlphaBlack) {
  auto* font = new AntiFont;
  font->cut(name, path, palette, grey, removeAlphaBlack);
  return font;
}

AntiFont::~AntiFont() {
  for (ImageZAR* glyph : glyphs_)
    if (glyph) glyph->release();
}

void AntiFont::cut(const String& name, const String& path, Image* palette, Image* grey, bool removeAlphaBlack) {
  if (!palette || !grey) return;
  if (grey->pixelFormat().bitsPerPixel != 8 || palette->pixelFormat().bitsPerPixel != 8) return;
  if (grey->width() != palette->width() || grey->height() != palette->height()) return;
  Palette* colours = palette->palette();
  if (!colours || colours->count() == 0) return;
  ImageLock paletteLock(palette);
  ImageLock greyLock(grey);
  if (!paletteLock.locked() || !greyLock.locked() || !palette->pixels() || !grey->pixels()) return;

  // The marker is the palette index of pure magenta, the last one if several entries hold it.
  // Without magenta it stays 0, so top-row pixels of index 0 divide the glyphs.
  std::uint32_t marker = 0;
  for (std::uint32_t i = 0; i < colours->count(); ++i) {
    Color32 c = colours->entry(i);
    if (c.b == 255 && c.g == 0 && c.r == 255) marker = i;
  }
  const std::int32_t width = palette->width();
  const std::int32_t height = palette->height();
  const std::uint8_t* row0 = palette->pixels();
  // Each start lies one past a marker, so a glyph's width includes its closing marker column.
  // Markers at x = 3 and 7 give starts 0, 4, 8: glyph 0 covers columns 0 to 3, glyph 1 columns 4
  // to 7.
  std::vector<std::int32_t> starts{0};
  // A picture without rows has no marker row either, and so no glyphs.
  if (height > 0)
    for (std::int32_t x = 1; x < width; ++x)
      if (row0[x] == marker) starts.push_back(x + 1);

  name_ = name;
  path_ = path;
  height_ = height;
  // Entries begin null and stay so when a glyph's images cannot be made; the lookup treats them as
  // missing.
  glyphs_.assign(starts.size(), nullptr);
  // The last start opens the unused region after the last marker. A
  // character reaches entries 0 to 223 only: a picture with more markers
  // keeps its entries, but glyphs past those would cost memory (a hostile
  // picture of thousands of one-column glyphs many times its own size)
  // and could never be drawn.
  const std::size_t drawable = std::min(starts.size() - 1, reachableGlyphs);
  for (std::size_t i = 0; i < drawable; ++i) {
    const std::int32_t x0 = starts[i];
    const std::int32_t w = starts[i + 1] - x0;
    if (w < 1) continue;
    Image* colourPart = palette->createCompatible(Point(w, height));
    Image8Gray* alphaPart = Image8Gray::create(Point(w, height));
    if (colourPart && alphaPart) {
      ImageLock colourLock(colourPart);
      ImageLock alphaLock(alphaPart);
      for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* from = palette->pixels() + static_cast<std::ptrdiff_t>(y) * palette->pitch() + x0;
        const std::uint8_t* fromAlpha = grey->pixels() + static_cast<std::ptrdiff_t>(y) * grey->pitch() + x0;
        std::uint8_t* to = colourPart->pixels() + static_cast<std::ptrdiff_t>(y) * colourPart->pitch();
        std::uint8_t* toAlpha = alphaPart->pixels() + static_cast<std::ptrdiff_t>(y) * alphaPart->pitch();
        for (std::int32_t x = 0; x < w; ++x) {
          to[x] = from[x];
          toAlpha[x] = fromAlpha[x];
        }
      }
    }
    if (colourPart && alphaPart) glyphs_[i] = new ImageZAR(colourPart, alphaPart, removeAlphaBlack);
    if (colourPart) colourPart->release();
    if (alphaPart) alphaPart->release();
  }
}

// A letter without a glyph borrows its other case: 'a' (97) tries entry 65, then entry 33, that of
// 'A'. The mask keeps bytes from 128 up from giving a negative index.
ImageZAR* AntiFont::findGlyph(char c) const {
  const std::int32_t count = static_cast<std::int32_t>(glyphs_.size());
  std::int32_t index = (static_cast<std::int32_t>(c) & 255) - 32;
  if (index >= 0 && index < count && glyphs_[index]) return glyphs_[index];
  // Characters are signed bytes: from 128 up they never fall back.
  signed char s = static_cast<signed char>(c);
  if (s >= 'a' && s <= 'z')
    index = s - 'a' + 'A' - 32;
  else if (s >= 'A' && s <= 'Z')
    index = s - 'A' + 'a' - 32;
  else
    return nullptr;
  return index >= 0 && index < count ? glyphs_[index] : nullptr;
}

Point AntiFont::charSize(char c) {
  ImageZAR* glyph = findGlyph(c);
  return glyph ? Point(glyph->width(), glyph->height()) : Point(0, 0);
}

std::int32_t AntiFont::drawChar(Image* image, Point at, char c, const Rect* clip) {
  ImageZAR* glyph = findGlyph(c);
  if (!glyph || !image) return at.x;
  Rect source(0, 0, glyph->width(), glyph->height());
  // Set before every copy, so a changed colour shows at the next draw without cutting the glyphs
  // again.
  if (Palette* palette = glyph->palette()) palette->setMultiplyColor(color_);
  glyph->copyTo(image, at, &source, clip);
  return (at + Point(glyph->width(), 0)).x;
}

// Draws on one line only: '\n' gives index -22, finds no glyph and leaves x where it was.
std::int32_t AntiFont::drawString(Image* image, Point at, const String& text, const Rect* clip) {
  std::int32_t x = at.x;
  for (std::uint32_t i = 0; i < text.length(); ++i) x = drawChar(image, Point(x, at.y), text.text()[i], clip);
  return x;
}
