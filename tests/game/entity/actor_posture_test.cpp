// Postures and animation: the sequence an action plays (posture, action,
// item type, mode animation, and the shorter names in their order), what a
// dead actor, a crouching runner, a manipulation and a turret play, the
// posture changes with their boxes and attribute modifiers, getting up,
// the sprite a race is drawn with, and what follows the end of a sequence.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "game/core/tables.h"
#include "game/entity/actor/actor_names.h"
#include "game/entity/collectable/armour.h"
#include "game/entity/collectable/trap.h"
#include "tests/game/entity/actor_fixture.h"
#include "tests/game/world/world_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

using namespace actor_test;

// Steps the running sequence until the action changes (or n steps).
void stepUntilActionChanges(Actor& actor, int n = 20) {
  const String action = actor.currentAction;
  const String posture = actor.posture;
  for (int i = 0; i < n && actor.currentAction == action && actor.posture == posture; ++i)
    actor.stepSequence();
}

bool sameModifiers(const Attributes& a, const Attributes& b) {
  return a.stats == b.stats && a.skills.values == b.skills.values && a.derived == b.derived;
}

TEST(ActorPosture, RunningCrouchedOrProneIsAWalk) {
  struct Case {
    const char* posture;
    const char* sequence;
    const char* action;
    std::uint8_t running;
  };
  const Case cases[] = {{"Stand", "StandRun", "Run", 1},
                        {"Crouch", "CrouchWalk", "Walk", 0},
                        {"Prone", "ProneWalk", "Walk", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.posture);
    ActorWorld w;
    TestActor& actor = w.actor();
    actor.posture = c.posture;
    actor.setSequence("Run", "");
    EXPECT_EQ(actor.sequenceName, c.sequence);
    EXPECT_EQ(actor.currentAction, c.action);
    EXPECT_EQ(actor.running, c.running);
  }
}

TEST(ActorPosture, ADeadActorKeepsItsDeath) {
  ActorWorld w;
  TestActor& actor = w.actor();
  actor.setSequence("Death", "");
  EXPECT_EQ(actor.posture, "Death");
  EXPECT_EQ(actor.sequenceName, "Death");
  EXPECT_FALSE(actor.isAlive());
  for (const char* action : {"Walk", "Stand", "Breathe", ""}) {
    actor.setSequence(action, "");
    EXPECT_EQ(actor.sequenceName, "Death");
    EXPECT_EQ(actor.currentAction, "");
    EXPECT_EQ(actor.posture, "Death");
  }
}

TEST(ActorPosture, StandToProneTakesTwoStepsWithTheirModifiersAndBoxes) {
  ActorWorld w;
  TestActor& actor = w.actor();
  Attributes crouch, prone;
  Tables::crouchModifiers(crouch);
  Tables::proneModifiers(prone);
  const std::int32_t y0 = actor.box.y0;

  // As the Prone command does: the stance chosen, then the change.
  actor.selectedStance = 2;
  actor.setStance("Prone");
  EXPECT_EQ(actor.sequenceName, "StandCrouch");
  EXPECT_EQ(actor.posture, "Crouch");
  EXPECT_EQ(actor.currentAction, "Crouch");
  EXPECT_EQ(actor.wantedStance, 2);
  EXPECT_TRUE(sameModifiers(actor.attributes.modifiers, crouch));
  EXPECT_EQ(actor.box.y1 - y0, 4);

  // The first step's sequence ends: the second step follows.
  stepUntilActionChanges(actor);
  EXPECT_EQ(actor.sequenceName, "CrouchProne");
  EXPECT_EQ(actor.posture, "Prone");
  EXPECT_TRUE(sameModifiers(actor.attributes.modifiers, prone));
  EXPECT_EQ(actor.box.y1 - y0, 2);

  // Then the actor lies idle.
  stepUntilActionChanges(actor);
  EXPECT_EQ(actor.posture, "Prone");
  EXPECT_EQ(actor.sequenceName, "ProneBreathe");

  // And back up, the prone modifiers taken off again step by step.
  actor.selectedStance = 0;
  actor.setStance("Stand");
  EXPECT_EQ(actor.sequenceName, "ProneCrouch");
  EXPECT_TRUE(sameModifiers(actor.attributes.modifiers, crouch));
  stepUntilActionChanges(actor);
  EXPECT_EQ(actor.sequenceName, "CrouchStand");
  EXPECT_TRUE(sameModifiers(actor.attributes.modifiers, Attributes()));
  EXPECT_EQ(actor.box.y1 - y0, 8);
}

TEST(ActorPosture, AStepWhoseBoxDoesNotFitIsDropped) {
  ActorWorld w;
  TestActor& actor = w.actor();
  actor.fits = false;
  actor.setStance("Crouch");
  EXPECT_EQ(actor.posture, "Stand");
  EXPECT_TRUE(sameModifiers(actor.attributes.modifiers, Attributes()));
  EXPECT_EQ(actor.wantedStance, 1);
}

// The second step of a change across two finds its box no longer fits
// (something came to lie beside the actor while it crouched): the step is
// dropped and the actor rests in the posture it reached, free to act,
// rather than holding the first step's action for ever.
TEST(ActorPosture, ASecondStepThatNoLongerFitsLeavesTheActorIdle) {
  struct Case {
    const char* from;
    const char* to;
    std::int32_t selected;
  };
  const Case cases[] = {{"Stand", "Prone", 2}, {"Prone", "Stand", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    ActorWorld w;
    TestActor& actor = w.actor();
    if (std::string(c.from) == "Prone") {
      actor.selectedStance = 2;
      actor.setStance("Prone");
      for (int i = 0; i < 40 && actor.currentAction != "Breathe"; ++i) actor.stepSequence();
      ASSERT_EQ(actor.posture, "Prone");
    }
    actor.selectedStance = c.selected;
    actor.setStance(c.to);
    ASSERT_EQ(actor.posture, "Crouch");
    actor.fits = false;
    for (int i = 0; i < 10; ++i) actor.stepSequence();
    EXPECT_EQ(actor.posture, "Crouch");
    EXPECT_TRUE(actor.isIdleAction()) << actor.currentAction;
    EXPECT_TRUE(actor.canAct());
  }
}

// A step that cannot be taken costs nothing: in turns, an actor crouched
// under something too low to stand up keeps its points, and its chosen
// stance goes back to the crouch, so that it does not try again at the end
// of every animation until its points are gone.
TEST(ActorPosture, InTurnsAStepWhoseBoxDoesNotFitIsNotPaidFor) {
  ActorWorld w;
  TestActor& actor = w.actor();
  actor.selectedStance = 1;
  actor.setStance("Crouch");
  stepUntilActionChanges(actor);
  ASSERT_EQ(actor.posture, "Crouch");
  holdTurnMode(w.world(), 1);
  ASSERT_EQ(Tables::getActionCost("stance", actor.handle), 2);

  actor.fits = false;
  actor.selectedStance = 0;
  actor.status.actionPoints = 10.0f;
  EXPECT_EQ(actor.changePosture("Stand").flags, 0);
  EXPECT_EQ(actor.posture, "Crouch");
  EXPECT_EQ(actor.status.actionPoints, 10.0f);
  EXPECT_EQ(actor.selectedStance, 1);

  // Where it fits, the step is paid as before.
  actor.fits = true;
  EXPECT_EQ(actor.changePosture("Stand").flags, 0);
  EXPECT_EQ(actor.posture, "Stand");
  EXPECT_EQ(actor.status.actionPoints, 8.0f);
}

// In turns, standing up from prone under a roof too low to stand goes as
// far as the crouch, and only that step is paid: the step that cannot be
// taken costs nothing.
TEST(ActorPosture, InTurnsAChangeAcrossTwoStepsPaysOnlyForTheStepThatFits) {
  ActorWorld w;
  TestActor& actor = w.actor();
  actor.selectedStance = 2;
  actor.setStance("Prone");
  for (int i = 0; i < 40 && actor.currentAction != "Breathe"; ++i) actor.stepSequence();
  ASSERT_EQ(actor.posture, "Prone");
  holdTurnMode(w.world(), 1);
  ASSERT_EQ(Tables::getActionCost("stance", actor.handle), 2);

  actor.standFits = false;
  actor.selectedStance = 0;
  actor.status.actionPoints = 10.0f;
  EXPECT_EQ(actor.changePosture("Stand").flags, 0);
  EXPECT_EQ(actor.posture, "Crouch");
  EXPECT_EQ(actor.status.actionPoints, 8.0f);
  for (int i = 0; i < 10; ++i) actor.stepSequence();
  EXPECT_EQ(actor.posture, "Crouch");
  EXPECT_EQ(actor.status.actionPoints, 8.0f);
  EXPECT_TRUE(actor.isIdleAction()) << actor.currentAction;
}

TEST(ActorPosture, TheBoxesAreFiveNinthsAndTwoNinthsOfTheStandingHeight) {
  ActorWorld w;
  TestActor& actor = w.actor();
  for (std::int32_t height = 1; height <= 30; ++height) {
    SCOPED_TRACE(height);
    actor.standHeight = height;
    // Rounded half up, from the exact fractions (no height lands on a half).
    const std::int32_t crouching = (10 * height + 9) / 18;
    const std::int32_t lying = (4 * height + 9) / 18;
    for (const auto& [posture, want] : {std::pair{"Stand", height}, std::pair{"Crouch", crouching},
                                        std::pair{"Prone", lying}, std::pair{"Death", lying}}) {
      actor.posture = posture;
      actor.updatePostureBox(false);
      EXPECT_EQ(actor.box.y1 - actor.box.y0, want) << posture;
    }
    actor.posture = "Stand";
    actor.updatePostureBox(true);
    EXPECT_EQ(actor.box.y1 - actor.box.y0, lying);
  }
  actor.standHeight = 8;
  actor.posture = "Crouch";
  actor.updatePostureBox(false);
  EXPECT_EQ(actor.box.y1 - actor.box.y0, 4);
  actor.posture = "Prone";
  actor.updatePostureBox(false);
  EXPECT_EQ(actor.box.y1 - actor.box.y0, 2);
  // Half the width and depth back from the position.
  EXPECT_FLOAT_EQ(actor.anchor.x, -2 * 0.125f);
  EXPECT_FLOAT_EQ(actor.anchor.z, -2 * 0.125f);
}

TEST(ActorPosture, AManipulationGoesLowForABodyOrALowThing) {
  struct Case {
    const char* what;
    const char* sequence;
  };
  const Case cases[] = {{"a corpse", "StandMagiclow"},
                        {"a tall target", "StandMagichigh"},
                        {"a low target", "StandMagiclow"},
                        {"a short pending target", "StandMagiclow"},
                        {"a tall target and a short pending one", "StandMagiclow"},
                        {"a trap on a tall target", "StandMagiclow"},
                        {"nothing", "StandMagichigh"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ActorWorld w;
    TestActor& actor = w.actor();
    TestActor& other = w.actor(Vec3{11.0f, 0.0f, 10.0f});
    const std::string what = c.what;
    if (what == "a corpse") {
      other.makeDead = 1;
      actor.useTarget = other.handle;
    } else if (what == "a tall target") {
      actor.useTarget = other.handle;
    } else if (what == "a low target") {
      other.box.y1 = other.box.y0 + 4;
      actor.useTarget = other.handle;
    } else if (what == "a short pending target") {
      other.box.y1 = other.box.y0 + 4;
      actor.pendingTarget = other.handle;
    } else if (what == "a tall target and a short pending one") {
      // A tall use target does not decide: the next rule still can.
      TestActor& low = w.actor(Vec3{12.0f, 0.0f, 10.0f});
      low.box.y1 = low.box.y0 + 4;
      actor.useTarget = other.handle;
      actor.pendingTarget = low.handle;
    } else if (what == "a trap on a tall target") {
      actor.useTarget = other.handle;
      actor.useItem = Trap::classType.create(true)->handle;
    }
    actor.setSequence("Magic", "");
    EXPECT_EQ(actor.sequenceName, c.sequence);
    EXPECT_EQ(actor.currentAction, "Magic");
  }
}

TEST(ActorPosture, KnockedOutForGoodItNeverGetsUp) {
  struct Case {
    const char* what;
    std::uint8_t unconscious;
    float time;
    bool getsUp;
  };
  // Waking is the action points' refill; lying awake it gets up as soon as
  // it can pay, unless it is to stay down until woken.
  const Case cases[] = {{"down for good", 1, -1.0f, false},
                        {"down for good, the flag cleared", 0, -1.0f, false},
                        {"unconscious", 1, 3.0f, false},
                        {"awake", 0, 0.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ActorWorld w;
    TestActor& actor = w.actor();
    actor.currentAction = "Fallenback";
    actor.unconscious = c.unconscious;
    actor.unconsciousTime = c.time;
    // Each end of the lying sequence asks again.
    for (int i = 0; i < (c.getsUp ? 1 : 3); ++i) actor.chooseNextAction();
    if (!c.getsUp) {
      EXPECT_EQ(actor.currentAction, "Fallenback");
      EXPECT_EQ(actor.unconscious, c.unconscious);
      EXPECT_FLOAT_EQ(actor.status.actionPoints, 10.0f);
    } else {
      EXPECT_EQ(actor.currentAction, "Getupback");
      EXPECT_EQ(actor.sequenceName, "StandGetupback");
      // "getup" paid.
      EXPECT_FLOAT_EQ(actor.status.actionPoints, 10.0f - 2.0f);
    }
  }
}

TEST(ActorPosture, AFallEndsInGettingUpOrLying) {
  for (bool awake : {true, false}) {
    ActorWorld w;
    TestActor& actor = w.actor();
    if (!awake) actor.unconscious = 1;
    actor.setSequence("Fallforward", "");
    actor.chooseNextAction();
    EXPECT_EQ(actor.currentAction, awake ? "Getupforward" : "Fallenforward");
  }
}

TEST(ActorPosture, TheSequenceNameFallsBackThroughItsShorterForms) {
  const char* const full[] = {"StandAttackRifleBurst", "StandAttackRifle", "StandAttackBurst", "StandAttack"};
  for (int missing = 0; missing <= 4; ++missing) {
    SCOPED_TRACE(missing);
    std::vector<SequenceLayout> layouts = {{"default"}, {"Stand"}, {"StandRifleBurst"}};
    for (int i = missing; i < 4; ++i) layouts.push_back({full[i]});
    ActorWorld w(layouts);
    TestActor& actor = w.actor();
    actor.displayName = "Kez";
    Weapon& rifle = w.weapon("Rifle", 20.0f);
    rifle.modes[0].animationName = "Burst";
    actor.handSlots[Actor::hand1Slot].item = rifle.handle;
    ReportCapture warnings;
    actor.setSequence("Attack", "");
    if (missing < 4) {
      EXPECT_EQ(actor.sequenceName, full[missing]);
      EXPECT_EQ(actor.currentAction, "Attack");
      EXPECT_TRUE(warnings.empty());
    } else {
      // None: reported, and the actor stands with its item.
      ASSERT_FALSE(warnings.empty());
      EXPECT_NE(warnings.texts()[0].find("Actor: Kez: Sequence:StandAttackRifleBurst could not be set for "
                                         "entity:Kez"),
                std::string::npos);
      EXPECT_EQ(actor.sequenceName, "StandRifleBurst");
      EXPECT_EQ(actor.currentAction, "");
    }
  }
  // Without an item the item type is empty.
  ActorWorld w({{"default"}, {"Stand"}, {"StandAttack"}, {"StandAttackRifle"}});
  TestActor& actor = w.actor();
  actor.setSequence("Attack", "");
  EXPECT_EQ(actor.sequenceName, "StandAttack");
}

TEST(ActorPosture, ATurretWithoutTheSequenceGoesStraightToItsEnd) {
  for (std::uint8_t armed : {0, 1}) {
    SCOPED_TRACE(armed);
    ActorWorld w({{"default"}, {"Stand"}, {"StandArmed"}, {"StandUnarmed"}});
    TestActor& turret = w.actor();
    turret.itemType = "GunTurret01";
    turret.turretArmed = armed;
    ReportCapture warnings;
    turret.setSequence("Fire", "");
    EXPECT_EQ(turret.currentAction, armed ? "Armed" : "Unarmed");
    EXPECT_EQ(turret.sequenceName, armed ? "StandArmed" : "StandUnarmed");
  }
}

TEST(ActorPosture, SequencesThatEndAtOnceDoNotRecurseWithoutEnd) {
  // Every sequence has no frame: each end starts another that ends at once.
  std::vector<SequenceLayout> layouts;
  for (SequenceLayout layout : standardSequences()) {
    layout.steps.clear();
    layouts.push_back(layout);
  }
  layouts.push_back({"StandArmed", {}});
  layouts.push_back({"StandUnarmed", {}});
  ActorWorld w(layouts);
  ReportCapture warnings;
  TestActor& actor = w.actor();
  actor.setSequence("", "");
  actor.chooseNextAction();
  // A turret without any sequence at all.
  TestActor& turret = w.actor(Vec3{20.0f, 0.0f, 20.0f});
  turret.itemType = "GunTurret02";
  turret.setSequence("Fire", "");
  EXPECT_EQ(actor.sequenceEndDepth, 0);
  EXPECT_EQ(turret.sequenceEndDepth, 0);
  // Looked at again later.
  EXPECT_GT(turret.nextEngineThink(), 0.0f);
}

// A sprite set without any death sequence: the action running at the kill
// (a walk that loops for ever) does not go on in the dead actor's place;
// its death ends at the next step and the actor is a corpse.
TEST(ActorPosture, ADeathTheSpriteCannotShowEndsAtTheNextStep) {
  std::vector<SequenceLayout> layouts;
  for (SequenceLayout layout : standardSequences()) {
    if (layout.name == "Death") continue;
    if (layout.name == "StandWalk") layout.steps = {0, 1, -4};
    layouts.push_back(layout);
  }
  ActorWorld w(layouts);
  ReportCapture reports;
  TestActor& actor = w.actor();
  actor.setSequence("Walk", "");
  ASSERT_EQ(actor.sequenceName, "StandWalk");
  actor.stepSequence();
  actor.setSequence("Death", "Explode");
  EXPECT_EQ(actor.posture, "Death");
  for (int i = 0; i < 5; ++i) actor.stepSequence();
  EXPECT_EQ(actor.deathFinished, 1);
  EXPECT_EQ(actor.makeDead, 1);
}

// Transitions of no frames end inside their own start: what follows (the
// second step, the return to the chosen stance) must find the actor in its
// new posture, or it takes the step again, its modifiers with it.
TEST(ActorPosture, PostureStepsOfNoFramesTakeEachStepOnce) {
  struct Case {
    const char* to;
    std::int32_t selected;
    std::int32_t height;
  };
  const Case cases[] = {{"Crouch", 1, 4}, {"Prone", 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    std::vector<SequenceLayout> layouts;
    for (SequenceLayout layout : standardSequences()) {
      if (layout.name == "StandCrouch" || layout.name == "CrouchProne") layout.steps.clear();
      layouts.push_back(layout);
    }
    ActorWorld w(layouts);
    TestActor& actor = w.actor();
    const std::int32_t y0 = actor.box.y0;
    actor.selectedStance = c.selected;
    actor.setStance(c.to);
    EXPECT_EQ(actor.posture, c.to);
    Attributes expected;
    if (c.selected == 1) {
      Tables::crouchModifiers(expected);
    } else {
      Tables::proneModifiers(expected);
    }
    EXPECT_TRUE(sameModifiers(actor.attributes.modifiers, expected));
    EXPECT_EQ(actor.box.y1 - y0, c.height);
    EXPECT_EQ(actor.sequenceName, (std::string(c.to) + "Breathe").c_str());
  }
}

// Transitions of no frames again: a change whose end already finds what
// comes next (a stance chosen with it, a return to the stance chosen
// before) ends with the posture, its modifiers and its box agreeing, and
// an ordered change is not undone by the return to the stance it replaces.
TEST(ActorPosture, PostureStepsOfNoFramesEndInTheRightPostureAndBox) {
  struct Case {
    const char* name;
    const char* from;
    std::int32_t selectedBefore;
    void (*change)(Actor&);
    const char* posture;
    std::int32_t height;
    std::int32_t selectedAfter;
  };
  const Case cases[] = {
      // A computer-run actor lies down or stands up, choosing the stance.
      {"lie down", "Stand", 0, [](Actor& a) { a.setPronePosture(true); }, "Prone", 2, 2},
      {"stand up", "Crouch", 1, [](Actor& a) { a.setStandPosture(true); }, "Stand", 8, 0},
      // Standing up while the crouch stays chosen: back to it at once.
      {"stand, crouch chosen", "Crouch", 1, [](Actor& a) { a.setStance("Stand"); }, "Crouch", 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SequenceLayout> layouts;
    for (SequenceLayout layout : standardSequences()) {
      if (layout.name == "StandCrouch" || layout.name == "CrouchProne" || layout.name == "ProneCrouch" ||
          layout.name == "CrouchStand")
        layout.steps.clear();
      layouts.push_back(layout);
    }
    ActorWorld w(layouts);
    TestActor& actor = w.actor();
    const std::int32_t y0 = actor.box.y0;
    actor.selectedStance = c.selectedBefore;
    actor.setStance(c.from);
    ASSERT_EQ(actor.posture, c.from);
    c.change(actor);
    EXPECT_EQ(actor.posture, c.posture);
    EXPECT_EQ(actor.selectedStance, c.selectedAfter);
    EXPECT_EQ(actor.box.y1 - y0, c.height);
    Attributes expected;
    if (std::string(c.posture) == "Crouch") Tables::crouchModifiers(expected);
    if (std::string(c.posture) == "Prone") Tables::proneModifiers(expected);
    EXPECT_TRUE(sameModifiers(actor.attributes.modifiers, expected));
  }
}

// A sprite set without falls: the knock-down plays nothing and the actor
// goes on in its posture, so it keeps the posture's box, not a lying one
// that nothing would ever raise again.
TEST(ActorPosture, AKnockDownTheSpriteCannotShowKeepsThePosturesBox) {
  std::vector<SequenceLayout> layouts;
  for (SequenceLayout layout : standardSequences())
    if (layout.name.find("Fall") == std::string::npos) layouts.push_back(layout);
  ActorWorld w(layouts);
  ReportCapture reports;
  TestActor& actor = w.actor();
  const std::int32_t y0 = actor.box.y0;
  actor.knockDown(Vec3{0.0f, 0.0f, 1.0f}, 0, false, true);
  EXPECT_FALSE(actor.isFallen());
  EXPECT_EQ(actor.box.y1 - y0, 8);
  for (int i = 0; i < 5; ++i) actor.stepSequence();
  EXPECT_EQ(actor.posture, "Stand");
  EXPECT_EQ(actor.box.y1 - y0, 8);
}

TEST(ActorPosture, ASpriteTheRaceCannotHaveIsReportedOnceAndTheOldOneStays) {
  ActorWorld w;
  TestActor& actor = w.actor();
  ASSERT_EQ(actor.spriteName, "sprites/characters/TribalMale.spr");
  ReportCapture warnings;
  EXPECT_TRUE(actor.setSprite("sprites/none.spr"));
  EXPECT_EQ(actor.spriteName, "sprites/characters/TribalMale.spr");
  ASSERT_EQ(w.listener.worldLines.size(), 1u);
  EXPECT_EQ(w.listener.worldLines[0],
            "The sprite selected for Unnamed Actor is not set by race: sprites/none.spr");
  // The race's own sprite ("") is the one it has: nothing to say.
  EXPECT_TRUE(actor.setSprite(""));
  EXPECT_EQ(w.listener.worldLines.size(), 1u);
  // A sprite asked for again that failed before is not reported again.
  actor.spriteName = "sprites/none.spr";
  EXPECT_FALSE(actor.setSprite("sprites/none.spr"));
  EXPECT_EQ(w.listener.worldLines.size(), 1u);
}

// Armour the race has no sprite set for is worn in the sprite the actor
// had, with the message above. That sprite came back at its full height:
// an actor crouching or lying stood tall in every search (seen over its
// cover, stuck in the low roof it had crawled under) until its next
// posture change. It keeps its posture's box.
TEST(ActorPosture, ArmourTheRaceHasNoSpriteForLeavesThePosturesBox) {
  struct Case {
    const char* what;
    std::function<void(TestActor&)> pose;
    std::int32_t height;
  };
  const auto lower = [](TestActor& actor, std::int32_t stance) {
    actor.selectedStance = stance;
    actor.setStance(stance == 1 ? "Crouch" : "Prone");
    for (int i = 0; i < 40 && actor.currentAction != "Breathe"; ++i) actor.stepSequence();
  };
  const Case cases[] = {
      {"standing", [](TestActor&) {}, 8},
      {"crouching", [&](TestActor& actor) { lower(actor, 1); }, 4},
      {"prone", [&](TestActor& actor) { lower(actor, 2); }, 2},
      {"knocked down", [](TestActor& actor) { actor.knockDown(Vec3{0.0f, 0.0f, 1.0f}, 5, true, true); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ActorWorld w;
    TestActor& actor = w.actor();
    const std::int32_t y0 = actor.box.y0;
    c.pose(actor);
    ASSERT_EQ(actor.box.y1 - y0, c.height);
    const String posture = actor.posture;
    auto& armour = *static_cast<Armour*>(Armour::classType.create(true));
    armour.itemType = "Metal";
    actor.handSlots[Actor::armourSlot].item = armour.handle;
    armour.onEquip(actor.handle, Actor::armourSlot);
    ASSERT_EQ(w.listener.worldLines.size(), 1u);
    EXPECT_EQ(actor.spriteName, "sprites/characters/TribalMale.spr");
    EXPECT_EQ(actor.posture, posture);
    EXPECT_EQ(actor.box.y1 - y0, c.height);
    EXPECT_EQ(actor.standHeight, 8);
  }
}

// An actor far out where the cell numbers end (a damaged saved game) keeps
// its posture's box held at the last cell: the box's far side must not wrap
// round to the other end of the range.
TEST(ActorPosture, APostureBoxAtTheEndOfTheCellRangeStaysThere) {
  ActorWorld w;
  TestActor& actor = w.actor(Vec3{10.0f, 1e30f, 10.0f});
  for (const char* posture : {"Stand", "Crouch", "Prone"}) {
    SCOPED_TRACE(posture);
    actor.posture = posture;
    actor.updatePostureBox(false);
    EXPECT_EQ(actor.box.y0, INT32_MAX);
    EXPECT_EQ(actor.box.y1, INT32_MAX);
  }
  ASSERT_TRUE(actor.setSprite(""));
  EXPECT_EQ(actor.box.y1, INT32_MAX);
}

TEST(ActorPosture, TheSpriteSetsTheStandingHeightAndThePosturesBox) {
  ActorWorld w;
  TestActor& actor = w.actor();
  actor.posture = "Crouch";
  ASSERT_TRUE(actor.setSprite(""));
  EXPECT_EQ(actor.standHeight, 8);
  EXPECT_EQ(actor.box.y1 - actor.box.y0, 4);
  actor.posture = "Stand";
  actor.currentAction = "Fallenback";
  ASSERT_TRUE(actor.setSprite(""));
  EXPECT_EQ(actor.box.y1 - actor.box.y0, 2);
}

TEST(ActorPosture, IdleItBreathesSlowerWithMorePointsThenRests) {
  ActorWorld w;
  TestActor& actor = w.actor();
  w.world().tickTime = 3.0f;
  actor.status.actionPoints = 6.0f;
  actor.currentAction = "";
  actor.chooseNextAction();
  EXPECT_EQ(actor.currentAction, "Breathe");
  EXPECT_EQ(actor.sequenceName, "StandBreathe");
  EXPECT_EQ(actor.sequenceDelay, 66 + 12);
  // The breath ends: it rests a moment.
  actor.chooseNextAction();
  EXPECT_EQ(actor.currentAction, "");
  EXPECT_EQ(actor.sequenceName, "Stand");
  EXPECT_FLOAT_EQ(actor.busyUntil, 3.0f + 0.2f * 6.0f);
}

TEST(ActorPosture, RestartingThePostureAnimationThinksAQuarterSecondOn) {
  ActorWorld w;
  TestActor& actor = w.actor();
  w.world().tickTime = 2.0f;
  actor.posture = "Crouch";
  actor.currentAction = "Magic";
  actor.restartPostureAnimation();
  EXPECT_EQ(actor.sequenceName, "Crouch");
  EXPECT_EQ(actor.currentAction, "");
  EXPECT_FLOAT_EQ(actor.nextEngineThink(), 2.25f);
}

TEST(ActorPosture, ItReturnsToItsChosenStanceWhenIdle) {
  ActorWorld w;
  TestActor& actor = w.actor();
  actor.selectedStance = 1;
  actor.currentAction = "Breathe";
  actor.onSequenceEnd();
  EXPECT_EQ(actor.posture, "Crouch");
  EXPECT_EQ(actor.sequenceName, "StandCrouch");
  EXPECT_TRUE(actor.queue.empty());
}

TEST(ActorPosture, WhatAnActionSays) {
  struct Case {
    const char* action;
    bool idle, moving, climbing, interruptible, fallen, canAct;
  };
  const Case cases[] = {
      {"", true, false, false, true, false, true},
      {"Breathe", true, false, false, true, false, true},
      {"Fidget", true, false, false, true, false, true},
      {"Armed", true, false, false, true, false, true},
      {"Burrowed", true, false, false, true, false, true},
      {"Walk", false, true, false, true, false, true},
      {"Run", false, true, false, true, false, true},
      {"Climbup", false, true, true, false, false, true},
      {"Climb", false, false, true, false, false, true},
      {"Attack", false, false, false, false, false, false},
      {"Fallback", false, false, false, false, true, false},
      {"Fallenforward", false, false, false, false, true, false},
      {"Getupback", false, false, false, false, true, false},
      {"Magic", false, false, false, false, false, false},
  };
  ActorWorld w;
  TestActor& actor = w.actor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    actor.currentAction = c.action;
    EXPECT_EQ(actor.isIdleAction(), c.idle);
    EXPECT_EQ(actor.isMoving(), c.moving);
    EXPECT_EQ(actor.isClimbing(), c.climbing);
    EXPECT_EQ(actor.canBeInterrupted(), c.interruptible);
    EXPECT_EQ(actor.isFallen(), c.fallen);
    EXPECT_EQ(actor.canAct(), c.canAct);
  }
  actor.currentAction = "";
  actor.posture = "Death";
  EXPECT_FALSE(actor.canAct());
}

// An idle actor asks for its posture's sequences again at every think: a
// sprite without them says so once a sequence, not at every think of the
// game, and another sprite that lacks them too says so again.
TEST(ActorPosture, AMissingSequenceIsReportedOnceASprite) {
  ActorWorld w({{"default"}});
  w.tree.write("sprites/other.spr", characterSpriteBytes({{"default"}}));
  TestActor& actor = w.actor();
  ReportCapture warnings;
  w.ticks(100);
  ASSERT_EQ(warnings.count(), 2u);
  EXPECT_NE(warnings.texts()[0].find("Sequence:StandBreatheSingle could not be set for entity:Unnamed Actor"),
            std::string::npos);
  EXPECT_NE(warnings.texts()[1].find("Sequence:StandSingle could not be set for entity:Unnamed Actor"),
            std::string::npos);
  EXPECT_EQ(w.listener.worldLines.size(), 2u);
  ASSERT_TRUE(actor.BaseEntity::setSprite("sprites/other.spr"));
  w.ticks(100);
  EXPECT_EQ(warnings.count(), 4u);
}

}  // namespace
