// The weapon's loaded rounds: loading from a holder's stack (the rounds
// leave the holder before the weapon has them, so none exists twice),
// unloading, spending per attack, finding a stack that fits, what the
// rounds give the weapon, and the grenade that goes off.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/entity/collectable/ammo.h"
#include "game/entity/collectable/weapon.h"
#include "tests/support/item_fixtures.h"
#include "tests/support/weapon_fixtures.h"

namespace {

using item_test::ItemWorld;
using item_test::RulesActor;

// A World with a holder and a pistol that takes "9mm" rounds, twelve to a
// magazine, one a shot.
class WeaponLoading : public ::testing::Test {
 protected:
  WeaponLoading() : user(w.actor()), pistol(*static_cast<Weapon*>(Weapon::classType.create(true))) {
    pistol.displayName = "Pistol";
    pistol.ammoType = "9mm";
    pistol.magazineCapacity = 12;
    pistol.modes[0].enabled = true;
    pistol.modes[0].ammoUsage = 1;
  }

  // A stack of rounds, not yet anybody's.
  Ammo& rounds(const char* type, const char* variant, std::int32_t count) {
    auto& made = *static_cast<Ammo*>(Ammo::classType.create(true));
    made.displayName = "rounds";
    made.ammoType = type;
    made.ammoVariant = variant;
    made.count = count;
    return made;
  }
  // A stack of rounds in the user's inventory.
  EntityHandle carried(const char* type, const char* variant, std::int32_t count) {
    EntityHandle listed;
    EXPECT_EQ(user.addItem(rounds(type, variant, count).handle, listed, count, false).flags, 0);
    return listed;
  }
  // The rounds of that variant the user carries, over all its stacks.
  std::int32_t userRounds(const char* variant) {
    std::int32_t total = 0;
    for (EntityHandle item : user.getItems())
      if (item.get()->isAmmo() && item.get()->getAmmoVariant() == variant) total += item.get()->getCount();
    return total;
  }
  std::size_t soundsPlayed() {
    return static_cast<std::size_t>(std::count(user.calls.begin(), user.calls.end(), "playSound 1"));
  }
  // Loads five "Ball" rounds from the user, who has none left then.
  void loadFive() {
    ASSERT_EQ(pistol.loadAmmo(user.handle, carried("9mm", "Ball", 5)).flags, 0);
    ASSERT_EQ(pistol.getAmmoCount(), 5);
    ASSERT_EQ(userRounds("Ball"), 0);
    user.calls.clear();
  }

  ItemWorld w;
  RulesActor& user;
  Weapon& pistol;
};

TEST_F(WeaponLoading, TheSameKindFillsTheMagazineAndTheUserKeepsTheRest) {
  loadFive();
  EntityHandle offered = carried("9mm", "Ball", 20);
  EXPECT_TRUE(pistol.canLoadAmmo(offered));
  const ActionResult result = pistol.loadAmmo(user.handle, offered);
  EXPECT_EQ(result.flags, 0);
  EXPECT_TRUE(result.key.isEmpty());
  EXPECT_EQ(pistol.getAmmoCount(), 12);
  EXPECT_EQ(offered.get()->getCount(), 13);
  EXPECT_EQ(userRounds("Ball"), 13);
  EXPECT_EQ(soundsPlayed(), 1u);
  EXPECT_EQ(user.calls.back(), "playSound 1");
  EXPECT_EQ(pistol.getAmmoVariant(), "Ball");
}

TEST_F(WeaponLoading, AnotherVariantGoesBackFirstThenAFullMagazineLoads) {
  loadFive();
  EntityHandle offered = carried("9mm", "Armour Piercing", 20);
  EXPECT_EQ(pistol.loadAmmo(user.handle, offered).flags, 0);
  EXPECT_EQ(pistol.getAmmoCount(), 12);
  EXPECT_EQ(pistol.getAmmoVariant(), "Armour Piercing");
  EXPECT_EQ(userRounds("Ball"), 5);
  EXPECT_EQ(userRounds("Armour Piercing"), 8);
  EXPECT_EQ(soundsPlayed(), 1u);
}

TEST_F(WeaponLoading, RefusalsMoveNothing) {
  struct Case {
    const char* what;
    const char* weaponType;
    bool full;
    std::int32_t flags;
    const char* key;
  };
  const Case cases[] = {
      {"another type", "9mm", false, 0x001, "wrongAmmo"},
      {"a weapon that takes none", "None", false, 0x001, "wrongAmmo"},
      {"a full magazine", "9mm", true, 0x001, "weaponFull"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemWorld world;
    RulesActor& holder = world.actor();
    auto& gun = *static_cast<Weapon*>(Weapon::classType.create(true));
    gun.ammoType = c.weaponType;
    gun.magazineCapacity = 12;
    auto& loaded = *static_cast<Ammo*>(Ammo::classType.create(true));
    loaded.ammoType = "9mm";
    loaded.count = c.full ? 12 : 5;
    gun.ammo = loaded.handle;
    auto& offered = *static_cast<Ammo*>(Ammo::classType.create(true));
    offered.ammoType = c.full ? "9mm" : ".45";
    offered.count = 20;
    EntityHandle listed;
    ASSERT_EQ(holder.addItem(offered.handle, listed, 20, false).flags, 0);
    holder.calls.clear();

    // Asked first, the weapon answers as its load will, and moves nothing.
    EXPECT_FALSE(gun.canLoadAmmo(listed));
    const ActionResult result = gun.loadAmmo(holder.handle, listed);
    EXPECT_EQ(result.flags, c.flags);
    EXPECT_EQ(result.key, c.key);
    EXPECT_EQ(gun.ammo, loaded.handle);
    EXPECT_EQ(loaded.count, c.full ? 12 : 5);
    EXPECT_EQ(listed.get()->getCount(), 20);
    EXPECT_TRUE(holder.calls.empty());
  }
}

// A holder that takes nothing more unless the checks are skipped, as one
// already over its limits does: what left it is given back all the same.
class FullHolder : public RulesActor {
 public:
  class ClassTypeFullHolder : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override { return finishCreate(new FullHolder, addToWorld); }
    String getName() const override { return "TestFullHolder"; }
    std::uint32_t getFlags() const override { return EntityClassFlags::Placeable; }
  };
  static inline ClassTypeFullHolder classType;
  ClassType& getClassType() override { return classType; }
  ActionResult addItem(EntityHandle item, EntityHandle& out, std::int32_t count, bool skipChecks) override {
    if (full && !skipChecks) return ActionResult::failure(0x001, "tooHeavy");
    return RulesActor::addItem(item, out, count, skipChecks);
  }
  bool full = false;
};

TEST_F(WeaponLoading, RoundsOfAnotherKindGoBackWhenTheOldOnesFindNoRoom) {
  auto& holder = *static_cast<FullHolder*>(FullHolder::classType.create(true));
  EntityHandle ball;
  ASSERT_EQ(holder.addItem(rounds("9mm", "Ball", 5).handle, ball, 5, false).flags, 0);
  ASSERT_EQ(pistol.loadAmmo(holder.handle, ball).flags, 0);
  EntityHandle piercing;
  ASSERT_EQ(holder.addItem(rounds("9mm", "Armour Piercing", 20).handle, piercing, 20, false).flags, 0);
  holder.full = true;

  const ActionResult result = pistol.loadAmmo(holder.handle, piercing);
  EXPECT_EQ(result.flags, ActionResult::CannotDoThat);
  EXPECT_EQ(pistol.getAmmoCount(), 5);
  EXPECT_EQ(pistol.getAmmoVariant(), "Ball");
  // The twelve taken out for the magazine are the holder's again.
  std::int32_t held = 0;
  for (EntityHandle item : holder.getItems())
    if (item.get()->getAmmoVariant() == "Armour Piercing") held += item.get()->getCount();
  EXPECT_EQ(held, 20);
}

TEST_F(WeaponLoading, WhatIsNotAmmunitionCannotBeLoaded) {
  Collectable& stone = w.item("stone");
  EXPECT_EQ(pistol.loadAmmo(user.handle, stone.handle).flags, ActionResult::CannotDoThat);
  EXPECT_EQ(pistol.loadAmmo(user.handle, EntityHandle()).flags, ActionResult::CannotDoThat);
  EXPECT_EQ(pistol.getAmmoCount(), 0);
  EXPECT_TRUE(user.calls.empty());
}

// Rounds the user does not hold (lying on the map, or another's) cannot
// be taken: the removal's refusal is the answer and no round is made.
TEST_F(WeaponLoading, RoundsTheUserCannotGiveAreNeverLoaded) {
  loadFive();
  RulesActor& other = w.actor();
  EntityHandle othersRounds;
  ASSERT_EQ(other.addItem(rounds("9mm", "Ball", 20).handle, othersRounds, 20, false).flags, 0);
  Ammo& lying = rounds("9mm", "Armour Piercing", 20);
  struct Case {
    const char* what;
    EntityHandle user;
    EntityHandle stack;
  };
  Case cases[] = {
      {"another holder's stack", user.handle, othersRounds},
      {"a stack lying on the map", user.handle, lying.handle},
      {"no user", EntityHandle(), lying.handle},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::int32_t before = c.stack.get()->getCount();
    const ActionResult result = pistol.loadAmmo(c.user, c.stack);
    EXPECT_NE(result.flags, 0);
    EXPECT_EQ(pistol.getAmmoCount(), 5);
    EXPECT_EQ(pistol.getAmmoVariant(), "Ball");
    EXPECT_EQ(c.stack.get()->getCount(), before);
    EXPECT_EQ(userRounds("Ball") + userRounds("Armour Piercing"), 0);
    EXPECT_EQ(soundsPlayed(), 0u);
  }
}

TEST_F(WeaponLoading, UnloadingGivesTheRoundsBackAndAnEmptyStackIsDestroyed) {
  loadFive();
  const EntityHandle loaded = pistol.ammo;
  const EntityHandle answer = pistol.unloadAmmo(user.handle, true);
  EXPECT_EQ(answer, loaded);
  EXPECT_FALSE(answer.isValid());
  EXPECT_EQ(pistol.getAmmoCount(), 0);
  EXPECT_EQ(userRounds("Ball"), 5);

  // Kept with the weapon when not given back.
  ASSERT_EQ(pistol.loadAmmo(user.handle, user.getItems().front()).flags, 0);
  const EntityHandle kept = pistol.unloadAmmo(user.handle, false);
  EXPECT_TRUE(kept.isValid());
  EXPECT_EQ(pistol.getAmmoCount(), 5);

  // Fired empty: the stack is destroyed and nothing is answered.
  pistol.ammo.get()->setCount(0);
  const EntityHandle emptied = pistol.ammo;
  EXPECT_FALSE(pistol.unloadAmmo(user.handle, true).isValid());
  EXPECT_FALSE(emptied.isValid());
  EXPECT_EQ(pistol.unloadAmmo(user.handle, true), EntityHandle());
}

// A loaded count below none (a damaged saved game) holds no rounds: the
// magazine takes its capacity of rounds of the same kind and no more, and
// rounds of another kind take the place of the stack that holds none.
TEST_F(WeaponLoading, ALoadedCountBelowNoneHoldsNoRounds) {
  loadFive();
  pistol.ammo.get()->setCount(-5);
  EntityHandle offered = carried("9mm", "Ball", 20);
  EXPECT_EQ(pistol.loadAmmo(user.handle, offered).flags, 0);
  EXPECT_EQ(pistol.getAmmoCount(), 12);
  EXPECT_EQ(userRounds("Ball"), 8);

  pistol.ammo.get()->setCount(-5);
  const EntityHandle damaged = pistol.ammo;
  EntityHandle other = carried("9mm", "Armour Piercing", 20);
  EXPECT_EQ(pistol.loadAmmo(user.handle, other).flags, 0);
  EXPECT_EQ(pistol.getAmmoCount(), 12);
  EXPECT_EQ(pistol.getAmmoVariant(), "Armour Piercing");
  EXPECT_EQ(userRounds("Armour Piercing"), 8);
  EXPECT_EQ(userRounds("Ball"), 8);
  EXPECT_FALSE(damaged.isValid());
}

TEST_F(WeaponLoading, FiringSpendsTheModesRounds) {
  // Usage 3 with 2 loaded: ready, and firing leaves 0 with the stack kept.
  pistol.modes[0].ammoUsage = 3;
  ASSERT_EQ(pistol.loadAmmo(user.handle, carried("9mm", "Ball", 2)).flags, 0);
  EXPECT_TRUE(pistol.isModeReady());
  EXPECT_TRUE(pistol.useAmmo());
  EXPECT_EQ(pistol.getAmmoCount(), 0);
  EXPECT_TRUE(pistol.ammo.isValid());
  EXPECT_FALSE(pistol.isModeReady());
  EXPECT_FALSE(pistol.useAmmo());

  // Usage 0 fires with nothing to spend.
  pistol.modes[1].enabled = true;
  pistol.modes[1].ammoUsage = 0;
  pistol.setWeaponMode(1);
  EXPECT_TRUE(pistol.isModeReady());
  EXPECT_TRUE(pistol.useAmmo());
  EXPECT_EQ(pistol.getAmmoCount(), 0);

  // A disabled mode never fires: only the first mode can be current and
  // disabled, when no mode is enabled.
  for (WeaponMode& mode : pistol.modes) mode.enabled = false;
  pistol.setWeaponMode(0);
  EXPECT_FALSE(pistol.isModeReady());
  EXPECT_FALSE(pistol.useAmmo());
}

TEST_F(WeaponLoading, TheRoundsGiveTheirTypesAndEffectsUnlessTheWeaponTakesNone) {
  pistol.damageBaseType = "fire";
  pistol.damageSpecialType = "stun";
  pistol.ammoVariant = "Flame";
  pistol.modes[0].impactFx = "sprites/impactfx/spark.spr";
  pistol.modes[0].impactSoundFx = "bulletHit";
  // Nothing loaded: no damage types, the default variant, the mode's effects.
  EXPECT_EQ(pistol.getDamageBaseType(), "");
  EXPECT_EQ(pistol.getDamageSpecialType(), "");
  EXPECT_EQ(pistol.getAmmoVariant(), "Flame");
  EXPECT_EQ(pistol.getImpactFx(), "sprites/impactfx/spark.spr");
  EXPECT_EQ(pistol.getImpactSound(), "bulletHit");

  Ammo& hollow = rounds("9mm", "Jacketed Hollow Point", 6);
  hollow.baseDamageType = "energy";
  hollow.specialDamageType = "poison";
  hollow.impactSound = "laserHit";
  EntityHandle listed;
  ASSERT_EQ(user.addItem(hollow.handle, listed, 6, false).flags, 0);
  ASSERT_EQ(pistol.loadAmmo(user.handle, listed).flags, 0);
  EXPECT_EQ(pistol.getDamageBaseType(), "energy");
  EXPECT_EQ(pistol.getDamageSpecialType(), "poison");
  EXPECT_EQ(pistol.getAmmoVariant(), "Jacketed Hollow Point");
  EXPECT_EQ(pistol.getImpactFx(), "sprites/impactfx/spark.spr");
  EXPECT_EQ(pistol.getImpactSound(), "laserHit");

  // A weapon that takes none answers its defaults whatever it holds.
  pistol.ammoType = "None";
  EXPECT_EQ(pistol.getDamageBaseType(), "fire");
  EXPECT_EQ(pistol.getDamageSpecialType(), "stun");
  EXPECT_EQ(pistol.getAmmoVariant(), "Flame");
}

TEST_F(WeaponLoading, TheStackToLoadIsTheFirstThatWouldMergeWithTheRoundsLoaded) {
  Ammo& wrongType = rounds(".45", "Ball", 10);
  Ammo& piercing = rounds("9mm", "Armour Piercing", 10);
  Ammo& ball = rounds("9mm", "Ball", 10);
  Collectable& stone = w.item("stone");
  const EntityHandleList items = {stone.handle, wrongType.handle, piercing.handle, ball.handle};
  EXPECT_EQ(pistol.getAmmoHandle(items), piercing.handle);

  // With 4 "Ball" rounds loaded the piercing rounds would not merge.
  ASSERT_EQ(pistol.loadAmmo(user.handle, carried("9mm", "Ball", 4)).flags, 0);
  ASSERT_EQ(pistol.getAmmoCount(), 4);
  EXPECT_EQ(pistol.getAmmoHandle(items), ball.handle);
  EXPECT_EQ(pistol.getAmmoHandle({stone.handle, piercing.handle}), EntityHandle());
  // Emptied, any stack of the type will do again.
  pistol.ammo.get()->setCount(0);
  EXPECT_EQ(pistol.getAmmoHandle(items), piercing.handle);

  pistol.ammoType = "None";
  EXPECT_EQ(pistol.getAmmoHandle(items), EntityHandle());
}

TEST_F(WeaponLoading, EquippingLoadsFromTheActorsItemsAndTakingOffGivesThemBack) {
  carried("9mm", "Ball", 30);
  pistol.onEquip(user.handle, 0);
  EXPECT_TRUE(pistol.beenApplied);
  EXPECT_EQ(pistol.getAmmoCount(), 12);
  EXPECT_EQ(userRounds("Ball"), 18);
  pistol.onUnequip(user.handle);
  EXPECT_FALSE(pistol.beenApplied);
  EXPECT_EQ(pistol.getAmmoCount(), 0);
  EXPECT_EQ(userRounds("Ball"), 30);

  // Refused by the actor: the Effect is not lent and nothing loads.
  user.equipAnswer = ActionResult::failure(0x001, "badRequirements");
  pistol.onEquip(user.handle, 0);
  EXPECT_FALSE(pistol.beenApplied);
  EXPECT_EQ(pistol.getAmmoCount(), 0);
}

TEST_F(WeaponLoading, TheLoadedStackGoesWithTheWeapon) {
  ASSERT_EQ(pistol.loadAmmo(user.handle, carried("9mm", "Ball", 7)).flags, 0);
  const EntityHandle loaded = pistol.ammo;
  EntityHandleList owned;
  pistol.getOwnedEntities(owned);
  EXPECT_NE(std::find(owned.begin(), owned.end(), loaded), owned.end());
  EXPECT_TRUE(pistol.ownsEntity(loaded));
}

TEST(Explosives, AGrenadeGoesOffForItsRatingAndIsDestroyed) {
  struct Case {
    const char* what;
    std::int32_t capacity;
    const char* baseType;
    bool explosive;
  };
  const Case cases[] = {
      {"a grenade", 0, "explode", true},
      {"a fire bomb", 0, "fire", true},
      {"a club", 0, "normal", false},
      {"a flamer with a tank", 30, "fire", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemWorld w;
    auto& weapon = *static_cast<Weapon*>(Weapon::classType.create(true));
    weapon.magazineCapacity = c.capacity;
    weapon.damageBaseType = c.baseType;
    weapon.damageRadius = 4.0f;
    weapon.maxDamage = 20;
    EXPECT_EQ(weapon.isExplosive(), c.explosive);
    EXPECT_EQ(weapon.isNormalDamage(), !c.explosive);
    // (4 x 0.5 + 1) x 20.
    EXPECT_EQ(weapon.getDamageRating(), 60);
    const EntityHandle gone = weapon.handle;
    EXPECT_EQ(weapon.expendExplosive(), 60);
    EXPECT_FALSE(gone.isValid());
  }
}

}  // namespace

namespace {

// The loaded stack travels inside the weapon's own record: a copy read
// back holds as many rounds of the same kind, in a stack of its own.
TEST_F(WeaponLoading, TheLoadedRoundsTravelWithTheWeapon) {
  loadFive();
  EntityHandle read = item_test::readItemFile(item_test::itemFileBytes(pistol.handle));
  ASSERT_TRUE(read.isValid());
  auto* copy = dynamic_cast<Weapon*>(read.get());
  ASSERT_NE(copy, nullptr);
  ASSERT_TRUE(copy->ammo.isValid());
  EXPECT_NE(copy->ammo, pistol.ammo);
  EXPECT_EQ(copy->getAmmoCount(), 5);
  EXPECT_EQ(copy->getAmmoVariant(), "Ball");
  EXPECT_EQ(pistol.getAmmoCount(), 5);
}

}  // namespace

namespace {

// A loaded weapon weighs its own items and the rounds in it: loading
// moves weight from the holder's stack into the weapon, it does not make
// it vanish.
TEST_F(WeaponLoading, TheLoadedRoundsWeighWithTheWeapon) {
  pistol.weight = 1.5f;
  pistol.count = 2;
  pistol.nonLootableCount = 1;
  EntityHandle offered = carried("9mm", "Ball", 20);
  static_cast<Ammo*>(offered.get())->weight = 0.25f;
  // Nothing loaded: 1.5 x (2 - 1).
  EXPECT_FLOAT_EQ(pistol.getWeight(), 1.5f);
  ASSERT_EQ(pistol.loadAmmo(user.handle, offered).flags, 0);
  ASSERT_EQ(pistol.getAmmoCount(), 12);
  // 12 rounds of 0.25 in the weapon, 8 left with the user.
  EXPECT_FLOAT_EQ(pistol.getWeight(), 1.5f + 12 * 0.25f);
  EXPECT_FLOAT_EQ(offered.get()->getWeight(), 8 * 0.25f);
  pistol.unloadAmmo(user.handle, true);
  EXPECT_FLOAT_EQ(pistol.getWeight(), 1.5f);
}

}  // namespace

namespace {

// A saved game names the loaded rounds by their handle, and damaged data
// may name anything there: the weapon itself, a weapon that names this
// one back, or an item that is no ammunition. None of them is loaded
// rounds: the weapon has none, weighs only itself and takes its effects
// from its mode.
TEST_F(WeaponLoading, AnAmmoLinkToWhatIsNoAmmunitionLoadsNothing) {
  pistol.weight = 1.5f;
  pistol.modes[0].impactFx = "sparks";
  auto& other = *static_cast<Weapon*>(Weapon::classType.create(true));
  other.damageBaseType = "fire";
  struct Case {
    const char* what;
    EntityHandle named;
  };
  const Case cases[] = {{"itself", pistol.handle}, {"a weapon naming it back", other.handle}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    other.ammo = pistol.handle;
    // The mission form of a record written with the link, read back.
    pistol.ammo = c.named;
    const std::string bytes =
        entity_test::written([&](BOStream& out) { writeEntityFields(pistol, out, false); });
    pistol.ammo.clear();
    StringFile file(entity_test::fromBytes(bytes));
    BIStream in(true, &file);
    ASSERT_TRUE(readEntityFields(pistol, in, false));
    ASSERT_EQ(pistol.ammo, c.named);
    EXPECT_EQ(pistol.getAmmoCount(), 0);
    EXPECT_FLOAT_EQ(pistol.getWeight(), 1.5f);
    EXPECT_EQ(pistol.getDamageBaseType(), "");
    EXPECT_EQ(pistol.getImpactFx(), "sparks");
    EntityHandleList owned;
    pistol.getOwnedEntities(owned);
    EXPECT_EQ(std::find(owned.begin(), owned.end(), c.named), owned.end());
  }
}

}  // namespace

namespace {

// A unique stack cannot be split: it comes out of the holder whole. One of
// more rounds than the magazine has room for is refused, with nothing
// moved, rather than filling the magazine past its capacity; one that fits
// loads whole.
TEST_F(WeaponLoading, AUniqueStackLoadsOnlyWhenItFitsWhole) {
  struct Case {
    const char* what;
    std::int32_t count;
    std::int32_t flags;
    std::int32_t loaded;
  };
  const Case cases[] = {
      {"more than the magazine holds", 50, ActionResult::CannotDoThat, 0},
      {"as many as it holds", 12, 0, 12},
      {"fewer", 7, 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemWorld world;
    RulesActor& holder = world.actor();
    auto& gun = *static_cast<Weapon*>(Weapon::classType.create(true));
    gun.ammoType = "9mm";
    gun.magazineCapacity = 12;
    auto& unique = *static_cast<Ammo*>(Ammo::classType.create(true));
    unique.ammoType = "9mm";
    unique.count = c.count;
    unique.unique = true;
    EntityHandle listed;
    ASSERT_EQ(holder.addItem(unique.handle, listed, c.count, false).flags, 0);
    holder.calls.clear();

    EXPECT_EQ(gun.loadAmmo(holder.handle, listed).flags, c.flags);
    EXPECT_EQ(gun.getAmmoCount(), c.loaded);
    std::int32_t held = 0;
    for (EntityHandle item : holder.getItems()) held += item.get()->getCount();
    EXPECT_EQ(held + gun.getAmmoCount(), c.count);
  }
}

}  // namespace

namespace {

// Two weapons of one kind stack only when their loaded rounds would: equal
// counts of another variant are other rounds, and a stack of weapons keeps
// one kind of rounds for all of them. Rounds of one kind still stack.
TEST_F(WeaponLoading, WeaponsLoadedWithRoundsOfAnotherKindDoNotStack) {
  struct Case {
    const char* what;
    const char* otherVariant;
    bool stacks;
  };
  const Case cases[] = {
      {"another variant", "Armour Piercing", false},
      {"the same rounds", "Ball", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemWorld world;
    RulesActor& holder = world.actor();
    const auto loadedPistol = [&](const char* variant) -> Weapon& {
      auto& gun = *static_cast<Weapon*>(Weapon::classType.create(true));
      gun.displayName = "Pistol";
      gun.ammoType = "9mm";
      gun.magazineCapacity = 12;
      auto& loaded = *static_cast<Ammo*>(Ammo::classType.create(true));
      loaded.ammoType = "9mm";
      loaded.ammoVariant = variant;
      loaded.count = 5;
      gun.ammo = loaded.handle;
      return gun;
    };
    Weapon& first = loadedPistol("Ball");
    Weapon& second = loadedPistol(c.otherVariant);
    EXPECT_EQ(first.canMergeWith(second.handle), c.stacks);
    EXPECT_EQ(second.canMergeWith(first.handle), c.stacks);

    EntityHandle listed;
    ASSERT_EQ(holder.addItem(first.handle, listed, 1, false).flags, 0);
    ASSERT_EQ(holder.addItem(second.handle, listed, 1, false).flags, 0);
    // Each pistol still holds its own five rounds of its own variant.
    std::vector<std::string> variants;
    std::int32_t pistols = 0;
    for (EntityHandle item : holder.getItems()) {
      pistols += item.get()->getCount();
      variants.push_back(item.get()->getAmmoVariant().text());
      EXPECT_EQ(item.get()->getAmmoCount(), 5);
    }
    EXPECT_EQ(pistols, 2);
    EXPECT_EQ(variants.size(), c.stacks ? 1u : 2u);
    if (!c.stacks) {
      EXPECT_NE(std::find(variants.begin(), variants.end(), c.otherVariant), variants.end());
    }
  }
}

// Unloaded weapons stack whatever they held before.
TEST_F(WeaponLoading, EmptiedWeaponsStackWhateverTheyHeld) {
  auto& other = *static_cast<Weapon*>(Weapon::classType.create(true));
  other.displayName = "Pistol";
  other.ammoType = "9mm";
  auto& spent = *static_cast<Ammo*>(Ammo::classType.create(true));
  spent.ammoType = "9mm";
  spent.ammoVariant = "Armour Piercing";
  spent.count = 0;
  other.ammo = spent.handle;
  EXPECT_TRUE(pistol.canMergeWith(other.handle));
  EXPECT_TRUE(other.canMergeWith(pistol.handle));
}

}  // namespace

namespace {

// A weapon's file may hold loaded rounds of a type it does not take (an
// edited record, or the weapon's type changed under it). More of those
// rounds are still the wrong ammunition: they never join the magazine,
// and rounds of the weapon's own type take their place.
TEST_F(WeaponLoading, RoundsOfAnotherTypeNeverJoinTheMagazine) {
  Ammo& stray = rounds(".45", "Ball", 5);
  pistol.ammo = stray.handle;
  EntityHandle offered = carried(".45", "Ball", 20);
  const ActionResult refused = pistol.loadAmmo(user.handle, offered);
  EXPECT_EQ(refused.flags, 0x001);
  EXPECT_EQ(refused.key, "wrongAmmo");
  EXPECT_EQ(pistol.getAmmoCount(), 5);
  EXPECT_EQ(offered.get()->getCount(), 20);

  EntityHandle own = carried("9mm", "Ball", 20);
  EXPECT_EQ(pistol.loadAmmo(user.handle, own).flags, 0);
  EXPECT_EQ(pistol.getAmmoCount(), 12);
  EXPECT_EQ(pistol.ammo.get()->getAmmoType(), "9mm");
  std::int32_t heldOfOtherType = 0;
  for (EntityHandle item : user.getItems())
    if (item.get()->getAmmoType() == ".45") heldOfOtherType += item.get()->getCount();
  EXPECT_EQ(heldOfOtherType, 25);
}

}  // namespace

namespace {

// A loaded count below none (a damaged saved game) holds no rounds: any
// stack of the weapon's type may fill the magazine, as after firing it
// empty, rather than only stacks that would merge with the rounds that
// are not there.
TEST_F(WeaponLoading, AStackBelowNoneLeavesAnyStackOfTheTypeToLoad) {
  loadFive();
  pistol.ammo.get()->setCount(-5);
  Ammo& piercing = rounds("9mm", "Armour Piercing", 10);
  EXPECT_EQ(pistol.getAmmoHandle({piercing.handle}), piercing.handle);
}

// A weapon's file whose "Ammo" embeds an entity that is no ammunition: the
// weapon holds no rounds, and the entity the file made goes at once rather
// than live on in the World that nothing owns or will ever destroy.
TEST_F(WeaponLoading, AnEmbeddedEntityThatIsNoAmmunitionIsNotKept) {
  weapon_test::LooseWeapon& loose = weapon_test::LooseWeapon::make();
  Collectable& stone = w.item("stone");
  stone.displayName = "embedded stone";
  loose.ammo = stone.handle;
  const std::string bytes = item_test::itemFileBytes(loose.handle);
  ASSERT_NE(bytes.find("embedded stone"), std::string::npos);
  ASSERT_EQ(item_test::liveNamed(w.world(), "embedded stone"), 1u);

  EntityHandle read = item_test::readItemFile(bytes);
  ASSERT_TRUE(read.isValid());
  auto* copy = dynamic_cast<Weapon*>(read.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->ammo.isValid());
  EXPECT_EQ(copy->getAmmoCount(), 0);
  EXPECT_EQ(item_test::liveNamed(w.world(), "embedded stone"), 1u);
}

// A damaged saved game whose two weapons have one stack of rounds loaded:
// the weapon first in the table keeps it, the later one holds no rounds,
// neither fires nor unloads them, and leaves them when it is destroyed.
TEST_F(WeaponLoading, RoundsLoadedInTwoWeaponsStayWithTheFirst) {
  loadFive();
  auto& later = *static_cast<Weapon*>(Weapon::classType.create(true));
  ASSERT_LT(pistol.handle.index, later.handle.index);
  later.ammoType = "9mm";
  later.magazineCapacity = 12;
  later.ammo = pistol.ammo;
  const EntityHandle shared = pistol.ammo;
  ASSERT_EQ(later.getAmmoCount(), 5);

  w.world().postLoadEntities();
  EXPECT_EQ(pistol.ammo, shared);
  EXPECT_EQ(pistol.getAmmoCount(), 5);
  EXPECT_FALSE(later.ammo.isValid());
  EXPECT_EQ(later.getAmmoCount(), 0);
  later.destroy();
  w.world().drainRemovalQueue();
  EXPECT_TRUE(EntityHandle(shared).isValid());
  EXPECT_EQ(pistol.getAmmoCount(), 5);
}

}  // namespace
