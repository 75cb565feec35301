#pragma once
// The table of event types with their listeners, shared by the registration
// functions and the event manager. Made on the first registration, freed at
// program end; after that every lookup finds nothing.

#include <cstdint>
#include <list>

#include "engine/event/event_callback.h"
#include "engine/string/string.h"

struct EventTypeEntry {
  String name;
  std::list<EventCallback> listeners;  // in subscription order
};

// The entry of a type, or null when the table does not exist or the index is
// out of range.
EventTypeEntry* findEventType(std::int32_t index);

namespace event_types_detail {
// The first entry and the number of entries; null and 0 without a table.
EventTypeEntry* entries(std::int32_t& count);
}  // namespace event_types_detail

// Calls fn on every entry; nothing when the table does not exist.
template <class Fn>
void forEachEventType(Fn&& fn) {
  std::int32_t count = 0;
  EventTypeEntry* first = event_types_detail::entries(count);
  for (std::int32_t i = 0; i < count; ++i) fn(first[i]);
}
