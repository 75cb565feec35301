// The character sprite-set rules as tables of cases: the sprite file of a
// type, gender and armour, the postures of a sprite set and its weapon
// animations. Paths are written out from the rules, folders and letter
// case included.

#include "game/core/sprite_set_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Holds four lookups of the sprite rules to literal tables: the file a character shows, whether
// its set has a posture, whether it is animated with an item in a posture, and whether an item can
// be used lying down. The type string is the key common to the four, so a change to one type may
// need rows in more than one table. The loops use EXPECT with a trace of the inputs, so a mismatch
// names its row and later rows still run.
TEST(SpriteSetRules, CharacterSpritePaths) {
  const struct {
    // Gender reaches the file name for some sets and not for others: a female KEZ in Power shows
    // Power.spr, and a female RaiderLarge still shows RaiderMaleLarge.spr.
    const char* gender;
    // The type is not simply pasted into the path: QTRSmall shows ZPM.spr and RobotBehemoth a file
    // in the Skimrod folder, so a new type needs its own row.
    const char* type;
    // One word can be both a type and an armour. Raider armour puts a Reaver in the Raider set,
    // while Grevan armour leaves a Raider in its own set but gives a Grevan GrevanArmour.spr.
    const char* armour;
    const char* path;
  } cases[] = {
      // Armour-wearing types show the armour's own set when it has one.
      {"Female", "KEZ", "Power", "sprites/characters/Power.spr"},
      {"Female", "KEZ", "None", "sprites/characters/TribalFemale.spr"},
      {"Male", "KEZ", "Metal", "sprites/characters/MetalMale.spr"},
      {"Male", "Raider", "Leather", "sprites/characters/LeatherMale.spr"},
      {"Female", "Reaver", "Raider", "sprites/characters/RaiderFemale.spr"},
      {"Thing", "Tribal", "Reaver", "sprites/characters/ReaverThing.spr"},
      {"Male", "Tribal", "Environmental", "sprites/characters/Environmental.spr"},
      // Other armour falls through to the type's set.
      {"Male", "Tribal", "None", "sprites/characters/TribalMale.spr"},
      {"Male", "Raider", "Grevan", "sprites/characters/RaiderMale.spr"},
      {"Female", "Reaver", "Mutant", "sprites/characters/ReaverFemale.spr"},
      {"Male", "Grevan", "Grevan", "sprites/characters/GrevanArmour.spr"},
      {"Male", "Grevan", "Power", "sprites/characters/Power.spr"},
      {"Male", "Grevan", "Leather", "sprites/characters/Grevan.spr"},
      {"Male", "Mutant", "Mutant", "sprites/characters/MutantArmour.spr"},
      {"Male", "Mutant", "Power", "sprites/characters/Mutant.spr"},
      {"Male", "TribalLarge", "None", "sprites/characters/TribalMaleLarge.spr"},
      {"Female", "RaiderLarge", "None", "sprites/characters/RaiderMaleLarge.spr"},
      {"Female", "RaiderHuge", "Leather", "sprites/characters/RaiderMaleHuge.spr"},
      {"Male", "ReaverHuge", "None", "sprites/characters/ReaverMaleNormal.spr"},
      {"Male", "ReaverHuge", "Power", "sprites/characters/ReaverMaleNormal.spr"},
      {"Male", "KEZScribe", "None", "sprites/characters/KEZScribe.spr"},
      {"Female", "KolRig", "None", "sprites/characters/KolRig.spr"},
      {"Female", "CitizenThin", "None", "sprites/characters/CitizenThinFemale.spr"},
      {"Male", "CitizenMedium", "Power", "sprites/characters/CitizenMediumMale.spr"},
      {"Female", "CrystZero", "None", "sprites/characters/CrystFemale.spr"},
      {"Thing", "Skarnel", "None", "sprites/critters/Skarnel.spr"},
      {"Thing", "Wolf", "None", "sprites/critters/Wolf.spr"},
      {"Thing", "QTRSmall", "None", "sprites/critters/ZPM.spr"},
      {"Thing", "QTRLarge", "None", "sprites/critters/QTR.spr"},
      {"Thing", "Dog", "None", "sprites/critters/MutantDog.spr"},
      {"Thing", "Vexback", "None", "sprites/critters/VexBack.spr"},
      {"Thing", "Rat", "None", "sprites/critters/GiantRat.spr"},
      {"Thing", "Oxlow", "None", "sprites/critters/TwoHeadedOxlow.spr"},
      {"Thing", "Komodo", "None", "sprites/critters/MutantLizard.spr"},
      {"Thing", "Skimrod", "None", "sprites/Skimrod/Skimrod.spr"},
      {"Thing", "RobotBehemoth", "None", "sprites/Skimrod/Behemoth.spr"},
      // No sprite set.
      {"Male", "GunTurret01", "None", ""},
      {"Male", "UniqueHumanoid", "Leather", ""},
      {"Male", "", "Power", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.gender) + " " + c.type + " " + c.armour);
    // Wrapping the text in std::string makes this a comparison of characters, letter case
    // included; two bare char pointers would be compared by address.
    EXPECT_EQ(std::string(characterSpritePath(c.gender, c.type, c.armour).text()), c.path);
  }
}

// A sprite path does not imply a standing posture: Vexback and Skimrod have files in the table
// above, yet expect false for Stand. A set may also have one posture without another, as
// CitizenThin stands but does not crouch.
TEST(SpriteSetRules, Postures) {
  const struct {
    const char* type;
    const char* posture;
    bool has;
  } cases[] = {
      {"CitizenThin", "Crouch", false}, {"CitizenThin", "Stand", true},    {"KEZElder", "Prone", false},
      {"CrystZero", "Walk", true},      {"Skarnel", "Prone", true},        {"SkarnelBaby", "Stand", false},
      {"Vexback", "Stand", false},      {"GunTurret02", "Crouch", false},  {"Skimrod", "Stand", false},
      {"KEZ", "Prone", true},           {"RobotBehemoth", "Crouch", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.posture);
    EXPECT_EQ(spriteSetHasPosture(c.type, c.posture), c.has);
  }
}

// The answer hangs on the three inputs together. A KEZ has the Minigun standing but not prone, a
// Mutant has the Rifle prone but the Pistol in none of the three postures tried, and a
// CitizenAlpha has the Pistol but not the Rifle.
TEST(SpriteSetRules, WeaponAnimations) {
  const struct {
    const char* type;
    const char* item;
    const char* posture;
    bool has;
  } cases[] = {
      {"Mutant", "Rifle", "Prone", true},
      {"Mutant", "Pistol", "Stand", false},
      {"Mutant", "Pistol", "Crouch", false},
      {"Mutant", "Pistol", "Prone", false},
      {"Mutant", "Power", "Stand", false},
      {"CitizenThin", "Rifle", "Stand", false},
      {"CitizenAlpha", "Pistol", "Stand", true},
      {"CitizenAlpha", "Rifle", "Stand", false},
      // Empty hands always animate, except lying down unarmed.
      {"CitizenThin", "None", "Stand", true},
      {"CitizenThin", "", "Walk", true},
      {"Wasp", "Unarmed", "Stand", true},
      {"KEZ", "Unarmed", "Prone", false},
      {"KEZ", "Knife", "Prone", false},
      {"KEZ", "Minigun", "Prone", false},
      {"KEZ", "Minigun", "Stand", true},
      {"Raider", "Grevan", "Stand", false},
      {"Reaver", "Rocket", "Prone", true},
      {"Grevan", "Leather", "Stand", false},
      {"Grevan", "Pistol", "Stand", true},
      {"UniqueOther", "Anything", "Stand", true},
      {"ReaverHuge", "Spear", "Stand", true},
      {"Skimrod", "Pistol", "Crouch", true},
      {"TribalLarge", "Grenade", "Stand", false},
      {"Skarnel", "Rifle", "Stand", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.item + " " + c.posture);
    EXPECT_EQ(hasWeaponAnimation(c.type, c.item, c.posture), c.has);
  }
}

// None and Unarmed differ here: a KEZ may lie down with None but not with Unarmed. The KEZ
// refusals for Unarmed, Knife and Minigun agree with the Prone rows of the table above, so the two
// rules have to change together.
TEST(SpriteSetRules, WeaponsUsedProne) {
  const struct {
    const char* type;
    const char* item;
    bool prone;
  } cases[] = {
      {"Mutant", "Pistol", false}, {"KEZ", "Pistol", true},   {"Mutant", "Rifle", true},
      {"KEZ", "Unarmed", false},   {"KEZ", "Knife", false},   {"KEZ", "Club", false},
      {"KEZ", "Spear", false},     {"KEZ", "Minigun", false}, {"KEZ", "None", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.item);
    EXPECT_EQ(canUseWeaponProne(c.type, c.item), c.prone);
  }
}

}  // namespace
