// The map's decoration: ambient loops and one-shot ambient sounds as the
// sound manager is asked for them, the effect spawner's switch, delay,
// effect, light and sounds, the scenery spawner's limit and count, the
// drifting mover's wind checks, blocking and leaving, overlays, the data
// name guard, the clamped intervals, and a drift run twice from one seed.

#include "game/entity/unusable/periphery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "engine/file/string_file.h"
#include "engine/gui/status.h"
#include "engine/map/map_entity.h"
#include "game/entity/unusable/ambient.h"
#include "game/entity/unusable/effect_spawn.h"
#include "game/entity/unusable/light.h"
#include "game/entity/unusable/overlay.h"
#include "game/entity/unusable/scenary.h"
#include "game/entity/unusable/unusable.h"
#include "tests/fuzz/periphery_classes.h"
#include "tests/game/entity/entities_section.h"
#include "tests/game/entity/recording_sounds.h"
#include "tests/game/entity/walker_fixture.h"
#include "tests/game/world/world_fixtures.h"
#include "tests/support/fuzz_corpus.h"
#include "tests/support/item_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

// The first entity of the class in the World's table that is not going;
// null when there is none.
template <class T>
T* firstLive(World& world) {
  for (std::uint16_t i = 1; i < world.entities.size(); ++i)
    if (auto* e = dynamic_cast<T*>(world.entities[i].entity); e != nullptr && e->destroying == 0) return e;
  return nullptr;
}

constexpr float leafStride = 0.5f;

std::string leafSpriteBytes() {
  constexpr std::int16_t loop = -4;
  AnimationInfo bare = walker_test::record("bare", 0, {0, 1, loop});
  bare.stepValues.clear();
  return map_data::unitSpriteBytes("sprites/leaf.spr", walker_test::animation(3),
                                   {
                                       walker_test::record("default", 0, {0, 1, 2, loop}, leafStride),
                                       walker_test::record("still", 0, {0, 1, loop}, 0.0f),
                                       bare,
                                       walker_test::record("burnOverlay", 0, {0, 1, 2}),
                                   });
}

// A flare opens its overlay at the first step of its "default" loop, as
// setting its sprite (on a read too) starts it.
std::string flareSpriteBytes() {
  constexpr std::int16_t overlay = -6;
  constexpr std::int16_t loop = -4;
  return map_data::unitSpriteBytes("sprites/flare.spr", walker_test::animation(3),
                                   {
                                       walker_test::record("default", 0, {overlay, 0, 1, 2, loop}),
                                       walker_test::record("defaultOverlay", 0, {0, 1, 2}),
                                       walker_test::record("burnOverlay", 0, {0, 1, 2}),
                                   });
}

struct DecorWorld {
  DecorWorld() {
    w.tree.write("sprites/leaf.spr", leafSpriteBytes());
    w.tree.write("sprites/flare.spr", flareSpriteBytes());
  }
  World& world() { return w.world(); }
  template <typename T>
  T& make(const Vec3& at = Vec3{2.0f, 0.25f, 2.0f}) {
    auto& made = *static_cast<T*>(T::classType.create(true));
    made.position = at;
    made.updateMapPosition();
    return made;
  }
  // Runs the entity's thinks, each at its own time, until it is gone or
  // limit ran; answers how many ran.
  std::int32_t run(Entity& entity, std::int32_t limit) {
    std::int32_t count = 0;
    while (count < limit && entity.destroying == 0) {
      world().tickTime = std::max(world().tickTime, entity.nextEngineThink());
      entity.think();
      ++count;
    }
    return count;
  }
  std::size_t entitiesInWorld() {
    std::vector<EntityHandle> all;
    world().getAllEntities(all);
    return all.size();
  }
  // Every entity thinks at each of the ticks, and what they removed goes.
  void tickEveryEntity(int ticks) {
    for (int tick = 0; tick < ticks; ++tick) {
      world().tickTime += world().tickLength;
      std::vector<EntityHandle> all;
      world().getAllEntities(all);
      for (EntityHandle& handle : all)
        if (handle.isValid()) handle.get()->updateThinks();
      world().drainRemovalQueue();
    }
  }
  walker_test::WalkerWorld w;
  RecordingSounds sounds;
};

std::string channelOf(const Entity& e) { return std::to_string(e.entryIndex); }

}  // namespace

TEST(Ambient, RegistersItsLoopOnceAndReleasesItOnce) {
  DecorWorld d;
  auto& ambient = d.make<Ambient>();
  EXPECT_EQ(ambient.internalName, "Unnamed Ambient");
  EXPECT_EQ(ambient.flags & (MapObjectCore::flag0001 | MapObjectCore::invisibleFlag),
            MapObjectCore::flag0001 | MapObjectCore::invisibleFlag);
  ambient.soundFile = "sound/wind_loop.wav";
  ambient.minRadius = 2.0f;
  ambient.maxRadius = 12.0f;
  const std::string ch = channelOf(ambient);
  const std::string registered = "3d " + ch + " sound/wind_loop.wav 2.000000 2.000000 12.000000 1 5";
  ambient.postLoad();
  EXPECT_EQ(d.sounds.calls, (std::vector<std::string>{registered, "stop " + ch}));
  d.sounds.calls.clear();
  ambient.setActivated(true);
  EXPECT_TRUE(d.sounds.calls.empty());
  ambient.setActivated(false);
  ambient.setActivated(false);
  EXPECT_EQ(d.sounds.calls, (std::vector<std::string>{"stop " + ch, "release " + ch}));
  EXPECT_FALSE(ambient.isActivated());
  d.sounds.calls.clear();
  ambient.setActivated(true);
  ambient.setActivated(true);
  EXPECT_EQ(d.sounds.calls, (std::vector<std::string>{registered, "stop " + ch}));
  d.sounds.calls.clear();
  ambient.destroy();
  EXPECT_EQ(d.sounds.calls, (std::vector<std::string>{"release " + ch}));

  // Placed switched off: silent until a script switches it on.
  auto& silent = d.make<Ambient>();
  silent.activated = false;
  d.sounds.calls.clear();
  silent.postLoad();
  EXPECT_TRUE(d.sounds.calls.empty());
  silent.setActivated(true);
  ASSERT_EQ(d.sounds.calls.size(), 2u);
  EXPECT_EQ(d.sounds.calls[0].substr(0, 3), "3d ");
}

// The sound manager starts a loop only for a listener nearer than its Max
// Radius: an Ambient read in with one of 0 or below (a file without the key
// reads 0) is never heard. It is warned of as it is read, naming the
// Ambient, the value and the sound; the value read stays as it was.
TEST(Ambient, AMaxRadiusThatLeavesTheLoopUnheardIsWarnedOfAsItIsRead) {
  struct Case {
    float maxRadius;
    const char* warning;
  };
  const Case cases[] = {
      {12.0f, nullptr},
      {0.25f, nullptr},
      {0.0f, "Ambient Wind: Max Radius 0: its loop \"sound/wind_loop.wav\" is heard nowhere"},
      {-3.5f, "Ambient Wind: Max Radius -3.5: its loop \"sound/wind_loop.wav\" is heard nowhere"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxRadius);
    DecorWorld d;
    auto& ambient = d.make<Ambient>();
    ambient.displayName = "Wind";
    ambient.soundFile = "sound/wind_loop.wav";
    ambient.minRadius = 0.0f;
    ambient.maxRadius = c.maxRadius;
    const std::string bytes = item_test::taggedBytes(ambient);
    ReportCapture warnings;
    auto& read = d.make<Ambient>();
    ASSERT_TRUE(item_test::readTagged(read, bytes));
    EXPECT_EQ(read.maxRadius, c.maxRadius);
    if (c.warning == nullptr) {
      EXPECT_TRUE(warnings.empty()) << warnings.last();
      continue;
    }
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_NE(warnings.last().find(c.warning), std::string::npos) << warnings.last();
  }
}

TEST(Ambient, TheOneShotPlaysOneSecondAfterLoadThenAfterItsDrawnWait) {
  DecorWorld d;
  World& world = d.world();
  struct Case {
    std::int32_t minimum, maximum;
  };
  for (const Case c : {Case{60, 60}, Case{5, 9}, Case{0, 0}}) {
    SCOPED_TRACE(c.minimum * 100 + c.maximum);
    world.tickTime = 10.0f;
    auto& fx = d.make<AmbientFX>();
    fx.soundToPlay = "";  // an empty name is still handed over
    fx.minimumTime = c.minimum;
    fx.maximumTime = c.maximum;
    fx.postLoad();
    EXPECT_FLOAT_EQ(fx.nextEngineThink(), 11.0f);
    d.sounds.calls.clear();
    for (int play = 0; play < 3; ++play) {
      world.tickTime = fx.nextEngineThink();
      Random expected(world.random.seed());
      const float wait = std::max(expected.range(float(c.minimum), float(c.maximum)), world.tickLength);
      fx.think();
      EXPECT_EQ(fx.nextEngineThink(), world.tickTime + wait);
      if (c.minimum == 60) {
        EXPECT_EQ(wait, 60.0f);
      }
      EXPECT_GE(wait, std::max(float(c.minimum), world.tickLength));
      EXPECT_LE(wait, std::max(float(c.maximum), world.tickLength));
    }
    ASSERT_EQ(d.sounds.calls.size(), 3u);
    EXPECT_EQ(d.sounds.calls[0], "3d " + channelOf(fx) + "  2.000000 30.000000 30.000000 0 5");
  }
}

TEST(Ambient, NegativeTimesAndShortFrequenciesReadFromFilesAreClamped) {
  DecorWorld d;
  auto& fx = d.make<AmbientFX>();
  fx.minimumTime = -5;
  fx.maximumTime = 3;
  const std::string fxBytes = item_test::taggedBytes(fx);
  auto& spawn = d.make<ScenarySpawn>();
  spawn.frequency = 0.0f;
  const std::string spawnBytes = item_test::taggedBytes(spawn);
  ReportCapture warnings;
  auto& fxRead = d.make<AmbientFX>();
  ASSERT_TRUE(item_test::readTagged(fxRead, fxBytes));
  EXPECT_EQ(fxRead.minimumTime, 0);
  EXPECT_EQ(fxRead.maximumTime, 3);
  auto& spawnRead = d.make<ScenarySpawn>();
  ASSERT_TRUE(item_test::readTagged(spawnRead, spawnBytes));
  EXPECT_FLOAT_EQ(spawnRead.frequency, 0.07f);
  EXPECT_EQ(warnings.countContaining("negative times"), 1u);
  EXPECT_EQ(warnings.countContaining("Frequency"), 1u);
}

// A scenery spawner read in with a limit below 0 (it never spawns), no
// sprite (its movers show nothing) or a speed of 0 or no number (its movers
// stand where they are spawned) is warned of, naming the spawner and the
// value; a limit of 0 (none) and a speed below 0 (against the wind) read in
// silently, and the values read stay the file's.
TEST(ScenarySpawn, ASpawnerWhoseMoversNeverShowIsWarnedOfAsItIsRead) {
  struct Case {
    std::int32_t maximum;
    const char* sprite;
    float speed;
    const char* warning;
  };
  const Case cases[] = {
      {5, "sprites/leaf.spr", 1.0f, nullptr},
      {0, "sprites/leaf.spr", 0.5f, nullptr},
      {1, "sprites/leaf.spr", -1.5f, nullptr},
      {-1, "sprites/leaf.spr", 1.0f, "ScenarySpawn Leaves: Maximum to spawn -1: it never spawns a mover"},
      {8, "", 1.0f, "ScenarySpawn Leaves: no Sprite to spawn: its movers show nothing"},
      {8, "sprites/leaf.spr", 0.0f, "ScenarySpawn Leaves: Speed 0: its movers never drift"},
      {8, "sprites/leaf.spr", std::numeric_limits<float>::quiet_NaN(), ": its movers never drift"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.maximum) + " " + c.sprite + " " + std::to_string(c.speed));
    DecorWorld d;
    auto& spawn = d.make<ScenarySpawn>();
    spawn.displayName = "Leaves";
    spawn.maximumToSpawn = c.maximum;
    spawn.spriteToSpawn = c.sprite;
    spawn.speed = c.speed;
    const std::string bytes = item_test::taggedBytes(spawn);
    ReportCapture warnings;
    auto& read = d.make<ScenarySpawn>();
    ASSERT_TRUE(item_test::readTagged(read, bytes));
    EXPECT_EQ(read.maximumToSpawn, c.maximum);
    EXPECT_EQ(read.spriteToSpawn, c.sprite);
    EXPECT_EQ(std::isnan(read.speed), std::isnan(c.speed));
    if (!std::isnan(c.speed)) {
      EXPECT_EQ(read.speed, c.speed);
    }
    if (c.warning == nullptr) {
      EXPECT_TRUE(warnings.empty()) << warnings.last();
      continue;
    }
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_NE(warnings.last().find(c.warning), std::string::npos) << warnings.last();
  }
}

// Switched on, an effect spawner read in with no sprite spawns nothing
// that lasts: with no light and no sound it spawns nothing at all, and a
// light or a sound alone goes with the effect at its first think (the
// test below). Each is warned of, naming it and what is lost. A spawner
// with a sprite reads in silently; the names read stay the file's.
TEST(EffectSpawn, ASpawnerOfNothingIsWarnedOfAsItIsRead) {
  struct Case {
    const char* sprite;
    const char* light;
    const char* wav;
    const char* warning;
  };
  const Case cases[] = {
      {"sprites/sparks.spr", "entities/spark_light.ent", "sound/zap.wav", nullptr},
      {"sprites/sparks.spr", "", "", nullptr},
      {"sprites/sparks.spr", "entities/spark_light.ent", "", nullptr},
      {"sprites/sparks.spr", "", "sound/zap.wav", nullptr},
      {"", "entities/spark_light.ent", "",
       "EffectSpawn Switch Sparks: no Sprite to use: the effect ends at its first think; its Light to "
       "attach goes out with it"},
      {"", "", "sound/zap.wav",
       "EffectSpawn Switch Sparks: no Sprite to use: the effect ends at its first think; its Wav to play, "
       "heard at the effect's sound codes, is never played"},
      {"", "entities/spark_light.ent", "sound/zap.wav",
       "EffectSpawn Switch Sparks: no Sprite to use: the effect ends at its first think; its Light to "
       "attach goes out with it and its Wav to play is never played"},
      {"", "", "",
       "EffectSpawn Switch Sparks: no Sprite to use, Light to attach or Wav to play: it spawns nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sprite) + "|" + c.light + "|" + c.wav);
    DecorWorld d;
    auto& spawn = d.make<EffectSpawn>();
    spawn.displayName = "Switch Sparks";
    spawn.spriteToUse = c.sprite;
    spawn.lightToAttach = c.light;
    spawn.wavToPlay = c.wav;
    const std::string bytes = item_test::taggedBytes(spawn);
    ReportCapture warnings;
    auto& read = d.make<EffectSpawn>();
    ASSERT_TRUE(item_test::readTagged(read, bytes));
    EXPECT_EQ(read.spriteToUse, c.sprite);
    EXPECT_EQ(read.lightToAttach, c.light);
    EXPECT_EQ(read.wavToPlay, c.wav);
    if (c.warning == nullptr) {
      EXPECT_TRUE(warnings.empty()) << warnings.last();
      continue;
    }
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_NE(warnings.last().find(c.warning), std::string::npos) << warnings.last();
  }
}

// The light and the sound belong to the effect: the light is attached to
// it and goes as it ends, the sound plays at its sequence's sound codes.
// An effect of no sprite runs no sequence and ends at its first think, so
// a spawner given a light or a sound and no sprite lights for a tick and
// is never heard; with a sprite both last through its sequence.
TEST(EffectSpawn, ItsLightAndSoundLastOnlyAsLongAsItsSpritesSequence) {
  constexpr std::int16_t soundCode = -44;
  DecorWorld d;
  World& world = d.world();
  world.tickTime = 1.0f;
  d.w.tree.write("sprites/sparks.spr",
                 map_data::unitSpriteBytes("sprites/sparks.spr", walker_test::animation(4),
                                           {walker_test::record("default", 0, {0, soundCode, 1, 2, 3})}));
  {
    auto& light = *static_cast<Light*>(Light::classType.create(true));
    d.w.tree.write("entities/spark_light.ent", entity_test::entityFileBytes(light.handle));
    light.destroy();
    world.drainRemovalQueue();
  }
  for (const char* sprite : {"sprites/sparks.spr", ""}) {
    SCOPED_TRACE(sprite);
    const bool shown = sprite[0] != '\0';
    auto& spawn = d.make<EffectSpawn>();
    spawn.spriteToUse = sprite;
    spawn.lightToAttach = "entities/spark_light.ent";
    spawn.wavToPlay = "sound/zap.wav";
    spawn.use(EntityHandle(), EntityHandle());
    d.sounds.calls.clear();
    d.tickEveryEntity(1);
    ASSERT_TRUE(spawn.effect.isValid());
    ASSERT_NE(firstLive<Light>(world), nullptr);
    int litTicks = 0;
    for (int tick = 0; tick < 40; ++tick) {
      d.tickEveryEntity(1);
      if (firstLive<Light>(world) != nullptr) ++litTicks;
    }
    EXPECT_FALSE(spawn.effect.isValid());
    EXPECT_EQ(firstLive<Light>(world), nullptr);
    if (shown) {
      EXPECT_GE(litTicks, 3);
      EXPECT_EQ(d.sounds.calls,
                (std::vector<std::string>{"2d " + channelOf(spawn) + " [sound/zap.wav] 0 0"}));
    } else {
      EXPECT_EQ(litTicks, 0);
      EXPECT_TRUE(d.sounds.calls.empty());
    }
  }
}

TEST(EffectSpawn, AUseSwitchesItAndTheEffectStartsWithinTheDelay) {
  DecorWorld d;
  World& world = d.world();
  for (const std::int32_t delay : {0, 10}) {
    SCOPED_TRACE(delay);
    world.tickTime = 5.0f;
    auto& spawn = d.make<EffectSpawn>();
    EXPECT_NE(spawn.entityFlags & MapEntity::revealedBit, 0);
    spawn.spriteToUse = "sprites/leaf.spr";
    spawn.wavToPlay = "sound/spark.wav";
    spawn.randomDelay = delay;
    const ActionResult used = spawn.use(EntityHandle(), EntityHandle());
    EXPECT_EQ(used.flags, ActionResult::DoesNothing);
    EXPECT_TRUE(spawn.on);
    EXPECT_GE(spawn.nextEngineThink(), 5.0f);
    EXPECT_LE(spawn.nextEngineThink(), 5.0f + float(delay));
    if (delay == 0) {
      EXPECT_EQ(spawn.nextEngineThink(), 5.0f);
    }
    ReportCapture warnings;
    world.tickTime = spawn.nextEngineThink();
    spawn.think();
    EXPECT_FALSE(spawn.on);
    auto* effect = dynamic_cast<Unusable*>(spawn.effect.get());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->attached, spawn.handle);
    EXPECT_EQ(effect->sequenceName, "default");
    EXPECT_EQ(effect->position, spawn.position);
    // No light, and nothing said about it.
    EXPECT_TRUE(warnings.empty());
    d.sounds.calls.clear();
    effect->playSound(-44);
    EXPECT_EQ(d.sounds.calls,
              (std::vector<std::string>{"2d " + channelOf(spawn) + " [sound/spark.wav] 0 0"}));
    // A second use before the start switches it off again.
    spawn.use(EntityHandle(), EntityHandle());
    spawn.use(EntityHandle(), EntityHandle());
    EXPECT_FALSE(spawn.on);
    spawn.think();
    EXPECT_EQ(spawn.effect, effect->handle);
  }
}

// A start that finds no room for the effect (a full entity table) switches
// the spawner off as any start does: it stayed on with no think, so the
// next use switched it off instead of starting the effect.
TEST(EffectSpawn, AStartWithoutRoomLeavesItOffForTheNextUse) {
  DecorWorld d;
  World& world = d.world();
  world.tickTime = 5.0f;
  auto& spawn = d.make<EffectSpawn>();
  spawn.spriteToUse = "sprites/leaf.spr";
  spawn.use(EntityHandle(), EntityHandle());
  {
    FullEntityTable full(world);
    ReportCapture warnings;
    world.tickTime += world.tickLength;
    spawn.updateThinks();
    EXPECT_EQ(spawn.effect, EntityHandle());
  }
  EXPECT_FALSE(spawn.isActivated());
  spawn.use(EntityHandle(), EntityHandle());
  EXPECT_TRUE(spawn.isActivated());
  world.tickTime += world.tickLength;
  spawn.updateThinks();
  EXPECT_NE(dynamic_cast<Unusable*>(spawn.effect.get()), nullptr);
}

// A spawner switched on and saved while it waits out its delay keeps both
// its switch and its drawn start: read back, its effect starts at the tick
// the game never saved starts it, and it is off again.
TEST(EffectSpawn, ASavedGameWaitingToStartStartsAfterTheLoad) {
  for (const std::int32_t delay : {0, 10}) {
    SCOPED_TRACE(delay);
    std::string section;
    std::int32_t startTick = -1;
    {
      DecorWorld d;
      World& world = d.world();
      world.tickTime = 5.0f;
      auto& spawn = d.make<EffectSpawn>();
      spawn.spriteToUse = "sprites/leaf.spr";
      spawn.randomDelay = delay;
      spawn.use(EntityHandle(), EntityHandle());
      ASSERT_TRUE(spawn.on);
      section = entity_test::entitiesSection(world);
      const std::int32_t limit = static_cast<std::int32_t>(float(delay) / world.tickLength) + 2;
      for (std::int32_t tick = 1; tick <= limit && startTick < 0; ++tick) {
        d.tickEveryEntity(1);
        if (spawn.effect.isValid()) startTick = tick;
      }
      ASSERT_GT(startTick, 0);
    }
    DecorWorld d;
    World& world = d.world();
    world.tickTime = 5.0f;
    ASSERT_TRUE(entity_test::readEntitiesSection(world, section));
    world.postLoadEntities();
    EffectSpawn* spawn = firstLive<EffectSpawn>(world);
    ASSERT_NE(spawn, nullptr);
    ASSERT_TRUE(spawn->on);
    const std::int32_t limit = static_cast<std::int32_t>(float(delay) / world.tickLength) + 2;
    std::int32_t loadedStartTick = -1;
    for (std::int32_t tick = 1; tick <= limit && loadedStartTick < 0; ++tick) {
      d.tickEveryEntity(1);
      if (spawn->effect.isValid()) loadedStartTick = tick;
    }
    ASSERT_GT(loadedStartTick, 0);
    EXPECT_FALSE(spawn->on);
    auto* effect = dynamic_cast<Unusable*>(spawn->effect.get());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->sequenceName, "default");
    EXPECT_EQ(effect->position, spawn->position);
    EXPECT_EQ(loadedStartTick, startTick);
  }
}

// A spawner on a trigger or a timer is switched on again and again. Its
// sprite's "default" loops back to its start by itself and never reaches
// an end: each effect still plays it once and goes, where each start used
// to leave one more effect in the World for good, until the entity table
// was full.
TEST(EffectSpawn, EffectsOfALoopingSequenceDoNotPileUp) {
  DecorWorld d;
  World& world = d.world();
  world.tickTime = 1.0f;
  auto& spawn = d.make<EffectSpawn>();
  spawn.spriteToUse = "sprites/leaf.spr";
  const std::size_t before = d.entitiesInWorld();
  for (int start = 0; start < 6; ++start) {
    SCOPED_TRACE(start);
    spawn.use(EntityHandle(), EntityHandle());
    ASSERT_TRUE(spawn.isActivated());
    d.tickEveryEntity(20);
    EXPECT_FALSE(spawn.isActivated());
    EXPECT_FALSE(spawn.effect.isValid());
    EXPECT_EQ(d.entitiesInWorld(), before);
  }
  // A spawner removed while its effect plays leaves an orphan, which still
  // plays once and goes.
  spawn.use(EntityHandle(), EntityHandle());
  world.tickTime += world.tickLength;
  spawn.updateThinks();
  EntityHandle orphan = spawn.effect;
  ASSERT_TRUE(orphan.isValid());
  spawn.destroy();
  world.drainRemovalQueue();
  for (int tick = 0; tick < 20 && orphan.isValid(); ++tick) {
    world.tickTime += world.tickLength;
    orphan.get()->updateThinks();
    world.drainRemovalQueue();
  }
  EXPECT_FALSE(orphan.isValid());
  EXPECT_EQ(d.entitiesInWorld(), before - 1);
}

// "Light to attach" names an entity file. A light goes with the effect it
// is attached to; anything else a file holds (a mistaken or damaged data
// file) used to stay in the World for good, one more at every start of a
// spawner on a trigger or a timer. It is not kept, and said once.
TEST(EffectSpawn, ALightFileHoldingNoLightLeavesNothingBehind) {
  // A file is warned about once for the life of the process: a repeated
  // run of this test names a file of its own.
  static int run = 0;
  const std::string notLightFile = "entities/not_a_light_" + std::to_string(run++) + ".ent";
  DecorWorld d;
  World& world = d.world();
  world.tickTime = 1.0f;
  {
    auto& light = *static_cast<Light*>(Light::classType.create(true));
    d.w.tree.write("entities/spark_light.ent", entity_test::entityFileBytes(light.handle));
    light.destroy();
    auto& notLight = d.make<Scenary>();
    d.w.tree.write(notLightFile, entity_test::entityFileBytes(notLight.handle));
    notLight.destroy();
    world.drainRemovalQueue();
  }
  for (const std::string& file : {std::string("entities/spark_light.ent"), notLightFile}) {
    SCOPED_TRACE(file);
    const bool isLight = file == "entities/spark_light.ent";
    auto& spawn = d.make<EffectSpawn>();
    spawn.spriteToUse = "sprites/leaf.spr";
    spawn.lightToAttach = file.c_str();
    const std::size_t before = d.entitiesInWorld();
    ReportCapture warnings;
    for (int start = 0; start < 3; ++start) {
      spawn.use(EntityHandle(), EntityHandle());
      world.tickTime += world.tickLength;
      spawn.updateThinks();
      world.drainRemovalQueue();
      ASSERT_TRUE(spawn.effect.isValid());
      EXPECT_EQ(d.entitiesInWorld(), before + (isLight ? 2u : 1u));
      d.tickEveryEntity(20);
      EXPECT_FALSE(spawn.effect.isValid());
      EXPECT_EQ(d.entitiesInWorld(), before);
    }
    EXPECT_EQ(warnings.countContaining("not a light"), isLight ? 0u : 1u);
  }
}

TEST(Periphery, NamesThatLeaveTheDataFoldersAreRefusedWithAWarning) {
  DecorWorld d;
  for (const char* bad : {"../x", "/x"}) {
    SCOPED_TRACE(bad);
    ReportCapture warnings;
    d.sounds.calls.clear();
    auto& ambient = d.make<Ambient>();
    ambient.soundFile = bad;
    ambient.postLoad();
    auto& fx = d.make<AmbientFX>();
    fx.soundToPlay = bad;
    fx.think();
    auto& spawn = d.make<EffectSpawn>();
    spawn.wavToPlay = bad;
    spawn.playSound(0);
    spawn.spriteToUse = bad;
    spawn.lightToAttach = bad;
    spawn.setActivated(true);
    spawn.think();
    auto& scenery = d.make<ScenarySpawn>();
    scenery.spriteToSpawn = bad;
    scenery.think();
    EXPECT_TRUE(d.sounds.calls.empty());
    EXPECT_EQ(warnings.countContaining("outside the data folders refused"), 6u);
    EXPECT_EQ(scenery.spawnedCount, 1);
  }
}

// A refused name of a sound played again and again (a one-shot at every
// think, which may be every tick; the spawner's sound at every sound code)
// is warned about once, not at every play; another name is checked anew.
TEST(Periphery, ARefusedRepeatedSoundIsWarnedAboutOnce) {
  DecorWorld d;
  World& world = d.world();
  ReportCapture warnings;
  auto& fx = d.make<AmbientFX>();
  fx.soundToPlay = "../owl.wav";
  fx.minimumTime = 0;
  fx.maximumTime = 0;
  auto& spawn = d.make<EffectSpawn>();
  spawn.wavToPlay = "../spark.wav";
  for (int play = 0; play < 5; ++play) {
    world.tickTime += world.tickLength;
    fx.think();
    spawn.playSound(-44);
  }
  EXPECT_TRUE(d.sounds.calls.empty());
  EXPECT_EQ(warnings.countContaining("outside the data folders refused"), 2u);
  fx.soundToPlay = "/owl.wav";
  fx.think();
  fx.think();
  fx.soundToPlay = "sound/owl.wav";
  fx.think();
  EXPECT_EQ(warnings.countContaining("outside the data folders refused"), 3u);
  EXPECT_EQ(d.sounds.calls.size(), 1u);
}

TEST(Scenery, TheSpawnerKeepsItsLimitAndCountsMoversThatLeave) {
  DecorWorld d;
  World& world = d.world();
  struct Case {
    std::int32_t limit;
    std::int32_t expectedAlive;
  };
  for (const Case c : {Case{5, 5}, Case{0, 8}}) {
    SCOPED_TRACE(c.limit);
    world.tickTime = 1.0f;
    auto& spawn = d.make<ScenarySpawn>(Vec3{3.0f, 0.25f, 12.0f});
    spawn.spriteToSpawn = "sprites/leaf.spr";
    spawn.frequency = 2.0f;
    spawn.maximumToSpawn = c.limit;
    spawn.postLoad();
    EXPECT_FLOAT_EQ(spawn.nextEngineThink(), 2.0f);
    for (int i = 0; i < 8; ++i) {
      world.tickTime = spawn.nextEngineThink();
      spawn.think();
      EXPECT_FLOAT_EQ(spawn.nextEngineThink(), world.tickTime + 2.0f);
    }
    EXPECT_EQ(spawn.spawnedCount, c.expectedAlive);
    spawn.onEffectDone();
    world.tickTime = spawn.nextEngineThink();
    spawn.think();
    EXPECT_EQ(spawn.spawnedCount, c.limit == 0 ? c.expectedAlive : c.limit);
  }
}

TEST(Scenery, AWindCheckDrawsTheTurnTheNextCheckAndTheSpeedInOrder) {
  DecorWorld d;
  World& world = d.world();
  world.wind = Vec3{1.0f, 0.0f, 0.5f};
  world.tickTime = 7.5f;
  world.random.setSeed(12345);
  auto& mover = d.make<ScenaryMove>(Vec3{3.0f, 0.25f, 12.0f});
  EXPECT_FALSE(mover.isTransient());
  EXPECT_EQ(mover.flags & MapObjectCore::flag0001, 0);
  mover.setSprite("sprites/leaf.spr");
  mover.updateMapPosition();
  mover.startMove(Vec3{0.0f, 0.0f, 1.0f}, 2.0f);
  Random expected(12345);
  const float turn = expected.range(-20.0f, 20.0f);
  const std::int32_t wait = expected.draw() % 5;
  const float speed = expected.range(0.8f, 1.2f) * 2.0f;
  Matrix3 facing;
  facing.setDirection(world.wind);
  facing.rotateY(turn * 0.017453292f);
  const Vec3 before = mover.position;
  mover.think();
  EXPECT_EQ(world.random.seed(), expected.seed());
  EXPECT_EQ(mover.nextWindChange, static_cast<std::int64_t>(std::trunc(7.5f + float(wait))));
  EXPECT_EQ(mover.currentSpeed, speed);
  EXPECT_EQ(mover.orientation, facing);
  EXPECT_EQ(mover.moveDirection, world.wind);
  EXPECT_EQ(mover.position, before + world.wind * leafStride * speed);
  EXPECT_TRUE(mover.drifting);
}

TEST(Scenery, AMoverTooFastForTheCellRangeSearchesItsStepWithinItAndLeaves) {
  // A spawner's speed from a damaged mission blows its mover a step no cell
  // holds: the step's cells and search box stop at the ends of the range
  // instead of overflowing, the step is taken, and the mover, now off the
  // map, leaves at its next think.
  DecorWorld d;
  World& world = d.world();
  world.wind = Vec3{-1.0f, 0.0f, 0.0f};
  world.tickTime = 7.5f;
  auto& mover = d.make<ScenaryMove>(Vec3{3.0f, 0.25f, 12.0f});
  mover.setSprite("sprites/leaf.spr");
  mover.updateMapPosition();
  mover.startMove(Vec3{-1.0f, 0.0f, 0.0f}, 1.0e10f);
  mover.think();
  EXPECT_TRUE(mover.drifting);
  EXPECT_LT(mover.position.x, -1.0e9f);
  world.tickTime += 1.0f;
  mover.think();
  EXPECT_NE(mover.destroying, 0);
}

TEST(Scenery, ABlockedMoverJittersAndGoesAfterAHundredStepsGivingItsPlaceBack) {
  DecorWorld d;
  World& world = d.world();
  world.wind = Vec3{1.0f, 0.0f, 0.0f};
  world.tickTime = 1.0f;
  // West of the grid's wall, blowing into it.
  auto& spawn = d.make<ScenarySpawn>(walker_test::onFloor(14.0f, 10.0f));
  spawn.spriteToSpawn = "sprites/leaf.spr";
  spawn.think();
  ASSERT_EQ(spawn.spawnedCount, 1);
  ScenaryMove* mover = firstLive<ScenaryMove>(world);
  ASSERT_NE(mover, nullptr);
  std::int32_t blockedThinks = 0;
  float lastBlockedThink = 0.0f;
  while (mover->destroying == 0 && blockedThinks < 200) {
    world.tickTime = std::max(world.tickTime, mover->nextEngineThink());
    const bool wasBlocked = !mover->drifting;
    const Matrix3 facing = mover->orientation;
    mover->think();
    if (wasBlocked && mover->destroying == 0) {
      ++blockedThinks;
      EXPECT_FLOAT_EQ(mover->nextEngineThink(), world.tickTime + 0.066f);
      EXPECT_NE(mover->orientation, facing);
      lastBlockedThink = world.tickTime;
    }
  }
  // Stopped at the wall (x = 5 to 5.25), not through it.
  EXPECT_LT(mover->position.x, 5.5f);
  EXPECT_GT(lastBlockedThink, 1.0f);
  EXPECT_EQ(blockedThinks, 99);
  EXPECT_EQ(mover->destroying, 1);
  EXPECT_EQ(spawn.spawnedCount, 0);
}

TEST(Scenery, AMoverLeavesBeyondTheWidenedExtentAndAnEmptyStepListCountsAsBlocked) {
  DecorWorld d;
  World& world = d.world();
  const MapManager::Limits extent = world.mapManager().extent;
  auto& spawn = d.make<ScenarySpawn>();
  spawn.spawnedCount = 2;
  struct Case {
    float x;
    bool leaves;
  };
  float z = 12.0f;
  for (const Case c : {Case{extent.x1 + 9.9f, false}, Case{extent.x1 + 10.0f, true},
                       Case{extent.x0 - 10.0f, false}, Case{extent.x0 - 10.1f, true}}) {
    SCOPED_TRACE(c.x);
    // Each apart from the last, which may still stand there.
    z += 4.0f;
    auto& mover = d.make<ScenaryMove>(Vec3{c.x, 30.0f, z});
    mover.setAttached(spawn.handle);
    mover.setSprite("sprites/leaf.spr");
    mover.startMove(Vec3{0.0f, 0.0f, 1.0f}, 1.0f);
    const std::int32_t before = spawn.spawnedCount;
    mover.moveStep();
    EXPECT_EQ(mover.destroying == 1, c.leaves);
    EXPECT_EQ(spawn.spawnedCount, before - (c.leaves ? 1 : 0));
    if (c.leaves) spawn.spawnedCount = 2;
  }
  auto& bare = d.make<ScenaryMove>(Vec3{3.0f, 0.25f, 12.0f});
  bare.setSprite("sprites/leaf.spr");
  bare.startDefaultSequence("bare");
  // The sprite files give every step a size; a list emptied in memory
  // stands for a sequence read without them.
  bare.animationValues.clear();
  bare.startMove(Vec3{1.0f, 0.0f, 0.0f}, 1.0f);
  ReportCapture warnings;
  const Vec3 at = bare.position;
  bare.moveStep();
  EXPECT_EQ(warnings.countContaining("No step size in sprite."), 1u);
  EXPECT_FALSE(bare.drifting);
  EXPECT_EQ(bare.blockedStepsLeft, 99);
  EXPECT_EQ(bare.position, at);
}

TEST(Scenery, AMoverWhoseSpriteRunsOutOfSequenceStillDriftsOrGoes) {
  // A mover thinks as its sequence steps. One whose sprite is missing, or
  // whose sequence plays once and stops, has no step left to wake it: it
  // drifts on, or stands as if blocked and goes in the end, giving its
  // place back to the spawner.
  struct Case {
    const char* sprite;
    bool shown;
  };
  for (const Case c : {Case{"", false}, Case{"sprites/nowhere.spr", false}, Case{"sprites/puff.spr", true}}) {
    SCOPED_TRACE(c.sprite);
    DecorWorld d;
    Sprite puff("sprites/puff.spr");
    puff.sizeX = puff.sizeY = puff.sizeZ = 1;
    puff.animations = {walker_test::animation(3)};
    puff.infos = {walker_test::record("default", 0, {0, 1, 2}, leafStride)};
    d.w.tree.write("sprites/puff.spr", map_data::spriteFileBytes(puff));
    World& world = d.world();
    world.wind = Vec3{0.5f, 0.0f, 1.0f};
    world.tickTime = 1.0f;
    auto& spawn = d.make<ScenarySpawn>(Vec3{2.0f, 0.25f, 2.0f});
    spawn.spriteToSpawn = c.sprite;
    spawn.think();
    ASSERT_EQ(spawn.spawnedCount, 1);
    ScenaryMove* mover = firstLive<ScenaryMove>(world);
    ASSERT_NE(mover, nullptr);
    const Vec3 start = mover->position;
    ReportCapture reports;
    for (int tick = 0; tick < 400 && mover->destroying == 0; ++tick) {
      world.tickTime += 0.07f;
      mover->updateThinks();
    }
    if (c.shown) {
      // Further than its sequence's three steps carry it, or gone.
      EXPECT_TRUE(mover->destroying != 0 || length(mover->position - start) > 3.0f * leafStride * 1.2f);
    } else {
      EXPECT_EQ(mover->position, start);
      EXPECT_EQ(mover->destroying, 1);
      EXPECT_EQ(spawn.spawnedCount, 0);
    }
  }
}

TEST(Scenery, DriftIsTheSameTwiceFromOneSeed) {
  const auto run = [] {
    DecorWorld d;
    World& world = d.world();
    world.random.setSeed(777);
    world.wind = Vec3{0.5f, 0.0f, 1.0f};
    world.tickTime = 1.0f;
    auto& spawn = d.make<ScenarySpawn>(Vec3{2.0f, 0.25f, 2.0f});
    spawn.spriteToSpawn = "sprites/leaf.spr";
    spawn.frequency = 1.0f;
    auto& fx = d.make<AmbientFX>(Vec3{30.0f, 0.25f, 2.0f});
    fx.minimumTime = 1;
    fx.maximumTime = 4;
    auto& sparks = d.make<EffectSpawn>(Vec3{30.0f, 0.25f, 30.0f});
    sparks.spriteToUse = "sprites/leaf.spr";
    sparks.randomDelay = 3;
    sparks.setActivated(true);
    spawn.postLoad();
    fx.postLoad();
    std::string state;
    for (int tick = 0; tick < 400; ++tick) {
      world.tickTime += 0.07f;
      for (std::uint16_t i = 1; i < world.entities.size(); ++i) {
        Entity* e = world.entities[i].entity;
        if (e == nullptr || e->destroying != 0 || e->nextEngineThink() == 0.0f) continue;
        if (e->nextEngineThink() <= world.tickTime) e->think();
      }
    }
    for (std::uint16_t i = 1; i < world.entities.size(); ++i) {
      auto* m = dynamic_cast<ScenaryMove*>(world.entities[i].entity);
      if (m == nullptr || m->destroying != 0) continue;
      state += std::to_string(m->position.x) + "," + std::to_string(m->position.z) + ";";
    }
    state += std::to_string(fx.nextEngineThink()) + " " + std::to_string(world.random.seed()) + " " +
             std::to_string(spawn.spawnedCount);
    return state;
  };
  const std::string first = run();
  EXPECT_EQ(first, run());
  EXPECT_NE(first.find(';'), std::string::npos);
}

TEST(Overlay, PlaysTheOverlaySequenceOrGoesAtOnceWithoutAReport) {
  DecorWorld d;
  auto& carrier = d.make<Scenary>(Vec3{4.0f, 0.25f, 4.0f});
  carrier.setSprite("sprites/leaf.spr");
  Matrix3 turned;
  turned.setRotationY(0.5f);
  carrier.startOverlay("sprites/leaf.spr", "burn", turned);
  auto* overlay = dynamic_cast<Overlay*>(carrier.overlay.get());
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(overlay->isOverlayActive());
  EXPECT_TRUE(overlay->isTransient());
  EXPECT_EQ(overlay->sequenceName, "burnOverlay");
  EXPECT_EQ(overlay->position, carrier.position);
  EXPECT_EQ(overlay->orientation, turned);
  EXPECT_NE(overlay->flags & MapObjectCore::flag0001, 0);
  EXPECT_NE(overlay->mapFlags & MapObjectCore::overlayBit, 0);
  EXPECT_NE(overlay->entityFlags & MapEntity::overlayMarkBit, 0);
  EXPECT_NE(overlay->entityFlags & MapEntity::revealedBit, 0);
  // It plays once, silently, and goes.
  d.sounds.calls.clear();
  d.run(*overlay, 10);
  EXPECT_EQ(overlay->destroying, 1);
  EXPECT_FALSE(overlay->isCurrent);
  EXPECT_TRUE(d.sounds.calls.empty());

  ReportCapture warnings;
  carrier.startOverlay("sprites/leaf.spr", "missing", turned);
  EXPECT_FALSE(carrier.overlay.isValid() && carrier.overlay.get()->destroying == 0);
  EXPECT_TRUE(warnings.empty());

  // A new overlay replaces the one showing.
  carrier.startOverlay("sprites/leaf.spr", "burn", turned);
  Entity* first = carrier.overlay.get();
  carrier.startOverlay("sprites/leaf.spr", "burn", turned);
  EXPECT_EQ(first->destroying, 1);
  EXPECT_NE(carrier.overlay.get(), first);
}

TEST(Overlay, GoesWithTheEntityItCovers) {
  DecorWorld d;
  auto& carrier = d.make<Scenary>(Vec3{4.0f, 0.25f, 4.0f});
  carrier.setSprite("sprites/leaf.spr");
  carrier.startOverlay("sprites/leaf.spr", "burn", Matrix3{});
  Entity* overlay = carrier.overlay.get();
  ASSERT_EQ(overlay->className, "Overlay");
  ASSERT_EQ(overlay->destroying, 0);
  // Removed in the middle of the play: nothing is left burning where it
  // stood.
  carrier.destroy();
  EXPECT_EQ(overlay->destroying, 1);
}

TEST(Overlay, AnOverlayOfASpriteWhoseDefaultOpensAnOverlayPlaysItsSequence) {
  // The overlay sets its entity's sprite, whose "default" opens an overlay
  // on the overlay itself at once. The overlay still plays the sequence it
  // was opened for, where it went at once, so that no overlay of such a
  // sprite ever showed.
  DecorWorld d;
  auto& flare = d.make<Scenary>(Vec3{4.0f, 0.25f, 4.0f});
  flare.setSprite("sprites/flare.spr");
  struct Case {
    const char* how;
    const char* sequence;  // opened by the test; none: by the flare's sprite
    const char* shown;
  };
  const Case cases[] = {{"opened by the flare's default", nullptr, "defaultOverlay"},
                        {"opened for another sequence", "burn", "burnOverlay"},
                        {"opened for its default", "default", "defaultOverlay"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    if (c.sequence != nullptr) flare.startOverlay("sprites/flare.spr", c.sequence, Matrix3{});
    ASSERT_TRUE(flare.overlay.isValid());
    auto* overlay = dynamic_cast<Overlay*>(flare.overlay.get());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->destroying, 0);
    EXPECT_TRUE(overlay->isOverlayActive());
    EXPECT_STREQ(overlay->sequenceName.text(), c.shown);
  }
}

namespace {

// The entities section of a World whose scenery shows a "burn" overlay,
// saved once the overlay has run `thinks` thinks, still showing.
void saveShowingAnOverlay(std::int32_t thinks, std::string& section) {
  DecorWorld d;
  auto& carrier = d.make<Scenary>(Vec3{4.0f, 0.25f, 4.0f});
  carrier.setSprite("sprites/leaf.spr");
  carrier.startOverlay("sprites/leaf.spr", "burn", Matrix3{});
  ASSERT_TRUE(carrier.overlay.isValid());
  if (thinks > 0) {
    ASSERT_EQ(d.run(*carrier.overlay.get(), thinks), thinks);
  }
  ASSERT_EQ(carrier.overlay.get()->destroying, 0);
  section = entity_test::entitiesSection(d.world());
}

}  // namespace

TEST(Overlay, ASavedGameKeepsTheOverlayItsEntityShows) {
  // The entity's link to its overlay is not stored, but the overlay is,
  // attached to the entity: read back, it is the entity's again, so the
  // next overlay replaces it and it goes with the entity.
  std::string section;
  ASSERT_NO_FATAL_FAILURE(saveShowingAnOverlay(0, section));
  DecorWorld d;
  World& world = d.world();
  ASSERT_TRUE(entity_test::readEntitiesSection(world, section));
  world.postLoadEntities();
  Scenary* carrier = firstLive<Scenary>(world);
  Overlay* shown = firstLive<Overlay>(world);
  ASSERT_NE(carrier, nullptr);
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(shown->isOverlayActive());
  EXPECT_EQ(carrier->overlay, shown->handle);
  carrier->startOverlay("sprites/leaf.spr", "burn", Matrix3{});
  EXPECT_EQ(shown->destroying, 1);
}

TEST(Overlay, ReadBackInTheMiddleOfItsPlayItShowsItsOwnSequenceAndGoes) {
  // Setting the sprite again as the read does starts the sprite's "default",
  // a loop here: left at that, the overlay would cover its entity with it
  // for good. It plays the sequence it showed once more, and goes.
  std::string section;
  ASSERT_NO_FATAL_FAILURE(saveShowingAnOverlay(1, section));
  DecorWorld d;
  World& world = d.world();
  ASSERT_TRUE(entity_test::readEntitiesSection(world, section));
  world.postLoadEntities();
  Overlay* shown = firstLive<Overlay>(world);
  ASSERT_NE(shown, nullptr);
  EXPECT_STREQ(shown->sequenceName.text(), "burnOverlay");
  // Three frames, then its end.
  EXPECT_LE(d.run(*shown, 20), 4);
  EXPECT_EQ(shown->destroying, 1);
}

TEST(Overlay, ReadBackWhereItsSpriteNoLongerHoldsItsSequenceItGoes) {
  // The leaf's sprite changed between the save and the load (a data update)
  // and lost the overlay's sequence: nothing of it is left to show, and the
  // overlay goes, as one opened for a missing sequence does, instead of
  // covering its entity with the sprite's "default" loop for good.
  std::string section;
  ASSERT_NO_FATAL_FAILURE(saveShowingAnOverlay(1, section));
  DecorWorld d;
  constexpr std::int16_t loop = -4;
  d.w.tree.write("sprites/leaf.spr",
                 map_data::unitSpriteBytes("sprites/leaf.spr", walker_test::animation(3),
                                           {walker_test::record("default", 0, {0, 1, 2, loop}, leafStride)}));
  World& world = d.world();
  ASSERT_TRUE(entity_test::readEntitiesSection(world, section));
  world.postLoadEntities();
  ASSERT_NE(firstLive<Scenary>(world), nullptr);
  d.tickEveryEntity(100);
  EXPECT_EQ(firstLive<Overlay>(world), nullptr);
}

TEST(Overlay, ReadBackBesideTheOverlayItsEntityOpensAgainItGoes) {
  // The read sets the flare's sprite again, whose "default" opens a fresh
  // overlay at once: the stored one, of its earlier play, is no longer
  // its entity's and goes, where it stayed over the flare owned by nobody.
  struct Case {
    const char* how;
    const char* sequence;  // the overlay shown when saved
    bool entityFile;       // else a saved game's entity table
  };
  const Case cases[] = {{"another sequence's overlay, saved game", "burn", false},
                        {"its default's overlay, saved game", "default", false},
                        {"another sequence's overlay, entity file", "burn", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    std::string bytes;
    {
      DecorWorld d;
      auto& flare = d.make<Scenary>(Vec3{4.0f, 0.25f, 4.0f});
      flare.setSprite("sprites/flare.spr");
      flare.startOverlay("sprites/flare.spr", c.sequence, Matrix3{});
      ASSERT_TRUE(flare.overlay.isValid());
      ASSERT_EQ(flare.overlay.get()->destroying, 0);
      bytes =
          c.entityFile ? entity_test::entityFileBytes(flare.handle) : entity_test::entitiesSection(d.world());
    }
    DecorWorld d;
    World& world = d.world();
    if (c.entityFile) {
      ASSERT_TRUE(entity_test::readEntityFileBytes(bytes).isValid());
    } else {
      ASSERT_TRUE(entity_test::readEntitiesSection(world, bytes));
      world.postLoadEntities();
    }
    Scenary* flare = firstLive<Scenary>(world);
    ASSERT_NE(flare, nullptr);
    std::vector<Entity*> shown;
    for (std::uint16_t i = 1; i < world.entities.size(); ++i)
      if (auto* o = dynamic_cast<Overlay*>(world.entities[i].entity); o != nullptr && o->destroying == 0)
        shown.push_back(o);
    EXPECT_EQ(shown.size(), 1u);
    if (shown.size() != 1u) continue;
    EXPECT_EQ(flare->overlay, shown[0]->handle);
    EXPECT_STREQ(shown[0]->sequenceName.text(), "defaultOverlay");
  }
}

namespace {

// The movers of the spawner that are still on their way.
std::int32_t liveMoversOf(World& world, const Entity& spawner) {
  std::int32_t count = 0;
  for (std::uint16_t i = 1; i < world.entities.size(); ++i) {
    auto* mover = dynamic_cast<ScenaryMove*>(world.entities[i].entity);
    if (mover != nullptr && mover->destroying == 0 && mover->attached == spawner.handle) ++count;
  }
  return count;
}

}  // namespace

TEST(Scenery, ASavedGameKeepsTheSpawnersLimit) {
  // The count of a spawner's movers is not stored, but its movers are: read
  // back, the spawner counts those still on their way and spawns no more
  // than its limit allows.
  std::string section;
  {
    DecorWorld d;
    World& world = d.world();
    world.tickTime = 1.0f;
    auto& spawn = d.make<ScenarySpawn>(Vec3{3.0f, 0.25f, 12.0f});
    spawn.spriteToSpawn = "sprites/leaf.spr";
    spawn.maximumToSpawn = 3;
    for (int i = 0; i < 3; ++i) spawn.think();
    ASSERT_EQ(liveMoversOf(world, spawn), 3);
    section = entity_test::entitiesSection(world);
  }
  DecorWorld d;
  World& world = d.world();
  ASSERT_TRUE(entity_test::readEntitiesSection(world, section));
  world.postLoadEntities();
  ScenarySpawn* spawn = firstLive<ScenarySpawn>(world);
  ASSERT_NE(spawn, nullptr);
  ASSERT_EQ(liveMoversOf(world, *spawn), 3);
  EXPECT_EQ(spawn->spawnedCount, 3);
  for (int i = 0; i < 3; ++i) {
    world.tickTime = spawn->nextEngineThink();
    spawn->think();
  }
  EXPECT_EQ(liveMoversOf(world, *spawn), 3);
}

TEST(Scenery, AMoverReadBackFromASavedGameKeepsItsSpawnersSpeed) {
  // A mover's own fields are not stored: read back, it takes its speed
  // factor from its spawner again, and the wind at its next think.
  std::string section;
  {
    DecorWorld d;
    World& world = d.world();
    world.tickTime = 1.0f;
    auto& spawn = d.make<ScenarySpawn>(Vec3{3.0f, 0.25f, 12.0f});
    spawn.spriteToSpawn = "sprites/leaf.spr";
    spawn.speed = 3.0f;
    spawn.think();
    section = entity_test::entitiesSection(world);
  }
  DecorWorld d;
  World& world = d.world();
  world.wind = Vec3{0.0f, 0.0f, 1.0f};
  ASSERT_TRUE(entity_test::readEntitiesSection(world, section));
  world.postLoadEntities();
  ScenaryMove* mover = firstLive<ScenaryMove>(world);
  ASSERT_NE(mover, nullptr);
  EXPECT_EQ(mover->speed, 3.0f);
  world.tickTime = std::max(2.0f, mover->nextEngineThink());
  mover->think();
  EXPECT_EQ(mover->moveDirection, world.wind);
  // 0.8 to 1.2 times the spawner's speed.
  EXPECT_GE(mover->currentSpeed, 2.4f);
  EXPECT_LE(mover->currentSpeed, 3.6f);
}

TEST(Scenery, TheStreamsWriteTheirFieldsAndReadThemBack) {
  DecorWorld d;
  auto& ambient = d.make<Ambient>();
  ambient.soundFile = "sound/sea.wav";
  ambient.minRadius = 2.0f;
  ambient.maxRadius = 12.0f;
  ambient.activated = false;
  auto& fx = d.make<AmbientFX>();
  fx.soundToPlay = "sound/owl.wav";
  fx.minimumTime = 4;
  fx.maximumTime = 9;
  auto& spawn = d.make<EffectSpawn>();
  spawn.spriteToUse = "sprites/sparks.spr";
  spawn.sequenceToShow = "burst";
  spawn.lightToAttach = "entities/spark_light.ent";
  spawn.wavToPlay = "sound/zap.wav";
  spawn.randomDelay = 10;
  spawn.on = true;
  auto& scenery = d.make<ScenarySpawn>();
  scenery.spriteToSpawn = "sprites/leaf.spr";
  scenery.maximumToSpawn = 3;
  scenery.speed = 1.5f;
  scenery.frequency = 4.0f;

  auto& ambient2 = d.make<Ambient>();
  ASSERT_TRUE(item_test::readTagged(ambient2, item_test::taggedBytes(ambient)));
  EXPECT_EQ(ambient2.soundFile, "sound/sea.wav");
  EXPECT_EQ(ambient2.maxRadius, 12.0f);
  EXPECT_FALSE(ambient2.activated);
  auto& fx2 = d.make<AmbientFX>();
  const std::string fxBytes = item_test::taggedBytes(fx);
  ASSERT_TRUE(item_test::readTagged(fx2, fxBytes));
  EXPECT_EQ(fx2.soundToPlay, "sound/owl.wav");
  EXPECT_EQ(fx2.maximumTime, 9);
  auto& spawn2 = d.make<EffectSpawn>();
  ASSERT_TRUE(item_test::readTagged(spawn2, item_test::taggedBytes(spawn)));
  EXPECT_EQ(spawn2.sequenceToShow, "burst");
  EXPECT_EQ(spawn2.lightToAttach, "entities/spark_light.ent");
  EXPECT_EQ(spawn2.randomDelay, 10);
  EXPECT_TRUE(spawn2.on);
  auto& scenery2 = d.make<ScenarySpawn>();
  ASSERT_TRUE(item_test::readTagged(scenery2, item_test::taggedBytes(scenery)));
  EXPECT_EQ(scenery2.spriteToSpawn, "sprites/leaf.spr");
  EXPECT_EQ(scenery2.maximumToSpawn, 3);
  EXPECT_EQ(scenery2.frequency, 4.0f);
  for (Entity* e : {static_cast<Entity*>(&ambient2), static_cast<Entity*>(&fx2),
                    static_cast<Entity*>(&spawn2), static_cast<Entity*>(&scenery2)})
    EXPECT_NE(e->flags & MapObjectCore::flag0001, 0);
  EXPECT_EQ(Ambient::classType.getFlags(), 1u);
  EXPECT_EQ(ScenaryMove::classType.getFlags(), 0u);
}

// ---- The seeds of the fuzz target periphery_stream: per class, the
// class byte then the writer's tagged record, once with the defaults and
// once with every field set. With KEZ_WRITE_GOLDEN set the test writes
// them to tests/fuzz/corpus/periphery_stream/ anew.

namespace {

struct PeripherySeed {
  std::string name;
  std::string bytes;
};

void fillPeripheryFields(Entity& e) {
  e.displayName = "Seed";
  e.internalName = "seed";
  e.position = Vec3{3.0f, 0.25f, 5.0f};
  if (auto* a = dynamic_cast<Ambient*>(&e)) {
    a->soundFile = "sound/wind_loop.wav";
    a->minRadius = 2.0f;
    a->maxRadius = 12.0f;
    a->activated = false;
  } else if (auto* f = dynamic_cast<AmbientFX*>(&e)) {
    f->soundToPlay = "sound/owl.wav";
    f->minimumTime = 5;
    f->maximumTime = 9;
  } else if (auto* s = dynamic_cast<EffectSpawn*>(&e)) {
    s->spriteToUse = "sprites/leaf.spr";
    s->sequenceToShow = "burst";
    s->lightToAttach = "entities/spark_light.ent";
    s->wavToPlay = "sound/zap.wav";
    s->randomDelay = 10;
    s->on = true;
  } else if (auto* p = dynamic_cast<ScenarySpawn*>(&e)) {
    p->spriteToSpawn = "sprites/leaf.spr";
    p->maximumToSpawn = 0;
    p->speed = 1.5f;
    p->frequency = 4.0f;
  } else if (auto* o = dynamic_cast<Overlay*>(&e)) {
    o->isCurrent = true;
  }
}

std::vector<PeripherySeed> peripherySeeds() {
  std::vector<PeripherySeed> seeds;
  DecorWorld d;
  for (std::size_t i = 0; i < periphery_fuzz::peripheryClassCount; ++i) {
    const periphery_fuzz::PeripheryClass& row = periphery_fuzz::peripheryClasses[i];
    const std::string classByte(1, static_cast<char>(i));
    Entity* plain = row.type->create(true);
    seeds.push_back({std::string(row.name) + "_defaults", classByte + item_test::taggedBytes(*plain)});
    Entity* filled = row.type->create(true);
    fillPeripheryFields(*filled);
    seeds.push_back({std::string(row.name) + "_filled", classByte + item_test::taggedBytes(*filled)});
  }
  return seeds;
}

}  // namespace

TEST(PeripheryStreamSeeds, TheCorpusHoldsTheWritersBytes) {
  const std::vector<PeripherySeed> seeds = peripherySeeds();
  fuzz_corpus::expectStoredSeeds("periphery_stream", seeds);
}
