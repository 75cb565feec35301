#pragma once
// What start-up and shutdown need of the user options ("kez.cfg") and the
// language tables: loading at start-up, saving at shutdown, the display
// mode and cursor mode, the style file, applying the sound settings and the
// title texts. The base does nothing (tests watch the order through it);
// the program's seam is ProgramOptionsSeam, over the options record and
// the language tables.

#include <cstdint>

#include "common/options.h"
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
  // The software renderer's drawing switches ("render.aaTiles",
  // "render.aaSprites", "render.smoothShade").
  struct RenderSettings {
    bool aaTiles = true;
    bool aaSprites = true;
    bool smoothShade = true;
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
  RenderSettings render;
  String currentStyle = "gui/def_style.cfg";
};

// The program's seam. Start-up and mode changes work on the copies of the
// display settings and the style file held here: loading fills them from
// the options record, saving hands the display settings back to it first
// (a windowed start leaves them as they were read).
class ProgramOptionsSeam : public OptionsSeam {
 public:
  // A failed language table was reported as a fatal error, which ends the
  // program. A missing "core" folder in the working directory is warned
  // first, naming where it was looked for. The network port read goes to
  // the session layer at once.
  void loadConfig() override;
  void saveConfig() override;
  void applySound() override;
  // The gui table's text.
  String languageText(const String& key) override;
};

// Options::applyDisplay on a running application: its mode, its window
// tree and its window manager's cursor.
class StandardApplication;
class ApplicationDisplayTarget : public Options::DisplayTarget {
 public:
  explicit ApplicationDisplayTarget(StandardApplication& application) : application_(application) {}
  bool setMode(std::int32_t width, std::int32_t height, std::int32_t bpp) override;
  void invalidateAll() override;
  void setCursorMode(const String& mode) override;

 private:
  StandardApplication& application_;
};

extern ProgramOptionsSeam optionsSeam;
