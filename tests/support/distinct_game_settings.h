#pragma once
// A game-settings block whose every field holds a value of its own, so that
// each shows at one place only (in the record's bytes, or in what a copy
// kept and what it replaced).

#include "common/game_settings.h"

inline GameSettings distinctGameSettings() {
  GameSettings s;
  s.randomSeed = 0x01020304;
  s.bandwidth = 0x11121314;
  s.difficulty = 0x21222324;
  s.reserved = 0x31323334;
  s.numTeams = 0x41424344;
  s.ctbSpeed = 1.5f;       // 0x3FC00000
  s.friendlyFire = -2.0f;  // 0xC0000000
  s.turnBased = 0x51525354;
  s.allowTeamChanges = true;
  s.hardCore = false;
  s.turnBasedTimeLimit = 0x61626364;
  s.lineOfSightType = 0x71727374;
  s.maxSquadMembers = -2;    // 0xFFFFFFFE
  s.gameTimeLimit = 900.0f;  // 0x44610000
  s.timeOfDay = 0.25f;       // 0x3E800000
  s.squadSelectTime = 0x0A0B0C0D;
  return s;
}
