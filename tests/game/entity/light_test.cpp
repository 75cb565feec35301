// A light's colour and fog at a point (radius, second colour, arc, height
// band, flicker pattern), its pattern steps, night lights, the light that
// follows an entity, and what a light read from a file starts with.

#include "game/entity/unusable/light.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "engine/map/map_light_points.h"
#include "game/entity/entity_registry.h"
#include "game/entity/unusable/scenary.h"
#include "game/entity/unusable/weapon_light_table.h"
#include "tests/game/entity/entities_section.h"
#include "tests/game/entity/walker_fixture.h"
#include "tests/support/item_fixtures.h"
#include "tests/support/map_view.h"
#include "tests/support/report_capture.h"

namespace {

Light& newLight(const Vec3& at = Vec3{}) {
  auto* light = static_cast<Light*>(Light::classType.create(true));
  light->position = at;
  return *light;
}

bool inLightList(World& world, EntityHandle handle) {
  for (const EntityHandle& h : world.lightSources)
    if (h == handle) return true;
  return false;
}

}  // namespace

TEST(LightTest, DefaultsJoinTheLightListAndDestroyLeavesIt) {
  WorldScope scope;
  Light& light = newLight();
  EXPECT_FLOAT_EQ(light.radiusSquared, 4.0f);
  EXPECT_FLOAT_EQ(light.inverseRadiusSquared, 0.25f);
  EXPECT_TRUE(light.alive);
  EXPECT_EQ(light.arcDegrees, 360);
  EXPECT_TRUE(light.repeating);
  // Transient for the searches; a marker the map shows only in the editor.
  EXPECT_NE(light.flags & MapObjectCore::flag0001, 0);
  EXPECT_NE(light.flags & MapObjectCore::invisibleFlag, 0);
  EXPECT_TRUE(inLightList(scope.world, light.handle));
  const EntityHandle handle = light.handle;
  light.destroy();
  EXPECT_FALSE(inLightList(scope.world, handle));
}

TEST(LightTest, PatternLettersScaleTheIntensity) {
  WorldScope scope;
  Light& light = newLight();
  struct Case {
    const char* pattern;
    float scale;
  };
  // Letters outside "a"–"z" count as the nearest of the two.
  const Case cases[] = {{"a", 1.0f}, {"m", 0.52f}, {"z", 0.0f}, {"", 1.0f}, {"A", 1.0f}, {"~", 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    light.intensity = c.pattern;
    light.intensityPos = 0;
    EXPECT_NEAR(light.lightAt(Vec3{}, 0.0f).r, c.scale, 1e-6f);
  }
  // A position outside the pattern shades as its start and is left for
  // the pattern's step.
  light.intensity = "mz";
  light.intensityPos = 7;
  EXPECT_NEAR(light.lightAt(Vec3{}, 0.0f).g, 0.52f, 1e-6f);
  EXPECT_EQ(light.intensityPos, 7);
}

TEST(LightTest, APatternStepsEachRateAndANonRepeatingOneGoesAtItsEnd) {
  for (const bool repeating : {true, false}) {
    SCOPED_TRACE(repeating);
    WorldScope scope;
    World& world = scope.world;
    Light& light = newLight();
    light.intensity = "az";
    light.rateOfChange = 100;
    light.repeating = repeating;
    const EntityHandle handle = light.handle;
    // The first step comes 0.1 s after the set-up.
    EXPECT_FLOAT_EQ(light.nextEngineThink(), world.tickTime + 0.1f);
    const float expected[] = {1.0f, 0.0f, 1.0f, 0.0f};
    for (int step = 0; step < 4; ++step) {
      SCOPED_TRACE(step);
      if (!repeating && step == 2) {
        EXPECT_FALSE(inLightList(world, handle)) << "gone at its second step";
        break;
      }
      EXPECT_FLOAT_EQ(light.lightAt(Vec3{}, 0.0f).r, expected[step]);
      world.tickTime = light.nextEngineThink();
      light.updateThinks();
      if (!repeating && step == 1) {
        world.drainRemovalQueue();
        continue;
      }
      EXPECT_NEAR(light.nextEngineThink() - world.tickTime, 0.1f, 1e-5f);
    }
  }
}

// A position at the top of the range (a damaged saved game) is past the
// pattern's end at the next step: it starts over or the light goes, as at
// any end, instead of wrapping round to a position far below the pattern.
TEST(LightTest, AStepFromTheLastPositionOfTheRangeEndsThePattern) {
  for (const bool repeating : {true, false}) {
    SCOPED_TRACE(repeating);
    WorldScope scope;
    World& world = scope.world;
    Light& light = newLight();
    light.intensity = "az";
    light.repeating = repeating;
    light.intensityPos = std::numeric_limits<std::int32_t>::max();
    const EntityHandle handle = light.handle;
    light.think();
    if (repeating) {
      EXPECT_EQ(light.intensityPos, 0);
      EXPECT_TRUE(inLightList(world, handle));
    } else {
      EXPECT_FALSE(inLightList(world, handle));
    }
  }
}

// The map's lighting asks only the lights in one peer's view for their
// colour and fog; what the light does next must not depend on it. A
// position outside the pattern (from a damaged saved game) is taken as the
// pattern's start where the light is read, and one left outside it (a
// pattern made shorter) is shaded as the start and left for the pattern's
// own step: a light that was drawn steps as one nobody looked at.
TEST(LightTest, APatternPositionOutsideThePatternStepsAlikeWhetherTheLightWasDrawnOrNot) {
  for (const bool repeating : {true, false}) {
    SCOPED_TRACE(repeating);
    item_test::ItemWorld items;
    World& world = items.world();
    Light& source = newLight();
    source.intensity = "za";
    source.repeating = repeating;
    source.intensityPos = 7;
    Light& read = newLight();
    ASSERT_TRUE(item_test::readTagged(read, item_test::taggedBytes(source)));
    EXPECT_EQ(read.intensityPos, 0);

    Light& drawn = newLight();
    Light& unseen = newLight();
    for (Light* light : {&drawn, &unseen}) {
      light->intensity = "za";
      light->repeating = repeating;
      light->intensityPos = 7;
    }
    // Shaded as the pattern's first letter, "z": no light.
    EXPECT_FLOAT_EQ(drawn.lightAt(Vec3{}, 0.0f).r, 0.0f);
    drawn.fogAlpha = 1.0f;
    ColorVector colour{};
    float alpha = 1.0f;
    ASSERT_TRUE(drawn.getFogColor(Vec3{}, 0.0f, colour, alpha));
    EXPECT_FLOAT_EQ(alpha, 0.0f);
    const EntityHandle drawnHandle = drawn.handle;
    const EntityHandle unseenHandle = unseen.handle;
    drawn.think();
    unseen.think();
    EXPECT_EQ(inLightList(world, drawnHandle), inLightList(world, unseenHandle));
    EXPECT_EQ(drawn.intensityPos, unseen.intensityPos);
  }
}

TEST(LightTest, SecondColourArcAndHeightBand) {
  WorldScope scope;
  Light& light = newLight(Vec3{0.0f, 1.0f, 0.0f});
  light.color1 = ColorVector{1.0f, 0.0f, 0.0f};
  light.color2 = ColorVector{0.0f, 0.0f, 1.0f};
  light.useColor2 = true;
  // At the edge f = 0: nothing, whatever the edge colour.
  const ColorVector edge = light.lightAt(Vec3{2.0f, 1.0f, 0.0f}, 4.0f);
  EXPECT_FLOAT_EQ(edge.b, 0.0f);
  // Half the squared radius: the mid colour at half strength.
  const ColorVector mid = light.lightAt(Vec3{std::sqrt(2.0f), 1.0f, 0.0f}, 2.0f);
  EXPECT_NEAR(mid.r, 0.25f, 1e-6f);
  EXPECT_NEAR(mid.b, 0.25f, 1e-6f);
  light.useColor2 = false;

  // An arc of 90 round the facing axis (+z): within 45°.
  light.useArc = true;
  light.arcDegrees = 90;
  struct Case {
    float degrees;
    bool lit;
  };
  const Case cases[] = {{0.0f, true}, {44.0f, true}, {46.0f, false}, {90.0f, false}, {180.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    const float a = c.degrees * 3.14159265f / 180.0f;
    const Vec3 point{std::sin(a), 1.0f, std::cos(a)};
    EXPECT_EQ(light.lightAt(point, 1.0f).r > 0.0f, c.lit);
  }
  // The light's own point counts as straight ahead.
  EXPECT_FLOAT_EQ(light.lightAt(Vec3{0.0f, 1.0f, 0.0f}, 0.0f).r, 1.0f);
  light.useArc = false;

  // The bands count only above 0.
  const Vec3 above{0.0f, 1.5f, 0.0f};
  const Vec3 below{0.0f, 0.5f, 0.0f};
  EXPECT_GT(light.lightAt(above, 0.25f).r, 0.0f);
  EXPECT_GT(light.lightAt(below, 0.25f).r, 0.0f);
  light.highBound = 0.4f;
  light.lowBound = 0.6f;
  EXPECT_FLOAT_EQ(light.lightAt(above, 0.25f).r, 0.0f);
  EXPECT_GT(light.lightAt(below, 0.25f).r, 0.0f);
  light.lowBound = 0.4f;
  EXPECT_FLOAT_EQ(light.lightAt(below, 0.25f).r, 0.0f);
}

TEST(LightTest, FogIsColourOneWithTheFogAlphaAndLeavesOutputsAloneOutside) {
  WorldScope scope;
  Light& light = newLight();
  light.useFog = true;
  light.fogAlpha = 0.8f;
  light.color1 = ColorVector{0.2f, 0.4f, 0.6f};
  light.color2 = ColorVector{1.0f, 1.0f, 1.0f};
  light.useColor2 = true;
  light.intensity = "m";
  ColorVector colour{9.0f, 9.0f, 9.0f};
  float alpha = 9.0f;
  ASSERT_TRUE(light.getFogColor(Vec3{1.0f, 0.0f, 0.0f}, 1.0f, colour, alpha));
  EXPECT_FLOAT_EQ(colour.g, 0.4f);
  EXPECT_NEAR(alpha, 0.75f * 0.52f * 0.8f, 1e-6f);
  colour = ColorVector{9.0f, 9.0f, 9.0f};
  alpha = 9.0f;
  EXPECT_FALSE(light.getFogColor(Vec3{3.0f, 0.0f, 0.0f}, 9.0f, colour, alpha));
  EXPECT_FLOAT_EQ(colour.r, 9.0f);
  EXPECT_FLOAT_EQ(alpha, 9.0f);
}

TEST(LightTest, ANightLightShinesBelowDaylightPointEightEvenSwitchedOff) {
  WorldScope scope;
  Light& light = newLight();
  light.nightOnly = true;
  light.onOffSwitch = false;
  EXPECT_TRUE(light.shines(0.5f));
  EXPECT_FALSE(light.shines(0.8f));
  light.nightOnly = false;
  EXPECT_FALSE(light.shines(0.5f));
}

TEST(LightTest, AnAttachedLightFollowsItsEntityAndGoesWithItsSequenceOrTheMap) {
  for (const int ending : {0, 1}) {
    SCOPED_TRACE(ending);
    walker_test::WalkerWorld w;
    World& world = w.world();
    auto* host = static_cast<Entity*>(Entity::classType.create(true));
    host->box = MapBox{0, 0, 0, 1, 1, 1};
    host->position = walker_test::onFloor(10, 10);
    host->orientation = axisRotation(1.5707964f, 1);  // a quarter turn about y
    host->sequenceName = "fire";
    host->updateMapPosition();
    ASSERT_TRUE(host->isOnMap());

    Light& light = newLight();
    Matrix34 offset;
    offset.t = Vec3{0.0f, 0.0f, 1.5f};
    light.setAttached(host->handle);
    light.setAttachOffset(offset);
    const EntityHandle lightHandle = light.handle;
    light.updateThinks();
    ASSERT_TRUE(light.alive);
    // Position: the host's transform applied to the offset; rotation rows:
    // the offset's rows times the host's rotation.
    Matrix34 frame;
    frame.r = host->orientation;
    frame.t = host->position;
    const Vec3 expected = frame.transform(offset.t);
    EXPECT_NEAR(light.position.x, expected.x, 1e-5f);
    EXPECT_NEAR(light.position.z, expected.z, 1e-5f);
    EXPECT_NEAR(light.position.x - host->position.x, 1.5f * host->orientation.row(2).x, 1e-5f);
    for (int r = 0; r < 3; ++r) {
      EXPECT_NEAR(light.orientation.row(r).x, host->orientation.row(r).x, 1e-6f);
      EXPECT_NEAR(light.orientation.row(r).z, host->orientation.row(r).z, 1e-6f);
    }

    if (ending == 0) {
      host->sequenceName = "idle";
    } else {
      world.mapManager().removeObject(host);
      ASSERT_FALSE(host->isOnMap());
    }
    light.updateThinks();
    EXPECT_NE(light.destroying, 0);
    EXPECT_FALSE(inLightList(world, lightHandle));
    world.drainRemovalQueue();
  }
}

namespace {

// Fires: at its think it makes a light, as a weapon makes its muzzle flash,
// and attaches it 1.5 ahead of itself.
class Flasher : public Entity {
 public:
  void think() override {
    Light& light = newLight();
    made = light.handle;
    light.setAttached(handle);
    light.setAttachOffset(Matrix34(Vec3{0.0f, 0.0f, 1.5f}));
  }
  EntityHandle made;
};

}  // namespace

// The tick's pass has gone by the entries below the one thinking: a light
// made there (in an entry freed earlier) is not looked at again before the
// World's lights are collected for the frame. It must stand where it
// shines from the moment it is attached, not at its file's place.
TEST(LightTest, ALightAttachedInAFreedEntryShinesFromItsEntityInTheSameFrame) {
  walker_test::WalkerWorld w;
  World& world = w.world();
  Entity* freed = w.placeEntity(new Entity);
  auto* host = static_cast<Flasher*>(w.placeEntity(new Flasher));
  ASSERT_LT(freed->entryIndex, host->entryIndex);
  freed->destroy();
  world.drainRemovalQueue();
  host->box = MapBox{0, 0, 0, 1, 1, 1};
  host->position = walker_test::onFloor(10, 10);
  host->orientation = axisRotation(1.5707964f, 1);  // a quarter turn about y
  host->sequenceName = "fire";
  host->updateMapPosition();
  host->setNextEngineThink(world.tickTime);
  w.ticks(1);
  ASSERT_TRUE(host->made.isValid());
  auto& light = *static_cast<Light*>(host->made.get());
  ASSERT_LT(light.entryIndex, host->entryIndex);
  Matrix34 frame;
  frame.r = host->orientation;
  frame.t = host->position;
  const Vec3 expected = frame.transform(Vec3{0.0f, 0.0f, 1.5f});
  EXPECT_NEAR(light.position.x, expected.x, 1e-5f);
  EXPECT_NEAR(light.position.y, expected.y, 1e-5f);
  EXPECT_NEAR(light.position.z, expected.z, 1e-5f);
  EXPECT_NEAR(light.orientation.row(2).x, host->orientation.row(2).x, 1e-6f);
  EXPECT_TRUE(light.alive);
}

namespace {

// Burns: its own post-load starts the sequence it shows, as a class whose
// state picks its animation does once a saved game is read.
class Torch : public Entity {
 public:
  class ClassTypeTorch : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override { return finishCreate(new Torch, addToWorld); }
    String getName() const override { return "TestTorch"; }
  };
  static inline ClassTypeTorch classType;

  Torch() { className = "TestTorch"; }
  ClassType& getClassType() override { return classType; }
  void postLoad() override {
    Entity::postLoad();
    sequenceName = "burning";
  }
};

const ClassRegistration torchRegistration(Torch::classType);

}  // namespace

// A saved game holds the light and the entity it follows; read back, the
// entity may come after the light in the table (not read yet when the
// light is) or start its sequence in its own post-load. Either way the
// light still follows it, on every tick, though its pattern thinks slowly.
TEST(LightTest, AnAttachedLightReadBackFromASavedGameFollowsItsEntityOnEveryTick) {
  for (const bool lightFirst : {false, true}) {
    SCOPED_TRACE(lightFirst ? "light before its entity" : "light after its entity");
    std::string section;
    {
      walker_test::WalkerWorld w;
      Light* early = lightFirst ? &newLight() : nullptr;
      auto* torch = static_cast<Torch*>(Torch::classType.create(true));
      torch->box = MapBox{0, 0, 0, 1, 1, 1};
      torch->position = walker_test::onFloor(10, 10);
      torch->sequenceName = "burning";
      torch->updateMapPosition();
      Light& light = early != nullptr ? *early : newLight();
      ASSERT_EQ(light.entryIndex < torch->entryIndex, lightFirst);
      light.intensity = "ab";
      light.rateOfChange = 5000;
      light.setAttached(torch->handle);
      light.setNextEngineThink(w.world().tickTime + 5.0f);
      section = entity_test::entitiesSection(w.world());
    }
    walker_test::WalkerWorld w;
    World& world = w.world();
    ASSERT_TRUE(entity_test::readEntitiesSection(world, section));
    world.postLoadEntities();
    Light* light = nullptr;
    Entity* torch = nullptr;
    for (const World::EntityEntry& entry : world.entities) {
      if (auto* l = dynamic_cast<Light*>(entry.entity)) light = l;
      if (auto* t = dynamic_cast<Torch*>(entry.entity)) torch = t;
    }
    ASSERT_NE(light, nullptr);
    ASSERT_NE(torch, nullptr);
    ASSERT_TRUE(torch->isOnMap());
    ASSERT_EQ(std::string(torch->sequenceName.text()), "burning");
    const EntityHandle lightHandle = light->handle;
    // Its first look at the entity, whenever the World asks for it.
    light->updateThinks();
    ASSERT_TRUE(inLightList(world, lightHandle)) << "the light went at its first look";
    EXPECT_TRUE(light->alive);
    // The pattern's next step is seconds away; the light moves with its
    // entity all the same.
    torch->position = walker_test::onFloor(30, 14);
    torch->updateMapPosition();
    w.ticks(1);
    EXPECT_EQ(light->position, torch->position);
    // It still goes when its entity's sequence changes.
    torch->sequenceName = "out";
    w.ticks(1);
    EXPECT_FALSE(inLightList(world, lightHandle));
  }
}

// A light attached to an entity belongs to the sequence the entity runs.
// A saved game does not keep where an entity's animation was: read back,
// an entity may run another sequence than it was saved in (an actor saved
// while it fired stands at rest again), and the animation its light, a
// muzzle flash, belonged to is over. That light used to take up the
// sequence it found instead and shine on, for as long as the entity stayed
// at rest. It goes; a light whose entity runs the sequence it was saved in
// again stays with it.
TEST(LightTest, ALightReadBackGoesWhenItsEntityRunsAnotherSequenceThanItWasSavedIn) {
  struct Case {
    const char* how;
    bool runsAgain;  // the entity's post-load starts the saved sequence again
    bool lightFirst;
  };
  const Case cases[] = {{"restarted at rest, light after its entity", false, false},
                        {"restarted at rest, light before its entity", false, true},
                        {"runs its saved sequence again", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const std::string spriteBytes =
        map_data::unitSpriteBytes("sprites/flash.spr", walker_test::animation(3),
                                  {walker_test::record("default", 0, {0, 1, -4}),
                                   walker_test::record("burning", 0, {0, 1, 2, -4})});
    std::string section;
    {
      walker_test::WalkerWorld w;
      w.tree.write("sprites/flash.spr", spriteBytes);
      Light* early = c.lightFirst ? &newLight() : nullptr;
      Entity* host = c.runsAgain ? Torch::classType.create(true) : Scenary::classType.create(true);
      host->position = walker_test::onFloor(10, 10);
      host->setSprite("sprites/flash.spr");
      host->updateMapPosition();
      ASSERT_TRUE(host->startDefaultSequence("burning"));
      Light& light = early != nullptr ? *early : newLight();
      ASSERT_EQ(light.entryIndex < host->entryIndex, c.lightFirst);
      light.setAttached(host->handle);
      w.ticks(1);
      ASSERT_TRUE(light.alive);
      section = entity_test::entitiesSection(w.world());
    }
    walker_test::WalkerWorld w;
    w.tree.write("sprites/flash.spr", spriteBytes);
    World& world = w.world();
    ASSERT_TRUE(entity_test::readEntitiesSection(world, section));
    world.postLoadEntities();
    Light* light = nullptr;
    Entity* host = nullptr;
    for (const World::EntityEntry& entry : world.entities) {
      if (auto* l = dynamic_cast<Light*>(entry.entity)) light = l;
      if (entry.entity != world.nullEntity && entry.entity->spriteName == "sprites/flash.spr") host = entry.entity;
    }
    ASSERT_NE(light, nullptr);
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(std::string(host->sequenceName.text()), c.runsAgain ? "burning" : "default");
    const EntityHandle lightHandle = light->handle;
    w.ticks(3);
    EXPECT_EQ(inLightList(world, lightHandle), c.runsAgain);
  }
}

// A weapon's or an effect's light comes from an entity file that places
// it nowhere on the map: it follows its entity without being filed itself.
// A mission ending (or a game loaded over it) while such a light still
// shone reported it as "Leak: 1 x <Light>", wherever it stood in the table
// against its entity. It goes with what is on the map; a light that follows
// nothing and that nothing placed is still a leak.
TEST(LightTest, ALightFollowingAnEntityIsNoLeakWhenTheMissionEnds) {
  struct Case {
    const char* how;
    bool follows;
    bool lightFirst;  // the light's entry before its entity's
  };
  const Case cases[] = {{"following, after its entity", true, false},
                        {"following, before its entity", true, true},
                        {"following nothing", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    walker_test::WalkerWorld w;
    World& world = w.world();
    {
      Light& stored = newLight();
      stored.color1 = ColorVector{1.0f, 0.5f, 0.2f};
      w.tree.write("entities/lights/weapons/SingleMuzzleSmall.ent", entity_test::entityFileBytes(stored.handle));
      stored.destroy();
      world.drainRemovalQueue();
    }
    Entity* spare = w.placeEntity(new Entity);
    auto* host = static_cast<Entity*>(Entity::classType.create(true));
    host->box = MapBox{0, 0, 0, 1, 1, 1};
    host->position = walker_test::onFloor(10, 10);
    host->sequenceName = "fire";
    host->updateMapPosition();
    if (c.lightFirst) {
      spare->destroy();
      world.drainRemovalQueue();
    }
    EntityHandle light;
    if (c.follows) {
      light = attachWeaponLight("entities/lights/weapons/SingleMuzzleSmall.ent", host->handle,
                                Matrix34(Vec3{0.0f, 0.0f, 1.5f}));
    } else {
      light = loadEntityFile("entities/lights/weapons/SingleMuzzleSmall.ent");
    }
    ASSERT_TRUE(light.isValid());
    ASSERT_EQ(light.get()->entryIndex < host->entryIndex, c.lightFirst);
    ASSERT_FALSE(light.get()->isFiled());
    w.ticks(1);
    ASSERT_TRUE(light.isValid());
    ReportCapture reports;
    world.checkLeaks();
    EXPECT_EQ(reports.countContaining("Leak: 1 x <Light>"), c.follows ? 0u : 1u);
  }
}

// A new light's rate is 0, the field's default: the fastest step, as 66
// ms is. Read back it stays 0, so that a light written, read and written
// again gives the same bytes (raised to 66 it would be written with a rate
// record it did not have), and it steps every 66 ms all the same.
TEST(LightTest, ALightOfTheDefaultRateWritesBackTheBytesItWasReadFrom) {
  item_test::ItemWorld items;
  Light& source = newLight();
  ASSERT_EQ(source.rateOfChange, 0);
  source.setNextEngineThink(0.0f);
  const std::string written = item_test::taggedBytes(source);
  Light& copy = newLight();
  ASSERT_TRUE(item_test::readTagged(copy, written));
  EXPECT_EQ(copy.rateOfChange, 0);
  EXPECT_EQ(item_test::taggedBytes(copy), written);
  copy.intensity = "az";
  copy.think();
  EXPECT_NEAR(copy.nextEngineThink(), items.world().tickTime + 0.066f, 1e-5f);
  // A pattern read with no think time starts stepping 66 ms after the read.
  source.intensity = "az";
  Light& patterned = newLight();
  ASSERT_TRUE(item_test::readTagged(patterned, item_test::taggedBytes(source)));
  EXPECT_EQ(patterned.rateOfChange, 0);
  EXPECT_NEAR(patterned.nextEngineThink(), items.world().tickTime + 0.066f, 1e-5f);
}

TEST(LightTest, ReadFromAFileTheRateIsAtLeast66AndABadRadiusWarnsAndGivesNothing) {
  item_test::ItemWorld items;
  Light& source = newLight();
  source.rateOfChange = 10;
  source.intensity = "az";
  source.repeating = false;
  source.useArc = true;
  source.arcDegrees = 90;
  // A file carries no think time; the pattern steps all the same.
  source.setNextEngineThink(0.0f);
  Light& copy = newLight();
  ASSERT_TRUE(item_test::readTagged(copy, item_test::taggedBytes(source)));
  EXPECT_EQ(copy.rateOfChange, Light::minimumRate);
  EXPECT_NEAR(copy.nextEngineThink(), items.world().tickTime + 0.066f, 1e-5f);
  EXPECT_EQ(std::string(copy.intensity.text()), "az");
  EXPECT_FALSE(copy.repeating);
  EXPECT_EQ(copy.arcDegrees, 90);
  // Searches pass through a light read from a file, whatever flags it
  // was written with.
  source.flags = 0;
  Light& unflagged = newLight();
  ASSERT_TRUE(item_test::readTagged(unflagged, item_test::taggedBytes(source)));
  EXPECT_NE(unflagged.flags & MapObjectCore::flag0001, 0);

  // A tiny radius squares to nothing while its inverse is endless: at the
  // light's own point the shade would be no number. A huge one squares to
  // no number and would light nothing, silently, however far it reached.
  for (const float radius : {0.0f, -3.0f, NAN, 1e-30f, 1e-20f, 1e20f, INFINITY}) {
    SCOPED_TRACE(radius);
    source.radius = radius;
    ReportCapture warnings;
    Light& bad = newLight();
    ASSERT_TRUE(item_test::readTagged(bad, item_test::taggedBytes(source)));
    EXPECT_EQ(warnings.countContaining("radius"), 1u);
    const ColorVector at = bad.lightAt(Vec3{}, 0.0f);
    EXPECT_FLOAT_EQ(at.r, 0.0f);
    ColorVector colour{};
    float alpha = 0.0f;
    EXPECT_FALSE(bad.getFogColor(Vec3{}, 0.0f, colour, alpha));
  }
}

// A modder's file may give a light a colour of bytes (255 for full), a
// pattern in capitals or digits, an arc of 0 or a fog light no alpha: the
// light then blazes white, never flickers, or stays dark, and nothing said
// so. Each is warned of once as the light is read; values it can show are
// read silently, and what the light does is unchanged.
TEST(LightTest, AFileGivingALightValuesItCannotShowIsWarnedOfAsItIsReadIn) {
  item_test::ItemWorld items;
  struct Case {
    const char* how;
    void (*set)(Light&);
    const char* warning;  // empty: no warning
  };
  const Case cases[] = {
      {"colour in bytes",
       [](Light& l) {
         l.color1 = ColorVector{255.0f, 200.0f, 100.0f};
       },
       "Color1"},
      {"colour below 0",
       [](Light& l) {
         l.color1 = ColorVector{0.5f, -0.25f, 0.5f};
       },
       "Color1"},
      {"colour of no number",
       [](Light& l) {
         l.color1 = ColorVector{NAN, 0.5f, 0.5f};
       },
       "Color1"},
      {"edge colour in bytes",
       [](Light& l) {
         l.useColor2 = true;
         l.color2 = ColorVector{0.0f, 0.0f, 255.0f};
       },
       "Color2"},
      {"edge colour unused",
       [](Light& l) {
         l.color2 = ColorVector{0.0f, 0.0f, 255.0f};
       },
       ""},
      {"pattern in capitals", [](Light& l) { l.intensity = "AZ"; }, "intensity pattern"},
      {"pattern with a space", [](Light& l) { l.intensity = "a z"; }, "intensity pattern"},
      {"arc of 0",
       [](Light& l) {
         l.useArc = true;
         l.arcDegrees = 0;
       },
       "arc of 0"},
      {"arc below 0",
       [](Light& l) {
         l.useArc = true;
         l.arcDegrees = -90;
       },
       "arc of -90"},
      {"arc unused", [](Light& l) { l.arcDegrees = 0; }, ""},
      {"fog without alpha", [](Light& l) { l.useFog = true; }, "Fog Alpha"},
      {"shown as meant",
       [](Light& l) {
         l.color1 = ColorVector{0.0f, 1.0f, 0.5f};
         l.useColor2 = true;
         l.color2 = ColorVector{1.0f, 0.0f, 0.0f};
         l.intensity = "azmq";
         l.useArc = true;
         l.arcDegrees = 360;
         l.useFog = true;
         l.fogAlpha = 0.5f;
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Light& source = newLight();
    c.set(source);
    const std::string bytes = item_test::taggedBytes(source);
    source.destroy();
    ReportCapture warnings;
    Light& read = newLight();
    ASSERT_TRUE(item_test::readTagged(read, bytes));
    if (c.warning[0] == '\0') {
      EXPECT_EQ(warnings.countContaining("light Light"), 0u);
    } else {
      EXPECT_EQ(warnings.countContaining("light Light"), 1u);
      EXPECT_EQ(warnings.countContaining(c.warning), 1u);
    }
    read.destroy();
  }
}

// ---- The seeds of the fuzz target effect_stream: a class byte (0 light,
// 1 mover, 2 combat effect), then what the writer makes of the record.
// Kept in step with the writer here, written anew with KEZ_WRITE_CORPUS=1.

#include "game/entity/unusable/combat_fx.h"
#include "game/entity/unusable/unusable.h"
#include "tests/support/fuzz_corpus.h"

TEST(LightTest, EffectStreamFuzzSeedsAreTheWritersBytes) {
  item_test::ItemWorld items;
  std::vector<std::pair<std::string, std::string>> seeds;
  Light& plain = newLight();
  seeds.emplace_back("light_plain", std::string(1, '\0') + item_test::taggedBytes(plain));
  Light& shaped = newLight();
  shaped.intensity = "azmq";
  shaped.rateOfChange = 100;
  shaped.useArc = true;
  shaped.arcDegrees = 90;
  shaped.useColor2 = true;
  shaped.color2 = ColorVector{0.0f, 0.2f, 1.0f};
  shaped.highBound = 1.0f;
  shaped.lowBound = 0.5f;
  shaped.useFog = true;
  shaped.fogAlpha = 0.6f;
  seeds.emplace_back("light_pattern_arc_fog", std::string(1, '\0') + item_test::taggedBytes(shaped));
  // A radius too small to square.
  Light& tiny = newLight();
  tiny.radius = 1e-30f;
  seeds.emplace_back("light_tiny_radius", std::string(1, '\0') + item_test::taggedBytes(tiny));
  // A pattern position past the pattern's end.
  Light& pastEnd = newLight();
  pastEnd.intensity = "az";
  pastEnd.repeating = false;
  pastEnd.intensityPos = 9;
  seeds.emplace_back("light_position_past_pattern", std::string(1, '\0') + item_test::taggedBytes(pastEnd));
  Unusable* mover = Unusable::create();
  seeds.emplace_back("mover", std::string(1, '\1') + item_test::taggedBytes(*mover));
  CombatFX* effect = CombatFX::create();
  seeds.emplace_back("combat_fx", std::string(1, '\2') + item_test::taggedBytes(*effect));
  CombatFX* flight = CombatFX::create();
  flight->effectState = CombatFX::thrownWeapon;
  flight->impact.weapon = plain.handle;
  flight->carriesWeapon = true;
  flight->destroysWeapon = true;
  flight->weaponKept = true;
  seeds.emplace_back("combat_fx_flight", std::string(1, '\2') + item_test::taggedBytes(*flight));
  fuzz_corpus::expectStoredSeeds("effect_stream", seeds);
}

namespace {

// The light at a point as the formulas give it, asked the plain way: the
// radius, the bands, the arc by the cosine's quotient, then the colour.
ColorVector textbookLightAt(const Light& l, const Vec3& point, float d2) {
  const ColorVector black{0.0f, 0.0f, 0.0f};
  if (!(d2 <= l.radiusSquared) || !(l.inverseRadiusSquared > 0.0f)) return black;
  if (l.highBound > 0.0f && point.y > l.position.y + l.highBound) return black;
  if (l.lowBound > 0.0f && point.y < l.position.y - l.lowBound) return black;
  if (l.useArc) {
    const float half = static_cast<float>(l.arcDegrees) * 0.5f;
    if (half < 0.0f) return black;
    if (half < 180.0f) {
      const float arcCosine = std::cos(half * (std::numbers::pi_v<float> / 180.0f));
      const Vec3 v = point - l.position;
      const Vec3 axis = l.orientation.row(2);
      const float c = dot(v, axis) / std::sqrt(dot(v, v) * dot(axis, axis));
      if (c >= -1.0f && c <= 1.0f && !(c >= arcCosine)) return black;
    }
  }
  const float f = 1.0f - d2 * l.inverseRadiusSquared;
  ColorVector colour = l.color1;
  if (l.useColor2)
    colour =
        ColorVector{l.color2.r + (l.color1.r - l.color2.r) * f, l.color2.g + (l.color1.g - l.color2.g) * f,
                    l.color2.b + (l.color1.b - l.color2.b) * f};
  float s = f;
  if (!l.intensity.isEmpty()) {
    const char letter = std::clamp(l.intensity[static_cast<std::uint32_t>(l.intensityPos)], 'a', 'z');
    s = (1.0f - static_cast<float>(letter - 'a') * 0.04f) * f;
  }
  return ColorVector{colour.r * s, colour.g * s, colour.b * s};
}

bool sameBits(const ColorVector& a, const ColorVector& b) {
  return std::bit_cast<std::uint32_t>(a.r) == std::bit_cast<std::uint32_t>(b.r) &&
         std::bit_cast<std::uint32_t>(a.g) == std::bit_cast<std::uint32_t>(b.g) &&
         std::bit_cast<std::uint32_t>(a.b) == std::bit_cast<std::uint32_t>(b.b);
}

float lightTestDistanceSquared(const Vec3& a, const Vec3& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  const float dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// Points around a light: a fine grid, every direction round the axis at
// and near the arcs' edges, the light's own point, points straight behind
// and ahead, the tiny and the huge.
std::vector<Vec3> lightTestPoints(const Vec3& at) {
  std::vector<Vec3> points;
  for (int i = -24; i <= 24; ++i)
    for (int k = -24; k <= 24; ++k)
      points.push_back(at + Vec3{static_cast<float>(i) * 0.125f, static_cast<float>((i + k) % 3) * 0.25f,
                                 static_cast<float>(k) * 0.125f});
  for (int degrees10 = 0; degrees10 < 3600; degrees10 += 5) {
    const float a = static_cast<float>(degrees10) * 0.1f * std::numbers::pi_v<float> / 180.0f;
    for (const float r : {1e-20f, 1e-3f, 0.7f, 1.9f})
      points.push_back(at + Vec3{std::sin(a) * r, 0.0f, std::cos(a) * r});
  }
  // At the tested arcs' edges themselves, a few floats to either side.
  for (const float degrees : {0.5f, 15.0f, 44.5f, 45.0f, 45.5f, 89.5f, 90.0f, 90.5f, 135.0f, 179.5f}) {
    const float a = degrees * (std::numbers::pi_v<float> / 180.0f);
    for (const float r : {0.3f, 1.7f}) {
      for (const float side : {1.0f, -1.0f}) {
        Vec3 p = at + Vec3{side * std::sin(a) * r, 0.0f, std::cos(a) * r};
        for (int step = 0; step < 4; ++step) p.x = std::nextafter(p.x, -100.0f);
        for (int step = 0; step < 9; ++step, p.x = std::nextafter(p.x, 100.0f)) points.push_back(p);
      }
    }
  }
  for (const float r : {0.0f, 1e-30f, 1e-19f, 0.5f, 1e18f, 1e30f}) {
    points.push_back(at + Vec3{0.0f, 0.0f, r});
    points.push_back(at - Vec3{0.0f, 0.0f, r});
    points.push_back(at + Vec3{r, r, -r});
  }
  return points;
}

}  // namespace

TEST(LightTest, EveryAnswerIsTheFormulasBitForBit) {
  WorldScope scope;
  const Vec3 at{3.0f, 1.0f, -2.0f};
  // Arcs narrow to full, facings turned, scaled and none at all.
  const int arcs[] = {-10, 0, 1, 30, 89, 90, 91, 179, 180, 181, 270, 359, 360, 400};
  const Matrix3 facings[] = {Matrix3(),
                             Matrix3(Vec3{0.6f, 0.0f, 0.8f}, Vec3{0, 1, 0}, Vec3{-0.8f, 0.0f, 0.6f}),
                             Matrix3(Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0.0f, 0.3f, -2.5f}), Matrix3(0.0f)};
  const std::vector<Vec3> points = lightTestPoints(at);
  for (const char* pattern : {"", "mz"}) {
    for (const bool twoColours : {false, true}) {
      for (const Matrix3& facing : facings) {
        for (const int arc : arcs) {
          Light& light = newLight(at);
          light.color1 = ColorVector{1.0f, 0.8f, 0.6f};
          light.color2 = ColorVector{0.1f, 0.2f, 1.0f};
          light.useColor2 = twoColours;
          light.intensity = pattern;
          light.intensityPos = 1;
          light.useArc = true;
          light.arcDegrees = arc;
          light.highBound = 0.3f;
          light.orientation = facing;
          int wrong = 0;
          for (const Vec3& p : points) {
            const float d2 = lightTestDistanceSquared(p, at);
            if (!sameBits(light.lightAt(p, d2), textbookLightAt(light, p, d2))) ++wrong;
          }
          EXPECT_EQ(wrong, 0) << "arc " << arc << " pattern \"" << pattern << "\" two colours " << twoColours;
          light.destroy();
        }
      }
    }
  }
  // One light whose arc and facing change between the points it is asked:
  // nothing it keeps of an earlier arc answers for the next.
  Light& light = newLight(at);
  light.useArc = true;
  int wrong = 0;
  for (std::size_t k = 0; k < points.size(); ++k) {
    light.arcDegrees = arcs[k % std::size(arcs)];
    light.orientation = facings[(k / 3) % std::size(facings)];
    const float d2 = lightTestDistanceSquared(points[k], at);
    if (!sameBits(light.lightAt(points[k], d2), textbookLightAt(light, points[k], d2))) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  light.destroy();
}

TEST(LightTest, TheGridLightsEveryPointAsAskingEachLight) {
  WorldScope scope;
  struct Shape {
    Vec3 at;
    float radius;
    bool arc;
    const char* pattern;
    bool fog;
  };
  // Lights inside, overlapping, at the grid's edge and beyond it, one of
  // no radius, one with a radius that is no number, a huge one, arcs and
  // patterns.
  const Shape shapes[] = {
      {{0.0f, 0.0f, 0.0f}, 2.0f, false, "", false},     {{1.0f, 0.5f, 1.0f}, 3.5f, true, "", false},
      {{-4.0f, 0.0f, 3.0f}, 1.25f, false, "az", false}, {{9.5f, 0.0f, -9.5f}, 2.0f, true, "mmo", false},
      {{30.0f, 0.0f, 30.0f}, 2.0f, false, "", false},   {{2.0f, 0.0f, 2.0f}, 0.0f, false, "", false},
      {{2.0f, 0.0f, -2.0f}, -1.0f, false, "", false},   {{-2.0f, 1.0f, -2.0f}, 1e20f, false, "", false},
      {{0.25f, 0.0f, 0.25f}, 0.5f, false, "", false},
  };
  std::vector<MapEntity*> lights;
  for (const Shape& s : shapes) {
    Light& light = newLight(s.at);
    light.radius = s.radius;
    light.useArc = s.arc;
    light.arcDegrees = 120;
    light.orientation = Matrix3(Vec3{0.6f, 0.0f, 0.8f}, Vec3{0, 1, 0}, Vec3{-0.8f, 0.0f, 0.6f});
    light.intensity = s.pattern;
    light.color1 = ColorVector{0.9f, 0.7f, 0.3f};
    // As the light sets them from its radius; a negative one stands for a
    // range no distance can be within.
    light.radiusSquared = s.radius > 0.0f ? s.radius * s.radius : (s.radius < 0.0f ? -1.0f : 0.0f);
    light.inverseRadiusSquared = s.radius > 0.0f ? 1.0f / light.radiusSquared : 0.0f;
    lights.push_back(&light);
  }
  // A light of an unread radius, as a damaged file leaves it.
  static_cast<Light*>(lights[5])->radiusSquared = std::numeric_limits<float>::quiet_NaN();

  // A lattice walked along z (runs of points across z) and along x.
  std::vector<Vec3> points;
  std::vector<Vec3> acrossX;
  for (int i = -40; i <= 40; ++i)
    for (int k = -40; k <= 40; ++k) {
      points.push_back(Vec3{static_cast<float>(i) * 0.25f + 0.01f, static_cast<float>(k % 2) * 0.5f,
                            static_cast<float>(k) * 0.25f - 0.02f});
      acrossX.push_back(Vec3{static_cast<float>(k) * 0.25f + 0.01f, static_cast<float>(i % 2) * 0.5f,
                             static_cast<float>(i) * 0.25f - 0.02f});
    }
  // Points on a light, on a reach's edge, and ones that are no place.
  points.push_back(Vec3{0.0f, 0.0f, 0.0f});
  points.push_back(Vec3{2.0f, 0.0f, 0.0f});
  points.push_back(Vec3{0.0f, 0.0f, -2.0f});
  points.push_back(Vec3{std::numeric_limits<float>::infinity(), 0.0f, 0.0f});
  points.push_back(Vec3{0.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f});
  points.push_back(Vec3{1e30f, 0.0f, -1e30f});
  // A point that is no number first in a run of points that are places,
  // and one in the middle of such a run.
  points.insert(points.begin() + 32, Vec3{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.5f});
  points.insert(points.begin() + 1000, Vec3{0.5f, 0.0f, std::numeric_limits<float>::quiet_NaN()});
  points.insert(points.begin() + 1001, Vec3{0.5f, std::numeric_limits<float>::infinity(), 0.5f});

  // The points in their order, backwards, shuffled (runs far apart) and
  // across x, each filed into cells of several sizes: a run along the
  // lattice spans runSpan units, within a cell of the larger sizes.
  const float runSpan = static_cast<float>(LightPointGrid::runLength - 1) * 0.25f;
  std::vector<std::vector<Vec3>> orders{points, std::vector<Vec3>(points.rbegin(), points.rend()), points,
                                        acrossX};
  std::uint32_t seed = 7;
  for (std::size_t i = orders[2].size(); i > 1; --i) {
    seed = seed * 1664525u + 1013904223u;
    std::swap(orders[2][i - 1], orders[2][seed % i]);
  }
  const ColorVector ambient{0.2f, 0.25f, 0.3f};
  // One grid and one result for all: filing again leaves nothing behind.
  LightPointGrid reused;
  std::vector<ColorVector> reusedLit;
  for (std::size_t order = 0; order < orders.size(); ++order) {
    const std::vector<Vec3>& ordered = orders[order];
    for (const float cellSize : {1.0f, 0.3f, runSpan + 0.25f, runSpan * 1.5f, 0.0f}) {
      SCOPED_TRACE(testing::Message() << "order " << order << " cell " << cellSize);
      reused.assign(ordered.data(), ordered.size(), cellSize);
      reused.light(lights, ambient, reusedLit);
      ASSERT_EQ(reusedLit.size(), ordered.size());
      int wrong = 0;
      for (std::size_t i = 0; i < ordered.size(); ++i) {
        // The object lighting's corner loop.
        ColorVector c = ambient;
        for (MapEntity* light : lights) {
          const float d2 = lightTestDistanceSquared(ordered[i], light->position);
          if (d2 <= light->lightRangeSquared()) c = c + light->lightAt(ordered[i], d2);
        }
        if (!sameBits(c, reusedLit[i])) ++wrong;
      }
      EXPECT_EQ(wrong, 0);
    }
  }
  // Without the huge light, each light visits only the points near it.
  lights.erase(lights.begin() + 7);
  LightPointGrid grid;
  grid.assign(points.data(), points.size());
  std::vector<ColorVector> lit;
  grid.light(lights, ambient, lit);
  EXPECT_LT(grid.visits(), points.size() * lights.size() / 4);
  for (const World::EntityEntry& entry : scope.world.entities)
    if (auto* light = dynamic_cast<Light*>(entry.entity); light != nullptr && light->destroying == 0)
      light->destroy();
}

TEST(LightTest, TheLightingPassLightsCornersThroughTheGridAsLightByLight) {
  WorldScope scope;
  const map_view::OptionScope restore;
  map_view::ViewScene scene;
  scene.map.ambient = ColorVector{0.2f, 0.25f, 0.3f};
  scene.map.sunColour = ColorVector{0.1f, 0.1f, 0.05f};
  scene.map.projection.setCentre(Vec3{25.0f, 0.0f, 25.0f});
  // A floor of 2 × 2 unit tiles with walls and posts on it, and entities
  // about, one of them drawn unlit.
  const std::uint16_t floor = scene.addTile(8, 1, 8, 0, Tile::floorKind);
  const std::uint16_t wallAlongZ = scene.addTile(2, 16, 16);
  const std::uint16_t wallAlongX = scene.addTile(16, 16, 2);
  const std::uint16_t post = scene.addTile(2, 16, 2);
  for (int x = 0; x < 20; ++x)
    for (int z = 0; z < 20; ++z) scene.place(floor, 20 + 8 * x, 0, 20 + 8 * z);
  for (int k = 0; k < 6; ++k) {
    scene.place(wallAlongZ, 40 + 16 * k, 1, 60);
    scene.place(wallAlongX, 40 + 16 * k, 1, 120);
    scene.place(post, 30 + 20 * k, 1, 150);
  }
  for (int k = 0; k < 10; ++k) scene.addEntity(30 + 13 * k, 1, 40 + 11 * k);
  scene.entities[3]->entityFlags |= MapEntity::selfLitBit;

  // Plain, two-colour, arc, pattern and night-only lights; a light
  // switched off is not gathered, a night-only one shines at dusk.
  struct Shape {
    Vec3 at;
    float radius;
    bool arc;
    const char* pattern;
    bool twoColours;
    bool nightOnly;
    bool on;
  };
  const Shape shapes[] = {
      {{20.0f, 1.0f, 20.0f}, 8.0f, false, "", false, false, true},
      {{30.0f, 2.0f, 22.0f}, 9.0f, true, "", true, false, true},
      {{18.0f, 0.5f, 30.0f}, 6.0f, false, "mz", false, false, true},
      {{25.0f, 1.0f, 32.0f}, 7.0f, false, "", false, true, false},
      {{35.0f, 1.0f, 35.0f}, 7.0f, false, "", false, false, false},
      {{24.0f, 3.0f, 26.0f}, 5.0f, true, "az", true, false, true},
  };
  for (const Shape& s : shapes) {
    Light& light = newLight(s.at);
    light.radius = s.radius;
    light.radiusSquared = s.radius * s.radius;
    light.inverseRadiusSquared = 1.0f / light.radiusSquared;
    light.useArc = s.arc;
    light.arcDegrees = 100;
    light.orientation = Matrix3(Vec3{0.6f, 0.0f, 0.8f}, Vec3{0, 1, 0}, Vec3{-0.8f, 0.0f, 0.6f});
    light.intensity = s.pattern;
    light.useColor2 = s.twoColours;
    light.color1 = ColorVector{0.5f, 0.4f, 0.2f};
    light.color2 = ColorVector{0.1f, 0.2f, 0.4f};
    light.nightOnly = s.nightOnly;
    light.onOffSwitch = s.on;
  }
  scope.world.daylightLevel = 0.5f;
  scope.world.gatherLights(nullptr, scene.world.lights, scene.world.fogLights, 0);
  ASSERT_EQ(scene.world.lights.size(), 5u);

  // Every lit record's packed corners and their colours, and how many
  // corners were lit.
  struct Pass {
    std::vector<std::uint32_t> colours;
    std::size_t corners = 0;
  };
  const auto lightPass = [&](bool batch, std::int32_t tick) {
    scene.map.batchCornerLights = batch;
    scene.prepare(tick);
    Pass pass;
    for (const ObjectDrawRecord* record : scene.map.renderState->records) {
      if (record->culled != 0) continue;
      for (int i = 0; i < 4; ++i) {
        pass.colours.push_back(record->colours[i]);
        pass.colours.push_back(std::bit_cast<std::uint32_t>(record->cornerColours[i].r));
        pass.colours.push_back(std::bit_cast<std::uint32_t>(record->cornerColours[i].g));
        pass.colours.push_back(std::bit_cast<std::uint32_t>(record->cornerColours[i].b));
      }
      if (record->selfLit == 0) pass.corners += 4;
    }
    return pass;
  };
  // New records, their corners made for the batch, and the lights asked
  // one by one; then old records, corners kept (placements) or made anew
  // (entities).
  const Pass first = lightPass(true, 1);
  EXPECT_EQ(scene.map.renderState->cornersFromBatch, first.corners);
  const Pass oneByOne = lightPass(false, 2);
  EXPECT_EQ(scene.map.renderState->cornersFromBatch, 0u);
  EXPECT_GT(first.corners, 400u);
  EXPECT_EQ(first.colours, oneByOne.colours);
  // Two entities step aside: both ways light them where they stand now.
  scene.moveEntity(*scene.entities[0], 34, 1, 44);
  scene.moveEntity(*scene.entities[1], 41, 1, 50);
  const Pass again = lightPass(true, 3);
  EXPECT_EQ(scene.map.renderState->cornersFromBatch, again.corners);
  EXPECT_EQ(again.colours, lightPass(false, 4).colours);
  EXPECT_NE(again.colours, first.colours);
  // The lights do light the scene.
  std::vector<std::uint32_t> packed;
  for (std::size_t k = 0; k < first.colours.size(); k += 4) packed.push_back(first.colours[k]);
  std::sort(packed.begin(), packed.end());
  EXPECT_GT(std::unique(packed.begin(), packed.end()) - packed.begin(), 50);

  for (const World::EntityEntry& entry : scope.world.entities)
    if (auto* light = dynamic_cast<Light*>(entry.entity); light != nullptr && light->destroying == 0)
      light->destroy();
}
