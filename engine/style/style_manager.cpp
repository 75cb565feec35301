#include "engine/style/style_manager.h"

#include "engine/format/image_format_manager.h"
#include "engine/report/error_record.h"

StyleManager styleManager;

void StyleManager::getStyles(std::vector<Style*>& out) const {
  out.clear();
  for (Object* object : devices) {
    if (auto* style = dynamic_cast<Style*>(object)) out.push_back(style);
  }
}

bool StyleManager::loadStyle(const String&) {
  if (!imageFormatManager.created) {
    reportFatal("style_manager", 32, "imageFormatManager not created");
    return false;
  }
  auto* style = new Style;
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
