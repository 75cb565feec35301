// The weapon's and its modes' fields in entity files and in the editors: a
// disabled mode stores nothing and keeps what it held when read, the
// editors still see all of its fields; "none" as the impact sound reads as
// no sound; the stream defaults that differ from a new mode's; the choice
// lists and their list heights; the class markers; the two timing sections;
// a pistol round trip through its entity file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/profile/profile.h"
#include "game/entity/collectable/weapon.h"
#include "tests/support/item_fixtures.h"
#include "tests/support/report_capture.h"
#include "tests/support/weapon_fixtures.h"

namespace {

using item_test::hasRecord;
using item_test::ItemWorld;
using item_test::readTagged;
using item_test::taggedBytes;

void expectSameMode(const WeaponMode& a, const WeaponMode& b) {
  EXPECT_EQ(a.enabled, b.enabled);
  EXPECT_EQ(a.displayName, b.displayName);
  EXPECT_EQ(a.weaponSkill, b.weaponSkill);
  EXPECT_EQ(a.animationName, b.animationName);
  EXPECT_EQ(a.rangeClass, b.rangeClass);
  EXPECT_EQ(a.maximumRange, b.maximumRange);
  EXPECT_EQ(a.spread, b.spread);
  EXPECT_EQ(a.accuracyBonus, b.accuracyBonus);
  EXPECT_EQ(a.damageMultiplier, b.damageMultiplier);
  EXPECT_EQ(a.ammoUsage, b.ammoUsage);
  EXPECT_EQ(a.actionCost, b.actionCost);
  EXPECT_EQ(a.canCallShot, b.canCallShot);
  EXPECT_EQ(a.criticalChance, b.criticalChance);
  EXPECT_EQ(a.knockOverChance, b.knockOverChance);
  EXPECT_EQ(a.impactFx, b.impactFx);
  EXPECT_EQ(a.impactSoundFx, b.impactSoundFx);
  EXPECT_EQ(a.hasProjectile, b.hasProjectile);
  EXPECT_EQ(a.destroyOnUse, b.destroyOnUse);
  EXPECT_EQ(a.lightFx, b.lightFx);
}

std::vector<FieldDescriptor> describeRecord(EntityStreamStruct& record) {
  EntityStream stream;
  stream.describe(record, {}, 0, false);
  return stream.descriptors;
}

std::vector<std::string> describedNames(EntityStreamStruct& record) {
  std::vector<std::string> names;
  for (const FieldDescriptor& d : describeRecord(record))
    if (d.kind != FieldKind::empty) names.emplace_back(d.name.text());
  return names;
}

const std::vector<std::string> allModeFields = {
    "Enable this mode", "Display Name",    "Weapon Skill",      "Animation Name",     "Range Class",
    "Maximum Range",    "Spread (Arc)",    "Accuracy Bonus",    "Damage Multiplier",  "Ammo Usage",
    "Can Call Shot",    "Critical Chance", "Knock Over Chance", "Action Cost (type)", "Impact fx",
    "Has Projectile",   "Destroy On Use",  "Light FX",          "Impact Sound FX"};

TEST(WeaponStream, ADisabledModeStoresNothingAndKeepsItsFieldsWhenRead) {
  ItemWorld w;
  Weapon& pistol = weapon_test::fixturePistol();
  WeaponMode& off = pistol.modes[2];
  // Its "Enable this mode" equals the default, so not even that is written.
  const std::string offBytes = taggedBytes(off);
  for (const std::string& field : allModeFields) EXPECT_FALSE(hasRecord(offBytes, field)) << field;
  // An enabled one stores every field that differs from its default.
  const std::string onBytes = taggedBytes(pistol.modes[0]);
  for (const std::string& field : allModeFields) {
    const bool atDefault = field == "Animation Name" || field == "Destroy On Use";
    EXPECT_EQ(hasRecord(onBytes, field), !atDefault) << field;
  }

  // Read over a mode that holds other values, the disabled one keeps them.
  WeaponMode kept;
  kept.displayName = "Kept";
  kept.ammoUsage = 42;
  kept.rangeClass = "Long";
  ASSERT_TRUE(readTagged(kept, offBytes));
  EXPECT_FALSE(kept.enabled);
  EXPECT_EQ(kept.displayName, "Kept");
  EXPECT_EQ(kept.ammoUsage, 42);
  EXPECT_EQ(kept.rangeClass, "Long");

  // The editors see every field of a disabled mode, in both walks.
  EXPECT_EQ(describedNames(off), allModeFields);
  EntityStream copy;
  copy.copyField(off, 1000, 0, nullptr, nullptr, false);
  EntityStream copyOn;
  copyOn.copyField(pistol.modes[0], 1000, 0, nullptr, nullptr, false);
  EXPECT_EQ(copy.counter, copyOn.counter);
  EXPECT_EQ(copy.counter, static_cast<std::int32_t>(allModeFields.size()));
}

// A record that stores a text under the mode's impact-sound key as it is,
// so that a file can hold "none".
class StoredImpactSound : public EntityStreamStruct {
 public:
  explicit StoredImpactSound(const char* text) : sound(text) {}
  void stream(EntityStream& s) override {
    bool on = true;
    s.boolField("Enable this mode", on, false, FieldFlags::classTemplate);
    s.choiceField("Impact Sound FX", sound, "", {}, 0, FieldFlags::classTemplate);
  }
  String sound;
};

TEST(WeaponStream, AStoredImpactSoundNoneReadsAsNoSoundAndIsWrittenBackEmpty) {
  ItemWorld w;
  StoredImpactSound stored("none");
  const std::string bytes = taggedBytes(stored);
  ASSERT_TRUE(hasRecord(bytes, "Impact Sound FX"));
  WeaponMode mode;
  mode.impactSoundFx = "punch";
  ASSERT_TRUE(readTagged(mode, bytes));
  EXPECT_EQ(mode.impactSoundFx, "");

  // Written back: the empty text, which differs from the default "none".
  const std::string again = taggedBytes(mode);
  StoredImpactSound reread("x");
  ASSERT_TRUE(readTagged(reread, again));
  EXPECT_EQ(reread.sound, "");
  WeaponMode back;
  ASSERT_TRUE(readTagged(back, again));
  EXPECT_EQ(back.impactSoundFx, "");
  // A missing key reads the default, which is no sound too; the editors
  // show the empty text.
  WeaponMode bare;
  bare.enabled = true;
  bare.impactSoundFx = "rock";
  StoredImpactSound onlyEnabled("");
  ASSERT_TRUE(readTagged(bare, taggedBytes(onlyEnabled)));
  EXPECT_EQ(bare.impactSoundFx, "");
}

TEST(WeaponStream, AMissingKeyReadsTheStreamDefaultNotTheNewModesValue) {
  ItemWorld w;
  WeaponMode fresh;
  EXPECT_EQ(fresh.rangeClass, "");
  EXPECT_EQ(fresh.spread, "");
  EXPECT_EQ(fresh.lightFx, "None");
  StoredImpactSound onlyEnabled("");
  WeaponMode read;
  ASSERT_TRUE(readTagged(read, taggedBytes(onlyEnabled)));
  EXPECT_TRUE(read.enabled);
  EXPECT_EQ(read.rangeClass, "Hand2Hand");
  EXPECT_EQ(read.spread, "None");
  EXPECT_EQ(read.weaponSkill, "smallGuns");
  EXPECT_EQ(read.animationName, "Single");
  EXPECT_EQ(read.maximumRange, 1.0f);
  EXPECT_EQ(read.damageMultiplier, 1.0f);
  EXPECT_EQ(read.actionCost, "H2H (Jab)");
  EXPECT_EQ(read.lightFx, "None");
}

TEST(WeaponStream, ChoiceListsAndTheirListHeightsAreTheEditorsAlone) {
  ItemWorld w;
  Weapon& pistol = weapon_test::fixturePistol();
  const struct {
    const char* field;
    std::size_t choices;
    std::int32_t extent;
    std::size_t count;  // descriptors of that name: one per mode
  } cases[] = {
      {"Action Cost (type)", 18, 18 * 18 + 5, 6},
      {"Light FX", 22, 18 * 22 + 5, 6},
      {"Impact Sound FX", 28, 18 * 28 + 5, 6},
      {"Weapon Skill", 7, 0, 6},
      {"Animation Name", 10, 0, 6},
      {"Range Class", 6, 0, 6},
      {"Spread (Arc)", 5, 0, 6},
      {"Default Ammo Variant", 12, 18 * 12 + 5, 1},
      {"Sound Type", 35, 10 * 35 + 5, 1},
      {"Weapon Item Type", 11, 0, 1},
      {"Type of ammo", 20, 0, 1},
      {"Weapon Perk", 2, 0, 1},
      {"Default Base Damage Type", 6, 0, 1},
      {"Default Special Damage Type", 5, 0, 1},
  };
  const std::vector<FieldDescriptor> described = describeRecord(pistol);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    std::size_t seen = 0;
    for (const FieldDescriptor& d : described) {
      if (!(d.name == c.field)) continue;
      ++seen;
      EXPECT_EQ(d.kind, FieldKind::choice);
      EXPECT_EQ(d.choices.size(), c.choices);
      EXPECT_EQ(d.choiceExtent, c.extent);
    }
    EXPECT_EQ(seen, c.count);
  }
  // The spellings files and editors share.
  const auto choicesOf = [&](const char* field) {
    for (const FieldDescriptor& d : described)
      if (d.name == field) return d.choices;
    return std::vector<String>();
  };
  const std::vector<String> sounds = choicesOf("Sound Type");
  EXPECT_EQ(sounds[16], "guass");
  EXPECT_EQ(sounds[33], "minigunGuass");
  EXPECT_EQ(choicesOf("Default Ammo Variant").back(), "Depleted Uranuim");
  EXPECT_EQ(choicesOf("Weapon Skill").back(), "");
  EXPECT_EQ(choicesOf("Light FX")[10], "SingleGuass");
  EXPECT_EQ(choicesOf("Action Cost (type)").front(), "H2H (Jab)");

  // The class markers: "Weapon" (not for a vehicle weapon), "Modifiers"
  // and "Weapon Modes".
  std::vector<std::string> markers;
  for (const FieldDescriptor& d : described)
    if (d.kind == FieldKind::classMarker) markers.emplace_back(d.name.text());
  EXPECT_NE(std::find(markers.begin(), markers.end(), "Weapon"), markers.end());
  EXPECT_NE(std::find(markers.begin(), markers.end(), "Modifiers"), markers.end());
  EXPECT_NE(std::find(markers.begin(), markers.end(), "Weapon Modes"), markers.end());
}

class StreamVehicleWeapon : public Weapon {
 public:
  static StreamVehicleWeapon& make() {
    return *static_cast<StreamVehicleWeapon*>(finishCreate(new StreamVehicleWeapon, true));
  }
  bool isVehicleWeapon() override { return true; }
};

TEST(WeaponStream, AVehicleWeaponLeavesOutTheWeaponMarker) {
  ItemWorld w;
  StreamVehicleWeapon& vehicle = StreamVehicleWeapon::make();
  for (const FieldDescriptor& d : describeRecord(vehicle))
    EXPECT_FALSE(d.kind == FieldKind::classMarker && d.name == "Weapon");
}

TEST(WeaponStream, APistolReadsBackFromItsEntityFile) {
  ItemWorld w;
  Weapon& pistol = weapon_test::fixturePistol();
  const std::string bytes = item_test::itemFileBytes(pistol.handle);
  EntityHandle read = item_test::readItemFile(bytes);
  ASSERT_TRUE(read.isValid());
  auto* copy = dynamic_cast<Weapon*>(read.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->itemType, "Pistol");
  EXPECT_EQ(copy->magazineCapacity, 12);
  EXPECT_EQ(copy->projectileSprite, pistol.projectileSprite);
  EXPECT_EQ(copy->ammoType, "9mm");
  EXPECT_EQ(copy->weaponPerk, "Night Scope");
  EXPECT_EQ(copy->minDamage, 4);
  EXPECT_EQ(copy->maxDamage, 9);
  EXPECT_EQ(copy->damageRadius, 0.5f);
  EXPECT_EQ(copy->damageBaseType, "energy");
  EXPECT_EQ(copy->damageSpecialType, "stun");
  EXPECT_EQ(copy->ammoVariant, "Ball");
  EXPECT_EQ(copy->currentMode, 1);
  EXPECT_TRUE(copy->targeted);
  EXPECT_EQ(copy->soundType, "pistolLight");
  EXPECT_TRUE(copy->destroyUser);
  EXPECT_EQ(copy->modifiers.stats[Stats::agility], 2);
  EXPECT_EQ(copy->getWeaponModeCount(), 2);
  for (std::size_t i = 0; i < Weapon::modeCount; ++i) {
    SCOPED_TRACE(i);
    if (i == 2) {
      // Only its switch travels: the rest is a new mode's.
      WeaponMode fresh;
      expectSameMode(copy->modes[i], fresh);
    } else {
      expectSameMode(copy->modes[i], pistol.modes[i]);
    }
  }

  // A stored mode of 4 with two counted modes: reported once, mode 0.
  pistol.currentMode = 4;
  EntityHandle four = item_test::readItemFile(item_test::itemFileBytes(pistol.handle));
  ReportCapture warnings;
  EXPECT_EQ(four.get()->getWeaponMode().displayName, "Single");
  four.get()->getWeaponMode();
  EXPECT_EQ(warnings.countContaining("Invalid mode(4) requested from weapon"), 1u);

  // A new weapon's defaults, and those a file without keys reads.
  auto& fresh = *static_cast<Weapon*>(Weapon::classType.create(true));
  EXPECT_EQ(fresh.internalName, "Unnamed Weapon");
  EXPECT_EQ(fresh.minDamage, 1);
  EXPECT_EQ(fresh.maxDamage, 1);
  EXPECT_EQ(fresh.ammoType, "None");
  EXPECT_EQ(fresh.ammoVariant, "None");
  EXPECT_EQ(fresh.count, 1);
}

// A counted mode whose Maximum Range is not above 0 has every target out of
// its range: the attack is refused with no word of why. It is warned of as
// the weapon is read in, naming the weapon, the mode and the value; a mode
// beyond the counted ones (after a disabled one) is never used and is left
// alone; the range read is the file's.
TEST(WeaponStream, ACountedModeThatReachesNothingIsWarnedOfAsItIsReadIn) {
  struct Case {
    std::size_t mode;
    float range;
    const char* warning;
  };
  const Case cases[] = {
      {0, 20.0f, nullptr},
      {1, 0.5f, nullptr},
      {3, 0.0f, nullptr},
      {5, -4.0f, nullptr},
      {0, 0.0f, "Weapon Pistol: Mode[0] \"Single\" has Maximum Range 0"},
      {1, -1.5f, "Weapon Pistol: Mode[1] \"Burst\" has Maximum Range -1.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.range));
    ItemWorld w;
    Weapon& pistol = weapon_test::fixturePistol();
    pistol.modes[c.mode].maximumRange = c.range;
    const std::string bytes = item_test::itemFileBytes(pistol.handle);
    ReportCapture warnings;
    auto* copy = dynamic_cast<Weapon*>(item_test::readItemFile(bytes).get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->modes[c.mode].maximumRange, c.range);
    if (c.warning == nullptr) {
      EXPECT_TRUE(warnings.empty()) << warnings.last();
      continue;
    }
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_NE(warnings.last().find(c.warning), std::string::npos) << warnings.last();
  }
}

// A counted mode whose Ammo Usage is below 0 takes no rounds and needs none
// loaded: a gun meant to use rounds never runs dry. It is warned of as the
// weapon is read in, naming the weapon, the mode and the value; 0 (fires
// without ammunition) is silent, as is a mode beyond the counted ones; the
// usage read is the file's.
TEST(WeaponStream, ACountedModeTakingRoundsBelowZeroIsWarnedOfAsItIsReadIn) {
  struct Case {
    std::size_t mode;
    std::int32_t usage;
    const char* warning;
  };
  const Case cases[] = {
      {0, 1, nullptr},
      {1, 0, nullptr},
      {1, 20, nullptr},
      {3, -1, nullptr},
      {0, -1, "Weapon Pistol: Mode[0] \"Single\" has Ammo Usage -1"},
      {1, -3, "Weapon Pistol: Mode[1] \"Burst\" has Ammo Usage -3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.usage));
    ItemWorld w;
    Weapon& pistol = weapon_test::fixturePistol();
    pistol.modes[c.mode].ammoUsage = c.usage;
    const std::string bytes = item_test::itemFileBytes(pistol.handle);
    ReportCapture warnings;
    auto* copy = dynamic_cast<Weapon*>(item_test::readItemFile(bytes).get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->modes[c.mode].ammoUsage, c.usage);
    if (c.warning == nullptr) {
      EXPECT_TRUE(warnings.empty()) << warnings.last();
      continue;
    }
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_NE(warnings.last().find(c.warning), std::string::npos) << warnings.last();
  }
}

TEST(WeaponStream, StreamingIsTimedInTheWeaponAndWeaponModeSections) {
  ItemWorld w;
  Weapon& pistol = weapon_test::fixturePistol();
  resetProfiles();
  enableProfiling();
  taggedBytes(pistol);
  disableProfiling();
  for (const char* name : {"Weapon DM", "WeaponMode DM"}) {
    SCOPED_TRACE(name);
    Profile* section = Profile::first();
    while (section != nullptr && !(section->name() == name)) section = section->next();
    ASSERT_NE(section, nullptr);
    EXPECT_GT(section->accumulated, 0u);
  }
}

}  // namespace
