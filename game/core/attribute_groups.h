#pragma once
// The seven groups of numbers that make up a character's attributes:
// primary stats, bookkeeping traits, derived statistics, skills with their
// tag flags, optional traits, perk ranks and addictions. Each group has a
// fixed table of names, and those names are the game's vocabulary: actors,
// the AI, scripts and the screens look attributes up by them, and the
// entity stream stores each value under its name.
//
// Name lookups compare as String equality does (so they follow
// String::caseSensitive) and take the first entry of that name; `set`
// changes every entry of that name, which matters for the optional traits,
// whose table holds "Skimrod" four times. A default-constructed group is
// all zero.

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/math/saturating.h"
#include "engine/string/string.h"
#include "game/entity/estream.h"

class Attributes;
class TIStream;

namespace attribute_names {

// The entries of a name table as Strings, made once.
template <std::size_t N>
class Table {
 public:
  explicit Table(const std::array<std::string_view, N>& names) {
    for (std::size_t i = 0; i < N; ++i)
      strings_[i] = String(names[i].data(), static_cast<std::uint32_t>(names[i].size()));
  }
  const String& operator[](std::size_t i) const { return strings_[i]; }
  // The first entry equal to the name, -1 when none is.
  std::int32_t indexOf(const String& name) const {
    for (std::size_t i = 0; i < N; ++i)
      if (strings_[i] == name) return static_cast<std::int32_t>(i);
    return -1;
  }

 private:
  std::array<String, N> strings_;
};

}  // namespace attribute_names

// The separators of the tables' text forms: the next character (white
// space skipped) must be the one wanted; any other is put back and the
// stream marked failed, so that every later read of that value does
// nothing. False when the stream has failed.
bool readSeparator(TIStream& input, char wanted);

// A group of 32-bit values with a name table: the shared part of every
// group but the optional traits. Each group makes public the operations it
// offers.
template <typename Group, std::size_t N>
class ValueGroup : public EntityStreamStruct {
 public:
  static constexpr std::size_t count = N;

  std::int32_t& operator[](std::size_t i) { return values[i]; }
  std::int32_t operator[](std::size_t i) const { return values[i]; }

  bool operator==(const ValueGroup& other) const { return values == other.values; }

  std::array<std::int32_t, N> values{};

 protected:
  // Index of the first entry with that name; -1 when absent.
  static std::int32_t indexOf(const String& name) { return Group::nameTable().indexOf(name); }
  // Value of the first entry with that name; 0 when absent.
  std::int32_t get(const String& name) const {
    const std::int32_t i = indexOf(name);
    return i < 0 ? 0 : values[static_cast<std::size_t>(i)];
  }
  // Every entry with that name takes the value.
  void set(const String& name, std::int32_t value) {
    for (std::size_t i = 0; i < N; ++i)
      if (Group::nameTable()[i] == name) values[i] = value;
  }
  // Held to the int range: a layer or a modifier from a damaged file may
  // hold any int, and a wrapped sum turns a huge value negative.
  void add(const Group& other) {
    for (std::size_t i = 0; i < N; ++i) values[i] = addSaturated(values[i], other.values[i]);
  }
  void subtract(const Group& other) {
    for (std::size_t i = 0; i < N; ++i) values[i] = addSaturated(values[i], -std::int64_t{other.values[i]});
  }
  // Each value: what a has above zero less what b has above zero.
  void setDifference(const Group& a, const Group& b) {
    for (std::size_t i = 0; i < N; ++i)
      values[i] = (a.values[i] > 0 ? a.values[i] : 0) - (b.values[i] > 0 ? b.values[i] : 0);
  }
  bool allNonNegative() const {
    for (std::int32_t v : values)
      if (v < 0) return false;
    return true;
  }
  // One int field a value, named by the table, after the group marker.
  void streamValues(EntityStream& stream, const char* groupName) {
    stream.group(groupName);
    for (std::size_t i = 0; i < N; ++i)
      stream.intField(Group::nameTable()[i].text(), values[i], 0, FieldFlags::classTemplate);
  }
};

class Stats : public ValueGroup<Stats, 7> {
 public:
  enum : std::size_t { strength, perception, endurance, charisma, intelligence, agility, luck };
  static constexpr std::array<std::string_view, count> names = {
      "strength", "perception", "endurance", "charisma", "intelligence", "agility", "luck"};
  static const attribute_names::Table<count>& nameTable();

  using ValueGroup::add;
  using ValueGroup::allNonNegative;
  using ValueGroup::get;
  using ValueGroup::indexOf;
  using ValueGroup::set;
  using ValueGroup::setDifference;
  using ValueGroup::subtract;

  // The character screen's range check: no rule is kept, so no stat is
  // ever out of range (-1).
  static std::int32_t findOutOfRange(const Attributes& attributes, const Attributes& limits);
  // From text: "{", seven integers separated by ",", "}". A delimiter that
  // is not the one expected is put back and the stream marked failed, so
  // every later read does nothing and the values not reached keep theirs.
  void read(TIStream& input);
  void stream(EntityStream& stream) override;
};

class Traits : public ValueGroup<Traits, 11> {
 public:
  enum : std::size_t {
    experience,
    skillPoints,
    tagsAvailable,
    statsAvailable,
    perksToTake,
    rank,
    reputation,
    age,
    bonusAC,
    sex,  // 0 male, 1 female, 2 androgynous
    race  // a row of the race table
  };
  static constexpr std::array<std::string_view, count> names = {
      "experience",  "skillPoints", "tagsAvailable", "statsAvailable",
      "perksToTake", "rank",        "reputation",    "age",
      "bonusAC",     "sex",         "race"};
  static const attribute_names::Table<count>& nameTable();
  // The texts "sex" is stored and edited as, by its value.
  static constexpr std::array<std::string_view, 3> sexNames = {"male", "female", "androgynous"};
  // The height of the "sex" choice in the editors: 18 for each choice and 5.
  static constexpr std::int32_t sexChoiceExtent = 18 * 3 + 5;

  using ValueGroup::get;
  using ValueGroup::indexOf;

  // "race" is not streamed: the character's race comes from its Race Type.
  void stream(EntityStream& stream) override;
};

class Derived : public ValueGroup<Derived, 26> {
 public:
  enum : std::size_t {
    maxHitPoints,
    maxCarryWeight,
    maxActionPoints,
    radiationResist,
    poisonResist,
    armorClass,
    criticalChance,
    fallover,
    normalThresh,
    energyThresh,
    fireThresh,
    gasThresh,
    explodeThresh,
    electricalThresh,
    normalResist,
    energyResist,
    fireResist,
    gasResist,
    explodeResist,
    electricalResist,
    camoflage,
    healRate,
    meleeDamage,
    bonusDamage,
    skillPerLevel,
    levelsPerPerk
  };
  static constexpr std::array<std::string_view, count> names = {
      "maxHitPoints", "maxCarryWeight", "maxActionPoints", "radiationResist",  "poisonResist",
      "armorClass",   "criticalChance", "fallover",        "normalThresh",     "energyThresh",
      "fireThresh",   "gasThresh",      "explodeThresh",   "electricalThresh", "normalResist",
      "energyResist", "fireResist",     "gasResist",       "explodeResist",    "electricalResist",
      "camoflage",    "healRate",       "meleeDamage",     "bonusDamage",      "skillPerLevel",
      "levelsPerPerk"};
  static const attribute_names::Table<count>& nameTable();

  using ValueGroup::add;
  using ValueGroup::get;
  using ValueGroup::indexOf;
  using ValueGroup::setDifference;
  using ValueGroup::subtract;

  void stream(EntityStream& stream) override;
};

class Skills : public ValueGroup<Skills, 18> {
 public:
  enum : std::size_t {
    smallGuns,
    bigGuns,
    energyWeapons,
    unarmed,
    meleeWeapons,
    throwing,
    firstAid,
    doctor,
    sneak,
    lockpick,
    steal,
    traps,
    science,
    repair,
    pilot,
    barter,
    gambling,
    outdoorsman
  };
  static constexpr std::array<std::string_view, count> names = {
      "smallGuns", "bigGuns", "energyWeapons", "unarmed",  "meleeWeapons", "throwing",
      "firstAid",  "doctor",  "sneak",         "lockpick", "steal",        "traps",
      "science",   "repair",  "pilot",         "barter",   "gambling",     "outdoorsman"};
  static const attribute_names::Table<count>& nameTable();
  // The tag flags' field names: "tg" and the skill's name.
  static const attribute_names::Table<count>& tagNameTable();

  using ValueGroup::add;
  using ValueGroup::allNonNegative;
  using ValueGroup::get;
  using ValueGroup::indexOf;
  using ValueGroup::set;
  using ValueGroup::setDifference;
  using ValueGroup::subtract;

  bool operator==(const Skills& other) const { return values == other.values && tags == other.tags; }

  // n added to each of the eighteen values.
  void addToAll(std::int32_t n);
  // The tag flag of the first skill of that name (false when absent), and
  // of every skill of that name.
  bool isTagged(const String& name) const;
  void setTagged(const String& name, bool flag);
  // What the stats add to each skill, then 20 to every tagged skill.
  void addStatBonuses(const Stats& stats);

  // The values, then "Tag Skills" with a flag a skill.
  void stream(EntityStream& stream) override;

  std::array<bool, count> tags{};
};

class OTraits : public EntityStreamStruct {
 public:
  static constexpr std::size_t count = 36;
  // Flags 0 to 26 are the choosable optional traits (23 to 26 the four
  // slots of the humanoid robot race, all named "Skimrod"); 27 to 32 mark
  // the race type; 33 to 35 switch perk effects on.
  enum : std::size_t {
    fastMetabolism,
    bruiser,
    smallFrame,
    oneHander,
    finesse,
    kamikaze,
    heavyHanded,
    fastShot,
    bloodyMess,
    jinxed,
    goodNatured,
    chemReliant,
    chemResistant,
    nightPerson,
    skilled,
    gifted,
    shimmerKin,
    techWizard,
    fearTheReaper,
    vatSkin,
    hamFisted,
    domesticated,
    rabid,
    skimrod1,
    skimrod2,
    skimrod3,
    skimrod4,
    human,
    grevan,
    mutant,
    robot,
    skarnel,
    dog,
    doAdrenalineRush,
    doDieHard,
    doHthEvade
  };
  static constexpr std::size_t choosableCount = 27;
  static constexpr std::array<std::string_view, count> names = {
      "fastMetabolism", "bruiser",      "smallFrame",    "oneHander",        "finesse",
      "kamikaze",       "heavyHanded",  "fastShot",      "bloodyMess",       "jinxed",
      "goodNatured",    "chemReliant",  "chemResistant", "nightPerson",      "skilled",
      "gifted",         "shimmerKin",   "techWizard",    "fearTheReaper",    "vatSkin",
      "hamFisted",      "domesticated", "rabid",         "Skimrod",          "Skimrod",
      "Skimrod",        "Skimrod",      "Human",         "Grevan",           "Mutant",
      "Robot",          "Skarnel",      "Dog",           "doAdrenalineRush", "doDieHard",
      "doHthEvade"};
  static const attribute_names::Table<count>& nameTable();

  bool operator[](std::size_t i) const { return flags[i]; }
  bool operator==(const OTraits& other) const { return flags == other.flags; }

  static std::int32_t indexOf(const String& name) { return nameTable().indexOf(name); }
  // The first flag of that name, 1 or 0 (0 when absent).
  std::int32_t get(const String& name) const;
  // Every flag of that name is set when the value is not 0, else cleared.
  void set(const String& name, std::int32_t value);
  // 2 less the choosable traits taken: the race flags do not count.
  std::int32_t traitsAvailable() const;

  void stream(EntityStream& stream) override;

  std::array<bool, count> flags{};
};

class Perks : public ValueGroup<Perks, 98> {
 public:
  // The perks the rules themselves read.
  enum : std::size_t {
    bonusHtHAttacks = 1,
    // Each rank carries a walk 20 % further on an action point.
    bonusMove = 3,
    bonusRateofFire = 5,
    // Runs while sneaking without being revealed.
    silentRunning = 13,
    lifegiver = 24,
    heaveHo = 30,
    // Takes from a pocket unseen: the victim's view and the item's weight
    // do not count against the thief.
    pickpocket = 31,
    quickPockets = 39,
    swiftLearner = 40,
    adrenalineRush = 43,
    hthEvade = 57,
    // Crawls twice as far for half the points.
    tunnelRat = 73,
    // Braced on its feet, an actor handles the heavy and energy guns as if
    // two points stronger.
    bracing = 74,
    dieHard = 84,
    stat = 86,
    steadyArm = 90,
    brutishHulk = 94,
    // Critical effects and sneaking: sneaks better below light 0.6, halves
    // the time spent down, resists a knock-down, resists a knock-out.
    ghost = 32,
    quickRecovery = 63,
    stonewall = 65,
    boneHead = 82
  };
  // The perks' keys, in the order of the perk table.
  // clang-format off
  static constexpr std::array<std::string_view, count> names = {
      "awareness",        "bonusHtHAttacks",  "bonusHtHDamage",    "bonusMove",       "bonusRangedDamage",
      "bonusRateofFire",  "fasterHealing",    "moreCriticals",     "nightVision",     "radResistance",
      "toughness",        "strongBack",       "sharpshooter",      "silentRunning",   "survivalist",
      "masterTrader",     "educated",         "healer",            "fortuneFinder",   "betterCriticals",
      "slayer",           "sniper",           "silentDeath",       "actionBoy",       "lifegiver",
      "dodger",           "snakeater",        "mrFixit",           "medic",           "masterThief",
      "heaveHo",          "pickpocket",       "ghost",             "explorer",        "flowerChild",
      "pathfinder",       "scout",            "mysteriousStranger", "ranger",         "quickPockets",
      "swiftLearner",     "tag",              "mutate",            "adrenalineRush",  "cautiousNature",
      "comprehension",    "demolitionExpert", "gambler",           "gainStrength",    "gainPerception",
      "gainEndurance",    "gainCharisma",     "gainIntelligence",  "gainAgility",     "gainLuck",
      "harmless",         "hereandNow",       "hthEvade",          "lightStep",       "livingAnatomy",
      "negotiator",       "packRat",          "pyromaniac",        "quickRecovery",   "salesman",
      "stonewall",        "thief",            "weaponHandling",    "stuntMan",        "crazyBomber",
      "roadWarrior",      "gunner",           "leadFoot",          "tunnelRat",       "bracing",
      "flexible",         "bendTheRules",     "breakTheRules",     "loner",           "teamPlayer",
      "leader",           "hitTheDeck",       "boneHead",          "brownNoser",      "dieHard",
      "drunkenMaster",    "stat",             "radChild",          "cancerousGrowth", "bonsai",
      "steadyArm",        "psychotic",        "toughHide",         "deathSense",      "brutishHulk",
      "talonOfFear",      "hideOfScars",      "dovrenPath"};
  // clang-format on
  static const attribute_names::Table<count>& nameTable();

  using ValueGroup::add;
  using ValueGroup::get;
  using ValueGroup::indexOf;
  using ValueGroup::subtract;
  // The rank stored for a perk key (get under the perk table's own name).
  std::int32_t getRank(const String& key) const { return get(key); }

  void stream(EntityStream& stream) override;
};

class Chems : public ValueGroup<Chems, 10> {
 public:
  enum : std::size_t {
    kelvaneAddiction,
    solluxAddiction,
    quiralAddiction,
    dravinAddiction,
    clearonAddiction,
    hexaneAddiction,
    fizzbarAddiction,
    boozeAddiction,
    withdrawal,
    drunk
  };
  static constexpr std::array<std::string_view, count> names = {
      "kelvaneAddiction", "solluxAddiction",  "quiralAddiction", "dravinAddiction", "clearonAddiction",
      "hexaneAddiction",  "fizzbarAddiction", "boozeAddiction",  "withdrawal",      "drunk"};
  static const attribute_names::Table<count>& nameTable();

  using ValueGroup::add;
  using ValueGroup::get;
  using ValueGroup::indexOf;
  using ValueGroup::setDifference;
  using ValueGroup::subtract;

  void stream(EntityStream& stream) override;
};

// The indexes the rules use stand where the tables put their names.
static_assert(Perks::names[Perks::bonusHtHAttacks] == "bonusHtHAttacks");
static_assert(Perks::names[Perks::bonusRateofFire] == "bonusRateofFire");
static_assert(Perks::names[Perks::lifegiver] == "lifegiver");
static_assert(Perks::names[Perks::heaveHo] == "heaveHo");
static_assert(Perks::names[Perks::quickPockets] == "quickPockets");
static_assert(Perks::names[Perks::swiftLearner] == "swiftLearner");
static_assert(Perks::names[Perks::adrenalineRush] == "adrenalineRush");
static_assert(Perks::names[Perks::hthEvade] == "hthEvade");
static_assert(Perks::names[Perks::dieHard] == "dieHard");
static_assert(Perks::names[Perks::stat] == "stat");
static_assert(Perks::names[Perks::steadyArm] == "steadyArm");
static_assert(Perks::names[Perks::brutishHulk] == "brutishHulk");
static_assert(OTraits::names[OTraits::rabid] == "rabid" && OTraits::names[OTraits::human] == "Human");
static_assert(OTraits::names[OTraits::doHthEvade] == "doHthEvade");
static_assert(Derived::names[Derived::levelsPerPerk] == "levelsPerPerk");
static_assert(Skills::names[Skills::outdoorsman] == "outdoorsman");
static_assert(Chems::names[Chems::drunk] == "drunk");
static_assert(Traits::names[Traits::race] == "race");
