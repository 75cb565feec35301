#pragma once
// The per-player score list of a multiplayer game, which the end and lobby
// screens show.

#include <cstdint>
#include <vector>

#include "engine/string/string.h"

struct PlayerScore {
  String name;
  String teamName;
  std::int32_t score = 0;
  std::int32_t alive = 0;
  std::int32_t dead = 0;
  std::int32_t playerIndex = 0;
  std::int32_t team = 0;
};

using PlayerScoreList = std::vector<PlayerScore>;
