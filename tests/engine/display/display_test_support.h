#pragma once
// What the display tests share: a fixture that puts the window and
// DirectDraw layers, the display manager and the process-wide switches back
// to their start, a recorder of the events the window and the displays
// post, and a fixture for the DirectDraw displays.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "engine/display/display_manager.h"
#include "engine/event/display_events.h"
#include "engine/event/event_handler.h"
#include "engine/event/input_events.h"
#include "engine/image/color32.h"
#include "platform/ddraw/ddraw_faults.h"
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

// A DirectDraw display of the type, made by a device of the global display
// manager; at the end it is released and every surface and DirectDraw
// object must be gone.
template <class DisplayType>
class DirectDrawDisplayTest : public DisplayTest {
 protected:
  void TearDown() override {
    if (display) display->release();
    display = nullptr;
    EXPECT_EQ(plat::liveSurfaces(), 0);
    EXPECT_EQ(plat::liveDirectDrawObjects(), 0);
    DisplayTest::TearDown();
  }

  // Registers the devices init finds (devices lists them all) and makes a
  // display of the one at index.
  void makeDisplayWith(bool (*init)(), std::size_t index) {
    ASSERT_TRUE(init());
    devices.clear();
    displayManager.getDisplayDevices(devices);
    ASSERT_GT(devices.size(), index);
    display = static_cast<DisplayType*>(devices[index]->createDisplay());
  }

  plat::HWND hwnd() { return display->window().hwnd; }

  std::vector<DisplayDevice*> devices;
  DisplayType* display = nullptr;
  EventRecorder recorder;
};
