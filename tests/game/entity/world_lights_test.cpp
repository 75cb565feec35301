// The World's list of lights and the light at a point, with the Light
// entities that register in it.

#include <gtest/gtest.h>

#include <cmath>

#include "game/entity/unusable/light.h"
#include "game/world/world.h"
#include "tests/game/world/world_scope.h"

TEST(WorldLightsTest, TheListDropsUnregisteredLightsAndSkipsSwitchedOffOnes) {
  WorldScope scope;
  World& world = scope.world;
  auto* on = static_cast<Light*>(Light::classType.create(true));
  auto* off = static_cast<Light*>(Light::classType.create(true));
  auto* leaving = static_cast<Light*>(Light::classType.create(true));
  for (Light* light : {on, off, leaving}) light->position = Vec3{1.0f, 0.0f, 1.0f};
  off->onOffSwitch = false;
  leaving->registered = false;
  ASSERT_EQ(world.lightSources.size(), 3u);
  std::vector<MapEntity*> plain;
  std::vector<MapEntity*> fog;
  world.gatherLights(nullptr, plain, fog, 0);
  EXPECT_EQ(plain, (std::vector<MapEntity*>{on}));
  EXPECT_TRUE(fog.empty());
  EXPECT_EQ(world.lightSources.size(), 2u);

  // getLightAt: inclusive below, exclusive above, fading with the squared
  // distance.
  const ColorVector at = world.getLightAt(Vec3{1.0f, 0.0f, 1.0f});
  EXPECT_FLOAT_EQ(at.r, 1.0f);
  const ColorVector edgeLow = world.getLightAt(Vec3{-1.0f, 0.0f, 1.0f});
  EXPECT_FLOAT_EQ(edgeLow.r, 0.0f);  // at the radius: inside the box, nothing left
  const ColorVector half = world.getLightAt(Vec3{1.0f + std::sqrt(2.0f), 0.0f, 1.0f});
  EXPECT_NEAR(half.r, 0.5f, 1e-6f);
  EXPECT_FLOAT_EQ(world.getLightAt(Vec3{3.0f, 0.0f, 1.0f}).r, 0.0f);  // the upper edge is out
  // A night light shines only below the daylight level 0.8.
  off->nightOnly = true;
  world.daylightLevel = 0.5f;
  EXPECT_FLOAT_EQ(world.getLightAt(Vec3{1.0f, 0.0f, 1.0f}).r, 2.0f);
}
