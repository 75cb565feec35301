#pragma once
// All input, timer ticks, display notices and widget notices travel as typed
// events. A type is a name registered once at program start; each event class
// keeps the index it was given and answers it from type().

#include <cstdint>

#include "engine/string/string.h"

class Event {
 public:
  Event() = default;
  Event(const Event&) = default;
  Event& operator=(const Event&) = default;
  virtual ~Event() = default;

  // The index that registerEventType gave the class's type name.
  virtual std::int32_t type() const = 0;
  // A new heap copy with the same payload; the caller owns it.
  virtual Event* clone() const = 0;
  // True when the event must reach its listeners inside the post instead of
  // waiting for the next flush.
  virtual bool dispatchNow() const { return false; }
};

// Appends a type with no listeners and returns its index; indexes are handed
// out from 0 in registration order. Names are not tested for duplicates.
std::int32_t registerEventType(const String& name);

// The number of registered types, and a type's name (empty when the index is
// out of range).
std::int32_t eventTypeCount();
String eventTypeName(std::int32_t index);

// Declares the type hooks of an event class; EVENT_TYPE_DEFINE in the class's
// source file gives it its name and registers it at program start.
#define EVENT_TYPE_DECLARE(Class)                             \
 public:                                                      \
  static std::int32_t staticType();                           \
  std::int32_t type() const override { return staticType(); } \
  Event* clone() const override { return new Class(*this); }

#define EVENT_TYPE_DEFINE(Class, name)                         \
  std::int32_t Class::staticType() {                           \
    static const std::int32_t index = registerEventType(name); \
    return index;                                              \
  }                                                            \
  namespace {                                                  \
  const std::int32_t Class##TypeAtStart = Class::staticType(); \
  }
