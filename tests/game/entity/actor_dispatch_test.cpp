// The command dispatch: a new command replaces what was queued, the
// reaction delay drawn on the World's generator, the posture commands, the
// turn commands, equipping and the called shot, moving stacks to and from
// a container, the item commands that act only on what the actor holds,
// and the tail that reveals a sneaking actor, calls off the sentry and
// reports.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "game/entity/actor/actor_names.h"
#include "tests/game/core/combat_fixture.h"
#include "tests/game/entity/actor_fixture.h"
#include "tests/support/report_capture.h"

namespace {

using namespace actor_test;
using C = CommandType;

Command order(const Actor& actor, C type, EntityHandle target = {}, EntityHandle item = {},
              std::uint32_t value = 0) {
  Command made = command(actor, type, value);
  made.target = target;
  made.item = item;
  return made;
}

// How many items a holder's stacks hold together.
std::int32_t itemsIn(Entity& holder) {
  std::int32_t total = 0;
  for (EntityHandle item : holder.getItems()) total += item.get()->getCount();
  return total;
}

Command moveTo(const Actor& actor, float x, float z) { return moveCommand(actor, Vec3{x, 0.0f, z}); }

// The reaction delay's draw from a seed: lo + r x 0.000030518 x (hi - lo).
float delayFor(std::uint32_t seed, float hi) {
  Random replay(seed);
  return replay.range(0.0f, hi);
}

// A seed whose reaction delay, for the upper bound, is above a tick.
std::uint32_t slowSeed(float hi) {
  std::uint32_t seed = 1;
  while (delayFor(seed, hi) <= 0.07f) ++seed;
  return seed;
}

// A brain that logs what the dispatch tells it into the listener's lines.
class LoggingBrain : public Entity {
 public:
  static LoggingBrain& attachTo(Actor& actor, Listener& log, bool sentry, bool ai) {
    auto& brain = *static_cast<LoggingBrain*>(finishCreate(new LoggingBrain, true));
    brain.log = &log;
    brain.sentry = sentry;
    brain.ai = ai;
    replaceBrain(actor, brain);
    return brain;
  }
  bool isAI() override { return ai; }
  bool isSentryAI() override { return sentry; }
  void reactToSneak() override { log->lines.emplace_back("react"); }
  void clearSentryTargets() override { log->lines.emplace_back("forget"); }
  void setSentryMode(std::int32_t mode) override { sentryMode = mode; }
  void setSentryAccuracy(std::int32_t accuracy) override { sentryAccuracy = accuracy; }

  Listener* log = nullptr;
  bool sentry = true;
  bool ai = false;
  std::int32_t sentryMode = -1;
  std::int32_t sentryAccuracy = -1;
};

TEST(ActorDispatch, ASecondMoveBeforeTheFirstStartsReplacesIt) {
  ActorWorld w;
  ReasonTexts reasons;
  TestActor& actor = w.actor();
  LoggingBrain::attachTo(actor, w.listener, true, false);
  w.world().random.setSeed(slowSeed(0.3f));
  actor.doAction(moveTo(actor, 30.0f, 30.0f));
  ASSERT_GT(actor.queuedCommandDelay, 0.0f);
  const float delay = actor.queuedCommandDelay;
  actor.doAction(moveTo(actor, 40.0f, 40.0f));
  // The pending delay stays; the queue holds the second order alone.
  EXPECT_EQ(actor.queuedCommandDelay, delay);
  ASSERT_EQ(queued(actor), std::vector<C>{C::Move});
  EXPECT_EQ(actor.queue.front().command.x, 40.0f);
  w.ticks(10);
  ASSERT_EQ(actor.moves.size(), 1u);
  EXPECT_EQ(actor.moves[0].goal, (Vec3{40.0f, 0.0f, 40.0f}));
}

TEST(ActorDispatch, TheReactionDelayIsOneDrawAndRunsAtOnceWithinATick) {
  struct Case {
    std::int32_t maxActionPoints;
    float hi;  // 0.1 + 0.04 x (15 - max)
  };
  const Case cases[] = {{10, 0.1f + 0.04f * 5.0f}, {15, 0.1f}, {5, 0.1f + 0.04f * 10.0f}};
  for (const Case& c : cases) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
      SCOPED_TRACE(std::to_string(c.maxActionPoints) + " " + std::to_string(seed));
      ActorWorld w;
      TestActor& actor = w.actor(Vec3{10.0f, 0.0f, 10.0f}, 1, c.maxActionPoints);
      LoggingBrain::attachTo(actor, w.listener, true, false);
      w.world().tickTime = 4.0f;
      w.world().random.setSeed(seed);
      actor.doAction(moveTo(actor, 30.0f, 30.0f));
      const float r = delayFor(seed, c.hi);
      ASSERT_LT(r, c.hi);
      if (r <= 0.07f) {
        EXPECT_TRUE(actor.queue.empty());
        EXPECT_EQ(actor.moves.size(), 1u);
        EXPECT_EQ(actor.queuedCommandDelay, 0.0f);
      } else {
        EXPECT_EQ(queued(actor), std::vector<C>{C::Move});
        EXPECT_EQ(actor.queuedCommandDelay, 4.0f + r);
      }
      EXPECT_EQ(w.world().random.seed(), seed * 214013u + 2531011u);
    }
  }
}

TEST(ActorDispatch, AComputerRunActorDoesNotWait) {
  ActorWorld w;
  TestActor& actor = w.actor();
  w.world().random.setSeed(slowSeed(0.3f));
  actor.doAction(moveTo(actor, 30.0f, 30.0f));
  EXPECT_TRUE(actor.queue.empty());
  EXPECT_EQ(actor.moves.size(), 1u);
}

TEST(ActorDispatch, APostureTheSpriteSetLacksChangesNothingAndDrawsNothing) {
  struct Case {
    const char* race;
    C command;
    bool queues;
    std::int32_t stance;
  };
  const Case cases[] = {
      {"CitizenAlpha", C::Prone, false, 0}, {"CitizenAlpha", C::Crouch, false, 0},
      {"CitizenAlpha", C::Stand, true, 0},  {"KEZ", C::Prone, true, 2},
      {"KEZ", C::Crouch, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.race) + " " + std::to_string(static_cast<int>(c.command)));
    ActorWorld w;
    TestActor& actor = w.actor();
    LoggingBrain::attachTo(actor, w.listener, true, false);
    actor.itemType = c.race;
    w.world().random.setSeed(slowSeed(0.3f));
    const std::uint32_t before = w.world().random.seed();
    actor.doAction(order(actor, c.command));
    EXPECT_EQ(actor.selectedStance, c.stance);
    EXPECT_EQ(actor.queue.size(), c.queues ? 1u : 0u);
    EXPECT_EQ(w.world().random.seed() != before, c.queues);
    EXPECT_EQ(actor.queuedCommandDelay > 0.0f, c.queues);
  }
}

TEST(ActorDispatch, OverwatchNeedsFullPointsAndEndsTheTurn) {
  for (float spent : {1.0f, 0.0f}) {
    SCOPED_TRACE(spent);
    ActorWorld w;
    ReasonTexts reasons;
    TestActor& actor = w.actor();
    TestActor& next = w.actor(Vec3{20.0f, 0.0f, 20.0f});
    w.world().turnMode = 1;
    w.world().turnGroups.resize(2);
    w.world().turnGroups[0].members = {actor.handle};
    w.world().turnGroups[1].members = {next.handle};
    actor.havingTurn = 1;
    actor.status.actionPoints -= spent;
    actor.doAction(order(actor, C::Overwatch));
    ASSERT_FALSE(w.listener.lines.empty());
    if (spent > 0.0f) {
      EXPECT_EQ(w.listener.lines.back(), "overwatchRequiresAP");
      EXPECT_FALSE(actor.isOnOverwatch());
      EXPECT_TRUE(actor.isHavingTurn());
      EXPECT_EQ(w.world().currentTurnGroup, 0);
    } else {
      EXPECT_EQ(w.listener.lines.back(), "overwatchEnabled");
      EXPECT_TRUE(actor.isOnOverwatch());
      EXPECT_FALSE(actor.isHavingTurn());
      EXPECT_EQ(w.world().currentTurnGroup, 1);
      EXPECT_TRUE(next.isHavingTurn());
    }
  }
}

// Overwatch waits out the other groups' turns and ends at the actor's next
// one. When nobody else can act the turn comes straight back: the new turn
// is the actor's to play, not one it sits out on overwatch, unable to act
// or to end it.
TEST(ActorDispatch, OverwatchEndsWithTheTurnThatComesStraightBack) {
  for (bool foeDead : {false, true}) {
    SCOPED_TRACE(foeDead ? "the other group is dead" : "the only group");
    ActorWorld w;
    ReasonTexts reasons;
    TestActor& actor = w.actor();
    TestActor& foe = w.actor(Vec3{20.0f, 0.0f, 20.0f});
    w.world().turnMode = 1;
    w.world().turnGroups.resize(foeDead ? 2 : 1);
    w.world().turnGroups[0].members = {actor.handle};
    if (foeDead) {
      w.world().turnGroups[1].members = {foe.handle};
      foe.status.hitPoints = 0;
    }
    actor.havingTurn = 1;
    actor.doAction(order(actor, C::Overwatch));
    ASSERT_FALSE(w.listener.lines.empty());
    EXPECT_EQ(w.listener.lines.back(), "overwatchEnabled");
    EXPECT_EQ(w.world().currentTurnGroup, 0);
    EXPECT_TRUE(actor.isHavingTurn());
    EXPECT_FALSE(actor.isOnOverwatch());
    EXPECT_TRUE(w.world().isEntityTurn(actor.handle));
  }
}

TEST(ActorDispatch, ACommandOutOfTurnIsDroppedWhole) {
  ActorWorld w;
  TestActor& actor = w.actor();
  w.world().turnMode = 1;
  w.world().turnGroups.resize(1);
  w.world().turnGroups[0].members = {actor.handle};
  actor.queue = {QueuedCommand{moveTo(actor, 1.0f, 1.0f), 0.0f}};
  const std::uint32_t before = w.world().random.seed();
  actor.doAction(moveTo(actor, 30.0f, 30.0f));
  // Not even the queue was cleared.
  EXPECT_EQ(actor.queue.size(), 1u);
  EXPECT_EQ(actor.queue.front().command.x, 1.0f);
  EXPECT_EQ(w.world().random.seed(), before);
}

// A record whose point is not a number (a damaged replay, a hostile peer)
// is dropped whole with a warning: the queue, the generator and the actor
// stay as they were, whatever the command and whichever coordinate.
TEST(ActorDispatch, ACommandWhosePointIsNotANumberIsDroppedWhole) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    C type;
    float x, y, z;
  } cases[] = {
      {C::Move, 1.0f, 0.0f, nan}, {C::Move, nan, 0.0f, 1.0f},           {C::Move, 1.0f, -inf, 1.0f},
      {C::Drop, 0.0f, nan, 0.0f}, {C::AttackLocation, inf, 0.0f, 2.0f}, {C::Rotate, nan, nan, nan},
  };
  for (const auto& c : cases) {
    ActorWorld w;
    TestActor& actor = w.actor();
    actor.queue = {QueuedCommand{moveTo(actor, 1.0f, 1.0f), 0.0f}};
    const std::uint32_t before = w.world().random.seed();
    Command bad = command(actor, c.type);
    bad.x = c.x;
    bad.y = c.y;
    bad.z = c.z;
    ReportCapture warnings;
    actor.doAction(bad);
    EXPECT_EQ(warnings.countContaining("not a number dropped"), 1u) << static_cast<int>(c.type);
    ASSERT_EQ(actor.queue.size(), 1u);
    EXPECT_EQ(actor.queue.front().command.x, 1.0f);
    EXPECT_EQ(w.world().random.seed(), before);
    w.ticks(3);
    EXPECT_TRUE(actor.moves.empty() || actor.moves.back().goal == (Vec3{1.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(std::isfinite(actor.position.x) && std::isfinite(actor.position.y) &&
                std::isfinite(actor.position.z));
  }
}

TEST(ActorDispatch, EquippingACalledShotWeaponWithFastShotTurnsTheCalledShotOff) {
  for (bool fastShot : {true, false}) {
    SCOPED_TRACE(fastShot);
    ActorWorld w;
    TestActor& actor = w.actor();
    actor.attributes.base.oTraits.flags[OTraits::fastShot] = fastShot;
    actor.attributes.recompute();
    Weapon& rifle = w.weapon("Rifle", 20.0f);
    rifle.modes[0].canCallShot = true;
    ASSERT_TRUE(rifle.setTargeted(true));
    EntityHandle held;
    ASSERT_EQ(actor.addItem(rifle.handle, held, 1, false).flags, 0);
    actor.doAction(order(actor, C::Equip, EntityHandle(), held, Actor::hand1Slot));
    EntityHandle equipped = actor.handSlots[Actor::hand1Slot].item;
    ASSERT_TRUE(equipped.isValid());
    EXPECT_FALSE(actor.containsItem(equipped));
    auto* weapon = static_cast<Weapon*>(equipped.get());
    EXPECT_EQ(weapon->targeted, !fastShot);
    // The equip was paid.
    EXPECT_FLOAT_EQ(actor.status.actionPoints, 10.0f - 2.0f);
    // Moved to the other hand: no points, and the rule again.
    weapon->setTargeted(true);
    actor.doAction(order(actor, C::Equip, EntityHandle(), equipped, Actor::hand2Slot));
    EXPECT_EQ(actor.handSlots[Actor::hand2Slot].item, equipped);
    EXPECT_TRUE(actor.handSlots[Actor::hand1Slot].item.isNull());
    EXPECT_EQ(weapon->targeted, !fastShot);
    EXPECT_FLOAT_EQ(actor.status.actionPoints, 10.0f - 2.0f);
  }
}

TEST(ActorDispatch, TakingIntoARefusingInventoryGivesTheStackBack) {
  ActorWorld w;
  ReasonTexts reasons;
  TestActor& actor = w.actor();
  Crate& crate = Crate::make();
  Collectable& coins = w.item("coins", 12);
  EntityHandle stored;
  ASSERT_EQ(crate.addItem(coins.handle, stored, 12, false).flags, 0);
  ASSERT_TRUE(crate.containsItem(stored));
  actor.refuseItems = true;
  actor.doAction(order(actor, C::TakeItem, crate.handle, stored, 5));
  // Back in the crate, all twelve, in one stack or two.
  std::int32_t inCrate = 0;
  for (EntityHandle item : crate.getItems()) inCrate += item.get()->getCount();
  EXPECT_EQ(inCrate, 12);
  EXPECT_TRUE(actor.getItems().empty());
  ASSERT_FALSE(w.listener.lines.empty());
  EXPECT_EQ(w.listener.lines.back(), "cannotDoThat");

  // Taken for real: five move, seven stay.
  actor.refuseItems = false;
  EntityHandle first = crate.getItems().front();
  actor.doAction(order(actor, C::TakeItem, crate.handle, first, 5));
  std::int32_t carried = 0;
  for (EntityHandle item : actor.getItems()) carried += item.get()->getCount();
  EXPECT_EQ(carried, 5);
  inCrate = 0;
  for (EntityHandle item : crate.getItems()) inCrate += item.get()->getCount();
  EXPECT_EQ(inCrate, 7);
  // And put back.
  actor.doAction(order(actor, C::PutItem, crate.handle, actor.getItems().front(), 5));
  EXPECT_TRUE(actor.getItems().empty());
  inCrate = 0;
  for (EntityHandle item : crate.getItems()) inCrate += item.get()->getCount();
  EXPECT_EQ(inCrate, 12);
}

// A trap laid on a container: spotted (or, when nobody spots it, gone off
// in its own test) at the first touch of the container's contents.
class ContainerTrap : public Collectable {
 public:
  static ContainerTrap& make(bool spots) {
    auto& trap = *static_cast<ContainerTrap*>(finishCreate(new ContainerTrap, true));
    trap.spots = spots;
    return trap;
  }
  bool isTrap() override { return true; }
  bool spotTrap(EntityHandle) override {
    if (!spots) detonate();
    return spots;
  }
  void detonate() override { ++detonations; }
  bool spots = true;
  int detonations = 0;
};

// A container standing open (one always open, or one a script opened) is
// no way round the trap laid on it: taking out of it or putting into it
// meets the trap as a use of it would. Spotted, the order stops; touched
// again, the trap goes off; either way nothing moves.
TEST(ActorDispatch, ATrapOnAnOpenContainerStopsTakingAndPutting) {
  for (const C type : {C::TakeItem, C::TakeAll, C::PutItem}) {
    for (const bool spots : {true, false}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(type)) + (spots ? " spotted" : " not spotted"));
      ActorWorld w;
      ReasonTexts reasons;
      TestActor& actor = w.actor();
      Crate& crate = Crate::make();
      EntityHandle gems;
      ASSERT_EQ(crate.addItem(w.item("gems", 4).handle, gems, 4, false).flags, 0);
      EntityHandle coins;
      ASSERT_EQ(actor.addItem(w.item("coins", 3).handle, coins, 3, false).flags, 0);
      ContainerTrap& trap = ContainerTrap::make(spots);
      crate.trap = trap.handle;
      const EntityHandle item = type == C::PutItem ? coins : gems;
      actor.doAction(order(actor, type, crate.handle, item, 2));
      EXPECT_EQ(trap.detonations, spots ? 0 : 1);
      ASSERT_FALSE(w.listener.lines.empty());
      EXPECT_EQ(w.listener.lines.back(), spots ? "trapFound" : "trapBooby");
      if (spots) {
        actor.doAction(order(actor, type, crate.handle, item, 2));
        EXPECT_EQ(trap.detonations, 1);
        EXPECT_EQ(w.listener.lines.back(), "trapBooby");
      }
      EXPECT_EQ(itemsIn(crate), 4);
      EXPECT_EQ(itemsIn(actor), 3);
    }
  }
}

TEST(ActorDispatch, AContainerOutOfRangeIsOutOfRange) {
  ActorWorld w;
  ReasonTexts reasons;
  TestActor& actor = w.actor();
  Crate& crate = Crate::make(Vec3{30.0f, 0.0f, 30.0f});
  Collectable& coins = w.item("coins", 3);
  EntityHandle stored;
  crate.addItem(coins.handle, stored, 3, false);
  actor.doAction(order(actor, C::TakeItem, crate.handle, stored, 3));
  EXPECT_TRUE(crate.containsItem(stored));
  ASSERT_FALSE(w.listener.lines.empty());
  EXPECT_EQ(w.listener.lines.back(), "outOfRange");
}

// A closed container, locked or not, gives and takes nothing, whoever
// names it: its contents are within reach only while it stands open.
TEST(ActorDispatch, AClosedContainerGivesAndTakesNothing) {
  struct Case {
    const char* what;
    C type;
  };
  const Case cases[] = {{"take", C::TakeItem}, {"take all", C::TakeAll}, {"put", C::PutItem}};
  for (const bool open : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (open ? " open" : " closed"));
      ActorWorld w;
      ReasonTexts reasons;
      TestActor& actor = w.actor();
      Crate& crate = Crate::make();
      crate.open = open;
      EntityHandle gems;
      ASSERT_EQ(crate.addItem(w.item("gems", 4).handle, gems, 4, false).flags, 0);
      EntityHandle coins;
      ASSERT_EQ(actor.addItem(w.item("coins", 3).handle, coins, 3, false).flags, 0);
      const bool put = c.type == C::PutItem;
      actor.doAction(order(actor, c.type, crate.handle, put ? coins : gems, put ? 3 : 4));
      EXPECT_EQ(itemsIn(crate), !open ? 4 : put ? 7 : 0);
      EXPECT_EQ(itemsIn(actor), !open ? 3 : put ? 0 : 7);
      if (!open) {
        EXPECT_EQ(w.listener.lines.empty() ? std::string() : w.listener.lines.back(), "invalidTarget");
      }
    }
  }
}

// Any peer may name any handle: the item commands act only on what this
// actor holds, and taking everything only on a container or a body.
TEST(ActorDispatch, ItemCommandsActOnlyOnWhatTheActorHolds) {
  ActorWorld w;
  ReasonTexts reasons;
  TestActor& actor = w.actor();
  TestActor& other = w.actor(Vec3{11.0f, 0.0f, 10.0f}, 1);
  Weapon& mine = w.weapon("Rifle", 20.0f);
  mine.modes[1].enabled = true;
  mine.modes[0].canCallShot = true;
  actor.handSlots[Actor::hand1Slot].item = mine.handle;
  Weapon& theirs = w.weapon("Rifle", 20.0f);
  theirs.modes[1].enabled = true;
  theirs.modes[0].canCallShot = true;
  other.handSlots[Actor::hand1Slot].item = theirs.handle;

  Command cycle = order(actor, C::CycleFireMode, EntityHandle(), theirs.handle);
  actor.doAction(cycle);
  EXPECT_EQ(theirs.currentMode, 0);
  EXPECT_EQ(w.listener.lines.back(), "badItem");
  cycle.item = mine.handle;
  actor.doAction(cycle);
  EXPECT_EQ(mine.currentMode, 1);
  cycle.setFlag(0, true);
  actor.doAction(cycle);
  EXPECT_EQ(mine.currentMode, 0);

  // The actor's own unarmed attack counts as held.
  Weapon& fists = w.weapon("Unarmed", 1.0f);
  fists.modes[1].enabled = true;
  actor.unarmedSlot1 = fists.handle;
  cycle.item = fists.handle;
  cycle.setFlag(0, false);
  actor.doAction(cycle);
  EXPECT_EQ(fists.currentMode, 1);

  actor.doAction(order(actor, C::SetCalledShot, EntityHandle(), theirs.handle, 1));
  EXPECT_FALSE(theirs.targeted);
  actor.doAction(order(actor, C::SetCalledShot, EntityHandle(), mine.handle, 1));
  EXPECT_TRUE(mine.targeted);

  // Equipping another actor's item, or one lying anywhere, takes nothing.
  const std::size_t lines = w.listener.lines.size();
  actor.doAction(order(actor, C::Equip, EntityHandle(), theirs.handle, Actor::hand2Slot));
  EXPECT_EQ(other.handSlots[Actor::hand1Slot].item, theirs.handle);
  EXPECT_TRUE(actor.handSlots[Actor::hand2Slot].item.isNull());
  Collectable& stone = w.item("stone");
  actor.doAction(order(actor, C::Equip, EntityHandle(), stone.handle, Actor::hand2Slot));
  EXPECT_TRUE(actor.handSlots[Actor::hand2Slot].item.isNull());
  EXPECT_TRUE(stone.isOnMap());
  EXPECT_EQ(w.listener.lines.size(), lines + 2);
  EXPECT_EQ(w.listener.lines.back(), "badItem");

  // The trap settings likewise, and the frequency is kept for the player.
  Collectable& trap = w.item("trap");
  actor.doAction(order(actor, C::SetTrapFrequency, EntityHandle(), trap.handle, 44));
  EXPECT_EQ(w.world().players[1].lastTrapFrequency, 0);
  EXPECT_EQ(w.listener.lines.back(), "badItem");
  EntityHandle carried;
  actor.addItem(trap.handle, carried, 1, false);
  actor.doAction(order(actor, C::SetTrapFrequency, EntityHandle(), carried, 44));
  EXPECT_EQ(w.world().players[1].lastTrapFrequency, 44);

  // Take-all: a living actor is no container.
  actor.doAction(order(actor, C::TakeAll, other.handle));
  EXPECT_EQ(w.listener.lines.back(), "invalidTarget");
  // A body is: what it carried comes over, and nothing is said.
  other.makeDead = 1;
  EntityHandle loot;
  other.addItem(w.item("ring").handle, loot, 1, false);
  const std::size_t said = w.listener.lines.size();
  actor.doAction(order(actor, C::TakeAll, other.handle));
  EXPECT_EQ(w.listener.lines.size(), said);
  EXPECT_TRUE(other.getItems().empty());
  ASSERT_FALSE(actor.getItems().empty());
  EXPECT_EQ(actor.getItems().front().get()->displayName, String("ring"));
}

// Taking one item out of another side's actor, or putting one into it, is
// a theft or a plant with its roll: a living actor is no container for the
// loot window's commands, a body is, and a character of one's own side
// takes what it is handed.
TEST(ActorDispatch, ALivingActorIsNoContainerToTakeFromOrPutInto) {
  ActorWorld w;
  ReasonTexts reasons;
  TestActor& actor = w.actor();
  TestActor& other = w.actor(Vec3{11.0f, 0.0f, 10.0f}, 2);
  EntityHandle ring;
  ASSERT_EQ(other.addItem(w.item("ring").handle, ring, 1, false).flags, 0);
  EntityHandle note;
  ASSERT_EQ(actor.addItem(w.item("note").handle, note, 1, false).flags, 0);

  actor.doAction(order(actor, C::TakeItem, other.handle, ring, 1));
  EXPECT_TRUE(other.containsItem(ring));
  EXPECT_FALSE(actor.containsItem(ring));
  ASSERT_FALSE(w.listener.lines.empty());
  EXPECT_EQ(w.listener.lines.back(), "invalidTarget");
  actor.doAction(order(actor, C::PutItem, other.handle, note, 1));
  EXPECT_TRUE(actor.containsItem(note));
  EXPECT_EQ(other.getItems().size(), 1u);
  EXPECT_EQ(w.listener.lines.back(), "invalidTarget");
  // Nor is the inventory it carries.
  actor.doAction(order(actor, C::TakeItem, other.inventory, ring, 1));
  EXPECT_TRUE(other.containsItem(ring));

  // A body is: the ring comes over, the note goes in.
  other.makeDead = 1;
  actor.doAction(order(actor, C::TakeItem, other.handle, ring, 1));
  EXPECT_TRUE(other.getItems().empty());
  ASSERT_EQ(actor.getItems().size(), 2u);
  actor.doAction(order(actor, C::PutItem, other.handle, note, 1));
  EXPECT_FALSE(actor.containsItem(note));
  EXPECT_EQ(other.getItems().size(), 1u);

  // A squad mate, living, is handed the ring.
  TestActor& mate = w.actor(Vec3{10.0f, 0.0f, 11.0f}, 1);
  const EntityHandle carried = actor.getItems().front();
  actor.doAction(order(actor, C::PutItem, mate.handle, carried, 1));
  EXPECT_FALSE(actor.containsItem(carried));
  EXPECT_EQ(mate.getItems().size(), 1u);
}

// What the loot window offers is what is taken: an item its holder keeps
// (not lootable, or all of its stack held back) stays where it is, whoever
// names it; of a stack with a lootable part, that part is taken.
TEST(ActorDispatch, AnItemTheLootWindowDoesNotOfferIsNotTaken) {
  struct Case {
    const char* what;
    bool lootable;
    std::int32_t heldBack;
    bool taken;
    std::int32_t left;  // of the three, in the holder afterwards
  };
  const Case cases[] = {
      {"not lootable", false, 0, false, 3},
      {"all held back", true, 3, false, 3},
      {"part held back", true, 2, true, 2},
      {"free", true, 0, true, 0},
  };
  // A squad mate hands over whatever it holds: the loot window's rules are
  // not its.
  enum Holder { crate, body, mate };
  for (const Holder from : {crate, body, mate}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (from == crate  ? " from a crate"
                                          : from == body ? " from a body"
                                                         : " from a mate"));
      ActorWorld w;
      ReasonTexts reasons;
      TestActor& actor = w.actor();
      Crate& box = Crate::make();
      TestActor& other = w.actor(Vec3{11.0f, 0.0f, 10.0f}, from == mate ? 1 : 2);
      if (from == body) other.makeDead = 1;
      Collectable& relic = w.item("relic", 3);
      relic.lootable = c.lootable;
      EntityHandle stored;
      Entity& holder = from == crate ? static_cast<Entity&>(box) : static_cast<Entity&>(other);
      ASSERT_EQ(holder.addItem(relic.handle, stored, 3, false).flags, 0);
      stored.get()->setNonLootableCount(c.heldBack);
      actor.doAction(order(actor, C::TakeItem, holder.handle, stored, 3));
      const bool taken = c.taken || from == mate;
      const std::int32_t left = from == mate ? 0 : c.left;
      EXPECT_EQ(actor.getItems().empty(), !taken);
      EXPECT_EQ(itemsIn(holder), left);
      EXPECT_EQ(itemsIn(actor), 3 - left);
      if (!taken) {
        EXPECT_EQ(stored.get()->getCount(), 3);
        EXPECT_EQ(w.listener.lines.empty() ? std::string() : w.listener.lines.back(), "badItem");
      }
    }
  }
}

// The steal window offers what the loot window would: an item its holder
// keeps (not lootable, or all of its stack held back) is not stolen,
// whoever names it, and the refusal costs no action points; of a stack
// with a lootable part, that part is stolen.
TEST(ActorDispatch, AnItemTheStealWindowDoesNotOfferIsNotStolen) {
  struct Case {
    const char* what;
    bool lootable;
    std::int32_t heldBack;
    bool stolen;
    std::int32_t left;  // of the three, on the victim afterwards
  };
  const Case cases[] = {
      {"not lootable", false, 0, false, 3},
      {"all held back", true, 3, false, 3},
      {"more than all held back", true, 5, false, 3},
      {"part held back", true, 2, true, 2},
      {"free", true, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ActorWorld w;
    ReasonTexts reasons;
    TestActor& thief = w.actor();
    // A member of the thief's own side: a theft that is let through is
    // never caught.
    TestActor& victim = w.actor(Vec3{11.0f, 0.0f, 10.0f}, 1);
    Collectable& relic = w.item("relic", 3);
    relic.lootable = c.lootable;
    EntityHandle stored;
    ASSERT_EQ(victim.addItem(relic.handle, stored, 3, false).flags, 0);
    stored.get()->setNonLootableCount(c.heldBack);
    const float points = thief.status.actionPoints;
    thief.doAction(order(thief, C::StealItem, victim.handle, stored, 3));
    EXPECT_EQ(thief.getItems().empty(), !c.stolen);
    EXPECT_EQ(itemsIn(victim), c.left);
    EXPECT_EQ(itemsIn(thief), 3 - c.left);
    if (!c.stolen) {
      EXPECT_TRUE(victim.containsItem(stored));
      EXPECT_EQ(stored.get()->getCount(), 3);
      EXPECT_FLOAT_EQ(thief.status.actionPoints, points);
      EXPECT_EQ(w.listener.lines.empty() ? std::string() : w.listener.lines.back(), "badItem");
    }
  }
}

// Only a living character is robbed or planted on: a container (open or
// locked) and a body are looted by the loot window's rules, so a theft or
// a plant that names one moves nothing and costs nothing.
TEST(ActorDispatch, OnlyALivingCharacterIsRobbedOrPlantedOn) {
  enum class Target { Crate, Body, Living };
  for (const Target kind : {Target::Crate, Target::Body, Target::Living}) {
    for (const C type : {C::StealItem, C::PlantItem}) {
      const char* const kinds[] = {"crate", "body", "living"};
      SCOPED_TRACE(std::string(kinds[static_cast<int>(kind)]) + (type == C::StealItem ? " steal" : " plant"));
      ActorWorld w;
      ReasonTexts reasons;
      TestActor& thief = w.actor();
      // Everything of the thief's own side: a theft let through is never
      // caught.
      Crate& crate = Crate::make();
      crate.playerIndex = thief.playerIndex;
      crate.open = false;
      TestActor& victim = w.actor(Vec3{11.0f, 0.0f, 11.0f}, thief.playerIndex);
      if (kind == Target::Body) victim.makeDead = 1;
      Entity& holder = kind == Target::Crate ? static_cast<Entity&>(crate) : static_cast<Entity&>(victim);
      EntityHandle gems;
      ASSERT_EQ(holder.addItem(w.item("gems", 4).handle, gems, 4, false).flags, 0);
      EntityHandle coins;
      ASSERT_EQ(thief.addItem(w.item("coins", 3).handle, coins, 3, false).flags, 0);
      const float points = thief.status.actionPoints;
      const bool steal = type == C::StealItem;
      thief.doAction(order(thief, type, holder.handle, steal ? gems : coins, steal ? 4 : 3));
      const bool moves = kind == Target::Living;
      EXPECT_EQ(itemsIn(holder), !moves ? 4 : steal ? 0 : 7);
      EXPECT_EQ(itemsIn(thief), !moves ? 3 : steal ? 7 : 0);
      if (!moves) {
        EXPECT_FLOAT_EQ(thief.status.actionPoints, points);
        EXPECT_EQ(w.listener.lines.empty() ? std::string() : w.listener.lines.back(), "invalidTarget");
      }
    }
  }
}

// The steal window lists the victim's pack: what it holds in its hands or
// wears stays there, whoever names it, and the refusal costs nothing.
TEST(ActorDispatch, WhatTheVictimHoldsOrWearsIsNotStolen) {
  for (const std::int32_t slot : {Actor::hand1Slot, Actor::hand2Slot, Actor::armourSlot}) {
    SCOPED_TRACE(slot);
    ActorWorld w;
    ReasonTexts reasons;
    TestActor& thief = w.actor();
    TestActor& victim = w.actor(Vec3{11.0f, 0.0f, 10.0f}, thief.playerIndex);
    const EntityHandle held = w.world().takeOffGround(w.item("rifle").handle, 1);
    victim.handSlots[slot].item = held;
    const float points = thief.status.actionPoints;
    thief.doAction(order(thief, C::StealItem, victim.handle, held, 1));
    EXPECT_EQ(victim.handSlots[slot].item, held);
    EXPECT_TRUE(thief.getItems().empty());
    EXPECT_FLOAT_EQ(thief.status.actionPoints, points);
    EXPECT_EQ(w.listener.lines.empty() ? std::string() : w.listener.lines.back(), "badItem");
  }
}

// Planted is only what the thief holds, in its pack or a hand: an item it
// does not hold (the victim's own, one on the ground, a bystander's) is
// refused before anything is paid or rolled, and stays where it is.
TEST(ActorDispatch, OnlyWhatTheThiefHoldsIsPlanted) {
  enum class Where { ThiefsPack, ThiefsHand, VictimsPack, Ground, BystandersPack };
  struct Case {
    const char* name;
    Where where;
    bool planted;
  };
  const Case cases[] = {
      {"the thief's pack", Where::ThiefsPack, true},
      {"the thief's hand", Where::ThiefsHand, true},
      {"the victim's pack", Where::VictimsPack, false},
      {"the ground", Where::Ground, false},
      {"a bystander's pack", Where::BystandersPack, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ActorWorld w;
    ReasonTexts reasons;
    TestActor& thief = w.actor();
    // Of the thief's own side: a plant let through is never caught.
    TestActor& victim = w.actor(Vec3{11.0f, 0.0f, 10.0f}, thief.playerIndex);
    TestActor& bystander = w.actor(Vec3{10.0f, 0.0f, 11.0f}, thief.playerIndex);
    EntityHandle note = w.item("note").handle;
    if (c.where == Where::ThiefsHand) {
      note = w.world().takeOffGround(note, 1);
      thief.handSlots[Actor::hand1Slot].item = note;
    } else if (c.where != Where::Ground) {
      TestActor& holder = c.where == Where::ThiefsPack    ? thief
                          : c.where == Where::VictimsPack ? victim
                                                          : bystander;
      ASSERT_EQ(holder.addItem(note, note, 1, false).flags, 0);
    }
    const float points = thief.status.actionPoints;
    const std::uint32_t seed = w.world().random.seed();
    thief.doAction(order(thief, C::PlantItem, victim.handle, note, 1));
    EXPECT_EQ(itemsIn(victim), c.planted || c.where == Where::VictimsPack ? 1 : 0);
    if (c.planted) continue;
    EXPECT_FLOAT_EQ(thief.status.actionPoints, points);
    EXPECT_EQ(w.world().random.seed(), seed);
    EXPECT_EQ(w.listener.lines.empty() ? std::string() : w.listener.lines.back(), "badItem");
    EXPECT_EQ(bystander.hasItem(note), c.where == Where::BystandersPack);
    EXPECT_EQ(note.get()->isOnMap(), c.where == Where::Ground);
  }
}

// The loot and steal windows list a stack by the part its holder lets go,
// and a right click asks for the whole stack: what moves is that part, at
// most, and the part held back stays with the holder, still held back.
TEST(ActorDispatch, AStackIsTakenOrStolenOnlyUpToItsOfferedPart) {
  enum class From { Crate, Body, Victim };
  struct Case {
    const char* what;
    std::uint32_t value;
    std::int32_t moved;
  };
  const Case cases[] = {
      {"whole stack", 8, 5},
      {"more than the stack", 12, 5},
      {"a count below none", 0xFFFFFFFFu, 5},
      {"less than offered", 4, 4},
  };
  for (From from : {From::Crate, From::Body, From::Victim}) {
    for (const Case& c : cases) {
      const char* const holders[] = {" from a crate", " from a body", " from a victim"};
      SCOPED_TRACE(std::string(c.what) + holders[static_cast<int>(from)]);
      ActorWorld w;
      ReasonTexts reasons;
      TestActor& actor = w.actor();
      Crate& crate = Crate::make();
      // The victim is of the thief's own side: the theft is never caught.
      TestActor& other = w.actor(Vec3{11.0f, 0.0f, 10.0f}, from == From::Body ? 2 : 1);
      if (from == From::Body) other.makeDead = 1;
      Entity& holder = from == From::Crate ? static_cast<Entity&>(crate) : static_cast<Entity&>(other);
      EntityHandle stored;
      ASSERT_EQ(holder.addItem(w.item("coins", 8).handle, stored, 8, false).flags, 0);
      stored.get()->setNonLootableCount(3);
      const C type = from == From::Victim ? C::StealItem : C::TakeItem;
      actor.doAction(order(actor, type, holder.handle, stored, c.value));
      EXPECT_EQ(itemsIn(actor), c.moved);
      ASSERT_EQ(itemsIn(holder), 8 - c.moved);
      EntityHandle kept = holder.getItems().front();
      EXPECT_EQ(kept.get()->getNonLootableCount(), 3);
      EXPECT_EQ(actor.getItems().front().get()->getNonLootableCount(), 0);
    }
  }
}

// The actor's own pane lists a stack by the part it lets go, and a right
// click there puts or plants the whole stack: what leaves the pack is that
// part, at most, and the part held back stays, still held back; an item it
// keeps whole (not lootable, or all held back) does not leave at all.
TEST(ActorDispatch, AStackIsPutOrPlantedOnlyUpToItsOfferedPart) {
  enum class To { Crate, Mate, Victim };
  struct Case {
    const char* what;
    bool lootable;
    std::int32_t heldBack;
    std::uint32_t value;
    std::int32_t moved;
  };
  const Case cases[] = {
      {"whole stack", true, 3, 8, 5},       {"a count below none", true, 3, 0xFFFFFFFFu, 5},
      {"less than offered", true, 3, 4, 4}, {"nothing held back", true, 0, 8, 8},
      {"all held back", true, 8, 8, 0},     {"not lootable", false, 0, 8, 0},
  };
  for (To to : {To::Crate, To::Mate, To::Victim}) {
    for (const Case& c : cases) {
      const char* const holders[] = {" into a crate", " to a mate", " on a victim"};
      SCOPED_TRACE(std::string(c.what) + holders[static_cast<int>(to)]);
      ActorWorld w;
      ReasonTexts reasons;
      TestActor& actor = w.actor();
      Crate& crate = Crate::make();
      // The victim is of the actor's own side: the plant is never caught.
      TestActor& other = w.actor(Vec3{11.0f, 0.0f, 11.0f}, actor.playerIndex);
      Entity& holder = to == To::Crate ? static_cast<Entity&>(crate) : static_cast<Entity&>(other);
      Collectable& coins = w.item("coins", 8);
      coins.lootable = c.lootable;
      EntityHandle stored;
      ASSERT_EQ(actor.addItem(coins.handle, stored, 8, false).flags, 0);
      stored.get()->setNonLootableCount(c.heldBack);
      const float points = actor.status.actionPoints;
      actor.doAction(
          order(actor, to == To::Victim ? C::PlantItem : C::PutItem, holder.handle, stored, c.value));
      EXPECT_EQ(itemsIn(holder), c.moved);
      ASSERT_EQ(itemsIn(actor), 8 - c.moved);
      if (c.moved < 8) {
        EXPECT_EQ(actor.getItems().front().get()->getNonLootableCount(), c.heldBack);
      }
      if (c.moved == 0) {
        EXPECT_TRUE(actor.containsItem(stored));
        EXPECT_FLOAT_EQ(actor.status.actionPoints, points);
        EXPECT_EQ(w.listener.lines.empty() ? std::string() : w.listener.lines.back(), "badItem");
      }
    }
  }
}

// An item in a hand is handed over too (the game bar sends a hand's item
// dropped on a squad mate): it leaves the hand, and when the other side
// refuses it, it goes back into that hand.
TEST(ActorDispatch, AnItemInAHandIsHandedOverOrStaysInItsHand) {
  ActorWorld w;
  ReasonTexts reasons;
  TestActor& actor = w.actor();
  TestActor& mate = w.actor(Vec3{11.0f, 0.0f, 10.0f}, 1);
  const EntityHandle rifle = w.world().takeOffGround(w.item("rifle").handle, 1);
  actor.handSlots[Actor::hand1Slot].item = rifle;

  mate.refuseItems = true;
  actor.doAction(order(actor, C::PutItem, mate.handle, rifle, 1));
  EXPECT_EQ(actor.handSlots[Actor::hand1Slot].item, rifle);
  EXPECT_TRUE(actor.getItems().empty());
  EXPECT_TRUE(mate.getItems().empty());
  ASSERT_FALSE(w.listener.lines.empty());
  EXPECT_EQ(w.listener.lines.back(), "cannotDoThat");

  mate.refuseItems = false;
  actor.doAction(order(actor, C::PutItem, mate.handle, rifle, 1));
  EXPECT_TRUE(actor.handSlots[Actor::hand1Slot].item.isNull());
  EXPECT_EQ(mate.getItems().size(), 1u);
}

// A put that cannot take the item out of the actor's hands or pack says
// why: an item that may not leave its hand, or one the actor does not
// hold, is no put done.
TEST(ActorDispatch, APutThatTakesNothingOutSaysWhy) {
  struct Case {
    const char* what;
    bool held;  // in the actor's hand, else lying on the map
    const char* reason;
  };
  const Case cases[] = {{"an item that may not leave its hand", true, "cannotRemove"},
                        {"an item the actor does not hold", false, "badItem"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ActorWorld w;
    ReasonTexts reasons;
    TestActor& actor = w.actor();
    TestActor& mate = w.actor(Vec3{11.0f, 0.0f, 10.0f}, 1);
    Collectable& rifle = w.item("rifle");
    EntityHandle named = rifle.handle;
    if (c.held) {
      named = w.world().takeOffGround(rifle.handle, 1);
      named.get()->setCanBeRemoved(false);
      actor.handSlots[Actor::hand1Slot].item = named;
    }
    actor.doAction(order(actor, C::PutItem, mate.handle, named, 1));
    EXPECT_TRUE(mate.getItems().empty());
    if (c.held) {
      EXPECT_EQ(actor.handSlots[Actor::hand1Slot].item, named);
    }
    ASSERT_FALSE(w.listener.lines.empty());
    EXPECT_EQ(w.listener.lines.back(), c.reason);
  }
}

// A body moves no item: what it held went into its pack for the looting,
// and an order its owner still gives (a window left open) neither puts it
// back into a hand, where no looter reaches it, nor moves anything in or
// out. An actor knocked out takes nothing from a holder and gives nothing.
TEST(ActorDispatch, ABodyMovesNoItemAndAnActorKnockedOutTakesAndGivesNothing) {
  struct Case {
    const char* what;
    C type;
    bool toCrate;     // the target is the crate, else the squad mate
    bool carried;     // the item is the actor's coins, else the crate's gems
    bool knockedOut;  // refused as well while the actor is knocked out
  };
  const Case cases[] = {
      {"equip", C::Equip, false, true, false},      {"drop", C::Drop, false, true, false},
      {"put", C::PutItem, true, true, true},        {"take", C::TakeItem, true, false, true},
      {"take all", C::TakeAll, true, false, true},  {"plant", C::PlantItem, false, true, false},
      {"steal", C::StealItem, false, false, false},
  };
  for (bool dead : {true, false}) {
    for (const Case& c : cases) {
      if (!dead && !c.knockedOut) continue;
      SCOPED_TRACE(std::string(c.what) + (dead ? " dead" : " knocked out"));
      ActorWorld w;
      ReasonTexts reasons;
      TestActor& actor = w.actor();
      TestActor& mate = w.actor(Vec3{10.0f, 0.0f, 11.0f}, 1);
      Crate& crate = Crate::make();
      EntityHandle gems;
      ASSERT_EQ(crate.addItem(w.item("gems", 4).handle, gems, 4, false).flags, 0);
      EntityHandle coins;
      ASSERT_EQ(actor.addItem(w.item("coins", 3).handle, coins, 3, false).flags, 0);
      if (dead) {
        actor.kill(String());
        ASSERT_FALSE(actor.isAlive());
      } else {
        actor.unconscious = 1;
      }
      // The mate holds the gems for a theft.
      EntityHandle held = gems;
      if (!c.toCrate && !c.carried) {
        EntityHandle taken;
        ASSERT_EQ(crate.removeItem(gems, taken, 4).flags, 0);
        ASSERT_EQ(mate.addItem(taken, held, 4, false).flags, 0);
      }
      const EntityHandle target = c.toCrate ? crate.handle : mate.handle;
      const std::uint32_t value = c.type == C::Equip ? Actor::hand1Slot : 2;
      actor.doAction(order(actor, c.type, target, c.carried ? coins : held, value));
      EXPECT_TRUE(actor.containsItem(coins));
      EXPECT_EQ(coins.get()->getCount(), 3);
      EXPECT_TRUE(actor.handSlots[Actor::hand1Slot].item.isNull());
      EXPECT_EQ(actor.getItems().size(), 1u);
      EXPECT_EQ(held.get()->getCount(), 4);
      EXPECT_TRUE(crate.containsItem(held) || mate.containsItem(held));
      EXPECT_EQ(w.listener.lines.empty() ? std::string() : w.listener.lines.back(), "cannotDoThat");
    }
  }
}

// Something of the map that answers a use: a lever out of the actor's
// reach.
class Lever : public Entity {
 public:
  static Lever& make(const Vec3& at) {
    auto& lever = *static_cast<Lever*>(finishCreate(new Lever, true));
    lever.position = at;
    lever.updateMapPosition();
    return lever;
  }
  ActionResult use(EntityHandle, EntityHandle) override {
    ++uses;
    return ActionResult::success();
  }
  int uses = 0;
};

// A use names the item to use: only one the actor holds (its own unarmed
// attacks included) is used, so nothing is worked from afar by naming it.
TEST(ActorDispatch, AUseWithAnItemTheActorDoesNotHoldIsABadItem) {
  ActorWorld w;
  ReasonTexts reasons;
  TestActor& actor = w.actor();
  TestActor& mate = w.actor(Vec3{11.0f, 0.0f, 10.0f}, 1);
  Lever& lever = Lever::make(Vec3{40.0f, 0.0f, 40.0f});
  actor.doAction(order(actor, C::UseOn, mate.handle, lever.handle));
  w.ticks(40);
  EXPECT_EQ(lever.uses, 0);
  EXPECT_FLOAT_EQ(actor.status.actionPoints, 10.0f);
  ASSERT_FALSE(w.listener.lines.empty());
  EXPECT_EQ(w.listener.lines.back(), "badItem");
  EXPECT_TRUE(actor.queue.empty());

  // Another actor's pill likewise.
  Collectable& pill = w.item("pill");
  EntityHandle theirs;
  ASSERT_EQ(mate.addItem(pill.handle, theirs, 1, false).flags, 0);
  actor.doAction(order(actor, C::UseOn, mate.handle, theirs));
  EXPECT_TRUE(actor.queue.empty());
  EXPECT_EQ(w.listener.lines.back(), "badItem");
  EXPECT_TRUE(mate.containsItem(theirs));
}

// A skill's tool likewise: first aid on a squad mate with a kit out of a
// third actor's pack uses none of that actor's kits.
TEST(ActorDispatch, ASkillWithAToolTheActorDoesNotHoldIsABadItem) {
  ActorWorld w;
  ReasonTexts reasons;
  TestActor& actor = w.actor();
  TestActor& mate = w.actor(Vec3{11.0f, 0.0f, 10.0f}, 1);
  mate.status.hitPoints = 10;
  TestActor& owner = w.actor(Vec3{30.0f, 0.0f, 30.0f}, 2);
  EntityHandle kits;
  ASSERT_EQ(owner.addItem(w.item("kit", 3).handle, kits, 3, false).flags, 0);
  Command skill = order(actor, C::UseSkill, mate.handle, kits,
                        static_cast<std::uint32_t>(Skills::indexOf(String("firstAid"))));
  actor.doAction(skill);
  w.ticks(40);
  EXPECT_EQ(kits.get()->getCount(), 3);
  EXPECT_TRUE(owner.containsItem(kits));
  EXPECT_TRUE(actor.getItems().empty());
  ASSERT_FALSE(w.listener.lines.empty());
  EXPECT_EQ(w.listener.lines.back(), "badItem");
}

TEST(ActorDispatch, UnpaidActionsAreBadAP) {
  ActorWorld w;
  ReasonTexts reasons;
  TestActor& actor = w.actor();
  actor.status.actionPoints = 0.5f;
  for (C type : {C::Drop, C::Unequip}) {
    actor.doAction(order(actor, type));
    EXPECT_EQ(w.listener.lines.back(), "badAP");
  }
  Collectable& coin = w.item("coin");
  EntityHandle carried;
  actor.addItem(coin.handle, carried, 1, false);
  actor.doAction(order(actor, C::Equip, EntityHandle(), carried, Actor::hand1Slot));
  EXPECT_EQ(w.listener.lines.back(), "badAP");
  EXPECT_TRUE(actor.containsItem(carried));
}

// An item order refused for what it names (an item the actor does not
// hold, a slot it does not have) was not carried out: it costs nothing, and
// the refusal is what the player hears. The same orders done are paid.
TEST(ActorDispatch, ARefusedItemOrderCostsNoPoints) {
  struct Case {
    const char* what;
    C type;
    bool carried;  // the item is the actor's coin, else a stone on the map
    std::uint32_t value;
    const char* said;
  };
  const Case cases[] = {
      {"drop a stone it does not hold", C::Drop, false, 1, "badItem"},
      {"equip into a slot it lacks", C::Equip, true, 9, "invalidSlot"},
      {"unequip what is in its pack", C::Unequip, true, 0, "badItem"},
      {"drop its coin", C::Drop, true, 1, nullptr},
      {"equip its coin", C::Equip, true, Actor::hand2Slot, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ActorWorld w;
    ReasonTexts reasons;
    TestActor& actor = w.actor();
    EntityHandle coin;
    ASSERT_EQ(actor.addItem(w.item("coin").handle, coin, 1, false).flags, 0);
    Collectable& stone = w.item("stone");
    actor.doAction(order(actor, c.type, EntityHandle(), c.carried ? coin : stone.handle, c.value));
    if (c.said != nullptr) {
      EXPECT_FLOAT_EQ(actor.status.actionPoints, 10.0f);
      ASSERT_FALSE(w.listener.lines.empty());
      EXPECT_EQ(w.listener.lines.back(), c.said);
      EXPECT_TRUE(actor.containsItem(coin));
      EXPECT_TRUE(stone.isOnMap());
    } else {
      EXPECT_LT(actor.status.actionPoints, 10.0f);
      EXPECT_FALSE(actor.containsItem(coin));
    }
  }
}

TEST(ActorDispatch, UsingTheSneakSkillIsNoNoticeableCommand) {
  struct Case {
    const char* what;
    Command (*make)(const Actor&);
    std::size_t checks;
  };
  const Case cases[] = {
      {"sneak", [](const Actor& a) { return order(a, C::UseSkill, a.handle, EntityHandle(), 8); }, 0},
      {"lockpick", [](const Actor& a) { return order(a, C::UseSkill, a.handle, EntityHandle(), 9); }, 1},
      {"a move", [](const Actor& a) { return moveTo(a, 30.0f, 30.0f); }, 1},
      {"an attack", [](const Actor& a) { return order(a, C::Attack, a.handle); }, 0},
  };
  // The gender words and the refusal's text the game's language always
  // has: the bare-handed attack on itself is refused, and told.
  const GenderWords genderWords;
  const combat_test::TableScope refusals(language.reasonTable, "CombatBadWeapon = \"Not with that.\"\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ActorWorld w;
    TestActor& actor = w.actor();
    LoggingBrain::attachTo(actor, w.listener, true, false);
    actor.sneakLink = Entity::classType.create(true)->handle;
    actor.doAction(c.make(actor));
    EXPECT_EQ(actor.sneakChecks.size(), c.checks);
  }
}

TEST(ActorDispatch, TheTailRevealsTheSneakerThenCallsOffTheSentryThenReports) {
  ActorWorld w;
  ReasonTexts reasons;
  TestActor& actor = w.actor();
  LoggingBrain::attachTo(actor, w.listener, true, false);
  actor.sneakLink = Entity::classType.create(true)->handle;
  actor.sneakFails = true;
  w.world().random.setSeed(slowSeed(0.3f));
  actor.doAction(moveTo(actor, 30.0f, 30.0f));
  EXPECT_EQ(w.listener.lines, (std::vector<std::string>{"react", "forget", "sneakRevealed"}));
  EXPECT_FALSE(actor.sneakLink.isValid());
  EXPECT_FALSE(actor.isHidden());
}

// Only the single-player game's combat key starts combat on demand: a
// network game fights in turns from its start or never, by its settings,
// and once in turns it never leaves them. A StartCombat that a peer sends
// there anyway is dropped whole by every peer with a warning; the game
// stays in real time and the member's orders stand.
TEST(ActorDispatch, StartCombatIsRefusedInANetworkGame) {
  const struct {
    const char* name;
    std::uint8_t multiplayer;
    std::int32_t setting;
    bool starts;
  } cases[] = {
      {"alone, turns off", 0, 0, true},
      {"alone, turns by team", 0, 2, true},
      {"networked, turns off", 1, 0, false},
      {"networked, turns by team, in real time for now", 1, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ActorWorld w;
    World& world = w.world();
    world.multiplayer = c.multiplayer;
    world.gameSettings.turnBased = c.setting;
    TestActor& actor = w.actor();
    world.players[1].squad.push_back(actor.handle);
    actor.queue = {QueuedCommand{moveTo(actor, 30.0f, 30.0f), 0.0f}};
    ReportCapture warnings;
    actor.doAction(order(actor, C::StartCombat));
    EXPECT_EQ(world.isTurnBased(), c.starts);
    EXPECT_EQ(warnings.countContaining("combat"), c.starts ? 0u : 1u);
    if (!c.starts) {
      EXPECT_EQ(actor.queue.size(), 1u);
    }
  }
}

TEST(ActorDispatch, SentryAndTurnCommands) {
  ActorWorld w;
  TestActor& actor = w.actor();
  LoggingBrain& brain = LoggingBrain::attachTo(actor, w.listener, true, false);
  actor.doAction(order(actor, C::SetSentryMode, EntityHandle(), EntityHandle(), 2));
  actor.doAction(order(actor, C::SetSentryAccuracy, EntityHandle(), EntityHandle(), 70));
  EXPECT_EQ(brain.sentryMode, 2);
  EXPECT_EQ(brain.sentryAccuracy, 70);

  // StartCombat forces turns on whatever the setting: the squad is one
  // group, the instigator's, whose turn it is.
  w.world().players[1].squad.push_back(actor.handle);
  actor.doAction(order(actor, C::StartCombat));
  EXPECT_EQ(w.world().turnMode, 2);
  EXPECT_EQ(w.world().getTurnEntity(), actor.handle);
  EXPECT_TRUE(w.world().tryEndCombat(actor.handle));
  w.world().players[1].squad.clear();

  // The turn armour bonus is what points are left, truncated.
  TestActor& next = w.actor(Vec3{20.0f, 0.0f, 20.0f});
  w.world().turnMode = 1;
  w.world().turnGroups.resize(2);
  w.world().turnGroups[0].members = {actor.handle};
  w.world().turnGroups[1].members = {next.handle};
  actor.havingTurn = 1;
  actor.status.actionPoints = 6.75f;
  actor.doAction(order(actor, C::EndActorTurn));
  EXPECT_EQ(actor.attributes.modifiers.traits[Traits::bonusAC], 6);
  EXPECT_FALSE(actor.isHavingTurn());
  EXPECT_EQ(w.world().currentTurnGroup, 1);
  // Out of turn now: the next command is dropped.
  actor.doAction(order(actor, C::EndTurn));
  EXPECT_EQ(w.world().currentTurnGroup, 1);

  // Holding the turn is released for the whole squad.
  w.world().turnMode = 0;
  w.world().players[1].addMember(actor.handle);
  actor.setMemberFlag(true);
  actor.doAction(order(actor, C::ReleaseHold));
  EXPECT_EQ(actor.keepTurn, 0);

  // Ending combat in real time.
  EXPECT_TRUE(w.world().tryEndCombat(actor.handle));
}

// The points left at the end of a turn guard the member until its next
// turn. Real time has no turn to end: an EndActorTurn or EndTurn that
// arrives then (one sent as combat ended, or a hostile peer's) keeps no
// points as armour, which no turn would ever take off again. In a turn the
// member's own turn still keeps them.
TEST(ActorDispatch, EndingATurnInRealTimeKeepsNoArmourBonus) {
  const struct {
    const char* name;
    C type;
    bool inTurns;
    std::int32_t bonus;
  } cases[] = {
      {"EndActorTurn in real time", C::EndActorTurn, false, 0},
      {"EndTurn in real time", C::EndTurn, false, 0},
      {"EndActorTurn in the member's turn", C::EndActorTurn, true, 7},
      {"EndTurn in the member's turn", C::EndTurn, true, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ActorWorld w;
    World& world = w.world();
    TestActor& actor = w.actor();
    TestActor& other = w.actor(Vec3{20.0f, 0.0f, 20.0f});
    if (c.inTurns) {
      world.turnMode = 1;
      world.turnGroups.resize(2);
      world.turnGroups[0].members = {actor.handle};
      world.turnGroups[1].members = {other.handle};
      actor.havingTurn = 1;
    }
    actor.status.actionPoints = 7.5f;
    const std::int32_t armour = actor.attributes.effective.derived[Derived::armorClass];
    actor.doAction(order(actor, c.type));
    EXPECT_EQ(actor.attributes.modifiers.traits[Traits::bonusAC], c.bonus);
    if (!c.inTurns) {
      EXPECT_EQ(actor.attributes.effective.derived[Derived::armorClass], armour);
    }
  }
}

// Overwatch is a way to end a turn. Real time has none: an Overwatch that
// arrives then (sent in the last turn, run after the fight ended, or a
// hostile peer's) puts nobody on overwatch, which nothing in real time takes
// off again and which makes a player's sentry that holds its fire engage.
TEST(ActorDispatch, OverwatchInRealTimeChangesNothing) {
  ActorWorld w;
  ReasonTexts reasons;
  TestActor& actor = w.actor();
  ASSERT_EQ(actor.getActionPointFraction(), 1.0f);
  actor.doAction(order(actor, C::Overwatch));
  EXPECT_FALSE(actor.isOnOverwatch());
  EXPECT_TRUE(w.listener.lines.empty());
  EXPECT_EQ(w.world().turnMode, 0);
}

// The loot screen holds the looter's turn and, when it is left, releases
// the hold through its first selected member. The turn may have passed on
// meanwhile (its time ran out, or the player ended it): the release still
// reaches the squad, else the looter's later turns would never end by
// themselves once its points ran out. Nothing else of the actor changes
// out of its turn: its pending skill use and its queue stay.
TEST(ActorDispatch, AHoldIsReleasedOutOfTurnToo) {
  ActorWorld w;
  World& world = w.world();
  TestActor& looter = w.actor();
  TestActor& other = w.actor(Vec3{20.0f, 0.0f, 20.0f}, 2);
  world.players[1].squad.push_back(looter.handle);
  world.turnMode = 1;
  world.turnGroups.resize(2);
  world.turnGroups[0].members = {looter.handle};
  world.turnGroups[1].members = {other.handle};
  world.currentTurnGroup = 1;
  other.havingTurn = 1;
  ASSERT_FALSE(looter.canTakeTurn());
  looter.setMemberFlag(true);
  looter.pendingTarget = other.handle;
  looter.pendingIndex = Skills::doctor;
  looter.skillBank = 5.0f;
  looter.queue = {QueuedCommand{moveTo(looter, 1.0f, 1.0f), 0.0f}};
  const std::uint32_t before = world.random.seed();

  looter.doAction(order(looter, C::ReleaseHold));
  EXPECT_EQ(looter.keepTurn, 0);
  EXPECT_EQ(looter.pendingTarget, other.handle);
  EXPECT_EQ(looter.skillBank, 5.0f);
  EXPECT_EQ(looter.queue.size(), 1u);
  EXPECT_EQ(world.random.seed(), before);
  EXPECT_EQ(world.currentTurnGroup, 1);
}

// A talk its talker cannot go through with is refused and said to be: a
// body or an actor knocked out at once, a talk to nothing (a handle to an
// entity gone) when it comes to be run. None walks anywhere.
TEST(ActorDispatch, ATalkThatCannotBeHeldIsRefusedAndWalksNowhere) {
  enum class Case { Body, KnockedOut, ToNothing };
  for (const Case c : {Case::Body, Case::KnockedOut, Case::ToNothing}) {
    SCOPED_TRACE(static_cast<int>(c));
    ActorWorld w;
    ReasonTexts reasons;
    TestActor& talker = w.actor();
    TestActor& other = w.actor(Vec3{20.0f, 0.0f, 10.0f});
    EntityHandle target = other.handle;
    if (c == Case::Body) talker.kill(String());
    if (c == Case::KnockedOut) talker.unconscious = 1;
    if (c == Case::ToNothing) {
      target = other.handle;
      other.destroy();
      w.ticks(1);
      ASSERT_FALSE(target.isValid());
    }
    talker.doAction(order(talker, C::Talk, target));
    w.ticks(20);
    EXPECT_EQ(std::count(w.listener.lines.begin(), w.listener.lines.end(), "cannotDoThat"), 1);
    EXPECT_TRUE(talker.moves.empty());
    EXPECT_TRUE(talker.queue.empty());
  }
}

TEST(ActorDispatch, RotateTurnsOneDirection) {
  ActorWorld w;
  TestActor& actor = w.actor();
  const std::int8_t start = actor.animationRotation;
  actor.doAction(order(actor, C::Rotate, EntityHandle(), EntityHandle(), 1));
  EXPECT_EQ(actor.animationRotation, (start + 1) % 8);
  actor.doAction(order(actor, C::Rotate, EntityHandle(), EntityHandle(), 0));
  actor.doAction(order(actor, C::Rotate, EntityHandle(), EntityHandle(), 0));
  EXPECT_EQ(actor.animationRotation, (start + 7) % 8);
}

// The turn keys send the order for every selected member: a body still
// selected and a member lying knocked out stay as they lie.
TEST(ActorDispatch, NeitherABodyNorAnActorKnockedOutTurns) {
  for (const bool dead : {true, false}) {
    SCOPED_TRACE(dead ? "dead" : "knocked out");
    ActorWorld w;
    TestActor& actor = w.actor();
    if (dead) {
      actor.kill(String());
      ASSERT_FALSE(actor.isAlive());
    } else {
      actor.unconscious = 1;
    }
    const std::int8_t start = actor.animationRotation;
    const Vec3 facing = actor.orientation.row(2);
    for (const std::uint32_t value : {1u, 0u, 0u}) {
      actor.doAction(order(actor, C::Rotate, EntityHandle(), EntityHandle(), value));
      EXPECT_EQ(actor.animationRotation, start);
      EXPECT_EQ(actor.orientation.row(2), facing);
    }
  }
}

}  // namespace
