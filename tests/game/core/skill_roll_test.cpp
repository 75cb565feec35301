// The skill roll against a generator written here from the lockstep rule
// (x = x * 214013 + 2531011, value (x >> 16) & 0x7fff): exactly two draws,
// the percentile from the raw value, the 95 ceiling, critical successes and
// the rules for critical failures.

#include "game/core/skill_roll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "engine/math/random.h"
#include "game/core/attributes.h"

namespace {

struct Reference {
  std::uint32_t x;
  std::int32_t next() {
    x = x * 214013u + 2531011u;
    return static_cast<std::int32_t>((x >> 16) & 0x7fffu);
  }
  std::int32_t percentile() { return next() % 100 + 1; }
};

// A seed whose first draws give the percentiles asked for (0: any).
std::uint32_t seedFor(std::int32_t first, std::int32_t second) {
  for (std::uint32_t seed = 0;; ++seed) {
    Reference r{seed};
    const std::int32_t a = r.percentile(), b = r.percentile();
    if ((first == 0 || a == first) && (second == 0 || b == second)) return seed;
  }
}

TEST(SkillRoll, TwoDrawsThePercentileAndTheCeiling) {
  const Attributes roller;
  const struct {
    std::int32_t chance, r, d, bonus;
    std::int32_t margin;
    std::uint8_t flags;
  } cases[] = {
      {50, 40, 50, 0, 10, SkillRoll::success},
      {50, 40, 1, 0, 10, SkillRoll::success | SkillRoll::critical},
      {50, 40, 2, 0, 10, SkillRoll::success},
      // Margin 35, bonus 0: critical for a second draw of 1 to 3.
      {75, 40, 3, 0, 35, SkillRoll::success | SkillRoll::critical},
      {75, 40, 4, 0, 35, SkillRoll::success},
      {75, 40, 8, 5, 35, SkillRoll::success | SkillRoll::critical},
      {75, 40, 9, 5, 35, SkillRoll::success},
      {40, 40, 50, 0, 0, SkillRoll::success},
      // A chance above 95 counts as 95 only for rolls above 95.
      {120, 95, 50, 0, 25, SkillRoll::success},
      {120, 96, 50, 0, -1, 0},
      {120, 100, 50, 0, -5, 0},
      {96, 96, 50, 0, -1, 0},
      {95, 96, 50, 0, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.chance << " " << c.r << " " << c.d);
    const std::uint32_t seed = seedFor(c.r, c.d);
    Random random(seed);
    const SkillRoll roll = rollSkillCheck(roller, random, false, c.chance, c.bonus);
    EXPECT_EQ(roll.margin, c.margin);
    EXPECT_EQ(roll.flags, c.flags);
    // Exactly two draws.
    Reference r{seed};
    r.next();
    r.next();
    EXPECT_EQ(random.seed(), r.x);
  }
}

TEST(SkillRoll, CriticalFailures) {
  Attributes plain, robot, robotThirdSlot, jinxed, reaper;
  robot.oTraits.flags[OTraits::robot] = true;
  robotThirdSlot.oTraits.flags[OTraits::robot] = true;
  robotThirdSlot.oTraits.flags[OTraits::skimrod3] = true;
  jinxed.oTraits.flags[OTraits::jinxed] = true;
  reaper.oTraits.flags[OTraits::fearTheReaper] = true;
  const struct {
    const char* name;
    const Attributes* roller;
    bool switchOn;
    std::int32_t margin, bonus;
    std::int32_t highestCritical;  // the last second draw that is critical; 0 none
  } cases[] = {
      // t = 1 - margin / 10 - bonus / 5, truncating toward zero.
      {"margin -1", &plain, true, -1, 0, 1},
      {"margin -25", &plain, true, -25, 0, 3},
      {"margin -25, bonus 10", &plain, true, -25, 10, 1},
      {"margin -25, bonus -9", &plain, true, -25, -9, 4},
      {"switch off", &plain, false, -50, 0, 0},
      {"a robot", &robot, true, -50, 0, 0},
      {"a robot with its third slot", &robotThirdSlot, true, -50, 0, 6},
      // Doubled and held to 5..25.
      {"jinxed, small", &jinxed, true, -1, 0, 5},
      {"jinxed", &jinxed, true, -50, 0, 12},
      {"fearing the reaper, large", &reaper, true, -300, 0, 25},
      {"jinxed but switched off", &jinxed, false, -50, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::int32_t d = 1; d <= 100; ++d) {
      SCOPED_TRACE(d);
      const std::uint32_t seed = seedFor(d, 0);
      Random random(seed);
      const SkillRoll roll = resolveSkillRoll(*c.roller, random, c.switchOn, c.margin, c.bonus);
      EXPECT_EQ(roll.margin, c.margin);
      EXPECT_EQ(roll.flags, d <= c.highestCritical ? SkillRoll::critical : 0);
      // One draw.
      Reference r{seed};
      r.next();
      EXPECT_EQ(random.seed(), r.x);
    }
  }
}

}  // namespace
