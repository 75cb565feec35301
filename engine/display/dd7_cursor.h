#pragma once
// The mouse cursor the DirectDraw 7 display draws itself: the cursor goes
// into the back buffer just before the frame is presented and the covered
// background comes back right after, so the rest of the drawing never sees
// it. The save slot is a video-memory surface wrapped in a surface image;
// the display makes a new cursor with its buffers, so a lost surface is
// never reused.

#include "engine/gui/cursor_overlay.h"

class DD7Display;

class DD7Cursor : public CursorOverlay {
 public:
  DD7Cursor(DD7Display& display, bool flipping) : display_(display), flipping_(flipping) {}

  // At the mouse position, into the display's back buffer.
  void draw(Point mouse);
  void restoreBackground();
  using CursorOverlay::setCursor;

  bool isFlipping() const { return flipping_; }

 protected:
  Image* createSaveImage(Image* backBuffer, Point size) override;

 private:
  DD7Display& display_;
  bool flipping_;
};
