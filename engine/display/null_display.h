#pragma once
// A display without a window or buffers: every mode is accepted, nothing is
// ever drawn. It lets the program start, run its loop and end where no
// display family is available.

#include "engine/display/display.h"

class NullDisplay : public Display {
 public:
  String className() const override { return "NullDisplay"; }

  void destroy() override {}
  bool setMode(std::int32_t width, std::int32_t height, std::int32_t depth) override;
  bool canDraw() override { return false; }
  Image* getBackBuffer() override { return nullptr; }
  bool isFullscreen() override { return fullscreen_; }
  String getName() override { return "nullDisplay"; }

 private:
  bool fullscreen_ = false;
};

class NullDisplayDevice : public DisplayDevice {
 public:
  String className() const override { return "NullDisplayDevice"; }

  Display* createDisplay() override { return new NullDisplay; }
  String getDescription() override { return "No Display"; }
  String getName() override { return "nullDisplayDevice"; }
};
