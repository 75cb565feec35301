// Healing from the patient's side: which skills it takes, the bounds of
// first aid and doctoring (from the healing formulas), refusals that keep
// the item's uses, bandaging, waking, experience, critical failures, and
// the hourly natural healing. The healer's roll is foreseen on a copy of
// the World's generator with the rules' own roll. The last tests take the
// damage and the death through the actor's own combat.

#include <gtest/gtest.h>

#include <limits>

#include "engine/math/random.h"
#include "game/core/skill_roll.h"
#include "tests/game/core/combat_fixture.h"
#include "tests/game/entity/actor_care_fixture.h"
#include "tests/game/entity/actor_combat_fixture.h"
#include "tests/support/report_capture.h"

namespace {

using namespace care_test;

struct Roll {
  bool success;
  bool critical;
};

// The healer's roll as the heal will draw it from the generator now.
Roll foreseeRoll(World& world, Actor& healer, std::int32_t skill, Random* after = nullptr) {
  Random copy = world.random;
  const SkillRoll roll = rollSkillCheck(healer.attributes.effective, copy, world.earlyCampaign != 0, skill,
                                        healer.attributes.effective.derived[Derived::criticalChance]);
  if (after != nullptr) *after = copy;
  return {(roll.flags & SkillRoll::success) != 0, (roll.flags & SkillRoll::critical) != 0};
}

class HealingTest : public ::testing::Test {
 protected:
  HealingTest() : patient(careActor(w)), healer(careActor(w, Vec3{11.0f, 0.0f, 10.0f})) {
    setEffective(healer, &Attributes::derived, Derived::criticalChance, 5);
    // The punch and kick files the race table names, as the game's data
    // has them: an actor rebuilding its bare-handed attacks reads them.
    w.writeUnarmedWeapons();
  }
  void wound(std::int32_t hitPoints) {
    patient.status.hitPoints = hitPoints;
    patient.status.bandageLevel = 0;
  }
  // The kits left over go before the World's leak check.
  ~HealingTest() override { dropKit(); }
  void dropKit() {
    if (kit != nullptr && kit->pendingRemoval == 0) kit->destroy();
  }
  ActionResult heal(const char* skill, std::int32_t uses = 5) {
    dropKit();
    kit = &HealKit::make(uses);
    return patient.heal(skill, healer.handle, kit->handle);
  }

  CareTexts texts;
  // The combat texts the game's language always has: a cured cripple's
  // place is told in the words of its hit location, any of a humanoid's.
  combat_test::TableScope combatTexts{language.combatTable, combat_test::combatTexts +
                                                                "CombatLocationHumanoid01 = \"in <sex1_his> torso\"\n"
                                                                "CombatLocationHumanoid03 = \"in <sex1_his> eyes\"\n"
                                                                "CombatLocationHumanoid04 = \"in <sex1_his> right arm\"\n"
                                                                "CombatLocationHumanoid05 = \"in <sex1_his> left arm\"\n"
                                                                "CombatLocationHumanoid06 = \"in <sex1_his> groin\"\n"
                                                                "CombatLocationHumanoid08 = \"in <sex1_his> right leg\"\n"};
  rules_test::GameDataScope data;
  ActorWorld w;
  CareActor& patient;
  CareActor& healer;
  HealKit* kit = nullptr;
};

TEST_F(HealingTest, AcceptsTheSkillsThatHaveSomethingToDo) {
  EXPECT_TRUE(patient.acceptsSkill("steal"));
  EXPECT_FALSE(patient.acceptsSkill("firstAid"));
  EXPECT_FALSE(patient.acceptsSkill("doctor"));
  patient.crippledLocations = 1u << 4;
  EXPECT_TRUE(patient.acceptsSkill("doctor"));
  EXPECT_FALSE(patient.acceptsSkill("firstAid"));
  patient.crippledLocations = 0;
  patient.unconscious = 1;
  EXPECT_TRUE(patient.acceptsSkill("doctor"));
  wound(60);
  EXPECT_TRUE(patient.acceptsSkill("firstAid"));
  EXPECT_FALSE(patient.acceptsSkill("repair"));
  patient.makeDead = 1;
  EXPECT_FALSE(patient.acceptsSkill("steal"));
  EXPECT_EQ(patient.heal("firstAid", healer.handle, EntityHandle()).flags & ActionResult::InvalidTarget,
            ActionResult::InvalidTarget);
  patient.makeDead = 0;
  EXPECT_EQ(patient.heal("repair", healer.handle, EntityHandle()).flags & ActionResult::DoesNothing,
            ActionResult::DoesNothing);
}

// Skill 60: base trunc(35 x 60 / 100) = 21. First aid 21 x 0.75 = 15 to
// 21 x 1.25 = 26, both doubled on a critical success: 30 to 52. Doctoring
// 21 to trunc(21 x 1.66) = 34; each rank of the healing perk adds 4.
TEST_F(HealingTest, BoundsOfAHealFollowTheSkill) {
  struct Case {
    const char* skill;
    std::size_t skillIndex;
    std::int32_t perk;
    std::int32_t low, high, criticalLow, criticalHigh;
  };
  const Case cases[] = {
      {"firstAid", Skills::firstAid, 0, 15, 26, 30, 52},
      {"firstAid", Skills::firstAid, 1, 19, 30, 38, 60},
      {"doctor", Skills::doctor, 0, 21, 34, 21, 34},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skill);
    setEffective(healer, &Attributes::skills, c.skillIndex, 60);
    healer.attributes.base.perks[17] = c.perk;
    healer.attributes.recompute();
    int successes = 0, criticals = 0;
    for (std::uint32_t seed = 1; seed < 400; ++seed) {
      wound(10);
      patient.crippledLocations = 0;
      w.world().random.setSeed(seed);
      const Roll roll = foreseeRoll(w.world(), healer, 60);
      patient.statusChanges.clear();
      const ActionResult result = heal(c.skill);
      if (!roll.success) {
        EXPECT_TRUE(patient.statusChanges.empty());
        continue;
      }
      // A critical doctoring of a patient without cripples heals fully.
      if (roll.critical && c.skillIndex == Skills::doctor) {
        EXPECT_EQ(result.key, String("healFull"));
        continue;
      }
      ASSERT_EQ(patient.statusChanges.size(), 1u);
      EXPECT_EQ(patient.statusChanges[0].low, roll.critical ? c.criticalLow : c.low);
      EXPECT_EQ(patient.statusChanges[0].high, roll.critical ? c.criticalHigh : c.high);
      EXPECT_EQ(patient.statusChanges[0].name, "hitPoints");
      ++successes;
      if (roll.critical) ++criticals;
    }
    EXPECT_GT(successes, 0);
    if (c.skillIndex == Skills::firstAid) {
      EXPECT_GT(criticals, 0);
    }
  }
}

// An edited healer with a skill or a healing perk as large as an int
// holds heals at the formulas' bounds held to the int range, never at
// bounds wrapped round below zero.
TEST_F(HealingTest, BoundsOfAHealFromHugeSkillsAndPerksAreHeldToTheRange) {
  constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
  struct Case {
    const char* skill;
    std::size_t skillIndex;
    std::int32_t value, perk;
    std::int32_t low, high, criticalLow, criticalHigh;
  };
  // base = trunc(35 x s / 100) = 751619276 for the largest skill.
  const Case cases[] = {
      {"firstAid", Skills::firstAid, most, 0, 563714457, 939524095, 1127428914, 1879048190},
      {"firstAid", Skills::firstAid, 60, most, most, most, most, most},
      {"doctor", Skills::doctor, most, 0, 751619276, 1247687998, 751619276, 1247687998},
      {"doctor", Skills::doctor, 60, most, most, most, most, most},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.skill << " " << c.value << " " << c.perk);
    setEffective(healer, &Attributes::skills, c.skillIndex, c.value);
    setEffective(healer, &Attributes::perks, 17, c.perk);
    int successes = 0;
    for (std::uint32_t seed = 1; seed < 60; ++seed) {
      wound(10);
      // A cripple to cure: a critical doctoring then heals by the bounds
      // too, rather than in full.
      patient.crippledLocations = c.skillIndex == Skills::doctor ? 1u << 1 : 0;
      w.world().random.setSeed(seed);
      const Roll roll = foreseeRoll(w.world(), healer, c.value);
      patient.statusChanges.clear();
      heal(c.skill);
      if (!roll.success) continue;
      ASSERT_EQ(patient.statusChanges.size(), 1u);
      EXPECT_EQ(patient.statusChanges[0].low, roll.critical ? c.criticalLow : c.low);
      EXPECT_EQ(patient.statusChanges[0].high, roll.critical ? c.criticalHigh : c.high);
      ++successes;
    }
    EXPECT_GT(successes, 0);
  }
}

TEST_F(HealingTest, NothingToHealKeepsTheItemsUses) {
  for (const char* skill : {"firstAid", "doctor"}) {
    SCOPED_TRACE(skill);
    const ActionResult result = heal(skill, 3);
    EXPECT_EQ(result.key, String("healDoesntNeed"));
    EXPECT_EQ(result.flags & 0x001, 0x001);
    EXPECT_EQ(kit->uses, 3);
    EXPECT_TRUE(kit->calls.empty());
  }
  wound(50);
  EXPECT_EQ(patient.heal("firstAid", healer.handle, EntityHandle()).key, String("healRequiresFirstAid"));
  EXPECT_EQ(patient.heal("doctor", healer.handle, EntityHandle()).key, String("healRequiresDoctor"));
}

// Only a kit of the skill heals: any other item named for the heal (a
// weapon from the pack, a bystander) is refused as no kit at all, and
// neither used up nor destroyed.
// A maximum of hit points at the bottom of the int range (a damaged
// file) leaves nothing to heal: the patient is refused, rather than the
// missing points wrapping round to a wound as large as an int holds.
TEST_F(HealingTest, AMaximumAtTheBottomOfTheRangeNeedsNoHealing) {
  patient.attributes.effective.derived[Derived::maxHitPoints] = std::numeric_limits<std::int32_t>::min();
  for (const char* skill : {"firstAid", "doctor"}) {
    SCOPED_TRACE(skill);
    patient.status.hitPoints = 1;
    const ActionResult result = heal(skill);
    EXPECT_EQ(result.key, String("healDoesntNeed"));
    EXPECT_EQ(kit->uses, 5);
  }
}

TEST_F(HealingTest, AnItemThatIsNoKitOfTheSkillIsRefusedAndKept) {
  setEffective(healer, &Attributes::skills, Skills::firstAid, 90);
  setEffective(healer, &Attributes::skills, Skills::doctor, 90);
  CareActor& bystander = careActor(w, Vec3{12.0f, 0.0f, 10.0f});
  EntityHandle gun;
  ASSERT_EQ(healer.addItem(w.weapon("Rifle", 20.0f).handle, gun, 1, false).flags, 0);
  for (const char* skill : {"firstAid", "doctor"}) {
    for (EntityHandle item : {bystander.handle, gun}) {
      SCOPED_TRACE(std::string(skill) + " " + item.get()->className.text());
      wound(50);
      const ActionResult result = patient.heal(skill, healer.handle, item);
      EXPECT_EQ(result.key,
                String(std::string(skill) == "firstAid" ? "healRequiresFirstAid" : "healRequiresDoctor"));
      EXPECT_EQ(patient.status.hitPoints, 50);
      EXPECT_TRUE(item.isValid());
    }
  }
  EXPECT_TRUE(healer.containsItem(gun));
}

TEST_F(HealingTest, TheLastUseDestroysTheItemEvenWhenTheHealFails) {
  setEffective(healer, &Attributes::skills, Skills::firstAid, 0);
  wound(50);
  const ActionResult result = heal("firstAid", 1);
  EXPECT_NE(result.key, String("heal"));
  ASSERT_EQ(kit->calls.size(), 1u);
  EXPECT_EQ(kit->calls[0].skill, "");
  EXPECT_EQ(kit->calls[0].user, healer.handle);
  EXPECT_EQ(kit->calls[0].target, patient.handle);
  EXPECT_EQ(kit->pendingRemoval, 1);
  EXPECT_EQ(countLines(w.listener.lines, "itemUsedUp"), 1);
}

TEST_F(HealingTest, ThreeBandagesRefuseAFourthFirstAidUntilADoctorCame) {
  setEffective(healer, &Attributes::skills, Skills::firstAid, 90);
  setEffective(healer, &Attributes::skills, Skills::doctor, 90);
  patient.status.hitPoints = 5;
  for (int tries = 0; tries < 200 && patient.status.bandageLevel < 3; ++tries) {
    patient.status.hitPoints = 5;
    heal("firstAid");
  }
  ASSERT_EQ(patient.status.bandageLevel, 3);
  patient.status.hitPoints = 5;
  const ActionResult refused = heal("firstAid", 2);
  EXPECT_EQ(refused.key, String("healBandaged"));
  EXPECT_EQ(kit->uses, 2);
  for (int tries = 0; tries < 200 && patient.status.bandageLevel == 3; ++tries) {
    patient.status.hitPoints = 5;
    heal("doctor");
  }
  EXPECT_EQ(patient.status.bandageLevel, 2);
  patient.status.hitPoints = 5;
  EXPECT_NE(heal("firstAid").key, String("healBandaged"));
}

TEST_F(HealingTest, ADoctorAbove50WakesTheUnconscious) {
  for (const std::int32_t skill : {50, 51}) {
    SCOPED_TRACE(skill);
    setEffective(healer, &Attributes::skills, Skills::doctor, skill);
    patient.unconscious = 1;
    patient.unconsciousTime = -1.0f;
    patient.currentAction = ActorNames::Fallenforward;
    w.world().random.setSeed(7);
    const Roll roll = foreseeRoll(w.world(), healer, skill);
    const ActionResult result = heal("doctor");
    EXPECT_EQ(patient.unconscious, skill > 50 ? 0 : 1);
    if (skill > 50) {
      EXPECT_EQ(patient.unconsciousTime, 0.0f);
      EXPECT_EQ(patient.currentAction, ActorNames::Getupforward);
      // Waking earns 15; a successful doctoring of a full patient adds the
      // clamp of what it healed.
      if (!roll.success) {
        EXPECT_EQ(result.experience, 15);
      }
    }
  }
}

// Experience is the clamp to 15..150 of the hit points missing.
TEST_F(HealingTest, FirstAidExperienceIsClamped) {
  setEffective(healer, &Attributes::skills, Skills::firstAid, 80);
  ActorWorld::setMaximum(patient, Derived::maxHitPoints, 300);
  struct Case {
    std::int32_t hitPoints;
    std::int32_t experience;
  };
  for (const Case c : {Case{295, 15}, Case{100, 150}, Case{200, 100}}) {
    SCOPED_TRACE(c.hitPoints);
    bool done = false;
    for (std::uint32_t seed = 1; seed < 100 && !done; ++seed) {
      wound(c.hitPoints);
      w.world().random.setSeed(seed);
      if (!foreseeRoll(w.world(), healer, 80).success) continue;
      const ActionResult result = heal("firstAid");
      EXPECT_EQ(result.experience, c.experience);
      EXPECT_EQ(patient.status.bandageLevel, 1);
      done = true;
    }
    EXPECT_TRUE(done);
  }
}

// A critical failure of first aid cripples trunc(range(1, 9)), drawn after
// the roll; a location already injured gives "healFail".
TEST_F(HealingTest, ACriticalFirstAidFailureCripples) {
  w.world().earlyCampaign = 1;
  setEffective(healer, &Attributes::skills, Skills::firstAid, 0);
  int seen = 0;
  for (std::uint32_t seed = 1; seed < 3000 && seen < 3; ++seed) {
    wound(50);
    patient.crippledLocations = 0;
    w.world().random.setSeed(seed);
    Random after;
    const Roll roll = foreseeRoll(w.world(), healer, 0, &after);
    if (roll.success || !roll.critical) continue;
    const auto location = static_cast<std::int32_t>(after.range(1.0f, 9.0f));
    ASSERT_GE(location, 1);
    ASSERT_LE(location, 8);
    const ActionResult result = heal("firstAid");
    EXPECT_EQ(result.key, String("healCriticalFail"));
    EXPECT_EQ(result.flags & 0x001, 0x001);
    EXPECT_EQ(result.location, location);
    EXPECT_EQ(patient.crippledLocations, 1u << location);
    // The same draw on an injured location.
    w.world().random.setSeed(seed);
    EXPECT_EQ(heal("firstAid").key, String("healFail"));
    ++seen;
  }
  EXPECT_EQ(seen, 3);
}

// A critical failure of doctoring: damage (v mod 9) + 1 of the next raw
// value v, dealt by the healer with one round at location 0, "normal", no
// direction.
TEST_F(HealingTest, ACriticalDoctorFailureHurts) {
  w.world().earlyCampaign = 1;
  setEffective(healer, &Attributes::skills, Skills::doctor, 0);
  int seen = 0;
  for (std::uint32_t seed = 1; seed < 3000 && seen < 3; ++seed) {
    wound(50);
    w.world().random.setSeed(seed);
    Random after;
    const Roll roll = foreseeRoll(w.world(), healer, 0, &after);
    if (roll.success || !roll.critical) continue;
    const std::int32_t damage = after.draw() % 9 + 1;
    patient.damages.clear();
    const ActionResult result = heal("doctor");
    EXPECT_EQ(result.key, String("tookDamage"));
    EXPECT_EQ(result.amount, damage);
    ASSERT_EQ(patient.damages.size(), 1u);
    EXPECT_EQ(patient.damages[0], (AskedDamage{healer.handle, 1, damage, 0, "normal", true}));
    ++seen;
  }
  EXPECT_EQ(seen, 3);
}

TEST_F(HealingTest, ADoctorCuresACrippleAndLowersTheDoses) {
  setEffective(healer, &Attributes::skills, Skills::doctor, 90);
  bool done = false;
  for (std::uint32_t seed = 1; seed < 200 && !done; ++seed) {
    wound(40);
    patient.status.bandageLevel = 2;
    patient.status.overdosePoints = 20;
    patient.crippledLocations = (1u << 4) | (1u << 7);
    w.world().random.setSeed(seed);
    const Roll roll = foreseeRoll(w.world(), healer, 90);
    if (!roll.success || roll.critical) continue;
    w.listener.lines.clear();
    const ActionResult result = heal("doctor");
    // The first injured location only; the cure was shown before the heal.
    EXPECT_EQ(patient.crippledLocations, 1u << 7);
    EXPECT_EQ(countLines(w.listener.lines, "healLocation"), 1);
    EXPECT_EQ(result.key, String("heal"));
    EXPECT_EQ(patient.status.bandageLevel, 1);
    EXPECT_EQ(patient.status.overdosePoints, 5);
    done = true;
  }
  EXPECT_TRUE(done);
}

// A damaged saved game may bring a bandage level and an overdose as low
// as an int holds: a doctor lowers them to the bottom of their ranges,
// never wrapping them round to the top, whether the success is critical
// (a full heal) or not.
TEST_F(HealingTest, ADoctorLowersDosesAtTheBottomOfTheRangeToTheirLeast) {
  constexpr std::int32_t least = std::numeric_limits<std::int32_t>::min();
  setEffective(healer, &Attributes::skills, Skills::doctor, 90);
  bool plain = false, critical = false;
  for (std::uint32_t seed = 1; seed < 400 && !(plain && critical); ++seed) {
    SCOPED_TRACE(seed);
    wound(40);
    patient.status.bandageLevel = least;
    patient.status.overdosePoints = least;
    patient.crippledLocations = 0;
    w.world().random.setSeed(seed);
    const Roll roll = foreseeRoll(w.world(), healer, 90);
    if (!roll.success) continue;
    (roll.critical ? critical : plain) = true;
    heal("doctor");
    EXPECT_EQ(patient.status.bandageLevel, 0);
    EXPECT_EQ(patient.status.overdosePoints, 0);
  }
  EXPECT_TRUE(plain);
  EXPECT_TRUE(critical);
}

// A critical success cures every location, the eyes' and the head's
// penalties going with them, and shows "healAllCripples" before the heal.
TEST_F(HealingTest, ACriticalDoctoringCuresEveryCripple) {
  setEffective(healer, &Attributes::skills, Skills::doctor, 90);
  setEffective(healer, &Attributes::derived, Derived::criticalChance, 30);
  const Attributes whole = patient.attributes.base;
  bool done = false;
  for (std::uint32_t seed = 1; seed < 500 && !done; ++seed) {
    w.world().random.setSeed(seed);
    const Roll roll = foreseeRoll(w.world(), healer, 90);
    if (!roll.success || !roll.critical) continue;
    wound(40);
    patient.crippledLocations = (1u << 2) | (1u << 3) | (1u << 8);
    patient.applyMentalPenalty();
    patient.applyPerceptionPenalty();
    w.listener.lines.clear();
    const ActionResult result = heal("doctor");
    EXPECT_EQ(patient.crippledLocations, 0u);
    EXPECT_TRUE(patient.attributes.base == whole);
    EXPECT_EQ(countLines(w.listener.lines, "healAllCripples"), 1);
    EXPECT_EQ(result.key, String("heal"));
    done = true;
  }
  EXPECT_TRUE(done);
}

// The healer's completed skill use reaches the patient with the skill's
// name and the item it was started with.
TEST_F(HealingTest, ACompletedSkillUseHealsThePatient) {
  setEffective(healer, &Attributes::skills, Skills::firstAid, 80);
  bool done = false;
  for (std::uint32_t seed = 1; seed < 100 && !done; ++seed) {
    w.world().random.setSeed(seed);
    if (!foreseeRoll(w.world(), healer, 80).success) continue;
    wound(50);
    dropKit();
    kit = &HealKit::make(3);
    healer.pendingIndex = static_cast<std::int32_t>(Skills::firstAid);
    healer.pendingTarget = patient.handle;
    healer.pendingItem = kit->handle;
    healer.skillBank = 0.0f;
    healer.continueSkillUse();
    EXPECT_GT(patient.status.hitPoints, 50);
    EXPECT_EQ(patient.status.bandageLevel, 1);
    EXPECT_EQ(kit->uses, 2);
    EXPECT_EQ(healer.skillTarget, patient.handle);
    done = true;
  }
  EXPECT_TRUE(done);
}

TEST_F(HealingTest, NaturalHealingAddsTheHealRateAndMayKill) {
  wound(50);
  ActorWorld::setMaximum(patient, Derived::healRate, 3);
  patient.naturalHealingTick();
  EXPECT_EQ(patient.status.hitPoints, 53);
  EXPECT_TRUE(patient.deaths.empty());
  wound(2);
  ActorWorld::setMaximum(patient, Derived::healRate, -5);
  patient.naturalHealingTick();
  ASSERT_EQ(patient.deaths.size(), 1u);
  EXPECT_EQ(patient.deaths[0], (AskedDamage{EntityHandle(), 0, -5, 0, "normal", false}));
  // The dead do not heal.
  patient.deaths.clear();
  patient.naturalHealingTick();
  EXPECT_TRUE(patient.deaths.empty());
}

// A heal rate as large as an int holds brings a wounded patient of the
// largest maximum to full health, not round to death.
TEST_F(HealingTest, NaturalHealingAtTheTopOfTheRangeStopsAtTheMaximum) {
  constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
  ActorWorld::setMaximum(patient, Derived::maxHitPoints, most);
  ActorWorld::setMaximum(patient, Derived::healRate, most);
  wound(most - 5);
  patient.naturalHealingTick();
  EXPECT_EQ(patient.status.hitPoints, most);
  EXPECT_TRUE(patient.deaths.empty());
}

// A patient and a healer whose damage and death are the actor's own.
struct OwnCombatCare {
  OwnCombatCare()
      : patient(careActor<actor_test::TestActor>(w)),
        healer(careActor<actor_test::TestActor>(w, Vec3{11.0f, 0.0f, 10.0f})) {
    setEffective(healer, &Attributes::derived, Derived::criticalChance, 5);
  }

  // Headless, the death cry warns that nothing plays.
  ReportCapture warnings;
  CareTexts texts;
  rules_test::GameDataScope data;
  ActorWorld w;
  actor_test::TestActor& patient;
  actor_test::TestActor& healer;
};

// A critical doctoring failure takes (v mod 9) + 1 hit points through the
// patient's own damage, with the blood pools of that damage: none below 3,
// else trunc(ln(damage / 2)) held to 1..10, which is 1 for 3 to 9.
TEST(OwnCombatHealing, ACriticalDoctorFailureHurtsThePatient) {
  OwnCombatCare c;
  c.w.world().earlyCampaign = 1;
  setEffective(c.healer, &Attributes::skills, Skills::doctor, 0);
  int seen = 0;
  bool small = false;
  bool large = false;
  for (std::uint32_t seed = 1; seed < 5000 && (seen < 3 || !small || !large); ++seed) {
    c.patient.status.hitPoints = 50;
    c.patient.status.bandageLevel = 0;
    c.w.world().random.setSeed(seed);
    Random after;
    const Roll roll = foreseeRoll(c.w.world(), c.healer, 0, &after);
    if (roll.success || !roll.critical) continue;
    const std::int32_t damage = after.draw() % 9 + 1;
    const int poolsBefore = actor_combat::bloodEffects(c.w.world(), 4);
    const ActionResult result = healWithKit(c.patient, c.healer, "doctor", 5);
    SCOPED_TRACE(damage);
    EXPECT_EQ(result.key, String("tookDamage"));
    EXPECT_EQ(result.amount, damage);
    EXPECT_EQ(c.patient.status.hitPoints, 50 - damage);
    EXPECT_TRUE(c.patient.isAlive());
    EXPECT_EQ(actor_combat::bloodEffects(c.w.world(), 4) - poolsBefore, damage < 3 ? 0 : 1);
    small = small || damage < 3;
    large = large || damage >= 3;
    ++seen;
  }
  EXPECT_GE(seen, 3);
  EXPECT_TRUE(small);
  EXPECT_TRUE(large);
}

// A negative heal rate that takes the last hit points kills through the
// actor's own death: the plain death, nobody credited; the dead heal no
// more.
TEST(OwnCombatHealing, NaturalHealingThatTakesTheLastPointsKills) {
  OwnCombatCare c;
  c.patient.status.hitPoints = 2;
  ActorWorld::setMaximum(c.patient, Derived::healRate, -5);
  c.patient.naturalHealingTick();
  EXPECT_FALSE(c.patient.isAlive());
  EXPECT_EQ(c.patient.posture, ActorNames::Death);
  EXPECT_TRUE(c.patient.deathType.isEmpty());
  EXPECT_EQ(c.patient.status.hitPoints, -3);
  c.patient.naturalHealingTick();
  EXPECT_EQ(c.patient.status.hitPoints, -3);
  // Through the World's hourly step as well.
  OwnCombatCare hourly;
  hourly.patient.status.hitPoints = 3;
  ActorWorld::setMaximum(hourly.patient, Derived::healRate, -5);
  hourly.w.world().gameTime += 3600 * 1000;
  hourly.w.ticks(1);
  EXPECT_FALSE(hourly.patient.isAlive());
  EXPECT_TRUE(hourly.healer.isAlive());
}

}  // namespace
