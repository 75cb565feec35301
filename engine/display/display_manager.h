#pragma once
// The display manager keeps the registered display devices in order and
// makes the display of the preferred one. Its device chain registers the
// devices of the first display family that starts; the only family built so
// far is the null display, which has no window.

#include <vector>

#include "engine/display/display.h"
#include "engine/object/object_manager.h"

// Whether a hardware renderer may be asked for. Nothing turns it on.
extern bool hardware3D;

class DisplayManager : public ObjectManager {
 public:
  String className() const override { return "DisplayManager"; }

  // Runs the device chain: a fatal error when the event manager has not
  // been created; otherwise the null display device is registered unless
  // devices are already registered.
  bool create() override;
  // The devices stay until the manager goes.
  void destroy() override {}

  // The first registered device of that name, without a new reference.
  DisplayDevice* findDevice(const String& name);
  // A non-empty name chooses the device of that name; an empty one the
  // first preferred device, else the first device. The chosen device's new
  // display (one reference for the caller), or null when there is no such
  // device.
  virtual Display* createDisplay(const String& name);
};

extern DisplayManager displayManager;
