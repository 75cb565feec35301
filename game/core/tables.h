#pragma once
// The rules' fixed tables, compiled into the program, and the small rules
// that read them: action types with their action-point costs, hit
// locations, ammunition types, health-status texts, the difficulty scale,
// the skill-use names, preset attribute modifiers for postures and timed
// effects, an entity's awareness sphere, the throwing range, the test for
// living targets and the item value curves. Names compare as String
// equality does.

#include <cstdint>
#include <vector>

#include "engine/math/vec3.h"
#include "engine/string/string.h"
#include "game/world/entity_handle.h"

class Attributes;

namespace Tables {

// ---- Action types ----

struct ActionType {
  // 0 ordinary action, 1 attack, 2 skill action.
  std::int32_t kind;
  // 0 none, 1 hand-to-hand, 2 melee, 3 throwing, 4 single ranged shot (and
  // setting a trap), 5 ranged burst or spray, 6 equipping.
  std::int32_t category;
  const char* name;
  // Action points before the character's perks and traits.
  std::int32_t baseCost;
};
constexpr std::int32_t actionTypeCount = 43;
extern const ActionType ActionTypes[actionTypeCount];

// Appends the names of the attacks, in table order.
void attackActionNames(std::vector<String>& out);
// Whether the name is a skill action ("firstAid", "doctor", "repair").
bool isSkillAction(const String& name);
// The first entry of that name, -1 when there is none.
std::int32_t actionIndex(const String& name);
// Base points of the first entry of that name plus the actor's modifier
// (not bounded below). An unknown name costs 0 and says so in a World
// message.
std::int32_t getActionCost(const String& name, EntityHandle actor);
// Base points of the entry at that index plus the actor's modifier, held
// to the int range (a perk rank from an entity file may be any int); 0 for
// an index outside the table.
std::int32_t actionCost(std::int32_t actionIndex, const Attributes& actor);
// What the actor's perks and optional traits take off, or add to, the
// action at that index.
std::int32_t actionCostModifier(std::int32_t actionIndex, EntityHandle actor);
std::int32_t actionCostModifier(std::int32_t actionIndex, const Attributes& actor);

// ---- Hit locations: index 0 is no particular location ----

constexpr std::int32_t hitLocationCount = 9;
void hitLocationNames(std::vector<String>& out);
// The first equal name; 0 when none matches (so no penalty).
std::int32_t hitLocationIndex(const String& name);
// The name at the index clamped to 0..8.
String hitLocationName(std::int32_t index);
std::int32_t hitLocationPenalty(const String& name);
std::int32_t hitLocationCriticalBonus(const String& name);

// ---- Ammunition ----

void ammoTypeNames(std::vector<String>& out);
// The entry's multiplier; 1.0 when no entry has the name.
float ammoDamageMultiplier(const String& name);
float ammoArmourMultiplier(const String& name);

// ---- Health status and difficulty ----

// The language key for a fraction of hit points left: "healthStatus0" at
// 1 and above, 1 from 0.66, 2 from 0.33, 3 above 0, 4 at 0 and below.
String healthStatusKey(float fraction);
void difficultyNames(std::vector<String>& out);
// "None" outside 0..8.
String difficultyName(std::int32_t level);
// The first equal name; 0 when none matches.
std::int32_t difficultyLevel(const String& name);

// ---- Skills ----

// The six weapon skills, then a null entry that ends the list.
extern const char* const combatSkills[7];
// 0..7 (clamped): "sneak", "lockpick", "steal", "traps", "firstAid",
// "doctor", "science", "repair".
String skillUseName(std::int32_t index);

// ---- Attribute modifier presets: each makes the record a default one with
// a few values set; actors add it to a character's modifiers when a state
// begins and subtract it when the state ends.

void crouchModifiers(Attributes& record);
void proneModifiers(Attributes& record);
void allSkillsBonus(Attributes& record);
void perceptionArmourBonus(Attributes& record);
void perceptionPenalty(Attributes& record);
void perceptionAgilityPenalty(Attributes& record);

// ---- Rules on an entity ----

// What an entity notices: radius = perception x 2.5 + 2, centred 0.4 radius
// ahead of its position along its facing.
void perceptionSphere(EntityHandle entity, Vec3& centre, float& radius);
void perceptionSphere(const Attributes& attributes, const Vec3& position, const Vec3& facing, Vec3& centre,
                      float& radius);
// (strength + 2 x rank of "heaveHo") x 2 + 10.
float throwRange(EntityHandle thrower);
float throwRange(const Attributes& thrower);
// False for a negative index, a race of trait type "Skimrod" and the
// machines among the race types; true otherwise.
bool isLivingRace(std::int32_t raceIndex);

// ---- Item value curves (0 for values below 1) ----

// v^1.3, truncated.
std::int32_t valueCurve(std::int32_t v);
// 10 v^1.3, truncated.
std::int32_t valueCurveTimesTen(std::int32_t v);
// 100 v^1.2, truncated.
std::int32_t valueCurveTimesHundred(std::int32_t v);

}  // namespace Tables

// The sound set of a weapon from its sound type and the animation of the
// mode in use: the hand-to-hand types get "HtH", a spear thrown "Ranged",
// "throw" is "Throw", any other type gets the animation's name.
String weaponSoundType(const String& soundType, const String& animationName);
