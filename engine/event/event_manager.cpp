#include "engine/event/event_manager.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/event/event_types.h"
#include "engine/object/object.h"
#include "engine/profile/profile.h"
#include "engine/report/error_record.h"

EventManager eventManager;

namespace {

constexpr std::int64_t budgetPerQueued = 2;
constexpr std::int64_t budgetBase = 40;

template <class Match>
void removeListenersWhere(EventTypeEntry& entry, Match&& match) {
  for (auto it = entry.listeners.begin(); it != entry.listeners.end();) {
    it = match(*it) ? entry.listeners.erase(it) : std::next(it);
  }
}

// Whether the type still lists the callback: a listener that an earlier one
// unsubscribed during an immediate post must not hear it.
bool isListening(const EventCallback& callback, std::int32_t type) {
  EventTypeEntry* entry = findEventType(type);
  return entry &&
         std::find(entry->listeners.begin(), entry->listeners.end(), callback) != entry->listeners.end();
}

}  // namespace

void removeAllEventListeners(EventHandler* handler) {
  if (!handler) return;
  forEachEventType([handler](EventTypeEntry& entry) {
    removeListenersWhere(entry, [handler](const EventCallback& c) { return c.target() == handler; });
  });
}

EventManager::~EventManager() { dropDeferred(); }

void EventManager::destroy() { dropDeferred(); }

void EventManager::dropDeferred() {
  while (!deferred_.empty()) {
    Event* event = deferred_.front().event;
    deferred_.pop_front();
    delete event;
  }
}

void EventManager::addListener(const EventCallback& callback, std::int32_t type) {
  if (EventTypeEntry* entry = findEventType(type)) entry->listeners.push_back(callback);
}

void EventManager::removeListener(const EventCallback& callback, std::int32_t type) {
  EventTypeEntry* entry = findEventType(type);
  if (!entry) return;
  removeListenersWhere(*entry, [&callback](const EventCallback& c) { return c == callback; });
}

void EventManager::removeListenersOf(EventHandler* handler, std::int32_t type) {
  EventTypeEntry* entry = findEventType(type);
  if (!entry) return;
  removeListenersWhere(*entry, [handler](const EventCallback& c) { return c.target() == handler; });
}

void EventManager::removeAllListeners(EventHandler* handler) { removeAllEventListeners(handler); }

void EventManager::postEvent(const Event& event) {
  EventTypeEntry* entry = findEventType(event.type());
  if (!entry) return;
  if (!event.dispatchNow()) {
    // Queueing calls nobody, so the list cannot change under the loop.
    for (const EventCallback& listener : entry->listeners) dispatchToListener(listener, event);
    return;
  }
  // Listeners called inside the post may subscribe, unsubscribe or destroy
  // handlers. Copies of the listeners are registered with their targets, so a
  // handler destroyed on the way leaves its copy without a target; a listener
  // unsubscribed on the way is no longer in the type's list and is skipped;
  // one subscribed on the way hears the next post.
  const std::int32_t type = event.type();
  std::vector<EventCallback> listeners(entry->listeners.begin(), entry->listeners.end());
  for (const EventCallback& listener : listeners) {
    if (isListening(listener, type)) dispatchToListener(listener, event);
  }
}

void EventManager::dispatchToListener(const EventCallback& callback, const Event& event) {
  // A delivery without a target or a function would only be dropped at the
  // flush.
  if (!callback.target() || !callback.hasFunction()) return;
  if (event.dispatchNow()) {
    callback.call(event);
    return;
  }
  deferred_.push_back(DeferredDelivery{callback, event.clone()});
}

bool EventManager::_flushEvents() {
  static Profile section("EventManager::_flushEvents()");
  ProfileScope scope(section);

  std::int64_t budget = budgetPerQueued * static_cast<std::int64_t>(deferred_.size()) + budgetBase;
  bool called = false;
  while (!deferred_.empty()) {
    // Off the queue before the call: a listener may run a nested loop that
    // flushes again. The copy is the flush's own from then on, and goes also
    // when the listener throws.
    EventCallback callback = deferred_.front().callback;
    const std::unique_ptr<Event> event(deferred_.front().event);
    deferred_.pop_front();
    if (callback.target() && callback.hasFunction()) {
      callback.call(*event);
      called = true;
    }
    if (--budget == 0) break;
  }
  // Spent on a queue that emptied with its last delivery, the budget left
  // nothing behind: only deliveries still waiting tell of spamming.
  if (budget == 0 && !deferred_.empty())
    reportWarning("event_manager", 293, "Something nasty in the defered list is spamming");
  return called;
}

bool EventManager::processEvents() {
  static Profile section("EventManager::processEvents()");
  ProfileScope scope(section);

  // A device may unregister itself or another one while it is polled; the
  // references taken here keep every polled object alive until the end,
  // and go also when a poll throws.
  std::vector<Object*> devices;
  getDevices(devices);
  std::vector<ObjectRef> held;
  held.reserve(devices.size());
  for (Object* device : devices) held.push_back(ObjectRef::retained(device));
  bool any = false;
  for (Object* device : devices) {
    if (auto* source = dynamic_cast<EventDevice*>(device)) {
      if (source->processEvents()) any = true;
    }
  }
  held.clear();
  if (_flushEvents()) any = true;
  return any;
}
