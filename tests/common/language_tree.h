#pragma once
// Test helpers for the language and options tests: a locale tree written
// into a temporary folder that the file manager serves while the mount is
// alive.

#include <map>
#include <string>

#include "engine/file/manager/file_manager.h"
#include "tests/engine/file/win32/disk_test_support.h"

namespace language_test {

// The nine tables with a sentinel, in the order they are read.
inline const char* const sentinelTables[] = {
    "gui/gui_text.txt", "gui/help_text.txt", "game/reason.txt", "game/combat.txt", "game/characters.txt",
    "game/items.txt",   "game/ammo.txt",     "game/weapon.txt", "game/taunts.txt",
};

// Serves the tree's root through the file manager; puts the previous
// search path back at the end.
class Mount {
 public:
  explicit Mount(const disk_test::TempTree& tree) : saved_(fileManager.searchPath()) {
    fileManager.setSearchPath(String(tree.path().c_str()));
  }
  ~Mount() { fileManager.setSearchPath(saved_); }
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;

 private:
  String saved_;
};

// Writes "<folder>/<name>" for every sentinel table with a complete table
// (sentinel and a title), unless files names it: then its text is used
// instead, and an empty text leaves the file out.
inline void writeLocale(const disk_test::TempTree& tree, const std::string& folder,
                        const std::map<std::string, std::string>& files = {}) {
  for (const char* name : sentinelTables) {
    if (files.count(name) == 0)
      tree.write(folder + "/" + name, std::string("sentinel = \"!\"\r\ntitle = {") + name + "}\r\n");
  }
  for (const auto& [name, text] : files) {
    if (!text.empty()) tree.write(folder + "/" + name, text);
  }
}

inline std::string stdOf(const String& text) { return std::string(text.text(), text.length()); }

}  // namespace language_test
