// Lockstep: the same command frames executed twice from the same seeds
// leave the actors in the same state, byte for byte in the World's
// Entities section, with the same queues, reaction delays, actions and
// draws of the World's generator; another frame seed gives other delays.

#include <gtest/gtest.h>

#include <sstream>

#include "engine/file/string_file.h"
#include "engine/gui/status.h"
#include "engine/stream/binary_stream.h"
#include "game/entity/ai/sentry_ai.h"
#include "tests/game/entity/actor_fixture.h"
#include "tests/game/entity/entities_section.h"

namespace {

using namespace actor_test;
using C = CommandType;

struct Outcome {
  std::string entities;
  std::string state;
  std::uint32_t generator = 0;
  int delaysDrawn = 0;
  int moves = 0;
  bool operator==(const Outcome&) const = default;
};

using entity_test::entitiesSection;

// What the Entities section leaves out: the queue, the delays and the
// pending use.
std::string queueState(Actor& actor) {
  std::ostringstream out;
  out << actor.currentAction.text() << '|' << actor.posture.text() << '|' << actor.queuedCommandDelay << '|'
      << actor.busyUntil << '|' << actor.nextEngineThink() << '|' << actor.pendingIndex << '|'
      << actor.selectedStance << '|';
  for (const QueuedCommand& q : actor.queue) {
    std::uint8_t bytes[Command::recordSize];
    q.command.write(bytes);
    out << std::string(reinterpret_cast<const char*>(bytes), sizeof bytes) << q.stopDistance << ';';
  }
  return out.str();
}

Command at(const Actor& actor, C type, float x = 0.0f, float z = 0.0f, std::uint32_t value = 0,
           bool run = false) {
  Command made = command(actor, type, value);
  made.x = x;
  made.z = z;
  made.setFlag(0, run);
  return made;
}

Outcome run(std::int32_t frameSeed) {
  ActorWorld w;
  Outcome outcome;
  TestActor& scout = w.actor(Vec3{10.0f, 0.0f, 10.0f}, 1, 10);
  TestActor& guard = w.actor(Vec3{14.0f, 0.0f, 10.0f}, 1, 7);
  // The scout is the player's: a sentry watches it. The guard keeps the
  // AI brain it was made with.
  scout.attached.get()->destroy();
  SentryAI* sentry = SentryAI::create(true);
  scout.setAttached(sentry->handle);
  sentry->setAttached(scout.handle);
  Collectable& coins = w.item("coins", 9, Vec3{11.0f, 0.0f, 10.0f});
  EntityHandle held;
  scout.addItem(coins.handle, held, 4, false);

  // The frames: commands at their ticks, each frame with a seed of its own.
  struct Scripted {
    std::int32_t tick;
    Actor* actor;
    Command command;
  };
  const std::vector<Scripted> script = {
      {2, &scout, at(scout, C::Move, 30.0f, 12.0f)},
      {3, &scout, at(scout, C::Move, 31.0f, 12.0f, 0, true)},
      {5, &guard, at(guard, C::Crouch)},
      {9, &scout, at(scout, C::Prone)},
      {14, &guard, at(guard, C::Move, 20.0f, 20.0f, 0, true)},
      {20, &scout, at(scout, C::Stand)},
      {26, &scout, at(scout, C::Crouch)},
      {33, &guard, at(guard, C::Prone)},
      {40, &scout, at(scout, C::Move, 12.0f, 30.0f)},
      {47, &guard, at(guard, C::Stand)},
      {51, &scout, at(scout, C::Rotate, 0, 0, 1)},
      {58, &scout, at(scout, C::Stand)},
  };
  w.frames.onFrame = [&](std::int32_t tick) {
    w.world().baseSeed = frameSeed + tick * 7919;
    for (const Scripted& s : script) {
      if (s.tick != tick) continue;
      const std::uint32_t before = w.world().random.seed();
      // As the client runs them: the issuer's entry of the table.
      w.world().entities[s.command.issuer].entity->doAction(s.command);
      if (w.world().random.seed() != before) ++outcome.delaysDrawn;
    }
  };
  std::string trace;
  for (int i = 0; i < 120; ++i) {
    w.ticks(1);
    trace += queueState(scout) + queueState(guard) + std::to_string(w.world().random.seed()) + '\n';
  }
  outcome.entities = entitiesSection(w.world());
  outcome.state = trace;
  outcome.generator = w.world().random.seed();
  outcome.moves = static_cast<int>(scout.moves.size() + guard.moves.size());
  return outcome;
}

TEST(ActorDeterminism, TheSameFramesGiveTheSameActorsByteForByte) {
  const Outcome first = run(1234);
  const Outcome second = run(1234);
  EXPECT_TRUE(first.entities == second.entities);
  EXPECT_EQ(first.state, second.state);
  EXPECT_EQ(first.generator, second.generator);
  EXPECT_EQ(first.delaysDrawn, second.delaysDrawn);
  EXPECT_EQ(first.moves, second.moves);
  // The run did something: delays were drawn, moves ordered, postures
  // changed.
  EXPECT_GT(first.delaysDrawn, 0);
  EXPECT_GT(first.moves, 0);
  EXPECT_NE(first.state.find("Prone"), std::string::npos);
  EXPECT_NE(first.state.find("Crouch"), std::string::npos);
  // Other frame seeds, other delays: the comparison would see a difference.
  const Outcome other = run(99);
  EXPECT_NE(first.state, other.state);
}

// Items changing hands: picked up, dropped, stolen (a draw of the World's
// generator each), taken from a body and equipped, in frames of their own.
struct ItemOutcome {
  std::string entities;
  std::uint32_t generator = 0;
  std::int32_t thiefStacks = 0;
  std::int32_t markStacks = 0;
  bool operator==(const ItemOutcome&) const = default;
};

ItemOutcome runItems(std::int32_t frameSeed) {
  ActorWorld w;
  w.world().players.resize(3);
  TestActor& thief = w.actor(Vec3{10.0f, 0.0f, 10.0f}, 1, 10);
  TestActor& mark = w.actor(Vec3{11.0f, 0.0f, 10.0f}, 2, 10);
  mark.attributes.effective.stats[Stats::perception] = 6;
  mark.attributes.effective.skills[Skills::steal] = 10;
  thief.attributes.effective.skills[Skills::steal] = 100;
  // A body to loot (a crate's class has no place in the section).
  TestActor& body = w.actor(Vec3{10.5f, 0.0f, 11.0f}, 2, 10);
  body.makeDead = 1;
  EntityHandle stored;
  body.addItem(w.item("gems", 4).handle, stored, 4, false);
  Collectable& coins = w.item("coins", 9, Vec3{10.5f, 0.0f, 10.0f});
  Weapon& knife = w.weapon("Knife", 1.0f);
  thief.handSlots[Actor::hand1Slot].item = knife.handle;
  EntityHandle wallet;
  mark.addItem(w.item("wallet").handle, wallet, 1, false);
  EntityHandle ring;
  mark.addItem(w.item("ring").handle, ring, 1, false);
  EntityHandle pistol;
  thief.addItem(w.weapon("Pistol", 10.0f).handle, pistol, 1, false);

  const auto order = [](const Actor& issuer, C type, EntityHandle target, EntityHandle item,
                        std::uint32_t value) {
    Command made = command(issuer, type, value);
    made.target = target;
    made.item = item;
    return made;
  };
  struct Scripted {
    std::int32_t tick;
    Actor* actor;
    Command command;
  };
  const std::vector<Scripted> script = {
      {2, &thief, order(thief, C::PickUp, EntityHandle(), coins.handle, 4)},
      {8, &thief, order(thief, C::Drop, EntityHandle(), knife.handle, 1)},
      {11, &thief, order(thief, C::StealItem, mark.handle, wallet, 1)},
      {14, &thief, order(thief, C::StealItem, mark.handle, ring, 1)},
      {17, &thief, order(thief, C::TakeAll, body.handle, EntityHandle(), 0)},
      {20, &thief, order(thief, C::Equip, EntityHandle(), pistol, Actor::hand1Slot)},
      {23, &mark, order(mark, C::PickUp, EntityHandle(), knife.handle, 1)},
  };
  w.frames.onFrame = [&](std::int32_t tick) {
    w.world().baseSeed = frameSeed + tick * 7919;
    for (const Scripted& s : script)
      if (s.tick == tick) w.world().entities[s.command.issuer].entity->doAction(s.command);
  };
  w.ticks(60);
  ItemOutcome outcome;
  outcome.entities = entitiesSection(w.world());
  outcome.generator = w.world().random.seed();
  outcome.thiefStacks = static_cast<std::int32_t>(thief.getItems().size());
  outcome.markStacks = static_cast<std::int32_t>(mark.getItems().size());
  return outcome;
}

TEST(ActorDeterminism, ItemsChangingHandsGiveTheSameWorldByteForByte) {
  const ItemOutcome first = runItems(4321);
  const ItemOutcome second = runItems(4321);
  EXPECT_TRUE(first.entities == second.entities);
  EXPECT_EQ(first.generator, second.generator);
  EXPECT_EQ(first.thiefStacks, second.thiefStacks);
  EXPECT_EQ(first.markStacks, second.markStacks);
  // Things moved: the thief holds more stacks than the pistol it began with.
  EXPECT_GT(first.thiefStacks, 1);
  EXPECT_LT(first.markStacks, 2);
}

}  // namespace
