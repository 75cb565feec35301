#pragma once
// Sent by an undo buffer to its listener whenever the document's dirty state
// changes; it carries the new state. The buffer calls the listener at once,
// so the editor's title and save button follow the history step by step.

#include "engine/event/event.h"

class UndoBuffer;

class DirtyChangedEvent : public Event {
  EVENT_TYPE_DECLARE(DirtyChangedEvent)

 public:
  explicit DirtyChangedEvent(UndoBuffer* buffer = nullptr, bool dirty = false)
      : buffer(buffer), dirty(dirty) {}

  UndoBuffer* buffer;
  bool dirty;
};
