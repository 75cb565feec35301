// Radiation, poison and overdose: doses less their resistance, the
// messages of a change, the radiation levels and their penalties, the
// poison period, the overdose's knock-out and death, the two ticks and the
// condition queries. The knock-out, knock-down, damage and death are asked
// of the combat side, whose calls the test actor records; the last tests
// take them through the actor's own combat.

#include <gtest/gtest.h>

#include <limits>
#include <utility>

#include "tests/game/entity/actor_care_fixture.h"
#include "tests/game/entity/actor_combat_fixture.h"
#include "tests/support/entity_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

using namespace care_test;

class DoseTest : public ::testing::Test {
 protected:
  DoseTest() : actor(careActor(w)) {
    ActorWorld::setMaximum(actor, Derived::radiationResist, 0);
    ActorWorld::setMaximum(actor, Derived::poisonResist, 0);
  }
  std::int32_t lines(const char* key) { return countLines(w.listener.lines, key); }

  CareTexts texts;
  rules_test::GameDataScope data;
  ActorWorld w;
  CareActor& actor;
};

TEST_F(DoseTest, ResistanceTakesItsShareOfAPositiveDoseOnlyAndAtMostAll) {
  struct Case {
    std::int32_t resistance;
    std::int32_t start;
    float amount;
    std::int32_t points;
  };
  // Past 100 a resistance still stops the whole dose and no more: the
  // points a dose meets stay as they are.
  const Case cases[] = {{40, 0, 60.0f, 36}, {100, 0, 60.0f, 0},   {40, 100, -60.0f, 40},
                        {0, 10, -60.0f, 0}, {125, 30, 60.0f, 30}, {1000, 30, 60.0f, 30},
                        {-50, 0, 60.0f, 90}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    ActorWorld::setMaximum(actor, Derived::radiationResist, c.resistance);
    ActorWorld::setMaximum(actor, Derived::poisonResist, c.resistance);
    actor.status.radPoints = c.start;
    actor.status.poisonPoints = c.start;
    actor.addRadiation(c.amount);
    actor.addPoison(c.amount);
    EXPECT_EQ(actor.status.radPoints, c.points);
    EXPECT_EQ(actor.status.poisonPoints, c.points);
  }
}

// A dose that is no number (a radiation area whose level a damaged file
// holds as NaN) is none: it wiped out the points it was added to, curing
// everybody in the area. An infinite or huge dose counts as the largest:
// infinity less its share, or a share past the float range, was no number
// or an infinite cure. Overdose points, which nothing resists, likewise.
TEST_F(DoseTest, ADoseThatIsNoNumberIsNoneAndAnEndlessOneTheLargest) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float infinity = std::numeric_limits<float>::infinity();
  constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
  struct Case {
    std::int32_t resistance;
    float amount;
    std::int32_t points;
  };
  const Case cases[] = {
      {0, nan, 120},     {40, nan, 120},    {0, infinity, most}, {40, infinity, most},  {100, infinity, 120},
      {40, 1e37f, most}, {0, -infinity, 0}, {40, -nan, 120},     {40, 60.0f, 120 + 36}, {100, 60.0f, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.amount << " against " << c.resistance);
    // Level 1 again before the resistances are set: a level's penalties
    // move them. Poison first, as radiation may change the level.
    actor.status.radPoints = 120;
    actor.status.poisonPoints = 120;
    actor.updateRadiationLevel();
    ActorWorld::setMaximum(actor, Derived::radiationResist, c.resistance);
    ActorWorld::setMaximum(actor, Derived::poisonResist, c.resistance);
    actor.addPoison(c.amount);
    actor.addRadiation(c.amount);
    EXPECT_EQ(actor.status.radPoints, c.points);
    EXPECT_EQ(actor.status.poisonPoints, c.points);
  }
  actor.status.overdosePoints = 7;
  actor.addOverdose(nan);
  EXPECT_EQ(actor.status.overdosePoints, 7);
}

// A message when radPoints div 50 changes: added 1 or 2 by the parity of
// the new points, or feeling better.
TEST_F(DoseTest, RadiationMessagesFollowStepsOfFifty) {
  struct Case {
    std::int32_t start;
    float amount;
    const char* key;
  };
  const Case cases[] = {{140, 20.0f, "radAdded2"},
                        {140, 5.0f, nullptr},
                        {149, 2.0f, "radAdded1"},
                        {160, -20.0f, "radFeelBetter"},
                        {160, -5.0f, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start + c.amount);
    actor.status.radPoints = c.start;
    w.listener.lines.clear();
    actor.addRadiation(c.amount);
    std::int32_t shown = 0;
    for (const char* key : {"radAdded1", "radAdded2", "radFeelBetter"}) shown += lines(key);
    EXPECT_EQ(shown, c.key != nullptr ? 1 : 0);
    if (c.key != nullptr) {
      EXPECT_EQ(lines(c.key), 1);
    }
  }
}

TEST_F(DoseTest, RadiationLevelsFromThePoints) {
  const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 0},   {99, 0},  {100, 1},  {199, 1},
                                                         {200, 2}, {399, 2}, {400, 3},  {599, 3},
                                                         {600, 4}, {999, 4}, {1000, 5}, {50000, 5}};
  for (const auto& [points, level] : cases) EXPECT_EQ(Actor::radiationLevelFor(points), level) << points;
}

// Rising from level 1 to 3 shows "radDamage" once and leaves exactly the
// level-3 row in the modifiers: strength -2, endurance -1, agility -2,
// heal rate -5; falling back to 0 leaves none.
TEST_F(DoseTest, ALevelsPenaltiesReplaceThePreviousLevels) {
  const Attributes before = actor.attributes.modifiers;
  actor.addRadiation(150.0f);
  EXPECT_EQ(actor.status.radLevel, 1);
  EXPECT_EQ(actor.attributes.modifiers.stats[Stats::strength], before.stats[Stats::strength] - 1);
  w.listener.lines.clear();
  actor.addRadiation(300.0f);
  EXPECT_EQ(actor.status.radLevel, 3);
  EXPECT_EQ(lines("radDamage"), 1);
  const Attributes& now = actor.attributes.modifiers;
  const std::int32_t expected[] = {-2, 0, -1, 0, 0, -2};
  for (std::size_t stat = 0; stat < 6; ++stat)
    EXPECT_EQ(now.stats[stat], before.stats[stat] + expected[stat]);
  EXPECT_EQ(now.derived[Derived::healRate], before.derived[Derived::healRate] - 5);
  EXPECT_TRUE(actor.isRadiated());
  w.listener.lines.clear();
  actor.addRadiation(-1000.0f);
  EXPECT_EQ(actor.status.radLevel, 0);
  EXPECT_EQ(lines("radDamage"), 0);
  EXPECT_TRUE(actor.attributes.modifiers == before);
  EXPECT_FALSE(actor.isRadiated());
}

// A character read back from its file in the middle of a radiation
// sickness keeps the level and the level's row in its modifiers, once: the
// next dose puts the level-4 row in place of the level-3 one (strength -4,
// perception -3, endurance -3, charisma -3, intelligence -1, agility -5,
// heal rate -10), and a cure takes the whole of it off again, as it does
// for the character never read back.
TEST_F(DoseTest, ARadiationLevelReadBackKeepsItsPenaltiesOnce) {
  const Attributes before = actor.attributes.modifiers;
  actor.addRadiation(450.0f);
  ASSERT_EQ(actor.status.radLevel, 3);
  Actor* copy = nullptr;
  {
    // The punch and kick files of the race are none of this test's.
    ReportCapture quiet;
    copy = dynamic_cast<Actor*>(entity_test::readEntityFileBytes(entity_test::entityFileBytes(actor.handle)).get());
  }
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->status.radPoints, 450);
  EXPECT_EQ(copy->status.radLevel, 3);
  EXPECT_TRUE(copy->attributes.modifiers == actor.attributes.modifiers);
  EXPECT_TRUE(copy->attributes.effective == actor.attributes.effective);

  ActorWorld::setMaximum(*copy, Derived::radiationResist, 0);
  copy->addRadiation(200.0f);
  ASSERT_EQ(copy->status.radLevel, 4);
  const Attributes& now = copy->attributes.modifiers;
  const std::int32_t expected[] = {-4, -3, -3, -3, -1, -5};
  for (std::size_t stat = 0; stat < 6; ++stat)
    EXPECT_EQ(now.stats[stat], before.stats[stat] + expected[stat]) << Stats::names[stat];
  EXPECT_EQ(now.derived[Derived::healRate], before.derived[Derived::healRate] - 10);

  copy->addRadiation(-100000.0f);
  EXPECT_EQ(copy->status.radLevel, 0);
  EXPECT_TRUE(copy->attributes.modifiers == before);
}

// A consumable's immediate change may name a dose ("radPoints",
// "poisonPoints"): the radiation level with its penalties and the poison
// period follow the new points, and a cure larger than the dose leaves
// none rather than a debt that would swallow the next dose.
TEST_F(DoseTest, AnImmediateChangeOfADoseMovesItsLevelAndPeriod) {
  const Attributes before = actor.attributes.modifiers;
  actor.addRadiation(450.0f);
  ASSERT_EQ(actor.status.radLevel, 3);
  EXPECT_EQ(actor.applyStatusChange(-400, -400, "radPoints"), -400);
  EXPECT_EQ(actor.status.radPoints, 50);
  EXPECT_EQ(actor.status.radLevel, 0);
  EXPECT_TRUE(actor.attributes.modifiers == before);
  actor.applyStatusChange(-100, -100, "radPoints");
  EXPECT_EQ(actor.status.radPoints, 0);
  actor.addRadiation(60.0f);
  EXPECT_EQ(actor.status.radPoints, 60);
  // A change upwards raises the level as a dose does.
  actor.applyStatusChange(150, 150, "radPoints");
  EXPECT_EQ(actor.status.radLevel, 2);
  EXPECT_EQ(actor.attributes.modifiers.derived[Derived::healRate], before.derived[Derived::healRate] - 3);

  // Poison: 4 points left tick every 50500 - 2000 ms; none left, none.
  w.world().gameTime = 5000;
  actor.addPoison(10.0f);
  actor.applyStatusChange(-6, -6, "poisonPoints");
  EXPECT_EQ(actor.status.poisonPoints, 4);
  EXPECT_EQ(actor.nextPoisonThink, 48500);
  actor.applyStatusChange(-10, -10, "poisonPoints");
  EXPECT_EQ(actor.status.poisonPoints, 0);
  EXPECT_EQ(actor.nextPoisonThink, 0);
  actor.addPoison(10.0f);
  EXPECT_EQ(actor.status.poisonPoints, 10);
}

// A consumable may also name the radiation level itself: the penalties go
// with the level it leaves and come with the one it makes (0..5), so that
// the next dose, which sets the level by the points again, takes off what
// was put on and the modifiers never keep a row no level lends.
TEST_F(DoseTest, AnImmediateChangeOfTheLevelMovesItsPenalties) {
  struct Case {
    float start;             // rad points before the change
    std::int32_t change;     // the change of the level
    std::int32_t level;      // the level it makes
    std::int32_t afterDose;  // the level of the points, after one more point
  };
  const Case cases[] = {{0.0f, 3, 3, 0}, {450.0f, -3, 0, 3}, {0.0f, 9, 5, 0}, {150.0f, -4, 0, 1}};
  // Strength and heal rate of the six rows.
  const std::int32_t strength[] = {0, -1, -1, -2, -4, -6};
  const std::int32_t healRate[] = {0, 0, -3, -5, -10, -10};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    CareActor& person = careActor(w);
    ActorWorld::setMaximum(person, Derived::radiationResist, 0);
    const Attributes before = person.attributes.modifiers;
    const auto expectRow = [&](std::int32_t level) {
      EXPECT_EQ(person.status.radLevel, level);
      EXPECT_EQ(person.attributes.modifiers.stats[Stats::strength],
                before.stats[Stats::strength] + strength[level]);
      EXPECT_EQ(person.attributes.modifiers.derived[Derived::healRate],
                before.derived[Derived::healRate] + healRate[level]);
    };
    if (c.start > 0.0f) person.addRadiation(c.start);
    person.applyStatusChange(c.change, c.change, "radLevel");
    expectRow(c.level);
    person.addRadiation(1.0f);
    expectRow(c.afterDose);
    person.addRadiation(-100000.0f);
    EXPECT_TRUE(person.attributes.modifiers == before);
  }
}
TEST_F(DoseTest, ASwitchedOnGeigerCounterClicks) {
  Geiger& counter = Geiger::make(false);
  EntityHandle out;
  actor.equipFromSlot(counter.handle, out, Actor::hand2Slot, false);
  actor.addRadiation(6.0f);
  EXPECT_EQ(lines("geigerClick1") + lines("geigerClick2"), 0);
  counter.on = true;
  actor.addRadiation(6.0f);
  actor.addRadiation(5.0f);
  EXPECT_EQ(lines("geigerClick2"), 1);
  EXPECT_EQ(lines("geigerClick1"), 1);
}

// The period is max(50500 - 500 x points, 10000) ms.
TEST_F(DoseTest, PoisonTicksFasterAsTheDoseGrows) {
  const std::pair<std::int32_t, std::int64_t> cases[] = {
      {1, 50000}, {10, 45500}, {80, 10500}, {81, 10000}, {200, 10000}};
  for (const auto& [points, period] : cases) {
    SCOPED_TRACE(points);
    actor.status.poisonPoints = 0;
    w.world().gameTime = 5000;
    actor.addPoison(static_cast<float>(points));
    EXPECT_EQ(actor.nextPoisonThink, period);
    EXPECT_EQ(actor.nextGameThink(), 5000 + period);
  }
  actor.addPoison(-1000.0f);
  EXPECT_EQ(actor.nextPoisonThink, 0);
  EXPECT_FALSE(actor.isPoisoned());
}

TEST_F(DoseTest, PoisonMessages) {
  struct Case {
    float amount;
    const char* key;
  };
  for (const Case c :
       {Case{3.0f, "poison"}, Case{-3.0f, nullptr}, Case{-5.0f, nullptr}, Case{-6.0f, "feelBetter1"}}) {
    SCOPED_TRACE(c.amount);
    actor.status.poisonPoints = 20;
    w.listener.lines.clear();
    actor.addPoison(c.amount);
    EXPECT_EQ(lines("poison") + lines("feelBetter1"), c.key != nullptr ? 1 : 0);
    if (c.key != nullptr) {
      EXPECT_EQ(lines(c.key), 1);
    }
  }
}

// Through the game think: two points off and one point of damage a step.
TEST_F(DoseTest, APoisonTickHurts) {
  actor.addPoison(10.0f);
  w.listener.lines.clear();
  actor.gameThink();
  EXPECT_EQ(actor.status.poisonPoints, 8);
  ASSERT_EQ(actor.damages.size(), 1u);
  EXPECT_EQ(actor.damages[0], (AskedDamage{EntityHandle(), 0, 1, 0, "normal", false}));
  EXPECT_EQ(lines("poisonDamage"), 1);
  EXPECT_TRUE(actor.isPoisoned());
}

// Endurance 5: above 100 points knocks out (forced, not permanent, then
// down along the facing for no extra time), above 150 kills by "Melt".
TEST_F(DoseTest, AnOverdoseKnocksOutOrKills) {
  setEffective(actor, &Attributes::stats, Stats::endurance, 5);
  w.world().gameTime = 2000;
  actor.addOverdose(100.0f);
  EXPECT_FALSE(actor.isOverdosed());
  EXPECT_TRUE(actor.knockOuts.empty());
  EXPECT_EQ(actor.nextOverdoseTime, 7000);
  actor.addOverdose(1.0f);
  EXPECT_TRUE(actor.isOverdosed());
  ASSERT_EQ(actor.knockOuts.size(), 1u);
  EXPECT_TRUE(actor.knockOuts[0].forced);
  EXPECT_FALSE(actor.knockOuts[0].permanent);
  ASSERT_EQ(actor.knockDowns.size(), 1u);
  EXPECT_EQ(actor.knockDowns[0].direction, actor.orientation.row(2));
  EXPECT_EQ(actor.knockDowns[0].duration, 0);
  EXPECT_TRUE(actor.knockDowns[0].knockedOut);
  EXPECT_FALSE(actor.knockDowns[0].forced);
  EXPECT_EQ(lines("overdose"), 1);
  EXPECT_TRUE(actor.kills.empty());
  // The next step comes five seconds after the later of the two.
  EXPECT_EQ(actor.nextOverdoseTime, 12000);
  // 150 is not above 30 x 5: another knock-out.
  actor.addOverdose(49.0f);
  EXPECT_TRUE(actor.kills.empty());
  EXPECT_EQ(actor.knockOuts.size(), 2u);
  actor.addOverdose(1.0f);
  ASSERT_EQ(actor.kills.size(), 1u);
  EXPECT_EQ(actor.kills[0], "Melt");
  EXPECT_EQ(lines("overdoseDeath"), 1);
  // Lowering a dose knocks nobody out.
  actor.knockOuts.clear();
  actor.addOverdose(-1.0f);
  EXPECT_TRUE(actor.knockOuts.empty());
}

// A cure larger than the dose leaves none, not a credit against the next
// drug: a dose of 101 after it overdoses an actor of endurance 5 as ever.
TEST_F(DoseTest, ACureLargerThanTheOverdoseLeavesNone) {
  setEffective(actor, &Attributes::stats, Stats::endurance, 5);
  actor.status.overdosePoints = 10;
  actor.addOverdose(-50.0f);
  EXPECT_EQ(actor.status.overdosePoints, 0);
  actor.addOverdose(101.0f);
  EXPECT_EQ(actor.status.overdosePoints, 101);
  EXPECT_TRUE(actor.isOverdosed());
  EXPECT_EQ(actor.knockOuts.size(), 1u);
}

// The think runs a step once the game time passes the next overdose time:
// one point off, and one point of damage while still overdosed.
TEST_F(DoseTest, OverdoseStepsThroughTheThink) {
  setEffective(actor, &Attributes::stats, Stats::endurance, 5);
  actor.status.overdosePoints = 102;
  actor.nextOverdoseTime = w.world().gameTime + 1000;
  w.ticks(5);
  EXPECT_EQ(actor.status.overdosePoints, 102);
  // The first think comes within two seconds; the next step five after.
  w.ticks(55);
  EXPECT_EQ(actor.status.overdosePoints, 101);
  ASSERT_EQ(actor.damages.size(), 1u);
  EXPECT_EQ(actor.damages[0], (AskedDamage{EntityHandle(), 0, 1, 0, "normal", false}));
  EXPECT_EQ(lines("overdoseDamage"), 1);
  // No longer overdosed: the points tick away without harm.
  actor.status.overdosePoints = 100;
  actor.nextOverdoseTime = 0;
  actor.overdoseTick();
  EXPECT_EQ(actor.status.overdosePoints, 99);
  EXPECT_EQ(actor.damages.size(), 1u);
  // A step that kills says so.
  actor.status.overdosePoints = 120;
  actor.status.hitPoints = 1;
  actor.overdoseTick();
  EXPECT_EQ(lines("overdoseDeath"), 1);
}

TEST_F(DoseTest, AddictionAndWithdrawalQueries) {
  EXPECT_FALSE(actor.isAddicted());
  EXPECT_FALSE(actor.isInWithdrawal());
  setEffective(actor, &Attributes::chems, Chems::boozeAddiction, 2);
  EXPECT_TRUE(actor.isAddicted());
  setEffective(actor, &Attributes::chems, Chems::boozeAddiction, 0);
  setEffective(actor, &Attributes::chems, Chems::drunk, 3);
  EXPECT_FALSE(actor.isAddicted());
  setEffective(actor, &Attributes::chems, Chems::withdrawal, 1);
  EXPECT_TRUE(actor.isInWithdrawal());
}

// The doses of an actor of endurance 5 whose knock-out, knock-down, damage
// and death are the actor's own, in a sprite that has the death variants.
struct OwnCombatDoses {
  OwnCombatDoses() : w(actor_combat::combatSequences()), actor(careActor<actor_test::TestActor>(w)) {
    setEffective(actor, &Attributes::stats, Stats::endurance, 5);
    ActorWorld::setMaximum(actor, Derived::poisonResist, 0);
  }
  std::int32_t lines(const char* key) { return countLines(w.listener.lines, key); }

  // Headless, the death cry warns that nothing plays.
  ReportCapture warnings;
  CareTexts texts;
  rules_test::GameDataScope data;
  ActorWorld w;
  actor_test::TestActor& actor;
};

// Just above 20 x 5 the actor is out cold for the knock-down's longest
// time, 7 s, halved by quick recovery; it comes to when that time has run
// down, the perk's holder in half the time.
TEST(OwnCombatDose, AnOverdoseKnocksOutFor7SecondsOrHalfWithQuickRecovery) {
  struct Case {
    std::int32_t quickRecovery;
    float timeOut;
  };
  std::int32_t ticksOut[2] = {0, 0};
  for (const Case c : {Case{0, 7.0f}, Case{1, 3.5f}}) {
    SCOPED_TRACE(c.quickRecovery);
    OwnCombatDoses d;
    setEffective(d.actor, &Attributes::perks, Perks::quickRecovery, c.quickRecovery);
    d.actor.addOverdose(101.0f);
    EXPECT_TRUE(d.actor.isAlive());
    EXPECT_TRUE(d.actor.isUnconscious());
    EXPECT_TRUE(d.actor.isKnockedDown());
    EXPECT_FLOAT_EQ(d.actor.unconsciousTime, c.timeOut);
    EXPECT_EQ(d.lines("overdose"), 1);
    std::int32_t ticks = 0;
    while (d.actor.isUnconscious() && ticks < 1000) {
      d.w.ticks(1);
      ++ticks;
    }
    EXPECT_FALSE(d.actor.isUnconscious());
    EXPECT_TRUE(d.actor.isAlive());
    ticksOut[c.quickRecovery] = ticks;
  }
  // The World runs the time down in steps of a few ticks.
  EXPECT_GT(ticksOut[1], 10);
  EXPECT_NEAR(ticksOut[1] * 2, ticksOut[0], 4);
}

// Above 30 x 5 the actor dies at once by the "Melt" variant of its death;
// nobody is credited and it drops what it holds as any body does.
TEST(OwnCombatDose, AnOverdoseAboveThirtyTimesEnduranceMelts) {
  OwnCombatDoses d;
  d.actor.addOverdose(151.0f);
  EXPECT_FALSE(d.actor.isAlive());
  EXPECT_EQ(d.actor.status.hitPoints, 0);
  EXPECT_EQ(d.actor.posture, ActorNames::Death);
  EXPECT_EQ(d.actor.currentAction, String("Melt"));
  EXPECT_EQ(d.lines("overdoseDeath"), 1);
  EXPECT_EQ(d.lines("overdose"), 0);
  // The corpse lies flat.
  EXPECT_EQ(d.actor.box.y1, d.actor.box.y0);
}

// A poison step takes a hit point through the actor's own damage; the step
// that takes the last one kills with the plain death.
TEST(OwnCombatDose, APoisonTickHurtsAndMayKill) {
  OwnCombatDoses d;
  d.actor.addPoison(10.0f);
  d.actor.gameThink();
  EXPECT_EQ(d.actor.status.hitPoints, 99);
  EXPECT_EQ(d.actor.status.poisonPoints, 8);
  EXPECT_EQ(d.lines("poisonDamage"), 1);
  EXPECT_TRUE(d.actor.isAlive());
  d.actor.status.hitPoints = 1;
  d.actor.gameThink();
  EXPECT_FALSE(d.actor.isAlive());
  EXPECT_EQ(d.actor.posture, ActorNames::Death);
  EXPECT_TRUE(d.actor.deathType.isEmpty());
  EXPECT_EQ(d.lines("poisonDamage"), 2);
}

// A change of the status that takes the last hit points (a harmful
// consumable's immediate change or its effect's status) kills as any other
// loss does: the actor does not stay up with no hit points left.
TEST(OwnCombatDose, AStatusChangeThatTakesTheLastHitPointsKills) {
  struct Case {
    const char* what;
    bool random;
    std::int32_t change;
    bool dies;
  };
  const Case cases[] = {
      {"a random change of -10", true, -10, true},
      {"a random change of -4", true, -4, false},
      {"status deltas of -10", false, -10, true},
      {"status deltas of -4", false, -4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OwnCombatDoses d;
    d.actor.status.hitPoints = 5;
    if (c.random) {
      EXPECT_EQ(d.actor.applyStatusChange(c.change, c.change, "hitPoints"), c.change);
    } else {
      ActorStatus deltas;
      deltas.hitPoints = c.change;
      d.actor.applyConsumable(deltas);
    }
    EXPECT_EQ(d.actor.status.hitPoints, 5 + c.change);
    EXPECT_EQ(d.actor.isAlive(), !c.dies);
    EXPECT_EQ(d.actor.posture == ActorNames::Death, c.dies);
    // The corpse lies flat.
    EXPECT_EQ(d.actor.box.y1 == d.actor.box.y0, c.dies);
  }
}

// A lent maximum of hit points below the hit points left takes them down
// with it; one at or below zero (a drug's withdrawal lowering it by more
// than the character has, or a booster that held it up ending while such
// a withdrawal runs) takes the last: the actor dies, rather than stand
// with none left, never dying, healed by nobody, for good.
TEST(OwnCombatDose, AMaximumLentBelowTheLastHitPointKills) {
  const auto maximumBy = [](std::int32_t change) {
    Attributes record;
    record.derived[Derived::maxHitPoints] = change;
    return record;
  };
  struct Case {
    const char* what;
    std::int32_t withdrawal;  // lent first, and kept
    std::int32_t booster;     // lent next, then taken back (0: none)
    std::int32_t hitPoints;   // left at the end
    bool dies;
  };
  // The actor stands at 100 of 100.
  const Case cases[] = {
      {"a withdrawal leaving 1", -99, 0, 1, false},
      {"a withdrawal leaving none", -100, 0, 0, true},
      {"a withdrawal past the maximum", -150, 0, -50, true},
      {"a booster ending over a withdrawal", -150, 200, -50, true},
      {"a booster ending over a milder one", -60, 200, 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OwnCombatDoses d;
    ActorWorld::setMaximum(d.actor, Derived::maxHitPoints, 100);
    d.actor.status.hitPoints = 100;
    if (c.booster != 0) d.actor.applyModifiers(maximumBy(c.booster));
    d.actor.applyModifiers(maximumBy(c.withdrawal));
    if (c.booster != 0) {
      ASSERT_TRUE(d.actor.isAlive());
      d.actor.removeModifiers(maximumBy(c.booster));
    }
    EXPECT_EQ(d.actor.status.hitPoints, c.hitPoints);
    EXPECT_EQ(d.actor.isAlive(), !c.dies);
    EXPECT_EQ(d.actor.posture == ActorNames::Death, c.dies);
    // The corpse lies flat.
    EXPECT_EQ(d.actor.box.y1 == d.actor.box.y0, c.dies);
  }
}

// Poison stops working on a corpse: no more steps, no more lines saying
// that the dead take poison damage.
TEST(OwnCombatDose, PoisonDoesNotTickOnACorpse) {
  OwnCombatDoses d;
  d.actor.addPoison(40.0f);
  d.actor.kill(String());
  ASSERT_FALSE(d.actor.isAlive());
  // 40 points step every 30.5 s: three steps would come within 100 s.
  const std::int64_t end = d.w.world().gameTime + 100000;
  while (d.w.world().gameTime < end) d.w.ticks(1);
  EXPECT_EQ(d.lines("poisonDamage"), 0);
  EXPECT_EQ(d.actor.status.poisonPoints, 40);
}

// An overdose stops working on a corpse: an overdosed actor killed by
// something else is not told to have died of the overdose when the next
// step comes while its think still runs (its death plays).
TEST(OwnCombatDose, AnOverdoseDoesNotTickOnACorpse) {
  OwnCombatDoses d;
  d.actor.addOverdose(120.0f);
  ASSERT_TRUE(d.actor.isOverdosed());
  d.actor.kill(String());
  ASSERT_FALSE(d.actor.isAlive());
  d.w.world().gameTime = d.actor.nextOverdoseTime + 1;
  d.actor.think();
  EXPECT_EQ(d.lines("overdoseDeath"), 0);
  EXPECT_EQ(d.lines("overdoseDamage"), 0);
  EXPECT_EQ(d.actor.status.overdosePoints, 120);
}

// The game clock may have been run forward to its end (a script that
// skips hours on end): the next overdose step and the next poison step
// stay at the end rather than wrapping round to the far past.
TEST_F(DoseTest, TheNextStepsStayAtTheEndOfTheClock) {
  constexpr std::int64_t last = std::numeric_limits<std::int64_t>::max();
  w.world().gameTime = last - 1000;
  actor.addOverdose(10.0f);
  EXPECT_EQ(actor.nextOverdoseTime, last);
  actor.addOverdose(10.0f);
  EXPECT_EQ(actor.nextOverdoseTime, last);
  actor.addPoison(10.0f);
  EXPECT_EQ(actor.nextPoisonThink, 45500);
  EXPECT_EQ(actor.nextGameThink(), last);
}

}  // namespace
