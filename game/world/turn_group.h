#pragma once
// One group of the turn order of turn-based combat: the characters that
// act in the same turn (one character, or a human player's whole squad).

#include <vector>

#include "game/world/entity_handle.h"

struct TurnGroup {
  // In the order they were added.
  std::vector<EntityHandle> members;
  // The sort key of the turn order.
  float initiative = 0.0f;
  // The World's tickTime when the group's turn began.
  float turnStartTime = 0.0f;
};
