#pragma once
// The display's notices. "display change" follows every rebuild of the
// display's buffers and reaches its listeners inside the post, so that the
// windows resize and redraw before the next frame; "display close" is posted
// when the window is closed.

#include "engine/event/event.h"

class Display;

class DisplayChangeEvent : public Event {
  EVENT_TYPE_DECLARE(DisplayChangeEvent)

 public:
  explicit DisplayChangeEvent(Display* display = nullptr) : display(display) {}
  bool dispatchNow() const override { return true; }

  Display* display;
};

class DisplayCloseEvent : public Event {
  EVENT_TYPE_DECLARE(DisplayCloseEvent)

 public:
  explicit DisplayCloseEvent(Display* display = nullptr) : display(display) {}

  Display* display;
};
