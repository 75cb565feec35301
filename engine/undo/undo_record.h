#pragma once
// One undoable edit, supplied by an editor. The undo buffer owns the records
// it is given and only calls these operations.

#include <cstdint>

#include "engine/string/string.h"

class UndoRecord {
 public:
  UndoRecord() = default;
  UndoRecord(const UndoRecord&) = delete;
  UndoRecord& operator=(const UndoRecord&) = delete;
  virtual ~UndoRecord() = default;

  // The text shown for undo and redo. Neighbouring records with exactly the
  // same text are undone and redone together as a group.
  virtual String description() const = 0;
  // Bytes of memory the record holds, counted against the buffer's size
  // limit.
  virtual std::int32_t size() const = 0;
  // Whether undoing or redoing the record changes the document. Records that
  // only move a view or a selection answer false, so that they never make a
  // non-strict buffer dirty.
  virtual bool changesDocument() const = 0;
  // Performs (or performs again) the change.
  virtual void redo() = 0;
  // Reverts the change.
  virtual void undo() = 0;
};
