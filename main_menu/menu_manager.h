#pragma once
// The menu root: the one window under which the front end shows its screens,
// one at a time. No screens exist yet; until they do it shows the sample
// scene, and stays open until the window is closed (which quits the
// application) or Escape is pressed. Where nobody can see or close the
// window (no window system, or one that keeps its windows in memory) it
// closes after its first frame, so that such runs end by themselves.

#include <memory>

#include "engine/event/event_handler.h"
#include "engine/window/window.h"

class Display;
class KeyPressEvent;
class Render;
class SampleScene;
class WWindowManager;

class WMenuManager : public WWindow, public EventHandler {
 public:
  // Draws with the renderer into the window manager's display; without
  // a renderer nothing is drawn.
  WMenuManager(WWindowManager& windowManager, Render* render);
  ~WMenuManager() override;

  // Draws the scene on the first frame and puts it on the screen on every
  // frame; closes after the first when nobody can close the window.
  void modalTick() override;

  WWindowManager& windowManager() const { return windowManager_; }
  // Whether the root waits for the window to be closed.
  bool staysOpen() const { return staysOpen_; }
  // Frames shown so far.
  int frames() const { return frames_; }

 private:
  void onKeyPress(const KeyPressEvent& event);

  WWindowManager& windowManager_;
  Render* render_;
  std::unique_ptr<SampleScene> scene_;
  bool staysOpen_ = false;
  bool drawn_ = false;
  int frames_ = 0;
};

// The menu root while the menus run, else null.
extern WMenuManager* menuRoot;
