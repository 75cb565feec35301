#include "engine/display/display_manager.h"

#include "engine/display/null_display.h"
#include "engine/event/event_manager.h"
#include "engine/report/error_record.h"

bool hardware3D = false;

DisplayManager displayManager;

bool DisplayManager::create() {
  if (!eventManager.created) {
    reportFatal("display_manager", 40, "eventManager not created");
    return false;
  }
  if (devices.empty()) {
    auto* device = new NullDisplayDevice;
    addDevice(device);
    device->release();
  }
  return true;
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
  if (!name.isEmpty()) {
    chosen = findDevice(name);
  } else {
    for (Object* object : devices) {
      auto* device = dynamic_cast<DisplayDevice*>(object);
      if (!device) continue;
      if (!chosen) chosen = device;
      if (device->isPreferred()) {
        chosen = device;
        break;
      }
    }
  }
  return chosen ? chosen->createDisplay() : nullptr;
}
