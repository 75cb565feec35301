// Experience and level-up: experience with and without the learning bonus,
// the level-up sound for the actor's player, hit points kept in proportion
// to the new maximum (and kept as they are without an old maximum), the
// "Level" field of an entity file raising the character once at full hit
// points, gaining exactly one level from a threshold, the seeded
// spending of skill and perk points that every peer repeats alike, and a
// kill's experience reaching the living characters of the squad.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "game/core/attributes.h"
#include "game/core/perks.h"
#include "game/entity/entity_registry.h"
#include "tests/game/core/rules_fixture.h"
#include "tests/game/entity/actor_fixture.h"
#include "tests/support/entity_fixtures.h"

namespace actor_experience_test {

using actor_test::ActorWorld;
using actor_test::TestActor;

// A listener that also hears the sounds meant for one player.
class SoundListener : public actor_test::Listener {
 public:
  void onPlaySound(Player* player, const String& name) override { sounds.emplace_back(player, name.text()); }
  std::vector<std::pair<Player*, std::string>> sounds;
};

// The generator of the point spending, step by step.
std::int32_t spendDraw(std::uint32_t& x) {
  x = x * 214013u + 2531011u;
  return static_cast<std::int32_t>((x >> 16) & 0x7fff);
}

// The spending as the rules describe it, on a copy of the attribute set:
// each tagged skill takes P x 5 / 18 of the points P; four passes draw a
// skill each and give it P' x 5 / 18 of what was left (pass i only when
// skill i is not tagged); no share more than the points still unspent;
// one more draw takes the rest; then the perks,
// drawn from the list of those on offer at the level, a perk leaving the
// list once it stands at its highest rank.
AttributeSet spentAsDescribed(AttributeSet set, std::uint32_t seed) {
  std::uint32_t x = seed;
  Attributes& base = set.base;
  const std::int32_t level = levelForExperience(base.traits[Traits::experience]);
  const std::int32_t p = base.traits[Traits::skillPoints];
  for (std::int32_t s = 0; s < 18; ++s)
    if (base.skills.tags[static_cast<std::size_t>(s)])
      set.spendSkillPoints(s, std::min(p * 5 / 18, base.traits[Traits::skillPoints]));
  const std::int32_t left = base.traits[Traits::skillPoints];
  for (std::int32_t pass = 0; pass < 4 && base.traits[Traits::skillPoints] > 0; ++pass) {
    const std::int32_t skill = spendDraw(x) % 18;
    if (!base.skills.tags[static_cast<std::size_t>(pass)])
      set.spendSkillPoints(skill, std::min(left * 5 / 18, base.traits[Traits::skillPoints]));
  }
  set.spendSkillPoints(spendDraw(x) % 18, base.traits[Traits::skillPoints]);
  std::vector<std::int32_t> offered;
  for (std::int32_t perk = 0; perk < 98; ++perk)
    if (set.effective.canTakePerk(perk, level)) offered.push_back(perk);
  while (base.traits[Traits::perksToTake] > 0 && !offered.empty()) {
    const std::size_t i = static_cast<std::size_t>(spendDraw(x) % static_cast<std::int32_t>(offered.size()));
    const std::int32_t perk = offered[i];
    base.addPerk(perk);
    base.traits[Traits::perksToTake] -= 1;
    if (base.perks[static_cast<std::size_t>(perk)] >= perkDefinition(perk)->maxRank)
      offered.erase(offered.begin() + static_cast<std::ptrdiff_t>(i));
  }
  set.recompute();
  return set;
}

class Experience : public ::testing::Test {
 protected:
  Experience() {
    w.writeUnarmedWeapons();
    w.world().worldHandler = &listener;
    w.world().players.resize(2);
  }
  // A new character of the race "KEZ" with full hit points.
  TestActor& character() {
    TestActor& actor = w.actor();
    actor.itemType = "KEZ";
    actor.resetForRace();
    actor.attributes.recompute();
    actor.status.hitPoints = maxHitPoints(actor);
    return actor;
  }
  static std::int32_t maxHitPoints(Actor& actor) {
    return actor.attributes.effective.derived[Derived::maxHitPoints];
  }
  static std::int32_t experience(Actor& actor) { return actor.attributes.base.traits[Traits::experience]; }

  // A character's race is a row of the game's tables, its punch and kick
  // files are in the World's data, as the game's are: without them each
  // level and read warned of the race, its punch and its kick.
  rules_test::GameDataScope tables;
  ActorWorld w;
  SoundListener listener;
};

TEST_F(Experience, ALevelKeepsTheShareOfHitPointsAndPlaysTheLevelUpSound) {
  TestActor& actor = character();
  // A human player's character: its points wait for the player.
  actor.attached = EntityHandle();
  const std::int32_t oldMax = maxHitPoints(actor);
  actor.status.hitPoints = oldMax / 2;
  const std::int32_t oldHitPoints = actor.status.hitPoints;

  // Short of a level: nothing but the experience.
  EXPECT_FALSE(actor.addExperience(experienceForLevel(2) - 1));
  EXPECT_TRUE(listener.sounds.empty());
  EXPECT_EQ(actor.status.hitPoints, oldHitPoints);

  EXPECT_TRUE(actor.addExperience(1));
  EXPECT_EQ(actor.getExperienceLevel(), 2);
  const std::int32_t newMax = maxHitPoints(actor);
  ASSERT_GT(newMax, oldMax);
  EXPECT_EQ(actor.status.hitPoints, newMax * oldHitPoints / oldMax);
  EXPECT_EQ(actor.attributes.changed, 1);
  ASSERT_EQ(listener.sounds.size(), 1u);
  EXPECT_EQ(listener.sounds[0].first, w.world().getPlayer(1));
  EXPECT_EQ(listener.sounds[0].second, "sound/levelup.wav");
  // Not computer-run and no preset level: the points stay to be spent.
  EXPECT_GT(actor.attributes.base.traits[Traits::skillPoints], 0);

  // Without an old maximum there is no share to keep.
  actor.status.hitPoints = 7;
  actor.levelUp(0);
  EXPECT_EQ(actor.status.hitPoints, 7);
}

// A kill's experience reaches the squad's characters as they are: a victim
// of 1000 experience (level 2) is worth (1 + 0.15 x 2) x 100 = 130 to
// every living member and nothing to a dead one, at once in real time; in
// turns eight such kills wait in the pool and come together, a level for
// each member that keeps its share of hit points and is played once.
TEST_F(Experience, AKillsExperienceReachesEveryLivingCharacterOfTheSquad) {
  World& world = w.world();
  world.players.resize(3);
  Player& side = world.players[1];
  side.setTypeHuman();
  std::vector<TestActor*> squad;
  for (float x : {10.0f, 12.0f, 14.0f}) {
    TestActor& member = w.actor(Vec3{x, 0.0f, 10.0f});
    member.attached = EntityHandle();
    side.addMember(member.handle);
    squad.push_back(&member);
  }
  squad[2]->status.hitPoints = 0;
  TestActor& victim = w.actor(Vec3{30.0f, 0.0f, 30.0f}, 2);
  victim.attributes.base.traits[Traits::experience] = 1000;
  victim.attributes.recompute();

  world.turnMode = 0;
  side.addKillExperience(victim.handle);
  EXPECT_EQ(experience(*squad[0]), 130);
  EXPECT_EQ(experience(*squad[1]), 130);
  EXPECT_EQ(experience(*squad[2]), 0);
  EXPECT_EQ(side.pendingExperience, 0.0f);

  world.turnMode = 1;
  for (int kill = 0; kill < 8; ++kill) side.addKillExperience(victim.handle);
  EXPECT_EQ(experience(*squad[0]), 130);
  EXPECT_EQ(side.pendingExperience, 1040.0f);
  const std::int32_t oldMax = maxHitPoints(*squad[0]);
  squad[0]->status.hitPoints = oldMax / 2;
  side.grantExperience();
  for (int i : {0, 1}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(experience(*squad[i]), 1170);
    EXPECT_EQ(squad[i]->getExperienceLevel(), 2);
  }
  EXPECT_EQ(experience(*squad[2]), 0);
  EXPECT_EQ(squad[0]->status.hitPoints, maxHitPoints(*squad[0]) * (oldMax / 2) / oldMax);
  EXPECT_EQ(squad[1]->status.hitPoints, maxHitPoints(*squad[1]));
  EXPECT_EQ(listener.sounds.size(), 2u);
}

TEST_F(Experience, HitPointsFarAboveTheMaximumStayHighAfterALevel) {
  // A character made all but unkillable by its entity file: its hit points
  // are far above the maximum, and the share of a larger maximum is more
  // than an integer holds. It stays at the top, not wrapped negative.
  TestActor& actor = character();
  actor.attached = EntityHandle();
  const std::int32_t oldMax = maxHitPoints(actor);
  actor.status.hitPoints = 2000000000;
  EXPECT_TRUE(actor.addExperience(experienceForLevel(2)));
  ASSERT_GT(maxHitPoints(actor), oldMax);
  EXPECT_EQ(actor.status.hitPoints, std::numeric_limits<std::int32_t>::max());
  EXPECT_TRUE(actor.isAlive());
}

TEST_F(Experience, TheLearningBonusCountsForExperienceGivenButNotForALevelGained) {
  TestActor& actor = character();
  actor.attached = EntityHandle();
  actor.attributes.base.perks[Perks::swiftLearner] = 1;
  actor.attributes.recompute();
  actor.addExperience(100);
  EXPECT_EQ(experience(actor), 105);

  // From a threshold a level gained adds the whole next step; from within
  // a level, what is missing to the next.
  actor.attributes.base.traits[Traits::experience] = experienceForLevel(3);
  actor.attributes.recompute();
  actor.gainLevel();
  EXPECT_EQ(experience(actor), experienceForLevel(4));
  EXPECT_EQ(actor.getExperienceLevel(), 4);
  actor.attributes.base.traits[Traits::experience] = experienceForLevel(4) + 7;
  actor.attributes.recompute();
  actor.setLevelFromExperience();
  EXPECT_EQ(experience(actor), experienceForLevel(5));
  EXPECT_EQ(listener.sounds.size(), 2u);

  // At the top level, at its threshold or past it, there is no level to
  // gain: the experience stays and no level-up is played.
  for (const std::int32_t past : {0, 12345}) {
    SCOPED_TRACE(past);
    actor.attributes.base.traits[Traits::experience] = experienceForLevel(highestLevel) + past;
    actor.attributes.recompute();
    actor.gainLevel();
    EXPECT_EQ(experience(actor), experienceForLevel(highestLevel) + past);
    EXPECT_EQ(actor.getExperienceLevel(), highestLevel);
    EXPECT_EQ(listener.sounds.size(), 2u);
  }
}

TEST_F(Experience, ExperienceWithinALevelIsWhatTheCharacterShows) {
  TestActor& actor = character();
  actor.attached = EntityHandle();
  // 500 of the 1000 that level 2 needs: no level, but the character the
  // rest of the game reads has them.
  EXPECT_FALSE(actor.addExperience(500));
  EXPECT_EQ(actor.getAttributes().traits[Traits::experience], 500);
  // A level gained from there adds the 500 missing, not a whole step.
  actor.gainLevel();
  EXPECT_EQ(experience(actor), 1000);
  EXPECT_EQ(actor.getExperienceLevel(), 2);
  EXPECT_EQ(actor.getAttributes().traits[Traits::experience], 1000);
}

TEST_F(Experience, AnEntityFileOfLevelThreeRaisesTheCharacterOnceAtFullHitPoints) {
  auto& made = *static_cast<Actor*>(Actor::classType.create(true));
  made.itemType = "KEZ";
  made.playerIndex = 1;
  made.resetForRace();
  made.attributes.recompute();
  made.status.hitPoints = 3;
  made.level = 3;
  made.position = Vec3{10.0f, 0.0f, 10.0f};
  const std::string bytes = entity_test::entityFileBytes(made.handle);
  made.destroy();

  EntityHandle loaded = entity_test::readEntityFileBytes(bytes);
  ASSERT_TRUE(loaded.isValid());
  auto& actor = *static_cast<Actor*>(loaded.get());
  EXPECT_EQ(actor.getExperienceLevel(), 3);
  EXPECT_EQ(experience(actor), experienceForLevel(3));
  EXPECT_EQ(actor.level, 0);
  EXPECT_EQ(actor.status.hitPoints, maxHitPoints(actor));
  // The points of two levels were spent on their own.
  const Attributes& base = actor.attributes.base;
  EXPECT_LT(base.traits[Traits::skillPoints], 2 * actor.attributes.effective.derived[Derived::skillPerLevel]);
  EXPECT_EQ(listener.sounds.size(), 1u);

  // Once: applying the field again changes nothing.
  const Attributes before = actor.attributes.base;
  actor.applyLevelField();
  EXPECT_TRUE(actor.attributes.base == before);
  EXPECT_EQ(listener.sounds.size(), 1u);
}

// A "Level" the character has already reached asks for nothing more: the
// field goes, so the player's points of later levels wait for the player
// instead of being spent at random at every level to come.
TEST_F(Experience, ALevelFieldAlreadyReachedIsClearedAndLaterPointsWaitForThePlayer) {
  for (std::int32_t extra : {0, 500}) {
    SCOPED_TRACE(extra);
    TestActor& actor = character();
    actor.attached = EntityHandle();
    actor.attributes.base.traits[Traits::experience] = experienceForLevel(3) + extra;
    actor.attributes.recompute();
    actor.level = 3;
    const Attributes before = actor.attributes.base;
    actor.applyLevelField();
    EXPECT_TRUE(actor.attributes.base == before);
    EXPECT_EQ(actor.level, 0);

    actor.attributes.base.traits[Traits::skillPoints] = 0;
    ASSERT_TRUE(actor.addExperience(experienceForLevel(4) - experience(actor)));
    EXPECT_EQ(actor.attributes.base.traits[Traits::skillPoints],
              actor.attributes.effective.derived[Derived::skillPerLevel]);
    actor.destroy();
  }
}

TEST_F(Experience, ALevelFieldFarAboveExperienceBelowZeroRaisesToTheTop) {
  // A damaged file: experience below zero and a "Level" whose need is the
  // largest int. What is missing passes the int range; the character
  // rises to the top level instead of the sum wrapping round.
  TestActor& actor = character();
  actor.attached = EntityHandle();
  actor.attributes.base.traits[Traits::experience] = -1;
  actor.attributes.recompute();
  actor.level = 60;
  ASSERT_EQ(experienceForLevel(60), INT32_MAX);
  actor.applyLevelField();
  EXPECT_EQ(actor.getExperienceLevel(), highestLevel);
  EXPECT_EQ(experience(actor), INT32_MAX - 1);
  EXPECT_EQ(actor.level, 0);
  EXPECT_EQ(actor.status.hitPoints, maxHitPoints(actor));
}

TEST_F(Experience, TheSameSeedAndAttributesSpendAlike) {
  const struct {
    const char* name;
    std::vector<std::size_t> tagged;
    std::uint32_t seed;
  } cases[] = {
      {"no tags", {}, 1},
      {"three tags", {Skills::sneak, Skills::lockpick, Skills::science}, 77},
      // A tagged first skill: pass 0 draws and spends nothing.
      {"first skill tagged", {Skills::smallGuns, Skills::bigGuns}, 0xDEADBEEF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestActor& actor = character();
    for (std::size_t skill : c.tagged) actor.attributes.base.skills.tags[skill] = true;
    actor.attributes.base.traits[Traits::skillPoints] = 60;
    actor.attributes.base.traits[Traits::perksToTake] = 2;
    actor.attributes.base.traits[Traits::experience] = experienceForLevel(3);
    actor.attributes.recompute();
    const AttributeSet expected = spentAsDescribed(actor.attributes, c.seed);
    actor.distributeLevelPoints(c.seed);
    EXPECT_TRUE(actor.attributes.base == expected.base);
    EXPECT_TRUE(actor.attributes.effective == expected.effective);
    EXPECT_LT(actor.attributes.base.traits[Traits::skillPoints], 60);
    // Two perks picked from those on offer at level 3, none past its
    // highest rank: a perk to take that finds nothing left on offer waits.
    std::int32_t ranks = 0;
    for (std::int32_t perk = 0; perk < static_cast<std::int32_t>(Perks::count); ++perk) {
      const std::int32_t rank = actor.attributes.base.perks[static_cast<std::size_t>(perk)];
      EXPECT_LE(rank, perkDefinition(perk)->maxRank);
      ranks += rank;
    }
    EXPECT_GE(ranks, 1);
    EXPECT_EQ(ranks + actor.attributes.base.traits[Traits::perksToTake], 2);
    actor.destroy();
  }

  // A computer-run character levels up with its serial as the seed, and
  // the serial stays as it was.
  TestActor& first = character();
  TestActor& second = character();
  second.attributes = first.attributes;
  second.serial = first.serial;
  const std::int32_t serial = first.serial;
  const AttributeSet expected = [&] {
    AttributeSet copy = first.attributes;
    copy.addExperience(experienceForLevel(2), true);
    return spentAsDescribed(copy, static_cast<std::uint32_t>(serial));
  }();
  ASSERT_TRUE(first.isAIControlled());
  first.addExperience(experienceForLevel(2));
  second.addExperience(experienceForLevel(2));
  EXPECT_EQ(first.serial, serial);
  EXPECT_TRUE(first.attributes.base == expected.base);
  EXPECT_TRUE(second.attributes.base == first.attributes.base);
}

TEST_F(Experience, SkillPointsAsManyAsAnIntHoldsAreSharedOut) {
  // A saved game may bring skill points as many as an int holds: each
  // share is 5 / 18 of them, not a product wrapped below zero that buys
  // nothing.
  TestActor& actor = character();
  Attributes& base = actor.attributes.base;
  base.skills.tags[Skills::sneak] = true;
  base.traits[Traits::skillPoints] = INT32_MAX;
  base.traits[Traits::experience] = experienceForLevel(3);
  actor.attributes.recompute();
  const std::int32_t sneak = base.skills[Skills::sneak];
  actor.distributeLevelPoints(77);
  // Six price bands at most a purchase: the tagged skill rose by some of
  // them, and the points were far from gone.
  EXPECT_GT(base.skills[Skills::sneak], sneak);
  EXPECT_LT(base.traits[Traits::skillPoints], INT32_MAX);
  EXPECT_GT(base.traits[Traits::skillPoints], INT32_MAX - 100000);
}

TEST_F(Experience, NoMoreSkillPointsAreSpentThanTheCharacterHas) {
  // The shares are 5 / 18 of the points each: four passes, or four tagged
  // skills, come to 20 / 18 of them. The last share gets only what is
  // left, so 18 points buy 18 percents below 100 (36 on tagged skills)
  // and leave none, not a debt of 2.
  const struct {
    const char* name;
    std::vector<std::size_t> tagged;
    std::int32_t percents;
  } cases[] = {
      {"four random passes", {}, 18},
      {"four tagged skills",
       {Skills::smallGuns, Skills::bigGuns, Skills::energyWeapons, Skills::unarmed},
       36},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestActor& actor = character();
    Attributes& base = actor.attributes.base;
    for (std::size_t skill : c.tagged) base.skills.tags[skill] = true;
    base.traits[Traits::skillPoints] = 18;
    base.traits[Traits::experience] = experienceForLevel(3);
    actor.attributes.recompute();
    std::int32_t before = 0;
    for (std::size_t skill = 0; skill < Skills::count; ++skill) {
      ASSERT_LT(actor.attributes.effective.skills[skill], 90);
      before += base.skills[skill];
    }
    actor.distributeLevelPoints(1);
    std::int32_t after = 0;
    for (std::size_t skill = 0; skill < Skills::count; ++skill) after += base.skills[skill];
    EXPECT_EQ(base.traits[Traits::skillPoints], 0);
    EXPECT_EQ(after - before, c.percents);
    actor.destroy();
  }
}

TEST_F(Experience, AHugePerkCountIsSpentNoMoreThanALevelCountAtATime) {
  // An earned count never passes the number of levels; one from a damaged
  // saved game (here 100000, up to 2^31 - 1) is spent that many at a time
  // instead of one pick after another for hours, and the rest waits.
  TestActor& actor = character();
  Attributes& base = actor.attributes.base;
  base.traits[Traits::perksToTake] = 100000;
  base.traits[Traits::experience] = experienceForLevel(3);
  actor.attributes.recompute();
  actor.distributeLevelPoints(5);
  // No perk passes its highest rank: the picks stop when every perk on
  // offer stands there, or after as many picks as levels.
  std::int32_t ranks = 0;
  for (std::int32_t perk = 0; perk < static_cast<std::int32_t>(Perks::count); ++perk) {
    const std::int32_t rank = base.perks[static_cast<std::size_t>(perk)];
    EXPECT_LE(rank, perkDefinition(perk)->maxRank) << perkDefinition(perk)->key;
    ranks += rank;
  }
  EXPECT_GT(ranks, 0);
  EXPECT_LE(ranks, highestLevel);
  EXPECT_EQ(base.traits[Traits::perksToTake], 100000 - ranks);
}

TEST_F(Experience, APerkAtItsHighestRankIsNotPickedAgain) {
  // The only perk on offer at level 3 to a character of no skill and the
  // least stats is "thief", of one rank: with two perks to take, it is
  // taken once, its skills rise by 10 once, and the other perk waits.
  TestActor& actor = character();
  Attributes& base = actor.attributes.base;
  base.stats = Stats();
  base.skills = Skills();
  base.traits[Traits::skillPoints] = 0;
  base.traits[Traits::perksToTake] = 2;
  base.traits[Traits::experience] = experienceForLevel(3);
  actor.attributes.recompute();
  const std::int32_t thief = Perks::indexOf("thief");
  for (std::int32_t perk = 0; perk < static_cast<std::int32_t>(Perks::count); ++perk)
    ASSERT_EQ(actor.attributes.effective.canTakePerk(perk, 3), perk == thief) << perkDefinition(perk)->key;
  actor.distributeLevelPoints(1);
  EXPECT_EQ(base.perks[static_cast<std::size_t>(thief)], 1);
  for (std::size_t skill : {Skills::sneak, Skills::lockpick, Skills::steal, Skills::traps})
    EXPECT_EQ(base.skills[skill], 10);
  EXPECT_EQ(base.traits[Traits::perksToTake], 1);
}

}  // namespace actor_experience_test

namespace actor_experience_test {

// A character of "Level" 3 read from an entity file spends its points with
// its serial as the seed. Two peers, or two runs of one program, load the
// same mission in processes that made other objects before (a mission
// played earlier, characters looked at in the lobby): the character must
// spend alike all the same.
TEST(ExperienceAcrossMissions, ACharacterOfALevelSpendsAlikeWhateverTheProcessMadeBefore) {
  // The character's race is a row of the game's tables, and its punch and
  // kick files are in every World's data, as the game's are: without them
  // each file read warned of the race, its punch and its kick.
  rules_test::GameDataScope tables;
  std::string bytes;
  {
    ActorWorld w;
    w.writeUnarmedWeapons();
    auto& made = *static_cast<Actor*>(Actor::classType.create(true));
    made.itemType = "KEZ";
    made.playerIndex = 1;
    made.resetForRace();
    made.attributes.recompute();
    made.status.hitPoints = 3;
    made.level = 3;
    made.position = Vec3{10.0f, 0.0f, 10.0f};
    bytes = entity_test::entityFileBytes(made.handle);
    made.destroy();
  }
  const auto spent = [&bytes](int filesReadBefore) {
    {
      ActorWorld earlier;
      earlier.writeUnarmedWeapons();
      for (int i = 0; i < filesReadBefore; ++i) entity_test::readEntityFileBytes(bytes).get()->destroy();
    }
    ActorWorld w;
    w.writeUnarmedWeapons();
    w.world().players.resize(2);
    EntityHandle loaded = entity_test::readEntityFileBytes(bytes);
    EXPECT_TRUE(loaded.isValid());
    auto& actor = *static_cast<Actor*>(loaded.get());
    EXPECT_EQ(actor.getExperienceLevel(), 3);
    const std::pair<std::int32_t, Attributes> outcome{actor.serial, actor.attributes.base};
    actor.destroy();
    return outcome;
  };
  const auto [serial, base] = spent(0);
  for (int before : {1, 7, 40}) {
    SCOPED_TRACE(before);
    const auto [laterSerial, laterBase] = spent(before);
    // The seed, and what it chose.
    EXPECT_EQ(laterSerial, serial);
    EXPECT_TRUE(laterBase == base);
  }
}

}  // namespace actor_experience_test
