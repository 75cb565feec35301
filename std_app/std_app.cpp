#include "std_app/std_app.h"

#include "campaign/campaign.h"
#include "engine/display/display_manager.h"
#include "engine/display/win32_window.h"
#include "engine/event/display_events.h"
#include "engine/event/event_callback.h"
#include "engine/event/event_manager.h"
#include "engine/event/input_events.h"
#include "engine/event/keys.h"
#include "engine/file/file.h"
#include "engine/file/manager/file_manager.h"
#include "engine/format/bmp_format.h"
#include "engine/format/image_format_manager.h"
#include "engine/format/jpeg_format.h"
#include "engine/gui/game_cursors.h"
#include "engine/gui/status.h"
#include "engine/image/image.h"
#include "engine/render/render_manager.h"
#include "engine/render/software/software_render.h"
#include "engine/report/debug_log.h"
#include "engine/report/error_record.h"
#include "engine/sound/sound_manager.h"
#include "engine/stream/binary_stream.h"
#include "engine/style/style_manager.h"
#include "engine/time/time_manager.h"
#include "engine/window/window_manager.h"
#include "game/core/game_data.h"
#include "game/world/world.h"
#include "main/startup_flags.h"
#include "std_app/options_seam.h"

String titleText;
String noticeText;
String buildDateText;
String versionText;

namespace {

// A mode change can open a modal window (and with it a nested loop) that
// asks for another mode change.
bool modeChangeInProgress = false;

void log(const char* text) {
  if (File* file = DebugLog::stream()) file->printf("%s", text);
}

const char* screenshotExtension(std::int32_t format) {
  switch (format) {
    case StandardApplication::bmpScreenshot:
      return "bmp";
    case StandardApplication::jpegScreenshot:
      return "jpg";
    case StandardApplication::pngScreenshot:
      return "png";
    default:
      return nullptr;
  }
}

}  // namespace

StandardApplication::StandardApplication() : StandardApplication(defaultApplicationServices()) {}

StandardApplication::StandardApplication(const ApplicationServices& services) : services_(services) {}

StandardApplication::~StandardApplication() {
  delete windowManager_;
  if (render_) render_->release();
  if (display_) display_->release();
}

bool StandardApplication::createManager(ObjectManager& manager) {
  manager.created = true;
  return manager.create();
}

bool StandardApplication::processEvents() {
  if (windowManager_) windowManager_->purgeClosedWindows();
  return services_.eventManager->processEvents();
}

void StandardApplication::process() {
  if (windowManager_) windowManager_->tick();
}

void StandardApplication::draw() {
  if (display_ && windowManager_ && display_->canDraw()) windowManager_->refresh();
}

bool StandardApplication::init() {
  const ApplicationServices& s = services_;
  if (s.newWorld) theWorld = s.newWorld();
  if (s.newCampaign) theCampaign = s.newCampaign();
  trace("    StandardApplication::init()\n");

  if (!createManager(*s.fileManager)) return false;
  log("Done: fileManager.create()\n");
  // "core" is always searched last, after the folders given with -path.
  s.fileManager->setSearchPath(searchPathSwitch.isEmpty() ? String(coreFolder)
                                                          : searchPathSwitch + ";" + coreFolder);
  log("Done: fileManager.setSearchPath()\n");

  // Where the options file and the language tables are read; see
  // OptionsSeam.
  s.options->loadConfig();
  log("Done: options.loadConfig()\n");

  if (!createManager(*s.eventManager)) return false;
  log("Done: eventManager.create()\n");
  if (!createManager(*s.timeManager)) return false;
  log("Done: timeManager.create()\n");
  if (!createManager(*s.displayManager)) return false;
  log("Done: displayManager.create()\n");
  if (!createManager(*s.imageFormatManager)) return false;
  log("Done: imageFormatManager.create()\n");
  if (!createManager(*s.renderManager)) return false;
  log("Done: renderManager.create()\n");
  if (!createManager(*s.styleManager) || !s.styleManager->loadStyle(s.options->currentStyle)) return false;
  log("Done: styleManager.create()\n");
  s.gameCursors->load();
  log("Done: gameCursors.create()\n");
  if (!createManager(*s.gameData)) return false;
  log("Done: gameData.create()\n");

  titleText = s.options->languageText("title");
  noticeText = s.options->languageText("copyright");
  buildDateText = "Jan 26 2001";
  versionText = "v1.17";
  Win32Window::defaultCaption = titleText + ".  " + versionText + ", " + buildDateText;

  display_ = s.displayManager->createDisplay(String());
  if (!display_) return false;
  log("Done: displayManager.createDisplay()\n");
  // Closing the game's window ends the program.
  s.eventManager->addListener(EventCallback(this, &StandardApplication::onDisplayClose),
                              DisplayCloseEvent::staticType());

  if (!setInitialMode()) return false;
  log("Done: display->setMode()\n");

  render_ = s.renderManager->createRender(display_, hardware3D);
  log("Done: renderManager.createRender()\n");
  if (!render_) return false;
  applyRenderOptions();

  s.eventManager->addListener(EventCallback(this, &StandardApplication::onKeyPress), KeyPressEvent::staticType());
  s.eventManager->addListener(EventCallback(this, &StandardApplication::onKeyRelease),
                              KeyReleaseEvent::staticType());

  windowManager_ = s.newWindowManager(*this, s.styleManager->findStyle(String()));
  windowManager_->openDisplay(display_);
  windowManager_->setCursorMode(s.options->display.cursorMode);
  log("Done: new WWindowManager()\n");

  if (theWorld) theWorld->mapManager().setRender(render_);

  if (soundEnabled) {
    s.soundManager->setSoundEnabled(soundEnabled);
    s.soundManager->setMusicEnabled(musicEnabled);
    if (!s.soundManager->start()) {
      // Play goes on silent.
      soundEnabled = false;
      musicEnabled = false;
      s.soundManager->setSoundEnabled(false);
      s.soundManager->setMusicEnabled(false);
    } else {
      s.options->applySound();
    }
    s.soundManager->playRandomMusic();
  }
  return true;
}

void StandardApplication::applyRenderOptions() {
  auto* software = dynamic_cast<SoftwareRender*>(render_);
  if (!software) return;
  const OptionsSeam::RenderSettings& from = services_.options->render;
  SoftwareRenderOptions switches;
  switches.aaTiles = from.aaTiles;
  switches.aaSprites = from.aaSprites;
  switches.smoothShade = from.smoothShade;
  software->setOptions(switches);
}

bool StandardApplication::setInitialMode() {
  // A windowed start asks for a window on the desktop whatever the options
  // say, for this run only: it works on a copy, so the full-screen mode the
  // player stored is written back unchanged. A full-screen start keeps the
  // mode it falls back to, as the stored one did not open.
  OptionsSeam::DisplaySettings windowed;
  OptionsSeam::DisplaySettings& mode = fullscreen ? services_.options->display : windowed;
  if (!fullscreen) {
    mode.width = 800;
    mode.height = 600;
    mode.bpp = 0;
  }
  if (display_->setMode(mode.width, mode.height, mode.bpp)) return true;
  mode.width = 800;
  mode.height = 600;
  for (std::int32_t depth : {32, 16, 0}) {
    mode.bpp = depth;
    if (display_->setMode(mode.width, mode.height, mode.bpp)) return true;
  }
  reportWarning("std_app", 321, "Failed initial mode");
  reportFatal("std_app", 322, "Failed mode");
  return false;
}

void StandardApplication::uninit() {
  const ApplicationServices& s = services_;
  trace("StandardApplication::uninit()\n");
  // Where the options file is written; see OptionsSeam.
  s.options->saveConfig();
  if (display_) display_->destroy();
  delete windowManager_;
  windowManager_ = nullptr;
  if (render_) render_->release();
  render_ = nullptr;
  if (display_) display_->release();
  display_ = nullptr;

  s.soundManager->pauseMusic();
  s.soundManager->shutdown();
  s.gameData->destroy();
  s.gameCursors->unload();

  ObjectManager* const managers[] = {s.styleManager, s.renderManager, s.imageFormatManager, s.displayManager,
                                     s.timeManager,  s.eventManager,  s.fileManager};
  for (ObjectManager* manager : managers) {
    manager->destroy();
    manager->created = false;
  }

  // The map lets go of the renderer with the World.
  delete theWorld;
  theWorld = nullptr;
  if (theCampaign) theCampaign->destroy();
  delete theCampaign;
  theCampaign = nullptr;
}

bool StandardApplication::setMode(std::int32_t width, std::int32_t height, std::int32_t depth) {
  if (modeChangeInProgress || !display_) return false;
  // Measured now: the display lets this image go when it changes mode.
  Image* const old = display_->getBackBuffer();
  const bool hadMode = old != nullptr;
  const std::int32_t oldWidth = old ? old->width() : 0;
  const std::int32_t oldHeight = old ? old->height() : 0;
  const std::int32_t oldDepth = old && display_->isFullscreen() ? old->pixelFormat().bitsPerPixel : 0;
  if (old && oldWidth == width && oldHeight == height && depth == oldDepth) return true;
  modeChangeInProgress = true;
  struct Guard {
    ~Guard() { modeChangeInProgress = false; }
  } guard;
  if (!display_->setMode(width, height, depth)) {
    // A display that found the mode but could not open it has let its old
    // window and buffers go: the game would go on with nothing to draw
    // into. The mode it had is set again; the request still failed.
    if (hadMode && !display_->getBackBuffer() && display_->setMode(oldWidth, oldHeight, oldDepth))
      adoptMode();
    return false;
  }
  return adoptMode();
}

bool StandardApplication::adoptMode() {
  if (display_->needsNewRenderer()) {
    if (!render_) return false;
    if (windowManager_) {
      windowManager_->clearPendingRedraws();
      if (Image* back = display_->getBackBuffer()) windowManager_->resizeRoot(back->width(), back->height());
    }
  }
  if (windowManager_) windowManager_->invalidateAll();
  return true;
}

void StandardApplication::onKeyPress(const KeyPressEvent&) {}

void StandardApplication::onDisplayClose(const DisplayCloseEvent& event) {
  if (display_ && event.display == display_) quit();
}

void StandardApplication::onKeyRelease(const KeyReleaseEvent& event) {
  if (event.key == keyPrintScreen) takeScreenshot();
}

String nextScreenshotName(const std::vector<String>& listed, const char* extension) {
  String name;
  --String::caseSensitive;
  for (std::int32_t n = 0;; ++n) {
    String::format(name, "vkez%04d.%s", n, extension);
    bool taken = false;
    for (const String& entry : listed) {
      if (entry == name) {
        taken = true;
        break;
      }
    }
    if (!taken) break;
  }
  ++String::caseSensitive;
  return name;
}

void StandardApplication::takeScreenshot() {
  Image* image = display_ ? display_->getBackBuffer() : nullptr;
  const char* extension = screenshotExtension(screenshotFormat);
  if (!image || !extension) return;
  // The format is settled before any file is made, so that a format that
  // cannot be written leaves no empty file behind.
  if (screenshotFormat == pngScreenshot) {
    reportWarning("std_app", 160, "png write not implemented yet");
    return;
  }

  // The folder is made before it is listed, so that only a folder that
  // cannot be read fails the listing; without the list the next free name
  // is not known, and the picture would replace one taken before.
  services_.fileManager->mkdir("screenshots");
  FileList listed;
  if (!services_.fileManager->list("screenshots", listed)) {
    reportWarning("std_app", __LINE__, "Cannot list the screenshots folder: no screenshot taken");
    return;
  }
  String name = nextScreenshotName(listed.names, extension);
  const String path = String("screenshots/") + name;
  const auto write = [&](File& file) {
    BOStream stream(true, &file);
    bool written = false;
    if (screenshotFormat == bmpScreenshot) {
      written = BmpFormat::write(*image, stream) > 0;
    } else {
      Status silent;
      written = JpegFormat::write(*image, stream, screenshotQuality, &silent) > 0;
    }
    return written && !stream.failed();
  };
  // A full disk leaves no cut picture behind, and the player is told.
  if (!services_.fileManager->writeReplacing(path, write))
    reportWarning("std_app", __LINE__, "Failed to write the screenshot %s", path.text());
}
