// A side's members counted in a zone as a script asks while they play: a
// member walking through a zone counts from the tick its box crosses the
// zone's face until it has left by the other, never while the two only
// share a face; one that dies inside still stands in the zone but is no
// longer alive anywhere, and its death lies in the zone.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/net/command.h"
#include "game/world/mission_tables.h"
#include "tests/game/entity/actor_fixture.h"
#include "tests/game/entity/walker_fixture.h"
#include "tests/support/report_capture.h"

namespace {

using namespace walker_test;
using actor_test::moveCommand;

// Cells of a quarter world unit: the zone's x faces and its z range.
constexpr std::int32_t gateLow = 20;
constexpr std::int32_t gateHigh = 28;

Zone gate(World& world) {
  // Two zones whose names differ only in case: a script names one of them.
  Zone other;
  other.name = "Gate";
  other.minimum = Vec3{0.0f, 0.0f, 0.0f};
  other.maximum = Vec3{1.0f, 1.0f, 1.0f};
  world.zones.push_back(other);
  Zone zone;
  zone.name = "gate";
  zone.minimum = Vec3{gateLow * 0.25f, 0.0f, 0.0f};
  zone.maximum = Vec3{gateHigh * 0.25f, 64.0f, 16.0f};
  world.zones.push_back(zone);
  return world.findZone("gate");
}

TEST(ActorZoneCount, AMemberCountsInAZoneFromCrossingItsFaceToLeavingItAndStaysThereDead) {
  ReportCapture quiet;
  WalkerWorld w;
  World& world = w.world();
  Player& side = world.players[1];
  const Zone inside = gate(world);
  ASSERT_EQ(inside.maximum.x, gateHigh * 0.25f);
  Zone outside = inside;
  outside.touching = 0;

  Actor& walker = w.walker(onFloor(8, 8));
  walker.doAction(moveCommand(walker, onFloor(40, 8)));
  std::vector<std::int32_t> counts;
  bool touchedLowFace = false;
  bool touchedHighFace = false;
  for (int tick = 0; tick < 200 && walker.box.x0 < 36; ++tick) {
    w.ticks(1);
    const MapBox& box = walker.box;
    SCOPED_TRACE(testing::Message() << "tick " << tick << ", box x " << box.x0 << " to " << box.x1);
    // The box's cells against the zone's: strictly overlapping on x; the
    // walk keeps to the zone's z and y.
    const bool overlaps = box.x1 > gateLow && box.x0 < gateHigh;
    touchedLowFace = touchedLowFace || box.x1 == gateLow;
    touchedHighFace = touchedHighFace || box.x0 == gateHigh;
    const std::int32_t count = side.quantity("Alive", "", inside);
    EXPECT_EQ(count, overlaps ? 1 : 0);
    EXPECT_EQ(side.quantity("Alive", "", outside), overlaps ? 0 : 1);
    EXPECT_EQ(walker.quantity(QuantityType("Moving", ""), inside), overlaps ? 1 : 0);
    if (counts.empty() || counts.back() != count) counts.push_back(count);
  }
  // The walk went in and came out, and stood on either face on the way.
  EXPECT_EQ(counts, (std::vector<std::int32_t>{0, 1, 0}));
  EXPECT_TRUE(touchedLowFace);
  EXPECT_TRUE(touchedHighFace);

  // Back into the zone, and killed there.
  walker.doAction(moveCommand(walker, onFloor(24, 8)));
  w.ticks(150);
  ASSERT_EQ(side.quantity("Alive", "", inside), 1);
  walker.kill("Explode");
  w.ticks(5);
  ASSERT_FALSE(walker.isAlive());
  EXPECT_EQ(side.quantity("Alive", "", inside), 1);
  EXPECT_EQ(side.quantity("Alive", "", world.findZone("Anywhere")), 0);
  EXPECT_EQ(walker.quantity(QuantityType("Alive", ""), inside), 0);
  EXPECT_EQ(side.quantity("Deaths", "", inside), 1);
  EXPECT_EQ(side.quantity("Deaths", "", world.findZone("Gate")), 0);
  EXPECT_EQ(side.quantity("Deaths", "", outside), 0);
}

}  // namespace
