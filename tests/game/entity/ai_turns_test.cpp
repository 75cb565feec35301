// Turn-based combat between a human side and a computer side as the World
// runs it, with real actors, brains and a Controller on a small map: the
// human ends his group's turn, each computer member then takes a turn of
// its own, one after the other, and the turn comes back to the human. Over
// a dozen such cycles, whatever a computer member meets in its turn (an
// enemy in sight or out of it, a fence it cannot walk through, less than a
// point, a knock-out or a death while it acts, the enemy gone from sight or
// shot dead), its turn ends within a bound, its points never fall below 0,
// and the turn passes back to the human; a patrol whose priority moves it
// in turns walks its route in index order; run twice from the same seed,
// the saved game is the same bytes.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "game/entity/ai/base_ai.h"
#include "game/entity/ai/controller.h"
#include "tests/game/entity/actor_fixture.h"
#include "tests/game/entity/ai/brain_fixture.h"
#include "tests/game/entity/patrol_fixture.h"
#include "tests/game/entity/walker_fixture.h"

namespace ai_turns {

using namespace walker_test;
using actor_test::command;

// The computer members stand at (15, 15) and (19, 15), the enemy where the
// scene puts it.
struct Scene {
  const char* name;
  float enemyX;
  float enemyZ;
  // Placements of the map (cells): walls, fences.
  std::vector<MapBox> walls;
  // Where actors of no side stand in the way (world units).
  std::vector<Vec3> standers;
  const char* controllerType;
  // The Controller's move type priority: from 6 it moves members that are
  // not alerted, in turns too.
  std::int32_t priority;
  // Called before each tick of a computer member's turn, with the ticks of
  // that turn run so far.
  std::function<void(Actor& member, Actor& enemy, std::int32_t ticksIn)> duringTurn;
  // Whether the computer side spends points; whether the fight ends.
  bool spends;
  bool combatEnds;
};

struct TurnsRun {
  std::string saved;
  std::uint32_t generator = 0;
  std::int32_t humanTurns = 0;
  std::int32_t computerTurns = 0;
  std::int32_t longestTurnTicks = 0;
  float lowestPoints = 1e9f;
  bool held = false;
  bool combatOver = false;
  // Each member's waypoint index whenever it changed.
  std::vector<std::int32_t> visits[2];
};

constexpr std::int32_t cycles = 12;
// A turn of ten points with a walk and two shots takes under 60 ticks; a
// member that stands idle ends its turn after eleven thinks a third of a
// second apart, one knocked out after eleven thinks half a second apart.
constexpr std::int32_t turnTickBound = 300;

TurnsRun runTurns(const Scene& scene, std::uint32_t seed) {
  FightWorld fight(seed);
  WalkerWorld& w = fight.w;
  World& world = w.world();
  // A turn for the human's whole squad, one for each computer member.
  world.gameSettings.turnBased = 2;
  w.grid.scene.place(MapBox{0, 0, 0, 160, 1, 160});
  for (const MapBox& wall : scene.walls) w.grid.scene.place(wall);
  w.hostileComputerSide();

  auto* group = static_cast<Controller*>(world.players[2].controller.get());
  group->controllerType = scene.controllerType;
  group->moveTargetTag = "patrol";
  group->moveTypePriority = scene.priority;
  // A route round a rectangle of 12 by 6 units, each point leading to the
  // next.
  const float routeX[4] = {14.0f, 26.0f, 26.0f, 14.0f};
  const float routeZ[4] = {14.0f, 14.0f, 20.0f, 20.0f};
  for (int i = 0; i < 4; ++i) patrolPoint(world, i, 4, routeX[i], routeZ[i]);

  // A marksman with a 20-unit rifle of light rounds.
  const auto fighter = [&](const Vec3& at, std::int32_t player) -> Actor& { return marksman(w, at, player, 1, 2); };
  Actor* members[2] = {&fighter(onGround(15.0f, 15.0f), 2), &fighter(onGround(19.0f, 15.0f), 2)};
  Actor& enemy = fighter(onGround(scene.enemyX, scene.enemyZ), 1);
  for (const Vec3& at : scene.standers) w.walker(at, 0);
  // Outlives the fight unless a scene says otherwise.
  enemy.status.hitPoints = 1000;
  for (Actor* member : members) {
    auto* brain = static_cast<BaseAI*>(member->attached.get());
    brain->tactic = "Advance";
    brain->bindReactionTable();
    brain->postLoad();
  }
  group->setupGroup();
  w.ticks(20);

  TurnsRun run;
  const auto look = [&] {
    for (int i = 0; i < 2; ++i) {
      const std::int32_t index = members[i]->getWaypointIndex();
      if (run.visits[i].empty() || run.visits[i].back() != index) run.visits[i].push_back(index);
      if (members[i]->status.actionPoints < run.lowestPoints) run.lowestPoints = members[i]->status.actionPoints;
    }
  };
  // The human started it: his group moves first.
  world.startCombat(enemy.handle, true);
  EXPECT_TRUE(world.isTurnBased());
  Player* human = &world.players[1];
  for (std::int32_t cycle = 0; cycle < cycles && world.isTurnBased() && !run.held; ++cycle) {
    if (world.getTurnPlayer() != human) {
      run.held = true;
      break;
    }
    ++run.humanTurns;
    enemy.doAction(command(enemy, CommandType::EndTurn));
    // The computer members' turns, one after the other.
    EntityHandle acting;
    std::int32_t ticksIn = 0;
    while (world.isTurnBased() && world.getTurnPlayer() != human) {
      const EntityHandle current = world.getTurnEntity();
      if (current != acting) {
        acting = current;
        ticksIn = 0;
        ++run.computerTurns;
      }
      auto* actor = static_cast<Actor*>(acting.get());
      if (scene.duringTurn && actor->isActor()) scene.duringTurn(*actor, enemy, ticksIn);
      w.ticks(1);
      look();
      ++ticksIn;
      run.longestTurnTicks = std::max(run.longestTurnTicks, ticksIn);
      if (ticksIn > turnTickBound) {
        run.held = true;
        break;
      }
    }
  }
  run.combatOver = !world.isTurnBased();
  run.generator = world.random.seed();
  EXPECT_TRUE(world.writeMission("user/save/turns.sav", nullptr, true, nullptr));
  std::ifstream in(w.tree.root() / "user" / "save" / "turns.sav", std::ios::binary);
  run.saved.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return run;
}

TEST(AITurns, EveryComputerTurnEndsAndTheTurnComesBackToTheHuman) {
  const auto alerted = [](Actor& member) { return member.attached.get()->hasStrongDesire(); };
  // A tall wall at z 22 from x 10 to x 25, between the members and an
  // enemy at z 30; a low fence round the enemy, seen over, never walked
  // through; a wall at z 22 from x 20 on, which hides (35, 30) but not
  // (17, 25).
  const std::vector<MapBox> wall = {MapBox{40, 1, 88, 100, 40, 92}};
  const std::vector<MapBox> fence = {MapBox{56, 1, 88, 80, 6, 89}, MapBox{56, 1, 111, 80, 6, 112},
                                     MapBox{56, 1, 88, 57, 6, 112}, MapBox{79, 1, 88, 80, 6, 112}};
  const std::vector<MapBox> wallAside = {MapBox{80, 1, 88, 160, 40, 92}};
  // A wall across the map at x 22 with a gap one actor wide at z 14.
  std::vector<MapBox> barrier = {MapBox{86, 1, 0, 90, 40, 55}, MapBox{86, 1, 58, 90, 40, 160}};
  barrier.insert(barrier.end(), wall.begin(), wall.end());
  const Scene scenes[] = {
      {"an enemy in sight", 17.0f, 25.0f, {}, {}, "Stationary", 0, nullptr, true, false},
      // Not alerted, the members end their turns at once.
      {"an enemy out of sight", 17.0f, 30.0f, wall, {}, "Stationary", 0, nullptr, false, false},
      {"a patrol", 17.0f, 30.0f, wall, {}, "Waypoints", 0, nullptr, false, false},
      {"a patrol of priority 6", 17.0f, 30.0f, wall, {}, "Waypoints", 6, nullptr, true, false},
      {"a patrol of priority 6 whose way is stood in", 17.0f, 30.0f, barrier, {onGround(22.0f, 14.125f)},
       "Waypoints", 6, nullptr, true, false},
      {"an enemy behind a fence", 17.0f, 25.0f, fence, {}, "Stationary", 0, nullptr, true, false},
      {"under a point left", 17.0f, 25.0f, {}, {}, "Stationary", 0,
       [](Actor& member, Actor&, std::int32_t ticksIn) {
         if (ticksIn == 0) member.status.actionPoints = 0.5f;
       },
       true, false},
      {"knocked out mid-turn", 17.0f, 25.0f, {}, {}, "Stationary", 0,
       [&](Actor& member, Actor&, std::int32_t ticksIn) {
         if (ticksIn == 3 && alerted(member) && !member.isUnconscious()) member.knockOut(0, true, false);
       },
       true, false},
      {"knocked down mid-turn", 17.0f, 25.0f, {}, {}, "Stationary", 0,
       [&](Actor& member, Actor&, std::int32_t ticksIn) {
         if (ticksIn == 3 && alerted(member)) member.knockDown(Vec3{0.0f, 0.0f, 1.0f}, 0, false, true);
       },
       true, false},
      {"killed mid-turn", 17.0f, 25.0f, {}, {}, "Stationary", 0,
       [&](Actor& member, Actor&, std::int32_t ticksIn) {
         if (ticksIn == 3 && alerted(member)) member.kill(String());
       },
       true, false},
      // The other's group is passed over with nobody alive in it.
      {"the other member killed mid-turn", 17.0f, 25.0f, {}, {}, "Stationary", 0,
       [&](Actor& member, Actor&, std::int32_t ticksIn) {
         if (ticksIn != 3 || !alerted(member)) return;
         for (EntityHandle other : theWorld->players[2].squad)
           if (other != member.handle && other.get()->isAlive()) other.get()->kill(String());
       },
       true, false},
      {"the enemy gone out of sight mid-turn", 17.0f, 25.0f, wallAside, {}, "Stationary", 0,
       [&](Actor& member, Actor& enemy, std::int32_t ticksIn) {
         if (ticksIn == 3 && alerted(member) && enemy.position.x < 30.0f) {
           enemy.position = onGround(35.0f, 30.0f);
           enemy.updateMapPosition();
         }
       },
       true, false},
      {"the enemy shot dead", 17.0f, 25.0f, {}, {}, "Stationary", 0,
       [](Actor&, Actor& enemy, std::int32_t ticksIn) {
         if (ticksIn == 0 && enemy.status.hitPoints > 2) enemy.status.hitPoints = 2;
       },
       true, true},
  };
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.name);
    const TurnsRun first = runTurns(scene, 20261217);
    EXPECT_FALSE(first.held);
    EXPECT_LE(first.longestTurnTicks, turnTickBound);
    EXPECT_EQ(first.combatOver, scene.combatEnds);
    if (!scene.combatEnds) {
      EXPECT_EQ(first.humanTurns, cycles);
      // Killed, the computer members take no more turns.
      EXPECT_GT(first.computerTurns, 0);
    }
    EXPECT_GE(first.lowestPoints, 0.0f);
    if (scene.spends) {
      EXPECT_LT(first.lowestPoints, 10.0f);
    } else {
      EXPECT_EQ(first.lowestPoints, 10.0f);
    }
    if (scene.priority >= 6) {
      for (const std::vector<std::int32_t>& visits : first.visits) {
        // Round the route at least once when the way is free, in index
        // order.
        if (scene.standers.empty()) {
          EXPECT_GE(visits.size(), 5u);
        }
        EXPECT_GE(visits.size(), 2u);
        EXPECT_TRUE(inIndexOrder(visits));
      }
    }

    const TurnsRun second = runTurns(scene, 20261217);
    EXPECT_EQ(first.generator, second.generator);
    EXPECT_FALSE(first.saved.empty());
    EXPECT_TRUE(first.saved == second.saved);
    EXPECT_EQ(first.humanTurns, second.humanTurns);
    EXPECT_EQ(first.computerTurns, second.computerTurns);
  }
}

}  // namespace ai_turns
