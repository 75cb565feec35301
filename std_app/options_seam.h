#pragma once
// What start-up and shutdown need of the user options ("kez.cfg") and the
// language tables: loading at start-up, saving at shutdown, the display
// mode and cursor mode, the style file, applying the sound settings and the
// title texts. The options record and the language tables take this place
// when they are built; until then the record's defaults serve and nothing
// is read or written.

#include <cstdint>

#include "engine/string/string.h"

class OptionsSeam {
 public:
  struct DisplaySettings {
    std::int32_t width = 800;
    std::int32_t height = 600;
    std::int32_t bpp = 32;  // 0 asks for a window on the desktop
    String deviceName;
    String cursorMode = "hardware";
  };

  OptionsSeam() = default;
  OptionsSeam(const OptionsSeam&) = delete;
  OptionsSeam& operator=(const OptionsSeam&) = delete;
  virtual ~OptionsSeam() = default;

  // Reads "kez.cfg" and the language tables; the outcome does not stop
  // start-up.
  virtual void loadConfig() {}
  // Writes "kez.cfg".
  virtual void saveConfig() {}
  // Hands the volumes and the 3D provider to the started sound manager.
  virtual void applySound() {}
  // The language text of a key.
  virtual String languageText(const String& key) {
    (void)key;
    return String();
  }

  DisplaySettings display;
  String currentStyle = "gui/def_style.cfg";
};

extern OptionsSeam optionsSeam;
