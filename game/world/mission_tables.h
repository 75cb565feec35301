#pragma once
// The small records a mission carries beside its entities: named boxes
// (zones), script timers and variables, the mission's multiplayer
// description and the markers of its objectives. So far they hold their
// fields and the clears the World runs; their sections and queries come
// with the mission files and the scripts.

#include <cstdint>
#include <vector>

#include "engine/math/vec3.h"
#include "engine/string/string.h"

// A named box that scripts, AI controllers and quantities test entities
// against.
class Zone {
 public:
  Vec3 minimum;
  Vec3 maximum{1.0f, 1.0f, 1.0f};
  // Red, green, blue 0..1; yellow by default.
  Vec3 colour{1.0f, 1.0f, 0.0f};
  String name = "New Zone";
  // 1: the test holds for entities touching the box; 0: for those that do
  // not.
  std::uint8_t touching = 1;
};

// The script timers: five parallel vectors, index i describing timer i.
struct TimerTable {
  void clear() {
    values.clear();
    names.clear();
    countsDown.clear();
    stopped.clear();
    shown.clear();
  }
  bool empty() const { return names.empty(); }

  // Milliseconds of game time: the moment a running timer reaches zero
  // (counting down) or was at zero (counting up); a stopped timer's frozen
  // reading.
  std::vector<std::int64_t> values;
  std::vector<String> names;
  std::vector<std::int32_t> countsDown;
  std::vector<std::int32_t> stopped;
  std::vector<std::int32_t> shown;
};

// Script variables: text values by name, two parallel vectors.
struct VarTable {
  void clear() {
    values.clear();
    names.clear();
  }
  bool empty() const { return names.empty(); }

  std::vector<String> values;
  std::vector<String> names;
};

// The mission's multiplayer description, which the lobby reads without
// loading the mission.
struct MultiplayerHeader {
  void clear() { *this = MultiplayerHeader(); }

  std::uint8_t valid = 0;
  String text;
  // The multiplayer end-of-game rule tells 1 (last player standing) from 2
  // (objectives by team role).
  std::int32_t gameMode = 0;
  std::vector<String> teamNames;
  std::vector<std::int32_t> teamNumbers;
  std::vector<String> playerNames;
  std::vector<std::int32_t> playerNumbers;
  std::vector<std::int32_t> playerTeams;
  std::vector<std::int32_t> playerSetupWords;
  std::int32_t reserved = 2;
  // The mission's speech file, which the lobby loads before the mission.
  String speechFile;
};

// A marker of a mission objective on the map picture.
struct MinimapObjective {
  std::int32_t x = 0;
  std::int32_t y = 0;
  // The text is "title_" + titleKey in the speech dictionary.
  String titleKey;
  // 0 small, 1 medium, 2 large.
  std::int32_t size = 0;
  // 0 open, 1 current, 2 done.
  std::int32_t status = 0;
  // Drawn on a current marker when above 0.
  std::int32_t number = 0;
};
