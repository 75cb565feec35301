// The frame step and the tick: the clock arithmetic, what stops a frame,
// the catch-up factor, pausing, the order of work inside a tick, the
// reseeding before every tick, the wind and the countdown of a match.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "engine/file/string_file.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_region.h"
#include "engine/map/map_searches.h"
#include "engine/math/matrix3.h"
#include "engine/math/random.h"
#include "engine/stream/binary_stream.h"
#include "game/entity/base_entity.h"
#include "game/world/world_handler.h"
#include "tests/game/world/world_fixtures.h"
#include "tests/game/world/world_scope.h"

namespace {

// A World whose map is loaded and whose frames start at real time 0.
class WorldFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world().mapManager().mapReady = 1;
    world().lastRealTime = 0;
  }
  World& world() { return scope.world; }

  // One frame `ms` milliseconds after the previous one.
  void frameAfter(std::int64_t ms) {
    now += ms;
    world().frame(now, &frames, nullptr);
  }
  // Runs exactly n more ticks through frames of 0.1 s.
  void runTicks(std::int32_t n) {
    const std::int32_t target = world().tickCount + n;
    frames.ticksAvailable = n;
    while (world().tickCount < target) frameAfter(100);
    frames.ticksAvailable = -1;
  }

  WorldScope scope;
  ScriptedFrames frames;
  std::int64_t now = 0;
};

TEST_F(WorldFrameTest, TicksAdvanceTheMissionClockByTruncatedMilliseconds) {
  EXPECT_EQ(world().gameTime, 1);
  EXPECT_FLOAT_EQ(world().tickTime, 0.0001f);
  // 0.07 - 0.0001 seconds, then whole ticks of 0.07 truncated to ms.
  for (std::int64_t step : {69, 70, 70}) {
    const std::int64_t before = world().gameTime;
    runTicks(1);
    EXPECT_EQ(world().gameTime - before, step);
  }
  runTicks(997);
  EXPECT_EQ(world().tickCount, 1000);
  EXPECT_EQ(world().gameTime - 1, 69171);
  EXPECT_EQ(world().tickTime, 1000.0f * 0.07f);

  // Turn-based combat holds the mission clock; the tick clock runs on.
  for (std::int32_t mode : {1, 2}) {
    SCOPED_TRACE(mode);
    holdTurnMode(world(), mode);
    const std::int64_t held = world().gameTime;
    const std::int32_t ticks = world().tickCount;
    runTicks(5);
    EXPECT_EQ(world().gameTime, held);
    EXPECT_EQ(world().tickCount, ticks + 5);
    EXPECT_EQ(world().tickTime, static_cast<float>(ticks + 5) * 0.07f);
  }
}

TEST_F(WorldFrameTest, TheFirstTickRunsInTheFirstFrameThatAddsTime) {
  frameAfter(0);
  EXPECT_EQ(world().tickCount, 0);
  EXPECT_EQ(world().frameCount, 1);
  frameAfter(1);
  EXPECT_EQ(world().tickCount, 1);
  // Tick k + 1 waits until the accumulated time passes k × 0.07 s.
  frameAfter(68);
  EXPECT_EQ(world().tickCount, 1);
  frameAfter(2);
  EXPECT_EQ(world().tickCount, 2);
  EXPECT_EQ(world().frameCount, 4);
}

TEST_F(WorldFrameTest, TheFrameCountRunsOnPastItsLargestValue) {
  // A host left running draws more frames than the count holds. A change
  // made during a frame step is the last frame's change once the step has
  // run, across the end of the count's range too.
  constexpr std::int32_t last = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t first = std::numeric_limits<std::int32_t>::min();
  struct Case {
    std::int32_t before, after;
  };
  for (const Case c : {Case{last - 1, last}, Case{last, first}, Case{-1, 0}}) {
    SCOPED_TRACE(c.before);
    world().frameCount = c.before;
    BaseEntity changed;
    changed.stampChange();
    frameAfter(0);
    EXPECT_EQ(world().frameCount, c.after);
    EXPECT_EQ(changed.changeStamp, c.after);
    EXPECT_TRUE(world().changedLastFrame(&changed));
  }
}

TEST_F(WorldFrameTest, FramesOfATicksLengthRunATickEach) {
  // n frames of 70 ms gather n × 0.07 s, which passes the tick time of
  // n - 1 ticks and only reaches that of n: the World keeps step with a
  // host ticking once a frame.
  for (std::int32_t n = 1; n <= 3000; ++n) {
    frameAfter(70);
    ASSERT_EQ(world().tickCount, n);
  }
}

TEST_F(WorldFrameTest, DaysIntoAMissionEachFrameStillAddsItsTime) {
  // A second of frames is 1 / 0.07 ≈ 14.3 ticks at any point of a long
  // game (as one continued from a saved game); the float tick times lie
  // 1/32 s apart three days in and 1/8 s apart twelve days in, so a tick
  // or two either way.
  struct Case {
    std::int32_t ticks;
    std::int64_t ms;
  };
  const Case cases[] = {
      {5'000'000, 10},   // 4 days: 10 ms was below half the float spacing
      {20'000'000, 50},  // 16 days
      {20'000'000, 70},  // 16 days: 70 ms was counted as 125 ms
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ticks << " ticks, frames of " << c.ms << " ms");
    world().tickCount = c.ticks;
    world().tickTime = static_cast<float>(c.ticks) * world().tickLength;
    world().accumulatedTime = world().tickTime;
    for (std::int64_t elapsed = 0; elapsed < 1000; elapsed += c.ms) frameAfter(c.ms);
    EXPECT_NEAR(world().tickCount - c.ticks, 14, 2);
  }
}

TEST_F(WorldFrameTest, RealTimeIsClampedThenScaledByTheBufferedFrames) {
  struct Case {
    std::int64_t ms;
    std::int32_t buffered;
    float added;
  };
  const Case cases[] = {
      {2000, 0, 0.1f},   // a stall is lost time
      {50, 0, 0.05f},    //
      {50, 2, 0.075f},   // 1.5 ×
      {50, 4, 0.1f},     // 2.0 ×
      {2000, 4, 0.2f},   // clamped before it is scaled
      {-500, 0, -0.5f},  // a clock that went back is not clamped from below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ms << " ms, " << c.buffered << " buffered");
    frames.bufferedFrames = c.buffered;
    frames.ticksAvailable = 0;  // no frames: time accumulates, no tick runs
    const double before = world().accumulatedTime;
    // update says no frame: the time is not taken either
    frameAfter(c.ms);
    EXPECT_EQ(world().accumulatedTime, before);
    EXPECT_EQ(world().lastRealTime, now);
    frames.ticksAvailable = -1;
    world().lastRealTime = now - c.ms;
    world().frame(now, &frames, &frames);
    ASSERT_FALSE(frames.hostSteps.empty());
    EXPECT_FLOAT_EQ(frames.hostSteps.back(), std::min(static_cast<float>(c.ms) * 0.001f, 0.1f));
    EXPECT_FLOAT_EQ(world().accumulatedTime - before, c.added);
  }
}

TEST_F(WorldFrameTest, FramesStopWhileNotLoadedPausedOrNotAcceptingCommands) {
  // Not loaded: not even the real time is taken.
  world().mapManager().mapReady = 0;
  frameAfter(50);
  EXPECT_EQ(world().lastRealTime, 0);
  EXPECT_EQ(world().frameCount, 0);
  world().mapManager().mapReady = 1;

  // Not accepting commands: the real time is taken and lost.
  frames.acceptCommands = 0;
  frameAfter(50);
  EXPECT_EQ(world().lastRealTime, now);
  EXPECT_EQ(world().accumulatedTime, 0.0f);
  EXPECT_EQ(frames.updates, 0);
  frames.acceptCommands = 1;

  // Paused by nested screens: true, true, false stays paused.
  world().pause(true);
  world().pause(true);
  world().pause(false);
  EXPECT_EQ(world().paused, 1);
  const std::int64_t before = world().lastRealTime;
  frameAfter(50);
  EXPECT_EQ(world().lastRealTime, before);
  // A network game cannot be paused. The paused frame's real time was not
  // taken: this frame gets 0.1 s, two ticks.
  world().multiplayer = 1;
  frameAfter(50);
  EXPECT_EQ(world().tickCount, 2);
  world().multiplayer = 0;
  world().pause(false);
  EXPECT_EQ(world().paused, 0);
  // A resume without a pause leaves the next pause working.
  world().pause(false);
  EXPECT_EQ(world().pauseCount, 0);
  world().pause(true);
  EXPECT_EQ(world().paused, 1);
  world().clearPausedFlag();
  EXPECT_EQ(world().paused, 0);
  world().setPausedFlag();
  EXPECT_EQ(world().paused, 1);
}

TEST_F(WorldFrameTest, TheGeneratorIsReseededFromTheBaseSeedAndTickCountBeforeEveryTick) {
  auto* thinker = new ThinkingEntity;
  world().allocateEntity(thinker);
  thinker->setNextEngineThink(0.0001f);
  thinker->period = 0.05f;
  std::vector<std::uint32_t> seen;
  thinker->body = [&](ThinkingEntity&) {
    seen.push_back(theWorld->random.seed());
    theWorld->random.draw();  // whatever a think draws, the next tick starts alike
  };
  world().baseSeed = 1000;
  frames.seedFor = [](std::int32_t tick) { return tick < 2 ? 1000 : 5000; };
  world().losCache.store(1, 2, true);
  runTicks(4);
  // The frame's seed replaces the base seed after the reseed, so the seed
  // of tick t is the previous frame's seed + t.
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{1000, 1001, 1002, 5003}));
  EXPECT_TRUE(world().losCache.empty());

  world().baseSeed = 7;
  world().tickCount = 3;
  world().reseedRandom();
  EXPECT_EQ(world().random.seed(), 10u);
  const std::uint32_t next = 10u * 214013u + 2531011u;
  EXPECT_EQ(world().random.draw(), static_cast<std::int32_t>((next >> 16) & 0x7fff));
}

TEST_F(WorldFrameTest, ActorsRegainActionPointsEveryThirdTickAndHealHourly) {
  auto* actor = new ActorEntity;
  auto* other = new ThinkingEntity;
  world().allocateEntity(actor);
  world().allocateEntity(other);
  EXPECT_FLOAT_EQ(world().actionPointsPerStep, 0.03f);
  EXPECT_FLOAT_EQ(world().actionPointsPerSecond, 1.0f / 7.0f);

  struct Case {
    float factor;
    float used;
  };
  // The settings' factor is used within 0.1 .. 5.0; a factor that is no
  // number (a host's damaged settings) is the plain one.
  const Case cases[] = {{1.0f, 1.0f},  {2.5f, 2.5f},     {10.0f, 5.0f},        {0.0f, 0.1f},
                        {-3.0f, 0.1f}, {INFINITY, 5.0f}, {std::nanf(""), 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    actor->steps.clear();
    world().gameSettings.ctbSpeed = c.factor;
    // Ticks see the count before it is advanced: 0 is the first multiple.
    const std::int32_t first = world().tickCount;
    runTicks(6);
    std::size_t expected = 0;
    for (std::int32_t t = first; t < first + 6; ++t) expected += t % 3 == 0 ? 1 : 0;
    ASSERT_EQ(actor->steps.size(), expected);
    for (float step : actor->steps) EXPECT_FLOAT_EQ(step, c.used * 0.03f);
  }
  // No regeneration in turn modes.
  actor->steps.clear();
  holdTurnMode(world(), 1);
  runTicks(3);
  EXPECT_TRUE(actor->steps.empty());
  world().turnMode = 0;

  // Combat that ends at the start of a tick (no group left) is real time
  // for the rest of it: a tick of the third regains points.
  while (world().tickCount % 3 != 0) runTicks(1);
  actor->steps.clear();
  world().turnGroups.clear();
  world().turnMode = 1;
  runTicks(1);
  EXPECT_EQ(world().turnMode, 0);
  EXPECT_EQ(actor->steps.size(), 1u);

  // The hourly update: at most one hour a tick, so a jump is caught up.
  EXPECT_EQ(actor->healingTicks, 0);
  world().gameTime = 3 * World::hourMilliseconds + 5;
  runTicks(1);
  EXPECT_EQ(actor->healingTicks, 1);
  EXPECT_EQ(world().lastHourlyUpdate, World::hourMilliseconds);
  runTicks(2);
  EXPECT_EQ(actor->healingTicks, 3);
  runTicks(1);
  EXPECT_EQ(actor->healingTicks, 3);
}

// The clock put forward to a campaign's time and a mission's start hour
// skips hours that nobody played: the actors are not healed (nor hurt by
// radiation) once for each of them in the mission's first ticks, and the
// first hourly update comes an hour of play after the start.
TEST_F(WorldFrameTest, HoursTheClockIsPutForwardOverAreNotCaughtUp) {
  auto* actor = placeInWorld(world(), new ActorEntity);
  world().moveGameClock(30 * World::hourMilliseconds);
  world().useStartHour = 1;
  world().startHour = 20;
  world().initClock();
  const std::int64_t start = world().gameTime;
  runTicks(5);
  EXPECT_EQ(actor->healingTicks, 0);
  // A tick short of an hour of play from the start, then past it.
  world().gameTime = start + World::hourMilliseconds - 2;
  runTicks(1);
  EXPECT_EQ(actor->healingTicks, 0);
  runTicks(1);
  EXPECT_EQ(actor->healingTicks, 1);
}

// The game thinks a mission sets from its start (a character's first random
// line a few seconds in, a door that closes after a while) come as long
// after the start when the clock is put forward to a campaign's time and a
// mission's start hour: put forward alone, every one of them would fall due
// in the first tick, and all the mission's characters would speak at once.
TEST_F(WorldFrameTest, GameThinksKeepTheirDistanceFromTheStartWhenTheClockIsPutForward) {
  struct GameThinker : Entity {
    void gameThink() override { ++gameThinks; }
    int gameThinks = 0;
  };
  auto* soon = placeInWorld(world(), new GameThinker);
  auto* idle = placeInWorld(world(), new GameThinker);
  soon->setNextGameThink(world().gameTime + 500);
  world().moveGameClock(30 * World::hourMilliseconds);
  world().useStartHour = 1;
  world().startHour = 20;
  world().initClock();
  const std::int64_t start = world().gameTime;
  EXPECT_EQ(soon->nextGameThink(), start + 500);
  EXPECT_EQ(idle->nextGameThink(), 0);
  // A tick looks at the clock before moving it 69, then 70 ms: the ninth
  // tick is the first to see 500 ms gone.
  runTicks(8);
  EXPECT_EQ(soon->gameThinks, 0);
  runTicks(1);
  EXPECT_EQ(soon->gameThinks, 1);
  EXPECT_EQ(idle->gameThinks, 0);
}

TEST_F(WorldFrameTest, ThinksRunInTableOrderAndTheQueueDrainsAtTheEndOfThePass) {
  std::vector<int> order;
  int deleted = 0;
  auto* victim = new CountedEntity(&deleted);
  std::vector<ThinkingEntity*> thinkers;
  for (int i = 0; i < 3; ++i) {
    auto* thinker = new ThinkingEntity;
    world().allocateEntity(thinker);
    thinker->setNextEngineThink(0.0001f);
    thinker->body = [&order, i](ThinkingEntity&) { order.push_back(i); };
    thinkers.push_back(thinker);
  }
  world().allocateEntity(victim);
  // The first thinker removes the victim: the victim lives until the pass
  // ends, and the last thinker still sees it.
  bool aliveForLast = false;
  thinkers[0]->body = [&](ThinkingEntity&) {
    order.push_back(0);
    EntityHandle handle = EntityHandle::fromEntity(victim);
    theWorld->removeEntity(handle);
  };
  thinkers[2]->body = [&](ThinkingEntity&) {
    order.push_back(2);
    aliveForLast = deleted == 0;
  };
  // A think later than the tick time waits.
  thinkers[1]->setNextEngineThink(0.1f);
  runTicks(1);
  EXPECT_EQ(order, (std::vector<int>{0, 2}));
  EXPECT_TRUE(aliveForLast);
  EXPECT_EQ(deleted, 1);
  EXPECT_TRUE(world().removalQueue.empty());
  runTicks(2);
  EXPECT_EQ(order, (std::vector<int>{0, 2, 1}));

  // A write through a stale handle reaches the null entity for one tick.
  world().nullEntity->setNextEngineThink(5.0f);
  world().entities[0].serial = 9;
  runTicks(1);
  EXPECT_EQ(world().nullEntity->nextEngineThink(), 0.0f);
  EXPECT_EQ(world().entities[0].serial, 0);
}

// A skill use is told to the triggers from an actor's think or order, a
// speech event from a Talk: each tick's trigger step is the last to see
// them, so a long mission keeps no list of every event of its past.
TEST_F(WorldFrameTest, TheEventsToldToTheTriggersGoAtTheTicksTriggerStep) {
  auto* user = new ThinkingEntity;
  world().allocateEntity(user);
  user->setNextEngineThink(0.0001f);
  user->period = 0.05f;
  std::vector<std::size_t> seen;
  user->body = [&](ThinkingEntity& self) {
    theWorld->triggers.notifySkillUse(self.handle, EntityHandle(), "sneak");
    seen.push_back(theWorld->triggers.notifications.size());
  };
  // Told between two ticks: the next tick's step still sees it.
  world().triggers.notifySpeech("told between ticks");
  runTicks(3000);
  ASSERT_EQ(seen.size(), 3000u);
  EXPECT_EQ(seen.front(), 2u);
  EXPECT_EQ(*std::max_element(seen.begin() + 1, seen.end()), 1u);
  EXPECT_TRUE(world().triggers.notifications.empty());
}

// An entity removed early in the pass still thinks in it, and a think that
// moves it files it in the map again: the deletion at the end of the pass
// must take it out of the map, or the regions keep a freed entity that the
// next search walks into.
TEST_F(WorldFrameTest, AnEntityThatMovesAfterItsRemovalLeavesTheMapWhenDeleted) {
  MapManager& map = world().mapManager();
  map.setBounds(MapBox{0, 0, 0, 512, 256, 512});
  map.buildGrid();
  auto* remover = placeInWorld(world(), new ThinkingEntity);
  auto* walker = placeInWorld(world(), new ThinkingEntity);
  walker->box = MapBox{0, 0, 0, 8, 8, 8};
  walker->position = Vec3{10.0f, 0.0f, 10.0f};
  walker->updateMapPosition();
  ASSERT_TRUE(walker->isOnMap());
  const MapEntity* gone = walker;
  const std::uint16_t walkerIndex = walker->entryIndex;
  remover->setNextEngineThink(0.0001f);
  walker->setNextEngineThink(0.0001f);
  remover->body = [&](ThinkingEntity&) {
    walker->destroy();
    EXPECT_FALSE(walker->isOnMap());
  };
  walker->body = [](ThinkingEntity& self) {
    self.position.x += 80.0f;
    self.updateMapPosition();
  };
  runTicks(1);
  EXPECT_TRUE(world().removalQueue.empty());
  EXPECT_EQ(world().entities[walkerIndex].entity, world().nullEntity);
  for (std::int64_t cx = 0; cx < 2; ++cx)
    for (std::int64_t cz = 0; cz < 2; ++cz) {
      const MapRegion* region = map.regionAt(cx, cz);
      ASSERT_NE(region, nullptr);
      for (const MapEntity* filed : region->entities) EXPECT_NE(filed, gone);
    }
  ListCollision search(MapBox{0, 0, 0, 512, 256, 512}, nullptr);
  map.search(search);
  EXPECT_TRUE(search.results.empty());
}

// The framework's own think clocks, with every call of updateThinks
// counted; a think may run a scripted body.
class ClockedEntity : public Entity {
 public:
  explicit ClockedEntity(bool everyTick = false) { updateEveryTick = everyTick ? 1 : 0; }
  void updateThinks() override {
    ++updates;
    Entity::updateThinks();
  }
  void think() override {
    ++thinks;
    if (body) body(*this);
  }
  void gameThink() override { ++gameThinks; }
  // Keyed: only the think time, under the key an AI brain gives it.
  void stream(EntityStream& stream) override {
    if (keyedStream) {
      streamNextEngineThink(stream, "nextEngineThink", 1.0f, 0);
      return;
    }
    Entity::stream(stream);
  }

  bool keyedStream = false;
  int updates = 0;
  int thinks = 0;
  int gameThinks = 0;
  std::function<void(ClockedEntity&)> body;
};

// The pass reads the think times from the table: updateThinks runs exactly
// on the ticks where the entity's own clocks have a think due (or on every
// tick for a class that asks), however the times were set.
TEST_F(WorldFrameTest, UpdateThinksRunsOnlyWhenAThinkIsDueOrOnEveryTickWhenAsked) {
  struct Case {
    const char* name;
    bool everyTick;
    std::function<void(ClockedEntity&, World&)> setUp;
    // Over ticks 0..4 (tick times 0.0001, 0.07, 0.14, 0.21, 0.28).
    std::vector<int> updateTicks;
    int thinks;
    int gameThinks;
  };
  const Case cases[] = {
      {"nothing scheduled", false, [](ClockedEntity&, World&) {}, {}, 0, 0},
      {"think at 0.1 s", false, [](ClockedEntity& e, World&) { e.setNextEngineThink(0.1f); }, {2}, 1, 0},
      {"game think 100 ms on",
       false,
       [](ClockedEntity& e, World& w) { e.setNextGameThink(w.gameTime + 100); },
       {2},
       0,
       1},
      {"every tick",
       true,
       [](ClockedEntity& e, World&) { e.setNextEngineThink(0.2f); },
       {0, 1, 2, 3, 4},
       1,
       0},
      {"a time that is not a number thinks at once",
       false,
       [](ClockedEntity& e, World&) { e.setNextEngineThink(std::nanf("")); },
       {0},
       1,
       0},
      {"a think that schedules the next",
       false,
       [](ClockedEntity& e, World&) {
         e.setNextEngineThink(0.0001f);
         e.body = [](ClockedEntity& self) {
           if (self.thinks < 3) self.setNextEngineThink(theWorld->tickTime + 0.1f);
         };
       },
       {0, 2, 4},
       3,
       0},
      {"a time read under a class's own key",
       false,
       [](ClockedEntity& e, World&) {
         ClockedEntity source;
         source.keyedStream = true;
         source.setNextEngineThink(0.1f);
         auto* file = new StringFile;
         BOStream output(true, file);
         ASSERT_TRUE(writeEntityFields(source, output, false));
         BIStream input(false, new StringFile(file->string()));
         file->release();
         e.keyedStream = true;
         ASSERT_TRUE(readEntityFields(e, input, false));
       },
       {2},
       1,
       0},
      {"times read from the entity's fields",
       false,
       [](ClockedEntity& e, World&) {
         ClockedEntity source;
         source.setNextEngineThink(0.2f);
         auto* file = new StringFile;
         BOStream output(true, file);
         ASSERT_TRUE(writeEntityFields(source, output, false));
         BIStream input(false, new StringFile(file->string()));
         file->release();
         ASSERT_TRUE(readEntityFields(e, input, false));
       },
       {3},
       1,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorldScope scope;
    World& world = scope.world;
    world.mapManager().mapReady = 1;
    world.lastRealTime = 0;
    ScriptedFrames caseFrames;
    // A neighbour on each side that never thinks.
    placeInWorld(world, new Entity);
    auto* entity = placeInWorld(world, new ClockedEntity(c.everyTick));
    placeInWorld(world, new Entity);
    c.setUp(*entity, world);
    std::vector<int> updateTicks;
    std::int64_t clock = 0;
    for (int t = 0; t < 5; ++t) {
      const int before = entity->updates;
      caseFrames.ticksAvailable = 1;
      while (world.tickCount == t) {
        clock += 100;
        world.frame(clock, &caseFrames, nullptr);
      }
      if (entity->updates != before) updateTicks.push_back(t);
    }
    EXPECT_EQ(updateTicks, c.updateTicks);
    EXPECT_EQ(entity->thinks, c.thinks);
    EXPECT_EQ(entity->gameThinks, c.gameThinks);
  }
}

// Entities made by a think join the pass: one with a think due in a later
// entry thinks in the same pass, even when the table grows and moves to
// give it its entry; one that takes an earlier entry waits for the next.
TEST_F(WorldFrameTest, EntitiesMadeDuringThePassThinkInItFromLaterEntries) {
  // A full table of 1000 entries but entry 1, freed last.
  std::vector<Entity*> fillers;
  for (int i = 1; i < 999; ++i) fillers.push_back(placeInWorld(world(), new Entity));
  auto* maker = placeInWorld(world(), new ClockedEntity);
  ASSERT_EQ(maker->entryIndex, 999);
  EntityHandle first = EntityHandle::fromEntity(fillers[0]);
  world().removeEntity(first);
  world().drainRemovalQueue();
  fillers.erase(fillers.begin());

  ClockedEntity* early = nullptr;
  ClockedEntity* grown = nullptr;
  maker->setNextEngineThink(0.0001f);
  maker->body = [&](ClockedEntity&) {
    early = placeInWorld(*theWorld, new ClockedEntity);
    early->setNextEngineThink(0.0001f);
    grown = placeInWorld(*theWorld, new ClockedEntity);
    grown->setNextEngineThink(0.0001f);
  };
  runTicks(1);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(early->entryIndex, 1);
  EXPECT_EQ(grown->entryIndex, 1000);
  EXPECT_EQ(world().entities.size(), 2000u);
  EXPECT_EQ(grown->thinks, 1);
  EXPECT_EQ(early->thinks, 0);
  runTicks(1);
  EXPECT_EQ(early->thinks, 1);
  EXPECT_EQ(maker->thinks, 1);

  // Gone before the teardown's leak sweep, which would report each.
  for (Entity* filler : fillers) {
    EntityHandle handle = EntityHandle::fromEntity(filler);
    world().removeEntity(handle);
  }
  world().drainRemovalQueue();
}

TEST_F(WorldFrameTest, TheWindTurnsAndChangesStrengthEveryFewSeconds) {
  EXPECT_EQ(world().wind, (Vec3{1.0f, 0.0f, 1.0f}));
  world().baseSeed = 321;
  std::int64_t lastChange = 0;
  int changes = 0;
  Vec3 previousWind = world().wind;
  for (int t = 0; t < 3000; ++t) {
    const std::int64_t scheduled = world().nextWindChange;
    // The tick runs at the tick time before it advances.
    const float tickTime = world().tickTime;
    runTicks(1);
    if (static_cast<float>(scheduled) < tickTime) {
      ++changes;
      // A change comes at the first tick past the time set, and sets the
      // next one 0 to 4 whole seconds later.
      const std::int64_t delay = world().nextWindChange - static_cast<std::int64_t>(tickTime);
      EXPECT_GE(delay, 0);
      EXPECT_LE(delay, 4);
      lastChange = world().nextWindChange;
      // Level, of the strength's length, turned at most 30 degrees.
      const Vec3 wind = world().wind;
      EXPECT_EQ(wind.y, 0.0f);
      EXPECT_NEAR(length(wind), world().windStrength, 1e-5f);
      const float cosine = dot(normalised(wind), normalised(previousWind));
      EXPECT_GE(cosine, std::cos(30.0f * 0.017453292f) - 1e-5f);
      previousWind = wind;
    }
    EXPECT_GE(world().windStrength, 0.5f);
    EXPECT_LE(world().windStrength, 1.8f);
  }
  EXPECT_GT(changes, 3000 * 0.07 / 5);
  EXPECT_GT(lastChange, 0);
}

TEST_F(WorldFrameTest, TheWindDrawsInItsOrder) {
  // The first tick: tick time 0.0001 is past nextWindChange 0.
  world().baseSeed = 77;
  runTicks(1);
  Random reference(77);  // tick 0: base seed 77 + tick count 0
  const float angle = reference.range(-30.0f, 30.0f) * 0.017453292f;
  Matrix3 turn;
  turn.setRotationY(angle);
  Vec3 wind = turn.transform(normalised(Vec3{1.0f, 0.0f, 1.0f}));
  float strength = 1.0f + reference.range(-0.3f, 0.3f);
  strength = std::fmin(std::fmax(strength, 0.5f), 1.8f);
  wind *= strength;
  const std::int32_t r = reference.draw();
  EXPECT_EQ(world().wind, wind);
  EXPECT_EQ(world().windStrength, strength);
  EXPECT_EQ(world().nextWindChange, static_cast<std::int64_t>(0.0001f + static_cast<float>(r % 5)));
  EXPECT_EQ(world().random.seed(), reference.seed());
}

// Counts the end of the match.
class EndRecorder : public WorldHandler {
 public:
  void onMissionEnd() override { ++ends; }
  int ends = 0;
};

TEST_F(WorldFrameTest, AMatchCountsDownNineBeepsAndEndsWhenLessThanASecondIsLeft) {
  EndRecorder handler;
  world().worldHandler = &handler;
  world().multiplayer = 1;
  world().players.resize(3);
  for (int p = 1; p <= 2; ++p) {
    auto* member = new ActorEntity;
    world().allocateEntity(member);
    world().players[static_cast<std::size_t>(p)].team = static_cast<std::uint16_t>(p);
    world().players[static_cast<std::size_t>(p)].squad.push_back(EntityHandle::fromEntity(member));
  }
  world().timeLimitEnd = world().gameTime + 15000;
  world().timeLimited = 1;
  EXPECT_FLOAT_EQ(world().getCountdownSeconds(), 15.0f);
  int ticks = 0;
  while (handler.ends == 0 && ticks < 400) {
    runTicks(1);
    ++ticks;
    // No beep while 10 or more whole seconds are left.
    if (world().getCountdownSeconds() >= 10.0f) {
      EXPECT_EQ(world().countdownBeeps, 10);
    }
  }
  EXPECT_EQ(handler.ends, 1);
  EXPECT_EQ(world().countdownBeeps, 1);
  EXPECT_EQ(world().getCountdownSeconds(), 0.0f);
  // The first tick with less than one whole second left.
  EXPECT_GE(world().timeLimitEnd - world().gameTime, -70);
  EXPECT_LT(world().timeLimitEnd - world().gameTime, 1000);
  ASSERT_NE(world().scores, nullptr);
  // The next match counts down from 10 again.
  world().reset();
  EXPECT_EQ(world().countdownBeeps, 10);
  EXPECT_EQ(world().getCountdownSeconds(), -1.0f);
  world().worldHandler = nullptr;
}

TEST_F(WorldFrameTest, TheLastSideStandingWins) {
  EndRecorder handler;
  world().worldHandler = &handler;
  world().multiplayer = 1;
  world().players.resize(4);
  std::vector<ActorEntity*> members;
  const std::uint16_t teamsOf[] = {0, 1, 1, 2};
  for (std::size_t p = 1; p < 4; ++p) {
    auto* member = new ActorEntity;
    world().allocateEntity(member);
    members.push_back(member);
    world().players[p].team = teamsOf[p];
    world().players[p].squad.push_back(EntityHandle::fromEntity(member));
  }
  runTicks(1);
  EXPECT_EQ(handler.ends, 0);
  EXPECT_EQ(world().teams[1].livingPlayers, 2);
  EXPECT_EQ(world().teams[2].livingPlayers, 1);
  members[2]->alive = false;  // team 2 is out
  runTicks(1);
  EXPECT_EQ(handler.ends, 1);
  EXPECT_EQ(world().teams[1].objectiveDone, 1);
  EXPECT_EQ(world().teams[2].objectiveDone, 0);
  EXPECT_EQ(world().teams[0].objectiveDone, 0);
  EXPECT_EQ(world().players[1].won, 1);
  EXPECT_EQ(world().players[2].won, 1);
  EXPECT_EQ(world().players[3].won, 0);
  EXPECT_EQ(world().players[0].won, 0);
  world().worldHandler = nullptr;
}

// A team number past the nine teams (a damaged mission, a lobby peer's
// choice) is no team: its player is a side of its own, as the alignment
// treats it, and the match goes on while it and another side live.
TEST_F(WorldFrameTest, APlayerOnATeamPastTheTableIsASideOfItsOwn) {
  EndRecorder handler;
  world().worldHandler = &handler;
  world().multiplayer = 1;
  world().players.resize(3);
  std::vector<ActorEntity*> members;
  const std::uint16_t teamsOf[] = {0, 1, 200};
  for (std::size_t p = 1; p < 3; ++p) {
    auto* member = new ActorEntity;
    world().allocateEntity(member);
    members.push_back(member);
    world().players[p].team = teamsOf[p];
    world().players[p].squad.push_back(EntityHandle::fromEntity(member));
  }
  runTicks(1);
  EXPECT_EQ(handler.ends, 0);
  members[1]->alive = false;
  runTicks(1);
  EXPECT_EQ(handler.ends, 1);
  EXPECT_EQ(world().players[1].won, 1);
  EXPECT_EQ(world().players[2].won, 0);
  world().worldHandler = nullptr;
}

}  // namespace
