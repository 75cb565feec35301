// The rules on entities of the World: skill rolls on the World's generator
// and its critical-failure switch, action costs with the message for an
// unknown action, the awareness sphere, the throwing range and the unarmed
// attack of an entity; and two runs of the same rolls and experience from
// one seed writing the same attribute records byte for byte.

#include <gtest/gtest.h>

#include <string>

#include "game/core/attribute_set.h"
#include "game/core/game_data.h"
#include "game/core/skill_roll.h"
#include "game/core/tables.h"
#include "game/entity/entity.h"
#include "game/world/world_handler.h"
#include "tests/game/core/rules_fixture.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/estream_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

// An entity that answers the rules' questions as the test sets them, with
// an attribute set of its own.
class Character : public Entity {
 public:
  const Attributes& getAttributes() override { return attributes.effective; }
  String getRace() override { return race; }
  std::int32_t getExperienceLevel() override { return level; }

  AttributeSet attributes;
  String race = "KEZ";
  std::int32_t level = 1;
};

Character& makeCharacter() {
  auto* entity = new Character;
  theWorld->allocateEntity(entity);
  entity->initDefaults();
  return *entity;
}

std::uint32_t advanced(std::uint32_t seed, int draws) {
  for (int i = 0; i < draws; ++i) seed = seed * 214013u + 2531011u;
  return seed;
}

TEST(RulesOnEntities, SkillRollsDrawOnTheWorldAndFollowItsSwitch) {
  WorldScope scope;
  Character& jinxed = makeCharacter();
  jinxed.attributes.effective.oTraits.flags[OTraits::jinxed] = true;
  // Seed 7 draws 62, then 23: a chance of 40 fails by 22, and a jinxed
  // roller's t = 1 + 2 = 3, doubled and held to 5..25 is 6: not critical.
  // Seed 149 draws 26, then 1: t = 1, doubled and held is 5.
  const struct {
    std::uint32_t seed;
    std::int32_t chance;
    bool switchOn;
    std::int32_t margin;
    std::uint8_t flags;
  } cases[] = {
      {7, 40, true, -22, 0},
      {149, 20, true, -6, SkillRoll::critical},
      {149, 20, false, -6, 0},
      {149, 60, false, 34, SkillRoll::success | SkillRoll::critical},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.seed << " " << c.chance << " " << c.switchOn);
    scope.world.random.setSeed(c.seed);
    scope.world.earlyCampaign = c.switchOn ? 1 : 0;
    const SkillRoll roll = rollSkillCheck(jinxed.handle, c.chance, 0);
    EXPECT_EQ(roll.margin, c.margin);
    EXPECT_EQ(roll.flags, c.flags);
    EXPECT_EQ(scope.world.random.seed(), advanced(c.seed, 2));
  }
  // One draw for a margin found elsewhere; a stale handle rolls for the
  // null entity, which has no traits.
  scope.world.random.setSeed(149);
  scope.world.earlyCampaign = 1;
  EntityHandle stale(99, 4000);
  const SkillRoll roll = resolveSkillRoll(stale, -6, 0);
  EXPECT_EQ(roll.flags, 0);  // d = 26 against t = 1
  EXPECT_EQ(scope.world.random.seed(), advanced(149, 1));
}

class MessageCounter : public WorldHandler {
 public:
  bool onEntitySpeech(EntityHandle, const String& text, std::uint32_t) override {
    lines.emplace_back(text.text(), text.length());
    return true;
  }
  std::vector<std::string> lines;
};

TEST(RulesOnEntities, ActionCostsAndTheUnknownAction) {
  WorldScope scope;
  MessageCounter handler;
  scope.world.worldHandler = &handler;
  Character& actor = makeCharacter();
  actor.attributes.effective.oTraits.flags[OTraits::fastShot] = true;
  EXPECT_EQ(Tables::getActionCost("Throw", actor.handle), 2);
  actor.attributes.effective.oTraits.flags[24] = true;
  EXPECT_EQ(Tables::getActionCost("Throw", actor.handle), 3);
  actor.attributes.effective.perks[Perks::quickPockets] = 1;
  EXPECT_EQ(Tables::getActionCost("equip", actor.handle), 2);
  actor.attributes.effective.perks[Perks::stat] = 2;
  EXPECT_EQ(Tables::getActionCost("doctor", actor.handle), 12);
  EXPECT_TRUE(handler.lines.empty());

  ReportCapture warnings;
  EXPECT_EQ(Tables::getActionCost("Dance", actor.handle), 0);
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_EQ(warnings.reports()[0].source, "game/world/world");
  EXPECT_EQ(warnings.reports()[0].line, 910);
  EXPECT_NE(warnings.last().find("Tables::ActionTypes cannot find cost for action: Dance"),
            std::string::npos);
  EXPECT_EQ(handler.lines,
            std::vector<std::string>{"Tables::ActionTypes cannot find cost for action: Dance"});
  scope.world.worldHandler = nullptr;
}

TEST(RulesOnEntities, AwarenessAndThrowing) {
  WorldScope scope;
  Character& scout = makeCharacter();
  scout.attributes.effective.stats[Stats::perception] = 6;
  scout.attributes.effective.stats[Stats::strength] = 5;
  scout.attributes.effective.perks[Perks::heaveHo] = 1;
  scout.position = Vec3{4.0f, 1.0f, 2.0f};
  scout.orientation.m[6] = 0.6f;
  scout.orientation.m[7] = 0.0f;
  scout.orientation.m[8] = 0.8f;
  Vec3 centre;
  float radius = 0;
  Tables::perceptionSphere(scout.handle, centre, radius);
  EXPECT_EQ(radius, 17.0f);
  EXPECT_FLOAT_EQ(centre.x, 4.0f + 0.6f * 6.8f);
  EXPECT_FLOAT_EQ(centre.y, 1.0f);
  EXPECT_FLOAT_EQ(centre.z, 2.0f + 0.8f * 6.8f);
  EXPECT_EQ(Tables::throwRange(scout.handle), 24.0f);
  // A stale handle: the null entity's empty attributes.
  EXPECT_EQ(Tables::throwRange(EntityHandle(5, 999)), 10.0f);
}

TEST(RulesOnEntities, UnarmedAttackOfAnEntity) {
  rules_test::GameDataScope data;
  WorldScope scope;
  Character& fighter = makeCharacter();
  fighter.displayName = "Brawler";
  fighter.level = 4;
  EXPECT_EQ(gameData.getPunchIndex(fighter.handle), 0);
  fighter.level = 5;
  EXPECT_EQ(gameData.getPunchIndex(fighter.handle), 1);
  EXPECT_EQ(gameData.getKickIndex(fighter.handle), 0);

  const struct {
    const char* race;
    const char* warning;
  } failures[] = {
      {"", "No race set for entity:Brawler"},
      {"Martian", "Unable to find race Martian, in race table. Entity:Brawler"},
      {"Dog", "Unable to find race Dog, in unarmed table"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.race);
    fighter.race = f.race;
    ReportCapture warnings;
    EXPECT_EQ(gameData.getPunchIndex(fighter.handle), -1);
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_NE(warnings.last().find(f.warning), std::string::npos) << warnings.last();
  }
  // An entity that is no character has the race "None".
  Entity& crate = *new Entity;
  scope.world.allocateEntity(&crate);
  crate.initDefaults();
  crate.displayName = "Crate";
  ReportCapture warnings;
  EXPECT_EQ(gameData.getKickIndex(crate.handle), -1);
  EXPECT_NE(warnings.last().find("Unable to find race None, in race table. Entity:Crate"), std::string::npos);
}

// A scripted game: skill rolls on the World's generator decide the
// experience a character gains, the skill points it spends and the perks
// it counts; after each step the attribute set is written in the checksum
// form with the saved-game flag set, so the bytes carry every group.
std::string scriptedRun(std::uint32_t seed) {
  WorldScope scope;
  scope.world.random.setSeed(seed);
  scope.world.earlyCampaign = 1;
  Character& hero = makeCharacter();
  hero.attributes.initNewCharacter("KEZ");
  hero.attributes.base.skills.tags[Skills::sneak] = true;
  hero.attributes.recompute();
  const SavedGameScope savedGame(true);
  std::string bytes;
  for (int step = 0; step < 200; ++step) {
    const std::int32_t skill = step % 18;
    const SkillRoll roll = rollSkillCheck(
        hero.handle, hero.attributes.effective.skills[static_cast<std::size_t>(skill)], step % 7 - 3);
    if ((roll.flags & SkillRoll::success) != 0) {
      hero.attributes.addExperience(roll.margin * 25 + ((roll.flags & SkillRoll::critical) != 0 ? 500 : 100),
                                    true);
    } else if ((roll.flags & SkillRoll::critical) != 0) {
      hero.attributes.modifiers.stats[Stats::luck] -= 1;
      hero.attributes.recomputeEffective();
    }
    hero.attributes.spendSkillPoints(skill, hero.attributes.base.traits[Traits::skillPoints] / 2);
    if (step % 40 == 39) hero.attributes.effective.perks[Perks::swiftLearner] += 1;
    for (Attributes* layer : {&hero.attributes.base, &hero.attributes.effective})
      bytes += estream_test::writeBlock(*layer, false);
  }
  return bytes;
}

TEST(RulesOnEntities, SameSeedSameAttributeRecords) {
  rules_test::GameDataScope data;
  const std::string first = scriptedRun(20240611);
  EXPECT_EQ(scriptedRun(20240611), first);
  // The script does depend on the draws.
  EXPECT_NE(scriptedRun(7), first);
  EXPECT_GT(first.size(), 200u * 2 * 734);
}

}  // namespace
