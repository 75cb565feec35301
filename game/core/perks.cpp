// Taking perks: the offer check against the perk table and the rank with
// its bonus and fixed effects.

#include "game/core/perks.h"

#include <algorithm>
#include <string_view>

#include "engine/math/saturating.h"
#include "game/core/attributes.h"
#include "game/core/game_data.h"

namespace {

// Copies by explicit length, since a string_view need not end in a zero character.
String toString(std::string_view text) {
  return String(text.data(), static_cast<std::uint32_t>(text.size()));
}

// What some perks add besides their per-rank bonus, once for each rank
// taken, by key.
struct FixedEffect {
  // Keys may repeat, one entry for each attribute raised. "thief" has four, so a rank in it adds
  // 10 each to sneak, lockpick, steal and traps.
  std::string_view key;
  std::string_view attribute;
  std::int32_t amount;
};

// clang-format off
constexpr FixedEffect fixedEffects[] = {
    {"mrFixit", "science", 10},        {"mrFixit", "repair", 10},
    {"medic", "doctor", 10},           {"medic", "firstAid", 10},
    {"thief", "sneak", 10},            {"thief", "lockpick", 10},
    {"thief", "steal", 10},            {"thief", "traps", 10},
    {"masterThief", "lockpick", 15},   {"masterThief", "steal", 15},
    {"negotiator", "barter", 20},
    // No perk has this key (the perk is "tag"), so taking "tag" grants no
    // extra tag; kept so the rule stays visible beside the others.
    {"tag!", "tagsAvailable", 1},
    {"toughHide", "armorClass", 15},
    {"toughHide", "radiationResist", 10}, {"toughHide", "poisonResist", 10},
    {"toughHide", "normalResist", 10},    {"toughHide", "energyResist", 10},
    {"toughHide", "fireResist", 10},      {"toughHide", "gasResist", 10},
    {"toughHide", "explodeResist", 10},   {"toughHide", "electricalResist", 10},
    // Everything but fire.
    {"hideOfScars", "radiationResist", 15}, {"hideOfScars", "poisonResist", 15},
    {"hideOfScars", "normalResist", 15},    {"hideOfScars", "energyResist", 15},
    {"hideOfScars", "gasResist", 15},       {"hideOfScars", "explodeResist", 15},
    {"hideOfScars", "electricalResist", 15},
};
// clang-format on

bool skillMet(const Skills& skills, std::string_view name, std::int32_t minimum) {
  return name.empty() || skills.get(toString(name)) >= minimum;
}

}  // namespace

// Checks nothing but the index, so the caller must have asked canTakePerk first. Each further call
// raises the rank and applies the bonuses again.
void Attributes::addPerk(std::int32_t index) {
  const PerkDefinition* perk = perkDefinition(index);
  if (perk == nullptr) return;
  // The index is in range here because perkDefinition returned a row for it.
  std::int32_t& rank = perks[static_cast<std::size_t>(index)];
  rank = addSaturated(rank, 1);
  if (!perk->bonusName.empty() && perk->bonusAmount != 0)
    modify(toString(perk->bonusName), perk->bonusAmount);
  // Comes on top of the row's own bonus and goes through the whole list, as a perk may have
  // several entries.
  for (const FixedEffect& effect : fixedEffects)
    if (effect.key == perk->key) modify(toString(effect.attribute), effect.amount);
}

// False also for an unknown index and for a perk without a limit, so false alone doesn't mean that
// the perk can be taken.
bool Attributes::perkAtHighestRank(std::int32_t index) const {
  const PerkDefinition* perk = perkDefinition(index);
  return perk != nullptr && perk->maxRank > 0 && perks[static_cast<std::size_t>(index)] >= perk->maxRank;
}

// Each test can only refuse; the skills decide last. Nothing is changed, so it may be asked for
// any index.
bool Attributes::canTakePerk(std::int32_t index, std::int32_t level) const {
  const PerkDefinition* perk = perkDefinition(index);
  if (perk == nullptr) return false;
  if (perkAtHighestRank(index)) return false;
  if (std::clamp(level, 0, 4) < perk->minLevel) return false;

  const std::int32_t race = traits[Traits::race];
  for (std::size_t i = 0; i < Stats::count; ++i) {
    const std::int32_t rule = perk->statRule[i];
    if (rule == 0) continue;
    // Must come before the negative case: -1000 would otherwise be read as "below 1000".
    if (rule == PerkDefinition::belowRaceMaximum) {
      if (stats[i] >= raceBaseStats(race).maximum[i]) return false;
    } else if (rule < 0) {
      // A rule of -9, as in heaveHo, accepts strength 8 and refuses 9.
      if (stats[i] >= -rule) return false;
    } else if (stats[i] < rule) {
      return false;
    }
  }

  const String traitType = gameData.getTraitType(race);
  if (!perk->excludedRaces.empty() && toString(perk->excludedRaces).find(traitType) >= 0) return false;
  if (!perk->requiredRace.empty() && toString(perk->requiredRace).find(traitType) < 0) return false;

  const bool ok1 = skillMet(skills, perk->skill1, perk->skill1Min);
  const bool ok2 = skillMet(skills, perk->skill2, perk->skill2Min);
  switch (perk->skillRule) {
    case PerkDefinition::firstOnly:
      return ok1;
    case PerkDefinition::either:
      return ok1 || ok2;
    case PerkDefinition::both:
      return ok1 && ok2;
    // Reached by PerkDefinition::none, which asks for no skill.
    default:
      return true;
  }
}
