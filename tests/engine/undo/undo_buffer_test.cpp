#include "engine/undo/undo_buffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/event/event_handler.h"
#include "engine/event/event_manager.h"
#include "engine/undo/dirty_changed_event.h"

namespace {

// Everything the records and the listener saw, in order.
struct Journal {
  std::vector<std::string> calls;  // "redo A", "undo A", "delete A"
  std::vector<bool> notices;       // the dirty states announced
  std::vector<const UndoBuffer*> noticeBuffers;
};

class TestRecord : public UndoRecord {
 public:
  TestRecord(Journal& journal, std::string text, bool changes = true, std::int32_t bytes = 10)
      : journal_(journal), text_(std::move(text)), changes_(changes), bytes_(bytes) {}
  ~TestRecord() override { journal_.calls.push_back("delete " + text_); }

  String description() const override { return String(text_.c_str()); }
  std::int32_t size() const override { return bytes_; }
  bool changesDocument() const override { return changes_; }
  void redo() override { journal_.calls.push_back("redo " + text_); }
  void undo() override { journal_.calls.push_back("undo " + text_); }

 private:
  Journal& journal_;
  std::string text_;
  bool changes_;
  std::int32_t bytes_;
};

class Listener : public EventHandler {
 public:
  explicit Listener(Journal& journal) : journal_(journal) {}
  void onDirtyChanged(const DirtyChangedEvent& event) {
    journal_.notices.push_back(event.dirty);
    journal_.noticeBuffers.push_back(event.buffer);
  }
  EventCallback callback() { return EventCallback(this, &Listener::onDirtyChanged); }

 private:
  Journal& journal_;
};

class UndoBufferTest : public testing::Test {
 public:  // the step table below builds records through the fixture
  std::unique_ptr<UndoBuffer> make(std::int32_t maximumSize = -1, std::int32_t maximumLevels = -1) {
    return std::make_unique<UndoBuffer>(listener.callback(), maximumSize, maximumLevels);
  }
  TestRecord* rec(const char* text, bool changes = true, std::int32_t bytes = 10) {
    return new TestRecord(journal, text, changes, bytes);
  }
  std::vector<std::string> descriptions(const UndoBuffer& buffer) {
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < buffer.recordCount(); ++i)
      out.push_back(buffer.record(i)->description().text());
    return out;
  }
  // The calls since the last look.
  std::vector<std::string> takeCalls() {
    std::vector<std::string> out;
    out.swap(journal.calls);
    return out;
  }
  std::vector<bool> takeNotices() {
    std::vector<bool> out;
    out.swap(journal.notices);
    return out;
  }

  Journal journal;
  Listener listener{journal};
};

using Calls = std::vector<std::string>;
using Notices = std::vector<bool>;

TEST_F(UndoBufferTest, EventTypeIsRegisteredAtStart) {
  const std::int32_t type = DirtyChangedEvent::staticType();
  EXPECT_GE(type, 0);
  EXPECT_EQ(eventTypeName(type), "dirty changed");
  DirtyChangedEvent event(nullptr, true);
  EXPECT_EQ(event.type(), type);
  EXPECT_FALSE(event.dispatchNow());
  std::unique_ptr<Event> copy(event.clone());
  EXPECT_TRUE(static_cast<DirtyChangedEvent&>(*copy).dirty);
}

TEST_F(UndoBufferTest, StartsEmptyAndCleanWithTheListenerRegistered) {
  EXPECT_EQ(listener.callbackCount(), 0);
  {
    auto buffer = make(500, 7);
    EXPECT_EQ(listener.callbackCount(), 1);
    EXPECT_EQ(buffer->maximumSize(), 500);
    EXPECT_EQ(buffer->maximumLevels(), 7);
    EXPECT_EQ(buffer->recordCount(), 0);
    EXPECT_EQ(buffer->current(), -1);
    EXPECT_EQ(buffer->saved(), -1);
    EXPECT_EQ(buffer->totalSize(), 0);
    EXPECT_FALSE(buffer->isStrict());
    EXPECT_FALSE(buffer->isDirty());
    EXPECT_EQ(buffer->undoDescription(), "");
    EXPECT_EQ(buffer->redoDescription(), "");
  }
  EXPECT_EQ(listener.callbackCount(), 0);
  EXPECT_TRUE(journal.notices.empty());
}

TEST_F(UndoBufferTest, AddPerformsTheRecordAndTakesOwnership) {
  auto buffer = make();
  buffer->add(nullptr);
  EXPECT_EQ(buffer->recordCount(), 0);
  buffer->add(rec("A", true, 12));
  EXPECT_EQ(takeCalls(), Calls({"redo A"}));
  EXPECT_EQ(buffer->current(), 0);
  EXPECT_EQ(buffer->totalSize(), 12);
  EXPECT_EQ(buffer->undoDescription(), "A");
  EXPECT_EQ(buffer->redoDescription(), "");
  buffer.reset();
  EXPECT_EQ(takeCalls(), Calls({"delete A"}));
}

TEST_F(UndoBufferTest, UndoAndRedoOneRecordAndStopAtTheEnds) {
  auto buffer = make();
  buffer->add(rec("A"));
  buffer->add(rec("B"));
  takeCalls();
  buffer->redo();  // nothing after current
  buffer->undo();
  buffer->undo();
  buffer->undo();  // nothing applied
  EXPECT_EQ(buffer->current(), -1);
  EXPECT_EQ(buffer->undoDescription(), "");
  EXPECT_EQ(buffer->redoDescription(), "A");
  buffer->redo();
  EXPECT_EQ(buffer->undoDescription(), "A");
  EXPECT_EQ(buffer->redoDescription(), "B");
  buffer->redo();
  buffer->redo();
  EXPECT_EQ(takeCalls(), Calls({"undo B", "undo A", "redo A", "redo B"}));
  EXPECT_EQ(buffer->current(), 1);
}

TEST_F(UndoBufferTest, LevelsLimitKeepsTheNewestAndMovesTheSavePointToTheBase) {
  auto buffer = make(-1, 2);
  buffer->add(rec("A"));
  buffer->markSaved();
  buffer->add(rec("B"));
  buffer->add(rec("C"));
  EXPECT_EQ(descriptions(*buffer), std::vector<std::string>({"B", "C"}));
  EXPECT_EQ(buffer->current(), 1);
  EXPECT_EQ(buffer->saved(), -1);
  EXPECT_EQ(buffer->totalSize(), 20);
  EXPECT_EQ(takeCalls(), Calls({"redo A", "redo B", "redo C", "delete A"}));
  // The base state now holds A: undoing both records returns to the save.
  EXPECT_TRUE(buffer->isDirty());
  buffer->undo();
  buffer->undo();
  EXPECT_FALSE(buffer->isDirty());
  EXPECT_FALSE(buffer->savedStateLost());
}

TEST_F(UndoBufferTest, AddAfterUndosDropsTheRedoHistory) {
  auto buffer = make();
  buffer->add(rec("A", true, 1));
  buffer->add(rec("B", true, 2));
  buffer->add(rec("C", true, 4));
  buffer->undo();
  buffer->undo();
  takeCalls();
  buffer->add(rec("D", true, 8));
  EXPECT_EQ(takeCalls(), Calls({"redo D", "delete C", "delete B"}));
  EXPECT_EQ(descriptions(*buffer), std::vector<std::string>({"A", "D"}));
  EXPECT_EQ(buffer->current(), 1);
  EXPECT_EQ(buffer->totalSize(), 9);
  buffer->redo();
  EXPECT_TRUE(takeCalls().empty());
  EXPECT_EQ(buffer->redoDescription(), "");
}

// Records 0..3, saved and current placed by undoing; whether the buffer is
// dirty depends only on the records between the two states.
TEST_F(UndoBufferTest, DirtyWhenARecordBetweenSavedAndCurrentChangesTheDocument) {
  struct Case {
    bool changes[4];
    std::int32_t saved;
    std::int32_t current;
    bool dirty;
  };
  const Case cases[] = {
      // saved = 3, current = 1: records 2 and 3 decide.
      {{true, true, false, false}, 3, 1, false},
      {{false, false, true, false}, 3, 1, true},
      {{false, false, false, true}, 3, 1, true},
      {{true, true, true, true}, 3, 1, true},
      // saved = 1, current = 3: the same records, the other way round.
      {{true, true, false, false}, 1, 3, false},
      {{true, true, false, true}, 1, 3, true},
      // saved = -1 (before all records), current = 1: records 0 and 1.
      {{false, false, true, true}, -1, 1, false},
      {{false, true, true, true}, -1, 1, true},
      // saved = current: clean whatever the records.
      {{true, true, true, true}, 2, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "saved " << c.saved << " current " << c.current << " changes "
                                    << c.changes[0] << c.changes[1] << c.changes[2] << c.changes[3]);
    auto buffer = make();
    const char* names[] = {"0", "1", "2", "3"};
    for (int i = 0; i < 4; ++i) buffer->add(rec(names[i], c.changes[i]));
    while (buffer->current() > c.saved) buffer->undo();
    buffer->markSaved();
    while (buffer->current() < c.current) buffer->redo();
    while (buffer->current() > c.current) buffer->undo();
    ASSERT_EQ(buffer->saved(), c.saved);
    ASSERT_EQ(buffer->current(), c.current);
    EXPECT_EQ(buffer->isDirty(), c.dirty);
  }
}

TEST_F(UndoBufferTest, RecordsThatLeaveTheDocumentAloneNeverMakeItDirty) {
  auto buffer = make(-1, 3);
  for (const char* name : {"view 1", "view 2", "view 3", "view 4", "view 5"}) buffer->add(rec(name, false));
  buffer->undoGroup();
  buffer->undo();
  buffer->markSaved();
  buffer->add(rec("view 6", false));
  buffer->undo();
  buffer->undo();
  buffer->undo();
  buffer->redoGroup();
  buffer->redo();
  buffer->setMaximumLevels(1);
  buffer->undo();
  buffer->setMaximumSize(0);
  EXPECT_FALSE(buffer->isDirty());
  EXPECT_FALSE(buffer->savedStateLost());
  EXPECT_TRUE(journal.notices.empty());
}

TEST_F(UndoBufferTest, GroupsAreNeighboursWithTheSameDescription) {
  auto buffer = make();
  buffer->add(rec("Move"));
  buffer->add(rec("Move"));
  buffer->add(rec("Paint"));
  takeCalls();
  buffer->undoGroup();
  EXPECT_EQ(takeCalls(), Calls({"undo Paint"}));
  EXPECT_EQ(buffer->current(), 1);
  buffer->undoGroup();
  EXPECT_EQ(takeCalls(), Calls({"undo Move", "undo Move"}));
  EXPECT_EQ(buffer->current(), -1);
  buffer->undoGroup();  // at the start of the history
  EXPECT_TRUE(takeCalls().empty());
  buffer->redoGroup();
  EXPECT_EQ(takeCalls(), Calls({"redo Move", "redo Move"}));
  EXPECT_EQ(buffer->current(), 1);
  buffer->redoGroup();
  buffer->redoGroup();  // at the end of the history
  EXPECT_EQ(takeCalls(), Calls({"redo Paint"}));
  EXPECT_EQ(buffer->current(), 2);
}

TEST_F(UndoBufferTest, GroupTextsCompareExactly) {
  auto buffer = make();
  buffer->add(rec("move"));
  buffer->add(rec("Move"));
  buffer->add(rec("Move "));
  takeCalls();
  String::caseSensitive--;  // even while comparisons elsewhere ignore case
  buffer->undoGroup();
  buffer->undoGroup();
  String::caseSensitive++;
  EXPECT_EQ(takeCalls(), Calls({"undo Move ", "undo Move"}));
}

TEST_F(UndoBufferTest, SizeLimitDropsTheOldestRecords) {
  struct Case {
    std::int32_t limit;
    std::vector<std::string> kept;
    std::int32_t total;
  };
  const Case cases[] = {
      {-1, {"A", "B", "C"}, 60},
      {60, {"A", "B", "C"}, 60},
      {59, {"B", "C"}, 50},
      {35, {"C"}, 30},
      {29, {}, 0},
      {0, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    auto buffer = make();
    buffer->add(rec("A", true, 10));
    buffer->add(rec("B", true, 20));
    buffer->add(rec("C", true, 30));
    buffer->setMaximumSize(c.limit);
    EXPECT_EQ(buffer->maximumSize(), c.limit);
    EXPECT_EQ(descriptions(*buffer), c.kept);
    EXPECT_EQ(buffer->totalSize(), c.total);
    EXPECT_EQ(buffer->current(), static_cast<std::int32_t>(c.kept.size()) - 1);
  }
  // Added records obey the limit too.
  auto buffer = make(25);
  buffer->add(rec("A", true, 10));
  buffer->add(rec("B", true, 10));
  buffer->add(rec("C", true, 10));
  EXPECT_EQ(descriptions(*buffer), std::vector<std::string>({"B", "C"}));
  buffer->add(rec("D", true, 40));
  EXPECT_EQ(buffer->recordCount(), 0);
  EXPECT_EQ(buffer->totalSize(), 0);
}

// Sizes at the ends of their range: the total of many large records passes
// what an int counts, and a record that reports a negative size holds
// nothing rather than making room for the others.
TEST_F(UndoBufferTest, SizeTotalAtTheEndsOfTheRange) {
  constexpr std::int32_t largest = std::numeric_limits<std::int32_t>::max();
  struct Case {
    std::int32_t sizes[3];
    std::int64_t total;  // with no limit
    std::int32_t limit;
    std::vector<std::string> kept;
    std::int64_t totalKept;
  };
  const Case cases[] = {
      {{1000000000, 1000000000, 1000000000}, 3000000000, 1500000000, {"C"}, 1000000000},
      {{largest, largest, 1}, 2 * std::int64_t{largest} + 1, largest, {"C"}, 1},
      {{largest, largest, largest}, 3 * std::int64_t{largest}, largest, {"C"}, largest},
      {{-100, 50, 10}, 60, 40, {"C"}, 10},
      {{-100, -100, 10}, 10, 5, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.sizes));
    auto buffer = make();
    buffer->add(rec("A", true, c.sizes[0]));
    buffer->add(rec("B", true, c.sizes[1]));
    buffer->add(rec("C", true, c.sizes[2]));
    EXPECT_EQ(buffer->totalSize(), c.total);
    buffer->setMaximumSize(c.limit);
    EXPECT_EQ(descriptions(*buffer), c.kept);
    EXPECT_EQ(buffer->totalSize(), c.totalKept);
  }
}

TEST_F(UndoBufferTest, OneNoticePerChangeCarryingTheNewState) {
  auto buffer = make();
  struct Step {
    const char* what;
    void (*run)(UndoBufferTest&, UndoBuffer&);
    Notices notices;
  };
  const Step steps[] = {
      {"add A", [](UndoBufferTest& t, UndoBuffer& b) { b.add(t.rec("A")); }, {true}},
      {"add B", [](UndoBufferTest& t, UndoBuffer& b) { b.add(t.rec("B")); }, {}},
      {"save", [](UndoBufferTest&, UndoBuffer& b) { b.markSaved(); }, {false}},
      {"save again", [](UndoBufferTest&, UndoBuffer& b) { b.markSaved(); }, {}},
      {"undo", [](UndoBufferTest&, UndoBuffer& b) { b.undo(); }, {true}},
      {"undo", [](UndoBufferTest&, UndoBuffer& b) { b.undo(); }, {}},
      {"redo group", [](UndoBufferTest&, UndoBuffer& b) { b.redoGroup(); }, {}},  // A only
      {"redo", [](UndoBufferTest&, UndoBuffer& b) { b.redo(); }, {false}},
      {"add view", [](UndoBufferTest& t, UndoBuffer& b) { b.add(t.rec("view", false)); }, {}},
      {"add C", [](UndoBufferTest& t, UndoBuffer& b) { b.add(t.rec("C")); }, {true}},
      {"undo group", [](UndoBufferTest&, UndoBuffer& b) { b.undoGroup(); }, {false}},
      {"undo group", [](UndoBufferTest&, UndoBuffer& b) { b.undoGroup(); }, {}},
      {"undo past the save", [](UndoBufferTest&, UndoBuffer& b) { b.undo(); }, {true}},
      {"clear strict", [](UndoBufferTest&, UndoBuffer& b) { b.clear(true); }, {}},
      {"clear", [](UndoBufferTest&, UndoBuffer& b) { b.clear(false); }, {false}},
      {"clear strict", [](UndoBufferTest&, UndoBuffer& b) { b.clear(true); }, {true}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.run(*this, *buffer);
    EXPECT_EQ(takeNotices(), step.notices);
  }
  for (const UndoBuffer* sender : journal.noticeBuffers) EXPECT_EQ(sender, buffer.get());
}

TEST_F(UndoBufferTest, NoticeReachesTheListenerInsideTheCall) {
  auto buffer = make();
  buffer->add(rec("A"));
  // Nothing was queued for a later flush.
  EXPECT_EQ(journal.notices, Notices({true}));
  EXPECT_EQ(eventManager.deferredCount(), 0u);
}

TEST_F(UndoBufferTest, StrictClearStaysDirtyUntilAnAppliedRecordIsSaved) {
  auto buffer = make();
  buffer->clear(true);
  EXPECT_TRUE(buffer->isStrict());
  EXPECT_TRUE(buffer->isDirty());  // nothing applied counts as dirty
  buffer->markSaved();
  EXPECT_TRUE(buffer->isDirty());  // saved with no record applied: still dirty
  buffer->add(rec("view", false));
  EXPECT_TRUE(buffer->isDirty());  // every record counts in a strict buffer
  buffer->markSaved();
  EXPECT_FALSE(buffer->isDirty());
  buffer->add(rec("view 2", false));
  EXPECT_TRUE(buffer->isDirty());
  buffer->undo();
  EXPECT_FALSE(buffer->isDirty());
  buffer->undo();
  EXPECT_TRUE(buffer->isDirty());
  EXPECT_EQ(takeNotices(), Notices({true, false, true, false, true}));

  // A plain clear forgets the strict rule.
  buffer->clear();  // without argument: strict
  EXPECT_TRUE(buffer->isStrict());
  buffer->clear(false);
  EXPECT_FALSE(buffer->isStrict());
  EXPECT_FALSE(buffer->isDirty());
  EXPECT_EQ(buffer->recordCount(), 0);
  EXPECT_EQ(buffer->totalSize(), 0);
}

TEST_F(UndoBufferTest, DestructionClearsAndLeavesTheListener) {
  auto dirty = make();
  dirty->add(rec("A"));
  auto clean = make();
  clean->add(rec("B", false));
  takeNotices();
  takeCalls();
  EXPECT_EQ(listener.callbackCount(), 2);

  clean.reset();
  EXPECT_EQ(takeCalls(), Calls({"delete B"}));
  EXPECT_TRUE(takeNotices().empty());
  // A buffer that dies dirty announces the cleared state.
  const UndoBuffer* sender = dirty.get();
  dirty.reset();
  EXPECT_EQ(takeCalls(), Calls({"delete A"}));
  EXPECT_EQ(takeNotices(), Notices({false}));
  EXPECT_EQ(journal.noticeBuffers.back(), sender);
  EXPECT_EQ(listener.callbackCount(), 0);
}

TEST_F(UndoBufferTest, ListenerThatDiedFirstIsNotCalled) {
  auto other = std::make_unique<Listener>(journal);
  auto buffer = std::make_unique<UndoBuffer>(other->callback());
  other.reset();
  buffer->add(rec("A"));
  buffer.reset();
  UndoBuffer silent{EventCallback()};
  silent.add(rec("B"));
  EXPECT_TRUE(silent.isDirty());
  EXPECT_TRUE(journal.notices.empty());
}

// The save point must not be taken for reachable once the records leading
// back to it are gone; otherwise an editor would close unsaved work without
// asking.
TEST_F(UndoBufferTest, SaveStateDroppedByTheLevelsLimitStaysDirty) {
  auto buffer = make(-1, 2);
  buffer->add(rec("A"));
  buffer->add(rec("B"));
  buffer->add(rec("C"));  // A, which the unsaved base lacks, is gone
  EXPECT_TRUE(buffer->savedStateLost());
  buffer->undo();
  buffer->undo();
  EXPECT_EQ(buffer->current(), -1);
  EXPECT_EQ(buffer->saved(), -1);
  EXPECT_TRUE(buffer->isDirty());
  buffer->markSaved();
  EXPECT_FALSE(buffer->isDirty());
  EXPECT_EQ(takeNotices(), Notices({true, false}));

  // With no levels at all every edit leaves the history at once.
  auto none = make(-1, 0);
  none->add(rec("A"));
  EXPECT_EQ(none->recordCount(), 0);
  EXPECT_TRUE(none->isDirty());
  // An edit that leaves the document alone keeps it clean.
  auto view = make(-1, 0);
  view->add(rec("view", false));
  EXPECT_FALSE(view->isDirty());
}

TEST_F(UndoBufferTest, SaveStateInTheDroppedRedoHistory) {
  struct Case {
    bool undoneChanges;  // whether B and C change the document
    bool dirtyAtBase;    // after adding D and undoing everything
    bool dirtyAtA;       // after adding D and undoing D
  };
  const Case cases[] = {{true, true, true}, {false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.undoneChanges);
    auto buffer = make();
    buffer->add(rec("A"));
    buffer->add(rec("B", c.undoneChanges));
    buffer->add(rec("C", c.undoneChanges));
    buffer->markSaved();
    buffer->undo();
    buffer->undo();
    buffer->add(rec("D"));
    EXPECT_TRUE(buffer->isDirty());
    buffer->undo();
    EXPECT_EQ(buffer->isDirty(), c.dirtyAtA);
    buffer->undo();
    EXPECT_EQ(buffer->isDirty(), c.dirtyAtBase);
  }
}

TEST_F(UndoBufferTest, LoweringLimitsWithNothingAppliedDropsTheFarEndOfTheRedoHistory) {
  auto buffer = make();
  buffer->add(rec("A", true, 10));
  buffer->add(rec("B", true, 10));
  buffer->add(rec("C", true, 10));
  buffer->undo();
  buffer->undo();  // A applied
  takeCalls();
  buffer->setMaximumLevels(1);
  // B and C were not applied: A is dropped into the base, then only the
  // redo end can go.
  EXPECT_EQ(takeCalls(), Calls({"delete A", "delete C"}));
  EXPECT_EQ(descriptions(*buffer), std::vector<std::string>({"B"}));
  EXPECT_EQ(buffer->current(), -1);
  EXPECT_EQ(buffer->totalSize(), 10);
  buffer->redo();
  EXPECT_EQ(takeCalls(), Calls({"redo B"}));

  auto sized = make();
  sized->add(rec("A", true, 10));
  sized->add(rec("B", true, 20));
  sized->undo();
  sized->undo();
  takeCalls();
  sized->setMaximumSize(15);
  EXPECT_EQ(takeCalls(), Calls({"delete B"}));
  EXPECT_EQ(descriptions(*sized), std::vector<std::string>({"A"}));
  EXPECT_FALSE(sized->isDirty());  // the document is still the saved base
}

// A record whose undo makes the editor edit the history, as undoing an edit
// may: the hook runs inside the record's undo, and the record goes on after
// it ("after").
class HookedRecord : public TestRecord {
 public:
  HookedRecord(Journal& journal, std::string text, std::function<void()> hook)
      : TestRecord(journal, text), journal_(journal), text_(std::move(text)), hook_(std::move(hook)) {}
  void undo() override {
    TestRecord::undo();
    hook_();
    journal_.calls.push_back("after " + text_);
  }

 private:
  Journal& journal_;
  std::string text_;
  std::function<void()> hook_;
};

TEST_F(UndoBufferTest, RecordThatEditsTheHistoryWhileItIsUndone) {
  struct Case {
    const char* name;
    void (UndoBuffer::*step)();
    bool hookAdds;  // else it clears the history
    Calls calls;
    std::vector<std::string> left;
    std::int32_t current;
  };
  const Case cases[] = {
      // The record and everything else leave, once its undo has returned.
      {"undo clears",
       &UndoBuffer::undo,
       false,
       {"undo Move", "after Move", "delete Move", "delete Move"},
       {},
       -1},
      // The new edit ends the redo history, which now holds the record.
      {"undo adds",
       &UndoBuffer::undo,
       true,
       {"undo Move", "redo Move", "after Move", "delete Move"},
       {"Move", "Move"},
       1},
      // The group stops at the new edit instead of undoing it, or the record
      // again.
      {"group undo adds",
       &UndoBuffer::undoGroup,
       true,
       {"undo Move", "redo Move", "after Move", "delete Move"},
       {"Move", "Move"},
       1},
      {"group undo clears",
       &UndoBuffer::undoGroup,
       false,
       {"undo Move", "after Move", "delete Move", "delete Move"},
       {},
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    takeNotices();  // the last case's buffer said goodbye
    auto buffer = make();
    UndoBuffer& history = *buffer;
    const bool adds = c.hookAdds;
    buffer->add(rec("Move"));
    buffer->add(new HookedRecord(journal, "Move", [this, &history, adds] {
      if (adds) {
        history.add(rec("Move"));
      } else {
        history.clear(false);
      }
    }));
    takeCalls();
    (history.*c.step)();
    EXPECT_EQ(takeCalls(), c.calls);
    EXPECT_EQ(descriptions(history), c.left);
    EXPECT_EQ(history.current(), c.current);
    // The history still works from there.
    history.redo();
    history.add(rec("Paint"));
    EXPECT_EQ(history.undoDescription(), "Paint");
    EXPECT_EQ(history.current(), history.recordCount() - 1);
    takeCalls();
  }
}

// A record may own what its edit made (an entity it created, held while the
// edit is undone): deleting the record deletes that too, and the editor,
// told of it, refreshes its Undo and Redo items from the buffer.
class WatchedRecord : public TestRecord {
 public:
  WatchedRecord(Journal& journal, std::string text, std::function<void()> onDelete)
      : TestRecord(journal, std::move(text)), onDelete_(std::move(onDelete)) {}
  ~WatchedRecord() override { onDelete_(); }

 private:
  std::function<void()> onDelete_;
};

// What the editor reads then is the buffer as the clear leaves it, not one
// still listing the records being deleted.
TEST_F(UndoBufferTest, ARecordDeletedByAClearFindsTheHistoryEmpty) {
  struct Case {
    const char* name;
    std::function<void(std::unique_ptr<UndoBuffer>&)> end;
  };
  const Case cases[] = {
      {"clear", [](std::unique_ptr<UndoBuffer>& b) { b->clear(false); }},
      {"strict clear", [](std::unique_ptr<UndoBuffer>& b) { b->clear(); }},
      {"destruction", [](std::unique_ptr<UndoBuffer>& b) { b.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto buffer = make();
    const UndoBuffer* history = buffer.get();
    std::vector<std::string> seen;
    auto look = [&seen, history] {
      seen.push_back(std::string(history->undoDescription().text()) + "|" +
                     history->redoDescription().text() + "|" + std::to_string(history->recordCount()));
    };
    buffer->add(rec("Move"));
    buffer->add(new WatchedRecord(journal, "Paint", look));
    buffer->add(new WatchedRecord(journal, "Cut", look));
    buffer->undo();  // Cut waits to be redone
    c.end(buffer);
    EXPECT_EQ(seen, std::vector<std::string>({"||0", "||0"}));
    takeCalls();
    takeNotices();
  }
}

// A record whose step fails with an exception, as an edit that reads a file
// may.
class FailingRecord : public TestRecord {
 public:
  using TestRecord::TestRecord;
  void redo() override {
    TestRecord::redo();
    if (failRedo) throw std::runtime_error("redo failed");
  }
  void undo() override {
    TestRecord::undo();
    if (failUndo) throw std::runtime_error("undo failed");
  }
  bool failRedo = false;
  bool failUndo = false;
};

// A record whose undo edits the history runs a whole operation inside the
// outer one. The listener still hears each change once, and its last notice
// is the buffer's state.
TEST_F(UndoBufferTest, NoticesStayOnePerChangeWhenARecordEditsTheHistory) {
  struct Case {
    const char* name;
    bool groupUndo;
    bool saveBefore;  // save after the first record
    bool hookAdds;    // else the hook marks the document saved
  };
  const Case cases[] = {
      // The hook's edit announces "dirty", which the outer undo had already
      // heard before it began.
      {"undo that adds", false, true, true},
      // The hook's save announces "clean"; the group then goes on past the
      // new save point, which makes the document dirty again.
      {"group undo that saves", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    takeNotices();  // the last case's buffer said goodbye
    auto buffer = make();
    UndoBuffer& history = *buffer;
    const bool adds = c.hookAdds;
    buffer->add(rec("Move"));
    if (c.saveBefore) buffer->markSaved();
    buffer->add(new HookedRecord(journal, "Move", [this, &history, adds] {
      if (adds) {
        history.add(rec("Paint"));
      } else {
        history.markSaved();
      }
    }));
    if (c.groupUndo) {
      history.undoGroup();
    } else {
      history.undo();
    }
    const Notices notices = takeNotices();
    ASSERT_FALSE(notices.empty());
    EXPECT_TRUE(notices.front());  // from clean
    for (std::size_t i = 1; i < notices.size(); ++i) EXPECT_NE(notices[i], notices[i - 1]) << i;
    EXPECT_EQ(notices.back(), history.isDirty());
    EXPECT_TRUE(history.isDirty());
    takeCalls();
  }
}

// After a step has thrown, the records that leave the history are deleted as
// they leave, not kept until the buffer dies: the limits still bound the
// memory the history holds.
TEST_F(UndoBufferTest, RecordsLeavingAfterAFailedStepAreDeletedAtOnce) {
  struct Case {
    const char* name;
    std::function<void(UndoBuffer&, FailingRecord*)> fail;
    Calls calls;  // of the two adds that follow
  };
  const Case cases[] = {
      // The failed record never joined the history and is gone already.
      {"add",
       [](UndoBuffer& b, FailingRecord* f) {
         f->failRedo = true;
         EXPECT_THROW(b.add(f), std::runtime_error);
       },
       {"redo A", "redo B", "delete A"}},
      {"undo",
       [](UndoBuffer& b, FailingRecord* f) {
         b.add(f);
         f->failUndo = true;
         EXPECT_THROW(b.undo(), std::runtime_error);
       },
       {"redo A", "delete F", "redo B", "delete A"}},
      {"redo",
       [](UndoBuffer& b, FailingRecord* f) {
         b.add(f);
         b.undo();
         f->failRedo = true;
         EXPECT_THROW(b.redo(), std::runtime_error);
       },
       {"redo A", "delete F", "redo B", "delete A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto buffer = make(UndoBuffer::noLimit, 1);
    c.fail(*buffer, new FailingRecord(journal, "F"));
    takeCalls();
    buffer->add(rec("A"));
    buffer->add(rec("B"));
    EXPECT_EQ(takeCalls(), c.calls);
    buffer.reset();
    EXPECT_EQ(takeCalls(), Calls({"delete B"}));
  }
}

}  // namespace
