// The map window's local player: the World's record of the player whose
// squad the window's user commands, found again on every question, so that
// the World's player list may grow under an open window.

#include "game/gui/map_window.h"

#include <gtest/gtest.h>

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

}  // namespace
