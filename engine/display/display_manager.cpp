/*
 * Starts the display families in order of preference, then hands out devices and displays from
 * what they registered. The chain is a set of function pointers: a null DirectDraw entry is passed
 * over as if that family had failed. The lookups search the registered list in order, so create
 * has to run before they can find a family's devices.
 */
#include "engine/display/display_manager.h"

#include "engine/display/dd3_display.h"
#include "engine/display/dd7_display.h"
#include "engine/display/null_display.h"
#include "engine/display/win32_display.h"
#include "engine/event/event_manager.h"
#include "engine/report/error_record.h"
#include "main/startup_flags.h"
#include "platform/window/window_system.h"

bool hardware3D = false;
std::int32_t flushDelay = 0;

namespace {

bool startWindowSystem(String& why) {
  if (plat::windowSystemStart()) return true;
  why = plat::windowSystemFailure().c_str();
  return false;
}

}  // namespace

DisplayManager::Chain DisplayManager::standardChain() {
  Chain chain;
  chain.windowSystem = startWindowSystem;
  chain.directDraw7 = initDirectDraw7;
  chain.directDraw3 = initDirectDraw3;
  chain.gdi = initGdi;
  return chain;
}

// Built during static initialization: standardChain only stores the functions' addresses, and none
// of them runs until create is called.
DisplayManager displayManager(DisplayManager::standardChain());

void DisplayManager::registerNullDisplay() {
  auto* device = new NullDisplayDevice;
  addDevice(device);
  device->release();
}

bool DisplayManager::create() {
  if (!eventManager.created) {
    reportFatal("display_manager", 40, "eventManager not created");
    return false;
  }
  // A null gdi entry counts as having no families at all, whatever the other entries hold. Devices
  // registered beforehand are kept, and the null display is added only to an empty list.
  if (!chain_.gdi) {
    if (devices.empty()) registerNullDisplay();
    return true;
  }
  // Each family would fail in turn for the same reason: it is said once,
  // and a game nobody can see does not start.
  String why;
  if (chain_.windowSystem && !chain_.windowSystem(why)) {
    reportWarning("display_manager", __LINE__, "No window could be opened: %s", why.text());
    return false;
  }
  if (!useGdi && chain_.directDraw7 && chain_.directDraw7()) return true;
  reportWarning("display_manager", 49, "Failed to init DirectX7, trying version 3");
  // Also reached when useGdi skips DirectDraw. A delay of 0 or -1 becomes 1, while 5 stays 5.
  if (flushDelay < 1) flushDelay = 1;
  if (!useGdi && chain_.directDraw3 && chain_.directDraw3()) return true;
  reportWarning("display_manager", 57, "Failed to initialise DirectX3, trying GDI");
  if (chain_.gdi()) return true;
  // Only a machine without any desktop gets here: the program runs on, with
  // nothing to show.
  reportWarning("display_manager", 62, "No window system, running without a display");
  registerNullDisplay();
  return true;
}

void DisplayManager::getDisplayDevices(std::vector<DisplayDevice*>& out) const {
  out.clear();
  for (Object* object : devices) {
    if (auto* device = dynamic_cast<DisplayDevice*>(object)) out.push_back(device);
  }
}

DisplayDevice* DisplayManager::findDevice(const String& name) {
  for (Object* object : devices) {
    auto* device = dynamic_cast<DisplayDevice*>(object);
    if (device && device->getName() == name) return device;
  }
  return nullptr;
}

Display* DisplayManager::createDisplay(const String& name) {
  DisplayDevice* chosen = nullptr;
  // A name that matches nothing ends in null; there is no fall-back to the preferred device.
  if (!name.isEmpty()) {
    chosen = findDevice(name);
  } else {
    for (Object* object : devices) {
      auto* device = dynamic_cast<DisplayDevice*>(object);
      if (!device) continue;
      // Keeps the first device as the fall-back while the search for a preferred one goes on.
      if (!chosen) chosen = device;
      if (device->isPreferred()) {
        chosen = device;
        break;
      }
    }
  }
  return chosen ? chosen->createDisplay() : nullptr;
}
