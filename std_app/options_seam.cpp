#include "std_app/options_seam.h"

#include "common/language.h"
#include "engine/file/manager/file_manager.h"
#include "engine/report/error_record.h"
#include "engine/window/window_manager.h"
#include "main/startup_flags.h"
#include "std_app/std_app.h"

ProgramOptionsSeam optionsSeam;

namespace {

// Started outside the game's folder, the game finds none of its data, and
// the first table it misses names only itself: say first where the data
// was looked for.
void warnWithoutCoreFolder() {
  String folder;
  bool notAFolder = false;
  if (FileManager::searchFolderExists(coreFolder, folder, &notAFolder)) return;
  if (notAFolder) {
    reportWarning("options_seam", __LINE__,
                  "The data folder %s/ is not a folder: the game found a file at %s (start the game in the "
                  "folder that holds %s/)",
                  coreFolder, folder.text(), coreFolder);
    return;
  }
  reportWarning(
      "options_seam", __LINE__,
      "The data folder %s/ was not found: the game looked for %s/ (start the game in the folder that "
      "holds %s/)",
      coreFolder, folder.text(), coreFolder);
}

// A folder given with -path that is not there (a name mistyped) would
// otherwise go unnoticed: the game runs on without its files.
void warnWithoutPathFolders() {
  for (const FileManager::MissingFolder& missing : FileManager::missingSearchFolders(searchPathSwitch)) {
    if (missing.notAFolder) {
      // A file named by mistake (a mod's archive given in place of its
      // folder) is there, just not a folder.
      reportWarning("options_seam", __LINE__,
                    "The folder %s given with -path is not a folder: the game found a file at %s; no file is "
                    "read from it",
                    missing.entry.text(), missing.looked.text());
      continue;
    }
    reportWarning(
        "options_seam", __LINE__,
        "The folder %s given with -path was not found: the game looked for %s; no file is read from it",
        missing.entry.text(), missing.looked.text());
  }
}

}  // namespace

void ProgramOptionsSeam::loadConfig() {
  warnWithoutCoreFolder();
  warnWithoutPathFolders();
  options.loadConfig();
  // Networks made from now on listen and connect at the port of kez.cfg.
  options.applyNetwork();
  display.width = options.display.width;
  display.height = options.display.height;
  display.bpp = options.display.bpp;
  display.deviceName = options.display.deviceName;
  display.cursorMode = options.display.cursorMode;
  render.aaTiles = options.render.aaTiles;
  render.aaSprites = options.render.aaSprites;
  render.smoothShade = options.render.smoothShade;
  currentStyle = options.currentStyle;
}

void ProgramOptionsSeam::saveConfig() {
  options.display.width = display.width;
  options.display.height = display.height;
  options.display.bpp = display.bpp;
  options.display.deviceName = display.deviceName;
  options.display.cursorMode = display.cursorMode;
  options.saveConfig();
}

void ProgramOptionsSeam::applySound() { options.applySound(); }

String ProgramOptionsSeam::languageText(const String& key) { return textLookup(language.guiTable, key); }

bool ApplicationDisplayTarget::setMode(std::int32_t width, std::int32_t height, std::int32_t bpp) {
  return application_.setMode(width, height, bpp);
}

void ApplicationDisplayTarget::invalidateAll() {
  if (WWindowManager* windows = application_.windowManager()) windows->invalidateAll();
}

void ApplicationDisplayTarget::setCursorMode(const String& mode) {
  if (WWindowManager* windows = application_.windowManager()) windows->setCursorMode(mode);
}
