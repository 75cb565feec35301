#pragma once
// The event manager: the listeners of every event type, the polled event
// devices and the queue of deferred deliveries. A post does not call the
// listeners: it queues one delivery per listener, each with its own copy of
// the event, and the main loop runs the queue once per frame after polling
// the devices. Only events that ask for it reach their listeners inside the
// post.

#include <cstddef>
#include <cstdint>
#include <deque>

#include "engine/event/event.h"
#include "engine/event/event_callback.h"
#include "engine/event/event_device.h"
#include "engine/event/event_handler.h"
#include "engine/object/object_manager.h"

class EventManager : public ObjectManager {
 public:
  EventManager() = default;
  // Drops the deliveries still queued.
  ~EventManager() override;

  String className() const override { return "EventManager"; }
  bool create() override { return true; }
  // Drops every queued delivery without running it.
  void destroy() override;

  // Appends a copy of the callback to the type's listeners. An index out of
  // range is ignored.
  void addListener(const EventCallback& callback, std::int32_t type);
  // Removes every listener of the type equal to the callback (an empty
  // function matches only listeners with an empty function).
  void removeListener(const EventCallback& callback, std::int32_t type);
  // Removes every listener of the type whose target is the handler.
  void removeListenersOf(EventHandler* handler, std::int32_t type);
  // The same for every type.
  void removeAllListeners(EventHandler* handler);

  // Hands the event to every listener of its type, in subscription order.
  // The event stays the caller's.
  void postEvent(const Event& event);
  // Calls the callback at once when the event asks for it, otherwise queues
  // the callback with a copy of the event.
  void dispatchToListener(const EventCallback& callback, const Event& event);

  // Runs the queued deliveries, oldest first, including those queued while
  // it runs, within a budget of twice the deliveries queued at its start plus
  // 40; what is left waits for the next flush. True when it called a
  // listener.
  bool _flushEvents();

  // Polls every registered device, then flushes. True when a device answered
  // true or the flush called a listener.
  bool processEvents();

  // The number of deliveries waiting.
  std::size_t deferredCount() const { return deferred_.size(); }

 private:
  struct DeferredDelivery {
    EventCallback callback;
    Event* event;
  };

  void dropDeferred();

  std::deque<DeferredDelivery> deferred_;
};

extern EventManager eventManager;

// What EventManager::removeAllListeners does, without the manager object:
// handlers leave through it even at program end, when the global manager may
// already be gone.
void removeAllEventListeners(EventHandler* handler);
