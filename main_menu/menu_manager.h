#pragma once
// The menu root: the one window under which the front end shows its screens,
// one at a time. No screens exist yet, so it has nothing to show and closes
// on its first frame.

#include "engine/window/window.h"

class WWindowManager;

class WMenuManager : public WWindow {
 public:
  explicit WMenuManager(WWindowManager& windowManager) : windowManager_(windowManager) {}

  // Closes the menu root when it has no screen to show.
  void modalTick() override;

  WWindowManager& windowManager() const { return windowManager_; }

 private:
  WWindowManager& windowManager_;
};

// The menu root while the menus run, else null.
extern WMenuManager* menuRoot;
