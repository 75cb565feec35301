#pragma once
// The complete attribute record of one character: the seven groups and two
// fields of its own. Actors keep four of them as an AttributeSet
// (attribute_set.h); the rules that turn one layer into the next are here.
//
// The record travels in two forms. Outside saved games its groups are
// nested records of the entity stream, one per group, under their names.
// While a saved game is written or read (the World's savedGameStream) the
// groups travel as raw arrays in the record's extra data instead, tagged
// "<attribs>" version 2:
//   7 stats, 11 traits, 26 derived values, 18 skills   (i32 each)
//   18 tag bytes                                       (version 2 and on)
//   36 optional-trait bytes, 98 perk ranks (i32), 10 chems (i32)
// and the record's own fields say "Binary" so that a reader knows.

#include <cstdint>

#include "game/core/attribute_groups.h"

class BIStream;
class BOStream;

class Attributes : public EntityStreamStruct {
 public:
  static constexpr const char* extraTag = "<attribs>";
  static constexpr std::int32_t extraVersion = 2;

  bool operator==(const Attributes& other) const;

  void stream(EntityStream& stream) override;
  // Only while a saved game is streamed: the "<attribs>" record. False when
  // the flag is clear, and nothing is written then.
  bool writeExtra(BOStream& output) override;
  // Only while a saved game is streamed and the input holds anything: the
  // groups from an "<attribs>" record. A record cut short, or of another
  // tag, changes nothing (the former is reported): the groups stay as the
  // named fields left them.
  bool readExtra(BIStream& input) override;
  // An entity copy takes the attributes straight from the source record,
  // exactly as its written block would read back (see the .cpp).
  bool copiesStreamedFields() const override { return true; }
  bool copyStreamedFields(const EntityStreamStruct& source, const EntityStream& stream) override;

  // Adds amount to the first value of that name, looked up in Stats, then
  // Skills, Traits, Derived and Chems; nothing when none has it. Tags,
  // optional traits and perks are not searched.
  void modify(const String& name, std::int32_t amount);

  // Raises the perk one rank, with what the perk table's row adds per rank
  // and the perk's fixed effects; nothing for an index outside the table.
  // Meant for a character's base layer.
  void addPerk(std::int32_t index);
  // Whether the perk may be offered to a character of that level judged on
  // these attributes: below its highest rank, its level reached (levels
  // above 4 count as 4, so perks from level 5 on are never offered), every
  // stat rule met against this record's race, the race allowed and the
  // skill conditions met.
  bool canTakePerk(std::int32_t index, std::int32_t level) const;
  // Whether the perk stands at its highest rank (or past it), so that no
  // further rank may be taken; false for a perk without a limit and for an
  // index outside the table.
  bool perkAtHighestRank(std::int32_t index) const;

  bool temporaryEffect = true;
  Stats stats;
  Traits traits;
  Derived derived;
  Skills skills;
  OTraits oTraits;
  Perks perks;
  Chems chems;
  std::int32_t levSincePerk = 0;
};

// The adjusted layer: base with what every character, its race type and
// its optional traits add.
void computeDerivedAttributes(Attributes& adjusted, const Attributes& base);
// The effective layer: adjusted with the modifiers' stats, derived values,
// skills and chems, the stats held within 120 % of the race's maxima (not
// with skipCaps) and at least 1, then what the stats give the derived
// values and the skills.
void computeEffectiveAttributes(Attributes& effective, const Attributes& adjusted,
                                const Attributes& modifiers, bool skipCaps);

// Experience a level needs: a table up to level 15, then 1.25 times more a
// level, rounded down to two significant digits; too large for 32 bits it
// is the largest 32-bit number.
std::int32_t experienceForLevel(std::int32_t level);
// The highest level: no experience reaches beyond it.
constexpr std::int32_t highestLevel = 50;
// The level an experience total reaches: 0 below 0, at most highestLevel.
std::int32_t levelForExperience(std::int32_t experience);

// Skill points one percent of a skill costs at its value, and (left) the
// percents to the next price.
std::int32_t skillPointCost(std::int32_t value, std::int32_t& left);
std::int32_t skillPointCostBand(std::int32_t value);
