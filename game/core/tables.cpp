// The rules' fixed tables and the rules that read only them and an
// attribute record. The forms that take an entity are in
// tables_entity.cpp.

#include "game/core/tables.h"

#include <algorithm>
#include <cmath>

#include "engine/math/lockstep_math.h"
#include "engine/math/saturating.h"
#include "game/core/attributes.h"
#include "game/core/game_data.h"

namespace Tables {

// Holds the rules' constant tables and answers questions about them by scanning for a name or
// indexing a row. Scans take the first equal name, and each lookup has its own answer for a miss,
// such as -1, 0 or a multiplier of 1. Action costs join a row's base points with a modifier worked
// out from the actor's perks and traits. The preset functions overwrite a caller's record, which
// the actor later adds and subtracts. Nothing here changes after start-up, but isLivingRace also
// reads gameData, which must be loaded first.
const ActionType ActionTypes[actionTypeCount] = {
    {1, 1, "H2H (Jab)", 6},
    {1, 1, "H2H (Kick)", 4},
    {1, 1, "H2H (Punch)", 3},
    {1, 1, "H2H (Side Kick)", 4},
    {1, 1, "H2H Expensive (Jab)", 8},
    {1, 1, "H2H Expensive (Punch)", 4},
    {1, 1, "H2H Expensive (Side Kick)", 6},
    {1, 2, "Melee Cheap", 3},
    {1, 2, "Melee", 4},
    {1, 2, "Melee Expensive", 5},
    {1, 5, "Ranged Burst", 5},
    {1, 5, "Ranged Spray", 6},
    {1, 4, "Ranged Single Cheap", 3},
    {1, 4, "Ranged Single", 4},
    {1, 4, "Ranged Single Expensive", 6},
    {1, 4, "Set Trap", 4},
    {1, 3, "Throw", 3},
    {1, 3, "Throw Expensive", 6},
    {0, 0, "drop", 1},
    {0, 0, "pickup", 1},
    {0, 0, "moveItem", 1},
    {0, 0, "reload", 2},
    {0, 0, "useItem", 1},
    {0, 0, "activate", 2},
    {0, 6, "equip", 2},
    {0, 6, "unEquip", 2},
    {0, 0, "disembark", 2},
    {0, 0, "embark", 2},
    {0, 0, "driver", 4},
    {0, 0, "getup", 2},
    {0, 0, "stance", 2},
    {0, 0, "targeted", 1},
    {2, 0, "firstAid", 10},
    {2, 0, "doctor", 15},
    {0, 0, "sneak", 2},
    {0, 0, "lockpick", 2},
    {0, 0, "steal", 2},
    {0, 0, "traps", 4},
    {0, 0, "science", 2},
    {2, 0, "repair", 15},
    {0, 0, "barter", 2},
    {0, 0, "None", 0},
    {0, 0, "None", 0},
};

// The entries point into Skills::names and own no text. A loop over them stops at the null, so it
// must stay last, and the size 7 must agree with the declaration in the header.
const char* const combatSkills[7] = {Skills::names[Skills::smallGuns].data(),
                                     Skills::names[Skills::bigGuns].data(),
                                     Skills::names[Skills::energyWeapons].data(),
                                     Skills::names[Skills::unarmed].data(),
                                     Skills::names[Skills::meleeWeapons].data(),
                                     Skills::names[Skills::throwing].data(),
                                     nullptr};

namespace {

// Row 0 has an empty name and zero values because hitLocationIndex answers 0 for an unknown name:
// such a name then costs no penalty and earns no bonus.
struct HitLocation {
  const char* name;
  std::int32_t penalty;
  std::int32_t criticalBonus;
};

// The indexes are those a race's hit-location map holds.
constexpr HitLocation hitLocations[hitLocationCount] = {
    {"", 0, 0},          {"Torso", 0, 3},  {"Head", 20, 10},    {"Eyes", 30, 30},     {"Right Arm", 15, 7},
    {"Left Arm", 15, 7}, {"Groin", 15, 8}, {"Left Leg", 10, 5}, {"Right Leg", 10, 5},
};

// Both numbers are factors, so 1.0 changes nothing; that is also what the lookups answer for a
// name not in the table.
struct AmmoType {
  const char* name;
  float damage;
  float armour;
};

constexpr AmmoType ammoTypes[] = {
    {"None", 1.0f, 1.0f},
    {"Ball", 0.9f, 1.2f},
    {"Armour Piercing", 0.6f, 0.2f},
    {"Jacketed Hollow Point", 1.6f, 1.2f},
    {"Full Metal Jacket", 1.0f, 0.8f},
    {"Explosive", 1.8f, 1.2f},
    {"Large Explosive", 3.0f, 1.2f},
    {"Composite", 1.0f, 0.2f},
    {"Non-Lethal", 0.0f, 1.5f},
    {"Flame", 1.0f, 0.8f},
    {"Refined", 1.5f, 0.6f},
    {"Depleted Uranuim", 1.3f, 0.2f},
};

struct HealthStatus {
  const char* key;
  float lowerBound;
};

// The bounds must stay in falling order, since healthStatusKey takes the first one not above the
// fraction. The fourth row catches every positive rest, so the last is reached only by its index.
constexpr HealthStatus healthStatuses[] = {
    {"healthStatus0", 1.0f}, {"healthStatus1", 0.66f}, {"healthStatus2", 0.33f},
    {"healthStatus3", 0.0f}, {"healthStatus4", 0.0f},
};

// The nine entries are matched by the literal bounds 8 and 9 in difficultyName and
// difficultyLevel; a longer scale needs those changed too.
constexpr const char* difficulties[] = {"None",   "Simple", "Easy",   "Low",   "Average",
                                        "Medium", "Hard",   "Severe", "Insane"};

// The position is the index skillUseName takes, so reordering changes what a stored or passed
// number means; its clamp to 7 follows the eight entries.
constexpr const char* skillUses[] = {"sneak",    "lockpick", "steal",   "traps",
                                     "firstAid", "doctor",   "science", "repair"};

// The race types of the machines, which are not living.
constexpr const char* machines[] = {"GunTurret01", "GunTurret02", "Tank", "Trekker",
                                    "Scouter",     "APC",         "Car",  "DuneBuggy"};

// Works on any table whose entries have a name member, the length being deduced from the array. Of
// equal names the lower index wins: "None" among the action types gives 41, never 42.
template <typename Entry, std::size_t N>
std::int32_t firstNamed(const Entry (&table)[N], const String& name) {
  for (std::size_t i = 0; i < N; ++i)
    if (name == table[i].name) return static_cast<std::int32_t>(i);
  return -1;
}

// Adds to the end without clearing, so names already in the list stay.
template <typename Entry, std::size_t N>
void appendNames(const Entry (&table)[N], std::vector<String>& out) {
  for (const Entry& entry : table) out.emplace_back(entry.name);
}

// x^power for the value curves; 0 below 1, held to 32 bits above.
std::int32_t curve(std::int32_t v, double factor, double power) {
  // Besides giving worthless items no value, this keeps negative numbers from the fractional
  // power, which has no real result for them.
  if (v < 1) return 0;
  // The factor is applied before the fraction is cut off: for 10, valueCurve gives 19 (from 19.95)
  // and valueCurveTimesTen gives 199, not 190.
  return truncateSaturated(factor * lockstep::pow(static_cast<double>(v), power));
}

// A record of defaults with a few values set.
Attributes& fresh(Attributes& record) {
  // Whatever the record held is lost. The same record is returned, so that a preset can set its
  // values in one expression.
  record = Attributes();
  return record;
}

}  // namespace

void attackActionNames(std::vector<String>& out) {
  for (const ActionType& action : ActionTypes)
    if (action.kind == 1) out.emplace_back(action.name);
}

// Tests the row's kind, not whether the name is a skill: "sneak" and "lockpick" are ordinary
// actions here and answer false.
bool isSkillAction(const String& name) {
  for (const ActionType& action : ActionTypes)
    if (action.kind == 2 && name == action.name) return true;
  return false;
}

std::int32_t actionIndex(const String& name) { return firstNamed(ActionTypes, name); }

// Sums independent adjustments, so several may apply to one action: a "Ranged Burst" with
// bonusRateofFire and steadyArm gets -2 and costs 3 instead of 5.
std::int32_t actionCostModifier(std::int32_t actionIndex, const Attributes& actor) {
  if (actionIndex < 0 || actionIndex >= actionTypeCount) return 0;
  const ActionType& action = ActionTypes[actionIndex];
  const std::int32_t c = action.category;
  const Perks& perks = actor.perks;
  std::int32_t m = 0;
  if (perks[Perks::bonusHtHAttacks] != 0 && (c == 1 || c == 2)) m -= 1;
  if (perks[Perks::bonusRateofFire] != 0 && (c == 3 || c == 4 || c == 5)) m -= 1;
  // Integer division: "equip" at 2 points drops by 1, and an odd base cost would lose the smaller
  // half.
  if (perks[Perks::quickPockets] != 0 && c == 6) m -= action.baseCost / 2;
  if (perks[Perks::steadyArm] != 0 && c == 5) m -= 1;
  // Bursts and sprays (category 5) are left out, though bonusRateofFire above includes them. "Set
  // Trap" shares category 4 and so gains from both.
  if (actor.oTraits[OTraits::fastShot] && (c == 3 || c == 4)) m -= 1;
  // The second of the humanoid robot's trait slots slows every action.
  if (actor.oTraits[OTraits::skimrod2]) m += 1;
  const String name(action.name);
  // The rank counts only for the two healing actions, at 2 points each: rank 2 brings "doctor"
  // from 15 to 11.
  const std::int32_t rank = perks[Perks::stat];
  // 64 bits: a rank from an entity file may be as large as an int holds.
  if ((name == "firstAid" || name == "doctor") && rank != 0)
    return clampToInt32(std::int64_t{m} - 2 * std::int64_t{rank});
  return m;
}

// The index is checked here as well because the base cost is read directly from the table. The sum
// may fall below zero: "firstAid" at 10 points with a rank of 6 gives -2.
std::int32_t actionCost(std::int32_t actionIndex, const Attributes& actor) {
  if (actionIndex < 0 || actionIndex >= actionTypeCount) return 0;
  return addSaturated(ActionTypes[actionIndex].baseCost, actionCostModifier(actionIndex, actor));
}

void hitLocationNames(std::vector<String>& out) { appendNames(hitLocations, out); }

// The maximum turns the -1 of a failed search into row 0, so the result can index the table
// without a check.
std::int32_t hitLocationIndex(const String& name) { return std::max(firstNamed(hitLocations, name), 0); }

// An index out of range gives the nearest end, not an empty name: 12 gives "Right Leg", while -1
// gives the empty name of row 0.
String hitLocationName(std::int32_t index) {
  return hitLocations[std::clamp(index, 0, hitLocationCount - 1)].name;
}

std::int32_t hitLocationPenalty(const String& name) { return hitLocations[hitLocationIndex(name)].penalty; }

std::int32_t hitLocationCriticalBonus(const String& name) {
  return hitLocations[hitLocationIndex(name)].criticalBonus;
}

void ammoTypeNames(std::vector<String>& out) { appendNames(ammoTypes, out); }

float ammoDamageMultiplier(const String& name) {
  const std::int32_t i = firstNamed(ammoTypes, name);
  return i < 0 ? 1.0f : ammoTypes[i].damage;
}

float ammoArmourMultiplier(const String& name) {
  const std::int32_t i = firstNamed(ammoTypes, name);
  return i < 0 ? 1.0f : ammoTypes[i].armour;
}

String healthStatusKey(float fraction) {
  // Zero and negative fractions skip the scan, as the fourth row's bound of 0.0 would accept zero.
  // For 0.5 the bounds 1.0 and 0.66 are too high, so 0.33 gives "healthStatus2".
  if (fraction > 0.0f) {
    for (const HealthStatus& status : healthStatuses)
      if (status.lowerBound <= fraction) return status.key;
  }
  return healthStatuses[4].key;
}

void difficultyNames(std::vector<String>& out) {
  for (const char* name : difficulties) out.emplace_back(name);
}

String difficultyName(std::int32_t level) {
  if (level < 0 || level > 8) return difficulties[0];
  return difficulties[level];
}

// An unknown name and "None" both give 0, so the caller cannot tell them apart.
std::int32_t difficultyLevel(const String& name) {
  for (std::int32_t i = 0; i < 9; ++i)
    if (name == difficulties[i]) return i;
  return 0;
}

String skillUseName(std::int32_t index) { return skillUses[std::clamp(index, 0, 7)]; }

// Actor::applyModifiers carries over only stats, traits, derived values, skills and chems; a perk
// or optional trait set in a preset would have no effect through it.
void crouchModifiers(Attributes& record) {
  Attributes& a = fresh(record);
  a.derived[Derived::armorClass] = 2;
  for (std::size_t i : {Skills::smallGuns, Skills::bigGuns, Skills::energyWeapons}) a.skills[i] = 5;
  a.skills[Skills::unarmed] = -30;
  a.skills[Skills::meleeWeapons] = -20;
}

void proneModifiers(Attributes& record) {
  Attributes& a = fresh(record);
  a.derived[Derived::armorClass] = 4;
  for (std::size_t i : {Skills::smallGuns, Skills::bigGuns, Skills::energyWeapons}) a.skills[i] = 15;
  a.skills[Skills::unarmed] = -50;
  a.skills[Skills::meleeWeapons] = -50;
}

void allSkillsBonus(Attributes& record) { fresh(record).skills.addToAll(10); }

void perceptionArmourBonus(Attributes& record) {
  Attributes& a = fresh(record);
  a.stats[Stats::perception] = 1;
  a.derived[Derived::armorClass] = 10;
}

void perceptionPenalty(Attributes& record) { fresh(record).stats[Stats::perception] = -2; }

void perceptionAgilityPenalty(Attributes& record) {
  Attributes& a = fresh(record);
  a.stats[Stats::perception] = -2;
  a.stats[Stats::agility] = -2;
}

void perceptionSphere(const Attributes& attributes, const Vec3& position, const Vec3& facing, Vec3& centre,
                      float& radius) {
  // With perception 6 the radius is 17 and the centre lies 6.8 ahead, so for a facing of length 1
  // the sphere reaches 23.8 in front and 10.2 behind.
  radius = static_cast<float>(attributes.stats[Stats::perception]) * 2.5f + 2.0f;
  const float ahead = 0.4f * radius;
  centre = Vec3{position.x + facing.x * ahead, position.y + facing.y * ahead, position.z + facing.z * ahead};
}

float throwRange(const Attributes& thrower) {
  // 64 bits: a rank from an entity file may be as large as an int holds.
  const std::int64_t strength = thrower.stats[Stats::strength], rank = thrower.perks[Perks::heaveHo];
  // Strength 5 with rank 1 gives (5 + 2) * 2 + 10 = 24; each rank is worth two points of strength.
  return static_cast<float>((strength + 2 * rank) * 2 + 10);
}

bool isLivingRace(std::int32_t raceIndex) {
  // Must come first: the lookups below need a real race index.
  if (raceIndex < 0) return false;
  if (gameData.getTraitType(raceIndex) == "Skimrod") return false;
  const String raceType = gameData.getRaceType(raceIndex);
  // A race type that matches no machine counts as living, so a new kind of machine has to be added
  // to that list.
  for (const char* machine : machines)
    if (raceType == machine) return false;
  return true;
}

std::int32_t valueCurve(std::int32_t v) { return curve(v, 1.0, 1.3); }
std::int32_t valueCurveTimesTen(std::int32_t v) { return curve(v, 10.0, 1.3); }
std::int32_t valueCurveTimesHundred(std::int32_t v) { return curve(v, 100.0, 1.2); }

}  // namespace Tables

String weaponSoundType(const String& soundType, const String& animationName) {
  // These types ignore the animation, so a "knife" gives "knifeHtH" even when it is thrown; only
  // the spear has a separate sound for that.
  for (const char* handToHand : {"powerFist", "ripper", "baton", "club", "prod", "knife"})
    if (soundType == handToHand) return soundType + "HtH";
  if (soundType == "spear") return animationName == "Throw" ? String("spearRanged") : String("spearHtH");
  if (soundType == "throw") return "Throw";
  return soundType + animationName;
}
