#pragma once
// The time manager: an event device that the event manager polls each frame.
// It fires one-shot timers (a callback with its own copy of an event, due at
// a given clock value) and periodic timers (records owned by their clients
// whose callbacks receive a TimerTickEvent). It is also a manager that the
// application frame creates after the event manager.

#include <cstddef>
#include <cstdint>
#include <list>

#include "engine/event/event_device.h"
#include "engine/object/object_manager.h"
#include "engine/time/periodic_timer.h"

class Event;

// A one-shot timer, owned by the time manager; its address is the handle.
struct OneShotTimer {
  OneShotTimer(const EventCallback& callback, Event* event, std::int64_t due)
      : callback(callback), event(event), due(due) {}
  OneShotTimer(const OneShotTimer&) = delete;
  OneShotTimer& operator=(const OneShotTimer&) = delete;
  ~OneShotTimer();

  EventCallback callback;
  Event* event;  // the timer's own copy
  std::int64_t due;
};

class TimeManager : public EventDevice, public ObjectManager {
 public:
  TimeManager() = default;
  // Frees the one-shot timers and forgets the periodic records still listed.
  ~TimeManager() override;

  // Registers with the event manager as a device; a fatal error when the
  // event manager has not been created.
  bool create() override;
  // Leaves the event manager's devices.
  void destroy() override;

  // Fires the due timers; true when a one-shot timer fired.
  bool processEvents() override;

  // A timer that sends a copy of the event through the callback once the
  // clock has passed now + delay. The returned record is the handle.
  OneShotTimer* addOneShotTimer(const EventCallback& callback, const Event& event, std::int32_t delay);
  // Unlinks and destroys the timer; false when the handle is not listed.
  bool removeOneShotTimer(OneShotTimer* timer);

  // Appends the record to the periodic list; null is ignored.
  void addPeriodicTimer(PeriodicTimer* timer);
  // Removes every entry of the list that points at the record.
  void removePeriodicTimers(PeriodicTimer* timer);

  std::size_t oneShotCount() const { return oneShots_.size(); }
  std::size_t periodicCount() const { return periodics_.size(); }
  bool isListed(const PeriodicTimer* timer) const;

 private:
  std::list<OneShotTimer*> oneShots_;
  std::list<PeriodicTimer*> periodics_;
};

extern TimeManager timeManager;
