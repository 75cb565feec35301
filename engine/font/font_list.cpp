/*
 * Keeps a process-wide list of fonts keyed by the name each was requested under. The create
 * functions form a chain: a path is loaded into a picture, the picture is turned into a palette
 * and a grey image, and those are cut into a font. Each step looks the name up first, so a known
 * name skips the remaining work. The list holds one reference per font and gives it back on
 * removal or clearing.
 */
#include "engine/font/font_list.h"

#include "engine/font/anti_font.h"
#include "engine/font/font_render_data.h"
#include "engine/format/image_format_manager.h"
#include "engine/image/image.h"
#include "engine/image/image8_gray.h"
#include "engine/image/image8_pal.h"
#include "engine/report/error_record.h"

namespace {

struct FontEntry {
  // The name the font was requested under: a font that failed to cut is
  // called "failed" itself.
  String key;
  // Never null: entries are made only from the result of AntiFont::create, so the loops below call
  // through it unchecked.
  Font* font;
};

struct FontList {
  ~FontList() { clear(); }
  void clear() {
    for (FontEntry& entry : entries) entry.font->release();
    entries.clear();
  }
  std::vector<FontEntry> entries;
};

FontList& fontList() {
  static FontList list;
  return list;
}

}  // namespace

Font* createFont(const String& name, const String& path) {
  FontList& list = fontList();
  for (FontEntry& entry : list.entries)
    if (entry.key == name) return entry.font;

  Image* picture = imageFormatManager.loadImage(path);
  // picture may be null here; it is passed down as it is, so that the warning comes from one
  // place, createFontFromImages.
  Font* font = createFontFromPicture(name, path, picture);
  if (picture) picture->release();
  return font;
}

Font* createFontFromPicture(const String& name, const String& path, Image* picture) {
  for (FontEntry& entry : fontList().entries)
    if (entry.key == name) return entry.font;
  Image8Pal* palette = picture ? picture->createPalettised(true) : nullptr;
  Image8Gray* grey = picture ? picture->createAlpha() : nullptr;
  Font* font = createFontFromImages(name, path, palette, grey);
  if (palette) palette->release();
  if (grey) grey->release();
  return font;
}

Font* createFontFromImages(const String& name, const String& path, Image* palette, Image* grey) {
  FontList& list = fontList();
  for (FontEntry& entry : list.entries)
    if (entry.key == name) return entry.font;
  // Nothing is stored on this path, so the next request for the name tries again.
  if (!palette || !grey) {
    reportWarning("font_list", __LINE__, "failed creation of font: %s", name.text());
    return nullptr;
  }
  Font* font = AntiFont::create(name, path, palette, grey, false);
  list.entries.push_back(FontEntry{name, font});
  return font;
}

void removeFont(const String& name) {
  auto& entries = fontList().entries;
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (!(it->key == name)) continue;
    // The entry carries the list's reference: it leaves with it, whether or
    // not someone else still holds the font, so the list never hands out a
    // font it no longer keeps alive.
    Font* font = it->font;
    // erase invalidates it, which is why the font pointer was copied out first and the loop ends
    // right after.
    entries.erase(it);
    font->release();
    return;
  }
}

void clearFontList() { fontList().clear(); }

std::size_t fontListSize() { return fontList().entries.size(); }

void releaseFontSurfaces() {
  for (FontEntry& entry : fontList().entries)
    if (FontRenderData* data = entry.font->getRenderData()) data->releaseSurface();
}

void restoreFontTextures(void* device) {
  for (FontEntry& entry : fontList().entries)
    if (FontRenderData* data = entry.font->getRenderData()) data->restoreTexture(device);
}
