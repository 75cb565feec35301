#pragma once
// What the display tests share: a fixture that puts the window and
// DirectDraw layers, the display manager and the process-wide switches back
// to their start, and a recorder of the events the window and the displays
// post.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/display/display_manager.h"
#include "engine/event/display_events.h"
#include "engine/event/event_handler.h"
#include "engine/event/input_events.h"
#include "engine/image/color32.h"
#include "platform/window/win32_types.h"

// Colours as the images store them, blue first.
namespace display_colours {
inline const Color32 black{0, 0, 0, 255};
inline const Color32 red{0, 0, 255, 255};
inline const Color32 green{0, 255, 0, 255};
inline const Color32 blue{255, 0, 0, 255};
}  // namespace display_colours

// Whether the window shows the colour (0xRRGGBB) at the client point, each
// channel within the rounding of a 5- or 6-bit channel.
bool shows(plat::HWND hwnd, int x, int y, std::uint32_t colour);

// Unregisters every device of the global display manager.
void clearDisplayManager();

class DisplayTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// Writes each event it hears as one line, e.g. "press 1 10,20 m0",
// "key press 0x1a 'x' m0x1000", "wheel 1.000000 5,6", "close", "change".
class EventRecorder : public EventHandler {
 public:
  EventRecorder();
  ~EventRecorder() override;

  // Delivers the queued events, then hands over and forgets what was heard.
  std::vector<std::string> take();

  std::vector<std::string> heard;
  std::vector<KeyPressEvent> keyPresses;
  std::vector<MouseWheelEvent> wheels;
  std::vector<const void*> closedDisplays;

 private:
  void onKeyPress(const KeyPressEvent& event);
  void onKeyRelease(const KeyReleaseEvent& event);
  void onMove(const MouseMoveEvent& event);
  void onPress(const MousePressEvent& event);
  void onRelease(const MouseReleaseEvent& event);
  void onDouble(const MouseDoubleEvent& event);
  void onWheel(const MouseWheelEvent& event);
  void onChange(const DisplayChangeEvent& event);
  void onClose(const DisplayCloseEvent& event);
};
