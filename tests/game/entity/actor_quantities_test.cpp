// The named numbers an actor answers: states tested before the zone,
// values only inside it, kills counted by their positions, items by their
// tags, and the report of a name that is not in the table.

#include <gtest/gtest.h>

#include <limits>

#include "game/world/mission_tables.h"
#include "tests/game/entity/actor_care_fixture.h"
#include "tests/game/world/world_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

using namespace care_test;

class QuantityTest : public ::testing::Test {
 protected:
  QuantityTest() : actor(careActor(w, Vec3{20.0f, 0.0f, 20.0f})) {}
  std::int32_t ask(const char* name, const Zone& zone, const char* subName = "") {
    return actor.quantity(QuantityType(name, subName), zone);
  }
  void standInBox() {
    actor.position = Vec3{7.5f, 0.0f, 7.5f};
    actor.updateMapPosition();
  }

  rules_test::GameDataScope data;
  ActorWorld w;
  CareActor& actor;
};

TEST_F(QuantityTest, DeathsAskNoZoneAndAliveAsksIt) {
  EXPECT_EQ(ask("Deaths", boxZone()), 0);
  EXPECT_EQ(ask("Alive", boxZone()), 0);
  EXPECT_EQ(ask("Alive", anywhereZone()), 1);
  actor.status.hitPoints = 0;
  EXPECT_EQ(ask("Deaths", boxZone()), 1);
  EXPECT_EQ(ask("Alive", anywhereZone()), 0);
  standInBox();
  actor.status.hitPoints = 50;
  EXPECT_EQ(ask("Alive", boxZone()), 1);
  // Touching 0: the zone holds what stands outside it.
  EXPECT_EQ(ask("Alive", boxZone(0)), 0);
}

// The box is [min, max) on each axis: a kill on an upper bound lies
// outside. "Anywhere" counts every kill, wherever it was.
TEST_F(QuantityTest, KillsAreCountedWhereTheyHappened) {
  actor.killPositions = {Vec3{5.0f, 0.0f, 5.0f}, Vec3{9.9f, 4.9f, 9.9f},  Vec3{10.0f, 1.0f, 7.0f},
                         Vec3{7.0f, 5.0f, 7.0f}, Vec3{7.0f, 1.0f, 10.0f}, Vec3{-500.0f, 0.0f, 900.0f}};
  EXPECT_EQ(ask("Kills", anywhereZone()), 6);
  EXPECT_EQ(ask("Kills", boxZone()), 2);
  EXPECT_EQ(ask("Kills", boxZone(0)), 4);
}

// 37 of 40 is 92.5 percent, truncated.
TEST_F(QuantityTest, AttributesAreAskedInsideTheZone) {
  ActorWorld::setMaximum(actor, Derived::maxHitPoints, 40);
  actor.status.hitPoints = 37;
  actor.status.radPoints = 12;
  EXPECT_EQ(ask("Attribute", anywhereZone(), "hitPoints"), 92);
  EXPECT_EQ(ask("Attribute", boxZone(), "hitPoints"), 0);
  EXPECT_EQ(ask("Attribute", anywhereZone(), "radPoints"), 12);
  EXPECT_EQ(ask("Attribute", anywhereZone(), "noSuchThing"), 0);
  setEffective(actor, &Attributes::skills, Skills::doctor, 44);
  setEffective(actor, &Attributes::stats, Stats::luck, 7);
  setEffective(actor, &Attributes::perks, 80, 2);
  EXPECT_EQ(ask("Skill", anywhereZone(), "doctor"), 44);
  EXPECT_EQ(ask("Skill", boxZone(), "doctor"), 0);
  EXPECT_EQ(ask("Stat", anywhereZone(), "luck"), 7);
  EXPECT_EQ(ask("Perk", anywhereZone(), "leader"), 2);
  EXPECT_EQ(ask("DerivedStat", anywhereZone(), "maxHitPoints"), 40);
  // Without a maximum there is no share of it.
  ActorWorld::setMaximum(actor, Derived::maxHitPoints, 0);
  EXPECT_EQ(ask("Attribute", anywhereZone(), "hitPoints"), 0);
}

// Hit points far above or below the maximum (a damaged saved game) give a
// share held to the int range instead of one no int holds.
TEST_F(QuantityTest, AHitPointShareNoIntHoldsIsHeldToTheRange) {
  constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t bottom = std::numeric_limits<std::int32_t>::min();
  const struct {
    std::int32_t maximum, hitPoints, share;
  } cases[] = {
      {1, top, top}, {1, bottom, bottom}, {-1, top, bottom}, {100, top, top}, {40, 37, 92},
  };
  for (const auto& c : cases) {
    ActorWorld::setMaximum(actor, Derived::maxHitPoints, c.maximum);
    actor.status.hitPoints = c.hitPoints;
    EXPECT_EQ(ask("Attribute", anywhereZone(), "hitPoints"), c.share) << c.maximum << " " << c.hitPoints;
  }
}

// A share that is a whole number is that number: 29 of 100 is 29, where a
// quotient taken as a fraction first (0.29 has no exact binary form) comes
// out a hair below and truncates to 28. Worked by hand: hit points x 100 /
// maximum, truncated toward zero.
TEST_F(QuantityTest, AWholeShareOfHitPointsIsThatShare) {
  const struct {
    std::int32_t maximum, hitPoints, share;
  } cases[] = {
      {100, 29, 29},  {100, 57, 57}, {100, 58, 58},   {50, 29, 58},    {150, 87, 58},   {200, 58, 29},
      {200, 114, 57}, {7, 2, 28},    {100, -29, -29}, {-100, 29, -29}, {-100, -57, 57},
  };
  for (const auto& c : cases) {
    ActorWorld::setMaximum(actor, Derived::maxHitPoints, c.maximum);
    actor.status.hitPoints = c.hitPoints;
    EXPECT_EQ(ask("Attribute", anywhereZone(), "hitPoints"), c.share) << c.hitPoints << " of " << c.maximum;
  }
}

TEST_F(QuantityTest, SelectedIsNeverTrueInANetworkGame) {
  actor.entityFlags |= MapEntity::markedBit;
  EXPECT_EQ(ask("Selected", anywhereZone()), 1);
  w.world().multiplayer = 1;
  EXPECT_EQ(ask("Selected", anywhereZone()), 0);
  w.world().multiplayer = 0;
  actor.entityFlags &= static_cast<std::uint8_t>(~MapEntity::markedBit);
  EXPECT_EQ(ask("Selected", anywhereZone()), 0);
}

TEST_F(QuantityTest, ItemsTaggedIgnoreTheZone) {
  Collectable& stack = w.item("scrap", 5);
  stack.tagName = "Scrap";
  EntityHandle held;
  actor.addItem(stack.handle, held, 5, false);
  Collectable& blade = w.item("blade", 1);
  blade.tagName = "Scrap";
  actor.equipFromSlot(blade.handle, held, Actor::hand1Slot, false);
  EXPECT_EQ(ask("ItemsTagged", boxZone(), "Scrap"), 5);
  EXPECT_EQ(ask("ItemsTagged", boxZone(), "scrap"), 0);
  EXPECT_EQ(ask("ItemsTaggedEquipped", boxZone(), "Scrap"), 1);
}

// Stacks whose counts together pass the int range (edited entities)
// answer the largest int, not a sum wrapped round below zero.
TEST_F(QuantityTest, ItemsTaggedPastTheIntRangeAnswerTheLargest) {
  constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
  Collectable& scrap = w.item("scrap", most);
  scrap.tagName = "Scrap";
  Collectable& bolts = w.item("bolts", most);
  bolts.tagName = "Scrap";
  Collectable& nuts = w.item("nuts", most);
  nuts.tagName = "Scrap";
  Collectable& wire = w.item("wire", most);
  wire.tagName = "Scrap";
  EntityHandle held;
  actor.equipFromSlot(scrap.handle, held, Actor::hand1Slot, false);
  actor.equipFromSlot(bolts.handle, held, Actor::hand2Slot, false);
  actor.addItem(nuts.handle, held, most, false);
  actor.addItem(wire.handle, held, most, false);
  ASSERT_EQ(actor.getItems().size(), 2u);
  EXPECT_EQ(ask("ItemsTaggedEquipped", boxZone(), "Scrap"), most);
  EXPECT_EQ(ask("ItemsTagged", boxZone(), "Scrap"), most);
}

TEST_F(QuantityTest, StatesAreTestedBeforeTheZone) {
  standInBox();
  actor.running = 1;
  // A posture change under a running move order is no running.
  actor.currentAction = String("StandCrouch");
  EXPECT_EQ(ask("Running", boxZone()), 0);
  EXPECT_EQ(ask("Moving", boxZone()), 0);
  actor.currentAction = ActorNames::Run;
  EXPECT_EQ(ask("Running", boxZone()), 1);
  EXPECT_EQ(ask("Moving", boxZone()), 1);
  EXPECT_EQ(ask("Running", boxZone(0)), 0);
  actor.running = 0;
  EXPECT_EQ(ask("Running", boxZone()), 0);
  EXPECT_EQ(ask("Standing", boxZone()), 1);
  EXPECT_EQ(ask("Crouching", boxZone()), 0);
  EXPECT_EQ(ask("Prone", boxZone()), 0);
  EXPECT_EQ(ask("Unconcious", boxZone()), 0);
  actor.unconscious = 1;
  EXPECT_EQ(ask("Unconcious", boxZone()), 1);
  EXPECT_EQ(ask("Sneaking", boxZone()), 0);
  actor.currentAction = ActorNames::Burrowed;
  EXPECT_EQ(ask("Sneaking", boxZone()), 1);
  EXPECT_EQ(ask("Sneaking", boxZone(0)), 0);
}

TEST_F(QuantityTest, UnknownNamesAreReported) {
  ReportCapture warnings;
  EXPECT_EQ(ask("kills", anywhereZone()), 0);
  EXPECT_EQ(warnings.countContaining("Unknown quantity type kills"), 1u);
}

}  // namespace
