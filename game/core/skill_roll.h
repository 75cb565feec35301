#pragma once
// The percentile skill roll: one draw of 1 to 100 against a chance, then a
// second draw that decides whether a success or a failure is critical. Both
// draws come from the World's generator, so every peer of a networked game
// rolls the same.

#include <cstdint>

#include "game/world/entity_handle.h"

class Attributes;
class Random;

struct SkillRoll {
  static constexpr std::uint8_t success = 1;
  static constexpr std::uint8_t critical = 2;

  // Chance less the roll: at 0 or above the roll succeeded.
  std::int32_t margin = 0;
  std::uint8_t flags = 0;
};

// r = the generator's raw 15-bit value % 100 + 1; a chance above 95 counts
// as 95 when r is above 95, so 96 to 100 always fail; then resolveSkillRoll
// on chance - r.
SkillRoll rollSkillCheck(EntityHandle roller, std::int32_t chance, std::int32_t bonus);
// The second draw d for a margin found elsewhere. A success is critical for
// d up to margin / 10 + bonus. A failure is critical for d up to
// 1 - margin / 10 - bonus / 5 (doubled and held to 5..25 for a jinxed
// roller or one that fears the reaper), but never while the World's
// critical-failure switch is off, nor for a robot without the third robot
// trait slot.
SkillRoll resolveSkillRoll(EntityHandle roller, std::int32_t margin, std::int32_t bonus);

// The same on a roller's attributes, a generator and the switch.
SkillRoll rollSkillCheck(const Attributes& roller, Random& random, bool criticalFailures, std::int32_t chance,
                         std::int32_t bonus);
SkillRoll resolveSkillRoll(const Attributes& roller, Random& random, bool criticalFailures,
                           std::int32_t margin, std::int32_t bonus);
