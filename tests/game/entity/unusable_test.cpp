// The projectile and effect mover: effects played once, three times or
// until removed; a flight that starts one unit out, arrives less than a
// step short, stops one step before a wall, or ends at once without a
// forward step; the sprite's sounds heard through the owner.

#include "game/entity/unusable/unusable.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/map/map_searches.h"
#include "game/core/combat_geometry.h"
#include "tests/game/entity/walker_fixture.h"
#include "tests/support/item_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

constexpr float shotStep = 0.3f;
constexpr std::int16_t shotSound = -44;
constexpr std::int16_t shotLoop = -4;
constexpr std::int16_t shotJump = -5;

// The owner's side of a mover: what it was told.
class MoverOwner : public Entity {
 public:
  void spawnPhysicsDebris(const Vec3& point) override { arrivals.push_back(point); }
  void onEffectDone() override { ++done; }
  void playSound(std::int32_t code) override { sounds.push_back(code); }
  std::vector<Vec3> arrivals;
  std::int32_t done = 0;
  std::vector<std::int32_t> sounds;
};

std::string moverSpriteBytes() {
  return map_data::unitSpriteBytes("sprites/shot.spr", walker_test::animation(3),
                                   {
                                       walker_test::record("default", 0, {0, 1, 2, shotLoop}, shotStep),
                                       walker_test::record("boom", 0, {shotSound, 0, 1, 2}),
                                       walker_test::record("still", 0, {0, 1, shotLoop}, 0.0f),
                                       // Two frames of lead-in, then frames 1 and 2 again and again.
                                       walker_test::record("flare", 0, {0, 1, 2, shotJump, 1}),
                                   });
}

struct MoverWorld {
  MoverWorld() { w.tree.write("sprites/shot.spr", moverSpriteBytes()); }

  MoverOwner& owner() {
    if (owner_ == nullptr) owner_ = static_cast<MoverOwner*>(w.placeEntity(new MoverOwner));
    return *owner_;
  }
  Unusable& mover() {
    Unusable* made = Unusable::create();
    made->setAttached(owner().handle);
    handle = made->handle;
    return *made;
  }
  // Runs the mover's thinks until it is gone (at most limit of them);
  // answers how many ran.
  std::int32_t run(Unusable& mover, std::int32_t limit) {
    World& world = w.world();
    std::int32_t count = 0;
    while (count < limit && mover.destroying == 0) {
      world.tickTime = std::max(world.tickTime, mover.nextEngineThink());
      mover.updateThinks();
      ++count;
    }
    return count;
  }

  walker_test::WalkerWorld w;
  MoverOwner* owner_ = nullptr;
  EntityHandle handle;
};

}  // namespace

TEST(UnusableTest, AnEffectPlaysItsCountOfTimesOrUntilRemovedAndItsSoundsGoToTheOwner) {
  struct Case {
    std::int32_t repeats;
    std::int32_t plays;
  };
  for (const Case c : {Case{1, 1}, Case{3, 3}, Case{0, -1}}) {
    SCOPED_TRACE(c.repeats);
    MoverWorld m;
    Unusable& effect = m.mover();
    effect.startEffect(Matrix34(walker_test::onFloor(8, 8)), "sprites/shot.spr", "boom", c.repeats);
    EXPECT_TRUE(effect.isTransient());
    EXPECT_EQ(std::string(effect.displayName.text()), "Effect sprites/shot.spr");
    m.run(effect, 40);
    if (c.plays > 0) {
      EXPECT_NE(effect.destroying, 0);
      EXPECT_EQ(m.owner().done, 1);
      EXPECT_EQ(m.owner().sounds, std::vector<std::int32_t>(static_cast<std::size_t>(c.plays), shotSound));
    } else {
      // Forty thinks are ten plays, and it goes on.
      EXPECT_EQ(effect.destroying, 0);
      EXPECT_EQ(m.owner().done, 0);
      EXPECT_GE(m.owner().sounds.size(), 9u);
      effect.destroy();
    }
    EXPECT_TRUE(m.owner().arrivals.empty());
    m.w.world().drainRemovalQueue();
  }
}

// A sequence that jumps back by itself never reaches its end: each jump
// back ends one play, so the effect still plays its count of times and
// goes. Played until removed, it goes on.
TEST(UnusableTest, AnEffectWhoseSequenceLoopsBackPlaysItsCountOfTimes) {
  struct Case {
    const char* sequence;
    std::int32_t repeats;
    std::int32_t thinks;  // -1: still playing after the limit
  };
  // "default" shows 0 at the start, then 1 and 2 a think each; the third
  // think loops to 0. "flare" shows 0, 1, 2, then jumps back to 1; a later
  // play is 2 and the jump: two thinks.
  for (const Case c : {Case{"default", 1, 3}, Case{"default", 3, 9}, Case{"flare", 1, 3}, Case{"flare", 3, 7},
                       Case{"default", 0, -1}}) {
    SCOPED_TRACE(::testing::Message() << c.sequence << " " << c.repeats);
    MoverWorld m;
    Unusable& effect = m.mover();
    effect.startEffect(Matrix34(walker_test::onFloor(8, 8)), "sprites/shot.spr", c.sequence, c.repeats);
    const std::int32_t ran = m.run(effect, 40);
    if (c.thinks > 0) {
      EXPECT_EQ(ran, c.thinks);
      EXPECT_NE(effect.destroying, 0);
      EXPECT_EQ(m.owner().done, 1);
    } else {
      EXPECT_EQ(ran, 40);
      EXPECT_EQ(effect.destroying, 0);
      EXPECT_EQ(m.owner().done, 0);
      effect.destroy();
    }
    m.w.world().drainRemovalQueue();
  }
}

// Setting the sprite starts its "default" before the effect's own sequence.
// An effect sprite whose "default" has no frames ends that "default" inside
// the sprite's setting: that end is no play of the effect, which still
// plays its count of times and goes once.
TEST(UnusableTest, AnEmptyDefaultOfTheSpriteIsNoPlayOfTheEffect) {
  constexpr const char* stubSprite = "sprites/stub_default.spr";
  for (const std::int32_t repeats : {1, 3}) {
    SCOPED_TRACE(repeats);
    MoverWorld m;
    m.w.tree.write(stubSprite,
                   map_data::unitSpriteBytes(stubSprite, walker_test::animation(3),
                                             {
                                                 walker_test::record("default", 0, {}),
                                                 walker_test::record("boom", 0, {shotSound, 0, 1, 2}),
                                             }));
    Unusable& effect = m.mover();
    effect.startEffect(Matrix34(walker_test::onFloor(8, 8)), stubSprite, "boom", repeats);
    EXPECT_EQ(effect.destroying, 0);
    EXPECT_EQ(m.owner().done, 0);
    m.run(effect, 40);
    EXPECT_NE(effect.destroying, 0);
    EXPECT_EQ(m.owner().done, 1);
    EXPECT_EQ(m.owner().sounds, std::vector<std::int32_t>(static_cast<std::size_t>(repeats), shotSound));
    m.w.world().drainRemovalQueue();
  }
}

TEST(UnusableTest, AProjectileStartsOneUnitOutAndArrivesLessThanAStepShort) {
  MoverWorld m;
  Unusable& shot = m.mover();
  const Vec3 from = walker_test::onFloor(4, 40);
  const Vec3 to = walker_test::onFloor(4, 80);  // 10 units on, clear of the wall
  shot.launchProjectile(Matrix34(from), "sprites/shot.spr", to, false);
  EXPECT_EQ(shot.moverMode, Unusable::projectile);
  EXPECT_EQ(std::string(shot.displayName.text()), "Projectile");
  EXPECT_NEAR(shot.position.z, from.z + 1.0f, 1e-5f);
  m.run(shot, 200);
  ASSERT_EQ(m.owner().arrivals.size(), 1u);
  const Vec3 at = m.owner().arrivals[0];
  EXPECT_LE(at.z, to.z);
  EXPECT_GT(at.z, to.z - shotStep);
  EXPECT_FLOAT_EQ(at.x, from.x);
  EXPECT_NE(shot.destroying, 0);
}

TEST(UnusableTest, AProjectileAtItsDestinationArrivesOnItsFirstStep) {
  MoverWorld m;
  Unusable& shot = m.mover();
  const Vec3 here = walker_test::onFloor(4, 40);
  shot.launchProjectile(Matrix34(here), "sprites/shot.spr", here, false);
  EXPECT_EQ(shot.position, here);
  EXPECT_EQ(m.run(shot, 10), 1);
  ASSERT_EQ(m.owner().arrivals.size(), 1u);
  EXPECT_EQ(m.owner().arrivals[0], here);
}

TEST(UnusableTest, StoppingAtObstaclesAWallStopsItOneStepBack) {
  MoverWorld m;
  Unusable& shot = m.mover();
  // Along x toward the grid's wall at cells 20..21 (world 5.0).
  const Vec3 from = walker_test::onFloor(4, 10);
  const Vec3 to = walker_test::onFloor(40, 10);
  shot.launchProjectile(Matrix34(from), "sprites/shot.spr", to, true);
  m.run(shot, 200);
  ASSERT_EQ(m.owner().arrivals.size(), 1u);
  const float x = m.owner().arrivals[0].x;
  EXPECT_LT(x, 5.0f - shotStep + 1e-4f);
  EXPECT_GT(x, 5.0f - 3.0f * shotStep);
}

// The start of a flight clears the shooter without passing its destination
// or anything it is to stop at: where the shot lands, per start.
TEST(UnusableTest, TheStartOfAFlightStopsShortOfItsDestinationAndOfAWall) {
  struct Case {
    const char* name;
    Vec3 from;
    Vec3 to;
    bool stop;
    bool shooter;  // an actor stands around the start
    float lowestX, highestX;
  };
  // The wall's near face is at x 5.0.
  const Case cases[] = {
      // Half a unit to go: the start goes no further than the destination.
      {"near", walker_test::onFloor(4, 40), walker_test::onFloor(6, 40), false, false, 1.0f, 1.5f},
      // The wall half a unit ahead: not jumped over; the shot ends where it began.
      {"wall ahead", walker_test::onFloor(18, 10), walker_test::onFloor(36, 10), true, false, 4.5f, 4.5f},
      // The shooter's own body around the start does not stop the shot.
      {"shooter", walker_test::onFloor(8, 40), walker_test::onFloor(18, 40), true, true, 4.5f - shotStep,
       4.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MoverWorld m;
    Unusable& shot = m.mover();
    if (c.shooter) shot.shooter = m.w.walker(c.from).handle;
    shot.launchProjectile(Matrix34(c.from), "sprites/shot.spr", c.to, c.stop);
    m.run(shot, 200);
    ASSERT_EQ(m.owner().arrivals.size(), 1u);
    const Vec3 at = m.owner().arrivals[0];
    EXPECT_GE(at.x, c.lowestX);
    EXPECT_LE(at.x, c.highestX);
    EXPECT_FLOAT_EQ(at.z, c.from.z);
  }
}

TEST(UnusableTest, AFlightAtTheLastCellOfTheRangeSearchesItsStepsWithinIt) {
  // Far out (a shooter from a damaged saved game), the cells of both ends
  // of a step lie at the last cell of the range: the search box of the
  // step stops there instead of overflowing its far corner.
  MoverWorld m;
  Unusable& shot = m.mover();
  const Vec3 from{6.0e8f, 6.0e8f, 6.0e8f};
  const Vec3 to = from + Vec3{512.0f, 512.0f, 512.0f};
  shot.launchProjectile(Matrix34(from), "sprites/shot.spr", to, true);
  // Steps that still move a point this far out (a float steps by 64 here).
  shot.animationValues.assign(shot.animationValues.size(), 128.0f);
  EXPECT_EQ(m.run(shot, 3), 3);
  EXPECT_TRUE(m.owner().arrivals.empty()) << "nothing out there stops it";
}

TEST(UnusableTest, AFlightWithoutAForwardStepEndsAtOnceWhereItIs) {
  for (const bool emptyList : {false, true}) {
    SCOPED_TRACE(emptyList);
    MoverWorld m;
    Unusable& shot = m.mover();
    const Vec3 from = walker_test::onFloor(4, 40);
    shot.launchProjectile(Matrix34(from), "sprites/shot.spr", walker_test::onFloor(4, 80), false);
    if (emptyList) {
      shot.animationValues.clear();
    } else {
      shot.startDefaultSequence("still");
    }
    const Vec3 start = shot.position;
    EXPECT_EQ(m.run(shot, 10), 1);
    ASSERT_EQ(m.owner().arrivals.size(), 1u);
    EXPECT_EQ(m.owner().arrivals[0], start);
  }
}

// A projectile sprite whose frames give no forward step (a step size of 0,
// below 0 or none, a modder's slip) lands every shot where it starts, a
// unit from the shooter: a rocket blasts at the shooter's feet. The sprite
// and its sequence are named once, however many shots fly it; a sprite
// that carries its shots says nothing.
TEST(UnusableTest, ASpriteWhoseFlightHasNoForwardStepIsReportedOnce) {
  const std::string name = "sprites/stuckshot.spr";
  ReportCapture warnings;
  for (const float stepSize : {0.0f, -0.5f}) {
    SCOPED_TRACE(stepSize);
    MoverWorld m;
    m.w.tree.write(name, map_data::unitSpriteBytes(name.c_str(), walker_test::animation(3),
                                                   {walker_test::record("default", 0, {0, 1, 2}, stepSize)}));
    for (int shot = 0; shot < 3; ++shot) {
      Unusable& stuck = m.mover();
      stuck.launchProjectile(Matrix34(walker_test::onFloor(4, 40)), name.c_str(), walker_test::onFloor(4, 80),
                             false);
      EXPECT_EQ(m.run(stuck, 10), 1);
    }
    Unusable& flying = m.mover();
    flying.launchProjectile(Matrix34(walker_test::onFloor(4, 40)), "sprites/shot.spr",
                            walker_test::onFloor(4, 80), false);
    m.run(flying, 200);
    EXPECT_EQ(m.owner().arrivals.size(), 4u);
  }
  EXPECT_EQ(warnings.countContaining("sprites/stuckshot.spr"), 1u);
  EXPECT_EQ(warnings.countContaining("sprites/shot.spr"), 0u);
}

// A step too small to move the projectile from where it is (a sprite's
// step size of a ten-millionth of a unit, lost to rounding ten units from
// the origin) would leave the flight standing still for good, its owner
// never told: the flight ends where it stands.
TEST(UnusableTest, AFlightWhoseStepMovesItNowhereEndsWhereItStands) {
  MoverWorld m;
  Unusable& shot = m.mover();
  const Vec3 from = walker_test::onFloor(4, 40);
  shot.launchProjectile(Matrix34(from), "sprites/shot.spr", walker_test::onFloor(4, 80), false);
  shot.animationValues.assign(shot.animationValues.size(), 1.0e-7f);
  const Vec3 start = shot.position;
  EXPECT_EQ(m.run(shot, 100), 1);
  ASSERT_EQ(m.owner().arrivals.size(), 1u);
  EXPECT_EQ(m.owner().arrivals[0], start);
}

TEST(UnusableTest, AFlightTowardNoPlaceEndsAtOnceWhereItStarts) {
  // A destination that is no number or endless (a target at no place, from
  // a damaged saved game) is never reached: such a flight would go on for
  // good, its owner never told.
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float inf = std::numeric_limits<float>::infinity();
  const Vec3 from = walker_test::onFloor(4, 40);
  for (const Vec3& to : {Vec3{nan, from.y, from.z}, Vec3{from.x, from.y, inf}, Vec3{-inf, inf, nan}}) {
    SCOPED_TRACE(::testing::Message() << to.x << " " << to.y << " " << to.z);
    MoverWorld m;
    Unusable& shot = m.mover();
    shot.launchProjectile(Matrix34(from), "sprites/shot.spr", to, false);
    EXPECT_EQ(shot.position, from);
    EXPECT_EQ(m.run(shot, 10), 1);
    ASSERT_EQ(m.owner().arrivals.size(), 1u);
    EXPECT_EQ(m.owner().arrivals[0], from);
  }
}

TEST(UnusableTest, AnOrphanStillEnds) {
  MoverWorld m;
  Unusable& shot = m.mover();
  m.owner().destroy();
  m.w.world().drainRemovalQueue();
  const Vec3 here = walker_test::onFloor(4, 40);
  shot.launchProjectile(Matrix34(here), "sprites/shot.spr", here, false);
  EXPECT_EQ(m.run(shot, 10), 1);
  EXPECT_NE(shot.destroying, 0);
}

// A flight or an effect blocks nothing: a line of fire, a walk or a door's
// swing passes over it.
TEST(UnusableTest, SearchesPassOverAProjectileAndAnEffect) {
  MoverWorld m;
  Unusable& shot = m.mover();
  shot.launchProjectile(Matrix34(walker_test::onFloor(4, 40)), "sprites/shot.spr",
                        walker_test::onFloor(4, 80), false);
  Unusable& effect = m.mover();
  effect.startEffect(Matrix34(walker_test::onFloor(12, 40)), "sprites/shot.spr", "boom", 0);
  for (Unusable* mover : {&shot, &effect}) {
    SCOPED_TRACE(mover->displayName.text());
    EXPECT_NE(mover->flags & MapObjectCore::flag0001, 0);
    ListCollision touching(mover->box);
    runMapSearch(touching);
    for (MapObjectCore* object : touching.results) EXPECT_NE(object, static_cast<MapObjectCore*>(mover));
    // A line of fire through its first cell is not stopped by it.
    const Vec3 cell{(static_cast<float>(mover->box.x0) + 0.5f) * 0.25f,
                    (static_cast<float>(mover->box.y0) + 0.5f) * 0.25f,
                    (static_cast<float>(mover->box.z0) + 0.5f) * 0.25f};
    EXPECT_EQ(blockSegment(cell - Vec3{1.0f, 0.0f, 0.0f}, cell + Vec3{1.0f, 0.0f, 0.0f}, nullptr).done, 0);
  }
  // A mover read back from a record is passed over as well.
  const std::string bytes = item_test::taggedBytes(shot);
  shot.flags = 0;
  ASSERT_TRUE(item_test::readTagged(shot, bytes));
  EXPECT_NE(shot.flags & MapObjectCore::flag0001, 0);
  effect.destroy();
}
