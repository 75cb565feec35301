#include "engine/time/time_manager.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/event/display_events.h"
#include "engine/event/event_manager.h"
#include "engine/report/error_record.h"
#include "engine/time/timer_tick_event.h"
#include "tests/engine/time/fake_tick.h"
#include "tests/support/report_capture.h"

namespace time_test {
namespace {

// Counts the ticks and the events it hears.
struct Listener : EventHandler {
  int ticks = 0;
  int displayChanges = 0;
  void onTick(const TimerTickEvent&) { ++ticks; }
  void onChange(const DisplayChangeEvent&) { ++displayChanges; }
  EventCallback tick() { return EventCallback(this, &Listener::onTick); }
};

class TimeManagerTest : public ::testing::Test {
 protected:
  TimeManagerTest() : ticks(1000) {}
  void TearDown() override {
    eventManager.destroy();
    EXPECT_EQ(timeManager.oneShotCount(), 0u);
    EXPECT_EQ(timeManager.periodicCount(), 0u);
  }
  // One frame: the time manager's poll, then the flush of what it queued.
  bool frame() {
    bool fired = timeManager.processEvents();
    eventManager._flushEvents();
    return fired;
  }
  FakeTicks ticks;
  Listener listener;
};

TEST_F(TimeManagerTest, CreateNeedsTheEventManager) {
  ReportCapture capture(fatalErrorRecord);
  const std::vector<std::string>& fatals = capture.texts();
  eventManager.created = false;
  EXPECT_FALSE(timeManager.create());
  ASSERT_EQ(fatals.size(), 1u);
  EXPECT_EQ(fatals[0], "time_manager(27): **fatal error**: eventManager not created\n");
  std::vector<Object*> devices;
  eventManager.getDevices(devices);
  EXPECT_TRUE(devices.empty());

  eventManager.created = true;
  EXPECT_TRUE(timeManager.create());
  EXPECT_EQ(fatals.size(), 1u);
  eventManager.getDevices(devices);
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0], static_cast<Object*>(&timeManager));
  EXPECT_EQ(timeManager.referenceCount(), 2);
  EXPECT_EQ(static_cast<EventDevice&>(timeManager).className(), "EventDevice");
  EXPECT_EQ(static_cast<ObjectManager&>(timeManager).className(), "ObjectManager");

  // Polled by the event manager.
  PeriodicTimer timer;
  timer.repeat = 1;
  timer.period = 10;
  timer.due = 0;
  timer.callback = listener.tick();
  timeManager.addPeriodicTimer(&timer);
  fakeTick += 1;
  eventManager.processEvents();
  EXPECT_EQ(listener.ticks, 1);
  timeManager.removePeriodicTimers(&timer);

  timeManager.destroy();
  eventManager.getDevices(devices);
  EXPECT_TRUE(devices.empty());
  EXPECT_EQ(timeManager.referenceCount(), 1);
  eventManager.created = false;
}

TEST_F(TimeManagerTest, OneShotFiresOnlyAfterTheClockPassedItsDueTime) {
  struct Case {
    std::int32_t delay;
    std::uint32_t firstPollAfter;  // ms after adding; nothing fires at or before due
  };
  const Case cases[] = {{0, 0}, {5, 5}, {-3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay);
    Listener l;
    OneShotTimer* handle = timeManager.addOneShotTimer(l.tick(), TimerTickEvent(), c.delay);
    ASSERT_NE(handle, nullptr);
    fakeTick += c.firstPollAfter;
    if (c.delay >= 0) {
      EXPECT_FALSE(frame());  // clock == due: not yet
      EXPECT_EQ(l.ticks, 0);
      EXPECT_EQ(timeManager.oneShotCount(), 1u);
      fakeTick += 1;
    }
    EXPECT_TRUE(frame());
    EXPECT_EQ(l.ticks, 1);
    EXPECT_EQ(timeManager.oneShotCount(), 0u);
    EXPECT_FALSE(timeManager.removeOneShotTimer(handle));
    fakeTick += 100;
    EXPECT_FALSE(frame());
    EXPECT_EQ(l.ticks, 1);
  }
}

TEST_F(TimeManagerTest, OneShotWithAnImmediateEventIsDeliveredInThePoll) {
  eventManager.addListener(EventCallback(&listener, &Listener::onChange), DisplayChangeEvent::staticType());
  timeManager.addOneShotTimer(EventCallback(&listener, &Listener::onChange), DisplayChangeEvent(), 0);
  fakeTick += 1;
  EXPECT_TRUE(timeManager.processEvents());
  EXPECT_EQ(listener.displayChanges, 1);
  EXPECT_EQ(eventManager.deferredCount(), 0u);
  eventManager.removeAllListeners(&listener);
}

// A one-shot timer is unlinked before it fires: when its handler throws,
// the timer, its callback and its event copy still go.
TEST_F(TimeManagerTest, OneShotWhoseHandlerThrowsIsStillFreed) {
  struct Thrower : EventHandler {
    void onChange(const DisplayChangeEvent&) { throw std::runtime_error("handler failed"); }
  };
  Thrower thrower;
  timeManager.addOneShotTimer(EventCallback(&thrower, &Thrower::onChange), DisplayChangeEvent(), 0);
  EXPECT_EQ(thrower.callbackCount(), 1);
  fakeTick += 1;
  EXPECT_THROW(timeManager.processEvents(), std::runtime_error);
  EXPECT_EQ(timeManager.oneShotCount(), 0u);
  EXPECT_EQ(thrower.callbackCount(), 0);
}

TEST_F(TimeManagerTest, RemoveOneShotHandle) {
  OneShotTimer* a = timeManager.addOneShotTimer(listener.tick(), TimerTickEvent(), 10);
  OneShotTimer* b = timeManager.addOneShotTimer(listener.tick(), TimerTickEvent(), 10);
  EXPECT_EQ(listener.callbackCount(), 2);
  EXPECT_TRUE(timeManager.removeOneShotTimer(a));
  EXPECT_FALSE(timeManager.removeOneShotTimer(a));
  EXPECT_FALSE(timeManager.removeOneShotTimer(nullptr));
  EXPECT_EQ(timeManager.oneShotCount(), 1u);
  EXPECT_EQ(listener.callbackCount(), 1);
  fakeTick += 11;
  EXPECT_TRUE(frame());
  EXPECT_EQ(listener.ticks, 1);
  EXPECT_FALSE(timeManager.removeOneShotTimer(b));
}

// The timers count on the 64-bit clock: armed just before the 32-bit tick
// wraps, they fire once the clock has passed their due time after it, not
// at once and not 49 days late; a delay as long as a signed 32-bit value
// holds is due 2^31 - 1 ms on.
TEST_F(TimeManagerTest, TimersArmedBeforeTheTickWrapsFireByTheClock) {
  struct Case {
    const char* what;
    std::uint32_t start;      // the tick at which the clock restarts at 0 and the timer is armed
    bool periodic;            // a repeating record of that period, else a one-shot of that delay
    std::int32_t delay;
    std::vector<std::uint32_t> polls;  // ms after the start, rising
    const char* fires;                 // per poll: '1' when the timer fires in it
  };
  const Case cases[] = {
      {"one-shot past the wrap", 4294967196u, false, 150, {99, 100, 150, 151}, "0001"},
      {"one-shot of delay 0 on the last tick", 4294967295u, false, 0, {0, 1}, "01"},
      {"one-shot of the longest delay", 4294967196u, false, 2147483647, {1000, 2147483647u, 2147483648u}, "001"},
      {"periodic across the wrap", 4294967246u, true, 100, {100, 101, 201, 202}, "0101"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fakeTick = c.start;
    restartMillisecondClock();
    Listener l;
    PeriodicTimer record;
    if (c.periodic) {
      record.repeat = 1;
      record.period = c.delay;
      record.due = static_cast<std::int64_t>(millisecondClock()) + c.delay;
      record.callback = l.tick();
      timeManager.addPeriodicTimer(&record);
    } else {
      timeManager.addOneShotTimer(l.tick(), TimerTickEvent(), c.delay);
    }
    int expected = 0;
    for (std::size_t i = 0; i < c.polls.size(); ++i) {
      SCOPED_TRACE(c.polls[i]);
      fakeTick = c.start + c.polls[i];
      frame();
      if (c.fires[i] == '1') ++expected;
      EXPECT_EQ(l.ticks, expected);
    }
    timeManager.removePeriodicTimers(&record);
    EXPECT_EQ(timeManager.oneShotCount(), 0u);
  }
}

// One-shot timers due in the same poll fire in the order they were added,
// whatever their due times; equal due times keep that order too. A timer
// not yet due waits for a later poll.
TEST_F(TimeManagerTest, OneShotsDueInOnePollFireInTheOrderAdded) {
  std::vector<int> heard;
  struct Ordered : EventHandler {
    Ordered(int id, std::vector<int>* heard) : id(id), heard(heard) {}
    void onTick(const TimerTickEvent&) { heard->push_back(id); }
    int id;
    std::vector<int>* heard;
  };
  const std::int32_t delays[] = {5, 5, 2, 9, 5, 0};
  std::vector<std::unique_ptr<Ordered>> timers;
  for (std::size_t i = 0; i < std::size(delays); ++i) {
    timers.push_back(std::make_unique<Ordered>(static_cast<int>(i), &heard));
    timeManager.addOneShotTimer(EventCallback(timers.back().get(), &Ordered::onTick), TimerTickEvent(), delays[i]);
  }
  fakeTick += 6;
  EXPECT_TRUE(frame());
  EXPECT_EQ(heard, (std::vector<int>{0, 1, 2, 4, 5}));
  fakeTick += 4;
  EXPECT_TRUE(frame());
  EXPECT_EQ(heard, (std::vector<int>{0, 1, 2, 4, 5, 3}));
}

TEST_F(TimeManagerTest, PeriodicTimerPolledLateFiresOnceAndCountsFromThePoll) {
  PeriodicTimer timer;
  timer.repeat = 1;
  timer.period = 100;
  timer.due = static_cast<std::int64_t>(millisecondClock()) + timer.period;  // 100
  timer.callback = listener.tick();
  timeManager.addPeriodicTimer(&timer);

  fakeTick += 100;
  EXPECT_FALSE(frame());  // due, not past it
  EXPECT_EQ(listener.ticks, 0);

  // 350 ms late. Each read of the tick now advances it by 7 ms, so the next
  // due time shows which reading it came from: the second one, after the
  // tick was sent.
  fakeTick += 350;
  fakeStepPerRead = 7;
  EXPECT_FALSE(frame());  // periodic timers do not make the poll answer true
  fakeStepPerRead = 0;
  EXPECT_EQ(listener.ticks, 1);
  EXPECT_EQ(timer.due, 450 + 7 + 100);
  EXPECT_TRUE(timeManager.isListed(&timer));

  fakeTick = 1000 + 557;
  frame();
  EXPECT_EQ(listener.ticks, 1);
  fakeTick += 1;
  frame();
  EXPECT_EQ(listener.ticks, 2);
  EXPECT_EQ(timer.due, 558 + 100);
  timeManager.removePeriodicTimers(&timer);
}

TEST_F(TimeManagerTest, PeriodicTimerWithoutRepeatFiresOnceAndLeaves) {
  PeriodicTimer timer;
  timer.repeat = 0;
  timer.period = 20;
  timer.due = 20;
  timer.callback = listener.tick();
  timeManager.addPeriodicTimer(&timer);
  fakeTick += 21;
  frame();
  EXPECT_EQ(listener.ticks, 1);
  EXPECT_EQ(timer.repeat, 0);
  EXPECT_EQ(timer.period, 0);
  EXPECT_EQ(timer.due, 0);
  EXPECT_FALSE(timeManager.isListed(&timer));
  fakeTick += 1000;
  frame();
  EXPECT_EQ(listener.ticks, 1);
}

TEST_F(TimeManagerTest, StoppedPeriodicTimerIsSkippedAndStaysListed) {
  PeriodicTimer timer;
  timer.repeat = 1;
  timer.period = 0;
  timer.due = 0;
  timer.callback = listener.tick();
  timeManager.addPeriodicTimer(&timer);
  fakeTick += 500;
  frame();
  EXPECT_EQ(listener.ticks, 0);
  EXPECT_TRUE(timeManager.isListed(&timer));
  timeManager.removePeriodicTimers(&timer);
}

TEST_F(TimeManagerTest, RemovePeriodicTimersRemovesEveryEntryOfTheRecord) {
  PeriodicTimer a, b;
  timeManager.addPeriodicTimer(&a);
  timeManager.addPeriodicTimer(&b);
  timeManager.addPeriodicTimer(&a);
  timeManager.addPeriodicTimer(nullptr);
  EXPECT_EQ(timeManager.periodicCount(), 3u);
  timeManager.removePeriodicTimers(&a);
  EXPECT_EQ(timeManager.periodicCount(), 1u);
  EXPECT_FALSE(timeManager.isListed(&a));
  EXPECT_TRUE(timeManager.isListed(&b));
  timeManager.removePeriodicTimers(&a);  // not listed: nothing changes
  EXPECT_EQ(timeManager.periodicCount(), 1u);
  timeManager.removePeriodicTimers(&b);
  EXPECT_EQ(timeManager.periodicCount(), 0u);
}

TEST_F(TimeManagerTest, DestroyedRecordLeavesTheList) {
  {
    PeriodicTimer timer;
    timer.repeat = 1;
    timer.period = 10;
    timer.callback = listener.tick();
    timeManager.addPeriodicTimer(&timer);
    timeManager.addPeriodicTimer(&timer);
    PeriodicTimer copy(timer);  // a copy is not listed
    EXPECT_FALSE(timeManager.isListed(&copy));
  }
  EXPECT_EQ(timeManager.periodicCount(), 0u);
  fakeTick += 100;
  frame();
  EXPECT_EQ(listener.ticks, 0);
}

TEST_F(TimeManagerTest, TickToADeadHandlerIsDropped) {
  PeriodicTimer timer;
  timer.repeat = 1;
  timer.period = 10;
  timer.due = 10;
  {
    Listener doomed;
    timer.callback = doomed.tick();
    timeManager.addPeriodicTimer(&timer);
    fakeTick += 11;
    timeManager.processEvents();
    EXPECT_EQ(eventManager.deferredCount(), 1u);
  }
  EXPECT_EQ(timer.callback.target(), nullptr);
  EXPECT_FALSE(eventManager._flushEvents());
  EXPECT_EQ(eventManager.deferredCount(), 0u);
  timeManager.removePeriodicTimers(&timer);
}

TEST_F(TimeManagerTest, DisarmClearsTheRecord) {
  PeriodicTimer timer;
  timer.repeat = 1;
  timer.period = 10;
  timer.due = 5;
  timer.callback = listener.tick();
  timer.disarm();
  EXPECT_EQ(timer.repeat, 0);
  EXPECT_EQ(timer.period, 0);
  EXPECT_EQ(timer.due, 0);
  EXPECT_EQ(timer.callback, EventCallback());
  EXPECT_EQ(listener.callbackCount(), 0);
}

}  // namespace
}  // namespace time_test
