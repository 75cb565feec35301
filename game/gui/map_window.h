#pragma once
// The map view window of the game screens. So far only the question the
// entities ask of it: whose squad the local player commands, answered by
// the window the game screen has open.

class Player;

class WMapWindow {
 public:
  // The local player's record, or none while no map window exists (the
  // entities then draw no ground markers).
  static Player* findLocalPlayer();

  // The open map window, set and cleared by whoever opens and closes it.
  static inline WMapWindow* current = nullptr;
  // The player whose squad this window's user commands.
  Player* localPlayer = nullptr;
};
