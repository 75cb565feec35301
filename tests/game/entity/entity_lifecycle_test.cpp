// What the base Entity does itself over its life: the sequence script, the
// two think clocks, sequence variants, relations and visibility,
// destruction and re-arming after a load, explosions, error reports and
// texts, ownership, checksums, and two runs from one seed that agree byte
// for byte.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/map/map_manager.h"
#include "game/core/attributes.h"
#include "game/entity/entity.h"
#include "game/entity/entity_registry.h"
#include "game/world/world.h"
#include "tests/game/world/world_fixtures.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/entity_fixtures.h"
#include "tests/support/little_endian.h"
#include "tests/support/report_capture.h"

namespace entity_test {
namespace {

using little_endian::ByteBuilder;

// Records what its sequence script makes it do; thinking steps the script.
class Scripted : public Entity {
 public:
  void playSound(std::int32_t code) override { sounds.push_back(code); }
  void onActionFrame() override { ++actions; }
  void onSequenceRelease(const SequenceRelease& r) override {
    releases.push_back({r.values[0], r.values[1], r.values[2]});
  }
  void onSequenceEnd() override { ++ends; }
  void startOverlay(const String& sprite, const String& sequence, const Matrix3& turned) override {
    overlays.push_back(toBytes(sprite) + "/" + toBytes(sequence));
    overlayOrientation = turned;
  }
  // Hooks the World's engine think clock to the script: a tick that finds the think due takes one
  // script step, so the tick-driven tests need no direct call to stepSequence.
  void think() override {
    ++thinks;
    stepSequence();
  }
  void gameThink() override { ++gameThinks; }

  // Starts the script afresh, as a sequence start leaves it.
  void run(std::vector<std::int16_t> script, bool hasShownAFrame) {
    stepScript = std::move(script);
    // The position sits one before the first entry: 0xFFFF plus one, in 16 bits, is 0, so the step
    // below reads script[0].
    sequenceFrame = 0xFFFF;
    // The started flag decides what a sound code does: with 0 it is held in pendingSound, with 1
    // it plays at once.
    started = hasShownAFrame ? 1 : 0;
    // The first step is taken here, so a caller sees the first frame, sound or wait as soon as run
    // returns.
    stepSequence();
  }

  std::vector<std::int32_t> sounds;
  std::vector<std::array<std::int32_t, 3>> releases;
  std::vector<std::string> overlays;
  Matrix3 overlayOrientation;
  int actions = 0;
  int ends = 0;
  int thinks = 0;
  int gameThinks = 0;
};

// Needs a live WorldScope, because it allocates through theWorld. The entity gets its place in the
// World before initDefaults runs, and tests may call initDefaults again later without losing the
// handle.
Scripted& makeScripted() {
  auto* entity = new Scripted;
  theWorld->allocateEntity(entity);
  entity->initDefaults();
  return *entity;
}

// ---- Defaults ----

TEST(EntityDefaults, ResetEverythingButTheTextsOtherThanTheInternalName) {
  WorldScope scope;
  Scripted& e = makeScripted();
  // From here to the overlay and vehicle handles, the fields get values unlike their defaults, so
  // a field that the second initDefaults skips shows up as a failed check. The first five texts
  // must come through unchanged.
  e.displayName = "Guard";
  e.itemType = "Human";
  e.tagName = "gate";
  e.entPath = "entities/guard.ent";
  e.spareText = "spare";
  e.internalName = "guard_01";
  e.playerIndex = 3;
  e.setNextEngineThink(5.0f);
  e.setNextGameThink(900);
  e.pendingSound = -44;
  e.lightCacheTick = 12;
  e.lightCacheValue = 0.25f;
  e.visibleQueryStamp = 8;
  e.hidden = 1;
  e.drawFlags = 1;
  e.broken = 1;
  e.overridden = 1;
  e.overlay = EntityHandle(1, 2);
  e.vehicle = EntityHandle(3, 4);
  // The second reset, on an entity already in the World. Afterwards 0 means no think is set, -1
  // means no held sound, no cached light tick and no query stamp, and the entity's handle must
  // still lead back to it.
  e.initDefaults();
  EXPECT_EQ(e.displayName, "Guard");
  EXPECT_EQ(e.itemType, "Human");
  EXPECT_EQ(e.tagName, "gate");
  EXPECT_EQ(e.entPath, "entities/guard.ent");
  EXPECT_EQ(e.spareText, "spare");
  EXPECT_EQ(e.internalName, "No Name");
  EXPECT_EQ(e.playerIndex, 0);
  EXPECT_EQ(e.nextEngineThink(), 0.0f);
  EXPECT_EQ(e.nextGameThink(), 0);
  EXPECT_EQ(e.pendingSound, -1);
  EXPECT_EQ(e.lightCacheTick, -1);
  EXPECT_EQ(e.lightCacheValue, 1.0f);
  EXPECT_EQ(e.visibleQueryStamp, -1);
  EXPECT_EQ(e.hidden, 0);
  EXPECT_EQ(e.drawFlags, 0);
  EXPECT_EQ(e.broken, 0);
  EXPECT_EQ(e.overridden, 0);
  EXPECT_TRUE(e.overlay.isNull());
  EXPECT_TRUE(e.vehicle.isNull());
  EXPECT_EQ(e.handle, EntityHandle::fromEntity(&e));
  EXPECT_FALSE(e.handle.isNull());
}

// ---- The sequence script ----

TEST(EntitySequence, OneStepOfTheScript) {
  struct Case {
    const char* what;
    std::vector<std::int16_t> script;
    bool started;
    std::int32_t frame;  // shown, or -1
    std::vector<std::int32_t> sounds;
    // The sound code held for the next step, or -1 when none is held.
    std::int32_t pending;
    std::vector<std::array<std::int32_t, 3>> releases;
    int actions;
    int ends;
    // Milliseconds between frames. The default of 66 gives the 0.066 second think seen in most
    // rows.
    std::uint16_t delay;
    float think;  // after the step, seconds from now; NaN: none set
  };
  // NaN marks rows that set no think. It never compares equal, even to itself, so the loop below
  // has to test it with isnan.
  const float none = std::nanf("");
  // Commands run on within one step until a frame is shown, a wait is set or the script ends. In
  // {-5, 3, 9, 8} the operand 3 is an index from the start of the script, so 9 is passed over and
  // 8 is shown. In {-45, -4} the limit is three commands: -45, -4 back to the start, -45 again,
  // which gives two action frames and then the end. A -2 wait sets the think but leaves the frame
  // delay at 66.
  const Case cases[] = {
      {"a frame", {4}, false, 4, {}, -1, {}, 0, 0, 66, 0.066f},
      {"-45 the action frame", {-45, 5}, false, 5, {}, -1, {}, 1, 0, 66, 0.066f},
      {"-44 before the first frame is held", {-44, 3}, false, 3, {}, -44, {}, 0, 0, 66, 0.066f},
      {"-41 after a frame plays now", {-41, 3}, true, 3, {-41}, -1, {}, 0, 0, 66, 0.066f},
      {"-40 held", {-40, 3}, false, 3, {}, -40, {}, 0, 0, 66, 0.066f},
      {"-43 sign-extended", {-43, 1, -2, 32767, 7}, false, 7, {}, -1, {{1, -2, 32767}}, 0, 0, 66, 0.066f},
      {"-42 zeros", {-42, 7}, false, 7, {}, -1, {{0, 0, 0}}, 0, 0, 66, 0.066f},
      {"-5 jumps", {-5, 3, 9, 8}, false, 8, {}, -1, {}, 0, 0, 66, 0.066f},
      {"-3 sets the delay", {-3, 250, 4}, false, 4, {}, -1, {}, 0, 0, 250, 0.25f},
      {"-2 500 waits half a second", {-2, 500, 6}, false, -1, {}, -1, {}, 0, 0, 66, 0.5f},
      {"other codes are ignored", {-39, -30, -1, 2}, false, 2, {}, -1, {}, 0, 0, 66, 0.066f},
      {"a script that ends", {}, false, -1, {}, -1, {}, 0, 1, 66, none},
      {"a command at the end", {-45}, false, -1, {}, -1, {}, 1, 1, 66, none},
      // Scripts of commands alone stop after length + 1 commands.
      {"[-4] stops", {-4}, false, -1, {}, -1, {}, 0, 1, 66, none},
      {"[-5, 0] stops", {-5, 0}, false, -1, {}, -1, {}, 0, 1, 66, none},
      {"[-45, -4] stops", {-45, -4}, false, -1, {}, -1, {}, 2, 1, 66, none},
      // A missing operand ends the script.
      {"-3 without its delay", {-3}, false, -1, {}, -1, {}, 0, 1, 66, none},
      {"-2 without its wait", {-2}, false, -1, {}, -1, {}, 0, 1, 66, none},
      {"-5 without its target", {-5}, false, -1, {}, -1, {}, 0, 1, 66, none},
      {"-43 short of its values", {-43, 1, 2}, false, -1, {}, -1, {}, 0, 1, 66, none},
      {"-5 past the end", {-5, 40}, false, -1, {}, -1, {}, 0, 1, 66, none},
  };
  WorldScope scope;
  // A clock that is not at zero tells a think set relative to now from one set to the bare delay.
  scope.world.tickTime = 3.5f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scripted& e = makeScripted();
    // No script in the table shows frame 99, so finding it after the step means no frame was
    // shown.
    e.animationFrame = 99;
    e.setNextEngineThink(0.0f);
    e.run(c.script, c.started);
    EXPECT_EQ(e.animationFrame, c.frame < 0 ? 99 : c.frame);
    // Showing a frame sets started, and a step that shows none leaves it as it was: the wait row
    // keeps 0 although it ran a command.
    EXPECT_EQ(e.started, c.frame >= 0 || c.started ? 1 : 0);
    EXPECT_EQ(e.sounds, c.sounds);
    EXPECT_EQ(e.pendingSound, c.pending);
    EXPECT_EQ(e.releases, c.releases);
    EXPECT_EQ(e.actions, c.actions);
    EXPECT_EQ(e.ends, c.ends);
    EXPECT_EQ(e.sequenceDelay, c.delay);
    if (std::isnan(c.think)) {
      // An ended script leaves the think clock at 0, so the entity is not woken again for this
      // sequence.
      EXPECT_EQ(e.nextEngineThink(), 0.0f);
    } else {
      EXPECT_FLOAT_EQ(e.nextEngineThink(), 3.5f + c.think);
    }
  }
}

TEST(EntitySequence, TheOverlayCommandStartsTheSequencesOverlay) {
  WorldScope scope;
  Scripted& e = makeScripted();
  e.spriteName = "sprites/a.spr";
  e.sequenceName = "fire";
  // A turned orientation, so that the comparison below shows the entity's own matrix reached
  // startOverlay.
  e.orientation.setRotationY(0.5f);
  // The overlay command takes no operand and does not end the step: frame 1 is shown in the same
  // step.
  e.run({-6, 1}, false);
  EXPECT_EQ(e.overlays, std::vector<std::string>{"sprites/a.spr/fire"});
  EXPECT_EQ(e.overlayOrientation, e.orientation);
  EXPECT_EQ(e.animationFrame, 1);
}

TEST(EntitySequence, ALoopRunsForEverAndAHeldSoundPlaysAtTheNextStep) {
  WorldScope scope;
  Scripted& e = makeScripted();
  // Traced: the first step holds -44 and shows 0. Step 1 plays the held sound and shows 1. Step 2
  // goes back through -4, plays -44 at once and shows 0. Step 3 shows 1, step 4 is like step 2,
  // and step 5 shows 1. That makes three sounds in six steps.
  e.run({-44, 0, 1, -4}, false);
  EXPECT_TRUE(e.sounds.empty());
  std::vector<int> frames{e.animationFrame};
  for (int i = 0; i < 5; ++i) {
    e.stepSequence();
    frames.push_back(e.animationFrame);
  }
  EXPECT_EQ(frames, (std::vector<int>{0, 1, 0, 1, 0, 1}));
  // Played when the step after the first frame began; the loop met it
  // again with a frame shown, so it played at once then.
  EXPECT_EQ(e.sounds, (std::vector<std::int32_t>{-44, -44, -44}));
  // Going back to the start with -4 does not count as an end, so onSequenceEnd is not called.
  EXPECT_EQ(e.ends, 0);
}

// A sequence that has ended is stepped again by thinks that do not start
// another (a door's sensor every half second, a carried flag every tick):
// each such step ends it again and shows nothing, however many there are,
// and the position does not wrap round to the start of the script.
TEST(EntitySequence, AnEndedSequenceStaysEndedHoweverOftenItIsStepped) {
  WorldScope scope;
  Scripted& e = makeScripted();
  // Started is set, so the first step runs the action frame, plays -44 at once and shows 7. The
  // -42 is left for the next step, which releases once and then ends.
  e.run({-45, -44, 7, -42}, true);
  EXPECT_EQ(e.animationFrame, 7);
  e.animationFrame = 99;
  // More than the 65536 values of a 16-bit position: a position that moved on at each step would
  // wrap and run the script again, raising the counts of actions, sounds and releases.
  constexpr int steps = 70000;
  for (int i = 0; i < steps; ++i) e.stepSequence();
  EXPECT_EQ(e.animationFrame, 99);
  EXPECT_EQ(e.actions, 1);
  EXPECT_EQ(e.sounds, std::vector<std::int32_t>{-44});
  EXPECT_EQ(e.releases.size(), 1u);
  // The first step in the loop also ends the sequence, right after its release, so the number of
  // ends equals the number of steps.
  EXPECT_EQ(e.ends, steps);
  // The position stays at or past the script's length of 4, which is what keeps later steps from
  // reading an entry.
  EXPECT_GE(e.sequenceFrame, 4);
}

// A thing that comes onto the map already past a sequence (broken before a
// saved game, or placed broken) shows it as running it through left it, at
// once: no sound is played or held for later, and one that never ends
// stops after one pass over its script. Sounds are heard again afterwards.
TEST(EntitySequence, ASequenceShownAsLeftRunsToItsEndUnheard) {
  // Its one sequence, "Death", runs the script given.
  class Breaking : public Scripted {
   public:
    // Stands in for the sprite lookup: the script starts under one name, and another name fails,
    // which showSequenceAsLeft must pass on as false.
    bool startDefaultSequence(const String& name) override {
      if (toBytes(name) != "Death") return false;
      run(script, false);
      return true;
    }
    std::vector<std::int16_t> script;
  };
  struct Case {
    const char* what;
    std::vector<std::int16_t> script;
    std::int32_t frame;
    int actions;
    int ends;
  };
  const Case cases[] = {
      {"a sound before the first frame", {-44, 0, 1, 2}, 2, 0, 1},
      {"a sound and the action frame after a frame", {0, -41, -45, 1}, 1, 1, 1},
      // Shown at its start, then one step for each value and one more.
      {"a loop", {0, -40, 1, -4}, 1, 0, 0},
  };
  WorldScope scope;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* e = new Breaking;
    theWorld->allocateEntity(e);
    e->initDefaults();
    e->script = c.script;
    // This runs the whole script in one call, without the think clock. The hooks for the action
    // frame and the end are still called; the sound hook is not.
    EXPECT_TRUE(e->showSequenceAsLeft("Death"));
    // For the loop of four values, frame 0 is shown at the start and five steps follow, showing 1,
    // 0, 1, 0, 1. It therefore stops on frame 1 without having ended.
    EXPECT_EQ(e->animationFrame, c.frame);
    EXPECT_TRUE(e->sounds.empty());
    // In the first row the sound comes before any frame and would normally be held. A held code
    // left here would be heard at the next step.
    EXPECT_EQ(e->pendingSound, -1);
    EXPECT_EQ(e->actions, c.actions);
    EXPECT_EQ(e->ends, c.ends);
    EXPECT_FALSE(e->showSequenceAsLeft("Dead"));
    // The silence must not outlast the call. Frame 0 is shown by run, so the next step meets -41
    // with a frame shown and plays it at once.
    e->run({0, -41, 1}, false);
    e->stepSequence();
    EXPECT_EQ(e->sounds, std::vector<std::int32_t>{-41});
  }
}

TEST(EntitySequence, AWaitHoldsTheNextStepForItsTimeOnTheThinkClock) {
  WorldScope scope;
  Scripted& e = makeScripted();
  // The first step sets the wait and shows nothing; frame 6 comes from the step that the think
  // clock takes half a second later.
  e.run({-2, 500, 6}, false);
  const float start = scope.world.tickTime;
  TickDriver ticks(scope.world);
  int count = 0;
  // The limit of 20 ticks makes a think that never comes fail the checks below instead of looping
  // for ever.
  while (e.animationFrame != 6 && count < 20) {
    ticks.run(1);
    ++count;
  }
  EXPECT_EQ(e.animationFrame, 6);
  // One think for the whole wait: the ticks in between must not step the script early. The eighth
  // tick starts at 0.49, just short of the half second.
  EXPECT_EQ(e.thinks, 1);
  // A tick thinks before its clock moves on: the tick that starts at 0.56,
  // the first at or past half a second, is the ninth.
  EXPECT_EQ(count, 9);
  EXPECT_GE(scope.world.tickTime - start, 0.5f);
}

TEST(EntitySequence, WithoutASpriteNoSequenceStarts) {
  WorldScope scope;
  Scripted& e = makeScripted();
  // A leftover delay from an earlier sequence. The failed start still puts it back to 66, but sets
  // no think and reports no end.
  e.sequenceDelay = 200;
  EXPECT_FALSE(e.startDefaultSequence("default"));
  EXPECT_EQ(e.nextEngineThink(), 0.0f);
  EXPECT_EQ(e.sequenceDelay, 66);
  EXPECT_EQ(e.ends, 0);
}

TEST(EntitySequence, VariantsAreTriedInTheirOrderAndAFailureIsReported) {
  class Sequenced : public Entity {
   public:
    // Records the name before judging it, so refused names are kept too and their order can be
    // checked.
    bool startDefaultSequence(const String& name) override {
      tried.push_back(toBytes(name));
      return toBytes(name) == accepted;
    }
    std::vector<std::string> tried;
    std::string accepted;
  };
  // The base, part, variant and suffix are joined in that order. The full name comes first, then
  // without the suffix, then without the variant but with the suffix again, and last without both.
  const std::vector<std::string> order{"WalkRifleLeftFast", "WalkRifleLeft", "WalkRifleFast", "WalkRifle"};
  WorldScope scope;
  // The last round, with k equal to 4, accepts none of the names and is the one that must fail and
  // warn.
  for (std::size_t k = 0; k <= order.size(); ++k) {
    SCOPED_TRACE(k);
    Sequenced e;
    e.displayName = "Bob";
    if (k < order.size()) e.accepted = order[k];
    ReportCapture warnings;
    EXPECT_EQ(e.startSequenceVariant("Walk", "Rifle", "Left", "Fast"), k < order.size());
    // The search stops at the first accepted name, so k + 1 names have been tried. The minimum
    // caps this at 4 for the round in which none is accepted, where k + 1 would be 5.
    EXPECT_EQ(e.tried,
              std::vector<std::string>(order.begin(), order.begin() + std::min(k + 1, order.size())));
    if (k < order.size()) {
      EXPECT_TRUE(warnings.empty());
    } else {
      // One warning for the whole search, not one for each name, and it gives the full first name
      // rather than the last one tried.
      ASSERT_EQ(warnings.count(), 1u);
      EXPECT_NE(
          warnings.last().find("Entity: Bob: Sequence:WalkRifleLeftFast could not be set for entity:Bob"),
          std::string::npos);
    }
  }

  // Empty parts: the same four names in the same order, a name tried again
  // where two of them are alike.
  const struct {
    // These are the arguments after the base "Stand". With an empty variant, dropping the variant
    // changes nothing, so names 1 and 3 are alike, and so are 2 and 4. With an empty suffix, names
    // 1 and 2 are alike, and so are 3 and 4.
    const char *part, *variant, *suffix;
    std::vector<std::string> names;
  } empties[] = {
      {"Walk", "", "Fast", {"StandWalkFast", "StandWalk", "StandWalkFast", "StandWalk"}},
      {"Walk", "Rifle", "", {"StandWalkRifle", "StandWalkRifle", "StandWalk", "StandWalk"}},
      {"", "", "", {"Stand", "Stand", "Stand", "Stand"}},
  };
  for (const auto& c : empties) {
    SCOPED_TRACE(c.names[0]);
    Sequenced e;
    ReportCapture warnings;
    // No name is accepted in these rows, so the whole list is run through, repeats included, and
    // one warning is given.
    EXPECT_FALSE(e.startSequenceVariant("Stand", c.part, c.variant, c.suffix));
    EXPECT_EQ(e.tried, c.names);
    EXPECT_EQ(warnings.count(), 1u);
  }
}

// ---- Think clocks ----

TEST(EntityThinks, EachClockCallsItsThinkOnceWhenDue) {
  WorldScope scope;
  World& world = scope.world;
  Scripted& e = makeScripted();
  // The engine clock counts in float seconds and the game clock in whole milliseconds. Both stand
  // at two seconds, so the rows below can put a think before, at or after now.
  world.tickTime = 2.0f;
  world.gameTime = 2000;
  struct Case {
    float engine;
    std::int64_t game;
    int thinks;
    int gameThinks;
  };
  // A think is due at or before now, and exactly zero means none, so the negative times in the
  // last row are due. The large game time has all its low 32 bits set: cut down to a signed 32-bit
  // number it would be -1 and wrongly due, so it must be compared in 64 bits.
  const Case cases[] = {{0.0f, 0, 0, 0},
                        {2.0f, 2000, 1, 1},
                        {1.0f, 1, 1, 1},
                        {2.01f, 2001, 0, 0},
                        {0.0f, 0x7FFFFFFFFFFFLL, 0, 0},
                        {-1.0f, -5, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.engine);
    e.thinks = e.gameThinks = 0;
    // With an empty script, the step inside think ends at once and sets no new think. Otherwise
    // the check for a cleared clock below could read a time set by the script.
    e.stepScript.clear();
    e.setNextEngineThink(c.engine);
    e.setNextGameThink(c.game);
    e.updateThinks();
    EXPECT_EQ(e.thinks, c.thinks);
    EXPECT_EQ(e.gameThinks, c.gameThinks);
    if (c.thinks > 0) {
      // A clock that fires is set back to zero, so a think runs once unless it sets the clock
      // again.
      EXPECT_EQ(e.nextEngineThink(), 0.0f);
    }
    if (c.gameThinks > 0) {
      EXPECT_EQ(e.nextGameThink(), 0);
    }
  }
}

TEST(EntityThinks, TurnBasedPlayHoldsTheGameClockAndItsThinks) {
  WorldScope scope;
  World& world = scope.world;
  Scripted& e = makeScripted();
  holdTurnMode(world, 1);
  // The time is taken while the game clock is held, so it stays 100 milliseconds ahead during the
  // ten ticks below.
  e.setNextGameThink(world.gameTime + 100);
  TickDriver ticks(world);
  ticks.run(10);
  EXPECT_EQ(e.gameThinks, 0);
  // Once turn mode is off the game clock moves again, and three ticks are enough to pass the
  // remaining 100 milliseconds. The think was held back, not dropped.
  world.turnMode = 0;
  ticks.run(3);
  EXPECT_EQ(e.gameThinks, 1);
}

// ---- Relations and visibility ----

class Driven : public Entity {
 public:
  // Opts in to the driver's relations. A null driver handle means nobody is driving.
  bool usesDriverRelations() override { return true; }
  EntityHandle getDriver() override { return driver; }
  EntityHandle driver;
};

// Needs a live WorldScope, like makeScripted, and returns the derived type so that tests can set
// its own fields. Player 0 stands for no owner.
template <typename E = Entity>
E& inWorld(std::int32_t player) {
  auto* e = new E;
  theWorld->allocateEntity(e);
  e->initDefaults();
  // Must follow initDefaults, which sets the player index back to 0.
  e->playerIndex = player;
  return *e;
}

TEST(EntityRelations, FromTheOwnersAlignment) {
  WorldScope scope;
  World& world = scope.world;
  // Index 0 is kept for things without an owner, so three sides need four entries. Each team
  // number equals its player index here, which lets the alignment entries be read by either.
  world.players.resize(4);
  world.players[1].team = 1;  // human
  world.players[2].team = 2;
  world.players[2].setType(Player::typeAI);
  world.players[3].team = 3;
  world.players[3].setType(Player::typeAI);
  // The first index is the side that looks and the second the side looked at. The two directions
  // between 1 and 2 differ in sign, so a result of -5 or 3 tells which entry was read.
  world.alignment[1][2] = -5;
  world.alignment[2][1] = 3;
  world.alignment[2][3] = -7;

  Entity& scenery = inWorld(0);
  Entity& scenery2 = inWorld(0);
  Entity& human = inWorld(1);
  Entity& ai = inWorld(2);
  Entity& otherAi = inWorld(3);
  // Two things without an owner are neutral to each other, with no alignment entry set for them.
  EXPECT_EQ(scenery.getRelationTo(scenery2.handle), 0);
  EXPECT_TRUE(scenery.isNeutralTo(scenery2.handle));
  // A human side sees an AI side as the AI side sees it.
  EXPECT_EQ(human.getRelationTo(ai.handle), 3);
  EXPECT_EQ(ai.getRelationTo(human.handle), 3);
  EXPECT_EQ(ai.getRelationTo(otherAi.handle), -7);
  EXPECT_TRUE(ai.isEnemyTo(otherAi.handle));
  EXPECT_TRUE(human.isFriendTo(ai.handle));
  // An entity's relation to itself is 10, though no such value was put in the table above.
  EXPECT_EQ(human.getRelationTo(human.handle), 10);
  EXPECT_EQ(human.getRelationTo(EntityHandle()), 0);

  // A vehicle without an owner takes its driver's relations, both ways.
  Driven& vehicle = inWorld<Driven>(0);
  // The vehicle still has player index 0; its relations now come from player 3 through the
  // driver's handle.
  vehicle.driver = otherAi.handle;
  EXPECT_EQ(vehicle.getRelationTo(ai.handle), world.getPlayerAlignment(3, 2));
  EXPECT_EQ(ai.getRelationTo(vehicle.handle), -7);
  // Without a driver the vehicle is ownerless again, so the relation must not be remembered from
  // before.
  vehicle.driver = EntityHandle();
  EXPECT_EQ(vehicle.getRelationTo(ai.handle), 0);
}

TEST(EntityVisibility, DeadHiddenAndSeen) {
  class Target : public Entity {
   public:
    bool isDead() override { return dead; }
    bool isHidden() override { return hidden; }
    bool dead = false;
    // Hides the base Entity member of the same name, so the test's assignments change this flag,
    // which isHidden returns.
    bool hidden = false;
  };
  WorldScope scope;
  World& world = scope.world;
  world.players.resize(3);
  world.players[1].team = 1;
  world.players[2].team = 2;
  world.alignment[1][2] = world.alignment[2][1] = -10;
  Entity& viewer = inWorld(1);
  Target& enemy = inWorld<Target>(2);
  Target& friendly = inWorld<Target>(1);

  world.answers.lineOfSight = false;
  // The result is 0 for unseen, 1 for seen and 2 for sensed. The second argument lets the senses
  // take part, and the third lets a hidden target be seen.
  EXPECT_EQ(viewer.checkVisibility(enemy.handle, false, false), 0);
  // A dead target is seen even though line of sight is still denied.
  enemy.dead = true;
  EXPECT_EQ(viewer.checkVisibility(enemy.handle, false, false), 1);
  enemy.dead = false;

  world.answers.lineOfSight = true;
  EXPECT_EQ(viewer.checkVisibility(enemy.handle, false, false), 1);
  EXPECT_TRUE(viewer.canSee(enemy.handle));
  enemy.hidden = true;
  EXPECT_EQ(viewer.checkVisibility(enemy.handle, false, false), 0);
  EXPECT_FALSE(viewer.canSee(enemy.handle));
  EXPECT_EQ(viewer.checkVisibility(enemy.handle, false, true), 1);
  friendly.hidden = true;
  // The target belongs to the viewer's own side, so hiding does not conceal it, even with the
  // third argument false.
  EXPECT_EQ(viewer.checkVisibility(friendly.handle, false, false), 1);
}

// An actor its controller holds off the map (switched off) is nowhere: it
// sees nothing, and nothing sees it, by eye, by the senses or as a corpse.
TEST(EntityVisibility, AnEntitySwitchedOffNeitherSeesNorIsSeen) {
  // Gives the test control of the three answers that matter here: whether the entity is active,
  // whether it is dead, and its perception.
  class Switchable : public Entity {
   public:
    bool isActive() override { return active; }
    bool isDead() override { return dead; }
    const Attributes& getAttributes() override { return attributes; }
    bool active = true;
    bool dead = false;
    Attributes attributes;
  };
  struct Case {
    const char* name;
    bool viewerActive;
    bool targetActive;
    bool targetDead;
    std::int32_t seen;
  };
  const Case cases[] = {
      {"both on the map", true, true, false, 1},
      {"the target switched off", true, false, false, 0},
      {"the viewer switched off", false, true, false, 0},
      {"a corpse switched off", true, false, true, 0},
      {"a corpse seen by a viewer switched off", false, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new World for each row, so that the entities of earlier rows take no part in this one.
    WorldScope scope;
    scope.world.answers.lineOfSight = true;
    Switchable& viewer = inWorld<Switchable>(0);
    Switchable& target = inWorld<Switchable>(0);
    // Within the reach of the senses too.
    viewer.attributes.stats[Stats::perception] = 10;
    target.position = viewer.position + Vec3{1.0f, 0.0f, 0.0f};
    viewer.active = c.viewerActive;
    target.active = c.targetActive;
    target.dead = c.targetDead;
    // Both flags are on, and line of sight and distance allow a sighting, so a 0 can come only
    // from the switched-off state. The corpse rows show that this also comes before the rule that
    // the dead are seen.
    EXPECT_EQ(viewer.checkVisibility(target.handle, true, true), c.seen);
    EXPECT_EQ(viewer.canSee(target.handle), c.seen == 1);
  }
}

TEST(EntityVisibility, PerceptionSensesWhatTheEyesDoNot) {
  class Perceiving : public Entity {
   public:
    const Attributes& getAttributes() override { return attributes; }
    Attributes attributes;
  };
  WorldScope scope;
  World& world = scope.world;
  // With the eyes ruled out, a result of 2 can come only from the senses.
  world.answers.lineOfSight = false;
  Perceiving& viewer = inWorld<Perceiving>(0);
  viewer.attributes.stats[Stats::perception] = 10;
  // The viewer stands away from the origin, so a reach measured from the origin instead of the
  // viewer would give wrong results.
  viewer.position = Vec3{5.0f, 1.0f, -3.0f};
  Entity& target = inWorld(0);
  struct Case {
    Vec3 offset;
    std::int32_t perception;
    std::int32_t seen;
  };
  // Perception 10 reaches 1.2 × 10 = 12 units, from 1 below to 2.5 above.
  const Case cases[] = {
      {{11.0f, 0.0f, 0.0f}, 10, 2}, {{0.0f, 0.0f, -11.9f}, 10, 2}, {{12.5f, 0.0f, 0.0f}, 10, 0},
      {{12.0f, 0.0f, 0.0f}, 10, 0}, {{1.0f, 3.0f, 0.0f}, 10, 0},   {{1.0f, 2.4f, 0.0f}, 10, 2},
      {{1.0f, -1.0f, 0.0f}, 10, 0}, {{1.0f, -0.9f, 0.0f}, 10, 2},  {{0.5f, 0.0f, 0.0f}, 0, 0},
  };
  for (const Case& c : cases) {
    // Packs the offset into one number that names the row: x as it is, y in hundreds and z in ten
    // thousands.
    SCOPED_TRACE(c.offset.x + c.offset.y * 100 + c.offset.z * 10000);
    viewer.attributes.stats[Stats::perception] = c.perception;
    target.position = viewer.position + c.offset;
    EXPECT_EQ(viewer.checkVisibility(target.handle, true, false), c.seen);
    // The same place without the second argument stays unseen, so the senses must be asked for.
    EXPECT_EQ(viewer.checkVisibility(target.handle, false, false), 0);
  }
  // The eyes win over the senses.
  world.answers.lineOfSight = true;
  target.position = viewer.position + Vec3{11.0f, 0.0f, 0.0f};
  // The target is within reach of the senses too, yet the result is 1 and not 2.
  EXPECT_EQ(viewer.checkVisibility(target.handle, true, false), 1);
}

// ---- Destruction and loading ----

// Notes, when destroyed, whether its owner was still tagged.
class TrapRecorder : public Entity {
 public:
  bool isTrap() override { return true; }
  // The tag lookup must come before the base destroy, so that it records the World as it stood
  // when the owner called this.
  void destroy() override {
    std::vector<EntityHandle> tagged;
    theWorld->tags.findAll("owner", tagged);
    ownerTaggedAtDestroy = !tagged.empty();
    Entity::destroy();
  }
  // Stores the owner and the holder as a pair, so armedWith grows by two for each call and shows
  // their order.
  void setTrapOwner(EntityHandle owner, EntityHandle holder) override {
    armedWith.push_back(owner);
    armedWith.push_back(holder);
  }
  bool ownerTaggedAtDestroy = false;
  std::vector<EntityHandle> armedWith;
};

TEST(EntityDestroy, OwnedFirstThenTheTagThenTheMapThenTheQueue) {
  WorldScope scope;
  World& world = scope.world;
  MapManager& map = world.mapManager();
  // The bounds have to be set and the grid built before an object can be filed on the map.
  map.setBounds(MapBox{0, 0, 0, 512, 256, 512});
  map.buildGrid();
  Entity& owner = inWorld(0);
  TrapRecorder& trap = inWorld<TrapRecorder>(0);
  owner.trap = trap.handle;
  owner.tagName = "owner";
  // The name on the entity and the entry in the World's tag table are separate, so both are set
  // for destroy to have something to remove.
  world.addTag("owner", owner.handle);
  owner.box = MapBox{8, 0, 8, 16, 8, 16};
  map.updateObject(&owner, owner.box);
  // Without this check, the later one that the owner is off the map could pass because it was
  // never filed.
  ASSERT_TRUE(owner.isFiled());

  owner.destroy();
  EXPECT_TRUE(trap.ownerTaggedAtDestroy);
  std::vector<EntityHandle> tagged;
  world.tags.findAll("owner", tagged);
  EXPECT_TRUE(tagged.empty());
  EXPECT_FALSE(owner.isFiled());
  // Destroying puts the entities in a queue and does not free them, which is why the owner and the
  // trap can still be read here. The trap was queued first because the owner destroys what it owns
  // before itself.
  ASSERT_EQ(world.removalQueue.size(), 2u);
  EXPECT_EQ(world.removalQueue[0], &trap);
  EXPECT_EQ(world.removalQueue[1], &owner);
  // Once only.
  owner.destroy();
  EXPECT_EQ(world.removalQueue.size(), 2u);
}

TEST(EntityDestroy, OwnedLinksThatLoopBackEnd) {
  WorldScope scope;
  TrapRecorder& a = inWorld<TrapRecorder>(0);
  TrapRecorder& b = inWorld<TrapRecorder>(0);
  a.trap = b.handle;
  b.trap = a.handle;
  // Destroying a destroys b, whose link leads back to a. The walk must find a already on its way
  // out, or it would recurse without end; a second entry in the queue would also show in the count
  // of two.
  a.destroy();
  EXPECT_EQ(scope.world.removalQueue.size(), 2u);
  EXPECT_EQ(a.pendingRemoval, 1);
  EXPECT_EQ(b.pendingRemoval, 1);
}

TEST(EntityDestroy, AnOffMapEntityStays) {
  WorldScope scope;
  Entity& e = inWorld(0);
  // This flag makes destroy do nothing at all: no removal mark and no place in the queue.
  e.offMap = 1;
  e.destroy();
  EXPECT_EQ(e.pendingRemoval, 0);
  EXPECT_TRUE(scope.world.removalQueue.empty());
}

TEST(EntityPostLoad, TagsAgainAndArmsTheTrap) {
  WorldScope scope;
  World& world = scope.world;
  // Being off the map stops the tagging but not the arming of the trap.
  for (const bool offMap : {false, true}) {
    SCOPED_TRACE(offMap);
    Entity& e = inWorld(0);
    TrapRecorder& trap = inWorld<TrapRecorder>(0);
    e.tagName = offMap ? "away" : "chest";
    e.offMap = offMap ? 1 : 0;
    e.trap = trap.handle;
    e.postLoad();
    std::vector<EntityHandle> tagged;
    world.tags.findAll(e.tagName, tagged);
    EXPECT_EQ(tagged.size(), offMap ? 0u : 1u);
    // The trap is armed with a null owner and with the entity as its holder, once for the single
    // postLoad call.
    EXPECT_EQ(trap.armedWith, (std::vector<EntityHandle>{EntityHandle(), e.handle}));
  }
}

TEST(EntityExplode, EverythingItsBoxMeetsIsRemoved) {
  WorldScope scope;
  MapManager& map = scope.world.mapManager();
  map.setBounds(MapBox{0, 0, 0, 512, 256, 512});
  map.buildGrid();
  // Sets the entity's own box and files the same box in the map, so the two agree.
  const auto place = [&](const MapBox& box) -> Entity& {
    Entity& e = inWorld(0);
    e.box = box;
    map.updateObject(&e, box);
    return e;
  };
  Entity& bomb = place(MapBox{100, 0, 100, 120, 8, 120});
  Entity& near = place(MapBox{110, 0, 110, 130, 8, 130});
  Entity& across = place(MapBox{250, 0, 250, 300, 8, 300});
  Entity& far = place(MapBox{400, 0, 400, 410, 8, 410});
  // Moved after it was first filed. At 250 to 300 it was clear of the bomb; now it ends at 101 and
  // overlaps the bomb's 100 to 120 by one unit in x and z. It is found only if updateObject files
  // it under the new box.
  across.box = MapBox{0, 0, 0, 101, 8, 101};
  map.updateObject(&across, across.box);
  bomb.explode();
  // The bomb lies in its own box but must not mark itself for removal.
  EXPECT_EQ(bomb.pendingRemoval, 0);
  EXPECT_EQ(near.pendingRemoval, 1);
  EXPECT_EQ(across.pendingRemoval, 1);
  EXPECT_EQ(far.pendingRemoval, 0);
  map.clear();
}

// ---- Errors and texts ----

TEST(EntityErrors, AReportCarriesTheClassAndNameAndIsShownInCyan) {
  WorldScope scope;
  Entity& e = inWorld(0);
  // The name holds a format code. It must come out as written, which would fail if the name were
  // used as part of the format string.
  e.displayName = "Door %s";
  RecordingHandler screen(scope.world);
  ReportCapture warnings;
  e.reportError("stuck at %d%%", 40);
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_EQ(warnings.reports()[0].source, "game/entity/entity");
  // The line number is a fixed part of the report, so this expectation stays as it is when the
  // code around the report moves.
  EXPECT_EQ(warnings.reports()[0].line, 1297);
  EXPECT_EQ(warnings.last(), "game/entity/entity(1297): warning: Entity: Door %s: stuck at 40%\n");
  ASSERT_EQ(screen.lines.size(), 1u);
  EXPECT_EQ(screen.lines[0].text, "Entity: Door %s: stuck at 40%");
  EXPECT_EQ(screen.lines[0].speaker, e.handle);
  // In alpha, red, green, blue order this is opaque, with no red and full green and blue: cyan.
  EXPECT_EQ(screen.lines[0].colour, 0xFF00FFFFu);

  // The formatted text stops at 2047 characters.
  screen.lines.clear();
  e.reportError("%s", std::string(3000, 'x').c_str());
  ASSERT_EQ(screen.lines.size(), 1u);
  // The limit covers the formatted message and not the class and name before it, so the whole line
  // is longer than 2047 characters.
  EXPECT_EQ(screen.lines[0].text, "Entity: Door %s: " + std::string(2047, 'x'));
}

TEST(EntityErrors, TextsAndMessagesGoToTheListener) {
  WorldScope scope;
  Entity& e = inWorld(0);
  // Nobody is listening yet, so these two calls must simply do nothing. The counts of one below
  // also show that their texts are not kept for a later listener.
  e.notifyListener("Ouch", 0xFF112233u);
  e.postMessage("Reloaded", 2, 1, 0xFF445566u);
  {
    RecordingHandler screen(scope.world);
    e.notifyListener("Ouch", 0xFF112233u);
    e.postMessage("Reloaded", 2, 1, 0xFF445566u);
    ASSERT_EQ(screen.texts.size(), 1u);
    EXPECT_EQ(screen.texts[0].text, "Ouch");
    EXPECT_EQ(screen.texts[0].speaker, e.handle);
    EXPECT_EQ(screen.texts[0].colour, 0xFF112233u);
    ASSERT_EQ(screen.messages.size(), 1u);
    EXPECT_EQ(screen.messages[0].text, "Reloaded/2/1");
    EXPECT_EQ(screen.messages[0].colour, 0xFF445566u);
  }
}

// ---- Ownership ----

TEST(EntityOwnership, OwnsWhatItListsAndMarksItOnce) {
  WorldScope scope;
  TrapRecorder& a = inWorld<TrapRecorder>(0);
  TrapRecorder& b = inWorld<TrapRecorder>(0);
  Entity& c = inWorld(0);
  // The links form a loop, so both the ownership search and the marking below must stop when they
  // come back to the start.
  a.trap = b.handle;
  b.trap = a.handle;
  EXPECT_TRUE(a.ownsEntity(b.handle));
  EXPECT_FALSE(a.ownsEntity(c.handle));
  EXPECT_FALSE(a.ownsEntity(EntityHandle()));
  a.markReachable();
  EXPECT_EQ(a.reachable, 1);
  EXPECT_EQ(b.reachable, 1);
  EXPECT_EQ(c.reachable, 0);
  EntityHandle stale = b.handle;
  // Destroying b follows its link and destroys a as well. Both objects can still be read while
  // they wait in the queue, but an entity marked for removal no longer counts as owned.
  b.destroy();
  EXPECT_FALSE(a.ownsEntity(stale));
}

// ---- Checksums ----

TEST(EntityChecksum, ThePositionTheSpriteStateAndTheOwner) {
  WorldScope scope;
  Entity& e = inWorld(4);
  // Three different values that a float holds exactly, so a swapped axis or a lost sign changes
  // the bytes.
  e.position = Vec3{1.0f, -2.5f, 3.25f};
  e.spriteName = "sp";
  // Its two bytes differ, so writing them in the wrong order would show.
  e.sequenceIndex = 0x0102;
  e.sequenceFrame = 0xFFFF;
  const std::string bytes = written([&](BOStream& out) { EXPECT_TRUE(e.addToChecksum(out)); });
  // The order of these fields is part of the format: position, sprite name, sequence index,
  // sequence position, then the owner as 32 bits.
  EXPECT_EQ(
      bytes,
      ByteBuilder().f32(1.0f).f32(-2.5f).f32(3.25f).string("sp").u16(0x0102).u16(0xFFFF).i32(4).bytes());
}

// Walks about on its think clock, drawing from the World's generator.
class Walker : public Entity {
 public:
  // The three draws must keep their order, x then z then owner, because the walkers share one
  // generator: an extra or missing draw shifts the numbers for whoever thinks next.
  void think() override {
    position.x += theWorld->random.range(-1.0f, 1.0f);
    position.z += theWorld->random.range(-1.0f, 1.0f);
    playerIndex = static_cast<std::int32_t>(theWorld->random.range(0.0f, 4.0f));
    stepSequence();
    // Keeps the walker going when the script step sets no think of its own; a time already set by
    // a frame or a wait is left alone.
    if (nextEngineThink() == 0.0f) setNextEngineThink(theWorld->tickTime + 0.07f);
  }
  void gameThink() override { setNextGameThink(theWorld->gameTime + 140); }
};

std::string runWalkers(std::int32_t seed) {
  // Each run has its own World, so nothing of the first run carries over to the second but what
  // the seed gives.
  WorldScope scope;
  World& world = scope.world;
  // Set before any tick runs, so that the draws made by the thinks depend on it.
  world.baseSeed = seed;
  std::vector<Walker*> walkers;
  for (int i = 0; i < 10; ++i) {
    Walker& w = inWorld<Walker>(0);
    // The frame delay goes from 70 to 160 milliseconds across the ten walkers, so they drift apart
    // and the order of their thinks matters. The cast is needed because a braced list does not
    // allow narrowing from int.
    w.stepScript = {0, -3, static_cast<std::int16_t>(70 + 10 * i), 1, -2, 200, 2, -4};
    w.setNextEngineThink(world.tickTime);
    w.setNextGameThink(world.gameTime + i);
    walkers.push_back(&w);
  }
  std::string out;
  TickDriver ticks(world);
  ticks.run(200);
  EXPECT_EQ(world.tickCount, 200);
  for (Walker* w : walkers) {
    // Writes both kinds of checksum data for each walker in the order of creation, so a difference
    // in state or in the writing itself changes the string.
    out += written([&](BOStream& o) { EXPECT_TRUE(w->writeChecksumFields(o)); });
    out += written([&](BOStream& o) { w->addToChecksum(o); });
  }
  return out;
}

TEST(EntityChecksum, TwoRunsFromOneSeedAgreeByteForByte) {
  const std::string first = runWalkers(1234);
  EXPECT_EQ(runWalkers(1234), first);
  // Guards the check above: if the seed had no effect on the walkers, two equal runs would prove
  // little.
  EXPECT_NE(runWalkers(99), first);
}

}  // namespace
}  // namespace entity_test
