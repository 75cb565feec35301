#pragma once
// The perk table: one row for each of the 98 perks whose ranks the Perks
// group stores, in the group's order. A row says how far a perk can be
// raised, from which character level, what each rank adds, and which
// skills, stats and races a character needs to take it. The character
// screens ask Attributes::canTakePerk which perks to offer and call
// Attributes::addPerk for the one chosen (both in attributes.h).

#include <array>
#include <cstdint>
#include <string_view>

#include "game/core/attribute_groups.h"

struct PerkDefinition {
  // A stat rule that asks for a stat below the race's maximum for it.
  static constexpr std::int32_t belowRaceMaximum = -1000;
  // How the two skill conditions combine.
  enum SkillRule : std::int32_t { firstOnly = 0, either = 1, both = 2, none = 3 };

  // The perk's name: the field its rank is stored under.
  std::string_view key;
  // Highest rank; 0 or less: no limit.
  std::int32_t maxRank = 0;
  // Lowest character level; see canTakePerk for how far this is honoured.
  std::int32_t minLevel = 0;
  // What each rank adds to, by any name Attributes::modify knows; empty:
  // nothing.
  std::string_view bonusName;
  std::int32_t bonusAmount = 0;
  // Skill conditions: the skill at least its minimum. An empty name is
  // met.
  std::string_view skill1;
  std::int32_t skill1Min = 0;
  std::int32_t skillRule = firstOnly;
  std::string_view skill2;
  std::int32_t skill2Min = 0;
  // One rule for each stat, strength to luck: 0 none; n > 0 at least n;
  // belowRaceMaximum; any other -n below n.
  std::array<std::int32_t, Stats::count> statRule{};
  // Race trait types the perk is closed to, separated by spaces; a trait
  // type found anywhere in the text is excluded. Empty: none.
  std::string_view excludedRaces;
  // The only race trait type the perk is open to (found in the text);
  // empty: all.
  std::string_view requiredRace;
};

// The row of a perk index, 0 to 97; null for any other.
const PerkDefinition* perkDefinition(std::int32_t index);
