// Lockstep: the same commands from the same seed give the same walk and the
// same fight. Three actors walk across the grid map (two of them into each
// other's way, one run by a computer brain), then fight in turns with a time
// limit, each ordering a walk in its turn; run twice, every tick's positions
// and action points agree bit for bit, the turn passes in the same order,
// and the Entities section written at the end is the same byte for byte.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/file/string_file.h"
#include "engine/gui/status.h"
#include "engine/stream/binary_stream.h"
#include "game/net/command.h"
#include "tests/game/entity/entities_section.h"
#include "tests/game/entity/walker_fixture.h"
#include "tests/support/report_capture.h"

namespace {

using namespace walker_test;

struct Trace {
  // Per tick and actor: the position's and the action points' bytes.
  std::string states;
  // Per tick in turns: the entry of the entity whose turn it is.
  std::vector<std::uint16_t> turnOrder;
  std::string entities;
  // World units walked by the three, tick by tick.
  float walked = 0.0f;
};

Command order(Actor& actor, CommandType type, const Vec3& at = Vec3{}) {
  Command c;
  c.opcode = static_cast<std::uint8_t>(type);
  c.issuer = actor.entryIndex;
  c.x = at.x;
  c.y = at.y;
  c.z = at.z;
  return c;
}

void append(std::string& out, const void* bytes, std::size_t size) {
  out.append(static_cast<const char*>(bytes), size);
}

using entity_test::entitiesSection;

Trace runWalk(std::uint32_t seed) {
  ReportCapture quiet;
  WalkerWorld w;
  World& world = w.world();
  world.baseSeed = static_cast<std::int32_t>(seed);
  world.random.setSeed(seed);
  Actor& a = w.walker(onFloor(4, 6));
  Actor& b = w.walker(onFloor(12, 2));
  Actor& c = w.walker(onFloor(30, 20), 2, WalkerWorld::Brain::base);
  Actor* actors[] = {&a, &b, &c};

  Trace trace;
  Vec3 last[] = {a.position, b.position, c.position};
  const auto record = [&] {
    for (int i = 0; i < 3; ++i) {
      trace.walked += length(actors[i]->position - last[i]);
      last[i] = actors[i]->position;
    }
    for (Actor* actor : actors) {
      append(trace.states, &actor->position, sizeof actor->position);
      append(trace.states, &actor->status.actionPoints, sizeof actor->status.actionPoints);
    }
  };

  // Real time: a round the wall, b across a's way, c over to the west.
  a.doAction(order(a, CommandType::Move, onFloor(30, 6)));
  b.doAction(order(b, CommandType::Move, onFloor(12, 16)));
  c.doAction(order(c, CommandType::Move, onFloor(6, 24)));
  for (int tick = 0; tick < 300; ++tick) {
    w.ticks(1);
    record();
  }

  // Turns, a character each, three seconds a turn: whoever has the turn
  // and stands still is sent on, to one of four corners by the tick.
  world.gameSettings.turnBased = 1;
  world.gameSettings.turnBasedTimeLimit = 3;
  a.doAction(order(a, CommandType::StartCombat));
  const Vec3 corners[] = {onFloor(4, 4), onFloor(36, 36), onFloor(4, 36), onFloor(36, 4)};
  for (int tick = 0; tick < 600 && world.isTurnBased(); ++tick) {
    const EntityHandle turn = world.getTurnEntity();
    auto* mover = dynamic_cast<Actor*>(EntityHandle(turn).get());
    if (mover != nullptr && mover->pathFinder == nullptr && mover->status.actionPoints >= 1.0f &&
        mover->queue.empty() && mover->queuedCommandDelay == 0.0f)
      mover->doAction(order(*mover, CommandType::Move, corners[(world.tickCount / 7) % 4]));
    w.ticks(1);
    record();
    trace.turnOrder.push_back(world.getTurnEntity().index);
  }
  trace.entities = entitiesSection(world);
  return trace;
}

TEST(ActorLockstep, TheSameSeedAndCommandsWalkAndFightAlike) {
  const Trace first = runWalk(20261212);
  const Trace second = runWalk(20261212);
  // The script did something: the actors walked and the turn passed on.
  EXPECT_GT(first.walked, 30.0f);
  ASSERT_FALSE(first.turnOrder.empty());
  std::size_t changes = 0;
  for (std::size_t i = 1; i < first.turnOrder.size(); ++i)
    changes += first.turnOrder[i] != first.turnOrder[i - 1] ? 1 : 0;
  EXPECT_GE(changes, 6u);

  ASSERT_EQ(first.states.size(), second.states.size());
  EXPECT_EQ(std::memcmp(first.states.data(), second.states.data(), first.states.size()), 0);
  EXPECT_EQ(first.turnOrder, second.turnOrder);
  EXPECT_EQ(first.entities, second.entities);

  // The trace does hang on the seed: the reaction delays are drawn.
  EXPECT_NE(runWalk(7).states, first.states);
}

}  // namespace
