#include "game/world/player.h"

EntityHandle Player::getMember(std::int32_t position) const {
  if (position < 0 || static_cast<std::size_t>(position) >= squad.size()) return EntityHandle();
  auto at = squad.begin();
  std::advance(at, position);
  return *at;
}
