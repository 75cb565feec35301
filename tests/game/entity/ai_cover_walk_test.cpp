// A computer actor's retreat into cover with a real actor, brain and
// Controller on a small map: the spot behind the cover is worked out from
// the cover's box whatever lies beyond it, so it may fall past the map's
// edge or inside a neighbouring wall. Past the edge the Controller keeps
// the walk from being ordered; inside a wall the walk ends on the nearest
// free cell beside it and stays there.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/entity/ai/base_ai.h"
#include "game/entity/ai/controller.h"
#include "tests/game/entity/ai/brain_fixture.h"
#include "tests/game/entity/patrol_fixture.h"
#include "tests/game/entity/walker_fixture.h"
#include "tests/support/report_capture.h"

namespace cover_walk {

using namespace walker_test;

// The kind of tactical move that backs off from the target, into cover
// when there is some.
constexpr std::int32_t backOff = 4;

// The brain's actor of side 2 at x along z = 25, a standing enemy 18 units
// east (gap 17.5: both footprints are 2 x 2 cells, a radius of 0.25), a
// 30-unit weapon in hand, tall walls of the map at those cells.
struct CoverRun {
  CoverRun(float x, const std::vector<MapBox>& walls) : tables(&aiTable) {
    World& world = w.world();
    w.grid.scene.place(MapBox{0, 0, 0, 256, 1, 256});
    for (const MapBox& wall : walls) w.grid.scene.place(wall);
    w.hostileComputerSide();
    actor = &w.walker(onGround(x, 25.0f), 2, WalkerWorld::Brain::base);
    Actor& enemy = w.walker(onGround(x + 18.0f, 25.0f), 1);
    brain = static_cast<BaseAI*>(actor->attached.get());
    brain->bindReactionTable();
    static_cast<Controller*>(world.players[2].controller.get())->setupGroup();
    auto* weapon = static_cast<Weapon*>(Weapon::classType.create(true));
    weapon->modes[0].enabled = true;
    weapon->modes[0].maximumRange = 30.0f;
    actor->handSlots[Actor::hand1Slot].item = weapon->handle;
    actor->currentHand = 0;
    brain->currentTarget = enemy.handle;
    // Only the walk plays out: the brain decides nothing more.
    brain->setNextEngineThink(1e9f);
  }

  ReportCapture quiet;
  const std::string aiTable = brain_test::aiTableText();
  rules_test::GameDataScope tables;
  WalkerWorld w;
  Actor* actor = nullptr;
  BaseAI* brain = nullptr;
};

TEST(AICoverWalk, ACoverSpotPastTheMapsEdgeIsNeverWalkedTo) {
  // A wall at the map's west edge, x 0..1, z 24..26, 18 units from the
  // actor: the only cover at least the gap away. Seen from the target
  // (east), the spot lies a footprint radius west of the wall's west face.
  CoverRun run(18.25f, {MapBox{0, 1, 96, 4, 40, 104}});
  EXPECT_FLOAT_EQ(entityGap(run.actor->handle, run.brain->currentTarget), 17.5f);
  const Vec3 spot = run.brain->findCoverPosition(onGround(0.25f, 17.0f), onGround(16.25f, 33.0f) + Vec3{0.0f, 2.0f, 0.0f}, backOff);
  EXPECT_EQ(spot, (Vec3{-0.25f, 0.25f, 25.0f}));

  run.brain->tacticalMove(backOff);
  EXPECT_TRUE(run.brain->historyRecords.empty());
  run.w.ticks(100);
  EXPECT_EQ(run.actor->position, onGround(18.25f, 25.0f));
  EXPECT_FALSE(run.actor->isMoving());
}

TEST(AICoverWalk, ACoverSpotInsideTheNextWallEndsTheWalkBesideItForGood) {
  // The cover x 2..3, the wall behind it x 1..2, both z 24..26: the spot a
  // footprint radius west of the cover lies inside the wall behind.
  const MapBox cover{8, 1, 96, 12, 40, 104};
  const MapBox behind{4, 1, 96, 8, 40, 104};
  CoverRun run(20.0f, {cover, behind});
  run.brain->tacticalMove(backOff);
  ASSERT_EQ(run.brain->historyRecords.size(), 1u);
  const Vec3 spot{1.75f, 0.25f, 25.0f};
  EXPECT_EQ(run.brain->historyRecords[0].destination, spot);

  // Where the walk ends, it ends for good: on a cell the actor fits, next
  // to the spot.
  run.w.ticks(150);
  const Vec3 end = run.actor->position;
  EXPECT_FALSE(run.actor->isMoving());
  EXPECT_FALSE(run.actor->hasPath());
  EXPECT_TRUE(run.actor->fitsStandingAt(end, false));
  EXPECT_LT(length(end - spot), 1.5f);
  run.w.ticks(150);
  EXPECT_EQ(run.actor->position, end);
  EXPECT_EQ(run.brain->historyRecords.size(), 1u);
}

}  // namespace cover_walk
