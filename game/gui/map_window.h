#pragma once
// The map view window of the game screens. So far only the question the
// entities ask of it: whose squad the local player commands, answered by
// the window the game screen has open.

#include <cstdint>

class Player;

class WMapWindow {
 public:
  // The local player's record, or none while no map window exists (the
  // entities then draw no ground markers).
  static Player* findLocalPlayer();

  // The open map window, set and cleared by whoever opens and closes it.
  static inline WMapWindow* current = nullptr;

  // The player whose squad this window's user commands: the World's record
  // at the kept index, found again on every call. The World's player list
  // grows while a window is open (a mission start adds the players of its
  // random encounters), and its records move when it does. Null when there
  // is no World or no such player.
  Player* localPlayer() const;
  // Keeps the index of the World's record; a player that is not one of the
  // World's (or null) leaves the window with none.
  void setLocalPlayer(const Player* player);

 private:
  std::int32_t localPlayerIndex_ = -1;
};
