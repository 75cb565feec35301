#pragma once
// Test support: a display device with a name and a preference of its own
// that makes null displays and counts them, for the tests of how the display
// manager picks and drops its devices.

#include "engine/display/display_manager.h"
#include "engine/display/null_display.h"

class NamedDevice : public DisplayDevice {
 public:
  NamedDevice(const char* name, bool preferred) : name_(name), preferred_(preferred) {}
  Display* createDisplay() override {
    ++made;
    return new NullDisplay;
  }
  String getName() override { return name_; }
  bool isPreferred() override { return preferred_; }
  int made = 0;

 private:
  String name_;
  bool preferred_;
};
