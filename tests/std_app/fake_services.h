#pragma once
// Stand-ins for every manager and object that start-up creates, each writing
// what is done to it into one shared trace, together with the log lines, so
// that a test can read the whole order of start-up and shutdown.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "campaign/campaign.h"
#include "engine/display/display_manager.h"
#include "engine/event/event_manager.h"
#include "engine/file/file.h"
#include "engine/file/manager/file_manager.h"
#include "engine/format/image_format_manager.h"
#include "engine/gui/game_cursors.h"
#include "engine/image/image.h"
#include "engine/render/render_manager.h"
#include "engine/sound/sound_manager.h"
#include "engine/style/style_manager.h"
#include "engine/time/time_manager.h"
#include "engine/window/window_manager.h"
#include "game/core/game_data.h"
#include "game/world/world.h"
#include "std_app/application_services.h"
#include "std_app/options_seam.h"

namespace fakes {

// The shared trace.
std::vector<std::string>& trace();
void note(const std::string& entry);
// The trace entries that begin with the prefix, in order.
std::vector<std::string> entriesWith(const std::string& prefix);

// A log stream that writes each log text into the trace as "log: <text>".
class TraceLog : public File {
 public:
  std::int32_t read(void*, std::int32_t) override { return 0; }
  std::int32_t write(const void* buffer, std::int32_t count) override;
  std::int32_t size() override { return 0; }
  std::int32_t tell() override { return 0; }
};

// A manager stand-in: create answers `result` and notes "<name>.create"
// with the created flag as it was at the time.
#define FAKE_MANAGER(Class, Base, label)                                  \
  class Class : public Base {                                             \
   public:                                                                \
    bool create() override {                                              \
      note(std::string(label) + ".create created=" + (created ? "1" : "0")); \
      return result;                                                      \
    }                                                                     \
    void destroy() override { note(std::string(label) + ".destroy"); }    \
    bool result = true;                                                   \
  };

FAKE_MANAGER(FileManagerFake, FileManager, "fileManager")
FAKE_MANAGER(EventManagerFake, EventManager, "eventManager")
FAKE_MANAGER(TimeManagerFake, TimeManager, "timeManager")
FAKE_MANAGER(ImageFormatManagerFake, ImageFormatManager, "imageFormatManager")
FAKE_MANAGER(GameDataFake, GameData, "gameData")

#undef FAKE_MANAGER

// A back-buffer picture of a given size at 32 or 16 bits per pixel.
Image* makeImage(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel);

class DisplayFake : public Display {
 public:
  void destroy() override { note("display.destroy"); }
  // Notes "display.setMode WxHxD" and asks `accepts`; a successful mode
  // with a back buffer resizes it.
  bool setMode(std::int32_t width, std::int32_t height, std::int32_t depth) override;
  bool canDraw() override { return drawable; }
  Image* getBackBuffer() override { return static_cast<Image*>(backBuffer.get()); }
  bool isFullscreen() override { return fullscreen; }
  bool needsNewRenderer() override { return newRenderer; }

  std::function<bool(std::int32_t, std::int32_t, std::int32_t)> accepts = [](std::int32_t, std::int32_t,
                                                                              std::int32_t) { return true; };
  // Runs inside setMode after it was noted (for nested changes).
  std::function<void()> duringSetMode;
  ObjectRef backBuffer;  // an image or nothing
  bool drawable = true;
  bool fullscreen = true;
  bool newRenderer = false;
};

class DisplayManagerFake : public DisplayManager {
 public:
  bool create() override;
  void destroy() override { note("displayManager.destroy"); }
  // The display (a new reference), or null when `display` is empty.
  Display* createDisplay(const String& name) override;
  bool result = true;
  ObjectRef display;  // a DisplayFake
};

class RenderFake : public NullRender {
 public:
  void purge() override { note("render.purge"); }
};

class RenderManagerFake : public RenderManager {
 public:
  bool create() override;
  void destroy() override { note("renderManager.destroy"); }
  Render* createRender(Display* display, bool preferHardware) override;
  bool result = true;
  bool makesRender = true;
  // A real software renderer on the display instead of the stand-in.
  bool makesSoftware = false;
};

class StyleManagerFake : public StyleManager {
 public:
  bool create() override;
  void destroy() override { note("styleManager.destroy"); }
  bool loadStyle(const String& path) override;
  bool result = true;
  bool loadResult = true;
};

class GameCursorsFake : public GameCursors {
 public:
  bool load() override {
    note("gameCursors.load");
    return result;
  }
  void unload() override { note("gameCursors.unload"); }
  bool result = true;
};

class SoundManagerFake : public SoundManager {
 public:
  bool start() override {
    note("sound.start");
    return result;
  }
  void shutdown() override { note("sound.shutdown"); }
  void pauseMusic() override { note("sound.pauseMusic"); }
  void playRandomMusic() override { note("sound.playRandomMusic"); }
  bool result = false;
};

class OptionsFake : public OptionsSeam {
 public:
  void loadConfig() override { note("options.loadConfig"); }
  void saveConfig() override { note("options.saveConfig"); }
  void applySound() override { note("options.applySound"); }
  String languageText(const String& key) override;
};

class WindowManagerFake : public WWindowManager {
 public:
  WindowManagerFake(Application& application, Style* style);
  ~WindowManagerFake() override;
  void openDisplay(Display* display) override;
  void setCursorMode(const String& mode) override;
  void purgeClosedWindows() override { note("windowManager.purge"); }
  void tick() override;
  void refresh() override { note("windowManager.refresh"); }
  void invalidateAll() override { note("windowManager.invalidateAll"); }
  void resizeRoot(std::int32_t width, std::int32_t height) override;
  void clearPendingRedraws() override { note("windowManager.clearPendingRedraws"); }

  // Runs inside tick after the modal tick.
  static std::function<void()> onTick;
};

class WorldFake : public World {
 public:
  WorldFake() { note("world.new"); }
  ~WorldFake() override { note("world.delete"); }
};

class CampaignFake : public Campaign {
 public:
  CampaignFake() { note("campaign.new"); }
  ~CampaignFake() override { note("campaign.delete"); }
  void destroy() override { note("campaign.destroy"); }
};

// Every stand-in, with services that point at them and a trace log
// installed as the log stream while alive. Restores the log stream, the
// start-up switches and the event listeners when it goes.
class FakeServices {
 public:
  FakeServices();
  ~FakeServices();
  FakeServices(const FakeServices&) = delete;
  FakeServices& operator=(const FakeServices&) = delete;

  ApplicationServices services() const;
  DisplayFake& display() { return *static_cast<DisplayFake*>(displayManager.display.get()); }

  FileManagerFake fileManager;
  OptionsFake options;
  EventManagerFake eventManager;
  TimeManagerFake timeManager;
  DisplayManagerFake displayManager;
  ImageFormatManagerFake imageFormatManager;
  RenderManagerFake renderManager;
  StyleManagerFake styleManager;
  GameCursorsFake gameCursors;
  GameDataFake gameData;
  SoundManagerFake soundManager;

 private:
  File* savedLog_;
};

}  // namespace fakes
