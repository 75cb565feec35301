// The brain's think, step by step, with an actor whose answers the test
// sets: turns ended without a Controller or with a switched-off turret, the
// stuck actor's idle thinks, waking, the alert threshold, the schedule and
// its draws, the turn's end with overwatch, overwatch fire in its order,
// the game think and postLoad.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/math/random.h"
#include "game/entity/collectable/weapon.h"
#include "game/world/turn_group.h"
#include "game/world/world_handler.h"
#include "tests/game/entity/ai/brain_fixture.h"

namespace {

using namespace brain_test;

// The World's generator from seed 0 after n draws.
std::uint32_t seedAfter(int n) {
  Random r(0);
  for (int i = 0; i < n; ++i) r.draw();
  return r.seed();
}

bool called(const BrainActor& actor, const char* name) {
  return std::find(actor.calls.begin(), actor.calls.end(), name) != actor.calls.end();
}

// Turn-based play with the actor alone in the current turn group, its turn
// running.
void turnBased(BrainWorld& bw) {
  World& w = bw.world();
  w.turnMode = 1;
  w.turnGroups.emplace_back();
  w.turnGroups.back().addMember(bw.actor->handle);
  w.currentTurnGroup = 0;
}

// Every demeanour's start and act counted; act answers `acting`.
struct Counters {
  int starts = 0;
  int acts = 0;
};
void countBehaviours(BaseAI& brain, Counters& counters, float acting = 1.0f) {
  for (auto& line : brain.demeanours) {
    line->start = [&counters](BaseAI&, float) {
      ++counters.starts;
      return 1.0f;
    };
    line->act = [&counters, acting](BaseAI&, float) {
      ++counters.acts;
      return acting;
    };
  }
}

TEST(BaseAIThink, WithoutAControllerTheTurnEndsAndNothingActs) {
  for (const std::int32_t mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    BrainWorld bw;
    bw.brain->bindReactionTable();
    Counters counters;
    countBehaviours(*bw.brain, counters);
    if (mode != 0) turnBased(bw);
    bw.world().turnMode = mode;
    bw.world().tickTime = 5.0f;
    for (int i = 0; i < 3; ++i) {
      bw.actor->calls.clear();
      bw.actor->hasTurn = true;
      bw.brain->think();
      // Only turn-based play has a turn to end.
      EXPECT_EQ(called(*bw.actor, "onTurnEnd"), mode != 0);
      EXPECT_EQ(called(*bw.actor, "turnEnded"), mode != 0);
      bw.world().tickTime += 2.0f;
    }
    EXPECT_EQ(counters.starts, 0);
    EXPECT_EQ(counters.acts, 0);
    EXPECT_TRUE(bw.brain->currentDemeanour.isEmpty());
  }
}

TEST(BaseAIThink, ASwitchedOffTurretEndsItsTurnAtOnce) {
  struct Case {
    bool turret;
    bool activated;
    bool ends;
  };
  for (const Case& c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
    SCOPED_TRACE(testing::Message() << c.turret << c.activated);
    BrainWorld bw;
    bw.bindAndCommand();
    bw.group->priority = 6;
    Counters counters;
    countBehaviours(*bw.brain, counters);
    turnBased(bw);
    bw.actor->turret = c.turret;
    bw.actor->activated = c.activated;
    bw.world().tickTime = 5.0f;
    bw.brain->think();
    ASSERT_FALSE(bw.actor->calls.empty());
    EXPECT_EQ(bw.actor->calls.front(), "setOverwatch(0)");
    EXPECT_EQ(called(*bw.actor, "onTurnEnd"), c.ends);
    EXPECT_EQ(counters.acts, c.ends ? 0 : 1);
  }
}

TEST(BaseAIThink, ElevenThinksWithTheSameActionPointsEndTheTurn) {
  BrainWorld bw;
  bw.bindAndCommand();
  bw.group->priority = 6;
  turnBased(bw);
  // Busy, never idle: every think leaves readyForTurn set.
  bw.actor->idle = false;
  bw.world().tickTime = 5.0f;
  bw.brain->think();
  for (int i = 1; i <= 11; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(bw.brain->readyForTurn);
    bw.actor->calls.clear();
    bw.world().tickTime += 0.33f;
    bw.brain->think();
    EXPECT_EQ(called(*bw.actor, "onTurnEnd"), i == 11);
  }
  EXPECT_EQ(bw.brain->idleThinks, 0);

  // Points that change start the count again.
  bw.actor->calls.clear();
  bw.actor->actionPoints = 7.0f;
  bw.brain->think();
  EXPECT_FALSE(called(*bw.actor, "onTurnEnd"));
  EXPECT_EQ(bw.brain->idleThinks, 0);
  // With readyForTurn clear, one unchanged think ends the turn.
  bw.brain->readyForTurn = false;
  bw.brain->think();
  EXPECT_TRUE(called(*bw.actor, "onTurnEnd"));
}

TEST(BaseAIThink, ASleeperThatIsAlertedWakesAndEndsItsTurn) {
  BrainWorld bw;
  bw.bindAndCommand();
  Counters counters;
  countBehaviours(*bw.brain, counters);
  turnBased(bw);
  bw.brain->sleeping = true;
  bw.world().tickTime = 5.0f;
  // Not alerted: it sleeps on, its turn ended by the low priority.
  bw.brain->think();
  EXPECT_TRUE(bw.brain->sleeping);
  bw.group->priority = 6;
  bw.actor->calls.clear();
  bw.actor->actionPoints = 9.0f;
  bw.brain->think();
  EXPECT_TRUE(bw.brain->sleeping);
  EXPECT_FALSE(called(*bw.actor, "onTurnEnd"));

  bw.brain->highestDesire = 0.8f;
  bw.actor->actionPoints = 8.0f;
  bw.brain->think();
  EXPECT_FALSE(bw.brain->sleeping);
  EXPECT_TRUE(called(*bw.actor, "onTurnEnd"));
  EXPECT_EQ(counters.acts, 0);
  // It acts from the next think on.
  bw.actor->hasTurn = true;
  bw.actor->actionPoints = 7.0f;
  bw.brain->think();
  EXPECT_EQ(counters.acts, 1);
}

TEST(BaseAIThink, AlertedMeansAboveOneHalf) {
  BrainWorld bw;
  for (const auto& [desire, alerted] :
       {std::pair{0.5f, false}, {0.50001f, true}, {0.8f, true}, {0.2f, false}}) {
    bw.brain->highestDesire = desire;
    EXPECT_EQ(bw.brain->hasStrongDesire(), alerted) << desire;
  }
}

TEST(BaseAIThink, ReschedulesByAlertAndTurnMode) {
  struct Case {
    const char* name;
    std::int32_t mode;
    float desire;
    bool idle;
    float next;  // after tickTime 10
    int draws;
  };
  const float unit = Random::kUnit;
  const Case cases[] = {
      {"real time, alerted: no draw", 0, 0.8f, true, 10.5f, 0},
      {"real time, calm", 0, 0.2f, true, 10.0f + (38.0f * unit + 1.5f), 1},
      {"turn based, still busy", 1, 0.8f, false, 10.33f, 0},
      {"turn based, waiting for the actor", 2, 0.8f, true, 10.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BrainWorld bw;
    bw.bindAndCommand();
    bw.group->priority = 6;
    if (c.mode != 0) turnBased(bw);
    bw.world().turnMode = c.mode;
    bw.world().tickTime = 10.0f;
    bw.brain->nextPerceptionTime = 100.0f;
    bw.brain->highestDesire = c.desire;
    bw.actor->idle = c.idle;
    bw.world().random.setSeed(0);
    bw.brain->think();
    EXPECT_FLOAT_EQ(bw.brain->nextEngineThink(), c.next);
    EXPECT_EQ(bw.world().random.seed(), seedAfter(c.draws));
  }

  // The perception time: now + 2 + Random::range(0, 2), one draw; then the
  // scan's target choice draws once more (the attack is settled).
  BrainWorld bw;
  bw.bindAndCommand();
  bw.brain->highestDesire = 0.8f;
  bw.world().tickTime = 10.0f;
  bw.brain->nextPerceptionTime = 9.0f;
  bw.brain->think();
  EXPECT_FLOAT_EQ(bw.brain->nextPerceptionTime, 12.0f + 38.0f * unit * 2.0f);
  EXPECT_EQ(bw.world().random.seed(), seedAfter(2));
}

TEST(BaseAIThink, EndTurnPutsAnAlertedActorWithPointsToSpareOnOverwatch) {
  struct Case {
    std::int32_t mode;
    bool hasTurn;
    float desire;
    float fraction;
    bool ends;
    bool overwatch;
  };
  const Case cases[] = {
      {1, true, 0.8f, 1.5f, true, true},   {1, true, 0.8f, 1.0f, true, false},
      {1, true, 0.5f, 1.5f, true, false},  {1, false, 0.8f, 1.5f, false, false},
      {0, true, 0.8f, 1.5f, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << c.hasTurn << c.desire << " " << c.fraction);
    BrainWorld bw;
    if (c.mode != 0) turnBased(bw);
    bw.actor->hasTurn = c.hasTurn;
    bw.brain->highestDesire = c.desire;
    bw.actor->actionPointFraction = c.fraction;
    bw.brain->readyForTurn = false;
    bw.brain->idleThinks = 4;
    EXPECT_EQ(bw.brain->endTurn(), c.ends);
    if (!c.ends) {
      EXPECT_TRUE(bw.actor->calls.empty());
      EXPECT_FALSE(bw.brain->readyForTurn);
      continue;
    }
    std::vector<std::string> expected;
    if (c.overwatch) expected.push_back("setOverwatch(1)");
    expected.push_back("onTurnEnd");
    // The World's end of the member's turn follows.
    ASSERT_GE(bw.actor->calls.size(), expected.size() + 1);
    EXPECT_EQ(std::vector<std::string>(bw.actor->calls.begin(), bw.actor->calls.begin() + expected.size()),
              expected);
    EXPECT_TRUE(called(*bw.actor, "turnEnded"));
    EXPECT_TRUE(bw.brain->readyForTurn);
    EXPECT_EQ(bw.brain->idleThinks, 0);
  }
}

TEST(BaseAIThink, OverwatchFireStopsAtTheFirstFailedTest) {
  struct Case {
    const char* name;
    void (*spoil)(BrainWorld&, BrainActor& target, Weapon& weapon);
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"fires", [](BrainWorld&, BrainActor&, Weapon&) {}, {"attack"}},
      {"not on overwatch", [](BrainWorld& bw, BrainActor&, Weapon&) { bw.actor->overwatch = false; }, {}},
      {"points below a full turn",
       [](BrainWorld& bw, BrainActor&, Weapon&) { bw.actor->actionPointFraction = 0.99f; },
       {"setOverwatch(0)"}},
      {"no weapon in hand",
       [](BrainWorld& bw, BrainActor&, Weapon& w) {
         bw.actor->activeItem = EntityHandle();
         w.destroy();
       },
       {}},
      {"weapon not ready", [](BrainWorld&, BrainActor&, Weapon& w) { w.modes[0].ammoUsage = 3; }, {}},
      {"may not use it",
       [](BrainWorld& bw, BrainActor&, Weapon&) {
         bw.actor->equipAnswer = ActionResult::failure(0x001, "x");
       },
       {}},
      {"target dead", [](BrainWorld&, BrainActor& t, Weapon&) { t.alive = false; }, {}},
      {"target out of sight",
       [](BrainWorld& bw, BrainActor& t, Weapon&) {
         MapObject& wall = bw.walls.emplace_back();
         wall.box = MapBox{70, 0, 30, 74, 40, 50};
         wall.mapFlags = MapObjectCore::placedBit;
         bw.world().mapManager().fileInSubcells(&wall);
         (void)t;
       },
       {}},
      {"no chance to hit", [](BrainWorld&, BrainActor&, Weapon& w) { w.modes[0].maximumRange = 1.0f; }, {}},
      // Knocked out on overwatch: no target is even chosen (one in view
      // would be).
      {"knocked out",
       [](BrainWorld& bw, BrainActor& t, Weapon&) {
         bw.actor->unconscious = true;
         bw.brain->currentTarget = EntityHandle();
         bw.brain->visibleList = {t.handle};
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BrainWorld bw;
    bw.world().players[1].team = 1;
    bw.world().players[2].team = 2;
    bw.world().alignment[1][2] = bw.world().alignment[2][1] = -10;
    bw.actor->playerIndex = 2;
    BrainActor& target = BrainActor::make();
    target.playerIndex = 1;
    standAt(bw.world(), *bw.actor, {10.0f, 0.0f, 10.0f});
    standAt(bw.world(), target, {24.0f, 0.0f, 10.0f});
    Weapon& weapon = rangedWeapon(20.0f);
    bw.actor->activeItem = weapon.handle;
    bw.actor->overwatch = true;
    bw.brain->currentTarget = target.handle;
    c.spoil(bw, target, weapon);
    const std::uint32_t seed = bw.world().random.seed();
    bw.brain->overwatchFire();
    EXPECT_EQ(bw.actor->calls, c.calls);
    if (bw.actor->unconscious) {
      EXPECT_TRUE(bw.brain->currentTarget.isNull());
      EXPECT_EQ(bw.world().random.seed(), seed);
    }
    if (!c.calls.empty() && c.calls.back() == "attack") {
      EXPECT_EQ(bw.actor->attackedAt, target.handle);
      EXPECT_TRUE(bw.actor->attackLocation.isEmpty());
    }
  }
}

TEST(BaseAIThink, OutOfItsTurnTheBrainWatchesOnly) {
  BrainWorld bw;
  bw.bindAndCommand();
  Counters counters;
  countBehaviours(*bw.brain, counters);
  turnBased(bw);
  bw.actor->hasTurn = false;
  bw.actor->overwatch = true;
  bw.actor->actionPointFraction = 0.5f;
  bw.brain->lastActionPoints = 6.0f;
  bw.world().tickTime = 5.0f;
  bw.brain->think();
  // Overwatch fire ran (and gave up for want of points); nothing else.
  EXPECT_EQ(bw.actor->calls, std::vector<std::string>{"setOverwatch(0)"});
  EXPECT_EQ(bw.brain->lastActionPoints, 0.0f);
  EXPECT_EQ(counters.acts, 0);
}

// Records the floating texts the World shows.
class TextListener : public WorldHandler {
 public:
  void onEntityText(EntityHandle entity, const String& text, std::uint32_t) override {
    texts.emplace_back(entity, text);
  }
  std::vector<std::pair<EntityHandle, String>> texts;
};

TEST(BaseAIThink, TheGameThinkSpeaksAndComesBackFourToNineSecondsLater) {
  BrainWorld bw;
  TextListener listener;
  bw.world().worldHandler = &listener;
  bw.brain->sleeping = true;
  bw.world().gameTime = 100000;
  bw.brain->gameThink();
  // 4000 + 38 mod 5000.
  EXPECT_EQ(bw.brain->nextGameThink(), 100000 + 4038);
  EXPECT_EQ(bw.world().random.seed(), seedAfter(1));
  ASSERT_EQ(listener.texts.size(), 1u);
  EXPECT_EQ(listener.texts[0].first, bw.actor->handle);
  EXPECT_EQ(listener.texts[0].second, "ZZzzz");
  // The next one draws the next value: 4000 + 7719 mod 5000.
  bw.brain->gameThink();
  EXPECT_EQ(bw.brain->nextGameThink(), 100000 + 4000 + 2719);
  bw.world().worldHandler = nullptr;
}

TEST(BaseAIThink, PostLoadTakesTheFacingAndTheTactic) {
  struct Case {
    const char* tactic;
    std::int32_t index;
  };
  // Any other text, "hold" among them, leaves the index as it was (3).
  for (const Case& c : {Case{"Hold", 0}, Case{"Advance", 1}, Case{"Retreat", 2}, Case{"Flank", 3},
                        Case{"hold", 3}, Case{"Charge", 3}}) {
    SCOPED_TRACE(c.tactic);
    BrainWorld bw;
    bw.actor->orientation.setRow(2, Vec3{0.6f, 0.0f, 0.8f});
    bw.brain->tacticIndex = 3;
    bw.brain->tactic = c.tactic;
    bw.world().gameTime = 5000;
    bw.brain->postLoad();
    EXPECT_EQ(bw.brain->tacticIndex, c.index);
    EXPECT_EQ(bw.brain->homeFacing, (Vec3{0.6f, 0.0f, 0.8f}));
    EXPECT_EQ(bw.brain->nextGameThink(), 5000 + 4038);
  }
}

TEST(BaseAIThink, ADeadActorsBrainEndsTheTurnAndGoes) {
  BrainWorld bw;
  bw.bindAndCommand();
  turnBased(bw);
  bw.actor->alive = false;
  bw.brain->think();
  EXPECT_EQ(bw.brain->destroying, 1);
  EXPECT_TRUE(bw.brain->demeanours.empty());
}

TEST(BaseAIThink, WhatTheWorldAndTheActorAskOfTheBrain) {
  // wantsToAct: an actor alive and on the map, a Controller and a target,
  // and alerted or a squad moving with priority 6 or more.
  struct Case {
    const char* name;
    bool controller;
    bool target;
    bool onMap;
    float desire;
    std::int32_t priority;
    bool wants;
  };
  const Case cases[] = {
      {"alerted", true, true, true, 0.8f, 0, true},     {"keen squad", true, true, true, 0.2f, 6, true},
      {"calm", true, true, true, 0.5f, 5, false},       {"no Controller", false, true, true, 0.8f, 6, false},
      {"no target", true, false, true, 0.8f, 6, false}, {"off the map", true, true, false, 0.8f, 6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BrainWorld bw;
    BrainActor& enemy = BrainActor::make();
    if (c.controller) bw.brain->setController(bw.group->handle);
    if (c.target) bw.brain->currentTarget = enemy.handle;
    bw.actor->onMap = c.onMap;
    bw.brain->highestDesire = c.desire;
    bw.group->priority = c.priority;
    EXPECT_EQ(bw.brain->wantsToAct(), c.wants);
    bw.actor->onMap = true;
    enemy.destroy();
  }

  BrainWorld bw;
  BrainActor& enemy = BrainActor::make();
  // isInactive: the target is not alive, or it is and the actor is not.
  EXPECT_TRUE(bw.brain->isInactive());
  bw.brain->currentTarget = enemy.handle;
  EXPECT_FALSE(bw.brain->isInactive());
  enemy.alive = false;
  EXPECT_TRUE(bw.brain->isInactive());
  enemy.alive = true;
  bw.actor->alive = false;
  EXPECT_TRUE(bw.brain->isInactive());
  bw.actor->alive = true;

  // A stale target no longer counts.
  enemy.destroy();
  bw.brain->setController(bw.group->handle);
  bw.brain->highestDesire = 0.8f;
  EXPECT_FALSE(bw.brain->wantsToAct());

  // reactToSneak stops the actor only when alerted.
  bw.brain->highestDesire = 0.5f;
  bw.brain->reactToSneak();
  EXPECT_TRUE(bw.actor->calls.empty());
  bw.brain->highestDesire = 0.6f;
  bw.brain->reactToSneak();
  EXPECT_EQ(bw.actor->calls, std::vector<std::string>{"stopActions"});

  // The waits, the taunts, overwatch and the sleep flag.
  bw.world().tickTime = 42.0f;
  bw.brain->setNextDecisionTime(50.0f);
  EXPECT_EQ(bw.brain->waitUntil, 50.0f);
  bw.brain->decideNow();
  EXPECT_EQ(bw.brain->waitUntil, 42.0f);
  EXPECT_EQ(bw.brain->getTauntSet(), "Racial");
  bw.actor->overwatch = true;
  EXPECT_TRUE(bw.brain->isOnOverwatch());
  bw.brain->setSleeping(true);
  EXPECT_TRUE(bw.actor->isSleeping());
  EXPECT_EQ(bw.brain->getNature(), "Default");
  bw.brain->setNature("Looter");
  EXPECT_EQ(bw.brain->getNature(), "Looter");
  EXPECT_EQ(bw.brain->getInternalName(), "BaseAI");
  // The first think 1.5 s after the creation, "Last Think" the creation.
  EXPECT_FLOAT_EQ(bw.brain->lastThink, 0.0001f);
  EXPECT_FLOAT_EQ(bw.brain->nextEngineThink(), 0.0001f + 1.5f);
}

}  // namespace

// A damaged file may link a brain to itself or to another brain: asked for
// overwatch, a brain asks the entity it drives, which must not pass the
// question back round the ring.
TEST(BaseAIThink, ABrainLinkedToABrainIsOnNoOverwatch) {
  BrainWorld bw;
  bw.brain->attached = bw.brain->handle;
  EXPECT_FALSE(bw.brain->isOnOverwatch());
  BaseAI* other = BaseAI::createInWorld();
  bw.brain->attached = other->handle;
  other->attached = bw.brain->handle;
  EXPECT_FALSE(bw.brain->isOnOverwatch());
  EXPECT_FALSE(other->isOnOverwatch());
  // Its own actor still answers.
  bw.brain->attached = bw.actor->handle;
  bw.actor->overwatch = true;
  EXPECT_TRUE(bw.brain->isOnOverwatch());
}
