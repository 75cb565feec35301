#pragma once
// The menu root: the one window under which the front end shows its screens,
// one at a time. No screens exist yet; until they do it plays the sample
// mission ("missions/sample.mission") in single player through the
// session's client, and the program ends with the mission (Escape, or the
// window closed). Where the mission is missing or cannot start it shows the
// sample scene, and stays open until the window is closed (which quits the
// application) or Escape is pressed. Every rebuild of the display's buffers
// (a resized window, a mode change, restored surfaces) leaves a blank back
// buffer of the new size, so the scene is drawn anew on the next frame. It shows the style's standard mouse
// cursor: the display draws it where it can, else the root draws it into
// the back buffer around each flush. Where nobody can see or close the
// window (no window system, or one that keeps its windows in memory) it
// closes after its first frame, so that such runs end by themselves.

#include <memory>

#include "engine/event/event_handler.h"
#include "engine/window/window.h"
#include "game/gui/screen_cursor.h"

class Display;
class DisplayChangeEvent;
class KeyPressEvent;
class Render;
class SampleScene;
class WWindowManager;

class WMenuManager : public WWindow {
 public:
  // The sample mission the root plays.
  static constexpr const char* sampleMission = "missions/sample.mission";

  // Draws with the renderer into the window manager's display; without
  // a renderer nothing is drawn.
  WMenuManager(WWindowManager& windowManager, Render* render);
  ~WMenuManager() override;

  // Draws the scene on the first frame and puts it on the screen on every
  // frame; closes after the first when nobody can close the window.
  void onModalTick() override;

  // Plays the sample mission in single player: the client's tree ticks
  // under the window manager while its windows run modally. Runs its own
  // modal loops, so it is called outside any frame (not from a tick).
  // False when there is no renderer or the mission file is missing.
  bool playSampleMission();

  WWindowManager& windowManager() const { return windowManager_; }
  // Whether the root waits for the window to be closed.
  bool staysOpen() const { return staysOpen_; }
  // Frames shown so far; past the largest value the count comes round to
  // the smallest.
  int frames() const { return frames_; }
  // Starts the count elsewhere, as a run of weeks would leave it (tests).
  void setFrames(int frames) { frames_ = frames; }
  // Whether the display draws the cursor itself; false before the first
  // frame.
  bool displayDrawsCursor() const { return cursor_.displayDrawsCursor(); }

 private:
  void onKeyPress(const KeyPressEvent& event);
  void onDisplayChange(const DisplayChangeEvent& event);

  WWindowManager& windowManager_;
  Render* render_;
  std::unique_ptr<SampleScene> scene_;
  bool staysOpen_ = false;
  bool drawn_ = false;
  ScreenCursor cursor_{*this};
  int frames_ = 0;
};

// The menu root while the menus run, else null.
extern WMenuManager* menuRoot;
