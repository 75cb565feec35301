// The percentile skill roll.

#include "game/core/skill_roll.h"

#include <algorithm>
#include <climits>

#include "engine/math/random.h"
#include "game/core/attributes.h"
#include "game/entity/entity.h"
#include "game/world/world.h"

namespace {

// 1 to 100 from the generator's raw value, not from Random::range.
std::int32_t percentile(Random& random) { return random.draw() % 100 + 1; }

}  // namespace

SkillRoll rollSkillCheck(const Attributes& roller, Random& random, bool criticalFailures, std::int32_t chance,
                         std::int32_t bonus) {
  const std::int32_t r = percentile(random);
  if (chance > 95 && r > 95) chance = 95;
  // Chances from the tables may be anything: the margin is held to 32 bits.
  const auto margin = static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{chance} - r, INT32_MIN));
  return resolveSkillRoll(roller, random, criticalFailures, margin, bonus);
}

SkillRoll resolveSkillRoll(const Attributes& roller, Random& random, bool criticalFailures,
                           std::int32_t margin, std::int32_t bonus) {
  const std::int32_t d = percentile(random);
  SkillRoll roll;
  roll.margin = margin;
  if (margin >= 0) {
    roll.flags = SkillRoll::success;
    if (d <= std::int64_t{margin / 10} + bonus) roll.flags |= SkillRoll::critical;
    return roll;
  }
  const OTraits& traits = roller.oTraits;
  // A robot fumbles only with its third trait slot.
  if (traits[OTraits::robot] && !traits[OTraits::skimrod3]) return roll;
  if (!criticalFailures) return roll;
  std::int64_t t = 1 - std::int64_t{margin / 10} - bonus / 5;
  if (traits[OTraits::jinxed] || traits[OTraits::fearTheReaper]) t = std::clamp<std::int64_t>(2 * t, 5, 25);
  if (d <= t) roll.flags = SkillRoll::critical;
  return roll;
}

namespace {

// The rolls of a running game draw on the World's generator; without a
// World (tools, tests of other parts) on one of their own.
Random& rollGenerator() {
  static Random detached;
  return theWorld != nullptr ? theWorld->random : detached;
}

// The World's critical-failure switch: set, failed rolls may be critical.
bool criticalFailuresPossible() { return theWorld != nullptr && theWorld->earlyCampaign != 0; }

}  // namespace

SkillRoll rollSkillCheck(EntityHandle roller, std::int32_t chance, std::int32_t bonus) {
  return rollSkillCheck(roller.get()->getAttributes(), rollGenerator(), criticalFailuresPossible(), chance,
                        bonus);
}

SkillRoll resolveSkillRoll(EntityHandle roller, std::int32_t margin, std::int32_t bonus) {
  return resolveSkillRoll(roller.get()->getAttributes(), rollGenerator(), criticalFailuresPossible(), margin,
                          bonus);
}
