// What an armed trap does when it meets others: the pressure mine's scan
// (spotting and contact), noticing, the traps and science skills, damage
// to traps, the blast, the trigger's frequency walk, the blast's lockstep
// draws, and the trap commands of the actor's dispatch that act only on a
// trap the actor holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/math/random.h"
#include "game/core/skill_roll.h"
#include "game/core/tables.h"
#include "game/entity/unusable/breakable.h"
#include "tests/game/entity/actor_fixture.h"
#include "tests/game/core/combat_fixture.h"
#include "tests/game/entity/blast_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/game/entity/trap_fixture.h"

namespace {

using trap_test::TrapVictim;
using trap_test::TrapWorld;

void setPerk(TrapVictim& actor, const char* perk, std::int32_t rank = 1) {
  actor.attributes.perks[static_cast<std::size_t>(Perks::indexOf(perk))] = rank;
}

std::uint32_t firstSeed(const std::function<bool(Random&)>& wanted) {
  for (std::uint32_t seed = 1; seed < 100000; ++seed) {
    Random replay(seed);
    if (wanted(replay)) return seed;
  }
  ADD_FAILURE() << "no seed found";
  return 1;
}

std::uint32_t skillSeed(const Attributes& roller, std::int32_t chance,
                        const std::function<bool(const SkillRoll&)>& wanted) {
  return firstSeed([&](Random& r) { return wanted(rollSkillCheck(roller, r, true, chance, 0)); });
}

bool succeeded(const SkillRoll& roll) { return (roll.flags & SkillRoll::success) != 0; }
bool failedPlainly(const SkillRoll& roll) { return roll.flags == 0; }
bool failedCritically(const SkillRoll& roll) { return roll.flags == SkillRoll::critical; }

// An armed Pressure Mine of player 1 at (50, 0, 50).
Trap& armedMine(TrapWorld& w, const char* type = "Pressure Mine", std::int32_t owner = 1) {
  Trap& mine = w.placedTrap(type, Vec3{50.0f, 0.0f, 50.0f});
  mine.playerIndex = owner;
  mine.setTrapOwner(EntityHandle(), EntityHandle());
  return mine;
}

// An item trap of player 1 that nobody set, on the crate, early in a
// campaign (the disarm tests' scene).
Trap& trappedCrate(TrapWorld& w, Collectable& crate) {
  w.world().earlyCampaign = 1;
  Trap& trap = armedMine(w, "Item Trap");
  trap.setTrapOwner(EntityHandle(), crate.handle);
  return trap;
}

// ---- The pressure-mine scan.

TEST(TrapScan, OnlyAnArmedPressureMineScans) {
  for (const char* type : {"Trigger Mine", "Timer Mine", "Item Trap"}) {
    SCOPED_TRACE(type);
    TrapWorld w;
    Trap& mine = armedMine(w, type);
    TrapVictim& walker = w.actor(2, mine.position);
    walker.walking = true;
    mine.setNextEngineThink(0.0f);
    mine.think();
    EXPECT_TRUE(mine.activated);
    EXPECT_EQ(mine.nextEngineThink(), 0.0f) << "no rescheduling";
    EXPECT_TRUE(walker.damages.empty());
  }
  TrapWorld w;
  Trap& unarmed = w.placedTrap("Pressure Mine", Vec3{50.0f, 0.0f, 50.0f});
  TrapVictim& walker = w.actor(2, unarmed.position);
  walker.walking = true;
  unarmed.think();
  EXPECT_EQ(unarmed.nextEngineThink(), 0.0f);
  EXPECT_EQ(unarmed.destroying, 0);
}

TEST(TrapScan, IntervalShortensOnlyForUnfriendlyLiveEntitiesWithTheirTurnInRange) {
  // R = 8 cells x 0.0625 + 10.5 = 11 units.
  struct Case {
    const char* name;
    float distance;
    std::int32_t player;
    bool alive, turn;
    float interval;
  };
  const Case cases[] = {
      {"enemy inside R", 10.9f, 2, true, true, 0.25f},
      {"enemy beyond R", 11.1f, 2, true, true, 1.25f},
      {"friend", 3.0f, 3, true, true, 1.25f},
      {"own side", 3.0f, 1, true, true, 1.25f},
      {"dead enemy", 3.0f, 2, false, true, 1.25f},
      {"enemy waiting for its turn", 3.0f, 2, true, false, 1.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrapWorld w;
    Trap& mine = armedMine(w);
    mine.trapHidden = false;
    TrapVictim& other = w.actor(c.player, mine.position + Vec3{c.distance, 0.0f, 0.0f});
    if (!c.alive) other.hitPoints = 0;
    other.hasTurn = c.turn;
    w.world().tickTime = 8.0f;
    mine.think();
    EXPECT_FLOAT_EQ(mine.nextEngineThink(), 8.0f + c.interval);
  }
}

TEST(TrapScan, SpottingTestsOneEntityEveryThreeSeconds) {
  TrapWorld w;
  Trap& mine = armedMine(w);
  mine.difficulty = 10;
  // Reach = perception + min(traps - difficulty - skillRoll, 0) / 5 =
  // 6 + (0 - 10) / 5 = 4 units; the walker stands 3 units off.
  TrapVictim& first = w.actor(2, mine.position + Vec3{3.0f, 0.0f, 0.0f});
  first.attributes.stats[Stats::perception] = 6;
  first.walking = true;
  w.world().tickTime = 2.0f;
  mine.think();
  EXPECT_TRUE(mine.trapHidden) << "within 3 s of the start";
  w.world().tickTime = 3.5f;
  // Shown at once: the stamp is the next frame's, not the next tick's.
  w.world().tickCount = 50;
  w.world().frameCount = 7;
  mine.think();
  EXPECT_FALSE(mine.trapHidden);
  EXPECT_EQ(mine.lastSpotCheck, 3.5f);
  EXPECT_EQ(mine.changeStamp, 8);
  // The player's walker stops short of it.
  ASSERT_FALSE(first.calls.empty());
  EXPECT_EQ(first.calls.back(), "stopActions 1");

  // A reach short of the gap spots nothing, but the test is spent.
  TrapWorld far;
  Trap& other = armedMine(far);
  other.difficulty = 15;  // reach 6 - 3 = 3 against a gap of 4 - 0.75
  TrapVictim& walker = far.actor(2, other.position + Vec3{4.0f, 0.0f, 0.0f});
  walker.attributes.stats[Stats::perception] = 6;
  far.world().tickTime = 4.0f;
  other.think();
  EXPECT_TRUE(other.trapHidden);
  EXPECT_EQ(other.lastSpotCheck, 4.0f);
}

// An actor lying knocked out within reach sees no mine, and the test it
// would have had waits for one that can look.
TEST(TrapScan, AnActorKnockedOutSpotsNothing) {
  TrapWorld w;
  Trap& mine = armedMine(w);
  mine.difficulty = 10;
  TrapVictim& out = w.actor(2, mine.position + Vec3{3.0f, 0.0f, 0.0f});
  out.attributes.stats[Stats::perception] = 6;
  out.unconscious = true;
  w.world().tickTime = 3.5f;
  mine.think();
  EXPECT_TRUE(mine.trapHidden);
  EXPECT_EQ(mine.lastSpotCheck, 0.0f);
  EXPECT_TRUE(out.calls.empty());
  // Awake, the same actor finds it.
  out.unconscious = false;
  w.world().tickTime = 3.75f;
  mine.think();
  EXPECT_FALSE(mine.trapHidden);
}

TEST(TrapScan, ContactWithAWalkerSetsItOffUnlessLightFooted) {
  struct Case {
    const char* name;
    float distance;
    bool walking;
    std::int32_t player;
    bool lightStep;
    bool goesOff;
  };
  // Contact distance (8 + 4) x 0.0625 = 0.75; gap^2 <= 0.01 within 0.85.
  const Case cases[] = {
      {"walker on it", 0.8f, true, 2, false, true},
      {"walker just beyond", 0.9f, true, 2, false, false},
      {"standing still on it", 0.0f, false, 2, false, false},
      {"friend walking on it", 0.0f, true, 3, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrapWorld w;
    Trap& mine = armedMine(w);
    TrapVictim& walker = w.actor(c.player, mine.position + Vec3{c.distance, 0.0f, 0.0f});
    walker.walking = c.walking;
    mine.think();
    EXPECT_EQ(!mine.activated, c.goesOff);
    EXPECT_EQ(mine.destroying != 0, c.goesOff);
  }
  // Light step: one draw; the walker passes when it is above 0.2.
  for (const bool passes : {true, false}) {
    SCOPED_TRACE(passes ? "light step passes" : "light step fails");
    TrapWorld w;
    Trap& mine = armedMine(w);
    mine.trapHidden = false;
    TrapVictim& walker = w.actor(2, mine.position);
    walker.walking = true;
    setPerk(walker, "lightStep");
    const std::uint32_t seed =
        firstSeed([&](Random& r) { return (static_cast<float>(r.draw()) / 32768.0f > 0.2f) == passes; });
    w.world().random.setSeed(seed);
    Random replay(seed);
    replay.draw();
    mine.think();
    EXPECT_EQ(mine.activated, passes);
    if (passes) {
      EXPECT_EQ(w.world().random.seed(), replay.seed()) << "one draw";
    }
  }
}

// ---- Noticing and the skills.

TEST(TrapSkills, NoticingRollsForStrangersAndSetsOffOnFailure) {
  TrapWorld w;
  Collectable& crate = w.crate();
  TrapVictim& owner = w.actor(1);
  Trap& trap = w.trap("Item Trap");
  trap.setTrapOwner(owner.handle, crate.handle);
  trap.skillRoll = 30;
  trap.difficulty = 10;
  TrapVictim& friendly = w.actor(3);
  const std::uint32_t before = w.world().random.seed();
  EXPECT_TRUE(trap.spotTrap(friendly.handle));
  EXPECT_EQ(w.world().random.seed(), before);
  // The laying margin raises a stranger's chance here: 30 - 10 + 5 = 25.
  TrapVictim& stranger = w.actor(2, Vec3{70.0f, 0.0f, 70.0f});
  stranger.attributes.skills[Skills::traps] = 5;
  w.world().random.setSeed(skillSeed(stranger.attributes, 25, succeeded));
  EXPECT_TRUE(trap.spotTrap(stranger.handle));
  EXPECT_TRUE(trap.activated);
  w.world().random.setSeed(skillSeed(stranger.attributes, 25, failedPlainly));
  EXPECT_FALSE(trap.spotTrap(stranger.handle));
  EXPECT_FALSE(trap.activated);
  EXPECT_FALSE(crate.isTrapped());
}

TEST(TrapSkills, ScienceReadsATriggerMinesFrequency) {
  struct Case {
    const char* name;
    std::int32_t player;
    std::function<bool(const SkillRoll&)> roll;
    std::int32_t flags;
    const char* key;
    std::int32_t amount;
    std::int32_t experience;
    bool armedAfter;
  };
  // level = difficulty 40, plus skillRoll 20 for a stranger: 60.
  const Case cases[] = {
      {"friend succeeds", 3, succeeded, 0, "trapScience", 3, 0, true},
      {"friend fails", 3, failedPlainly, 0, "trapScience", 3, 0, true},
      {"stranger succeeds", 2, succeeded, 0, "trapScience", 3, 60, true},
      {"stranger fails", 2, failedPlainly, 1, "trapFailScience", -1, 0, true},
      {"stranger fails critically", 2, failedCritically, 3, "trapCritical", -1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrapWorld w;
    w.world().earlyCampaign = 1;
    Trap& mine = armedMine(w, "Trigger Mine");
    mine.frequency = 3.7f;
    mine.difficulty = 40;
    mine.skillRoll = 20;
    TrapVictim& reader = w.actor(c.player);
    reader.attributes.skills[Skills::science] = 70;
    const std::int32_t level = c.player == 3 ? 40 : 60;
    w.world().random.setSeed(skillSeed(reader.attributes, 70 - level, c.roll));
    const ActionResult result = mine.applySkill("science", reader.handle, EntityHandle());
    EXPECT_EQ(result.flags, c.flags);
    EXPECT_EQ(result.key, String(c.key));
    EXPECT_EQ(result.amount, c.amount);
    EXPECT_EQ(result.experience, c.experience);
    EXPECT_EQ(result.thing, mine.handle);
    EXPECT_EQ(mine.activated, c.armedAfter);
  }
}

TEST(TrapSkills, SkillsThatDoNothingOrFindNothingToDisarm) {
  TrapWorld w;
  TrapVictim& user = w.actor(2);
  Trap& idle = w.trap("Pressure Mine");
  EXPECT_EQ(idle.applySkill("traps", user.handle, EntityHandle()).key, String("trapAlreadyDisarm"));
  EXPECT_EQ(idle.applySkill("traps", user.handle, EntityHandle()).flags, 1);
  EXPECT_EQ(idle.applySkill("science", user.handle, EntityHandle()).flags, 64);
  Trap& pressure = armedMine(w);
  EXPECT_EQ(pressure.applySkill("science", user.handle, EntityHandle()).flags, 64);
  EXPECT_EQ(pressure.applySkill("repair", user.handle, EntityHandle()).flags, 64);
  EXPECT_TRUE(pressure.acceptsSkill("traps"));
  EXPECT_FALSE(pressure.acceptsSkill("science"));
  Trap& deadboy = w.trap("Deadboy");
  deadboy.onEquip(user.handle, 0);
  EXPECT_EQ(deadboy.applySkill("traps", user.handle, EntityHandle()).flags, 64);
}

TEST(TrapSkills, DisarmingWarnsRollsAndRewards) {
  struct Case {
    const char* name;
    std::int32_t player;  // of the disarmer; the trap is player 1's
    std::int32_t skill;
    std::int32_t demolition;
    bool crazy;
    bool remembered;  // the trap is the disarmer's last skill target
    std::function<bool(const SkillRoll&)> roll;
    std::int32_t flags;
    const char* key;
    std::int32_t experience;
  };
  // The trap: difficulty 20, skillRoll 30. A stranger's level is 50, a
  // friend's 20. Bonus v = 25 x (rank + 2).
  const Case cases[] = {
      // 100 - (70 - 50) - 50 > 0: a warning, no roll.
      {"risky first attempt", 2, 70, 0, false, false, nullptr, 1, "trapFailWarning", 0},
      {"second attempt rolls, succeeds", 2, 70, 0, false, true, succeeded, 0, "trapDisarm", 50},
      {"fails, margin above -v", 2, 70, 0, false, true,
       [](const SkillRoll& r) { return r.flags == 0 && r.margin >= -50; }, 1, "trapFailDisarm", 0},
      {"fails, margin below -v", 2, 70, 0, false, true,
       [](const SkillRoll& r) { return r.flags == 0 && r.margin < -50; }, 3, "trapCritical", 0},
      {"critical failure", 2, 70, 0, false, true, failedCritically, 3, "trapCritical", 0},
      {"crazy bomber, critical failure, stranger", 2, 70, 0, true, false, failedCritically, 1,
       "trapFailDisarm", 0},
      {"own player fails but disarms", 1, 10, 0, false, true,
       [](const SkillRoll& r) { return r.flags == 0 && r.margin >= -50; }, 0, "trapDisarm", 0},
      // A friend's level is the difficulty: no experience for success.
      {"friend of another player succeeds", 3, 90, 0, false, false, succeeded, 0, "trapDisarm", 0},
      // Rank 2: v = 100, so 100 - chance - v <= 0: no warning.
      {"demolition expert needs no warning", 2, 60, 2, false, false, succeeded, 0, "trapDisarm", 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrapWorld w;
    Collectable& crate = w.crate();
    Trap& trap = trappedCrate(w, crate);
    trap.difficulty = 20;
    trap.skillRoll = 30;
    TrapVictim& user = w.actor(c.player, Vec3{44.0f, 0.0f, 41.0f});
    user.attributes.skills[Skills::traps] = c.skill;
    if (c.demolition > 0) setPerk(user, "demolitionExpert", c.demolition);
    if (c.crazy) setPerk(user, "crazyBomber");
    if (c.remembered) user.lastSkillTarget = trap.handle;
    const std::int32_t level = 20 + (c.player == 1 || c.player == 3 ? 0 : 30);
    const std::uint32_t before = w.world().random.seed();
    if (c.roll) w.world().random.setSeed(skillSeed(user.attributes, c.skill - level, c.roll));
    const ActionResult result = trap.applySkill("traps", user.handle, EntityHandle());
    EXPECT_EQ(result.flags, c.flags);
    EXPECT_EQ(result.key, String(c.key));
    EXPECT_EQ(result.experience, c.experience);
    if (!c.roll) {
      EXPECT_EQ(w.world().random.seed(), before) << "no roll";
    }
    const bool disarmed = std::string(c.key) == "trapDisarm";
    const bool blown = (c.flags & 2) != 0;
    EXPECT_EQ(trap.activated, !disarmed && !blown);
    if (disarmed) {
      EXPECT_FALSE(crate.isTrapped());
      EXPECT_EQ(trap.position, user.position) << "an Item Trap drops at the disarmer's feet";
    }
    EXPECT_EQ(trap.destroying != 0, blown);
  }
}

// A trap laid on an item without lying on the map itself (a mission's
// booby trap) ends where a player can reach it, or is gone: disarmed, it
// drops at the disarmer's feet; set off by a failed attempt, a reusable
// one lies where it went off and a spent one is destroyed. Nothing is
// left that no map, pack or item holds (a leak at the mission's end).
TEST(TrapSkills, ATrapLaidOffTheMapEndsOnTheMapOrIsGone) {
  struct Case {
    const char* name;
    std::function<bool(const SkillRoll&)> roll;
    bool reusable;
    const char* key;
    bool atTheDisarmer;  // else where the item stands
  };
  const Case cases[] = {
      {"disarmed", succeeded, false, "trapDisarm", true},
      {"reusable, set off", failedCritically, true, "trapCritical", false},
      {"spent, set off", failedCritically, false, "trapCritical", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrapWorld w;
    w.world().earlyCampaign = 1;
    Collectable& crate = w.crate();
    Trap& trap = w.trap("Item Trap");
    trap.reusable = c.reusable;
    trap.playerIndex = 1;
    trap.setTrapOwner(EntityHandle(), crate.handle);
    ASSERT_FALSE(trap.isOnMap());
    TrapVictim& user = w.actor(2, Vec3{44.0f, 0.0f, 41.0f});
    user.attributes.skills[Skills::traps] = 70;
    user.lastSkillTarget = trap.handle;
    w.world().random.setSeed(skillSeed(user.attributes, 70, c.roll));
    EXPECT_EQ(trap.applySkill("traps", user.handle, EntityHandle()).key, String(c.key));
    EXPECT_FALSE(crate.isTrapped());
    EXPECT_FALSE(trap.activated);
    const bool kept = c.atTheDisarmer || c.reusable;
    EXPECT_EQ(trap.destroying != 0, !kept);
    if (kept) {
      EXPECT_TRUE(trap.isOnMap());
      EXPECT_TRUE(trap.isCollectable());
      EXPECT_EQ(trap.position, c.atTheDisarmer ? user.position : crate.position);
    }
    ReportCapture warnings;
    w.world().clear();
    EXPECT_EQ(warnings.countContaining("Leak"), 0u);
  }
}

// A difficulty or laying margin at an end of the int range (a damaged
// entity file) holds the chances taken of it at the ends of the range: the
// lowest difficulty makes the easiest trap there is, the highest the
// hardest, instead of sums that wrap round to the other end.
TEST(TrapSkills, ChancesOfADifficultyAtTheEndsOfTheRangeStayThere) {
  // Noticing: skillRoll 0 - difficulty INT32_MIN + traps 5 is held at the
  // top, so a stranger notices it on any roll the top chance passes.
  {
    TrapWorld w;
    w.world().earlyCampaign = 1;
    Collectable& crate = w.crate();
    Trap& trap = w.trap("Item Trap");
    trap.setTrapOwner(w.actor(1).handle, crate.handle);
    trap.difficulty = INT32_MIN;
    TrapVictim& stranger = w.actor(2, Vec3{70.0f, 0.0f, 70.0f});
    stranger.attributes.skills[Skills::traps] = 5;
    w.world().random.setSeed(skillSeed(stranger.attributes, INT32_MAX, succeeded));
    EXPECT_TRUE(trap.spotTrap(stranger.handle));
    EXPECT_TRUE(trap.activated);
  }
  // The science skill on a stranger's mine of the highest difficulty and
  // margin: the level stays at the top, so the reading fails.
  {
    TrapWorld w;
    Trap& mine = armedMine(w, "Trigger Mine");
    mine.difficulty = INT32_MAX;
    mine.skillRoll = INT32_MAX;
    TrapVictim& reader = w.actor(2);
    reader.attributes.skills[Skills::science] = 70;
    w.world().random.setSeed(skillSeed(reader.attributes, 72, succeeded));
    const ActionResult result = mine.applySkill("science", reader.handle, EntityHandle());
    EXPECT_EQ(result.flags, 1);
    EXPECT_EQ(result.key, String("trapFailScience"));
    EXPECT_TRUE(mine.activated);
  }
  // Disarming.
  struct Case {
    const char* name;
    std::int32_t difficulty;
    std::int32_t skillRoll;
    std::int32_t demolition;
    std::int32_t chance;                         // of the roll
    std::function<bool(const SkillRoll&)> roll;  // none: no roll
    std::int32_t flags;
    const char* key;
  };
  const Case cases[] = {
      // The easiest trap: no warning, and any roll that passes disarms it.
      {"lowest difficulty", INT32_MIN, 0, 0, INT32_MAX, succeeded, 0, "trapDisarm"},
      // The hardest: the risky first attempt only warns.
      {"highest difficulty and margin", INT32_MAX, INT32_MAX, 0, 0, nullptr, 1, "trapFailWarning"},
      // A bonus past the int range needs no warning, and a plainly failed
      // roll falls short of it by less than the bonus: it does not go off.
      {"demolition expert of the highest rank", 40, 0, INT32_MAX, 30, failedPlainly, 1, "trapFailDisarm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrapWorld w;
    Collectable& crate = w.crate();
    Trap& trap = trappedCrate(w, crate);
    trap.difficulty = c.difficulty;
    trap.skillRoll = c.skillRoll;
    TrapVictim& user = w.actor(2, Vec3{44.0f, 0.0f, 41.0f});
    user.attributes.skills[Skills::traps] = 70;
    if (c.demolition > 0) setPerk(user, "demolitionExpert", c.demolition);
    const std::uint32_t before = w.world().random.seed();
    if (c.roll) w.world().random.setSeed(skillSeed(user.attributes, c.chance, c.roll));
    const ActionResult result = trap.applySkill("traps", user.handle, EntityHandle());
    EXPECT_EQ(result.flags, c.flags);
    EXPECT_EQ(result.key, String(c.key));
    EXPECT_EQ(result.experience, 0);
    if (!c.roll) {
      EXPECT_EQ(w.world().random.seed(), before) << "no roll";
    }
    EXPECT_EQ(trap.activated, c.flags != 0);
    EXPECT_EQ(trap.destroying, 0);
  }
}

TEST(TrapScan, SpottingReachOfADifficultyAtTheEndsOfTheRange) {
  // Reach = perception + min(traps - difficulty - skillRoll, 0) / 5, the
  // shortfall held to the int range: the lowest difficulty falls short of
  // nothing (reach 6 against a gap of 3 - 0.75), the highest of everything.
  struct Case {
    std::int32_t difficulty;
    std::int32_t skillRoll;
    bool spotted;
  };
  const Case cases[] = {{INT32_MIN, 0, true}, {INT32_MAX, 30, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.difficulty);
    TrapWorld w;
    Trap& mine = armedMine(w);
    mine.difficulty = c.difficulty;
    mine.skillRoll = c.skillRoll;
    TrapVictim& walker = w.actor(2, mine.position + Vec3{3.0f, 0.0f, 0.0f});
    walker.attributes.stats[Stats::perception] = 6;
    w.world().tickTime = 3.5f;
    mine.think();
    EXPECT_EQ(mine.trapHidden, !c.spotted);
  }
}

// ---- Damage to traps.

// A weapon as the trap sees one: its ammunition variant, range, damage
// type and kind are the test's.
class TrapTestWeapon : public Entity {
 public:
  static TrapTestWeapon& make() {
    return *static_cast<TrapTestWeapon*>(finishCreate(new TrapTestWeapon, true));
  }
  String getAmmoVariant() override { return variant; }
  float getModeRange(EntityHandle) override { return range; }
  String getDamageBaseType() override { return base; }
  bool isWeapon() override { return weapon; }
  bool isTrap() override { return trapKind; }
  String variant = "None";
  float range = 20.0f;
  String base = "normal";
  bool weapon = true;
  bool trapKind = false;
};

TEST(TrapDamage, TheChanceOfGoingOffSumsItsTerms) {
  struct Case {
    const char* name;
    bool hidden;
    std::int32_t damage;
    const char* base;
    bool weapon;
    float range;
    bool byTrap;
  };
  const Case cases[] = {
      {"plain hit", false, 10, "normal", true, 20.0f, false},
      {"hidden", true, 30, "normal", true, 20.0f, false},
      // The stored damage types are lower case: "explode" counts.
      {"explosive", false, 10, "explode", true, 20.0f, false},
      {"close range weapon", false, 0, "normal", true, 2.0f, false},
      {"another trap's blast", false, 50, "explode", false, 0.0f, true},
  };
  for (const Case& c : cases) {
    for (const bool goesOff : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (goesOff ? " goes off" : " survives"));
      TrapWorld w;
      Trap& trap = armedMine(w);
      trap.trapHidden = c.hidden;
      TrapTestWeapon& weapon = TrapTestWeapon::make();
      weapon.base = c.base;
      weapon.weapon = c.weapon;
      weapon.range = c.range;
      weapon.trapKind = c.byTrap;
      float p = (1.0f - Tables::ammoArmourMultiplier("None")) * 0.33333334f + 0.1f;
      if (c.hidden) p -= 0.2f;
      p += static_cast<float>(c.damage) * 0.01f;
      if (std::string(c.base) == "explode") p += 0.3f;
      if (c.weapon && c.range < 5.0f) p += 0.5f;
      if (c.byTrap) p = std::min(p, 0.6f);
      const std::uint32_t seed =
          firstSeed([&](Random& r) { return (static_cast<float>(r.draw()) / 32768.0f <= p) == goesOff; });
      w.world().random.setSeed(seed);
      CombatMessage message;
      message.weapon = weapon.handle;
      message.damage = c.damage;
      ReportCapture shown;
      trap.takeDamage(message);
      EXPECT_EQ(!trap.activated, goesOff);
      // A surviving trap shows the harmless hit, unless a trap hit it.
      if (!goesOff) {
        EXPECT_EQ(shown.countContaining("Combat") > 0, !c.byTrap) << shown.count();
      }
      EXPECT_EQ(message.damage, goesOff ? c.damage : 0);
      Random replay(seed);
      replay.draw();
      if (!goesOff) {
        EXPECT_EQ(w.world().random.seed(), replay.seed()) << "one draw";
      }
    }
  }
  // An unarmed trap takes no notice.
  TrapWorld w;
  Trap& idle = w.placedTrap("Pressure Mine", Vec3{5.0f, 0.0f, 5.0f});
  CombatMessage message;
  message.damage = 100;
  const std::uint32_t before = w.world().random.seed();
  idle.takeDamage(message);
  EXPECT_EQ(w.world().random.seed(), before);
}

// ---- The blast.

TEST(TrapBlast, DisarmsFirstHitsThoseInReachAndLeavesReusableTraps) {
  for (const bool reusable : {false, true}) {
    SCOPED_TRACE(reusable ? "reusable" : "spent");
    TrapWorld w;
    Trap& mine = armedMine(w, "Trigger Mine");
    mine.reusable = reusable;
    mine.damageRadius = 4.0f;
    mine.minDamage = 10;
    mine.maxDamage = 20;
    mine.criticalChance = 0;
    TrapVictim& near = w.actor(2, mine.position + Vec3{2.0f, 0.0f, 0.0f});
    TrapVictim& far = w.actor(2, mine.position + Vec3{6.0f, 0.0f, 0.0f});
    // Behind a wall inside the radius.
    blast_test::BlastWall::make(mine.position + Vec3{0.0f, 0.0f, 1.5f}, 8, 16, 2);
    TrapVictim& sheltered = w.actor(2, mine.position + Vec3{0.0f, 0.0f, 3.0f});
    mine.detonate();
    EXPECT_FALSE(mine.activated);
    EXPECT_TRUE(w.world().triggerMines.empty());
    ASSERT_EQ(near.damages.size(), 1u);
    EXPECT_GE(near.damages[0], 10);
    EXPECT_LT(near.damages[0], 20);
    EXPECT_TRUE(far.damages.empty());
    EXPECT_TRUE(sheltered.damages.empty());
    EXPECT_EQ(mine.destroying != 0, !reusable);
    if (reusable) {
      EXPECT_TRUE(mine.isOnMap());
    }
    // A second detonation of the unarmed trap does nothing.
    mine.detonate();
    EXPECT_EQ(near.damages.size(), 1u);
  }
}

// A reusable trap that goes off in a pack stays in the pack: it is not
// also put down on the map, where a second hand could pick it up.
TEST(TrapBlast, AReusableTrapThatGoesOffWhileCarriedStaysWithItsCarrier) {
  TrapWorld w;
  TrapVictim& carrier = w.actor(1, Vec3{80.0f, 0.0f, 81.0f});
  Trap& made = w.trap("Timer Mine");
  made.reusable = true;
  Trap& mine = w.packed(carrier, made);
  mine.setTrapOwner(carrier.handle, carrier.handle);
  ASSERT_TRUE(mine.activated);
  ASSERT_FALSE(mine.isOnMap());
  mine.detonate();
  EXPECT_FALSE(mine.activated);
  EXPECT_EQ(mine.destroying, 0);
  EXPECT_EQ(mine.position, carrier.position);
  EXPECT_FALSE(mine.isOnMap());
  EXPECT_TRUE(carrier.inventory.get()->hasItem(mine.handle));
}

TEST(TrapBlast, ACarriedTrapGoesOffWhereItsHolderStands) {
  TrapWorld w;
  TrapVictim& carrier = w.actor(1, Vec3{80.0f, 0.0f, 81.0f});
  Trap& deadboy = w.trap("Deadboy");
  deadboy.onEquip(carrier.handle, 0);
  ASSERT_FALSE(deadboy.isOnMap());
  deadboy.detonate();
  EXPECT_EQ(deadboy.position, carrier.position);
}

// Disarmed in a pack (a reusable mine by its own blast, any mine by a
// script switching it off), a mine is still carried there: set again, it
// goes off where its carrier now stands, not where it was disarmed.
TEST(TrapBlast, ACarriedTrapDisarmedAndSetAgainGoesOffWhereItsCarrierNowStands) {
  for (const bool reusable : {true, false}) {
    SCOPED_TRACE(reusable ? "reusable, gone off" : "switched off");
    TrapWorld w;
    TrapVictim& carrier = w.actor(1, Vec3{80.0f, 0.0f, 81.0f});
    Trap& made = w.trap("Timer Mine");
    made.reusable = reusable;
    made.damageRadius = 3.0f;
    Trap& mine = w.packed(carrier, made);
    mine.setTrapOwner(carrier.handle, carrier.handle);
    if (reusable) {
      mine.detonate();
    } else {
      mine.setActivated(false);
    }
    ASSERT_FALSE(mine.activated);
    ASSERT_EQ(mine.destroying, 0);
    const Vec3 before = carrier.position;
    carrier.position = Vec3{40.0f, 0.0f, 30.0f};
    carrier.updateMapPosition();
    TrapVictim& nearNow = w.actor(2, carrier.position + Vec3{1.0f, 0.0f, 0.0f});
    TrapVictim& nearBefore = w.actor(2, before + Vec3{1.0f, 0.0f, 0.0f});
    mine.setTrapOwner(carrier.handle, carrier.handle);
    mine.detonate();
    EXPECT_EQ(nearNow.damages.size(), 1u);
    EXPECT_TRUE(nearBefore.damages.empty());
  }
}

// A mine that goes off in its carrier's hand lets go of the hand before it
// is gone, and what it lent while held goes with it; a reusable one stays
// in the hand, lending it still.
TEST(TrapBlast, AMineSpentInAHandTakesBackWhatItLent) {
  // The blast hits its carrier, told of in the combat texts that name him
  // by his race, and he recoils: the game's tables are there, and his
  // sprite has the recoil every character's has.
  rules_test::GameDataScope tables;
  combat_test::TableScope texts(language.combatTable, combat_test::combatTexts);
  std::vector<SequenceLayout> layouts = actor_test::standardSequences();
  layouts.push_back({"StandRecoil"});
  for (const bool reusable : {false, true}) {
    SCOPED_TRACE(reusable ? "reusable" : "spent");
    actor_test::ActorWorld w(layouts);
    actor_test::TestActor& carrier = w.actor();
    // A character whose sprites hold anything in the hand.
    carrier.itemType = "Tribal";
    const std::int32_t before = carrier.attributes.effective.skills[Skills::traps];
    auto& mine = *static_cast<Trap*>(Trap::classType.create(true));
    mine.itemType = "Timer Mine";
    mine.reusable = reusable;
    mine.damageRadius = 0.5f;
    mine.effect.skills[Skills::traps] = 10;
    EntityHandle previous;
    ASSERT_EQ(carrier.equipFromSlot(mine.handle, previous, Actor::hand1Slot, false).flags, 0);
    ASSERT_EQ(carrier.attributes.effective.skills[Skills::traps], before + 10);
    mine.setTrapOwner(carrier.handle, carrier.handle);
    mine.detonate();
    EXPECT_EQ(mine.pendingRemoval, reusable ? 0 : 1);
    EXPECT_EQ(carrier.getHandItem(Actor::hand1Slot).isValid(), reusable);
    EXPECT_EQ(carrier.attributes.effective.skills[Skills::traps], before + (reusable ? 10 : 0));
  }
}

TEST(TrapBlast, KillsAreCreditedToTheOwner) {
  TrapWorld w;
  TrapVictim& owner = w.actor(1);
  TrapVictim& victim = w.actor(2, Vec3{60.0f, 0.0f, 60.0f});
  Trap& mine = armedMine(w);
  mine.setTrapOwner(owner.handle, EntityHandle());
  mine.addKillCredit(victim.handle);
  ASSERT_EQ(owner.credited.size(), 1u);
  EXPECT_EQ(owner.credited[0], victim.handle);
}

TEST(TrapBlast, TheSameSeedDealsTheSameDamagesAndLeavesTheSameGenerator) {
  std::vector<std::int32_t> damages[2];
  std::uint32_t after[2] = {0, 0};
  for (int run = 0; run < 2; ++run) {
    TrapWorld w(777);
    Trap& mine = armedMine(w);
    mine.damageRadius = 5.0f;
    mine.minDamage = 5;
    mine.maxDamage = 50;
    mine.criticalChance = 60;
    std::vector<TrapVictim*> victims = {&w.actor(2, mine.position + Vec3{1.0f, 0.0f, 0.0f}),
                                        &w.actor(2, mine.position + Vec3{0.0f, 0.0f, 2.0f}),
                                        &w.actor(2, mine.position + Vec3{-2.0f, 0.0f, -1.0f})};
    victims[1]->posture = "Prone";
    w.world().random.setSeed(4242);
    mine.detonate();
    for (TrapVictim* v : victims) {
      ASSERT_EQ(v->damages.size(), 1u);
      damages[run].push_back(v->damages[0]);
    }
    after[run] = w.world().random.seed();
  }
  EXPECT_EQ(damages[0], damages[1]);
  EXPECT_EQ(after[0], after[1]);
  EXPECT_NE(after[0], 4242u);
}

// A field of mines and barrels set off by one mine: blasts set off mines
// and break barrels, whose blasts go on in the same frame. Each blast hits
// a bystander at most once and only within its radius (a mine is unarmed
// before it hits anyone, so a later blast cannot set it off again), and
// the same seed gives the same hits in the same order.
TEST(TrapBlast, AChainOfBlastsHitsEachBystanderOnceABlastTheSameForTheSameSeed) {
  // A bystander that records who hit it, and how hard; it outlives
  // everything, so that each blast in reach finds it alive.
  class Bystander : public TrapVictim {
   public:
    static Bystander& make(const Vec3& at) {
      auto& made = *static_cast<Bystander*>(finishCreate(new Bystander, true));
      made.playerIndex = 2;
      made.box = MapBox{0, 0, 0, 2, 8, 2};
      made.position = at;
      made.updateMapPosition();
      return made;
    }
    void takeDamage(CombatMessage& message) override {
      hits.emplace_back(message.attacker.index, message.damage);
      Entity& source = *message.attacker.get();
      reaches.push_back(source.getDamageRadius() - length(source.position - position));
    }
    std::vector<std::pair<std::uint16_t, std::int32_t>> hits;
    // How far inside its blast's radius each hit found it.
    std::vector<float> reaches;
  };
  constexpr float mineReach = 4.0f;
  constexpr float barrelReach = 3.0f;
  // Each mine and barrel a blast hits is told of by the combat texts, which
  // name its kind by its race: the game's tables are there, and the words
  // for a barrel's end.
  rules_test::GameDataScope tables;
  combat_test::TableScope texts(language.combatTable, combat_test::combatTexts +
                                                          "ExtraObjectDeath = \"<person> is destroyed.\"\n");
  std::size_t chained = 0;
  std::size_t broken = 0;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::vector<std::pair<std::uint16_t, std::int32_t>> runs[2];
    for (auto& run : runs) {
      TrapWorld w(seed);
      Random place(seed);
      const auto somewhere = [&place] {
        return Vec3{40.0f + place.range(0.0f, 16.0f), 0.0f, 40.0f + place.range(0.0f, 16.0f)};
      };
      std::vector<Trap*> mines;
      for (int i = 0; i < 20; ++i) {
        Trap& mine = w.placedTrap(i % 2 == 0 ? "Pressure Mine" : "Timer Mine", somewhere());
        mine.playerIndex = 1;
        mine.setTrapOwner(EntityHandle(), EntityHandle());
        mine.damageRadius = mineReach;
        mine.minDamage = 10;
        mine.maxDamage = 30;
        mine.criticalChance = 20;
        mines.push_back(&mine);
      }
      std::vector<Breakable*> barrels;
      for (int i = 0; i < 12; ++i) {
        auto& barrel = *static_cast<Breakable*>(Breakable::classType.create(true));
        barrel.position = somewhere();
        barrel.box = MapBox{0, 0, 0, 4, 8, 4};
        barrel.updateMapPosition();
        barrel.status.hitPoints = 5;
        barrel.damageRadius = barrelReach;
        barrel.minDamage = 10;
        barrel.maxDamage = 20;
        barrels.push_back(&barrel);
      }
      std::vector<Bystander*> bystanders;
      for (int i = 0; i < 16; ++i) bystanders.push_back(&Bystander::make(somewhere()));
      w.world().random.setSeed(seed);
      mines[0]->detonate();

      for (Bystander* b : bystanders) {
        std::vector<std::uint16_t> from;
        for (std::size_t h = 0; h < b->hits.size(); ++h) {
          from.push_back(b->hits[h].first);
          EXPECT_GE(b->reaches[h], 0.0f);
          run.push_back(b->hits[h]);
        }
        std::sort(from.begin(), from.end());
        EXPECT_TRUE(std::adjacent_find(from.begin(), from.end()) == from.end()) << "hit twice by one blast";
      }
      if (&run == &runs[0]) {
        chained += static_cast<std::size_t>(
            std::count_if(mines.begin() + 1, mines.end(), [](Trap* m) { return !m->activated; }));
        broken += static_cast<std::size_t>(
            std::count_if(barrels.begin(), barrels.end(), [](Breakable* b) { return !b->isAlive(); }));
      }
    }
    EXPECT_EQ(runs[0], runs[1]);
  }
  // The field is dense enough for both kinds of chain.
  EXPECT_GT(chained, 0u);
  EXPECT_GT(broken, 0u);
}

// ---- The trigger.

TEST(TrapTriggerTest, FiresEveryArmedMineOnItsFrequencyWhoeverLaidIt) {
  TrapWorld w;
  TrapVictim& layer = w.actor(1);
  TrapVictim& enemy = w.actor(2, Vec3{90.0f, 0.0f, 90.0f});
  auto mineAt = [&](float x, float frequency, TrapVictim& by) -> Trap& {
    Trap& mine = w.placedTrap("Trigger Mine", Vec3{x, 0.0f, 150.0f});
    mine.setCounter(by.handle, 0);
    mine.frequency = frequency;
    mine.setTrapOwner(by.handle, EntityHandle());
    return mine;
  };
  Trap& a = mineAt(110.0f, 3.0f, layer);
  Trap& b = mineAt(130.0f, 3.7f, enemy);  // answers to 3
  Trap& c = mineAt(150.0f, 4.0f, layer);
  Trap& disarmed = mineAt(170.0f, 3.0f, layer);
  Trap& destroyed = mineAt(190.0f, 3.0f, layer);
  disarmed.activated = false;  // off the list only when next walked
  destroyed.destroy();
  w.world().drainRemovalQueue();
  ASSERT_EQ(w.world().triggerMines.size(), 5u);

  auto* trigger = static_cast<TrapTrigger*>(TrapTrigger::classType.create(true));
  EXPECT_EQ(trigger->getUseAction(), String("trigger"));
  EXPECT_TRUE(trigger->hasFrequency());
  EXPECT_TRUE(trigger->isUsable());
  EXPECT_EQ(trigger->getInventoryCategory(), 1);
  trigger->setCounter(enemy.handle, 9);
  EXPECT_TRUE(a.activated);
  EXPECT_EQ(w.world().triggerMines.size(), 3u) << "the disarmed and the destroyed are dropped";
  trigger->setCounter(enemy.handle, 3);
  EXPECT_FALSE(a.activated);
  EXPECT_FALSE(b.activated);
  EXPECT_TRUE(c.activated);
  ASSERT_EQ(w.world().triggerMines.size(), 1u);
  EXPECT_EQ(w.world().triggerMines[0], c.handle);
}

// ---- The trap commands: only on a trap the acting actor holds.

TEST(TrapCommands, TimerAndFrequencyActOnlyOnATrapTheActorHolds) {
  using namespace actor_test;
  ActorWorld w;
  ReasonTexts reasons;
  TestActor& actor = w.actor();
  TestActor& other = w.actor();
  other.playerIndex = 2;
  auto makeTrap = [](const char* type) -> Trap& {
    auto& trap = *static_cast<Trap*>(Trap::classType.create(true));
    trap.itemType = type;
    return trap;
  };
  // The other player's Timer Mine, carried by the other actor.
  EntityHandle theirs;
  other.addItem(makeTrap("Timer Mine").handle, theirs, 1, false);
  EntityHandle theirFrequency;
  other.addItem(makeTrap("Trigger Mine").handle, theirFrequency, 1, false);
  auto order = [&](CommandType type, EntityHandle item, std::uint32_t value) {
    Command made = command(actor, type, value);
    made.item = item;
    return made;
  };
  const std::uint32_t before = w.world().random.seed();
  actor.doAction(order(CommandType::SetTrapTimer, theirs, 5));
  auto& timer = *static_cast<Trap*>(theirs.get());
  EXPECT_FALSE(timer.activated);
  EXPECT_EQ(timer.detonationTime, -1);
  EXPECT_EQ(w.world().random.seed(), before) << "no roll";
  w.world().gameTime += 60000;
  timer.gameThink();
  EXPECT_EQ(timer.destroying, 0) << "never detonated";
  actor.doAction(order(CommandType::SetTrapFrequency, theirFrequency, 12));
  EXPECT_EQ(static_cast<Trap*>(theirFrequency.get())->frequency, 0.0f);

  // The actor's own mines take the settings.
  EntityHandle mine;
  actor.addItem(makeTrap("Timer Mine").handle, mine, 1, false);
  actor.doAction(order(CommandType::SetTrapTimer, mine, 5));
  EXPECT_TRUE(static_cast<Trap*>(mine.get())->activated);
  EntityHandle radio;
  actor.addItem(makeTrap("Trigger Mine").handle, radio, 1, false);
  actor.doAction(order(CommandType::SetTrapFrequency, radio, 12));
  EXPECT_EQ(static_cast<Trap*>(radio.get())->frequency, 12.0f);
}

}  // namespace
