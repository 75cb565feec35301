#include "engine/event/event_types.h"

#include <vector>

#include "engine/event/event.h"

namespace {

constexpr std::size_t reservedTypes = 200;

std::vector<EventTypeEntry>* typeTable = nullptr;

// Frees the table at program end. It is built with the table, so handlers
// made before the first registration outlive it and then find no table.
struct TypeTableOwner {
  ~TypeTableOwner() {
    std::vector<EventTypeEntry>* table = typeTable;
    typeTable = nullptr;
    delete table;
  }
};

std::vector<EventTypeEntry>& makeTypeTable() {
  static TypeTableOwner owner;
  if (!typeTable) {
    typeTable = new std::vector<EventTypeEntry>;
    typeTable->reserve(reservedTypes);
  }
  return *typeTable;
}

}  // namespace

std::int32_t registerEventType(const String& name) {
  std::vector<EventTypeEntry>& table = makeTypeTable();
  table.push_back(EventTypeEntry{name, {}});
  return static_cast<std::int32_t>(table.size()) - 1;
}

std::int32_t eventTypeCount() { return typeTable ? static_cast<std::int32_t>(typeTable->size()) : 0; }

String eventTypeName(std::int32_t index) {
  EventTypeEntry* entry = findEventType(index);
  return entry ? entry->name : String();
}

EventTypeEntry* findEventType(std::int32_t index) {
  if (!typeTable || index < 0 || static_cast<std::size_t>(index) >= typeTable->size()) return nullptr;
  return &(*typeTable)[static_cast<std::size_t>(index)];
}

namespace event_types_detail {

EventTypeEntry* entries(std::int32_t& count) {
  if (!typeTable) {
    count = 0;
    return nullptr;
  }
  count = static_cast<std::int32_t>(typeTable->size());
  return typeTable->data();
}

}  // namespace event_types_detail
