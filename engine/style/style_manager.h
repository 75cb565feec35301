#pragma once
// The style manager keeps the registered window styles, each retained while
// registered.

#include <vector>

#include "engine/object/object_manager.h"
#include "engine/style/style.h"

class StyleManager : public ObjectManager {
 public:
  String className() const override { return "StyleManager"; }
  bool create() override { return true; }
  void destroy() override {}

  // Retains and appends; null is ignored.
  void addStyle(Style* style) { addDevice(style); }
  // Releases and removes every entry of the style.
  void removeStyle(Style* style) { removeDevice(style); }
  // The registered styles in order, without new references.
  void getStyles(std::vector<Style*>& out) const;

  // Builds the default style from the style file and registers it. Needs
  // the image format manager for the style's pictures: without it a fatal
  // error, and false. So far only the cursors are read from the file; a
  // file that cannot be read gives a style without them. An empty path
  // reads the default style file. The style is named defaultStyleName.
  virtual bool loadStyle(const String& path);
  // The first registered style for an empty name, else the first of that
  // name; null when none.
  Style* findStyle(const String& name) const;
};

extern StyleManager styleManager;

// The style file read when none is named: "gui/def_style.cfg".
extern const char* const defaultStylePath;
// The name of the style loadStyle builds: "defaultStyle".
extern const char* const defaultStyleName;
