// The attribute set's operations: recomputing the layers, races, new
// characters, experience and skill points.

#include "game/core/attribute_set.h"

#include <algorithm>

#include "engine/math/saturating.h"
#include "game/core/game_data.h"

void AttributeSet::recompute() {
  computeDerivedAttributes(adjusted, base);
  base.traits[Traits::race] = adjusted.traits[Traits::race];
  computeEffectiveAttributes(effective, adjusted, modifiers, false);
}

void AttributeSet::recomputeEffective() { computeEffectiveAttributes(effective, adjusted, modifiers, false); }

void AttributeSet::applyRace(const String& raceName) {
  const std::int32_t race = gameData.getRaceIndex(raceName);
  base.traits[Traits::race] = race;
  base.oTraits.set(gameData.getTraitType(race), 1);
}

void AttributeSet::changeRace(const String& raceName, bool skipCaps) {
  applyRace(raceName);
  computeDerivedAttributes(adjusted, base);
  computeEffectiveAttributes(effective, adjusted, modifiers, skipCaps);
}

void AttributeSet::initNewCharacter(const String& raceName) {
  base = Attributes();
  applyRace(raceName);
  base.stats = raceBaseStats(base.traits[Traits::race]).starting;
  base.traits[Traits::sex] = 0;
  base.traits[Traits::age] = 19;
  base.traits[Traits::statsAvailable] = 5;
  base.traits[Traits::tagsAvailable] = 3;
  base.levSincePerk = 1;
}

bool AttributeSet::addExperience(std::int32_t amount, bool applyBonus) {
  if (amount <= 0) return false;
  std::int32_t& experience = base.traits[Traits::experience];
  const std::int32_t oldLevel = levelForExperience(experience);
  __int128 gained = amount;
  const std::int32_t swiftLearner = effective.perks[Perks::swiftLearner];
  if (applyBonus && swiftLearner != 0) gained += gained * swiftLearner * 5 / 100;
  // A rank below zero (a damaged file) may take the whole gain away: no
  // experience is lost for it.
  if (gained <= 0) return false;
  // Held to 32 bits: a total at the top stays there.
  experience = clampToInt32(__int128{experience} + gained);
  // The layers built on the base carry its experience, and a gain within a
  // level rebuilds none of them: the character everyone reads (the kill
  // reward, a level gained by script) would lag until the next level.
  adjusted.traits[Traits::experience] = experience;
  effective.traits[Traits::experience] = experience;
  const std::int32_t newLevel = levelForExperience(experience);
  if (newLevel == oldLevel) return false;

  // Computed once, from the layers as they stood before the first level.
  // The gains are held to the int range: the counts and the layers they
  // come from may hold anything a damaged file brings.
  const std::int64_t hitPoints = adjusted.stats[Stats::endurance] / 2 + 3;
  const std::int32_t levelsPerPerk = effective.derived[Derived::levelsPerPerk];
  const std::int32_t skillPerLevel = effective.derived[Derived::skillPerLevel];
  const std::int32_t lifegiver = effective.perks[Perks::lifegiver];
  const bool brutishHulk = effective.perks[Perks::brutishHulk] != 0;
  std::int32_t& maxHitPoints = base.derived[Derived::maxHitPoints];
  for (std::int32_t level = oldLevel; level < newLevel; ++level) {
    // A count already past the number (a trait taken since) gives its perk
    // at once rather than never.
    base.levSincePerk = addSaturated(base.levSincePerk, 1);
    if (base.levSincePerk >= levelsPerPerk) {
      base.levSincePerk = 0;
      base.traits[Traits::perksToTake] = addSaturated(base.traits[Traits::perksToTake], 1);
    }
    base.traits[Traits::skillPoints] = addSaturated(base.traits[Traits::skillPoints], skillPerLevel);
    maxHitPoints = addSaturated(maxHitPoints, brutishHulk ? 2 * hitPoints : hitPoints);
    if (lifegiver >= 1) maxHitPoints = addSaturated(maxHitPoints, std::int64_t{4} * lifegiver);
  }
  recompute();
  return true;
}

std::int32_t AttributeSet::spendSkillPoints(std::int32_t skill, std::int32_t points) {
  if (skill < 0 || static_cast<std::size_t>(skill) >= Skills::count) return points;
  const auto index = static_cast<std::size_t>(skill);
  // The value the purchase starts from: the character's own, without what
  // items and effects add, within the racial caps. The adjusted layer is
  // derived from the base as it stands now: a level-up buys one skill
  // several times before it recomputes the layers, and each purchase must
  // start where the one before it stopped.
  Attributes adjustedNow;
  computeDerivedAttributes(adjustedNow, base);
  Attributes current = base;
  computeEffectiveAttributes(current, adjustedNow, Attributes(), false);
  std::int32_t value = current.skills[index];
  const bool tagged = base.skills.tags[index];
  for (int step = 0; step < 6; ++step) {
    std::int32_t left = 0;
    const std::int32_t price = skillPointCost(value, left);
    if (left < 1) break;
    std::int32_t n = points / price;
    if (n < 1) break;
    if (tagged) left = left / 2 + left % 2;
    n = std::min(n, left);
    // Wide: a value far below zero leaves more percents in its band than
    // an int holds twice.
    const std::int64_t gain = tagged ? std::int64_t{2} * n : n;
    base.skills[index] = addSaturated(base.skills[index], gain);
    value = addSaturated(value, gain);
    // Held to the int range: the count may be anything a damaged file
    // brings, apart from the points spent here.
    base.traits[Traits::skillPoints] =
        addSaturated(base.traits[Traits::skillPoints], -std::int64_t{price} * n);
    points -= price * n;
  }
  return points;
}
