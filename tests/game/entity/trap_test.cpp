// The trap item: its verbs, laying with its target, spacing and roll
// rules, arming and disarming, the timer with its accuracy, the frequency,
// the dead-man's switch, loading, and its entity-file fields.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/map/map_entity.h"
#include "engine/math/random.h"
#include "game/core/skill_roll.h"
#include "game/entity/entity_registry.h"
#include "game/entity/unusable/blast_victims.h"
#include "tests/game/entity/trap_fixture.h"
#include "tests/support/fuzz_corpus.h"
#include "tests/support/report_capture.h"

namespace {

using trap_test::TrapVictim;
using trap_test::TrapWorld;

void givePerk(TrapVictim& actor, const char* perk) {
  actor.attributes.perks[static_cast<std::size_t>(Perks::indexOf(perk))] = 1;
}

// The first seed from which the World's generator satisfies wanted: the
// test then seeds the World with it right before the action.
std::uint32_t seedWhere(const std::function<bool(Random&)>& wanted) {
  for (std::uint32_t seed = 1; seed < 100000; ++seed) {
    Random replay(seed);
    if (wanted(replay)) return seed;
  }
  ADD_FAILURE() << "no seed found";
  return 1;
}

// A seed whose skill roll of the chance comes out as wanted (critical
// failures possible, as the tests switch them on).
std::uint32_t rollSeed(const Attributes& roller, std::int32_t chance,
                       const std::function<bool(const SkillRoll&)>& wanted) {
  return seedWhere([&](Random& r) { return wanted(rollSkillCheck(roller, r, true, chance, 0)); });
}

bool criticalFailure(const SkillRoll& roll) { return trap_rules::criticalFailure(roll); }
bool plainSuccess(const SkillRoll& roll) { return (roll.flags & SkillRoll::success) != 0; }
bool plainFailure(const SkillRoll& roll) { return roll.flags == 0; }

TEST(TrapItem, VerbsAndKindsFollowTypeArmingAndClock) {
  struct Case {
    const char* type;
    bool armed;
    std::int64_t detonation;
    const char* verb;
    bool needsTarget, timer, frequency, usable;
  };
  const Case cases[] = {
      {"Pressure Mine", false, -1, "activate", false, false, false, true},
      {"Trigger Mine", false, -1, "setFrequency", false, false, true, true},
      {"Trigger Mine", true, -1, "setFrequency", false, false, false, false},
      {"Item Trap", false, -1, "useOn", true, false, false, true},
      {"Item Trap", true, -1, "useOn", false, false, false, false},
      // A fresh Timer Mine's clock is "never"; a disarmed one's "not set".
      {"Timer Mine", false, -1, "activated", false, true, false, true},
      {"Timer Mine", false, 0, "setTimer", false, true, false, true},
      {"Timer Mine", true, 5000, "activated", false, false, false, false},
      {"Deadboy", false, -1, "activated", false, false, false, false},
  };
  TrapWorld w;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + (c.armed ? " armed" : "") + " " + std::to_string(c.detonation));
    Trap& trap = w.trap(c.type);
    trap.activated = c.armed;
    trap.detonationTime = c.detonation;
    EXPECT_EQ(trap.getUseAction(), String(c.verb));
    EXPECT_EQ(trap.needsUseTarget(), c.needsTarget);
    EXPECT_EQ(trap.hasTimer(), c.timer);
    EXPECT_EQ(trap.hasFrequency(), c.frequency);
    EXPECT_EQ(trap.isUsable(), c.usable);
    EXPECT_TRUE(trap.isTrap());
    EXPECT_TRUE(trap.isSingleUse());
    EXPECT_EQ(trap.getInventoryCategory(), 1);
    EXPECT_EQ(trap.isAlive(), c.armed);
    EXPECT_EQ(trap.isArmed(), c.armed);
  }
  // A disarmed Timer Mine asks for its clock again.
  Trap& timer = w.trap("Timer Mine");
  timer.activated = true;
  timer.disarm();
  EXPECT_EQ(timer.getUseAction(), String("setTimer"));
}

TEST(TrapItem, DamageAnswersAndExplosiveCharge) {
  TrapWorld w;
  Trap& trap = w.trap("Pressure Mine");
  trap.minDamage = 10;
  trap.maxDamage = 25;
  trap.damageRadius = 3.0f;
  TrapVictim& someone = w.actor(1);
  EXPECT_EQ(trap.getMinDamage(someone.handle), 10);
  EXPECT_EQ(trap.getMaxDamage(EntityHandle()), 25);
  EXPECT_EQ(trap.getAverageDamage(), 17);
  EXPECT_FALSE(trap.isExplosive());
  EXPECT_TRUE(trap.isNormalDamage());
  trap.damageBaseType = "explode";
  EXPECT_TRUE(trap.isExplosive());
  trap.skillRoll = 7;
  trap.difficulty = 20;
  EXPECT_EQ(trap.getTargetDifficulty(), 27);
  // (3 x 0.5 + 1) x 25 = 62.5: the charge destroys the trap.
  EXPECT_EQ(trap.getDamageRating(), 62);
  EXPECT_EQ(trap.expendExplosive(), 62);
  EXPECT_NE(trap.destroying, 0);
}

// (min + max) / 2 in integer division, the sum taken without wrapping:
// damages at the ends of the int range (a damaged file) average to a
// damage between them. The AI weighs a held trap's average damage.
TEST(TrapItem, TheAverageOfDamagesAtTheEndsOfTheRangeLiesBetweenThem) {
  struct Case {
    std::int32_t minDamage, maxDamage, average;
  };
  const Case cases[] = {{10, 25, 17},
                        {INT32_MAX, INT32_MAX, INT32_MAX},
                        {INT32_MIN, INT32_MIN, INT32_MIN},
                        {INT32_MIN, INT32_MAX, 0},
                        {INT32_MAX - 1, INT32_MAX, INT32_MAX - 1}};
  TrapWorld w;
  Trap& trap = w.trap("Pressure Mine");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minDamage);
    trap.minDamage = c.minDamage;
    trap.maxDamage = c.maxDamage;
    EXPECT_EQ(trap.getAverageDamage(), c.average);
  }
}

TEST(TrapItem, UsesThatDoNothingOrFailBeforeTheRoll) {
  TrapWorld w;
  TrapVictim& user = w.actor(1);
  TrapVictim& other = w.actor(2, Vec3{30.0f, 0.0f, 30.0f});
  Collectable& crate = w.crate();
  Collectable& carried = w.items.item("carried");  // not on the map
  struct Case {
    const char* type;
    EntityHandle target;
    std::int32_t flags;
    const char* key;
  };
  const Case cases[] = {
      {"Timer Mine", EntityHandle(), 64, ""},
      {"Deadboy", EntityHandle(), 64, ""},
      {"Pressure Mine", other.handle, 64, ""},
      {"Item Trap", other.handle, 64, ""},
      {"Pressure Mine", crate.handle, 64, ""},
      {"Item Trap", EntityHandle(), 64, ""},
      // The user as its own target counts as no target.
      {"Item Trap", user.handle, 64, ""},
      {"Item Trap", carried.handle, 1, "trapCannot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.key);
    Trap& trap = w.trap(c.type);
    const std::uint32_t before = w.world().random.seed();
    const ActionResult result = trap.use(user.handle, c.target);
    EXPECT_EQ(result.flags, c.flags);
    EXPECT_EQ(result.key, String(c.key));
    EXPECT_EQ(result.thing, trap.handle);
    EXPECT_FALSE(trap.activated);
    EXPECT_EQ(trap.owner, user.handle);
    EXPECT_EQ(w.world().random.seed(), before) << "no roll";
  }
}

TEST(TrapItem, LayingOnATrappedTargetMeetsTheEarlierTrap) {
  TrapWorld w;
  TrapVictim& layer = w.actor(1);
  TrapVictim& friendOfLayer = w.actor(3, Vec3{22.0f, 0.0f, 20.0f});
  TrapVictim& enemy = w.actor(2, Vec3{24.0f, 0.0f, 20.0f});
  Collectable& crate = w.crate();
  Trap& first = w.trap("Item Trap");
  first.setTrapOwner(layer.handle, crate.handle);
  ASSERT_TRUE(crate.isTrapped());

  // A friend of the trap's side always notices it: no roll, no blast.
  Trap& second = w.trap("Item Trap");
  const std::uint32_t before = w.world().random.seed();
  ActionResult result = second.use(friendOfLayer.handle, crate.handle);
  EXPECT_EQ(result.flags, 0);
  EXPECT_EQ(result.key, String("trapFound"));
  EXPECT_EQ(w.world().random.seed(), before);
  EXPECT_FALSE(second.activated);
  EXPECT_TRUE(first.activated);

  // An enemy who fails to notice it sets it off; the result has no key.
  w.world().random.setSeed(rollSeed(enemy.attributes, first.skillRoll - first.difficulty, plainFailure));
  Trap& third = w.trap("Item Trap");
  result = third.use(enemy.handle, crate.handle);
  EXPECT_EQ(result.flags, 0);
  EXPECT_TRUE(result.key.isEmpty());
  EXPECT_FALSE(third.activated);
  EXPECT_FALSE(first.activated);
  EXPECT_FALSE(crate.isTrapped());
}

TEST(TrapItem, AnotherTrapWithinTheSpacingRadiusStopsTheLaying) {
  // Spacing radius: (4 + 4) cells x 0.125 = 1 unit round the layer.
  for (const float apart : {0.9f, 1.2f}) {
    SCOPED_TRACE(apart);
    TrapWorld w;
    TrapVictim& user = w.actor(1, Vec3{20.0f, 0.0f, 20.0f});
    w.placedTrap("Pressure Mine", Vec3{20.0f + apart, 0.0f, 20.0f});
    Trap& trap = w.trap("Pressure Mine");
    trap.owner = EntityHandle();
    EXPECT_EQ(trap.canBeUsedBy(user.handle, EntityHandle()), apart > 1.0f);
    EXPECT_EQ(trap.canBeUsedBy(user.handle, user.handle), apart > 1.0f) << "the user as target is the ground";
    const ActionResult result = trap.use(user.handle, EntityHandle());
    EXPECT_EQ(trap.owner, user.handle) << "owner set before the spacing test";
    if (apart < 1.0f) {
      EXPECT_EQ(result.flags, 1);
      EXPECT_EQ(result.key, String("trapCannotLay"));
      EXPECT_FALSE(trap.activated);
    } else {
      EXPECT_TRUE(trap.activated);
    }
  }
}

TEST(TrapItem, LayingRollsMovesToTheFeetAndArms) {
  struct Case {
    const char* name;
    bool demolitionExpert;
    bool unequipFails;
  };
  const Case cases[] = {
      {"margin", false, false},
      {"demolition expert", true, false},
      // The pack is asked next; it does not hold the trap either.
      {"unequip fails", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrapWorld w;
    TrapVictim& user = w.actor(1, Vec3{12.5f, 0.0f, 7.25f});
    user.attributes.skills[Skills::traps] = 60;
    if (c.demolitionExpert) givePerk(user, "demolitionExpert");
    Trap& trap = w.trap("Pressure Mine");
    trap.difficulty = 10;
    if (c.unequipFails) user.unequipAnswer = ActionResult::failure(0x001, "cannotRemove");
    Random replay = w.world().random;
    const SkillRoll roll = rollSkillCheck(user.attributes, replay, false, 50, 0);
    const ActionResult result = trap.use(user.handle, EntityHandle());
    if (c.unequipFails) {
      EXPECT_EQ(result.flags, ActionResult::BadItem);
      EXPECT_FALSE(trap.activated);
      EXPECT_FALSE(trap.isOnMap()) << "still with the user, not also on the map";
      ASSERT_GE(user.calls.size(), 2u);
      EXPECT_EQ(user.calls[user.calls.size() - 2], "unequipItem");
      EXPECT_EQ(user.calls.back(), "removeItem");
      continue;
    }
    EXPECT_EQ(result.flags, 0);
    EXPECT_TRUE(trap.activated);
    EXPECT_TRUE(trap.trapHidden);
    EXPECT_EQ(trap.playerIndex, 1);
    EXPECT_EQ(trap.skillRoll, c.demolitionExpert ? 100 : roll.margin);
    EXPECT_EQ(trap.position, user.position);
    EXPECT_TRUE(trap.isOnMap());
    EXPECT_FALSE(trap.isCollectable()) << "an armed trap on the map cannot be picked up";
    EXPECT_FLOAT_EQ(trap.nextEngineThink(), w.world().tickTime + 0.25f);
  }
}

TEST(TrapItem, ACriticalFailureWhileLayingSetsItOffUnlessCrazyBomber) {
  for (const bool crazy : {false, true}) {
    SCOPED_TRACE(crazy ? "crazyBomber" : "plain");
    TrapWorld w;
    w.world().earlyCampaign = 1;
    TrapVictim& user = w.actor(1);
    if (crazy) givePerk(user, "crazyBomber");
    Trap& trap = w.trap("Pressure Mine");
    trap.difficulty = 200;
    w.world().random.setSeed(rollSeed(user.attributes, -200, criticalFailure));
    const ActionResult result = trap.use(user.handle, EntityHandle());
    if (crazy) {
      EXPECT_EQ(result.flags, 0);
      EXPECT_TRUE(trap.activated);
    } else {
      EXPECT_EQ(result.flags, 2);
      EXPECT_FALSE(trap.activated);
      EXPECT_NE(trap.destroying, 0);
    }
  }
}

// The lowest difficulty (a damaged entity file) makes the easiest trap to
// lay and to set a timer on: the chance is held at the top of the int range
// instead of wrapping round to an impossible one, which failed critically
// and blew the trap up in the user's hands.
TEST(TrapItem, TheLowestDifficultyIsTheEasiestToLayAndSet) {
  for (const char* type : {"Pressure Mine", "Timer Mine"}) {
    SCOPED_TRACE(type);
    TrapWorld w;
    w.world().earlyCampaign = 1;
    w.world().gameTime = 40000;
    TrapVictim& user = w.actor(1);
    user.attributes.skills[Skills::traps] = 60;
    Trap& trap = w.trap(type);
    trap.difficulty = INT32_MIN;
    // A roll of the top chance that passes by 31 or more: an exact timer.
    w.world().random.setSeed(rollSeed(user.attributes, INT32_MAX,
                                      [](const SkillRoll& r) { return plainSuccess(r) && r.margin >= 31; }));
    if (std::string(type) == "Timer Mine") {
      trap.setTimer(user.handle, 10.0f);
      EXPECT_EQ(trap.detonationTime, 50000);
    } else {
      EXPECT_EQ(trap.use(user.handle, EntityHandle()).flags, 0);
    }
    EXPECT_TRUE(trap.activated);
    EXPECT_EQ(trap.destroying, 0);
  }
  // The sum that hits and spots it stays at the top as well.
  TrapWorld w;
  Trap& trap = w.trap("Pressure Mine");
  trap.difficulty = INT32_MAX;
  trap.skillRoll = 7;
  EXPECT_EQ(trap.getTargetDifficulty(), INT32_MAX);
}

TEST(TrapItem, ItemTrapIsLaidOnItsTargetAndDisarmClearsIt) {
  TrapWorld w;
  TrapVictim& user = w.actor(1);
  Collectable& crate = w.crate();
  Trap& trap = w.trap("Item Trap");
  ASSERT_TRUE(trap.canBeUsedBy(user.handle, crate.handle));
  const ActionResult result = trap.use(user.handle, crate.handle);
  EXPECT_EQ(result.flags & 1, 0);
  EXPECT_EQ(crate.trap, trap.handle);
  EXPECT_EQ(trap.holder, crate.handle);
  trap.disarm();
  EXPECT_TRUE(crate.trap.isNull());
  EXPECT_TRUE(trap.holder.isNull());
  EXPECT_EQ(trap.owner, user.handle) << "the owner stays";
  EXPECT_EQ(trap.skillRoll, 0);
  EXPECT_FALSE(trap.trapHidden);
  EXPECT_EQ(trap.detonationTime, 0);
}

// An item trap lying on the map used where it lies (an actor's direct use
// names it as its own target) is not laid on itself: it would hold itself
// as its own trap, armed on the ground where no item trap belongs.
TEST(TrapItem, AnItemTrapIsNotLaidOnItself) {
  TrapWorld w;
  TrapVictim& user = w.actor(1);
  Trap& trap = w.placedTrap("Item Trap", Vec3{21.0f, 0.0f, 20.0f});
  EXPECT_FALSE(trap.canBeUsedBy(user.handle, trap.handle));
  const std::uint32_t before = w.world().random.seed();
  const ActionResult result = trap.use(user.handle, trap.handle);
  EXPECT_EQ(result.flags, ActionResult::DoesNothing);
  EXPECT_FALSE(trap.activated);
  EXPECT_TRUE(trap.trap.isNull());
  EXPECT_TRUE(trap.isOnMap());
  EXPECT_EQ(w.world().random.seed(), before) << "no roll";
}

// Arming and disarming change what the map shows: the trap takes the next
// frame's stamp, the one the screens compare, whatever the tick count.
TEST(TrapItem, ArmingAndDisarmingStampTheNextFrame) {
  TrapWorld w;
  w.world().tickCount = 70;
  w.world().frameCount = 12;
  TrapVictim& user = w.actor(1);
  Trap& trap = w.trap("Timer Mine");
  trap.setTrapOwner(user.handle, EntityHandle());
  EXPECT_EQ(trap.changeStamp, 13);
  w.world().frameCount = 20;
  trap.disarm();
  EXPECT_EQ(trap.changeStamp, 21);
}

// A trap carried by something that another trap is laid on (an armed
// Timer Mine put into a booby-trapped chest) leaves that other trap where
// it is when it is disarmed or goes off: the chest stays trapped.
TEST(TrapItem, DisarmingACarriedTrapLeavesTheTrapLaidOnItsHolder) {
  for (const bool blast : {false, true}) {
    SCOPED_TRACE(blast ? "goes off" : "disarmed");
    TrapWorld w;
    TrapVictim& user = w.actor(1);
    Collectable& chest = w.crate();
    Trap& laid = w.trap("Item Trap");
    ASSERT_EQ(laid.use(user.handle, chest.handle).flags & 1, 0);
    ASSERT_EQ(chest.trap, laid.handle);
    Trap& timer = w.trap("Timer Mine");
    timer.setTrapOwner(user.handle, user.handle);
    // Put into the chest while its clock runs.
    timer.onAddedToInventory(chest.handle);
    ASSERT_TRUE(timer.activated);
    timer.setActivated(blast);
    EXPECT_FALSE(timer.activated);
    EXPECT_EQ(chest.trap, laid.handle);
    EXPECT_TRUE(laid.activated);
    EXPECT_EQ(laid.holder, chest.handle);
  }
}

TEST(TrapItem, TimerAccuracyFollowsTheMargin) {
  // chance = trunc(traps x 1.5) - difficulty = trunc(21 x 1.5) - 5 = 26.
  struct Case {
    const char* name;
    std::function<bool(const SkillRoll&)> roll;
    bool demolitionExpert;
  };
  const Case cases[] = {
      {"success, margin 31 or more: exact", [](const SkillRoll& r) { return r.margin >= 31; }, false},
      {"success below 31: +-20 %",
       [](const SkillRoll& r) { return plainSuccess(r) && r.margin < 31 && r.margin >= 0; }, false},
      {"failure: +-90 %", plainFailure, false},
      {"failure, demolition expert: exact", plainFailure, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrapWorld w;
    w.world().gameTime = 40000;
    TrapVictim& user = w.actor(1);
    user.attributes.skills[Skills::traps] = 21;
    if (c.demolitionExpert) givePerk(user, "demolitionExpert");
    Trap& trap = w.trap("Timer Mine");
    trap.difficulty = 5;
    // A margin of 31 takes a chance above it; this case raises the skill.
    if (std::string(c.name).find("31 or more") != std::string::npos)
      user.attributes.skills[Skills::traps] = 80;
    const std::int32_t chance = static_cast<std::int32_t>(std::trunc(
                                    static_cast<float>(user.attributes.skills[Skills::traps]) * 1.5f)) -
                                5;
    const std::uint32_t seed = rollSeed(user.attributes, chance, c.roll);
    Random replay(seed);
    const SkillRoll roll = rollSkillCheck(user.attributes, replay, true, chance, 0);
    float factor = 1.0f;
    if (!c.demolitionExpert && roll.margin < 31) {
      const float spread = plainSuccess(roll) ? 0.2f : 0.9f;
      factor = 1.0f + replay.range(-spread, spread);
    }
    w.world().random.setSeed(seed);
    trap.setTimer(user.handle, 90.0f);
    EXPECT_EQ(trap.detonationTime, 40000 + static_cast<std::int64_t>(std::trunc(factor * 90.0f * 1000.0f)));
    EXPECT_EQ(trap.nextGameThink(), trap.detonationTime);
    EXPECT_TRUE(trap.activated);
    EXPECT_EQ(w.world().random.seed(), replay.seed()) << "draw count";
    if (std::string(c.name).find("exact") != std::string::npos) {
      EXPECT_EQ(trap.detonationTime, 130000);
    }

    // The game think waits until the clock is strictly past the time.
    w.world().gameTime = trap.detonationTime;
    trap.gameThink();
    EXPECT_TRUE(trap.activated);
    EXPECT_EQ(trap.nextGameThink(), trap.detonationTime);
    w.world().gameTime = trap.detonationTime + 1;
    trap.gameThink();
    EXPECT_FALSE(trap.activated);
  }
}

TEST(TrapItem, ATimeBelowNoneRunsOutAtOnce) {
  // A SetTrapTimer command from a damaged or hostile peer may carry any
  // number: a time below none set the clock before the game time, at or
  // below 0 early in a game, where the mine stayed armed and never went off.
  struct Case {
    std::int64_t gameTime;
    float seconds;
    std::int64_t detonation;
  };
  const Case cases[] = {{40000, -50.0f, 40000}, {40000, -40.0f, 40000}, {0, 0.0f, 1}, {0, -3.0f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    TrapWorld w;
    w.world().gameTime = c.gameTime;
    TrapVictim& user = w.actor(1);
    user.attributes.skills[Skills::traps] = 80;
    givePerk(user, "demolitionExpert");
    Trap& trap = w.trap("Timer Mine");
    trap.setTimer(user.handle, c.seconds);
    ASSERT_TRUE(trap.activated);
    EXPECT_EQ(trap.detonationTime, c.detonation);
    EXPECT_EQ(trap.nextGameThink(), c.detonation);
    w.world().gameTime = c.detonation + 1;
    trap.gameThink();
    EXPECT_FALSE(trap.activated) << "gone off";
  }
}

// A ticking mine stays in its setter's pack, where a second SetTrapTimer
// command (sent twice, or by a hostile peer) reached it: the clock was set
// again with a new roll, so a mine about to go off could be put off for
// ever, or blow up in the hands of whoever set it.
TEST(TrapItem, ATickingMinesClockIsNotSetAgain) {
  TrapWorld w;
  w.world().gameTime = 40000;
  TrapVictim& user = w.actor(1);
  user.attributes.skills[Skills::traps] = 80;
  givePerk(user, "demolitionExpert");
  Trap& trap = w.trap("Timer Mine");
  trap.setTimer(user.handle, 5.0f);
  ASSERT_TRUE(trap.activated);
  ASSERT_EQ(trap.detonationTime, 45000);

  TrapVictim& other = w.actor(2, Vec3{30.0f, 0.0f, 30.0f});
  other.attributes.skills[Skills::traps] = 80;
  const std::uint32_t before = w.world().random.seed();
  trap.setTimer(other.handle, 3600.0f);
  EXPECT_EQ(trap.detonationTime, 45000);
  EXPECT_EQ(trap.nextGameThink(), 45000);
  EXPECT_EQ(trap.owner, user.handle);
  EXPECT_EQ(trap.playerIndex, 1);
  EXPECT_EQ(w.world().random.seed(), before) << "no roll";
  w.world().gameTime = 45001;
  trap.gameThink();
  EXPECT_FALSE(trap.activated) << "gone off on the first clock";
}

TEST(TrapItem, TimerCriticalFailureBlowsUpAtTheUsersFeet) {
  for (const bool crazy : {false, true}) {
    SCOPED_TRACE(crazy);
    TrapWorld w;
    w.world().earlyCampaign = 1;
    TrapVictim& user = w.actor(1, Vec3{33.0f, 0.0f, 9.0f});
    if (crazy) givePerk(user, "crazyBomber");
    Trap& trap = w.trap("Timer Mine");
    trap.difficulty = 300;
    w.world().random.setSeed(rollSeed(user.attributes, -300, criticalFailure));
    trap.setTimer(user.handle, 10.0f);
    if (crazy) {
      EXPECT_TRUE(trap.activated);
      EXPECT_GT(trap.detonationTime, 0);
    } else {
      EXPECT_EQ(trap.position, user.position);
      EXPECT_NE(trap.destroying, 0);
      EXPECT_FALSE(trap.activated);
    }
  }
}

// A timer set on a mine in the pack whose clock slips puts the mine down
// at the user's feet and out of the pack: an actor answers letting go of an
// item that is in no hand with success, and the mine was left listed in
// the pack as well as filed on the map, where a reusable one stayed after
// its blast and could be picked up a second time.
TEST(TrapItem, ATimerThatSlipsInThePackTakesTheMineOutOfThePack) {
  TrapWorld w;
  w.world().earlyCampaign = 1;
  TrapVictim& user = w.actor(1, Vec3{33.0f, 0.0f, 9.0f});
  Trap& made = w.trap("Timer Mine");
  made.reusable = true;
  made.difficulty = 300;
  Trap& trap = w.packed(user, made);
  w.world().random.setSeed(rollSeed(user.attributes, -300, criticalFailure));
  trap.setTimer(user.handle, 10.0f);
  // The pack gives up the mine (as a copy of the listed stack): nothing of
  // it is left in the pack, and one mine, gone off, lies at the feet.
  for (EntityHandle item : user.getItems()) EXPECT_FALSE(item.get()->isTrap());
  std::vector<Trap*> onMap;
  for (MapObjectCore* object : searchSphere(user.position, 0.5f, &user).results)
    if (auto* found = dynamic_cast<Trap*>(MapEntity::fromObject(object))) onMap.push_back(found);
  ASSERT_EQ(onMap.size(), 1u);
  EXPECT_FALSE(onMap[0]->activated) << "gone off";
  EXPECT_EQ(onMap[0]->destroying, 0);
  EXPECT_EQ(onMap[0]->position, user.position);
  EXPECT_EQ(onMap[0]->owner, user.handle);
}

// A mine is laid or set one at a time: the rest of the stack it came from
// stays with the user, unarmed, instead of going off with it as one.
TEST(TrapItem, LayingOrSettingATimerArmsOneItemOfAStack) {
  for (const bool timer : {false, true}) {
    SCOPED_TRACE(timer ? "timer" : "laying");
    TrapWorld w;
    TrapVictim& user = w.actor(1);
    user.attributes.skills[Skills::traps] = 80;
    givePerk(user, "demolitionExpert");
    Trap& trap = w.trap(timer ? "Timer Mine" : "Pressure Mine");
    trap.count = 3;
    if (timer) {
      trap.setTimer(user.handle, 20.0f);
    } else {
      EXPECT_EQ(trap.use(user.handle, EntityHandle()).flags, 0);
    }
    EXPECT_TRUE(trap.activated);
    EXPECT_EQ(trap.count, 1);
    EntityHandleList items = user.getItems();
    ASSERT_EQ(items.size(), 1u);
    Entity& rest = *items.front().get();
    EXPECT_EQ(rest.getCount(), 2);
    EXPECT_FALSE(rest.isArmed());
    EXPECT_EQ(rest.itemType, trap.itemType);
  }
}

// A stack that is armed as one (a mission's placement) lends none of its
// arming to a part taken off it: that would be a second mine from one.
TEST(TrapItem, APartSplitOffAnArmedStackIsNotArmed) {
  for (const char* type : {"Pressure Mine", "Timer Mine", "Trigger Mine"}) {
    SCOPED_TRACE(type);
    TrapWorld w;
    w.world().gameTime = 5000;
    TrapVictim& layer = w.actor(1);
    Trap& laid = w.placedTrap(type, Vec3{30.0f, 0.0f, 30.0f});
    laid.count = 3;
    laid.setTrapOwner(layer.handle, EntityHandle());
    laid.detonationTime = 9000;
    laid.setNextGameThink(9000);
    EntityHandle part = laid.split(1);
    ASSERT_TRUE(part.isValid());
    ASSERT_NE(part, laid.handle);
    EXPECT_EQ(laid.count, 2);
    EXPECT_TRUE(laid.activated);
    EXPECT_EQ(laid.detonationTime, 9000);
    auto& piece = static_cast<Trap&>(*part.get());
    EXPECT_FALSE(piece.activated);
    EXPECT_LE(piece.detonationTime, 0);
    EXPECT_EQ(piece.count, 1);
    w.world().gameTime = 10000;
    piece.gameThink();
    EXPECT_EQ(piece.destroying, 0) << "the part does not go off";
    for (const EntityHandle& mine : w.world().triggerMines) EXPECT_NE(mine, part);
  }
}

TEST(TrapItem, FrequencyIsAWholeNumberAndWrongKindsReport) {
  TrapWorld w;
  TrapVictim& user = w.actor(1);
  Trap& mine = w.trap("Trigger Mine");
  mine.setCounter(user.handle, 7);
  EXPECT_EQ(mine.frequency, 7.0f);
  mine.frequency = 2.9f;
  EXPECT_EQ(mine.getFrequency(), 2);
  mine.frequency = -3.7f;
  EXPECT_EQ(mine.getFrequency(), -3);

  ReportCapture warnings;
  Trap& pressure = w.trap("Pressure Mine");
  pressure.setCounter(user.handle, 5);
  EXPECT_EQ(pressure.frequency, 0.0f);
  EXPECT_EQ(warnings.countContaining("set counter on wrong mine type"), 1u);
  const std::uint32_t before = w.world().random.seed();
  mine.setTimer(user.handle, 30.0f);
  EXPECT_EQ(warnings.countContaining("set timer on wrong mine type"), 1u);
  EXPECT_FALSE(mine.activated);
  EXPECT_EQ(w.world().random.seed(), before);
}

TEST(TrapItem, DeadboyArmsInTheHandAndGoesOffFromADeadHand) {
  for (const bool dead : {false, true}) {
    SCOPED_TRACE(dead ? "dead owner" : "living owner");
    TrapWorld w;
    TrapVictim& holder = w.actor(1, Vec3{15.0f, 0.0f, 16.0f});
    Trap& trap = w.trap("Deadboy");
    trap.onEquip(holder.handle, 0);
    EXPECT_TRUE(trap.activated);
    EXPECT_EQ(trap.owner, holder.handle);
    EXPECT_EQ(trap.holder, holder.handle);
    EXPECT_EQ(trap.playerIndex, 1);
    if (dead) holder.hitPoints = 0;
    trap.onUnequip(holder.handle);
    EXPECT_FALSE(trap.activated);
    EXPECT_TRUE(trap.holder.isNull());
    if (dead) {
      EXPECT_EQ(trap.position, holder.position);
      EXPECT_NE(trap.destroying, 0);
    } else {
      EXPECT_EQ(trap.destroying, 0);
    }
  }
  // Any other trap only learns who holds it.
  TrapWorld w;
  TrapVictim& holder = w.actor(1);
  Trap& mine = w.trap("Pressure Mine");
  mine.onEquip(holder.handle, 1);
  EXPECT_FALSE(mine.activated);
  EXPECT_EQ(mine.holder, holder.handle);
  mine.onAddedToInventory(holder.handle);
  mine.onRemovedFromInventory(holder.handle);
  EXPECT_TRUE(mine.holder.isNull());
}

// A reusable dead-man's switch that leaves a dead hand goes off where the
// body lies but is not put down on the map as well: the hand's item goes
// on to the pack or the ground, and a second copy on the map could be
// picked up beside it.
TEST(TrapItem, AReusableDeadboyFromADeadHandIsNotAlsoPutOnTheMap) {
  TrapWorld w;
  TrapVictim& holder = w.actor(1, Vec3{15.0f, 0.0f, 16.0f});
  Trap& trap = w.trap("Deadboy");
  trap.reusable = true;
  trap.onEquip(holder.handle, 0);
  ASSERT_TRUE(trap.activated);
  holder.hitPoints = 0;
  trap.onUnequip(holder.handle);
  EXPECT_FALSE(trap.activated);
  EXPECT_EQ(trap.destroying, 0);
  EXPECT_EQ(trap.position, holder.position);
  EXPECT_FALSE(trap.isOnMap());
}

TEST(TrapItem, SwitchedOnItGoesOffSwitchedOffItDisarms) {
  TrapWorld w;
  TrapVictim& user = w.actor(1);
  Trap& idle = w.trap("Pressure Mine");
  idle.setActivated(true);
  EXPECT_EQ(idle.destroying, 0) << "an unarmed trap ignores the switch";
  Trap& off = w.trap("Trigger Mine");
  off.setTrapOwner(user.handle, EntityHandle());
  EXPECT_EQ(w.world().triggerMines.size(), 1u);
  off.setActivated(false);
  EXPECT_FALSE(off.activated);
  EXPECT_TRUE(w.world().triggerMines.empty());
  Trap& on = w.trap("Pressure Mine");
  on.setTrapOwner(user.handle, EntityHandle());
  on.setActivated(true);
  EXPECT_NE(on.destroying, 0);
}

TEST(TrapItem, LoadingFallsBackToAttachedReportsMisplacementAndRearms) {
  TrapWorld w;
  TrapVictim& owner = w.actor(1);
  Collectable& crate = w.crate();
  ReportCapture warnings;

  // A Pressure Mine carried by an item: reported, left as it is.
  Trap& misplaced = w.trap("Pressure Mine");
  crate.displayName = "Crate";
  misplaced.attached = crate.handle;
  misplaced.postLoad();
  EXPECT_EQ(misplaced.holder, crate.handle);
  EXPECT_EQ(warnings.countContaining("Trap type Pressure Mine should not be placed on Crate"), 1u);
  EXPECT_FALSE(misplaced.activated);

  // An armed Trigger Mine is back on the World's list, once.
  Trap& trigger = w.placedTrap("Trigger Mine", Vec3{40.0f, 0.0f, 40.0f});
  trigger.activated = true;
  trigger.owner = owner.handle;
  trigger.postLoad();
  trigger.postLoad();
  EXPECT_EQ(w.world().triggerMines.size(), 1u);
  EXPECT_EQ(trigger.playerIndex, 1);

  // An armed Item Trap is laid on its holder again; the holder's own
  // re-arming keeps the owner.
  Trap& item = w.trap("Item Trap");
  item.activated = true;
  item.owner = owner.handle;
  item.holder = crate.handle;
  item.postLoad();
  EXPECT_EQ(crate.trap, item.handle);
  crate.postLoad();
  EXPECT_EQ(item.owner, owner.handle);
  EXPECT_EQ(warnings.countContaining("should not be placed"), 1u);
}

// A trap the squad has spotted stays in sight across a saved game, whether
// the trap or the item it is laid on is loaded first; an armed trap placed
// in a mission starts hidden whatever the mission says.
TEST(TrapItem, ASpottedTrapStaysSpottedAcrossASavedGame) {
  TrapWorld w;
  TrapVictim& owner = w.actor(2);
  struct Case {
    const char* type;
    bool savedGame;
    bool spotted;
    bool hiddenAfter;
  };
  const Case cases[] = {
      {"Pressure Mine", true, true, false}, {"Pressure Mine", true, false, true},
      {"Pressure Mine", false, true, true}, {"Pressure Mine", false, false, true},
      {"Item Trap", true, true, false},     {"Item Trap", true, false, true},
      {"Item Trap", false, true, true},
  };
  for (const Case& c : cases) {
    for (const bool holderFirst : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.type << ", saved game " << c.savedGame << ", spotted " << c.spotted
                                      << ", holder loaded first " << holderFirst);
      const bool itemTrap = String(c.type) == "Item Trap";
      Collectable& crate = w.crate();
      Trap& trap = w.placedTrap(c.type, Vec3{40.0f, 0.0f, 40.0f});
      trap.setTrapOwner(owner.handle, itemTrap ? crate.handle : EntityHandle());
      if (c.spotted) trap.trapHidden = false;
      const SavedGameScope form(c.savedGame);
      const std::string bytes = item_test::taggedBytes(trap);
      Trap& loaded = w.trap(c.type);
      ASSERT_TRUE(item_test::readTagged(loaded, bytes));
      if (itemTrap) {
        loaded.holder = crate.handle;
        crate.trap = loaded.handle;
      }
      if (holderFirst) crate.postLoad();
      loaded.postLoad();
      if (!holderFirst) crate.postLoad();
      EXPECT_TRUE(loaded.activated);
      EXPECT_EQ(loaded.trapHidden, c.hiddenAfter);
      for (Entity* made :
           {static_cast<Entity*>(&crate), static_cast<Entity*>(&trap), static_cast<Entity*>(&loaded)})
        made->destroy();
    }
  }
}

// ---- The entity-file fields.

TEST(TrapItem, EveryKindRoundTripsThroughItsEntityFile) {
  TrapWorld w;
  for (const String& type : Trap::trapTypeChoices()) {
    SCOPED_TRACE(type.text());
    Trap& trap = w.trap(type.text());
    trap.reusable = true;
    trap.difficulty = 35;
    trap.frequency = 12.0f;
    trap.damageRadius = 2.5f;
    trap.criticalChance = 9;
    trap.minDamage = 4;
    trap.maxDamage = 40;
    trap.impactFx = "sprites/impactfx/Explosion.spr";
    trap.damageBaseType = "explode";
    trap.damageSpecialType = "knockover";
    trap.detonationTime = 0x123456789LL;
    trap.activated = true;
    trap.trapHidden = true;
    trap.skillRoll = 17;
    const std::string bytes = item_test::itemFileBytes(trap.handle);
    // The default kind is left out.
    EXPECT_EQ(item_test::hasRecord(bytes, "Trap Type"), type != "Pressure Mine");
    EXPECT_TRUE(item_test::hasRecord(bytes, "Impact FX"));
    EXPECT_TRUE(item_test::hasRecord(bytes, "Detonation TimeLo"));
    EXPECT_TRUE(item_test::hasRecord(bytes, "Detonation TimeHi"));
    auto* back = dynamic_cast<Trap*>(item_test::readItemFile(bytes).get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->itemType, type);
    EXPECT_TRUE(back->reusable);
    EXPECT_EQ(back->difficulty, 35);
    EXPECT_EQ(back->frequency, 12.0f);
    EXPECT_EQ(back->damageRadius, 2.5f);
    EXPECT_EQ(back->criticalChance, 9);
    EXPECT_EQ(back->minDamage, 4);
    EXPECT_EQ(back->maxDamage, 40);
    EXPECT_EQ(back->impactFx, trap.impactFx);
    EXPECT_EQ(back->damageBaseType, String("explode"));
    EXPECT_EQ(back->damageSpecialType, String("knockover"));
    EXPECT_EQ(back->detonationTime, 0x123456789LL);
    EXPECT_TRUE(back->activated);
    EXPECT_TRUE(back->trapHidden);
    EXPECT_EQ(back->skillRoll, 17);
  }
}

TEST(TrapItem, StreamDefaultsDifferFromTheNewTrapsAndTheDelayStartsTheClock) {
  TrapWorld w;
  Trap& fresh = w.trap("Pressure Mine");
  EXPECT_EQ(fresh.damageRadius, 1.5f);
  EXPECT_EQ(fresh.criticalChance, 3);
  EXPECT_EQ(fresh.minDamage, 1);
  EXPECT_EQ(fresh.detonationTime, -1);
  EXPECT_EQ(fresh.internalName, String("Unnamed Trap"));
  // The values equal to the stream's defaults are left out, and a missing
  // key reads the stream's default.
  fresh.damageRadius = 0.5f;
  fresh.criticalChance = 0;
  fresh.minDamage = 0;
  fresh.maxDamage = 0;
  fresh.detonationTime = 0;
  const std::string bytes = item_test::taggedBytes(fresh);
  for (const char* key :
       {"Damage Radius", "Critical Chance", "Min Damage", "Max Damage", "Detonation TimeLo"})
    EXPECT_FALSE(item_test::hasRecord(bytes, key)) << key;
  Trap& read = w.trap("Pressure Mine");
  ASSERT_TRUE(item_test::readTagged(read, bytes));
  EXPECT_EQ(read.damageRadius, 0.5f);
  EXPECT_EQ(read.criticalChance, 0);
  EXPECT_EQ(read.maxDamage, 0);
  EXPECT_EQ(read.detonationTime, 0);

  // "Detonation Delay" is written as 0 and, read above 0, sets the clock.
  w.world().gameTime = 5000;
  Trap& delayed = w.trap("Timer Mine");
  delayed.activated = true;
  EXPECT_FALSE(item_test::hasRecord(item_test::taggedBytes(delayed), "Detonation Delay"));
  struct DelayRecord : EntityStreamStruct {
    float delay = 2.5f;
    void stream(EntityStream& s) override { s.realField("Detonation Delay", delay, 0.0f, 2); }
  } record;
  Trap& reader = w.trap("Timer Mine");
  ASSERT_TRUE(item_test::readTagged(reader, item_test::taggedBytes(record)));
  EXPECT_EQ(reader.detonationTime, 7500);
}

// A delay too long to count in milliseconds, or one that runs past the end
// of a late clock, sets the clock's last millisecond: the trap never goes
// off by itself, and goes off at once no more.
TEST(TrapItem, ADelayPastTheClocksEndHoldsAtTheLastMillisecond) {
  constexpr std::int64_t last = std::numeric_limits<std::int64_t>::max();
  struct Case {
    float delay;
    std::int64_t now;
    std::int64_t expected;
  };
  const Case cases[] = {
      {std::numeric_limits<float>::infinity(), 5000, last},
      {1e30f, 5000, last},
      {9.3e15f, 5000, last},
      {2.5f, last - 1000, last},
      {2.5f, last - 3000, last - 500},
  };
  for (const Case& c : cases) {
    TrapWorld w;
    w.world().gameTime = c.now;
    // A placement of a sound Timer Mine, as a mission holds it: the trap's
    // fields (its kind and its blast) and the delay beside them.
    Trap& placed = w.trap("Timer Mine");
    placed.damageRadius = 2.5f;
    placed.maxDamage = 30;
    placed.detonationTime = 0;
    struct DelayRecord : EntityStreamStruct {
      Trap* trap = nullptr;
      float delay = 0.0f;
      void stream(EntityStream& s) override {
        trap->stream(s);
        s.realField("Detonation Delay", delay, 0.0f, 2);
      }
    } record;
    record.trap = &placed;
    record.delay = c.delay;
    Trap& reader = w.trap("Timer Mine");
    ASSERT_TRUE(item_test::readTagged(reader, item_test::taggedBytes(record)));
    EXPECT_EQ(reader.detonationTime, c.expected) << c.delay << " at " << c.now;
  }
}

// A trap file that leaves the trap doing nothing, or nothing it was meant
// to, is warned of as it is read in, naming the trap and the value: a kind
// none of the five (laid, it never goes off by itself), a blast whose
// radius or greatest damage is not above 0 (a file without its damage
// keys reads 0), and a placement's delay below nothing (no clock starts).
// What the trap does is unchanged.
TEST(TrapItem, AFileLeavingTheTrapHarmlessIsWarnedOfAsItIsReadIn) {
  struct Case {
    const char* name;
    const char* type;
    float radius;
    std::int32_t maxDamage;
    float delay;
    const char* warning;
  };
  const Case cases[] = {
      {"sound", "Timer Mine", 2.5f, 30, 4.0f, nullptr},
      {"misspelt kind", "Pressure mines", 2.5f, 30, 0.0f,
       "kind Pressure mines (its \"Item Type\", read after \"Trap Type\") is none of the five"},
      {"no damage", "Pressure Mine", 2.5f, 0, 0.0f, "Max Damage 0: its blast hurts nobody"},
      {"damage below nothing", "Trigger Mine", 2.5f, -4, 0.0f, "Max Damage -4: its blast hurts nobody"},
      {"no radius", "Item Trap", 0.0f, 30, 0.0f, "Damage Radius 0 or Max Damage 30"},
      {"radius no number", "Deadboy", std::numeric_limits<float>::quiet_NaN(), 30, 0.0f, "Damage Radius nan"},
      {"delay below nothing", "Timer Mine", 2.5f, 30, -4.0f, "Detonation Delay -4 is below nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrapWorld w;
    w.world().gameTime = 5000;
    Trap& made = w.trap(c.type);
    made.displayName = "Bad Mine";
    made.damageRadius = c.radius;
    made.maxDamage = c.maxDamage;
    made.minDamage = 0;
    made.detonationTime = 0;
    // The delay is a placement's alone, never written by the trap: the
    // placement's record carries it beside the trap's fields.
    struct Placement : EntityStreamStruct {
      Trap* trap = nullptr;
      float delay = 0.0f;
      void stream(EntityStream& s) override {
        trap->stream(s);
        s.realField("Detonation Delay", delay, 0.0f, 2);
      }
    } placement;
    placement.trap = &made;
    placement.delay = c.delay;
    const std::string bytes = item_test::taggedBytes(placement);
    Trap& back = w.trap("Pressure Mine");
    ReportCapture warnings;
    ASSERT_TRUE(item_test::readTagged(back, bytes));
    const std::size_t total = warnings.countContaining("Trap Bad Mine: ");
    if (c.warning == nullptr) {
      EXPECT_EQ(total, 0u);
      EXPECT_EQ(back.detonationTime, 9000);
      continue;
    }
    EXPECT_EQ(warnings.countContaining(c.warning), 1u);
    EXPECT_EQ(total, 1u);
    // What the trap does is the file's.
    EXPECT_EQ(back.itemType, String(c.type));
    EXPECT_EQ(back.maxDamage, c.maxDamage);
    EXPECT_EQ(back.detonationTime, 0);
  }
}

}  // namespace

// ---- The seeds of the fuzz target trap_stream: a byte (bit 0: a trigger,
// bit 1: read as the override), then what the writer makes of the record.
// Kept in step with the writer here, written anew with KEZ_WRITE_CORPUS=1.

namespace {

TEST(TrapStreamSeeds, TheCorpusHoldsTheWritersBytes) {
  TrapWorld w;
  TrapVictim& owner = w.actor(1);
  Collectable& crate = w.crate();
  std::vector<std::pair<std::string, std::string>> seeds;
  const auto add = [&](const char* name, char kind, EntityStreamStruct& record) {
    seeds.emplace_back(name, std::string(1, kind) + item_test::taggedBytes(record));
  };
  Trap& fresh = w.trap("Pressure Mine");
  add("pressure_fresh", '\0', fresh);
  Trap& pressure = w.placedTrap("Pressure Mine", Vec3{30.0f, 0.0f, 30.0f});
  pressure.minDamage = 20;
  pressure.maxDamage = 60;
  pressure.damageRadius = 3.0f;
  pressure.damageBaseType = "explode";
  pressure.impactFx = "sprites/impactfx/Explosion.spr";
  pressure.setTrapOwner(owner.handle, EntityHandle());
  add("pressure_armed", '\0', pressure);
  Trap& timer = w.trap("Timer Mine");
  timer.detonationTime = 123456789012LL;
  timer.activated = true;
  add("timer_running", '\0', timer);
  Trap& trigger = w.placedTrap("Trigger Mine", Vec3{40.0f, 0.0f, 30.0f});
  trigger.frequency = 7.0f;
  trigger.difficulty = 30;
  trigger.setTrapOwner(owner.handle, EntityHandle());
  add("trigger_armed", '\0', trigger);
  add("trigger_armed_override", '\2', trigger);
  // Difficulties and margins at the ends of the int range (damaged files).
  Trap& easiest = w.placedTrap("Trigger Mine", Vec3{50.0f, 0.0f, 30.0f});
  easiest.difficulty = INT32_MIN;
  easiest.setTrapOwner(owner.handle, EntityHandle());
  add("trigger_armed_easiest", '\0', easiest);
  Trap& hardest = w.placedTrap("Pressure Mine", Vec3{60.0f, 0.0f, 30.0f});
  hardest.setTrapOwner(owner.handle, EntityHandle());
  hardest.difficulty = INT32_MAX;
  hardest.skillRoll = INT32_MAX;
  hardest.minDamage = INT32_MAX;
  hardest.maxDamage = INT32_MAX;
  hardest.criticalChance = INT32_MIN;
  add("pressure_armed_hardest", '\0', hardest);
  Trap& item = w.trap("Item Trap");
  item.reusable = true;
  item.setTrapOwner(owner.handle, crate.handle);
  add("item_trap_laid", '\0', item);
  Trap& deadboy = w.trap("Deadboy");
  deadboy.onEquip(owner.handle, 0);
  add("deadboy_held", '\0', deadboy);
  auto* remote = static_cast<TrapTrigger*>(TrapTrigger::classType.create(true));
  add("remote_trigger", '\1', *remote);
  fuzz_corpus::expectStoredSeeds("trap_stream", seeds);
}

}  // namespace

namespace {

// A copy of an item with a trap laid on it carries a copy of the trap, laid
// on the copy: it knows what it guards and who laid it, so that disarming
// it frees the copy and its blast is credited to the one who laid it. The
// trap on the source stays the source's.
TEST(Trap, ACopyOfATrappedItemCarriesItsOwnTrapLaidOnTheCopy) {
  TrapWorld w;
  TrapVictim& layer = w.actor(1);
  Collectable& crate = w.crate();
  Trap& laid = w.trap("Item Trap");
  laid.setTrapOwner(layer.handle, crate.handle);
  ASSERT_EQ(crate.trap, laid.handle);

  EntityHandle copy = cloneEntity(crate);
  ASSERT_TRUE(copy.isValid());
  Entity& copied = *copy.get();
  ASSERT_TRUE(copied.trap.isValid());
  ASSERT_NE(copied.trap, laid.handle);
  auto& copiedTrap = static_cast<Trap&>(*copied.trap.get());
  EXPECT_TRUE(copiedTrap.activated);
  EXPECT_EQ(copiedTrap.holder, copy);
  EXPECT_EQ(copiedTrap.owner, layer.handle);
  EXPECT_EQ(laid.holder, crate.handle);
  EXPECT_EQ(crate.trap, laid.handle);

  // Disarmed, the copy's trap lets the copy go, and only the copy.
  copiedTrap.disarm();
  EXPECT_FALSE(copied.isTrapped());
  EXPECT_TRUE(crate.isTrapped());
}

}  // namespace
