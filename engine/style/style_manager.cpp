#include "engine/style/style_manager.h"

#include "engine/format/image_format_manager.h"
#include "engine/report/error_record.h"
#include "engine/text/dictionary.h"

StyleManager styleManager;

const char* const defaultStylePath = "gui/def_style.cfg";
const char* const defaultStyleName = "defaultStyle";

void StyleManager::getStyles(std::vector<Style*>& out) const {
  out.clear();
  for (Object* object : devices) {
    if (auto* style = dynamic_cast<Style*>(object)) out.push_back(style);
  }
}

bool StyleManager::loadStyle(const String& path) {
  if (!imageFormatManager.created) {
    reportFatal("style_manager", 32, "imageFormatManager not created");
    return false;
  }
  // The built style answers to its own name, so a lookup by that name
  // finds it as a lookup of the first style does.
  auto* style = new Style(defaultStyleName);
  // A missing or unreadable file leaves the style without cursors; the
  // windows then show none. The game goes on, but the player is told which
  // file it missed (a style named in kez.cfg may be mistyped). A mistake
  // further down a file that was read ends its parse there, and the parse
  // has said where: the entries before it still give their cursors.
  const String stylePath = path.isEmpty() ? String(defaultStylePath) : path;
  Dictionary file;
  const bool loaded = file.Load(stylePath);
  if (!loaded && file.isEmpty()) {
    reportWarning("style_manager", __LINE__,
                  "The style file %s could not be read: the windows have no cursors", stylePath.text());
  } else {
    style->loadCursors(file, stylePath);
  }
  addStyle(style);
  style->release();
  return true;
}

Style* StyleManager::findStyle(const String& name) const {
  for (Object* object : devices) {
    auto* style = dynamic_cast<Style*>(object);
    if (!style) continue;
    if (name.isEmpty() || style->name == name) return style;
  }
  return nullptr;
}
