#pragma once
// The engine's application frame: start-up creates every manager in a fixed
// order and opens the display, the renderer and the window manager; a frame
// polls events, ticks the windows and draws; shutdown tears everything down
// in a fixed order. It also changes the display mode at run time and takes
// screenshots on release of the Print Screen key.

#include <cstdint>
#include <vector>

#include "engine/event/event_handler.h"
#include "engine/string/string.h"
#include "std_app/application.h"
#include "std_app/application_services.h"

class Display;
class DisplayCloseEvent;
class KeyPressEvent;
class KeyReleaseEvent;
class ObjectManager;
class Render;
class WWindowManager;

// The folder of the working directory that holds the game's data; start-up
// searches it after the folders given with "-path".
constexpr const char* coreFolder = "core";

// The title texts: the language's "title" and "copyright", the build date
// and the version. Empty until start-up sets them.
extern String titleText;
extern String noticeText;
extern String buildDateText;
extern String versionText;

class StandardApplication : public Application, public EventHandler {
 public:
  // On the default services, or on the given ones.
  StandardApplication();
  explicit StandardApplication(const ApplicationServices& services);
  // Whatever shutdown left: the window manager, the renderer, the display.
  ~StandardApplication() override;

  // Lets the window manager delete closed windows, then polls the event
  // devices and delivers the deferred events.
  bool processEvents() override;
  // The window manager's tick.
  void process() override;
  // Redraws through the window manager when the display can draw.
  void draw() override;
  // Start-up, logging "Done: ..." after each step. A failing step ends it
  // with false at once, with nothing undone.
  bool init() override;
  // Shutdown of everything start-up made, whether or not it got that far.
  void uninit() override;

  // Changes the display mode at run time. False while another change is in
  // progress or when the display refuses the mode (a display that dropped
  // its old mode on the way gets it back); a request for the mode already
  // set does nothing and succeeds.
  bool setMode(std::int32_t width, std::int32_t height, std::int32_t depth);
  // Writes the back buffer into the next free "screenshots/vkezNNNN" file
  // of the screenshot format (nothing for PNG, which has no writer).
  void takeScreenshot();

  WWindowManager* windowManager() const { return windowManager_; }
  Display* display() const { return display_; }
  Render* render() const { return render_; }
  const ApplicationServices& services() const { return services_; }

  // The screenshot formats. PNG pictures cannot be written.
  static constexpr std::int32_t bmpScreenshot = 0;
  static constexpr std::int32_t jpegScreenshot = 1;
  static constexpr std::int32_t pngScreenshot = 2;

  std::int32_t screenshotFormat = jpegScreenshot;
  // The JPEG quality.
  std::uint8_t screenshotQuality = 80;

 protected:
  void onKeyPress(const KeyPressEvent& event);
  void onKeyRelease(const KeyReleaseEvent& event);
  // Closing the display's window quits every loop.
  void onDisplayClose(const DisplayCloseEvent& event);

 private:
  // Sets the manager's created flag, then creates it.
  static bool createManager(ObjectManager& manager);
  bool setInitialMode();
  // The window tree takes the display's new buffers (a new size when the
  // renderer had to change); false when there is no renderer for them.
  bool adoptMode();
  // Hands the options' drawing switches to the software renderer; other
  // renderers have none.
  void applyRenderOptions();

  ApplicationServices services_;
  WWindowManager* windowManager_ = nullptr;
  Display* display_ = nullptr;
  Render* render_ = nullptr;
};

// The first name "vkez%04d.<extension>" (n = 0, 1, ...) that equals none of
// the listed names, letter case ignored.
String nextScreenshotName(const std::vector<String>& listed, const char* extension);
