#pragma once
// A display over a plain 32-bit back buffer of its own: what the renderer
// draws into, with no device behind it, for the tests and benchmarks that
// read the frame back.

#include <cstdint>

#include "engine/display/display.h"
#include "engine/image/image32.h"

class FrameDisplay : public Display {
 public:
  explicit FrameDisplay(std::int32_t width = 800, std::int32_t height = 600)
      : back_(Image32::create(Point(width, height))) {}
  ~FrameDisplay() override { back_->release(); }
  FrameDisplay(const FrameDisplay&) = delete;
  FrameDisplay& operator=(const FrameDisplay&) = delete;
  void destroy() override {}
  bool setMode(std::int32_t, std::int32_t, std::int32_t) override { return true; }
  Image* getBackBuffer() override { return back_; }
  bool canDraw() override { return true; }
  bool isFullscreen() override { return false; }

 private:
  Image32* back_;
};
