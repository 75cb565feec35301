// The alarm: friends and neutrals set it off and wake the owner's
// Controller, an enemy breaks it; canHear, the script switch, an owner
// without a Controller.

#include <gtest/gtest.h>

#include "game/entity/ai/controller.h"
#include "tests/game/entity/usable/usable_fixture.h"
#include "tests/support/entity_fixtures.h"

namespace usable_test {
namespace {

// Uses one alarm owned by player 1 and checks how the side of whoever uses it, the script switch
// and its broken state decide the outcome. The fixture registers a listener as player 1's
// Controller, and its alarms list records each wake, so a test reads that list beside the returned
// flags and key. The last test swaps the listener for a real Controller and follows the wake
// through the squad's actors to their attached brains.
class AlarmTest : public ::testing::Test {
 protected:
  AlarmTest() { w.world().players[1].controller = controller.handle; }
  Alarm& makeAlarm() {
    auto& made = *static_cast<Alarm*>(Alarm::classType.create(true));
    made.playerIndex = 1;
    placeOnMap(made);
    return made;
  }
  // Declared before controller because members are built in order: the World must exist when the
  // listener is made, and both before the constructor body links them.
  UsableWorld w;
  AlarmListener& controller = AlarmListener::make();
};

TEST_F(AlarmTest, FriendsAndNeutralsSetItOffAndWakeTheOwner) {
  // Player 1 itself (alignment 10) and player 3 (a neutral team, 0).
  for (std::int32_t player : {1, 3}) {
    SCOPED_TRACE(player);
    Alarm& alarm = makeAlarm();
    // The listener outlives each pass; without this the second pass would still hold the first
    // alarm's handle and the one-element comparison below would fail.
    controller.alarms.clear();
    UsingActor& user = UsingActor::make(player);
    user.inReach = false;  // an alarm has no reach test
    const ActionResult result = alarm.use(user.handle, EntityHandle());
    EXPECT_EQ(result.flags, 0);
    EXPECT_TRUE(result.key.isEmpty());
    EXPECT_EQ(result.thing, alarm.handle);
    EXPECT_TRUE(alarm.activated);
    EXPECT_TRUE(alarm.isActivated());
    EXPECT_EQ(controller.alarms, std::vector<EntityHandle>{alarm.handle});
    // Once set off, a use does nothing.
    EXPECT_EQ(alarm.use(user.handle, EntityHandle()).flags, ActionResult::DoesNothing);
    EXPECT_EQ(controller.alarms.size(), 1u);
  }
}

TEST_F(AlarmTest, AnEnemyBreaksItAndLaterUsesFindItBroken) {
  Alarm& alarm = makeAlarm();
  UsingActor& enemy = UsingActor::make(2);
  UsingActor& friendly = UsingActor::make(1);
  const ActionResult result = alarm.use(enemy.handle, EntityHandle());
  EXPECT_EQ(result.flags, 0);
  EXPECT_EQ(result.key, "alarmBroke");
  EXPECT_TRUE(alarm.isBroken());
  EXPECT_FALSE(alarm.activated);
  // The broken state is tested ahead of the user's side: the enemy who broke it and a friend get
  // the same answer.
  for (UsingActor* user : {&enemy, &friendly}) {
    const ActionResult later = alarm.use(user->handle, EntityHandle());
    EXPECT_EQ(later.flags, 0x001);
    EXPECT_EQ(later.key, "brokenItem");
  }
  // On a broken alarm the switch changes nothing: the field stays false and no wake is sent.
  alarm.setActivated(true);
  EXPECT_FALSE(alarm.activated);
  EXPECT_TRUE(controller.alarms.empty());
  EXPECT_FALSE(alarm.canHear(friendly.handle));
}

TEST_F(AlarmTest, NotAnActorIsAnInvalidTarget) {
  Alarm& alarm = makeAlarm();
  UseRecorder& thing = UseRecorder::make("x");
  EXPECT_EQ(alarm.use(thing.handle, EntityHandle()).flags, ActionResult::InvalidTarget);
  EXPECT_FALSE(alarm.activated);
}

TEST_F(AlarmTest, OnlyFriendsAreSentToRaiseIt) {
  Alarm& alarm = makeAlarm();
  EXPECT_TRUE(alarm.canHear(UsingActor::make(1).handle));
  // Stricter than use: a neutral may set the alarm off by hand, yet is not sent to it.
  EXPECT_FALSE(alarm.canHear(UsingActor::make(3).handle));  // neutral
  EXPECT_FALSE(alarm.canHear(UsingActor::make(2).handle));  // enemy
  // Writing the field directly skips the wake, leaving only the state to turn away a friend who
  // would otherwise be accepted.
  alarm.activated = true;
  EXPECT_FALSE(alarm.canHear(UsingActor::make(1).handle));
}

TEST_F(AlarmTest, TheScriptSwitchWakesOnlyWhenItSetsItOff) {
  Alarm& alarm = makeAlarm();
  alarm.setActivated(false);
  EXPECT_TRUE(controller.alarms.empty());
  alarm.setActivated(true);
  EXPECT_TRUE(alarm.activated);
  EXPECT_EQ(controller.alarms.size(), 1u);
  // The wake belongs to the change from off to on, so repeating true keeps the count at 1, and so
  // does switching off afterwards.
  alarm.setActivated(true);
  EXPECT_EQ(controller.alarms.size(), 1u);
  alarm.setActivated(false);
  EXPECT_FALSE(alarm.activated);
  EXPECT_EQ(controller.alarms.size(), 1u);
}

TEST_F(AlarmTest, AnOwnerWithoutAControllerStillGetsItSet) {
  for (std::int32_t owner : {2, 9}) {  // a player without a Controller; no such player
    SCOPED_TRACE(owner);
    Alarm& alarm = makeAlarm();
    alarm.playerIndex = owner;
    // Owner 2 is used by its own player; owner 9 has no player entry, so player 0 uses it and must
    // not count as an enemy, which would break it.
    const ActionResult result = alarm.use(UsingActor::make(owner == 2 ? 2 : 0).handle, EntityHandle());
    EXPECT_EQ(result.flags, 0);
    EXPECT_TRUE(alarm.activated);
  }
  // Player 1's listener is still registered, so an empty list shows the wake is not passed to
  // another player's Controller.
  EXPECT_TRUE(controller.alarms.empty());
}

TEST_F(AlarmTest, StreamKeepsActivatedAndBroken) {
  Alarm& alarm = makeAlarm();
  alarm.activated = true;
  alarm.broken = 1;
  EntityHandle copy = entity_test::readEntityFileBytes(entity_test::entityFileBytes(alarm.handle));
  // The cast also checks that the record brings back an Alarm and not just some entity.
  auto* read = dynamic_cast<Alarm*>(copy.get());
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->activated);
  EXPECT_TRUE(read->isBroken());
  EXPECT_NE(read->flags & 0x0008, 0);
}

}  // namespace
}  // namespace usable_test

namespace usable_test {
namespace {

// A brain that records whether it was woken.
class Sleeper : public Entity {
 public:
  static Sleeper& make() {
    auto& made = *static_cast<Sleeper*>(finishCreate(new Sleeper, true));
    placeOnMap(made);
    return made;
  }
  void setSleeping(bool value) override { sleeping = value; }
  // Starts true, so a false value later can only come from a setSleeping call.
  bool sleeping = true;
};

// The owner's real Controller: the alarm wakes the brain of every member of
// its squad, and of no other side.
TEST(AlarmControllerTest, TheOwnersControllerWakesItsSquad) {
  UsableWorld w;
  auto& controller = *static_cast<Controller*>(Controller::classType.create(true));
  controller.playerIndex = 1;
  w.world().players[1].controller = controller.handle;
  Sleeper& ownBrain = Sleeper::make();
  Sleeper& otherBrain = Sleeper::make();
  UsingActor& guard = UsingActor::make(1);
  guard.attached = ownBrain.handle;
  UsingActor& stranger = UsingActor::make(3);
  stranger.attached = otherBrain.handle;
  // The brain is reached in two steps, from the squad's handle to the actor and from its attached
  // handle to the Sleeper.
  w.world().players[1].squad.push_back(guard.handle);
  w.world().players[3].squad.push_back(stranger.handle);

  auto& alarm = *static_cast<Alarm*>(Alarm::classType.create(true));
  placeOnMap(alarm);
  alarm.playerIndex = 1;
  // The neutral stranger sets it off, yet his own brain sleeps on: the owner's squad decides who
  // wakes, not the user.
  EXPECT_EQ(alarm.use(stranger.handle, EntityHandle()).flags, 0);
  EXPECT_FALSE(ownBrain.sleeping);
  EXPECT_TRUE(otherBrain.sleeping);
}

}  // namespace
}  // namespace usable_test
