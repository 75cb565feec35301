// Actor movement on the grid map: the move order's budgets and switches,
// walking a path through the thinks, paying for it in turn-based play,
// waiting for a walking actor before a detour, asking an AI's brain, the
// re-route after 45 blocked thinks, the walk cost query, the placement
// tests, the nudge out of a blocked start, the speed factor, the load that
// holds an actor where it stands, and the knock-down push.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/file/string_file.h"
#include "engine/math/saturating.h"
#include "engine/stream/binary_stream.h"
#include "game/entity/actor/actor_names.h"
#include "game/entity/actor/physics.h"
#include "game/entity/collectable/collectable.h"
#include "game/entity/entity_registry.h"
#include "game/entity/unusable/combat_fx.h"
#include "tests/game/entity/actor_fixture.h"
#include "tests/game/entity/entities_section.h"
#include "tests/game/entity/unarmed_weapons.h"
#include "tests/game/entity/walker_fixture.h"
#include "tests/support/report_capture.h"

namespace {

using namespace walker_test;

// An item of one unit lying at the place.
EntityHandle layItem(const Vec3& place) {
  auto* item = static_cast<Collectable*>(Collectable::classType.create(true));
  item->box = MapBox{0, 0, 0, 1, 1, 1};
  item->position = place;
  item->updateMapPosition();
  return item->handle;
}

// The actor's order to pick up one of the item.
QueuedCommand pickUpOrder(const Actor& a, EntityHandle item) {
  QueuedCommand pick;
  pick.command.opcode = static_cast<std::uint8_t>(CommandType::PickUp);
  pick.command.issuer = a.entryIndex;
  pick.command.item = item;
  pick.command.setValue(1);
  return pick;
}

// The player's actor in the World, null when it has none.
Actor* playerActor(World& world, std::int32_t player) {
  for (const World::EntityEntry& entry : world.entities) {
    auto* actor = dynamic_cast<Actor*>(entry.entity);
    if (actor != nullptr && actor->playerIndex == player) return actor;
  }
  return nullptr;
}

// Reads a saved game's Entities section into the World, as a saved game's
// load does, and gives the player's actor read from it.
Actor* readSavedGame(World& world, const std::string& section, std::int32_t player = 1) {
  struct SavedGame {
    SavedGame() { loadingSavedGame = true; }
    ~SavedGame() { loadingSavedGame = false; }
  };
  {
    const SavedGame reading;
    if (!entity_test::readEntitiesSection(world, section)) return nullptr;
    world.postLoadEntities();
  }
  return playerActor(world, player);
}

// A door: a map entity that answers isDoor.
class Door : public Entity {
 public:
  bool isDoor() override { return true; }
  bool isUsable() override { return true; }
};

// An item in hand whose use costs 2 action points.
class Gun : public Entity {
 public:
  std::int32_t activate(EntityHandle) override { return 2; }
};

class Movement : public ::testing::Test {
 protected:
  // Thinks the actor through the World's ticks until its walk is over.
  void walk(Actor& a, int maxTicks = 400) {
    a.setNextEngineThink(world.tickTime);
    for (int i = 0; i < maxTicks && a.pathFinder != nullptr; ++i) w.ticks(1);
  }
  // Walks the actor a short while: its walk must have ended, with a
  // warning, where it began.
  void expectWalkEndsWhereItBegan(Actor& a) {
    const Vec3 start = a.position;
    ReportCapture warnings;
    walk(a, 40);
    EXPECT_EQ(a.pathFinder, nullptr);
    EXPECT_FALSE(a.isMoving());
    EXPECT_EQ(a.position, start);
    EXPECT_GE(warnings.count(), 1);
  }
  // Turn-based play that lasts: the actor's turn goes on.
  void turns(Actor& a) {
    TurnGroup group;
    group.members.push_back(a.handle);
    world.turnGroups = {group};
    world.currentTurnGroup = 0;
    world.turnMode = 1;
    a.havingTurn = 1;
    a.keepTurn = 1;
  }
  float distance(const Vec3& a, const Vec3& b) { return length(a - b); }

  WalkerWorld w;
  World& world = w.world();
};

TEST_F(Movement, AnOrderToTheOwnPositionStopsAWalkWithoutASearch) {
  Actor& a = w.walker(onFloor(4, 10));
  a.moveTo(a.position, false, 0.0f, 1.0f, 0);
  EXPECT_EQ(a.pathFinder, nullptr);
  a.moveTo(onFloor(16, 10), false, 0.0f, 1.0f, 0);
  ASSERT_NE(a.pathFinder, nullptr);
  EXPECT_TRUE(a.isMoving());
  // Headed for where it was sent, not for the corner of its box there.
  EXPECT_EQ(a.getPosition(), onFloor(16, 10));
  a.moveTo(a.position, false, 0.0f, 1.0f, 0);
  EXPECT_EQ(a.pathFinder, nullptr);
  EXPECT_FALSE(a.isMoving());
  EXPECT_EQ(a.getPosition(), a.position);

  ReportCapture warnings;
  a.moveTo(Vec3{}, false, 0.0f, 1.0f, 0);
  EXPECT_EQ(a.pathFinder, nullptr);
  ASSERT_EQ(warnings.count(), 1);
  EXPECT_NE(warnings.last().find("Null destination given to AI"), std::string::npos);
}

TEST_F(Movement, AnOrderToTheOwnPositionEndsAWalkThatIsWaitingOrStillSearching) {
  // Between steps a walk need not be in its walking action: it stands idle
  // while the way is blocked, and faces the goal while the search runs.
  // The order to stay where it stands ends that walk too; the actor does
  // not set off for the old goal once the way clears or the search ends.
  for (const bool searching : {false, true}) {
    SCOPED_TRACE(searching ? "searching" : "waiting");
    const float row = searching ? 20.0f : 10.0f;
    Actor& a = w.walker(onFloor(4, row));
    a.moveTo(onFloor(16, row), false, 0.0f, 1.0f, 0);
    ASSERT_NE(a.pathFinder, nullptr);
    if (searching) {
      // A search spread over thinks: one node a think.
      const MapPoint from = a.pathFinder->start, to = a.pathFinder->requestedGoal;
      a.pathFinder = std::make_unique<PathFinder>(from, to, MapPoint{2, 8, 2}, &a, 1, 3000, true, 0.0f, true,
                                                  false, false);
      ASSERT_FALSE(a.pathFinder->searchFinished);
    } else {
      // Blocked at the last step; the place is free again now.
      a.pathFinder->abort = true;
      a.waitPosition = a.position;
      a.stuckCounter = 2;
    }
    a.setSequence(String(), String());
    ASSERT_FALSE(a.isMoving());
    const Vec3 start = a.position;
    a.moveTo(a.position, false, 0.0f, 1.0f, 0);
    EXPECT_EQ(a.pathFinder, nullptr);
    EXPECT_EQ(a.stuckCounter, 0);
    EXPECT_EQ(a.getPosition(), start);
    a.setNextEngineThink(world.tickTime);
    w.ticks(40);
    EXPECT_EQ(a.position, start);
  }
}

TEST_F(Movement, AnOrderToAPointThatIsNotANumberIsRefusedAndStopsNothing) {
  // A point with a coordinate that is no number, or infinite, names no
  // cell: it must not become cell 0 (or the last cell) on that axis, a walk
  // to the edge of the map.
  const float nan = std::nanf("");
  const float inf = INFINITY;
  const Vec3 points[] = {{nan, GridMap::ground * 0.25f, 2.5f},
                         {4.0f, nan, 2.5f},
                         {4.0f, 0.25f, nan},
                         {-inf, 0.25f, 2.5f},
                         {4.0f, 0.25f, inf}};
  for (const Vec3& p : points) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y << "," << p.z);
    Actor& a = w.walker(onFloor(10, 10), 2, WalkerWorld::Brain::recording);
    const Vec3 start = a.position;
    ReportCapture warnings;
    a.moveTo(p, false, 0.0f, 1.0f, 0);
    EXPECT_EQ(a.pathFinder, nullptr);
    EXPECT_EQ(warnings.count(), 1);
    walk(a, 60);
    EXPECT_EQ(a.position, start);
    // A walk under way goes on.
    a.moveTo(onFloor(16, 10), false, 0.0f, 1.0f, 0);
    ASSERT_NE(a.pathFinder, nullptr);
    a.moveTo(p, false, 0.0f, 1.0f, 0);
    ASSERT_NE(a.pathFinder, nullptr);
    EXPECT_EQ(a.getPosition(), onFloor(16, 10));
    a.destroy();
  }
}

TEST_F(Movement, AnActorWhosePositionIsNoNumberTakesNoWalk) {
  // A damaged record leaves the actor at a coordinate that is no number: a
  // walk from there never reaches a point of its path, so it would go on
  // for ever. The order is refused instead.
  const float nan = std::nanf("");
  for (const Vec3& at : {Vec3{nan, 0.25f, 2.5f}, Vec3{2.5f, 0.25f, nan}}) {
    Actor& a = w.walker(onFloor(10, 10), 2, WalkerWorld::Brain::recording);
    a.position = at;
    ReportCapture warnings;
    a.moveTo(onFloor(16, 10), false, 0.0f, 1.0f, 0);
    walk(a, 60);
    EXPECT_EQ(a.pathFinder, nullptr);
    EXPECT_EQ(warnings.count(), 1);
    EXPECT_EQ(a.findPathLength(onFloor(16, 10)), -1);
    a.destroy();
  }
}

TEST_F(Movement, TheOrderSetsBudgetsLimitAndSwitches) {
  Actor& player = w.walker(onFloor(3, 3));
  Actor& ai = w.walker(onFloor(3, 5), 2, WalkerWorld::Brain::base);
  const struct {
    const char* what;
    bool human;
    Vec3 to;
    float effort;
    std::int32_t budget, limit;
    bool nearFlag;
  } cases[] = {
      // 24 and 32 cells: d = 40, onto standable ground at the same height:
      // effort 1 + 1.5 + 1.5, held to 3; trunc(max(1200, 800) × 3).
      {"player, 40 cells", true, onFloor(27, 35), 1.0f, 850, 3600, false},
      {"computer, 40 cells", false, onFloor(27, 37), 1.0f, 300, 2400, false},
      // Into the wall: no effort added; max(500, 20 × 17) × 1.
      {"computer into the wall", false, onFloor(20.5f, 5), 1.0f, 300, 500, false},
      // 0.2 is held to 0.5: trunc(1200 × 0.5).
      {"player into the wall, little effort", true, onFloor(20.5f, 3), 0.2f, 600, 600, false},
      // Onto the step, one cell up: 1 + 1.5 = 2.5 × max(1200, 20 × 30).
      {"player onto the step", true, Vec3{8 * 0.25f, 2 * 0.25f, 33 * 0.25f}, 1.0f, 850, 3000, false},
      // Four cells: near, and lenient for the computer's actor.
      {"player nearby", true, onFloor(7, 3), 1.0f, 850, 3600, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Actor& a = c.human ? player : ai;
    a.moveTo(c.to, false, 0.0f, c.effort, 0);
    ASSERT_NE(a.pathFinder, nullptr);
    EXPECT_EQ(a.pathFinder->perThinkBudget, c.budget);
    EXPECT_EQ(a.pathFinder->totalLimit, c.limit);
    EXPECT_EQ(a.pathFinder->nearFlag, c.nearFlag);
    EXPECT_EQ(a.pathFinder->lenientFlag, !c.human);
    EXPECT_EQ(a.pathFinder->acceptBest, true);
    EXPECT_EQ(a.pathFinder->requestedGoal,
              (MapPoint{truncateSaturated(c.to.x * 4.0f) - 1, truncateSaturated(c.to.y * 4.0f),
                        truncateSaturated(c.to.z * 4.0f) - 1}));
    a.stopActions(true);
  }
  // In turn-based play every search counts other actors.
  turns(player);
  player.moveTo(onFloor(27, 35), false, 0.0f, 1.0f, 0);
  EXPECT_TRUE(player.pathFinder->nearFlag);
}

TEST_F(Movement, AWalkFollowsThePathRoundTheWallAndEndsAtTheGoal) {
  Actor& a = w.walker(onFloor(10, 6));
  a.moveTo(onFloor(30, 6), false, 0.0f, 1.0f, 0);
  ASSERT_NE(a.pathFinder, nullptr);
  float furthestNorth = 0.0f;
  a.setNextEngineThink(world.tickTime);
  for (int i = 0; i < 600 && a.pathFinder != nullptr; ++i) {
    w.ticks(1);
    furthestNorth = std::max(furthestNorth, a.position.z);
    // Never inside the wall.
    EXPECT_FALSE(a.box.overlaps(GridMap::wall)) << i;
  }
  EXPECT_EQ(a.pathFinder, nullptr);
  EXPECT_LT(distance(a.position, onFloor(30, 6)), 0.3f);
  EXPECT_GT(furthestNorth, 28 * 0.25f);
  // Real time: walking costs nothing.
  EXPECT_EQ(a.status.actionPoints, 10.0f);
  EXPECT_FALSE(a.isMoving());
}

TEST_F(Movement, AWalkClimbsTheLadderOntoThePlatformAndBackDown) {
  Actor& a = w.walker(onFloor(24, 34));
  // The platform's top is 8 cells up; its middle, where the walk ends.
  const Vec3 top{35 * 0.25f, 9 * 0.25f, 35 * 0.25f};
  const struct {
    const char* what;
    Vec3 to;
    const String& climb;
  } legs[] = {{"up", top, ActorNames::Climbup}, {"down", onFloor(24, 34), ActorNames::Climbdown}};
  for (const auto& leg : legs) {
    SCOPED_TRACE(leg.what);
    a.moveTo(leg.to, false, 0.0f, 1.0f, 0);
    ASSERT_NE(a.pathFinder, nullptr);
    bool climbed = false;
    a.setNextEngineThink(world.tickTime);
    for (int i = 0; i < 800 && a.pathFinder != nullptr; ++i) {
      w.ticks(1);
      climbed = climbed || a.currentAction == leg.climb;
      // Never inside the platform.
      EXPECT_FALSE(a.box.overlaps(GridMap::platform)) << i;
    }
    EXPECT_EQ(a.pathFinder, nullptr);
    EXPECT_TRUE(climbed);
    EXPECT_LT(distance(a.position, leg.to), 0.3f);
    EXPECT_EQ(a.position.y, leg.to.y);
    EXPECT_FALSE(a.isMoving());
  }
}

// In turns an actor crouching or lying stands up at the foot of a ladder
// before it climbs, and pays for it: twice the stance's 2 points from
// prone. With the points to walk there and not enough left to stand, the
// stand was refused at every think for the rest of the turn, the walk
// never ending and the player told twice a tick that the points are
// short. The walk ends at the ladder, told once.
TEST_F(Movement, InTurnsAClimberWithoutThePointsToStandEndsItsWalkAtTheLadder) {
  const struct {
    const char* what;
    const char* posture;
    float points;
  } cases[] = {{"crouching", "Crouch", 1.5f}, {"prone", "Prone", 3.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Actor& a = w.walker(onFloor(28, 34));
    turns(a);
    a.selectedStance = ActorNames::stanceOf(c.posture);
    a.setStance(c.posture);
    w.ticks(6);
    ASSERT_EQ(a.posture, c.posture);
    a.status.actionPoints = c.points;
    ReportCapture warnings;
    a.moveTo(Vec3{35 * 0.25f, 9 * 0.25f, 35 * 0.25f}, false, 0.0f, 1.0f, 0);
    walk(a, 60);
    w.ticks(20);
    EXPECT_EQ(a.pathFinder, nullptr);
    EXPECT_EQ(a.posture, c.posture);
    EXPECT_EQ(a.position.y, GridMap::ground * 0.25f);
    EXPECT_EQ(a.status.actionPoints, c.points);
    std::size_t shortOfPoints = 0;
    for (const std::string& line : warnings.texts()) shortOfPoints += line.find("badAP") != std::string::npos;
    EXPECT_EQ(shortOfPoints, 1u);
    a.destroy();
    w.ticks(1);
  }
}

// A walker crouching or lying stands at the foot of a ladder to climb it,
// in real time and in turns (with the points for it). What was ordered
// after the walk waits for its end: a pick-up of something up on the
// platform ran at the foot of the ladder, ahead of the stand, out of reach
// and so lost; in turns the walk then ended there too, the stand not taken.
// Off the ladder, at its top or its foot, the walker goes back to its
// stance: that step waits for the climb's last step to end, and the
// pick-up of something further on, run in its place, was lost as well.
TEST_F(Movement, AWalkUpALadderTakesItsStancesBeforeWhatWasOrderedAfterIt) {
  const Vec3 platform{36 * 0.25f, 9 * 0.25f, 34 * 0.25f};
  const struct {
    const char* what;
    const char* posture;
    bool inTurns;
    Vec3 start;
    Vec3 top;
  } cases[] = {
      {"crouching, real time", "Crouch", false, onFloor(26, 34), {34 * 0.25f, 9 * 0.25f, 34 * 0.25f}},
      {"crouching, in turns", "Crouch", true, onFloor(26, 34), {34 * 0.25f, 9 * 0.25f, 34 * 0.25f}},
      {"prone, in turns", "Prone", true, onFloor(26, 34), {34 * 0.25f, 9 * 0.25f, 34 * 0.25f}},
      {"crouching, real time, to the platform's far corner", "Crouch", false, onFloor(26, 34),
       {37 * 0.25f, 9 * 0.25f, 37 * 0.25f}},
      {"prone, in turns, to the platform's far corner", "Prone", true, onFloor(26, 34),
       {37 * 0.25f, 9 * 0.25f, 37 * 0.25f}},
      {"crouching, real time, down and away from the ladder", "Crouch", false, platform, onFloor(15, 37)},
      {"prone, in turns, down and away from the ladder", "Prone", true, platform, onFloor(15, 37)}};
  // A walker that picks up in every posture: back in its stance before it
  // reaches the item, it stoops for it crouching or lying.
  w.tree.write("sprites/picker.spr", walkerSpriteBytes({record("CrouchPickup", 1, {0, -45, 1, 2}),
                                                        record("PronePickup", 1, {0, -45, 1, 2})}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Vec3& top = c.top;
    const String& climb = top.y > c.start.y ? ActorNames::Climbup : ActorNames::Climbdown;
    Actor& a = w.walker(c.start);
    ASSERT_TRUE(a.setSprite("sprites/picker.spr"));
    if (c.inTurns) turns(a);
    a.attributes.modifiers.derived[Derived::maxActionPoints] = 25;
    a.attributes.recompute();
    a.status.actionPoints = 30.0f;
    a.selectedStance = ActorNames::stanceOf(c.posture);
    a.setStance(c.posture);
    w.ticks(6);
    ASSERT_EQ(a.posture, c.posture);
    EntityHandle lying = layItem(top);

    a.queuePickUp(pickUpOrder(a, lying));
    ASSERT_EQ(a.queue.size(), 2u);
    a.runQueuedCommand();
    ASSERT_NE(a.pathFinder, nullptr);
    bool climbed = false;
    a.setNextEngineThink(world.tickTime);
    for (int i = 0; i < 1500 && (a.pathFinder != nullptr || !a.queue.empty() || !a.isIdleAction()); ++i) {
      w.ticks(1);
      climbed = climbed || a.currentAction == climb;
    }
    w.ticks(40);
    EXPECT_TRUE(climbed);
    EXPECT_EQ(a.position.y, top.y);
    EXPECT_EQ(a.posture, c.posture);
    EXPECT_EQ(a.getItems().size(), 1u);
    EXPECT_FALSE(lying.isValid() && lying.get()->isFiled());
    for (EntityHandle carried : a.getItems()) carried.get()->destroy();
    a.destroy();
    w.ticks(1);
    world.turnMode = 0;
    world.turnGroups.clear();
  }
}

// A lying walker stands at the foot of a ladder to climb it, in two steps
// paid at the first in turns. Saved in the first step, the game read back
// dropped the second: the walker crouched, and its walk asked for the
// stand again, paid anew. It climbs on as the game never saved does, with
// the points that game has left.
TEST_F(Movement, AWalkerSavedStandingUpAtALadderClimbsOnAsTheGameNeverSaved) {
  const Vec3 top{34 * 0.25f, 9 * 0.25f, 34 * 0.25f};
  const auto inTurns = [](World& game, Actor& a) {
    TurnGroup group;
    group.members.push_back(a.handle);
    game.turnGroups = {group};
    game.currentTurnGroup = 0;
    game.turnMode = 1;
    a.havingTurn = 1;
    a.keepTurn = 1;
  };
  for (const bool turnBased : {true, false}) {
    SCOPED_TRACE(turnBased ? "in turns" : "real time");
    Actor& a = w.walker(onFloor(26, 34));
    if (turnBased) inTurns(world, a);
    a.attributes.modifiers.derived[Derived::maxActionPoints] = 25;
    a.attributes.recompute();
    a.status.actionPoints = 30.0f;
    a.selectedStance = 2;
    a.setStance("Prone");
    w.ticks(6);
    ASSERT_EQ(a.posture, "Prone");
    a.moveTo(top, false, 0.0f, 1.0f, 0);
    a.setNextEngineThink(world.tickTime);
    for (int i = 0; i < 400 && a.currentAction != ActorNames::Crouch; ++i) w.ticks(1);
    ASSERT_EQ(a.currentAction, ActorNames::Crouch);
    ASSERT_EQ(a.wantedStance, 0);
    ASSERT_NE(a.pathFinder, nullptr);
    const std::string saved = entity_test::entitiesSection(world);
    walk(a, 1500);
    w.ticks(40);
    ASSERT_EQ(a.position.y, top.y);
    const Vec3 reached = a.position;
    const float left = a.status.actionPoints;
    const String posture = a.posture;
    a.destroy();
    w.ticks(1);
    world.turnMode = 0;
    world.turnGroups.clear();

    WalkerWorld loaded;
    Actor* walker = readSavedGame(loaded.world(), saved);
    ASSERT_NE(walker, nullptr);
    // What the sprite-set rules give the walker in the game. Whether a
    // walk runs is not stored, and one saved in a posture step reads back
    // as a run: the walk was ordered as a walk.
    walker->crouchSupport = walker->climbSupport = 1;
    walker->running = 0;
    if (turnBased) inTurns(loaded.world(), *walker);
    walker->setNextEngineThink(loaded.world().tickTime);
    for (int i = 0; i < 1500 && walker->pathFinder != nullptr; ++i) loaded.ticks(1);
    loaded.ticks(40);
    EXPECT_EQ(walker->position, reached);
    EXPECT_EQ(walker->status.actionPoints, left);
    EXPECT_EQ(walker->posture, posture);
  }
}

TEST_F(Movement, InTurnsAWalkPaysAPointPerOneAndAHalfUnitsAndStopsAtZeroOrTheReserve) {
  const struct {
    const char* what;
    std::int32_t perk;
    float points;
    std::int32_t reserve;
    float unitsPerPoint;
  } cases[] = {
      {"no perk", 0, 3.0f, 0, 1.5f},
      {"one rank", 1, 3.0f, 0, 1.8f},
      {"two ranks", 2, 3.0f, 0, 2.1f},
      {"a reserve of 2", 0, 5.0f, 2, 1.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The row north of the wall's end is clear from side to side.
    Actor& a = w.walker(onFloor(2, 29));
    turns(a);
    a.attributes.base.perks[Perks::bonusMove] = c.perk;
    a.attributes.recompute();
    a.status.actionPoints = c.points;
    const Vec3 start = a.position;
    a.moveTo(Vec3{start.x + 8.0f, start.y, start.z}, false, 0.0f, 1.0f, 0);
    a.apReserve = c.reserve;
    walk(a);
    EXPECT_EQ(a.pathFinder, nullptr);
    EXPECT_EQ(a.apReserve, 0);
    const float paid = c.points - a.status.actionPoints;
    const float walked = distance(a.position, start);
    // Every step walked was paid at the rate; the last paid step may stop
    // short of walking.
    const float stride = walkStride * a.getSpeedFactor();
    EXPECT_LE(walked, paid * c.unitsPerPoint + 1e-3f);
    EXPECT_GE(walked, paid * c.unitsPerPoint - stride - 1e-3f);
    if (c.reserve == 0) {
      EXPECT_EQ(a.status.actionPoints, 0.0f);
    } else {
      EXPECT_GE(a.status.actionPoints, static_cast<float>(c.reserve));
      EXPECT_LT(a.status.actionPoints, static_cast<float>(c.reserve) + stride / c.unitsPerPoint + 1e-3f);
    }
    world.turnMode = 0;
    world.turnGroups.clear();
    a.destroy();
  }
}

// A goal far beyond what the points pay, down a walled corridor 25 units
// long: in turns the actor walks as far as its points pay (a point per 1.5
// units), in real time all the way. A door across the corridor is the same
// in both: an open one is walked through, a shut one is a wall to a
// player's far search, so the actor, whose nearest reachable end lies far
// from the goal, turns round where it stands and pays nothing.
TEST_F(Movement, AFarWalkGoesAsFarAsThePointsPayAndAShutDoorStopsItInTurnsAndRealTimeAlike) {
  // The corridor north of the grid: floor at z = 40..60, walls along
  // z = 43 and z = 56, from x = 0 to x = 250.
  w.grid.scene.place(MapBox{0, 0, 40, 250, 1, 60});
  w.grid.scene.place(MapBox{0, 1, 43, 250, 17, 44});
  w.grid.scene.place(MapBox{0, 1, 56, 250, 17, 57});
  enum class Way { clear, openDoor, shutDoor };
  const struct {
    const char* what;
    bool inTurns;
    Way way;
  } cases[] = {
      {"real time, clear", false, Way::clear},       {"turns, clear", true, Way::clear},
      {"real time, open door", false, Way::openDoor}, {"turns, open door", true, Way::openDoor},
      {"real time, shut door", false, Way::shutDoor}, {"turns, shut door", true, Way::shutDoor},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Actor& a = w.walker(onFloor(4, 50));
    if (c.inTurns) turns(a);
    Entity* door = nullptr;
    if (c.way != Way::clear) {
      // Across the whole corridor, 10 units along it.
      door = w.placeEntity(new Door);
      door->box = MapBox{0, 0, 0, 1, 8, 12};
      door->position = Vec3{44 * 0.25f, GridMap::ground * 0.25f, 44 * 0.25f};
      // An open door carries the flag every walker's search passes over.
      if (c.way == Way::openDoor) door->flags |= MapObjectCore::flag0001;
      door->updateMapPosition();
    }
    const Vec3 start = a.position;
    const Vec3 goal{start.x + 25.0f, start.y, start.z};
    const Vec3 facing = a.orientation.row(2);
    a.moveTo(goal, false, 0.0f, 1.0f, 0);
    walk(a, 800);
    EXPECT_EQ(a.pathFinder, nullptr);
    EXPECT_FALSE(a.isMoving());
    EXPECT_EQ(a.position.z, start.z);
    if (c.way == Way::shutDoor) {
      EXPECT_EQ(a.position, start);
      EXPECT_EQ(a.status.actionPoints, 10.0f);
      EXPECT_EQ(a.orientation.row(2), -facing);
    } else if (c.inTurns) {
      // 10 points pay 15 units; the last paid step may stop short.
      EXPECT_EQ(a.status.actionPoints, 0.0f);
      EXPECT_LE(a.position.x - start.x, 15.0f + 1e-3f);
      EXPECT_GE(a.position.x - start.x, 15.0f - walkStride * a.getSpeedFactor() - 1e-3f);
    } else {
      EXPECT_LT(distance(a.position, goal), 0.3f);
      EXPECT_EQ(a.status.actionPoints, 10.0f);
    }
    world.turnMode = 0;
    world.turnGroups.clear();
    a.destroy();
    if (door != nullptr) door->destroy();
    w.ticks(1);
  }
}

// The reserve belongs to the order that asked for it: an order to keep the
// points for a shot that walked nowhere (to the actor's own spot) must not
// hold back the next walk, which asked for no reserve.
TEST_F(Movement, AWalkKeepsOnlyTheReserveItsOwnOrderAskedFor) {
  Actor& a = w.walker(onFloor(2, 29));
  turns(a);
  a.handSlots[Actor::hand1Slot].item = w.placeEntity(new Gun)->handle;
  a.status.actionPoints = 3.0f;
  const Vec3 start = a.position;
  QueuedCommand order;
  order.command.opcode = static_cast<std::uint8_t>(CommandType::Move);
  order.command.issuer = a.entryIndex;
  order.command.x = start.x;
  order.command.y = start.y;
  order.command.z = start.z;
  order.command.setFlag(2, true);
  a.queueMove(order);
  const std::int32_t shot = a.apReserve;
  ASSERT_EQ(shot, 2);
  a.runQueuedCommand();
  EXPECT_EQ(a.pathFinder, nullptr);

  order.command.x = start.x + 8.0f;
  order.command.setFlag(2, false);
  a.queueMove(order);
  EXPECT_EQ(a.apReserve, 0);
  a.runQueuedCommand();
  ASSERT_NE(a.pathFinder, nullptr);
  walk(a);
  // The walk spends every point: 3 points carry the actor 4.5 units.
  EXPECT_EQ(a.status.actionPoints, 0.0f);
  EXPECT_GT(distance(a.position, start), 4.5f - walkStride);

  // An order that asks for the reserve keeps it.
  a.status.actionPoints = 3.0f + static_cast<float>(shot);
  const Vec3 second = a.position;
  order.command.x = second.x - 8.0f;
  order.command.setFlag(2, true);
  a.queueMove(order);
  a.runQueuedCommand();
  walk(a);
  EXPECT_GE(a.status.actionPoints, static_cast<float>(shot));
  EXPECT_GT(distance(a.position, second), 4.5f - walkStride);
  world.turnMode = 0;
  world.turnGroups.clear();
}

TEST_F(Movement, AStrideThatIsNotANumberMovesNothingAndCostsNothing) {
  // The distances a sequence walks per frame come from the sprite file: a
  // value that is not a number must not carry into the position or the
  // action points.
  Actor& a = w.walker(onFloor(2, 29));
  turns(a);
  a.status.actionPoints = 3.0f;
  const Vec3 start = a.position;
  a.moveTo(Vec3{start.x + 8.0f, start.y, start.z}, false, 0.0f, 1.0f, 0);
  ASSERT_NE(a.pathFinder, nullptr);
  ASSERT_TRUE(a.pathFinder->searchFinished);
  ASSERT_EQ(a.currentAction, ActorNames::Walk);
  a.animationValues.assign(4, std::nanf(""));
  a.moveStep();
  EXPECT_TRUE(std::isfinite(a.position.x) && std::isfinite(a.position.y) && std::isfinite(a.position.z));
  EXPECT_LT(distance(a.position, start), 1e-4f);
  EXPECT_EQ(a.status.actionPoints, 3.0f);
  // No frame of it carries the actor anywhere: the walk ends rather than
  // going on on the spot.
  EXPECT_EQ(a.pathFinder, nullptr);
  world.turnMode = 0;
  world.turnGroups.clear();
}

TEST_F(Movement, AWalkWhoseSequenceCarriesNoStrideEndsInsteadOfWalkingOnTheSpot) {
  // A sprite file whose walking sequence strides 0 on every frame (or no
  // number, or has no strides at all) cannot carry the actor anywhere: the
  // walk must end with a warning, not play on the spot for ever while the
  // queue and the brain wait for it to arrive.
  const struct {
    const char* what;
    std::vector<float> strides;
    bool ai;
  } cases[] = {
      {"zero strides, player", {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, false},
      {"zero strides, AI", {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, true},
      {"no strides", {}, false},
      {"no number", {std::nanf(""), 0.0f, std::nanf("")}, false},
  };
  float row = 10.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    row += 4.0f;
    Actor& a = w.walker(onFloor(4, row), c.ai ? 2 : 1,
                        c.ai ? WalkerWorld::Brain::recording : WalkerWorld::Brain::none);
    ASSERT_EQ(a.isAIControlled(), c.ai);
    a.moveTo(onFloor(16, row), false, 0.0f, 1.0f, 0);
    ASSERT_NE(a.pathFinder, nullptr);
    ASSERT_EQ(a.currentAction, ActorNames::Walk);
    a.animationValues = c.strides;
    expectWalkEndsWhereItBegan(a);
    a.destroy();
  }
}

// A brain orders its actor to walk again at every think while it has not
// arrived: a sprite whose walk carries no stride is reported the first
// time, not at every order of the game, and another such sprite again.
TEST_F(Movement, AWalkThatCarriesNoStrideIsReportedOnceASprite) {
  w.tree.write("sprites/still.spr", walkerSpriteBytes({}, 0.0f));
  w.tree.write("sprites/stiller.spr", walkerSpriteBytes({}, 0.0f));
  Actor& a = w.walker(onFloor(4, 14), 2, WalkerWorld::Brain::recording);
  ASSERT_TRUE(a.BaseEntity::setSprite("sprites/still.spr"));
  const Vec3 start = a.position;
  ReportCapture warnings;
  const auto orders = [&](int count) {
    for (int think = 0; think < count; ++think) {
      a.moveTo(onFloor(16, 14), false, 0.0f, 1.0f, 0);
      ASSERT_NE(a.pathFinder, nullptr);
      walk(a, 40);
      EXPECT_EQ(a.pathFinder, nullptr);
    }
  };
  orders(6);
  EXPECT_EQ(a.position, start);
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_NE(warnings.last().find("Sequence StandWalk of sprite sprites/still.spr carries no stride"),
            std::string::npos)
      << warnings.last();
  ASSERT_TRUE(a.BaseEntity::setSprite("sprites/stiller.spr"));
  orders(3);
  EXPECT_EQ(warnings.count(), 2u);
}

// A sprite set edited without the sequence a walk needs (a creature with
// no run, a character with no crouching walk) plays its plain posture
// instead, with a warning. The actor would stand there with its walk for
// ever, the orders queued after the walk (the pick-up or the use it
// approached) waiting on an arrival that never comes: the walk ends, and
// the queue goes on.
TEST_F(Movement, AWalkTheSpriteCannotShowEndsAndTheQueueGoesOn) {
  const struct {
    const char* what;
    const char* leftOut;
    std::int32_t stance;
    bool run;
  } cases[] = {
      {"a run", "StandRun", 0, true},
      {"a walk", "StandWalk", 0, false},
      {"a crouching walk", "CrouchWalk", 1, false},
  };
  float row = 10.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    row += 4.0f;
    const std::string path = std::string("sprites/without") + c.leftOut + ".spr";
    w.tree.write(path.c_str(), walkerSpriteBytes({}, walkStride, {c.leftOut}));
    Actor& a = w.walker(onFloor(4, row));
    ASSERT_TRUE(a.setSprite(path.c_str()));
    if (c.stance == 1) {
      a.selectedStance = 1;
      a.setStance(ActorNames::Crouch);
      w.ticks(4);
      ASSERT_TRUE(a.isCrouching());
    }
    const Vec3 start = a.position;
    ReportCapture warnings;
    a.moveTo(onFloor(16, row), c.run, 0.0f, 1.0f, 0);
    // What was ordered after the walk, waiting in the queue for its end.
    QueuedCommand after;
    after.command.opcode = static_cast<std::uint8_t>(CommandType::Rotate);
    a.queueCommand(after);
    walk(a, 40);
    EXPECT_EQ(a.pathFinder, nullptr);
    EXPECT_EQ(a.position, start);
    w.ticks(4);
    EXPECT_TRUE(a.queue.empty());
    EXPECT_FALSE(a.isMoving());
    ASSERT_GE(warnings.count(), 1u);
    EXPECT_NE(warnings.texts().front().find(std::string("could not be set")), std::string::npos)
        << warnings.texts().front();
  }
}

TEST_F(Movement, ASpeedFactorThatCannotCarryTheActorEndsTheWalk) {
  // The reason texts the game's language always has: an actor loaded past
  // its limit is told it is encumbered.
  const actor_test::ReasonTexts reasons;
  // Action points far below zero (an entity file or a damaged saved game)
  // and a load between capacity and immobility take the speed factor to 0,
  // or so near it that a stride moves the actor nowhere: the walk must end
  // with a warning, not go on on the spot for ever (in turns it costs
  // nothing either, so the turn would wait on it for good).
  const struct {
    const char* what;
    float toward;  // the load one float step toward this (0: none)
    bool inTurns;
  } cases[] = {
      {"no speed, real time", 0.0f, false},
      {"no speed, in turns", 0.0f, true},
      {"a trace of speed", -INFINITY, true},
      {"a trace below none", INFINITY, false},
  };
  float row = 10.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    row += 4.0f;
    Actor& a = w.walker(onFloor(4, row));
    if (c.inTurns) turns(a);
    a.attributes.effective.derived[Derived::maxActionPoints] = -12;
    const std::int32_t capacity = a.attributes.effective.derived[Derived::maxCarryWeight];
    ASSERT_GT(capacity, 0);
    // 0.9 + 0.04 x (-12 - 5) = 0.22: a load of 1.22 x capacity leaves none.
    auto* load = static_cast<Collectable*>(Collectable::classType.create(true));
    load->weight = 1.22f * static_cast<float>(capacity);
    if (c.toward != 0.0f) load->weight = std::nextafter(load->weight, c.toward);
    EntityHandle held;
    ASSERT_EQ(a.addItem(load->handle, held, 1, false).flags, 0);
    ASSERT_FALSE(a.isImmobile(false));
    ASSERT_LT(std::fabs(a.getSpeedFactor()), 1e-4f);
    a.moveTo(onFloor(16, row), false, 0.0f, 1.0f, 0);
    ASSERT_NE(a.pathFinder, nullptr);
    expectWalkEndsWhereItBegan(a);
    world.turnMode = 0;
    world.turnGroups.clear();
    a.destroy();
  }
}

TEST_F(Movement, TheWalkCostQueryIsAPointPerOneAndAHalfUnitsOrMinusOne) {
  Actor& a = w.walker(onFloor(3, 29));
  // 24 cells east along the clear row: 6 units.
  const Vec3 six = onFloor(27, 29);
  a.status.actionPoints = 10.5f;
  // 6 / 1.5 = 4: trunc(10.5) - trunc(6.5).
  EXPECT_EQ(a.findPathLength(six), 4);
  // One perk rank: 6 / 1.8 = 3.33: 10 - trunc(7.17).
  a.attributes.effective.perks[Perks::bonusMove] = 1;
  EXPECT_EQ(a.findPathLength(six), 3);
  // Five ranks of slowness or more (from an entity file) leave no rate: the
  // walk's steps are then free, and so is the walk the query prices, not
  // out of reach nor a price below nothing.
  for (std::int32_t rank : {-5, -6, -20}) {
    SCOPED_TRACE(rank);
    a.attributes.effective.perks[Perks::bonusMove] = rank;
    EXPECT_EQ(a.findPathLength(six), 0);
  }
  a.attributes.effective.perks[Perks::bonusMove] = 0;
  EXPECT_EQ(a.findPathLength(a.position), 0);
  // Dearer than the points left; out of reach; dead.
  a.status.actionPoints = 3.9f;
  EXPECT_EQ(a.findPathLength(six), -1);
  a.status.actionPoints = 10.0f;
  EXPECT_EQ(a.findPathLength(onFloor(20.5f, 10)), -1);
  EXPECT_EQ(a.findPathLength(Vec3{3.0f, 5.0f, 5.0f}), -1);
  // No point: a coordinate that is no number is not cell 0 (which lies a
  // few cells from here), nor is an infinite one the last cell.
  EXPECT_EQ(a.findPathLength(Vec3{std::nanf(""), six.y, six.z}), -1);
  EXPECT_EQ(a.findPathLength(Vec3{six.x, six.y, std::nanf("")}), -1);
  EXPECT_EQ(a.findPathLength(Vec3{-INFINITY, six.y, six.z}), -1);
  a.makeDead = 1;
  EXPECT_EQ(a.findPathLength(six), -1);
}

// Points a file may hold past the int range (the top of the action points,
// 2147483647 as a float, is 2^31) still give trunc(points) - trunc(points -
// cost). Lying with four ranks of slowness the rate is 0.65 x 0.2 = 0.13, so
// 35 cells along the clear row, 8.75 units, cost 67.3.
TEST_F(Movement, TheWalkCostQueryHoldsForPointsPastTheIntRange) {
  Actor& a = w.walker(onFloor(2, 29));
  const Vec3 far = onFloor(37, 29);
  a.posture = ActorNames::Prone;
  a.attributes.effective.perks[Perks::bonusMove] = -4;
  const struct {
    float points;
    std::int32_t cost;
  } cases[] = {
      // 100 - trunc(32.7).
      {100.0f, 68},
      // 2^31 - 67.3 rounds to 2^31 - 128, the float below.
      {2147483648.0f, 128},
      // Past every int the cost is lost in the rounding.
      {1e30f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.points);
    a.status.actionPoints = c.points;
    EXPECT_EQ(a.findPathLength(far), c.cost);
  }
}

TEST_F(Movement, APlayerWaitsThreeThinksForAWalkingActorBeforeADetour) {
  Actor& a = w.walker(onFloor(4, 10));
  Actor& b = w.walker(onFloor(6, 10), 2);
  b.currentAction = ActorNames::Walk;
  a.moveTo(onFloor(16, 10), false, 0.0f, 1.0f, 0);
  ASSERT_NE(a.pathFinder, nullptr);
  ASSERT_FALSE(a.pathFinder->nearFlag);
  const Vec3 start = a.position;
  for (int think = 1; think <= 3; ++think) {
    SCOPED_TRACE(think);
    a.moveStep();
    EXPECT_EQ(a.stuckCounter, think);
    EXPECT_EQ(a.position, start);
    // No detour yet: the search still ignores other actors.
    EXPECT_FALSE(a.pathFinder->nearFlag);
  }
  a.moveStep();
  EXPECT_EQ(a.stuckCounter, 4);
  ASSERT_NE(a.pathFinder, nullptr);
  EXPECT_TRUE(a.pathFinder->nearFlag);
  EXPECT_TRUE(a.pathFinder->noSmoothing);
  EXPECT_EQ(a.nextEngineThink(), world.tickTime);

  // The detour leads round b to the goal.
  walk(a);
  EXPECT_LT(distance(a.position, onFloor(16, 10)), 0.3f);
}

// A player's actor whose detour finds nothing keeps its way and waits for
// it to clear while the goal is 3 units or more away, also when the way is
// one straight walk to its goal: it walks on once the way is free.
TEST_F(Movement, APlayerWhoseDetourFindsNothingWaitsAndWalksOnWhenTheWayClears) {
  // A wall across the whole map with a gap one walker wide at z = 28..30.
  w.grid.scene.place(MapBox{14, 1, 0, 27, 17, 28});
  w.grid.scene.place(MapBox{14, 1, 30, 27, 17, 40});
  Actor& a = w.walker(onFloor(6, 29));
  // Standing in the gap: no way round it.
  Actor& b = w.walker(onFloor(20, 29), 2);
  const Vec3 goal = onFloor(36, 29);
  a.moveTo(goal, false, 0.0f, 1.0f, 0);
  a.setNextEngineThink(world.tickTime);
  w.ticks(60);
  ASSERT_NE(a.pathFinder, nullptr);
  EXPECT_GT(a.stuckCounter, 0);
  EXPECT_LT(a.position.x, b.position.x);
  EXPECT_GE(distance(a.position, goal), 3.0f);

  // The way clears.
  b.moveTo(onFloor(34, 10), false, 0.0f, 1.0f, 0);
  b.setNextEngineThink(world.tickTime);
  walk(a, 600);
  EXPECT_LT(distance(a.position, goal), 0.3f);
}

// A detour that finds nothing leaves the way as it was: the waiting walk
// goes on to the point it was heading for, not straight at a point further
// on that the detour skipped to, over whatever lies between (a wall here; no
// floor at all, in a map with gaps). Past the gap the way turns south.
TEST_F(Movement, AWalkWhoseDetourFindsNothingKeepsThePointItWasHeadingFor) {
  w.grid.scene.place(MapBox{14, 1, 0, 27, 17, 28});
  w.grid.scene.place(MapBox{14, 1, 30, 27, 17, 40});
  Actor& a = w.walker(onFloor(6, 29));
  Actor& b = w.walker(onFloor(20, 29), 2);
  const Vec3 goal = onFloor(36, 4);
  a.moveTo(goal, false, 0.0f, 1.0f, 0);
  a.setNextEngineThink(world.tickTime);
  MapPoint heading;
  for (int i = 0; i < 100 && !(a.pathFinder != nullptr && a.pathFinder->abort && a.hasPath()); ++i) {
    if (a.pathFinder != nullptr && a.pathFinder->searchFinished && !a.pathFinder->isFinished())
      heading = a.pathFinder->currentPoint();
    w.ticks(1);
  }
  ASSERT_NE(a.pathFinder, nullptr);
  ASSERT_TRUE(a.pathFinder->abort);
  ASSERT_GE(a.pathFinder->path().size(), 2u);
  EXPECT_EQ(a.pathFinder->path().front(), heading);
  // Past the gap, as the search found it.
  EXPECT_GE(heading.z, 28);

  b.moveTo(onFloor(34, 38), false, 0.0f, 1.0f, 0);
  b.setNextEngineThink(world.tickTime);
  walk(a, 600);
  EXPECT_LT(distance(a.position, goal), 0.3f);
}

// Saved while it waits so, between a detour that found nothing and the
// next think, the walk is saved with it: loaded, it walks on once the way
// is free, as the game it was saved from does.
TEST_F(Movement, APlayerWaitingForItsWayToClearIsSavedWithItsWalk) {
  // The game's race table and the punch and kick files it names: the two
  // read back are of the race and rebuild their bare-handed attacks.
  rules_test::GameDataScope tables;
  const auto walls = [](WalkerWorld& world) {
    world.grid.scene.place(MapBox{14, 1, 0, 27, 17, 28});
    world.grid.scene.place(MapBox{14, 1, 30, 27, 17, 40});
  };
  walls(w);
  Actor& a = w.walker(onFloor(6, 29));
  w.walker(onFloor(20, 29), 2);
  const Vec3 goal = onFloor(36, 29);
  a.moveTo(goal, false, 0.0f, 1.0f, 0);
  a.setNextEngineThink(world.tickTime);
  for (int i = 0; i < 100 && !(a.pathFinder != nullptr && a.pathFinder->abort && a.hasPath()); ++i) w.ticks(1);
  ASSERT_NE(a.pathFinder, nullptr);
  ASSERT_TRUE(a.pathFinder->abort);
  ASSERT_TRUE(a.hasPath());
  const std::string saved = entity_test::entitiesSection(world);

  WalkerWorld loaded;
  walls(loaded);
  entity_test::writeUnarmedWeapons(loaded.tree);
  Actor* walker = readSavedGame(loaded.world(), saved);
  Actor* blocker = playerActor(loaded.world(), 2);
  ASSERT_NE(walker, nullptr);
  ASSERT_NE(blocker, nullptr);
  ASSERT_NE(walker->pathFinder, nullptr);

  // The way clears.
  blocker->moveTo(onFloor(34, 10), false, 0.0f, 1.0f, 0);
  blocker->setNextEngineThink(loaded.world().tickTime);
  walker->setNextEngineThink(loaded.world().tickTime);
  for (int i = 0; i < 600 && walker->pathFinder != nullptr; ++i) loaded.ticks(1);
  EXPECT_LT(distance(walker->position, goal), 0.3f);
}

// A step the box cannot take moves the actor nowhere: in turns it costs
// nothing, however many thinks the actor spends waiting for its way to
// clear or searching a detour.
TEST_F(Movement, InTurnsABlockedStepCostsNothing) {
  Actor& a = w.walker(onFloor(4, 10));
  turns(a);
  a.status.actionPoints = 5.0f;
  a.moveTo(onFloor(16, 10), false, 0.0f, 1.0f, 0);
  ASSERT_NE(a.pathFinder, nullptr);
  // A walker steps into the way once the path is found.
  Actor& b = w.walker(onFloor(6, 10), 2);
  b.currentAction = ActorNames::Walk;
  const Vec3 start = a.position;
  // Three thinks waiting for the walker, then the detour's search.
  for (int think = 1; think <= 4; ++think) {
    SCOPED_TRACE(think);
    a.moveStep();
    EXPECT_EQ(a.position, start);
    EXPECT_EQ(a.status.actionPoints, 5.0f);
  }
}

TEST_F(Movement, AnAIOffersTheBlockerToItsBrainFirst) {
  Actor& a = w.walker(onFloor(4, 10), 2, WalkerWorld::Brain::recording);
  auto& brain = *static_cast<RecordingBrain*>(a.attached.get());
  Actor& b = w.walker(onFloor(6, 10), 2, WalkerWorld::Brain::recording);
  a.moveTo(onFloor(16, 10), false, 0.0f, 1.0f, 0);
  brain.takesBlocker = true;
  a.moveStep();
  ASSERT_EQ(brain.offered.size(), 1u);
  EXPECT_EQ(brain.offered[0], static_cast<MapObjectCore*>(&b));
  // The brain took it: the step ends there, not counted as stuck.
  EXPECT_EQ(a.stuckCounter, 0);

  // Not taken: another AI-driven actor is shown to the brain as one.
  brain.takesBlocker = false;
  a.moveStep();
  EXPECT_EQ(brain.offered.size(), 2u);
  ASSERT_EQ(brain.passing.size(), 1u);
  EXPECT_EQ(brain.passing[0], static_cast<MapObjectCore*>(&b));
  EXPECT_EQ(a.stuckCounter, 1);
}

// A door that stands shut until it is used.
class ShutDoor : public Door {
 public:
  bool isClosed() override { return true; }
};

TEST_F(Movement, AnAIThatMeetsAShutDoorBeyondArmsLengthWalksUpToItAndUsesIt) {
  // A long door, its corner (where it stands) far along it from where the
  // walk meets it: within the brain's reach for doors, but beyond the
  // reach of a use, which walks up to it first. That walk must go on to
  // the use, not be stopped as soon as the use is queued.
  Actor& a = w.walker(onFloor(6, 20), 2, WalkerWorld::Brain::base);
  ASSERT_TRUE(a.isAIControlled());
  auto* door = static_cast<ShutDoor*>(w.placeEntity(new ShutDoor));
  door->box = MapBox{0, 0, 0, 2, 8, 36};
  door->position = onFloor(14, 2);
  door->updateMapPosition();
  a.moveTo(onFloor(18, 20), false, 0.0f, 1.0f, 0);
  ASSERT_NE(a.pathFinder, nullptr);
  bool used = false;
  a.setNextEngineThink(world.tickTime);
  for (int i = 0; i < 200 && !used; ++i) {
    w.ticks(1);
    used = a.useTarget == door->handle;
  }
  EXPECT_TRUE(used);
  EXPECT_TRUE(a.canReach(door->handle));
}

// A brain that answers the entity it notices with an order of its own, as
// an AI makes way: a walk elsewhere, or a stop when that walk finds nothing.
class OrderingBrain : public RecordingBrain {
 public:
  void chooseAction(EntityHandle other) override {
    RecordingBrain::chooseAction(other);
    auto& actor = static_cast<Actor&>(*attached.get());
    if (elsewhere == Vec3{})
      actor.stopActions(true);
    else
      actor.moveTo(elsewhere, false, 0.0f, 1.0f, 0);
  }
  Vec3 elsewhere;
};

TEST_F(Movement, ABrainThatOrdersTheActorOnWhenItBumpsIntoAnEntityIsObeyed) {
  const struct {
    const char* what;
    Vec3 elsewhere;
  } cases[] = {{"stopped", Vec3{}}, {"sent elsewhere", onFloor(4, 26)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WalkerWorld fresh;
    Actor& a = fresh.walker(onFloor(4, 10), 2, WalkerWorld::Brain::none);
    auto* brain = static_cast<OrderingBrain*>(fresh.placeEntity(new OrderingBrain));
    brain->elsewhere = c.elsewhere;
    brain->attached = a.handle;
    a.attached = brain->handle;
    a.moveTo(onFloor(16, 10), false, 0.0f, 1.0f, 0);
    ASSERT_NE(a.pathFinder, nullptr);
    // Another actor stands inside a and across its way: a may walk out of
    // it and shows it to its brain.
    Actor& b = fresh.walker(onFloor(5, 10), 2);
    const Vec3 before = a.position;
    const Vec3 oldGoal = a.getPosition();
    a.moveStep();
    ASSERT_EQ(brain->noticed.size(), 1u);
    EXPECT_EQ(brain->noticed[0], b.handle);
    // The step out of b is taken; then the brain's order stands.
    EXPECT_GT(a.position.x, before.x);
    EXPECT_NE(a.getPosition(), oldGoal);
    if (c.elsewhere == Vec3{}) {
      EXPECT_EQ(a.pathFinder, nullptr);
    } else {
      ASSERT_NE(a.pathFinder, nullptr);
      // Headed for the box corner of the brain's point.
      EXPECT_EQ(a.pathFinder->requestedGoal, (MapPoint{3, GridMap::ground, 25}));
    }
  }
}

TEST_F(Movement, AnActorInsideAnotherWalksOutOfItButNotIntoAWall) {
  Actor& a = w.walker(onFloor(4, 10));
  a.moveTo(onFloor(16, 10), false, 0.0f, 1.0f, 0);
  ASSERT_NE(a.pathFinder, nullptr);
  // Behind a and inside its box stands b; across its way a wall goes up
  // after the search (a door that closed), touching a's next step only.
  w.walker(onFloor(3, 10), 2);
  const MapBox wall{5, 1, 0, 6, 17, 24};
  w.grid.scene.place(wall);
  ASSERT_FALSE(a.box.overlaps(wall));
  a.setNextEngineThink(world.tickTime);
  for (int i = 0; i < 60 && a.pathFinder != nullptr; ++i) {
    SCOPED_TRACE(i);
    w.ticks(1);
    ASSERT_FALSE(a.box.overlaps(wall));
  }
}

TEST_F(Movement, ABlockedActorRetriesNowAndThenAndAfterFortyFiveThinksSearchesAgain) {
  Actor& a = w.walker(onFloor(4, 10));
  a.moveTo(onFloor(16, 10), false, 0.0f, 1.0f, 0);
  // Blocked earlier where another actor now stands; the next step itself
  // is free.
  Actor& b = w.walker(onFloor(8, 10), 2);
  const Vec3 start = a.position;
  const std::int32_t every = a.entryIndex % 4 + 3;
  for (std::int32_t stuck = 1; stuck <= every; ++stuck) {
    SCOPED_TRACE(stuck);
    a.position = start;
    a.updateMapPosition();
    a.pathFinder->abort = true;
    a.waitPosition = b.position;
    a.stuckCounter = stuck - 1;
    a.setSequence(ActorNames::Walk, String());
    a.moveStep();
    if (stuck < every) {
      // Waits, standing idle.
      EXPECT_EQ(a.stuckCounter, stuck);
      EXPECT_TRUE(a.isIdleAction());
      EXPECT_TRUE(a.pathFinder->abort);
      EXPECT_EQ(a.position, start);
    } else {
      // Tries again, and the step is free.
      EXPECT_FALSE(a.pathFinder->abort);
      EXPECT_EQ(a.stuckCounter, 0);
      EXPECT_GT(a.position.x, start.x);
    }
  }

  // The 46th blocked think: a new search for the whole way, with at least
  // half a unit of tolerance.
  a.pathFinder->abort = true;
  a.waitPosition = b.position;
  a.stuckCounter = 45;
  a.pathFinder->reservedPoint = MapPoint{7, 7, 7};
  a.moveStep();
  ASSERT_NE(a.pathFinder, nullptr);
  EXPECT_EQ(a.pathFinder->reservedPoint, MapPoint{});
  EXPECT_EQ(a.stuckCounter, 0);
  EXPECT_FLOAT_EQ(a.pathFinder->tolerance, 0.25f);
  // The goal cell stays where it was.
  EXPECT_EQ(a.pathFinder->requestedGoal, (MapPoint{15, 1, 9}));
  EXPECT_EQ(a.getPosition(), onFloor(16, 10));
}

TEST_F(Movement, PlacementTestsDoorsAndNudges) {
  Actor& a = w.walker(onFloor(10, 10));
  EXPECT_TRUE(a.fitsStandingAt(onFloor(10, 14), true));
  EXPECT_TRUE(a.fitsProneAt(onFloor(10, 14), true));
  // Against the wall; in the air (free, but nothing below).
  EXPECT_FALSE(a.fitsStandingAt(onFloor(20.5f, 10), false));
  const Vec3 air{2.5f, 2.0f, 2.5f};
  EXPECT_TRUE(a.fitsStandingAt(air, false));
  EXPECT_FALSE(a.fitsStandingAt(air, true));
  // A crouching box fits under what a standing one does not.
  w.grid.scene.place(MapBox{13, 6, 13, 16, 10, 16});
  EXPECT_FALSE(a.fitsStandingAt(onFloor(14.5f, 14.5f), true));
  EXPECT_TRUE(a.fitsCrouchingAt(onFloor(14.5f, 14.5f), true));
  a.crouchSupport = 0;
  EXPECT_FALSE(a.fitsCrouchingAt(onFloor(14.5f, 14.5f), true));
  EXPECT_FALSE(a.fitsProneAt(onFloor(10, 14), true));

  // A door touching the actor's box.
  EXPECT_FALSE(a.touchesDoor());
  auto* door = static_cast<Door*>(w.placeEntity(new Door));
  door->box = MapBox{0, 0, 0, 1, 8, 2};
  door->position = onFloor(10.5f, 10);
  door->updateMapPosition();
  EXPECT_TRUE(a.touchesDoor());
  a.moveTo(onFloor(3, 10), false, 0.0f, 1.0f, 0);
  EXPECT_TRUE(a.pathFinder->lenientFlag);
  a.stopActions(true);

  // A nudge: free and below the destination's height, a quarter up; stuck
  // in the scenery, a quarter toward it.
  Actor& n = w.walker(onFloor(30, 20));
  const Vec3 from = n.position;
  n.nudgeTowards(Vec3{from.x, from.y + 2.0f, from.z});
  EXPECT_FLOAT_EQ(n.position.y, from.y + 0.25f);
  n.position = from;
  n.updateMapPosition();
  w.grid.scene.place(MapBox{n.box.x0, n.box.y0 + 2, n.box.z0, n.box.x1, n.box.y0 + 3, n.box.z1});
  n.nudgeTowards(Vec3{from.x + 4.0f, from.y, from.z});
  EXPECT_FLOAT_EQ(n.position.x, from.x + 0.25f);
  EXPECT_EQ(n.currentAction, ActorNames::Walk);
}

TEST_F(Movement, AnAIsUseRefusedAsItRunsIsReportedRefused) {
  // An AI's use runs from the queue at once. When the run refuses it (no
  // points to pay for it), the answer must say so: a brain that met a shut
  // door on its walk takes a refused use for an opened door, stops and
  // never counts the door as in its way. A use that starts answers no flag.
  const struct {
    const char* what;
    float points;
    bool refused;
  } cases[] = {{"points to pay", 10.0f, false}, {"no points", 0.5f, true}};
  float row = 10.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    row += 6.0f;
    Actor& a = w.walker(onFloor(10, row), 2, WalkerWorld::Brain::recording);
    ASSERT_TRUE(a.isAIControlled());
    auto* door = static_cast<Door*>(w.placeEntity(new Door));
    door->box = MapBox{0, 0, 0, 1, 8, 2};
    door->position = onFloor(11.5f, row);
    door->updateMapPosition();
    ASSERT_TRUE(a.canReach(door->handle));
    a.status.actionPoints = c.points;
    const ActionResult used = a.useItemOn(door->handle, EntityHandle(), false);
    EXPECT_EQ(used.flags != 0, c.refused);
    EXPECT_EQ(a.useTarget == door->handle, !c.refused);
    EXPECT_TRUE(a.queue.empty());
    a.clearQueuedCommands(true);
    a.destroy();
  }
}

TEST_F(Movement, AnActorHemmedInByOthersIsNotNudgedIntoOne) {
  // Four actors close round a on its four sides, boxes sharing faces: a
  // near goal counts them, so a cannot take a step and its start is
  // blocked. The nudge toward the goal would put it a quarter unit into
  // the actor on that side; it stays where it is instead.
  Actor& a = w.walker(onFloor(10, 10));
  const Vec3 around[] = {onFloor(12, 10), onFloor(8, 10), onFloor(10, 12), onFloor(10, 8)};
  std::vector<Actor*> others;
  for (const Vec3& at : around) others.push_back(&w.walker(at, 2));
  const Vec3 start = a.position;
  for (const Vec3& goal : {onFloor(14, 10), onFloor(10, 6)}) {
    SCOPED_TRACE(testing::Message() << goal.x << "," << goal.z);
    a.moveTo(goal, false, 0.0f, 1.0f, 0);
    EXPECT_EQ(a.pathFinder, nullptr);
    EXPECT_EQ(a.position, start);
    for (const Actor* other : others) EXPECT_FALSE(a.box.overlaps(other->box));
  }
}

// Hemmed in on its four sides, the actor cannot take a step toward a goal
// on another level either. The nudge toward the goal's height would move
// it a quarter into what lies below or above it: down into the step it
// stands on, up into a ceiling just over its head. It stays where it is.
TEST_F(Movement, AnActorHemmedInIsNotNudgedIntoTheFloorOrTheCeiling) {
  const struct {
    const char* what;
    Vec3 at;
    Vec3 goal;
    MapBox inTheWay;
  } cases[] = {
      {"down into the step", Vec3{2.0f, 0.5f, 8.5f}, onFloor(16, 34), GridMap::step},
      {"up into a ceiling", onFloor(10, 10), Vec3{2.75f, 1.0f, 2.5f}, MapBox{6, 9, 6, 15, 10, 15}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WalkerWorld each;
    each.grid.scene.place(MapBox{6, 9, 6, 15, 10, 15});
    Actor& a = each.walker(c.at);
    std::vector<Actor*> others;
    for (const Vec3 side : {Vec3{0.5f, 0.0f, 0.0f}, Vec3{-0.5f, 0.0f, 0.0f}, Vec3{0.0f, 0.0f, 0.5f},
                            Vec3{0.0f, 0.0f, -0.5f}})
      others.push_back(&each.walker(c.at + side, 2));
    ASSERT_FALSE(a.box.overlaps(c.inTheWay));
    const Vec3 start = a.position;
    for (int order = 0; order < 3; ++order) {
      a.moveTo(c.goal, false, 0.0f, 1.0f, 0);
      EXPECT_EQ(a.pathFinder, nullptr);
      EXPECT_EQ(a.position, start);
      EXPECT_FALSE(a.box.overlaps(c.inTheWay));
      for (const Actor* other : others) EXPECT_FALSE(a.box.overlaps(other->box));
    }
  }
}

TEST_F(Movement, APointAtTheEdgeOfTheIntRangeNeitherFitsNorWraps) {
  // An order's point comes from a peer: it may lie where the cell numbers
  // saturate, and the box tested there must not wrap round to the other
  // side (which the sanitizers of the checked build report).
  Actor& a = w.walker(onFloor(10, 10));
  const Vec3 start = a.position;
  const Vec3 points[] = {{1e30f, 0.0f, 0.0f},
                         {0.0f, 1e30f, 0.0f},
                         {0.0f, 0.0f, 1e30f},
                         {-1e30f, 0.0f, 0.0f},
                         {0.0f, -1e30f, 0.0f},
                         {0.0f, 0.0f, -1e30f},
                         // Far on two and three axes: the squared distance passes 64 bits.
                         {1e30f, 0.0f, -1e30f},
                         {-1e30f, -1e30f, -1e30f}};
  for (const Vec3& p : points) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y << "," << p.z);
    EXPECT_FALSE(a.fitsStandingAt(p, true));
    EXPECT_FALSE(a.fitsProneAt(p, true));
    a.moveTo(p, false, 0.0f, 1.0f, 0);
    walk(a, 20);
    a.stopActions(true);
    EXPECT_EQ(a.position, start);
  }
  // A box as wide as the int range: its width saturates too.
  a.box = MapBox{INT32_MIN, 0, INT32_MIN, INT32_MAX, 8, INT32_MAX};
  EXPECT_FALSE(a.fitsStandingAt(onFloor(10, 10), true));
}

TEST_F(Movement, AnActorOffTheMapStepsAtTheLastCellWithoutWrappingItsBox) {
  // An actor kept off the map walks a path of a saved game whose cells lie
  // at the end of the range in x, where its box's corner is the last cell:
  // each step moves its box by hand, the size kept, and the far side stops
  // at the end of the range instead of wrapping round (which the
  // sanitizers of the checked build report).
  Actor& a = w.walker(onFloor(10, 10));
  world.mapManager().removeObject(&a);
  a.offMap = 1;
  // 2^29 world units: the corner (a quarter less) rounds to it, four times
  // it is past the last cell, and a cell there is 2^29 again in world units.
  const float farX = 536870912.0f;
  a.position = Vec3{farX, 0.25f, 10.0f};
  // The saved path: two points along z at the last cell in x, the last
  // direction and the current point's index, the start and box extent, the
  // switches and tolerance, still searching, then the reserved point and
  // the two goals.
  auto* file = new StringFile;
  {
    BOStream record(true, file);
    const std::int32_t last = INT32_MAX;
    record << std::uint32_t{2} << last << 1 << 40 << last << 1 << 80;
    record << 0.0f << 0.0f << 1.0f << std::uint32_t{0};
    record << last << 1 << 39 << 2 << 8 << 2;
    record << std::uint8_t{0} << std::uint8_t{0} << 0.0f << std::uint8_t{1} << std::uint8_t{0};
    record << 0 << 0 << 0 << last << 1 << 80 << last << 1 << 80;
  }
  const String bytes = file->string();
  file->release();
  a.pathFinder = std::make_unique<PathFinder>(MapPoint{2, 8, 2}, &a, false);
  BIStream input(false, new StringFile(bytes));
  ASSERT_TRUE(a.pathFinder->read(input));
  walk(a, 4);
  EXPECT_GT(a.position.z, 10.0f);
  EXPECT_EQ(a.position.x, farX);
  EXPECT_EQ(a.box.x0, INT32_MAX);
  EXPECT_EQ(a.box.x1, INT32_MAX);
  EXPECT_EQ(a.box.z1 - a.box.z0, 2);
  EXPECT_EQ(a.box.y1 - a.box.y0, 8);
}

TEST_F(Movement, ALadderAcrossTheWholeRangeIsFacedAcrossItsWidth) {
  // A ladder from a damaged map file spanning the whole range in x, just
  // north of the step; the walker steps up onto the step beside it, so the
  // first stretch changes height and the ladder becomes the climb object.
  // Its width and depth are those of its box, not of a difference that
  // overflowed (which the sanitizers of the checked build report): wider
  // than deep, the walker faces along z.
  const MapBox ladder{INT32_MIN, 1, 38, INT32_MAX, 9, 39};
  w.grid.scene.place(ladder, MapObjectCore::ladderFlag);
  Actor& a = w.walker(onFloor(3, 37));
  a.moveTo(Vec3{9 * 0.25f, 2 * 0.25f, 37 * 0.25f}, false, 0.0f, 1.0f, 0);
  ASSERT_NE(a.pathFinder, nullptr);
  ASSERT_NE(a.pathFinder->climbObject, nullptr);
  EXPECT_EQ(a.pathFinder->climbObject->box, ladder);
  const Vec3 facing = a.orientation.row(2);
  EXPECT_EQ(facing.x, 0.0f);
  EXPECT_EQ(facing.y, 0.0f);
  EXPECT_EQ(facing.z, 1.0f);
}

TEST_F(Movement, TheSpeedFactorGrowsWithThePointsAndShrinksWithLoadAndSneaking) {
  const actor_test::ReasonTexts reasons;
  Actor& a = w.walker(onFloor(10, 10));
  // 0.9 + 0.04 × (10 - 5).
  EXPECT_FLOAT_EQ(a.getSpeedFactor(), 1.1f);
  a.sneakLink = w.placeEntity(new Entity)->handle;
  EXPECT_FLOAT_EQ(a.getSpeedFactor(), 1.1f * 0.9f);
  a.sneakLink.clear();
  // 100 carried over a capacity of 50: 1.1 - 2 + 1.
  auto* load = static_cast<Collectable*>(Collectable::classType.create(true));
  load->weight = 100.0f;
  EntityHandle held;
  ASSERT_EQ(a.addItem(load->handle, held, 1, false).flags, 0);
  ASSERT_EQ(a.attributes.effective.derived[Derived::maxCarryWeight], 50);
  EXPECT_NEAR(a.getSpeedFactor(), 1.1f - 2.0f + 1.0f, 1e-6f);
}

TEST_F(Movement, TheSpeedFactorTakesAnyMaximumOfActionPoints) {
  // An item's effect or an entity file may bring the maximum to either end
  // of the int range: 0.9 + 0.04 × (maximum - 5), the difference counted
  // in full.
  const struct {
    std::int32_t maximum;
    float factor;
  } cases[] = {
      {10, 0.9f + 0.04f * 5.0f},
      {0, 0.9f + 0.04f * -5.0f},
      {INT32_MAX, 0.9f + 0.04f * static_cast<float>(2147483642.0)},
      {INT32_MIN + 4, 0.9f + 0.04f * static_cast<float>(-2147483649.0)},
      {INT32_MIN, 0.9f + 0.04f * static_cast<float>(-2147483653.0)},
  };
  Actor& a = w.walker(onFloor(10, 10));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maximum);
    a.attributes.effective.derived[Derived::maxActionPoints] = c.maximum;
    EXPECT_FLOAT_EQ(a.getSpeedFactor(), c.factor);
  }
}

TEST_F(Movement, ALoadPastAQuarterOverTheLimitHoldsTheActorWhereItStands) {
  const actor_test::ReasonTexts reasons;
  // The walker carries 50: a quarter over it is 62.5, which still walks;
  // the next float up does not (the weight itself compared, not truncated).
  const struct {
    const char* what;
    float load;
    bool walks;
  } cases[] = {
      {"exactly a quarter over", 62.5f, true},
      {"just past a quarter over", std::nextafter(62.5f, INFINITY), false},
      {"well past", 70.0f, false},
  };
  float row = 10.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    row += 4.0f;
    Actor& a = w.walker(onFloor(4, row));
    ASSERT_EQ(a.attributes.effective.derived[Derived::maxCarryWeight], 50);
    auto* load = static_cast<Collectable*>(Collectable::classType.create(true));
    load->weight = c.load;
    EntityHandle held;
    ASSERT_EQ(a.addItem(load->handle, held, 1, false).flags, 0);
    EXPECT_EQ(a.isImmobile(false), !c.walks);
    const Vec3 start = a.position;
    const Vec3 goal = onFloor(16, row);
    a.moveTo(goal, false, 0.0f, 1.0f, 0);
    walk(a, 120);
    if (c.walks) {
      EXPECT_EQ(a.pathFinder, nullptr);
      EXPECT_LT(distance(a.position, goal), 0.5f);
    } else {
      EXPECT_EQ(a.position, start);
      EXPECT_FALSE(a.isMoving());
    }
    a.destroy();
  }
}

TEST_F(Movement, AnOrderToRunOverTheLimitIsAWalk) {
  const actor_test::ReasonTexts reasons;
  // Encumbered is the weight truncated above the limit of 50: 50.9 still
  // runs, 51 walks (the whole stride, not the run's).
  const struct {
    float load;
    std::uint8_t running;
  } cases[] = {{50.0f, 1}, {50.9f, 1}, {51.0f, 0}, {62.0f, 0}};
  float row = 10.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.load);
    row += 4.0f;
    Actor& a = w.walker(onFloor(4, row));
    auto* load = static_cast<Collectable*>(Collectable::classType.create(true));
    load->weight = c.load;
    EntityHandle held;
    ASSERT_EQ(a.addItem(load->handle, held, 1, false).flags, 0);
    EXPECT_EQ(a.isEncumbered(), c.running == 0);
    a.moveTo(onFloor(16, row), true, 0.0f, 1.0f, 0);
    EXPECT_EQ(a.running, c.running);
    a.destroy();
  }
}

TEST_F(Movement, ALimitFallingUnderTheLoadMidWalkEndsItAndRisingAgainLetsItWalk) {
  const actor_test::ReasonTexts reasons;
  // A drug lends 25 of carrying: with it the load of 80 is over the limit
  // of 75 but under 1.25 x 75, a slow walk; when it wears off mid-walk, 80
  // is past 1.25 x 50 and the walk ends at once, the actor standing where
  // the step left it.
  Actor& a = w.walker(onFloor(2, 32));
  Attributes drug;
  drug.temporaryEffect = true;
  drug.derived[Derived::maxCarryWeight] = 25;
  a.applyModifiers(drug);
  ASSERT_EQ(a.attributes.effective.derived[Derived::maxCarryWeight], 75);
  auto* load = static_cast<Collectable*>(Collectable::classType.create(true));
  load->weight = 80.0f;
  EntityHandle held;
  ASSERT_EQ(a.addItem(load->handle, held, 1, false).flags, 0);
  ASSERT_TRUE(a.isEncumbered());
  ASSERT_FALSE(a.isImmobile(false));
  // Overloaded, slower: 1.1 - 80 / 75 + 1.
  EXPECT_NEAR(a.getSpeedFactor(), 1.1f - 80.0f / 75.0f + 1.0f, 1e-6f);

  const Vec3 start = a.position;
  const Vec3 goal = onFloor(36, 32);
  a.moveTo(goal, false, 0.0f, 1.0f, 0);
  a.setNextEngineThink(world.tickTime);
  for (int i = 0; i < 10 && distance(a.position, start) < 0.5f; ++i) w.ticks(1);
  ASSERT_TRUE(a.isMoving());
  ASSERT_GT(distance(a.position, start), 0.0f);

  a.removeModifiers(drug);
  ASSERT_EQ(a.attributes.effective.derived[Derived::maxCarryWeight], 50);
  ASSERT_TRUE(a.isImmobile(false));
  w.ticks(1);
  const Vec3 stopped = a.position;
  w.ticks(30);
  EXPECT_EQ(a.position, stopped);
  EXPECT_FALSE(a.isMoving());
  EXPECT_EQ(a.pathFinder, nullptr);
  EXPECT_GT(distance(goal, stopped), 2.0f);

  // The drug taken again: a new order walks the rest of the way. The goal
  // lies on the floor's height inside the platform: the walk ends where the
  // search's nearest reachable cell is, on the floor against the
  // platform's south face three cells short (heuristic 30), not on its top
  // eight cells up (70).
  a.applyModifiers(drug);
  ASSERT_FALSE(a.isImmobile(false));
  a.moveTo(goal, false, 0.0f, 1.0f, 0);
  walk(a);
  EXPECT_EQ(a.pathFinder, nullptr);
  EXPECT_EQ(a.position, onFloor(36, 29));
}

TEST_F(Movement, APushThrowsTheActorDownWithAPhysicsBody) {
  Actor& a = w.walker(onFloor(10, 10));
  a.orientation.setDirection(Vec3{0.0f, 0.0f, 1.0f});
  a.moveTo(onFloor(16, 10), false, 0.0f, 1.0f, 0);
  // Pushed from behind: it falls forward, facing the push.
  a.updatePhysics(EntityHandle(), Vec3{0.0f, 0.0f, 2.0f});
  EXPECT_EQ(a.pathFinder, nullptr);
  EXPECT_EQ(a.currentAction, ActorNames::Fallforward);
  EXPECT_EQ(a.box.y1 - a.box.y0, 2);
  EXPECT_EQ(a.unconsciousTime, 1.5f);
  // Pushed from the front: back, facing against the push.
  a.updatePhysics(EntityHandle(), Vec3{0.0f, 0.0f, -2.0f});
  EXPECT_EQ(a.currentAction, ActorNames::Fallback);
  EXPECT_FLOAT_EQ(a.orientation.row(2).z, 1.0f);

  // The physics entity the push made for each fall carries the actor from
  // rest, with collision, gravity and bouncing.
  std::vector<Physics*> bodies;
  for (const World::EntityEntry& entry : world.entities)
    if (auto* body = dynamic_cast<Physics*>(entry.entity)) bodies.push_back(body);
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[0]->displayName, "Actor Physics");
  EXPECT_EQ(bodies[0]->attached, a.handle);
  EXPECT_EQ(bodies[0]->options,
            Physics::collideOption | Physics::gravityOption | Physics::option3 | Physics::option4);
  EXPECT_EQ(bodies[0]->velocity, Vec3{});
  EXPECT_EQ(bodies[0]->acceleration, Vec3{});
}

// Knocked down on a ladder by something other than a hit (an overdose from
// a dose still working knocks out), the climber falls off as a hit one
// does, and lies on the floor below, not in mid-air where the climb left
// it; knocked down on the floor, nothing carries it.
TEST_F(Movement, AKnockDownOnALadderDropsTheClimberToTheFloor) {
  for (bool climbing : {true, false}) {
    SCOPED_TRACE(climbing ? "climbing" : "on the floor");
    WalkerWorld here;
    Actor& a = here.walker(onFloor(10, 10));
    const float floor = a.position.y;
    if (climbing) {
      a.position.y += 2.0f;
      a.updateMapPosition();
      a.currentAction = ActorNames::Climb;
    }
    a.knockDown(Vec3{0.0f, 0.0f, 1.0f}, 5, true, false);
    std::size_t bodies = 0;
    for (const World::EntityEntry& entry : here.world().entities)
      if (auto* body = dynamic_cast<Physics*>(entry.entity); body != nullptr && body->attached == a.handle)
        ++bodies;
    EXPECT_EQ(bodies, climbing ? 1u : 0u);
    // 2.1 s: long enough for a fall of 2 units (under 0.7 s), shorter
    // than the knock-out of 5 s.
    here.ticks(30);
    EXPECT_EQ(a.position.y, floor);
    EXPECT_TRUE(a.isFallen()) << a.currentAction;
  }
}

// What leaves a hand on a ladder, or while a fall carries the actor, falls
// to the floor too: dropped there (a critical hit's drop, or a command),
// or let go by a body that died in the fall and has no pack to keep it,
// beside the pool the death leaves. None of it hangs where the hand
// opened.
TEST_F(Movement, WhatAClimberOrAFallingActorLetsGoOfFallsToTheFloor) {
  enum class Way { dropOnTheLadder, dropInTheFall, dieInTheFall };
  for (const Way way : {Way::dropOnTheLadder, Way::dropInTheFall, Way::dieInTheFall}) {
    SCOPED_TRACE(static_cast<int>(way));
    WalkerWorld here;
    Actor& a = here.walker(onFloor(10, 10));
    const float floor = a.position.y;
    auto* gun = static_cast<Collectable*>(Collectable::classType.create(true));
    gun->count = 1;
    a.handSlots[Actor::hand1Slot].item = gun->handle;
    // 3 units up: a fall of about 0.8 s.
    a.position.y += 3.0f;
    a.updateMapPosition();
    a.currentAction = ActorNames::Climb;
    if (way != Way::dropOnTheLadder) {
      a.knockDown(Vec3{0.0f, 0.0f, 1.0f}, 5, true, false);
      // Let go of when the fall is under way, at speed.
      here.ticks(5);
      ASSERT_LT(a.position.y, floor + 3.0f);
      ASSERT_GT(a.position.y, floor + 1.0f);
    }
    if (way == Way::dieInTheFall) {
      a.inventory.get()->destroy();
      a.inventory.clear();
      a.kill(String());
    } else {
      ASSERT_EQ(a.dropHandWeapon(Actor::hand1Slot, 0).flags, 0);
    }
    here.ticks(30);
    std::vector<Entity*> lying;
    for (const World::EntityEntry& entry : here.world().entities)
      if (entry.entity != nullptr && entry.entity->pendingRemoval == 0 &&
          (dynamic_cast<Collectable*>(entry.entity) != nullptr || dynamic_cast<CombatFX*>(entry.entity) != nullptr))
        lying.push_back(entry.entity);
    ASSERT_EQ(lying.size(), way == Way::dieInTheFall ? 2u : 1u);
    for (Entity* e : lying) {
      EXPECT_EQ(e->position.y, floor) << e->className;
    }
    if (way != Way::dropOnTheLadder) {
      EXPECT_EQ(a.position.y, floor);
    }
  }
}

}  // namespace

// A Stop ordered on a ladder ends the walk with the climber holding on
// where it is, neither dropped nor carried on to the top; a walk ordered
// from there climbs on to either end.
TEST_F(Movement, AStopOnALadderHoldsOnAndAWalkFromThereReachesEitherEnd) {
  const Vec3 top{35 * 0.25f, 9 * 0.25f, 35 * 0.25f};
  const Vec3 foot = onFloor(24, 34);
  for (const Vec3& then : {top, foot}) {
    SCOPED_TRACE(then.y > foot.y ? "on up" : "back down");
    Actor& a = w.walker(foot);
    a.moveTo(top, false, 0.0f, 1.0f, 0);
    a.setNextEngineThink(world.tickTime);
    for (int i = 0; i < 800 && a.currentAction != ActorNames::Climbup; ++i) w.ticks(1);
    w.ticks(3);
    ASSERT_EQ(a.currentAction, ActorNames::Climbup);
    const Vec3 held = a.position;
    ASSERT_GT(held.y, foot.y);
    ASSERT_LT(held.y, top.y);
    Command stop;
    stop.opcode = static_cast<std::uint8_t>(CommandType::Stop);
    stop.issuer = a.entryIndex;
    a.doAction(stop);
    w.ticks(40);
    EXPECT_EQ(a.pathFinder, nullptr);
    EXPECT_EQ(a.currentAction, ActorNames::Climb);
    EXPECT_EQ(a.position, held);
    a.moveTo(then, false, 0.0f, 1.0f, 0);
    walk(a, 800);
    EXPECT_EQ(a.pathFinder, nullptr);
    EXPECT_LT(distance(a.position, then), 0.3f);
    EXPECT_EQ(a.position.y, then.y);
    EXPECT_FALSE(a.isClimbing());
    a.destroy();
  }
}

// A new order given during a walk waits out the actor's reaction delay and
// then replaces the walk. A crouching or lying walker that stood up at the
// foot of a ladder within that delay, or went back to its stance at the
// top, took that step of the walk through the queue, which used up the
// delay meant for the new order: the order then waited for the old walk to
// end. A pick-up of something at the walker's feet ran at the far end of
// the platform, out of reach, and was lost.
TEST_F(Movement, AStanceStepOfTheWalkLeavesTheDelayOfANewOrderAsItWas) {
  const Vec3 start = onFloor(18, 34);
  const Vec3 farCorner{37 * 0.25f, 9 * 0.25f, 37 * 0.25f};
  const struct {
    const char* what;
    const char* posture;
    bool inTurns;
    bool atTop;  // the order comes before the return to the stance, else before the stand
  } cases[] = {{"crouching, real time, at the foot", "Crouch", false, false},
               {"prone, real time, at the foot", "Prone", false, false},
               {"crouching, in turns, at the foot", "Crouch", true, false},
               {"prone, in turns, at the foot", "Prone", true, false},
               {"crouching, real time, at the top", "Crouch", false, true},
               {"prone, in turns, at the top", "Prone", true, true}};
  // A walker that picks up in every posture.
  w.tree.write("sprites/picker.spr", walkerSpriteBytes({record("CrouchPickup", 1, {0, -45, 1, 2}),
                                                        record("PronePickup", 1, {0, -45, 1, 2})}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The tick of the step, found on a first walker; a second one is given
    // a new order just before it.
    int stepAt = -1;
    Vec3 stepPlace;
    for (const bool reordered : {false, true}) {
      Actor& a = w.walker(start);
      ASSERT_TRUE(a.setSprite("sprites/picker.spr"));
      if (c.inTurns) turns(a);
      a.attributes.modifiers.derived[Derived::maxActionPoints] = 25;
      a.attributes.recompute();
      a.status.actionPoints = 30.0f;
      a.selectedStance = ActorNames::stanceOf(c.posture);
      a.setStance(c.posture);
      w.ticks(6);
      ASSERT_EQ(a.posture, c.posture);
      a.moveTo(farCorner, false, 0.0f, 1.0f, 0);
      ASSERT_NE(a.pathFinder, nullptr);
      a.setNextEngineThink(world.tickTime);
      bool climbed = false;
      for (int i = 0; i < 600 && a.pathFinder != nullptr; ++i) {
        climbed = climbed || a.isClimbing();
        const bool stepped = c.atTop ? climbed && !a.isClimbing() && !a.isStanding() : a.isStanding();
        if (!reordered && stepped) {
          stepAt = i;
          stepPlace = a.position;
          break;
        }
        if (reordered && i == stepAt - 1) {
          // Something where the walker takes its step, on the floor or the
          // platform.
          EntityHandle lying = layItem(Vec3{stepPlace.x, c.atTop ? farCorner.y : start.y, stepPlace.z});
          // As the dispatch queues a pick-up: what was queued goes, and the
          // new order runs once the reaction delay has passed.
          a.clearQueuedCommands(true);
          a.queuePickUp(pickUpOrder(a, lying));
          ASSERT_EQ(a.queue.size(), 1u);
          a.queuedCommandDelay = world.tickTime + 0.05f;
          const float due = a.queuedCommandDelay;
          while (!(world.tickTime > due)) w.ticks(1);
          w.ticks(1);
          // The step was taken meanwhile, and the pick-up ends the walk.
          EXPECT_EQ(a.isStanding(), !c.atTop);
          EXPECT_TRUE(a.queue.empty());
          EXPECT_EQ(a.pathFinder, nullptr);
          w.ticks(40);
          EXPECT_EQ(a.getItems().size(), 1u);
          EXPECT_FALSE(lying.isValid() && lying.get()->isFiled());
          for (EntityHandle carried : a.getItems()) carried.get()->destroy();
          break;
        }
        w.ticks(1);
      }
      ASSERT_GT(stepAt, 1);
      a.destroy();
      w.ticks(1);
      world.turnMode = 0;
      world.turnGroups.clear();
    }
  }
}

// A new order given during a walk, in real time, puts the stance it walks
// in ahead of its move: a crouching actor running and sent to walk on
// crouches first, one walking crouched and sent to run stands first. That
// step ran in the walk under way, and the new move waited for that walk to
// end: the actor walked on to where it had been sent before and only then
// turned to the new goal. The step now ends the walk it replaces.
TEST_F(Movement, ANewMoveOrderedMidWalkBehindAStanceStepReplacesTheWalk) {
  const Vec3 start = onFloor(2, 2);
  const Vec3 first = onFloor(18, 26);
  const Vec3 then = onFloor(2, 26);
  const struct {
    const char* what;
    const char* posture;
    bool running;  // the walk under way runs, the new order walks; else the other way round
  } cases[] = {{"crouching, a run, then a walk", "Crouch", true},
               {"lying, a run, then a walk", "Prone", true},
               {"crouching, a walk, then a run", "Crouch", false},
               {"lying, a walk, then a run", "Prone", false}};
  const auto moveOrder = [](Actor& a, const Vec3& to, bool run) {
    QueuedCommand move;
    move.command.opcode = static_cast<std::uint8_t>(CommandType::Move);
    move.command.issuer = a.entryIndex;
    move.command.x = to.x;
    move.command.y = to.y;
    move.command.z = to.z;
    move.command.setFlag(0, run);
    // As the dispatch queues a move: what was queued goes, and the new
    // order runs once the reaction delay has passed.
    a.clearQueuedCommands(true);
    a.queueMove(move);
    a.queuedCommandDelay = a.queuedCommandDelay > 0.0f ? a.queuedCommandDelay : theWorld->tickTime + 0.2f;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Actor& a = w.walker(start);
    a.selectedStance = ActorNames::stanceOf(c.posture);
    a.setStance(c.posture);
    w.ticks(6);
    ASSERT_EQ(a.posture, c.posture);
    moveOrder(a, first, c.running);
    a.setNextEngineThink(world.tickTime);
    for (int i = 0; i < 100 && !a.isMoving(); ++i) w.ticks(1);
    w.ticks(3);
    ASSERT_TRUE(a.isMoving());
    ASSERT_LT(distance(a.getPosition(), first), 0.3f);
    ASSERT_GT(distance(a.position, first), 3.0f);
    moveOrder(a, then, !c.running);
    // The delay, the stance step, and the new walk is under way.
    w.ticks(10);
    EXPECT_LT(distance(a.getPosition(), then), 0.3f);
    EXPECT_TRUE(a.queue.size() <= 1u);
    EXPECT_GT(distance(a.position, first), 2.0f);
    walk(a, 600);
    w.ticks(10);
    EXPECT_LT(distance(a.position, then), 0.3f);
    EXPECT_EQ(a.posture, c.posture);
    a.destroy();
    w.ticks(1);
  }
}

// A creature whose sprite set shows no crouching or lying (a dog, a rat, a
// turret, a citizen), placed by its mission crouching or lying, chose a
// stance it can never take: every walk asked for that stance first, was
// refused it, and never took a step, so the creature stood frozen where it
// was placed for the whole mission, a computer one's brain ordering walks
// in vain. It now stands, told of as it comes onto the map.
TEST_F(Movement, ACreaturePlacedInAStanceItsSpritesCannotShowStillWalks) {
  const Vec3 start = onFloor(4, 10);
  const Vec3 goal = onFloor(16, 10);
  for (const char* posture : {"Crouch", "Prone"}) {
    SCOPED_TRACE(posture);
    Actor& a = w.walker(start);
    a.itemType = "Dog";
    a.startPosture = posture;
    ReportCapture warnings;
    a.postLoad();
    a.attributes.modifiers.derived[Derived::maxActionPoints] = 5;
    a.attributes.recompute();
    ASSERT_EQ(a.crouchSupport, 0);
    EXPECT_EQ(a.selectedStance, 0);
    EXPECT_EQ(a.wantedStance, 0);
    EXPECT_EQ(warnings.countContaining(std::string("Start Posture ") + posture), 1u);
    a.moveTo(goal, false, 0.0f, 1.0f, 0);
    walk(a, 400);
    EXPECT_EQ(a.pathFinder, nullptr);
    EXPECT_LT(distance(a.position, goal), 0.3f);
    EXPECT_EQ(a.posture, ActorNames::Stand);
    a.destroy();
    w.ticks(1);
  }
}
