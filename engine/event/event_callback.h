#pragma once
// A bound call of a handler's member operation with an event. Every callback
// whose target is set is registered with that target, so a handler that dies
// can empty the callbacks that still point at it: a queued delivery to a dead
// handler then finds no target and is dropped.

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "engine/event/event.h"

class EventHandler;

class EventCallback {
 public:
  // An empty callback: no target, no function.
  EventCallback() = default;

  // Binds a member operation of the target's class (or of one of its bases)
  // taking the event by const reference. An operation that takes a derived
  // event class is called only with events of that class.
  template <class T, class C, class E, class R>
  EventCallback(T* target, R (C::*function)(const E&));

  EventCallback(const EventCallback& other);
  EventCallback& operator=(const EventCallback& other);
  ~EventCallback();

  // Back to the empty state, leaving the target's list.
  void reset();

  EventHandler* target() const { return target_; }
  bool hasFunction() const { return invoker_ != nullptr; }

  // Runs the function on the target with the event, when both are set.
  void call(const Event& event) const {
    if (target_ && invoker_) invoker_(object_, member_, event);
  }

  // Hands the event to the event manager for this callback's target: at once
  // when the event asks for it, otherwise queued with a copy. Nothing happens
  // without a target.
  void send(const Event& event) const;

  // Same target and same function; for a bound function also the same object
  // on which it runs.
  bool operator==(const EventCallback& other) const;
  bool operator!=(const EventCallback& other) const { return !(*this == other); }

 private:
  friend class EventHandler;

  using Invoker = void (*)(void* object, const unsigned char* member, const Event& event);
  // Room for any member-function pointer of the ABI (two words on x86-64,
  // virtual bases included).
  static constexpr std::size_t memberSize = 2 * sizeof(void*);

  template <class C, class E, class R>
  static void invokeMember(void* object, const unsigned char* member, const Event& event);

  void copyBinding(const EventCallback& other);
  void registerWithTarget();
  void unregisterFromTarget();

  EventHandler* target_ = nullptr;
  void* object_ = nullptr;  // the target as the class whose member runs
  Invoker invoker_ = nullptr;
  alignas(void*) unsigned char member_[memberSize] = {};

  // Links in the target's list of callbacks.
  EventCallback* previousInTarget_ = nullptr;
  EventCallback* nextInTarget_ = nullptr;
};

template <class C, class E, class R>
void EventCallback::invokeMember(void* object, const unsigned char* member, const Event& event) {
  R (C::*function)(const E&);
  std::memcpy(&function, member, sizeof function);
  if constexpr (std::is_same_v<E, Event>) {
    (static_cast<C*>(object)->*function)(event);
  } else {
    // The type index names the class (or a class derived from it) in the
    // common case; anything else is checked the slow way.
    if constexpr (requires { E::staticType(); }) {
      if (event.type() == E::staticType()) {
        (static_cast<C*>(object)->*function)(static_cast<const E&>(event));
        return;
      }
    }
    if (const E* typed = dynamic_cast<const E*>(&event)) (static_cast<C*>(object)->*function)(*typed);
  }
}

template <class T, class C, class E, class R>
EventCallback::EventCallback(T* target, R (C::*function)(const E&)) {
  static_assert(std::is_base_of_v<EventHandler, T>, "the target must be an EventHandler");
  static_assert(std::is_base_of_v<C, T>, "the function must belong to the target's class");
  static_assert(std::is_base_of_v<Event, E>, "the function must take an event");
  static_assert(sizeof function <= memberSize, "member-function pointer does not fit");
  if (!target) return;
  target_ = static_cast<EventHandler*>(target);
  if (function) {
    object_ = static_cast<C*>(target);
    invoker_ = &invokeMember<C, E, R>;
    std::memcpy(member_, &function, sizeof function);
  }
  registerWithTarget();
}
