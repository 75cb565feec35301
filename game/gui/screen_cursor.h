#pragma once
// The mouse cursor of a window that puts the back buffer on the screen
// itself (the menu root, the mission's window). The system's pointer is
// hidden over the game's window, so without it the player would point
// blind. It shows the style's standard cursor at the mouse: the display
// draws it where it can, else it is drawn into the back buffer for each
// flush only, so that the rest of the drawing never sees it.

#include "engine/event/event_handler.h"
#include "engine/gui/cursor_overlay.h"

class Cursor;
class Display;
class MouseMoveEvent;
class WWindow;

// The cursor the screens show: the standard one of the style of the
// window's manager; null without a manager or a style.
Cursor* standardCursorOf(const WWindow& window);

class ScreenCursor : public EventHandler {
 public:
  // Follows the mouse on the display of the owner's manager from now on
  // (the manager the owner has when the mouse moves).
  explicit ScreenCursor(const WWindow& owner);

  // Puts the whole back buffer on the screen with the cursor at the mouse.
  // The first call hands the manager style's standard cursor to the
  // display, or keeps it to draw.
  void present(Display& display);

  // Whether the display draws the cursor itself; false before the first
  // present.
  bool displayDrawsCursor() const { return displayDrawsCursor_; }

 private:
  void onMouseMove(const MouseMoveEvent& event);
  void show(Display& display);

  const WWindow& owner_;
  bool shown_ = false;
  bool displayDrawsCursor_ = false;
  CursorOverlay overlay_;
};
