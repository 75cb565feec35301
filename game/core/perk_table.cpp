// The 98 rows of the perk table. Keys are the perks' stored field names and
// must stay exactly as written (odd letter case included): saved games and
// entity files name the ranks by them.

#include "game/core/perks.h"

namespace {

// The per-rank bonus as a table row writes it. row() copies both parts into the PerkDefinition,
// and Attributes::addPerk applies them again for each rank taken: bonusHtHDamage has
// {"meleeDamage", 2} and 3 ranks, so taking all three asks for 2 three times, 6 in sum.
struct Bonus {
  // Handed to Attributes::modify as written. The compile-time check below compares perk keys and
  // nothing else, so a misspelt attribute name still builds. Empty means no bonus. The views in
  // these structs point at string literals, which live as long as the program, so nothing here
  // owns text.
  std::string_view name;
  // The step for one rank, not the total over all ranks. With 0, addPerk skips the modify call
  // even if a name is given.
  std::int32_t amount = 0;
};

// The two skill conditions of a row together with the rule that joins them. Rows build it with
// skill(), eitherSkill() or bothSkills(), or take noSkill. Those helpers fill the members by
// position, so a change of order here must be repeated in each of them.
struct SkillNeed {
  std::string_view skill1;
  std::int32_t skill1Min = 0;
  // Under firstOnly, canTakePerk lets the first condition decide alone. None of the helpers
  // produces PerkDefinition::none; a row without skill needs gets the same result from firstOnly
  // with an empty first name, which counts as met.
  std::int32_t rule = PerkDefinition::firstOnly;
  std::string_view skill2;
  std::int32_t skill2Min = 0;
};

// Two opposite race limits, each switched off by an empty text. canTakePerk tests them one after
// the other, so a row that set both would have to pass both; notRaces() and onlyRace() set one and
// leave the other empty.
struct RaceNeed {
  // canTakePerk searches this text for the character's trait type, not the other way round.
  // "Skarnel Dog" is therefore two entries and closes the perk to trait type "Skarnel" as well as
  // to "Dog".
  std::string_view excluded;
  // The same search with the opposite outcome: not finding the trait type refuses the perk. With
  // "Grevan" here, a character of trait type "Grevan" passes and one of type "Mutant" is turned
  // down.
  std::string_view required;
};

// One condition, with the second name left empty and ignored by firstOnly. The minimum itself is
// enough: silentRunning's skill("sneak", 50) refuses a sneak of 49 and accepts 50.
constexpr SkillNeed skill(std::string_view name, std::int32_t minimum) {
  return {name, minimum, PerkDefinition::firstOnly, {}, 0};
}
// One met condition suffices, each skill being held against its own minimum: mrFixit's repair 40
// or science 40 accepts repair 10 with science 40. Both names must be filled in, because an empty
// name counts as met and would waive the other condition too.
constexpr SkillNeed eitherSkill(std::string_view a, std::int32_t aMin, std::string_view b,
                                std::int32_t bMin) {
  return {a, aMin, PerkDefinition::either, b, bMin};
}
// Both conditions must hold. The perk "stat" asks for firstAid 75 and doctor 50, so firstAid 90
// with doctor 49 is refused; a surplus in one skill doesn't make up for the other. An empty name
// here would merely drop its half of the test.
constexpr SkillNeed bothSkills(std::string_view a, std::int32_t aMin, std::string_view b, std::int32_t bMin) {
  return {a, aMin, PerkDefinition::both, b, bMin};
}
// Leaves the required race empty, so each trait type not found in the text passes. Several types
// go into one text with spaces between them.
constexpr RaceNeed notRaces(std::string_view traitTypes) { return {traitTypes, {}}; }
// Leaves the excluded races empty. Both members are string views, so swapping the two in the
// braces would still compile and would close the perk to the very race it is meant for.
constexpr RaceNeed onlyRace(std::string_view traitType) { return {{}, traitType}; }

using StatRules = std::array<std::int32_t, Stats::count>;

// Flattens the small groups of a table line into one PerkDefinition. Being constexpr, it lets the
// whole table be built at compile time, so the static_assert can read it and no other static
// object can see it half filled. maxRank and minLevel are neighbours of the same type: swapped
// values compile without complaint. Races come last because many rows have no race limit and can
// leave the argument out.
constexpr PerkDefinition row(std::string_view key, std::int32_t maxRank, std::int32_t minLevel, Bonus bonus,
                             SkillNeed skills, StatRules stats, RaceNeed races = {}) {
  // Begins with the struct's own defaults. A field added to PerkDefinition keeps its default in
  // all 98 rows until this function copies something into it.
  PerkDefinition d;
  // The key ties three places together: the name in the Perks group, this row, and the
  // fixedEffects entries in perks.cpp, which addPerk matches by text. The build checks the first
  // two against each other but not the third: if "medic" were renamed in both, its extra 10 points
  // of doctor and firstAid would quietly stop.
  d.key = key;
  // Compared with the stored rank by perkAtHighestRank: with 3, ranks 0 to 2 may still be raised
  // and 3 may not. A 0 typed here would lift the limit instead of closing the perk.
  d.maxRank = maxRank;
  d.minLevel = minLevel;
  d.bonusName = bonus.name;
  d.bonusAmount = bonus.amount;
  d.skill1 = skills.skill1;
  d.skill1Min = skills.skill1Min;
  // Says how the two conditions copied around it are read. canTakePerk works out both in any case
  // and then uses this value to pick the first, one of the two, or both.
  d.skillRule = skills.rule;
  d.skill2 = skills.skill2;
  d.skill2Min = skills.skill2Min;
  // Seven columns, strength to luck, and each non-zero one must hold. weaponHandling has -7 for
  // strength and 5 for agility: strength 6 with agility 5 passes, while strength 7 or agility 4 is
  // refused. A list with fewer than seven numbers still compiles, the missing ones at the end
  // becoming 0, so a number dropped from the middle would shift the later rules onto the wrong
  // stats.
  d.statRule = stats;
  d.excludedRaces = races.excluded;
  // Empty unless the row used onlyRace(). canTakePerk skips the test for an empty text; without
  // that, searching an empty text for a race would refuse the perk to everyone with a named trait
  // type.
  d.requiredRace = races.required;
  return d;
}

// Makes addPerk skip the per-rank bonus, which does not mean that the perk adds nothing: medic and
// thief use noBonus and get their skill points from fixedEffects in perks.cpp.
constexpr Bonus noBonus{};
// An empty first skill under firstOnly, which skillMet accepts whatever the character's skills
// are. The rank, level, stat and race tests still apply to such a row.
constexpr SkillNeed noSkill{};
// Stat rules, strength to luck: n at least n, -n below n, MAX below the
// race's maximum.
constexpr std::int32_t MAX = PerkDefinition::belowRaceMaximum;

// clang-format off
constexpr std::array<PerkDefinition, Perks::count> table = {
    //   key                  rank lvl  bonus per rank                 skills                                         ST  PE  EN  CH  IN  AG  LK    races
    row("awareness",          1,  3,  noBonus,                       noSkill,                                      { 0,  5,  0,  0,  0,  0,  0}),
    row("bonusHtHAttacks",    1, 15,  noBonus,                       noSkill,                                      { 0,  0,  0,  0,  0,  6,  0}),
    row("bonusHtHDamage",     3,  3,  {"meleeDamage", 2},            noSkill,                                      { 6,  0,  0,  0,  0,  6,  0}),
    row("bonusMove",          2,  6,  noBonus,                       noSkill,                                      { 0,  0,  0,  0,  0,  5,  0}),
    row("bonusRangedDamage",  2,  6,  noBonus,                       noSkill,                                      { 0,  0,  0,  0,  0,  6,  6}),
    row("bonusRateofFire",    1, 15,  noBonus,                       noSkill,                                      { 0,  6,  0,  0,  6,  7,  0}),
    row("fasterHealing",      3,  3,  {"healRate", 2},               noSkill,                                      { 0,  0,  6,  0,  0,  0,  0}),
    row("moreCriticals",      3,  6,  {"criticalChance", 5},         noSkill,                                      { 0,  0,  0,  0,  0,  0,  6}, notRaces("Mutant")),
    row("nightVision",        1,  3,  noBonus,                       noSkill,                                      { 0,  6,  0,  0,  0,  0,  0}),
    row("radResistance",      2,  6,  {"radiationResist", 15},       noSkill,                                      { 0,  0,  6,  0,  4,  0,  0}, notRaces("Grevan")),
    row("toughness",          3,  3,  {"normalResist", 10},          noSkill,                                      { 0,  0,  6,  0,  0,  0,  6}),
    row("strongBack",         3,  3,  {"maxCarryWeight", 50},        noSkill,                                      { 6,  0,  6,  0,  0,  0,  0}),
    row("sharpshooter",       1,  9,  noBonus,                       noSkill,                                      { 0,  7,  0,  0,  6,  0,  0}),
    row("silentRunning",      1,  6,  noBonus,                       skill("sneak", 50),                           { 0,  0,  0,  0,  0,  6,  0}),
    row("survivalist",        1,  3,  {"outdoorsman", 25},           skill("outdoorsman", 40),                     { 0,  0,  6,  0,  6,  0,  0}),
    row("masterTrader",       1, 12,  noBonus,                       skill("barter", 75),                          { 0,  0,  0,  7,  0,  0,  0}, notRaces("Skarnel Dog")),
    row("educated",           3,  6,  {"skillPerLevel", 5},          noSkill,                                      { 0,  0,  0,  0,  6,  0,  0}),
    row("healer",             1,  3,  noBonus,                       skill("firstAid", 40),                        { 0,  7,  0,  0,  5,  6,  0}),
    row("fortuneFinder",      1,  6,  noBonus,                       noSkill,                                      { 0,  0,  0,  0,  0,  0,  8}),
    row("betterCriticals",    1,  9,  noBonus,                       noSkill,                                      { 0,  6,  0,  0,  0,  4,  6}, notRaces("Mutant")),
    row("slayer",             1, 24,  noBonus,                       skill("unarmed", 80),                         { 8,  0,  0,  0,  0,  8,  0}),
    row("sniper",             1, 24,  noBonus,                       skill("smallGuns", 80),                       { 0,  8,  0,  0,  0,  8,  0}, notRaces("Skarnel Dog")),
    row("silentDeath",        1, 18,  noBonus,                       bothSkills("sneak", 80, "unarmed", 80),       { 0,  0,  0,  0,  0, 10,  0}),
    row("actionBoy",          2, 12,  {"maxActionPoints", 1},        noSkill,                                      { 0,  0,  0,  0,  0,  5,  0}),
    row("lifegiver",          2, 12,  noBonus,                       noSkill,                                      { 0,  0,  4,  0,  0,  0,  0}),
    // "armourClass" is not an attribute name, so this bonus changes nothing.
    row("dodger",             1,  9,  {"armourClass", 5},            noSkill,                                      { 0,  0,  0,  0,  0,  6,  0}),
    row("snakeater",          2,  6,  {"poisonResist", 25},          noSkill,                                      { 0,  0,  3,  0,  0,  0,  0}),
    row("mrFixit",            1, 12,  noBonus,                       eitherSkill("repair", 40, "science", 40),     { 0,  0,  0,  0,  0,  0,  0}, notRaces("Skarnel Dog")),
    row("medic",              1, 12,  noBonus,                       eitherSkill("firstAid", 40, "doctor", 40),    { 0,  0,  0,  0,  0,  0,  0}),
    row("masterThief",        1, 12,  noBonus,                       bothSkills("steal", 50, "lockpick", 50),      { 0,  0,  0,  0,  0,  0,  0}),
    row("heaveHo",            3,  6,  noBonus,                       noSkill,                                      {-9,  0,  0,  0,  0,  0,  0}),
    row("pickpocket",         1, 15,  noBonus,                       skill("steal", 80),                           { 0,  0,  0,  0,  0,  8,  0}),
    row("ghost",              1,  6,  noBonus,                       skill("sneak", 60),                           { 0,  0,  0,  0,  0,  0,  0}),
    row("explorer",           1,  9,  noBonus,                       noSkill,                                      { 0,  0,  0,  0,  0,  0,  0}),
    row("flowerChild",        1,  3,  noBonus,                       noSkill,                                      { 0,  0,  5,  0,  0,  0,  0}),
    row("pathfinder",         2,  6,  noBonus,                       skill("outdoorsman", 40),                     { 0,  0,  6,  0,  0,  0,  0}),
    row("scout",              1,  3,  noBonus,                       noSkill,                                      { 0,  7,  0,  0,  0,  0,  0}),
    row("mysteriousStranger", 1,  9,  noBonus,                       noSkill,                                      { 0,  0,  0,  0,  0,  0,  4}),
    row("ranger",             1,  6,  {"outdoorsman", 15},           noSkill,                                      { 0,  6,  0,  0,  0,  0,  0}),
    row("quickPockets",       1,  3,  noBonus,                       noSkill,                                      { 0,  0,  0,  0,  0,  5,  0}),
    row("swiftLearner",       3,  3,  noBonus,                       noSkill,                                      { 0,  0,  0,  0,  4,  0,  0}),
    row("tag",                1, 12,  noBonus,                       noSkill,                                      { 0,  0,  0,  0,  0,  0,  0}),
    row("mutate",             1,  9,  noBonus,                       noSkill,                                      { 0,  0,  0,  0,  0,  0,  0}),
    row("adrenalineRush",     1,  6,  noBonus,                       noSkill,                                      {-9,  0,  0,  0,  0,  0,  0}),
    row("cautiousNature",     1,  3,  noBonus,                       noSkill,                                      { 0,  6,  0,  0,  0,  0,  0}),
    row("comprehension",      1,  3,  noBonus,                       noSkill,                                      { 0,  0,  0,  0,  6,  0,  0}),
    row("demolitionExpert",   1,  9,  noBonus,                       skill("traps", 75),                           { 0,  0,  0,  0,  0,  4,  0}),
    row("gambler",            1,  6,  {"gambling", 20},              skill("gambling", 50),                        { 0,  0,  0,  0,  0,  0,  0}),
    row("gainStrength",       1, 12,  {"strength", 1},               noSkill,                                      {MAX, 0,  0,  0,  0,  0,  0}),
    row("gainPerception",     1, 12,  {"perception", 1},             noSkill,                                      { 0, MAX, 0,  0,  0,  0,  0}),
    row("gainEndurance",      1, 12,  {"endurance", 1},              noSkill,                                      { 0,  0, MAX, 0,  0,  0,  0}),
    row("gainCharisma",       1, 12,  {"charisma", 1},               noSkill,                                      { 0,  0,  0, MAX, 0,  0,  0}),
    row("gainIntelligence",   1, 12,  {"intelligence", 1},           noSkill,                                      { 0,  0,  0,  0, MAX, 0,  0}),
    row("gainAgility",        1, 12,  {"agility", 1},                noSkill,                                      { 0,  0,  0,  0,  0, MAX, 0}),
    row("gainLuck",           1, 12,  {"luck", 1},                   noSkill,                                      { 0,  0,  0,  0,  0,  0, MAX}),
    row("harmless",           1,  6,  {"steal", 20},                 skill("steal", 50),                           { 0,  0,  0,  0,  0,  0,  0}, notRaces("Skarnel")),
    row("hereandNow",         1, 50,  noBonus,                       noSkill,                                      { 0,  0,  0,  0,  0,  0,  0}),
    row("hthEvade",           1, 12,  noBonus,                       skill("unarmed", 75),                         { 0,  0,  0,  0,  0,  0,  0}),
    row("lightStep",          1,  9,  noBonus,                       noSkill,                                      { 0,  0,  0,  0,  0,  5,  5}),
    row("livingAnatomy",      1, 12,  {"doctor", 10},                skill("doctor", 60),                          { 0,  0,  0,  0,  0,  0,  0}),
    row("negotiator",         1,  6,  noBonus,                       skill("barter", 50),                          { 0,  0,  0,  0,  0,  0,  0}),
    row("packRat",            1,  6,  {"maxCarryWeight", 50},        noSkill,                                      { 0,  0,  0,  0,  0,  0,  0}),
    row("pyromaniac",         1,  9,  noBonus,                       skill("bigGuns", 75),                         { 0,  0,  0,  0,  0,  0,  0}),
    row("quickRecovery",      1,  6,  noBonus,                       noSkill,                                      { 0,  0,  0,  0,  0,  5,  0}),
    row("salesman",           1,  6,  {"barter", 20},                skill("barter", 50),                          { 0,  0,  0,  0,  0,  0,  0}, notRaces("Skarnel Dog")),
    row("stonewall",          1,  3,  noBonus,                       noSkill,                                      { 6,  0,  0,  0,  0,  0,  0}),
    row("thief",              1,  3,  noBonus,                       noSkill,                                      { 0,  0,  0,  0,  0,  0,  0}),
    row("weaponHandling",     1, 12,  noBonus,                       noSkill,                                      {-7,  0,  0,  0,  0,  5,  0}, notRaces("Skarnel Dog")),
    row("stuntMan",           1,  6,  {"pilot", 10},                 noSkill,                                      { 6,  0,  6,  0,  0,  6,  0}, notRaces("Skarnel Dog")),
    row("crazyBomber",        1,  9,  noBonus,                       skill("pilot", 60),                           { 0,  0,  0,  0,  6,  0,  0}, notRaces("Skarnel Dog")),
    row("roadWarrior",        1, 12,  noBonus,                       skill("pilot", 60),                           { 0,  0,  0,  0,  6,  0,  0}, notRaces("Skarnel Dog")),
    row("gunner",             1, 20,  noBonus,                       skill("smallGuns", 40),                       { 0,  0,  0,  0,  0,  6,  0}),
    row("leadFoot",           1,  3,  noBonus,                       skill("pilot", 60),                           { 0,  6,  0,  0,  0,  6,  0}, notRaces("Skarnel Dog")),
    row("tunnelRat",          1, 20,  noBonus,                       skill("sneak", 60),                           { 0,  0,  0,  0,  0,  6,  0}),
    row("bracing",            1,  4,  noBonus,                       skill("sneak", 60),                           { 7,  0,  0,  0,  0,  0,  0}),
    row("flexible",           1,  4,  noBonus,                       skill("sneak", 60),                           { 0,  0,  0,  0,  0,  6,  0}),
    row("bendTheRules",       1, 16,  noBonus,                       noSkill,                                      { 0,  0,  0,  0,  0,  0,  6}),
    row("breakTheRules",      1, 20,  noBonus,                       noSkill,                                      { 0,  0,  0,  0,  0,  0,  6}),
    row("loner",              1,  4,  noBonus,                       skill("outdoorsman", 40),                     { 0,  0,  0, -5,  0,  0,  0}),
    row("teamPlayer",         1,  3,  noBonus,                       noSkill,                                      { 0,  0,  0,  4,  0,  0,  0}),
    row("leader",             1,  4,  noBonus,                       noSkill,                                      { 0,  0,  0,  6,  0,  0,  0}, notRaces("Skarnel Dog")),
    row("hitTheDeck",         1,  4,  noBonus,                       noSkill,                                      { 0,  0,  0,  0,  0,  6,  0}),
    row("boneHead",           1,  7,  noBonus,                       noSkill,                                      { 7,  0,  0,  0,  0,  0,  0}),
    row("brownNoser",         1,  2,  noBonus,                       noSkill,                                      { 0,  0,  0,  3,  6,  0,  0}),
    row("dieHard",            1,  2,  noBonus,                       skill("firstAid", 40),                        { 0,  0,  6,  0,  0,  0,  0}),
    row("drunkenMaster",      1, 20,  noBonus,                       noSkill,                                      { 0,  0,  0,  0,  0,  0,  0}, notRaces("Skimrod")),
    row("stat",               2,  3,  noBonus,                       bothSkills("firstAid", 75, "doctor", 50),     { 0,  0,  0,  0,  0,  6,  0}),
    row("radChild",           1,  3,  noBonus,                       noSkill,                                      { 0,  0,  6,  0,  0,  0,  0}, onlyRace("Grevan")),
    row("cancerousGrowth",    1,  6,  noBonus,                       noSkill,                                      {-7,  0,  0,  0,  0,  0,  0}, onlyRace("Grevan")),
    row("bonsai",             1, 12,  noBonus,                       bothSkills("outdoorsman", 40, "science", 40), { 0,  0,  0,  0,  0,  0,  0}, onlyRace("Grevan")),
    row("steadyArm",          1,  4,  noBonus,                       noSkill,                                      { 6,  0,  0,  0,  0,  0,  0}, onlyRace("Mutant")),
    row("psychotic",          1,  8,  noBonus,                       noSkill,                                      { 0,  0,  5,  0,  0,  0,  0}, onlyRace("Mutant")),
    row("toughHide",          1, 12,  noBonus,                       noSkill,                                      { 0,  0, -8,  0,  0,  0,  0}, onlyRace("Mutant")),
    row("deathSense",         1,  4,  noBonus,                       noSkill,                                      { 0,  7,  0,  0,  0,  0,  0}, onlyRace("Skarnel")),
    row("brutishHulk",        1,  8,  noBonus,                       noSkill,                                      { 7,  0,  0,  0,  0,  0,  0}, onlyRace("Skarnel")),
    row("talonOfFear",        1, 12,  noBonus,                       skill("unarmed", 40),                         { 6,  0,  0,  0,  0,  0,  0}, onlyRace("Skarnel")),
    row("hideOfScars",        1, 10,  noBonus,                       noSkill,                                      { 0,  0,  6,  0,  0,  0,  0}, onlyRace("Skarnel")),
    row("dovrenPath",         1,  6,  noBonus,                       noSkill,                                      { 0,  0,  0,  0,  7,  0,  0}, notRaces("Skarnel Dog")),
};
// clang-format on

// A rank is stored under its perk's key, so the table and the Perks group
// must name the same perks in the same order.
constexpr bool keysMatchPerkGroup() {
  // Position matters as much as spelling, because one index picks both the row read here and the
  // rank raised in Attributes::addPerk. If the first two rows changed places, index 0 would apply
  // the bonusHtHAttacks row while counting the rank under awareness. The array has a fixed size,
  // so a surplus row fails to compile by itself; a forgotten one leaves a default row with an
  // empty key at the end, which this comparison catches.
  for (std::size_t i = 0; i < Perks::count; ++i)
    if (table[i].key != Perks::names[i]) return false;
  return true;
}
// Makes a mismatch stop the build, so a perk is added, removed or moved in the Perks group and in
// the table together. It covers keys and their order; ranks, levels, bonuses and needs are not
// compared with anything.
static_assert(keysMatchPerkGroup());

}  // namespace

// The way to the table for code outside, as the array itself is local to this source file. The
// pointer leads into static constant data: it stays valid for the whole run, must not be freed,
// and is the same for each call with the same index.
const PerkDefinition* perkDefinition(std::int32_t index) {
  // The sign is tested first so that the cast sees only non-negative values. Index 97 is the last
  // to give a row; -1 and 98 give null. The Attributes methods in perks.cpp depend on that null:
  // they use it to stop before indexing the character's ranks with the same number.
  if (index < 0 || static_cast<std::size_t>(index) >= table.size()) return nullptr;
  return &table[static_cast<std::size_t>(index)];
}
