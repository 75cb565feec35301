// The reaction tables: binding the ten demeanours (and the three ways it
// fails), raising, relaxing and decaying desires, the stable ranking and
// the start and act results, and the reaction to a game event.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/math/random.h"
#include "game/entity/actor/actor.h"
#include "game/entity/ai/game_event.h"
#include "tests/game/entity/ai/brain_fixture.h"
#include "tests/support/report_capture.h"

namespace {

using namespace brain_test;

TEST(ReactionTable, BindsTheTenDemeanoursForTheNature) {
  BrainWorld bw;
  bw.brain->nature = "Coward";
  ReportCapture warnings;
  ASSERT_TRUE(bw.brain->bindReactionTable());
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(bw.brain->natureIndex, 1);
  ASSERT_EQ(bw.brain->demeanours.size(), 10u);
  ASSERT_EQ(bw.brain->rankedDemeanours.size(), 10u);
  // starting_demeanours { 2 1 1 3 0 0 0 0 0 1 }; Coward { 2 9 6 2 1 0 0 0 3 1 }.
  const float starting[10] = {0.2f, 0.1f, 0.1f, 0.3f, 0, 0, 0, 0, 0, 0.1f};
  const float coward[10] = {0.2f, 0.9f, 0.6f, 0.2f, 0.1f, 0, 0, 0, 0.3f, 0.1f};
  for (std::size_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const Demeanour& line = *bw.brain->demeanours[i];
    EXPECT_EQ(line.name, demeanourNames[i]);
    EXPECT_FLOAT_EQ(line.startingDesire, starting[i]);
    EXPECT_FLOAT_EQ(line.desire, starting[i]);
    EXPECT_FLOAT_EQ(line.susceptibility, coward[i]);
    EXPECT_TRUE(line.start && line.act);
    // The same records, not copies.
    EXPECT_EQ(bw.brain->rankedDemeanours[i], bw.brain->demeanours[i].get());
  }
  // The bound functions are the behaviours: laying a trap stops the actor
  // and yields at once.
  EXPECT_EQ(bw.brain->demeanours[6]->start(*bw.brain, 1.0f), 0.0f);
  EXPECT_EQ(bw.brain->demeanours[6]->act(*bw.brain, 1.0f), 0.0f);
  EXPECT_EQ(bw.actor->calls, std::vector<std::string>{"stopActions"});

  DesireList levels;
  bw.brain->getDesireList(levels);
  ASSERT_EQ(levels.size(), 10u);
  EXPECT_EQ(levels[3].first, "MoveWander");
  EXPECT_FLOAT_EQ(levels[3].second, 0.3f);

  // A repair robot always starts ready to mend.
  BrainWorld robot;
  robot.brain->nature = "RepairBot";
  ASSERT_TRUE(robot.brain->bindReactionTable());
  EXPECT_EQ(robot.brain->demeanours[4]->name, "MiscAssistHeal");
  EXPECT_EQ(robot.brain->demeanours[4]->startingDesire, 1.0f);
  EXPECT_EQ(robot.brain->demeanours[4]->desire, 1.0f);
}

TEST(ReactionTable, BindingFailuresAreReported) {
  const std::string ten =
      "Attack MoveFlee MoveCover MoveWander MiscAssistHeal MiscEatCorpse MiscLayTrap MiscDisarmTrap "
      "MiscTriggerAlarm MiscInvestigate";
  struct Case {
    const char* name;
    std::string demeanours;
    const char* nature;
    const char* message;
    std::size_t kept;
  };
  const Case cases[] = {
      {"nine",
       "Attack MoveFlee MoveCover MoveWander MiscAssistHeal MiscEatCorpse MiscLayTrap MiscDisarmTrap "
       "MiscTriggerAlarm",
       "Default", "Only 9 of 10 listed in AI Table", 0},
      {"eleven", ten + " MiscDance", "Default", "Only 11 of 10 listed in AI Table", 0},
      {"unknown nature", ten, "Brave", "Failed to find nature: Brave, in AI Table", 0},
      {"case counts", ten, "coward", "Failed to find nature: coward, in AI Table", 0},
      {"no function",
       "Attack MoveFlee MoveCover MoveWander MiscAssistHeal MiscDance MiscLayTrap "
       "MiscDisarmTrap MiscTriggerAlarm MiscInvestigate",
       "Default", "Could not find demeanour function to handle: MiscDance", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BrainWorld bw(aiTableText(c.demeanours));
    bw.brain->nature = c.nature;
    ReportCapture warnings;
    EXPECT_FALSE(bw.brain->bindReactionTable());
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_NE(warnings.last().find(std::string("BaseAI: ")), std::string::npos) << warnings.last();
    EXPECT_NE(warnings.last().find(std::string(": ") + c.message), std::string::npos) << warnings.last();
    EXPECT_EQ(bw.brain->demeanours.size(), c.kept);
    EXPECT_EQ(bw.brain->rankedDemeanours.size(), c.kept);
    // Selection ranks what there is.
    bw.brain->selectDemeanour();
    EXPECT_EQ(bw.brain->currentDemeanour.isEmpty(), c.kept == 0);
  }
}

TEST(ReactionTable, RaiseAndRelax) {
  Demeanour line;
  line.name = "MoveCover";
  line.desire = 0.2f;
  line.susceptibility = 0.5f;
  // 0.2 + 1 x 0.5 x 0.8.
  EXPECT_FLOAT_EQ(line.raise(1.0f), 0.6f);
  EXPECT_FLOAT_EQ(line.desire, 0.6f);
  // A negative susceptibility lowers it; nothing clamps.
  line.susceptibility = -2.0f;
  EXPECT_FLOAT_EQ(line.raise(1.0f), 0.6f - 2.0f * 0.4f);

  BrainWorld bw;
  // Factor (priority - 5) x 0.2 + 1 within 0.2..1.4; a missing Controller
  // reads priority 0.
  struct Case {
    std::int32_t priority;
    bool controller;
    float factor;
  };
  for (const Case& c : {Case{0, true, 0.2f}, Case{3, true, 0.6f}, Case{5, true, 1.0f}, Case{7, true, 1.4f},
                        Case{8, true, 1.4f}, Case{10, true, 1.4f}, Case{8, false, 0.2f}}) {
    SCOPED_TRACE(testing::Message() << c.priority << c.controller);
    bw.group->priority = c.priority;
    Demeanour d;
    d.name = "MoveFlee";
    d.startingDesire = 0.1f;
    d.desire = 0.9f;
    d.relax(0.1f, c.controller ? bw.group->handle : EntityHandle(), 1.0f);
    EXPECT_FLOAT_EQ(d.desire, 0.9f - c.factor * 0.1f);
  }
  bw.group->priority = 5;
  const auto relaxed = [&](const char* name, float start, float desire, float rate, float blend, bool alert) {
    bw.group->alert = alert;
    Demeanour d;
    d.name = name;
    d.startingDesire = start;
    d.desire = desire;
    d.relax(rate, bw.group->handle, blend);
    return d.desire;
  };
  // Never below the start; a desire below it comes up at once with blend 1.
  EXPECT_FLOAT_EQ(relaxed("MoveFlee", 0.3f, 0.35f, 0.2f, 1.0f, false), 0.3f);
  EXPECT_FLOAT_EQ(relaxed("MoveFlee", 0.3f, 0.1f, 0.0f, 1.0f, false), 0.3f);
  // Blend 0 puts it back at the start; half way blends.
  EXPECT_FLOAT_EQ(relaxed("MoveFlee", 0.3f, 0.9f, 0.1f, 0.0f, false), 0.3f);
  EXPECT_FLOAT_EQ(relaxed("MoveFlee", 0.2f, 0.9f, 0.1f, 0.5f, false), 0.2f + 0.5f * 0.6f);
  // Above 1 the target is held at 1 first.
  EXPECT_FLOAT_EQ(relaxed("MoveFlee", 0.2f, 1.5f, 0.1f, 1.0f, false), 1.0f);
  // A desire at its start does not move, whatever the blend.
  EXPECT_FLOAT_EQ(relaxed("MoveFlee", 0.3f, 0.3f, 0.5f, 0.0f, false), 0.3f);
  // Attack above 0.5 stays at 0.65 at least while the group is alert.
  EXPECT_FLOAT_EQ(relaxed("Attack", 0.2f, 0.7f, 0.15f, 1.0f, true), 0.65f);
  EXPECT_FLOAT_EQ(relaxed("Attack", 0.2f, 0.7f, 0.15f, 1.0f, false), 0.55f);
  EXPECT_FLOAT_EQ(relaxed("Attack", 0.2f, 0.9f, 0.1f, 1.0f, true), 0.8f);
  EXPECT_FLOAT_EQ(relaxed("Attack", 0.2f, 0.55f, 0.1f, 1.0f, true), 0.45f);
  EXPECT_FLOAT_EQ(relaxed("attack", 0.2f, 0.7f, 0.15f, 1.0f, true), 0.55f);
  // An Attack demeanour put back to a start above 0.5 still gets the floor.
  EXPECT_FLOAT_EQ(relaxed("Attack", 0.6f, 0.9f, 0.0f, 0.0f, true), 0.65f);
}

TEST(ReactionTable, HugeRisesKeepTheDesireANumber) {
  // Cells of 100 in a modded AI table: a rise of 10 at a susceptibility of
  // 10 overshoots 1 by more each time, alternately up and down.
  struct Case {
    const char* name;
    float amount;
    float susceptibility;
  };
  const Case cases[] = {
      {"cells of 100", 10.0f, 10.0f},
      {"cells at the int range's top", 214748364.7f, 214748364.7f},
      {"a rise of 3", 3.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Demeanour line;
    line.name = "MoveFlee";
    line.startingDesire = 0.1f;
    line.desire = 0.5f;
    line.susceptibility = c.susceptibility;
    for (int i = 0; i < 300; ++i) {
      line.raise(c.amount);
      ASSERT_TRUE(std::isfinite(line.desire)) << "after rise " << i + 1;
    }
    // The next decay brings it back within 0..1, as for any desire above 1
    // or below its start.
    line.relax(0.01f, EntityHandle(), 1.0f);
    EXPECT_GE(line.desire, 0.1f);
    EXPECT_LE(line.desire, 1.0f);
  }
}

TEST(ReactionTable, DecayIsMeasuredInTurns) {
  BrainWorld bw;
  bw.bindAndCommand();
  for (auto& line : bw.brain->demeanours) line->desire = 0.9f;
  // One turn length (7 s) of game time: 0.04 x the factor (1 at priority 5).
  bw.brain->decayDemeanours(7.0f);
  for (auto& line : bw.brain->demeanours) EXPECT_FLOAT_EQ(line->desire, 0.9f - 7.0f * 0.04f / 7.0f);
  bw.group->priority = 8;
  bw.brain->decayDemeanours(3.5f);
  for (auto& line : bw.brain->demeanours) EXPECT_FLOAT_EQ(line->desire, 0.86f - 1.4f * 3.5f * 0.04f / 7.0f);
}

TEST(ReactionTable, DecayOverATimeThatIsNoNumberChangesNoDesire) {
  // The time since a "Last Think" that a damaged saved game left as no
  // number: as none had passed.
  BrainWorld bw;
  bw.bindAndCommand();
  for (auto& line : bw.brain->demeanours) line->desire = 0.9f;
  bw.brain->decayDemeanours(std::numeric_limits<float>::quiet_NaN());
  for (auto& line : bw.brain->demeanours) EXPECT_EQ(line->desire, 0.9f);
  // Time runs on from there.
  bw.brain->decayDemeanours(7.0f);
  for (auto& line : bw.brain->demeanours) EXPECT_FLOAT_EQ(line->desire, 0.9f - 0.04f);
}

TEST(ReactionTable, DecayOverATimeRunningBackChangesNoDesire) {
  // A "Last Think" ahead of the clock (an entity file written after the
  // editor's clock ran on, or a damaged saved game) gives a time below 0:
  // it must not raise every desire to 1, as a decay run backwards would.
  for (const float elapsed : {-100.0f, -0.5f, -std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(elapsed);
    BrainWorld bw;
    bw.bindAndCommand();
    for (auto& line : bw.brain->demeanours) line->desire = 0.9f;
    bw.brain->decayDemeanours(elapsed);
    for (auto& line : bw.brain->demeanours) EXPECT_EQ(line->desire, 0.9f);
  }
}

TEST(ReactionTable, RankingIsStableAndResultsSteerTheWinner) {
  BrainWorld bw;
  bw.bindAndCommand();
  BaseAI& brain = *bw.brain;
  std::vector<std::string> log;
  for (auto& line : brain.demeanours) {
    const std::string name = line->name.text();
    line->start = [&log, name](BaseAI&, float) {
      log.push_back("start " + name);
      return 1.0f;
    };
    line->act = [&log, name](BaseAI&, float) {
      log.push_back("act " + name);
      return 1.0f;
    };
  }
  const auto setDesires = [&](std::initializer_list<float> values) {
    std::size_t i = 0;
    for (float v : values) brain.demeanours[i++]->desire = v;
    for (; i < 10; ++i) brain.demeanours[i]->desire = 0.0f;
  };
  // A tie at the start: the earlier one in the table wins.
  setDesires({0.5f, 0.5f, 0.3f});
  brain.moveGoal = Vec3{1, 2, 3};
  brain.pathAttempts = 3;
  brain.selectDemeanour();
  EXPECT_EQ(brain.currentDemeanour, "Attack");
  EXPECT_EQ(log, (std::vector<std::string>{"start Attack", "act Attack"}));
  // Started: raised by 0.3 with Attack's susceptibility (0.5), the move
  // goal and the path attempts cleared.
  EXPECT_FLOAT_EQ(brain.demeanours[0]->desire, 0.5f + 0.3f * 0.5f * 0.5f);
  EXPECT_FLOAT_EQ(brain.highestDesire, 0.5f);
  EXPECT_EQ(brain.moveGoal, Vec3{});
  EXPECT_EQ(brain.pathAttempts, 0);

  // MoveFlee passes it; then a tie again keeps MoveFlee first.
  setDesires({0.5f, 0.6f});
  log.clear();
  brain.selectDemeanour();
  EXPECT_EQ(brain.currentDemeanour, "MoveFlee");
  setDesires({0.5f, 0.5f});
  log.clear();
  brain.selectDemeanour();
  EXPECT_EQ(brain.currentDemeanour, "MoveFlee");
  EXPECT_EQ(log, (std::vector<std::string>{"act MoveFlee"}));
  EXPECT_EQ(brain.rankedDemeanours[0]->name, "MoveFlee");
  EXPECT_EQ(brain.rankedDemeanours[1]->name, "Attack");

  // A start result of 0: the winner is current but back at its start, and
  // its start does not run again while it stays on top.
  brain.demeanours[2]->start = [&log](BaseAI&, float) {
    log.push_back("start MoveCover");
    return 0.0f;
  };
  setDesires({0.1f, 0.1f, 0.9f});
  log.clear();
  brain.selectDemeanour();
  EXPECT_EQ(brain.currentDemeanour, "MoveCover");
  EXPECT_FLOAT_EQ(brain.demeanours[2]->desire, brain.demeanours[2]->startingDesire);
  EXPECT_EQ(log, (std::vector<std::string>{"start MoveCover", "act MoveCover"}));
  setDesires({0.1f, 0.1f, 0.9f});
  log.clear();
  brain.selectDemeanour();
  EXPECT_EQ(log, (std::vector<std::string>{"act MoveCover"}));

  // An act result of exactly 0 relaxes the winner; any other keeps it.
  for (const float result : {0.0f, 0.001f, -1.0f}) {
    SCOPED_TRACE(result);
    brain.demeanours[2]->act = [result](BaseAI&, float) { return result; };
    setDesires({0.1f, 0.1f, 0.9f});
    brain.selectDemeanour();
    EXPECT_FLOAT_EQ(brain.demeanours[2]->desire, result == 0.0f ? 0.1f : 0.9f);
  }

  // raiseDemeanour: the exact name, raised by 1.
  setDesires({0.1f, 0.2f});
  brain.raiseDemeanour("MoveFlee");
  EXPECT_FLOAT_EQ(brain.demeanours[1]->desire, 0.2f + 0.3f * 0.8f);
  brain.raiseDemeanour("moveflee");
  EXPECT_FLOAT_EQ(brain.demeanours[1]->desire, 0.2f + 0.3f * 0.8f);
}

TEST(ReactionTable, EventsRaiseDesiresAndPullTheThinkNearer) {
  BrainWorld bw;
  bw.bindAndCommand();
  BaseAI& brain = *bw.brain;
  World& w = bw.world();
  w.tickTime = 10.0f;
  const auto event = [&](const char* name, float value = 1.0f) {
    ReportCapture quiet;
    return GameEvent(name, bw.actor->handle, bw.actor->handle, Vec3{}, value);
  };
  const auto desires = [&] {
    std::vector<float> out;
    for (auto& line : brain.demeanours) out.push_back(line->desire);
    return out;
  };

  // "tookDamage" { 6 5 7 0 ... } on Default { 5 3 4 ... }: Attack 0.2 +
  // 0.6 x 0.5 x 0.8, MoveFlee 0.1 + 0.5 x 0.3 x 0.9, MoveCover 0.1 + 0.7 x
  // 0.4 x 0.9.
  brain.setNextEngineThink(14.0f);
  brain.notifyEvent(event("tookDamage"));
  const float attack = 0.2f + 0.6f * 0.5f * 0.8f;
  EXPECT_FLOAT_EQ(brain.demeanours[0]->desire, attack);
  EXPECT_FLOAT_EQ(brain.demeanours[1]->desire, 0.1f + 0.5f * 0.3f * 0.9f);
  EXPECT_FLOAT_EQ(brain.demeanours[2]->desire, 0.1f + 0.7f * 0.4f * 0.9f);
  EXPECT_FLOAT_EQ(brain.demeanours[3]->desire, 0.3f);
  EXPECT_FLOAT_EQ(brain.highestDesire, attack);
  EXPECT_FLOAT_EQ(brain.nextEngineThink(), 10.0f + 4.0f * (1.0f - attack));
  // Nothing is worth a look yet: no draw, nothing seen.
  EXPECT_EQ(w.random.seed(), Random(0).seed());
  EXPECT_TRUE(brain.visibleList.empty());

  // An event with no positive cell: "Highest Desire" 0, the think stays.
  const std::vector<float> before = desires();
  brain.setNextEngineThink(13.0f);
  brain.notifyEvent(event("noSuchEvent"));
  EXPECT_EQ(brain.highestDesire, 0.0f);
  EXPECT_EQ(brain.nextEngineThink(), 13.0f);
  EXPECT_EQ(desires(), before);

  // Value 0: nothing rises; the largest desire among the answering
  // demeanours (seeCorpse: MiscEatCorpse and MiscInvestigate).
  brain.demeanours[9]->desire = 0.45f;
  brain.notifyEvent(event("seeCorpse", 0.0f));
  EXPECT_FLOAT_EQ(brain.highestDesire, 0.45f);
  EXPECT_FLOAT_EQ(brain.demeanours[9]->desire, 0.45f);

  // Suppressed: ignored, "Highest Desire" left as it was.
  brain.supressed = true;
  const std::vector<float> held = desires();
  brain.notifyEvent(event("tookDamage"));
  EXPECT_EQ(desires(), held);
  EXPECT_FLOAT_EQ(brain.highestDesire, 0.45f);
  brain.supressed = false;

  // "ovverideFlee" as spelt; any other spelling is an unknown event.
  brain.notifyEvent(event("overrideFlee"));
  EXPECT_EQ(desires(), held);
  brain.notifyEvent(event("ovverideFlee"));
  EXPECT_GT(brain.demeanours[1]->desire, held[1]);
}

TEST(ReactionTable, AnActorPassesItsBrainsAnswersOn) {
  BrainWorld bw;
  auto* actor = static_cast<Actor*>(Actor::classType.create(true));
  auto* brain = static_cast<BaseAI*>(actor->attached.get());
  ASSERT_TRUE(brain->isAI());
  EXPECT_EQ(brain->attached, actor->handle);
  brain->bindReactionTable();
  DesireList levels;
  actor->getDesireList(levels);
  EXPECT_EQ(levels.size(), 10u);
  brain->highestDesire = 0.7f;
  EXPECT_TRUE(actor->hasStrongDesire());
  brain->highestDesire = 0.5f;
  EXPECT_FALSE(actor->hasStrongDesire());
  EXPECT_EQ(actor->getNature(), "Default");
  // Without a Controller the brain wants no turn-based combat.
  EXPECT_FALSE(actor->wantsToAct());
  actor->destroy();
}

}  // namespace
