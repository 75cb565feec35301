// The rules that build one attribute layer from another, the level table
// and the skill-point prices.

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "engine/math/lockstep_math.h"
#include "engine/math/saturating.h"
#include "game/core/attributes.h"
#include "game/core/game_data.h"

namespace {

using D = Derived;
using K = Skills;
using O = OTraits;
using S = Stats;

// Every sum and product of the layers is held to the int range: a base
// or a modifier from a damaged file may hold any int, and a wrapped sum
// turns a huge resistance or skill negative.
void raise(std::int32_t& value, std::int64_t amount) { value = addSaturated(value, amount); }

// What a race type adds to the adjusted layer: a derived value and the
// amount added, or (set) the value it takes.
struct DerivedChange {
  std::size_t index;
  std::int32_t amount;
  // When true, the amount replaces whatever the base and the flat bonuses had put there: a robot's
  // levelsPerPerk becomes 99, not 4 + 99.
  bool set = false;
};

struct RaceTypeRule {
  std::size_t flag;
  std::vector<DerivedChange> changes;
};

// Tried in this order: the first race-type flag set applies.
const RaceTypeRule raceTypeRules[] = {
    {O::human, {{D::maxHitPoints, 15}, {D::levelsPerPerk, -1}, {D::electricalResist, 10}}},
    {O::grevan,
     {{D::maxHitPoints, 10}, {D::radiationResist, 40}, {D::poisonResist, 10}, {D::electricalResist, 10}}},
    {O::mutant,
     {{D::maxHitPoints, 25},
      {D::bonusDamage, 6},
      {D::normalResist, 25},
      {D::energyResist, 10},
      {D::fireResist, 15},
      {D::gasResist, 30},
      {D::explodeResist, 10},
      {D::electricalResist, 10},
      {D::normalThresh, 5},
      {D::energyThresh, 2},
      {D::fireThresh, 5},
      {D::gasThresh, 5},
      {D::explodeThresh, 3},
      {D::electricalThresh, 2},
      {D::radiationResist, 20},
      {D::poisonResist, 20}}},
    {O::skarnel,
     {{D::maxHitPoints, 30},
      {D::bonusDamage, 3},
      {D::normalResist, 15},
      {D::energyResist, 10},
      {D::gasResist, 25},
      {D::explodeResist, 10},
      {D::electricalResist, 10},
      {D::normalThresh, 5},
      {D::energyThresh, 3},
      {D::gasThresh, 5},
      {D::explodeThresh, 2},
      {D::electricalThresh, 2},
      {D::radiationResist, 10}}},
    {O::robot,
     {{D::skillPerLevel, 5},
      {D::normalResist, 50},
      {D::energyResist, 15},
      {D::fireResist, 55},
      {D::gasResist, 100},
      {D::explodeResist, 15},
      {D::electricalResist, -50},
      {D::normalThresh, 16},
      {D::energyThresh, 4},
      {D::fireThresh, 20},
      {D::explodeThresh, 4},
      {D::levelsPerPerk, 99, true},
      {D::poisonResist, 100, true},
      {D::radiationResist, 100, true}}},
    {O::dog, {{D::maxHitPoints, 8}, {D::levelsPerPerk, -2}, {D::electricalResist, 10}}},
};

// Runs between the flat bonuses and the optional traits, so a value set here can still move
// afterwards: a robot with the skilled trait ends at 99 + 1 = 100 levels per perk. With no
// race-type flag set, nothing changes.
void applyRaceType(Attributes& a) {
  for (const RaceTypeRule& rule : raceTypeRules) {
    if (!a.oTraits[rule.flag]) continue;
    for (const DerivedChange& change : rule.changes) {
      if (change.set) {
        a.derived[change.index] = change.amount;
      } else {
        raise(a.derived[change.index], change.amount);
      }
    }
    return;
  }
}

// Unlike the race types, these flags are tested independently and their effects add up. Stat
// changes made here also feed the formulas of computeEffectiveAttributes: the bruiser's 2 strength
// brings 50 carry weight there, unless the racial cap cuts it.
void applyOptionalTraits(Attributes& a) {
  const OTraits& t = a.oTraits;
  Derived& d = a.derived;
  Skills& k = a.skills;
  Stats& s = a.stats;
  if (t[O::bruiser]) {
    raise(s[S::strength], 2);
    raise(d[D::maxActionPoints], -2);
  }
  // The other half of this trait is in computeEffectiveAttributes, which withholds the radiation
  // and poison resistance that endurance would give.
  if (t[O::fastMetabolism]) raise(d[D::healRate], 2);
  if (t[O::smallFrame]) {
    raise(d[D::maxCarryWeight], -50);
    raise(s[S::agility], 1);
  }
  if (t[O::finesse]) {
    raise(d[D::criticalChance], 10);
    raise(d[D::bonusDamage], -25);
  }
  if (t[O::kamikaze]) raise(d[D::bonusDamage], 25);
  if (t[O::heavyHanded]) raise(d[D::meleeDamage], 4);
  if (t[O::goodNatured]) {
    for (std::size_t i :
         {K::smallGuns, K::bigGuns, K::energyWeapons, K::unarmed, K::meleeWeapons, K::throwing})
      raise(k[i], -10);
    for (std::size_t i : {K::firstAid, K::doctor, K::barter}) raise(k[i], 20);
  }
  if (t[O::skilled]) {
    raise(d[D::skillPerLevel], 5);
    raise(d[D::levelsPerPerk], 1);
  }
  // The extra intelligence returns part of the skill-point loss: computeEffectiveAttributes adds
  // twice the adjusted intelligence, so the net change is -5 + 2 = -3 a level.
  if (t[O::gifted]) {
    for (std::int32_t& v : s.values) raise(v, 1);
    k.addToAll(-10);
    raise(d[D::skillPerLevel], -5);
  }
  if (t[O::shimmerKin]) raise(d[D::radiationResist], 35);
  if (t[O::techWizard]) {
    for (std::size_t i : {K::science, K::repair, K::lockpick}) raise(k[i], 20);
    raise(s[S::perception], -1);
  }
  if (t[O::fearTheReaper]) raise(d[D::levelsPerPerk], -1);
  if (t[O::vatSkin]) raise(d[D::armorClass], 10);
  if (t[O::hamFisted]) {
    for (std::size_t i : {K::firstAid, K::doctor, K::lockpick, K::traps, K::science, K::repair})
      raise(k[i], -10);
  }
  if (t[O::domesticated]) raise(s[S::intelligence], 2);
  if (t[O::skimrod1]) {
    // Doubles what the base and the race type have given so far, so it has to follow
    // applyRaceType: a mutant's normalResist of 25 becomes 50. Modifiers join later and are not
    // doubled; electricalResist is left out.
    for (std::size_t i : {D::normalResist, D::energyResist, D::fireResist, D::gasResist, D::explodeResist})
      d[i] = clampToInt32(std::int64_t{d[i]} * 2);
  }
  if (t[O::skimrod4]) {
    raise(s[S::agility], -2);
    raise(d[D::electricalResist], 50);
  }
}

// The experience of levels 1 to 15.
constexpr std::int32_t levelTable[15] = {0,     1000,  2000,  4000,  7000,   10000,  15000, 20000,
                                         30000, 45000, 60000, 80000, 100000, 130000, 170000};

}  // namespace

// Starting from a fresh copy of the base lets this run any number of times without the bonuses
// piling up; the two arguments must therefore be different objects. No stat is capped at this
// stage.
void computeDerivedAttributes(Attributes& adjusted, const Attributes& base) {
  adjusted = base;
  Derived& d = adjusted.derived;
  Skills& k = adjusted.skills;
  raise(d[D::maxCarryWeight], 25);
  raise(d[D::maxActionPoints], 5);
  raise(d[D::healRate], 1);
  raise(d[D::meleeDamage], 1);
  raise(d[D::skillPerLevel], 5);
  raise(d[D::levelsPerPerk], 4);
  raise(k[K::smallGuns], 5);
  raise(k[K::unarmed], 30);
  raise(k[K::meleeWeapons], 20);
  raise(k[K::firstAid], 30);
  raise(k[K::lockpick], 10);
  raise(k[K::traps], 10);
  applyRaceType(adjusted);
  applyOptionalTraits(adjusted);
}

// The order matters: modifiers go in first, then the stats are capped, then the derived values are
// worked out from the capped stats, and the skills take their stat bonuses last. Of the modifiers
// only the stats, derived values, skills, chems and the bonusAC trait are read.
void computeEffectiveAttributes(Attributes& effective, const Attributes& adjusted,
                                const Attributes& modifiers, bool skipCaps) {
  effective = adjusted;
  Stats& s = effective.stats;
  Derived& d = effective.derived;
  const OTraits& t = effective.oTraits;
  const Perks& p = effective.perks;
  // Uses the adjusted intelligence, before modifiers and caps, so an item or drug that changes
  // intelligence leaves the skill points per level alone. Intelligence 6 adds 12.
  raise(d[D::skillPerLevel], std::int64_t{2} * adjusted.stats[S::intelligence]);

  s.add(modifiers.stats);
  d.add(modifiers.derived);
  effective.skills.add(modifiers.skills);
  effective.chems.add(modifiers.chems);

  // Added before the caps, so the perk cannot lift strength past the racial limit unless the caps
  // are skipped.
  if (t[O::doAdrenalineRush]) raise(s[S::strength], p[Perks::adrenalineRush]);

  if (!skipCaps) {
    const Stats& maximum = gameData.getRaceBaseStats(effective.traits[Traits::race]).maximum;
    // The division truncates: a maximum of 10 gives a cap of 12, and 9 gives 10. The floor of 1 is
    // tested after the cap, so it wins even where a cap is below 1.
    for (std::size_t i = 0; i < Stats::count; ++i) {
      // 64 bits: a maximum from the tables may be anything, and its 120 %
      // may pass what an int holds (then nothing is capped).
      const std::int32_t cap = clampToInt32(std::int64_t{120} * maximum[i] / 100);
      if (s[i] > cap) s[i] = cap;
      if (s[i] < 1) s[i] = 1;
    }
  }

  // Wide: without the caps a stat may be any int.
  const std::int64_t strength = s[S::strength], endurance = s[S::endurance], agility = s[S::agility],
                     luck = s[S::luck];
  raise(d[D::maxCarryWeight], 25 * strength);
  raise(d[D::criticalChance], luck);
  raise(d[D::maxActionPoints], agility / 2);
  // Endurance 6 gives 1 and 9 gives 2. The lower bound matters when the caps are skipped and
  // endurance can be negative.
  raise(d[D::healRate], std::max<std::int64_t>((endurance - 3) / 3, 0));
  raise(d[D::maxHitPoints], strength + 2 * endurance);
  if (!t[O::fastMetabolism]) {
    raise(d[D::radiationResist], 2 * endurance);
    raise(d[D::poisonResist], 5 * endurance);
  }
  if (!t[O::kamikaze]) raise(d[D::armorClass], agility);
  // The unarmed skill already holds its modifiers here but not yet its stat bonuses. Rank 1 with
  // unarmed 80 gives 10 armor class.
  if (t[O::doHthEvade])
    raise(d[D::armorClass], std::int64_t{p[Perks::hthEvade]} * effective.skills[K::unarmed] / 8);
  raise(d[D::armorClass], modifiers.traits[Traits::bonusAC]);
  // Strength 8 adds 2; with the domesticated trait it takes 12 to add the same.
  raise(d[D::meleeDamage], std::max<std::int64_t>(strength - (t[O::domesticated] ? 10 : 6), 0));
  if (t[O::doDieHard]) {
    for (std::size_t i : {D::normalResist, D::energyResist, D::fireResist, D::gasResist, D::explodeResist,
                          D::electricalResist})
      raise(d[i], std::int64_t{10} * p[Perks::dieHard]);
  }

  // Kept last: earlier, the stat bonuses would also count in the hthEvade armor class above.
  effective.skills.addStatBonuses(s);
}

// Past the table each level costs 25 % more, rounded down to two significant digits: level 16 is
// 212500, cut to 210000. Levels below 1 need nothing.
std::int32_t experienceForLevel(std::int32_t level) {
  if (level < 1) return 0;
  if (level <= 15) return levelTable[level - 1];
  // Beyond 2^31 there is nothing left to round: the levels stop long before
  // (and 170000 * 1.25^43 already passes it).
  if (level - 15 > 60) return INT32_MAX;
  const double x = 170000.0 * lockstep::pow(1.25, level - 15);
  const double p = lockstep::pow(10.0, std::floor(lockstep::log10(x) - 1.0));
  const double rounded = std::floor(x / p) * p;
  return rounded >= static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<std::int32_t>(rounded);
}

// The inverse of experienceForLevel, held to highestLevel. Negative experience gives level 0,
// while 0 already gives level 1.
std::int32_t levelForExperience(std::int32_t experience) {
  if (experience < 0) return 0;
  if (experience <= levelTable[14]) {
    std::int32_t index = 0;
    while (index + 1 < 15 && levelTable[index + 1] <= experience) ++index;
    return index + 1;
  }
  // Counts the whole 25 % steps above 170000. Since thresholds are rounded down, the next level
  // may already be reached: 212000 gives g = 0, yet it passes the 210000 of level 16, which the
  // next comparison catches.
  const auto g =
      static_cast<std::int32_t>(std::floor(lockstep::log(experience / 170000.0) / lockstep::log(1.25)));
  const std::int32_t level = experience >= experienceForLevel(g + 16) ? g + 16 : g + 15;
  return std::min(level, highestLevel);
}

// Returns the price of one percent at this value and sets `left` to the percents before the price
// changes: 95 gives price 1 and 5 left, 125 gives price 3 and 25 left.
std::int32_t skillPointCost(std::int32_t value, std::int32_t& left) {
  const struct {
    std::int32_t below, price;
  } bands[] = {{100, 1}, {125, 2}, {150, 3}, {175, 4}, {200, 5}, {300, 6}};
  // The first band above the value wins, so the bands must stay in ascending order.
  for (const auto& band : bands) {
    if (value < band.below) {
      // Wide: a value far below zero leaves more than 32 bits can say.
      left = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{band.below} - value, INT32_MAX));
      return band.price;
    }
  }
  // From 300 on nothing can be bought: spendSkillPoints stops when `left` is below 1.
  left = 0;
  return 1000;
}

std::int32_t skillPointCostBand(std::int32_t value) {
  std::int32_t left = 0;
  return skillPointCost(value, left);
}
