#pragma once
// A timer record kept inside its owner (usually a window). The owner arms it
// (repeat, period, due = millisecondClock() + period, callback) and lists it
// with TimeManager::addPeriodicTimer; at each tick its callback receives a
// TimerTickEvent. While listed the record must stay valid: its destructor
// takes it off the time manager's list.

#include <cstdint>

#include "engine/event/event_callback.h"

class PeriodicTimer {
 public:
  PeriodicTimer() = default;
  // A copy is a new record: it is not listed.
  PeriodicTimer(const PeriodicTimer& other)
      : repeat(other.repeat), period(other.period), due(other.due), callback(other.callback) {}
  PeriodicTimer& operator=(const PeriodicTimer& other) {
    repeat = other.repeat;
    period = other.period;
    due = other.due;
    callback = other.callback;
    return *this;
  }
  ~PeriodicTimer();

  // Zeroes the four fields, the callback included. The record stays listed
  // (period 0 is never due).
  void disarm() {
    repeat = 0;
    period = 0;
    due = 0;
    callback.reset();
  }

  // Non-zero: rescheduled after each tick. Zero: fires once, then it is
  // cleared and taken off the list.
  std::uint8_t repeat = 0;
  // Milliseconds between ticks; 0 means stopped.
  std::int32_t period = 0;
  // The clock value of the next tick: it fires once the clock has passed it.
  std::int64_t due = 0;
  EventCallback callback;

 private:
  friend class TimeManager;
  std::int32_t listedCount_ = 0;  // entries of the time manager's list that point here
};
