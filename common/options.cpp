#include "common/options.h"

#include <cstdint>
#include <vector>

#include "common/language.h"
#include "engine/file/file.h"
#include "engine/file/manager/file_manager.h"
#include "engine/report/error_record.h"
#include "engine/text/text_input_stream.h"
#include "engine/text/text_output_stream.h"

Options options;

namespace {

constexpr const char* configFile = "kez.cfg";
constexpr const char* keptConfigFile = "kez.cfg.bad";

// What a missing or unreadable editor key gives.
constexpr ColorVector tintFallback{0.2f, 0.2f, 1.0f};
constexpr float alphaFallback = 0.3f;
constexpr bool on = true;
constexpr bool off = false;

// Both ends included; a NaN fails every comparison and takes the lower end.
template <typename T>
T clamped(T value, T lowest, T highest) {
  if (!(value >= lowest)) return lowest;
  return value > highest ? highest : value;
}

// The first search folder holding a kez.cfg gives the one read, and its
// file is the one the save at exit replaces. One there that does not open
// (no permission to read it, a FIFO) must not pass for missing: the next
// folder's file, or the defaults, would be read instead and written over
// it. Null with unreadable set for such a file.
File* openConfig(bool& unreadable) {
  unreadable = false;
  std::vector<FileDevice*> devices;
  fileManager.getFileDevices(devices);
  for (FileDevice* device : devices) {
    if (File* file = device->open(configFile, fileMode::read)) return file;
    // A folder of that name is passed over, as by any open.
    FileStat stat;
    if (device->stat(configFile, stat) && (stat.flags & 1) == 0) {
      unreadable = true;
      return nullptr;
    }
  }
  return nullptr;
}

String formatReal(float value) {
  TOStringStream out;
  out << value;
  return out.string();
}

}  // namespace

Options::Options() { setGameDefaults(gameSettings); }

void Options::setGameDefaults(GameSettings& settings) {
  settings.bandwidth = 4;
  settings.difficulty = 1;
  settings.reserved = 0;
  settings.numTeams = 2;
  settings.ctbSpeed = 1.0f;
  settings.friendlyFire = 0.25f;
  settings.turnBased = 0;
  settings.allowTeamChanges = true;
  settings.hardCore = false;
  settings.turnBasedTimeLimit = 0;
  settings.lineOfSightType = 0;
  settings.maxSquadMembers = 6;
  settings.gameTimeLimit = 900.0f;
  settings.timeOfDay = 0.0f;
  settings.squadSelectTime = 80;
}

bool Options::loadConfig() {
  writing_ = false;
  configUnread_ = false;
  config_.clear();
  // No file, or a broken one, leaves every value as it is or gives its
  // fallback; the parse reports what it found wrong itself.
  bool unreadable = false;
  if (File* file = openConfig(unreadable)) {
    std::vector<std::uint8_t> text;
    const std::int32_t size = file->size();
    const bool whole = size >= 0 && readInSteps(*file, size, text) == size;
    file->release();
    if (!whole) {
      unreadable = true;
    } else if (!config_.parse(reinterpret_cast<const char*>(text.data()), text.size(), configFile) ||
               config_.stoppedShort()) {
      // A text that parsed but stopped short of its end (a block left open,
      // a zero byte) did not read whole either.
      keepUnreadConfig(text);
    }
  }
  if (unreadable) {
    // Nothing of it was read: what is there is not written over at exit.
    configUnread_ = true;
    reportWarning("options", __LINE__, "%s could not be read: it is not written over at exit", configFile);
  }
  serialise();
  const bool loaded = language.load("locale", languageFilter);
  config_.clear();
  return loaded;
}

// The file is written anew at exit: one that did not read whole (a typo
// in a file edited by hand) would lose every setting after the fault.
// Its text is kept beside it as it was; where that fails, it is not
// written over at all.
void Options::keepUnreadConfig(const std::vector<std::uint8_t>& text) {
  const bool kept = fileManager.writeReplacing(keptConfigFile, [&](File& out) {
    const auto length = static_cast<std::int32_t>(text.size());
    return out.write(text.data(), length) == length;
  });
  configUnread_ = !kept;
  if (kept) {
    reportWarning(
        "options", __LINE__,
        "%s did not read whole: its settings after the fault are not used, and the file as it was is "
        "kept as %s before the settings are written anew at exit",
        configFile, keptConfigFile);
  } else {
    reportWarning("options", __LINE__,
                  "%s did not read whole and could not be kept as %s: it is not written over at exit",
                  configFile, keptConfigFile);
  }
}

bool Options::saveConfig() {
  if (configUnread_) {
    reportWarning("options", __LINE__, "Not saved: %s did not read whole at start-up (see above)",
                  configFile);
    return false;
  }
  writing_ = true;
  config_.clear();
  serialise();
  bool opened = false;
  String madeOn;
  const bool saved = config_.save(configFile, &opened, &madeOn);
  if (!saved) warnUnsaved(opened ? madeOn : fileManager.fullPath(configFile), opened);
  config_.clear();
  writing_ = false;
  return saved;
}

// Says where the settings were going and what stood in the way: the player
// who finds them gone at the next start knows which folder to look at.
void Options::warnUnsaved(const String& where, bool opened) {
  FileStat stat;
  const char* why = opened ? "the new file could not be written whole"
                    : fileManager.stat(configFile, stat) && (stat.flags & 1) != 0
                        ? "a folder stands in its place"
                        : "no new file could be put there";
  reportWarning("options", __LINE__, "Failed to save: %s (%s): %s; the settings of this run are not kept",
                configFile, where.text(), why);
}

String Options::found(const char* key) const { return config_.Find(key); }

void Options::integer(const char* key, std::int32_t& value) {
  if (writing_) {
    TOStringStream out;
    out << static_cast<int>(value);
    config_.insert(key, out.string());
    return;
  }
  TIStringStream in(found(key));
  int read = value;
  in >> read;
  if (!in.failed()) value = read;
}

void Options::integer(const char* key, std::int32_t& value, Range<std::int32_t> range) {
  value = clamped(value, range.lowest, range.highest);
  integer(key, value);
  value = clamped(value, range.lowest, range.highest);
}

void Options::real(const char* key, float& value, Range<float> range, const float* fallback) {
  value = clamped(value, range.lowest, range.highest);
  if (writing_) {
    config_.insert(key, formatReal(value));
    return;
  }
  TIStringStream in(found(key));
  float read = value;
  in >> read;
  if (!in.failed()) {
    value = read;
  } else if (fallback) {
    value = *fallback;
  }
  value = clamped(value, range.lowest, range.highest);
}

void Options::boolean(const char* key, bool& value, const bool* fallback) {
  if (writing_) {
    config_.insert(key, value ? "true" : "false");
    return;
  }
  // Another word than true or false leaves the value as it is.
  TIStringStream in(found(key));
  bool read = value;
  in >> read;
  if (!in.failed()) {
    value = read;
  } else if (fallback) {
    value = *fallback;
  }
}

void Options::text(const char* key, String& value) {
  if (writing_) {
    config_.insert(key, String("\"") + value + "\"");
    return;
  }
  // The writer puts the text between quote marks as it stands, quote marks
  // of its own included: the first and the last mark of the value close it,
  // where the stream's quoted-string rule would end it at the first mark
  // inside (a name such as 'The "Boss"' came back as 'The '). A value in
  // another shape, or an empty text, is read by the stream as before.
  const String stored = found(key);
  const char* begin = stored.text();
  const char* end = begin + stored.length();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (begin < end && blank(*begin)) ++begin;
  while (end > begin && blank(end[-1])) --end;
  if (end - begin > 2 && *begin == '"' && end[-1] == '"') {
    value = String::fromBytes(begin + 1, static_cast<std::uint32_t>(end - begin - 2));
    return;
  }
  TIStringStream in(stored);
  String read;
  in >> read;
  if (!in.failed()) value = read;
}

void Options::colour(const char* key, ColorVector& value, const ColorVector& fallback) {
  auto clamp = [](ColorVector& c) {
    for (float* channel : {&c.r, &c.g, &c.b}) *channel = clamped(*channel, 0.0f, 1.0f);
  };
  clamp(value);
  if (writing_) {
    config_.insert(key, String("ColorVector( ") + formatReal(value.r) + ", " + formatReal(value.g) + ", " +
                            formatReal(value.b) + " )");
    return;
  }
  ColorVector read = value;
  value = readColorVector(found(key), read) ? read : fallback;
  clamp(value);
}

void Options::applyLanguageFilter() {
  language.setSubstitutions(languageFilter ? &language.badWordTable : nullptr);
}

void Options::correctGameSettings() {
  if (gameSettings.reserved < 0) gameSettings.reserved = 0;
}

void Options::correctDisplayMode() {
  const bool sizeKnown =
      (display.width == 800 && display.height == 600) || (display.width == 1024 && display.height == 768);
  const bool depthKnown = display.bpp == 16 || display.bpp == 32;
  if (sizeKnown && depthKnown) return;
  display.width = 800;
  display.height = 600;
  display.bpp = 32;
}

void Options::serialise() {
  GameSettings& game = gameSettings;
  // A key is written as it is met, before the correction that follows its
  // group: correcting first makes the file carry the corrected values.
  if (writing_) {
    correctGameSettings();
    editor.editorActive = false;
    correctDisplayMode();
  }

  text("misc.playerName", playerName);
  // The style file is opened from the search folders: a name reaching
  // outside them ("../", an absolute path, from a kez.cfg a mod's folder may
  // bring) is refused, and the style read before stays.
  String style = currentStyle;
  text("misc.currentStyle", style);
  if (writing_ || FileManager::acceptDataPath(style, "Style file", configFile)) currentStyle = style;

  integer("game.runMode", runMode, {0, 2});  // walk, smart, run
  integer("game.formationMode", formationMode, {0, 1});
  integer("game.messageFlow", messageFlow, {0, 3});  // the highest message level shown
  boolean("game.languageFilter", languageFilter);
  applyLanguageFilter();
  real("game.ctbSpeed", game.ctbSpeed, {0.25f, 2.0f});
  integer("game.difficulty", game.difficulty, {0, 4});  // the World's difficulty scale
  integer("game.turnBased", game.turnBased, {0, 2});    // off, on, by team
  boolean("game.hardCore", game.hardCore);
  real("game.friendlyFire", game.friendlyFire, {0.0f, 1.0f});
  correctGameSettings();

  integer("net.bandwidth", game.bandwidth, {2, 8});  // low 2 to high 8
  integer("net.numTeams", game.numTeams, {1, 32});
  boolean("net.allowTeamChanges", game.allowTeamChanges);
  integer("net.turnBasedTimeLimit", game.turnBasedTimeLimit, {0, 120});  // seconds a turn
  integer("net.lineOfSightType", game.lineOfSightType, {0, 2});          // squad, team, all
  integer("net.maxSquadMembers", game.maxSquadMembers, {1, 6});
  // Seconds; 0 (also what a NaN becomes) is no limit.
  real("net.gameTimeLimit", game.gameTimeLimit, {0.0f, 1800.0f});
  real("net.timeOfDay", game.timeOfDay, {0.0f, 24.0f});             // the start hour; 0 the mission's own
  integer("net.squadSelectTime", game.squadSelectTime, {60, 300});  // seconds
  integer("net.port", networkPort, {1, 65535});                     // TCP and UDP

  colour("editor.tintHL", editor.tintHL, tintFallback);
  real("editor.alphaHL", editor.alphaHL, {0.0f, 1.0f}, &alphaFallback);
  boolean("editor.viewReveal", editor.viewReveal, &off);
  boolean("editor.viewRoofPopping", editor.viewRoofPopping, &on);
  boolean("editor.viewGraphic", editor.viewGraphic, &on);
  boolean("editor.viewBBox", editor.viewBBox, &off);
  boolean("editor.viewPoly", editor.viewPoly, &off);
  boolean("editor.viewFlags", editor.viewFlags, &off);
  boolean("editor.viewInvisibleEntities", editor.viewInvisibleEntities, &on);
  boolean("editor.viewInvisibleTiles", editor.viewInvisibleTiles, &on);
  boolean("editor.viewZones", editor.viewZones, &off);
  boolean("editor.viewOrigin", editor.viewOrigin, &on);
  boolean("editor.viewRegion", editor.viewRegion, &on);
  boolean("editor.viewCameraBoundary", editor.viewCameraBoundary, &on);
  boolean("editor.viewTileGrid", editor.viewTileGrid, &on);
  boolean("editor.viewPlaceHeight", editor.viewPlaceHeight, &on);
  boolean("editor.viewLevelGhosting", editor.viewLevelGhosting, &off);
  boolean("editor.viewLevelDragGhosting", editor.viewLevelDragGhosting, &off);
  boolean("editor.viewLevelHiding", editor.viewLevelHiding, &off);
  boolean("editor.viewPlacementBB", editor.viewPlacementBB, &on);
  boolean("editor.viewSelectedTileBB", editor.viewSelectedTileBB, &on);
  boolean("editor.viewFloorHiding", editor.viewFloorHiding, &off);
  boolean("editor.viewTileInfo", editor.viewTileInfo, &on);
  boolean("editor.viewOcclusion", editor.viewOcclusion, &off);
  editor.editorActive = false;

  integer("display.width", display.width);
  integer("display.height", display.height);
  integer("display.bpp", display.bpp);
  text("display.deviceName", display.deviceName);
  text("display.cursorMode", display.cursorMode);
  correctDisplayMode();

  boolean("render.aaSprites", render.aaSprites);
  boolean("render.aaTiles", render.aaTiles);
  boolean("render.smoothShade", render.smoothShade);
  boolean("render.dynamicLight", render.dynamicLight);
  boolean("render.dynamicShadow", render.dynamicShadow);

  text("sound.mp3Folder", sound.mp3Folder);
  // The sound library's volume scale.
  integer("sound.masterVolume", sound.masterVolume, {0, 127});
  integer("sound.musicVolume", sound.musicVolume, {0, 127});
  integer("sound.sfxVolume", sound.sfxVolume, {0, 127});
  integer("sound.speechVolume", sound.speechVolume, {0, 127});
  text("sound.provider", sound.provider);
}

void Options::applyDisplay(DisplayTarget& application) {
  application.setMode(display.width, display.height, display.bpp);
  application.invalidateAll();
  application.setCursorMode(display.cursorMode);
}

void Options::applySound(SoundTarget& target) {
  target.set3DProvider(target.findProvider(sound.provider));
  target.setMusicFolder(sound.mp3Folder);
  target.setMusicVolume(sound.musicVolume);
  target.setSfxVolume(sound.sfxVolume);
  target.setMasterVolume(sound.masterVolume);
  target.setSpeechVolume(sound.speechVolume);
}

void Options::apply(DisplayTarget& application, SoundTarget& target) {
  applyDisplay(application);
  applySound(target);
}
