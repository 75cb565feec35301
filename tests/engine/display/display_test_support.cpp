/*
 * Backs the display tests with a known starting state and a readable log of events. A global
 * environment picks the video driver before the first test and stops the window system after the
 * last. The fixture resets the process-wide fault settings, device list, event manager and
 * switches on both sides of a test, so tests stay independent. The recorder subscribes to the
 * global event manager and turns what it delivers into text lines, which a test collects with
 * take().
 */
#include "tests/engine/display/display_test_support.h"

#include <cstdio>
#include <cstdlib>

#include "engine/display/win32_window.h"
#include "engine/event/event_callback.h"
#include "engine/event/event_manager.h"
#include "main/startup_flags.h"
#include "platform/ddraw/ddraw_faults.h"
#include "platform/window/window_system.h"

namespace {

// Every display test runs on SDL's window-less video driver, except the
// run of the X server test under a real (virtual) X server.
class HeadlessVideo : public testing::Environment {
 public:
  void SetUp() override {
    const char* underX = std::getenv("KEZ_UNDER_XVFB");
    // An unset and an empty variable count the same: both select the dummy driver.
    if (!underX || !*underX) plat::selectVideoDriver("dummy");
  }
  void TearDown() override { plat::windowSystemStop(); }
};

// Runs during static initialisation, so the environment is registered before the tests start;
// googletest owns and deletes the object.
const testing::Environment* const headlessVideo = testing::AddGlobalTestEnvironment(new HeadlessVideo);

std::string hex(unsigned value) {
  // Room enough: a 32-bit value needs at most 2 + 8 characters and the terminator, 11 in all.
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

std::string at(std::int32_t x, std::int32_t y) { return std::to_string(x) + "," + std::to_string(y); }

}  // namespace

bool shows(plat::HWND hwnd, int x, int y, std::uint32_t colour) {
  std::uint32_t seen = plat::shownPixel(hwnd, x, y);
  // Compares the low three bytes one by one; the top byte is ignored.
  for (int shift : {0, 8, 16}) {
    int a = static_cast<int>((seen >> shift) & 0xFF);
    int b = static_cast<int>((colour >> shift) & 0xFF);
    // A 5-bit channel loses its low three bits, so 0xFF may come back as 0xF8, which is 7 off and
    // still passes.
    if (a - b > 7 || b - a > 7) {
      ADD_FAILURE() << std::hex << "shown 0x" << seen << ", expected 0x" << colour;
      return false;
    }
  }
  return true;
}

void clearDisplayManager() {
  // Walks a separate list, since removeDevice changes the manager's own registrations.
  std::vector<Object*> registered;
  displayManager.getDevices(registered);
  for (Object* device : registered) displayManager.removeDevice(device);
}

void DisplayTest::SetUp() {
  plat::windowFaults().reset();
  plat::directDrawFaults().reset();
  clearDisplayManager();
  // Set by hand so that destroy() starts from the same flag whatever ran before.
  eventManager.created = true;
  eventManager.destroy();
  useGdi = false;
  hardware3D = false;
  flushDelay = 0;
}

void DisplayTest::TearDown() {
  clearDisplayManager();
  eventManager.destroy();
  plat::windowFaults().reset();
  plat::directDrawFaults().reset();
  useGdi = false;
  hardware3D = false;
  flushDelay = 0;
}

EventRecorder::EventRecorder() {
  eventManager.addListener(EventCallback(this, &EventRecorder::onKeyPress), KeyPressEvent::staticType());
  eventManager.addListener(EventCallback(this, &EventRecorder::onKeyRelease), KeyReleaseEvent::staticType());
  eventManager.addListener(EventCallback(this, &EventRecorder::onMove), MouseMoveEvent::staticType());
  eventManager.addListener(EventCallback(this, &EventRecorder::onPress), MousePressEvent::staticType());
  eventManager.addListener(EventCallback(this, &EventRecorder::onRelease), MouseReleaseEvent::staticType());
  eventManager.addListener(EventCallback(this, &EventRecorder::onDouble), MouseDoubleEvent::staticType());
  eventManager.addListener(EventCallback(this, &EventRecorder::onWheel), MouseWheelEvent::staticType());
  eventManager.addListener(EventCallback(this, &EventRecorder::onChange), DisplayChangeEvent::staticType());
  eventManager.addListener(EventCallback(this, &EventRecorder::onClose), DisplayCloseEvent::staticType());
}

// The callbacks hold this object's address, so they must go before it does.
EventRecorder::~EventRecorder() { eventManager.removeAllListeners(this); }

std::vector<std::string> EventRecorder::take() {
  // Queued events reach the handlers here, so they land in heard before the swap empties it. The
  // other vectors are not cleared and keep growing.
  eventManager._flushEvents();
  std::vector<std::string> out;
  out.swap(heard);
  return out;
}

void EventRecorder::onKeyPress(const KeyPressEvent& e) {
  keyPresses.push_back(e);
  // A zero character prints as '-', keeping a NUL out of the text: key 0x1a without a character
  // gives "key press 0x1a '-' m0x0".
  heard.push_back("key press " + hex(e.key) + " '" + std::string(1, e.character ? e.character : '-') + "' m" +
                  hex(e.modifiers));
}

void EventRecorder::onKeyRelease(const KeyReleaseEvent& e) {
  heard.push_back("key release " + hex(e.key) + " '" + std::string(1, e.character ? e.character : '-') + "' m" +
                  hex(e.modifiers));
}

void EventRecorder::onMove(const MouseMoveEvent& e) { heard.push_back("move " + at(e.x, e.y)); }

void EventRecorder::onPress(const MousePressEvent& e) {
  heard.push_back("press " + std::to_string(e.button) + " " + at(e.x, e.y));
}

void EventRecorder::onRelease(const MouseReleaseEvent& e) {
  heard.push_back("release " + std::to_string(e.button) + " " + at(e.x, e.y));
}

void EventRecorder::onDouble(const MouseDoubleEvent& e) {
  heard.push_back("double " + std::to_string(e.button) + " " + at(e.x, e.y));
}

void EventRecorder::onWheel(const MouseWheelEvent& e) {
  wheels.push_back(e);
  heard.push_back("wheel " + std::to_string(e.amount) + " " + at(e.x, e.y));
}

void EventRecorder::onChange(const DisplayChangeEvent&) { heard.push_back("change"); }

void EventRecorder::onClose(const DisplayCloseEvent& e) {
  // The text line does not say which display closed, so its address is kept for comparison.
  closedDisplays.push_back(e.display);
  heard.push_back("close");
}
