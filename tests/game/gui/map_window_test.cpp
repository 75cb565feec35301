// The map window's local player: the World's record of the player whose
// squad the window's user commands, found again on every question, so that
// the World's player list may grow under an open window.

#include "game/gui/map_window.h"

#include <gtest/gtest.h>

#include <limits>

#include "game/entity/entity.h"
#include "game/gui/game_world.h"
#include "game/world/player.h"
#include "tests/game/world/world_scope.h"

namespace {

TEST(MapWindow, TheLocalPlayerIsTheWorldsRecordAfterThePlayerListGrows) {
  WorldScope scope;
  World& world = scope.world;
  world.players.resize(2);
  WGameWorld view(nullptr);
  view.setLocalPlayer(&world.players[1]);
  ASSERT_EQ(WMapWindow::findLocalPlayer(), &world.players[1]);
  // A mission start adds a player for every random encounter group; the
  // list moves to new storage.
  world.players.resize(world.players.capacity() + 4);
  EXPECT_EQ(WMapWindow::findLocalPlayer(), &world.players[1]);
  // A record that is not the World's is no local player.
  const Player stranger;
  view.setLocalPlayer(&stranger);
  EXPECT_EQ(WMapWindow::findLocalPlayer(), nullptr);
}

// Following an entity that is gone (its handle taken before it was removed)
// moves the view nowhere: not to the null entity's place at the map's
// corner.
TEST(MapWindow, CentringOnAnEntityThatIsGoneKeepsTheView) {
  WorldScope scope;
  World& world = scope.world;
  auto* entity = new Entity;
  ASSERT_TRUE(world.allocateEntity(entity));
  entity->position = Vec3{100.0f, 0.0f, 100.0f};
  const EntityHandle followed = EntityHandle::fromEntity(entity);
  EntityHandle removed = followed;
  world.removeEntity(removed);
  world.drainRemovalQueue();

  WGameWorld view(nullptr);
  const Vec3 where{50.0f, 2.0f, 60.0f};
  view.centerOn(where);
  view.centreOnEntity(followed);
  view.onTick();
  EXPECT_EQ(view.camera, where);
  EXPECT_TRUE(view.atRest());
}

// A place that is no number (an entity's position from a damaged file, a
// spawn point) leaves the view where it is and at rest: a view that went
// there would never be at rest, and a joining peer waits for it to settle
// before it reports the mission loaded.
TEST(MapWindow, AViewSentToNoPlaceStaysAtRest) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Vec3 noPlaces[] = {{nan, 0.0f, 10.0f}, {10.0f, nan, 10.0f}, {10.0f, 0.0f, -inf}};
  for (const Vec3& noPlace : noPlaces) {
    SCOPED_TRACE(testing::Message() << noPlace.x << ", " << noPlace.y << ", " << noPlace.z);
    WorldScope scope;
    WGameWorld view(nullptr);
    const Vec3 where{50.0f, 2.0f, 60.0f};
    view.centerOn(where);
    view.centerOn(noPlace);
    EXPECT_EQ(view.camera, where);
    EXPECT_TRUE(view.atRest());
    view.glideTo(noPlace);
    view.onTick();
    EXPECT_EQ(view.camera, where);
    EXPECT_TRUE(view.atRest());
  }
}

}  // namespace
