// The science switch: a plain use asks for science, the skill use rolls on
// the World's generator (success passes the use on, flips the switch and
// gives the difficulty held to 25..150 as experience), and a kill with a
// "Death" sequence breaks it for good.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "tests/game/entity/usable/usable_fixture.h"
#include "tests/support/entity_fixtures.h"

namespace usable_test {
namespace {

// The roll's first draw from an independent model of the generator: the
// 15-bit value of one step of x * 214013 + 2531011, as 1..100.
std::int32_t firstRoll(std::uint32_t seed) {
  seed = seed * 214013u + 2531011u;
  return static_cast<std::int32_t>((seed >> 16) & 0x7fffu) % 100 + 1;
}

// Whether a roll against the chance succeeds: above 95 always fails.
bool rollSucceeds(std::int32_t chance, std::int32_t roll) {
  if (roll > 95) chance = std::min(chance, 95);
  return chance - roll >= 0;
}

class ScienceSwitchTest : public ::testing::Test {
 protected:
  void SetUp() override { setScience(user, 100); }
  static void setScience(UsingActor& who, std::int32_t value) {
    who.attributes.skills[Skills::science] = value;
  }
  UsableWorld w;
  UsingActor& user = UsingActor::make(1);
};

TEST_F(ScienceSwitchTest, APlainUseWithinReachAlwaysAsksForScience) {
  ScienceSwitch& panel = w.makeScienceSwitch("gate");
  UseRecorder& door = UseRecorder::make("gate");
  const std::uint32_t seed = w.world().random.seed();
  const ActionResult result = panel.use(user.handle, EntityHandle());
  EXPECT_EQ(result.flags, 0x001);
  EXPECT_EQ(result.key, "needsScience");
  EXPECT_EQ(result.thing, panel.handle);
  EXPECT_EQ(w.world().random.seed(), seed);
  EXPECT_TRUE(door.received.empty());
  EXPECT_TRUE(panel.on);
}

TEST_F(ScienceSwitchTest, TheSkillUseRollsAndGivesTheDifficultyAsExperience) {
  struct Case {
    std::int32_t difficulty;
    std::int32_t experience;
  };
  // A difficulty at the bottom of the range (a damaged file) is the
  // easiest there is: the chance is held at the top of the range.
  const Case cases[] = {{0, 25}, {24, 25}, {60, 60}, {150, 150}, {200, 150}, {-5, 25}, {INT32_MIN, 25}};
  std::int32_t successes = 0;
  std::int32_t failures = 0;
  std::uint32_t seed = 11;
  for (const Case& c : cases) {
    for (int attempt = 0; attempt < 6; ++attempt, seed += 7919) {
      SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << " seed " << seed);
      ScienceSwitch& panel = w.makeScienceSwitch("gate");
      panel.scienceDifficulty = c.difficulty;
      UseRecorder& door = UseRecorder::make("gate");
      const bool wasOn = panel.on;
      w.world().random.setSeed(seed);
      const ActionResult result = panel.applySkill("science", user.handle, EntityHandle());
      EXPECT_EQ(result.thing, panel.handle);
      EXPECT_FALSE(panel.scienceApplied);
      const auto chance = static_cast<std::int32_t>(
          std::clamp<std::int64_t>(100 - std::int64_t{c.difficulty}, INT32_MIN, INT32_MAX));
      if (rollSucceeds(chance, firstRoll(seed))) {
        ++successes;
        EXPECT_EQ(result.flags, 0);
        EXPECT_EQ(result.key, "usedScience");
        EXPECT_EQ(result.experience, c.experience);
        EXPECT_NE(panel.on, wasOn);
        EXPECT_EQ(panel.sequenceName, panel.on ? "default" : "off");
        EXPECT_EQ(door.received.size(), 1u);
      } else {
        ++failures;
        EXPECT_EQ(result.flags, 0x001);
        EXPECT_EQ(result.key, "failedScience");
        EXPECT_EQ(panel.on, wasOn);
        EXPECT_TRUE(door.received.empty());
      }
      w.world().removeTag("gate", panel.handle);
      w.world().removeTag("gate", door.handle);
    }
  }
  EXPECT_GT(successes, 0);
  EXPECT_GT(failures, 0);
}

TEST_F(ScienceSwitchTest, OtherSkillsDoNothing) {
  ScienceSwitch& panel = w.makeScienceSwitch("gate");
  EXPECT_FALSE(panel.acceptsSkill("repair"));
  EXPECT_TRUE(panel.acceptsSkill("science"));
  EXPECT_EQ(panel.applySkill("repair", user.handle, EntityHandle()).flags, ActionResult::DoesNothing);
}

TEST_F(ScienceSwitchTest, AKillWithADeathSequenceBreaksItForGood) {
  ScienceSwitch& panel = w.makeScienceSwitch("gate");
  // A reason the sprite has no "Death" sequence for: it stays intact.
  panel.kill("Fire");
  EXPECT_TRUE(panel.isAlive());
  EXPECT_EQ(panel.sequenceName, "default");
  panel.setActivated(false);
  EXPECT_FALSE(panel.on);
  EXPECT_EQ(panel.sequenceName, "off");
  panel.setActivated(true);
  EXPECT_EQ(panel.sequenceName, "default");

  panel.kill("Laser");
  EXPECT_FALSE(panel.isAlive());
  EXPECT_FALSE(panel.on);
  EXPECT_EQ(panel.sequenceName, "DeathLaser");
  const std::uint32_t seed = w.world().random.seed();
  EXPECT_EQ(panel.use(user.handle, EntityHandle()).key, "brokenScience");
  EXPECT_FALSE(panel.acceptsSkill("science"));
  EXPECT_EQ(panel.applySkill("science", user.handle, EntityHandle()).flags, ActionResult::DoesNothing);
  panel.setActivated(true);
  EXPECT_FALSE(panel.on);
  panel.kill("Laser");
  EXPECT_EQ(panel.sequenceName, "DeathLaser");
  EXPECT_EQ(w.world().random.seed(), seed);
}

TEST_F(ScienceSwitchTest, StreamShowsThePositionOfAnIntactSwitch) {
  ScienceSwitch& panel = w.makeScienceSwitch("gate");
  panel.scienceDifficulty = 40;
  panel.setActivated(false);
  EntityHandle copy = entity_test::readEntityFileBytes(entity_test::entityFileBytes(panel.handle));
  auto* read = dynamic_cast<ScienceSwitch*>(copy.get());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->scienceDifficulty, 40);
  EXPECT_FALSE(read->on);
  EXPECT_EQ(read->sequenceName, "off");
  EXPECT_TRUE(read->isAlive());

  ScienceSwitch& fresh = w.makeScienceSwitch("gate");
  EXPECT_TRUE(fresh.on);
  EXPECT_EQ(fresh.scienceDifficulty, 0);
}

// A broken switch stays broken through a saved game: its record is read
// back with the sprite set anew, which starts "default", an intact look.
TEST_F(ScienceSwitchTest, ABrokenSwitchComesBackBroken) {
  ScienceSwitch& panel = w.makeScienceSwitch("gate");
  panel.kill("Laser");
  ASSERT_FALSE(panel.isAlive());
  EntityHandle copy = entity_test::readEntityFileBytes(entity_test::entityFileBytes(panel.handle));
  auto* read = dynamic_cast<ScienceSwitch*>(copy.get());
  ASSERT_NE(read, nullptr);
  EXPECT_FALSE(read->isAlive());
  EXPECT_FALSE(read->on);
  EXPECT_FALSE(read->acceptsSkill("science"));
  UseRecorder& door = UseRecorder::make("gate");
  const std::uint32_t seed = w.world().random.seed();
  const ActionResult result = read->applySkill("science", user.handle, EntityHandle());
  EXPECT_EQ(result.flags, ActionResult::DoesNothing);
  EXPECT_EQ(read->use(user.handle, EntityHandle()).key, "brokenScience");
  read->setActivated(true);
  EXPECT_FALSE(read->on);
  EXPECT_TRUE(door.received.empty());
  EXPECT_EQ(w.world().random.seed(), seed);
  // An intact one read back is still intact.
  ScienceSwitch& whole = w.makeScienceSwitch("gate");
  copy = entity_test::readEntityFileBytes(entity_test::entityFileBytes(whole.handle));
  read = dynamic_cast<ScienceSwitch*>(copy.get());
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->isAlive());
  EXPECT_TRUE(read->on);
}

// Writing a switch that is off keeps what it shows: the overlay its "off"
// sequence opened stays, where a write that started the sequence again
// would destroy it.
TEST_F(ScienceSwitchTest, WritingAnOffSwitchKeepsItsOverlay) {
  ScienceSwitch& panel = w.makeScienceSwitch("gate");
  panel.setActivated(false);
  ASSERT_EQ(panel.sequenceName, "off");
  UseRecorder& sparks = UseRecorder::make("");
  panel.overlay = sparks.handle;
  const std::string bytes = entity_test::entityFileBytes(panel.handle);
  ASSERT_FALSE(bytes.empty());
  EXPECT_TRUE(sparks.handle.isValid());
  EXPECT_EQ(panel.overlay, sparks.handle);
  EXPECT_EQ(panel.sequenceName, "off");
}

}  // namespace
}  // namespace usable_test
