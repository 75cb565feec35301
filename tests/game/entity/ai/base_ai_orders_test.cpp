// The brain's acts with an actor that logs them: the move order's memory
// (an immediate repeat, a loop while alerted), stepping aside for an entity
// behind (with the two draws even when no direction comes of them), the
// waypoint actions and their warnings, sneaking through the actor's own
// command, a door met on the move, and the same run twice.

#include <gtest/gtest.h>

#include <limits>

#include "game/core/attribute_groups.h"
#include "tests/game/entity/ai/perception_fixture.h"
#include "tests/support/report_capture.h"

namespace {

using namespace perception_test;

TEST(BaseAIOrders, ARepeatedOrderFromTheSameSpotIsRefused) {
  struct Case {
    const char* name;
    bool alerted;
    std::vector<float> destinations;  // x of each order, all from the same spot
    bool lastMoves;
  };
  const Case cases[] = {
      {"calm: an immediate repeat", false, {20, 20}, false},
      {"calm: one order between forgets it", false, {20, 30, 20}, true},
      {"alerted: a loop through four others", true, {20, 30, 40, 50, 20}, false},
      {"alerted: five others between forget it", true, {20, 30, 40, 50, 60, 20}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SidesWorld sw;
    sw.brain->highestDesire = c.alerted ? 0.9f : 0.5f;
    bool moved = false;
    for (float x : c.destinations) {
      sw.actor->calls.clear();
      moved = sw.brain->orderMove({x, 0.0f, 10.0f}, true, 1.0f, 0.5f);
      EXPECT_EQ(sw.actor->calls.empty(), !moved);
    }
    EXPECT_EQ(moved, c.lastMoves);
    EXPECT_EQ(sw.brain->repeatedMoves, c.lastMoves ? 0 : 1);
  }
  // Another spot or another stop distance is another order.
  SidesWorld sw;
  EXPECT_TRUE(sw.brain->orderMove({20.0f, 0.0f, 10.0f}, false, 1.0f, 0.5f));
  EXPECT_TRUE(sw.brain->orderMove({20.0f, 0.0f, 10.0f}, false, 1.5f, 0.5f));
  sw.actor->standAt({11.0f, 0.0f, 10.0f});
  EXPECT_TRUE(sw.brain->orderMove({20.0f, 0.0f, 10.0f}, false, 1.5f, 0.5f));
  EXPECT_EQ(sw.actor->movedTo, (Vec3{20.0f, 0.0f, 10.0f}));
  EXPECT_EQ(sw.actor->stopDistance, 1.5f);
}

// The first seed at or after `from` whose second draw mod 8 is in [lo, hi].
std::uint32_t seedForPick(std::uint32_t from, int lo, int hi) {
  for (std::uint32_t s = from;; ++s) {
    Random r(s);
    r.draw();
    const int pick = r.draw() % 8;
    if (pick >= lo && pick <= hi) return s;
  }
}

TEST(BaseAIOrders, AnEntityBehindMakesTheActorStepAlongOrAgainstItsHeading) {
  struct Case {
    const char* name;
    std::uint32_t seed;
    int draws;
    float sign;  // 0: no move
  };
  // From state 2 the second value is 29216, 0 modulo 8: no direction, no
  // move, both draws made.
  const Case cases[] = {
      {"pick 0", 2, 2, 0.0f},
      {"picks 2 to 4", seedForPick(0, 2, 4), 2, 1.0f},
      {"picks 5 to 7", seedForPick(0, 5, 7), 2, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SidesWorld sw;
    SeenActor& other = sw.member(1, {13.0f, 0.0f, 10.0f});
    other.orientation.setDirection({0.0f, 0.0f, 1.0f});  // heading (row 0) is then +x
    const Vec3 heading = other.orientation.row(0);
    sw.world.random.setSeed(c.seed);
    sw.brain->chooseAction(other.handle);
    EXPECT_EQ(sw.world.random.seed(), seedAfterDraws(c.seed, c.draws));
    if (c.sign == 0.0f) {
      EXPECT_TRUE(sw.actor->calls.empty());
      continue;
    }
    EXPECT_EQ(sw.actor->calls, std::vector<std::string>{"moveTo"});
    const Vec3 expected = sw.actor->position + heading * (20.0f * c.sign);
    EXPECT_EQ(sw.actor->movedTo, expected);
    EXPECT_TRUE(sw.actor->ran);
    EXPECT_EQ(sw.actor->stopDistance, 10.0f);
  }
}

TEST(BaseAIOrders, StepAsideTestsComeBeforeTheDraws) {
  struct Case {
    const char* name;
    void (*set)(SidesWorld&, SeenActor& other);
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"a dummy does nothing", [](SidesWorld& sw, SeenActor&) { sw.brain->nature = "Dummy"; }, {}},
      {"walking away from the other",
       [](SidesWorld& sw, SeenActor&) {
         sw.actor->walking = true;
         sw.actor->orientation.setDirection({-1.0f, 0.0f, 0.0f});
       },
       {}},
      {"out of sight", [](SidesWorld& sw, SeenActor&) { sw.wallBetween(); }, {}},
      {"crouching: stands up first",
       [](SidesWorld& sw, SeenActor&) { sw.actor->posture = 1; },
       {"setStandPosture"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SidesWorld sw;
    SeenActor& other = sw.member(1, {20.0f, 0.0f, 10.0f});
    c.set(sw, other);
    sw.world.random.setSeed(7);
    sw.brain->chooseAction(other.handle);
    EXPECT_EQ(sw.world.random.seed(), 7u);
    EXPECT_EQ(sw.actor->calls, c.calls);
  }
  // Walking toward it: the test passes and the draws follow.
  SidesWorld sw;
  SeenActor& other = sw.member(1, {20.0f, 0.0f, 10.0f});
  sw.actor->walking = true;
  sw.actor->orientation.setDirection({1.0f, 0.0f, 0.0f});
  sw.world.random.setSeed(7);
  sw.brain->chooseAction(other.handle);
  EXPECT_EQ(sw.world.random.seed(), seedAfterDraws(7, 2));
}

TEST(BaseAIOrders, WaypointActions) {
  struct Case {
    const char* action;
    std::int32_t posture;
    std::vector<std::string> calls;
    const char* warning;
  };
  const Case cases[] = {
      {"Magic Low", 0, {"setSequence(Magiclow,)"}, nullptr},
      {"Magic Low", 1, {"setSequence(Magic,)"}, nullptr},
      {"Magic High", 0, {"setSequence(Magichigh,)"}, nullptr},
      {"Magic High", 2, {"setSequence(Magic,)"}, nullptr},
      {"Punch", 0, {"resetCombatMessages", "startSequence(StandAttackUnarmedOne)"}, nullptr},
      {"Punch", 1, {}, nullptr},
      {"Open Door", 0, {"useItemOn"}, "AI Couldnt find door to open"},
      {"Close Door", 0, {"useItemOn"}, "AI Couldnt find door to close"},
      {"None", 0, {}, nullptr},
      {"Dance", 0, {}, "Could not find AI Action: Dance"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " posture " + std::to_string(c.posture));
    SidesWorld sw;
    sw.group->waypointAction = c.action;
    sw.actor->posture = c.posture;
    ReportCapture warnings;
    sw.brain->performWaypointAction(true);
    EXPECT_EQ(sw.actor->calls, c.calls);
    if (c.warning != nullptr) {
      ASSERT_EQ(warnings.count(), 1u);
      EXPECT_EQ(warnings.countContaining(std::string(": warning: ") + c.warning + "\n"), 1u);
      // The door actions go on with the null entity.
      if (!c.calls.empty()) {
        EXPECT_FALSE(sw.actor->usedOn.isValid());
      }
    } else {
      EXPECT_TRUE(warnings.texts().empty());
    }
  }
}

TEST(BaseAIOrders, WaypointActionGates) {
  SidesWorld sw;
  sw.group->waypointAction = "Magic Low";
  sw.group->facing = {1.0f, 0.0f, 0.0f};
  // Waiting (not the first call) without repeat: nothing, not even the turn.
  sw.brain->performWaypointAction(false);
  EXPECT_TRUE(sw.actor->calls.empty());
  sw.group->repeat = true;
  sw.brain->performWaypointAction(false);
  EXPECT_EQ(sw.actor->calls.size(), 1u);
  // A busy actor only turns to its route facing.
  sw.actor->calls.clear();
  sw.actor->idle = false;
  sw.brain->performWaypointAction(true);
  EXPECT_TRUE(sw.actor->calls.empty());
  EXPECT_NEAR(sw.actor->orientation.row(2).x, 1.0f, 1e-6f);
}

// A repeated action is done again at every think of the wait, and a
// stationary guard waits at its point for good: a name that is no action
// is reported once, not at every think, and another such name once too.
TEST(BaseAIOrders, AnUnknownWaypointActionIsReportedOnce) {
  SidesWorld sw;
  sw.group->waypointAction = "Dance";
  sw.group->repeat = true;
  ReportCapture warnings;
  sw.brain->performWaypointAction(true);
  for (int think = 0; think < 5; ++think) sw.brain->performWaypointAction(false);
  sw.brain->performWaypointAction(true);
  EXPECT_EQ(warnings.count(), 1u);
  EXPECT_EQ(warnings.countContaining(": warning: Could not find AI Action: Dance\n"), 1u);
  sw.group->waypointAction = "Sing";
  sw.brain->performWaypointAction(true);
  sw.brain->performWaypointAction(false);
  sw.group->waypointAction = "Dance";
  sw.brain->performWaypointAction(true);
  ASSERT_EQ(warnings.count(), 2u);
  EXPECT_EQ(warnings.countContaining(": warning: Could not find AI Action: Sing\n"), 1u);
}

TEST(BaseAIOrders, ARouteFacingThatIsNoDirectionLeavesTheFacing) {
  // The route facing comes from a waypoint's or the Controller's saved
  // orientation: a damaged saved game may make it zero, no number or
  // infinite, and the actor's orientation then stays as it was.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const Vec3& facing : {Vec3{}, Vec3{nan, 0.0f, 1.0f}, Vec3{0.0f, nan, 0.0f}, Vec3{inf, 0.0f, 0.0f},
                             Vec3{1.0f, 0.0f, -inf}}) {
    SCOPED_TRACE(testing::Message() << facing.x << " " << facing.y << " " << facing.z);
    SidesWorld sw;
    sw.group->facing = facing;
    sw.actor->orientation.setDirection(Vec3{-1.0f, 0.0f, 0.0f});
    const Matrix3 before = sw.actor->orientation;
    sw.brain->performWaypointAction(true);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(sw.actor->orientation.row(row), before.row(row)) << row;
  }
}

TEST(BaseAIOrders, LookAroundDrawsAThenBAndTurnsInTheHorizontalPlane) {
  SidesWorld sw;
  sw.group->waypointAction = "Look Around";
  sw.world.random.setSeed(5);
  sw.brain->performWaypointAction(true);
  Random replay(5);
  const float a = replay.range(-1.0f, 1.0f);
  const float b = replay.range(-1.0f, 1.0f);
  EXPECT_EQ(sw.world.random.seed(), replay.seed());
  const Vec3 facing = sw.actor->orientation.row(2);
  const Vec3 expected = normalised(Vec3{a, 0.0f, b});
  EXPECT_NEAR(facing.x, expected.x, 1e-6f);
  EXPECT_EQ(facing.y, 0.0f);
  EXPECT_NEAR(facing.z, expected.z, 1e-6f);
}

TEST(BaseAIOrders, SneakingGoesThroughTheActorsOwnCommand) {
  struct Case {
    const char* name;
    bool useSneak;
    bool hidden;
    bool works;
    bool answer;
    std::size_t commands;
  };
  const Case cases[] = {
      {"not a sneaker", false, false, true, false, 0},
      {"already sneaking", true, true, true, true, 0},
      {"the skill works", true, false, true, true, 1},
      {"the skill fails", true, false, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SidesWorld sw;
    sw.brain->useSneak = c.useSneak;
    sw.actor->hidden = c.hidden;
    sw.actor->sneakWorks = c.works;
    EXPECT_EQ(sw.brain->trySneak(), c.answer);
    ASSERT_EQ(sw.actor->commands.size(), c.commands);
    if (c.commands == 0) continue;
    const Command& command = sw.actor->commands[0];
    EXPECT_EQ(command.type(), CommandType::UseSkill);
    EXPECT_EQ(command.target, sw.actor->handle);
    EXPECT_EQ(static_cast<std::int32_t>(command.value()), Skills::indexOf("sneak"));
  }
}

// A door as the move step meets it.
class MetDoor : public Entity {
 public:
  static MetDoor& make() {
    auto* door = new MetDoor;
    theWorld->allocateEntity(door);
    door->initDefaults();
    return *door;
  }
  bool isDoor() override { return door; }
  bool isOpen() override { return !closed; }
  bool isClosed() override { return closed; }
  bool isLocked() override { return locked; }
  bool door = true;
  bool closed = true;
  bool locked = false;
};

TEST(BaseAIOrders, ADoorMetOnTheMove) {
  struct Case {
    const char* name;
    void (*set)(SidesWorld&, MetDoor&);
    bool answer;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"used, and the actor stops", [](SidesWorld&, MetDoor&) {}, true, {"useItemOn", "stopActions"}},
      // Refused: the door stays a blocker the step counts, so the actor
      // gives up or goes round rather than trying it every think.
      {"use refused: no stop, left to the step",
       [](SidesWorld& sw, MetDoor&) { sw.actor->useAnswer = ActionResult::failure(0x001, "x"); },
       false,
       {"useItemOn"}},
      {"not a door", [](SidesWorld&, MetDoor& d) { d.door = false; }, false, {}},
      {"open", [](SidesWorld&, MetDoor& d) { d.closed = false; }, false, {}},
      {"locked", [](SidesWorld&, MetDoor& d) { d.locked = true; }, false, {}},
      // A spotted trap goes off at the next touch, where the actor stands.
      {"a trap spotted on it",
       [](SidesWorld& sw, MetDoor& d) { sw.actor->spottedTrap = d.handle; },
       false,
       {}},
      {"out of reach",
       [](SidesWorld& sw, MetDoor&) { sw.actor->reachAnswer = ActionResult::failure(0x001, "outOfRange"); },
       false,
       {}},
      {"no Magic posture", [](SidesWorld& sw, MetDoor&) { sw.actor->itemType = "Dog"; }, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SidesWorld sw;
    MetDoor& door = MetDoor::make();
    c.set(sw, door);
    EXPECT_EQ(sw.brain->blocksMove(&door), c.answer);
    EXPECT_EQ(sw.actor->calls, c.calls);
    door.destroy();
  }
  // A tile placement is never a door.
  SidesWorld sw;
  MapObject tile;
  tile.mapFlags = MapObjectCore::placedBit;
  EXPECT_FALSE(sw.brain->blocksMove(&tile));
}

// The route's door actions use the door found beside the member, except one
// on which the member has spotted a trap: that use would set it off where
// the member stands, at every wait at the point.
TEST(BaseAIOrders, TheRoutesDoorActionsLeaveADoorWithASpottedTrap) {
  struct Case {
    const char* action;
    bool closed;
    bool spotted;
    bool used;
  };
  const Case cases[] = {
      {"Open Door", true, false, true},
      {"Open Door", true, true, false},
      {"Close Door", false, false, true},
      {"Close Door", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + (c.spotted ? ", trap spotted" : ""));
    SidesWorld sw;
    MetDoor& door = MetDoor::make();
    brain_test::standAt(sw.world, door, sw.actor->position + Vec3{1.0f, 0.0f, 0.0f});
    door.closed = c.closed;
    if (c.spotted) sw.actor->spottedTrap = door.handle;
    sw.group->waypointAction = c.action;
    ReportCapture warnings;
    sw.brain->performWaypointAction(true);
    EXPECT_TRUE(warnings.texts().empty());
    EXPECT_EQ(sw.actor->calls, c.used ? std::vector<std::string>{"useItemOn"} : std::vector<std::string>{});
    if (c.used) {
      EXPECT_EQ(sw.actor->usedOn, door.handle);
    }
  }
}

TEST(BaseAIOrders, AnActorFarOutSearchesUpToTheLastCell) {
  // A position from a damaged saved game, past the cell range on either
  // side: the searches round it stop at the last cell and find nothing.
  for (const float far : {1e10f, -1e10f}) {
    SCOPED_TRACE(far);
    SidesWorld sw;
    sw.actor->position = Vec3{far, far, far};
    EXPECT_FALSE(sw.brain->findNearbyDoor().isValid());
    EXPECT_FALSE(sw.brain->findNearestAlarm().isValid());
  }
}

TEST(BaseAIOrders, ScansChoicesAndOrdersRepeatExactlyFromTheSameSeed) {
  auto run = [](std::vector<std::string>& log, std::uint32_t& seed) {
    SidesWorld sw;
    sw.world.random.setSeed(11);
    sw.brain->sleeping = true;
    sw.actor->attributes.stats[Stats::intelligence] = 8;
    SeenActor& enemy = sw.member(1, {11.5f, 0.0f, 10.0f});
    enemy.orientation.setDirection({0.0f, 0.0f, 1.0f});
    sw.group->waypointAction = "Look Around";
    for (int i = 0; i < 6; ++i) {
      sw.brain->scanTargets();
      log.push_back(sw.brain->aimedBodyPart(90).text());
      sw.brain->chooseAction(enemy.handle);
      sw.brain->performWaypointAction(true);
      sw.brain->orderMove({20.0f + static_cast<float>(i % 2), 0.0f, 10.0f}, false, 1.0f, 0.5f);
    }
    log.insert(log.end(), sw.actor->calls.begin(), sw.actor->calls.end());
    log.insert(log.end(), sw.group->heard.begin(), sw.group->heard.end());
    seed = sw.world.random.seed();
  };
  std::vector<std::string> first, second;
  std::uint32_t firstSeed = 0, secondSeed = 0;
  run(first, firstSeed);
  run(second, secondSeed);
  EXPECT_EQ(first, second);
  EXPECT_EQ(firstSeed, secondSeed);
  EXPECT_NE(firstSeed, 11u);
}

}  // namespace
