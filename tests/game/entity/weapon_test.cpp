// The weapon's rules: the counted modes and the current one (with a stored
// index out of range, below 0 too), cycling, damage with its truncations
// and perks, ranges, the use cost, the AI's mode choices, the called shot
// and its command, what makes a weapon explosive, and the fire-mode and
// called-shot commands of a peer naming a weapon its actor does not hold.

#include "game/entity/collectable/weapon.h"

#include <gtest/gtest.h>

#include <limits>

#include "game/core/attribute_groups.h"
#include "game/net/command.h"
#include "tests/game/entity/actor_fixture.h"
#include "tests/support/item_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

using item_test::ItemWorld;
using item_test::RulesActor;

constexpr std::size_t weaponTestBonusRangedDamage = 4;
constexpr std::size_t weaponTestPyromaniac = 62;

Weapon& makeWeapon(std::initializer_list<bool> enabled) {
  auto& made = *static_cast<Weapon*>(Weapon::classType.create(true));
  made.displayName = "Test Gun";
  std::size_t i = 0;
  for (bool on : enabled) made.modes[i++].enabled = on;
  return made;
}

std::size_t weaponModeReports(const ReportCapture& warnings) {
  return warnings.countContaining("requested from weapon");
}

TEST(Weapon, CountsItsModesUpToTheFirstDisabledOne) {
  ItemWorld w;
  const struct {
    std::initializer_list<bool> enabled;
    std::int32_t count;
  } cases[] = {
      {{true, true, false, true, true, true}, 2},
      {{false, true, true, true, true, true}, 0},
      {{true, true, true, true, true, true}, 6},
      {{true}, 1},
      {{}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(makeWeapon(c.enabled).getWeaponModeCount(), c.count);
  }
}

TEST(Weapon, AStoredModeOutsideTheCountedOnesIsReportedOnceAndBecomesTheFirst) {
  ItemWorld w;
  for (std::int32_t stored : {4, 2, -1, -7}) {
    SCOPED_TRACE(stored);
    Weapon& gun = makeWeapon({true, true});
    gun.modes[0].displayName = "Single";
    gun.currentMode = stored;
    ReportCapture warnings;
    EXPECT_EQ(gun.getWeaponMode().displayName, "Single");
    EXPECT_EQ(gun.currentMode, 0);
    gun.getWeaponMode();
    ASSERT_EQ(weaponModeReports(warnings), 1u);
    EXPECT_EQ(warnings.countContaining("Weapon: Test Gun: Invalid mode(" + std::to_string(stored) +
                                       ") requested from weapon"),
              1u);
  }
  // A weapon without an enabled mode answers its first mode; index 0 has
  // nothing to repair and is not reported.
  Weapon& none = makeWeapon({false, true});
  ReportCapture warnings;
  EXPECT_EQ(&none.getWeaponMode(), &none.modes[0]);
  EXPECT_EQ(weaponModeReports(warnings), 0u);
  none.currentMode = 1;
  none.getWeaponMode();
  EXPECT_EQ(weaponModeReports(warnings), 1u);
}

TEST(Weapon, CyclesAndSetsItsModeWithinTheCountedOnes) {
  ItemWorld w;
  const struct {
    std::initializer_list<bool> enabled;
    std::int32_t from;
    bool backwards;
    std::int32_t to;
  } cycles[] = {
      {{true, true, true}, 2, false, 0},
      {{true, true, true}, 0, true, 2},
      {{true, true, true}, 1, false, 2},
      {{true, true, true}, 1, true, 0},
      {{true}, 0, false, 0},
      {{true}, 0, true, 0},
      {{false, true}, 0, false, 0},
      {{false, true}, 0, true, 0},
      {{false}, 3, true, 0},
      // A stored index at the ends of the int range (a damaged saved game)
      // wraps like any other index past the counted modes.
      {{true, true, true}, std::numeric_limits<std::int32_t>::max(), false, 0},
      {{true, true, true}, std::numeric_limits<std::int32_t>::min(), true, 2},
  };
  for (const auto& c : cycles) {
    SCOPED_TRACE(::testing::Message() << c.from << (c.backwards ? " backwards" : " forwards"));
    Weapon& gun = makeWeapon(c.enabled);
    gun.currentMode = c.from;
    gun.cycleWeaponMode(c.backwards);
    EXPECT_EQ(gun.currentMode, c.to);
  }
  const struct {
    std::initializer_list<bool> enabled;
    std::int32_t asked;
    std::int32_t set;
  } sets[] = {{{true, true, true}, 1, 1},
              {{true, true, true}, 7, 2},
              {{true, true, true}, -2, 0},
              {{false, true}, 1, 0},
              {{true, true, false, true}, 3, 1}};
  for (const auto& c : sets) {
    SCOPED_TRACE(c.asked);
    Weapon& gun = makeWeapon(c.enabled);
    gun.setWeaponMode(c.asked);
    EXPECT_EQ(gun.currentMode, c.set);
  }
}

TEST(Weapon, DamageTruncatesAtEveryStep) {
  ItemWorld w;
  const struct {
    const char* name;
    std::int32_t damage;
    float multiplier;
    const char* skill;
    std::int32_t rangedRank;
    std::int32_t pyromaniac;
    const char* variant;
    std::int32_t meleeDamage;
    std::int32_t expected;
  } cases[] = {
      // 10 x 1.5 = 15.
      {"multiplier", 10, 1.5f, "smallGuns", 0, 0, "None", 0, 15},
      // 15 x (2 x 0.15 + 1) = 19.5 -> 19.
      {"ranged bonus", 10, 1.5f, "smallGuns", 2, 0, "None", 0, 19},
      // 19 x 1.15 = 21.85 -> 21.
      {"flame", 10, 1.5f, "smallGuns", 2, 1, "Flame", 0, 21},
      {"refined", 10, 1.5f, "energyWeapons", 2, 3, "Refined", 0, 21},
      {"pyromaniac without fire", 10, 1.5f, "smallGuns", 2, 1, "Ball", 0, 19},
      {"fire without pyromaniac", 10, 1.5f, "smallGuns", 2, 0, "Flame", 0, 19},
      // 3 x 0.5 = 1.5 -> 1, then + 4 melee damage; no ranged bonus.
      {"unarmed", 3, 0.5f, "unarmed", 2, 0, "None", 4, 5},
      {"melee", 3, 0.5f, "meleeWeapons", 2, 0, "None", 4, 5},
      {"throwing", 3, 0.5f, "throwing", 2, 0, "None", 4, 5},
      // (1 + 4) x 1.15 = 5.75 -> 5.
      {"melee flame", 3, 0.5f, "meleeWeapons", 0, 1, "Flame", 4, 5},
      // 20 x 1.15 = 23 exactly: no step loses a point on the way.
      {"flame 20", 20, 1.0f, "bigGuns", 0, 1, "Flame", 0, 23},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RulesActor& user = w.actor();
    user.attributes.perks[weaponTestBonusRangedDamage] = c.rangedRank;
    user.attributes.perks[weaponTestPyromaniac] = c.pyromaniac;
    user.attributes.derived[Derived::meleeDamage] = c.meleeDamage;
    Weapon& gun = makeWeapon({true});
    gun.modes[0].damageMultiplier = c.multiplier;
    gun.modes[0].weaponSkill = c.skill;
    gun.ammoVariant = c.variant;
    gun.minDamage = c.damage;
    gun.maxDamage = 1;
    EXPECT_EQ(gun.getMinDamage(user.handle), c.expected);
    std::swap(gun.minDamage, gun.maxDamage);
    EXPECT_EQ(gun.getMaxDamage(user.handle), c.expected);
  }
  // (max + min) x max(rounds, 1) / 2, in whole numbers.
  Weapon& gun = makeWeapon({true});
  gun.minDamage = 3;
  gun.maxDamage = 8;
  const std::int32_t rounds[][2] = {{0, 5}, {1, 5}, {3, 16}, {-2, 5}};
  for (const auto& r : rounds) {
    gun.modes[0].ammoUsage = r[0];
    EXPECT_EQ(gun.getAverageDamage(), r[1]) << r[0];
  }
}

TEST(Weapon, RangesComeFromTheModeAndAThrowFromTheThrower) {
  ItemWorld w;
  RulesActor& user = w.actor();
  user.attributes.stats[Stats::strength] = 5;
  Weapon& gun = makeWeapon({true});
  const struct {
    const char* rangeClass;
    float distance;
  } classes[] = {{"Scoped", 45.0f}, {"Melee", 1.5f},     {"Thrown", 10.0f}, {"Short", 20.0f},
                 {"Long", 35.0f},   {"Hand2Hand", 1.0f}, {"", 1.0f},        {"scoped", 1.0f}};
  for (const auto& c : classes) {
    gun.modes[0].rangeClass = c.rangeClass;
    EXPECT_EQ(gun.getRange(), c.distance) << c.rangeClass;
  }
  // (strength 5 + 2 x heaveHo 0) x 2 + 10 = 20.
  gun.modes[0].rangeClass = "Thrown";
  gun.modes[0].maximumRange = 30.0f;
  EXPECT_EQ(gun.getModeRange(user.handle), 20.0f);
  gun.modes[0].maximumRange = 15.0f;
  EXPECT_EQ(gun.getModeRange(user.handle), 15.0f);
  // + 2 x heaveHo 2 = 28.
  user.attributes.perks[Perks::heaveHo] = 2;
  gun.modes[0].maximumRange = 30.0f;
  EXPECT_EQ(gun.getModeRange(user.handle), 28.0f);
  gun.modes[0].rangeClass = "Long";
  EXPECT_EQ(gun.getModeRange(user.handle), 30.0f);
}

TEST(Weapon, UseCostIsTheModesActionOrAReloadInADisabledMode) {
  ItemWorld w;
  RulesActor& user = w.actor();
  Weapon& gun = makeWeapon({true});
  gun.modes[0].actionCost = "Ranged Single";
  gun.modes[0].canCallShot = true;
  // The action-cost table: "Ranged Single" 4, "targeted" 1, "reload" 2.
  EXPECT_EQ(gun.activate(user.handle), 4);
  gun.setTargeted(true);
  EXPECT_EQ(gun.activate(user.handle), 5);
  gun.modes[0].enabled = false;
  EXPECT_EQ(gun.activate(user.handle), 2);
  gun.targeted = false;
  EXPECT_EQ(gun.activate(user.handle), 2);
}

TEST(Weapon, OnlyAModeThatCallsShotsPaysForTheCalledShot) {
  // The action-cost table: "Ranged Single" 4, "Ranged Burst" 5, "targeted" 1.
  ItemWorld w;
  RulesActor& user = w.actor();
  Weapon& gun = makeWeapon({true, true});
  gun.modes[0].actionCost = "Ranged Single";
  gun.modes[0].canCallShot = true;
  gun.modes[1].actionCost = "Ranged Burst";
  ASSERT_TRUE(gun.setTargeted(true));
  const struct {
    std::int32_t mode;
    std::int32_t cost;
  } cases[] = {
      {0, 5},  // 4 + 1
      {1, 5},  // a burst cannot call its shot: the switch stays on, the burst alone is paid
      {0, 5},  // back in the single mode the switch holds again
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    gun.currentMode = c.mode;
    EXPECT_TRUE(gun.targeted);
    EXPECT_EQ(gun.activate(user.handle), c.cost);
  }
}

TEST(Weapon, UseCostOfAPerkRankPastTheIntRangeStopsAtItsEnd) {
  // "firstAid" costs 10 less 2 for each rank of "stat"; a rank from an
  // entity file may be as large or as small as an int holds. A cost past
  // the int range stops at its end, the called shot's point included.
  constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t least = std::numeric_limits<std::int32_t>::min();
  const struct {
    std::int32_t rank;
    bool targeted;
    std::int32_t cost;
  } cases[] = {
      {-2000000000, false, most},
      {-2000000000, true, most},
      {most, false, least + 10},
      {most, true, least + 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rank << " " << c.targeted);
    ItemWorld w;
    RulesActor& user = w.actor();
    user.attributes.perks[Perks::stat] = c.rank;
    Weapon& gun = makeWeapon({true});
    gun.modes[0].actionCost = "firstAid";
    gun.modes[0].canCallShot = true;
    gun.setTargeted(c.targeted);
    EXPECT_EQ(gun.activate(user.handle), c.cost);
  }
}

struct ModeSetup {
  std::int32_t usage;
  float multiplier;
  const char* spread;
  const char* cost;
};

Weapon& weaponWithModes(std::initializer_list<ModeSetup> setups) {
  Weapon& gun = makeWeapon({});
  std::size_t i = 0;
  for (const ModeSetup& m : setups) {
    WeaponMode& mode = gun.modes[i++];
    mode.enabled = true;
    mode.ammoUsage = m.usage;
    mode.damageMultiplier = m.multiplier;
    mode.spread = m.spread;
    mode.actionCost = m.cost;
  }
  return gun;
}

TEST(Weapon, TheAIPicksTheStrongestTheLeanestOrAnAffordableMode) {
  ItemWorld w;
  RulesActor& user = w.actor();
  const struct {
    const char* name;
    std::initializer_list<ModeSetup> modes;
    std::int32_t strongest;
    bool area;
  } strongest[] = {
      // Scores 1, 3 and trunc(10 x 0.2) = 2: mode 1, three rounds > 2.
      {"rounds", {{1, 1.0f, "None", ""}, {3, 1.0f, "None", ""}, {10, 0.2f, "None", ""}}, 1, true},
      // All scores 0: the best starts at 0 and mode 0 stays.
      {"all zero", {{1, 0.0f, "Cone", ""}, {4, 0.1f, "None", ""}}, 0, true},
      // Ties keep the earlier mode; a cone is an area however few rounds.
      {"tie", {{1, 2.0f, "Cone", ""}, {2, 1.0f, "None", ""}}, 0, true},
      {"single", {{0, 1.0f, "None", ""}, {2, 1.0f, "Straight", ""}}, 1, false},
      // A disabled mode after them does not take part.
      {"after a disabled mode", {{1, 1.0f, "None", ""}}, 0, false},
  };
  for (const auto& c : strongest) {
    SCOPED_TRACE(c.name);
    Weapon& gun = weaponWithModes(c.modes);
    gun.modes[4].enabled = true;
    gun.modes[4].damageMultiplier = 50.0f;
    gun.currentMode = 2;
    EXPECT_EQ(gun.selectStrongestMode(), c.area);
    EXPECT_EQ(gun.currentMode, c.strongest);
  }

  const struct {
    const char* name;
    std::initializer_list<ModeSetup> modes;
    std::int32_t leanest;
    bool single;
  } leanest[] = {
      {"fewest rounds", {{3, 1.0f, "None", ""}, {1, 1.0f, "Cone", ""}, {1, 1.0f, "None", ""}}, 1, true},
      {"a cone of three", {{5, 1.0f, "None", ""}, {3, 1.0f, "Cone", ""}}, 1, false},
      {"no cone", {{5, 1.0f, "Burst", ""}, {3, 1.0f, "Spray", ""}}, 1, true},
  };
  for (const auto& c : leanest) {
    SCOPED_TRACE(c.name);
    Weapon& gun = weaponWithModes(c.modes);
    EXPECT_EQ(gun.selectConeMode(), c.single);
    EXPECT_EQ(gun.currentMode, c.leanest);
  }

  // Costs 4, 5 and 6: the last mode below the budget stays current.
  const struct {
    float budget;
    std::int32_t mode;
  } budgets[] = {{5.5f, 1}, {10.0f, 2}, {4.5f, 0}, {5.0f, 0}, {3.0f, 0}, {6.01f, 2}};
  for (const auto& c : budgets) {
    SCOPED_TRACE(c.budget);
    Weapon& gun = weaponWithModes({{1, 1.0f, "None", "Ranged Single"},
                                   {3, 1.0f, "Burst", "Ranged Burst"},
                                   {9, 1.0f, "Spray", "Ranged Spray"}});
    gun.currentMode = 1;
    EXPECT_TRUE(gun.selectModeForRange(c.budget, user.handle));
    EXPECT_EQ(gun.currentMode, c.mode);
  }
}

TEST(Weapon, TheCalledShotFollowsTheModeAndTheHolder) {
  ItemWorld w;
  RulesActor& user = w.actor();
  Weapon& gun = makeWeapon({true, true});
  gun.modes[1].canCallShot = true;
  Command shot;
  shot.opcode = static_cast<std::uint8_t>(CommandType::SetCalledShot);

  // Asked for in a mode without called shots: refused.
  EXPECT_FALSE(gun.setTargeted(true));
  EXPECT_FALSE(gun.targeted);
  shot.setValue(1);
  gun.doAction(shot);
  EXPECT_FALSE(gun.targeted);
  // Switching it off always succeeds.
  EXPECT_TRUE(gun.setTargeted(false));
  gun.currentMode = 1;
  EXPECT_TRUE(gun.setTargeted(true));
  EXPECT_TRUE(gun.isAimedShot(user.handle));
  shot.setValue(0);
  gun.doAction(shot);
  EXPECT_FALSE(gun.targeted);
  shot.setValue(5);
  gun.doAction(shot);
  EXPECT_TRUE(gun.targeted);
  // A fast shot never aims.
  user.attributes.oTraits.flags[OTraits::fastShot] = true;
  EXPECT_FALSE(gun.isAimedShot(user.handle));
  user.attributes.oTraits.flags[OTraits::fastShot] = false;
  // Another mode without called shots: the switch stays, the shot does not
  // aim.
  gun.currentMode = 0;
  EXPECT_FALSE(gun.isAimedShot(user.handle));
  EXPECT_FALSE(gun.canCallShot());

  // The use action is the mode's name; a weapon needs a target.
  gun.modes[0].displayName = "Snap";
  EXPECT_EQ(gun.getUseAction(), "Snap");
  EXPECT_TRUE(gun.needsUseTarget());
}

TEST(Weapon, OnlyAWeaponWithoutAMagazineAndWithADamageTypeOfItsOwnIsExplosive) {
  ItemWorld w;
  const struct {
    const char* name;
    std::int32_t capacity;
    const char* baseType;
    bool explosive;
  } cases[] = {
      {"grenade", 0, "explode", true}, {"molotov", 0, "fire", true}, {"knife", 0, "normal", false},
      {"pistol", 12, "normal", false}, {"flamer", 6, "fire", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Weapon& weapon = makeWeapon({true});
    weapon.magazineCapacity = c.capacity;
    weapon.damageBaseType = c.baseType;
    EXPECT_EQ(weapon.isExplosive(), c.explosive);
    EXPECT_EQ(weapon.isNormalDamage(), !c.explosive);
  }
  // Other items are never explosive, whatever their normal-damage answer.
  Collectable& armour = w.item("leather");
  EXPECT_FALSE(armour.isExplosive());
  EXPECT_FALSE(armour.isNormalDamage());

  // A grenade: (4 x 0.5 + 1) x 20 = 60; expending it destroys it.
  Weapon& grenade = makeWeapon({true});
  grenade.damageBaseType = "explode";
  grenade.damageRadius = 4.0f;
  grenade.maxDamage = 20;
  EXPECT_EQ(grenade.getDamageRating(), 60);
  EXPECT_TRUE(grenade.handle.isValid());
  const EntityHandle was = grenade.handle;
  EXPECT_EQ(grenade.expendExplosive(), 60);
  EXPECT_FALSE(was.isValid());
}

// Any peer may name any weapon in a fire-mode or called-shot command: the
// actor's dispatch hands it on only when the actor holds it, in a hand or
// in its pack, and refuses it otherwise (flag 4, "badItem").
TEST(Weapon, FireModeAndCalledShotCommandsActOnlyOnAWeaponTheActorHolds) {
  using namespace actor_test;
  ActorWorld w;
  ReasonTexts reasons;
  TestActor& actor = w.actor();
  TestActor& enemy = w.actor(Vec3{12.0f, 0.0f, 10.0f}, 2);
  const auto rifle = [&w]() -> Weapon& {
    Weapon& made = w.weapon("Rifle", 20.0f);
    made.modes[1].enabled = true;
    made.modes[1].canCallShot = true;
    return made;
  };
  Weapon& inHand = rifle();
  enemy.handSlots[Actor::hand1Slot].item = inHand.handle;
  // A stack taken into a pack is the pack's own copy.
  const auto intoPack = [](TestActor& owner, Weapon& weapon) -> Weapon& {
    EntityHandle held;
    EXPECT_EQ(owner.addItem(weapon.handle, held, 1, true).flags, 0u);
    EXPECT_TRUE(owner.hasItem(held));
    return static_cast<Weapon&>(*held.get());
  };
  Weapon& inPack = intoPack(enemy, rifle());
  Weapon& onGround = rifle();
  Weapon& mine = intoPack(actor, rifle());

  for (Weapon* theirs : {&inHand, &inPack, &onGround}) {
    for (CommandType type : {CommandType::CycleFireMode, CommandType::SetCalledShot}) {
      SCOPED_TRACE(static_cast<int>(type));
      theirs->currentMode = 1;
      const std::size_t lines = w.listener.lines.size();
      Command order = command(actor, type, 1);
      order.item = theirs->handle;
      actor.doAction(order);
      EXPECT_EQ(theirs->currentMode, 1);
      EXPECT_FALSE(theirs->targeted);
      ASSERT_EQ(w.listener.lines.size(), lines + 1);
      EXPECT_EQ(w.listener.lines.back(), "badItem");
    }
  }
  // The actor's own weapon, carried in its pack, takes both.
  Command cycle = command(actor, CommandType::CycleFireMode);
  cycle.item = mine.handle;
  actor.doAction(cycle);
  EXPECT_EQ(mine.currentMode, 1);
  Command shot = command(actor, CommandType::SetCalledShot, 1);
  shot.item = mine.handle;
  actor.doAction(shot);
  EXPECT_TRUE(mine.targeted);
}

}  // namespace
