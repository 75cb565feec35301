#pragma once
// The edit history of one document: a sequence of undo records that can be
// undone and redone singly or in groups, bounded by memory and by count, and
// the document's "dirty" state (whether it differs from its last saved
// state). Every change of the dirty state reaches the listener at once as a
// DirtyChangedEvent carrying the new state.
//
// Positions: current is the index of the last applied record, -1 when none
// is applied; saved is the value current had when the document was last
// saved, -1 for the state before all records.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/event/event_callback.h"
#include "engine/string/string.h"
#include "engine/undo/undo_record.h"

class UndoBuffer {
 public:
  static constexpr std::int32_t noLimit = -1;

  // A negative limit means none. The listener receives the dirty-state
  // notices; it may be empty.
  explicit UndoBuffer(const EventCallback& listener, std::int32_t maximumSize = noLimit,
                      std::int32_t maximumLevels = noLimit);
  // Clears the history as clear(false) does (a buffer that was dirty sends a
  // last notice, now clean), then leaves the listener's target.
  ~UndoBuffer();
  UndoBuffer(const UndoBuffer&) = delete;
  UndoBuffer& operator=(const UndoBuffer&) = delete;

  // Takes ownership of the record and performs it (adding an edit is doing
  // it). The records after current are dropped first: a new edit ends the
  // redo history. Then the limits are enforced. Null is ignored.
  void add(UndoRecord* record);

  // One record; nothing past either end of the history.
  void undo();
  void redo();
  // Every neighbouring record whose description equals (exactly) the one
  // next in line; stops at the ends of the history.
  void undoGroup();
  void redoGroup();

  // The description of the record that undo would revert (redo would
  // perform), or an empty text when there is none.
  String undoDescription() const;
  String redoDescription() const;

  bool isDirty() const;
  // The current state becomes the saved one.
  void markSaved();
  // Deletes every record and forgets the save point. With strict set, the
  // buffer then stays dirty until a record has been applied and the
  // document saved: for a document that has no file yet, or that must be
  // saved again whatever happens.
  void clear(bool strict = true);

  // Store the limit, then drop records until both limits hold.
  void setMaximumSize(std::int32_t bytes);
  void setMaximumLevels(std::int32_t count);

  std::int32_t maximumSize() const { return maximumSize_; }
  std::int32_t maximumLevels() const { return maximumLevels_; }
  // The sum of the records' sizes: each is an int, so many records can hold
  // more than one int counts.
  std::int64_t totalSize() const { return totalSize_; }
  std::int32_t current() const { return current_; }
  std::int32_t saved() const { return saved_; }
  bool isStrict() const { return strict_; }
  std::int32_t recordCount() const { return static_cast<std::int32_t>(records_.size()); }
  // The record at an index (oldest first), or null out of range.
  const UndoRecord* record(std::int32_t index) const;
  // True when the saved state has left the history: a record that changes
  // the document was dropped between it and the states still reachable.
  // The buffer is then dirty until the next save or clear.
  bool savedStateLost() const { return savedLost_; }

 private:
  struct Entry {
    std::unique_ptr<UndoRecord> record;
    std::int32_t size;  // as counted into the total when it was added
  };

  // Whether a record stands between two states that must be told apart:
  // every record does in a strict buffer.
  bool counts(const UndoRecord& record) const { return strict_ || record.changesDocument(); }
  void enforceLimits();
  // Drops the oldest record, which must be applied: it joins the base state.
  void dropOldest();
  // Drops the newest record, which must not be applied.
  void dropNewest();
  // Tells the listener when the dirty state differs from its last notice.
  void announce();
  // Runs a record's undo or redo. The records that leave the buffer during
  // the call (the record itself among them, when the call clears the
  // history or adds an edit over it) are kept until the outermost such call
  // has returned or thrown.
  void apply(UndoRecord& record, void (UndoRecord::*step)());
  // Deletes a record that left the buffer, or keeps it while a record runs.
  void retire(std::unique_ptr<UndoRecord> record);

  std::int32_t maximumSize_;
  std::int64_t totalSize_ = 0;
  std::int32_t maximumLevels_;
  std::int32_t current_ = -1;
  std::int32_t saved_ = -1;
  bool strict_ = false;
  bool savedLost_ = false;
  bool announcedDirty_ = false;  // the state of the last notice; a new buffer is clean
  EventCallback listener_;
  std::deque<Entry> records_;
  // Counts the changes to the list of records (an add, a drop, a clear).
  std::uint32_t historyChanges_ = 0;
  std::int32_t applying_ = 0;  // undo and redo calls running, nested ones included
  std::vector<std::unique_ptr<UndoRecord>> retired_;
};
