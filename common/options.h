#pragma once
// The user's settings: player name and style, game rules, network-game
// settings, editor view switches, display mode and cursor, render switches
// and sound. Built-in defaults at construction, read from "kez.cfg" at
// start-up (which also reads the language tables) and written back to it at
// shutdown. One walk, serialise, lists every key in a fixed order and reads
// or writes it, so the key list exists once.

#include <cstdint>
#include <vector>

#include "common/game_settings.h"
#include "engine/image/color_vector.h"
#include "engine/string/string.h"
#include "engine/text/dictionary.h"

class Options {
 public:
  // What applyDisplay changes: the application's display mode, its window
  // tree and its window manager's cursor.
  class DisplayTarget {
   public:
    virtual ~DisplayTarget() = default;
    virtual bool setMode(std::int32_t width, std::int32_t height, std::int32_t bpp) = 0;
    // Marks the whole window tree for redrawing.
    virtual void invalidateAll() = 0;
    // "software", "hardware" or "threaded".
    virtual void setCursorMode(const String& mode) = 0;
  };

  // What applySound changes on the sound manager.
  class SoundTarget {
   public:
    virtual ~SoundTarget() = default;
    // The index of the 3D provider listed under the name, or -1.
    virtual std::int32_t findProvider(const String& name) = 0;
    virtual bool set3DProvider(std::int32_t index) = 0;
    virtual void setMusicFolder(const String& folder) = 0;
    virtual void setMusicVolume(std::int32_t volume) = 0;
    virtual void setSfxVolume(std::int32_t volume) = 0;
    virtual void setMasterVolume(std::int32_t volume) = 0;
    virtual void setSpeechVolume(std::int32_t volume) = 0;
  };

  struct Editor {
    bool viewOrigin = false;
    bool viewRegion = false;
    bool viewCameraBoundary = false;
    bool viewTileGrid = false;
    bool viewPlaceHeight = false;
    bool viewLevelGhosting = false;
    bool viewLevelHiding = false;
    bool viewLevelDragGhosting = false;
    bool viewPlacementBB = false;
    bool viewSelectedTileBB = false;
    bool viewFloorHiding = false;
    bool viewTileInfo = false;
    bool viewOcclusion = false;
    bool viewZones = false;
    bool viewReveal = false;
    bool viewRoofPopping = false;
    bool viewGraphic = false;
    bool viewBBox = false;
    bool viewFlags = false;
    bool viewPoly = false;
    bool viewInvisibleEntities = false;
    bool viewInvisibleTiles = false;
    ColorVector tintHL;
    float alphaHL = 0;
    // Set while the in-game editor runs; never stored, and cleared whenever
    // the record is read or written.
    bool editorActive = false;
  };

  struct Render {
    bool aaSprites = true;
    bool aaTiles = true;
    bool smoothShade = true;
    bool dynamicLight = true;
    bool dynamicShadow = true;
  };

  struct Display {
    std::int32_t width = 800;
    std::int32_t height = 600;
    std::int32_t bpp = 32;  // 0: a window on the desktop
    String deviceName;
    String cursorMode = "hardware";
  };

  struct Sound {
    String provider = "miles fast 2d positional audio";
    std::int32_t masterVolume = 100;
    std::int32_t musicVolume = 60;
    std::int32_t sfxVolume = 100;
    std::int32_t speechVolume = 100;
    String mp3Folder = "music";
  };

  // The built-in defaults. The language filter starts on, and so do the
  // language tables' substitutions (see Language).
  Options();

  // Fills a block with the game defaults; its random seed is left as it is.
  static void setGameDefaults(GameSettings& settings);

  // Reads "kez.cfg" (a missing or broken file only leaves values as they
  // are), then the language tables from "locale". The file read is the one
  // of the first search folder holding one; where that one cannot be read,
  // none is (see saveConfig). False when a language table failed its check
  // (reported as a fatal error).
  bool loadConfig();
  // Writes every key to "kez.cfg"; a file that cannot be written is
  // reported as a warning (the changes would be lost unseen otherwise).
  // A file that did not read whole at the last load is first kept as it
  // was as "kez.cfg.bad" (by loadConfig); where that failed, or where the
  // file was there but could not be read at all, it is not written over
  // and the save fails with a warning.
  bool saveConfig();
  // Reads every key from the working dictionary, or writes every key into
  // it, with the corrections applied at their points either way.
  void serialise();

  void applyDisplay(DisplayTarget& application);
  // Provider, music folder, then the music, effects, master and speech
  // volumes.
  void applySound(SoundTarget& sound);
  void apply(DisplayTarget& application, SoundTarget& sound);
  // The same on the program's sound manager. These two live apart, with the
  // sound manager adapter (options_sound_manager), so that the record itself
  // does not pull in the sound library.
  void applySound();
  void apply(DisplayTarget& application);
  // The port of network sessions to the session layer, apart for the same
  // reason (options_network).
  void applyNetwork();

  // The working dictionary: empty between a load or a save.
  Dictionary& workingDictionary() { return config_; }
  bool writing() const { return writing_; }
  void setWriting(bool writing) { writing_ = writing; }

  String playerName = "Unnamed";
  String currentStyle = "gui/def_style.cfg";
  // The squad equipment screen's selection; lives as long as the program.
  std::int32_t squadEquipSelection = 3;

  GameSettings gameSettings;
  // The TCP port a host listens on and answers discovery probes at (UDP),
  // and the one a client connects to when the address names none.
  std::int32_t networkPort = 47700;

  std::int32_t runMode = 0;  // 0 walk, 1 smart, 2 run
  std::int32_t formationMode = 0;
  std::int32_t messageFlow = 2;
  bool languageFilter = true;

  Editor editor;
  Render render;
  Display display;
  Sound sound;

 private:
  // The values a number may take; one outside comes out at the nearer end,
  // a NaN at the lower end.
  template <typename T>
  struct Range {
    T lowest;
    T highest;
  };

  // One key of each kind: written as its text, or read back. A read that
  // fails keeps the value, or takes the fallback when one is given. Numbers
  // are held to their range both ways: after a read, and before a write (so
  // the file only ever carries values the game can use).
  void integer(const char* key, std::int32_t& value, Range<std::int32_t> range);
  // The display mode's numbers have no range of their own: the mode as a
  // whole is corrected after them.
  void integer(const char* key, std::int32_t& value);
  void real(const char* key, float& value, Range<float> range, const float* fallback = nullptr);
  void boolean(const char* key, bool& value, const bool* fallback = nullptr);
  void text(const char* key, String& value);
  // Each channel between 0 and 1.
  void colour(const char* key, ColorVector& value, const ColorVector& fallback);
  // The text under the key, or "" when there is none.
  String found(const char* key) const;

  void applyLanguageFilter();
  void correctGameSettings();
  void correctDisplayMode();

  // Keeps the text of a "kez.cfg" that did not read whole as "kez.cfg.bad".
  void keepUnreadConfig(const std::vector<std::uint8_t>& text);
  // The warning of a save that failed: where the file was to go, and
  // whether its new file was made there.
  void warnUnsaved(const String& where, bool opened);

  bool writing_ = false;
  // Whether the file could not be read at the last load, or did not read
  // whole and could not be kept aside: it is then not written over.
  bool configUnread_ = false;
  Dictionary config_;
};

extern Options options;
