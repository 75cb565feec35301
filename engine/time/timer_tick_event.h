#pragma once
// "timer tick": what a periodic timer sends its callback at each tick. No
// payload; delivered with the deferred events.

#include "engine/event/event.h"

class TimerTickEvent : public Event {
  EVENT_TYPE_DECLARE(TimerTickEvent)

 public:
  TimerTickEvent() = default;
};
