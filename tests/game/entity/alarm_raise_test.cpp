// Alarms and switches as the World runs them, with real actors, brains, a
// Controller and a door: a computer actor whose brain wants the alarm walks
// to it and sets it off, and its sleeping squad mate wakes, while one killed
// on the way sets off nothing; a squad member's use orders work a lever,
// and the lever the door that bears its tag, however far off the door
// stands.

#include <gtest/gtest.h>

#include "game/entity/ai/base_ai.h"
#include "game/entity/ai/controller.h"
#include "game/entity/usable/alarm.h"
#include "game/entity/usable/door.h"
#include "game/entity/usable/switch.h"
#include "game/net/command.h"
#include "tests/game/entity/ai/brain_fixture.h"
#include "tests/game/entity/walker_fixture.h"
#include "tests/support/report_capture.h"

namespace {

using namespace walker_test;

// A floor of 40 by 40 units round the grid.
void layFloor(WalkerWorld& w) { w.grid.scene.place(MapBox{0, 0, 0, 160, 1, 160}); }

TEST(AlarmRaise, AComputerActorSentToTheAlarmSetsItOffAndItsSleepingSquadWakes) {
  struct Case {
    const char* name;
    float alarmX;  // cells; the raiser stands at cell 40
    bool killedOnTheWay;
    bool goesOff;
  };
  const Case cases[] = {
      {"within reach", 44.0f, false, true},
      {"7.5 units off", 70.0f, false, true},
      {"killed on the way", 70.0f, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportCapture quiet;
    const std::string aiTable = brain_test::aiTableText();
    rules_test::GameDataScope tables(&aiTable);
    WalkerWorld w;
    World& world = w.world();
    layFloor(w);
    w.hostileComputerSide();
    auto* group = static_cast<Controller*>(world.players[2].controller.get());
    Actor& raiser = w.walker(onFloor(40, 40), 2, WalkerWorld::Brain::base);
    Actor& mate = w.walker(onFloor(100, 100), 2, WalkerWorld::Brain::base);
    for (Actor* member : {&raiser, &mate}) {
      auto* brain = static_cast<BaseAI*>(member->attached.get());
      brain->bindReactionTable();
      brain->postLoad();
    }
    group->setupGroup();
    auto* sleeper = static_cast<BaseAI*>(mate.attached.get());
    sleeper->sleeping = true;

    auto* alarm = static_cast<Alarm*>(Alarm::classType.create(true));
    alarm->playerIndex = 2;
    alarm->box = MapBox{0, 0, 0, 2, 4, 2};
    alarm->position = onFloor(c.alarmX, 40);
    alarm->updateMapPosition();

    // The brain wants nothing more than to raise the alarm, and thinks now.
    auto* brain = static_cast<BaseAI*>(raiser.attached.get());
    for (auto& demeanour : brain->demeanours)
      if (demeanour->name == "MiscTriggerAlarm") demeanour->desire = 0.95f;
    brain->setNextEngineThink(world.tickTime);
    for (int tick = 0; tick < 200 && !alarm->activated; ++tick) {
      w.ticks(1);
      if (c.killedOnTheWay && tick == 5) raiser.kill(String());
    }
    EXPECT_EQ(alarm->activated, c.goesOff);
    EXPECT_FALSE(alarm->isBroken());
    EXPECT_EQ(sleeper->sleeping, !c.goesOff);
    if (c.goesOff) {
      EXPECT_EQ(raiser.checkReach(alarm->handle).flags, 0);
    }
  }
}

TEST(AlarmRaise, EachPullOfTheLeverWorksTheDoorThatBearsItsTagFromAfar) {
  ReportCapture quiet;
  WalkerWorld w;
  layFloor(w);
  Actor& member = w.walker(onFloor(40, 40), 1);
  auto* lever = static_cast<Switch*>(Switch::classType.create(true));
  auto* door = static_cast<Door*>(Door::classType.create(true));
  lever->box = MapBox{0, 0, 0, 2, 4, 2};
  lever->position = onFloor(44, 40);
  // Fifteen units off: out of the member's reach.
  door->box = MapBox{0, 0, 0, 4, 8, 1};
  door->position = onFloor(100, 40);
  for (Entity* tagged : {static_cast<Entity*>(lever), static_cast<Entity*>(door)}) {
    tagged->tagName = "gate";
    tagged->updateMapPosition();
    tagged->postLoad();
  }
  ASSERT_NE(member.checkReach(door->handle).flags, 0);
  for (int pull = 1; pull <= 3; ++pull) {
    SCOPED_TRACE(pull);
    Command order;
    order.opcode = static_cast<std::uint8_t>(CommandType::UseOn);
    order.issuer = member.handle.index;
    order.target = lever->handle;
    member.doAction(order);
    w.ticks(20);
    const bool odd = pull % 2 == 1;
    EXPECT_EQ(lever->on, odd);
    EXPECT_EQ(door->open, odd);
    EXPECT_EQ(door->state, odd ? "Opened" : "Closed");
  }
}

}  // namespace
