#pragma once
// The map view window of the game screens. So far only the question the
// entities ask of it: whose squad the local player commands.

class Player;

class WMapWindow {
 public:
  // The local player's record, or none while no map window exists (the
  // entities then draw no ground markers).
  static Player* findLocalPlayer();
};
