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
  leaving->alive = false;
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

// Lights of endless colours of both signs (hostile but finite values in a
// file: their sum passes the float range) would add an endless red to an
// endless negative green: the light level at an entity, which stealth and
// hit chances compare, stays a level of 0..1, that of the base light.
TEST(WorldLightsTest, TheLightLevelAmongEndlessColoursIsALevel) {
  WorldScope scope;
  World& world = scope.world;
  Entity* entity = Entity::classType.create(true);
  entity->position = Vec3{1.0f, 0.0f, 1.0f};
  entity->box = MapBox{0, 0, 0, 1, 1, 1};
  entity->updateMapPosition();
  ASSERT_TRUE(entity->isOnMap());
  world.mapManager().setLight1(ColorVector{0.5f, 0.5f, 0.5f});
  const float base = world.getLightIndex(entity);
  ASSERT_FLOAT_EQ(base, 0.75f);
  for (int i = 0; i < 2; ++i) {
    auto* light = static_cast<Light*>(Light::classType.create(true));
    light->position = entity->position;
    light->color1 = ColorVector{3e38f, -3e38f, 0.0f};
  }
  ASSERT_TRUE(std::isinf(world.getLightAt(entity->position).r));
  EXPECT_EQ(world.getLightIndex(entity), base);
}

// ---- Items laid on and taken off the ground.

#include "game/entity/collectable/collectable.h"
#include "tests/game/entity/walker_fixture.h"
#include "tests/support/report_capture.h"

namespace {

Collectable& stack(walker_test::WalkerWorld& w, std::int32_t count, const Vec3& at, bool onMap) {
  (void)w;
  auto* item = static_cast<Collectable*>(Collectable::classType.create(true));
  item->displayName = "Bullets";
  item->setCount(count);
  item->box = MapBox{0, 0, 0, 1, 1, 1};
  item->position = at;
  if (onMap) item->updateMapPosition();
  return *item;
}

}  // namespace

TEST(GroundTest, ADroppedStackMergesIntoALikeStackLyingNearby) {
  using walker_test::onFloor;
  walker_test::WalkerWorld w;
  World& world = w.world();
  Collectable& lying = stack(w, 4, onFloor(10, 10), true);
  Collectable& carried = stack(w, 5, Vec3{}, false);
  const EntityHandle taken = world.putOnGround(carried.handle, 5, onFloor(12, 10));
  EXPECT_EQ(taken, lying.handle);
  EXPECT_EQ(lying.count, 9);
  world.drainRemovalQueue();

  // Nothing like it lies there: 2 of 5 go down as a stack of their own.
  Collectable& other = stack(w, 5, Vec3{}, false);
  other.displayName = "Shells";
  const EntityHandle laid = world.putOnGround(other.handle, 2, onFloor(12, 10));
  ASSERT_TRUE(laid.isValid());
  EXPECT_NE(laid, other.handle);
  EXPECT_EQ(other.count, 3);
  EntityHandle copy = laid;
  EXPECT_EQ(copy.get()->getCount(), 2);
  EXPECT_TRUE(copy.get()->isOnMap());
  EXPECT_EQ(copy.get()->position, onFloor(12, 10));
  EXPECT_FALSE(other.isOnMap());

  // Taking 1 of the 9 off the map leaves 8 lying; taking the rest takes the
  // stack itself off.
  const EntityHandle one = world.takeOffGround(lying.handle, 1);
  EntityHandle picked = one;
  EXPECT_EQ(picked.get()->getCount(), 1);
  EXPECT_EQ(lying.count, 8);
  EXPECT_TRUE(lying.isOnMap());
  EXPECT_FALSE(picked.get()->isOnMap());
}

TEST(GroundTest, AStackLaidWhereItLiesIsNotMergedWithItself) {
  using walker_test::onFloor;
  walker_test::WalkerWorld w;
  World& world = w.world();
  Collectable& lying = stack(w, 4, onFloor(10, 10), true);
  ReportCapture errors;
  // Not merged into itself: the whole stack, split off, lies there again.
  EntityHandle laid = world.putOnGround(lying.handle, 4, onFloor(10, 10));
  ASSERT_TRUE(laid.isValid());
  EXPECT_EQ(laid.get()->getCount(), 4);
  EXPECT_TRUE(laid.get()->isOnMap());
  EXPECT_EQ(laid.get()->position, onFloor(10, 10));
  for (const std::string& text : errors.texts())
    EXPECT_EQ(text.find("merge with self"), std::string::npos) << text;
}

// A like stack lying a whole unit away takes the dropped one, also when its
// box begins in the cell just past the search box's far edge (here the cell
// 8, the first of a sub-cell): the search box reaches one cell further than
// the centre's cell plus the radius.
TEST(GroundTest, ALikeStackAtTheRadiusTakesTheDroppedOne) {
  walker_test::WalkerWorld w;
  World& world = w.world();
  const float y = walker_test::onFloor(0, 0).y;
  struct Case {
    const char* name;
    Vec3 lying;
    Vec3 dropped;
  };
  const Case cases[] = {
      {"x", Vec3{2.125f, y, 2.5f}, Vec3{1.125f, y, 2.5f}},
      {"z", Vec3{2.5f, y, 2.125f}, Vec3{2.5f, y, 1.125f}},
      {"x below", Vec3{1.125f, y, 2.5f}, Vec3{2.125f, y, 2.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Collectable& lying = stack(w, 4, c.lying, true);
    ASSERT_TRUE(lying.isOnMap());
    Collectable& carried = stack(w, 5, Vec3{}, false);
    EXPECT_EQ(world.putOnGround(carried.handle, 5, c.dropped), lying.handle);
    EXPECT_EQ(lying.count, 9);
    lying.destroy();
    world.drainRemovalQueue();
  }
}
