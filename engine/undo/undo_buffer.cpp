#include "engine/undo/undo_buffer.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/undo/dirty_changed_event.h"

namespace {

// Group texts compare byte for byte, whatever String::caseSensitive says.
bool sameText(const String& a, const String& b) {
  return a.length() == b.length() && std::memcmp(a.text(), b.text(), a.length()) == 0;
}

}  // namespace

UndoBuffer::UndoBuffer(const EventCallback& listener, std::int32_t maximumSize, std::int32_t maximumLevels)
    : maximumSize_(maximumSize), maximumLevels_(maximumLevels), listener_(listener) {}

UndoBuffer::~UndoBuffer() { clear(false); }

void UndoBuffer::add(UndoRecord* record) {
  if (!record) return;
  std::unique_ptr<UndoRecord> owned(record);
  apply(*owned, &UndoRecord::redo);
  while (static_cast<std::int32_t>(records_.size()) > current_ + 1) dropNewest();
  // A record cannot hold less than nothing: a negative size would let the
  // total fall below what the other records hold, and the size limit keep
  // more than it allows.
  const std::int32_t size = std::max(owned->size(), 0);
  records_.push_back(Entry{std::move(owned), size});
  ++historyChanges_;
  current_ = static_cast<std::int32_t>(records_.size()) - 1;
  totalSize_ += size;
  enforceLimits();
  announce();
}

// In the four operations below, current moves before the record is called:
// a record whose undo or redo edits the document may make the editor add a
// record or clear this history, and that nested call must find the position
// the step leads to, not one that still counts the record as it was.

void UndoBuffer::undo() {
  if (current_ < 0) return;
  UndoRecord& record = *records_[current_].record;
  --current_;
  apply(record, &UndoRecord::undo);
  announce();
}

void UndoBuffer::redo() {
  if (current_ + 1 >= static_cast<std::int32_t>(records_.size())) return;
  ++current_;
  apply(*records_[current_].record, &UndoRecord::redo);
  announce();
}

// A group stops where the history changed under it: the records it would go
// on with are no longer the neighbours it started from.
void UndoBuffer::undoGroup() {
  if (current_ < 0) return;
  const String group = records_[current_].record->description();
  const std::uint32_t history = historyChanges_;
  while (current_ >= 0 && historyChanges_ == history &&
         sameText(records_[current_].record->description(), group)) {
    UndoRecord& record = *records_[current_].record;
    --current_;
    apply(record, &UndoRecord::undo);
  }
  announce();
}

void UndoBuffer::redoGroup() {
  if (current_ + 1 >= static_cast<std::int32_t>(records_.size())) return;
  const String group = records_[current_ + 1].record->description();
  const std::uint32_t history = historyChanges_;
  while (current_ + 1 < static_cast<std::int32_t>(records_.size()) && historyChanges_ == history &&
         sameText(records_[current_ + 1].record->description(), group)) {
    ++current_;
    apply(*records_[current_].record, &UndoRecord::redo);
  }
  announce();
}

String UndoBuffer::undoDescription() const {
  if (current_ < 0) return String();
  return records_[current_].record->description();
}

String UndoBuffer::redoDescription() const {
  if (current_ + 1 >= static_cast<std::int32_t>(records_.size())) return String();
  return records_[current_ + 1].record->description();
}

bool UndoBuffer::isDirty() const {
  if (savedLost_) return true;
  if (strict_ && (current_ < 0 || current_ != saved_)) return true;
  if (records_.empty() || current_ == saved_) return false;
  // Only the records between the two states can make them differ.
  const std::int32_t from = current_ > saved_ ? saved_ + 1 : current_ + 1;
  const std::int32_t to = current_ > saved_ ? current_ : saved_;
  for (std::int32_t i = from; i <= to; ++i) {
    if (records_[i].record->changesDocument()) return true;
  }
  return false;
}

void UndoBuffer::markSaved() {
  saved_ = current_;
  savedLost_ = false;
  announce();
}

void UndoBuffer::clear(bool strict) {
  strict_ = strict;
  saved_ = -1;
  savedLost_ = false;
  // The history is emptied before any record is deleted: a record's
  // destructor may lead back here (an editor refreshing its Undo item as the
  // entity a record held goes) and must find the buffer as the clear leaves
  // it, not positions into records half deleted.
  std::deque<Entry> gone;
  gone.swap(records_);
  ++historyChanges_;
  totalSize_ = 0;
  current_ = -1;
  for (Entry& entry : gone) retire(std::move(entry.record));
  announce();
}

void UndoBuffer::setMaximumSize(std::int32_t bytes) {
  maximumSize_ = bytes;
  enforceLimits();
  announce();
}

void UndoBuffer::setMaximumLevels(std::int32_t count) {
  maximumLevels_ = count;
  enforceLimits();
  announce();
}

const UndoRecord* UndoBuffer::record(std::int32_t index) const {
  if (index < 0 || index >= static_cast<std::int32_t>(records_.size())) return nullptr;
  return records_[index].record.get();
}

void UndoBuffer::enforceLimits() {
  // The oldest applied record can join the base state. Once nothing is
  // applied (limits lowered after undoing), the oldest record is not part of
  // the document: dropping it would make the next redo run on a state it was
  // not made for, so the far end of the redo history goes instead.
  auto dropOne = [this] {
    if (current_ >= 0) {
      dropOldest();
    } else {
      dropNewest();
    }
  };
  while (maximumSize_ >= 0 && totalSize_ > maximumSize_ && !records_.empty()) dropOne();
  while (maximumLevels_ >= 0 && static_cast<std::int32_t>(records_.size()) > maximumLevels_) dropOne();
}

void UndoBuffer::dropOldest() {
  Entry entry = std::move(records_.front());
  records_.pop_front();
  ++historyChanges_;
  totalSize_ -= entry.size;
  --current_;
  if (saved_ >= 0) {
    --saved_;
  } else if (counts(*entry.record)) {
    // The saved state came before this record, and undo can no longer get
    // back there.
    savedLost_ = true;
  }
  retire(std::move(entry.record));
}

void UndoBuffer::dropNewest() {
  Entry entry = std::move(records_.back());
  records_.pop_back();
  ++historyChanges_;
  totalSize_ -= entry.size;
  const std::int32_t index = static_cast<std::int32_t>(records_.size());
  if (saved_ == index) {
    // The saved state was reached by redoing this record. Without it the
    // state before is the same document, unless the record changed it.
    if (counts(*entry.record)) {
      savedLost_ = true;
      saved_ = -1;
    } else {
      saved_ = index - 1;
    }
  }
  retire(std::move(entry.record));
}

void UndoBuffer::apply(UndoRecord& record, void (UndoRecord::*step)()) {
  // Counted down however the step ends: a step that throws would otherwise
  // leave the count up for good, and every record dropped from then on would
  // be kept until the buffer dies, whatever the limits say.
  struct Running {
    explicit Running(UndoBuffer& buffer) : buffer(buffer) { ++buffer.applying_; }
    ~Running() {
      if (--buffer.applying_ > 0) return;
      // Destroyed outside the member list: a record's destructor may use the
      // buffer again.
      std::vector<std::unique_ptr<UndoRecord>> gone;
      gone.swap(buffer.retired_);
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    UndoBuffer& buffer;
  } running(*this);
  (record.*step)();
}

void UndoBuffer::retire(std::unique_ptr<UndoRecord> record) {
  if (applying_ > 0) retired_.push_back(std::move(record));
}

void UndoBuffer::announce() {
  // Measured against what the listener last heard, not against the state at
  // the start of the operation: a record's step may run a whole operation
  // inside this one, which announces on its own, and the outer one must
  // neither repeat that notice nor miss a change that came after it.
  const bool dirty = isDirty();
  if (dirty == announcedDirty_) return;
  announcedDirty_ = dirty;
  // Delivered inside the operation, not queued: the listener sees each
  // change before the next edit.
  listener_.call(DirtyChangedEvent(this, dirty));
}
