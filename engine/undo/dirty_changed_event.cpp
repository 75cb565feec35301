/*
 * Defines the event type that UndoBuffer::announce sends to its listener.
 */
#include "engine/undo/dirty_changed_event.h"

EVENT_TYPE_DEFINE(DirtyChangedEvent, "dirty changed")
