// Experience and levels: kills, skills and scripts add experience, an
// entity file may ask for a character of a given level, and the rules'
// attribute set turns experience into levels. A new level plays the
// level-up sound for the actor's player, keeps the hit points in
// proportion to the new maximum and rebuilds the unarmed weapons; a
// computer-run character, or one raised to a preset level, spends its new
// skill and perk points at random on a generator of its own, seeded from
// its map object's serial, so every peer chooses alike.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/math/random.h"
#include "engine/math/saturating.h"
#include "game/core/attributes.h"
#include "game/entity/actor/actor.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"

namespace {

constexpr std::int32_t skillCount = static_cast<std::int32_t>(Skills::count);
constexpr std::int32_t perkCount = static_cast<std::int32_t>(Perks::count);
// The random passes over the skills after the tagged ones had their share.
constexpr std::int32_t randomSkillPasses = 4;

// The share of the points one skill takes: 5 / 18 of them, computed wide
// since the points may be as many as an int holds.
std::int32_t share(std::int32_t points) { return static_cast<std::int32_t>(std::int64_t{points} * 5 / 18); }

// Four shares come to 20 / 18 of the points: the one that finds fewer left
// gets what is left, not a debt the character never earned.
std::int32_t shareOfWhatIsLeft(std::int32_t points, std::int32_t left) {
  return std::min(share(points), left);
}

}  // namespace

bool Actor::addExperience(std::int32_t amount) {
  const std::int32_t oldMax = attributes.effective.derived[Derived::maxHitPoints];
  if (!attributes.addExperience(amount, true)) return false;
  levelUp(oldMax);
  return true;
}

std::int32_t Actor::getExperienceLevel() {
  return levelForExperience(attributes.effective.traits[Traits::experience]);
}

void Actor::applyLevelField() {
  if (level <= 0) return;
  const std::int32_t needed = experienceForLevel(level);
  const std::int32_t experience = attributes.base.traits[Traits::experience];
  // A level already reached asks for nothing more. Left standing, the
  // field would have every later level of a player's character spend its
  // points at random, as if the character were raised to it then.
  if (needed <= experience) {
    level = 0;
    return;
  }
  // Wide: a damaged file may bring experience below zero, and the top
  // level's need less that passes the int range.
  if (!attributes.addExperience(clampToInt32(std::int64_t{needed} - experience), false)) return;
  const std::int32_t maximum = attributes.effective.derived[Derived::maxHitPoints];
  status.hitPoints = maximum;
  levelUp(maximum);
  level = 0;
}

void Actor::gainLevel() {
  const std::int32_t experience = attributes.effective.traits[Traits::experience];
  // At the top level nothing is gained: the step to a level that does not
  // exist would only swell the experience shown.
  const std::int32_t level = levelForExperience(experience);
  if (level >= highestLevel) return;
  const std::int64_t missing = std::int64_t{experienceForLevel(level + 1)} - std::int64_t{experience};
  if (missing <= 0) return;
  const std::int32_t oldMax = attributes.effective.derived[Derived::maxHitPoints];
  if (attributes.addExperience(static_cast<std::int32_t>(missing), false)) levelUp(oldMax);
}

void Actor::levelUp(std::int32_t oldMaxHitPoints) {
  World* world = theWorld;
  if (world != nullptr && world->worldHandler != nullptr)
    world->worldHandler->onPlaySound(world->getPlayer(playerIndex), "sound/levelup.wav");

  // The same share of the new maximum. A character that had no maximum has
  // no share to keep: its hit points stay. One far above its maximum keeps
  // a share held to the integer range, not one wrapped round.
  const std::int32_t newMax = attributes.effective.derived[Derived::maxHitPoints];
  if (oldMaxHitPoints > 0)
    status.hitPoints = clampToInt32(std::int64_t{newMax} * std::int64_t{status.hitPoints} / oldMaxHitPoints);
  attributes.changed = 1;

  createUnarmedWeapons();

  // A copy of the serial: the serial itself does not move, so every
  // level-up of the actor starts its generator from the same value.
  if (isAIControlled() || level > 0) distributeLevelPoints(static_cast<std::uint32_t>(serial));
}

void Actor::distributeLevelPoints(std::uint32_t seed) {
  Random generator(seed);
  Attributes& base = attributes.base;
  const std::int32_t currentLevel = levelForExperience(base.traits[Traits::experience]);

  // Each tagged skill takes its share of the points first.
  const std::int32_t points = base.traits[Traits::skillPoints];
  for (std::int32_t skill = 0; skill < skillCount; ++skill)
    if (base.skills.tags[static_cast<std::size_t>(skill)])
      attributes.spendSkillPoints(skill, shareOfWhatIsLeft(points, base.traits[Traits::skillPoints]));

  // Then up to four random skills a share of what is left. Pass i draws in
  // every case, and spends only when skill number i of the table is not
  // tagged, whichever skill the draw picked.
  const std::int32_t left = base.traits[Traits::skillPoints];
  for (std::int32_t pass = 0; pass < randomSkillPasses && base.traits[Traits::skillPoints] > 0; ++pass) {
    const std::int32_t skill = generator.draw() % skillCount;
    if (!base.skills.tags[static_cast<std::size_t>(pass)])
      attributes.spendSkillPoints(skill, shareOfWhatIsLeft(left, base.traits[Traits::skillPoints]));
  }
  // And one more takes all that remains.
  const std::int32_t last = generator.draw() % skillCount;
  attributes.spendSkillPoints(last, base.traits[Traits::skillPoints]);

  if (base.traits[Traits::perksToTake] > 0) {
    std::vector<std::int32_t> offered;
    for (std::int32_t perk = 0; perk < perkCount; ++perk)
      if (attributes.effective.canTakePerk(perk, currentLevel)) offered.push_back(perk);
    // The list is not judged again between picks: a perk may come up
    // twice. Only one that has reached its highest rank leaves it, since
    // another pick would take it past that rank and add its bonuses again.
    // A character earns at most one perk a level, so no count it earned
    // passes the number of levels; a larger one (a damaged file) is spent
    // that many at a time, not for hours on end, and the rest waits.
    for (std::int32_t pick = 0;
         pick < highestLevel && base.traits[Traits::perksToTake] > 0 && !offered.empty(); ++pick) {
      const std::int32_t draw = generator.draw();
      const auto size = static_cast<std::int32_t>(static_cast<std::uint16_t>(offered.size()));
      const auto chosen = offered.begin() + draw % size;
      base.addPerk(*chosen);
      base.traits[Traits::perksToTake] -= 1;
      if (base.perkAtHighestRank(*chosen)) offered.erase(chosen);
    }
  }
  attributes.recompute();
}
