// Ammunition stacks and armour: the blast of explosive rounds (the type
// factors, also those only a file can carry), the streams of both classes
// (the stored "none" sound, the editor-only armour type, the editors'
// choice lists), and armour that dresses its wearer in another sprite set
// without stopping what the wearer does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/damage.h"
#include "game/entity/collectable/ammo.h"
#include "game/entity/collectable/armour.h"
#include "game/entity/collectable/weapon.h"
#include "tests/game/entity/actor_fixture.h"
#include "tests/support/item_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

using item_test::ItemWorld;

Ammo& makeAmmoStack(const char* type, const char* variant, std::int32_t count) {
  auto& made = *static_cast<Ammo*>(Ammo::classType.create(true));
  made.ammoType = type;
  made.ammoVariant = variant;
  made.count = count;
  return made;
}

// The descriptor of the named field of a describe walk.
const FieldDescriptor* describedField(EntityStreamStruct& record, const char* name) {
  static EntityStream stream;
  stream.descriptors.clear();
  stream.describe(record, {}, 0, false);
  for (const FieldDescriptor& field : stream.descriptors)
    if (field.name == name) return &field;
  return nullptr;
}

TEST(AmmoBlast, CountTimesTheTypesFactorTimesTheVariantsMultiplier) {
  struct Case {
    const char* type;
    const char* variant;
    const char* baseType;
    std::int32_t count;
    bool explosive;
    std::int32_t blast;
  };
  // Goldens: count x factor x multiplier, truncated; the multipliers are
  // the variant table's ("Explosive" 1.8, "Armour Piercing" 0.6, others 1).
  const Case cases[] = {
      {"Rocket", "Explosive", "explode", 6, true, 59},       // 59.4
      {"12 gauge", "None", "fire", 7, true, 14},             // 7 x 2
      {"Flamer Fuel", "Ball", "fire", 3, true, 12},          // 3 x 4.5 x 0.9 = 12.15
      {"Small Energy Cell", "None", "energy", 5, true, 9},   // 9.0
      {"9mm", "Armour Piercing", "explode", 10, true, 6},    // 10 x 1 x 0.6
      {"Rocket", "None", "normal", 2, false, 11},            // not explosive, still a blast
      {"Rocket", "Unknown Variant", "explode", 1, true, 5},  // 5.5, multiplier 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.variant);
    ItemWorld w;
    Ammo& rounds = makeAmmoStack(c.type, c.variant, c.count);
    rounds.baseDamageType = c.baseType;
    EXPECT_TRUE(rounds.isAmmo());
    EXPECT_EQ(rounds.isExplosive(), c.explosive);
    EXPECT_EQ(rounds.isNormalDamage(), !c.explosive);
    const EntityHandle gone = rounds.handle;
    EXPECT_EQ(rounds.expendExplosive(), c.blast);
    EXPECT_FALSE(gone.isValid());
  }
}

// ".50mm", "Chemical" and "Large Energy Cell" are no "Ammo Type" choice:
// only a stored file carries them, so the stacks come from files written
// with those values.
TEST(AmmoBlast, TypesOnlyFilesCarryKeepTheirFactors) {
  struct Case {
    const char* type;
    std::int32_t count;
    std::int32_t blast;
  };
  const Case cases[] = {
      {".50mm", 10, 15},              // 10 x 1.5
      {"Chemical", 5, 7},             // 7.5
      {"Large Energy Cell", 3, 6},    // 6.9
      {"Large Energy Cell", 10, 23},  // 23
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ItemWorld w;
    Ammo& stored = makeAmmoStack(c.type, "None", c.count);
    stored.baseDamageType = "explode";
    const std::string file = item_test::itemFileBytes(stored.handle);
    stored.destroy();
    EntityHandle read = item_test::readItemFile(file);
    ASSERT_TRUE(read.isValid());
    Entity* rounds = read.get();
    EXPECT_EQ(rounds->getAmmoType(), c.type);
    EXPECT_TRUE(rounds->isExplosive());
    EXPECT_EQ(rounds->expendExplosive(), c.blast);
  }
}

TEST(AmmoStream, StacksOfTwoVariantsReadBackAsWritten) {
  ItemWorld w;
  Ammo& ball = makeAmmoStack("9mm", "Ball", 24);
  Ammo& piercing = makeAmmoStack("9mm", "Armour Piercing", 12);
  piercing.baseDamageType = "energy";
  piercing.specialDamageType = "knockover";
  piercing.impactFx = "sprites/impactfx/spark.spr";
  piercing.impactSound = "bulletHit";
  for (Ammo* written : {&ball, &piercing}) {
    SCOPED_TRACE(written->ammoVariant.text());
    EntityHandle read = item_test::readItemFile(item_test::itemFileBytes(written->handle));
    ASSERT_TRUE(read.isValid());
    auto* back = static_cast<Ammo*>(read.get());
    EXPECT_EQ(&back->getClassType(), &Ammo::classType);
    EXPECT_EQ(back->ammoType, written->ammoType);
    EXPECT_EQ(back->ammoVariant, written->ammoVariant);
    EXPECT_EQ(back->baseDamageType, written->baseDamageType);
    EXPECT_EQ(back->specialDamageType, written->specialDamageType);
    EXPECT_EQ(back->impactFx, written->impactFx);
    EXPECT_EQ(back->impactSound, written->impactSound);
    EXPECT_EQ(back->count, written->count);
    EXPECT_EQ(back->getInventoryCategory(), 1);
  }
  // Stacks of two variants never merge; stacks of one do.
  EXPECT_FALSE(ball.canMergeWith(piercing.handle));
  EXPECT_TRUE(ball.canMergeWith(makeAmmoStack("9mm", "Ball", 3).handle));
}

TEST(AmmoStream, TheSoundNoneIsStoredAsTheDefaultAndReadsBackEmpty) {
  ItemWorld w;
  Ammo& rounds = makeAmmoStack("9mm", "Ball", 5);
  // "none" is the stored default: not written, and read back as "".
  rounds.impactSound = "none";
  std::string bytes = item_test::itemFileBytes(rounds.handle);
  EXPECT_FALSE(item_test::hasRecord(bytes, "Impact Sound fx"));
  EXPECT_EQ(rounds.impactSound, "");
  EXPECT_EQ(static_cast<Ammo*>(item_test::readItemFile(bytes).get())->impactSound, "");
  // "" is written back as it stands, and read back as "".
  bytes = item_test::itemFileBytes(rounds.handle);
  EXPECT_TRUE(item_test::hasRecord(bytes, "Impact Sound fx"));
  EXPECT_EQ(static_cast<Ammo*>(item_test::readItemFile(bytes).get())->impactSound, "");
}

TEST(AmmoStream, TheEditorsGetTheChoiceListsAndTheirHeights) {
  ItemWorld w;
  Ammo& rounds = makeAmmoStack("9mm", "Ball", 5);
  struct Case {
    const char* name;
    std::size_t choices;
    const char* first;
  };
  // Heights 18 x (number of choices) + 5.
  const Case cases[] = {
      {"Ammo Type", 20, "None"},         {"Ammo Variant", 12, "None"},
      {"Base Damage Type", 6, "normal"}, {"Special Damage Type", 5, "normal"},
      {"Impact Sound fx", 28, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FieldDescriptor* field = describedField(rounds, c.name);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->choices.size(), c.choices);
    ASSERT_FALSE(field->choices.empty());
    EXPECT_EQ(field->choices.front(), c.first);
    EXPECT_EQ(field->choiceExtent, 18 * static_cast<std::int32_t>(c.choices) + 5);
  }
  const FieldDescriptor* variants = describedField(rounds, "Ammo Variant");
  ASSERT_NE(variants, nullptr);
  EXPECT_EQ(variants->choices.back(), "Depleted Uranuim");
  EXPECT_EQ(variants->choiceValue, "Ball");
}

// Rounds whose file leaves them doing otherwise than meant, with no word of
// why, are warned of as they are read in, by name and value: rounds of no
// type (no weapon loads them), a base damage type none of the six (no
// armour holds it back, and it counts as explosive) and a special damage
// type none of the five (a hit does nothing special). Rounds any weapon of
// their type fires read in silently, a type only files carry among them,
// and an empty special type, which reads as normal; the values read stay
// the file's.
TEST(AmmoStream, RoundsWhoseFileLeavesThemMisfiringAreWarnedOfAsTheyAreReadIn) {
  struct Case {
    const char* type;
    const char* base;
    const char* special;
    const char* warning;
  };
  const Case cases[] = {
      {"9mm", "normal", "normal", nullptr},
      {"Rocket", "explode", "radiation", nullptr},
      {"Small Energy Cell", "electrical", "stun", nullptr},
      {".50mm", "fire", "", nullptr},
      {"None", "normal", "normal", "Ammo Box: Ammo Type \"None\": no weapon loads these rounds"},
      {"9mm", "Normal", "normal", "Ammo Box: Base Damage Type \"Normal\" is none of"},
      {"9mm", "", "poison", "Ammo Box: Base Damage Type \"\" is none of"},
      {"9mm", "gas", "Poison", "Ammo Box: Special Damage Type \"Poison\" is none of"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.base + " " + c.special);
    ItemWorld w;
    Ammo& rounds = makeAmmoStack(c.type, "Ball", 12);
    rounds.displayName = "Ammo Box";
    rounds.baseDamageType = c.base;
    rounds.specialDamageType = c.special;
    const std::string bytes = item_test::itemFileBytes(rounds.handle);
    ReportCapture warnings;
    auto* back = dynamic_cast<Ammo*>(item_test::readItemFile(bytes).get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->ammoType, c.type);
    EXPECT_EQ(back->baseDamageType, c.base);
    EXPECT_EQ(back->specialDamageType, c.special);
    if (c.warning == nullptr) {
      EXPECT_TRUE(warnings.empty()) << warnings.last();
      continue;
    }
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_NE(warnings.last().find(c.warning), std::string::npos) << warnings.last();
  }
}

TEST(ArmourStream, TheArmourTypeIsTheItemTypeAndOnlyTheEditorsSeeIt) {
  ItemWorld w;
  auto& armour = *static_cast<Armour*>(Armour::classType.create(true));
  armour.itemType = "Leather";
  EXPECT_TRUE(armour.isArmour());
  EXPECT_EQ(armour.getInventoryCategory(), 1);
  const std::string bytes = item_test::itemFileBytes(armour.handle);
  EXPECT_FALSE(item_test::hasRecord(bytes, "Armour Type"));
  EXPECT_TRUE(item_test::hasRecord(bytes, "Item Type"));
  EntityHandle read = item_test::readItemFile(bytes);
  ASSERT_TRUE(read.isValid());
  EXPECT_TRUE(read.get()->isArmour());
  EXPECT_EQ(read.get()->itemType, "Leather");

  const FieldDescriptor* type = describedField(armour, "Armour Type");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->choiceValue, "Leather");
  EXPECT_EQ(type->choices.size(), 8u);
  EXPECT_EQ(type->choiceExtent, 18 * 8 + 5);
}

// An actor of the race "KEZ" in the test sprite set, with the leather
// armour's set ("sprites/characters/LeatherMale.spr") beside it.
class ArmourDressing : public ::testing::Test {
 protected:
  ArmourDressing() : actor(w.actor()), armour(*static_cast<Armour*>(Armour::classType.create(true))) {
    w.tree.write("sprites/characters/LeatherMale.spr",
                 actor_test::characterSpriteBytes(actor_test::standardSequences()));
    armour.displayName = "Leather Armour";
    armour.itemType = "Leather";
    armour.effect.stats[Stats::agility] = 2;
    armour.effect.temporaryEffect = true;
    actor.setSequence("Walk", String());
  }
  // The lent Effect, a temporary one, lands in the modifier layer.
  std::int32_t agility() { return actor.attributes.modifiers.stats[Stats::agility]; }

  actor_test::ActorWorld w;
  actor_test::TestActor& actor;
  Armour& armour;
};

TEST_F(ArmourDressing, PuttingArmourOnAndTakingItOffKeepsTheWalkInTheNewSprite) {
  ASSERT_EQ(actor.sequenceName, "StandWalk");
  ASSERT_EQ(actor.spriteName, "sprites/characters/TribalMale.spr");
  const std::int32_t plain = agility();
  actor.handSlots[Actor::armourSlot].item = armour.handle;
  armour.onEquip(actor.handle, Actor::armourSlot);
  EXPECT_TRUE(armour.beenApplied);
  EXPECT_EQ(actor.spriteName, "sprites/characters/LeatherMale.spr");
  EXPECT_EQ(actor.sequenceName, "StandWalk");
  EXPECT_EQ(agility(), plain + 2);
  // Only once.
  armour.onEquip(actor.handle, Actor::armourSlot);
  EXPECT_EQ(agility(), plain + 2);

  armour.onUnequip(actor.handle);
  EXPECT_FALSE(armour.beenApplied);
  EXPECT_EQ(actor.spriteName, "sprites/characters/TribalMale.spr");
  EXPECT_EQ(actor.sequenceName, "StandWalk");
  EXPECT_EQ(agility(), plain);
  // Taken off again: nothing happens.
  armour.onUnequip(actor.handle);
  EXPECT_EQ(agility(), plain);
}

TEST_F(ArmourDressing, TheActorsEquipmentSlotsDressItToo) {
  EntityHandle out;
  ASSERT_EQ(actor.equipFromSlot(armour.handle, out, Actor::armourSlot, false).flags, 0);
  EXPECT_EQ(actor.spriteName, "sprites/characters/LeatherMale.spr");
  EXPECT_EQ(actor.sequenceName, "StandWalk");
  ASSERT_EQ(actor.unequipSlot(Actor::armourSlot, out).flags, 0);
  EXPECT_EQ(out, armour.handle);
  EXPECT_EQ(actor.spriteName, "sprites/characters/TribalMale.spr");
  EXPECT_EQ(actor.sequenceName, "StandWalk");
}

TEST_F(ArmourDressing, ArmourInAHandChangesNothing) {
  const std::int32_t plain = agility();
  for (const std::int32_t hand : {Actor::hand1Slot, Actor::hand1Slot + 1}) {
    SCOPED_TRACE(hand);
    armour.onEquip(actor.handle, hand);
    EXPECT_FALSE(armour.beenApplied);
    EXPECT_EQ(actor.spriteName, "sprites/characters/TribalMale.spr");
    EXPECT_EQ(actor.sequenceName, "StandWalk");
    EXPECT_EQ(agility(), plain);
    armour.onUnequip(actor.handle);
    EXPECT_EQ(actor.spriteName, "sprites/characters/TribalMale.spr");
  }
}

// What worn armour does to a shot: its Effect's thresholds and resistances
// join the wearer's own (10 % against electricity here), the variant
// of the rounds loaded weighs them, and taking the armour off takes them
// away again. Each shot does 20 before armour, with no critical and no
// cover; the damage is worked by hand from the shot formula.
TEST_F(ArmourDressing, WornArmourTakesItsShareOfEveryShotAsTheRoundsLoadedWeighIt) {
  armour.effect.derived[Derived::normalThresh] = 3;
  armour.effect.derived[Derived::normalResist] = 40;
  armour.effect.derived[Derived::electricalResist] = 20;
  actor_test::TestActor& shooter = w.actor(Vec3{12.0f, 0.0f, 10.0f});
  // The wearer's own: 10 % against electricity, nothing against the rest.
  actor.attributes.base.derived[Derived::electricalResist] = 10;
  actor.attributes.recompute();
  for (const std::size_t own : {Derived::normalThresh, Derived::normalResist, Derived::fireThresh,
                                Derived::fireResist, Derived::electricalThresh})
    ASSERT_EQ(actor.attributes.effective.derived[own], 0) << own;
  ASSERT_EQ(actor.attributes.effective.derived[Derived::electricalResist], 10);
  struct Case {
    const char* variant;
    const char* damageType;
    bool worn;
    std::int32_t perShot;
  };
  const Case cases[] = {
      // 20 - 3 = 17, then 17 - 40 % of 17 = 10.2.
      {"None", "normal", true, 10},
      {"None", "normal", false, 20},
      // trunc(20 x 0.6) = 12, trunc(12 - 3 x 0.2) = 11, trunc(11 - 40 x 11 x 0.2 x 0.01) = 10.
      {"Armour Piercing", "normal", true, 10},
      {"Armour Piercing", "normal", false, 12},
      // trunc(20 x 1.6) = 32, trunc(32 - 3 x 1.2) = 28, trunc(28 - 40 x 28 x 1.2 x 0.01) = 14.
      {"Jacketed Hollow Point", "normal", true, 14},
      {"Jacketed Hollow Point", "normal", false, 32},
      // trunc(20 x 0.9) = 18, trunc(18 - 3.6) = 14, trunc(14 - 6.72) = 7.
      {"Ball", "normal", true, 7},
      // The wearer's 10 % and the armour's 20 %: 20 - 30 % of 20; bare, 20 - 10 %.
      {"None", "electrical", true, 14},
      {"None", "electrical", false, 18},
      // A damage type the armour names nothing of passes it.
      {"None", "fire", true, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variant) + " " + c.damageType + (c.worn ? " worn" : " bare"));
    EntityHandle out;
    if (c.worn && !armour.beenApplied)
      ASSERT_EQ(actor.equipFromSlot(armour.handle, out, Actor::armourSlot, false).flags, 0);
    if (!c.worn && armour.beenApplied) ASSERT_EQ(actor.unequipSlot(Actor::armourSlot, out).flags, 0);

    auto& pistol = *static_cast<Weapon*>(Weapon::classType.create(true));
    pistol.ammoType = "9mm";
    pistol.magazineCapacity = 12;
    pistol.minDamage = 20;
    pistol.maxDamage = 20;
    pistol.modes[0].enabled = true;
    pistol.modes[0].ammoUsage = 1;
    pistol.modes[0].criticalChance = -1000;
    Ammo& rounds = makeAmmoStack("9mm", c.variant, 12);
    rounds.baseDamageType = c.damageType;
    EntityHandle carried;
    ASSERT_EQ(shooter.addItem(rounds.handle, carried, 12, false).flags, 0);
    ASSERT_EQ(pistol.loadAmmo(shooter.handle, carried).flags, 0);

    CombatMessage shot;
    shot.attacker = shooter.handle;
    shot.target = actor.handle;
    shot.weapon = pistol.handle;
    shot.shots = 2;
    shot.aimPoint = actor.position;
    resolveShot(shot, 1.0f);
    EXPECT_EQ(shot.critical.hitEffects(), 0);
    EXPECT_EQ(shot.damage, 2 * c.perShot);
    pistol.destroy();
  }
}

}  // namespace
