// The character sprite-set rules: fixed tables of type names.

#include "game/core/sprite_set_rules.h"

#include <initializer_list>

namespace {

// Decides which sprite file a character shows and what that sprite set can do, by comparing type
// names with fixed lists. characterSpritePath tries the worn armour first and hands everything
// else to typeSpritePath. The posture and weapon rules never look at the paths, so a new type must
// be entered in both places. Their defaults differ: an unlisted type is taken to have every
// posture, but no animation for a held weapon.
constexpr const char* characters = "sprites/characters/";
constexpr const char* critters = "sprites/critters/";
constexpr const char* skimrods = "sprites/Skimrod/";
constexpr const char* extension = ".spr";

bool isOneOf(const String& name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (name == n) return true;
  return false;
}

// The folder is made a String first because two plain character pointers cannot be added; "Wolf"
// among the critters gives "sprites/critters/Wolf.spr".
String path(const char* folder, const String& name) { return String(folder) + name + extension; }

// The sprite set a type has whatever its armour; empty when none.
String typeSpritePath(const String& gender, const String& type, const String& armour) {
  // Environmental and Power armour are tested here only for the Grevan; the four armour-wearing
  // types have had them tried in characterSpritePath before this is called.
  if (type == "Grevan") {
    if (armour == "Grevan") return path(characters, "GrevanArmour");
    if (isOneOf(armour, {"Environmental", "Power"})) return path(characters, armour);
    return path(characters, "Grevan");
  }
  if (type == "Mutant") return path(characters, armour == "Mutant" ? "MutantArmour" : "Mutant");
  // A KEZ whose armour has no sprite set of its own borrows the Tribal one: "Female" in "Mutant"
  // armour gives "TribalFemale.spr".
  if (type == "KEZ") return path(characters, String("Tribal") + gender);
  if (isOneOf(type, {"Raider", "Reaver", "Tribal"})) return path(characters, type + gender);
  // The gender is ignored for this type and the next two, whose file names hold "Male" as fixed
  // text; ReaverHuge joins the gender in again.
  if (type == "TribalLarge") return path(characters, "TribalMaleLarge");
  if (type == "RaiderLarge") return path(characters, "RaiderMaleLarge");
  if (type == "RaiderHuge") return path(characters, "RaiderMaleHuge");
  if (type == "ReaverHuge") return path(characters, String("Reaver") + gender + "Normal");
  if (isOneOf(type, {"KEZScribe", "KEZElder", "CitizenAlpha", "KolRig", "Dummy"}))
    return path(characters, type);
  if (isOneOf(type, {"CitizenThin", "CitizenMedium"})) return path(characters, type + gender);
  if (type == "CrystZero") return path(characters, String("Cryst") + gender);
  if (isOneOf(type, {"Skarnel", "SkarnelBaby", "Wasp", "Wolf"})) return path(critters, type);
  if (type == "QTRSmall") return path(critters, "ZPM");
  if (type == "QTRLarge") return path(critters, "QTR");
  if (type == "Dog") return path(critters, "MutantDog");
  if (type == "Vexback") return path(critters, "VexBack");
  if (type == "Rat") return path(critters, "GiantRat");
  if (type == "Oxlow") return path(critters, "TwoHeadedOxlow");
  if (type == "Komodo") return path(critters, "MutantLizard");
  if (type == "Skimrod") return path(skimrods, "Skimrod");
  if (type == "RobotBehemoth") return path(skimrods, "Behemoth");
  return String();
}

}  // namespace

String characterSpritePath(const String& gender, const String& characterType, const String& armourType) {
  // The armour-wearing types show the armour itself when it has a sprite
  // set; any other armour falls through to the type's own set.
  if (isOneOf(characterType, {"KEZ", "Raider", "Reaver", "Tribal"})) {
    // These sets differ by gender, the two tested next do not: on a KEZ "Leather" gives
    // "LeatherMale.spr" for "Male", while "Power" gives "Power.spr" for anyone.
    if (isOneOf(armourType, {"Leather", "Metal", "Raider", "Reaver"}))
      return path(characters, armourType + gender);
    if (isOneOf(armourType, {"Environmental", "Power"})) return path(characters, armourType);
  }
  return typeSpritePath(gender, characterType, armourType);
}

// The first list refuses every posture, whatever its name, so Actor::postLoad finds neither
// climbing nor crouching for these types.
bool spriteSetHasPosture(const String& characterType, const String& posture) {
  if (isOneOf(characterType, {"SkarnelBaby", "QTRSmall", "QTRLarge", "Dog", "Wolf", "Wasp", "Vexback", "Rat",
                              "Oxlow", "Komodo", "GunTurret01", "GunTurret02", "Skimrod"}))
    return false;
  if (isOneOf(posture, {"Prone", "Crouch"}))
    return !isOneOf(characterType, {"KEZScribe", "KEZElder", "CitizenAlpha", "CitizenThin", "CitizenMedium",
                                    "CrystZero", "KolRig"});
  return true;
}

// A blocklist: an item it does not name, "None" included, can be used prone.
bool canUseWeaponProne(const String& characterType, const String& itemType) {
  if (characterType == "Mutant" && itemType == "Pistol") return false;
  return !isOneOf(itemType, {"Unarmed", "Knife", "Club", "Spear", "Minigun"});
}

bool hasWeaponAnimation(const String& characterType, const String& itemType, const String& posture) {
  const String& type = characterType;
  const String& item = itemType;
  // Must come before the test for empty hands: "Unarmed" is refused when prone, yet the next line
  // would accept it. "None" passes both.
  if (posture == "Prone" && !canUseWeaponProne(type, item)) return false;
  if (item.isEmpty() || isOneOf(item, {"None", "Unarmed"})) return true;
  // The item may also be an armour type, so the lists for this group, the Mutant and the Grevan
  // name the armours each cannot show; anything else is accepted.
  if (isOneOf(type, {"KEZ", "Tribal", "Raider", "Reaver"})) return !isOneOf(item, {"Grevan", "Mutant"});
  if (type == "Mutant")
    return !isOneOf(item,
                    {"Leather", "Metal", "Environmental", "Power", "Raider", "Reaver", "Grevan", "Pistol"});
  if (type == "Grevan") return !isOneOf(item, {"Leather", "Metal", "Raider", "Reaver", "Mutant"});
  if (isOneOf(type, {"UniqueHumanoid", "UniqueOther"})) return true;
  // The large and huge humanoids and the robot hold weapons in their own
  // sets; of the civilians only one has a pistol.
  if (isOneOf(item, {"Knife", "Club", "Spear", "SMG", "Rifle", "Heavy", "Minigun", "Rocket"}) &&
      isOneOf(type, {"Skimrod", "TribalLarge", "RaiderLarge", "RaiderHuge", "ReaverHuge"}))
    return true;
  if (item == "Pistol" &&
      isOneOf(type, {"Skimrod", "TribalLarge", "RaiderLarge", "RaiderHuge", "ReaverHuge", "CitizenAlpha"}))
    return true;
  // From the large humanoids on, only listed pairs are accepted, so a Wolf with a "Knife" ends
  // here.
  return false;
}
