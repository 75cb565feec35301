// The brain's perception and choices with actors of settable answers: the
// rating formula, the unseen candidate's 30 %, the rider's vehicle, the
// target draw, what the scan reports (targets again only while alerted,
// corpses by nature), no look while knocked out, the scan delay by the
// nearest enemy, the aimed body part and its draws, standing up and lying
// down, and the finders.

#include <gtest/gtest.h>

#include <cmath>

#include "game/core/tables.h"
#include "game/entity/collectable/weapon.h"
#include "tests/game/entity/ai/perception_fixture.h"

namespace {

using namespace perception_test;

// A first seed whose first draw r gives r / 32768 at least (or below) 0.5.
std::uint32_t seedWithFirstHalf(bool upper) {
  for (std::uint32_t s = 0;; ++s) {
    Random r(s);
    if ((r.draw() >= 16384) == upper) return s;
  }
}

// A weapon of that maximum range in the actor's hand.
Weapon& armWith(SeenActor& actor, float range) {
  auto* weapon = static_cast<Weapon*>(Weapon::classType.create(true));
  WeaponMode& mode = weapon->modes[0];
  mode.enabled = true;
  mode.rangeClass = "Short";
  mode.maximumRange = range;
  actor.activeItem = weapon->handle;
  return *weapon;
}

TEST(BaseAIPerception, RatingFollowsRelationProximityThreatAndKillTag) {
  struct Case {
    const char* name;
    std::int8_t relation;
    float threat;
    const char* tag;
    const char* killTag;
    bool hidden;
    float expected;
  };
  const Case cases[] = {
      {"hostile at the actor", -10, 0.1f, "", "", false, 0.5f + 0.5f + 0.5f + 0.1f / 3.0f},
      {"no threat record", -10, 0.0f, "", "", false, 1.5f},
      {"the kill target", -10, 0.1f, "Boss", "Boss", false, 0.5f + 0.5f + 0.5f + 0.1f / 3.0f + 10.0f},
      {"empty tags never match", -10, 0.0f, "", "", false, 1.5f},
      {"another tag", -10, 0.0f, "Other", "Boss", false, 1.5f},
      {"neutral", 0, 0.0f, "", "", false, 0.0f},
      {"friendly", 5, 0.0f, "", "", false, 0.0f},
      {"sneaking or burrowed", -10, 0.0f, "", "", true, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SidesWorld sw;
    sw.world.alignment[2][1] = c.relation;
    SeenActor& other = sw.member(1, sw.actor->position);
    other.tagName = c.tag;
    other.hidden = c.hidden;
    sw.group->threatWeight = c.threat;
    sw.group->killTag = c.killTag;
    EXPECT_NEAR(sw.brain->rateTarget(other.handle), c.expected, 1e-5f);
  }
  SidesWorld sw;
  SeenActor& far = sw.member(1, {25.0f, 0.0f, 10.0f});
  EXPECT_NEAR(sw.brain->proximityTo(far.handle), 1.0f - 15.0f / 30.0f, 1e-6f);
  far.standAt({70.0f, 0.0f, 10.0f});
  EXPECT_NEAR(sw.brain->proximityTo(far.handle), -1.0f, 1e-6f);
}

TEST(BaseAIPerception, AnUnseenCandidateKeepsThirtyPercentAndCanStillWin) {
  SidesWorld sw;
  sw.wallBetween();
  SeenActor& hidden = sw.member(1, {20.0f, 0.0f, 10.0f});
  ASSERT_FALSE(sw.actor->canSee(hidden.handle));
  sw.brain->attackSettled = false;
  sw.brain->visibleList = {hidden.handle};
  EXPECT_TRUE(sw.brain->chooseTarget());
  EXPECT_EQ(sw.brain->currentTarget, hidden.handle);
  EXPECT_NEAR(sw.brain->targetRating, 0.3f * (1.0f + 0.5f * (1.0f - 10.0f / 30.0f)), 1e-5f);

  // A seen candidate rating more wins; on a tie the earlier stays.
  SeenActor& seen = sw.member(1, {14.0f, 0.0f, 10.0f});
  sw.brain->visibleList = {hidden.handle, seen.handle};
  EXPECT_TRUE(sw.brain->chooseTarget());
  EXPECT_EQ(sw.brain->currentTarget, seen.handle);
  SeenActor& twin = sw.member(1, {14.0f, 0.0f, 10.0f});
  sw.brain->visibleList = {seen.handle, twin.handle};
  sw.brain->chooseTarget();
  EXPECT_EQ(sw.brain->currentTarget, seen.handle);
  // A dead candidate is passed over.
  seen.alive = false;
  sw.brain->chooseTarget();
  EXPECT_EQ(sw.brain->currentTarget, twin.handle);
}

TEST(BaseAIPerception, ARiderMakesItsVehicleTheTarget) {
  SidesWorld sw;
  SeenActor& rider = sw.member(1, {14.0f, 0.0f, 10.0f});
  SeenActor& ride = SeenActor::make(1, {14.0f, 0.0f, 10.0f});
  rider.vehicle = ride.handle;
  sw.brain->attackSettled = false;
  sw.brain->visibleList = {rider.handle};
  EXPECT_TRUE(sw.brain->chooseTarget());
  EXPECT_EQ(sw.brain->currentTarget, ride.handle);
}

// A wreck is no target: shot at, it would be fired on or fled from for
// ever, and it would tell the World that the fight is over while its rider
// lives on in it. The rider is the target then.
TEST(BaseAIPerception, ARiderOfAWreckIsTheTargetItself) {
  SidesWorld sw;
  SeenActor& rider = sw.member(1, {14.0f, 0.0f, 10.0f});
  SeenActor& wreck = SeenActor::make(1, {14.0f, 0.0f, 10.0f});
  wreck.alive = false;
  rider.vehicle = wreck.handle;
  sw.brain->attackSettled = false;
  sw.brain->visibleList = {rider.handle};
  for (int think = 0; think < 2; ++think) {
    SCOPED_TRACE(think);
    EXPECT_TRUE(sw.brain->chooseTarget());
    EXPECT_EQ(sw.brain->currentTarget, rider.handle);
    EXPECT_FALSE(sw.brain->isInactive());
  }
}

TEST(BaseAIPerception, ChooseTargetDrawsOnlyWhenTheAttackIsSettled) {
  struct Case {
    const char* name;
    bool settled;
    bool upperHalf;
    bool groupAlert;
    bool found;
    int draws;
  };
  const Case cases[] = {
      {"settled, lower half", true, false, false, true, 1},
      {"settled, upper half, calm group", true, true, false, false, 1},
      {"settled, upper half, alert group", true, true, true, true, 1},
      {"just started attacking", false, true, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SidesWorld sw;
    SeenActor& enemy = sw.member(1, {14.0f, 0.0f, 10.0f});
    const std::uint32_t seed = seedWithFirstHalf(c.upperHalf);
    sw.world.random.setSeed(seed);
    sw.brain->attackSettled = c.settled;
    sw.group->alert = c.groupAlert;
    sw.brain->visibleList = {enemy.handle};
    sw.brain->currentTarget = enemy.handle;
    EXPECT_EQ(sw.brain->chooseTarget(), c.found);
    EXPECT_EQ(sw.world.random.seed(), seedAfterDraws(seed, c.draws));
    EXPECT_EQ(sw.brain->currentTarget, c.found ? enemy.handle : EntityHandle());
    if (!c.found) {
      EXPECT_EQ(sw.brain->targetRating, 0.0f);
    }
  }
  // The Controller's nearest threat is a candidate too.
  SidesWorld sw;
  SeenActor& threat = sw.member(1, {14.0f, 0.0f, 10.0f});
  sw.brain->attackSettled = false;
  sw.group->nearestThreat = threat.handle;
  EXPECT_TRUE(sw.brain->chooseTarget());
  EXPECT_EQ(sw.brain->currentTarget, threat.handle);
}

TEST(BaseAIPerception, SeeTargetComesAgainOnlyWhileAlerted) {
  for (const bool alerted : {false, true}) {
    SCOPED_TRACE(alerted ? "alerted" : "calm");
    SidesWorld sw;
    sw.brain->sleeping = true;  // radius 3 around the actor
    sw.brain->highestDesire = alerted ? 0.9f : 0.5f;
    SeenActor& near = sw.member(1, {12.0f, 0.0f, 10.0f});
    sw.member(1, {14.0f, 0.0f, 10.0f});  // beyond 3
    const std::string event = "seeTarget:" + std::to_string(near.handle.index);
    sw.brain->scanTargets();
    EXPECT_EQ(sw.brain->visibleList, EntityHandleList{near.handle});
    sw.brain->scanTargets();
    std::vector<std::string> expected = {event};
    if (alerted) expected.push_back(event);
    EXPECT_EQ(sw.group->heard, expected);
  }
}

// A Controller that hands every event straight back to the brain, as the
// squad's memory does with Communicate 10.
class EchoingGroup : public SeeingGroup {
 public:
  static EchoingGroup& make(BaseAI& brain) {
    auto* group = new EchoingGroup;
    theWorld->allocateEntity(group);
    group->initDefaults();
    group->brain = &brain;
    brain.setController(group->handle);
    return *group;
  }
  void notifyEvent(const GameEvent& event) override {
    SeeingGroup::notifyEvent(event);
    brain->notifyEvent(event);
  }
  BaseAI* brain = nullptr;
};

TEST(BaseAIPerception, ASightingThatAlertsTheBrainCountsForTheRestOfTheScan) {
  // The Default nature raises Attack from 0.2 to 0.2 + 0.8 x 0.5 x 0.8 =
  // 0.52 on a seeTarget: alerted from that event on.
  for (const bool corpse : {true, false}) {
    SCOPED_TRACE(corpse ? "an alerted soldier reports no corpse" : "a seen target is reported again");
    SidesWorld sw;
    sw.brain->bindReactionTable();
    EchoingGroup& group = EchoingGroup::make(*sw.brain);
    sw.brain->sleeping = true;  // radius 3 around the actor
    ASSERT_FALSE(sw.brain->hasStrongDesire());
    SeenActor& fresh = sw.member(1, {12.0f, 0.0f, 10.0f});
    std::vector<std::string> expected = {"seeTarget:" + std::to_string(fresh.handle.index)};
    if (corpse) {
      sw.member(2, {11.0f, 0.0f, 10.0f}).alive = false;
    } else {
      SeenActor& known = sw.member(1, {10.0f, 0.0f, 12.0f});
      sw.brain->visibleList = {known.handle};
      expected.push_back("seeTarget:" + std::to_string(known.handle.index));
    }
    sw.brain->scanTargets();
    EXPECT_TRUE(sw.brain->hasStrongDesire());
    EXPECT_EQ(group.heard, expected);
    group.destroy();
  }
}

// An actor knocked out sees nobody and tells its squad of nobody; the
// look it missed is taken at its first think awake.
TEST(BaseAIPerception, AnActorKnockedOutLooksOnlyOnceItWakes) {
  SidesWorld sw;
  sw.brain->bindReactionTable();
  // Perception 4 looks 12 around a point 4.8 ahead.
  sw.actor->attributes.stats[Stats::perception] = 4;
  sw.actor->orientation.setDirection({1.0f, 0.0f, 0.0f});
  SeenActor& near = sw.member(1, {20.0f, 0.0f, 10.0f});
  sw.actor->unconscious = true;
  sw.actor->able = false;
  sw.brain->nextPerceptionTime = 1.0f;
  sw.world.tickTime = 10.0f;
  sw.world.random.setSeed(0);
  sw.brain->think();
  EXPECT_TRUE(sw.group->heard.empty());
  EXPECT_TRUE(sw.brain->visibleList.empty());
  EXPECT_TRUE(sw.brain->currentTarget.isNull());
  EXPECT_EQ(sw.brain->nextPerceptionTime, 1.0f);
  // The think rate's draw only.
  EXPECT_EQ(sw.world.random.seed(), seedAfterDraws(0, 1));

  sw.actor->unconscious = false;
  sw.actor->able = true;
  sw.world.tickTime = 12.0f;
  sw.brain->think();
  EXPECT_EQ(sw.group->heard, std::vector<std::string>{"seeTarget:" + std::to_string(near.handle.index)});
  EXPECT_EQ(sw.brain->visibleList, EntityHandleList{near.handle});
  EXPECT_GT(sw.brain->nextPerceptionTime, 12.0f);
}

TEST(BaseAIPerception, AnAwakeActorLooksAheadByItsPerception) {
  SidesWorld sw;
  // Perception 4: radius 4 x 2.5 + 2 = 12, centred 0.4 x 12 ahead.
  sw.actor->attributes.stats[Stats::perception] = 4;
  sw.actor->orientation.setDirection({1.0f, 0.0f, 0.0f});
  SeenActor& ahead = sw.member(1, {25.0f, 0.0f, 10.0f});  // 10.2 from the centre
  sw.member(1, {2.0f, 0.0f, 10.0f});                      // 12.8 from the centre
  sw.brain->scanTargets();
  EXPECT_EQ(sw.brain->visibleList, EntityHandleList{ahead.handle});
}

TEST(BaseAIPerception, CorpsesAreReportedByNature) {
  struct Case {
    const char* name;
    const char* nature;
    bool alerted;
    std::vector<int> reported;  // 0 our dead, 1 their tagged dead, 2 their untagged dead
  };
  const Case cases[] = {
      {"calm soldier: its own team's dead", "Default", false, {0}},
      {"alerted soldier: none", "Default", true, {}},
      {"looter: tagged dead of any side, alerted or not", "Looter", true, {1}},
      {"calm looter", "Looter", false, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SidesWorld sw;
    sw.brain->sleeping = true;
    sw.brain->nature = c.nature;
    sw.brain->itemTag = "Loot";
    sw.brain->highestDesire = c.alerted ? 0.9f : 0.5f;
    SeenActor* dead[3] = {&sw.member(2, {11.0f, 0.0f, 10.0f}), &sw.member(1, {12.0f, 0.0f, 10.0f}),
                          &sw.member(1, {10.0f, 0.0f, 12.0f})};
    dead[1]->carriedTag = "Loot";
    for (SeenActor* body : dead) body->alive = false;
    sw.brain->scanTargets();
    std::vector<std::string> expected;
    for (int i : c.reported) expected.push_back("seeCorpse:" + std::to_string(dead[i]->handle.index));
    EXPECT_EQ(sw.group->heard, expected);
  }
}

TEST(BaseAIPerception, TheNearestEnemysGapDelaysTheNextScan) {
  struct Case {
    float x;  // the enemy's x; the actor stands at 10, both footprints 0.5
    float delay;
  };
  // Gaps 104 (10816 > 10000), 74 (5476 > 5000), 69 (4761), none.
  const Case cases[] = {{115.0f, 10.0f}, {85.0f, 3.0f}, {80.0f, -1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    SidesWorld sw;
    sw.brain->sleeping = true;
    sw.member(1, {c.x, 0.0f, 10.0f});
    sw.brain->nextPerceptionTime = 123.0f;
    sw.brain->scanTargets();
    EXPECT_EQ(sw.brain->nextPerceptionTime, c.delay < 0.0f ? 123.0f : sw.world.tickTime + c.delay);
  }
}

// A brain with a target in view, targetX along, and a weapon in the
// actor's hand that can call shots (its action cost is well within the
// actor's points).
Weapon& armToAim(SidesWorld& sw, float targetX, std::int32_t intelligence) {
  SeenActor& target = sw.member(1, {targetX, 0.0f, 10.0f});
  sw.brain->currentTarget = target.handle;
  sw.actor->attributes.stats[Stats::intelligence] = intelligence;
  Weapon& weapon = armWith(*sw.actor, 20.0f);
  weapon.modes[0].canCallShot = true;
  weapon.modes[0].actionCost = "Ranged Single";
  sw.actor->actionPoints = 100.0f;
  return weapon;
}

TEST(BaseAIPerception, AimedBodyPartAndItsDraws) {
  // Seeds whose first draw in [0, 10) is above 7 (the check fails for
  // intelligence 7).
  std::uint32_t failing = 0;
  while (Random(failing).range(0.0f, 10.0f) <= 7.0f) ++failing;

  struct Case {
    const char* name;
    std::int32_t intelligence;
    std::int32_t chance;
    float targetX;
    std::uint32_t seed;
    int draws;
  };
  const Case cases[] = {
      {"dull", 4, 90, 11.5f, failing, 0},
      {"poor chance", 7, 49, 11.5f, failing, 0},
      {"intelligence 10 always passes its check", 10, 90, 11.5f, failing, 1},
      {"close and sure: eyes or head", 7, 90, 11.5f, failing, 2},
      {"otherwise a random location", 7, 60, 11.5f, failing, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SidesWorld sw;
    Weapon& weapon = armToAim(sw, c.targetX, c.intelligence);
    sw.world.random.setSeed(c.seed);
    const String part = sw.brain->aimedBodyPart(c.chance);
    EXPECT_EQ(weapon.targeted, c.draws == 2);
    EXPECT_EQ(sw.world.random.seed(), seedAfterDraws(c.seed, c.draws));
    if (c.draws < 2) {
      EXPECT_TRUE(part.isEmpty());
      continue;
    }
    Random replay(c.seed);
    replay.draw();  // the check
    String expected;
    if (c.chance > 80) {
      expected = static_cast<float>(replay.draw()) / 32768.0f < 0.5f ? "Eyes" : "Head";
    } else {
      expected = Tables::hitLocationName(static_cast<std::int32_t>(replay.range(1.0f, 9.0f)));
    }
    EXPECT_EQ(part, expected);
  }
}

TEST(BaseAIPerception, AimingNeedsAWeaponThatCallsShotsAndThePointsForIt) {
  std::uint32_t failing = 0;
  while (Random(failing).range(0.0f, 10.0f) <= 7.0f) ++failing;
  struct Case {
    const char* name;
    bool canCall;
    float points;
    std::int32_t turnMode;
    bool staysAimed;
  };
  const Case cases[] = {
      {"the weapon refuses", false, 100.0f, 0, false},
      {"too few points in real time: the aim stays", true, 0.0f, 0, true},
      {"too few points in the turns: switched off", true, 0.0f, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SidesWorld sw;
    sw.world.turnMode = c.turnMode;
    Weapon& weapon = armToAim(sw, 11.5f, 7);
    weapon.modes[0].canCallShot = c.canCall;
    sw.actor->actionPoints = c.points;
    sw.world.random.setSeed(failing);
    EXPECT_TRUE(sw.brain->aimedBodyPart(90).isEmpty());
    EXPECT_EQ(sw.world.random.seed(), seedAfterDraws(failing, 1));  // the check only
    EXPECT_EQ(weapon.targeted, c.staysAimed);
  }
}

// A shot the brain decides not to aim after an aimed one: the switch the
// aimed one left on goes off, so the shot is neither charged nor made as a
// called shot. The draws are those of the decision alone.
TEST(BaseAIPerception, NotAimingTakesBackAnEarlierAim) {
  struct Case {
    const char* name;
    std::int32_t intelligence;
    std::int32_t chance;
    std::int32_t turnMode;
    int draws;
  };
  const Case cases[] = {
      {"dull", 4, 90, 0, 0},
      {"poor chance", 7, 49, 0, 0},
      {"poor chance in the turns", 7, 49, 1, 0},
      {"intelligence 10 always passes its check", 10, 90, 0, 1},
      {"passes its check in the turns", 10, 90, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SidesWorld sw;
    sw.world.turnMode = c.turnMode;
    Weapon& weapon = armToAim(sw, 11.5f, c.intelligence);
    const std::int32_t unaimedCost = weapon.activate(sw.actor->handle);
    ASSERT_TRUE(weapon.setTargeted(true));  // an earlier aimed shot's
    ASSERT_GT(weapon.activate(sw.actor->handle), unaimedCost);
    sw.world.random.setSeed(5);
    EXPECT_TRUE(sw.brain->aimedBodyPart(c.chance).isEmpty());
    EXPECT_EQ(sw.world.random.seed(), seedAfterDraws(5, c.draws));
    EXPECT_FALSE(weapon.targeted);
    EXPECT_FALSE(weapon.isAimedShot(sw.actor->handle));
    EXPECT_EQ(weapon.activate(sw.actor->handle), unaimedCost);
  }
}

TEST(BaseAIPerception, StandingUpDependsOnRangeGapAndDistance) {
  struct Case {
    const char* name;
    std::int32_t posture;
    float range;
    float targetX;
    bool targetAlive;
    bool wall;
    float apFraction;
    float distance;
    bool stands;
  };
  const Case cases[] = {
      {"already standing", 0, 20.0f, 20.0f, true, false, 1.0f, 6.0f, false},
      {"short weapon", 1, 4.0f, 20.0f, true, false, 1.0f, 3.0f, true},
      {"dead target", 1, 20.0f, 20.0f, false, false, 1.0f, 3.0f, true},
      {"target within 5", 1, 20.0f, 14.0f, true, false, 1.0f, 3.0f, true},
      {"far move", 1, 20.0f, 20.0f, true, false, 1.0f, 6.0f, true},
      {"short move", 1, 20.0f, 20.0f, true, false, 1.0f, 3.0f, false},
      {"no move, target in sight", 1, 20.0f, 20.0f, true, false, 1.0f, 0.0f, false},
      {"no move, hidden target, points to spare", 1, 20.0f, 20.0f, true, true, 1.0f, 0.0f, true},
      {"no move, hidden target, few points", 1, 20.0f, 20.0f, true, true, 0.5f, 0.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SidesWorld sw;
    if (c.wall) sw.wallBetween();
    SeenActor& target = sw.member(1, {c.targetX, 0.0f, 10.0f});
    target.alive = c.targetAlive;
    sw.brain->currentTarget = target.handle;
    sw.actor->posture = c.posture;
    sw.actor->actionPointFraction = c.apFraction;
    armWith(*sw.actor, c.range);
    EXPECT_EQ(sw.brain->maybeStandUp(c.distance), c.stands);
    EXPECT_EQ(sw.actor->calls,
              c.stands ? std::vector<std::string>{"setStandPosture"} : std::vector<std::string>{});
  }
  SidesWorld sw;
  sw.actor->posture = 1;
  sw.brain->supressed = true;
  EXPECT_FALSE(sw.brain->maybeStandUp(6.0f));
}

// Rising is one step, prone to crouching or crouching to standing, and
// only where the actor has room for it: a stand-up the actor cannot make
// is no order, or the move or attack that waits on it never comes.
TEST(BaseAIPerception, StandingUpNeedsRoomToRise) {
  struct Case {
    const char* name;
    std::int32_t posture;
    bool fitsCrouch;
    bool fitsStand;
    bool stands;
  };
  const Case cases[] = {
      {"crouching, room to stand", 1, true, true, true},
      {"crouching under a low ceiling", 1, true, false, false},
      {"prone, room to crouch only", 2, true, false, true},
      {"prone, no room to crouch", 2, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SidesWorld sw;
    SeenActor& target = sw.member(1, {12.0f, 0.0f, 10.0f});
    sw.brain->currentTarget = target.handle;
    sw.actor->posture = c.posture;
    sw.actor->fitsCrouch = c.fitsCrouch;
    sw.actor->fitsStand = c.fitsStand;
    armWith(*sw.actor, 2.0f);
    EXPECT_EQ(sw.brain->maybeStandUp(0.0f), c.stands);
    EXPECT_EQ(sw.actor->calls,
              c.stands ? std::vector<std::string>{"setStandPosture"} : std::vector<std::string>{});
  }
}

TEST(BaseAIPerception, LyingDownNeedsRangeRoomAndASeenDistantTarget) {
  struct Case {
    const char* name;
    std::int32_t posture;
    float range;
    float targetX;
    bool targetAlive;
    bool fits;
    bool wall;
    bool lies;
  };
  const Case cases[] = {
      {"standing, all fits", 0, 20.0f, 20.0f, true, true, false, true},
      {"already prone", 2, 20.0f, 20.0f, true, true, false, false},
      {"dead target", 0, 20.0f, 20.0f, false, true, false, false},
      {"short weapon", 0, 4.0f, 20.0f, true, true, false, false},
      {"no room to crouch", 0, 20.0f, 20.0f, true, false, false, false},
      {"crouching, no room to lie", 1, 20.0f, 20.0f, true, false, false, false},
      {"target within 5", 0, 20.0f, 14.0f, true, true, false, false},
      {"target out of sight", 0, 20.0f, 20.0f, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SidesWorld sw;
    if (c.wall) sw.wallBetween();
    SeenActor& target = sw.member(1, {c.targetX, 0.0f, 10.0f});
    target.alive = c.targetAlive;
    sw.brain->currentTarget = target.handle;
    sw.actor->posture = c.posture;
    sw.actor->fitsCrouch = sw.actor->fitsProne = c.fits;
    armWith(*sw.actor, c.range);
    EXPECT_EQ(sw.brain->maybeGoProne(), c.lies);
    EXPECT_EQ(sw.actor->calls,
              c.lies ? std::vector<std::string>{"setPronePosture"} : std::vector<std::string>{});
  }
}

// An alarm as the finder sees it.
class FinderAlarm : public Entity {
 public:
  static FinderAlarm& make(const Vec3& at, bool hears) {
    auto* alarm = new FinderAlarm;
    theWorld->allocateEntity(alarm);
    alarm->initDefaults();
    alarm->hears = hears;
    alarm->position = at;
    const auto x = static_cast<std::int32_t>(at.x * 4.0f);
    const auto z = static_cast<std::int32_t>(at.z * 4.0f);
    alarm->box = MapBox{x - 1, 0, z - 1, x + 1, 4, z + 1};
    theWorld->mapManager().updateObject(alarm, alarm->box);
    return *alarm;
  }
  bool isAlarm() override { return true; }
  bool canHear(EntityHandle) override { return hears; }
  bool hears = true;
};

TEST(BaseAIPerception, FindersTakeTheNearestAlarmThatHearsAndAFriendNotOneself) {
  {
    SidesWorld sw;
    FinderAlarm& near = FinderAlarm::make({30.0f, 0.0f, 10.0f}, true);
    const FinderAlarm& next = FinderAlarm::make({40.0f, 0.0f, 10.0f}, true);
    FinderAlarm::make({70.0f, 0.0f, 10.0f}, true);  // beyond 50
    EXPECT_EQ(sw.brain->findNearestAlarm(), near.handle);
    // One on which the actor has spotted a trap would set it off when
    // used: the next nearest is taken.
    sw.actor->spottedTrap = near.handle;
    EXPECT_EQ(sw.brain->findNearestAlarm(), next.handle);
    sw.actor->spottedTrap = EntityHandle();
    near.hears = false;  // the nearest decides, even when it cannot hear
    EXPECT_EQ(sw.brain->findNearestAlarm(), EntityHandle());
  }
  {
    SidesWorld sw;
    EXPECT_EQ(sw.brain->findNearestFriend(sw.actor->position), EntityHandle());
    SeenActor& pal = sw.member(2, {13.0f, 0.0f, 10.0f});
    sw.member(1, {13.5f, 0.0f, 10.0f});  // an enemy nearer the centre
    EXPECT_EQ(sw.brain->findNearestFriend({14.0f, 0.0f, 10.0f}), pal.handle);
    // The nearest friend 5 or more from the centre is none.
    EXPECT_EQ(sw.brain->findNearestFriend({18.0f, 0.0f, 10.0f}), EntityHandle());
    EXPECT_EQ(sw.brain->findNearestFriend({17.9f, 0.0f, 10.0f}), pal.handle);
  }
}

}  // namespace
