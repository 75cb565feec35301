#include "engine/time/time_manager.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/event/event_manager.h"
#include "engine/profile/profile.h"
#include "engine/report/error_record.h"
#include "engine/time/clock.h"
#include "engine/time/timer_tick_event.h"

TimeManager timeManager;

OneShotTimer::~OneShotTimer() { delete event; }

PeriodicTimer::~PeriodicTimer() {
  // Only a listed record touches the manager, which at program end may
  // already be gone (it forgets its records first).
  if (listedCount_ > 0) timeManager.removePeriodicTimers(this);
}

TimeManager::~TimeManager() {
  for (OneShotTimer* timer : oneShots_) delete timer;
  oneShots_.clear();
  for (PeriodicTimer* timer : periodics_) timer->listedCount_ = 0;
  periodics_.clear();
}

bool TimeManager::create() {
  if (!eventManager.created) {
    reportFatal("time_manager", 27, "eventManager not created");
    return false;
  }
  eventManager.addDevice(this);
  return true;
}

void TimeManager::destroy() { eventManager.removeDevice(this); }

OneShotTimer* TimeManager::addOneShotTimer(const EventCallback& callback, const Event& event,
                                           std::int32_t delay) {
  auto due = static_cast<std::int64_t>(millisecondClock()) + delay;
  auto* timer = new OneShotTimer(callback, event.clone(), due);
  oneShots_.push_back(timer);
  return timer;
}

bool TimeManager::removeOneShotTimer(OneShotTimer* timer) {
  auto it = std::find(oneShots_.begin(), oneShots_.end(), timer);
  if (it == oneShots_.end()) return false;
  oneShots_.erase(it);
  delete timer;
  return true;
}

void TimeManager::addPeriodicTimer(PeriodicTimer* timer) {
  if (!timer) return;
  periodics_.push_back(timer);
  ++timer->listedCount_;
}

void TimeManager::removePeriodicTimers(PeriodicTimer* timer) {
  for (auto it = periodics_.begin(); it != periodics_.end();) {
    if (*it == timer) {
      it = periodics_.erase(it);
      --timer->listedCount_;
    } else {
      ++it;
    }
  }
}

bool TimeManager::isListed(const PeriodicTimer* timer) const {
  return std::find(periodics_.begin(), periodics_.end(), timer) != periodics_.end();
}

bool TimeManager::processEvents() {
  static Profile section("Timers");
  ProfileScope scope(section);

  const auto now = static_cast<std::int64_t>(millisecondClock());

  // One-shot timers. An event that is delivered at once may add or remove
  // timers, so the timers are taken from a snapshot and each is looked up
  // again before it fires.
  bool fired = false;
  const std::vector<OneShotTimer*> snapshot(oneShots_.begin(), oneShots_.end());
  for (OneShotTimer* timer : snapshot) {
    auto it = std::find(oneShots_.begin(), oneShots_.end(), timer);
    if (it == oneShots_.end() || !(now > timer->due)) continue;
    oneShots_.erase(it);
    // Unlinked, the timer is this loop's alone: a handler that throws must
    // not take it with it.
    const std::unique_ptr<OneShotTimer> owned(timer);
    fired = true;
    timer->callback.send(*timer->event);
  }

  // Periodic timers. A tick is always queued, never delivered here, so the
  // list does not change under the loop. A late timer fires once, and its
  // next tick counts from now, not from the missed due time.
  for (auto it = periodics_.begin(); it != periodics_.end();) {
    PeriodicTimer* timer = *it;
    if (timer->period == 0 || !(now > timer->due)) {
      ++it;
      continue;
    }
    timer->callback.send(TimerTickEvent());
    if (timer->repeat) {
      timer->due = static_cast<std::int64_t>(millisecondClock()) + timer->period;
      ++it;
    } else {
      timer->repeat = 0;
      timer->period = 0;
      timer->due = 0;
      it = periodics_.erase(it);
      --timer->listedCount_;
    }
  }
  return fired;
}
