// Action points: the refund's floor, the real-time refill and the turn's
// reset, unconsciousness counted down by both, the posture prices, the
// skill bank paid over several turns, "skillOutOfReach", picking up, the
// penalty pairs and the turn armour bonus.

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "game/core/tables.h"
#include "game/entity/actor/actor_names.h"
#include "game/entity/collectable/collectable.h"
#include "game/entity/collectable/skill_tools.h"
#include "tests/game/core/rules_fixture.h"
#include "tests/game/entity/actor_fixture.h"
#include "tests/game/entity/walker_fixture.h"
#include "tests/support/estream_fixtures.h"
#include "tests/support/little_endian.h"
#include "tests/support/report_capture.h"

namespace {

using namespace walker_test;

// Something a skill is used on; it records each use.
class Workbench : public Entity {
 public:
  bool acceptsSkill(const String&) override { return true; }
  ActionResult applySkill(const String& skill, EntityHandle user, EntityHandle) override {
    uses.emplace_back(skill.text(), user);
    ActionResult result;
    result.flags = 0;
    return result;
  }
  std::vector<std::pair<std::string, EntityHandle>> uses;
};

class ActionPoints : public ::testing::Test {
 protected:
  Workbench& bench(const Vec3& at) {
    auto* b = static_cast<Workbench*>(w.placeEntity(new Workbench));
    b->box = MapBox{0, 0, 0, 2, 4, 2};
    b->anchor = Vec3{-0.25f, 0.0f, -0.25f};
    b->position = at;
    b->updateMapPosition();
    return *b;
  }
  // In turns, with a foe to take the other turns: the actor's turn, a
  // "doctor" use (15 points) pending on the bench, paid from the points.
  Actor& doctorInTurns(Workbench& target, float points) {
    Actor& a = w.walker(onFloor(10, 10));
    w.walker(onFloor(30, 10), 2);
    world.gameSettings.turnBased = 1;
    world.startCombat(a.handle, false);
    EXPECT_EQ(world.getTurnEntity(), a.handle);
    a.pendingTarget = target.handle;
    a.pendingIndex = Skills::doctor;
    a.skillBank = static_cast<float>(Tables::getActionCost("doctor", a.handle));
    EXPECT_EQ(a.skillBank, 15.0f);
    a.status.actionPoints = points;
    EXPECT_TRUE(a.spendActionPoints("doctor", EntityHandle()));
    return a;
  }

  WalkerWorld w;
  World& world = w.world();
};

TEST_F(ActionPoints, RefundsAndRefillsStayWithinZeroAndTheMaximum) {
  Actor& a = w.walker(onFloor(10, 10));
  ASSERT_EQ(a.attributes.effective.derived[Derived::maxActionPoints], 10);
  a.status.actionPoints = 1.04f;
  a.refundActionPoints(-1.0f);
  EXPECT_EQ(a.status.actionPoints, 0.0f);
  a.refundActionPoints(25.0f);
  EXPECT_EQ(a.status.actionPoints, 10.0f);
  EXPECT_FLOAT_EQ(a.getActionPointFraction(), 1.0f);

  // Real time: max × step, up to the maximum; a negative step spends.
  a.status.actionPoints = 4.0f;
  a.regenerateActionPoints(0.03f);
  EXPECT_FLOAT_EQ(a.status.actionPoints, 4.3f);
  a.regenerateActionPoints(-5.0f);
  EXPECT_EQ(a.status.actionPoints, 0.0f);

  // Turn-based play: a positive step changes nothing, a negative one still
  // spends.
  holdTurnMode(world, 1);
  a.status.actionPoints = 4.0f;
  a.regenerateActionPoints(0.03f);
  EXPECT_EQ(a.status.actionPoints, 4.0f);
  a.regenerateActionPoints(-1.0f);
  EXPECT_EQ(a.status.actionPoints, 3.0f);
}

TEST_F(ActionPoints, UnconsciousnessIsCountedDownByRefillsAndTurns) {
  Actor& a = w.walker(onFloor(10, 10));
  a.status.actionPoints = 0.0f;
  a.unconscious = 1;
  a.unconsciousTime = 0.5f;
  // 10 × 0.03 = 0.3 a step: still out after one, awake and refilled after
  // the second.
  a.regenerateActionPoints(0.03f);
  EXPECT_FLOAT_EQ(a.unconsciousTime, 0.2f);
  EXPECT_EQ(a.status.actionPoints, 0.0f);
  EXPECT_FALSE(a.spendActionPoints("pickup", EntityHandle()));
  a.regenerateActionPoints(0.03f);
  EXPECT_EQ(a.unconscious, 0);
  EXPECT_EQ(a.unconsciousTime, 0.0f);
  EXPECT_FLOAT_EQ(a.status.actionPoints, 0.3f);

  // -1.0: out until woken, however long the refill runs.
  a.unconscious = 1;
  a.unconsciousTime = -1.0f;
  for (int i = 0; i < 1000; ++i) a.regenerateActionPoints(0.03f);
  EXPECT_EQ(a.unconsciousTime, -1.0f);
  EXPECT_FLOAT_EQ(a.status.actionPoints, 0.3f);

  // A turn's start: the maximum goes into sleeping it off; the rest wakes.
  holdTurnMode(world, 2);
  a.unconsciousTime = 13.0f;
  a.resetActionPoints(true);
  EXPECT_FLOAT_EQ(a.unconsciousTime, 3.0f);
  EXPECT_FLOAT_EQ(a.status.actionPoints, 0.3f);
  a.resetActionPoints(true);
  EXPECT_EQ(a.unconscious, 0);
  EXPECT_FLOAT_EQ(a.status.actionPoints, 7.0f);
  a.resetActionPoints(true);
  EXPECT_EQ(a.status.actionPoints, 10.0f);
  a.resetActionPoints(false);
  EXPECT_EQ(a.status.actionPoints, 0.0f);
  world.turnMode = 0;
  a.resetActionPoints(true);
  EXPECT_EQ(a.status.actionPoints, 10.0f);
}

// A knock-out that lasts no time (a blow whose damage friendly fire or a
// perk took to nothing) has run out at once: the next refill, or the next
// turn's start, wakes the actor, as one whose time has just run down.
TEST_F(ActionPoints, AKnockOutOfNoTimeEndsAtTheNextRefillOrTurn) {
  const struct {
    const char* what;
    std::int32_t turnMode;
    float pointsAfter;
  } cases[] = {
      {"real time: the refill wakes and goes on", 0, 3.0f},
      {"a turn's start: the whole turn is left over", 2, 10.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WalkerWorld each;
    Actor& a = each.walker(onFloor(10, 10));
    holdTurnMode(each.world(), c.turnMode);
    a.status.actionPoints = 0.0f;
    a.knockDown(Vec3{0.0f, 0.0f, 1.0f}, 0, true, true);
    ASSERT_EQ(a.unconscious, 1);
    ASSERT_EQ(a.unconsciousTime, 0.0f);
    if (c.turnMode == 0) {
      a.regenerateActionPoints(0.3f);
    } else {
      a.resetActionPoints(true);
    }
    EXPECT_EQ(a.unconscious, 0);
    EXPECT_EQ(a.unconsciousTime, 0.0f);
    EXPECT_FLOAT_EQ(a.status.actionPoints, c.pointsAfter);
    EXPECT_TRUE(a.spendActionPoints("pickup", EntityHandle()));
  }
}

// A maximum below nothing (a character whose agility no cap held, from an
// entity file) fills a turn with no points rather than fewer than none, as
// the refill and the refund already do.
TEST_F(ActionPoints, AMaximumBelowNothingFillsNoPointsBelowZero) {
  Actor& a = w.walker(onFloor(10, 10));
  a.attributes.effective.derived[Derived::maxActionPoints] = -3;
  for (std::int32_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    world.turnMode = mode;
    a.status.actionPoints = 2.0f;
    a.resetActionPoints(true);
    EXPECT_EQ(a.status.actionPoints, 0.0f);
    a.status.actionPoints = 2.0f;
    a.regenerateActionPoints(-0.1f);
    EXPECT_GE(a.status.actionPoints, 0.0f);
  }
}

TEST_F(ActionPoints, PosturesAreFreeInRealTimeAndCostTheStanceInTurns) {
  Actor& a = w.walker(onFloor(10, 10));
  const float stance = static_cast<float>(Tables::getActionCost("stance", a.handle));
  ASSERT_EQ(stance, 2.0f);
  using namespace ActorNames;
  EXPECT_TRUE(a.spendActionPoints(Prone, EntityHandle()));
  EXPECT_EQ(a.status.actionPoints, 10.0f);

  holdTurnMode(world, 1);
  const struct {
    const String& from;
    const String& to;
    float cost;
  } cases[] = {
      {Stand, Crouch, stance}, {Stand, Prone, 2 * stance}, {Prone, Stand, 2 * stance},
      {Prone, Crouch, stance}, {Crouch, Stand, stance},    {Crouch, Prone, stance},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from.text()) + " to " + c.to.text());
    a.posture = c.from;
    a.status.actionPoints = 10.0f;
    EXPECT_TRUE(a.spendActionPoints(c.to, EntityHandle()));
    EXPECT_FLOAT_EQ(a.status.actionPoints, 10.0f - c.cost);
  }

  // Too few points: code 8, and in turns the chosen stance goes back to the
  // posture held.
  a.posture = Stand;
  a.selectedStance = 2;
  a.status.actionPoints = 3.0f;
  EXPECT_EQ(a.changePosture(Prone).flags, ActionResult::BadAP);
  EXPECT_EQ(a.selectedStance, 0);
  EXPECT_EQ(a.status.actionPoints, 3.0f);
  EXPECT_EQ(a.changePosture(Stand).flags, 0);
  // Fewer than one point pays for nothing.
  a.status.actionPoints = 0.9f;
  EXPECT_FALSE(a.spendActionPoints("pickup", EntityHandle()));
}

TEST_F(ActionPoints, AnActorHeldAsAnEntityPaysItsActionsToo) {
  Actor& a = w.walker(onFloor(10, 10));
  Entity& asEntity = a;
  const float pickup = static_cast<float>(Tables::getActionCost("pickup", a.handle));
  const float stance = static_cast<float>(Tables::getActionCost("stance", a.handle));
  ASSERT_GT(pickup, 0.0f);
  using namespace ActorNames;
  const struct {
    const char* action;
    std::int32_t turnMode;
    float start;
    float left;
  } cases[] = {
      {"pickup", 0, 10.0f, 10.0f - pickup},
      {"Prone", 0, 10.0f, 10.0f},
      {"Prone", 1, 10.0f, 10.0f - 2 * stance},
      // Too few points pay for nothing.
      {"pickup", 0, 0.9f, 0.9f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.action) + (c.turnMode != 0 ? " in turns" : " in real time"));
    world.turnMode = c.turnMode;
    a.posture = Stand;
    a.status.actionPoints = c.start;
    asEntity.spendActionPoints(c.action);
    EXPECT_FLOAT_EQ(a.status.actionPoints, c.left);
  }
}

TEST_F(ActionPoints, ASkillDearerThanThePointsLeftEndsTheTurnAndCompletesInALaterOne) {
  Workbench& target = bench(onFloor(10, 12.5f));
  // "doctor" is paid over time: 15 points owed, 6 there.
  Actor& a = doctorInTurns(target, 6.0f);
  EXPECT_EQ(a.status.actionPoints, 0.0f);
  EXPECT_EQ(a.skillBank, 9.0f);
  EXPECT_FALSE(a.havingTurn);
  EXPECT_NE(world.getTurnEntity(), a.handle);

  // The manipulation ends in the other side's turn: still owed, in reach,
  // the work goes on.
  EXPECT_EQ(a.continueSkillUse().flags, 0);
  EXPECT_TRUE(target.uses.empty());
  EXPECT_EQ(a.pendingTarget, target.handle);

  // The next cycle fills the points: the skill completes and pays the rest.
  world.nextTurn();
  ASSERT_EQ(world.getTurnEntity(), a.handle);
  EXPECT_EQ(a.status.actionPoints, 10.0f);
  EXPECT_EQ(a.continueSkillUse().flags, 0);
  ASSERT_EQ(target.uses.size(), 1u);
  EXPECT_EQ(target.uses[0].first, "doctor");
  EXPECT_EQ(a.status.actionPoints, 1.0f);
  EXPECT_EQ(a.skillTarget, target.handle);
  EXPECT_FALSE(a.pendingTarget.isValid());
  EXPECT_EQ(a.pendingIndex, -1);
  EXPECT_EQ(a.skillBank, 0.0f);

  // A bank the points cover is paid once, not again at completion.
  a.pendingTarget = target.handle;
  a.pendingIndex = Skills::repair;
  a.skillBank = 4.0f;
  a.status.actionPoints = 9.0f;
  ASSERT_TRUE(a.spendActionPoints("repair", EntityHandle()));
  EXPECT_EQ(a.status.actionPoints, 5.0f);
  a.continueSkillUse();
  EXPECT_EQ(a.status.actionPoints, 5.0f);
  EXPECT_EQ(target.uses.size(), 2u);
}

// A skill that still owes more than a whole turn's points is paid by the
// turns that follow, each giving its points to the bank, and completes: the
// manipulation did not wait for one turn's points to cover the rest alone,
// which they never do.
TEST_F(ActionPoints, ASkillOwingMoreThanATurnsPointsIsPaidOverTheTurnsThatFollow) {
  Workbench& target = bench(onFloor(10, 12.5f));
  // "doctor" costs 15; 2 points are left, so 13 are owed, 3 more than the
  // 10 of a turn.
  Actor& a = doctorInTurns(target, 2.0f);
  EXPECT_EQ(a.skillBank, 13.0f);

  // The next turn's 10 go to the bank and end the turn; the one after pays
  // the last 3 and completes.
  int turns = 0;
  for (int round = 0; round < 8 && target.uses.empty(); ++round) {
    world.nextTurn();
    if (world.getTurnEntity() != a.handle) continue;
    ++turns;
    EXPECT_EQ(a.status.actionPoints, 10.0f);
    a.continueSkillUse();
  }
  ASSERT_EQ(target.uses.size(), 1u);
  EXPECT_EQ(turns, 2);
  EXPECT_EQ(a.status.actionPoints, 7.0f);
  EXPECT_EQ(a.skillBank, 0.0f);
  EXPECT_FALSE(a.pendingTarget.isValid());
}

// A cost below nothing (a perk's rank from a damaged entity file takes more
// off a price than it has) pays nothing and gives no points: a skill bank
// that was negative raised the points past the maximum.
TEST_F(ActionPoints, ACostBelowNothingGivesNoPoints) {
  Actor& a = w.walker(onFloor(10, 10));
  a.attributes.base.perks[Perks::stat] = 8;
  a.attributes.recompute();
  ASSERT_LT(Tables::getActionCost("firstAid", a.handle), 0);
  for (float start : {10.0f, 4.0f}) {
    SCOPED_TRACE(start);
    a.skillBank = static_cast<float>(Tables::getActionCost("firstAid", a.handle));
    a.status.actionPoints = start;
    EXPECT_TRUE(a.spendActionPoints("firstAid", EntityHandle()));
    EXPECT_EQ(a.status.actionPoints, start);
    EXPECT_EQ(a.skillBank, 0.0f);
  }
  // The same price as an item's use cost.
  auto* kit = static_cast<SkillConsumable*>(SkillConsumable::classType.create(true));
  kit->itemType = "firstAid";
  ASSERT_LT(kit->activate(a.handle), 0);
  a.status.actionPoints = 4.0f;
  EXPECT_TRUE(a.spendActionPoints("activate", kit->handle));
  EXPECT_EQ(a.status.actionPoints, 4.0f);
}

// Action points that are no number, from a damaged saved game's status
// record or from a consumable's record, passed every "enough points?" test:
// the character paid for action after action and its turn never ended.
TEST(ActionPointsNoNumber, BuyNothingAndTheTurnEnds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    std::function<void(Actor&)> spoil;
  } cases[] = {
      {"a saved game's status record",
       [nan](Actor& a) {
         little_endian::ByteBuilder b;
         b.header("<esh>", 1).u32(3);
         b.string("hitPoints").i32(3).u32(4).i32(30);
         b.string("actionPoints").i32(2).u32(4).f32(nan);
         b.string("esbin").i32(11).u32(4).u32(0);
         ASSERT_TRUE(estream_test::readBlock(a.status, b.bytes()));
       }},
      {"a consumable's record",
       [nan](Actor& a) {
         ActorStatus deltas;
         deltas.actionPoints = nan;
         a.applyConsumable(deltas);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WalkerWorld w;
    World& world = w.world();
    Actor& a = w.walker(onFloor(10, 10));
    w.walker(onFloor(30, 10), 2);
    world.gameSettings.turnBased = 1;
    world.startCombat(a.handle, false);
    ASSERT_EQ(world.getTurnEntity(), a.handle);

    c.spoil(a);
    int bought = 0;
    while (bought < 50 && a.spendActionPoints("pickup", EntityHandle())) ++bought;
    EXPECT_EQ(bought, 0);
    EXPECT_EQ(a.status.actionPoints, 0.0f);
    a.think();
    EXPECT_FALSE(a.havingTurn);
    EXPECT_NE(world.getTurnEntity(), a.handle);
  }
}

TEST_F(ActionPoints, ARefillPaysTheBankFirstAndATargetOutOfReachIsGivenUp) {
  // The gender words the game's combat table always has: the reason told
  // is filled with them.
  const actor_test::GenderWords genderWords;
  language.reasonTable.clear();
  const std::string table = "ent_skillOutOfReach = \"Out of reach.\"\r\n";
  language.reasonTable.parse(table.c_str(), table.size(), "test");
  Actor& a = w.walker(onFloor(10, 10));
  Workbench& target = bench(onFloor(30, 30));
  a.pendingTarget = target.handle;
  a.pendingIndex = Skills::doctor;
  a.skillBank = 15.0f;
  a.status.actionPoints = 2.0f;
  a.regenerateActionPoints(0.1f);
  EXPECT_EQ(a.skillBank, 14.0f);
  EXPECT_EQ(a.status.actionPoints, 2.0f);

  a.currentAction = ActorNames::Magic;
  world.tickTime = 100.0f;
  EXPECT_EQ(a.continueSkillUse().flags, 0);
  ASSERT_EQ(w.listener.texts.size(), 1u);
  EXPECT_EQ(w.listener.texts[0].first, a.handle);
  EXPECT_EQ(w.listener.texts[0].second, "Out of reach.");
  // Given up without paying, and the actor stands idle a while.
  EXPECT_EQ(a.status.actionPoints, 2.0f);
  EXPECT_FALSE(a.pendingTarget.isValid());
  EXPECT_EQ(a.skillBank, 0.0f);
  EXPECT_TRUE(target.uses.empty());
  EXPECT_TRUE(a.isIdleAction());
  EXPECT_FLOAT_EQ(a.nextEngineThink(), 100.4f);
  language.reasonTable.clear();
}

// In real time the refill goes into the bank while a skill is owed; the
// tick that pays it off may give it more than it owed, and that surplus is
// the actor's: the completion gives it back, so the skill costs its price
// once, neither more nor less.
TEST_F(ActionPoints, ARefillPastWhatTheBankOwesIsGivenBackWhenTheSkillCompletes) {
  Workbench& target = bench(onFloor(10, 12.5f));
  Actor& a = w.walker(onFloor(10, 10));
  ASSERT_EQ(a.attributes.effective.derived[Derived::maxActionPoints], 10);
  a.pendingTarget = target.handle;
  a.pendingIndex = Skills::doctor;
  a.skillBank = 15.0f;
  a.status.actionPoints = 2.0f;
  ASSERT_TRUE(a.spendActionPoints("doctor", EntityHandle()));
  EXPECT_EQ(a.status.actionPoints, 0.0f);
  EXPECT_EQ(a.skillBank, 13.0f);

  // 5 points, then 10: 13 were owed, 2 come over.
  a.regenerateActionPoints(0.5f);
  EXPECT_EQ(a.skillBank, 8.0f);
  EXPECT_EQ(a.status.actionPoints, 0.0f);
  a.regenerateActionPoints(1.0f);
  EXPECT_EQ(a.skillBank, -2.0f);
  EXPECT_EQ(a.status.actionPoints, 0.0f);

  EXPECT_EQ(a.continueSkillUse().flags, 0);
  ASSERT_EQ(target.uses.size(), 1u);
  EXPECT_EQ(target.uses[0].first, "doctor");
  // 2 + 15 refilled - 15 paid.
  EXPECT_EQ(a.status.actionPoints, 2.0f);
  EXPECT_EQ(a.skillBank, 0.0f);
  EXPECT_FALSE(a.pendingTarget.isValid());

  // Nothing is owed any more: the next refill is the actor's own.
  a.regenerateActionPoints(0.1f);
  EXPECT_EQ(a.status.actionPoints, 3.0f);
  EXPECT_EQ(a.skillBank, 0.0f);
  EXPECT_EQ(target.uses.size(), 1u);
}

TEST_F(ActionPoints, PickingUpPaysStartsTheActionAndTakesTheItemAtItsFrame) {
  Actor& a = w.walker(onFloor(10, 10));
  auto* item = static_cast<Collectable*>(Collectable::classType.create(true));
  item->box = MapBox{0, 0, 0, 1, 1, 1};
  item->position = onFloor(10, 12);
  item->updateMapPosition();
  auto* far = static_cast<Collectable*>(Collectable::classType.create(true));
  far->position = onFloor(30, 30);
  far->updateMapPosition();

  EXPECT_EQ(a.pickUp(far->handle, 1).flags, 0);
  EXPECT_FALSE(a.pendingItem.isValid());
  EXPECT_EQ(a.status.actionPoints, 10.0f);

  a.status.actionPoints = 0.5f;
  EXPECT_EQ(a.pickUp(item->handle, 1).flags, ActionResult::BadAP);

  // A count of 0 or less asks how many of a stack; a single item is one.
  // The question costs nothing: the pick-up the answer orders is paid.
  a.status.actionPoints = 10.0f;
  item->setCount(3);
  EXPECT_EQ(a.pickUp(item->handle, 0).flags, 0);
  ASSERT_EQ(w.listener.stacks.size(), 1u);
  EXPECT_EQ(w.listener.stacks[0].second, item->handle);
  EXPECT_EQ(a.status.actionPoints, 10.0f);
  // Asked only when the pick-up could be paid.
  a.status.actionPoints = 0.5f;
  EXPECT_EQ(a.pickUp(item->handle, 0).flags, ActionResult::BadAP);
  EXPECT_EQ(w.listener.stacks.size(), 1u);
  a.status.actionPoints = 10.0f;

  item->setCount(1);
  EXPECT_EQ(a.pickUp(item->handle, 0).flags, 0);
  EXPECT_EQ(w.listener.stacks.size(), 1u);
  EXPECT_EQ(a.currentAction, ActorNames::Pickup);
  EXPECT_EQ(a.pendingItem, item->handle);
  EXPECT_EQ(a.pendingIndex, 1);
  // One point for the pick-up started.
  EXPECT_EQ(a.status.actionPoints, 9.0f);
  // The sequence's action frame takes it: the carried stack is the item's
  // own, off the map.
  a.stepSequence();
  const EntityHandleList carried = a.getItems();
  ASSERT_EQ(carried.size(), 1u);
  EntityHandle stack = carried.front();
  EXPECT_EQ(stack.get()->getCount(), 1);
  EXPECT_FALSE(stack.get()->isFiled());
  EXPECT_FALSE(a.pendingItem.isValid());
  EXPECT_EQ(a.pendingIndex, -1);
  // A second action frame takes nothing more.
  a.onActionFrame();
  EXPECT_EQ(a.getItems().size(), 1u);
}

// A pick-up or a skill use that the queue starts while the actor still
// walks (the player's new order for something within reach, given on the
// way) ends the walk: the walk left going took over again at the next
// think, and the stoop or the work paid for was cut short before its frame,
// the item left lying, the skill never applied, the actor walking on to
// where the order before had sent it.
TEST_F(ActionPoints, APickUpOrASkillStartedOnTheWayEndsTheWalkAndIsDone) {
  for (const bool skill : {false, true}) {
    SCOPED_TRACE(skill ? "a skill" : "a pick-up");
    WalkerWorld fresh;
    Actor& a = fresh.walker(onFloor(10, 6));
    a.moveTo(onFloor(30, 6), false, 0.0f, 1.0f, 0);
    a.setNextEngineThink(fresh.world().tickTime);
    for (int i = 0; i < 100 && !a.isMoving(); ++i) fresh.ticks(1);
    fresh.ticks(3);
    ASSERT_TRUE(a.isMoving());
    const Vec3 ahead = a.orientation.row(2);
    const Vec3 near = a.position + Vec3{ahead.x * 0.5f, 0.0f, ahead.z * 0.5f};
    // One thing lies there: the bench would hide the item.
    auto* item = static_cast<Collectable*>(Collectable::classType.create(true));
    item->box = MapBox{0, 0, 0, 1, 1, 1};
    item->position = skill ? onFloor(60, 60) : near;
    item->updateMapPosition();
    auto* b = static_cast<Workbench*>(fresh.placeEntity(new Workbench));
    b->box = MapBox{0, 0, 0, 2, 4, 2};
    b->position = skill ? near : onFloor(60, 60);
    b->updateMapPosition();
    EntityHandle lying = item->handle;
    if (skill) {
      Command order;
      order.opcode = static_cast<std::uint8_t>(CommandType::UseSkill);
      order.target = b->handle;
      order.setValue(Skills::lockpick);
      ASSERT_EQ(a.startSkillUse(order).flags, 0);
      ASSERT_EQ(a.currentAction, ActorNames::Magic);
    } else {
      ASSERT_EQ(a.pickUp(item->handle, 1).flags, 0);
      ASSERT_EQ(a.currentAction, ActorNames::Pickup);
    }
    const Vec3 stoppedAt = a.position;
    for (int i = 0; i < 40; ++i) fresh.ticks(1);
    EXPECT_EQ(a.pathFinder, nullptr);
    EXPECT_FALSE(a.isMoving());
    EXPECT_EQ(a.position, stoppedAt);
    if (skill) {
      EXPECT_EQ(b->uses.size(), 1u);
      EXPECT_FALSE(a.pendingTarget.isValid());
    } else {
      EXPECT_EQ(a.getItems().size(), 1u);
      // Taken: gone from the map (the carried stack may be another entity).
      EXPECT_FALSE(lying.isValid() && lying.get()->isFiled());
    }
  }
}

TEST_F(ActionPoints, PenaltiesGenderAndTheTurnArmourBonus) {
  Actor& a = w.walker(onFloor(10, 10));
  const Attributes before = a.attributes.effective;
  a.applyPerceptionPenalty();
  EXPECT_EQ(a.attributes.modifiers.stats[Stats::perception], -5);
  a.applyMentalPenalty();
  EXPECT_EQ(a.attributes.modifiers.stats[Stats::perception], -7);
  EXPECT_EQ(a.attributes.modifiers.stats[Stats::intelligence], -4);
  EXPECT_EQ(a.attributes.modifiers.stats[Stats::agility], -2);
  a.removePerceptionPenalty();
  a.removeMentalPenalty();
  EXPECT_EQ(a.attributes.effective, before);

  for (std::int32_t sex : {0, 1, 2}) {
    a.attributes.effective.traits[Traits::sex] = sex;
    EXPECT_EQ(a.isMale(), sex == 0);
    EXPECT_EQ(a.isFemale(), sex == 1);
  }

  a.status.actionPoints = 3.9f;
  a.keepUnspentActionPoints();
  EXPECT_EQ(a.attributes.modifiers.traits[Traits::bonusAC], 3);
  // Action points that are not a number (a damaged saved game) keep none.
  a.status.actionPoints = std::numeric_limits<float>::quiet_NaN();
  a.keepUnspentActionPoints();
  EXPECT_EQ(a.attributes.modifiers.traits[Traits::bonusAC], 0);
  a.clearTurnArmourBonus();
  EXPECT_EQ(a.attributes.modifiers.traits[Traits::bonusAC], 0);
}

// The turn's armour bonus is set at the end of each of the actor's turns
// and taken off at the start of the next, each time working its attributes
// out anew: a race the table does not know (an entity file or a saved game)
// is reported the first time, not at every start and end of a turn for the
// whole fight, and a table read anew reports it again.
TEST_F(ActionPoints, ARaceTheTableDoesNotKnowIsReportedOnceThroughTheTurns) {
  rules_test::GameDataScope tables;
  Actor& a = w.walker(onFloor(10, 10));
  w.walker(onFloor(30, 10), 2);
  world.gameSettings.turnBased = 1;
  const char* const report = "warning: Invalid race index given to GameData::getRaceBaseStats\n";
  ReportCapture warnings;
  a.attributes.base.traits[Traits::race] = 99;
  a.attributes.recompute();
  EXPECT_EQ(warnings.countContaining(report), 1u);
  world.startCombat(a.handle, false);
  int turns = 0;
  for (int round = 0; round < 12; ++round) {
    world.nextTurn();
    if (world.getTurnEntity() == a.handle) ++turns;
  }
  EXPECT_GE(turns, 5);
  EXPECT_EQ(warnings.countContaining(report), 1u);
  ASSERT_TRUE(gameData.create());
  a.clearTurnArmourBonus();
  a.keepUnspentActionPoints();
  EXPECT_EQ(warnings.countContaining(report), 2u);
}

// What a completed skill use works on, by skill: the traps skill on a
// target with a trap laid on it works on that trap (a player disarming a
// trapped chest), on the target itself when none is laid; the steal skill
// on a character opens the steal screen, on anything else it does nothing.
TEST_F(ActionPoints, ACompletedSkillUseWorksOnTheLaidTrapOrOpensTheStealScreen) {
  class LaidTrap : public Workbench {
   public:
    bool isTrap() override { return true; }
  };
  class StealScreens : public WorldHandler {
   public:
    void onSteal(EntityHandle actor, EntityHandle victim) override { opened.emplace_back(actor, victim); }
    std::vector<std::pair<EntityHandle, EntityHandle>> opened;
  };
  StealScreens screens;
  world.worldHandler = &screens;
  const struct {
    const char* name;
    std::size_t skill;
    bool trapLaid, onCharacter;
    std::uint32_t flags;
  } cases[] = {
      {"traps on a trapped target", Skills::traps, true, false, 0},
      {"traps on a target without a trap", Skills::traps, false, false, 0},
      {"steal on a character", Skills::steal, false, true, 0},
      {"steal on a thing", Skills::steal, false, false, ActionResult::DoesNothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    screens.opened.clear();
    Actor& a = w.walker(onFloor(10, 10));
    Workbench& target = bench(onFloor(10, 12.5f));
    auto& trap = *static_cast<LaidTrap*>(w.placeEntity(new LaidTrap));
    if (c.trapLaid) target.trap = trap.handle;
    Actor& victim = w.walker(onFloor(12, 10), 2);
    const EntityHandle on = c.onCharacter ? victim.handle : target.handle;
    a.pendingTarget = on;
    a.pendingIndex = static_cast<std::int32_t>(c.skill);
    a.skillBank = 0.0f;

    EXPECT_EQ(a.continueSkillUse().flags, c.flags);
    const std::string skill = Skills::nameTable()[c.skill].text();
    if (c.skill == Skills::steal) {
      EXPECT_TRUE(target.uses.empty());
      if (c.onCharacter) {
        ASSERT_EQ(screens.opened.size(), 1u);
        EXPECT_EQ(screens.opened[0], std::make_pair(a.handle, victim.handle));
      } else {
        EXPECT_TRUE(screens.opened.empty());
      }
    } else {
      Workbench& worked = c.trapLaid ? static_cast<Workbench&>(trap) : target;
      ASSERT_EQ(worked.uses.size(), 1u);
      EXPECT_EQ(worked.uses[0], std::make_pair(skill, a.handle));
      EXPECT_EQ(a.skillTarget, worked.handle);
      EXPECT_EQ(target.uses.size() + trap.uses.size(), 1u);
    }
    EXPECT_FALSE(a.pendingTarget.isValid());
    EXPECT_EQ(a.pendingIndex, -1);
  }
  world.worldHandler = &w.listener;
}

}  // namespace
