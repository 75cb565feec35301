// The brain's movement and task behaviours with an actor and a Controller
// that log what they are asked: wandering (its stop distance, tolerance and
// run rules, the pause at a waypoint, the 0.1 of a squad with nowhere to
// go), fleeing (its threshold, its one idle draw, the flee taunt, its end),
// moving into cover (the 3 to 21 units it accepts), mending, eating and
// investigating corpses, the trap and alarm behaviours, and which moves
// may leave the squad's working zone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "game/core/attribute_groups.h"
#include "game/core/attributes.h"
#include "game/net/command.h"
#include "tests/game/entity/ai/behaviour_fixture.h"
#include "tests/support/report_capture.h"

namespace {

using namespace behaviour_test;
using perception_test::seedAfterDraws;

bool behaviourLogged(const BehaviourActor& actor, const std::string& call) {
  for (const std::string& c : actor.calls)
    if (c == call) return true;
  return false;
}

TEST(BaseAIBehaviours, WanderMovesToTheControllersPointWithGrowingStopAndTolerance) {
  struct Case {
    const char* name;
    float score;
    bool hidden;
    std::int32_t turnMode;
    std::int32_t priority;
    std::int32_t attempts;
    bool run;
    float stop;
    float tolerance;
  };
  const Case cases[] = {
      {"a calm walk", 5.0f, false, 0, 5, 0, false, 0.0f, 0.0f},
      {"eager: runs", 8.0f, false, 0, 5, 1, true, 1.0f, 1.0f},
      {"eager but hidden: walks", 8.0f, true, 0, 5, 2, false, 2.0f, 1.0f},
      {"exactly 7 walks", 7.0f, false, 0, 5, 3, false, 3.0f, 2.0f},
      {"turn-based play runs", 1.0f, true, 1, 5, 14, true, 14.0f, 7.0f},
      {"priority 9 runs", 1.0f, false, 0, 9, 15, true, 0.0f, 8.0f},
      {"priority 8 walks", 1.0f, false, 0, 8, 16, false, 1.0f, 8.0f},
      // A count read from a file at the top of its range stays there.
      {"the last count", 5.0f, false, 0, 5, INT32_MAX, false, 7.0f, 1073741823.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BehaviourWorld w;
    w.group->moveScore = c.score;
    w.group->priority = c.priority;
    w.actor->hidden = c.hidden;
    w.world.turnMode = c.turnMode;
    w.brain->pathAttempts = c.attempts;
    w.brain->currentTarget = w.enemy->handle;
    EXPECT_EQ(w.brain->startMoveWander(1.0f), c.score);
    EXPECT_FALSE(w.brain->currentTarget.isValid());
    ASSERT_TRUE(behaviourLogged(*w.actor, "moveTo"));
    EXPECT_EQ(w.actor->calls.front(), "stopActions");
    EXPECT_EQ(w.actor->movedTo, w.group->moveTo);
    EXPECT_EQ(w.actor->ran, c.run);
    EXPECT_EQ(w.actor->stopDistance, c.stop);
    EXPECT_EQ(w.actor->moveTolerance, c.tolerance);
    EXPECT_EQ(w.brain->pathAttempts, std::min<std::int64_t>(std::int64_t{c.attempts} + 1, INT32_MAX));
    EXPECT_EQ(w.brain->waitUntil, -1.0f);
    // Within the squad's working zone.
    ASSERT_EQ(w.group->asked.size(), 1u);
    EXPECT_FALSE(w.group->asked[0].ignoreZone);
  }
}

TEST(BaseAIBehaviours, AWandererThatCannotRiseWhereItCrouchesSetsOffCrouching) {
  BehaviourWorld w;
  w.actor->posture = 1;
  w.actor->fitsStand = false;
  // On every start it would be told to stand, which it cannot, and never
  // set off.
  for (int think = 0; think < 2; ++think) {
    SCOPED_TRACE(think);
    w.actor->calls.clear();
    EXPECT_EQ(w.brain->startMoveWander(1.0f), w.group->moveScore);
    EXPECT_FALSE(behaviourLogged(*w.actor, "setStandPosture"));
    EXPECT_TRUE(behaviourLogged(*w.actor, "moveTo"));
  }
}

TEST(BaseAIBehaviours, WanderWithoutAPlaceToGoStillStarts) {
  struct Case {
    const char* name;
    void (*set)(BehaviourWorld&);
    float result;
    bool stops;
  };
  const Case cases[] = {
      {"no desire to move", [](BehaviourWorld& w) { w.group->moveScore = 0.0f; }, 0.1f, true},
      {"already there", [](BehaviourWorld& w) { w.group->moveTo = w.actor->position; }, 0.1f, true},
      {"point refused", [](BehaviourWorld& w) { w.group->allowed = false; }, 0.0f, true},
      {"cannot act", [](BehaviourWorld& w) { w.actor->able = false; }, 1.0f, true},
      {"pausing", [](BehaviourWorld& w) { w.brain->waitUntil = 11.0f; }, 1.0f, true},
      {"following: the walk goes on",
       [](BehaviourWorld& w) {
         w.group->type = "Follow";
         w.group->moveScore = 0.0f;
       },
       0.1f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BehaviourWorld w;
    c.set(w);
    EXPECT_EQ(w.brain->startMoveWander(1.0f), c.result);
    EXPECT_FALSE(behaviourLogged(*w.actor, "moveTo"));
    EXPECT_EQ(behaviourLogged(*w.actor, "stopActions"), c.stops);
  }
  // A following member is not stopped before the Controller is asked.
  BehaviourWorld w;
  w.group->type = "Follow";
  EXPECT_EQ(w.brain->startMoveWander(1.0f), 5.0f);
  EXPECT_EQ(w.actor->calls.front(), "moveTo");

  // Selected, the 0.1 counts as started: the desire rises by 0.3 of the
  // way (susceptibility 0.2 for the nature "Default").
  BehaviourWorld s;
  s.brain->bindReactionTable();
  s.brain->setController(s.group->handle);
  s.group->moveScore = 0.0f;
  s.brain->selectDemeanour();
  EXPECT_EQ(s.brain->currentDemeanour, "MoveWander");
  EXPECT_FLOAT_EQ(s.brain->demeanours[3]->desire, 0.3f + 0.3f * 0.2f * 0.7f);
}

TEST(BaseAIBehaviours, WanderPausesAtItsWaypointThenGoesOn) {
  struct Case {
    const char* name;
    void (*set)(BehaviourWorld&);
    float waitUntil;  // afterwards
    bool moves;
  };
  const Case cases[] = {
      {"still searching a path", [](BehaviourWorld& w) { w.actor->pathing = true; }, -1.0f, false},
      {"walking", [](BehaviourWorld& w) { w.actor->walking = true; }, -1.0f, false},
      {"cannot act", [](BehaviourWorld& w) { w.actor->able = false; }, -1.0f, false},
      {"arrived: the pause begins", [](BehaviourWorld&) {}, 14.0f, false},
      {"the pause is over", [](BehaviourWorld& w) { w.brain->waitUntil = 9.0f; }, -1.0f, true},
      {"busy, not idle", [](BehaviourWorld& w) { w.actor->idle = false; }, 14.0f, false},
      {"climbing counts as idle",
       [](BehaviourWorld& w) {
         w.actor->idle = false;
         w.actor->climbing = true;
         w.brain->waitUntil = 9.0f;
       },
       -1.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BehaviourWorld w;
    w.brain->pathAttempts = 4;
    c.set(w);
    const bool walking = w.actor->walking;
    EXPECT_EQ(w.brain->actMoveWander(1.0f), c.moves ? 5.0f : 1.0f);
    EXPECT_EQ(w.brain->waitUntil, c.waitUntil);
    EXPECT_EQ(behaviourLogged(*w.actor, "moveTo"), c.moves);
    if (walking) {
      EXPECT_EQ(w.brain->pathAttempts, 0);
    }
  }
}

TEST(BaseAIBehaviours, FleeStartsWhenHurtEnoughAndTaunts) {
  struct Case {
    const char* name;
    void (*set)(BehaviourWorld&);
    float result;
    int draws;
    bool moves;
    std::vector<std::int32_t> taunts;
  };
  const Case cases[] = {
      {"hurt beyond aggression x 0.1", [](BehaviourWorld&) {}, 0.8f, 1, true, {3}},
      {"not hurt enough", [](BehaviourWorld& w) { w.actor->wound = 0.4f; }, 0.0f, 0, false, {}},
      {"pinned down flees unhurt",
       [](BehaviourWorld& w) {
         w.actor->wound = 0.0f;
         w.brain->supressed = true;
       },
       0.8f,
       1,
       true,
       {3}},
      {"a fleeing squad flees unhurt",
       [](BehaviourWorld& w) {
         w.actor->wound = 0.0f;
         w.group->type = "Flee";
       },
       0.8f,
       1,
       true,
       {3}},
      {"nobody to flee from",
       [](BehaviourWorld& w) { w.group->nearestThreat = EntityHandle(); },
       0.0f,
       0,
       false,
       {}},
      {"full desire needs no target",
       [](BehaviourWorld& w) {
         w.group->nearestThreat = EntityHandle();
         w.group->fleeDesire = 1.0f;
       },
       1.0f,
       1,
       true,
       {3}},
      {"no desire: no draw", [](BehaviourWorld& w) { w.group->fleeDesire = 0.0f; }, 0.0f, 0, false, {}},
      {"lying down: stands first", [](BehaviourWorld& w) { w.actor->posture = 2; }, 0.5f, 0, false, {}},
      {"no way out: gives up", [](BehaviourWorld& w) { w.group->allowed = false; }, 0.0f, 1, false, {}},
      {"the order starts no walk: no taunt",
       [](BehaviourWorld& w) { w.actor->walksOnOrder = false; },
       0.8f,
       1,
       true,
       {}},
      {"a long way out, still searched: taunts",
       [](BehaviourWorld& w) {
         w.actor->walksOnOrder = false;
         w.actor->searchesOnOrder = true;
       },
       0.8f,
       1,
       true,
       {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BehaviourWorld w;
    w.actor->wound = 0.6f;
    w.actor->walksOnOrder = true;
    c.set(w);
    const std::uint32_t seed = w.seed();
    EXPECT_FLOAT_EQ(w.brain->startMoveFlee(1.0f), c.result);
    EXPECT_EQ(w.seed(), seedAfterDraws(seed, c.draws));
    EXPECT_EQ(behaviourLogged(*w.actor, "moveTo"), c.moves);
    EXPECT_EQ(w.group->taunts, c.taunts);
    if (c.moves) {
      EXPECT_EQ(w.actor->movedTo, w.group->fleeTo);
      EXPECT_TRUE(w.actor->ran);
      EXPECT_EQ(w.actor->stopDistance, 10.0f);
      EXPECT_EQ(w.brain->pathAttempts, 1);
      EXPECT_EQ(w.actor->moveTolerance, 0.0f);
    }
    // The flee is the one move that may leave the working zone.
    if (c.draws == 1) {
      ASSERT_EQ(w.group->asked.size(), 1u);
      EXPECT_TRUE(w.group->asked[0].ignoreZone);
    }
  }
}

TEST(BaseAIBehaviours, AFleeRefusedAgainAndAgainDodgesAside) {
  for (int earlier : {2, 3}) {
    SCOPED_TRACE(earlier);
    BehaviourWorld w;
    w.actor->wound = 0.6f;
    w.actor->walksOnOrder = true;
    w.brain->highestDesire = 0.9f;
    for (int i = 0; i < earlier; ++i)
      w.brain->historyRecords.push_back({w.actor->position, w.group->fleeTo, 10.0f});
    w.group->fleeDesire = 1.0f;
    w.brain->startMoveFlee(1.0f);
    // The dodge orders a run of 20 units to the side or back (a new order,
    // which clears the count of repeats).
    EXPECT_EQ(w.brain->repeatedMoves, earlier > 2 ? 0 : earlier);
    EXPECT_EQ(behaviourLogged(*w.actor, "moveTo"), earlier > 2);
    if (earlier > 2) {
      EXPECT_NEAR(length(w.actor->movedTo - w.actor->position), 20.0f, 1e-4f);
    }
  }
}

TEST(BaseAIBehaviours, AFleeWithNoWayOutGivesUpInsteadOfStandingStill) {
  // Cornered at the map's edge, hurt a moment ago, the enemy in sight: no
  // point the Controller offers may be walked to. The flee gives up at
  // once, every think alike, so that the desire falls back and another
  // demeanour (the fight) can win, instead of holding the actor still.
  BehaviourWorld w;
  w.actor->wound = 0.6f;
  w.group->sinceDamaged = 1000;
  w.group->allowed = false;
  for (int think = 0; think < 8; ++think) {
    SCOPED_TRACE(think);
    EXPECT_EQ(w.brain->actMoveFlee(1.0f), 0.0f);
    w.world.tickTime += 2.0f;
  }
  EXPECT_FALSE(behaviourLogged(*w.actor, "moveTo"));
}

TEST(BaseAIBehaviours, FleeEndsWhenSafeOrHidesOutOfSight) {
  struct Case {
    const char* name;
    std::int64_t sinceDamaged;
    Vec3 enemyAt;
    bool wall;
    bool busy;
    float result;
    const char* order;  // the call that shows what it did, or ""
  };
  const Case cases[] = {
      {"still running", 1000, {24, 0, 10}, false, true, 1.0f, ""},
      {"never hurt", -1, {24, 0, 10}, false, false, 0.0f, ""},
      {"safe: 30 s and squared gap over 5000", 30001, {82, 0, 10}, false, false, 0.0f, ""},
      {"30 s but close: flees on", 30001, {24, 0, 10}, false, false, 0.8f, "moveTo"},
      {"exactly 30 s: flees on", 30000, {24, 0, 10}, false, false, 0.8f, "moveTo"},
      {"out of sight: lies down", 1000, {24, 0, 10}, true, false, 0.5f, "setPronePosture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BehaviourWorld w(c.enemyAt);
    if (c.wall) w.block(MapBox{68, 0, 0, 72, 60, 200});
    w.actor->wound = 0.6f;
    w.actor->walking = c.busy;
    w.group->sinceDamaged = c.sinceDamaged;
    EXPECT_FLOAT_EQ(w.brain->actMoveFlee(1.0f), c.result);
    if (*c.order != 0) {
      EXPECT_TRUE(behaviourLogged(*w.actor, c.order));
    } else {
      EXPECT_FALSE(behaviourLogged(*w.actor, "moveTo"));
      EXPECT_FALSE(behaviourLogged(*w.actor, "setPronePosture"));
    }
  }
}

// With no target left, nothing is near: the flee ends once the actor has
// gone unhurt for 30 s, wherever on the map it stands (the gap to no
// target would be measured to the World's null entity, at the origin).
TEST(BaseAIBehaviours, AFleeWithNoTargetLeftEndsWhenSafeAnywhere) {
  const Vec3 places[] = {{10.0f, 0.0f, 10.0f}, {100.0f, 0.0f, 100.0f}};
  for (const Vec3& at : places) {
    SCOPED_TRACE(at.x);
    BehaviourWorld w;
    w.actor->standAt(at);
    w.actor->wound = 0.6f;
    w.enemy->alive = false;
    w.group->sinceDamaged = 30001;
    EXPECT_EQ(w.brain->actMoveFlee(1.0f), 0.0f);
    EXPECT_FALSE(w.brain->currentTarget.isValid());
    EXPECT_FALSE(behaviourLogged(*w.actor, "setPronePosture"));
    EXPECT_FALSE(behaviourLogged(*w.actor, "moveTo"));
  }
}

TEST(BaseAIBehaviours, CoverIsSoughtOnlyForATargetBetween3And21Away) {
  struct Case {
    const char* name;
    float enemyX;
    std::int32_t intelligence;
    float range;
    bool searched;
  };
  const Case cases[] = {
      {"10 away", 20.0f, 6, 20.0f, true},
      {"closer than 3", 12.9f, 6, 20.0f, false},
      {"3.1 away", 13.1f, 6, 20.0f, true},
      {"20.9 away", 30.9f, 6, 20.0f, true},
      {"farther than 21", 31.1f, 6, 20.0f, false},
      {"too dull", 20.0f, 3, 20.0f, false},
      {"a close-combat item", 20.0f, 6, 4.9f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BehaviourWorld w({c.enemyX, 0.0f, 10.0f});
    w.actor->attributes.stats[Stats::intelligence] = c.intelligence;
    handRangedWeapon(*w.actor, c.range);
    // The open map offers no cover: a search gives up after stopping.
    EXPECT_EQ(w.brain->startMoveCover(1.0f), 0.0f);
    EXPECT_EQ(behaviourLogged(*w.actor, "stopActions"), c.searched);
    EXPECT_FALSE(behaviourLogged(*w.actor, "moveTo"));
  }
  // No target worth it.
  BehaviourWorld none;
  none.actor->attributes.stats[Stats::intelligence] = 6;
  handRangedWeapon(*none.actor, 20.0f);
  none.group->nearestThreat = EntityHandle();
  EXPECT_EQ(none.brain->startMoveCover(1.0f), 0.0f);
  EXPECT_TRUE(none.actor->calls.empty());
}

TEST(BaseAIBehaviours, CoverFoundBetweenActorAndTargetIsWalkedTo) {
  BehaviourWorld w({30.0f, 0.0f, 10.0f});
  w.actor->attributes.stats[Stats::intelligence] = 6;
  handRangedWeapon(*w.actor, 20.0f);
  // A post 2 high at (16, 14), off the line of sight, inside the square
  // between the two (x 10..30, z 0..20), 14.6 from the target.
  w.block(MapBox{62, 0, 54, 66, 8, 58});
  w.brain->pathAttempts = 3;
  EXPECT_EQ(w.brain->startMoveCover(1.0f), 1.0f);
  // Behind the post's west face, seen from the target in the east, a
  // footprint radius (0.5) out.
  EXPECT_EQ(w.actor->movedTo, (Vec3{15.0f, 0.0f, 14.0f}));
  EXPECT_TRUE(w.actor->ran);
  EXPECT_EQ(w.actor->stopDistance, 0.5f);
  EXPECT_EQ(w.brain->pathAttempts, 4);
  EXPECT_EQ(w.actor->moveTolerance, 2.0f);
  ASSERT_FALSE(w.group->asked.empty());
  EXPECT_FALSE(w.group->asked.back().ignoreZone);

  // The Controller refuses the spot.
  BehaviourWorld r({30.0f, 0.0f, 10.0f});
  r.actor->attributes.stats[Stats::intelligence] = 6;
  handRangedWeapon(*r.actor, 20.0f);
  r.block(MapBox{62, 0, 54, 66, 8, 58});
  r.group->allowed = false;
  EXPECT_EQ(r.brain->startMoveCover(1.0f), 0.0f);
  EXPECT_FALSE(behaviourLogged(*r.actor, "moveTo"));
}

TEST(BaseAIBehaviours, CoverActGivesUpForALivingTargetOrOnArrival) {
  struct Case {
    const char* name;
    bool targetAlive;
    bool walking;
    float result;
  };
  const Case cases[] = {
      {"a living target: the move runs on", true, true, 0.0f},
      {"on the way", false, true, 1.0f},
      {"arrived", false, false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BehaviourWorld w;
    handRangedWeapon(*w.actor, 20.0f);
    w.enemy->alive = c.targetAlive;
    w.actor->walking = c.walking;
    w.brain->pathAttempts = 3;
    EXPECT_EQ(w.brain->actMoveCover(1.0f), c.result);
    EXPECT_FALSE(behaviourLogged(*w.actor, "stopActions"));
    EXPECT_EQ(w.brain->pathAttempts, c.result == 1.0f ? 0 : 3);
  }
}

TEST(BaseAIBehaviours, OnlyARepairRobotMendsItsSquadsFirstMember) {
  BehaviourWorld w;
  ReportCapture warnings;
  EXPECT_EQ(w.brain->startAssistHeal(1.0f), 0.0f);
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_NE(warnings.last().find("AI: Non reapir bot attempting to call assist heal"), std::string::npos);

  w.brain->nature = "RepairBot";
  BehaviourActor& mate = BehaviourActor::make(2, {12.0f, 0.0f, 10.0f});
  w.world.players[2].addMember(mate.handle);
  EXPECT_EQ(w.brain->startAssistHeal(1.0f), 1.0f);
  EXPECT_EQ(warnings.count(), 1u);
  // The squad's first member: the robot itself here.
  EXPECT_EQ(w.brain->currentTarget, w.actor->handle);

  struct Case {
    const char* name;
    float wound;
    bool busy;
    bool mends;
  };
  const Case cases[] = {
      {"unhurt", 0.0f, false, false},
      {"hurt", 0.2f, false, true},
      {"hurt but busy", 0.2f, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w.actor->commands.clear();
    w.actor->wound = c.wound;
    w.actor->idle = !c.busy;
    EXPECT_EQ(w.brain->actAssistHeal(1.0f), 1.0f);
    ASSERT_EQ(w.actor->commands.size(), c.mends ? 1u : 0u);
    if (c.mends) {
      const Command& command = w.actor->commands[0];
      EXPECT_EQ(command.opcode, 21);
      EXPECT_EQ(command.target, w.actor->handle);
      EXPECT_EQ(command.value(), static_cast<std::uint32_t>(Skills::indexOf("repair")));
    }
  }

  // The mate it chose dies, or leaves the World: no repair is ordered at
  // what is left.
  w.actor->idle = true;
  w.actor->commands.clear();
  mate.wound = 0.6f;
  mate.alive = false;
  w.brain->currentTarget = mate.handle;
  EXPECT_EQ(w.brain->actAssistHeal(1.0f), 1.0f);
  EXPECT_TRUE(w.actor->commands.empty());
  mate.alive = true;
  EXPECT_EQ(w.brain->actAssistHeal(1.0f), 1.0f);
  EXPECT_EQ(w.actor->commands.size(), 1u);
  w.actor->commands.clear();
  mate.destroy();
  EXPECT_EQ(w.brain->actAssistHeal(1.0f), 1.0f);
  EXPECT_TRUE(w.actor->commands.empty());
}

// The perception scans between thinks choose the Current Target afresh
// among the robot's enemies, or leave none: the robot goes on mending its
// squad, never a foe, and the scan's choice stays for the World to read.
TEST(BaseAIBehaviours, ARepairRobotMendsItsSquadWhateverTheScansChoose) {
  BehaviourWorld w;
  w.brain->nature = "RepairBot";
  w.actor->wound = 0.3f;
  w.enemy->wound = 0.5f;
  ASSERT_EQ(w.brain->startAssistHeal(1.0f), 1.0f);
  ASSERT_EQ(w.brain->currentTarget, w.actor->handle);

  struct Case {
    const char* name;
    bool enemyInSight;
  };
  const Case cases[] = {{"a scan that saw a foe", true}, {"a scan that saw nobody", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A foe that sneaks off rates nothing.
    w.enemy->hidden = !c.enemyInSight;
    w.brain->chooseTarget();
    const EntityHandle chosen = c.enemyInSight ? w.enemy->handle : EntityHandle();
    ASSERT_EQ(w.brain->currentTarget, chosen);
    w.actor->commands.clear();
    EXPECT_EQ(w.brain->actAssistHeal(1.0f), 1.0f);
    ASSERT_EQ(w.actor->commands.size(), 1u);
    EXPECT_EQ(w.actor->commands[0].target, w.actor->handle);
    EXPECT_EQ(w.brain->currentTarget, chosen);
  }
}

TEST(BaseAIBehaviours, ACorpseIsEatenOnceUntilAnInvestigationStarts) {
  BehaviourWorld w({60.0f, 0.0f, 10.0f});
  BehaviourActor& corpse = BehaviourActor::make(1, {14.0f, 0.0f, 10.0f});
  corpse.alive = false;
  w.group->corpse = corpse.handle;
  w.group->nearestThreat = EntityHandle();
  w.brain->itemTag = "Food";
  w.actor->posture = 1;

  EXPECT_EQ(w.brain->startEatCorpse(1.0f), 1.0f);
  EXPECT_EQ(w.group->corpseTags, std::vector<std::string>{"Food"});
  EXPECT_EQ(w.actor->calls.front(), "stopActions");
  EXPECT_EQ(w.actor->movedTo, corpse.position);
  // Both footprint radii (0.5 each) and one more.
  EXPECT_EQ(w.actor->stopDistance, 2.0f);
  EXPECT_EQ(w.actor->moveTolerance, 0.5f);
  EXPECT_TRUE(w.actor->ran);
  EXPECT_TRUE(behaviourLogged(*w.actor, "setStandPosture"));
  EXPECT_FALSE(w.group->asked.back().ignoreZone);

  // Arrived: it eats once and yields.
  w.actor->calls.clear();
  EXPECT_EQ(w.brain->actEatCorpse(1.0f), 0.0f);
  EXPECT_TRUE(behaviourLogged(*w.actor, "setSequence(Magiclow,)"));
  EXPECT_EQ(w.actor->lootedFrom, corpse.handle);
  EXPECT_TRUE(w.brain->examined);
  // Then it stays at the corpse, and a new start does not loot again.
  w.actor->calls.clear();
  EXPECT_EQ(w.brain->actEatCorpse(1.0f), 1.0f);
  EXPECT_EQ(w.brain->startEatCorpse(1.0f), 1.0f);
  w.actor->calls.clear();
  EXPECT_EQ(w.brain->actEatCorpse(1.0f), 1.0f);
  EXPECT_FALSE(behaviourLogged(*w.actor, "takeAll"));
  // An investigation forgets it.
  EXPECT_EQ(w.brain->startInvestigate(1.0f), 1.0f);
  EXPECT_FALSE(w.brain->examined);
  EXPECT_EQ(w.group->corpseTags.back(), "");
}

TEST(BaseAIBehaviours, EatingGivesWayToTheCorpseAndToDanger) {
  struct Case {
    const char* name;
    void (*set)(BehaviourWorld&, BehaviourActor& corpse);
    float result;
    bool restarts;  // a new walk to the corpse
    bool eats;
  };
  const Case cases[] = {
      {"hurt with a living enemy near",
       [](BehaviourWorld& w, BehaviourActor&) {
         w.group->nearestThreat = w.enemy->handle;
         w.actor->wound = 0.1f;
       },
       0.0f, false, false},
      {"unhurt with a living enemy near: eats on",
       [](BehaviourWorld& w, BehaviourActor&) { w.group->nearestThreat = w.enemy->handle; }, 0.0f, false,
       true},
      {"the corpse is gone", [](BehaviourWorld& w, BehaviourActor&) { w.group->corpse = EntityHandle(); },
       0.0f, false, false},
      {"another corpse",
       [](BehaviourWorld& w, BehaviourActor&) {
         BehaviourActor& other = BehaviourActor::make(1, {8.0f, 0.0f, 10.0f});
         other.alive = false;
         w.group->corpse = other.handle;
       },
       1.0f, true, false},
      {"out of reach",
       [](BehaviourWorld& w, BehaviourActor&) { w.actor->reachAnswer = ActionResult::failure(0x100); }, 1.0f,
       true, false},
      {"on the way", [](BehaviourWorld& w, BehaviourActor&) { w.actor->pathing = true; }, 1.0f, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BehaviourWorld w;
    BehaviourActor& corpse = BehaviourActor::make(1, {14.0f, 0.0f, 10.0f});
    corpse.alive = false;
    w.group->corpse = corpse.handle;
    w.group->nearestThreat = EntityHandle();
    w.brain->taskTarget = corpse.handle;
    c.set(w, corpse);
    EXPECT_EQ(w.brain->actEatCorpse(1.0f), c.result);
    EXPECT_EQ(behaviourLogged(*w.actor, "moveTo"), c.restarts);
    EXPECT_EQ(behaviourLogged(*w.actor, "takeAll"), c.eats);
  }
}

TEST(BaseAIBehaviours, ACorpseOutOfReachFromWhereTheWalkEndedIsGivenUp) {
  // The walk to the corpse ended short of it (no way there): the act asks
  // for the same walk from the same spot, which the move memory refuses.
  BehaviourWorld w;
  BehaviourActor& corpse = BehaviourActor::make(1, {14.0f, 0.0f, 10.0f});
  corpse.alive = false;
  w.group->corpse = corpse.handle;
  w.group->nearestThreat = EntityHandle();
  w.actor->reachAnswer = ActionResult::failure(0x100);
  EXPECT_EQ(w.brain->startEatCorpse(1.0f), 1.0f);
  EXPECT_TRUE(behaviourLogged(*w.actor, "moveTo"));
  w.actor->calls.clear();
  EXPECT_EQ(w.brain->actEatCorpse(1.0f), 0.0f);
  EXPECT_FALSE(behaviourLogged(*w.actor, "moveTo"));
  EXPECT_EQ(w.brain->repeatedMoves, 1);
  // From a new spot the walk is made again, and the behaviour goes on.
  w.actor->standAt({12.0f, 0.0f, 10.0f});
  EXPECT_EQ(w.brain->actEatCorpse(1.0f), 1.0f);
  EXPECT_TRUE(behaviourLogged(*w.actor, "moveTo"));
}

TEST(BaseAIBehaviours, ATrailWalkRefusedFromTheSameSpotEndsTheInvestigation) {
  // The walk along the trail came to nothing (no way there): the act asks
  // for the same walk from the same spot, which the move memory refuses.
  BehaviourWorld w;
  BehaviourActor& corpse = BehaviourActor::make(1, {14.0f, 0.0f, 10.0f});
  corpse.alive = false;
  corpse.attackDirection = {0.0f, 0.0f, 2.0f};
  w.group->corpse = corpse.handle;
  w.group->nearestThreat = EntityHandle();
  ASSERT_EQ(w.brain->startInvestigate(1.0f), 1.0f);
  w.brain->highestDesire = 0.5f;
  ASSERT_EQ(w.brain->actInvestigate(1.0f), 1.0f);  // examines
  w.actor->calls.clear();
  ASSERT_EQ(w.brain->actInvestigate(1.0f), 1.0f);  // sets off along the trail
  ASSERT_TRUE(behaviourLogged(*w.actor, "moveTo"));
  w.actor->calls.clear();
  EXPECT_EQ(w.brain->actInvestigate(1.0f), 0.0f);
  EXPECT_FALSE(behaviourLogged(*w.actor, "moveTo"));
  EXPECT_EQ(w.brain->repeatedMoves, 1);
  // From a new spot the walk is made again, and the investigation goes on.
  w.actor->standAt({12.0f, 0.0f, 10.0f});
  EXPECT_EQ(w.brain->actInvestigate(1.0f), 1.0f);
  EXPECT_TRUE(behaviourLogged(*w.actor, "moveTo"));
}

TEST(BaseAIBehaviours, ACorpseGoneSinceEndsTheInvestigation) {
  BehaviourWorld w;
  BehaviourActor& corpse = BehaviourActor::make(1, {14.0f, 0.0f, 10.0f});
  corpse.alive = false;
  corpse.attackDirection = {0.0f, 0.0f, 2.0f};
  w.group->corpse = corpse.handle;
  w.group->nearestThreat = EntityHandle();
  ASSERT_EQ(w.brain->startInvestigate(1.0f), 1.0f);
  w.brain->highestDesire = 0.5f;
  corpse.destroy();
  w.actor->calls.clear();
  EXPECT_EQ(w.brain->actInvestigate(1.0f), 0.0f);
  EXPECT_FALSE(w.brain->examined);
  EXPECT_FALSE(behaviourLogged(*w.actor, "setSequence(Magiclow,)"));
  EXPECT_FALSE(behaviourLogged(*w.actor, "moveTo"));
}

// An alarm box on the map that hears everyone.
class AlarmBox : public Entity {
 public:
  static AlarmBox& make(const Vec3& at) {
    auto* alarm = new AlarmBox;
    theWorld->allocateEntity(alarm);
    alarm->initDefaults();
    alarm->position = at;
    const auto x = static_cast<std::int32_t>(at.x * 4.0f);
    const auto z = static_cast<std::int32_t>(at.z * 4.0f);
    alarm->box = MapBox{x - 1, 0, z - 1, x + 1, 8, z + 1};
    theWorld->mapManager().updateObject(alarm, alarm->box);
    return *alarm;
  }
  bool isAlarm() override { return true; }
  bool canHear(EntityHandle) override { return true; }
};

TEST(BaseAIBehaviours, TrapsYieldAndTheAlarmCountsOnlyAFlawlessUse) {
  BehaviourWorld w;
  w.brain->currentTarget = w.enemy->handle;
  EXPECT_EQ(w.brain->startLayTrap(1.0f), 0.0f);
  EXPECT_FALSE(w.brain->currentTarget.isValid());
  w.brain->currentTarget = w.enemy->handle;
  EXPECT_EQ(w.brain->startDisarmTrap(1.0f), 0.0f);
  EXPECT_FALSE(w.brain->currentTarget.isValid());
  EXPECT_EQ(w.brain->actLayTrap(1.0f), 0.0f);
  EXPECT_EQ(w.brain->actDisarmTrap(1.0f), 0.0f);
  EXPECT_EQ(w.actor->calls, (std::vector<std::string>{"stopActions", "stopActions"}));

  // No alarm within hearing: nothing is done.
  w.actor->calls.clear();
  EXPECT_EQ(w.brain->startTriggerAlarm(1.0f), 0.0f);
  EXPECT_TRUE(w.actor->calls.empty());

  const AlarmBox& alarm = AlarmBox::make({20.0f, 0.0f, 14.0f});
  struct Case {
    std::int32_t flags;
    float result;
  };
  for (const Case c : {Case{0, 1.0f}, Case{0x020, 0.0f}, Case{0x001, 0.0f}}) {
    SCOPED_TRACE(c.flags);
    w.actor->calls.clear();
    w.actor->useAnswer = c.flags == 0 ? ActionResult::success() : ActionResult::failure(c.flags);
    EXPECT_EQ(w.brain->startTriggerAlarm(1.0f), c.result);
    EXPECT_EQ(w.actor->calls, (std::vector<std::string>{"stopActions", "useItemOn"}));
    EXPECT_EQ(w.actor->usedOn, alarm.handle);
  }
  EXPECT_EQ(w.brain->actTriggerAlarm(1.0f), 0.0f);
  w.actor->pathing = true;
  EXPECT_EQ(w.brain->actTriggerAlarm(1.0f), 1.0f);
  w.actor->pathing = false;
  w.actor->walking = true;
  EXPECT_EQ(w.brain->actTriggerAlarm(1.0f), 1.0f);
}

TEST(BaseAIBehaviours, AnInvestigationFollowsTheKillingBlowsDirection) {
  struct Case {
    const char* name;
    Vec3 direction;
    float highestDesire;
    bool enemy;
    float first;   // the examining act
    float second;  // the trail act
  };
  const Case cases[] = {
      {"follows the trail", {0.0f, 0.0f, 2.0f}, 0.5f, false, 1.0f, 1.0f},
      {"no direction to follow", {}, 0.5f, false, 1.0f, 0.0f},
      {"too far for a calm brain (4 > 0.05 x 50)", {0.0f, 0.0f, 2.0f}, 0.05f, false, 0.0f, 0.0f},
      {"a living enemy ends it", {0.0f, 0.0f, 2.0f}, 0.5f, true, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BehaviourWorld w;
    BehaviourActor& corpse = BehaviourActor::make(1, {14.0f, 0.0f, 10.0f});
    corpse.alive = false;
    corpse.attackDirection = c.direction;
    w.group->corpse = corpse.handle;
    if (!c.enemy) w.group->nearestThreat = EntityHandle();
    w.group->floorHeight = 0.5f;
    EXPECT_EQ(w.brain->startInvestigate(1.0f), 1.0f);
    EXPECT_FALSE(behaviourLogged(*w.actor, "stopActions"));
    EXPECT_EQ(w.actor->stopDistance, 2.0f);
    // It examines where it stands (the test does not walk it there).
    w.brain->highestDesire = c.highestDesire;
    w.actor->calls.clear();
    EXPECT_EQ(w.brain->actInvestigate(1.0f), c.first);
    EXPECT_EQ(behaviourLogged(*w.actor, "setSequence(Magiclow,)"), c.first == 1.0f);
    w.actor->calls.clear();
    EXPECT_EQ(w.brain->actInvestigate(1.0f), c.second);
    EXPECT_EQ(behaviourLogged(*w.actor, "moveTo"), c.second == 1.0f);
    if (c.second == 1.0f) {
      // 10 units along the blow from the actor, on the floor the
      // Controller finds; walked, within 3.
      EXPECT_EQ(w.actor->movedTo, (Vec3{10.0f, 0.5f, 20.0f}));
      EXPECT_FALSE(w.actor->ran);
      EXPECT_EQ(w.actor->stopDistance, 3.0f);
      EXPECT_EQ(w.actor->moveTolerance, 0.5f);
      EXPECT_FALSE(w.group->asked.back().ignoreZone);
    }
  }
}

}  // namespace
