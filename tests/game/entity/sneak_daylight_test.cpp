// A computer guard and a crouching sneaker on the walker world, with the
// light at the sneaker coming from the mission clock's day cycle, a lamp
// and a wall, as a player sneaking past meets it: the sneak marker's first
// test reveals the sneaker only inside the range the light gives.
//
// Worked by hand. The guard (perception 10, sneak 0) faces the sneaker
// straight on: B = (10 + 4) x 3 = 42; the sneaker's sneak 100 gives
// Q = 80 / (100 - 0 + 100) = 0.4; crouching 0.8, standing still 1.0; so
// range = 42 x 0.4 x 0.8 x D = 13.44 x D, against the gap from the guard to
// the sneaker's near surface, its position less (2 + 2) x 0.0625 = 0.25.
//
// The calendar starts at 9:00 on 1 January 2197, three calendar hours to
// one of game time. January has 16 - |6 - 1| = 11 hours of daylight, sunrise
// at (24 - 11) x 0.5 - 0.5 = 6:00, so noon is day and midnight night, and
// neither is dawn nor dusk.
// - Noon, day 1: weather (1 x 2197 x 1) mod 7 = 6, broken at an even hour:
//   the day colour 250/255 x 0.7 = 0.686275 a channel; unshadowed the level
//   is 3 x 0.686275 x 0.5 = 1.03, held to 1: D = (1 + 0.5) x 2/3 = 1,
//   range 13.44.
// - Midnight, day 2: weather (1 x 2197 x 2) mod 7 = 5, broken at hour 0;
//   moon |0 - 14| = 14 (or |1 - 14| = 13) days from new: trunc(14 x 2/7 +
//   0.5) = 4. The night colour (55, 60, 96)/255 x (1 + 4/11) x 0.7 =
//   (0.205882, 0.224599, 0.359358); level (their sum) x 0.5 = 0.394920,
//   D = 0.894920 x 2/3 = 0.596613, range 8.0185.
// - A lamp of radius 4 one unit above the sneaker adds
//   (1 - 1/16) = 0.9375 a channel: the level is held to 1, D = 1 again. A
//   night lamp shines only while the daylight level is below 0.8 (0.5 at
//   midnight with the moon at 4 and broken weather, 0.9 at noon).
// - A wall 4 units high between them hides the sneaker from the guard's
//   eye: within 1.2 x 10 = 12 units it is only sensed, which the marker's
//   test does not count.

#include <gtest/gtest.h>

#include <string>

#include "game/entity/actor/actor_names.h"
#include "game/entity/ai/base_ai.h"
#include "game/entity/ai/controller.h"
#include "game/entity/unusable/light.h"
#include "tests/game/entity/ai/brain_fixture.h"
#include "tests/game/entity/patrol_fixture.h"
#include "tests/game/entity/walker_fixture.h"

namespace sneak_daylight {

using namespace walker_test;

enum class Lamp { none, lit, nightOnly };

struct Case {
  const char* name;
  // Calendar hours after the 9:00 start.
  std::int64_t hoursAfterStart;
  float gap;
  Lamp lamp;
  bool wall;
  bool revealed;
};

// Whether the sneaker is still sneaking after the marker's first test.
bool staysHidden(const Case& c) {
  FightWorld fight(7);
  WalkerWorld& w = fight.w;
  World& world = w.world();
  w.grid.scene.place(MapBox{0, 0, 0, 160, 1, 160});
  // Across the line between them, 4 units high.
  if (c.wall) w.grid.scene.place(MapBox{50, 1, 52, 70, 17, 54});
  w.hostileComputerSide();
  world.gameTime = c.hoursAfterStart * 3600000 / 3;
  world.initClock();

  Actor& guard = marksman(w, onGround(15.0f, 12.0f), 2, 1, 2);
  Actor& sneaker = marksman(w, onGround(15.0f, 12.0f + 0.25f + c.gap), 1, 1, 2);
  auto* brain = static_cast<BaseAI*>(guard.attached.get());
  brain->bindReactionTable();
  brain->postLoad();
  static_cast<Controller*>(world.players[2].controller.get())->setupGroup();
  guard.attributes.effective.stats[Stats::perception] = 10;
  guard.attributes.effective.skills[Skills::sneak] = 0;
  sneaker.attributes.effective.skills[Skills::sneak] = 100;
  sneaker.posture = ActorNames::Crouch;
  sneaker.selectedStance = 1;
  if (c.lamp != Lamp::none) {
    auto* lamp = static_cast<Light*>(Light::classType.create(true));
    lamp->radius = 4.0f;
    lamp->radiusSquared = 16.0f;
    lamp->inverseRadiusSquared = 1.0f / 16.0f;
    lamp->nightOnly = c.lamp == Lamp::nightOnly;
    lamp->onOffSwitch = c.lamp == Lamp::lit;
    lamp->position = sneaker.position + Vec3{0.0f, 1.0f, 0.0f};
  }
  sneaker.setSneaking(true);
  // The marker's first test runs at the first game think after 1 ms.
  w.ticks(2);
  EXPECT_EQ(guard.orientation.row(2).z, 1.0f) << "the guard looks at the sneaker";
  EXPECT_EQ(sneaker.posture, ActorNames::Crouch);
  return sneaker.sneakLink.isValid();
}

TEST(SneakInDaylight, TheDayCycleALampAndAWallSetTheGuardsRange) {
  const Case cases[] = {
      {"noon, just inside 13.44", 3, 13.39f, Lamp::none, false, true},
      {"noon, just outside 13.44", 3, 13.49f, Lamp::none, false, false},
      {"midnight, just inside 8.0185", 15, 7.97f, Lamp::none, false, true},
      {"midnight, just outside 8.0185", 15, 8.07f, Lamp::none, false, false},
      {"midnight, under a lamp", 15, 13.39f, Lamp::lit, false, true},
      {"midnight, under a lamp, outside 13.44", 15, 13.49f, Lamp::lit, false, false},
      {"midnight, under a night lamp", 15, 13.39f, Lamp::nightOnly, false, true},
      {"noon, a night lamp stays dark", 3, 13.49f, Lamp::nightOnly, false, false},
      {"noon, behind a wall", 3, 9.75f, Lamp::none, true, false},
      {"midnight, under a lamp, behind a wall", 15, 9.75f, Lamp::lit, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(!staysHidden(c), c.revealed);
  }
}

}  // namespace sneak_daylight
