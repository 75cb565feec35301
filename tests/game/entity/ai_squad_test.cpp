// A computer squad as the World runs it, with real actors, brains and a
// Controller on a small map built in code: two members, one holding and
// one advancing, walk their four "patrol" waypoints (placed out of order)
// until two enemies walk into view, then fight them by their tactics. Run
// twice from the same seed for the same ticks, the generator and every
// entity's streamed bytes agree; the patrol visits its waypoints in index
// order. So do they on a peer whose machine is another: frames at another
// rate, the human player's view of the map drawn between them, the World's
// objects at other addresses.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "game/entity/ai/base_ai.h"
#include "game/entity/ai/controller.h"
#include "tests/game/entity/ai/brain_fixture.h"
#include "tests/game/entity/entities_section.h"
#include "tests/game/entity/other_machine.h"
#include "tests/game/entity/patrol_fixture.h"
#include "tests/game/entity/walker_fixture.h"
#include "tests/support/map_view.h"

namespace {

using namespace walker_test;

struct SquadRun {
  std::string entities;
  std::uint32_t generator = 0;
  // Each member's waypoint index whenever it changed.
  std::array<std::vector<std::int32_t>, 2> visits;
  // Whether the members took up the fight; the enemies' hit points left.
  std::array<bool, 2> attacked{false, false};
  std::int32_t enemyHitPoints = 0;
};

// A point on the wider floor (world units).

using other_machine::Machine;

// The session as far as the frame step asks: every tick may run. It is
// asked before every tick (and once more at each frame's start), where
// the test looks at the World the last tick left.
struct SquadFrames : FrameClient {
  SquadFrames() { acceptCommands = 1; }
  bool update() override {
    if (beforeTick) beforeTick();
    return true;
  }
  bool runFrames() override { return true; }
  std::function<void()> beforeTick;
};

constexpr std::int32_t squadTicks = 1400;
constexpr std::int32_t enemiesTick = 800;

SquadRun runSquad(std::uint32_t seed, const Machine& machine = {}) {
  const other_machine::Memory memory(machine);
  // Outlives the World, which lets go of it as it goes.
  map_view::RecordingRender render;
  FightWorld fight(seed);
  WalkerWorld& w = fight.w;
  World& world = w.world();
  // A floor of 40 by 40 units round the grid.
  w.grid.scene.place(MapBox{0, 0, 0, 160, 1, 160});
  w.hostileComputerSide();

  auto* group = static_cast<Controller*>(world.players[2].controller.get());
  group->controllerType = "Waypoints";
  group->moveTargetTag = "patrol";
  struct Point {
    std::int32_t index;
    float x;
    float z;
  };
  for (const Point& p :
       {Point{2, 26.0f, 26.0f}, Point{0, 14.0f, 14.0f}, Point{3, 14.0f, 26.0f}, Point{1, 26.0f, 14.0f}})
    patrolPoint(world, p.index, 4, p.x, p.z);

  // A marksman of 30 hit points with a 20-unit rifle.
  const auto fighter = [&](const Vec3& at, std::int32_t player) -> Actor& {
    Actor& a = marksman(w, at, player, 2, 4);
    a.attributes.base.derived[Derived::maxHitPoints] +=
        30 - a.attributes.effective.derived[Derived::maxHitPoints];
    a.attributes.recompute();
    return a;
  };
  Actor* members[2] = {&fighter(onGround(15.0f, 15.0f), 2), &fighter(onGround(17.0f, 15.0f), 2)};
  const char* tactics[2] = {"Hold", "Advance"};
  for (int i = 0; i < 2; ++i) {
    auto* brain = static_cast<BaseAI*>(members[i]->attached.get());
    brain->tactic = tactics[i];
    brain->bindReactionTable();
    brain->postLoad();
  }
  group->setupGroup();

  SquadRun run;
  Actor* enemies[2] = {nullptr, nullptr};
  std::int32_t lookedAt = 0;
  // What the ticks run so far left, once per tick.
  const auto look = [&] {
    const std::int32_t ran = world.tickCount;
    if (ran == lookedAt) return;
    lookedAt = ran;
    for (int i = 0; i < 2; ++i) {
      const std::int32_t index = members[i]->getWaypointIndex();
      if (ran <= enemiesTick && (run.visits[i].empty() || run.visits[i].back() != index))
        run.visits[i].push_back(index);
      auto* brain = static_cast<BaseAI*>(members[i]->attached.get());
      if (brain->isAI() && brain->currentDemeanour == "Attack") run.attacked[i] = true;
    }
  };
  SquadFrames frames;
  frames.beforeTick = [&] {
    look();
    if (world.tickCount == enemiesTick && enemies[0] == nullptr) {
      // The enemies turn up north of the route, standing their ground.
      enemies[0] = &fighter(onGround(16.0f, 33.0f), 1);
      enemies[1] = &fighter(onGround(24.0f, 33.0f), 1);
    }
  };
  world.mapManager().projection.setCentre(onGround(20.0f, 24.0f));
  other_machine::playUntil(world, machine, render, w.now, &frames, squadTicks);
  look();
  EXPECT_EQ(world.tickCount, squadTicks);
  for (Actor* enemy : enemies) run.enemyHitPoints += enemy->getHitPoints();
  run.entities = entity_test::entitiesSection(world);
  run.generator = world.random.seed();
  return run;
}

TEST(AISquad, APatrolThatMeetsEnemiesPlaysAlikeFromTheSameSeed) {
  const SquadRun first = runSquad(20261213);
  const SquadRun second = runSquad(20261213);
  EXPECT_EQ(first.generator, second.generator);
  EXPECT_TRUE(first.entities == second.entities);
  EXPECT_EQ(first.visits, second.visits);
  EXPECT_EQ(first.enemyHitPoints, second.enemyHitPoints);

  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    std::string seen;
    for (std::int32_t v : first.visits[i]) seen += std::to_string(v) + ' ';
    // Round the route at least once, in index order.
    EXPECT_GE(first.visits[i].size(), 5u) << seen;
    EXPECT_TRUE(inIndexOrder(first.visits[i])) << seen;
    EXPECT_TRUE(first.attacked[i]);
  }
  // The fight hurt the enemies.
  EXPECT_LT(first.enemyHitPoints, 60);
}

TEST(AISquad, AnotherMachinePlaysThePatrolAndTheFightAlike) {
  const SquadRun first = runSquad(20261213);
  // Frames of 100 ms run one tick or two; a player's view is drawn after
  // each, the other player's too, in windows of other sizes; the World's
  // objects lie at other addresses.
  for (const Machine& machine : other_machine::others) {
    SCOPED_TRACE(other_machine::describe(machine));
    const SquadRun other = runSquad(20261213, machine);
    EXPECT_EQ(first.generator, other.generator);
    EXPECT_TRUE(first.entities == other.entities);
    EXPECT_EQ(first.visits, other.visits);
    EXPECT_EQ(first.enemyHitPoints, other.enemyHitPoints);
    EXPECT_EQ(first.attacked, other.attacked);
  }
  EXPECT_LT(first.enemyHitPoints, 60);
}

}  // namespace
