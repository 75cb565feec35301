#pragma once
// A polled source of events (the window, the time manager, the sound
// manager). The event manager polls its devices once per frame, in
// registration order, before it runs the deferred deliveries.

#include "engine/object/object.h"

class EventDevice : public Object {
 public:
  String className() const override { return "EventDevice"; }
  // Polls the source and posts what it produced; true when it did something.
  virtual bool processEvents() = 0;
};
