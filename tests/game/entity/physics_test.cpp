// The physics entity: its class and switches, the step clock, one step of
// free fall against the semi-implicit Euler formulas, the swept-box test's
// faces and bounds, a fall that stops flush on an obstacle and ends the
// entity on the next step, hits at or after the remaining time, contacts on
// a face only, the displacement a third pass leaves, the end when the
// moved entity is gone, an actor knocked off its feet in the air, and a
// fall under way in a saved game that goes on once the game is loaded.

#include "game/entity/actor/physics.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "tests/game/entity/actor_fixture.h"
#include "tests/game/entity/entities_section.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/fuzz_corpus.h"
#include "tests/support/item_fixtures.h"

namespace physics_test {

using actor_test::ActorWorld;

// A map entity with a box of the given cells whose position is the middle
// of its bottom, filed in the map; with an impact factor the test chooses.
class Body : public Entity {
 public:
  static Body& make(const Vec3& at, std::int32_t w, std::int32_t h, std::int32_t d, bool file = true) {
    auto& body = *static_cast<Body*>(finishCreate(new Body, true));
    body.anchor = Vec3{-static_cast<float>(w) / 8.0f, 0.0f, -static_cast<float>(d) / 8.0f};
    body.box = MapBox{0, 0, 0, w, h, d};
    body.position = at;
    if (file) body.updateMapPosition();
    return body;
  }
  float getPhysicsValue(EntityHandle, const Vec3&) override { return impactFactor; }
  float impactFactor = 0.0f;
};

// An obstacle filling the cells from min to max.
Body& obstacle(const MapBox& cells) {
  const std::int32_t w = cells.x1 - cells.x0, h = cells.y1 - cells.y0, d = cells.z1 - cells.z0;
  const Vec3 bottomMiddle{(static_cast<float>(cells.x0) + static_cast<float>(w) / 2.0f) * 0.25f,
                          static_cast<float>(cells.y0) * 0.25f,
                          (static_cast<float>(cells.z0) + static_cast<float>(d) / 2.0f) * 0.25f};
  return Body::make(bottomMiddle, w, h, d);
}

// A physics entity as every creator sets one up: collision and gravity on,
// bouncing, from rest, moving the entity.
Physics& fallFor(Entity& moved) {
  Physics& body = *Physics::create();
  body.displayName = "Test Physics";
  body.setPhysicsFlags(true, true, false, true, true, true);
  body.setPhysicsState(Vec3{}, Vec3{}, 0.0f, Vec3{}, 0.0f, 0.0f);
  body.setAttached(moved.handle);
  return body;
}

class PhysicsTest : public ::testing::Test {
 protected:
  // Runs World ticks until the physics entity has stepped once more (its
  // next step's time moved) or is gone.
  void step(EntityHandle body) {
    const float due = body.get()->nextEngineThink();
    for (int i = 0; i < 5 && body.isValid() && body.get()->nextEngineThink() == due; ++i) w.ticks(1);
  }

  ActorWorld w;
  World& world = w.world();
};

TEST_F(PhysicsTest, TheClassIsPhysicsWithNoFlagsAndThePlainEntityRecord) {
  const std::int32_t index = findClassIndex("Physics");
  ASSERT_GE(index, 0);
  Entity::ClassType* type = entityRegistry()[static_cast<std::size_t>(index)];
  EXPECT_EQ(type->getName(), "Physics");
  EXPECT_EQ(type->getFlags(), 0u);
  Entity* made = type->create(true);
  ASSERT_NE(dynamic_cast<Physics*>(made), nullptr);
  EXPECT_EQ(made->className, "Physics");
  // Nothing to move yet, no switches: it sleeps.
  auto* body = static_cast<Physics*>(made);
  EXPECT_EQ(body->options, 0);
  EXPECT_EQ(body->velocity, Vec3{});
  EXPECT_EQ(body->lastStepTime, world.tickTime);
  w.ticks(5);
  EXPECT_TRUE(body->handle.isValid());
  EXPECT_EQ(body->nextEngineThink(), 0.0f);
}

TEST_F(PhysicsTest, TheSwitchesKeepTheTopBitsAndResetTheStepClock) {
  Physics& body = *Physics::create();
  w.ticks(3);
  body.options = 0xE0;
  const struct {
    bool collide, gravity, stick, unused, third, fourth;
    std::uint8_t options;
  } cases[] = {
      {true, true, false, true, true, true, 0xE0 | 0x01 | 0x02 | 0x08 | 0x10},
      {false, false, true, false, false, true, 0xE0 | 0x04 | 0x10},
      {true, false, false, true, false, false, 0xE0 | 0x01},
      {false, false, false, false, false, false, 0xE0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.options));
    body.setPhysicsFlags(c.collide, c.gravity, c.stick, c.unused, c.third, c.fourth);
    EXPECT_EQ(body.options, c.options);
    EXPECT_EQ(body.lastStepTime, world.tickTime);
    EXPECT_EQ(body.nextEngineThink(), world.tickTime + 0.07f);
  }
  // The motion does not touch the clock.
  w.ticks(1);
  const float last = body.lastStepTime;
  body.setPhysicsState(Vec3{1, 2, 3}, Vec3{4, 5, 6}, 7.0f, Vec3{8, 9, 10}, 11.0f, 12.0f);
  EXPECT_EQ(body.velocity, (Vec3{1, 2, 3}));
  EXPECT_EQ(body.acceleration, (Vec3{4, 5, 6}));
  EXPECT_EQ(body.auxScalar, 7.0f);
  EXPECT_EQ(body.auxVector, (Vec3{8, 9, 10}));
  EXPECT_EQ(body.lastStepTime, last);
}

TEST_F(PhysicsTest, OneStepOfFreeFallFromRest) {
  Body& falling = Body::make(Vec3{10.0f, 5.0f, 10.0f}, 2, 8, 2);
  Physics& body = fallFor(falling);
  body.integrate(0.07f);
  // v = -9.8 x 0.07 = -0.686; the step moves 0.07 x -0.686 = -0.04802.
  EXPECT_FLOAT_EQ(body.velocity.y, -0.686f);
  EXPECT_EQ(body.velocity.x, 0.0f);
  EXPECT_EQ(body.velocity.z, 0.0f);
  EXPECT_NEAR(5.0f - falling.position.y, 0.04802f, 1e-6f);
  EXPECT_EQ(falling.position.x, 10.0f);
  EXPECT_EQ(falling.position.z, 10.0f);
  // The map box follows: its minimum is trunc((position + anchor) x 4).
  EXPECT_EQ(falling.box.y0, 19);
  EXPECT_EQ(falling.box.y1 - falling.box.y0, 8);

  // Acceleration counts besides gravity, and without gravity alone.
  body.velocity = Vec3{};
  body.acceleration = Vec3{1.0f, 2.0f, -3.0f};
  const Vec3 moved = body.advanceVelocity(0.5f);
  EXPECT_FLOAT_EQ(body.velocity.x, 0.5f);
  EXPECT_FLOAT_EQ(body.velocity.y, 0.5f * (2.0f - 9.8f));
  EXPECT_FLOAT_EQ(body.velocity.z, -1.5f);
  EXPECT_FLOAT_EQ(moved.y, 0.25f * (2.0f - 9.8f));
  body.options = Physics::collideOption;
  body.velocity = Vec3{};
  body.advanceVelocity(0.5f);
  EXPECT_FLOAT_EQ(body.velocity.y, 1.0f);
}

TEST_F(PhysicsTest, TheWorldStepsItOnceATickFromTheTickAfterItsSwitches) {
  Body& falling = Body::make(Vec3{10.0f, 20.0f, 10.0f}, 2, 8, 2);
  Physics& body = fallFor(falling);
  const float set = world.tickTime;
  EXPECT_EQ(body.nextEngineThink(), set + 0.07f);
  step(body.handle);
  EXPECT_LT(falling.position.y, 20.0f);
  // The tick that ran it (the World's clock has moved past it since).
  EXPECT_GT(body.lastStepTime, set);
  EXPECT_EQ(body.lastStepTime, static_cast<float>(world.tickCount - 1) * world.tickLength);
  EXPECT_EQ(body.nextEngineThink(), body.lastStepTime + 0.07f);
  const float first = falling.position.y;
  step(body.handle);
  EXPECT_LT(falling.position.y, first);
}

// The swept tests' obstacle, and the box of 0.5 x 2 x 0.5 of an entity
// standing at p, the middle of its bottom.
const WorldBox sweptObstacle{Vec3{4, 0, 4}, Vec3{6, 2, 6}};
WorldBox sweptBox(const Vec3& p) {
  return WorldBox{Vec3{p.x - 0.25f, p.y, p.z - 0.25f}, Vec3{p.x + 0.25f, p.y + 2.0f, p.z + 0.25f}};
}

// The face reached, the contact flush with it and the normal away from the
// obstacle, for each direction.
TEST(SweptBoxTest, EachFaceGivesItsContactAndNormal) {
  const struct {
    const char* name;
    Vec3 p, v;
    float time;
    Vec3 contact, normal;
  } cases[] = {
      // Falling onto the top from 1 unit above at 2 units a second.
      {"down", {5, 3, 5}, {0, -2, 0}, 0.5f, {5, 2, 5}, {0, 1, 0}},
      // Rising into the bottom: the box's height below it.
      {"up", {5, -4, 5}, {0, 4, 0}, 0.5f, {5, -2, 5}, {0, -1, 0}},
      {"+x", {3, 0.5f, 5}, {1, 0, 0}, 0.75f, {3.75f, 0.5f, 5}, {-1, 0, 0}},
      {"-x", {7, 0.5f, 5}, {-1, 0, 0}, 0.75f, {6.25f, 0.5f, 5}, {1, 0, 0}},
      {"+z", {5, 0.5f, 2}, {0, 0, 2}, 0.875f, {5, 0.5f, 3.75f}, {0, 0, -1}},
      {"-z", {5, 0.5f, 8}, {0, 0, -2}, 0.875f, {5, 0.5f, 6.25f}, {0, 0, 1}},
      // Sliding down along x at once: the contact moves along x too.
      {"down and along", {4.5f, 3, 5}, {1, -1, 0}, 1.0f, {5.5f, 2, 5}, {0, 1, 0}},
      // Resting on the top while moving into it: a hit at time 0.
      {"resting", {5, 2, 5}, {0, -1, 0}, 0.0f, {5, 2, 5}, {0, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SweptBoxHit hit;
    ASSERT_TRUE(sweptBoxTest(c.p, c.v, FLT_MAX, sweptBox(c.p), sweptObstacle, hit));
    EXPECT_FLOAT_EQ(hit.time, c.time);
    EXPECT_FLOAT_EQ(hit.contact.x, c.contact.x);
    EXPECT_FLOAT_EQ(hit.contact.y, c.contact.y);
    EXPECT_FLOAT_EQ(hit.contact.z, c.contact.z);
    EXPECT_EQ(hit.normal, c.normal);
    // The bound: a time equal to it counts, a later one does not.
    EXPECT_TRUE(sweptBoxTest(c.p, c.v, c.time, sweptBox(c.p), sweptObstacle, hit));
    if (c.time > 0.0f) {
      EXPECT_FALSE(sweptBoxTest(c.p, c.v, c.time * 0.5f, sweptBox(c.p), sweptObstacle, hit));
    }
  }
}

TEST(SweptBoxTest, NoHitWithoutOverlapOnTheOtherAxesOrAwayFromTheObstacle) {
  const struct {
    const char* name;
    Vec3 p, v;
  } cases[] = {
      // Beside the obstacle, its face shared along x: falling past it.
      {"face along x", {3.75f, 3, 5}, {0, -1, 0}},
      {"face along z", {5, 3, 6.25f}, {0, -1, 0}},
      // Over its top edge only: the heights just touch while moving along x.
      {"on the top moving across", {3, 2, 5}, {1, 0, 0}},
      {"moving away", {5, 3, 5}, {0, 1, 0}},
      {"at rest", {5, 3, 5}, {0, 0, 0}},
      {"passing beside", {3, 0.5f, 7}, {1, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SweptBoxHit hit;
    EXPECT_FALSE(sweptBoxTest(c.p, c.v, FLT_MAX, sweptBox(c.p), sweptObstacle, hit));
  }
}

TEST_F(PhysicsTest, AFallStopsFlushOnTheTopAndTheNextStepEndsIt) {
  // A floor whose top lies at 1.0 (cells 0..4 high) and an entity one unit
  // above it.
  obstacle(MapBox{32, 0, 32, 48, 4, 48});
  Body& falling = Body::make(Vec3{10.0f, 2.0f, 10.0f}, 2, 8, 2);
  Physics& body = fallFor(falling);
  const EntityHandle handle = body.handle;
  for (int steps = 0; falling.position.y > 1.0f && steps < 40; ++steps) {
    step(handle);
    ASSERT_TRUE(handle.isValid());
  }
  EXPECT_EQ(falling.position.y, 1.0f);
  EXPECT_EQ(body.velocity, Vec3{});
  EXPECT_EQ(falling.box.y0, 4);
  // Still there after its step; the next finds it touching at time 0,
  // leaves it in place, and the physics entity is gone.
  step(handle);
  EXPECT_FALSE(handle.isValid());
  EXPECT_EQ(falling.position.y, 1.0f);
  EXPECT_EQ(falling.position.x, 10.0f);
}

TEST_F(PhysicsTest, OnlyHitsBeforeTheRemainingTimeCount) {
  // Without gravity at one unit a second for a quarter second, over a
  // floor whose top lies at 4.75: from a quarter unit above, the floor is
  // reached at the remaining time and not hit; from an eighth above it is.
  const struct {
    const char* name;
    float startY;
    bool hit;
    float endY;
  } cases[] = {
      {"at the remaining time", 5.0f, false, 4.75f},
      {"before it", 4.875f, true, 4.75f},
      {"after it", 5.25f, false, 5.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Body& floor = obstacle(MapBox{32, 15, 32, 48, 19, 48});
    Body& falling = Body::make(Vec3{10.0f, c.startY, 10.0f}, 2, 8, 2);
    Physics& body = fallFor(falling);
    body.options = Physics::collideOption;
    body.velocity = Vec3{0.0f, -1.0f, 0.0f};
    body.integrate(0.25f);
    EXPECT_EQ(falling.position.y, c.endY);
    EXPECT_EQ(body.velocity.y, c.hit ? 0.0f : -1.0f);
    body.destroy();
    falling.destroy();
    floor.destroy();
    w.ticks(1);
  }
}

TEST_F(PhysicsTest, AnEntityBesideAnObstacleFallsPastItsFace) {
  // A pillar up to 4.0 whose face x = 9.75 touches the falling box's side
  // just above its top.
  obstacle(MapBox{39, 0, 36, 43, 16, 44});
  Body& falling = Body::make(Vec3{9.5f, 4.02f, 10.0f}, 2, 8, 2);
  Physics& body = fallFor(falling);
  body.integrate(0.07f);
  EXPECT_FLOAT_EQ(body.velocity.y, -0.686f);
  EXPECT_NEAR(falling.position.y, 4.02f - 0.04802f, 1e-6f);
}

TEST_F(PhysicsTest, WhatIsLeftAfterTheThirdPassIsDropped) {
  // A corridor along x with walls at 10.0 and 11.0: the box (0.5 wide)
  // moves half a unit between them. It stands a quarter unit from the right
  // wall and moves right at 10 units a second for a quarter second, and it
  // keeps its speed at each hit (impact factor 1), so it bounces.
  obstacle(MapBox{36, 0, 36, 40, 40, 44});
  obstacle(MapBox{44, 0, 36, 48, 40, 44});
  Body& moving = Body::make(Vec3{10.5f, 1.0f, 10.0f}, 2, 8, 2);
  moving.impactFactor = 1.0f;
  Physics& body = fallFor(moving);
  body.options = Physics::collideOption;
  body.velocity = Vec3{10.0f, 0.0f, 0.0f};
  body.integrate(0.25f);
  // Pass 1: the right wall at t = 0.025; remaining 0.225; rest (0.225 -
  // 0.025) x 10 = 2.0, turned left. Pass 2: the left wall at 0.05;
  // remaining 0.175; rest 1.25, turned right. Pass 3: the right wall at
  // 0.05; remaining 0.125; rest 0.75, turned left, and dropped: the box
  // stays flush with the right wall, moving left.
  EXPECT_FLOAT_EQ(moving.position.x, 10.75f);
  EXPECT_EQ(moving.position.y, 1.0f);
  EXPECT_EQ(body.velocity.x, -10.0f);
}

TEST_F(PhysicsTest, ItEndsWhenTheMovedEntityIsGone) {
  Body& falling = Body::make(Vec3{10.0f, 20.0f, 10.0f}, 2, 8, 2);
  Physics& body = fallFor(falling);
  const EntityHandle handle = body.handle;
  step(handle);
  ASSERT_TRUE(handle.isValid());
  falling.destroy();
  step(handle);
  EXPECT_FALSE(handle.isValid());

  // A physics entity that was never given anything to move ends too.
  Physics& idle = *Physics::create();
  idle.setPhysicsFlags(true, true, false, true, true, true);
  const EntityHandle idleHandle = idle.handle;
  step(idleHandle);
  EXPECT_FALSE(idleHandle.isValid());
}

TEST_F(PhysicsTest, AFallThroughAHoleInTheMapStopsAtTheMapsBottom) {
  // Nothing below: a trap door at ground level, or a ladder over a gap.
  // The fall ends at the bottom of the map's height range (0) instead of
  // going on for ever, and the step after ends the physics entity; an
  // entity already below the bottom is not lifted, and its fall ends too.
  const struct {
    const char* name;
    float startY;
    float endY;
  } cases[] = {{"from above", 5.0f, 0.0f}, {"from the bottom", 0.0f, 0.0f}, {"from below", -3.0f, -3.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Body& falling = Body::make(Vec3{10.0f, c.startY, 10.0f}, 2, 8, 2);
    const EntityHandle handle = fallFor(falling).handle;
    for (int i = 0; i < 400 && handle.isValid(); ++i) step(handle);
    EXPECT_FALSE(handle.isValid());
    EXPECT_EQ(falling.position.y, c.endY);
    EXPECT_EQ(falling.position.x, 10.0f);
    EXPECT_EQ(falling.box.y0, truncateSaturated(c.endY * 4.0f));
    falling.destroy();
    w.ticks(1);
  }
}

TEST_F(PhysicsTest, AFallEndsForAnEntityWhosePositionIsNoNumberOnAnAxis) {
  // A damaged record leaves a coordinate that is no number: it never
  // equals itself, but a step that leaves it as it was has not moved the
  // entity, and once the fall is over the physics entity ends.
  obstacle(MapBox{24, 0, 24, 56, 4, 56});
  const float nan = std::nanf("");
  const Vec3 starts[] = {{nan, 2.0f, 10.0f}, {10.0f, 2.0f, nan}};
  for (const Vec3& at : starts) {
    SCOPED_TRACE(testing::Message() << at.x << "," << at.z);
    Body& falling = Body::make(at, 2, 8, 2);
    const EntityHandle handle = fallFor(falling).handle;
    for (int i = 0; i < 400 && handle.isValid(); ++i) step(handle);
    EXPECT_FALSE(handle.isValid());
    falling.destroy();
    w.ticks(1);
  }
}

TEST_F(PhysicsTest, AnEntityOffTheMapHasItsBoxMovedByHand) {
  Body& falling = Body::make(Vec3{10.0f, 5.0f, 10.0f}, 2, 8, 2, false);
  ASSERT_FALSE(falling.isOnMap());
  Physics& body = fallFor(falling);
  body.options = Physics::collideOption;
  body.velocity = Vec3{0.0f, -2.0f, 1.0f};
  body.integrate(0.5f);
  EXPECT_EQ(falling.position, (Vec3{10.0f, 4.0f, 10.5f}));
  EXPECT_FALSE(falling.isOnMap());
  // trunc((position + anchor) x 4), the extents kept.
  EXPECT_EQ(falling.box, (MapBox{39, 16, 41, 41, 24, 43}));
}

TEST_F(PhysicsTest, AnEntityFarBeyondAnyMapKeepsAnOrderedBox) {
  // A damaged record puts the entity further out than map cells count:
  // its box is held at the last cell instead of wrapping round to the
  // other end, and the sweep around it stays within the cells there are.
  const struct { float x; } cases[] = {{1.0e10f}, {-1.0e10f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    Body& falling = Body::make(Vec3{c.x, 5.0f, 10.0f}, 2, 8, 2, false);
    Physics& body = fallFor(falling);
    body.options = Physics::collideOption;
    body.velocity = Vec3{0.0f, -2.0f, 0.0f};
    body.integrate(0.5f);
    EXPECT_EQ(falling.position.y, 4.0f);
    EXPECT_LE(falling.box.x0, falling.box.x1);
    EXPECT_EQ(falling.box.y1 - falling.box.y0, 8);
    EXPECT_EQ(falling.box.z1 - falling.box.z0, 2);
  }
}

TEST_F(PhysicsTest, AnActorKnockedDownInTheAirFallsToTheFloor) {
  obstacle(MapBox{24, 0, 24, 56, 4, 56});
  actor_test::TestActor& actor = w.actor(Vec3{10.0f, 3.0f, 10.0f});
  actor.updatePhysics(EntityHandle(), Vec3{0.0f, 0.0f, 1.0f});
  Physics* body = nullptr;
  for (const World::EntityEntry& entry : world.entities)
    if (auto* found = dynamic_cast<Physics*>(entry.entity)) body = found;
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->attached, actor.handle);
  const EntityHandle handle = body->handle;
  for (int i = 0; i < 40 && handle.isValid(); ++i) w.ticks(1);
  EXPECT_FALSE(handle.isValid());
  EXPECT_EQ(actor.position.y, 1.0f);
  EXPECT_EQ(actor.position.x, 10.0f);
  EXPECT_EQ(actor.position.z, 10.0f);
}

TEST(PhysicsSavedGameTest, AFallUnderWayWhenTheGameIsSavedGoesOnAfterItIsLoaded) {
  // None of the motion is stored: the physics entity comes back without
  // its switches. It must not sleep for ever with its entity hanging in
  // the air: the fall goes on from rest and ends on the ground. One whose
  // entity did not come back ends.
  const struct {
    const char* name;
    bool keepMoved;
  } cases[] = {{"moved entity kept", true}, {"moved entity gone", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ActorWorld saved;
    actor_test::TestActor& actor = saved.actor(Vec3{10.0f, 3.0f, 10.0f});
    actor.updatePhysics(EntityHandle(), Vec3{0.0f, 0.0f, 1.0f});
    saved.ticks(4);
    ASSERT_GT(actor.position.y, 0.0f);
    ASSERT_LT(actor.position.y, 3.0f);
    EntityHandle movedHandle = actor.handle;
    EntityHandle bodyHandle;
    for (const World::EntityEntry& entry : saved.world().entities)
      if (auto* found = dynamic_cast<Physics*>(entry.entity)) bodyHandle = found->handle;
    ASSERT_TRUE(bodyHandle.isValid());
    if (!c.keepMoved) {
      actor.destroy();
      saved.world().drainRemovalQueue();
    }
    const std::string section = entity_test::entitiesSection(saved.world());

    ActorWorld loaded;
    ASSERT_TRUE(entity_test::readEntitiesSection(loaded.world(), section));
    loaded.world().postLoadEntities();
    ASSERT_TRUE(bodyHandle.isValid());
    ASSERT_NE(dynamic_cast<Physics*>(bodyHandle.get()), nullptr);
    for (int i = 0; i < 100 && bodyHandle.isValid(); ++i) loaded.ticks(1);
    EXPECT_FALSE(bodyHandle.isValid());
    if (c.keepMoved) {
      ASSERT_TRUE(movedHandle.isValid());
      EXPECT_EQ(movedHandle.get()->position.y, 0.0f);
    }
  }
}

// ---- The seeds of the fuzz target physics_stream: the choice byte, the
// item's part's length, the item's tagged record, then the physics
// entity's, written from a World laid out as the target's (a floor, the
// item, the physics entity). With KEZ_WRITE_GOLDEN set the test writes
// them to tests/fuzz/corpus/physics_stream/ anew.

namespace {

struct PhysicsSeed {
  std::string name;
  std::string bytes;
};

std::string physicsSeed(const Vec3& itemAt, bool attachByChoice) {
  WorldScope scope;
  World& world = scope.world;
  world.mapManager().setBounds(MapBox{0, 0, 0, 256, 128, 256});
  world.mapManager().buildGrid();
  Entity* floor = Entity::classType.create(true);
  Entity* item = Collectable::classType.create(true);
  item->position = itemAt;
  auto* body = static_cast<Physics*>(Physics::classType.create(true));
  if (!attachByChoice) body->attached = item->handle;
  const std::string itemBytes = item_test::taggedBytes(*item);
  const std::string bodyBytes = item_test::taggedBytes(*body);
  body->attached = EntityHandle();
  floor->destroy();
  item->destroy();
  body->destroy();
  world.drainRemovalQueue();
  std::string seed(1, attachByChoice ? '\x01' : '\x00');
  for (int i = 0; i < 4; ++i) seed += static_cast<char>((itemBytes.size() >> (8 * i)) & 0xFFu);
  return seed + itemBytes + bodyBytes;
}

std::vector<PhysicsSeed> physicsSeeds() {
  return {{"item_above_the_floor_named_by_the_fall", physicsSeed(Vec3{32.0f, 6.0f, 32.0f}, false)},
          {"item_above_the_floor_attached_by_choice", physicsSeed(Vec3{32.0f, 6.0f, 32.0f}, true)},
          {"item_beside_the_floor", physicsSeed(Vec3{10.0f, 2.0f, 10.0f}, true)},
          {"item_below_the_bottom", physicsSeed(Vec3{32.0f, -3.0f, 32.0f}, true)},
          {"item_off_the_map", physicsSeed(Vec3{-50.0f, 1.0f, 400.0f}, true)}};
}

}  // namespace

TEST(PhysicsStreamSeeds, TheCorpusHoldsTheWritersBytes) {
  const std::vector<PhysicsSeed> seeds = physicsSeeds();
  fuzz_corpus::expectStoredSeeds("physics_stream", seeds);
}

}  // namespace physics_test
