/*
 * Remembers the local player as an index into the World's list, turning a record's address into an
 * index and back on demand.
 */
#include "game/gui/map_window.h"

#include "game/world/world.h"

Player* WMapWindow::findLocalPlayer() { return current != nullptr ? current->localPlayer() : nullptr; }

Player* WMapWindow::localPlayer() const {
  return theWorld != nullptr ? theWorld->getPlayer(localPlayerIndex_) : nullptr;
}

void WMapWindow::setLocalPlayer(const Player* player) {
  // Cleared first, so both early returns and a fruitless search leave -1.
  localPlayerIndex_ = -1;
  if (player == nullptr || theWorld == nullptr) return;
  const std::vector<Player>& players = theWorld->players;
  for (std::size_t i = 0; i < players.size(); ++i) {
    if (&players[i] == player) {
      localPlayerIndex_ = static_cast<std::int32_t>(i);
      return;
    }
  }
}
