#include "game/entity/collectable/weapon.h"

#include <algorithm>
#include <vector>

#include "engine/math/saturating.h"
#include "engine/profile/profile.h"
#include "engine/report/error_record.h"
#include "game/core/attribute_groups.h"
#include "game/core/tables.h"
#include "game/entity/collectable/ammo.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/net/command.h"
#include "game/world/world.h"

Weapon::ClassTypeWeapon Weapon::classType;

namespace {

const ClassRegistration weaponRegistration(Weapon::classType);

const String thrown = "Thrown";
const String cone = "Cone";

// The perks the damage rules read, where the perk table puts them.
constexpr std::size_t bonusRangedDamagePerk = 4;
constexpr std::size_t pyromaniacPerk = 62;
static_assert(Perks::names[bonusRangedDamagePerk] == "bonusRangedDamage");
static_assert(Perks::names[pyromaniacPerk] == "pyromaniac");

// The action-point cost of the action at that index of the action-cost
// table for the user; an unknown action (index -1) costs nothing and says
// so, as the table's own lookup by name does.
std::int32_t actionCost(std::int32_t index, const String& name, EntityHandle user) {
  if (index < 0) return Tables::getActionCost(name, user);
  return Tables::actionCost(index, user.get()->getAttributes());
}

// The stream keys of the six modes.
constexpr const char* modeKeys[Weapon::modeCount] = {"Mode[0]", "Mode[1]", "Mode[2]",
                                                     "Mode[3]", "Mode[4]", "Mode[5]"};

// The choice lists of the weapon's fields, made on the first editor walk
// that needs them: reading and writing files never builds one.
struct WeaponChoices {
  std::vector<String> itemTypes = {"None",  "Knife", "Club",    "Spear",  "Pistol", "SMG",
                                   "Rifle", "Heavy", "Minigun", "Rocket", "Unarmed"};
  // The types the rounds themselves name.
  std::vector<String> ammoTypes = Ammo::ammoTypeChoices();
  std::vector<String> perks = {"None", "Night Scope"};
  std::vector<String> baseTypes = {"normal", "energy", "fire", "gas", "explode", "electrical"};
  std::vector<String> specialTypes = {"normal", "knockover", "stun", "poison", "radiation"};
  std::vector<String> variants;
  std::vector<String> soundTypes = {"None",          "powerFist",    "baton",           "club",
                                    "prod",          "knife",        "ripper",          "spear",
                                    "throw",         "pistolLight",  "pistolHeavy",     "pistolRevolver",
                                    "pistolNeedler", "pistolFlamer", "pistolLaser",     "pistolPlasma",
                                    "guass",         "SMGLight",     "SMGHeavy",        "SMGUltra",
                                    "spasm",         "spearGun",     "shotgun",         "rifle",
                                    "sniper",        "laser",        "plasma",          "emp",
                                    "heavy",         "flamer",       "grenadeLauncher", "minigun",
                                    "minigunLaser",  "minigunGuass", "rocket"};

  WeaponChoices() { Tables::ammoTypeNames(variants); }
};

const WeaponChoices& weaponChoices() {
  static const WeaponChoices choices;
  return choices;
}

}  // namespace

// Referenced by the linker so that the class registers in every program
// that links the items, even one that names no Weapon in its code.
extern "C" const int kezWeaponClassLinked = 1;

Entity* Weapon::ClassTypeWeapon::create(bool addToWorld) const {
  return finishCreate(new Weapon, addToWorld);
}

std::uint32_t Weapon::ClassTypeWeapon::getFlags() const { return entityClassFlags("Weapon"); }

Weapon::Weapon() { className = "Weapon"; }

void Weapon::initDefaults() {
  Collectable::initDefaults();
  internalName = "Unnamed Weapon";
  for (WeaponMode& mode : modes) mode = WeaponMode();
  currentMode = 0;
  minDamage = 1;
  maxDamage = 1;
  damageRadius = 0.0f;
  damageBaseType = "normal";
  damageSpecialType = "normal";
  ammoVariant = "None";
  weaponPerk = "None";
  unarmed = false;
  targeted = false;
  soundType = "None";
  ammoType = "None";
  magazineCapacity = 0;
  projectileSprite = String();
  destroyUser = false;
  modifiers = Attributes();
}

// ---- Modes ----

std::int32_t Weapon::getWeaponModeCount() {
  std::int32_t count = 0;
  while (count < modeCount && modes[static_cast<std::size_t>(count)].enabled) ++count;
  return count;
}

const WeaponMode& Weapon::getWeaponMode() {
  const std::int32_t count = getWeaponModeCount();
  // A stored index may be anything, below 0 too. Without an enabled mode
  // the first one answers, and index 0 has nothing to repair.
  if (currentMode < 0 || currentMode >= std::max(count, 1)) {
    reportError("Invalid mode(%d) requested from weapon", currentMode);
    currentMode = 0;
  }
  return modes[static_cast<std::size_t>(currentMode)];
}

void Weapon::setWeaponMode(std::int32_t index) {
  const std::int32_t count = getWeaponModeCount();
  currentMode = count == 0 ? 0 : std::clamp(index, 0, count - 1);
}

void Weapon::cycleWeaponMode(bool backwards) {
  const std::int32_t count = getWeaponModeCount();
  if (count == 0) {
    currentMode = 0;
  } else if (backwards) {
    // Compared before the step: a stored index may sit at either end of
    // the int range.
    currentMode = currentMode <= 0 ? count - 1 : currentMode - 1;
  } else {
    currentMode = currentMode >= count - 1 ? 0 : currentMode + 1;
  }
}

bool Weapon::setTargeted(bool on) {
  targeted = on && canCallShot();
  return targeted || !on;
}

bool Weapon::isAimedShot(EntityHandle holder) {
  return targeted && canCallShot() && holder.get()->getAttributes().oTraits[OTraits::fastShot] == 0;
}

void Weapon::doAction(const Command& command) {
  if (command.type() == CommandType::CycleFireMode) {
    cycleWeaponMode(command.flag(0));
  } else if (command.type() == CommandType::SetCalledShot) {
    setTargeted(command.value() != 0);
  }
}

// ---- Damage ----

std::int32_t Weapon::modeDamage(std::int32_t base, EntityHandle user) {
  const WeaponMode& mode = getWeaponMode();
  const Attributes& attributes = user.get()->getAttributes();
  // Every step truncates toward zero.
  std::int32_t d = truncateSaturated(static_cast<float>(base) * mode.damageMultiplier);
  if (mode.weaponSkill == "unarmed" || mode.weaponSkill == "meleeWeapons" || mode.weaponSkill == "throwing") {
    d = clampToInt32(static_cast<std::int64_t>(d) + attributes.derived[Derived::meleeDamage]);
  } else {
    const float bonus = static_cast<float>(attributes.perks[bonusRangedDamagePerk]) * 0.15f + 1.0f;
    d = truncateSaturated(bonus * static_cast<float>(d));
  }
  if (attributes.perks[pyromaniacPerk] != 0) {
    const String variant = getAmmoVariant();
    if (variant == "Flame" || variant == "Refined") d = truncateSaturated(static_cast<float>(d) * 1.15f);
  }
  return d;
}

std::int32_t Weapon::getMinDamage(EntityHandle user) { return modeDamage(minDamage, user); }

std::int32_t Weapon::getMaxDamage(EntityHandle user) { return modeDamage(maxDamage, user); }

std::int32_t Weapon::getAverageDamage() {
  const std::int64_t rounds = std::max(getWeaponMode().ammoUsage, 1);
  return clampToInt32((static_cast<std::int64_t>(maxDamage) + minDamage) * rounds / 2);
}

// ---- Ranges and costs ----

float Weapon::getRange() {
  const String& rangeClass = getWeaponMode().rangeClass;
  if (rangeClass == "Scoped") return 45.0f;
  if (rangeClass == "Melee") return 1.5f;
  if (rangeClass == thrown) return 10.0f;
  if (rangeClass == "Short") return 20.0f;
  if (rangeClass == "Long") return 35.0f;
  return 1.0f;
}

float Weapon::getModeRange(EntityHandle user) {
  const WeaponMode& mode = getWeaponMode();
  if (mode.rangeClass == thrown) return std::min(mode.maximumRange, Tables::throwRange(user));
  return mode.maximumRange;
}

std::int32_t Weapon::activate(EntityHandle user) {
  const WeaponMode& mode = getWeaponMode();
  if (!mode.enabled) {
    static const String reloadName = "reload";
    static const std::int32_t reloadIndex = Tables::actionIndex(reloadName);
    return actionCost(reloadIndex, reloadName, user);
  }
  // The index of the mode's action is found once for each text it has had.
  ModeAction& cached = modeActions[static_cast<std::size_t>(currentMode)];
  if (!cached.name.sharesBlockWith(mode.actionCost))
    cached = ModeAction{mode.actionCost, Tables::actionIndex(mode.actionCost)};
  std::int32_t cost = actionCost(cached.index, cached.name, user);
  // The switch outlives a change to a mode that cannot call a shot: a shot
  // that mode fires is not paid as a called one.
  if (targeted && mode.canCallShot) {
    static const String targetedName = "targeted";
    static const std::int32_t targetedIndex = Tables::actionIndex(targetedName);
    cost = addSaturated(cost, actionCost(targetedIndex, targetedName, user));
  }
  return cost;
}

// ---- Mode selection (the AI's) ----
//
// Only the counted modes take part: a disabled mode could not be current.

bool Weapon::selectStrongestMode() {
  currentMode = 0;
  const std::int32_t count = getWeaponModeCount();
  std::int32_t best = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const WeaponMode& mode = modes[static_cast<std::size_t>(i)];
    const std::int32_t score =
        truncateSaturated(mode.damageMultiplier * static_cast<float>(std::max(mode.ammoUsage, 1)));
    // Ties keep the earlier mode.
    if (score > best) {
      best = score;
      currentMode = i;
    }
  }
  const WeaponMode& chosen = getWeaponMode();
  return chosen.ammoUsage > 2 || chosen.spread == cone;
}

bool Weapon::selectConeMode() {
  currentMode = 0;
  const std::int32_t count = getWeaponModeCount();
  for (std::int32_t i = 1; i < count; ++i)
    if (modes[static_cast<std::size_t>(i)].ammoUsage < modes[static_cast<std::size_t>(currentMode)].ammoUsage)
      currentMode = i;
  const WeaponMode& chosen = getWeaponMode();
  return chosen.ammoUsage < 2 || !(chosen.spread == cone);
}

bool Weapon::selectModeForRange(float budget, EntityHandle user) {
  const std::int32_t count = getWeaponModeCount();
  std::int32_t chosen = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    currentMode = i;
    const std::int32_t cost = activate(user);
    if (cost >= 0 && static_cast<float>(cost) < budget) chosen = i;
  }
  currentMode = chosen;
  return true;
}

// ---- Explosives ----

bool Weapon::isExplosive() { return magazineCapacity == 0 && !(damageBaseType == "normal"); }

std::int32_t Weapon::getDamageRating() { return explosiveDamageRating(damageRadius, maxDamage); }

std::int32_t Weapon::expendExplosive() {
  const std::int32_t rating = getDamageRating();
  destroy();
  return rating;
}

// ---- Stream ----

void Weapon::stream(EntityStream& s) {
  // The whole walk is timed, the nested records in sections of their own.
  static Profile section("Weapon DM");
  ProfileScope timing(section);
  constexpr std::int32_t flags = FieldFlags::classTemplate;
  const bool editor = s.forEditor();
  static const std::vector<String> none;
  const WeaponChoices* lists = editor ? &weaponChoices() : nullptr;
  const auto list = [&](std::vector<String> WeaponChoices::*member) -> const std::vector<String>& {
    return lists != nullptr ? lists->*member : none;
  };
  const auto extent = [&](std::vector<String> WeaponChoices::*member, std::int32_t perChoice) {
    return lists != nullptr ? perChoice * static_cast<std::int32_t>((lists->*member).size()) + 5 : 0;
  };

  if (!isVehicleWeapon()) s.classMarker("Weapon");
  s.group("Weapon");
  s.choiceField("Weapon Item Type", itemType, "None", list(&WeaponChoices::itemTypes), 0, flags);
  s.intField("Magazine capacity", magazineCapacity, 0, flags);
  s.stringField("Projectile sprite name", projectileSprite, "", StreamType::sprite, flags);
  s.choiceField("Type of ammo", ammoType, "None", list(&WeaponChoices::ammoTypes), 0, flags);
  s.choiceField("Weapon Perk", weaponPerk, "None", list(&WeaponChoices::perks), 0, flags);
  s.intField("Minimum Damage", minDamage, 1, flags);
  s.intField("MaximumDamage", maxDamage, 1, flags);
  s.realField("Damage radius", damageRadius, 0.0f, flags);
  s.choiceField("Default Base Damage Type", damageBaseType, "normal", list(&WeaponChoices::baseTypes), 0,
                flags);
  s.choiceField("Default Special Damage Type", damageSpecialType, "normal",
                list(&WeaponChoices::specialTypes), 0, flags);
  s.choiceField("Default Ammo Variant", ammoVariant, "None", list(&WeaponChoices::variants),
                extent(&WeaponChoices::variants, 18), flags);
  // "Ammo": the loaded stack, carried inline; a template applied over the
  // weapon leaves the rounds it holds.
  if (!entityOverride) {
    s.entityField("Ammo", ammo, true);
    // Embedded rounds that are no ammunition are no rounds of the weapon's.
    s.dropEmbedded(ammo, [](Entity& rounds) { return rounds.isAmmo(); });
  }
  s.intField("Mode", currentMode, 0, 0);
  s.boolField("Targeted", targeted, false, 0);
  s.choiceField("Sound Type", soundType, "None", list(&WeaponChoices::soundTypes),
                extent(&WeaponChoices::soundTypes, 10), flags);
  s.boolField("Destroy User", destroyUser, false, flags);

  Collectable::stream(s);

  s.classMarker("Modifiers");
  s.structField("Modifiers", modifiers, false);

  s.classMarker("Weapon Modes");
  for (std::int32_t i = 0; i < modeCount; ++i) {
    s.group(modeKeys[i]);
    s.structField(modeKeys[i], modes[static_cast<std::size_t>(i)], false);
  }
  if (s.mode == StreamMode::read) warnOfUselessModes();
}

void Weapon::warnOfUselessModes() {
  // The modder hears as the weapon is read in of a counted mode that fails
  // in play with no word of why. A mode reaches no farther than its Maximum
  // Range: at 0 or below every target stands beyond it and the attack is
  // refused. An attack takes the mode's Ammo Usage in rounds: below 0 it
  // takes none and needs none loaded, as a mode of 0 does, so a gun meant
  // to use rounds never runs dry.
  const std::int32_t count = getWeaponModeCount();
  for (std::int32_t i = 0; i < count; ++i) {
    const WeaponMode& mode = modes[static_cast<std::size_t>(i)];
    if (!(mode.maximumRange > 0.0f))
      reportWarning("game/entity/collectable/weapon", __LINE__,
                    "Weapon %s: %s \"%s\" has Maximum Range %g: every target is out of its range",
                    displayName.text(), modeKeys[i], mode.displayName.text(),
                    static_cast<double>(mode.maximumRange));
    if (mode.ammoUsage < 0)
      reportWarning("game/entity/collectable/weapon", __LINE__,
                    "Weapon %s: %s \"%s\" has Ammo Usage %d: an attack in it takes no rounds", displayName.text(),
                    modeKeys[i], mode.displayName.text(), static_cast<int>(mode.ammoUsage));
  }
}
