#pragma once
// The receiving side of events: windows and applications derive from it. It
// keeps the callbacks that point at it, so that its destruction can leave
// every one of them without a target.

#include <cstdint>

class EventCallback;

class EventHandler {
 public:
  EventHandler() = default;
  // A copy would inherit none of the callbacks, which point at the original.
  EventHandler(const EventHandler&) = delete;
  EventHandler& operator=(const EventHandler&) = delete;
  // Removes this handler's listeners from every event type, then empties the
  // target of every callback still pointing here (queued deliveries among
  // them), the last registered first.
  virtual ~EventHandler();

  // Registers or forgets a callback record that targets this handler. Called
  // by EventCallback; a record is in the list at most once.
  void addCallback(EventCallback* callback);
  void removeCallback(EventCallback* callback);

  // The number of callback records that point at this handler.
  std::int32_t callbackCount() const;

 private:
  EventCallback* firstCallback_ = nullptr;
  EventCallback* lastCallback_ = nullptr;
};
