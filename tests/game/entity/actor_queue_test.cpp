// The command queue: the stance steps a move order needs, the approach a
// close-combat attack or an out-of-reach target needs, the crouch before a
// prone attack the sprite cannot show, a use that is a skill, the refusals,
// running the commands in order, and the end of an action with nothing
// queued.

#include <gtest/gtest.h>

#include <string>

#include "game/core/attribute_groups.h"
#include "game/entity/actor/actor_names.h"
#include "tests/game/entity/actor_fixture.h"

namespace {

using namespace actor_test;

QueuedCommand move(const Actor& actor, const Vec3& to, bool run) {
  QueuedCommand q;
  q.command = command(actor, CommandType::Move);
  q.command.x = to.x;
  q.command.y = to.y;
  q.command.z = to.z;
  q.command.setFlag(0, run);
  return q;
}

QueuedCommand onTarget(const Actor& actor, CommandType type, EntityHandle target, EntityHandle item = {},
                       std::uint32_t value = 0) {
  QueuedCommand q;
  q.command = command(actor, type, value);
  q.command.target = target;
  q.command.item = item;
  return q;
}

using C = CommandType;

TEST(ActorQueue, AMoveOrderTakesTheStanceItNeeds) {
  struct Case {
    const char* what;
    const char* posture;
    std::int32_t selected;
    bool run;
    std::int32_t turnMode;
    std::vector<C> queue;
  };
  const Case cases[] = {
      {"running crouched", "Crouch", 1, true, 0, {C::Stand, C::Move, C::Crouch}},
      {"running prone", "Prone", 2, true, 0, {C::Stand, C::Move, C::Prone}},
      {"running crouched, turn based", "Crouch", 1, true, 1, {C::Move}},
      {"running standing", "Stand", 0, true, 0, {C::Move}},
      {"walking, prone chosen", "Stand", 2, false, 0, {C::Prone, C::Move}},
      {"walking, crouching chosen", "Stand", 1, false, 0, {C::Crouch, C::Move}},
      {"walking crouched, standing chosen", "Crouch", 0, false, 0, {C::Stand, C::Move}},
      {"walking as chosen", "Crouch", 1, false, 0, {C::Move}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ActorWorld w;
    TestActor& actor = w.actor();
    actor.posture = c.posture;
    actor.selectedStance = c.selected;
    w.world().turnMode = c.turnMode;
    const QueuedCommand order = move(actor, Vec3{30.0f, 0.0f, 30.0f}, c.run);
    actor.queueMove(order);
    EXPECT_EQ(queued(actor), c.queue);
    for (const QueuedCommand& q : actor.queue) {
      if (q.command.type() == C::Move) {
        EXPECT_EQ(q.command, order.command);
      } else {
        // A stance step is its opcode alone.
        EXPECT_TRUE(q.command.target.isNull());
        EXPECT_TRUE(q.command.item.isNull());
        EXPECT_EQ(q.command.flagWord, 0u);
      }
      EXPECT_EQ(q.stopDistance, 0.0f);
    }
  }
}

TEST(ActorQueue, ADeadOrUnconsciousActorTakesNoMove) {
  ActorWorld w;
  TestActor& actor = w.actor();
  actor.unconscious = 1;
  actor.queueMove(move(actor, Vec3{30.0f, 0.0f, 30.0f}, false));
  actor.unconscious = 0;
  actor.status.hitPoints = 0;
  actor.queueMove(move(actor, Vec3{30.0f, 0.0f, 30.0f}, false));
  EXPECT_TRUE(actor.queue.empty());
}

TEST(ActorQueue, ACloseCombatAttackWalksUpToADistantTargetFirst) {
  struct Case {
    const char* what;
    float range;
    float distance;
    bool approach;
  };
  // Two 2 x 2 boxes: the gap is (2 + 2 + 2 + 2) x 0.0625 = 0.5.
  const Case cases[] = {
      {"a blade at 10", 1.5f, 10.0f, true},  {"a blade next to it", 1.5f, 1.5f, false},
      {"a spear at 10", 2.9f, 10.0f, true},  {"a gun at 10", 3.0f, 10.0f, false},
      {"a short reach", 0.5f, 10.0f, false}, {"a blade just out of reach", 1.5f, 2.1f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ActorWorld w;
    TestActor& actor = w.actor();
    TestActor& target = w.actor(Vec3{10.0f + c.distance, 0.0f, 10.0f}, 2);
    Weapon& weapon = w.weapon("Knife", c.range);
    actor.handSlots[Actor::hand1Slot].item = weapon.handle;
    QueuedCommand order = onTarget(actor, C::Attack, target.handle, EntityHandle(), 2);
    order.command.setFlag(0, true);
    actor.queueAttack(order);
    if (!c.approach) {
      EXPECT_EQ(queued(actor), std::vector<C>{C::Attack});
      continue;
    }
    ASSERT_EQ(queued(actor), (std::vector<C>{C::Move, C::Attack}));
    const QueuedCommand& walk = actor.queue.front();
    EXPECT_EQ(walk.command.x, target.position.x);
    EXPECT_EQ(walk.command.z, target.position.z);
    EXPECT_TRUE(walk.command.flag(0));
    EXPECT_FLOAT_EQ(walk.stopDistance, 0.5f + c.range);
    EXPECT_EQ(actor.queue.back().command, order.command);
  }
}

TEST(ActorQueue, AProneAttackWithAWeaponThePronePoseCannotShowCrouchesFirst) {
  for (const auto& [type, crouches] : {std::pair{"Knife", true}, std::pair{"Rifle", false}}) {
    SCOPED_TRACE(type);
    ActorWorld w;
    TestActor& actor = w.actor();
    actor.posture = "Prone";
    TestActor& target = w.actor(Vec3{11.0f, 0.0f, 10.0f}, 2);
    actor.handSlots[Actor::hand1Slot].item = w.weapon(type, 20.0f).handle;
    actor.queueAttack(onTarget(actor, C::Attack, target.handle));
    const std::vector<C> expected =
        crouches ? std::vector<C>{C::Crouch, C::Attack} : std::vector<C>{C::Attack};
    EXPECT_EQ(queued(actor), expected);
  }
}

TEST(ActorQueue, AUseWithAToolOfItsSkillBecomesThatSkill) {
  ActorWorld w;
  TestActor& actor = w.actor();
  Crate& crate = Crate::make();
  crate.accepted = "lockpick";
  SkillProvidingItem& picks = SkillProvidingItem::make("lockpick");
  actor.startUse(onTarget(actor, C::UseOn, crate.handle, picks.handle).command);
  // The skill use started at once: the lock is worked on.
  EXPECT_EQ(actor.pendingIndex, Skills::indexOf("lockpick"));
  EXPECT_EQ(actor.pendingIndex, 9);
  EXPECT_EQ(actor.pendingTarget, crate.handle);
  EXPECT_EQ(actor.pendingItem, picks.handle);
  EXPECT_EQ(actor.currentAction, "Magic");
  EXPECT_EQ(actor.sequenceName, "StandMagiclow");
  EXPECT_FLOAT_EQ(actor.status.actionPoints, 10.0f - 2.0f);
}

// A manipulation whose sprite marks an action frame (as a pick-up's does)
// leaves a skill use's tool and skill alone: the frame completes pick-ups
// only, and the skill is applied when the sequence ends.
TEST(ActorQueue, AnActionFrameOfTheManipulationKeepsThePendingSkill) {
  std::vector<SequenceLayout> layouts = standardSequences();
  for (SequenceLayout& layout : layouts)
    if (layout.name == "StandMagiclow" || layout.name == "StandMagichigh") layout.steps = {0, -45, 1};
  ActorWorld w(layouts);
  TestActor& actor = w.actor();
  Crate& crate = Crate::make();
  crate.accepted = "lockpick";
  SkillProvidingItem& picks = SkillProvidingItem::make("lockpick");
  actor.handSlots[Actor::hand1Slot].item = picks.handle;
  actor.startUse(onTarget(actor, C::UseOn, crate.handle, picks.handle).command);
  ASSERT_EQ(actor.sequenceName, "StandMagiclow");
  ASSERT_EQ(actor.pendingTarget, crate.handle);
  actor.stepSequence();
  EXPECT_EQ(actor.currentAction, "Magic");
  EXPECT_EQ(actor.pendingTarget, crate.handle);
  EXPECT_EQ(actor.pendingItem, picks.handle);
  EXPECT_EQ(actor.pendingIndex, Skills::indexOf("lockpick"));
  EXPECT_EQ(actor.handSlots[Actor::hand1Slot].item, picks.handle);
}

// A lock that counts the skill uses that reach it.
class CountingLock : public Crate {
 public:
  static CountingLock& make() {
    auto& lock = *static_cast<CountingLock*>(finishCreate(new CountingLock, true));
    lock.inventory = Inventory::create()->handle;
    lock.position = Vec3{11.0f, 0.0f, 10.0f};
    lock.box.x1 = lock.box.x0 + 2;
    lock.box.y1 = lock.box.y0 + 4;
    lock.box.z1 = lock.box.z0 + 2;
    lock.updateMapPosition();
    lock.accepted = "lockpick";
    return lock;
  }
  ActionResult applySkill(const String&, EntityHandle, EntityHandle) override {
    ++picked;
    return ActionResult::success();
  }
  ActionResult use(EntityHandle, EntityHandle) override {
    ++used;
    return ActionResult::success();
  }
  int picked = 0;
  int used = 0;
};

// An actor knocked out (or killed) while its hands worked at a skill or a
// use (a lock picked, a pocket picked, a lever pulled) does not finish the
// work: the manipulation that ends after the blow completes nothing, and no
// stale use is left to take over a later one.
TEST(ActorQueue, AnActorKnockedOutOrKilledDuringAManipulationDoesNotFinishIt) {
  for (const bool withSkill : {true, false}) {
    for (const bool killed : {false, true}) {
      SCOPED_TRACE(std::string(withSkill ? "skill " : "use ") + (killed ? "killed" : "knocked out"));
      ActorWorld w;
      TestActor& actor = w.actor();
      CountingLock& lock = CountingLock::make();
      SkillProvidingItem& picks = SkillProvidingItem::make("lockpick");
      actor.startUse(
          onTarget(actor, C::UseOn, lock.handle, withSkill ? picks.handle : EntityHandle()).command);
      ASSERT_EQ(actor.currentAction, "Magic");
      ASSERT_EQ(withSkill ? actor.pendingTarget : actor.useTarget, lock.handle);
      if (killed) {
        actor.makeDead = 1;
      } else {
        ASSERT_EQ(actor.knockOut(0, true, false).flags, 0);
      }
      actor.onSequenceEnd();
      EXPECT_EQ(lock.picked, 0);
      EXPECT_EQ(lock.used, 0);
      EXPECT_TRUE(actor.pendingTarget.isNull());
      EXPECT_TRUE(actor.useTarget.isNull());
      EXPECT_EQ(actor.pendingIndex, -1);
    }
  }
}

TEST(ActorQueue, RefusalsCarryTheirFlags) {
  ActorWorld w;
  TestActor& actor = w.actor();
  TestActor& other = w.actor(Vec3{11.0f, 0.0f, 10.0f});
  Crate& crate = Crate::make();
  // Without an item only something usable, an actor or a body is used.
  EXPECT_EQ(actor.queueUse(onTarget(actor, C::UseOn, crate.handle)).flags, ActionResult::DoesNothing);
  EXPECT_EQ(actor.queueUse(onTarget(actor, C::UseOn, other.handle)).flags, 0);
  EXPECT_EQ(queued(actor), std::vector<C>{C::UseOn});
  actor.queue.clear();
  other.makeDead = 1;
  EXPECT_EQ(actor.queueUse(onTarget(actor, C::UseOn, other.handle)).flags, 0);
  actor.queue.clear();
  for (const char* state : {"dead", "unconscious", "climbing"}) {
    SCOPED_TRACE(state);
    TestActor& unable = w.actor(Vec3{12.0f, 0.0f, 12.0f});
    if (std::string(state) == "dead") unable.status.hitPoints = 0;
    if (std::string(state) == "unconscious") unable.unconscious = 1;
    if (std::string(state) == "climbing") unable.currentAction = "Climb";
    EXPECT_EQ(unable.queueWithApproach(onTarget(unable, C::Talk, other.handle)).flags,
              ActionResult::CannotDoThat);
    EXPECT_EQ(unable.queueUse(onTarget(unable, C::UseOn, other.handle)).flags, ActionResult::CannotDoThat);
    unable.queueCommand(onTarget(unable, C::Stand, EntityHandle()));
    EXPECT_TRUE(unable.queue.empty());
  }
}

TEST(ActorQueue, ATargetOutOfReachIsWalkedUpTo) {
  ActorWorld w;
  TestActor& actor = w.actor();
  TestActor& near = w.actor(Vec3{11.0f, 0.0f, 10.0f});
  TestActor& far = w.actor(Vec3{20.0f, 0.0f, 10.0f});
  EXPECT_EQ(actor.queueWithApproach(onTarget(actor, C::Talk, near.handle)).flags, 0);
  EXPECT_EQ(queued(actor), std::vector<C>{C::Talk});
  actor.queue.clear();
  EXPECT_EQ(actor.queueWithApproach(onTarget(actor, C::Talk, far.handle)).flags, 0);
  ASSERT_EQ(queued(actor), (std::vector<C>{C::Move, C::Talk}));
  EXPECT_FLOAT_EQ(actor.queue.front().stopDistance, 0.5f + 1.0f);
  // An item to pick up likewise.
  actor.queue.clear();
  Collectable& coin = w.item("coin", 1, Vec3{20.0f, 0.0f, 20.0f});
  actor.queuePickUp(onTarget(actor, C::PickUp, EntityHandle(), coin.handle, 1));
  ASSERT_EQ(queued(actor), (std::vector<C>{C::Move, C::PickUp}));
  EXPECT_FLOAT_EQ(actor.queue.front().stopDistance, 0.25f + 1.0f);
}

// Talking to a character within reach has it say its click speech to the
// talker: a spoken line, kept in the briefs under the speaker's name.
TEST(ActorQueue, TalkingWithinReachHasTheTargetSayItsClickSpeech) {
  ActorWorld w;
  World& world = w.world();
  TestActor& talker = w.actor();
  TestActor& other = w.actor(Vec3{11.0f, 0.0f, 10.0f});
  other.setClickSpeech("other_hello");
  world.multiplayerHeader.speechFile = String();
  world.speechDictionary.insert("hello", "Hello there.");
  SpeechNode hello;
  hello.type = SpeechNode::speechNode;
  hello.name = "other_hello";
  hello.lineKeys[0] = "hello";
  world.speechNodes.push_back(hello);

  EXPECT_EQ(talker.talkTo(onTarget(talker, C::Talk, other.handle).command).flags, 0);
  ASSERT_EQ(world.briefLines.size(), 1u);
  EXPECT_EQ(world.briefLines[0], (BriefLines{"Hello there."}));
}

// An order whose target is gone (killed and removed in the same frame) or
// was never named walks nowhere: the null entity stands at the map's
// origin, and no approach leads there.
TEST(ActorQueue, AnOrderOnATargetThatIsGoneWalksNowhere) {
  for (const bool named : {true, false}) {
    SCOPED_TRACE(named ? "gone" : "never named");
    ActorWorld w;
    TestActor& actor = w.actor(Vec3{30.0f, 0.0f, 30.0f});
    actor.handSlots[Actor::hand1Slot].item = w.weapon("Knife", 1.5f).handle;
    EntityHandle target;
    if (named) {
      TestActor& victim = w.actor(Vec3{40.0f, 0.0f, 30.0f}, 2);
      target = victim.handle;
      victim.destroy();
      w.world().drainRemovalQueue();
      ASSERT_FALSE(target.isValid());
    }
    actor.queueAttack(onTarget(actor, C::Attack, target, EntityHandle(), 2));
    EXPECT_EQ(queued(actor), std::vector<C>{C::Attack});
    actor.queue.clear();
    EntityHandle key;
    ASSERT_EQ(actor.addItem(w.item("Key").handle, key, 1, false).flags, 0);
    EXPECT_EQ(actor.queueUse(onTarget(actor, C::UseOn, target, key)).flags, 0);
    EXPECT_EQ(queued(actor), std::vector<C>{C::UseOn});
  }
}

// A pick-up names something that is no item to pick up (a character, a
// crate within reach): it is refused as a bad item before the points are
// paid or the hands go down, whatever count it asks for.
TEST(ActorQueue, APickUpOfWhatIsNoItemIsRefusedUnpaid) {
  for (const std::uint32_t count : {1u, 0u}) {
    for (const bool character : {true, false}) {
      SCOPED_TRACE(std::string(character ? "a character" : "a crate") + " x" + std::to_string(count));
      ActorWorld w;
      ReasonTexts reasons;
      TestActor& actor = w.actor();
      Entity& thing = character ? static_cast<Entity&>(w.actor(Vec3{10.0f, 0.0f, 11.0f}, 2))
                                : static_cast<Entity&>(Crate::make(Vec3{10.0f, 0.0f, 11.0f}));
      ASSERT_TRUE(actor.canReach(thing.handle));
      actor.queue = {onTarget(actor, C::PickUp, EntityHandle(), thing.handle, count)};
      const ActionResult result = actor.runQueuedCommand();
      EXPECT_EQ(result.flags, ActionResult::BadItem);
      EXPECT_FLOAT_EQ(actor.status.actionPoints, 10.0f);
      EXPECT_NE(actor.currentAction, String("Pickup"));
      EXPECT_EQ(w.listener.lines.empty() ? std::string() : w.listener.lines.back(), "badItem");
      EXPECT_TRUE(thing.isOnMap());
    }
  }
}

TEST(ActorQueue, CommandsRunOneAtATimeAndAnEmptyQueueChoosesTheNextAction) {
  ActorWorld w;
  TestActor& actor = w.actor();
  QueuedCommand walk = move(actor, Vec3{30.0f, 0.0f, 30.0f}, true);
  walk.stopDistance = 1.75f;
  actor.queue = {walk, onTarget(actor, C::Crouch, EntityHandle())};
  actor.queuedCommandDelay = 5.0f;
  actor.runQueuedCommand();
  EXPECT_EQ(actor.queuedCommandDelay, 0.0f);
  ASSERT_EQ(actor.moves.size(), 1u);
  EXPECT_EQ(actor.moves[0].goal, (Vec3{30.0f, 0.0f, 30.0f}));
  EXPECT_TRUE(actor.moves[0].run);
  EXPECT_EQ(actor.moves[0].tolerance, 1.75f);
  EXPECT_EQ(actor.moves[0].effort, 1.0f);
  EXPECT_EQ(queued(actor), std::vector<C>{C::Crouch});
  // The end of an action runs the next.
  actor.onSequenceEnd();
  EXPECT_EQ(actor.posture, "Crouch");
  EXPECT_TRUE(actor.queue.empty());
  // With nothing queued the actor picks its next action itself.
  actor.currentAction = "Attack";
  actor.onSequenceEnd();
  EXPECT_EQ(actor.currentAction, "");
  EXPECT_EQ(actor.sequenceName, "Crouch");
  actor.runQueuedCommand();
  EXPECT_EQ(actor.currentAction, "Breathe");
}

TEST(ActorQueue, TheQueueRunsOnceTheReactionDelayHasPassed) {
  ActorWorld w;
  TestActor& actor = w.actor();
  actor.queue = {move(actor, Vec3{30.0f, 0.0f, 30.0f}, false)};
  actor.queuedCommandDelay = 0.3f;
  actor.setNextEngineThink(0.0001f);
  w.ticks(3);
  EXPECT_TRUE(actor.moves.empty());
  w.ticks(3);
  EXPECT_EQ(actor.moves.size(), 1u);
  EXPECT_EQ(actor.queuedCommandDelay, 0.0f);
}

TEST(ActorQueue, OutOfTurnTheQueueIsDropped) {
  ActorWorld w;
  TestActor& actor = w.actor();
  TestActor& enemy = w.actor(Vec3{20.0f, 0.0f, 20.0f}, 2);
  w.world().players.resize(3);
  w.world().turnMode = 1;
  w.world().turnGroups.resize(2);
  w.world().turnGroups[0].members = {enemy.handle};
  w.world().turnGroups[1].members = {actor.handle};
  enemy.havingTurn = 1;
  EXPECT_FALSE(actor.canTakeTurn());
  EXPECT_TRUE(enemy.canTakeTurn());
  actor.queue = {move(actor, Vec3{30.0f, 0.0f, 30.0f}, false)};
  actor.useTarget = enemy.handle;
  actor.pendingTarget = enemy.handle;
  actor.pendingIndex = 3;
  actor.think();
  EXPECT_TRUE(actor.queue.empty());
  EXPECT_TRUE(actor.useTarget.isNull());
  // The pending skill use survives the think; a new command's clear does
  // not leave it.
  EXPECT_EQ(actor.pendingIndex, 3);
  actor.clearQueuedCommands(true);
  EXPECT_EQ(actor.pendingIndex, -1);
  EXPECT_TRUE(actor.pendingTarget.isNull());
  // In real time it always may act.
  w.world().turnMode = 0;
  EXPECT_TRUE(actor.canTakeTurn());
}

// Something whose plain use does its own thing (opens, talks, switches):
// it counts the uses it is given and with what.
class CountingSwitch : public Entity {
 public:
  static CountingSwitch& make() {
    auto& lever = *static_cast<CountingSwitch*>(finishCreate(new CountingSwitch, true));
    lever.position = Vec3{11.0f, 0.0f, 10.0f};
    lever.box = MapBox{0, 0, 0, 2, 4, 2};
    lever.updateMapPosition();
    return lever;
  }
  bool isUsable() override { return true; }
  ActionResult use(EntityHandle, EntityHandle) override {
    ++uses;
    return ActionResult::success();
  }
  int uses = 0;
};

// A use queued with an item that has gone since (used up, destroyed) is
// refused as a bad item: it never turns into a plain use of the target,
// whether the item goes before the use starts or while the hands work.
TEST(ActorQueue, AUseWhoseItemHasGoneIsRefused) {
  for (const bool beforeTheStart : {true, false}) {
    SCOPED_TRACE(beforeTheStart ? "gone before the start" : "gone while the hands work");
    ActorWorld w;
    TestActor& actor = w.actor();
    CountingSwitch& lever = CountingSwitch::make();
    EntityHandle carried;
    ASSERT_EQ(actor.addItem(w.item("Key").handle, carried, 1, false).flags, 0);
    const QueuedCommand order = onTarget(actor, C::UseOn, lever.handle, carried);
    if (beforeTheStart) {
      carried.get()->destroy();
      w.world().drainRemovalQueue();
      const ActionResult started = actor.startUse(order.command);
      EXPECT_EQ(started.flags, ActionResult::BadItem);
      EXPECT_TRUE(actor.useTarget.isNull());
    } else {
      ASSERT_EQ(actor.startUse(order.command).flags, 0);
      ASSERT_EQ(actor.useTarget, lever.handle);
      carried.get()->destroy();
      w.world().drainRemovalQueue();
      EXPECT_EQ(actor.applyUse(lever.handle, order.command.item).flags, ActionResult::BadItem);
    }
    actor.onSequenceEnd();
    EXPECT_EQ(lever.uses, 0);
  }
}

// A use queued with an item the actor has lost since (a squad mate took it
// over, a thief stole it) is refused before the hands are paid for: the
// item is no longer the actor's to use.
TEST(ActorQueue, AUseWhoseItemChangedHandsIsRefusedUnpaid) {
  ActorWorld w;
  ReasonTexts reasons;
  TestActor& actor = w.actor();
  TestActor& mate = w.actor(Vec3{10.0f, 0.0f, 11.0f}, 1);
  CountingSwitch& lever = CountingSwitch::make();
  EntityHandle carried;
  ASSERT_EQ(actor.addItem(w.item("Key").handle, carried, 1, false).flags, 0);
  actor.queue = {onTarget(actor, C::UseOn, lever.handle, carried)};
  EntityHandle taken;
  ASSERT_EQ(actor.removeItem(carried, taken, 1).flags, 0);
  EntityHandle held;
  ASSERT_EQ(mate.addItem(taken, held, 1, false).flags, 0);
  ASSERT_TRUE(held.isValid());
  actor.queue.front().command.item = held;
  EXPECT_EQ(actor.runQueuedCommand().flags, ActionResult::BadItem);
  EXPECT_FLOAT_EQ(actor.status.actionPoints, 10.0f);
  EXPECT_TRUE(actor.useTarget.isNull());
  EXPECT_NE(actor.currentAction, ActorNames::Magic);
  actor.onSequenceEnd();
  EXPECT_EQ(lever.uses, 0);
  EXPECT_TRUE(mate.containsItem(held));
}

// An actor killed or knocked out while its orders wait for the reaction
// delay does not carry them out when the delay passes: a body neither gets
// up nor walks, and one knocked out is not made to pay for steps it cannot
// take.
TEST(ActorQueue, OrdersWaitingWhenTheActorFallsAreDropped) {
  for (const bool dead : {true, false}) {
    SCOPED_TRACE(dead ? "killed" : "knocked out");
    ActorWorld w;
    ReasonTexts reasons;
    TestActor& actor = w.actor();
    actor.posture = "Crouch";
    actor.queueMove(move(actor, Vec3{30.0f, 0.0f, 30.0f}, true));
    ASSERT_EQ(queued(actor), (std::vector<C>{C::Stand, C::Move}));
    actor.queuedCommandDelay = w.world().tickTime + 0.3f;
    if (dead) {
      actor.kill(String());
    } else {
      actor.unconscious = 1;
      actor.unconsciousTime = -1.0f;
    }
    const String posture = actor.posture;
    w.ticks(10);
    EXPECT_EQ(actor.posture, posture);
    EXPECT_TRUE(actor.moves.empty());
    EXPECT_FLOAT_EQ(actor.status.actionPoints, 10.0f);
    EXPECT_TRUE(w.listener.lines.empty());
    if (dead) continue;
    // Woken and up again, it does not take up the old order.
    EXPECT_TRUE(actor.queue.empty());
    actor.unconscious = 0;
    actor.unconsciousTime = 0.0f;
    actor.onSequenceEnd();
    EXPECT_TRUE(actor.moves.empty());
  }
}


// A pick-up whose sprite marks its action frame on the very first step
// takes the item it was ordered to take: the frame comes while the action
// starts, and finds the item and count already noted. A pick-up cut short
// before its frame (a fall) leaves nothing that a later one takes instead.
TEST(ActorQueue, APickUpWhoseActionFrameComesFirstTakesTheOrderedItem) {
  std::vector<SequenceLayout> layouts = standardSequences();
  for (SequenceLayout& layout : layouts)
    if (layout.name == "StandPickup") layout.steps = {-45, 0, 1};
  for (const bool cutShortBefore : {false, true}) {
    SCOPED_TRACE(cutShortBefore ? "after a pick-up cut short" : "first pick-up");
    ActorWorld w(layouts);
    TestActor& actor = w.actor();
    Collectable& wanted = w.item("wanted", 1, Vec3{10.5f, 0.0f, 10.0f});
    Collectable& left = w.item("left", 1, Vec3{10.0f, 0.0f, 10.5f});
    if (cutShortBefore) {
      // What an earlier pick-up, knocked out of its hands before its
      // frame, left noted.
      actor.pendingItem = left.handle;
      actor.pendingIndex = 1;
    }
    ASSERT_EQ(actor.pickUp(wanted.handle, 1).flags, 0);
    EXPECT_FLOAT_EQ(actor.status.actionPoints, 9.0f);
    EntityHandleList carried = actor.getItems();
    ASSERT_EQ(carried.size(), 1u);
    EXPECT_EQ(carried.front().get()->displayName, "wanted");
    EXPECT_TRUE(left.isOnMap());
    EXPECT_FALSE(actor.pendingItem.isValid());
    EXPECT_EQ(actor.pendingIndex, -1);
  }
}


// A manipulation cut short by another action (a fall, a hit, a walk the
// brain orders) finishes nothing, then or later: the lock it was picking
// is not picked from afar when the actor's next manipulation, a lever
// pulled somewhere else, ends, and that lever is what that end works.
TEST(ActorQueue, AManipulationCutShortIsNotFinishedByALaterOne) {
  struct Case {
    const char* name;
    std::function<void(TestActor&)> interrupt;
  };
  const Case cases[] = {
      {"a fall",
       [](TestActor& a) {
         ASSERT_EQ(a.knockDown(Vec3{0.0f, 0.0f, 1.0f}, 0, false, true).flags, 0);
       }},
      {"a hit", [](TestActor& a) { a.setSequence(ActorNames::Recoil, String()); }},
      {"a walk", [](TestActor& a) { a.setSequence(ActorNames::Walk, String()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ActorWorld w;
    TestActor& actor = w.actor();
    CountingLock& lock = CountingLock::make();
    CountingLock& lever = CountingLock::make();
    lever.position = Vec3{31.0f, 0.0f, 30.0f};
    lever.updateMapPosition();
    SkillProvidingItem& picks = SkillProvidingItem::make("lockpick");
    actor.handSlots[Actor::hand1Slot].item = picks.handle;
    actor.startUse(onTarget(actor, C::UseOn, lock.handle, picks.handle).command);
    ASSERT_EQ(actor.currentAction, "Magic");
    ASSERT_EQ(actor.pendingTarget, lock.handle);
    c.interrupt(actor);
    actor.onSequenceEnd();
    // Elsewhere, a lever pulled by hand.
    actor.position = Vec3{30.0f, 0.0f, 30.0f};
    actor.updateMapPosition();
    ASSERT_EQ(actor.startUse(onTarget(actor, C::UseOn, lever.handle).command).flags, 0);
    ASSERT_EQ(actor.currentAction, "Magic");
    actor.onSequenceEnd();
    EXPECT_EQ(lock.picked, 0);
    EXPECT_EQ(lever.used, 1);
    EXPECT_TRUE(actor.pendingTarget.isNull());
    EXPECT_TRUE(actor.useTarget.isNull());
  }
}

}  // namespace
