/*
 * Exercises the global event manager: type registration, subscription, the queue of deferred
 * deliveries and the polling of devices. A post normally queues one copy of the event for each
 * listener, and _flushEvents() later runs those deliveries in order; a display change is instead
 * delivered inside the post. Recorders write what they hear to the fixture's log, while
 * CountedEvent::live shows whether the queued copies are freed. Since the manager is shared by the
 * tests, each one has to leave it without listeners or queued deliveries of its own.
 */
#include "engine/event/event_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>

#include "engine/event/display_events.h"
#include "engine/event/input_events.h"
#include "tests/engine/event/event_test_support.h"

namespace event_test {

EVENT_TYPE_DEFINE(CountedEvent, "test counted")
int CountedEvent::live = 0;

namespace {

class EventManagerTest : public ::testing::Test {
 protected:
  // The queue is emptied before the count is read, because copies still waiting there would count
  // as live. The log is a fixture member, so it outlives the recorders that test bodies create
  // with a pointer to it.
  void TearDown() override {
    eventManager.destroy();
    EXPECT_EQ(CountedEvent::live, 0);
  }
  std::vector<Delivery> log;
};

// Needs no fixture, as it only registers types and posts nothing.
TEST(EventTypes, IndexesFromZeroInRegistrationOrder) {
  const std::int32_t types[] = {
      KeyPressEvent::staticType(),   KeyReleaseEvent::staticType(),    MouseMoveEvent::staticType(),
      MousePressEvent::staticType(), MouseReleaseEvent::staticType(),  MouseDoubleEvent::staticType(),
      MouseWheelEvent::staticType(), DisplayChangeEvent::staticType(), DisplayCloseEvent::staticType(),
      CountedEvent::staticType(),
  };
  const char* names[] = {"key press",    "key release", "mouse move",     "mouse press",   "mouse release",
                         "mouse double", "mouse wheel", "display change", "display close", "test counted"};
  std::int32_t count = eventTypeCount();
  std::set<std::int32_t> seen;
  for (std::size_t i = 0; i < std::size(types); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_GE(types[i], 0);
    EXPECT_LT(types[i], count);
    // insert() reports false for a value already in the set, so this fails if two types share an
    // index.
    EXPECT_TRUE(seen.insert(types[i]).second);
    EXPECT_EQ(eventTypeName(types[i]), names[i]);
  }
  // The types were registered at program start: the first of them has index 0.
  EXPECT_EQ(*seen.begin(), 0);
  // A new type gets the old count as its index. If count were 10, the two calls would return 10
  // and 11, the new count would be 12, and index 12 would be the first one out of range. The
  // expected values are relative to count because it is read afresh at the start of the test.
  EXPECT_EQ(registerEventType("test fresh"), count);
  EXPECT_EQ(registerEventType("test fresh"), count + 1);  // no duplicate test
  EXPECT_EQ(eventTypeCount(), count + 2);
  EXPECT_EQ(eventTypeName(-1), "");
  EXPECT_EQ(eventTypeName(count + 2), "");
}

TEST_F(EventManagerTest, OutOfRangeTypeIndexIsIgnored) {
  Recorder r(1, &log);
  // One index below the range, the first one past its end, and the largest 32-bit value.
  const std::int32_t bad[] = {-1, eventTypeCount(), 0x7FFFFFFF};
  for (std::int32_t index : bad) {
    SCOPED_TRACE(index);
    eventManager.addListener(EventCallback(&r, &Recorder::onAny), index);
    eventManager.removeListener(EventCallback(&r, &Recorder::onAny), index);
    eventManager.removeListenersOf(&r, index);
    eventManager.postEvent(RawEvent(index));
    EXPECT_EQ(eventManager.deferredCount(), 0u);
  }
  EXPECT_FALSE(eventManager._flushEvents());
  EXPECT_TRUE(log.empty());
  // The refused subscriptions kept no callback, and the temporaries made for the calls are gone,
  // so nothing is listed with r.
  EXPECT_EQ(r.callbackCount(), 0);
}

TEST_F(EventManagerTest, PostQueuesOneCopyPerListenerInSubscriptionOrder) {
  Recorder a(1, &log), b(2, &log), c(3, &log);
  // The subscription order 2, 1, 3 differs from the order of the ids, so sorting by id could not
  // pass for it.
  eventManager.addListener(b.counted(), CountedEvent::staticType());
  eventManager.addListener(a.counted(), CountedEvent::staticType());
  eventManager.addListener(c.counted(), CountedEvent::staticType());

  auto posted = std::make_unique<CountedEvent>(7);
  // Kept only to compare addresses; it is not followed once the event is gone. The copies are made
  // while the original still exists, so none of them can share its address.
  const Event* original = posted.get();
  eventManager.postEvent(*posted);
  posted.reset();  // the poster's event may go right after the post
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(eventManager.deferredCount(), 3u);
  // The original is already destroyed, so the three live events are the queued copies, one for
  // each listener.
  EXPECT_EQ(CountedEvent::live, 3);

  EXPECT_TRUE(eventManager._flushEvents());
  ASSERT_EQ(log.size(), 3u);
  const int order[] = {2, 1, 3};
  std::set<const Event*> copies;
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(log[i].handler, order[i]);
    EXPECT_EQ(log[i].payload, 7);
    EXPECT_NE(log[i].event, original);
    copies.insert(log[i].event);
  }
  EXPECT_EQ(CountedEvent::live, 0);
  EXPECT_EQ(eventManager.deferredCount(), 0u);
  eventManager.removeAllListeners(&a);
  eventManager.removeAllListeners(&b);
  eventManager.removeAllListeners(&c);
}

// Throws from every delivery it is given.
struct Thrower : EventHandler {
  void onCounted(const CountedEvent&) { throw std::runtime_error("listener failed"); }
  EventCallback counted() { return EventCallback(this, &Thrower::onCounted); }
};

// The exception leaves the flush, but not with the copy the listener was
// given: that goes with its delivery, and the deliveries after it wait for
// the next flush with their own.
TEST_F(EventManagerTest, AListenerThatThrowsTakesNoCopyAlong) {
  // Subscribed first, so its delivery fails while the recorder's is still waiting behind it.
  Thrower thrower;
  Recorder after(2, &log);
  eventManager.addListener(thrower.counted(), CountedEvent::staticType());
  eventManager.addListener(after.counted(), CountedEvent::staticType());
  eventManager.postEvent(CountedEvent(7));
  EXPECT_EQ(CountedEvent::live, 2);

  EXPECT_THROW(eventManager._flushEvents(), std::runtime_error);
  // Of the two copies, the one given to the thrower is freed as the exception passes, and the
  // other stays with its queued delivery.
  EXPECT_EQ(CountedEvent::live, 1);
  EXPECT_EQ(eventManager.deferredCount(), 1u);
  EXPECT_TRUE(log.empty());

  EXPECT_TRUE(eventManager._flushEvents());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].handler, 2);
  EXPECT_EQ(log[0].payload, 7);
  EXPECT_EQ(CountedEvent::live, 0);
  eventManager.removeAllListeners(&thrower);
  eventManager.removeAllListeners(&after);
}

// Posts a follow-up the first time it hears an event.
struct Chainer : Recorder {
  using Recorder::Recorder;
  // Logs the event, then posts one with the payload raised by one while it is below 3. A first
  // payload of 1 therefore gives 1, 2 and 3 and then stops.
  void onChain(const CountedEvent& e) {
    log->push_back({id, e.payload, &e});
    if (e.payload < 3) eventManager.postEvent(CountedEvent(e.payload + 1));
  }
};

TEST_F(EventManagerTest, PostDuringFlushRunsInTheSameFlush) {
  Chainer chainer(1, &log);
  eventManager.addListener(EventCallback(&chainer, &Chainer::onChain), CountedEvent::staticType());
  eventManager.postEvent(CountedEvent(1));
  // The two follow-ups join the queue while it is being flushed. The three deliveries stay well
  // below the budget of 2 * 1 + 40 = 42, so a single flush runs them all.
  EXPECT_TRUE(eventManager._flushEvents());
  ASSERT_EQ(log.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(log[static_cast<std::size_t>(i)].payload, i + 1);
  EXPECT_EQ(eventManager.deferredCount(), 0u);
}

// Every delivery breeds another.
struct Spammer : EventHandler {
  int deliveries = 0;
  // Sends straight to itself without a subscription. Each delivery takes one entry off the queue
  // and adds one, so the queue never gets shorter and only the budget ends the flush.
  void onEvent(const CountedEvent& e) {
    ++deliveries;
    EventCallback(this, &Spammer::onEvent).send(e);
  }
};

TEST_F(EventManagerTest, FlushBudgetIsTwiceTheQueuePlusForty) {
  struct Case {
    int queued;
    bool spam;
    int deliveries;
    std::size_t warnings;
  };
  // The budget is fixed by the queue length at the start of the flush. With 30 quiet deliveries it
  // would be 100, so all 30 run and none is left to warn about.
  const Case cases[] = {
      {5, true, 50, 1},  // 2 * 5 + 40
      {0, true, 0, 0},   // nothing queued: nothing runs
      {1, true, 42, 1},
      {30, false, 30, 0},  // no spamming: everything runs, no warning
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queued);
    // Made anew for each case, since the count of texts is compared with the warnings of that case
    // alone.
    ReportCapture warnings(warningRecord);
    Spammer spammer;
    Recorder quiet(1, &log);
    for (int i = 0; i < c.queued; ++i) {
      if (c.spam) {
        EventCallback(&spammer, &Spammer::onEvent).send(CountedEvent(i));
      } else {
        quiet.counted().send(CountedEvent(i));
      }
    }
    // Removes what the quiet recorder logged in an earlier case; the deliveries queued just above
    // have not run yet.
    log.clear();
    eventManager._flushEvents();
    int ran = c.spam ? spammer.deliveries : static_cast<int>(log.size());
    EXPECT_EQ(ran, c.deliveries);
    ASSERT_EQ(ReportCapture::texts().size(), c.warnings);
    if (c.warnings) {
      EXPECT_EQ(ReportCapture::texts()[0],
                "event_manager(293): warning: Something nasty in the defered list is spamming\n");
      // The rest waits for the next flush.
      EXPECT_EQ(eventManager.deferredCount(), static_cast<std::size_t>(c.queued));
    }
    // Drops the deliveries the spammer left behind. They would stay queued even after their
    // handler died, and would raise the next case's budget and break the case that expects an
    // empty queue.
    eventManager.destroy();
  }
}

// Each delivery breeds another until its count of offspring is spent.
struct Breeder : EventHandler {
  int offspring = 0;
  int deliveries = 0;
  // The counter is tested before it is lowered, so a start value of n gives n further sends and n
  // + 1 deliveries in all.
  void onEvent(const CountedEvent& e) {
    ++deliveries;
    if (offspring-- > 0) EventCallback(this, &Breeder::onEvent).send(e);
  }
};

// The warning tells of deliveries left for the next flush: a queue that
// empties with the budget's last delivery left none.
TEST_F(EventManagerTest, FlushWarnsOnlyWhenDeliveriesAreLeftOver) {
  struct Case {
    int deliveries;  // in all, from one queued delivery and a budget of 2 * 1 + 40
    std::size_t warnings;
    std::size_t left;
  };
  // These sit around the budget of 42: one below it, exactly on it with nothing left over, and one
  // above it, where a single delivery remains and the warning is due.
  const Case cases[] = {{41, 0, 0}, {42, 0, 0}, {43, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deliveries);
    ReportCapture warnings(warningRecord);
    Breeder breeder;
    // The delivery queued by hand counts too, so 43 deliveries need 42 offspring.
    breeder.offspring = c.deliveries - 1;
    EventCallback(&breeder, &Breeder::onEvent).send(CountedEvent(0));
    eventManager._flushEvents();
    EXPECT_EQ(breeder.deliveries, std::min(c.deliveries, 42));
    EXPECT_EQ(ReportCapture::texts().size(), c.warnings);
    EXPECT_EQ(eventManager.deferredCount(), c.left);
    eventManager.destroy();
  }
}

TEST_F(EventManagerTest, DeadHandlerDeliveryIsDroppedAndItsCopyDeleted) {
  auto doomed = std::make_unique<Recorder>(1, &log);
  Recorder survivor(2, &log);
  eventManager.addListener(doomed->counted(), CountedEvent::staticType());
  eventManager.addListener(survivor.counted(), CountedEvent::staticType());
  eventManager.postEvent(CountedEvent(5));
  EXPECT_EQ(CountedEvent::live, 2);
  // Destroying the handler empties the callback inside the queued delivery but doesn't take the
  // delivery out. The count stays at 2 until the flush drops it and frees its copy.
  doomed.reset();
  EXPECT_EQ(eventManager.deferredCount(), 2u);
  EXPECT_TRUE(eventManager._flushEvents());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].handler, 2);
  EXPECT_EQ(CountedEvent::live, 0);

  // The dead handler also left the listeners: a new post queues one delivery.
  eventManager.postEvent(CountedEvent(6));
  EXPECT_EQ(eventManager.deferredCount(), 1u);
  eventManager.removeAllListeners(&survivor);
}

TEST_F(EventManagerTest, DisplayChangeIsDeliveredInsideThePost) {
  struct Watcher : EventHandler {
    std::vector<Display*> seen;
    void onChange(const DisplayChangeEvent& e) { seen.push_back(e.display); }
  } watcher;
  eventManager.addListener(EventCallback(&watcher, &Watcher::onChange), DisplayChangeEvent::staticType());
  // A made-up address that the test only compares, to show that the event carries the pointer
  // through unchanged.
  auto* display = reinterpret_cast<Display*>(0x1234);
  eventManager.postEvent(DisplayChangeEvent(display));
  ASSERT_EQ(watcher.seen.size(), 1u);
  EXPECT_EQ(watcher.seen[0], display);
  EXPECT_EQ(eventManager.deferredCount(), 0u);
  // The post left nothing in the queue, so the flush has no work and the watcher isn't called a
  // second time.
  EXPECT_FALSE(eventManager._flushEvents());
  EXPECT_EQ(watcher.seen.size(), 1u);

  // "display close" waits for the flush.
  eventManager.addListener(EventCallback(&watcher, &Watcher::onChange), DisplayCloseEvent::staticType());
  // Asks the event itself how it is to be dispatched; no close event is posted, so the watcher
  // hears nothing here.
  EXPECT_FALSE(DisplayCloseEvent().dispatchNow());
  eventManager.removeAllListeners(&watcher);
}

TEST_F(EventManagerTest, ImmediateListenerMayDestroyAnotherListener) {
  struct Killer : EventHandler {
    // Points at the owner and not at the victim, so that the listener can destroy the victim in
    // the middle of the post.
    std::unique_ptr<EventHandler>* victim;
    int calls = 0;
    void onChange(const DisplayChangeEvent&) {
      ++calls;
      victim->reset();
    }
  };
  struct Victim : EventHandler {
    int* calls;
    void onChange(const DisplayChangeEvent&) { ++*calls; }
  };
  // Kept outside the victim so that it can still be read after the victim is destroyed.
  int victimCalls = 0;
  auto victimOwner = std::make_unique<Victim>();
  auto* victim = victimOwner.get();
  victim->calls = &victimCalls;
  std::unique_ptr<EventHandler> holder(victimOwner.release());
  Killer killer;
  killer.victim = &holder;
  // The killer subscribes first and therefore runs first. By the time the post reaches the second
  // entry its handler is gone, and that entry must be passed over.
  eventManager.addListener(EventCallback(&killer, &Killer::onChange), DisplayChangeEvent::staticType());
  eventManager.addListener(EventCallback(victim, &Victim::onChange), DisplayChangeEvent::staticType());
  eventManager.postEvent(DisplayChangeEvent());
  EXPECT_EQ(killer.calls, 1);
  EXPECT_EQ(victimCalls, 0);
  eventManager.removeAllListeners(&killer);
}

// A listener that an earlier one unsubscribes during an immediate post does
// not hear it; one subscribed during the post hears only the next post.
TEST_F(EventManagerTest, ImmediateListenerMayUnsubscribeAndSubscribeOthers) {
  struct Plain : EventHandler {
    int calls = 0;
    void onChange(const DisplayChangeEvent&) { ++calls; }
    EventCallback callback() { return EventCallback(this, &Plain::onChange); }
  };
  const std::int32_t type = DisplayChangeEvent::staticType();
  struct Case {
    const char* name;
    std::function<void(Plain&)> unsubscribe;
  };
  // Three ways to unsubscribe: by the exact callback, by handler within one type, and by handler
  // across types. Each must take effect within the running post.
  const Case cases[] = {
      {"removeListener", [type](Plain& p) { eventManager.removeListener(p.callback(), type); }},
      {"removeListenersOf", [type](Plain& p) { eventManager.removeListenersOf(&p, type); }},
      {"removeAllListeners", [](Plain& p) { eventManager.removeAllListeners(&p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct Changer : EventHandler {
      std::function<void()> action;
      void onChange(const DisplayChangeEvent&) {
        if (action) action();
        // The action runs only once; without this the second post would subscribe joining again.
        action = nullptr;
      }
    } changer;
    Plain leaving, joining;
    // The lambda holds references to this case's locals, which stay alive through both posts
    // below.
    changer.action = [&] {
      c.unsubscribe(leaving);
      eventManager.addListener(joining.callback(), type);
    };
    eventManager.addListener(EventCallback(&changer, &Changer::onChange), type);
    // Comes after the changer in the list, so it has not been called yet when the changer
    // unsubscribes it.
    eventManager.addListener(leaving.callback(), type);
    eventManager.postEvent(DisplayChangeEvent());
    EXPECT_EQ(leaving.calls, 0);
    EXPECT_EQ(joining.calls, 0);
    // The listener added during the first post is now an ordinary subscriber and hears this one
    // once.
    eventManager.postEvent(DisplayChangeEvent());
    EXPECT_EQ(leaving.calls, 0);
    EXPECT_EQ(joining.calls, 1);
    for (EventHandler* h : {static_cast<EventHandler*>(&changer), static_cast<EventHandler*>(&joining)})
      eventManager.removeAllListeners(h);
  }
}

TEST_F(EventManagerTest, RemoveListenerMatchesTargetAndFunction) {
  Recorder a(1, &log), b(2, &log);
  const std::int32_t type = CountedEvent::staticType();
  // Three entries share the target a and differ only in their function, the last having none. That
  // lets the removals below show whether the target, the function or both are compared.
  auto subscribeAll = [&] {
    eventManager.addListener(EventCallback(&a, &Recorder::onCounted), type);
    eventManager.addListener(EventCallback(&a, &Recorder::onOther), type);
    eventManager.addListener(EventCallback(&b, &Recorder::onCounted), type);
    eventManager.addListener(EventCallback(&a, static_cast<void (Recorder::*)(const CountedEvent&)>(nullptr)),
                             type);
  };
  // Runs one post and one flush and returns the handler and payload of each delivery, in order.
  // onOther logs a payload of 1 as 1001, which tells its deliveries from those of onCounted.
  auto deliveredPayloads = [&] {
    log.clear();
    eventManager.postEvent(CountedEvent(1));
    eventManager._flushEvents();
    std::vector<std::pair<int, int>> got;
    for (const Delivery& d : log) got.emplace_back(d.handler, d.payload);
    return got;
  };
  using Got = std::vector<std::pair<int, int>>;

  subscribeAll();
  EXPECT_EQ(deliveredPayloads(), (Got{{1, 1}, {1, 1001}, {2, 1}}));

  eventManager.removeListener(EventCallback(&a, &Recorder::onCounted), type);
  EXPECT_EQ(deliveredPayloads(), (Got{{1, 1001}, {2, 1}}));
  // An empty function removes only the entry with the same target and no
  // function; the others stay.
  EXPECT_EQ(a.callbackCount(), 2);
  // The count falls from 2 to 1 because only the entry without a function goes. That entry never
  // logged anything, so the delivered payloads stay the same.
  eventManager.removeListener(
      EventCallback(&a, static_cast<void (Recorder::*)(const CountedEvent&)>(nullptr)), type);
  EXPECT_EQ(a.callbackCount(), 1);
  EXPECT_EQ(deliveredPayloads(), (Got{{1, 1001}, {2, 1}}));

  // Matches on the target alone, so the remaining onOther entry goes without being named.
  eventManager.removeListenersOf(&a, type);
  EXPECT_EQ(deliveredPayloads(), (Got{{2, 1}}));
  eventManager.removeAllListeners(&b);
  EXPECT_EQ(deliveredPayloads(), Got{});
  EXPECT_EQ(a.callbackCount(), 0);
  EXPECT_EQ(b.callbackCount(), 0);
}

TEST_F(EventManagerTest, DestroyDropsQueuedDeliveriesWithoutRunningThem) {
  Recorder r(1, &log);
  for (int i = 0; i < 4; ++i) r.counted().send(CountedEvent(i));
  EXPECT_EQ(CountedEvent::live, 4);
  // Each queued delivery holds its own copy of the callback, and each copy is listed with r.
  // Dropping the queue must therefore bring this count to zero as well as the count of live
  // events.
  EXPECT_EQ(r.callbackCount(), 4);
  eventManager.destroy();
  EXPECT_EQ(CountedEvent::live, 0);
  EXPECT_EQ(r.callbackCount(), 0);
  EXPECT_FALSE(eventManager._flushEvents());
  EXPECT_TRUE(log.empty());
}

TEST_F(EventManagerTest, SendWithoutTargetDoesNothing) {
  EventCallback empty;
  empty.send(CountedEvent(1));
  EXPECT_EQ(eventManager.deferredCount(), 0u);
  // With no target nothing is queued, and no copy of the event is left behind either.
  EXPECT_EQ(CountedEvent::live, 0);
}

// A source that posts one event per poll and records the order of polls.
struct Source : EventDevice {
  Source(int id, std::vector<int>* polls, bool answer) : id(id), polls(polls), answer(answer) {}
  bool processEvents() override {
    polls->push_back(id);
    // The payload is the device's id, so the log shows which poll an event came from. Without a
    // listener the post queues nothing.
    eventManager.postEvent(CountedEvent(id));
    return answer;
  }
  int id;
  std::vector<int>* polls;
  bool answer;
};

TEST_F(EventManagerTest, ProcessEventsPollsDevicesInOrderThenFlushes) {
  EXPECT_EQ(eventManager.className(), "EventManager");
  EXPECT_TRUE(eventManager.create());
  std::vector<int> polls;
  auto* first = new Source(1, &polls, false);
  auto* second = new Source(2, &polls, false);
  eventManager.addDevice(first);
  eventManager.addDevice(second);
  EXPECT_EQ(first->className(), "EventDevice");

  // No listener, no device answering true: nothing happened.
  EXPECT_FALSE(eventManager.processEvents());
  EXPECT_EQ(polls, (std::vector<int>{1, 2}));

  Recorder r(9, &log);
  eventManager.addListener(r.counted(), CountedEvent::staticType());
  // Both devices still answer false; the result is true because the flush delivered their events.
  EXPECT_TRUE(eventManager.processEvents());
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].payload, 1);
  EXPECT_EQ(log[1].payload, 2);
  eventManager.removeAllListeners(&r);

  // With the recorder gone there is nothing to deliver, so the true result can come only from this
  // device, although the one polled before it answers false.
  second->answer = true;
  EXPECT_TRUE(eventManager.processEvents());

  // The manager gives up the devices first, and then the test releases the references it got from
  // new.
  eventManager.removeDevice(first);
  eventManager.removeDevice(second);
  first->release();
  second->release();
}

// A device whose poll throws: the error leaves the loop, and every device
// polled keeps only the references it had.
struct ThrowingSource : EventDevice {
  bool processEvents() override { throw std::runtime_error("poll failed"); }
};

TEST_F(EventManagerTest, APollThatThrowsLeavesNoDeviceHeld) {
  std::vector<int> polls;
  auto* first = new Source(1, &polls, false);
  auto* throwing = new ThrowingSource;
  eventManager.addDevice(first);
  eventManager.addDevice(throwing);
  // Read after addDevice(), so the counts already include whatever the manager holds for a listed
  // device. A reference taken for the poll and not given back would show as a higher count.
  const std::int32_t firstCount = first->referenceCount();
  const std::int32_t throwingCount = throwing->referenceCount();
  // The first device has been polled normally before the second one throws, so this covers both a
  // completed poll and an interrupted one.
  EXPECT_THROW(eventManager.processEvents(), std::runtime_error);
  EXPECT_EQ(first->referenceCount(), firstCount);
  EXPECT_EQ(throwing->referenceCount(), throwingCount);
  eventManager.removeDevice(first);
  eventManager.removeDevice(throwing);
  first->release();
  throwing->release();
}

TEST_F(EventManagerTest, ListenerOfADerivedEventIgnoresOtherEvents) {
  Recorder r(1, &log);
  // Subscribed by mistake to a type whose events are not CountedEvents.
  eventManager.addListener(r.counted(), KeyPressEvent::staticType());
  eventManager.postEvent(KeyPressEvent(1, 'a', 65, 0));
  // The callback is bound to a member that takes a CountedEvent, so it must turn down the key
  // press instead of treating it as one; the log stays empty.
  eventManager._flushEvents();
  EXPECT_TRUE(log.empty());
  eventManager.removeAllListeners(&r);
}

}  // namespace
}  // namespace event_test
