// The brain's weapon choice with an actor that logs what it is made to do:
// one evaluation in 2 seconds, the other hand's swap and its draw, a usable
// weapon lying within reach picked up, the best carried weapon equipped
// (directly when the equip fails), and the leanest mode for few rounds or
// an area attack that would hit friends more than foes.

#include <gtest/gtest.h>

#include "game/core/attribute_groups.h"
#include "game/entity/collectable/vehicle_weapon.h"
#include "game/entity/collectable/weapon.h"
#include "tests/game/entity/ai/perception_fixture.h"

namespace {

using namespace perception_test;

using brain_test::rangedWeapon;

// A weapon whose strongest mode is an area mode of the given spread; it
// logs the mode choices and answers its rounds with the given stack.
class AreaWeapon : public Weapon {
 public:
  static AreaWeapon& make(const char* spread, float radius) {
    auto* weapon = new AreaWeapon;
    theWorld->allocateEntity(weapon);
    weapon->initDefaults();
    WeaponMode& mode = weapon->modes[0];
    mode.enabled = true;
    mode.rangeClass = "Short";
    mode.maximumRange = 20.0f;
    mode.spread = spread;
    mode.actionCost = "Ranged Single";
    weapon->damageRadius = radius;
    return *weapon;
  }
  bool selectStrongestMode() override {
    log.push_back("strongest");
    return true;
  }
  bool selectConeMode() override {
    log.push_back("leanest");
    return true;
  }
  EntityHandle getAmmoHandle(const EntityHandleList&) override { return rounds; }
  std::vector<std::string> log;
  EntityHandle rounds;
};

// A stack of rounds of that count.
class RoundsStack : public Entity {
 public:
  static RoundsStack& make(std::int32_t count) {
    auto* stack = new RoundsStack;
    theWorld->allocateEntity(stack);
    stack->initDefaults();
    stack->count = count;
    return *stack;
  }
  std::int32_t getCount() override { return count; }
  std::int32_t count = 0;
};

struct Armed {
  SidesWorld sw;
  SeenActor* target = nullptr;
  Armed() {
    target = &sw.member(1, {24.0f, 0.0f, 10.0f});
    sw.brain->currentTarget = target->handle;
    sw.world.tickTime = 10.0f;
    // A marksman: the hit chances are well above 0.
    sw.actor->attributes.skills[Skills::smallGuns] = 150;
    sw.actor->attributes.stats[Stats::perception] = 10;
  }
  // A weapon of the first range in the hand and one of the second in the
  // pack; the one in the pack.
  Weapon& holdingAndCarrying(float held, float carried) {
    sw.actor->activeItem = rangedWeapon(held).handle;
    Weapon& inPack = rangedWeapon(carried);
    sw.actor->items = {inPack.handle};
    return inPack;
  }
  // A weapon of the range laid on the map where the actor can take it.
  Weapon& lyingWithinReach(float range) {
    Weapon& lying = rangedWeapon(range);
    lying.position = {11.5f, 0.0f, 10.0f};  // within 0.5 + 2.5
    lying.box = MapBox{45, 0, 39, 47, 2, 41};
    sw.world.mapManager().updateObject(&lying, lying.box);
    return lying;
  }
};

TEST(BaseAIWeapon, TheOtherHandIsTakenByRangeOrByChance) {
  struct Case {
    const char* name;
    float activeRange;
    float otherRange;
    bool upperDraw;  // the draw, when made, is 0.3 or more
    int draws;
    bool swaps;
  };
  const Case cases[] = {
      {"long other: swap, no draw", 4.0f, 20.0f, true, 0, true},
      {"short other, low draw: swap", 4.0f, 5.0f, false, 1, true},
      {"short other, high draw: keep", 4.0f, 5.0f, true, 1, false},
      {"long weapon in hand: no swap, no draw", 20.0f, 20.0f, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Armed a;
    Weapon& active = rangedWeapon(c.activeRange);
    Weapon& other = rangedWeapon(c.otherRange);
    a.sw.actor->activeItem = active.handle;
    a.sw.actor->offHand = other.handle;
    std::uint32_t seed = 0;
    while ((Random(seed).draw() / 32768.0f < 0.3f) == c.upperDraw) ++seed;
    a.sw.world.random.setSeed(seed);
    a.sw.brain->chooseAttackWeapon();
    EXPECT_EQ(a.sw.world.random.seed(), seedAfterDraws(seed, c.draws));
    const bool swapped = !a.sw.actor->calls.empty() && a.sw.actor->calls[0] == "swapActiveHand";
    EXPECT_EQ(swapped, c.swaps);
  }
}

TEST(BaseAIWeapon, OneEvaluationInTwoSeconds) {
  Armed a;
  Weapon& active = rangedWeapon(4.0f);
  Weapon& other = rangedWeapon(20.0f);
  a.sw.actor->activeItem = active.handle;
  a.sw.actor->offHand = other.handle;
  a.sw.brain->lastWeaponCheck = 8.5f;
  EXPECT_EQ(a.sw.brain->chooseAttackWeapon(), active.handle);
  EXPECT_TRUE(a.sw.actor->calls.empty());
  a.sw.brain->lastWeaponCheck = 8.0f;
  EXPECT_EQ(a.sw.brain->chooseAttackWeapon(), other.handle);
  EXPECT_EQ(a.sw.brain->lastWeaponCheck, 10.0f);
}

TEST(BaseAIWeapon, EvaluationSetsOnlyTheUnusableBitWhenItFails) {
  Armed a;
  Weapon& usable = rangedWeapon(20.0f);
  const LineOfFireResult good =
      a.sw.brain->evaluateWeapon(a.target->handle, a.target->position, usable.handle, {});
  EXPECT_EQ(good.failFlags & 0x0008, 0);
  EXPECT_GT(good.chance, 0);
  RoundsStack& notAWeapon = RoundsStack::make(3);
  const LineOfFireResult bad =
      a.sw.brain->evaluateWeapon(a.target->handle, a.target->position, notAWeapon.handle, {});
  EXPECT_EQ(bad.failFlags, 0x0008);
  EXPECT_EQ(bad.chance, 0);
  a.sw.actor->equipAnswer = ActionResult::failure(0x001, "x");
  EXPECT_EQ(a.sw.brain->evaluateWeapon(a.target->handle, a.target->position, usable.handle, {}).failFlags,
            0x0008);
  notAWeapon.destroy();
}

TEST(BaseAIWeapon, AWeaponLyingWithinReachIsPickedUpFirst) {
  Armed a;
  Weapon& carried = rangedWeapon(30.0f);
  a.sw.actor->items = {carried.handle};
  Weapon& near = a.lyingWithinReach(20.0f);
  EXPECT_EQ(a.sw.brain->chooseBestWeapon(a.sw.actor->items), near.handle);
  EXPECT_EQ(a.sw.actor->pickedUp, near.handle);
  // Beyond reach: the surest carried weapon, a later one winning a tie.
  near.position = {14.0f, 0.0f, 10.0f};
  near.box = MapBox{55, 0, 39, 57, 2, 41};
  a.sw.world.mapManager().updateObject(&near, near.box);
  a.sw.actor->calls.clear();
  Weapon& twin = rangedWeapon(30.0f);
  a.sw.actor->items = {carried.handle, twin.handle};
  EXPECT_EQ(a.sw.brain->chooseBestWeapon(a.sw.actor->items), twin.handle);
  EXPECT_TRUE(a.sw.actor->calls.empty());
}

TEST(BaseAIWeapon, AWeaponLyingOutOfReachLeavesTheChoiceToTheCarriedOnes) {
  // Within the search's sphere but not where the actor can take it (a step
  // too far, on a ledge, behind a fence): its pick-up would do nothing at
  // every check, and the longer weapon in the pack never reach the hand.
  Armed a;
  Weapon& carried = a.holdingAndCarrying(20.0f, 30.0f);
  a.sw.actor->withinPickUpReach = false;
  Weapon& near = a.lyingWithinReach(40.0f);
  EXPECT_EQ(a.sw.brain->chooseBestWeapon(a.sw.actor->items), carried.handle);
  EXPECT_TRUE(a.sw.actor->pickedUp.isNull());
  EXPECT_TRUE(a.sw.actor->calls.empty());
  EXPECT_EQ(a.sw.brain->chooseAttackWeapon(), carried.handle);
  EXPECT_EQ(a.sw.actor->calls, std::vector<std::string>{"equipItem(0)"});
  a.sw.world.mapManager().removeObject(&near);
}

TEST(BaseAIWeapon, AWeaponLyingWithASpottedTrapIsNotPickedUp) {
  // The first pick-up spotted the trap and left the weapon lying; a second
  // would set the trap off where the actor stands, at the next check.
  Armed a;
  Weapon& carried = a.holdingAndCarrying(20.0f, 30.0f);
  Weapon& near = a.lyingWithinReach(40.0f);
  a.sw.actor->spottedTrap = near.handle;
  EXPECT_EQ(a.sw.brain->chooseBestWeapon(a.sw.actor->items), carried.handle);
  EXPECT_TRUE(a.sw.actor->pickedUp.isNull());
  EXPECT_TRUE(a.sw.actor->calls.empty());
  a.sw.world.mapManager().removeObject(&near);
}

TEST(BaseAIWeapon, AWeaponMountedOnAVehicleIsNotPickedUp) {
  // A vehicle's gun rides on the map with it, within reach of whoever
  // stands by, yet it does not lie there for the taking: the carried weapon
  // is the choice.
  Armed a;
  Weapon& carried = rangedWeapon(30.0f);
  a.sw.actor->items = {carried.handle};
  auto& mounted = *static_cast<VehicleWeapon*>(VehicleWeapon::classType.create(true));
  WeaponMode& mode = mounted.modes[0];
  mode.enabled = true;
  mode.rangeClass = "Short";
  mode.maximumRange = 40.0f;
  mode.spread = "None";
  mode.actionCost = "Ranged Single";
  mounted.position = {11.5f, 0.0f, 10.0f};  // within 0.5 + 2.5
  mounted.box = MapBox{45, 0, 39, 47, 2, 41};
  a.sw.world.mapManager().updateObject(&mounted, mounted.box);
  ASSERT_EQ(
      a.sw.brain->evaluateWeapon(a.target->handle, a.target->position, mounted.handle, {}).failFlags & 0x0008,
      0);
  EXPECT_EQ(a.sw.brain->chooseBestWeapon(a.sw.actor->items), carried.handle);
  EXPECT_TRUE(a.sw.actor->pickedUp.isNull());
  EXPECT_TRUE(a.sw.actor->calls.empty());
  a.sw.world.mapManager().removeObject(&mounted);
}

TEST(BaseAIWeapon, ALongerBestWeaponIsEquippedDirectlyWhenTheEquipFails) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "equip fails" : "equip works");
    Armed a;
    Weapon& longer = a.holdingAndCarrying(20.0f, 30.0f);
    a.sw.actor->secondHand = true;
    a.sw.actor->equipFails = fails;
    EXPECT_EQ(a.sw.brain->chooseAttackWeapon(), longer.handle);
    std::vector<std::string> expected = {"equipItem(1)"};
    if (fails) expected.push_back("equipFromSlot(1)");
    EXPECT_EQ(a.sw.actor->calls, expected);
  }
}

TEST(BaseAIWeapon, ALongerWeaponBeingPickedUpIsNotEquippedFromTheGround) {
  // Its pick-up has begun but it still lies on the map: put in the hand
  // now, it would be in two places and the hand's own weapon in none.
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "equip fails" : "equip works");
    Armed a;
    Weapon& active = rangedWeapon(20.0f);
    a.sw.actor->activeItem = active.handle;
    a.sw.actor->equipFails = fails;
    Weapon& near = a.lyingWithinReach(30.0f);
    EXPECT_EQ(a.sw.brain->chooseAttackWeapon(), active.handle);
    EXPECT_EQ(a.sw.actor->pickedUp, near.handle);
    ASSERT_EQ(a.sw.actor->calls.size(), 1u);
    EXPECT_EQ(a.sw.actor->calls[0].rfind("pickUp(", 0), 0u);
    // Once in the pack, a later check equips it.
    a.sw.world.mapManager().removeObject(&near);
    a.sw.actor->items = {near.handle};
    a.sw.actor->equipFails = false;
    a.sw.actor->calls.clear();
    a.sw.world.tickTime += 2.0f;
    EXPECT_EQ(a.sw.brain->chooseAttackWeapon(), near.handle);
    EXPECT_EQ(a.sw.actor->calls, std::vector<std::string>{"equipItem(0)"});
  }
}

TEST(BaseAIWeapon, FewRoundsOrFriendsInTheBlastTakeTheLeanestMode) {
  struct Case {
    const char* name;
    std::int32_t rounds;
    int friends;  // friends standing by the target
    std::vector<std::string> log;
    const char* spread = "Straight";
    float radius = 2.0f;
  };
  const Case cases[] = {
      {"nine rounds", 9, 0, {"strongest", "leanest"}},
      {"ten rounds, only the foe in the blast", 10, 0, {"strongest"}},
      {"ten rounds, two friends by the foe", 10, 2, {"strongest", "leanest"}},
      {"cone, only the foe", 10, 0, {"strongest"}, "Cone", 0.0f},
      {"spray, only the foe", 10, 0, {"strongest"}, "Spray", 0.0f},
      {"burst, only the foe", 10, 0, {"strongest"}, "Burst", 0.0f},
      {"cone, two friends by the foe", 10, 2, {"strongest", "leanest"}, "Cone", 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Armed a;
    a.sw.world.alignment[2][2] = 10;
    // The brain keeps the player index it was made with (0, nobody's):
    // friend and foe are those of its actor's side.
    ASSERT_EQ(a.sw.brain->playerIndex, 0);
    AreaWeapon& weapon = AreaWeapon::make(c.spread, c.radius);
    RoundsStack& rounds = RoundsStack::make(c.rounds);
    weapon.rounds = rounds.handle;
    a.sw.actor->activeItem = weapon.handle;
    for (int i = 0; i < c.friends; ++i) a.sw.member(2, {24.0f, 0.0f, 9.0f + 2.0f * static_cast<float>(i)});
    a.sw.brain->chooseAttackWeapon();
    EXPECT_EQ(weapon.log, c.log);
    rounds.destroy();
  }
}

}  // namespace
