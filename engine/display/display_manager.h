#pragma once
// The display manager keeps the registered display devices in order and
// makes the display of the preferred one. Its device chain registers the
// devices of the first display family that starts: DirectDraw 7, then
// DirectDraw 3, then GDI ("-gdi" skips the first two). Every family draws
// through the window system: when it cannot start (no desktop), the chain
// is not tried and start-up fails with one warning that says why. A chain
// whose families all fail otherwise ends with a display that has no window,
// so that the program still runs.

#include <cstdint>
#include <vector>

#include "engine/display/display.h"
#include "engine/object/object_manager.h"

// Whether a hardware renderer may be asked for. Nothing turns it on.
extern bool hardware3D;
// Milliseconds the displays give the processor away per flush (negative:
// none). Raised to 1 when DirectDraw 7 did not start.
extern std::int32_t flushDelay;

class DisplayManager : public ObjectManager {
 public:
  // The families' start-ups, tried in this order; each registers its
  // devices and answers whether it did.
  struct Chain {
    // Starts what every family draws through; false with the reason when
    // it cannot.
    bool (*windowSystem)(String& why) = nullptr;
    bool (*directDraw7)() = nullptr;
    bool (*directDraw3)() = nullptr;
    bool (*gdi)() = nullptr;
  };
  // The three families of the window system.
  static Chain standardChain();

  // Without families: create registers only the display without a window.
  DisplayManager() = default;
  explicit DisplayManager(const Chain& chain) : chain_(chain) {}

  String className() const override { return "DisplayManager"; }

  // Runs the device chain; a fatal error (false) when the event manager has
  // not been created, a warning (false) when the window system cannot start.
  bool create() override;
  // The devices stay until the manager goes.
  void destroy() override {}

  // The registered devices in order, without new references.
  void getDisplayDevices(std::vector<DisplayDevice*>& out) const;
  // The first registered device of that name, without a new reference.
  DisplayDevice* findDevice(const String& name);
  // A non-empty name chooses the device of that name; an empty one the
  // first preferred device, else the first device. The chosen device's new
  // display (one reference for the caller), or null when there is no such
  // device.
  virtual Display* createDisplay(const String& name);

 private:
  void registerNullDisplay();

  Chain chain_;
};

extern DisplayManager displayManager;
