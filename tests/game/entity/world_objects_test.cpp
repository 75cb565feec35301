// The least world objects: the light with its falloff and fog, the World's
// light sources and the lights it gathers for the view, overlays started by
// an entity's sequence, and combat effects keeping what they were spawned
// with.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/options.h"
#include "engine/render/render.h"
#include "game/entity/entity_registry.h"
#include "game/entity/unusable/combat_fx.h"
#include "game/entity/unusable/light.h"
#include "game/entity/unusable/overlay.h"
#include "tests/game/world/world_scope.h"
#include "tests/game/entity/walker_fixture.h"
#include "tests/support/entity_fixtures.h"

namespace entity_test {
namespace {

Light& makeLight(const Vec3& at = Vec3{}) {
  auto* light = static_cast<Light*>(Light::classType.create(true));
  light->position = at;
  return *light;
}

TEST(Light, ClassDefaultsAndTheLightSourceList) {
  WorldScope scope;
  EXPECT_GE(findClassIndex("Light"), 0);
  EXPECT_EQ(Light::classType.getFlags(), 1u);
  Light& light = makeLight();
  EXPECT_TRUE(light.isLight());
  EXPECT_TRUE(light.isActivated());
  EXPECT_EQ(light.internalName, "Light");
  EXPECT_EQ(light.radius, 2.0f);
  EXPECT_EQ(light.radiusSquared, 4.0f);
  EXPECT_EQ(scope.world.lightSources, EntityHandleList{light.handle});
  // Defaults again (a light that gets its entry late) keep it listed once.
  light.initDefaults();
  EXPECT_EQ(scope.world.lightSources.size(), 1u);
  light.destroy();
  EXPECT_TRUE(scope.world.lightSources.empty());
}

TEST(Light, ColourAndFogFadeWithTheSquaredDistance) {
  WorldScope scope;
  Light& light = makeLight();
  light.color1 = ColorVector{1.0f, 0.5f, 0.25f};
  light.fogAlpha = 0.8f;
  struct Case {
    float d2;
    float f;  // -1: beyond the radius
  };
  // Radius 2: f = 1 - d² / 4.
  const Case cases[] = {{0.0f, 1.0f}, {1.0f, 0.75f}, {2.0f, 0.5f}, {4.0f, 0.0f}, {4.01f, -1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d2);
    ColorVector fog{9, 9, 9};
    float alpha = 9.0f;
    const bool fogged = light.getFogColor(Vec3{}, c.d2, fog, alpha);
    if (c.f < 0.0f) {
      EXPECT_EQ(light.lightAt(Vec3{}, c.d2), (ColorVector{0, 0, 0}));
      EXPECT_FALSE(fogged);
      EXPECT_EQ(alpha, 9.0f);
    } else {
      EXPECT_EQ(light.lightAt(Vec3{}, c.d2), (ColorVector{c.f, 0.5f * c.f, 0.25f * c.f}));
      EXPECT_TRUE(fogged);
      EXPECT_EQ(fog, light.color1);
      EXPECT_FLOAT_EQ(alpha, 0.8f * c.f);
    }
  }
}

TEST(Light, FieldsStreamUnderTheirNamesAndTheRadiusFollows) {
  WorldScope scope;
  Light& light = makeLight();
  light.radius = 3.0f;
  light.nightOnly = true;
  light.useFog = true;
  // A fog light that gives fog: one without is warned of as it is read.
  light.fogAlpha = 0.5f;
  light.color1 = ColorVector{0.2f, 0.4f, 0.6f};
  const std::string bytes = written([&](BOStream& out) { writeEntityFields(light, out, false); });
  for (const char* name : {"Radius (meters)", "Night Only", "Use Fog", "Color1"})
    EXPECT_NE(bytes.find(name), std::string::npos) << name;
  Light& copy = makeLight();
  StringFile file(fromBytes(bytes));
  BIStream in(true, &file);
  ASSERT_TRUE(readEntityFields(copy, in, false));
  EXPECT_EQ(copy.radius, 3.0f);
  EXPECT_EQ(copy.radiusSquared, 9.0f);
  EXPECT_TRUE(copy.nightOnly);
  EXPECT_TRUE(copy.useFog);
  EXPECT_EQ(copy.fogAlpha, 0.5f);
  EXPECT_EQ(copy.color1, light.color1);
}

class OptionsLights {
 public:
  explicit OptionsLights(bool on) : saved_(options.render.dynamicLight) { options.render.dynamicLight = on; }
  ~OptionsLights() { options.render.dynamicLight = saved_; }

 private:
  bool saved_;
};

TEST(WorldLights, ActiveLightsInViewByKind) {
  WorldScope scope;
  World& world = scope.world;
  NullRender render;
  render.viewRect = Rect(-400, -300, 400, 300);
  Light& plain = makeLight(Vec3{0, 0, 0});
  Light& fog = makeLight(Vec3{1, 0, 1});
  fog.useFog = true;
  Light& off = makeLight(Vec3{2, 0, 0});
  off.onOffSwitch = false;
  Light& night = makeLight(Vec3{0, 0, 2});
  night.nightOnly = true;
  night.onOffSwitch = false;
  Light& far = makeLight(Vec3{500, 0, 500});
  Entity& notALight = *Entity::classType.create(true);
  world.addLightSource(notALight.handle);
  EntityHandle gone = makeLight().handle;
  gone.get()->destroy();
  world.addLightSource(gone);

  std::vector<MapEntity*> colours{&far}, tints{&far};
  OptionsLights lightsOn(true);
  world.daylightLevel = 1.0f;
  world.gatherLights(&render, colours, tints, 0);
  EXPECT_EQ(colours, std::vector<MapEntity*>{&plain});
  EXPECT_EQ(tints, std::vector<MapEntity*>{&fog});
  // What is no light any more leaves the list.
  EXPECT_EQ(world.lightSources.size(), 5u);

  world.daylightLevel = 0.79f;
  world.gatherLights(&render, colours, tints, 0);
  EXPECT_EQ(colours, (std::vector<MapEntity*>{&plain, &night}));

  // Scrolled so that the far light comes into view.
  render.viewOffset = Point{0, 0};
  const Point farOnScreen = world.mapManager().projection.worldToScreen(far.position);
  render.viewOffset = Point{-farOnScreen.x, -farOnScreen.y};
  world.gatherLights(&render, colours, tints, 0);
  EXPECT_EQ(colours, std::vector<MapEntity*>{&far});

  OptionsLights lightsOff(false);
  world.gatherLights(&render, colours, tints, 0);
  EXPECT_TRUE(colours.empty());
  EXPECT_TRUE(tints.empty());
}

// ---- Overlays and combat effects ----

class Burning : public Entity {
 public:
  bool isAlive() override { return alive; }
  bool isActor() override { return actor; }
  bool alive = false;
  bool actor = false;
};

// A fire sprite of the given "default" and a "burnOverlay" of two frames.
std::string fireSpriteBytes(std::vector<std::int16_t> defaultSteps) {
  Sprite fire("sprites/fx/fire.spr");
  fire.sizeX = fire.sizeY = fire.sizeZ = 1;
  fire.animations = {walker_test::animation(2)};
  fire.infos = {walker_test::record("default", 0, std::move(defaultSteps)),
                walker_test::record("burnOverlay", 0, {0, 1})};
  return map_data::spriteFileBytes(fire);
}

TEST(Overlay, AnEntityStartsItsOverlayWhichMarksItsMapObject) {
  // The overlay plays the sequence + "Overlay" of the sprite it is given.
  map_data::MountedTree tree;
  tree.write("sprites/fx/fire.spr", fireSpriteBytes({0}));
  WorldScope scope;
  scope.world.mapManager().mapReady = 1;
  struct Case {
    bool alive;
    bool actor;
    bool ownDraw;  // bit 0x08 of the overlay's entity flags
  };
  const Case cases[] = {{false, false, true}, {true, true, false}, {false, true, true}, {true, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alive * 2 + c.actor);
    auto* carrier = new Burning;
    scope.world.allocateEntity(carrier);
    carrier->initDefaults();
    carrier->alive = c.alive;
    carrier->actor = c.actor;
    Matrix3 turned;
    turned.setRotationY(1.0f);
    carrier->startOverlay("sprites/fx/fire.spr", "burn", turned);
    ASSERT_TRUE(carrier->overlay.isValid());
    auto* overlay = dynamic_cast<Overlay*>(carrier->overlay.get());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->attached, carrier->handle);
    EXPECT_EQ(overlay->orientation, turned);
    EXPECT_EQ(overlay->spriteName, "sprites/fx/fire.spr");
    EXPECT_NE(overlay->mapFlags & MapObjectCore::overlayBit, 0);
    EXPECT_TRUE(overlay->isOverlayActive());
    EXPECT_EQ((overlay->entityFlags & 0x08) != 0, c.ownDraw);
    // A second start replaces the first overlay.
    carrier->startOverlay("sprites/fx/fire.spr", "burn", turned);
    EXPECT_EQ(overlay->pendingRemoval, 1);
  }
  EXPECT_EQ(Overlay::classType.getFlags(), 2u);
  Entity* loose = Overlay::classType.create(false);
  EXPECT_TRUE(loose->handle.isNull());
  delete loose;
}

// Setting the overlay's sprite starts the sprite's "default" first. One of
// no frames ends there; that end is not the end of the overlay, which
// still shows its sequence and goes at that sequence's end.
TEST(Overlay, AnEmptyDefaultOfTheSpriteDoesNotEndTheOverlay) {
  map_data::MountedTree tree;
  tree.write("sprites/fx/fire.spr", fireSpriteBytes({}));
  WorldScope scope;
  scope.world.mapManager().mapReady = 1;
  auto* carrier = new Burning;
  scope.world.allocateEntity(carrier);
  carrier->initDefaults();
  carrier->startOverlay("sprites/fx/fire.spr", "burn", Matrix3());
  ASSERT_TRUE(carrier->overlay.isValid());
  auto* overlay = dynamic_cast<Overlay*>(carrier->overlay.get());
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->destroying, 0);
  EXPECT_TRUE(overlay->isOverlayActive());
  EXPECT_EQ(overlay->sequenceName, "burnOverlay");
  // Frame 1 at the next step, then the end takes it away.
  overlay->stepSequence();
  EXPECT_EQ(overlay->animationFrame, 1);
  EXPECT_EQ(overlay->destroying, 0);
  overlay->stepSequence();
  EXPECT_NE(overlay->destroying, 0);
  EXPECT_FALSE(overlay->isOverlayActive());
}

TEST(CombatFX, KeepsTheMessageAndTheBlockedFlag) {
  WorldScope scope;
  CombatFX* fx = CombatFX::create();
  ASSERT_TRUE(fx->handle.isValid());
  EXPECT_EQ(CombatFX::classType.getFlags(), 0u);
  CombatMessage message;
  message.damage = 17;
  message.shots = 3;
  message.extras = {1, 2};
  fx->spawnImpact(message, true);
  message.damage = 0;
  EXPECT_TRUE(fx->spawned);
  EXPECT_TRUE(fx->blocked);
  EXPECT_EQ(fx->impact.damage, 17);
  EXPECT_EQ(fx->impact.shots, 3);
  EXPECT_EQ(fx->impact.extras, (std::vector<std::int32_t>{1, 2}));
}

}  // namespace
}  // namespace entity_test
