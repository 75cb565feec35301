// The map window's local player: the World's record of the player whose
// squad the window's user commands, found again on every question, so that
// the World's player list may grow under an open window.

#include "game/gui/map_window.h"

#include <gtest/gtest.h>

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

}  // namespace
