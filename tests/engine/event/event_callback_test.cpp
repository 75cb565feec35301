/*
 * Checks how a callback bound to a handler's member function is called, compared and kept in step
 * with its target's lifetime. Each live callback with a target is listed in that handler, and
 * callbackCount() reads the length of the list. Copying, assigning and resetting must keep the
 * list exact, because a handler that dies uses it to empty the callbacks still pointing at it.
 */
#include "engine/event/event_callback.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/engine/event/event_test_support.h"

namespace event_test {
namespace {

// A handler whose EventHandler part is not at the start of the object, and
// whose operations come through a base with a virtual function.
struct Other {
  // The virtual destructor and the data member give this base storage of its own, which pushes the
  // EventHandler part of Derived away from the start of the object.
  virtual ~Other() = default;
  int filler = 0;
};
struct Base : EventHandler {
  virtual void onVirtual(const Event&) { ++baseCalls; }
  int baseCalls = 0;
};
struct Derived : Other, Base {
  void onVirtual(const Event&) override { ++derivedCalls; }
  void onPlain(const CountedEvent& e) { lastPayload = e.payload; }
  int derivedCalls = 0;
  int lastPayload = 0;
};

TEST(EventCallback, CallsTheMemberOnItsTarget) {
  Derived d;
  CountedEvent e(42);
  EventCallback(&d, &Derived::onPlain).call(e);
  EXPECT_EQ(d.lastPayload, 42);
  // A virtual operation bound through the base runs the override.
  EventCallback(&d, &Base::onVirtual).call(e);
  EXPECT_EQ(d.derivedCalls, 1);
  EXPECT_EQ(d.baseCalls, 0);
  // The cast moves the pointer to the EventHandler part, so target() must hold that adjusted
  // address and not the address where d begins.
  EXPECT_EQ(EventCallback(&d, &Base::onVirtual).target(), static_cast<EventHandler*>(&d));
}

TEST(EventCallback, EqualityOverTargetAndFunction) {
  Derived a, b;
  EventCallback empty;
  EventCallback aPlain(&a, &Derived::onPlain);
  struct Case {
    EventCallback left;
    EventCallback right;
    bool equal;
    const char* what;
  };
  // A bare nullptr names no member function type, so the last case casts it; that callback has a
  // target but no function.
  const Case cases[] = {
      {EventCallback(), EventCallback(), true, "two empty callbacks"},
      {aPlain, EventCallback(&a, &Derived::onPlain), true, "same target and function"},
      {aPlain, EventCallback(&b, &Derived::onPlain), false, "other target"},
      {aPlain, EventCallback(&a, &Base::onVirtual), false, "other function"},
      {EventCallback(&a, &Base::onVirtual), EventCallback(&a, &Base::onVirtual), true,
       "a virtual operation of a base"},
      {aPlain, empty, false, "bound and empty"},
      {EventCallback(&a, static_cast<void (Derived::*)(const CountedEvent&)>(nullptr)),
       EventCallback(&a, static_cast<void (Derived::*)(const CountedEvent&)>(nullptr)), true,
       "same target, no function"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.left == c.right, c.equal);
    // The inequality operator is checked apart from equality, so the two can't drift into
    // disagreeing.
    EXPECT_EQ(c.left != c.right, !c.equal);
  }
}

TEST(EventCallback, EveryLiveCopyIsRegisteredWithItsTarget) {
  Derived a, b;
  {
    EventCallback first(&a, &Derived::onPlain);
    EXPECT_EQ(a.callbackCount(), 1);
    EventCallback copy(first);
    EXPECT_EQ(a.callbackCount(), 2);
    EventCallback assigned(&b, &Derived::onPlain);
    EXPECT_EQ(b.callbackCount(), 1);
    assigned = copy;  // moves from b to a
    EXPECT_EQ(b.callbackCount(), 0);
    EXPECT_EQ(a.callbackCount(), 3);
    // Self-assignment must neither lose the entry in a's list nor add a second one.
    assigned = assigned;
    EXPECT_EQ(a.callbackCount(), 3);
    // Only this copy leaves the list: first and assigned remain, so the count goes from 3 to 2.
    copy.reset();
    EXPECT_EQ(a.callbackCount(), 2);
    EXPECT_EQ(copy, EventCallback());
    EXPECT_FALSE(copy.hasFunction());
  }
  EXPECT_EQ(a.callbackCount(), 0);
}

TEST(EventCallback, HandlerDestructionEmptiesItsCallbacks) {
  auto handler = std::make_unique<Derived>();
  EventCallback kept(handler.get(), &Derived::onPlain);
  EventCallback other(handler.get(), &Base::onVirtual);
  handler.reset();
  EXPECT_EQ(kept.target(), nullptr);
  EXPECT_EQ(other.target(), nullptr);
  kept.call(CountedEvent(1));  // no target: nothing runs
  // Copies of an emptied callback are empty too.
  EventCallback copy(kept);
  EXPECT_EQ(copy.target(), nullptr);
}

TEST(EventCallback, AddAndRemoveCallbackAreIdempotent) {
  Derived a, b;
  EventCallback c(&a, &Derived::onPlain);
  a.addCallback(&c);  // already listed
  EXPECT_EQ(a.callbackCount(), 1);
  b.addCallback(&c);  // not its target
  EXPECT_EQ(b.callbackCount(), 0);
  b.removeCallback(&c);
  EXPECT_EQ(a.callbackCount(), 1);
  a.removeCallback(&c);
  a.removeCallback(&c);
  EXPECT_EQ(a.callbackCount(), 0);
  // Removal took c off the list but left its target in place, so a accepts it again, whereas b
  // refused it above.
  a.addCallback(&c);
  EXPECT_EQ(a.callbackCount(), 1);
}

}  // namespace
}  // namespace event_test
