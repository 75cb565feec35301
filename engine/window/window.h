#pragma once
// A window of the window tree. So far only what a modal run needs: the
// running flag of the window's own main loop, which closing clears, and the
// per-frame ticks.

class WWindow {
 public:
  WWindow() = default;
  WWindow(const WWindow&) = delete;
  WWindow& operator=(const WWindow&) = delete;
  virtual ~WWindow();

  // One frame of the window's own work.
  virtual void tick() {}
  // One frame of work while the window is the top modal window.
  virtual void modalTick() {}
  // Ends the window's modal loop.
  virtual void close() { running = false; }

  // True while the window's modal loop runs.
  bool running = false;
};
